// Relaying root's terminal to a run that became a user's (ptyrelay.h).
#include "ptyrelay.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kvx {

namespace {

volatile sig_atomic_t g_pending[NSIG] = {};

void NotePending(int signal) { g_pending[signal] = 1; }

bool Taken(int signal) {
  if (g_pending[signal] == 0) return false;
  g_pending[signal] = 0;
  return true;
}

// What the terminal (or root) sends this process is the run's.
constexpr int kHandedOn[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM};
// Stopped, this process would give the terminal back to root's shell while
// the run still works on it (it stops as the run stops instead); a terminal
// that is gone is no reason to end.
constexpr int kIgnored[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE};

// Bytes on their way, at most this many each way: a side that takes none
// holds the other back.
constexpr size_t kMostOnTheWay = 16384;

// What the run wrote before it ended is shown, but a process of the user's
// that keeps the pseudo-terminal open and writes on stops being waited for
// after this long, or after this long without a byte.
constexpr int kDrainMilliseconds = 2000;
constexpr int kQuietMilliseconds = 100;

// A stopped run root interrupts gets this long to end by its SIGINT (a
// program may take it for a key) before SIGTERM ends it, and this long in
// all before SIGKILL ends its process group: a run that ignores both (and
// stops itself again) holds root's terminal no longer.
constexpr long kTermMilliseconds = 2000;
constexpr long kKillMilliseconds = 5000;

// Root's terminal's settings, as they were found: put back at the end.
class TerminalMode {
 public:
  explicit TerminalMode(int fd) : m_fd(fd), m_saved(fd >= 0 && tcgetattr(fd, &m_mode) == 0) {}
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode() { Restore(); }

  // Line editing, echo and the keys that send signals are the run's
  // pseudo-terminal's: root's terminal passes each byte on as it is typed.
  // Only while this process is in its foreground (a job in the background
  // may not read it); true when the terminal may be read.
  bool Raw() {
    if (!m_saved || !Foreground()) return false;
    struct termios raw = m_mode;
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    while (tcsetattr(m_fd, TCSADRAIN, &raw) != 0)
      if (errno != EINTR) return false;
    m_raw = true;
    return true;
  }
  // Whether the terminal's modes were found (and are put back).
  bool Saved() const { return m_saved; }
  void Restore() {
    if (!m_raw) return;
    while (tcsetattr(m_fd, TCSADRAIN, &m_mode) != 0 && errno == EINTR) {
    }
    m_raw = false;
  }

 private:
  // A terminal that is not this session's own has no foreground.
  bool Foreground() const {
    const pid_t group = tcgetpgrp(m_fd);
    return group == getpgrp() || (group < 0 && errno == ENOTTY);
  }

  int m_fd;
  struct termios m_mode = {};
  bool m_saved;
  bool m_raw = false;
};

// Writes all of it, also to a descriptor another program made non-blocking;
// false when it takes no more.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      struct pollfd ready = {fd, POLLOUT, 0};
      poll(&ready, 1, -1);
      continue;
    }
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// What comes from the pseudo-terminal goes to root's terminal; nowhere
// once that takes no more.
void Show(int& output, std::string& bytes) {
  if (output >= 0 && !WriteAll(output, bytes.data(), bytes.size())) output = -1;
  bytes.clear();
}

// Reads what is there, at most `room` bytes: the count, 0 for none just now,
// -1 when the descriptor gives no more (its end, or an error).
ssize_t ReadSome(int fd, std::string& into, size_t room) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, room < sizeof buffer ? room : sizeof buffer);
  if (n > 0) {
    into.append(buffer, static_cast<size_t>(n));
    return n;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  return -1;
}

long MillisecondsSince(const timespec& start) {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
}

// The run's pseudo-terminal takes root's terminal's size; the kernel tells
// the run when it changed.
void PassWindowSize(const RootsTerminal& terminal, int master) {
  struct winsize size;
  const int from = terminal.output >= 0 ? terminal.output : terminal.input;
  if (from >= 0 && ioctl(from, TIOCGWINSZ, &size) == 0) ioctl(master, TIOCSWINSZ, &size);
}

