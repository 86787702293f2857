// Running a program of the build as another process would: to its end, or
// killed or held at a chosen system call, counted from the moment it opened
// a given file, so that kills land at every step of its work however loaded
// the machine is.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace harlentest {

// In a child that has forked: output into the file (or nowhere), then the program.
[[noreturn]] inline void ExecProgram(const std::vector<std::string>& args, const std::string& output) {
  const int out = open(output.empty() ? "/dev/null" : output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    dup2(out, 1);
    dup2(out, 2);
  }
  // Without the terminal the tests may run at, as its controlling terminal
  // or as its input: a run of root's that becomes a user's would leave it
  // for a process of its own, and the calls the tests count and the
  // process they stop are the program's own.
  const int none = open("/dev/null", O_RDONLY);
  if (none >= 0) {
    dup2(none, 0);
    if (none > 0) close(none);
  }
  const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal >= 0) {
    ioctl(terminal, TIOCNOTTY);
    close(terminal);
  }
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// The exit status of a run to its end; -1 when it did not exit. With a limit,
// a run that takes longer is killed.
inline int RunProgram(const std::vector<std::string>& args, const std::string& output, int limitSeconds = 0) {
  const pid_t pid = fork();
  if (pid == 0) ExecProgram(args, output);
  if (pid < 0) return -1;
  int status = 0;
  for (long waited = 0; limitSeconds > 0; waited += 10) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0) return -1;
    if (waited >= limitSeconds * 1000L) {
      kill(pid, SIGKILL);
      break;
    }
    usleep(10000);
  }
  if (waitpid(pid, &status, 0) != pid) return -1;
  return limitSeconds == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TracedRun {
  bool traced = false;  // false: this system does not let a process trace its child
  bool killed = false;
  long calls = -1;  // system calls made from the opening of the file on; -1: it never opened it
  int status = -1;  // the exit status of a run that was not killed
  long watchedAt = -1;  // the first call of the watched number, counted so; -1: none
  // Of each call counted, while traced: its number, and the name it looks up
  // (the calls that take one relative to a folder, and readlink), else "".
  std::vector<unsigned long long> numbers;
  std::vector<std::string> names;
};

// What runs while the program is held at the entry of one of its calls.
struct Stop {
  long at;
  std::function<void(pid_t)> action;
};

// The zero-terminated text at an address of the stopped child.
inline std::string TextOf(pid_t pid, unsigned long long address) {
  std::string text;
  while (text.size() < 4096) {
    errno = 0;
    const long word = ptrace(PTRACE_PEEKDATA, pid, reinterpret_cast<void*>(address + text.size()), nullptr);
    if (errno != 0) break;
    const char* bytes = reinterpret_cast<const char*>(&word);
    for (size_t i = 0; i < sizeof word; ++i) {
      if (bytes[i] == '\0') return text;
      text += bytes[i];
    }
  }
  return text;
}

// Whether a path a call opens names the marker: the marker itself, or its
// file name in its folder (relative to the folder's descriptor), as a file
// whose way the program walked folder by folder is opened.
inline bool NamesMarker(const std::string& path, const std::string& marker) {
  return path == marker || path == marker.substr(marker.rfind('/') + 1);
}

// The marker of a run of root's that counts from where it begins to decide
// whom it acts as: its first umask call (root's runs add 022 to theirs,
// docs/setup.md), before it reads any file named to it.
const char kDecisionBegins[] = "";

