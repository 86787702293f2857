#include "loader/RegisteredModule.h"

#include <memory>

#include "registry/FxSettings.h"
#include "win/path.h"
#include "win/stores.h"
#include "win/runas/trusted.h"

namespace kvx {
namespace loader {

namespace {

const char kAppError[] = "Ошибка приложения";

void Exclaim(const char* text, const char* caption = kAppError) {
  MessageBox(nullptr, text, caption, MB_ICONEXCLAMATION);
}

const LoadReports& SharedReports() {
  static const LoadReports reports;
  return reports;
}

// A library the run needed that could not be had fails the command that
// asked for it and the run (win/stores.h), whatever the boxes said.
void Unavailable(const char* valueName, const std::string& why) {
  kvx::NoteModuleFailure(std::string(valueName) + ": " + why);
}

// The path under the value, or the reason there is none (see NotConfigured);
// 3 after ReadFailed has told the user.
int ReadPath(FxSettings& settings, const char* valueName, const LoadReports& reports, CString& path) {
  try {
    if (reports.TellsEmptyValueApart() && settings.GetModulePathSize(valueName) == 0) return 1;
    return settings.GetModulePath(valueName, path) ? 0 : 2;
  } catch (CException* e) {
    reports.ReadFailed(e);
  } catch (...) {
    reports.ReadFailed(nullptr);
  }
  return 3;
}

}  // namespace

void LoadReports::Report(CException* e) {
  if (e == nullptr) return;
  e->ReportError();
  e->Delete();
}

void LoadReports::SettingsUnavailable() const {
  Exclaim("Ошибка подготовки параметров библиотеки. Подготовка загрузки модуля", "Системная ошибка приложения");
}

void LoadReports::NotConfigured(int reason) const {
  Exclaim(kvx::Format("Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - "
                      "конфигурация библиотек. #%d",
                      reason)
              .c_str());
}

void LoadReports::ReadFailed(CException* e) const {
  Report(e);
  NotConfigured(3);
}

void LoadReports::LoadFailed(const CString&, DWORD) const {}

CString LoadFailureReason(const CString& path) {
  std::string why = kvx::GetModuleErrorText();
  // The loader's words name the file the message names already.
  const std::string named = kvx::ToNativePath(path.str()) + ": ";
  if (why.compare(0, named.size(), named) == 0) why.erase(0, named.size());
  return CString(why.empty() ? std::string("the system gave no reason") : why);
}

void LoadReports::Refused(const std::string& why) const {
  Exclaim(("Библиотека не загружена: " + why).c_str());
}

void LoadReports::LoadRaised(CException* e) const {
  Report(e);
  Exclaim("Ошибка загрузки библиотеки");
}

namespace {

// The library the value names: the one of that path already loaded (without
// a reference, unless `ownReference`), else a new load.
HMODULE Acquire(const char* valueName, bool ownReference, const LoadReports& reports, bool& loadedHere,
                CString& path) {
  loadedHere = false;
  std::unique_ptr<FxSettings> settings;
  try {
    settings = std::make_unique<FxSettings>();
  } catch (CException* e) {
    e->Delete();
    reports.SettingsUnavailable();
    Unavailable(valueName, "the settings could not be read");
    return nullptr;
  } catch (...) {
    reports.SettingsUnavailable();
    Unavailable(valueName, "the settings could not be read");
    return nullptr;
  }
  const int reason = ReadPath(*settings, valueName, reports, path);
  settings.reset();
  if (reason != 0) {
    if (reason != 3) reports.NotConfigured(reason);
    Unavailable(valueName, reason == 3 ? "its registry value could not be read"
                                       : "the registry names no library (#" + std::to_string(reason) + ")");
    return nullptr;
  }
  // The hives are links of the library's chain as its file is.
  std::string refusal;
  if (!HivesTrusted(&refusal)) {
    reports.Refused(refusal);
    Unavailable(valueName, refusal);
    return nullptr;
  }
  HMODULE module = nullptr;
  CException* raised = nullptr;
  try {
    module = ownReference ? nullptr : GetModuleHandleA(path);
    if (module == nullptr) {
      module = LoadLibraryA(path);
      loadedHere = module != nullptr;
      if (module == nullptr) {
        const DWORD code = GetLastError();
        if (code == ERROR_ACCESS_DENIED) reports.Refused(GetModuleErrorText());
        reports.LoadFailed(path, code);
        Unavailable(valueName, code == ERROR_ACCESS_DENIED ? GetModuleErrorText()
                                                           : kvx::ToNativePath(path.str()) + ": " +
                                                                 LoadFailureReason(path).str());
      }
    }
    return module;
  } catch (CException* e) {
    raised = e;
  } catch (...) {
  }
  ReleaseModule(module, loadedHere);
  reports.LoadRaised(raised);
  Unavailable(valueName, "its loading raised an exception");
  return nullptr;
}

}  // namespace

HMODULE LoadModuleByRegistryValue(const char* valueName, bool& loadedHere, const LoadReports& reports) {
  CString path;
  return Acquire(valueName, false, reports, loadedHere, path);
}

HMODULE LoadOwnReference(const char* valueName, const LoadReports& reports, CString& path) {
  bool loadedHere = false;
  return Acquire(valueName, true, reports, loadedHere, path);
}

HMODULE LoadModuleByRegistryValue(const char* valueName, bool& loadedHere) {
  return LoadModuleByRegistryValue(valueName, loadedHere, SharedReports());
}

void ReleaseModule(HMODULE& module, bool& loadedHere) {
  if (module != nullptr && loadedHere) FreeLibrary(module);
  module = nullptr;
  loadedHere = false;
}

void TellMissingExport(const char* valueName, const char* exportName) {
  CString path;
  kvx::GuardedCall([&] { FxSettings().GetModulePath(valueName, path); });
  Exclaim(kvx::Format("В библиотеке <%s> нет функции \"%s\". См. <Проблемы установки> - конфигурация библиотек.",
                      path.GetString(), exportName)
              .c_str());
}

template <class Holder>
HeldModule<Holder>::HeldModule(const char* valueName, const LoadReports* reports)
    : m_valueName(valueName), m_reports(reports != nullptr ? reports : &SharedReports()) {}

template class HeldModule<RegisteredModule>;
template class HeldModule<KeptModule>;

HMODULE RegisteredModule::Load() {
  Release();
  m_module = LoadModuleByRegistryValue(m_valueName, m_loadedHere, *m_reports);
  return m_module;
}

HMODULE KeptModule::Load() {
  if (m_module != nullptr) {
    // The value is read on every use (the registry keeps it parsed, so this
    // costs no system call): while it names the kept library, that answers.
    // A value that cannot be read is told by the fresh load below.
    CString path;
    bool same = false;
    try {
      same = FxSettings().GetModulePath(m_valueName, path) && path == m_path;
    } catch (CException* e) {
      e->Delete();
    } catch (...) {
    }
    if (same) return m_module;
    Release();
  }
  m_module = LoadOwnReference(m_valueName, *m_reports, m_path);
  return m_module;
}

void KeptModule::Release() {
  bool loadedHere = m_module != nullptr;
  ReleaseModule(m_module, loadedHere);
  m_path.Empty();
}

}  // namespace loader
}  // namespace kvx
