// The product folder that `cmake --install` makes (docs/architecture.md,
// "Product folder"): what a folder must hold to be one, and the one this
// program lies in. The staging step and the setup take a product folder
// only when it holds the product, so that nothing is written for a folder
// the setup would install nothing from.
#pragma once

#include <string>
#include <vector>

#include "framework/types.h"

namespace kvx {

// The files of the product the staging and the setup stand on, below the
// folder, that `folder` lacks (each must be a regular file, a link to one
// counts): the setup program, the two modules it puts on the host's
// autoload list, the databases and the template it copies. Empty for a
// product folder.
KVX_PLATFORM_API std::vector<std::string> MissingFromProduct(const std::string& folder);
// All of them, below the product folder ("bin/harlen", ...).
KVX_PLATFORM_API const std::vector<std::string>& ProductFiles();
// The first folder on the way from "/" to those files that the process, as
// it acts now, may not enter (no right to search it: a folder of root's of
// mode 0700 for a run that acts as a user), "" when it may enter every one.
// Files behind such a folder look missing to the process; this names why.
KVX_PLATFORM_API std::string FolderBarringProduct(const std::string& folder);

// The product folder the running program lies in (its "bin" holds
// kalvex-host and harlen, and the folder above it "DataRO"), without a
// trailing "/"; "" elsewhere (the build tree).
KVX_PLATFORM_API std::string ProductOfThisProgram();

// A path as a user types it into a shell: quoted when it holds more than
// letters, digits and "/._-+,:@%".
KVX_PLATFORM_API std::string ShellWord(const std::string& path);

// The staging step a user runs for the root (README.md, "A user's own
// root"): "<product>/bin/kalvex-host --root ROOT --stage-install <product>"
// from this program's product folder, else "kalvex-host --root ROOT
// --stage-install PRODUCT"; paths as ShellWord writes them.
KVX_PLATFORM_API std::string StagingCommand(const std::string& root);

// The host's first run for the root, which makes its settings folder and
// profile (README.md, "A user's own root"): "<product>/bin/kalvex-host
// --root ROOT --script /dev/null" as StagingCommand names the program;
// without a root (empty) the same without --root.
KVX_PLATFORM_API std::string HostFirstRunCommand(const std::string& root);

}  // namespace kvx
