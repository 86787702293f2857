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

void CFxSettingsProPage::TellOverwritten(const std::function<CString(const CString& name)>& label) {
  std::string text;
  for (const FxLoadedValues::Overwritten& value : m_values.TakeOverwritten()) {
    if (!text.empty()) text += "\n";
    text += kvx::Format("%s: значение «%s», сохраненное другой программой после открытия диалога, заменено на «%s».",
                        label(value.name).GetString(), kvx::EscapedValue(value.stored.GetString()).c_str(),
                        kvx::EscapedValue(value.written.GetString()).c_str());
  }
  if (!text.empty()) MessageBox(text.c_str(), "Сохранение настроек", MB_ICONWARNING | MB_OK);
}
