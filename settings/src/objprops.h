// The page of the numeric dimension parameters that the base of settings and
// symbols keeps for one object of the drafting-traits library (the defaults
// the symbol dialogs give a new symbol): a list "Параметр" / "Значение"
// whose value cell takes an editor laid over it, a scheme picture for the
// chosen parameter, and one write on Save of the values the user changed.
#pragma once

#include <map>
#include <memory>

#include "dialogs/editorhost.h"
#include "dialogs/numedit.h"
#include "geometry/block.h"
#include "page.h"

class CFxPageObjProps : public CFxSettingsProPage {
 public:
  CFxPageObjProps();
  ~CFxPageObjProps() override;

  void Initialize() override;
  void Release() override;
  void Reload(int objectId) override { LoadParameters(objectId); }
  void Save() override { SaveParameters(); }

  void LoadParameters(int objectId);
  void SaveParameters();
  int GetObjectId() const { return m_objectId; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnListKillFocus(NMHDR* hdr, LRESULT* result);
  afx_msg void OnEditorKillFocus();
  afx_msg void OnEditorChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowScheme(UINT bitmapId);
  void PlaceEditor(int row);
  // The editor's text into the value cell of the editing row, only when the
  // editor's check takes it; the dialog is told of a change only when the
  // text differs from what the cell showed. A text the check refuses stays
  // out of the row, and `tell` says why (the editor itself tells it when it
  // loses the focus). False when refused.
  bool CommitEditor(bool tell);
  // The bounds of the values of the page's object, which the editor checks.
  void SetBounds(int objectId);

  int m_objectId = 0;
  // Each parameter's value as loaded or last stored, as the base holds it
  // (six decimals): only a row whose value differs is written.
  std::map<DWORD, CString> m_loaded;
  int m_editingRow = -1;
  bool m_editChanged = false;
  std::unique_ptr<GEOTYPE_DEFINITION::TGeoBlock> m_block;
  std::unique_ptr<CBitmap> m_scheme;
  CButton m_group;
  CEditorHost<CListCtrl> m_list;
  CStatic m_picture;
  CNumEdit m_editor;
};
