// Leaving root's terminal before a run becomes a user's (ownsession.h).
#include "ownsession.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kvx {

namespace {

volatile sig_atomic_t g_child = 0;

// What the terminal (or root) sends the waiting process is the run's.
void HandOn(int signal) {
  const int saved = errno;
  if (g_child > 0) kill(static_cast<pid_t>(g_child), signal);
  errno = saved;
}

constexpr int kHandedOn[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGWINCH, SIGUSR1, SIGUSR2, SIGALRM};
// Stopped, this process would give the terminal back to root's shell while
// the run still reads from it.
constexpr int kIgnored[] = {SIGTSTP, SIGTTIN, SIGTTOU};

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

// Waits for the child, then ends as it ended. Never returns.
[[noreturn]] void WaitAndEndAsTheChild(pid_t child, const sigset_t& before) {
  g_child = child;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = HandOn;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kHandedOn) sigaction(signal, &action, nullptr);
  action.sa_handler = SIG_IGN;
  for (int signal : kIgnored) sigaction(signal, &action, nullptr);
  sigprocmask(SIG_SETMASK, &before, nullptr);

  // Seen ended but not yet collected, the child's process group cannot be
  // another's: what the run left running there still holds root's terminal.
  siginfo_t ended;
  while (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  kill(-child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    // Ended by the same signal, without a core of root's memory.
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

bool LeaveRootsTerminal(std::string* error) {
  if (!HasControllingTerminal() && getsid(0) != getpid()) return true;
  // Nothing written before is written twice.
  std::fflush(nullptr);
  // Signals wait until the waiting process hands them on.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &before);
  const pid_t child = fork();
  if (child < 0) {
    const int failure = errno;
    sigprocmask(SIG_SETMASK, &before, nullptr);
    *error = std::string("cannot leave root's terminal: fork: ") + std::strerror(failure);
    return false;
  }
  if (child > 0) WaitAndEndAsTheChild(child, before);
  const bool alone = setsid() >= 0;
  const int failure = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (!alone) {
    *error = std::string("cannot leave root's terminal: setsid: ") + std::strerror(failure);
    return false;
  }
  return true;
}

}  // namespace kvx
