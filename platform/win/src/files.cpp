/*
 * Carries out the Windows file calls on a POSIX system. A file handle is a FileObject in the
 * process's handle table, holding a descriptor with the access and share mode it was opened with.
 * Share modes are enforced only among these handles: CreateFile, CopyFile and DeleteFile look
 * through the table under ShareLock before they let an open, an overwrite or an unlink go ahead.
 * Failures set the Windows last-error code and return the call's failure value, and most exported
 * calls run their body in NoThrow, so a failed allocation becomes ERROR_OUTOFMEMORY. A search
 * collects and sorts a folder's matches once, in FindFirstFileA, and FindNextFileA hands them out
 * in order.
 */
#include "win/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "fsutil.h"
#include "handles.h"
#include "tempfiles.h"
#include "win/safesave.h"

namespace kvx::win {
namespace {

// Sets the last error and gives the failure value, so a call can fail with a single return.
bool Fail(DWORD code) {
  SetLastError(code);
  return false;
}

HANDLE FailHandle(DWORD code) {
  SetLastError(code);
  return INVALID_HANDLE_VALUE;
}

// Closes a descriptor it still holds when it goes.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  // Hands the descriptor to another owner, such as a FileObject. After this the destructor no
  // longer closes it.
  int Release() {
    int released = fd;
    fd = -1;
    return released;
  }
};

// The calls answer like the system's: running out of memory is a failure
// with code 14, never an exception.
template <class R, class F>
R NoThrow(R failed, F&& body) {
  // Only bad_alloc is caught; any other exception goes on to the caller.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_OUTOFMEMORY);
    return failed;
  }
}

// The object behind a file handle. Besides the descriptor, it keeps whether the handle may read
// and write, its share mode, and the device and inode that identify the file for sharing checks,
// whatever path it was opened by.
class FileObject : public KernelObject {
 public:
  void Take(int descriptor, bool canRead, bool canWrite, DWORD shareMode, const struct stat& st) {
    fd = descriptor;
    read = canRead;
    write = canWrite;
    share = shareMode;
    device = st.st_dev;
    inode = st.st_ino;
  }
  // Closes a descriptor that Close did not, so an object dropped without Close still releases it.
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
  }
  // Fd becomes -1 whatever close returns, so the destructor never closes it a second time. EINTR
  // is not reported as a failure.
  bool Close(DWORD& error) override {
    int rc = ::close(fd);
    fd = -1;
    if (rc != 0 && errno != EINTR) {
      error = ErrnoToWin(errno);
      return false;
    }
    return true;
  }
  bool SameFile(const struct stat& st) const { return device == st.st_dev && inode == st.st_ino; }

  int fd = -1;
  bool read = false;
  bool write = false;
  DWORD share = 0;
  dev_t device = 0;
  ino_t inode = 0;
};

// Held while a file is checked against the open handles and entered among
// them, so two opens cannot both pass the check.
std::mutex& ShareLock() {
  static std::mutex lock;
  return lock;
}

// Whether opening the file with this access and share mode collides with a
// handle already open on it.
bool SharingConflict(const struct stat& st, bool read, bool write, DWORD share) {
  // The caller holds ShareLock, so the answer still holds when the new handle is entered. Closed
  // objects and other files are passed over. The rule runs both ways: the existing handle must
  // share what the new open asks for, and the new share mode must cover what the existing handle
  // does. With a handle that reads and shares only reading, a new writer conflicts, and so does a
  // new reader whose share mode is 0.
  bool conflict = false;
  ForEachObject([&](KernelObject& object) {
    auto* file = dynamic_cast<FileObject*>(&object);
    if (file == nullptr || file->fd < 0 || !file->SameFile(st)) return;
    if ((read && !(file->share & FILE_SHARE_READ)) || (write && !(file->share & FILE_SHARE_WRITE)) ||
        (file->read && !(share & FILE_SHARE_READ)) || (file->write && !(share & FILE_SHARE_WRITE)))
      conflict = true;
  });
  return conflict;
}

