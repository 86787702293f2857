// Lock files that are their user's alone (win/runas/userlock.h).
#include "win/runas/userlock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "fsutil.h"
#include "saveplace.h"
#include "win/runas/placed.h"

namespace kvx {

namespace {

// Takes away another user's lock file, where the process may: the folder's
// owner, or root. True when the name may be tried again (it is gone, or was
// replaced meanwhile by someone else).
bool TakeAwayForeignLock(int folder, const struct stat& folderStat, const char* name, const struct stat& found) {
  const uid_t me = geteuid();
  if (me != folderStat.st_uid && me != 0) return false;
  struct stat now;
  if (fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (now.st_dev != found.st_dev || now.st_ino != found.st_ino) return true;
  return unlinkat(folder, name, 0) == 0;
}

// The whole small file, or "".
std::string Slurp(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "re");
  if (file == nullptr) return text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

bool IsNumber(const char* text) { return *text != '\0' && std::strspn(text, "0123456789") == std::strlen(text); }

// The processes whose open files hold a flock on the inode: each file's
// fdinfo lists the locks held through it, whichever process took them.
std::set<long> FlockHoldersOf(ino_t inode) {
  std::set<long> holders;
  const std::string key = ":" + std::to_string(static_cast<unsigned long long>(inode)) + " ";
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return holders;
  while (dirent* process = readdir(processes)) {
    if (!IsNumber(process->d_name) || std::atol(process->d_name) == getpid()) continue;
    const std::string fdinfo = std::string("/proc/") + process->d_name + "/fdinfo";
    DIR* files = opendir(fdinfo.c_str());
    if (files == nullptr) continue;
    while (dirent* file = readdir(files)) {
      if (!IsNumber(file->d_name)) continue;
      const std::string info = Slurp(fdinfo + "/" + file->d_name);
      for (size_t at = info.find("lock:"); at != std::string::npos; at = info.find("lock:", at + 1)) {
        const std::string line = info.substr(at, info.find('\n', at) - at);
        if (line.find(" FLOCK ") != std::string::npos && line.find(key) != std::string::npos)
          holders.insert(std::atol(process->d_name));
      }
    }
    closedir(files);
  }
  closedir(processes);
  return holders;
}

}  // namespace

int OpenUserLock(const std::string& path, bool privateFolder, std::string* problem) {
  const std::string name = win::FileName(path);
  // The folder a save of the lock would land in: a link on the way is
  // followed only where no other user could have put it, so a run of root's
  // never makes its lock where a user's link leads.
  win::SavePlace place;
  if (!win::FindSavePlace(ThroughRoot(path), false, place)) {
    *problem = path + ": " + place.reason;
    errno = place.error;
    return -1;
  }
  const int folder = place.folder;
  struct stat folderStat;
  if (fstat(folder, &folderStat) != 0) {
    const int error = errno;
    *problem = win::ParentFolder(path) + ": " + std::strerror(error);
    close(folder);
    errno = error;
    return -1;
  }
  const uid_t me = geteuid();
  // Group and other bits go; the owner's are never added, so a folder the
  // user made read-only stays so.
  if (privateFolder && (me == folderStat.st_uid || me == 0) && (folderStat.st_mode & 077) != 0 &&
      fchmod(folder, folderStat.st_mode & 07700) != 0) {
    // Left as it is: the lock file itself is the user's alone all the same.
  }
  int fd = -1;
  problem->clear();
  for (int attempt = 0; attempt < 4; ++attempt) {
    fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Made by root, it is the folder's owner's, so the user can still take it.
    if (fd >= 0 && me == 0 && folderStat.st_uid != 0 && fchown(fd, folderStat.st_uid, folderStat.st_gid) != 0) {
      // Best effort: root still takes it, and every other run of root's too.
    }
    if (fd < 0 && errno == EEXIST) fd = openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int error = errno;
    if (fd < 0 && error == ENOENT) continue;  // taken away meanwhile
    struct stat found;
    const bool there = fd >= 0 ? fstat(fd, &found) == 0 : fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0;
    // Another user's lock file, or another name of a file (whose counter
    // words the registry would write), is no lock of the user's.
    if (there && !S_ISLNK(found.st_mode) &&
        (found.st_uid != folderStat.st_uid || (S_ISREG(found.st_mode) && found.st_nlink > 1))) {
      if (fd >= 0) close(fd);
      fd = -1;
      if (TakeAwayForeignLock(folder, folderStat, name.c_str(), found)) continue;
      *problem = path + (found.st_nlink > 1 ? std::string(" is another name of a file")
                                             : " belongs to user " + std::to_string(found.st_uid) +
                                                   ", not to the owner of its folder") +
                 ", and cannot be replaced";
    } else if (fd < 0) {
      *problem = there && S_ISLNK(found.st_mode)   ? path + " is a link"
                 : there && S_ISDIR(found.st_mode) ? path + " is a folder"
                                                   : path + ": " + std::strerror(error);
    } else if (!S_ISREG(found.st_mode)) {
      *problem = path + " is no file";
      close(fd);
      fd = -1;
    } else if ((found.st_mode & 077) != 0 && fchmod(fd, found.st_mode & 07700) != 0) {
      // Left as it is: its folder keeps other users out.
    }
    break;
  }
  close(folder);
  if (fd < 0 && problem->empty()) *problem = path + " keeps being replaced";
  if (fd < 0) errno = EACCES;
  return fd;
}

UserLockWait TakeUserLock(int* fd, const std::string& path, bool privateFolder, int milliseconds,
                          std::string* problem) {
  for (int waited = 0;;) {
    if (flock(*fd, LOCK_EX | LOCK_NB) == 0) {
      // A lock file replaced meanwhile (another user's taken away) is no
      // longer the lock: the file the name holds now is.
      struct stat held, named;
      if (fstat(*fd, &held) == 0 && lstat(ThroughRoot(path).c_str(), &named) == 0 && held.st_dev == named.st_dev &&
          held.st_ino == named.st_ino)
        return UserLockWait::kTaken;
      close(*fd);
      *fd = OpenUserLock(path, privateFolder, problem);
      if (*fd < 0) return UserLockWait::kFailed;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      *problem = path + ": " + std::strerror(errno);
      return UserLockWait::kFailed;
    }
    if (waited >= milliseconds) return UserLockWait::kHeld;
    usleep(10000);
    waited += 10;
  }
}

std::string LockHolders(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return "another process";
  std::string text;
  for (long holder : FlockHoldersOf(st.st_ino)) {
    const std::string proc = "/proc/" + std::to_string(holder);
    std::string name = Slurp(proc + "/comm");
    name = name.substr(0, name.find('\n'));
    struct stat owner;
    text += std::string(text.empty() ? "" : ", ") + "process " + std::to_string(holder) +
            (name.empty() ? std::string() : " (" + name + ")");
    if (stat(proc.c_str(), &owner) == 0) text += " of user " + std::to_string(owner.st_uid);
  }
  return text.empty() ? "another process" : text;
}

}  // namespace kvx
