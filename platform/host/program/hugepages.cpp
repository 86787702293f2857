#include "hugepages.h"

#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace kvx {
namespace host {

namespace {

// The address of the program's own program headers: the first object
// dl_iterate_phdr names is the program, however it was started.
// The text of a file of the kernel's, read through a descriptor that the
// restart below does not hand on: nothing opened here outlives the run it
// was opened in.
bool ReadKernelFile(const char* path, std::string& text) {
  text.clear();
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return n == 0;
}

int FirstObject(dl_phdr_info* info, size_t, void* data) {
  *static_cast<uintptr_t*>(data) = reinterpret_cast<uintptr_t>(info->dlpi_phdr);
  return 1;
}

// True where /proc/self/exe is the file this program was mapped from. Run
// through the dynamic loader (ld.so PROGRAM ARGS) it names the loader, which
// run again would take the program's first argument for the program to run.
// Compared as the kernel tells both: the device and inode of the link's
// file, and those of the mapping that holds the program's headers.
bool ExeIsThisProgram() {
  struct stat exe;
  if (stat("/proc/self/exe", &exe) != 0) return false;
  uintptr_t headers = 0;
  dl_iterate_phdr(FirstObject, &headers);
  if (headers == 0) return false;
  std::string text;
  if (!ReadKernelFile("/proc/self/maps", text)) return false;
  std::istringstream maps(text);
  for (std::string line; std::getline(maps, line);) {
    uintptr_t begin = 0, end = 0;
    unsigned long long offset = 0, inode = 0;
    unsigned int devMajor = 0, devMinor = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %*s %llx %x:%x %llu", &begin, &end, &offset, &devMajor,
                    &devMinor, &inode) != 6)
      continue;
    if (headers < begin || headers >= end) continue;
    return inode != 0 && inode == exe.st_ino && devMajor == major(exe.st_dev) && devMinor == minor(exe.st_dev);
  }
  return false;
}

}  // namespace

void RestartWithHugePages(char** argv) {
  static const char kTunable[] = "glibc.malloc.hugetlb";
  // (A program run with more rights than its user's has its tunables
  // filtered: it would start again and again.)
  if (getauxval(AT_SECURE) != 0) return;
  const char* set = std::getenv("GLIBC_TUNABLES");
  const std::string before = set != nullptr ? set : "";
  // Set already: by the run before this one, or by the user, who chose.
  if (before.find(kTunable) != std::string::npos) return;
  std::string mode;
  if (!ReadKernelFile("/sys/kernel/mm/transparent_hugepage/enabled", mode) || mode.empty() ||
      mode.find("[never]") != std::string::npos)
    return;
  if (!ExeIsThisProgram()) return;
  const std::string tunables = (before.empty() ? "" : before + ":") + kTunable + "=1";
  if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
  execv("/proc/self/exe", argv);
  // Not run again (no /proc): on as it started, with the environment as it was.
  if (set != nullptr)
    setenv("GLIBC_TUNABLES", before.c_str(), 1);
  else
    unsetenv("GLIBC_TUNABLES");
}

}  // namespace host
}  // namespace kvx
