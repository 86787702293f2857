#include "page.h"

#include <string>

#include "framework/quoting.h"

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

void CFxSettingsProPage::TellReplaced(const std::vector<Replaced>& replaced) {
  std::string text;
  for (const Replaced& value : replaced) {
    if (!text.empty()) text += "\n";
    text += kvx::Format("%s: значение «%s», сохраненное другой программой после открытия диалога, заменено на «%s».",
                        value.label.GetString(), kvx::EscapedValue(value.stored.GetString()).c_str(),
                        kvx::EscapedValue(value.written.GetString()).c_str());
  }
  if (!text.empty()) MessageBox(text.c_str(), "Сохранение настроек", MB_ICONWARNING | MB_OK);
}

void CFxSettingsProPage::TellOverwritten(const std::function<CString(const CString& name)>& label) {
  std::vector<Replaced> replaced;
  for (const FxLoadedValues::Overwritten& value : m_values.TakeOverwritten())
    replaced.push_back({label(value.name), value.stored, value.written});
  TellReplaced(replaced);
}
