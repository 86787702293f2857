#include "framework/module.h"

#include <dlfcn.h>
#include <link.h>

namespace kvx {
namespace {

// The program's own module: it is unloaded only with the process.
const void* ProgramModule() {
  static const void* program = [] {
    const void* module = nullptr;
    if (void* self = dlopen(nullptr, RTLD_NOW)) {
      struct link_map* map = nullptr;
      if (dlinfo(self, RTLD_DI_LINKMAP, &map) == 0) module = map;
      dlclose(self);
    }
    return module;
  }();
  return program;
}

}  // namespace

const void* ModuleOf(const void* address) {
  if (address == nullptr) return nullptr;
  Dl_info info;
  struct link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return map;
}

namespace detail {

ModuleAnchor::~ModuleAnchor() {
  const void* module = ModuleOf(this);
  // The program and the framework end with the process, when windows no
  // longer matter and the objects behind them may be gone already.
  if (module == nullptr || module == ProgramModule() || module == ModuleOf(KVX_THIS_MODULE)) return;
  DestroyModuleWindows(module);
}

}  // namespace detail
}  // namespace kvx