// True when any open handle on the same file lacks FILE_SHARE_DELETE, which makes DeleteFile
// refuse. The caller holds ShareLock.
bool OpenWithoutShareDelete(const struct stat& st) {
  bool held = false;
  ForEachObject([&](KernelObject& object) {
    auto* file = dynamic_cast<FileObject*>(&object);
    if (file != nullptr && file->fd >= 0 && file->SameFile(st) && !(file->share & FILE_SHARE_DELETE)) held = true;
  });
  return held;
}

// Null, with ERROR_INVALID_HANDLE, when Lookup finds no file object for the handle or its
// descriptor is closed.
std::shared_ptr<FileObject> FileOf(HANDLE handle) {
  std::shared_ptr<FileObject> file = Lookup<FileObject>(handle);
  if (!file || file->fd < 0) SetLastError(ERROR_INVALID_HANDLE);
  return file && file->fd >= 0 ? file : nullptr;
}

// FILETIME counts 100-nanosecond ticks. For example, tv_sec 1 and tv_nsec 500 give (1 +
// 11644473600) * 10000000 + 5.
uint64_t ToFileTime(const struct timespec& t) {
  // Seconds from 1601 to 1970.
  const uint64_t kEpochDelta = 11644473600ull;
  return (static_cast<uint64_t>(t.tv_sec) + kEpochDelta) * 10000000ull + static_cast<uint64_t>(t.tv_nsec) / 100;
}

// Splits the 64-bit count into the two 32-bit halves FILETIME holds.
void SetFileTime(FILETIME& target, const struct timespec& t) {
  uint64_t value = ToFileTime(t);
  target.dwLowDateTime = static_cast<DWORD>(value);
  target.dwHighDateTime = static_cast<DWORD>(value >> 32);
}

// ---- searches ----

struct FoundEntry {
  std::string name;
  struct stat st;
};

class SearchObject : public KernelObject {
 public:
  // Every match, sorted once when the search starts; next is the index FindNextFile gives next,
  // and it starts at 1 because FindFirstFile gives the first.
  std::vector<FoundEntry> entries;
  size_t next = 0;
};

// Windows wildcards on UTF-8 names: "*" any run, "?" one character.
bool Matches(const char* pattern, const char* name) {
  // The length in bytes of the UTF-8 character at s, judged from its lead byte. A stray or invalid
  // byte counts as one, and a sequence cut short by the terminator counts only up to it, so "?"
  // never steps past the end.
  auto charLength = [](const char* s) {
    unsigned char c = static_cast<unsigned char>(*s);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    for (size_t i = 1; i < n; ++i)
      if (s[i] == '\0') return i;
    return n;
  };
  // Greedy matching that falls back to the last "*". Star is the pattern just after it, and resume
  // is where the name stands that the star has swallowed up to. On a mismatch the star takes one
  // more character and matching starts again there. With "a*c" and "abc", "*" first takes nothing,
  // c fails against b, "*" takes "b", and c then matches c.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = ++pattern;
      resume = name;
    } else if (*pattern == '?') {
      ++pattern;
      name += charLength(name);
    } else if (*pattern != '\0' && *pattern == *name) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star;
      resume += charLength(resume);
      name = resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// Only the directory and read-only attributes are derived, the latter from the owner's write bit;
// with neither, the entry is FILE_ATTRIBUTE_NORMAL. Stat has no creation time, so the modification
// time stands in for it. A folder's size stays 0. The name is cut to MAX_PATH - 1 bytes and stays
// terminated because memset zeroed the buffer.
void Fill(const FoundEntry& entry, WIN32_FIND_DATAA& data) {
  std::memset(&data, 0, sizeof data);
  const struct stat& st = entry.st;
  if (S_ISDIR(st.st_mode)) data.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) data.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  if (data.dwFileAttributes == 0) data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileTime(data.ftCreationTime, st.st_mtim);
  SetFileTime(data.ftLastAccessTime, st.st_atim);
  SetFileTime(data.ftLastWriteTime, st.st_mtim);
  if (!S_ISDIR(st.st_mode)) {
    uint64_t size = static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
  }
  std::strncpy(data.cFileName, entry.name.c_str(), MAX_PATH - 1);
}

