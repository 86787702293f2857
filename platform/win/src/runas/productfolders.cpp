// Whether another user may change the code root runs (productfolders.h).
#include "productfolders.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "fsutil.h"
#include "win/runas/elfobject.h"
#include "win/runas/trusted.h"

namespace kvx {

namespace {

// Objects of the product past this many are no product's.
constexpr size_t kMostObjects = 256;

// The kernel's name of a file: no link, no "..", as the loader's $ORIGIN
// of the program and the exec took it.
std::string Canonical(const char* path) {
  char resolved[PATH_MAX];
  return path != nullptr && realpath(path, resolved) != nullptr ? resolved : std::string();
}

// A name relative to the working folder made whole, as the loader takes it.
std::string Whole(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  return getcwd(here, sizeof here) != nullptr ? std::string(here) + (path.empty() ? "" : "/" + path) : path;
}

// `expanded` with the ".." that follow `origin` (a name with no link and no
// "..") taken as going up from it: "$ORIGIN/../lib" is the folder beside the
// program's. Any other ".." is left to the walk, which takes it after a
// link as the kernel does.
std::string UpFrom(const std::string& origin, const std::string& expanded) {
  if (expanded.compare(0, origin.size(), origin) != 0) return expanded;
  std::string folder = origin, rest = expanded.substr(origin.size());
  while (rest.compare(0, 3, "/..") == 0 && (rest.size() == 3 || rest[3] == '/') && folder != "/") {
    folder = win::ParentFolder(folder);
    rest.erase(0, 3);
  }
  return folder == "/" && !rest.empty() ? rest : folder + rest;
}

struct Object {
  std::string path;
  std::string origin;  // the folder the loader takes for its $ORIGIN
  win::DynamicSection dynamic;
};

// Each folder the image run anew loads the program's libraries from, which
// drops root's LD_* variables, checked as the loader searches it: the
// program's own folder, the folders of its run path ($ORIGIN/../lib), and
// in turn those of each library it needs that the loader finds in them.
// What it needs from elsewhere is the system's. Nothing is read from a
// folder before it passed. Why the first that does not pass may be changed
// by another user, or why they are not known; "" where all pass.
std::string OpenToOthers(const std::string& program) {
  std::vector<std::string> checked;
  auto check = [&](const std::string& folder) {
    if (std::find(checked.begin(), checked.end(), folder) != checked.end()) return std::string();
    checked.push_back(folder);
    std::string error, reached;
    if (SearchedTreeTrusted(folder, &error, &reached)) return std::string();
    return "the product's folder " + (reached.empty() ? folder : reached) +
           " may be changed by another user than root (" + error + ")";
  };
  std::deque<Object> objects;
  std::set<std::string> seen;
  // An ELF object of this machine; anything else the loader passes over.
  auto read = [&](const std::string& path, const std::string& origin) {
    struct stat info;
    if (!seen.insert(path).second || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    Object object;
    std::string why;
    if (fd >= 0 && win::ReadDynamicSection(fd, &object.dynamic, &why)) {
      object.path = path;
      object.origin = origin;
      objects.push_back(std::move(object));
    }
    if (fd >= 0) close(fd);
  };
  if (std::string open = check(win::ParentFolder(program)); !open.empty()) return open;
  read(program, win::ParentFolder(program));
  if (objects.empty()) return "the program " + program + " cannot be read as the loader reads it";
  // A library without a run path of its own is looked for along the
  // program's old-style one (DT_RPATH) too.
  const std::vector<std::string> programs = objects.front().dynamic.rpath;
  for (size_t done = 0; !objects.empty(); ++done) {
    if (done >= kMostObjects)
      return "the program " + program + " needs more than " + std::to_string(kMostObjects) +
             " libraries of its own folders";
    const Object object = std::move(objects.front());
    objects.pop_front();
    std::vector<std::string> path = object.dynamic.hasRunpath ? object.dynamic.runpath : object.dynamic.rpath;
    if (!object.dynamic.hasRunpath) path.insert(path.end(), programs.begin(), programs.end());
    std::vector<std::string> searched;
    for (const std::string& element : path) {
      std::string expanded;
      if (!win::ExpandOrigin(element, object.origin, &expanded))
        return "the run path of " + object.path + " names a folder by the loader's own build ($LIB, $PLATFORM)";
      searched.push_back(Whole(UpFrom(object.origin, expanded)));
      if (std::string open = check(searched.back()); !open.empty()) return open;
    }
    for (const std::string& name : object.dynamic.needed) {
      if (name.find('/') != std::string::npos) {
        std::string file;
        if (!win::ExpandOrigin(name, object.origin, &file))
          return object.path + " names its library " + name + " by a folder of the loader's own build";
        file = Whole(UpFrom(object.origin, file));
        if (std::string open = check(win::ParentFolder(file)); !open.empty()) return open;
        read(file, win::ParentFolder(file));
        continue;
      }
      // Where the loader finds it first; its $ORIGIN is that folder, links
      // not followed.
      for (const std::string& folder : searched) {
        struct stat info;
        if (stat((folder + "/" + name).c_str(), &info) == 0) {
          read(folder + "/" + name, folder);
          break;
        }
      }
    }
  }
  return std::string();
}

}  // namespace

std::string ProductFoldersOpenToOthers() {
  const std::string program = Canonical("/proc/self/exe");
  if (program.empty()) return "the folder of the program is not known";
  return OpenToOthers(program);
}

bool WarnOfProductFolders() {
  if (StartedThroughLoader()) {
    std::fprintf(stderr,
                 "%s: warning: the program was started through the dynamic loader, not as itself: no run is handed "
                 "to a user from it\n",
                 program_invocation_short_name);
    return true;
  }
  const std::string open = ProductFoldersOpenToOthers();
  if (open.empty()) return false;
  std::fprintf(stderr, "%s: warning: %s: what runs from it runs as root, and no run is handed to a user from it\n",
               program_invocation_short_name, open.c_str());
  return true;
}

}  // namespace kvx
