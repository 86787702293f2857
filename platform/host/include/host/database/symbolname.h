// The host's rule for the names of symbol-table records (layers, linetypes,
// text styles, blocks, registered applications). The dialogs that let a user
// type such a name check it by this rule, so that what they accept is what a
// drawing can hold.
#pragma once

#include "framework/types.h"

// The characters no name holds; control characters are refused as well.
inline constexpr char kZcdbForbiddenNameChars[] = "<>/\\\":;?|,=`";
// The longest name, in bytes.
inline constexpr unsigned kZcdbMaxNameBytes = 255;

// True when a table can hold a record of this name: not empty, at most
// kZcdbMaxNameBytes bytes, neither beginning nor ending with a space, no
// control character and none of kZcdbForbiddenNameChars, a '*' only as the
// first character.
KVX_PLATFORM_API bool zcdbIsValidSymbolName(const char* name);