// Shows what the run wrote before it ended, as long as it comes.
void Drain(int master, int& output, std::string& pending) {
  Show(output, pending);
  timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (long spent = 0; spent < kDrainMilliseconds; spent = MillisecondsSince(start)) {
    struct pollfd ready = {master, POLLIN, 0};
    const long left = kDrainMilliseconds - spent;
    if (poll(&ready, 1, static_cast<int>(left < kQuietMilliseconds ? left : kQuietMilliseconds)) <= 0) return;
    // EIO: no process holds the run's side any more, and all it wrote is read.
    if (ReadSome(master, pending, kMostOnTheWay) < 0) return;
    Show(output, pending);
  }
}

// Stops this process as the run stopped, as a job of root's shell does:
// the terminal's stop signals by the same signal (which the relay otherwise
// ignores), any other by SIGSTOP. The kernel lets a process group that no
// shell waits for go on at once at the terminal's stop signals: the run
// then waits, stopped, until it or this process is continued.
void StopAs(int signal) {
  if (signal != SIGTSTP && signal != SIGTTIN && signal != SIGTTOU) signal = SIGSTOP;
  struct sigaction standard = {}, before = {};
  standard.sa_handler = SIG_DFL;
  sigaction(signal, &standard, &before);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  kill(getpid(), signal);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(signal, &before, nullptr);
}

// The process group, session and parent of a process (/proc/PID/stat); false
// for one that is gone.
bool Lineage(pid_t pid, pid_t* parent, pid_t* group, pid_t* session) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", static_cast<long>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // The name in parentheses may hold anything, parentheses too.
  const char* after = std::strrchr(text, ')');
  long p = 0, g = 0, s = 0;
  if (after == nullptr || std::sscanf(after + 1, " %*c %ld %ld %ld", &p, &g, &s) != 3) return false;
  *parent = static_cast<pid_t>(p);
  *group = static_cast<pid_t>(g);
  *session = static_cast<pid_t>(s);
  return true;
}

// Whether this process's group is orphaned: no member has its parent in
// another group of the same session, so no job-control shell waits for it
// (under ssh -t HOST CMD, docker exec -it, script -c, a terminal window
// running one command). Stopped there, nothing would continue this process,
// and root's terminal would hang. What cannot be told counts as orphaned.
bool GroupOrphaned() {
  const pid_t group = getpgrp(), session = getsid(0);
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return true;
  bool orphaned = true;
  while (const dirent* entry = readdir(processes)) {
    const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    pid_t parent = 0, itsGroup = 0, itsSession = 0, above = 0, parentsGroup = 0, parentsSession = 0;
    if (pid <= 0 || !Lineage(pid, &parent, &itsGroup, &itsSession) || itsGroup != group) continue;
    if (parent > 0 && Lineage(parent, &above, &parentsGroup, &parentsSession) && parentsGroup != group &&
        parentsSession == session) {
      orphaned = false;
      break;
    }
  }
  closedir(processes);
  return orphaned;
}

// Tells root, on the terminal (`output`) or on standard error, with the
// line's leading and closing line ends.
void Tell(int output, const std::string& what) {
  const std::string text = std::string("\r\n") + program_invocation_short_name + ": " + what + "\r\n";
  WriteAll(output >= 0 ? output : STDERR_FILENO, text.data(), text.size());
}

std::string SignalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation : std::to_string(signal);
}

// Tells root that the run stopped where this process cannot stop with it,
// that root's terminal is root's again, and how to end the run.
void TellStopped(int output, bool keys, bool terminal, int signal) {
  const std::string how =
      (keys ? std::string("Ctrl-C ends it") : "SIGINT to process " + std::to_string(getpid()) + " ends it") + " (" +
      SignalName(SIGTERM) + " " + std::to_string(kTermMilliseconds / 1000) + " s later, " + SignalName(SIGKILL) +
      " " + std::to_string(kKillMilliseconds / 1000) + " s later, where it has not ended)";
  Tell(output, "the run stopped (" + SignalName(signal) + "), and nothing here continues it" +
                   (terminal ? "; this terminal's modes are as they were before it: " : ": ") + how);
}

