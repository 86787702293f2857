// What of root's process the run handed to a user leaves behind (rootsprocess.h).
#include "rootsprocess.h"

#include <fcntl.h>
#include <linux/keyctl.h>
#include <linux/securebits.h>
#include <sched.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kvx {

namespace {

// The I/O priority of a process that never set one: no class, so the
// kernel derives it from the nice value (linux/ioprio.h).
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioDefault = 0;

// sched_setattr's argument (linux/sched/types.h), which the C library does
// not declare.
struct SchedulingAttributes {
  uint32_t size;
  uint32_t policy;
  uint64_t flags;
  int32_t nice;
  uint32_t priority;
  uint64_t runtime, deadline, period;
  uint32_t utilizationMin, utilizationMax;
};
constexpr uint64_t kUtilizationClamps = 0x20 | 0x40;  // SCHED_FLAG_UTIL_CLAMP_MIN | _MAX

// The normal policy at nice 0 and no utilization clamp (a clamp's floor
// keeps the processor fast for the process): -1 gives a clamp back to the
// system's default. A kernel without clamps has none to give back.
bool NormalScheduling() {
  SchedulingAttributes normal = {};
  normal.size = sizeof normal;
  normal.policy = SCHED_OTHER;
  normal.flags = kUtilizationClamps;
  normal.utilizationMin = normal.utilizationMax = UINT32_MAX;
  if (syscall(SYS_sched_setattr, 0, &normal, 0) == 0) return true;
  normal.flags = 0;
  return syscall(SYS_sched_setattr, 0, &normal, 0) == 0;
}

bool Failed(const char* step, std::string* error) {
  *error = std::string(step) + ": " + std::strerror(errno);
  return false;
}

// Every descriptor above the standard ones but those kept.
bool CloseAllBut(std::vector<int> kept, std::string* error) {
  std::sort(kept.begin(), kept.end());
  unsigned int from = 3;
  for (int fd : kept) {
    if (fd < static_cast<int>(from)) continue;
    if (static_cast<unsigned int>(fd) > from && close_range(from, static_cast<unsigned int>(fd) - 1, 0) != 0)
      return Failed("close_range", error);
    from = static_cast<unsigned int>(fd) + 1;
  }
  return close_range(from, ~0U, 0) == 0 || Failed("close_range", error);
}

}  // namespace

bool LeaveRootsProcess(const std::vector<int>& kept, std::string* error) {
  // What a script of root's held open (a file read with `exec 3<`, a log,
  // the descriptor of a `flock`) is root's.
  if (!CloseAllBut(kept, error)) return false;
  // A keyring goes with the process that holds it, whatever its user: a
  // kernel without keys has none to leave.
  if (syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) < 0 && errno != ENOSYS)
    return Failed("keyctl(KEYCTL_JOIN_SESSION_KEYRING)", error);
  // A priority no user can give themselves, nor keep once they let it go.
  if (!NormalScheduling()) return Failed("sched_setattr", error);
  if (setpriority(PRIO_PROCESS, 0, 0) != 0) return Failed("setpriority", error);
  // Reclaim that waits for no one. A kernel without the mark has none; a
  // root without the right to set it (a container's) was given none.
  if (prctl(PR_SET_IO_FLUSHER, 0, 0, 0, 0) != 0 && errno != EINVAL && errno != EPERM)
    return Failed("prctl(PR_SET_IO_FLUSHER)", error);
  if (syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioDefault) != 0) return Failed("ioprio_set", error);
  const struct rlimit none = {0, 0};
  if (setrlimit(RLIMIT_NICE, &none) != 0 || setrlimit(RLIMIT_RTPRIO, &none) != 0) return Failed("setrlimit", error);
  // Root's process may be one the OOM killer spares (-1000): the user's
  // could then take the memory of every other process.
  const int adjust = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
  if (adjust >= 0) {
    const bool written = write(adjust, "0", 1) == 1;
    const int failure = errno;
    close(adjust);
    errno = failure;
    if (!written) return Failed("oom_score_adj", error);
  }
  // Kept across an exec: a timer would fire in the user's run, a
  // parent-death signal or a subreaper's role act for root's.
  const struct itimerval off = {};
  for (int timer : {ITIMER_REAL, ITIMER_VIRTUAL, ITIMER_PROF})
    if (setitimer(timer, &off, nullptr) != 0) return Failed("setitimer", error);
  if (prctl(PR_SET_PDEATHSIG, 0) != 0 || prctl(PR_SET_CHILD_SUBREAPER, 0) != 0) return Failed("prctl", error);
  if (personality(PER_LINUX) < 0) return Failed("personality", error);
  // With these bits a set-uid program the user starts keeps root's
  // capabilities once it gives up root; an exec keeps the first. Where a
  // lock bit holds them, the run is not handed over.
  const int securebits = prctl(PR_GET_SECUREBITS);
  constexpr int kKeepingCapabilities = SECBIT_NO_SETUID_FIXUP | SECBIT_KEEP_CAPS;
  if (securebits < 0) return Failed("prctl(PR_GET_SECUREBITS)", error);
  if ((securebits & kKeepingCapabilities) != 0 &&
      prctl(PR_SET_SECUREBITS, securebits & ~kKeepingCapabilities) != 0) {
    *error = std::string("root's securebits no_setuid_fixup and keep_caps, which keep a set-uid program's "
                         "capabilities when it gives up root, cannot be cleared (a lock bit holds them): ") +
             std::strerror(errno);
    return false;
  }
  return true;
}

void ResetSignals() {
  struct sigaction standard = {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  // The C library's own signals refuse; they are not ignored anyway.
  for (int signal = 1; signal < NSIG; ++signal)
    if (signal != SIGKILL && signal != SIGSTOP) sigaction(signal, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace kvx
