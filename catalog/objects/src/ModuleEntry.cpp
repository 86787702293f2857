/*
 * Registers the module with the host on load and takes it down on unload. EntryPoint dispatches
 * the host's load and unload messages. InitApplication registers the service, the transparent
 * KXCOM command, the block-reference double-click handler, the proxy entity class, and the command
 * log with its editor reactor; UnloadApplication undoes these. The two file-level reactor pointers
 * are the state that set-up and tear-down share, and they are nulled after deletion so a second
 * unload frees nothing. LoadMenuOnce queues the menu request on each load until a load finds the
 * menu in the host's profile and sets a registry flag.
 */
#include "objects/ModuleEntry.h"

#include "objects/CatalogCommands.h"
#include "objects/CommandLog.h"
#include "objects/CommandModules.h"
#include "objects/Guard.h"
#include "objects/KvxDrawObjectProxy.h"
#include "objects/Reactors.h"
#include "registry/FxSettings.h"

namespace kvx {
namespace belvik {

namespace {

FxPersistObjReactor* g_doubleClick = nullptr;
FxEditorReactor* g_editorReactor = nullptr;

// The host program the product was set up for, as the setup names it.
constexpr const char* kDefaultHost = "ZWCAD 2011";

}  // namespace

ZcRx::AppRetCode EntryPoint(ZcRx::AppMsgCode message, void* appId) {
  switch (message) {
    case ZcRx::kInitAppMsg:
      zcrxDynamicLinker->unlockApplication(appId);
      zcrxDynamicLinker->registerAppMDIAware(appId);
      // Each step is wrapped in Guarded on its own, so the menu step and the closing message are
      // reached whatever the first step does.
      Guarded([] { InitApplication(); });
      Guarded([] { LoadMenuOnce(); });
      zcutPrintf("\nЗагрузка приложения Kalvex завершена...");
      break;
    case ZcRx::kUnloadAppMsg:
      UnloadApplication();
      break;
    default:
      break;
  }
  return ZcRx::kRetOK;
}

void InitApplication() {
  zcrxRegisterService(kServiceName);
  zcedRegCmds->addCommand(kServiceName, "kxCom", "KXCOM", ZCRX_CMD_TRANSPARENT, &CommandExecute, nullptr, -1,
                          nullptr);
  g_doubleClick = new FxPersistObjReactor;
  // The reactor is attached as the double-click protocol extension of block references;
  // UnloadApplication takes it off only while it is still the registered one.
  ZcDbBlockReference::desc()->addX(ZcDbDoubleClickEdit::desc(), g_doubleClick);
  // A drawing that holds a proxy entity reads it while the module is loaded.
  InitProxyEntityClass();
  InitLogAndEditorReactor();
}

void InitLogAndEditorReactor() {
  OpenCommandLog();
  g_editorReactor = new FxEditorReactor;
  zcedEditor->addReactor(g_editorReactor);
}

bool HostRemembersMenu() {
  FxSettings settings;
  const CString host = settings.GetApplication(kDefaultHost);
  const CString profile = settings.GetCurrentProfile(host, "Default");
  const CString menus = "Software\\RUDodo\\" + host + "\\Profiles\\" + profile + "\\Menus";
  // The menu counts as remembered when the profile's Menus key holds a non-empty value under the
  // menu group's name; a missing value reads as empty.
  return !settings.GetString(menus, kMenuGroup, "", false).IsEmpty();
}

void LoadMenuOnce() {
  FxSettings settings;
  if (settings.GetDword(FxSettings::kMakerKey, "MenuIns") != 0) return;
  // The request only queues the host's command: whether the menu loaded
  // shows at a later load, in what the host's profile remembers.
  if (HostRemembersMenu()) {
    // The flag is set only once the profile holds the menu, so every later load returns at the
    // first check without reading the profile.
    settings.SetDword(FxSettings::kMakerKey, "MenuIns", 1);
    return;
  }
  // With no current document nothing is queued and the flag stays clear, so the next load tries
  // again.
  if (ZcApDocument* document = curDoc())
    zcDocManager->sendStringToExecute(document, kMenuRequest, true, true, false);
}

void UnloadApplication() {
  if (ZcRxDictionary* services = zcrxServiceDictionary) delete services->remove(kServiceName);
  zcedRegCmds->removeGroup(kServiceName);
  if (g_doubleClick != nullptr) {
    // If a different object now holds the extension, it is left in place; ours is deleted either
    // way.
    if (ZcDbBlockReference::desc()->queryX(ZcDbDoubleClickEdit::desc()) == g_doubleClick)
      ZcDbBlockReference::desc()->delX(ZcDbDoubleClickEdit::desc());
    delete g_doubleClick;
    g_doubleClick = nullptr;
  }
  RemoveProxyEntityClass();
  RemoveEditorReactor();
  ReleaseCommandModules();
}

void RemoveEditorReactor() {
  if (g_editorReactor == nullptr) return;
  zcedEditor->removeReactor(g_editorReactor);
  delete g_editorReactor;
  g_editorReactor = nullptr;
}

}  // namespace belvik
}  // namespace kvx
