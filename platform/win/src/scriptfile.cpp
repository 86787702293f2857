// A script read as a file, whole and at once (win/scriptfile.h).
#include "win/scriptfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "win/readfile.h"

namespace kvx {

// The bytes read and a stream over them, without a copy.
struct ScriptFile::Text : public std::streambuf {
  Text() : stream(this) {}
  void Take(std::string read) {
    bytes = std::move(read);
    setg(bytes.data(), bytes.data(), bytes.data() + bytes.size());
  }
  std::string bytes;
  std::istream stream;
};

namespace {

// The reason of a message of win/readfile.h about "it", after the name.
std::string Reason(const std::string& problem) {
  return problem.compare(0, 4, "it: ") == 0 ? problem.substr(4) : problem;
}

// The names of the run's own standard input: "-", and the system's names
// of it as they stand, not whatever a link leads to.
bool NamesStandardInput(const std::string& path) {
  return path == "-" || path == "/dev/stdin" || path == "/dev/fd/0" || path == "/proc/self/fd/0";
}

// The kernel's null device, which reads as nothing.
bool NullDevice(const struct stat& entry) { return S_ISCHR(entry.st_mode) && entry.st_rdev == makedev(1, 3); }

}  // namespace

ScriptFile::ScriptFile() : m_text(std::make_unique<Text>()) {}

ScriptFile::~ScriptFile() = default;

std::istream& ScriptFile::Stream() { return m_standardInput ? std::cin : m_text->stream; }

bool ScriptFile::Open(const std::string& path, std::string* why) {
  m_text->Take(std::string());
  m_standardInput = false;
  std::string bytes;
  // The run's own standard input, named as such, comes as it comes, as a
  // terminal's lines do, unless it is a file. Asked of the name alone: a
  // link to it is a link as any other (FindToRead), which a run of root's
  // never follows where another user could have put it.
  struct stat info;
  int fd = -1;
  if (NamesStandardInput(path) && fstat(STDIN_FILENO, &info) == 0) {
    m_standardInput = !S_ISREG(info.st_mode);
    if (m_standardInput) return true;
    fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
      *why = std::strerror(errno);
      return false;
    }
  } else {
    const int place = FindToRead(path, why, &info);
    if (place < 0) {
      const int failed = errno;
      *why = ReadAsTheRunsUser(*why, failed, "the script");
      errno = failed;
      return false;
    }
    // Nothing but a regular file is opened: a device may act on its opening.
    if (!S_ISREG(info.st_mode)) {
      close(place);
      if (NullDevice(info)) return true;
      *why = NotAFileToRead("it", info.st_mode);
      errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
      return false;
    }
    fd = OpenPlaced(place);
    const int opened = errno;
    close(place);
    if (fd < 0) {
      *why = ReadAsTheRunsUser(std::strerror(opened), opened, "the script");
      errno = opened;
      return false;
    }
  }
  std::string problem;
  const bool read = ReadOpenFile(fd, info, kMostScriptBytes, "it", bytes, &problem);
  const int error = errno;
  close(fd);
  if (!read) {
    *why = Reason(problem);
    errno = error;
    return false;
  }
  size_t line = 1;
  for (size_t start = 0; start < bytes.size(); ++line) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    if (end - start > kMostScriptLineBytes) {
      *why = "line " + std::to_string(line) + " holds more than " + std::to_string(kMostScriptLineBytes) + " bytes";
      errno = EFBIG;
      return false;
    }
    start = end + 1;
  }
  m_text->Take(std::move(bytes));
  return true;
}

}  // namespace kvx
