// Paths typed from the home folder, as a shell reads them: "~" and "~/..."
// (not in quotes; "~user" is no such form). Both the host's question of where
// to save a drawing and the console's folder prompt take them.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {

// The typed path with a leading "~" read as the home folder of the user the
// run acts as: HOME, which a run handed to a user holds as that user's
// (docs/setup.md), else the account's own. A path of no such form is
// answered as typed. False, with why, when the home folder is not known.
KVX_PLATFORM_API bool FromHomeFolder(std::string& path, std::string& why);

}  // namespace kvx