// Null and empty paths fail as ERROR_PATH_NOT_FOUND before any conversion.
bool ValidPath(const char* path) {
  if (path == nullptr || *path == '\0') return Fail(ERROR_PATH_NOT_FOUND);
  return true;
}

}  // namespace
}  // namespace kvx::win

using namespace kvx::win;

namespace {

// Opens or creates the file by its disposition, refuses anything that is not a regular file,
// checks share modes, and only then truncates. A handle refused for sharing therefore leaves the
// file's contents alone.
HANDLE CreateFileImpl(const char* path, DWORD access, DWORD shareMode, DWORD disposition) {
  if (!ValidPath(path)) return INVALID_HANDLE_VALUE;
  // Relies on the dispositions being numbered in a row from CREATE_NEW to TRUNCATE_EXISTING.
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) return FailHandle(ERROR_INVALID_PARAMETER);
  const std::string file = kvx::ToNativePath(path);
  const bool read = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
  const bool write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  const bool truncate = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  // Emptying a file needs a writable descriptor even for a handle that only reads.
  int mode = (write || truncate) ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  // Non-blocking, so that a pipe given by mistake is refused below instead of waiting.
  int flags = mode | O_CLOEXEC | O_NONBLOCK;

  // Made first, so that the descriptor has an owner from the moment it is open.
  auto object = std::make_shared<FileObject>();
  // Opened closes the descriptor on every early return until Release hands it to the object.
  Descriptor opened;
  int& fd = opened.fd;
  bool existed = false;
  if (disposition == CREATE_NEW) {
    fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0666);
  } else if (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING) {
    fd = ::open(file.c_str(), flags);
    existed = fd >= 0;
  } else {
    // Tell a new file from an existing one: create exclusively first.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
      // Another process can make the file (EEXIST) or remove it (ENOENT) between these two opens,
      // so the pair is tried up to 8 times. Existed records which open won: it decides whether
      // sharing and truncation apply and what OPEN_ALWAYS or CREATE_ALWAYS report.
      fd = ::open(file.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (fd >= 0 || errno != EEXIST) break;
      fd = ::open(file.c_str(), flags);
      existed = fd >= 0;
      if (fd < 0 && errno != ENOENT) break;
    }
  }
  if (fd < 0) return FailHandle(ErrnoToWin(errno, file));

  struct stat st;
  // Folders, pipes and devices are refused as access denied. O_NONBLOCK kept a FIFO from blocking
  // the open until this check, and it is then cleared so reads and writes block normally.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return FailHandle(ERROR_ACCESS_DENIED);
  int status = fcntl(fd, F_GETFL);
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);

  std::lock_guard<std::mutex> hold(ShareLock());
  // A file this call created skips the check. Truncation counts as writing.
  if (existed && SharingConflict(st, read, write || truncate, shareMode)) return FailHandle(ERROR_SHARING_VIOLATION);
  if (existed && truncate && ftruncate(fd, 0) != 0) return FailHandle(ErrnoToWin(errno, file));
  object->Take(opened.Release(), read, write, shareMode, st);
  HANDLE handle = AddHandle(object);
  // OPEN_ALWAYS and CREATE_ALWAYS report through the last error whether the file was there. Other
  // dispositions leave the last error as it was.
  if (disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS)
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace

// The security attributes, flags and template handle are ignored.
HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD, HANDLE) {
  return NoThrow(INVALID_HANDLE_VALUE, [&] { return CreateFileImpl(path, access, shareMode, disposition); });
}

