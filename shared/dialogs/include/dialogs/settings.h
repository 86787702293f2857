// The binding of the settings module: found by the registry value
// "WENCFG.DLL", loaded for one call of its export "SettingsDialog" and
// released again. What cannot be had is told under the caption
// "Ошибка настроек".
#pragma once

#include "framework/framework.h"
#include "loader/RegisteredModule.h"

class SettingsLibrary {
 public:
  // The settings module by the registry value (empty: "WENCFG.DLL"); null,
  // after telling the user, when it cannot be had.
  HMODULE Load(CString valueName);
  // Shows the settings module's dialog over the parent; the second argument
  // is handed on, and the module does not read it.
  void ShowSettingsDialog(HWND parent, int ignored);

  SettingsLibrary() = default;
  SettingsLibrary(const SettingsLibrary&) = delete;
  SettingsLibrary& operator=(const SettingsLibrary&) = delete;
  ~SettingsLibrary() { kvx::loader::ReleaseModule(m_module, m_loadedHere); }

 private:
  HMODULE m_module = nullptr;
  bool m_loadedHere = false;
};

// The settings dialog over the owner window.
void OpenSettingsDialog(HWND owner);
