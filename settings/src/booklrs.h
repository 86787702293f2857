// The page of the three directories of default layer names: the layers for
// objects of the objects base ("ARM", through the catalog database library),
// for symbols and designations (the base of settings and symbols, through
// the drafting-traits library) and for objects of the user base ("USDB").
// Additions and deletions go to the database at once: the page never holds
// unsaved changes.
#pragma once

#include "page.h"

// "Создать новый слой": the name of a layer to add.
class CDlgNewName : public CDialog {
 public:
  explicit CDlgNewName(CWnd* parent) : CDialog(12028, parent) {}
  CString m_name;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

class CFxPageBooklrs : public CFxSettingsProPage {
 public:
  // The directories in the order of the dialog's entries 201, 202, 203.
  enum ListIndex { kObjectsBase = 0, kTraitsBase = 1, kUserBase = 2 };

  CFxPageBooklrs() : CFxSettingsProPage(12019) {}
  void Initialize() override;
  void Reload(int listIndex) override { LoadList(listIndex); }

  // Shows the directory of the index (any other index: the objects base).
  void LoadList(int listIndex);
  int GetListIndex() const { return m_listIndex; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnAddLayerName();
  afx_msg void OnRemoveSelectedLayer();
  DECLARE_MESSAGE_MAP()

 private:
  void AddLayerName();
  void RemoveSelectedLayer();
  // The catalog database of the objects or the user base; null for the
  // traits base.
  const char* CatalogKey() const;

  int m_listIndex = kObjectsBase;
  CBitmapButton m_add;
  CBitmapButton m_delete;
  CListCtrl m_list;
};
