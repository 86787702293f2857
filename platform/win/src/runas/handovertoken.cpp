// The token of a run root handed to a user (handovertoken.h).
#include "handovertoken.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvx {

namespace {

// The name the kernel shows for the file (/proc/self/fd), and its first line.
const char kName[] = "kalvex-run-handed-over";
const char kFirstLine[] = "kalvex run handed over\n";
constexpr unsigned int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
// A root's name fits many times over.
constexpr off_t kMostBytes = 65536;

bool WriteAll(int fd, const std::string& text) {
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int MakeHandOverToken(const HandOverToken& token, std::string* error) {
  // Not close-on-exec: the new image, and the host's start again with its
  // own allocator settings, keep it.
  const int fd = memfd_create(kName, MFD_ALLOW_SEALING);
  if (fd < 0) {
    *error = std::string("memfd_create: ") + std::strerror(errno);
    return -1;
  }
  char numbers[160];
  std::snprintf(numbers, sizeof numbers, "%ld %lu %ju %ju\n", static_cast<long>(getpid()),
                static_cast<unsigned long>(token.uid), static_cast<uintmax_t>(token.root.device),
                static_cast<uintmax_t>(token.root.inode));
  if (!WriteAll(fd, kFirstLine + std::string(numbers) + token.root.path) || lseek(fd, 0, SEEK_SET) != 0 ||
      fcntl(fd, F_ADD_SEALS, kSeals) != 0) {
    *error = std::string("the run's token: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  return fd;
}

bool TakeHandOverToken(const char* spelled, HandOverToken* token) {
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(spelled, &end, 10);
  if (errno != 0 || end == spelled || *end != '\0' || number < 3 || number > 1 << 20) return false;
  const int fd = static_cast<int>(number);
  // A file of memory (which has no name in any folder) that root's process
  // made, sealed, of this name.
  struct stat info;
  char link[256];
  const ssize_t linked = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
  const std::string named = linked > 0 ? std::string(link, static_cast<size_t>(linked)) : std::string();
  const int seals = fcntl(fd, F_GET_SEALS);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != 0 || info.st_nlink != 0 ||
      info.st_size > kMostBytes || seals < 0 || (static_cast<unsigned int>(seals) & kSeals) != kSeals ||
      named.rfind(std::string("/memfd:") + kName + " ", 0) != 0)
    return false;
  std::string text(static_cast<size_t>(info.st_size), '\0');
  const ssize_t read = pread(fd, &text[0], text.size(), 0);
  close(fd);
  if (read != static_cast<ssize_t>(text.size()) || text.rfind(kFirstLine, 0) != 0) return false;
  const size_t numbersAt = sizeof kFirstLine - 1, rootAt = text.find('\n', numbersAt);
  if (rootAt == std::string::npos) return false;
  long pid = 0;
  unsigned long uid = 0;
  uintmax_t device = 0, inode = 0;
  int used = 0;
  const std::string numbers = text.substr(numbersAt, rootAt - numbersAt);
  if (std::sscanf(numbers.c_str(), "%ld %lu %ju %ju%n", &pid, &uid, &device, &inode, &used) != 4 ||
      static_cast<size_t>(used) != numbers.size())
    return false;
  // Made for this process, by the image before this one.
  if (pid != static_cast<long>(getpid()) || static_cast<unsigned long>(static_cast<uid_t>(uid)) != uid) return false;
  token->uid = static_cast<uid_t>(uid);
  token->root.path = text.substr(rootAt + 1);
  token->root.device = static_cast<dev_t>(device);
  token->root.inode = static_cast<ino_t>(inode);
  return true;
}

}  // namespace kvx
