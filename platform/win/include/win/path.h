// Paths. The system builds paths the Windows way, joining names with "\"
// (the product folder "rootfolder" ends with one, and "%s\Kalvex DIVO" is put
// behind the documents folder). This is the one place where such a path turns
// into a path of this platform: every "\" becomes "/". The file calls, module
// loading and the data source all pass their paths through it, so a path may
// mix both separators. Nothing else changes: letter case counts as the file
// system has it, and a drive such as "C:" stays a part of the name.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {

KVX_PLATFORM_API std::string ToNativePath(const std::string& path);

}  // namespace kvx
