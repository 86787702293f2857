/*
 * Routes the framework's window life into the page protocol (Initialize once the window is set up,
 * Release when it is destroyed) and gathers values a save wrote over another run's into one
 * warning box.
 */
#include "page.h"

#include <string>

#include "dialogs/replaced.h"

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
  // The default Release clears the owner, so a SetChanged after destruction reaches no dialog.
  Release();
}

void CFxSettingsProPage::TellReplaced(const std::vector<Replaced>& replaced) {
  const std::string text = kvx::ReplacedValuesText(replaced);
  if (!text.empty()) MessageBox(text.c_str(), "Сохранение настроек", MB_ICONWARNING | MB_OK);
}

void CFxSettingsProPage::TellOverwritten(const std::function<CString(const CString& name)>& label) {
  std::vector<Replaced> replaced;
  for (const FxLoadedValues::Overwritten& value : m_values.TakeOverwritten())
    replaced.push_back({label(value.name), value.stored, value.written});
  TellReplaced(replaced);
}
