// The registry over two hive files.
//
// Reading: each hive's parsed tree is kept and reused while the hive's shared
// generation counter (a word of "<hive>.lock", mapped into every process) is
// the one the tree was parsed at, so a read of an unchanged hive makes no
// system call; a process that cannot map the counter, or finds a write under
// way, compares the file's identity (inode, size, modification time) instead,
// and so does every process once a second. Writing: every change is one
// transaction under an exclusive flock on "<hive>.lock": the file is read
// again, changed and saved through SaveFileSafely with a modification time
// later than the replaced file's; the counter is odd while the write is under way
// and moves on to the next even value when it is done. Readers never lock; the
// rename makes them see the previous or the new file whole. A file that does not
// parse is never written over. While a batch is open (kvx::RegistryBatch), the
// first change of a hive takes its lock and reads it, the later ones change
// the tree in memory, and the batch's end saves each changed hive once.
#include "win/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <new>
#include <optional>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "fsutil.h"
#include "hivefile.h"
#include "win/safesave.h"
#include "win/runas/placed.h"
#include "win/readfile.h"
#include "win/shell.h"
#include "win/stores.h"
#include "win/runas/userlock.h"

using kvx::reg::Fold;
using kvx::reg::Key;
using kvx::reg::Value;

namespace {

// Access rights that change a key or its values.
constexpr REGSAM kWriteRights = 0x0002u | 0x0004u | 0x0020u | 0x00010000u | 0x00040000u | 0x00080000u;
// A change that found nothing to do: the file is left as it is.
constexpr LONG kUnchanged = -1;

struct FileId {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};

