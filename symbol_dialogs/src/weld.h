// CDlgWeld: the weld seam, one of sixteen kinds (700 + 10 × group + variant),
// which the block carries as both type and subtype. The wall command uses it
// as well.
#pragma once

#include <memory>

#include "frame.h"

class CDlgWeld : public CSymbolDialog {
 public:
  explicit CDlgWeld(CWnd* parent);
  int Run(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);

  // Type and subtype become the code, the scope points the two points to be
  // picked, and the kind's defaults the block's parameters and traits.
  void ResetKind(GEOTYPE_DEFINITION::IGeoBlock* block, DWORD code);
  void ApplyKind(DWORD code);
  // The list entry of the code, applied; nothing for a code not listed.
  void SelectKind(DWORD code);
  void LoadControls();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnKindChosen();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  std::unique_ptr<CBitmap> m_previewBitmap;
  CComboBoxEx m_kinds;
  CStatic m_preview;
};
