// The application protocol: services, the dynamic linker and the plug-in
// modules it loads, and the editor's objects in the system registry.
#include "host/application/rxapp.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "editor/editorstate.h"
#include "framework/exceptions.h"
#include "framework/quoting.h"
#include "host/application/edcommand.h"
#include "host/editor/editor.h"
#include "host/runtime/hostio.h"
#include "win/runas/trusted.h"
#include "win/stores.h"

KVX_DEFINE_BUILTIN(ZcRxService)
KVX_DEFINE_BUILTIN(ZcRxDynamicLinker)

namespace kvx {
namespace host {

// Adds the editor's classes to the class dictionary, each beside its parent. It then puts the
// service dictionary, the dynamic linker, the command stack and the editor into the system
// dictionary under their keys.
void RegisterEditorServices(ZcRxDictionary* system) {
  auto* classes = static_cast<ZcRxDictionary*>(system->at("ClassDictionary"));
  const char* const kClasses[][2] = {
      {"ZcRxService", "ZcRxObject"},        {"ZcRxDynamicLinker", "ZcRxObject"},
      {"ZcEdCommand", "ZcRxObject"},        {"ZcEdCommandStack", "ZcRxObject"},
      {"ZcRxEventReactor", "ZcRxObject"},   {"ZcEditorReactor", "ZcRxEventReactor"},
      {"ZcEditor", "ZcRxObject"},           {"ZcDbDoubleClickEdit", "ZcRxObject"},
      {"ZcApDocument", "ZcRxObject"},       {"ZcApDocManager", "ZcRxObject"},
      {"ZcTransactionManager", "ZcRxObject"}, {"ZcEdJig", "ZcRxObject"},
  };
  for (const auto& c : kClasses) AddBuiltinClass(classes, c[0], c[1], nullptr, "");
  // Each is the dictionary's once put; one it has no room for is freed here.
  auto put = [system](const char* key, ZcRxObject* object) {
    std::unique_ptr<ZcRxObject> owned(object);
    system->atPut(key, object);
    owned.release();
  };
  put(ZCRX_SERVICE_DICTIONARY, new ZcRxDictionary(true));
  put(ZCRX_DYNAMIC_LINKER, new ZcRxDynamicLinker());
  put(ZCRX_COMMAND_STACK, new ZcEdCommandStack());
  put(ZCED_EDITOR_OBJ, new ZcEditor());
}

namespace {

// One loaded plug-in. Its address is the application id that Call hands to the entry point and
// that Mark looks for.
struct Module {
  std::string path;  // as resolved on the file system
  // Comes from LoadTrustedLibrary; Unload closes it with dlclose after the unload message.
  void* handle = nullptr;
  ZcRxEntryPointFunc entry = nullptr;
  // Starts locked, so unloadModule refuses a module until it calls unlockApplication with its id.
  bool locked = true;
  bool mdiAware = false;
};

std::vector<std::unique_ptr<Module>>& Modules() {
  static std::vector<std::unique_ptr<Module>> modules;
  return modules;
}

std::string Resolve(const char* fileName) {
  // realpath gives the absolute path with links resolved, so two names of one file find the same
  // module. A null name, or a file that cannot be resolved, gives an empty string.
  char resolved[PATH_MAX];
  return fileName && realpath(fileName, resolved) ? std::string(resolved) : std::string();
}

Module* Find(const char* fileName) {
  // An empty path matches no module, so an unknown or unresolvable name gives nullptr.
  std::string path = Resolve(fileName);
  for (auto& m : Modules())
    if (!path.empty() && m->path == path) return m.get();
  return nullptr;
}

// Sets a flag of the module of an application id; false for an unknown id.
bool Mark(void* appId, bool Module::*flag, bool value) {
  // Matched by address, not by path. The flag is chosen by pointer to member, as in Mark(appId,
  // &Module::locked, false).
  for (auto& m : Modules()) {
    if (m.get() == appId) {
      m.get()->*flag = value;
      return true;
    }
  }
  return false;
}

// Calls the entry point; the reason of a failure, or "" when it went well.
std::string Call(Module* module, ZcRx::AppMsgCode message) {
  // Starts as kRetOK, so a call that throws is judged by its exception's message alone.
  ZcRx::AppRetCode result = ZcRx::kRetOK;
  std::string reason;
  try {
    result = module->entry(message, module);
  } catch (const ZcRxFatalError& e) {
    reason = std::string("fatal error: ") + e.what();
  } catch (CException* e) {
    reason = e->GetMessage().GetString();
    e->Delete();
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "an unknown exception";
  }
  // An exception's reason wins over the return code; an error code alone gets a fixed reason.
  if (reason.empty() && result != ZcRx::kRetOK) reason = "its entry point answered an error";
  return reason;
}

// Commands whose function lives in the module would call into unmapped
// memory once it is gone: they go with it.
void RemoveLeftoverCommands(Module* module) {
  Dl_info self;
  ZcEdCommandStack* stack = zcedRegCmds;
  // The entry point's dli_fbase is the module's load address, which every command function inside
  // the module shares. With no command stack, or an entry dladdr cannot place, nothing is removed.
  if (stack == nullptr || dladdr(reinterpret_cast<void*>(module->entry), &self) == 0) return;
  std::vector<std::pair<std::string, std::string>> gone;
  for (const ZcEdCommand* command : stack->commands()) {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(command->functionAddr()), &info) != 0 && info.dli_fbase == self.dli_fbase)
      gone.emplace_back(command->groupName(), command->globalName());
  }
  // Group and name are copied during the scan and removed only after it.
  for (const auto& g : gone) {
    zcutPrintf("\nModule \"%s\" left the command %s registered; removed.", module->path.c_str(), g.second.c_str());
    stack->removeCmd(g.first.c_str(), g.second.c_str());
  }
}

void Unload(Module* module, bool printit) {
  // The unload message goes out even after a failed init, and its failure does not stop the
  // unload.
  std::string reason = Call(module, ZcRx::kUnloadAppMsg);
  if (!reason.empty() && printit)
    zcutPrintf("\nModule \"%s\" failed to unload: %s", module->path.c_str(), reason.c_str());
  // This runs before dlclose, because dladdr can place a command's function only while the module
  // is still mapped.
  RemoveLeftoverCommands(module);
  dlclose(module->handle);
  auto& modules = Modules();
  // Erasing destroys the Module, so the pointer must not be used after this.
  modules.erase(std::find_if(modules.begin(), modules.end(), [&](const auto& m) { return m.get() == module; }));
}

bool TryLoad(const std::string& fileName, std::string& reason) {
  reason.clear();
  std::string path = Resolve(fileName.c_str());
  if (path.empty()) {
    reason = std::strerror(errno);
    return false;
  }
  // A file already loaded under any of its names gives true with an empty reason and no second
  // init message.
  if (Find(path.c_str()) != nullptr) return true;
  // Only code no other user could have written or named (win/runas/trusted.h).
  bool refused = false;
  void* handle = LoadTrustedLibrary(fileName, &reason, &refused);
  if (handle == nullptr) return false;
  auto entry = reinterpret_cast<ZcRxEntryPointFunc>(dlsym(handle, "zcrxEntryPoint"));
  if (entry == nullptr) {
    reason = "it exports no zcrxEntryPoint";
    dlclose(handle);
    return false;
  }
  auto module = std::make_unique<Module>();
  module->path = path;
  module->handle = handle;
  module->entry = entry;
  Module* loaded = module.get();
  // The module is listed before the init message, so that a lock, unlock or MDI call it makes from
  // its init finds it by its id.
  Modules().push_back(std::move(module));
  reason = Call(loaded, ZcRx::kInitAppMsg);
  if (reason.empty()) return true;
  // It takes back what it registered before it failed.
  reason = "its initialisation failed: " + reason;
  // printit is false here: the reason is returned, and LoadModule prints it.
  Unload(loaded, false);
  return false;
}

}  // namespace