  static FileId Of(const struct stat& st) {
    FileId id;
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    id.size = st.st_size;
    id.mtime = st.st_mtim;
    return id;
  }
  bool operator==(const FileId& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

// Folded key names below a hive's root, shared by the handles of one path.
using FoldedPath = std::shared_ptr<const std::vector<std::string>>;

// A key path as given to an opening below a root, split and folded once.
struct ParsedPath {
  std::string text;
  LONG result = ERROR_SUCCESS;
  std::vector<std::string> names;  // as given
  FoldedPath folded;
  // The key it names in the hive's tree of that generation.
  uint64_t generation = ~uint64_t{0};
  Key* key = nullptr;
};

// The hive's generation counter shared by every process: one 64-bit word at
// the start of "<hive>.lock". Odd while a write is under way (or its writer
// died in it), even when the file is whole.
struct SharedGeneration {
  uint64_t* word = nullptr;

  uint64_t Load() const { return __atomic_load_n(word, __ATOMIC_ACQUIRE); }
};

// The largest hive file read: the system's registry holds some hundred
// values, and a file past this is no hive of its (docs/registry.md).
constexpr size_t kMostHiveBytes = size_t{64} << 20;
// Distinct paths remembered per hive; past this the memory is given back.
constexpr size_t kMostParsedPaths = 4096;
// How often a process compares the file's identity although the counter says
// nothing changed: files edited by other programs are seen within this time.
constexpr long kIdentityCheckNanoseconds = 1000000000L;

struct Hive {
  explicit Hive(const char* root) : rootName(root) {}
  const char* rootName;
  bool located = false;
  std::string path;
  bool loaded = false;
  FileId id;
  LONG error = ERROR_SUCCESS;
  std::string errorText;
  std::unique_ptr<Key> tree = std::make_unique<Key>();
  uint64_t generation = 0;  // of the tree in this process
  SharedGeneration shared;
  uint64_t parsedAt = 1;  // the shared generation `tree` was read at; odd: none
  timespec nextIdentityCheck{};
  std::unordered_map<std::string_view, std::unique_ptr<ParsedPath>> paths;
  // Set while an open batch holds the writers' lock: `tree` is then the
  // batch's, changed in memory since the file (identified by `id`) was read.
  int batchLockFd = -1;
  bool batchChanged = false;
  bool InBatch() const { return batchLockFd >= 0; }
};

struct KeyHandle {
  Hive* hive = nullptr;
  FoldedPath path;  // folded names below the root
  REGSAM access = 0;
  uint64_t generation = 0;  // of the hive when `key` was found
  Key* key = nullptr;
};

// Open handles live in slots; a handle value carries its slot and the slot's
// serial number, so a closed handle, or any other value, finds nothing.
struct Slot {
  uint32_t serial = 0;
  bool used = false;
  KeyHandle handle;
};
static_assert(sizeof(uintptr_t) == 8, "handle values carry a slot and a serial number in 64 bits");

const FoldedPath kRootPath = std::make_shared<const std::vector<std::string>>();

std::mutex g_mutex;
Hive g_hives[2] = {Hive("HKEY_CURRENT_USER"), Hive("HKEY_LOCAL_MACHINE")};
KeyHandle g_roots[2] = {KeyHandle{&g_hives[0], kRootPath, KEY_ALL_ACCESS},
                        KeyHandle{&g_hives[1], kRootPath, KEY_ALL_ACCESS}};
std::deque<Slot> g_slots;
std::vector<uint32_t> g_freeSlots;

KeyHandle* RootHandle(HKEY key) {
  if (key == HKEY_CURRENT_USER) return &g_roots[0];
  if (key == HKEY_LOCAL_MACHINE) return &g_roots[1];
  return nullptr;
}

Slot* FindSlot(HKEY key) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(key);
  const uintptr_t index = (value >> 32) - 1;
  if (index >= g_slots.size()) return nullptr;
  Slot& slot = g_slots[index];
  return slot.used && slot.serial == static_cast<uint32_t>(value) ? &slot : nullptr;
}

KeyHandle* FindHandle(HKEY key) {
  if (KeyHandle* root = RootHandle(key)) return root;
  Slot* slot = FindSlot(key);
  return slot ? &slot->handle : nullptr;
}

const std::string& HivePath(Hive& hive) {
  if (!hive.located) {
    kvx::ConfigLocations where = kvx::GetConfigLocations();
    hive.path = &hive == &g_hives[0] ? where.userHive : where.machineHive;
    hive.located = true;
  }
  return hive.path;
}

bool IsUserHive(const Hive& hive) { return &hive == &g_hives[0]; }

// The changes this run could not make for the hive's file or its lock:
// how many, and why the last one failed.
unsigned g_failures = 0;
std::string g_failureText;
std::string g_toldText;  // the last text the registry told on standard error itself

void NoteFailure(const std::string& text) {
  ++g_failures;
  g_failureText = text;
  kvx::NoteStoreFailure(text);
}

LONG FromErrno(int err) {
  if (err == EACCES || err == EPERM || err == EROFS) return ERROR_ACCESS_DENIED;
  if (err == ENOMEM) return ERROR_OUTOFMEMORY;
  if (err == EWOULDBLOCK) return ERROR_LOCK_VIOLATION;
  return ERROR_REGISTRY_IO_FAILED;
}

// A file or folder counts as writable only when the process may write it and
// its mode grants writing to someone: a chmod a-w makes a hive read-only even
// for root, as a machine hive is for a user who is no administrator.
bool IsWritable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

// Reads and parses the hive file into `tree`. A missing file is an empty
// hive. The file is opened without waiting and read only when it is a
// regular file of at most kMostHiveBytes (win/readfile.h): a FIFO or a huge
// file at the hive's name is refused and named, never waited for or read.
LONG ReadHiveFile(Hive& hive, std::unique_ptr<Key>& tree, FileId& id, std::string& errorText) {
  const std::string& path = HivePath(hive);
  tree = std::make_unique<Key>();
  id = FileId();
  if (path.empty()) return ERROR_SUCCESS;
  struct stat st;
  std::string problem;
  int fd = kvx::OpenFileToRead(kvx::ThroughRoot(path), kvx::LinkAtName::kFollowed, &problem, &st, path);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return ERROR_SUCCESS;
    errorText = problem;
    return err == EISDIR || err == EINVAL ? ERROR_BADDB : FromErrno(err);
  }
  if ((st.st_mode & 0444) == 0) {
    close(fd);
    errorText = path + ": the file grants no reading";
    return ERROR_ACCESS_DENIED;
  }
  // A user's hive is theirs (or root's): one another user put there names the
  // libraries the user's programs load, and is not read.
  const uid_t me = geteuid();
  if (IsUserHive(hive) && me != 0 && st.st_uid != me && st.st_uid != 0) {
    close(fd);
    errorText = path + ": it belongs to user " + std::to_string(st.st_uid) + ", not to user " + std::to_string(me);
    return ERROR_ACCESS_DENIED;
  }
  std::string text;
  const bool read = kvx::ReadOpenFile(fd, st, kMostHiveBytes, path, text, &problem);
  const int err = errno;
  close(fd);
  if (!read) {
    errorText = err == EFBIG ? path + ": the hive holds more than " + std::to_string(kMostHiveBytes >> 20) +
                                   " MiB, more than any registry of the system's needs; it is not read"
                             : path + ": " + std::strerror(err);
    return err == EFBIG ? ERROR_BADDB : ERROR_REGISTRY_IO_FAILED;
  }
  id = FileId::Of(st);
  kvx::reg::ParseError parseError;
  if (!kvx::reg::ParseHive(text, hive.rootName, *tree, parseError)) {
    errorText = path + ":" + std::to_string(parseError.line) + ": " + parseError.reason;
    return ERROR_BADDB;
  }
  return ERROR_SUCCESS;
}

void Adopt(Hive& hive, LONG error, std::unique_ptr<Key> tree, const FileId& id, std::string errorText) {
  if (error != ERROR_SUCCESS && errorText != hive.errorText) {
    std::fprintf(stderr, "Kalvex registry: %s\n", errorText.c_str());
    g_toldText = errorText;
  }
  hive.error = error;
  hive.errorText = error == ERROR_SUCCESS ? std::string() : std::move(errorText);
  hive.tree = std::move(tree);
  hive.id = id;
  hive.loaded = true;
  ++hive.generation;
}

