// CDlgLevelMark: the level mark on an elevation (301) or on a plan (302).
#pragma once

#include "frame.h"
#include "dialogs/numedit.h"

class CDlgLevelMark : public CSymbolDialog {
 public:
  explicit CDlgLevelMark(CWnd* parent);
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnKindChosen();
  afx_msg void OnLinesChosen();
  afx_msg void OnLevelChanged();
  afx_msg void OnNoteChanged();
  afx_msg void OnBinding();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  void SetLevelValue(double value);
  void WriteLevelCaption();
  // linesItem: the extension-lines entry a plan mark starts with.
  void SetKind(DWORD code, int linesItem = 0);
  void ResetScopePoints();
  void LoadLevelDefaults(DWORD code);
  void ShowBindingBitmaps();

  CImageList m_kindImages;
  CImageList m_linesImages;
  CString m_note;
  // The level as entered, unrounded; WriteLevelCaption builds the caption from it.
  double m_level = 0.0;
  // The binding state, read from parameter 9 in OnInitDialog and written back by
  // LoadLevelDefaults.
  bool m_bound = false;
  // True only while SetLevelValue writes the level field, so that OnLevelChanged ignores that
  // change.
  bool m_showingLevel = false;
  CBitmapButton m_binding;
  CNumEdit m_levelEdit;
  CEdit m_noteEdit;
  CComboBoxEx m_kinds;
  CComboBoxEx m_lines;
  CComboBoxEx m_unused;
};
