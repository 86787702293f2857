// The catalog explorer: the group tree of the objects base, its search and
// the user base in three tab pages, and for the chosen object its variants,
// parameters, an information line and a preview in six projections. Modal
// (the export ExploreDialog returns the chosen object) or docked as a narrow
// side panel to the left of the object properties dialog, which then
// receives the choices.
#pragma once

#include <memory>

#include "framework/framework.h"
#include "objdialog.h"
#include "pages.h"
#include "preview/PreviewControl.h"
#include "viewadapter.h"

// A list and a bitmap button with nothing of their own, so that dialogs can
// tell them apart.
class CFxListCtrl : public CListCtrl {};
class CViewButton : public CBitmapButton {};

class CDialogExplore : public FxObjectDialog {
 public:
  explicit CDialogExplore(CWnd* parent = nullptr);
  ~CDialogExplore() override;

  // Runs the full, modal layout: the chosen object's id as stored in its own
  // base, with the base it was chosen in; 0 when nothing was chosen or on cancel.
  DWORD RunModal(bool& objectsBase);
  // Docks the narrow layout to the left of `host`, which receives the choices.
  bool ShowSidePanel(FxObjectDialog* host);
  void HideSidePanel();

  void ReloadObject() override;
  void SelectCatalogBase(bool objectsBase) override;

  FxObjViewAdapter* GetViewAdapter() const { return m_pViewAdapter.get(); }
  CFxPropertyPage* GetPage(int index) const;
  bool IsFullLayout() const { return m_bFullLayout; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSubtypeChosen();
  afx_msg void OnView(UINT id);
  afx_msg void OnRefresh();
  afx_msg void OnDocument();
  afx_msg void OnSettings();
  afx_msg void OnAbout();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnEditInCatalog();
  afx_msg void OnNothing();
  afx_msg void OnTabChanging(NMHDR* hdr, LRESULT* result);
  afx_msg void OnTabChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableObjectControls(bool enable);
  void ClearDisplay();
  void ArrangeLayout();
  void LeavePage(int index);
  void EnterPage(int index);
  // The variant the combo box shows: its item data, 0 for none.
  DWORD ChosenSubtype() const;
  void MarkBlock();
  // The user-base page's button for a new object ("Объект+").
  void EnableNewObject(bool enable);

  std::unique_ptr<CFxPropertyPage> m_pages[3];
  CTabCtrl m_tab;
  CComboBoxEx m_subtypes;
  CFxListCtrl m_params;
  CFxPreviewControl m_preview{PreviewVariant::kExplorer};
  CBitmapButton m_buttons[9];
  CBitmapButton m_views[6];
  CToolTipCtrl m_tips;
  std::unique_ptr<FxObjViewAdapter> m_pViewAdapter;
  bool m_bFullLayout = true;
  FxObjectDialog* m_pHostDialog = nullptr;
};
