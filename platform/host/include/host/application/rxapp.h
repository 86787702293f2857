// The application protocol: the host loads a plug-in module (a shared
// library) and calls its entry point
//
//   extern "C" ZcRx::AppRetCode zcrxEntryPoint(ZcRx::AppMsgCode message, void* appId);
//
// with kInitAppMsg after loading and kUnloadAppMsg before unloading. The
// module registers what it offers (services, commands, classes, reactors)
// while it initialises and removes it again when it unloads.
#pragma once

#include "host/runtime/rx.h"

namespace ZcRx {
enum AppMsgCode {
  kNullMsg = 0,
  kInitAppMsg = 1,
  kUnloadAppMsg = 2,
  kLoadDwgMsg = 3,
  kUnloadDwgMsg = 4,
  kInvkSubrMsg = 5,
  kCfgMsg = 6,
  kEndMsg = 7,
  kQuitMsg = 8,
  kSaveMsg = 9,
  kDependencyMsg = 10,
  kNoDependencyMsg = 11,
  kOleUnloadAppMsg = 12,
  kPreQuitMsg = 13,
  kInitDialogMsg = 14,
  kEndDialogMsg = 15,
};
enum AppRetCode { kRetOK = 0, kRetError = 3 };
}  // namespace ZcRx

typedef ZcRx::AppRetCode (*ZcRxEntryPointFunc)(ZcRx::AppMsgCode message, void* appId);

// Names of the host's objects in the system registry.
#define ZCRX_SERVICE_DICTIONARY "ServiceDictionary"
#define ZCRX_DYNAMIC_LINKER "DynamicLinker"

// A named service: a marker that an application is present.
class KVX_PLATFORM_API ZcRxService : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcRxService);
};

// Registers a new service under its name in the service dictionary and
// answers it; null for an empty name or one that is already registered.
// Whoever registered it takes it out of the dictionary again and deletes it.
KVX_PLATFORM_API ZcRxObject* zcrxRegisterService(const char* serviceName);

// Loads and unloads plug-in modules. A loaded module is locked (it cannot be
// unloaded during the session) until it unlocks itself with the application
// id it was given; at the end of the session every module is unloaded, last
// loaded first.
class KVX_PLATFORM_API ZcRxDynamicLinker : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcRxDynamicLinker);
  // Loads the module and sends it kInitAppMsg. A module already loaded
  // (the same file) is not loaded again. Failures are printed on the command
  // line when `printit` is set.
  virtual bool loadModule(const char* fileName, bool printit, bool asCmd = false);
  // Sends kUnloadAppMsg and unloads; refused for a locked module.
  virtual bool unloadModule(const char* fileName, bool printit);
  virtual bool unlockApplication(void* appId) const;
  virtual bool lockApplication(void* appId) const;
  virtual bool isApplicationLocked(const char* fileName) const;
  virtual bool registerAppMDIAware(void* appId) const;
  virtual bool isAppMDIAware(const char* fileName) const;
};

#define zcrxServiceDictionary ZcRxDictionary::cast(zcrxSysRegistry()->at(ZCRX_SERVICE_DICTIONARY))
#define zcrxDynamicLinker ZcRxDynamicLinker::cast(zcrxSysRegistry()->at(ZCRX_DYNAMIC_LINKER))
