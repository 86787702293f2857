// Files reached from the configuration root down (win/runas/placed.h).
#include "win/runas/placed.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "handles.h"
#include "win/files.h"
#include "win/path.h"
#include "win/safesave.h"
#include "win/runas/together.h"

namespace kvx {

namespace {

std::mutex g_rootMutex;
int g_rootFolder = -1;
std::string g_rootSpelling;

std::string FolderDescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A duplicate of the kept root's descriptor while KALVEX_ROOT is its spelling; else -1.
int KeptRootFor(const std::string& root) {
  std::lock_guard<std::mutex> guard(g_rootMutex);
  if (g_rootFolder < 0 || root.empty() || root != g_rootSpelling) return -1;
  return fcntl(g_rootFolder, F_DUPFD_CLOEXEC, 0);
}

// Whether `names` begin with the names of `base` (an absolute path): how many they are.
bool StartsWith(const std::vector<std::string>& names, const std::string& base, size_t* count) {
  std::vector<std::string> baseNames;
  if (!SplitPathNames(base, baseNames) || baseNames.size() > names.size()) return false;
  for (size_t i = 0; i < baseNames.size(); ++i)
    if (names[i] != baseNames[i]) return false;
  *count = baseNames.size();
  return true;
}

// Whether the folder of the descriptor holds nothing but "." and "..".
bool IsEmptyFolder(int fd) {
  const int reading = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  DIR* folder = reading >= 0 ? fdopendir(reading) : nullptr;
  if (folder == nullptr) {
    if (reading >= 0) close(reading);
    return false;
  }
  bool empty = true;
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(folder);
  return empty;
}

}  // namespace

void KeepConfigurationRoot(int folder, const std::string& spelling) {
  std::lock_guard<std::mutex> guard(g_rootMutex);
  if (g_rootFolder >= 0) close(g_rootFolder);
  g_rootFolder = folder;
  g_rootSpelling = spelling;
}

std::string ThroughRoot(const std::string& path) {
  const std::string root = ConfigurationRoot();
  std::lock_guard<std::mutex> guard(g_rootMutex);
  if (g_rootFolder < 0 || root.empty() || root != g_rootSpelling || root == "/") return path;
  if (path == root) return FolderDescriptorPath(g_rootFolder);
  if (path.compare(0, root.size() + 1, root + "/") != 0) return path;
  return FolderDescriptorPath(g_rootFolder) + path.substr(root.size());
}

bool SplitPathNames(const std::string& native, std::vector<std::string>& names) {
  names.clear();
  if (native.empty() || native[0] != '/') return false;
  for (size_t start = 1; start <= native.size();) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string name = native.substr(start, end - start);
    if (name == "..") return false;
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  return true;
}

PlacedFile::PlacedFile(const std::string& path, bool makeFolders) {
  const std::string native = ToNativePath(path);
  std::vector<std::string> names;
  if (!SplitPathNames(native, names) || names.empty()) {
    m_error = ERROR_BAD_PATHNAME;
    return;
  }
  // The base: the root when the path lies in it, else the home folder for a
  // path below it, else "/"; its own names are followed as they were given.
  const std::string root = ConfigurationRoot();
  const char* home = std::getenv("HOME");
  size_t skip = 0;
  const bool inside = !root.empty() && StartsWith(names, root, &skip) && skip < names.size();
  m_outside = !root.empty() && !inside;
  if (inside) {
    m_folder = KeptRootFor(root);
    if (m_folder < 0) m_folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else if (home != nullptr && std::string(home) != "/" && StartsWith(names, home, &skip) && skip < names.size()) {
    m_folder = open(home, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } else {
    skip = 0;
    m_folder = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  for (size_t i = skip; m_folder >= 0 && i + 1 < names.size(); ++i) {
    const char* name = names[i].c_str();
    int next = openat(m_folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && makeFolders) {
      const bool made = mkdirat(m_folder, name, 0777) == 0;
      if (made || errno == EEXIST) next = openat(m_folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // Only the folder this run made is given away, never one put in its name meanwhile.
      struct stat own;
      if (made && next >= 0 && fstat(next, &own) == 0 && own.st_uid == geteuid() && IsEmptyFolder(next))
        GiveToFolderOwner(next);
    }
    int failure = errno;
    struct stat entry;
    if (next < 0 && (failure == ELOOP || failure == ENOTDIR) && fstatat(m_folder, name, &entry, AT_SYMLINK_NOFOLLOW) == 0)
      failure = S_ISLNK(entry.st_mode) ? ELOOP : ENOTDIR;
    close(m_folder);
    m_folder = next;
    errno = failure;
  }
  if (m_folder < 0) {
    // A link in the way is not the folder the path names.
    m_linked = errno == ELOOP;
    m_error = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    return;
  }
  m_name = names.back();
}

PlacedFile::PlacedFile(int folder, const std::string& name) {
  m_folder = folder >= 0 && !name.empty() && name.find('/') == std::string::npos && name != "." && name != ".."
                 ? fcntl(folder, F_DUPFD_CLOEXEC, 0)
                 : -1;
  if (m_folder < 0) {
    m_error = ERROR_BAD_PATHNAME;
    return;
  }
  m_name = name;
}

PlacedFile::~PlacedFile() {
  if (m_folder >= 0) close(m_folder);
}

void PlacedFile::GiveToFolderOwner(int fd) const {
  struct stat folder;
  if (geteuid() == 0 && fstat(m_folder, &folder) == 0 && folder.st_uid != 0 &&
      fchown(fd, folder.st_uid, folder.st_gid) != 0) {
    // Best effort: the file works all the same.
  }
}

std::string PlacedFile::Why(DWORD code) const {
  struct stat entry;
  if (m_linked) return ": a link on its way is not followed";
  if (Stat(entry) && S_ISLNK(entry.st_mode)) return " is a link; it is not followed";
  if (m_folder < 0 && code == ERROR_PATH_NOT_FOUND) return ": a folder on its way is missing or no folder";
  return ": " + ErrorWords(code);
}

bool PlacedFile::Stat(struct stat& info) const {
  return m_folder >= 0 && fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string PlacedFile::ThroughFolder() const { return FolderDescriptorPath(m_folder) + "/" + m_name; }

DWORD PlacedFile::Delete(const struct stat* checked) const {
  if (m_folder < 0) return m_error;
  struct stat info;
  if (!Stat(info)) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
  // Only the file that was checked, and never a folder.
  if (S_ISDIR(info.st_mode) ||
      (checked != nullptr && (info.st_dev != checked->st_dev || info.st_ino != checked->st_ino)))
    return ERROR_ACCESS_DENIED;
  // Through the folder's descriptor, and refused as every deletion is while
  // the file is open without leave to delete it.
  return DeleteFileA(ThroughFolder().c_str()) ? ERROR_SUCCESS : GetLastError();
}

bool PlacedFile::Read(std::string& bytes, DWORD* code) const {
  bytes.clear();
  if (m_folder < 0) {
    *code = m_error;
    return false;
  }
  const int fd = openat(m_folder, m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *code = fd < 0 && errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    if (fd >= 0) close(fd);
    return false;
  }
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *code = ERROR_ACCESS_DENIED;
      close(fd);
      return false;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

DWORD PlacedFile::Replace(const std::string& bytes) const {
  if (m_folder < 0) return m_error;
  // Replaced safely beside it, through the folder's descriptor (a read-only
  // file is refused, even to root; a killed write leaves nothing for long).
  const LinkedTargetsRefused noLinks;
  const SafeSaveResult saved = SaveFileSafely(ThroughFolder(), bytes);
  return saved ? ERROR_SUCCESS : saved.error == ELOOP ? ERROR_ACCESS_DENIED : win::ErrnoToWin(saved.error);
}

DWORD PlacedFile::Create(bool exclusive) const {
  if (m_folder < 0) return m_error;
  const int fd = openat(m_folder, m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) {
    GiveToFolderOwner(fd);
    return close(fd) == 0 ? ERROR_SUCCESS : win::ErrnoToWin(errno);
  }
  if (errno != EEXIST) return win::ErrnoToWin(errno);
  if (exclusive) return ERROR_FILE_EXISTS;
  struct stat info;
  return Stat(info) && S_ISREG(info.st_mode) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

DWORD PlacedFile::Append(const std::string& bytes, bool create) const {
  if (m_folder < 0) return m_error;
  const DWORD made = create ? Create(false) : ERROR_SUCCESS;
  if (made != ERROR_SUCCESS) return made;
  const int fd = openat(m_folder, m_name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? ERROR_ACCESS_DENIED : win::ErrnoToWin(errno);
  struct stat info;
  // A file of another name too (a hard link) may be anyone's file.
  DWORD code = fstat(fd, &info) != 0                            ? win::ErrnoToWin(errno)
               : !S_ISREG(info.st_mode) || info.st_nlink != 1 ? ERROR_ACCESS_DENIED
               : !WriteAll(fd, bytes.data(), bytes.size())   ? win::ErrnoToWin(errno)
                                                             : ERROR_SUCCESS;
  if (code == ERROR_SUCCESS) code = FlushNowOrTogether(fd);
  if (close(fd) != 0 && code == ERROR_SUCCESS && errno != EINTR) code = win::ErrnoToWin(errno);
  return code;
}

DWORD PlacedFile::MakeFolder(int* madeFolder) const {
  if (madeFolder != nullptr) *madeFolder = -1;
  if (m_folder < 0) return m_error;
  if (mkdirat(m_folder, m_name.c_str(), 0777) != 0) {
    if (errno != EEXIST) return win::ErrnoToWin(errno);
    // A file in the way is no folder; a link to one is not followed.
    struct stat info;
    return !Stat(info) || S_ISLNK(info.st_mode) ? ERROR_ACCESS_DENIED
           : S_ISDIR(info.st_mode)             ? ERROR_ALREADY_EXISTS
                                               : ERROR_PATH_NOT_FOUND;
  }
  // Opened at once, then proved the folder just made: the run's own and
  // empty. A folder another user exchanged into the name meanwhile is not
  // given away, nor handed on to be changed.
  const int made = openat(m_folder, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (made < 0 || fstat(made, &info) != 0 || info.st_uid != geteuid() || !IsEmptyFolder(made)) {
    if (made >= 0) close(made);
    return ERROR_ACCESS_DENIED;
  }
  GiveToFolderOwner(made);
  if (madeFolder != nullptr)
    *madeFolder = made;
  else
    close(made);
  return ERROR_SUCCESS;
}

int PlacedFile::OpenFolder() const {
  return m_folder < 0 ? -1 : openat(m_folder, m_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

DWORD PlacedFile::CopyFrom(const std::string& source, bool failIfExists, int mode) const {
  if (m_folder < 0) return m_error;
  struct stat info;
  if (Stat(info)) {
    if (S_ISLNK(info.st_mode)) return ERROR_ACCESS_DENIED;
    if (failIfExists) return ERROR_FILE_EXISTS;
    if (!S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
  }
  // The copy is renamed or linked in beside itself through the folder's
  // descriptor: a link put there meanwhile is replaced or refused, never
  // written through.
  const BOOL copied = mode >= 0 ? CopyFileWithMode(source.c_str(), ThroughFolder().c_str(), failIfExists,
                                                   static_cast<unsigned>(mode))
                                : CopyFileA(source.c_str(), ThroughFolder().c_str(), failIfExists);
  return copied ? ERROR_SUCCESS : GetLastError();
}

}  // namespace kvx
