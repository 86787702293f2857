// Which folder a program takes as the configuration root. The programs
// make their folders in a root (the hives in "registry", the application
// data, the documents, the host's installation folder "Programs" and
// "Windows"); a folder that holds other folders is something else (a
// source checkout, a home folder), and taking it would write the programs'
// folders among its own, where a clean-up of that folder (`git clean`)
// deletes the user's bases with them.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {

// "" when the root the run settled on (KALVEX_ROOT, win/runas/identity.h) may be
// taken: it holds no folder but the folders a root holds (the user's
// files may lie beside them), or its "registry" holds a hive (a root a
// program of the product set up, where the user may have made folders
// since). Otherwise a sentence naming what it holds. Without
// KALVEX_ROOT (the user's own folders) "" too. Looked at through the
// descriptor the run keeps of the root, before anything is written.
KVX_PLATFORM_API std::string NoConfigurationRoot();

}  // namespace kvx
