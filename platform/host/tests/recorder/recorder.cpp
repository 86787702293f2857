// A module for the loading tests: once loaded, before any entry point is
// called, it appends "uid euid" to the file KVX_RECORD names. A record with
// euid 0 from a module of a user's is the fault the tests look for.
//
// Built as a library a user plants where root's programs look for theirs
// (KVX_RECORD_IMAGE), it tells the image it runs in too: that of a run root
// handed to a user ("handed over", still root's until the program takes the
// user's identity) or any other.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

__attribute__((constructor)) static void Record() {
  const char* file = getenv("KVX_RECORD");
  if (file == nullptr) return;
  const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
#ifdef KVX_RECORD_IMAGE
  // The program's first argument, after its name.
  char arguments[4096] = {};
  const int args = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  const ssize_t n = args >= 0 ? read(args, arguments, sizeof arguments - 1) : -1;
  if (args >= 0) close(args);
  const size_t name = n > 0 ? strnlen(arguments, static_cast<size_t>(n)) : 0;
  const bool handed = n > 0 && name + 1 < static_cast<size_t>(n) &&
                      strcmp(arguments + name + 1, "--kvx-run-handed-over") == 0;
  dprintf(fd, "uid %u euid %u %s\n", static_cast<unsigned>(getuid()), static_cast<unsigned>(geteuid()),
          handed ? "handed over" : "started");
#else
  dprintf(fd, "uid %u euid %u\n", static_cast<unsigned>(getuid()), static_cast<unsigned>(geteuid()));
#endif
  close(fd);
}
