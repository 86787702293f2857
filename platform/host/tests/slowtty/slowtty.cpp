// Put before the C library of the host program in the console test: every
// switch of the terminal out of the line discipline's line mode (ICANON
// off, the line editor's mode) takes 300 ms more, so that a key typed as
// soon as a prompt shows finds whatever mode the program had set by then.
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) int tcsetattr(int fd, int actions, const struct termios* mode) {
  using Fn = int (*)(int, int, const struct termios*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "tcsetattr"));
  if (mode != nullptr && (mode->c_lflag & ICANON) == 0) usleep(300000);
  return real(fd, actions, mode);
}