// Runs the program, counts its system calls from the one that opens `marker`
// (kDecisionBegins: from its first umask call; that one is call 0) and
// holds it at the entry of each stop's call, before the call does anything,
// while the stop's action runs; after the last stop (and, where one is
// watched, the first call of the number `watched`) the program goes on to
// its end untraced; with `killWatched` it is killed at that call, once the
// actions of the stops still ahead have run. An action that is empty kills
// the program there instead. What the program writes goes into the file
// `output` (else nowhere).
inline TracedRun RunWithStops(const std::vector<std::string>& args, const std::string& marker,
                              const std::vector<Stop>& stops, unsigned long long watched = ~0ull,
                              bool killWatched = false, const std::string& output = std::string()) {
  TracedRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    // A traced process cannot check itself for leaks at its exit.
    const char* options = getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(options != nullptr ? options : "") + ":detect_leaks=0").c_str(), 1);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
    raise(SIGSTOP);
    ExecProgram(args, output);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return run;
  if (!WIFSTOPPED(status)) return run;  // the child could not be traced
  run.traced = true;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
  int deliver = 0;
  for (;;) {
    if (ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver))) != 0) break;
    deliver = 0;
    if (waitpid(pid, &status, 0) != pid || WIFSIGNALED(status)) return run;
    if (WIFEXITED(status)) {
      run.status = WEXITSTATUS(status);
      return run;
    }
    if (!WIFSTOPPED(status)) continue;
    if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
      // The stop before the program and the trap of its start are the
      // tracer's own; any other signal goes on to the program.
      if (WSTOPSIG(status) != SIGSTOP && WSTOPSIG(status) != SIGTRAP) deliver = WSTOPSIG(status);
      continue;
    }
    __ptrace_syscall_info info{};
    if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, reinterpret_cast<void*>(sizeof info), &info) <= 0 ||
        info.op != PTRACE_SYSCALL_INFO_ENTRY)
      continue;
    if (run.calls >= 0) {
      ++run.calls;
    } else {
      const unsigned long long nr = info.entry.nr;
      bool opens = marker.empty() ? nr == SYS_umask
                                  : nr == SYS_openat && NamesMarker(TextOf(pid, info.entry.args[1]), marker);
#ifdef SYS_open
      opens = opens || (!marker.empty() && nr == SYS_open && NamesMarker(TextOf(pid, info.entry.args[0]), marker));
#endif
      if (opens) run.calls = 0;
    }
    if (run.calls >= 0) {
      const unsigned long long nr = info.entry.nr;
      run.numbers.push_back(nr);
      const bool at = nr == SYS_openat || nr == SYS_newfstatat || nr == SYS_readlinkat;
      run.names.push_back(at || nr == SYS_readlink ? TextOf(pid, info.entry.args[at ? 1 : 0]) : std::string());
    }
    if (run.calls >= 0 && run.watchedAt < 0 && info.entry.nr == watched) {
      run.watchedAt = run.calls;
      if (killWatched) {
        // The stops still ahead are done now, and the program goes no further.
        for (const Stop& stop : stops)
          if (stop.at > run.calls && stop.action) stop.action(pid);
        break;
      }
      if (stops.empty() || run.calls > stops.back().at) break;
    }
    for (size_t i = 0; i < stops.size(); ++i) {
      if (run.calls < 0 || run.calls != stops[i].at) continue;
      if (!stops[i].action) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        run.killed = true;
        return run;
      }
      stops[i].action(pid);
      if (i + 1 < stops.size() || (watched != ~0ull && run.watchedAt < 0)) continue;
      if (killWatched) break;
      ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
      if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
      return run;
    }
  }
  if (run.watchedAt >= 0 && !killWatched) {
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.killed = run.watchedAt >= 0;
  return run;
}

inline TracedRun RunStoppedAt(const std::vector<std::string>& args, const std::string& marker, long at,
                              const std::function<void()>& meanwhile) {
  std::function<void(pid_t)> action;
  if (meanwhile) action = [&](pid_t) { meanwhile(); };
  return RunWithStops(args, marker, at < 0 ? std::vector<Stop>() : std::vector<Stop>{{at, action}});
}

inline TracedRun RunKilledAt(const std::vector<std::string>& args, const std::string& marker, long killAt) {
  return RunStoppedAt(args, marker, killAt, nullptr);
}

}  // namespace harlentest
