// CDlgBoundHacth: the material boundary strip, kinds 601 to 605 (three of
// them offered by a visible picture button).
#pragma once

#include "frame.h"

class CDlgBoundHacth : public CSymbolDialog {
 public:
  explicit CDlgBoundHacth(CWnd* parent);
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

  void ApplyKind(DWORD code);
  // A new symbol's scope points become the two points to be picked and its
  // parameters and traits the kind's defaults; an existing one is left alone.
  bool ResetInputPoints(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD code);
  void LoadKindDefaults(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD code);
  void LoadControls();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnKindButton(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  CBitmapButton m_kinds[5];  // 12099 to 12103
};
