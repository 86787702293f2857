// Safe replacement of a file: exclusive temporary file beside the target,
// mode and owner kept, write rights checked, stale temporaries of killed saves
// removed. See win/safesave.h.
#include "win/safesave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "fsutil.h"
#include "tempfiles.h"

namespace kvx {

namespace {

// Marks the temporary files of one target: ".<name>.kvxtmp.<pid>.<random>".
constexpr char kTempTag[] = ".kvxtmp.";
// Room kept for the tag, the process id and the random part within a name of
// at most 255 bytes.
constexpr size_t kLongestNamePart = 200;
// More links in a row than this is a loop, as the kernel counts.
constexpr int kMostLinks = 40;

SafeSaveResult Failure(int error, const std::string& message) {
  SafeSaveResult result;
  result.error = error != 0 ? error : EIO;
  result.message = message;
  return result;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string CannotSave(const std::string& path, int error) {
  return "Cannot save " + Quoted(path) + ": " + std::strerror(error) + ".";
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once symbolic links of the path itself are followed
// (the folders on the way are followed by the kernel). A dangling link names
// the file it would create.
bool FollowLinks(const std::string& path, std::string& resolved, int& error) {
  resolved = path;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat st;
    if (lstat(resolved.c_str(), &st) != 0) {
      if (errno == ENOENT) return true;
      error = errno;
      return false;
    }
    if (!S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = readlink(resolved.c_str(), &link[0], link.size());
    if (n < 0) {
      error = errno;
      return false;
    }
    link.resize(static_cast<size_t>(n));
    if (link.empty()) {
      error = ENOENT;
      return false;
    }
    resolved = link[0] == '/' ? link : win::ParentFolder(resolved) + "/" + link;
  }
  error = ELOOP;
  return false;
}

bool Fsync(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Gives the new file the replaced file's owner and permission bits; a new file
// keeps the 0666 less the umask it was created with and, written by root, gets
// the folder's owner. The owner is taken over as far as the file system
// allows (root can; a member of the file's group keeps the group).
bool TakeOverModeAndOwner(int fd, bool exists, const struct stat& old, const struct stat& folder) {
  const bool root = geteuid() == 0;
  if (!exists) {
    if (root && fchown(fd, folder.st_uid, folder.st_gid) != 0) errno = 0;
    return true;
  }
  if (root) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
  } else if (old.st_gid != getegid() && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    errno = 0;
  }
  // After the owner, which may clear the set-id bits.
  return fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

namespace win {

std::string TemporaryPrefix(const std::string& name, const char* tag) {
  return "." + name.substr(0, kLongestNamePart) + tag;
}

namespace {

// Whether the process that made a temporary file is gone: its id (from the
// name) answers no signal, and no process holds the file's lock. A name
// without an id is no file of ours.
bool WriterIsGone(int folder, const char* entry, const std::string& prefix) {
  const char* idText = entry + prefix.size();
  char* end = nullptr;
  errno = 0;
  long pid = std::strtol(idText, &end, 10);
  if (errno != 0 || end == idText || *end != '.' || pid <= 0) return false;
  if (pid == getpid()) return false;  // another thread of this process may be saving
  if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return false;
  struct stat st;
  if (fstatat(folder, entry, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(st.st_mode)) return true;  // removing a link touches nothing it names
  if (!S_ISREG(st.st_mode)) return false;
  int fd = openat(folder, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A writer of another process namespace is still seen by its lock.
  bool unlocked = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return unlocked;
}

}  // namespace

void RemoveStaleTemporaries(int folder, const std::string& prefix) {
  int listFd = dup(folder);
  if (listFd < 0) return;
  DIR* list = fdopendir(listFd);
  if (list == nullptr) {
    close(listFd);
    return;
  }
  while (dirent* entry = readdir(list)) {
    if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    if (WriterIsGone(folder, entry->d_name, prefix)) unlinkat(folder, entry->d_name, 0);
  }
  closedir(list);
}

int CreateTemporary(int folder, const std::string& prefix, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "%ld.%08x%08x", static_cast<long>(getpid()), random(), random());
    name = prefix + tail;
    int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      // Held until the file is renamed or removed: the next save of the
      // target sees that its writer is alive.
      flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace win

bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

SafeSaveResult SaveFileSafely(const std::string& target, const FileContentWriter& write, SaveFlush flush) {
  if (target.empty()) return Failure(EINVAL, "Cannot save a file without a name.");
  std::string path;
  int error = 0;
  if (!FollowLinks(target, path, error)) return Failure(error, CannotSave(target, error));
  const std::string folderPath = win::ParentFolder(path);
  const std::string name = BaseName(path);
  if (name.empty() || name == "." || name == "..") return Failure(EISDIR, CannotSave(target, EISDIR));

  struct stat old;
  bool exists = stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Failure(errno, CannotSave(path, errno));
  if (exists && S_ISDIR(old.st_mode)) return Failure(EISDIR, Quoted(path) + " is a folder; it was not replaced.");
  if (exists && !S_ISREG(old.st_mode))
    return Failure(EINVAL, Quoted(path) + " is not a regular file; it was not replaced.");
  // A file without any write bit stays as it is, also for root; otherwise the
  // process's own right to write it counts, not only the folder's.
  if (exists && (old.st_mode & 0222) == 0)
    return Failure(EACCES, Quoted(path) + " is read-only; it was not replaced.");
  if (exists && access(path.c_str(), W_OK) != 0)
    return Failure(EACCES, "You may not write " + Quoted(path) + "; it was not replaced.");

  int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return Failure(errno, CannotSave(path, errno));
  struct stat folderStat;
  if (fstat(folder, &folderStat) != 0) {
    error = errno;
    close(folder);
    return Failure(error, CannotSave(path, error));
  }
  const std::string prefix = win::TemporaryPrefix(name, kTempTag);
  win::RemoveStaleTemporaries(folder, prefix);

  std::string temporary;
  int fd = win::CreateTemporary(folder, prefix, temporary);
  if (fd < 0) {
    error = errno;
    close(folder);
    return Failure(error, "Cannot save " + Quoted(path) + ": no new file can be made in its folder (" +
                              std::strerror(error) + ").");
  }
  const bool toDevice = flush == SaveFlush::kToDevice;
  errno = 0;
  bool ok = TakeOverModeAndOwner(fd, exists, old, folderStat) && write(fd) && (!toDevice || Fsync(fd));
  error = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    unlinkat(folder, temporary.c_str(), 0);
    close(folder);
    return Failure(error, CannotSave(path, error != 0 ? error : EIO));
  }
  if (toDevice) Fsync(folder);
  close(folder);
  return SafeSaveResult();
}

SafeSaveResult SaveFileSafely(const std::string& target, const std::string& contents) {
  return SaveFileSafely(target, [&](int fd) { return WriteAll(fd, contents.data(), contents.size()); });
}

}  // namespace kvx
