// CDialogDivision: the break line (kinds 201 to 204) and its fixed size.
#pragma once

#include "frame.h"
#include "dialogs/numedit.h"

class CDialogDivision : public CSymbolDialog {
 public:
  explicit CDialogDivision(CWnd* parent);
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnKind(UINT id);
  afx_msg void OnWidthChanged();
  afx_msg void OnHeightChanged();
  afx_msg void OnFixedSize();
  DECLARE_MESSAGE_MAP()

 private:
  void SetKind(DWORD code);
  void SetHeight(double value);
  void SetWidth(double value);
  void ShowSize(CNumEdit& edit, double& member, double value);
  // A size the user typed.
  void TakeSize(CNumEdit& edit, double& member);
  void EnableSize(bool fixed);
  // New points 2 and 3 of an existing break at the height and width shown.
  void MoveSizePoints();

  DWORD m_kind = 0;
  double m_height = 0.0;
  double m_width = 0.0;
  bool m_dimensionsEdited = false;  // by the user
  bool m_showingSize = false;
  bool m_fixedSize = false;
  CBitmapButton m_kinds[4];
  CNumEdit m_widthEdit;
  CNumEdit m_heightEdit;
  CButton m_fixedCheck;
};
