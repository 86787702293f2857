// A process that holds an exclusive flock on a file, as another run (or
// another user) would, until the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace kvx::test {

class HeldLock {
 public:
  // The child opens the file with `open` (by default the file at `path` as
  // it is) and holds the lock on what it opened.
  explicit HeldLock(const std::string& path, const std::function<int()>& open = nullptr) {
    int ready[2];
    if (pipe(ready) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      const int fd = open ? open() : ::open(path.c_str(), O_RDWR);
      const char held = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'x' : '-';
      if (write(ready[1], &held, 1) != 1 || held != 'x') _exit(1);
      pause();
      _exit(0);
    }
    char held = '-';
    m_held = m_pid > 0 && read(ready[0], &held, 1) == 1 && held == 'x';
    close(ready[0]);
    close(ready[1]);
  }
  ~HeldLock() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool Held() const { return m_held; }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  bool m_held = false;
};

}  // namespace kvx::test
