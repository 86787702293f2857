#include "hugepages.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kvx {
namespace host {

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
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  if (!std::getline(enabled, mode) || mode.find("[never]") != std::string::npos) return;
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
