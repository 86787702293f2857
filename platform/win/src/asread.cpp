// Saves that replace the file a run read only while it is still that file.
// See win/asread.h.
#include "win/asread.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "asread.h"
#include "framework/quoting.h"
#include "win/safesave.h"

namespace kvx {

namespace {

// FNV-1a, 64 bits: a change of the content, not an attack, is what it finds.
constexpr uint64_t kHashStart = 14695981039346656037ull;
uint64_t Hash(const void* data, size_t size, uint64_t hash) {
  const unsigned char* at = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ at[i]) * 1099511628211ull;
  return hash;
}

struct Guard {
  bool placed = false;  // a path that cannot be placed cannot be saved either
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  std::string name;
  FileAsRead read;
};

thread_local const Guard* t_guard = nullptr;

// How long a save waits for another run of the system that is checking and
// replacing the same file; another program holding the lock longer refuses
// the save (it never hangs, and never replaces what it could not check).
constexpr auto kLockWait = std::chrono::seconds(20);

bool Same(const struct timespec& a, const struct timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The hash of the whole file of `fd`; false with errno set when it cannot be read.
bool HashOf(int fd, uint64_t& hash) {
  std::vector<char> buffer(size_t{1} << 20);
  hash = kHashStart;
  for (off_t at = 0;;) {
    const ssize_t got = pread(fd, buffer.data(), buffer.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    hash = Hash(buffer.data(), static_cast<size_t>(got), hash);
    at += got;
  }
}

}  // namespace

FileAsRead FileAsReadOf(const struct stat& st, std::string_view content) {
  FileAsRead read;
  read.known = true;
  read.device = st.st_dev;
  read.inode = st.st_ino;
  read.size = st.st_size;
  read.modified = st.st_mtim;
  read.hash = Hash(content.data(), content.size(), kHashStart);
  return read;
}

ReplacesOnlyAsRead::ReplacesOnlyAsRead(const std::string& path, const FileAsRead& read) : m_outer(t_guard) {
  auto* guard = new Guard;
  SaveTargetPlace place;
  guard->placed = read.known && static_cast<bool>(LocateSaveTarget(path, place));
  guard->folderDevice = place.folderDevice;
  guard->folderInode = place.folderInode;
  guard->name = place.name;
  guard->read = read;
  t_guard = guard;
}

ReplacesOnlyAsRead::~ReplacesOnlyAsRead() {
  delete t_guard;
  t_guard = static_cast<const Guard*>(m_outer);
}

namespace win {

bool StillAsRead(int folder, const struct stat& folderStat, const std::string& name, const std::string& path,
                 int& held, int& error, std::string& message) {
  held = -1;
  const Guard* guard = t_guard;
  if (guard == nullptr || !guard->placed || folderStat.st_dev != guard->folderDevice ||
      folderStat.st_ino != guard->folderInode || name != guard->name)
    return true;
  const std::string file = QuotedValue(path);
  const auto refuse = [&](int code, const std::string& why) {
    if (held >= 0) close(held);
    held = -1;
    error = code;
    message = "Cannot save " + file + ": " + why + "; it was not replaced.";
    return false;
  };
  held = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (held < 0) {
    const int why = errno;
    if (why == ENOENT) return refuse(ESTALE, "it was removed since it was opened");
    return refuse(why, std::string("it cannot be read to check it (") + std::strerror(why) + ")");
  }
  // Runs of the system lock the file they check until their new file has
  // taken its name: a second run waits here, then finds the name taken by
  // another file. A program that does not lock it can still replace it
  // between the check and the rename below, in the time of one system call.
  const auto until = std::chrono::steady_clock::now() + kLockWait;
  while (flock(held, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until)
      return refuse(EBUSY, "another program is saving it");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  struct stat now, named;
  if (fstat(held, &now) != 0 || fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
    return refuse(ESTALE, "it was removed since it was opened");
  const FileAsRead& read = guard->read;
  const bool same = now.st_dev == read.device && now.st_ino == read.inode && now.st_size == read.size &&
                    Same(now.st_mtim, read.modified) && named.st_dev == now.st_dev && named.st_ino == now.st_ino;
  uint64_t hash = 0;
  if (!same || !HashOf(held, hash) || hash != read.hash)
    return refuse(ESTALE, "it changed since it was opened (another program saved it meanwhile)");
  return true;
}

}  // namespace win

}  // namespace kvx
