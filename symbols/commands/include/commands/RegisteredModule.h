// Libraries that the symbol module finds at run time (the dialog library, the
// table editor): the path is a string value under
// "Software\DORVEK Software\KVX\modz11\" of the current user, and the module
// is held for one call.
#pragma once

#include "framework/cstring.h"
#include "framework/types.h"

namespace kvx {
namespace quorin {

// The module the value names: the one of that path already loaded (it stays
// loaded: loadedHere is false), else a new load (loadedHere is true and the
// caller releases it with ReleaseModule). Null, after telling the user why,
// when it cannot be had. `path`, when given, receives the path read.
HMODULE LoadRegisteredModule(const char* valueName, bool& loadedHere, CString* path = nullptr);
// Releases a module that LoadRegisteredModule loaded itself; clears both.
void ReleaseModule(HMODULE& module, bool& loadedHere);

}  // namespace quorin
}  // namespace kvx