// Opens (and where the folder allows, makes) "<hive>.lock", the writers' lock
// that also holds the shared generation counter: a file of its folder's
// owner alone (win/runas/userlock.h), so only the user (and root) may map the
// counter or take the lock; the user hive's folder is made theirs alone too.
// Answers -1 with errno set and *problem naming the file when there is none
// the process may use.
int OpenLockFile(Hive& hive, std::string* problem) {
  const int fd = kvx::OpenUserLock(HivePath(hive) + ".lock", IsUserHive(hive), problem);
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size < static_cast<off_t>(sizeof(uint64_t)) &&
      ftruncate(fd, sizeof(uint64_t)) != 0) {
    // Without the counter readers compare the file's identity.
  }
  return fd;
}

// Maps the hive's shared generation counter, where the process may use the lock file.
void MapSharedGeneration(Hive& hive) {
  if (hive.shared.word != nullptr || HivePath(hive).empty()) return;
  std::string problem;
  int fd = OpenLockFile(hive, &problem);
  if (fd < 0) return;
  struct stat st;
  void* word = MAP_FAILED;
  if (fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(sizeof(uint64_t)))
    word = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (word == MAP_FAILED) return;
  hive.shared.word = static_cast<uint64_t*>(word);
}

void UnmapSharedGeneration(Hive& hive) {
  if (hive.shared.word != nullptr) munmap(hive.shared.word, sizeof(uint64_t));
  hive.shared = SharedGeneration();
  hive.parsedAt = 1;
}

// The counter as it stands; odd (unknown) without a mapping.
uint64_t SharedGenerationNow(const Hive& hive) { return hive.shared.word ? hive.shared.Load() : 1; }

// The coarse monotonic clock is read without a system call.
timespec CoarseNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now;
}

bool IdentityCheckDue(const Hive& hive) {
  const timespec now = CoarseNow();
  return now.tv_sec > hive.nextIdentityCheck.tv_sec ||
         (now.tv_sec == hive.nextIdentityCheck.tv_sec && now.tv_nsec >= hive.nextIdentityCheck.tv_nsec);
}

void ScheduleIdentityCheck(Hive& hive) {
  timespec next = CoarseNow();
  next.tv_nsec += kIdentityCheckNanoseconds;
  next.tv_sec += next.tv_nsec / 1000000000L;
  next.tv_nsec %= 1000000000L;
  hive.nextIdentityCheck = next;
}

// Makes the cached tree match the file. While the shared counter is even and
// the one the tree was read at, nothing changed and no system call is made;
// otherwise the file's identity tells, and the file is read again only when
// it changed.
void Refresh(Hive& hive) {
  // Under the batch's lock nobody else writes, and the tree holds its changes.
  if (hive.InBatch()) return;
  uint64_t seen = SharedGenerationNow(hive);
  if (hive.loaded && hive.error == ERROR_SUCCESS && (seen & 1) == 0 && seen == hive.parsedAt &&
      !IdentityCheckDue(hive))
    return;
  const std::string& path = HivePath(hive);
  struct stat st;
  FileId now;
  if (!path.empty() && stat(kvx::ThroughRoot(path).c_str(), &st) == 0) now = FileId::Of(st);
  ScheduleIdentityCheck(hive);
  if (hive.loaded && hive.id == now) {
    hive.parsedAt = seen;
    return;
  }
  // The counter is taken before the file is read: a write that ends later
  // moves it on, and the next look reads again.
  MapSharedGeneration(hive);
  seen = SharedGenerationNow(hive);
  std::unique_ptr<Key> tree;
  FileId id;
  std::string errorText;
  LONG error = ReadHiveFile(hive, tree, id, errorText);
  Adopt(hive, error, std::move(tree), id, std::move(errorText));
  hive.parsedAt = seen;
}

// The key below `key` reached through folded names, or null.
Key* Walk(Key* key, std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last) {
  for (; key != nullptr && first != last; ++first) key = key->Child(*first);
  return key;
}

Key* Walk(Key* key, const std::vector<std::string>& folded) { return Walk(key, folded.begin(), folded.end()); }

// The key a handle stands for in the hive's current tree, or null.
Key* Resolve(KeyHandle& handle, LONG& error) {
  Hive& hive = *handle.hive;
  if (hive.error != ERROR_SUCCESS) {
    error = hive.error;
    return nullptr;
  }
  if (handle.generation != hive.generation || handle.key == nullptr) {
    handle.key = Walk(hive.tree.get(), *handle.path);
    handle.generation = hive.generation;
  }
  if (handle.key == nullptr) error = ERROR_KEY_DELETED;
  return handle.key;
}

// Splits "A\B\C\" into its names. One trailing backslash is allowed; a leading
// one or an empty name inside the path is not.
LONG SplitPath(const char* subKey, std::vector<std::string>& names) {
  names.clear();
  if (subKey == nullptr || *subKey == '\0') return ERROR_SUCCESS;
  std::string path(subKey);
  if (path.back() == '\\') path.pop_back();
  size_t start = 0;
  while (true) {
    size_t slash = path.find('\\', start);
    std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (name.empty()) return ERROR_BAD_PATHNAME;
    if (name.size() > KVX_REG_MAX_KEY_NAME || name.find_first_of("\r\n") != std::string::npos)
      return ERROR_INVALID_PARAMETER;
    names.push_back(std::move(name));
    if (slash == std::string::npos) return ERROR_SUCCESS;
    start = slash + 1;
  }
}

