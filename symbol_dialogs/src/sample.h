// The library's sample command group "ModalDialog": when a user loads the
// library into the host as an application, the command "_CreateDialog"
// shows a small dialog that names the class of an entity picked in the
// drawing. No flow of the system reaches it.
#pragma once

#include "framework/framework.h"
#include "host/application/zrxapp.h"

class CModalDialogApp : public ZcRxZrxApp {
 public:
  CModalDialogApp();
  ZcRx::AppRetCode On_kInitAppMsg(void* appId) override;
  ZcRx::AppRetCode On_kUnloadAppMsg(void* appId) override;
  void RegisterServerComponents() override;
};

class CZwDialog : public CZcUiDialog {
 public:
  explicit CZwDialog(CWnd* parent = nullptr, HINSTANCE resources = nullptr);

  CString m_entityName;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSelectEntity();
  DECLARE_MESSAGE_MAP()
};

// The command of the group.
void CreateSampleDialog();
