// A run of the host program whose script comes through a pipe, as the test
// writes it: Feed returns once the run has carried out every line it was
// given and waits for the next, so that two runs on one root take their
// steps in a fixed order. The test target defines KVX_HOST_PROGRAM.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace kvx::test {

class PipedHost {
 public:
  // Starts the host program (`program`, else the build's) on the root
  // folder, with further options after the script's; what it writes goes to
  // output.
  PipedHost(const std::string& root, const std::string& output, const std::vector<std::string>& options = {},
            const std::string& program = KVX_HOST_PROGRAM) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out < 0 || dup2(fds[0], 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0) _exit(127);
      std::vector<const char*> argv = {program.c_str(), "--root", root.c_str(), "--script", "/dev/stdin"};
      for (const std::string& option : options) argv.push_back(option.c_str());
      argv.push_back(nullptr);
      execv(program.c_str(), const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(fds[0]);
    m_in = fds[1];
  }
  ~PipedHost() {
    if (m_pid > 0 && Finish() < 0) kill(m_pid, SIGKILL), waitpid(m_pid, nullptr, 0);
  }
  PipedHost(const PipedHost&) = delete;
  PipedHost& operator=(const PipedHost&) = delete;

  // Gives the run the lines; true once it waits for more, false when it
  // ended or still worked after a minute.
  bool Feed(const std::string& lines) {
    if (m_pid <= 0 || m_in < 0) return false;
    for (size_t done = 0; done < lines.size();) {
      const ssize_t n = write(m_in, lines.data() + done, lines.size() - done);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    // Seen waiting three times in a row: a run woken by the lines is never
    // seen so, since it reads again only after carrying out all of them.
    int seen = 0;
    for (int tries = 0; tries < 3000 && seen < 3; ++tries) {
      usleep(20000);
      seen = Waiting() ? seen + 1 : 0;
      if (Ended()) return false;
    }
    return seen == 3;
  }

  // Ends the script; the run's exit status, -1 when it did not end within a
  // minute or ended by a signal.
  int Finish() {
    if (m_in >= 0) close(m_in), m_in = -1;
    if (m_pid <= 0) return m_status;
    for (int tries = 0; tries < 3000; ++tries) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = 0;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return m_status;
      }
      usleep(20000);
    }
    return -1;
  }

 private:
  std::string Proc(const std::string& what) const { return "/proc/" + std::to_string(m_pid) + "/" + what; }
  static std::string Link(const std::string& path) {
    char target[256] = {};
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
  }
  bool Ended() const {
    std::ifstream stat(Proc("stat"));
    std::string pid, name, state;
    stat >> pid >> name >> state;
    return !stat || state == "Z";
  }
  // Asleep in a read of the script's pipe, which holds nothing.
  bool Waiting() const {
    int pending = -1;
    if (ioctl(m_in, FIONREAD, &pending) != 0 || pending != 0) return false;
    std::ifstream stat(Proc("stat"));
    std::string pid, name, state;
    stat >> pid >> name >> state;
    if (state != "S") return false;
    std::ifstream call(Proc("syscall"));
    long number = -1;
    std::string fd;
    call >> number >> fd;
    if (!call || number != SYS_read) return false;
    const std::string read = Link(Proc("fd/" + std::to_string(std::stol(fd, nullptr, 16))));
    return !read.empty() && read == Link(Proc("fd/0"));
  }

  pid_t m_pid = -1;
  int m_in = -1;
  int m_status = -1;
};

}  // namespace kvx::test
