// The registry over two hive files.
//
// Reading: each hive's parsed tree is kept and reused until the file's identity
// (inode, size, modification time to the nanosecond) changes; opening a key
// looks at the file once. Writing: every change is one transaction under an
// exclusive flock on "<hive>.lock": the file is read again, changed, written to
// "<hive>.tmp", flushed, given a modification time later than the replaced
// file's and renamed over it. Readers never lock; the rename makes them see the
// previous or the new file whole. A file that does not parse is never written over.
#include "win/registry.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include <unordered_set>

#include "fsutil.h"
#include "hivefile.h"
#include "win/shell.h"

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
  uint64_t generation = 0;
};

struct KeyHandle {
  KeyHandle(Hive* h, std::vector<std::string> p, REGSAM a) : hive(h), path(std::move(p)), access(a) {}
  Hive* hive;
  std::vector<std::string> path;  // folded names below the root
  REGSAM access;
  uint64_t generation = 0;  // of the hive when `key` was found
  Key* key = nullptr;
};

std::mutex g_mutex;
Hive g_hives[2] = {Hive("HKEY_CURRENT_USER"), Hive("HKEY_LOCAL_MACHINE")};
KeyHandle g_roots[2] = {KeyHandle(&g_hives[0], {}, KEY_ALL_ACCESS), KeyHandle(&g_hives[1], {}, KEY_ALL_ACCESS)};
std::unordered_set<KeyHandle*> g_open;

KeyHandle* RootHandle(HKEY key) {
  if (key == HKEY_CURRENT_USER) return &g_roots[0];
  if (key == HKEY_LOCAL_MACHINE) return &g_roots[1];
  return nullptr;
}

KeyHandle* FindHandle(HKEY key) {
  if (KeyHandle* root = RootHandle(key)) return root;
  auto* handle = reinterpret_cast<KeyHandle*>(key);
  return g_open.count(handle) ? handle : nullptr;
}

const std::string& HivePath(Hive& hive) {
  if (!hive.located) {
    kvx::ConfigLocations where = kvx::GetConfigLocations();
    hive.path = &hive == &g_hives[0] ? where.userHive : where.machineHive;
    hive.located = true;
  }
  return hive.path;
}

LONG FromErrno(int err) {
  if (err == EACCES || err == EPERM || err == EROFS) return ERROR_ACCESS_DENIED;
  if (err == ENOMEM) return ERROR_OUTOFMEMORY;
  return ERROR_REGISTRY_IO_FAILED;
}

// A file or folder counts as writable only when the process may write it and
// its mode grants writing to someone: a chmod a-w makes a hive read-only even
// for root, as a machine hive is for a user who is no administrator.
bool IsWritable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && (st.st_mode & 0222) != 0 && access(path.c_str(), W_OK) == 0;
}

// Reads and parses the hive file into `tree`. A missing file is an empty hive.
LONG ReadHiveFile(Hive& hive, std::unique_ptr<Key>& tree, FileId& id, std::string& errorText) {
  const std::string& path = HivePath(hive);
  tree = std::make_unique<Key>();
  id = FileId();
  if (path.empty()) return ERROR_SUCCESS;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return ERROR_SUCCESS;
    errorText = path + ": " + std::strerror(errno);
    return FromErrno(errno);
  }
  struct stat st;
  std::string text;
  bool ok = fstat(fd, &st) == 0;
  if (ok && (st.st_mode & 0444) == 0) {
    close(fd);
    errorText = path + ": the file grants no reading";
    return ERROR_ACCESS_DENIED;
  }
  if (ok) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = read(fd, &text[done], text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ok = done == text.size();
  }
  int err = errno;
  close(fd);
  if (!ok) {
    errorText = path + ": " + std::strerror(err);
    return ERROR_REGISTRY_IO_FAILED;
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
  if (error != ERROR_SUCCESS && errorText != hive.errorText)
    std::fprintf(stderr, "Kalvex registry: %s\n", errorText.c_str());
  hive.error = error;
  hive.errorText = error == ERROR_SUCCESS ? std::string() : std::move(errorText);
  hive.tree = std::move(tree);
  hive.id = id;
  hive.loaded = true;
  ++hive.generation;
}

