// Paths. The system builds paths the Windows way, joining names with "\"
// (the product folder "rootfolder" ends with one, and "%s\Kalvex DIVO" is put
// behind the documents folder). This is the one place where such a path turns
// into a path of this platform: every "\" becomes "/". The file calls, module
// loading and the data source all pass their paths through it, so a path may
// mix both separators. Nothing else changes: letter case counts as the file
// system has it, and a drive such as "C:" stays a part of the name.
//
// One name is read for the configuration root: a path that starts with
// "%KALVEX_ROOT%" (then "", "/" or its end) lies in the root KALVEX_ROOT
// names now, so a root copied or moved elsewhere works on its own files.
// Without KALVEX_ROOT the name stays as it is.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {

// KALVEX_ROOT without its trailing "/", or "" when it is not set.
KVX_PLATFORM_API std::string ConfigurationRoot();

KVX_PLATFORM_API std::string ToNativePath(const std::string& path);

// A path inside the configuration root as it is recorded: "%KALVEX_ROOT%"
// and the names after the root as the path spells them. Any other path, and
// every path without KALVEX_ROOT, as it is.
KVX_PLATFORM_API std::string PathInRoot(const std::string& path);

}  // namespace kvx
