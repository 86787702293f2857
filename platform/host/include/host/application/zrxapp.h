// The application classes a plug-in module may build on instead of writing
// its entry point by hand, and the dialog class of the host's user interface.
//
// A module keeps one application object and hands every message of its entry
// point to it (ZcRxDbxApp::EntryPoint); each of the sixteen application
// messages has its handler. The base handlers of initialisation and
// unloading add and remove the module's command table; the others answer
// kRetOK.
#pragma once

#include <vector>

#include "framework/dialog.h"
#include "host/application/edcommand.h"
#include "host/application/rxapp.h"

struct ZcRxCommandEntry {
  const char* group;
  const char* globalName;
  const char* localName;
  int flags;
  ZcRxFunctionPtr function;
};

class KVX_PLATFORM_API ZcRxDbxApp {
 public:
  explicit ZcRxDbxApp(std::vector<ZcRxCommandEntry> commands = {});
  virtual ~ZcRxDbxApp();
  ZcRxDbxApp(const ZcRxDbxApp&) = delete;
  ZcRxDbxApp& operator=(const ZcRxDbxApp&) = delete;

  // Messages 0 to 15 go to their handlers; any other answers kRetOK.
  ZcRx::AppRetCode EntryPoint(int message, void* appId);

  // Adds the command table, then RegisterServerComponents.
  virtual ZcRx::AppRetCode On_kInitAppMsg(void* appId);
  // Removes the groups of the command table.
  virtual ZcRx::AppRetCode On_kUnloadAppMsg(void* appId);
  virtual ZcRx::AppRetCode On_kNullMsg(void* appId);
  virtual ZcRx::AppRetCode On_kLoadDwgMsg(void* appId);
  virtual ZcRx::AppRetCode On_kUnloadDwgMsg(void* appId);
  virtual ZcRx::AppRetCode On_kInvkSubrMsg(void* appId);
  virtual ZcRx::AppRetCode On_kCfgMsg(void* appId);
  virtual ZcRx::AppRetCode On_kEndMsg(void* appId);
  virtual ZcRx::AppRetCode On_kQuitMsg(void* appId);
  virtual ZcRx::AppRetCode On_kSaveMsg(void* appId);
  virtual ZcRx::AppRetCode On_kDependencyMsg(void* appId);
  virtual ZcRx::AppRetCode On_kNoDependencyMsg(void* appId);
  virtual ZcRx::AppRetCode On_kOleUnloadAppMsg(void* appId);
  virtual ZcRx::AppRetCode On_kPreQuitMsg(void* appId);
  virtual ZcRx::AppRetCode On_kInitDialogMsg(void* appId);
  virtual ZcRx::AppRetCode On_kEndDialogMsg(void* appId);
  virtual void RegisterServerComponents();

 private:
  std::vector<ZcRxCommandEntry> m_commands;
};

class KVX_PLATFORM_API ZcRxZrxApp : public ZcRxDbxApp {
 public:
  using ZcRxDbxApp::ZcRxDbxApp;
};

// A dialog that can step aside while the user works in the drawing: between
// BeginEditorCommand and CompleteEditorCommand it is hidden, and the host
// takes input as at its command line.
class KVX_PLATFORM_API CZcUiDialog : public CDialog {
 public:
  explicit CZcUiDialog(UINT templateId, CWnd* parent = nullptr, HINSTANCE resources = nullptr);
  void BeginEditorCommand();
  void CompleteEditorCommand(BOOL restoreDialogs = TRUE);
  void CancelEditorCommand();
};