bool LoadModule(const std::string& fileName, std::string& reason, bool printit) {
  if (TryLoad(fileName, reason)) return true;
  if (printit) zcutPrintf("\nCannot load module %s: %s", QuotedValue(fileName).c_str(), reason.c_str());
  return false;
}

// Last loaded goes first. Each Unload erases its module, so the loop ends; locked modules are
// unloaded too.
void UnloadAllModules() {
  while (!Modules().empty()) Unload(Modules().back().get(), true);
}

bool AnyModuleLoaded() { return !Modules().empty(); }

}  // namespace host
}  // namespace kvx

using kvx::host::Mark;
using kvx::host::Module;

ZcRxObject* zcrxRegisterService(const char* serviceName) {
  ZcRxDictionary* services = zcrxServiceDictionary;
  // Null when there is no service dictionary, when the name is null or empty, or when the name is
  // taken: a second call with the same name gets nullptr.
  if (services == nullptr || serviceName == nullptr || *serviceName == '\0' || services->has(serviceName))
    return nullptr;
  ZcRxService* service = new ZcRxService();
  services->atPut(serviceName, service);
  return service;
}

bool ZcRxDynamicLinker::loadModule(const char* fileName, bool printit, bool) {
  std::string reason;
  // A null name becomes an empty one, which realpath fails on, so the load fails.
  const std::string name = fileName ? fileName : "";
  if (kvx::host::LoadModule(name, reason, printit)) return true;
  // A module a module loads on demand fails the command and the run as an
  // autoload module that did not load fails the run (win/stores.h).
  kvx::NoteModuleFailure(name + ": " + reason);
  return false;
}

bool ZcRxDynamicLinker::unloadModule(const char* fileName, bool printit) {
  Module* module = kvx::host::Find(fileName);
  // Modules start locked, so this fails until the module has unlocked itself.
  if (module == nullptr || module->locked) {
    if (printit)
      zcutPrintf("\nCannot unload module \"%s\": %s", fileName ? fileName : "",
                 module ? "it is locked" : "it is not loaded");
    return false;
  }
  kvx::host::Unload(module, printit);
  return true;
}

bool ZcRxDynamicLinker::unlockApplication(void* appId) const { return Mark(appId, &Module::locked, false); }
bool ZcRxDynamicLinker::lockApplication(void* appId) const { return Mark(appId, &Module::locked, true); }
bool ZcRxDynamicLinker::registerAppMDIAware(void* appId) const { return Mark(appId, &Module::mdiAware, true); }

bool ZcRxDynamicLinker::isApplicationLocked(const char* fileName) const {
  Module* module = kvx::host::Find(fileName);
  return module != nullptr && module->locked;
}

bool ZcRxDynamicLinker::isAppMDIAware(const char* fileName) const {
  Module* module = kvx::host::Find(fileName);
  return module != nullptr && module->mdiAware;
}
