// Files read without waiting (win/readfile.h).
#include "win/readfile.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "runas/handover.h"
#include "runas/saveplace.h"

namespace kvx {

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

// Sets *problem when one is asked for, sets errno, and answers -1, so each failure path can return
// its result directly.
int Refuse(int error, std::string* problem, const std::string& text) {
  if (problem != nullptr) *problem = text;
  errno = error;
  return -1;
}

}  // namespace

std::string NotAFileToRead(const std::string& shown, mode_t mode) {
  return shown + " is " + KindOf(mode) + ", not a file that can be read";
}

// Finds the name through FindSavePlace and opens it with O_PATH and O_NOFOLLOW, so the descriptor
// names the entry itself, a link included, without opening its content; the place's folder
// descriptor is closed either way, and a missing name fails with ENOENT.
int FindToRead(const std::string& path, std::string* why, struct stat* info) {
  win::SavePlace place;
  if (!win::FindSavePlace(path, true, place)) {
    *why = place.reason;
    errno = place.error;
    return -1;
  }
  const int found = place.exists ? openat(place.folder, place.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  // errno is taken here, before close can change it.
  const int error = place.exists ? errno : ENOENT;
  close(place.folder);
  if (found < 0 || fstat(found, info) != 0) {
    const int failure = found < 0 ? error : errno;
    if (found >= 0) close(found);
    *why = std::strerror(failure);
    errno = failure;
    return -1;
  }
  return found;
}

// Adds the hint only to a plain refusal, whose text is exactly the EACCES message, while
// HandedOverRoot answers non-null; any other reason comes back as given.
std::string ReadAsTheRunsUser(const std::string& why, int error, const std::string& what) {
  if (error != EACCES || why != std::strerror(EACCES) || HandedOverRoot() == nullptr) return why;
  const uid_t uid = geteuid();
  const struct passwd* user = getpwuid(uid);
  return why + " (" + what + " is read as the user " + (user != nullptr ? std::string(user->pw_name) + ", " : "") +
         "uid " + std::to_string(uid) + ", whose root the run works on: put it where that user may read it)";
}

// Opens the entry behind an O_PATH descriptor for reading through its /proc/self/fd name, without
// waiting at a FIFO; answers -1 with errno when it fails.
int OpenPlaced(int place) {
  int fd;
  do {
    fd = open(("/proc/self/fd/" + std::to_string(place)).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int OpenFileToRead(const std::string& openedPath, LinkAtName links, std::string* problem, struct stat* info,
                   const std::string& shown) {
  const std::string& path = shown.empty() ? openedPath : shown;
  // O_NONBLOCK keeps the open from waiting at a FIFO; O_NOFOLLOW makes a link at the last name
  // fail with ELOOP.
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == LinkAtName::kRefused ? O_NOFOLLOW : 0);
  int fd;
  do {
    fd = open(openedPath.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    if (error == ELOOP && links == LinkAtName::kRefused) return Refuse(ELOOP, problem, path + " is a link");
    return Refuse(error, problem, path + ": " + std::strerror(error));
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return Refuse(error, problem, path + ": " + std::strerror(error));
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return Refuse(S_ISDIR(st.st_mode) ? EISDIR : EINVAL, problem, NotAFileToRead(path, st.st_mode));
  }
  const int status = fcntl(fd, F_GETFL);
  // Cleared once the file is known to be regular, so later reads block as usual.
  if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  if (info != nullptr) *info = st;
  return fd;
}

bool ReadOpenFile(int fd, const struct stat& st, size_t limit, const std::string& path, std::string& bytes,
                  std::string* problem) {
  bytes.clear();
  // A size, as fstat saw it, above the limit is refused before anything is read.
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    Refuse(EFBIG, problem,
           path + " holds " + std::to_string(static_cast<long long>(st.st_size)) + " bytes, more than the " +
               std::to_string(limit) + " it may");
    return false;
  }
  // One buffer of the file's size; a file that grew meanwhile is read on up
  // to the limit (while what was read is its whole known size), one that
  // shrank as far as it goes.
  int error = 0;
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd, &bytes[done], bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : 0;
      break;
    }
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  char more[4096];
  // With st_size 10, a file grown to 12 gives 10 bytes in the first loop, then 2 more here and end
  // of file; one shrunk to 8 stops at done 8 and never enters.
  while (error == 0 && done == static_cast<size_t>(st.st_size)) {
    const ssize_t n = read(fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : 0;
      break;
    }
    if (bytes.size() + static_cast<size_t>(n) > limit) {
      error = EFBIG;
      break;
    }
    bytes.append(more, static_cast<size_t>(n));
  }
  // Any failure leaves bytes empty, never a partial read.
  if (error != 0) {
    bytes.clear();
    Refuse(error, problem,
           error == EFBIG ? path + " grew past the " + std::to_string(limit) + " bytes it may hold"
                          : path + ": " + std::strerror(error));
    return false;
  }
  return true;
}

// Opens with the given link rule, reads at most limit bytes, and closes the descriptor even when
// reading throws; *info is set only on success.
bool ReadFileWhole(const std::string& path, size_t limit, LinkAtName links, std::string& bytes, std::string* problem,
                   struct stat* info) {
  bytes.clear();
  struct stat st;
  const int fd = OpenFileToRead(path, links, problem, &st);
  if (fd < 0) return false;
  bool read = false;
  try {
    read = ReadOpenFile(fd, st, limit, path, bytes, problem);
  } catch (...) {
    close(fd);
    throw;
  }
  // The errno of a failed read is kept across close for the caller.
  const int error = errno;
  close(fd);
  errno = error;
  if (read && info != nullptr) *info = st;
  return read;
}

}  // namespace kvx
