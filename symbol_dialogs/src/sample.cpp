/*
 * Registers one transparent command that opens a modal dialog; its button lets the user pick a
 * point in the drawing and writes the class name of the entity selected there into the dialog's
 * text field.
 */
#include "sample.h"

#include "host/database/dbmain.h"
#include "host/editor/zced.h"

CModalDialogApp::CModalDialogApp()
    : ZcRxZrxApp({{"ModalDialog", "_CreateDialog", "CreateDialog", ZCRX_CMD_TRANSPARENT, &CreateSampleDialog}}) {}

ZcRx::AppRetCode CModalDialogApp::On_kInitAppMsg(void* appId) { return ZcRxZrxApp::On_kInitAppMsg(appId); }

ZcRx::AppRetCode CModalDialogApp::On_kUnloadAppMsg(void* appId) { return ZcRxZrxApp::On_kUnloadAppMsg(appId); }

void CModalDialogApp::RegisterServerComponents() {}

BEGIN_MESSAGE_MAP(CZwDialog, CZcUiDialog)
  ON_BN_CLICKED(2001, &CZwDialog::OnSelectEntity)
END_MESSAGE_MAP()

CZwDialog::CZwDialog(CWnd* parent, HINSTANCE resources) : CZcUiDialog(2000, parent, resources) {}

void CZwDialog::DoDataExchange(CDataExchange* dx) {
  CZcUiDialog::DoDataExchange(dx);
  DDX_Text(dx, 2000, m_entityName);
}

void CZwDialog::OnSelectEntity() {
  // The editor command is begun before the prompts and completed after them whatever they return,
  // so the two calls always come as a pair.
  BeginEditorCommand();
  zds_point pick = {0.0, 0.0, 0.0};
  zds_name picked = {0, 0};
  // The selection is taken at the picked point, and only its first entity, index 0, is named.
  if (zcedGetPoint(nullptr, "\n Select an entity", pick) == RTNORM &&
      zcedSSGet("", pick, nullptr, nullptr, picked) == RTNORM) {
    zds_name entity = {0, 0};
    ZcDbObjectId id;
    ZcDbObject* object = nullptr;
    if (zcedSSName(picked, 0, entity) == RTNORM && zcdbGetObjectId(id, entity) == Zcad::eOk &&
        zcdbOpenObject(object, id, ZcDb::kForRead) == Zcad::eOk) {
      m_entityName = object->isA()->name();
      object->close();
    }
    zcedSSFree(picked);
  }
  CompleteEditorCommand();
  // Pushes m_entityName into control 2000 even when nothing was picked, which leaves the previous
  // name in place.
  UpdateData(FALSE);
}

void CreateSampleDialog() {
  CZwDialog dialog;
  dialog.DoModal();
}
