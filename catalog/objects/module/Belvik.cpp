// The plain exports of the catalog module: the entry point the host calls,
// the catalog command's entries and the placement of an object. The proxy
// entity class (KvxDrawObjectProxy) is exported from the objects library
// compiled in.
#include "objects/CatalogCommands.h"
#include "objects/DrawObject.h"
#include "objects/KvxDrawObjectProxy.h"
#include "objects/ModuleEntry.h"

extern "C" KVX_BELVIK_API ZcRx::AppRetCode zcrxEntryPoint(ZcRx::AppMsgCode message, void* appId) {
  return kvx::belvik::EntryPoint(message, appId);
}

extern "C" KVX_BELVIK_API void CommandExecute() { kvx::belvik::CommandExecute(); }

extern "C" KVX_BELVIK_API void FxCommandExecute(CString name, GEOSPACE::IApplicationService* service,
                                                FxCommandLineIO* io) {
  kvx::belvik::FxCommandExecute(name, service, io);
}

extern "C" KVX_BELVIK_API void CommandEdit(ZcDbObjectId id) { kvx::belvik::CommandEdit(id); }

extern "C" KVX_BELVIK_API void FxCommandEdit(ZcDbObjectId id, GEOSPACE::IApplicationService* service,
                                             FxCommandLineIO* io) {
  kvx::belvik::FxCommandEdit(id, service, io);
}

extern "C" KVX_BELVIK_API bool DrawObject(HWND owner, GEOSPACE::IDrawingSpace* space,
                                          GEOTYPE_DEFINITION::IGeoBlock* block, const ZcGePoint3d* position,
                                          double angle) {
  if (position == nullptr) return kvx::belvik::DrawObject(owner, space, block, nullptr);
  ReferenceFrame frame;
  frame.position = *position;
  frame.rotation = angle;
  return kvx::belvik::DrawObject(owner, space, block, &frame);
}
