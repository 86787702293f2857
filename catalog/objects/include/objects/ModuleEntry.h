// The catalog module's entry and registration: on load the service and
// command group "KVX_SERVICE" with "kxCom", the double-click handler of
// block references, the proxy entity class, the command log and the editor
// reactor, then the menu file; on unload the same taken out again.
#pragma once

#include "host/host.h"

namespace kvx {
namespace belvik {

constexpr const char* kServiceName = "KVX_SERVICE";
// The menu file, the request that loads it, and the menu group it defines.
constexpr const char* kMenuRequest = "menuload KvxExMenu.mns";
constexpr const char* kMenuGroup = "KVXEX";

// The entry point's work: message 1 loads, message 2 unloads, any other
// does nothing; the answer is always the host's success code.
ZcRx::AppRetCode EntryPoint(ZcRx::AppMsgCode message, void* appId);

// The registrations of a load; an exception (reported) skips the rest.
void InitApplication();
void InitLogAndEditorReactor();
// Asks the host once per user to load the menu file: while "MenuIns" is 0
// the request is sent at every load, until the host's current profile
// remembers the menu group; then "MenuIns" becomes 1 and nothing is sent.
void LoadMenuOnce();
// Whether the host's current profile remembers the menu group (the host
// keeps each group it loaded under the profile's key "Menus").
bool HostRemembersMenu();
// Takes out what the load registered; what was never made is skipped.
void UnloadApplication();
void RemoveEditorReactor();

}  // namespace belvik
}  // namespace kvx
