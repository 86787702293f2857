// A module for the loading tests: once loaded, before any entry point is
// called, it appends "uid euid" to the file KVX_RECORD names. A record with
// euid 0 from a module of a user's is the fault the tests look for.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void Record() {
  const char* file = getenv("KVX_RECORD");
  if (file == nullptr) return;
  const int fd = open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  dprintf(fd, "uid %u euid %u\n", static_cast<unsigned>(getuid()), static_cast<unsigned>(geteuid()));
  close(fd);
}
