#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

namespace harlen {

namespace {

// Ctrl-C, pressed at a prompt or while the program works: the handler
// notes it and wakes a read that waits (through the pipe, so that one that
// comes just before the wait is not lost).
volatile sig_atomic_t g_interrupted = 0;
int g_wake[2] = {-1, -1};
struct sigaction g_previous;

void OnInterrupt(int) {
  const int error = errno;
  g_interrupted = 1;
  if (g_wake[1] >= 0) {
    const ssize_t written = write(g_wake[1], "", 1);
    (void)written;  // a full pipe wakes the read all the same
  }
  errno = error;
}

bool TakeInterrupt() {
  char drained[64];
  while (g_wake[0] >= 0 && read(g_wake[0], drained, sizeof drained) > 0) {
  }
  const bool interrupted = g_interrupted != 0;
  g_interrupted = 0;
  return interrupted;
}

const char kCancel[] = "^C";

// The answer "^C", shown as the terminal shows a Ctrl-C it takes: where it
// echoes the key itself, only the line ends.
void ShowCancel() {
  struct termios modes;
  const bool echoed = tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ECHO) != 0 &&
                      (modes.c_lflag & ECHOCTL) != 0;
  std::cout << (echoed ? "" : kCancel) << "\n" << std::flush;
}

}  // namespace

bool TerminalInput::Interactive() { return isatty(STDIN_FILENO) != 0; }

TerminalInput::TerminalInput() {
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previous);
}

TerminalInput::~TerminalInput() {
  sigaction(SIGINT, &g_previous, nullptr);
  for (int& end : g_wake)
    if (end >= 0) close(std::exchange(end, -1));
}

bool TerminalInput::ReadLine(const std::string& prompt, std::string& line) {
  if (m_ended) return false;
  std::cout << prompt << std::flush;
  std::string typed;
  for (;;) {
    if (TakeInterrupt()) {
      ShowCancel();
      line = kCancel;
      return true;
    }
    struct pollfd wait[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    if (poll(wait, g_wake[0] >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) break;
    if ((wait[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    // A byte at a time: what follows the line stays with the terminal for
    // the next prompt.
    char byte = 0;
    const ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (byte == '\n') {
      line = typed;
      return true;
    }
    typed += byte;
  }
  m_ended = true;
  if (typed.empty()) return false;
  line = typed;  // a last line without its end
  return true;
}

}  // namespace harlen
