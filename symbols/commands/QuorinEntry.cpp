// The module's entry point: on load it registers the service, the command
// group with the symbol commands, the entity classes and the editor reactor;
// on unload it removes them again.
#include <cstring>

#include "CommandGuard.h"
#include "commands/FxEditorSymReactor.h"
#include "commands/SymbolCommands.h"
#include "geospace/HostServices.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymNote.h"
#include "symbols/KvxSymSection.h"
#include "symbols/KvxSymWall.h"
#include "symbols/KvxSymWeld.h"
#include "tables/KvxSymTable.h"

namespace {

// The service and the command group bear the name the classes register under.
constexpr const char* kService = kvx::sym::kAppName;

struct CommandRow {
  const char* global;
  const char* local;
  ZcRxFunctionPtr function;
};

// In the order they are added.
const CommandRow kCommands[] = {
    {"ncsec", "NCSEC", _CreateSymSection},
    {"ncbr", "NCBR", _CreateSymBreak},
    {"ncnote", "NCNOTE", _CreateSymNote},
    {"nclm", "NCLM", _CreateSymGradeLevel},
    {"nczlm", "NCZLM", _CreateSymGradeLevelZ},
    {"ncnode", "NCNODE", _CreateSymJoinNode},
    {"nccl", "NCCL", _CreateSymCoordinateLines},
    {"ncbnd", "NCBND", _CreateSymBoundary},
    {"ncweld", "NCWELD", _CreateSymWeld},
    {"ncwall", "NCWALL", _CreateSymWall},
    {"nctable", "NCTABLE", _CreateSymTable},
};

struct ClassRow {
  void (*init)();
  const char* name;
};

// Initialised in this order on load and deleted in it on unload.
const ClassRow kClasses[] = {
    {KvxSymSection::rxInit, "KvxSymSection"}, {KvxSymBreak::rxInit, "KvxSymBreak"},
    {KvxSymNote::rxInit, "KvxSymNote"},       {KvxSymGradeLevel::rxInit, "KvxSymGradeLevel"},
    {KvxSymJNode::rxInit, "KvxSymJNode"},     {KvxSymAxis::rxInit, "KvxSymAxis"},
    {KvxSymBound::rxInit, "KvxSymBound"},     {KvxSymWeld::rxInit, "KvxSymWeld"},
    {KvxSymWall::rxInit, "KvxSymWall"},       {KvxSymTable::rxInit, "KvxSymTable"},
};

// The module's class of that name, when it is registered. Looked up by name:
// after a load that stopped early a class's remembered descriptor may be one
// that an earlier unload deleted.
ZcRxClass* RegisteredClass(const char* name) {
  ZcRxClass* cls = ZcRxClass::cast(zcrxClassDictionary()->at(name));
  return cls != nullptr && std::strcmp(cls->appName(), kService) == 0 ? cls : nullptr;
}

FxEditorSymReactor* g_reactor = nullptr;

// The host's registry answers these with a status; a refusal is the
// class library's error here, so that the remaining steps are skipped.
void Check(Zcad::ErrorStatus status) {
  if (status != Zcad::eOk) throw new CSimpleException(zcadErrorStatusText(status));
}

void addEditorReactor() {
  g_reactor = new FxEditorSymReactor;
  zcedEditor->addReactor(g_reactor);
}

void removeEditorReactor() {
  if (g_reactor == nullptr) return;
  zcedEditor->removeReactor(g_reactor);
  delete g_reactor;
  g_reactor = nullptr;
}

void initApp() {
  kvx::quorin::NodeCounter() = 0;
  kvx::GuardedCall([] {
    zcrxRegisterService(kService);
    for (const CommandRow& row : kCommands)
      Check(zcedRegCmds->addCommand(kService, row.global, row.local, ZCRX_CMD_TRANSPARENT, row.function, nullptr,
                                    -1, nullptr, nullptr));
    for (const ClassRow& row : kClasses) row.init();
    zcrxBuildClassHierarchy();
    addEditorReactor();
    GEOSPACE::SetLevelMarkReader(&kvx::quorin::ReadLevelMark);
  });
}

void unloadApp() {
  GEOSPACE::SetLevelMarkReader(nullptr);
  if (ZcRxDictionary* services = zcrxServiceDictionary) delete services->remove(kService);
  zcedRegCmds->removeGroup(kService);
  for (const ClassRow& row : kClasses) deleteZcRxClass(RegisteredClass(row.name));
  removeEditorReactor();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ZcRx::AppRetCode zcrxEntryPoint(ZcRx::AppMsgCode message,
                                                                                   void* appId) {
  switch (message) {
    case ZcRx::kInitAppMsg:
      initApp();
      zcrxDynamicLinker->unlockApplication(appId);
      zcrxDynamicLinker->registerAppMDIAware(appId);
      break;
    case ZcRx::kUnloadAppMsg:
      unloadApp();
      break;
    default:
      break;
  }
  return ZcRx::kRetOK;
}
