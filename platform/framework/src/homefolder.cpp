// Paths typed from the home folder (homefolder.h).
#include "framework/homefolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace kvx {

bool FromHomeFolder(std::string& path, std::string& why) {
  if (path != "~" && path.compare(0, 2, "~/") != 0) return true;
  std::string home;
  if (const char* set = std::getenv("HOME"); set != nullptr && set[0] == '/') {
    home = set;
  } else if (const passwd* account = getpwuid(geteuid()); account != nullptr && account->pw_dir[0] == '/') {
    home = account->pw_dir;
  } else {
    why = "the home folder is not known: HOME names no folder, and neither does the account of the run";
    return false;
  }
  while (!home.empty() && home.back() == '/') home.pop_back();  // "/" itself too: the rest starts with one
  path = home + path.substr(1);
  if (path.empty()) path = "/";
  return true;
}

}  // namespace kvx