namespace {

// Reads or writes the whole buffer, as far as the file goes.
BOOL Transfer(HANDLE handle, const void* buffer, DWORD size, DWORD* done, void* overlapped, bool writing) {
  // Loops until size bytes have moved. A read stops short only at the end of the file, and still
  // returns TRUE with done below size. A write that makes no progress fails as ERROR_DISK_FULL. On
  // failure *done still tells how much went through. Overlapped calls are refused.
  if (done) *done = 0;
  std::shared_ptr<FileObject> file = FileOf(handle);
  if (!file) return FALSE;
  if (overlapped != nullptr || (buffer == nullptr && size > 0)) return Fail(ERROR_INVALID_PARAMETER);
  if (!(writing ? file->write : file->read)) return Fail(ERROR_ACCESS_DENIED);
  // Const is dropped only so one loop serves both ways; the buffer is written to only when
  // reading.
  char* bytes = static_cast<char*>(const_cast<void*>(buffer));
  DWORD total = 0;
  while (total < size) {
    ssize_t n = writing ? ::write(file->fd, bytes + total, size - total) : ::read(file->fd, bytes + total, size - total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n == 0 && writing)) {
      if (done) *done = total;
      return Fail(n < 0 ? ErrnoToWin(errno) : ERROR_DISK_FULL);
    }
    if (n == 0) break;  // the end of the file
    // Total never exceeds size, a DWORD, so the cast loses nothing.
    total += static_cast<DWORD>(n);
  }
  if (done) *done = total;
  return TRUE;
}

}  // namespace

BOOL ReadFile(HANDLE handle, void* buffer, DWORD size, DWORD* read, void* overlapped) {
  return Transfer(handle, buffer, size, read, overlapped, false);
}

BOOL WriteFile(HANDLE handle, const void* buffer, DWORD size, DWORD* written, void* overlapped) {
  return Transfer(handle, buffer, size, written, overlapped, true);
}