// Ends as the child ended: its exit status, or its signal, without a core
// of root's memory.
[[noreturn]] void EndAs(int status) {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const struct rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
  }
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

}  // namespace

void RelayUntilTheRunEnds(pid_t child, int master, const RootsTerminal& terminal, const sigset_t& before) {
  // Signals stay blocked but while waiting (ppoll): a handler only notes them.
  struct sigaction action = {};
  action.sa_handler = NotePending;
  sigfillset(&action.sa_mask);
  for (int signal : kHandedOn) sigaction(signal, &action, nullptr);
  sigaction(SIGCHLD, &action, nullptr);
  sigaction(SIGCONT, &action, nullptr);
  action.sa_handler = SIG_IGN;
  for (int signal : kIgnored) sigaction(signal, &action, nullptr);
  // Waiting, the signals this process hands on or looks at come through
  // whatever the program had blocked.
  sigset_t waiting = before;
  for (int signal : kHandedOn) sigdelset(&waiting, signal);
  sigdelset(&waiting, SIGCHLD);
  sigdelset(&waiting, SIGCONT);
  // Nothing of what the program opened before is of use here.
  if (master >= 3) {
    close_range(3, static_cast<unsigned>(master) - 1, 0);
    close_range(static_cast<unsigned>(master) + 1, ~0U, 0);
  } else {
    close_range(3, ~0U, 0);
  }

  const bool relaying = master >= 0;
  TerminalMode mode(relaying ? terminal.input : -1);
  bool reading = relaying && terminal.input >= 0 && mode.Raw();
  bool inputEnded = false, masterOpen = relaying, stopped = false;
  // Stopped where this process does not stop with it (its group orphaned):
  // root's interrupt ends it, SIGTERM following SIGINT after a while, then
  // SIGKILL, whatever the run does meanwhile (it may go on, or stop again).
  bool stoppedAlone = false, ending = false, termSent = false;
  timespec endingSince = {};
  int output = relaying ? terminal.output : -1;
  std::string toRun, toRoot;
  for (;;) {
    for (int signal : kHandedOn) {
      if (!Taken(signal)) continue;
      if (signal == SIGWINCH && relaying) {
        PassWindowSize(terminal, master);
        continue;
      }
      if (stoppedAlone && signal == SIGINT && !ending) {
        ending = true;
        clock_gettime(CLOCK_MONOTONIC, &endingSince);
      }
      kill(child, signal);
      // A stopped run keeps the signal pending: continued, it takes it
      // first thing (sent the other way round, a run continued first could
      // go on for a while before the signal comes).
      if (stoppedAlone && (signal == SIGINT || signal == SIGTERM || signal == SIGHUP || signal == SIGQUIT))
        kill(-child, SIGCONT);
    }
    if (ending && !termSent && MillisecondsSince(endingSince) >= kTermMilliseconds) {
      termSent = true;
      kill(child, SIGTERM);
      kill(-child, SIGCONT);
    }
    if (ending && MillisecondsSince(endingSince) >= kKillMilliseconds) {
      ending = false;
      kill(-child, SIGKILL);
      Tell(output, "the run did not end by " + SignalName(SIGINT) + " or " + SignalName(SIGTERM) + " within " +
                       std::to_string(kKillMilliseconds / 1000) + " s: " + SignalName(SIGKILL) + " ends it");
    }
    // Continued (fg, bg): the run goes on too; in the foreground the
    // terminal is the run's again.
    if (Taken(SIGCONT)) {
      if (stopped)
        kill(-child, SIGCONT);
      else if (relaying && terminal.input >= 0 && !inputEnded)
        reading = mode.Raw();
    }
    Taken(SIGCHLD);
    // Seen ended but not yet collected, the child's process group cannot be
    // another's: what the run left running there is killed below.
    siginfo_t ended = {};
    const int seen = waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT);
    if ((seen == 0 && ended.si_pid == child) || (seen < 0 && errno != EINTR)) break;
    // A run that stops (Ctrl-Z, a SIGSTOP of its own) gives root's shell its
    // terminal back: root's terminal as it was, this process stopped the
    // same way (its SIGCONT continues the run, above). The terminal is the
    // run's again once the run goes on, whoever continued it.
    siginfo_t changed = {};
    if (waitid(P_PID, static_cast<id_t>(child), &changed, WSTOPPED | WCONTINUED | WNOHANG) == 0 &&
        changed.si_pid == child) {
      if (changed.si_code == CLD_STOPPED) {
        stopped = true;
        reading = false;
        mode.Restore();
        stoppedAlone = GroupOrphaned();
        // Once root asked to end it, the run is not told of again.
        if (!stoppedAlone)
          StopAs(changed.si_status);
        else if (!ending)
          TellStopped(output, relaying && terminal.input >= 0 && !inputEnded, mode.Saved(), changed.si_status);
      } else if (changed.si_code == CLD_CONTINUED) {
        stopped = false;
        stoppedAlone = false;
        if (relaying) PassWindowSize(terminal, master);
        if (relaying && terminal.input >= 0 && !inputEnded) reading = mode.Raw();
      }
      continue;
    }

    struct pollfd fds[3];
    nfds_t count = 0;
    int atMaster = -1, atInput = -1, atOutput = -1;
    const short masterEvents =
        static_cast<short>((toRoot.size() < kMostOnTheWay ? POLLIN : 0) | (toRun.empty() ? 0 : POLLOUT));
    if (masterOpen && masterEvents != 0) {
      atMaster = static_cast<int>(count);
      fds[count++] = {master, masterEvents, 0};
    }
    if (reading && toRun.size() < kMostOnTheWay) {
      atInput = static_cast<int>(count);
      fds[count++] = {terminal.input, POLLIN, 0};
    }
    if (output >= 0 && !toRoot.empty()) {
      atOutput = static_cast<int>(count);
      fds[count++] = {output, POLLOUT, 0};
    }
    timespec left = {};
    if (ending) {
      const long milliseconds =
          std::max(0L, (termSent ? kKillMilliseconds : kTermMilliseconds) - MillisecondsSince(endingSince));
      left = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    }
    if (ppoll(fds, count, ending ? &left : nullptr, &waiting) <= 0) continue;

    if (atMaster >= 0 && (fds[atMaster].events & POLLIN) != 0 &&
        (fds[atMaster].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && ReadSome(master, toRoot, kMostOnTheWay - toRoot.size()) < 0) {
      // The run closed every descriptor of its terminal; it may still run.
      masterOpen = false;
    }
    if (atMaster >= 0 && masterOpen && (fds[atMaster].revents & POLLOUT) != 0) {
      const ssize_t n = write(master, toRun.data(), toRun.size());
      if (n > 0) toRun.erase(0, static_cast<size_t>(n));
      if (n < 0 && errno != EINTR && errno != EAGAIN) masterOpen = false;
    }
    if (atInput >= 0 && (fds[atInput].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[4096];
      const ssize_t n = read(terminal.input, buffer, sizeof buffer);
      if (n > 0) {
        toRun.append(buffer, static_cast<size_t>(n));
      } else if (n == 0) {
        // The end of root's input is the end of the run's: the end-of-file
        // key of its terminal.
        reading = false;
        inputEnded = true;
        struct termios run;
        toRun += static_cast<char>(tcgetattr(master, &run) == 0 ? run.c_cc[VEOF] : 4);
      } else if (errno != EINTR && errno != EAGAIN) {
        // Sent to the background (EIO), or gone: read again once continued.
        reading = false;
      }
    }
    if (atOutput >= 0 && (fds[atOutput].revents & (POLLOUT | POLLHUP | POLLERR)) != 0) Show(output, toRoot);
    if (output < 0) toRoot.clear();
  }

  kill(-child, SIGKILL);
  if (masterOpen) Drain(master, output, toRoot);
  // Closed, the pseudo-terminal is hung up: a process of the user's that
  // still holds it can neither read nor write it.
  if (relaying) close(master);
  mode.Restore();
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  EndAs(status);
}

}  // namespace kvx
