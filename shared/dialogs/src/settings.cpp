/*
 * Loads the settings module for a single dialog call, then releases it. Each loading failure is
 * reported in a message box under one caption.
 */
#include "dialogs/settings.h"

namespace {

constexpr const char* kCaption = "Ошибка настроек";

class SettingsReports : public kvx::loader::LoadReports {
 public:
  // A missing settings store is reported as a failed read with no exception.
  void SettingsUnavailable() const override { ReadFailed(nullptr); }
  void NotConfigured(int) const override {
    MessageBox(nullptr, "Не найдена запись пути к библиотеке настроек", kCaption, MB_ICONEXCLAMATION);
  }
  void ReadFailed(CException* e) const override {
    // The handler that receives an MFC exception deletes it.
    if (e != nullptr) e->Delete();
    MessageBox(nullptr, "Ошибка доступа к настройкам в реестре", kCaption, MB_ICONEXCLAMATION);
  }
  void LoadFailed(const CString& path, DWORD error) const override {
    AfxMessageBox(kvx::Format("Ошибка загрузки библиотеки настроек: код %u (%s)", error,
                              kvx::loader::LoadFailureReason(path).GetString())
                      .c_str(),
                  MB_ICONSTOP);
  }
  void LoadRaised(CException* e) const override { Report(e); }
};

const SettingsReports kReports;

}  // namespace

HMODULE SettingsLibrary::Load(CString valueName) {
  // Any module held from an earlier Load is released first, so at most one is held.
  kvx::loader::ReleaseModule(m_module, m_loadedHere);
  if (valueName.IsEmpty()) valueName = "WENCFG.DLL";
  m_module = kvx::loader::LoadModuleByRegistryValue(valueName, m_loadedHere, kReports);
  return m_module;
}

void SettingsLibrary::ShowSettingsDialog(HWND parent, int ignored) {
  kvx::GuardedCall([&] {
    if (Load("") == nullptr) return;
    typedef int (*SettingsDialogProc)(HWND parent, int ignored);
    auto show = reinterpret_cast<SettingsDialogProc>(GetProcAddress(m_module, "SettingsDialog"));
    if (show != nullptr) show(parent, ignored);
  });
  // The release comes after GuardedCall, so the module is released even when the call failed; the
  // export's result is not used.
  kvx::loader::ReleaseModule(m_module, m_loadedHere);
}

// The temporary is destroyed at the end of this statement, and its destructor calls ReleaseModule
// once more.
void OpenSettingsDialog(HWND owner) { SettingsLibrary().ShowSettingsDialog(owner, 0); }