// The 64-bit move is high:distance when high is given, else distance alone, sign-extended. The new
// position comes back split: the low 32 bits are returned and the high bits go to *high. For
// example, high 1 and distance 0 from FILE_BEGIN move to 4294967296 and return 0 with *high 1.
// Success clears the last error, so a real position whose low half is 0xFFFFFFFF can be told from
// failure.
DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* high, DWORD method) {
  std::shared_ptr<FileObject> file = FileOf(handle);
  if (!file) return INVALID_SET_FILE_POINTER;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t offset = high ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*high)) << 32) |
                                               static_cast<uint32_t>(distance))
                        : static_cast<int64_t>(distance);
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  // The base is found first, so a move before the start fails with ERROR_NEGATIVE_SEEK and leaves
  // the pointer where it was.
  off_t base = whence == SEEK_SET ? 0 : lseek(file->fd, 0, whence);
  if (base < 0 || base + offset < 0) {
    SetLastError(base < 0 ? ErrnoToWin(errno) : ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  off_t position = lseek(file->fd, base + offset, SEEK_SET);
  if (position < 0) {
    SetLastError(ErrnoToWin(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (high) *high = static_cast<LONG>(static_cast<uint64_t>(position) >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position);
}

// Returns the low 32 bits of the size and puts the high bits in *high. Success clears the last
// error, so a low half of 0xFFFFFFFF can be told from INVALID_FILE_SIZE.
DWORD GetFileSize(HANDLE handle, DWORD* high) {
  std::shared_ptr<FileObject> file = FileOf(handle);
  struct stat st;
  if (!file) return INVALID_FILE_SIZE;
  if (fstat(file->fd, &st) != 0) {
    SetLastError(ErrnoToWin(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (high) *high = static_cast<DWORD>(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

// Cuts or extends the file to the current file pointer.
BOOL SetEndOfFile(HANDLE handle) {
  std::shared_ptr<FileObject> file = FileOf(handle);
  if (!file) return FALSE;
  if (!file->write) return Fail(ERROR_ACCESS_DENIED);
  off_t position = lseek(file->fd, 0, SEEK_CUR);
  if (position < 0 || ftruncate(file->fd, position) != 0) return Fail(ErrnoToWin(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
  std::shared_ptr<FileObject> file = FileOf(handle);
  if (!file) return FALSE;
  if (!file->write) return Fail(ERROR_ACCESS_DENIED);
  // A file system that keeps nothing to flush (EINVAL) has flushed.
  if (fsync(file->fd) != 0 && errno != EINVAL) return Fail(ErrnoToWin(errno));
  return TRUE;
}

// The handle leaves the table before its object closes, so it is invalid afterwards even when
// Close reports an error.
BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object = RemoveHandle(handle);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  DWORD error = ERROR_SUCCESS;
  if (!object->Close(error)) return Fail(error);
  return TRUE;
}

namespace {

// Marks the temporary files of copies: ".<name>.kvx-copy.<pid>.<random>".
constexpr char kCopyTag[] = ".kvx-copy.";

// The mode of a copy of a file of mode `source` whose new file was made
// 0666 less the umask (`made`): the source's read, write and execute bits
// less those the umask takes (a class whose read the umask takes loses its
// execute too), and no set-id or sticky bit.
mode_t CopiedMode(mode_t source, mode_t made) {
  // Under umask 077 the new file is made 0600, so masked is 0066. Its read bits, 0044 shifted,
  // give 0011, and a 0755 source is copied as 0700. Under umask 022 (made 0644), masked is 0022
  // and a 0755 source stays 0755.
  const mode_t masked = 0666 & ~made;
  return source & 0777 & ~(masked | (masked & 0444) >> 2);
}

// `mode` -1: the source's, as CopiedMode gives it.
BOOL CopyFileImpl(const char* from, const char* to, BOOL failIfExists, long mode = -1) {
  // Copies into a temporary file beside the target, gives it owner, mode and times, syncs it, and
  // then renames it over the target, or links it when failIfExists. The target is thus either its
  // old file or the whole copy.
  if (!ValidPath(from) || !ValidPath(to)) return FALSE;
  const std::string source = kvx::ToNativePath(from);
  const std::string target = kvx::ToNativePath(to);

  Descriptor in;
  // O_NONBLOCK lets a FIFO source open without waiting, so the regular-file check below can refuse
  // it.
  in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in.fd < 0) return Fail(ErrnoToWin(errno, source));
  struct stat st;
  if (fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  struct stat targetStat;
  // This test only gives the usual early errors; the linkat below is what keeps a target that
  // appears later. With share mode 0, any handle of this process that reads or writes the target
  // makes the copy fail.
  if (stat(target.c_str(), &targetStat) == 0) {
    if (failIfExists) return Fail(ERROR_FILE_EXISTS);
    if (!S_ISREG(targetStat.st_mode)) return Fail(ERROR_ACCESS_DENIED);
    std::lock_guard<std::mutex> hold(ShareLock());
    if (SharingConflict(targetStat, false, true, 0)) return Fail(ERROR_SHARING_VIOLATION);
  }

  // The copy goes to a new file beside the target and is moved into place
  // only when it is complete; copies to the same target left by killed
  // processes are removed first.
  const std::string name = FileName(target);
  // An empty file name fails as path not found.
  if (name.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  Descriptor folder;
  folder.fd = ::open(ParentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) return Fail(ErrnoToWin(errno, target));
  std::string temp;
  Descriptor out;
  out.fd = CreateTemporaryBeside(folder.fd, name, kCopyTag, temp);
  if (out.fd < 0) return Fail(ErrnoToWin(errno, target));
  DWORD code = ERROR_SUCCESS;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      code = ErrnoToWin(errno);
      break;
    }
    if (n == 0) break;
    if (!kvx::WriteAll(out.fd, buffer, static_cast<size_t>(n))) {
      code = ErrnoToWin(errno);
      break;
    }
  }
  if (code == ERROR_SUCCESS) {
    // Made by root in another user's folder, the copy is that user's, as a save's new file is.
    struct stat owner;
    if (geteuid() == 0 && fstat(folder.fd, &owner) == 0 && owner.st_uid != 0 &&
        fchown(out.fd, owner.st_uid, owner.st_gid) != 0)
      code = ErrnoToWin(errno);
    // The source's permission bits, as far as the umask lets a new file have
    // them: never its set-user-id or set-group-id bit (root's copy of a
    // user's file would run as root), never a write right the umask keeps
    // from the group or others.
    struct stat made;
    if (code == ERROR_SUCCESS &&
        (fstat(out.fd, &made) != 0 ||
         fchmod(out.fd, mode >= 0 ? static_cast<mode_t>(mode) : CopiedMode(st.st_mode, made.st_mode)) != 0))
      code = ErrnoToWin(errno);
    // The copy keeps the source's access and modification times; the result of futimens does not
    // change code.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out.fd, times);
    // The data is synced before the copy takes the target's name; EINVAL, a file system with
    // nothing to sync, counts as done.
    if (fsync(out.fd) != 0 && errno != EINVAL) code = ErrnoToWin(errno);
  }
  // Closed before the copy is put in place, so a close error other than EINTR fails the copy.
  if (::close(out.Release()) != 0 && code == ERROR_SUCCESS && errno != EINTR) code = ErrnoToWin(errno);
  if (code == ERROR_SUCCESS) {
    // With failIfExists the temporary is linked under the target's name, which fails if that name
    // now exists. Otherwise rename replaces the target in one step.
    if (failIfExists) {
      // link() refuses an existing target, so a file that appeared meanwhile is kept.
      if (linkat(folder.fd, temp.c_str(), folder.fd, name.c_str(), 0) != 0)
        code = errno == EEXIST ? ERROR_FILE_EXISTS : ErrnoToWin(errno, target);
    } else if (renameat(folder.fd, temp.c_str(), folder.fd, name.c_str()) != 0) {
      code = ErrnoToWin(errno, target);
    }
  }
  // Runs on every path. After linkat it drops the temporary's second name, after rename the name
  // is already gone, and after a failure it removes the partial copy.
  unlinkat(folder.fd, temp.c_str(), 0);
  if (code != ERROR_SUCCESS) return Fail(code);
  return TRUE;
}

BOOL CreateDirectoryImpl(const char* path) {
  if (!ValidPath(path)) return FALSE;
  const std::string folder = kvx::ToNativePath(path);
  // The folder is made 0777 less the umask. EEXIST gives ERROR_ALREADY_EXISTS, and a missing
  // parent gives ERROR_PATH_NOT_FOUND.
  if (mkdir(folder.c_str(), 0777) != 0)
    return Fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin(errno));
  return TRUE;
}

BOOL DeleteFileImpl(const char* path) {
  if (!ValidPath(path)) return FALSE;
  const std::string file = kvx::ToNativePath(path);
  struct stat st;
  // Lstat, so a symbolic link is itself removed rather than its target. Folders are refused as
  // access denied.
  if (lstat(file.c_str(), &st) != 0) return Fail(ErrnoToWin(errno, file));
  if (S_ISDIR(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // The check and the unlink both run under ShareLock, so no handle without delete sharing can be
  // entered between them.
  std::lock_guard<std::mutex> hold(ShareLock());
  if (OpenWithoutShareDelete(st)) return Fail(ERROR_SHARING_VIOLATION);
  if (unlink(file.c_str()) != 0) return Fail(ErrnoToWin(errno, file));
  return TRUE;
}

// Reads the whole folder at once, so FindNextFile never sees later changes. "*.*" becomes "*",
// which also matches names without a dot. No match fails with ERROR_FILE_NOT_FOUND.
HANDLE FindFirstFileImpl(const char* pattern, WIN32_FIND_DATAA* data) {
  if (!ValidPath(pattern)) return INVALID_HANDLE_VALUE;
  if (data == nullptr) return FailHandle(ERROR_INVALID_PARAMETER);
  const std::string full = kvx::ToNativePath(pattern);
  const std::string folder = ParentFolder(full);
  std::string name = FileName(full);
  if (name == "*.*") name = "*";

  auto search = std::make_shared<SearchObject>();
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return FailHandle(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin(errno));
  int dirFd = dirfd(dir.get());
  while (struct dirent* entry = readdir(dir.get())) {
    std::string entryName = entry->d_name;
    // The top folder has no parent entry.
    if (entryName == ".." && folder == "/") continue;
    if (!Matches(name.c_str(), entryName.c_str())) continue;
    FoundEntry found;
    found.name = entryName;
    // Stat follows links first, so a link reports its target. A broken link falls back to the link
    // itself, and an entry neither call can read is left out.
    if (fstatat(dirFd, entry->d_name, &found.st, 0) != 0 &&
        fstatat(dirFd, entry->d_name, &found.st, AT_SYMLINK_NOFOLLOW) != 0)
      continue;
    search->entries.push_back(std::move(found));
  }
  dir.reset();
  if (search->entries.empty()) return FailHandle(ERROR_FILE_NOT_FOUND);
  // "." and ".." come first and the rest follow in byte order, whatever order readdir gave.
  auto rank = [](const std::string& n) { return n == "." ? 0 : n == ".." ? 1 : 2; };
  std::sort(search->entries.begin(), search->entries.end(), [&](const FoundEntry& a, const FoundEntry& b) {
    return rank(a.name) != rank(b.name) ? rank(a.name) < rank(b.name) : a.name < b.name;
  });
  // The first entry is returned now; FindNextFile gives the rest.
  Fill(search->entries[0], *data);
  search->next = 1;
  return AddHandle(search);
}

}  // namespace

BOOL CopyFileA(const char* from, const char* to, BOOL failIfExists) {
  return NoThrow(FALSE, [&] { return CopyFileImpl(from, to, failIfExists); });
}

// Only the 0777 bits of mode are kept. They replace the source's bits and are set as given,
// without CopiedMode's umask step.
BOOL kvx::CopyFileWithMode(const char* from, const char* to, BOOL failIfExists, unsigned mode) {
  return NoThrow(FALSE, [&] { return CopyFileImpl(from, to, failIfExists, static_cast<long>(mode & 0777)); });
}

BOOL CreateDirectoryA(const char* path, LPSECURITY_ATTRIBUTES) {
  return NoThrow(FALSE, [&] { return CreateDirectoryImpl(path); });
}

BOOL DeleteFileA(const char* path) {
  return NoThrow(FALSE, [&] { return DeleteFileImpl(path); });
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
  return NoThrow(INVALID_HANDLE_VALUE, [&] { return FindFirstFileImpl(pattern, data); });
}

BOOL FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* data) {
  std::shared_ptr<SearchObject> search = Lookup<SearchObject>(handle);
  if (!search) return Fail(ERROR_INVALID_HANDLE);
  if (data == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // Once every entry has been given, each further call fails with ERROR_NO_MORE_FILES until
  // FindClose.
  if (search->next >= search->entries.size()) return Fail(ERROR_NO_MORE_FILES);
  Fill(search->entries[search->next++], *data);
  return TRUE;
}

BOOL FindClose(HANDLE handle) {
  if (!Lookup<SearchObject>(handle)) return Fail(ERROR_INVALID_HANDLE);
  // Removing the handle drops the table's reference to the search and its entries.
  RemoveHandle(handle);
  return TRUE;
}