LONG CheckValueName(const char* name) {
  if (name == nullptr) return ERROR_SUCCESS;
  size_t len = std::strlen(name);
  if (len > KVX_REG_MAX_VALUE_NAME || std::strpbrk(name, "\r\n") != nullptr) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

// Saves the hive's text through SaveFileSafely. The new file's modification
// time is later than the replaced one's even within one clock tick, so processes
// that compare the file's identity always notice the change.
LONG ReplaceFile(const std::string& path, const std::string& text, const FileId& old, FileId& id) {
  kvx::SafeSaveResult saved = kvx::SaveFileSafely(kvx::ThroughRoot(path), [&](int fd) {
    if (!kvx::WriteAll(fd, text.data(), text.size())) return false;
    timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[1]);
    if (old.exists) {
      timespec next = old.mtime;
      if (++next.tv_nsec >= 1000000000L) {
        next.tv_nsec = 0;
        ++next.tv_sec;
      }
      if (times[1].tv_sec < next.tv_sec || (times[1].tv_sec == next.tv_sec && times[1].tv_nsec < next.tv_nsec))
        times[1] = next;
    }
    times[0] = times[1];
    struct stat st;
    if (futimens(fd, times) != 0 || fstat(fd, &st) != 0) return false;
    id = FileId::Of(st);
    return true;
  });
  if (!saved) NoteFailure(path + ": " + std::strerror(saved.error));
  return saved ? ERROR_SUCCESS : FromErrno(saved.error);
}

// Whether the process may change the hive: its folder (created when missing)
// and, when it exists, its file must be writable.
LONG CheckWritable(Hive& hive) {
  // An open batch checked it when it took the lock it holds; its save tells.
  if (hive.InBatch()) return ERROR_SUCCESS;
  const std::string& path = HivePath(hive);
  if (path.empty()) return ERROR_ACCESS_DENIED;
  const std::string folder = kvx::win::ParentFolder(path);
  const std::string folderThrough = kvx::ThroughRoot(folder), pathThrough = kvx::ThroughRoot(path);
  struct stat st;
  const char* refused = nullptr;
  if (stat(folderThrough.c_str(), &st) != 0 && !kvx::win::MakeFolders(folderThrough))
    refused = "its folder cannot be made";
  else if (!IsWritable(folderThrough))
    refused = "its folder may not be written";
  else if (stat(pathThrough.c_str(), &st) == 0 && !IsWritable(pathThrough))
    refused = "the file may not be written";
  if (refused == nullptr) return ERROR_SUCCESS;
  NoteFailure(path + ": " + refused + " (user " + std::to_string(geteuid()) + ")");
  return ERROR_ACCESS_DENIED;
}

// How long a writer waits for the hive's lock: other writers hold it for a
// save, a batch for one step of a program's work. A run waits so once: after
// a wait that ended without the lock, every later change fails at once.
constexpr int kLockWaitMilliseconds = 10000;
bool g_waitSpent = false;

// The writers' lock of a hive, held from construction to destruction. The
// wait is bounded: a lock still held after it fails the write with 33
// (ERROR_LOCK_VIOLATION), and the message names who holds it. A lock file
// that cannot be used fails the write with 5 and is named.
class HiveLock {
  explicit HiveLock(int fd) : m_fd(fd) {}

 public:
  explicit HiveLock(Hive& hive) {
    const std::string lockPath = HivePath(hive) + ".lock";
    std::string problem;
    m_fd = OpenLockFile(hive, &problem);
    const kvx::UserLockWait taken =
        m_fd < 0 ? kvx::UserLockWait::kFailed
                 : kvx::TakeUserLock(&m_fd, lockPath, IsUserHive(hive), g_waitSpent ? 0 : kLockWaitMilliseconds,
                                     &problem);
    if (taken == kvx::UserLockWait::kTaken) return;
    std::string message = problem + ": the change is not made";
    int error = EACCES;
    if (taken == kvx::UserLockWait::kHeld) {
      message = lockPath + " is held by " + kvx::LockHolders(m_fd) +
                (g_waitSpent ? std::string(", as when this run waited for it")
                             : " for more than " + std::to_string(kLockWaitMilliseconds / 1000) + " s") +
                ": the change is not made";
      g_waitSpent = true;
      error = EWOULDBLOCK;
    }
    std::fprintf(stderr, "Kalvex registry: %s\n", message.c_str());
    g_toldText = message;
    NoteFailure(message);
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
    errno = error;
  }
  // Takes over a lock held by an open batch.
  static HiveLock Adopt(int fd) { return HiveLock(fd); }
  HiveLock(HiveLock&& other) noexcept : m_fd(other.Release()) {}
  ~HiveLock() {
    if (m_fd >= 0) close(m_fd);  // closing drops the lock
  }
  bool Held() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }
  // Keeps the lock held past this object: the caller closes the descriptor.
  int Release() {
    int fd = m_fd;
    m_fd = -1;
    return fd;
  }

 private:
  int m_fd = -1;
};

