// CDlgSymbSection: the section and cut mark (kinds 101 and 102).
#pragma once

#include "frame.h"

class CDlgSymbSection : public CSymbolDialog {
 public:
  explicit CDlgSymbSection(CWnd* parent);
  // Runs on the block the pointer points to (which it never replaces).
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock** block);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnKind101();
  afx_msg void OnKind102();
  afx_msg void OnDesignationChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void SetKind(DWORD code);

  CBitmapButton m_kind101;
  CBitmapButton m_kind102;
  CEdit m_designation;
};
