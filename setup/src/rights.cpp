// Acting for a user: the identity the setup takes on a user's root, the lock
// that keeps one installation or removal at a time, and files reached from
// the root down without following a link.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "harlen.h"
#include "win/path.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/textfile.h"
#include "win/windows.h"

namespace harlen {

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The folder of the user's hive, without its trailing "/".
std::string HiveFolder() {
  const std::string hive = kvx::GetConfigLocations().userHive;
  const size_t slash = hive.rfind('/');
  return slash == std::string::npos || slash == 0 ? std::string() : hive.substr(0, slash);
}

// The root a file of the user must lie in: KALVEX_ROOT when set, else the
// home folder for a path below it, else "/".
std::string TrustedBase(const std::string& native, bool* insideRootOnly) {
  std::string root = Environment("KALVEX_ROOT");
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  *insideRootOnly = !root.empty();
  if (!root.empty()) return root;
  std::string home = Environment("HOME");
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.size() > 1 && home[0] == '/' && native.compare(0, home.size() + 1, home + "/") == 0) return home;
  return "/";
}

}  // namespace

bool ActAsHiveOwner(std::string* error) {
  if (geteuid() != 0) return true;
  // Whose root or hive it is: the root's owner, else the hive's (or that of
  // its folder, or of the home folder, as far as they exist).
  std::vector<std::string> places;
  const std::string root = Environment("KALVEX_ROOT");
  if (!root.empty()) places.push_back(root);
  places.push_back(kvx::GetConfigLocations().userHive);
  places.push_back(HiveFolder());
  if (root.empty()) places.push_back(Environment("HOME"));
  struct stat owner {};
  bool found = false;
  for (const std::string& place : places) {
    struct stat st;
    if (place.empty() || stat(place.c_str(), &st) != 0) continue;
    if (!found) {
      owner = st;
      found = true;
    }
    if (st.st_uid != 0) {
      owner = st;
      break;
    }
  }
  if (!found || owner.st_uid == 0) return true;
  const uid_t uid = owner.st_uid;
  gid_t gid = owner.st_gid;
  // The user's own groups where the system knows the user; else none but the root's group.
  const passwd* account = getpwuid(uid);
  bool grouped = false;
  if (account != nullptr) {
    gid = account->pw_gid;
    grouped = initgroups(account->pw_name, gid) == 0;
  }
  if (!grouped && setgroups(1, &gid) != 0) {
    *error = std::string("setgroups: ") + std::strerror(errno);
    return false;
  }
  if (setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) {
    *error = std::string("setresuid: ") + std::strerror(errno);
    return false;
  }
  // Never back: a process that could become root again is no user's.
  if (setuid(0) == 0) {
    *error = "the rights of the administrator could be taken back";
    return false;
  }
  return true;
}

SetupLock::SetupLock(Kind kind, int waitMilliseconds) {
  const std::string folder = HiveFolder();
  if (folder.empty()) return;
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 && mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  m_fd = open((folder + "/setup.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (m_fd < 0) return;
  // The user's alone, as the registry's own lock: no other user may hold it.
  const uid_t me = geteuid();
  if (fstat(m_fd, &st) == 0 && (st.st_uid == me || me == 0) && (st.st_mode & 077) != 0 && fchmod(m_fd, 0600) != 0) {
    // Left as it is: whoever holds it is named all the same.
  }
  for (int waited = 0;; waited += 10) {
    if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || waited >= waitMilliseconds) {
      if (errno == EWOULDBLOCK) {
        m_taken = true;
        // The holder wrote what it is: "<pid> installation" or "<pid> removal".
        char text[64] = "";
        const ssize_t read = pread(m_fd, text, sizeof text - 1, 0);
        const std::string holder(text, read > 0 ? static_cast<size_t>(read) : 0);
        m_heldBy = holder.find(" removal") != std::string::npos        ? kRemoval
                   : holder.find(" installation") != std::string::npos ? kInstallation
                                                                       : kUnknown;
      }
      close(m_fd);
      m_fd = -1;
      return;
    }
    usleep(10000);
  }
  const std::string text = std::to_string(getpid()) + (kind == kRemoval ? " removal\n" : " installation\n");
  if (ftruncate(m_fd, 0) != 0 || pwrite(m_fd, text.data(), text.size(), 0) < 0) {
    // Only the message of a waiting run depends on it.
  }
}

SetupLock::~SetupLock() {
  if (m_fd >= 0) close(m_fd);
}

CString SetupLock::Refusal(Kind waiting) const {
  const char* what = m_heldBy == kRemoval        ? "удаляет"
                     : m_heldBy == kInstallation ? "устанавливает"
                                                 : "изменяет";
  CString text;
  if (waiting == kRemoval && m_heldBy == kRemoval)
    return "Настройки уже удаляет программа настройки, запущенная раньше. Дождитесь окончания её работы.";
  text.Format("Настройки сейчас %s программа настройки, запущенная раньше. Дождитесь окончания её работы и "
              "запустите программу настройки снова.",
              what);
  return text;
}

PlacedFile::PlacedFile(const CString& path) {
  const std::string native = kvx::ToNativePath(path.str());
  if (native.empty() || native[0] != '/') {
    m_error = ERROR_BAD_PATHNAME;
    return;
  }
  bool insideRootOnly = false;
  const std::string base = TrustedBase(native, &insideRootOnly);
  std::vector<std::string> names;
  for (size_t start = 1; start <= native.size();) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string name = native.substr(start, end - start);
    if (name == "..") {
      m_error = ERROR_BAD_PATHNAME;
      return;
    }
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  // The base's own names, which are followed as the user gave them.
  size_t skip = 0;
  if (base != "/") {
    std::string joined;
    for (; skip < names.size() && joined != base; ++skip) joined += "/" + names[skip];
    if (joined != base || skip >= names.size()) {
      m_error = insideRootOnly ? ERROR_ACCESS_DENIED : ERROR_BAD_PATHNAME;
      m_outside = insideRootOnly;
      return;
    }
  }
  if (names.empty()) {
    m_error = ERROR_BAD_PATHNAME;
    return;
  }
  m_folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (size_t i = skip; m_folder >= 0 && i + 1 < names.size(); ++i) {
    const int next = openat(m_folder, names[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int failure = errno;
    close(m_folder);
    m_folder = next;
    errno = failure;
  }
  if (m_folder < 0) {
    // A link or a file in the way is not the folder the path names.
    m_error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    m_linked = errno == ELOOP || errno == ENOTDIR;
    return;
  }
  m_name = names.back();
}

PlacedFile::~PlacedFile() {
  if (m_folder >= 0) close(m_folder);
}

bool PlacedFile::Stat(struct stat& info) const {
  return m_folder >= 0 && fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string PlacedFile::ThroughFolder() const {
  return "/proc/self/fd/" + std::to_string(m_folder) + "/" + m_name;
}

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
  return DeleteFile(CString(ThroughFolder())) ? ERROR_SUCCESS : GetLastError();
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
  struct stat info;
  if (!Stat(info) || !S_ISREG(info.st_mode)) return ERROR_ACCESS_DENIED;
  // Replaced safely beside it, through the folder's descriptor (a read-only
  // list is refused, even to root; a killed write leaves nothing for long).
  return kvx::TextFile::ReplaceBytes(ThroughFolder(), bytes) ? ERROR_SUCCESS : GetLastError();
}

}  // namespace harlen