// Moves the shared counter on: to an odd value before a write, to the next
// even one after it. Through the mapping, else through the lock file.
uint64_t AdvanceGeneration(Hive& hive, const HiveLock& lock, bool writing) {
  const bool mapped = hive.shared.word != nullptr;
  uint64_t now = 0;
  if (mapped) {
    now = hive.shared.Load();
  } else if (pread(lock.Fd(), &now, sizeof now, 0) != static_cast<ssize_t>(sizeof now)) {
    return 1;
  }
  const uint64_t next = writing ? now + ((now & 1) ? 2 : 1) : (now | 1) + 1;
  if (mapped) {
    __atomic_store_n(hive.shared.word, next, __ATOMIC_RELEASE);
  } else if (pwrite(lock.Fd(), &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next)) {
    return 1;
  }
  return next;
}

// One write transaction. `change` edits the freshly read tree and returns 0
// when the file must be written, kUnchanged when nothing changed, or an error
// code (it then changes nothing).
int g_batchDepth = 0;

// The first steps of every write: the hive checked writable, its lock taken,
// the counter as it stands under the lock, and the file read again (a file
// that does not read is adopted with its error, which is the answer).
struct WriteStart {
  std::optional<HiveLock> lock;
  uint64_t before = 0;
  std::unique_ptr<Key> tree;
  FileId old;
};

LONG LockAndRead(Hive& hive, WriteStart& start) {
  LONG result = CheckWritable(hive);
  if (result != ERROR_SUCCESS) return result;
  start.lock.emplace(hive);
  if (!start.lock->Held()) return FromErrno(errno);
  MapSharedGeneration(hive);
  // Under the lock the counter stands still, unless a writer died in its write.
  start.before = SharedGenerationNow(hive);
  std::string errorText;
  result = ReadHiveFile(hive, start.tree, start.old, errorText);
  if (result != ERROR_SUCCESS) {
    NoteFailure(errorText);
    Adopt(hive, result, std::move(start.tree), start.old, std::move(errorText));
  }
  return result;
}

// A change within an open batch: the first takes the lock and reads the
// file, every one changes the tree in memory.
template <class Change>
LONG TransactInBatch(Hive& hive, Change&& change) {
  if (!hive.InBatch()) {
    WriteStart start;
    LONG result = LockAndRead(hive, start);
    if (result != ERROR_SUCCESS) return result;
    Adopt(hive, ERROR_SUCCESS, std::move(start.tree), start.old, std::string());
    hive.parsedAt = start.before;
    hive.batchLockFd = start.lock->Release();
    hive.batchChanged = false;
  }
  LONG result = change(*hive.tree);
  if (result == kUnchanged) return ERROR_SUCCESS;
  if (result != ERROR_SUCCESS) return result;
  hive.batchChanged = true;
  ++hive.generation;  // handles find their keys again
  return ERROR_SUCCESS;
}

// Ends the batch of a hive: saves its tree when it changed, drops the lock.
LONG EndBatch(Hive& hive) {
  if (!hive.InBatch()) return ERROR_SUCCESS;
  HiveLock lock = HiveLock::Adopt(hive.batchLockFd);
  hive.batchLockFd = -1;
  if (!hive.batchChanged) return ERROR_SUCCESS;
  hive.batchChanged = false;
  FileId written;
  AdvanceGeneration(hive, lock, true);
  LONG result = ReplaceFile(HivePath(hive), kvx::reg::WriteHive(*hive.tree, hive.rootName), hive.id, written);
  const uint64_t after = AdvanceGeneration(hive, lock, false);
  if (result != ERROR_SUCCESS) {
    // The file keeps what it held: the next look reads it again.
    hive.loaded = false;
    ++hive.generation;
    return result;
  }
  hive.id = written;
  hive.parsedAt = after;
  return ERROR_SUCCESS;
}

template <class Change>
LONG Transact(Hive& hive, Change&& change) {
  if (g_batchDepth > 0) return TransactInBatch(hive, change);
  WriteStart start;
  LONG result = LockAndRead(hive, start);
  if (result != ERROR_SUCCESS) return result;
  result = change(*start.tree);
  if (result == kUnchanged) {
    Adopt(hive, ERROR_SUCCESS, std::move(start.tree), start.old, std::string());
    hive.parsedAt = start.before;
    return ERROR_SUCCESS;
  }
  if (result != ERROR_SUCCESS) return result;
  FileId written;
  AdvanceGeneration(hive, *start.lock, true);
  result = ReplaceFile(HivePath(hive), kvx::reg::WriteHive(*start.tree, hive.rootName), start.old, written);
  const uint64_t after = AdvanceGeneration(hive, *start.lock, false);
  if (result != ERROR_SUCCESS) return result;
  Adopt(hive, ERROR_SUCCESS, std::move(start.tree), written, std::string());
  hive.parsedAt = after;
  return ERROR_SUCCESS;
}

// The handle's key inside a tree being changed.
Key* Locate(Key& tree, const KeyHandle& handle) { return Walk(&tree, *handle.path); }

