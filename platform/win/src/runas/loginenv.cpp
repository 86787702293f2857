// The environment a run that becomes a user's starts from (loginenv.h).
#include "loginenv.h"

#include <pwd.h>
#include <unistd.h>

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
  // A build with the sanitizers hands on their settings, so that the run
  // handed over is checked as its tests ask; the product has none.
#if defined(__SANITIZE_ADDRESS__)
  if (name == "ASAN_OPTIONS" || name == "UBSAN_OPTIONS" || name == "LSAN_OPTIONS") return true;
#endif
  return name == "TERM" || name == "LANG" || name == "LANGUAGE" || name.rfind("LC_", 0) == 0 ||
         name.rfind("KALVEX_", 0) == 0 || name.rfind("KVX_", 0) == 0;
}

}  // namespace

std::vector<std::string> LoginEnvironment(uid_t uid, const std::string& root) {
  std::vector<std::pair<std::string, std::string>> set;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string entry = *variable;
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = entry.substr(0, equals);
    if (Kept(name) && !(name == "KALVEX_ROOT" && !root.empty())) set.emplace_back(name, entry.substr(equals + 1));
  }
  if (!root.empty()) {
    set.emplace_back("KALVEX_ROOT", root);
  } else if (ConfigurationRoot().empty()) {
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
  std::vector<std::string> environment;
  for (const auto& [variable, value] : set) environment.push_back(variable + "=" + value);
  return environment;
}

}  // namespace kvx
