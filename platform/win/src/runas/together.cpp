// The writes of one run made durable together (win/runas/together.h).
#include "win/runas/together.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "handles.h"

namespace kvx {

namespace {

// Duplicates of the descriptors written through.

std::mutex g_mutex;
int g_depth = 0;
// By device and inode: a file is flushed once, however often it was opened.
std::map<std::pair<dev_t, ino_t>, int> g_noted;

DWORD Flush(int fd) {
  while (fsync(fd) != 0) {
    // A file system that keeps nothing to flush (EINVAL) has flushed.
    if (errno == EINVAL) return ERROR_SUCCESS;
    if (errno != EINTR) return win::ErrnoToWin(errno);
  }
  return ERROR_SUCCESS;
}

}  // namespace

FlushedTogether::FlushedTogether() {
  std::lock_guard<std::mutex> hold(g_mutex);
  ++g_depth;
}

FlushedTogether::~FlushedTogether() { Close(); }

DWORD FlushedTogether::Close(std::string* failed) {
  std::map<std::pair<dev_t, ino_t>, int> noted;
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    if (!m_open) return ERROR_SUCCESS;
    m_open = false;
    if (--g_depth > 0) return ERROR_SUCCESS;
    noted.swap(g_noted);
  }
  DWORD code = ERROR_SUCCESS;
  for (const auto& [file, fd] : noted) {
    const DWORD flushed = Flush(fd);
    if (code == ERROR_SUCCESS && flushed != ERROR_SUCCESS) {
      code = flushed;
      // Named as the file is named now.
      char name[4096];
      const std::string link = "/proc/self/fd/" + std::to_string(fd);
      const ssize_t n = readlink(link.c_str(), name, sizeof name);
      if (failed != nullptr) *failed = n > 0 ? std::string(name, static_cast<size_t>(n)) : link;
    }
    close(fd);
  }
  return code;
}

DWORD FlushNowOrTogether(int fd) {
  {
    std::lock_guard<std::mutex> hold(g_mutex);
    struct stat info;
    if (g_depth > 0 && fstat(fd, &info) == 0) {
      const auto key = std::make_pair(info.st_dev, info.st_ino);
      if (g_noted.count(key) != 0) return ERROR_SUCCESS;
      const int kept = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      if (kept >= 0) {
        g_noted.emplace(key, kept);
        return ERROR_SUCCESS;
      }
    }
  }
  return Flush(fd);
}

}  // namespace kvx