HKEY NewHandle(Hive& hive, FoldedPath path, REGSAM access, Key* key) {
  uint32_t index;
  if (!g_freeSlots.empty()) {
    index = g_freeSlots.back();
    g_freeSlots.pop_back();
  } else {
    g_slots.emplace_back();
    index = static_cast<uint32_t>(g_slots.size() - 1);
  }
  Slot& slot = g_slots[index];
  if (++slot.serial == 0) slot.serial = 1;
  slot.used = true;
  slot.handle = KeyHandle{&hive, std::move(path), access, hive.generation, key};
  return reinterpret_cast<HKEY>((static_cast<uintptr_t>(index) + 1) << 32 | slot.serial);
}

void ParsePath(const KeyHandle& base, const char* subKey, ParsedPath& parsed) {
  parsed.result = SplitPath(subKey, parsed.names);
  if (parsed.result != ERROR_SUCCESS) return;
  auto folded = std::make_shared<std::vector<std::string>>(*base.path);
  for (const std::string& name : parsed.names) folded->push_back(Fold(name));
  parsed.folded = std::move(folded);
}

// The path `subKey` names below `base`: its names as given and its folded
// names from the root. Paths below a root are split and folded once and kept;
// others are parsed into `scratch`.
ParsedPath& ChildPath(const KeyHandle& base, const char* subKey, ParsedPath& scratch) {
  if (base.path->empty()) {
    Hive& hive = *base.hive;
    const std::string_view text = subKey ? subKey : "";
    auto it = hive.paths.find(text);
    if (it != hive.paths.end()) return *it->second;
    if (hive.paths.size() >= kMostParsedPaths) hive.paths.clear();
    auto parsed = std::make_unique<ParsedPath>();
    parsed->text = text;
    ParsePath(base, subKey, *parsed);
    ParsedPath& kept = *parsed;
    hive.paths.emplace(std::string_view(kept.text), std::move(parsed));
    return kept;
  }
  ParsePath(base, subKey, scratch);
  return scratch;
}

// The key a parsed path names below the base's key `key`, or null; the answer
// is kept with the path for the hive's current tree.
Key* FindBelow(const KeyHandle& base, Key& key, ParsedPath& parsed) {
  if (parsed.generation == base.hive->generation) return parsed.key;
  const std::vector<std::string>& folded = *parsed.folded;
  parsed.key = Walk(&key, folded.begin() + static_cast<std::ptrdiff_t>(base.path->size()), folded.end());
  parsed.generation = base.hive->generation;
  return parsed.key;
}