// Makes the cached tree match the file, reading it again only when it changed.
void Refresh(Hive& hive) {
  const std::string& path = HivePath(hive);
  struct stat st;
  FileId now;
  if (!path.empty() && stat(path.c_str(), &st) == 0) now = FileId::Of(st);
  if (hive.loaded && hive.id == now) return;
  std::unique_ptr<Key> tree;
  FileId id;
  std::string errorText;
  LONG error = ReadHiveFile(hive, tree, id, errorText);
  Adopt(hive, error, std::move(tree), id, std::move(errorText));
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
    handle.key = Walk(hive.tree.get(), handle.path);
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

bool Fsync(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Writes the text to "<path>.tmp" and renames it over the hive file. The new
// file's modification time is later than the replaced one's even within one clock
// tick, so other processes always notice the change.
LONG ReplaceFile(const std::string& path, const std::string& text, const FileId& old, mode_t mode, FileId& id) {
  std::string temp = path + ".tmp";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return FromErrno(errno);
  bool ok = !old.exists || fchmod(fd, mode & 07777) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  ok = ok && Fsync(fd);
  if (ok) {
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
    ok = futimens(fd, times) == 0 && fstat(fd, &st) == 0;
    if (ok) id = FileId::Of(st);
  }
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return FromErrno(err);
  }
  int dir = open(kvx::win::ParentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    Fsync(dir);
    close(dir);
  }
  return ERROR_SUCCESS;
}

// Whether the process may change the hive: its folder (created when missing)
// and, when it exists, its file must be writable.
LONG CheckWritable(Hive& hive) {
  const std::string& path = HivePath(hive);
  if (path.empty()) return ERROR_ACCESS_DENIED;
  std::string folder = kvx::win::ParentFolder(path);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 && !kvx::win::MakeFolders(folder)) return ERROR_ACCESS_DENIED;
  if (!IsWritable(folder)) return ERROR_ACCESS_DENIED;
  if (stat(path.c_str(), &st) == 0 && !IsWritable(path)) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

class HiveLock {
 public:
  explicit HiveLock(const std::string& path) {
    m_fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) return;
    while (flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~HiveLock() {
    if (m_fd >= 0) close(m_fd);  // closing drops the lock
  }
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

// One write transaction. `change` edits the freshly read tree and returns 0
// when the file must be written, kUnchanged when nothing changed, or an error
// code (it then changes nothing).
template <class Change>
LONG Transact(Hive& hive, Change&& change) {
  LONG result = CheckWritable(hive);
  if (result != ERROR_SUCCESS) return result;
  const std::string& path = HivePath(hive);
  HiveLock lock(path);
  if (!lock.Held()) return FromErrno(errno);
  std::unique_ptr<Key> tree;
  FileId old;
  std::string errorText;
  result = ReadHiveFile(hive, tree, old, errorText);
  if (result != ERROR_SUCCESS) {
    Adopt(hive, result, std::move(tree), old, std::move(errorText));
    return result;
  }
  result = change(*tree);
  if (result == kUnchanged) {
    Adopt(hive, ERROR_SUCCESS, std::move(tree), old, std::string());
    return ERROR_SUCCESS;
  }
  if (result != ERROR_SUCCESS) return result;
  struct stat st;
  mode_t mode = old.exists && stat(path.c_str(), &st) == 0 ? st.st_mode : 0644;
  FileId written;
  result = ReplaceFile(path, kvx::reg::WriteHive(*tree, hive.rootName), old, mode, written);
  if (result != ERROR_SUCCESS) return result;
  Adopt(hive, ERROR_SUCCESS, std::move(tree), written, std::string());
  return ERROR_SUCCESS;
}

// The handle's key inside a tree being changed.
Key* Locate(Key& tree, const KeyHandle& handle) { return Walk(&tree, handle.path); }

HKEY NewHandle(Hive& hive, std::vector<std::string> path, REGSAM access) {
  auto* handle = new KeyHandle(&hive, std::move(path), access);
  g_open.insert(handle);
  return reinterpret_cast<HKEY>(handle);
}

// The names of `subKey` as given, and the folded path of the key it names below `base`.
LONG ChildPath(const KeyHandle& base, const char* subKey, std::vector<std::string>& names,
               std::vector<std::string>& folded) {
  LONG result = SplitPath(subKey, names);
  if (result != ERROR_SUCCESS) return result;
  folded = base.path;
  for (const std::string& name : names) folded.push_back(Fold(name));
  return ERROR_SUCCESS;
}

// The part of a folded child path below its base.
std::vector<std::string>::const_iterator Below(const KeyHandle& base, const std::vector<std::string>& folded) {
  return folded.begin() + static_cast<std::ptrdiff_t>(base.path.size());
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
    std::vector<std::string> names, folded;
    LONG r = ChildPath(base, subKey, names, folded);
    if (r != ERROR_SUCCESS) return r;
    if (Walk(&key, Below(base, folded), folded.end()) == nullptr) return ERROR_FILE_NOT_FOUND;
    if ((access & kWriteRights) != 0 && (r = CheckWritable(*base.hive)) != ERROR_SUCCESS) return r;
    *result = NewHandle(*base.hive, std::move(folded), access);
    return ERROR_SUCCESS;
  });
}

LONG RegCreateKeyExA(HKEY hkey, const char* subKey, DWORD /*reserved*/, char* /*className*/, DWORD /*options*/,
                     REGSAM access, const void* /*security*/, PHKEY result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  return WithKey(hkey, 0, true, [&](KeyHandle& base, Key& key) -> LONG {
    std::vector<std::string> names, folded;
    LONG r = ChildPath(base, subKey, names, folded);
    if (r != ERROR_SUCCESS) return r;
    bool exists = Walk(&key, Below(base, folded), folded.end()) != nullptr;
    if (!exists && (base.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    if (!exists) {
      // The transaction first checks that the hive is writable.
      r = Transact(*base.hive, [&](Key& tree) -> LONG {
        Key* at = Locate(tree, base);
        if (at == nullptr) return ERROR_KEY_DELETED;
        if (Walk(at, Below(base, folded), folded.end()) != nullptr) return kUnchanged;
        for (const std::string& name : names) at = &at->MakeChild(name);
        return ERROR_SUCCESS;
      });
    } else if ((access & kWriteRights) != 0) {
      r = CheckWritable(*base.hive);
    }
    if (r != ERROR_SUCCESS) return r;
    if (disposition) *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(*base.hive, std::move(folded), access);
    return ERROR_SUCCESS;
  });
}

LONG RegCloseKey(HKEY hkey) {
  std::lock_guard<std::mutex> guard(g_mutex);
  if (RootHandle(hkey)) return ERROR_SUCCESS;
  auto* handle = reinterpret_cast<KeyHandle*>(hkey);
  if (g_open.erase(handle) == 0) return ERROR_INVALID_HANDLE;
  delete handle;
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
  for (Hive& hive : g_hives) {
    hive.located = false;
    hive.loaded = false;
    hive.error = ERROR_SUCCESS;
    hive.errorText.clear();
    hive.tree = std::make_unique<Key>();
    ++hive.generation;
  }
}

std::string GetHiveFilePath(HKEY root) {
  std::lock_guard<std::mutex> guard(g_mutex);
  KeyHandle* handle = RootHandle(root);
  return handle ? HivePath(*handle->hive) : std::string();
}

std::string GetHiveError(HKEY root) {
  std::lock_guard<std::mutex> guard(g_mutex);
  KeyHandle* handle = RootHandle(root);
  if (handle == nullptr) return std::string();
  Refresh(*handle->hive);
  return handle->hive->errorText;
}

}  // namespace kvx
