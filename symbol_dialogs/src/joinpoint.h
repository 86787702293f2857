// CDlgJoinPoint: the node (detail) mark, a numbered circle.
#pragma once

#include "frame.h"

class CDlgJoinPoint : public CSymbolDialog {
 public:
  explicit CDlgJoinPoint(CWnd* parent);
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);
  // Loads the defaults of the given code into the block only for a positive code; zero or a
  // negative code leaves the block unchanged.
  void LoadKindDefaults(int typeCode, GEOTYPE_DEFINITION::IGeoBlock* block);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnNumberChanged();
  DECLARE_MESSAGE_MAP()

 private:
  CButton m_autoNumber;
  CEdit m_number;
};