FILETIME ToFileTime(const timespec& t) {
  // 100-nanosecond ticks since 1601-01-01.
  uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + t.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Copies `size` bytes of `from` to a caller's buffer of *capacity bytes.
LONG CopyOut(const void* from, size_t size, BYTE* to, DWORD* capacity) {
  if (to != nullptr) {
    if (capacity == nullptr) return ERROR_INVALID_PARAMETER;
    if (*capacity < size) {
      *capacity = static_cast<DWORD>(size);
      return ERROR_MORE_DATA;
    }
    if (size) std::memcpy(to, from, size);
  }
  if (capacity != nullptr) *capacity = static_cast<DWORD>(size);
  return ERROR_SUCCESS;
}

// Copies a name with its terminator to a buffer of *capacity bytes.
LONG CopyName(const std::string& name, char* to, DWORD* capacity) {
  if (to == nullptr || capacity == nullptr) return ERROR_INVALID_PARAMETER;
  if (*capacity < name.size() + 1) return ERROR_MORE_DATA;
  std::memcpy(to, name.c_str(), name.size() + 1);
  *capacity = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// Runs `body` on the handle's key under the registry lock. `look` makes the
// hive look at its file first, as every opening and every operation on a
// predefined root does; other handles work on the tree as it was last seen.
template <class Body>
LONG WithKey(HKEY hkey, REGSAM needed, bool look, Body&& body) {
  try {
    std::lock_guard<std::mutex> guard(g_mutex);
    KeyHandle* handle = FindHandle(hkey);
    if (handle == nullptr) return ERROR_INVALID_HANDLE;
    if ((handle->access & needed) != needed) return ERROR_ACCESS_DENIED;
    if (look || !handle->hive->loaded || RootHandle(hkey)) Refresh(*handle->hive);
    LONG error = ERROR_SUCCESS;
    Key* key = Resolve(*handle, error);
    if (key == nullptr) return error;
    return body(*handle, *key);
  } catch (const std::bad_alloc&) {
    return ERROR_OUTOFMEMORY;
  }
}

}  // namespace

LONG RegOpenKeyExA(HKEY hkey, const char* subKey, DWORD /*options*/, REGSAM access, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(hkey, 0, true, [&](KeyHandle& base, Key& key) -> LONG {
    ParsedPath scratch;
    ParsedPath& path = ChildPath(base, subKey, scratch);
    if (path.result != ERROR_SUCCESS) return path.result;
    Key* found = FindBelow(base, key, path);
    if (found == nullptr) return ERROR_FILE_NOT_FOUND;
    LONG r;
    if ((access & kWriteRights) != 0 && (r = CheckWritable(*base.hive)) != ERROR_SUCCESS) return r;
    *result = NewHandle(*base.hive, path.folded, access, found);
    return ERROR_SUCCESS;
  });
}

LONG RegCreateKeyExA(HKEY hkey, const char* subKey, DWORD /*reserved*/, char* /*className*/, DWORD /*options*/,
                     REGSAM access, const void* /*security*/, PHKEY result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(hkey, 0, true, [&](KeyHandle& base, Key& key) -> LONG {
    ParsedPath scratch;
    ParsedPath& path = ChildPath(base, subKey, scratch);
    if (path.result != ERROR_SUCCESS) return path.result;
    // Kept by the handle: a transaction may clear the parsed paths.
    const FoldedPath folded = path.folded;
    const std::vector<std::string> names = path.names;
    const auto below = folded->begin() + static_cast<std::ptrdiff_t>(base.path->size());
    Key* found = FindBelow(base, key, path);
    const bool exists = found != nullptr;
    if (!exists && (base.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    LONG r = ERROR_SUCCESS;
    if (!exists) {
      // The transaction first checks that the hive is writable.
      r = Transact(*base.hive, [&](Key& tree) -> LONG {
        Key* at = Locate(tree, base);
        if (at == nullptr) return ERROR_KEY_DELETED;
        if (Walk(at, below, folded->end()) != nullptr) return kUnchanged;
        for (const std::string& name : names) at = &at->MakeChild(name);
        return ERROR_SUCCESS;
      });
    } else if ((access & kWriteRights) != 0) {
      r = CheckWritable(*base.hive);
    }
    if (r != ERROR_SUCCESS) return r;
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(*base.hive, folded, access, exists ? found : nullptr);
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY hkey) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (RootHandle(hkey)) return ERROR_SUCCESS;
  Slot* slot = FindSlot(hkey);
  if (slot == nullptr) return ERROR_INVALID_HANDLE;
  slot->used = false;
  slot->handle = KeyHandle();
  g_freeSlots.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hkey) >> 32) - 1);
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hkey, const char* valueName, DWORD* /*reserved*/, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  return WithKey(hkey, KEY_QUERY_VALUE, false, [&](KeyHandle&, Key& key) -> LONG {
    const Value* value = key.FindValue(Fold(valueName ? valueName : ""));
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    LONG r = CopyOut(value->data.data(), value->data.size(), data, dataSize);
    if (type != nullptr && r != ERROR_INVALID_PARAMETER) *type = value->type;
    return r;
  });
}

LONG RegSetValueExA(HKEY hkey, const char* valueName, DWORD /*reserved*/, DWORD type, const BYTE* data,
                    DWORD dataSize) {
  if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
  LONG r = CheckValueName(valueName);
  if (r != ERROR_SUCCESS) return r;
  std::string name = valueName ? valueName : "";
  return WithKey(hkey, KEY_SET_VALUE, false, [&](KeyHandle& handle, Key&) -> LONG {
    std::vector<BYTE> bytes(data, data + dataSize);
    return Transact(*handle.hive, [&](Key& tree) -> LONG {
      Key* key = Locate(tree, handle);
      if (key == nullptr) return ERROR_KEY_DELETED;
      key->SetValue(name, type, std::move(bytes));
      return ERROR_SUCCESS;
    });
  });
}

LONG RegDeleteValueA(HKEY hkey, const char* valueName) {
  std::string folded = Fold(valueName ? valueName : "");
  return WithKey(hkey, KEY_SET_VALUE, false, [&](KeyHandle& handle, Key&) -> LONG {
    return Transact(*handle.hive, [&](Key& tree) -> LONG {
      Key* key = Locate(tree, handle);
      if (key == nullptr) return ERROR_KEY_DELETED;
      return key->DeleteValue(folded) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
  });
}

LONG RegDeleteKeyA(HKEY hkey, const char* subKey) {
  if (subKey == nullptr || *subKey == '\0') return ERROR_INVALID_PARAMETER;
  return WithKey(hkey, 0, false, [&](KeyHandle& handle, Key&) -> LONG {
    std::vector<std::string> names, folded;
    LONG r = SplitPath(subKey, names);
    if (r != ERROR_SUCCESS) return r;
    for (const std::string& name : names) folded.push_back(Fold(name));
    return Transact(*handle.hive, [&](Key& tree) -> LONG {
      Key* parent = Locate(tree, handle);
      if (parent == nullptr) return ERROR_KEY_DELETED;
      parent = Walk(parent, folded.begin(), folded.end() - 1);
      Key* victim = parent ? parent->Child(folded.back()) : nullptr;
      if (victim == nullptr) return ERROR_FILE_NOT_FOUND;
      // Only a key without subkeys is deleted, as the system's registry does.
      if (!victim->subkeys.empty()) return ERROR_ACCESS_DENIED;
      parent->subkeys.erase(folded.back());
      return ERROR_SUCCESS;
    });
  });
}

LONG RegEnumKeyExA(HKEY hkey, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/, char* className,
                   DWORD* classSize, FILETIME* lastWrite) {
  return WithKey(hkey, KEY_ENUMERATE_SUB_KEYS, false, [&](KeyHandle& handle, Key& key) -> LONG {
    if (index >= key.subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key.subkeys.begin();
    std::advance(it, index);
    LONG r = CopyName(it->second->name, name, nameSize);
    if (r != ERROR_SUCCESS) return r;
    if (className && classSize && *classSize > 0) *className = '\0';
    if (classSize) *classSize = 0;
    if (lastWrite) *lastWrite = ToFileTime(handle.hive->id.mtime);
    return ERROR_SUCCESS;
  });
}

LONG RegEnumValueA(HKEY hkey, DWORD index, char* name, DWORD* nameSize, DWORD* /*reserved*/, DWORD* type,
                   BYTE* data, DWORD* dataSize) {
  return WithKey(hkey, KEY_QUERY_VALUE, false, [&](KeyHandle&, Key& key) -> LONG {
    if (index >= key.Values().size()) return ERROR_NO_MORE_ITEMS;
    const Value& value = key.Values()[index];
    LONG r = CopyName(value.name, name, nameSize);
    if (r != ERROR_SUCCESS) return r;
    if (type) *type = value.type;
    return CopyOut(value.data.data(), value.data.size(), data, dataSize);
  });
}

LONG RegQueryInfoKeyA(HKEY hkey, char* className, DWORD* classSize, DWORD* /*reserved*/, DWORD* subKeys,
                      DWORD* maxSubKeyLen, DWORD* maxClassLen, DWORD* values, DWORD* maxValueNameLen,
                      DWORD* maxValueLen, DWORD* securityDescriptor, FILETIME* lastWrite) {
  return WithKey(hkey, KEY_QUERY_VALUE, false, [&](KeyHandle& handle, Key& key) -> LONG {
    size_t longestKey = 0, longestName = 0, largest = 0;
    for (const auto& entry : key.subkeys) longestKey = std::max(longestKey, entry.second->name.size());
    for (const Value& v : key.Values()) {
      longestName = std::max(longestName, v.name.size());
      largest = std::max(largest, v.data.size());
    }
    if (className && classSize && *classSize > 0) *className = '\0';
    if (classSize) *classSize = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(key.subkeys.size());
    if (maxSubKeyLen) *maxSubKeyLen = static_cast<DWORD>(longestKey);
    if (maxClassLen) *maxClassLen = 0;
    if (values) *values = static_cast<DWORD>(key.Values().size());
    if (maxValueNameLen) *maxValueNameLen = static_cast<DWORD>(longestName);
    if (maxValueLen) *maxValueLen = static_cast<DWORD>(largest);
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWrite) *lastWrite = ToFileTime(handle.hive->id.mtime);
    return ERROR_SUCCESS;
  });
}

namespace kvx {

void ResetRegistry() {
  std::lock_guard<std::mutex> guard(g_mutex);
  g_batchDepth = 0;
  for (Hive& hive : g_hives) {
    if (hive.InBatch()) close(hive.batchLockFd);  // the batch's changes are forgotten
    hive.batchLockFd = -1;
    hive.batchChanged = false;
    hive.located = false;
    hive.loaded = false;
    hive.error = ERROR_SUCCESS;
    hive.errorText.clear();
    hive.tree = std::make_unique<Key>();
    ++hive.generation;
    UnmapSharedGeneration(hive);
    hive.nextIdentityCheck = timespec{};
    hive.paths.clear();
  }
  g_waitSpent = false;
  g_failures = 0;
  g_toldText.clear();
  g_failureText.clear();
}

void BeginRegistryBatch() {
  std::lock_guard<std::mutex> guard(g_mutex);
  ++g_batchDepth;
}

LONG EndRegistryBatch() {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (g_batchDepth == 0 || --g_batchDepth > 0) return ERROR_SUCCESS;
  LONG result = ERROR_SUCCESS;
  for (Hive& hive : g_hives) {
    LONG ended = ERROR_SUCCESS;
    try {
      ended = EndBatch(hive);
    } catch (const std::bad_alloc&) {
      if (hive.InBatch()) close(hive.batchLockFd);
      hive.batchLockFd = -1;
      hive.loaded = false;
      ++hive.generation;
      ended = ERROR_OUTOFMEMORY;
    }
    if (result == ERROR_SUCCESS) result = ended;
  }
  return result;
}

std::string GetHiveFilePath(HKEY root) {
  std::lock_guard<std::mutex> guard(g_mutex);
  KeyHandle* handle = RootHandle(root);
  return handle ? HivePath(*handle->hive) : std::string();
}

unsigned GetRegistryFailureCount() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_failures;
}

std::string GetRegistryFailure() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_failureText;
}

std::string GetRegistryFailureUntold() {
  std::lock_guard<std::mutex> guard(g_mutex);
  return g_failureText == g_toldText ? std::string() : g_failureText;
}

std::string GetHiveError(HKEY root) {
  std::lock_guard<std::mutex> guard(g_mutex);
  KeyHandle* handle = RootHandle(root);
  if (handle == nullptr) return std::string();
  Refresh(*handle->hive);
  return handle->hive->errorText;
}

}  // namespace kvx
