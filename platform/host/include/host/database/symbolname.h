// The host's rule for the names of symbol-table records (layers, linetypes,
// text styles, blocks, registered applications) that a user or a plug-in
// gives: a table's `add` and a record's `setName` hold to it, and the
// dialogs that let a user type such a name check it by this rule. A drawing
// file's records keep the names the file gave them, whatever they hold.
#pragma once

#include "framework/types.h"

// The characters no name holds; control characters are refused as well.
inline constexpr char kZcdbForbiddenNameChars[] = "<>/\\\":;?|,=`";
// The longest name, in bytes.
inline constexpr unsigned kZcdbMaxNameBytes = 255;

// True when a table can hold a record of this name: UTF-8, not empty, at most
// kZcdbMaxNameBytes bytes, neither beginning nor ending with a space, no
// control character and none of kZcdbForbiddenNameChars, a '*' only as the
// first character.
KVX_PLATFORM_API bool zcdbIsValidSymbolName(const char* name);
