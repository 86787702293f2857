// The exports of the catalog explorer library (libferlin.so, registry value
// "RNM.DLL"). The catalog module loads the library, looks an export up by the
// name its command row gives, calls it and frees the library again.
#pragma once

#include "framework/types.h"
#include "framework/wintypes.h"

#define FERLIN_API extern "C" __attribute__((visibility("default")))

// Added to an object of the user base ("USDB") where one number stands for an
// object of either base: 1 .. 0xFFFFFF are objects of the objects base.
constexpr DWORD UserDbIdOffset = 0xFFFFFF;
// From here on a number asks for a new object of the user base: the group id
// above it.
constexpr DWORD ParamIdBase = 0x0FFFFFFF;

// Shows the catalog explorer modally: the chosen object of the objects base
// ("ARM") as it is stored, one of the user base plus UserDbIdOffset, a
// request for a new object of the user base as ParamIdBase + group; 0 when
// nothing was chosen or the dialog was cancelled.
FERLIN_API DWORD ExploreDialog(HWND parent);
