// The exports of the settings module Wendra (libwendra.so, registry value
// "WENCFG.DLL"). The symbol dialogs and the explorer load it, call
// "SettingsDialog" and release it again; the other exports serve callers
// outside the system. Every export reports an exception that escapes it and
// answers its neutral value.
#pragma once

#include "framework/framework.h"
#include "geometry/block.h"

#define WENDRA_API extern "C" __attribute__((visibility("default")))

// The settings dialog over the parent window; 0. The second argument is the
// callers' and is not read.
WENDRA_API int SettingsDialog(HWND parent, int ignored);
// The same for the object whose identifier the block carries (its type); the
// block must not be null and is only read. 0.
WENDRA_API int SettingsObject(HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block);
// A new empty block that the caller owns; null when it cannot be made.
WENDRA_API GEOTYPE_DEFINITION::IGeoBlock* GetProperties();
// The default scale of catalog objects ("Scl" of the parameters key); 1.0
// when it is missing or is no scale the dialogs take (1 : 1000000 to
// 1000000 : 1).
WENDRA_API double GetDefaultScale();
// Stores the default scale (StoredScaleText) when it is a scale the dialogs take;
// stores nothing otherwise.
WENDRA_API void SetDefaultScale(double scale);
