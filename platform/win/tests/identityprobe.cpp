// The identity tests' program, which settles whom it acts as as the
// programs of the product do: from the folder of its first argument, for
// the root its second spells. It prints whether it settled, its user, group
// and groups, then KALVEX_ROOT and the error on lines of their own. Started
// by root with "--as UID" first, it is a run that user started: it takes
// that identity before anything else, once the dynamic loader mapped what
// it needs from wherever the tests were built (a folder of root's alone).
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "win/runas/identity.h"

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--as") {
    const uid_t user = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
    if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) return 126;
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  std::string error;
  bool settled = kvx::StartRun(&argc, &argv, &error) && argc == 3;
  settled = settled && chdir(argv[1]) == 0 && setenv("KALVEX_ROOT", argv[2], 1) == 0 && kvx::SettleRunIdentity(&error);
  gid_t groups[64];
  const int count = getgroups(64, groups);
  std::printf("%d %u %u %d", settled ? 1 : 0, static_cast<unsigned>(geteuid()), static_cast<unsigned>(getegid()), count);
  for (int i = 0; i < count; ++i) std::printf(" %u", static_cast<unsigned>(groups[i]));
  const char* root = std::getenv("KALVEX_ROOT");
  std::printf("\n%s\n%s", root != nullptr ? root : "", error.c_str());
  return 0;
}
