#include "page.h"

BEGIN_MESSAGE_MAP(CFxSettingsProPage, CPropertyPage)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CFxSettingsProPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  Initialize();
  return TRUE;
}

void CFxSettingsProPage::OnDestroy() {
  CPropertyPage::OnDestroy();
  Release();
}
