/*
 * ZcRxDbxApp gives a module a ready-made entry point that dispatches each message code by its
 * number to a handler. On init it registers its command table with the command stack, and on
 * unload it removes those commands' groups. Every other message just answers kRetOK. CZcUiDialog
 * hides its window while an editor command runs and shows it again afterwards.
 */
#include "host/application/zrxapp.h"

#include <set>
#include <string>

ZcRxDbxApp::ZcRxDbxApp(std::vector<ZcRxCommandEntry> commands) : m_commands(std::move(commands)) {}

ZcRxDbxApp::~ZcRxDbxApp() = default;

ZcRx::AppRetCode ZcRxDbxApp::EntryPoint(int message, void* appId) {
  typedef ZcRx::AppRetCode (ZcRxDbxApp::*Handler)(void*);
  // Indexed by message code, so the handlers must stay in the order of the codes, from kNullMsg at
  // 0 to kEndDialogMsg at 15.
  static const Handler kHandlers[] = {
      &ZcRxDbxApp::On_kNullMsg,         &ZcRxDbxApp::On_kInitAppMsg,     &ZcRxDbxApp::On_kUnloadAppMsg,
      &ZcRxDbxApp::On_kLoadDwgMsg,      &ZcRxDbxApp::On_kUnloadDwgMsg,   &ZcRxDbxApp::On_kInvkSubrMsg,
      &ZcRxDbxApp::On_kCfgMsg,          &ZcRxDbxApp::On_kEndMsg,         &ZcRxDbxApp::On_kQuitMsg,
      &ZcRxDbxApp::On_kSaveMsg,         &ZcRxDbxApp::On_kDependencyMsg,  &ZcRxDbxApp::On_kNoDependencyMsg,
      &ZcRxDbxApp::On_kOleUnloadAppMsg, &ZcRxDbxApp::On_kPreQuitMsg,     &ZcRxDbxApp::On_kInitDialogMsg,
      &ZcRxDbxApp::On_kEndDialogMsg};
  // A code outside the table, such as -1 or 16, is answered kRetOK without a handler.
  if (message < 0 || message >= static_cast<int>(sizeof kHandlers / sizeof kHandlers[0])) return ZcRx::kRetOK;
  return (this->*kHandlers[message])(appId);
}

// Each entry is added as given, and RegisterServerComponents, which does nothing here, runs after
// all of them.
ZcRx::AppRetCode ZcRxDbxApp::On_kInitAppMsg(void*) {
  for (const ZcRxCommandEntry& c : m_commands)
    zcedRegCmds->addCommand(c.group, c.globalName, c.localName, c.flags, c.function);
  RegisterServerComponents();
  return ZcRx::kRetOK;
}

ZcRx::AppRetCode ZcRxDbxApp::On_kUnloadAppMsg(void*) {
  // Whole groups go, so other commands in those groups are removed too. The set makes a group
  // shared by several entries get removed only once.
  std::set<std::string> groups;
  for (const ZcRxCommandEntry& c : m_commands)
    if (groups.insert(c.group).second) zcedRegCmds->removeGroup(c.group);
  return ZcRx::kRetOK;
}

ZcRx::AppRetCode ZcRxDbxApp::On_kNullMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kLoadDwgMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kUnloadDwgMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kInvkSubrMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kCfgMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kEndMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kQuitMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kSaveMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kDependencyMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kNoDependencyMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kOleUnloadAppMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kPreQuitMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kInitDialogMsg(void*) { return ZcRx::kRetOK; }
ZcRx::AppRetCode ZcRxDbxApp::On_kEndDialogMsg(void*) { return ZcRx::kRetOK; }
void ZcRxDbxApp::RegisterServerComponents() {}

CZcUiDialog::CZcUiDialog(UINT templateId, CWnd* parent, HINSTANCE) : CDialog(templateId, parent) {}

void CZcUiDialog::BeginEditorCommand() { ShowWindow(SW_HIDE); }

// With restoreDialogs false the dialog stays hidden; CancelEditorCommand always shows it.
void CZcUiDialog::CompleteEditorCommand(BOOL restoreDialogs) {
  if (restoreDialogs) ShowWindow(SW_SHOW);
}

void CZcUiDialog::CancelEditorCommand() { ShowWindow(SW_SHOW); }
