// Whether another user may change the code root runs (productfolders.h).
#include "productfolders.h"

#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include "fsutil.h"
#include "win/runas/trusted.h"

namespace kvx {

namespace {

// The kernel's name of a file: no link, no "..", as the loader's $ORIGIN
// and the exec took it.
std::string Canonical(const char* path) {
  char resolved[PATH_MAX];
  return path != nullptr && realpath(path, resolved) != nullptr ? resolved : std::string();
}

}  // namespace

std::string ProductFoldersOpenToOthers() {
  Dl_info library = {};
  const std::string program = Canonical("/proc/self/exe"),
                    libraries = dladdr(reinterpret_cast<void*>(&ProductFoldersOpenToOthers), &library) != 0
                                    ? Canonical(library.dli_fname)
                                    : std::string();
  if (program.empty() || libraries.empty()) return "the folders of the product's programs and libraries are not known";
  std::string error;
  for (const std::string& folder : {win::ParentFolder(program), win::ParentFolder(libraries)})
    if (!TreeTrusted(folder, &error))
      return "the product's folder " + folder + " may be changed by another user than root (" + error + ")";
  return std::string();
}

void WarnOfProductFolders() {
  const std::string open = ProductFoldersOpenToOthers();
  if (open.empty()) return;
  std::fprintf(stderr, "%s: warning: %s: what runs from it runs as root, and no run is handed to a user from it\n",
               program_invocation_short_name, open.c_str());
}

}  // namespace kvx
