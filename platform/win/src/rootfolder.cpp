// Which folder is a configuration root (win/rootfolder.h).
#include "win/rootfolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "framework/quoting.h"
#include "win/path.h"
#include "win/runas/placed.h"

namespace kvx {

namespace {

// The folders the programs make in a root.
constexpr const char* kRootFolders[] = {"registry", "AppData", "Documents", "Programs", "Windows"};

// What a root may hold: its own folders, and whatever the user put beside
// them that is no folder (a drawing, a script).
bool MayLieInARoot(int root, const char* name) {
  struct stat info;
  if (fstatat(root, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode)) return true;
  return std::any_of(std::begin(kRootFolders), std::end(kRootFolders),
                     [&](const char* folder) { return std::strcmp(folder, name) == 0; });
}

// A hive in the root's "registry" folder (no link on the way): a program of
// the product has set the root up.
bool HoldsAHive(int root) {
  const int registry = openat(root, "registry", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (registry < 0) return false;
  bool held = false;
  for (const char* hive : {"user.reg", "machine.reg"}) {
    struct stat info;
    held = held || (fstatat(registry, hive, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode));
  }
  close(registry);
  return held;
}

}  // namespace

std::string NoConfigurationRoot() {
  const std::string root = ConfigurationRoot();
  if (root.empty()) return std::string();
  const int folder = open(ThroughRoot(root).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return std::string();  // what cannot be opened is refused where it is used
  std::vector<std::string> others;
  if (DIR* entries = fdopendir(dup(folder))) {
    while (const dirent* entry = readdir(entries)) {
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || MayLieInARoot(folder, entry->d_name)) continue;
      others.push_back(name);
    }
    closedir(entries);
  }
  const bool taken = others.empty() || HoldsAHive(folder);
  close(folder);
  if (taken) return std::string();
  std::sort(others.begin(), others.end());
  constexpr size_t kNamed = 5;
  std::string found;
  for (size_t i = 0; i < others.size() && i < kNamed; ++i) found += (i == 0 ? "" : ", ") + QuotedValue(others[i]);
  if (others.size() > kNamed) found += " and " + std::to_string(others.size() - kNamed) + " more";
  return "the folder " + QuotedValue(root) + " holds " + found +
         ", which no configuration root holds: a root holds no folders but \"registry\", \"AppData\", "
         "\"Documents\", \"Programs\" and \"Windows\", unless its \"registry\" holds the hives of a root set up "
         "before. Nothing was written into it; take a new or an empty folder as the root (docs/setup.md).";
}

}  // namespace kvx
