// Modules: the program and each library loaded into it. Resources belong to
// the module that registered them, and windows to the module whose code made
// their window objects; the framework names a module by an address inside it.
//
// Every module that includes this header holds one hidden anchor of its own,
// KVX_THIS_MODULE. Used as a default argument it names the caller's module
// (resource lookups, registrations); when the module is unloaded, its
// anchor's end destroys the windows its code made while its code is still
// there, so that no window keeps a pointer into unloaded code.
#pragma once

#include "framework/types.h"

namespace kvx {

// The module that holds the address (code, data or a class's type
// information); null for an address in no module (the stack, the heap).
KVX_PLATFORM_API const void* ModuleOf(const void* address);

// Destroys every window whose window object belongs to the module (its class
// is the module's, or the object lies in the module's data), with the
// windows below it.
KVX_PLATFORM_API void DestroyModuleWindows(const void* module);

namespace detail {

class KVX_PLATFORM_API ModuleAnchor {
 public:
  constexpr ModuleAnchor() = default;
  // Runs when the module is unloaded (or the program ends): destroys the
  // module's windows. The program's own windows and the framework's are left
  // to the end of the process.
  ~ModuleAnchor();
  ModuleAnchor(const ModuleAnchor&) = delete;
  ModuleAnchor& operator=(const ModuleAnchor&) = delete;
};

// Hidden: each library and the program has its own.
[[gnu::visibility("hidden")]] inline ModuleAnchor g_thisModule;

}  // namespace detail
}  // namespace kvx

// The module of the code that names it.
#define KVX_THIS_MODULE (static_cast<const void*>(&::kvx::detail::g_thisModule))
