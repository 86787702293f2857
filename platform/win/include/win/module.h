// Loading libraries at run time, over dlopen. A library is always loaded
// RTLD_NOW | RTLD_LOCAL, so its symbols never resolve another library's.
#pragma once

#include <string>

#include "framework/types.h"
#include "win/errors.h"

// A function looked up by name; cast it to its real type before calling.
typedef void (*FARPROC)(void);

// Loads the library (or takes one more reference to it). NULL with the last
// error 126 when the file or one of its dependencies is missing, 193 when the
// file is no loadable library, 5 when a user other than the run's own or root
// could have written or named it (win/runas/trusted.h; a relative path is taken
// from the working folder).
KVX_PLATFORM_API HMODULE LoadLibraryA(const char* path);
// The library when it is already loaded, without taking a reference; the
// program itself for NULL. NULL with the last error 126 otherwise, also for
// a file LoadLibraryA would refuse (it was never loaded from there).
KVX_PLATFORM_API HMODULE GetModuleHandleA(const char* path);
// NULL with the last error 127 when the library has no such export.
KVX_PLATFORM_API FARPROC GetProcAddress(HMODULE module, const char* name);
// Drops one reference; the library is unloaded with its last one.
KVX_PLATFORM_API BOOL FreeLibrary(HMODULE module);

inline HMODULE LoadLibrary(const char* path) { return LoadLibraryA(path); }
inline HMODULE GetModuleHandle(const char* path) { return GetModuleHandleA(path); }

namespace kvx {
// The loader's own words for the calling thread's last failed load or lookup,
// for messages; empty when the last call succeeded.
KVX_PLATFORM_API std::string GetModuleErrorText();
}  // namespace kvx
