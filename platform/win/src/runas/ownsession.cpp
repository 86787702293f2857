// Leaving root's terminal before a run becomes a user's (ownsession.h).
#include "ownsession.h"

#include <dirent.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ptyrelay.h"

namespace kvx {

namespace {

// Whether the process has a controlling terminal. Anything but the kernel's
// word that it has none counts as one.
bool HasControllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  return errno != ENXIO;
}

bool Writable(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) != O_RDONLY;
}

// Which standard descriptors are terminals, and which of them the relay
// reads and writes: standard input, and the first of output, error and
// input that may be written.
RootsTerminal FindRootsTerminal(bool standard[3]) {
  RootsTerminal terminal;
  for (int fd = 0; fd < 3; ++fd) standard[fd] = isatty(fd) != 0;
  if (standard[0]) terminal.input = 0;
  for (int fd : {1, 2, 0})
    if (terminal.output < 0 && standard[fd] && Writable(fd)) terminal.output = fd;
  return terminal;
}

// Moves a descriptor above the standard ones, close-on-exec: -1 when it cannot.
int AboveStandard(int fd) {
  if (fd > 2) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

// Closes every descriptor above the standard ones that is a terminal: one
// the program was handed besides them would be root's too.
void CloseOtherTerminals() {
  std::vector<int> terminals;
  if (DIR* open = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(open)) {
      const int fd = std::atoi(entry->d_name);
      if (fd > 2 && fd != dirfd(open) && isatty(fd)) terminals.push_back(fd);
    }
    closedir(open);
  }
  for (int fd : terminals) close(fd);
}

// A pseudo-terminal of the run's own, set up as root's terminal is (its
// modes and its size), both sides above the standard descriptors,
// close-on-exec, the side kept by the relay non-blocking. False with *error.
bool OpenRunsTerminal(const RootsTerminal& terminal, int* master, int* slave, std::string* error) {
  const int like = terminal.input >= 0 ? terminal.input : terminal.output;
  struct termios mode;
  struct winsize size;
  const bool moded = like >= 0 && tcgetattr(like, &mode) == 0;
  const bool sized = like >= 0 && ioctl(like, TIOCGWINSZ, &size) == 0;
  if (openpty(master, slave, nullptr, moded ? &mode : nullptr, sized ? &size : nullptr) != 0) {
    *error = std::string("cannot leave root's terminal: openpty: ") + std::strerror(errno);
    return false;
  }
  *master = AboveStandard(*master);
  *slave = AboveStandard(*slave);
  if (*master < 0 || *slave < 0) {
    *error = std::string("cannot leave root's terminal: ") + std::strerror(errno);
    if (*master >= 0) close(*master);
    if (*slave >= 0) close(*slave);
    return false;
  }
  fcntl(*master, F_SETFD, FD_CLOEXEC);
  fcntl(*slave, F_SETFD, FD_CLOEXEC);
  fcntl(*master, F_SETFL, fcntl(*master, F_GETFL) | O_NONBLOCK);
  return true;
}

}  // namespace

bool LeaveRootsTerminal(std::string* error) {
  bool standard[3];
  const RootsTerminal terminal = FindRootsTerminal(standard);
  const bool onTerminal = standard[0] || standard[1] || standard[2];
  // Without a terminal the run still leads a session of its own: in root's,
  // any process may continue one root stopped (SIGCONT). A process that
  // leads a process group cannot make one: a child does.
  if (!onTerminal && !HasControllingTerminal() && setsid() >= 0) {
    CloseOtherTerminals();
    return true;
  }
  int master = -1, slave = -1;
  if (onTerminal && !OpenRunsTerminal(terminal, &master, &slave, error)) return false;
  // Nothing written before is written twice.
  std::fflush(nullptr);
  // Signals wait until the relay hands them on.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &before);
  const pid_t child = fork();
  if (child < 0) {
    const int failure = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    *error = std::string("cannot leave root's terminal: fork: ") + std::strerror(failure);
    return false;
  }
  if (child > 0) {
    if (slave >= 0) close(slave);
    RelayUntilTheRunEnds(child, master, terminal, before);
  }
  if (master >= 0) close(master);
  bool alone = setsid() >= 0;
  int failure = errno;
  const char* step = "setsid";
  if (alone && slave >= 0) {
    // The run's own terminal takes the place of root's wherever root's
    // stood; pipes and files stay as they are.
    alone = ioctl(slave, TIOCSCTTY, 0) == 0;
    failure = errno;
    step = "TIOCSCTTY";
    for (int fd = 0; alone && fd < 3; ++fd)
      if (standard[fd] && dup2(slave, fd) < 0) {
        alone = false;
        failure = errno;
        step = "dup2";
      }
    close(slave);
  }
  if (alone) CloseOtherTerminals();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (!alone) {
    *error = std::string("cannot leave root's terminal: ") + step + ": " + std::strerror(failure);
    return false;
  }
  return true;
}

}  // namespace kvx
