// Temporary files beside the file they will replace. See tempfiles.h.
#include "tempfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace kvx::win {
namespace {

// Room kept for the tag, the process id and the random part within a name of
// at most 255 bytes.
constexpr size_t kLongestNamePart = 200;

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

void RemoveStaleTemporaries(int folder, const std::string& prefix) {
  int listFd = fcntl(folder, F_DUPFD_CLOEXEC, 0);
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

}  // namespace

int CreateTemporaryBeside(int folder, const std::string& name, const char* tag, std::string& temporary) {
  const std::string prefix = "." + name.substr(0, kLongestNamePart) + tag;
  RemoveStaleTemporaries(folder, prefix);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char tail[64];
    std::snprintf(tail, sizeof tail, "%ld.%08x%08x", static_cast<long>(getpid()), random(), random());
    temporary = prefix + tail;
    // Read too: a writer may move what it wrote (a picture's head, known
    // last, goes before the body it describes).
    int fd = openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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

}  // namespace kvx::win
