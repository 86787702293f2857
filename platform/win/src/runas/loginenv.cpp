// The environment a run that becomes a user's starts from (loginenv.h).
#include "loginenv.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fsutil.h"
#include "win/path.h"
#include "win/shell.h"

namespace kvx {

namespace {

// What a login gives a user's programs to find the system's own.
const char kSafePath[] = "/usr/local/bin:/usr/bin:/bin";

bool Kept(const std::string& name) {
  return name == "TERM" || name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0 ||
         name.rfind("KALVEX_", 0) == 0 || name.rfind("KVX_", 0) == 0;
}

}  // namespace

void SetLoginEnvironment(uid_t uid) {
  std::vector<std::pair<std::string, std::string>> set;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const size_t equals = entry.find('=');
    if (equals != std::string::npos && Kept(entry.substr(0, equals)))
      set.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
  }
  if (ConfigurationRoot().empty()) {
    const ConfigLocations where = GetConfigLocations();
    if (!where.userHive.empty())
      set.emplace_back("XDG_CONFIG_HOME", win::ParentFolder(win::ParentFolder(where.userHive)));
    if (!where.appData.empty()) set.emplace_back("XDG_DATA_HOME", where.appData);
    if (!where.documents.empty()) set.emplace_back("XDG_DOCUMENTS_DIR", where.documents);
  }
  const passwd* account = getpwuid(uid);
  const std::string name = account != nullptr ? account->pw_name : std::to_string(uid);
  const std::string home = account != nullptr && account->pw_dir[0] != '\0' ? account->pw_dir : "/";
  const std::string shell = account != nullptr && account->pw_shell[0] != '\0' ? account->pw_shell : "/bin/sh";
  set.emplace_back("HOME", home);
  set.emplace_back("USER", name);
  set.emplace_back("LOGNAME", name);
  set.emplace_back("SHELL", shell);
  set.emplace_back("PATH", kSafePath);
  clearenv();
  for (const auto& [variable, value] : set) setenv(variable.c_str(), value.c_str(), 1);
}

}  // namespace kvx
