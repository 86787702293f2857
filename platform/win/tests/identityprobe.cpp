// The identity tests' program, which settles whom it acts as as the
// programs of the product do: from the folder of its first argument, for
// the root its second spells. A third argument names a script, which it
// reads as the programs read their --script (win/scriptfile.h): once the
// run is settled, or before that where a fourth, "early", follows; a
// script that cannot be read early ends the run there, as a program's
// does. It prints whether it settled, its user, group and groups, then
// KALVEX_ROOT, what became of the script ("read: <bytes>" or "refused:
// <why>", newlines as "\n") and the error on lines of their own. Started
// by root with "--as UID" first, it is a run that user started: it takes
// that identity before anything else, once the dynamic loader mapped what
// it needs from wherever the tests were built (a folder of root's alone).
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "win/runas/identity.h"
#include "win/scriptfile.h"

namespace {

// What became of the script, on one line.
std::string ReadScript(const char* path) {
  kvx::ScriptFile script;
  std::string why;
  if (!script.Open(path, &why)) return "refused: " + why;
  const std::string bytes((std::istreambuf_iterator<char>(script.Stream())), std::istreambuf_iterator<char>());
  std::string shown = "read: ";
  for (char c : bytes) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
  return shown;
}

// Whether the process works in `folder` already: a run handed to a user
// keeps root's working folder, which the user may not enter again.
bool WorkingIn(const char* folder) {
  char here[4096];
  const ssize_t n = readlink("/proc/self/cwd", here, sizeof here - 1);
  return n > 0 && std::string(here, static_cast<size_t>(n)) == folder;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::string(argv[1]) == "--as") {
    const uid_t user = static_cast<uid_t>(std::strtoul(argv[2], nullptr, 10));
    if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) return 126;
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  std::string error, script;
  bool settled = kvx::StartRun(&argc, &argv, &error) && argc >= 3 && argc <= 5;
  const bool early = settled && argc == 5 && std::string(argv[4]) == "early";
  settled = settled && (chdir(argv[1]) == 0 || WorkingIn(argv[1])) && setenv("KALVEX_ROOT", argv[2], 1) == 0;
  if (early) script = ReadScript(argv[3]);
  settled = settled && script.rfind("refused: ", 0) != 0 && kvx::SettleRunIdentity(&error);
  if (settled && argc >= 4 && !early) script = ReadScript(argv[3]);
  gid_t groups[64];
  const int count = getgroups(64, groups);
  std::printf("%d %u %u %d", settled ? 1 : 0, static_cast<unsigned>(geteuid()), static_cast<unsigned>(getegid()), count);
  for (int i = 0; i < count; ++i) std::printf(" %u", static_cast<unsigned>(groups[i]));
  const char* root = std::getenv("KALVEX_ROOT");
  std::printf("\n%s\n%s\n%s", root != nullptr ? root : "", script.c_str(), error.c_str());
  return 0;
}
