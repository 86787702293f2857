#include "objects/CommandModules.h"

#include <map>
#include <memory>
#include <string>

#include "geospace/HostServices.h"
#include "host/host.h"
#include "objects/CommandLog.h"
#include "win/errors.h"

namespace kvx {
namespace belvik {

namespace {

// The catalog database library's reader of command rows.
typedef bool (*GetCommandDefineFn)(CString databaseKey, CString name, int objectId, ICmdPattern** definition);

constexpr const char* kNoLibrary = "Не удалось загрузить библиотеку для определения команды";
constexpr const char* kNoRow = "Не удалось загрузить функции для определения команды";

void TellSettingsUnavailable() {
  TellFailure(nullptr, "Ошибка подготовки параметров библиотеки. Подготовка загрузки модуля",
              "Системная ошибка приложения");
}

// The loader's shared words, and the library named when it does not load:
// without it every catalog command would end in silence.
class CatalogLibraryReports : public kvx::loader::LoadReports {
 public:
  void LoadFailed(const CString& path, DWORD) const override {
    TellFailure(nullptr, CString("Ошибка загрузки библиотеки ") + path + " (" + kvx::loader::LoadFailureReason(path) + ")");
  }
};

// Kept while the catalog module is loaded: every catalog command reads its
// row, and the dialog libraries it starts then find Orvana loaded.
kvx::loader::KeptModule& CatalogLibrary() {
  static const CatalogLibraryReports reports;
  static kvx::loader::KeptModule library("ORVDB", &reports);
  return library;
}

}  // namespace

void TellFailure(HWND owner, const CString& text, const char* caption) {
  MessageBox(owner, text, caption, MB_ICONWARNING);
  kvx::host::FailCommand(text);
}

bool LoadCommandDefinition(CString databaseKey, CString name, TCmdDefinition* definition,
                           const std::function<std::string()>& whyMissing) {
  if (definition == nullptr) return false;
  bool read = false;
  // What kept the row from being read, as the host learns it; the user has
  // been told (by the loader's words when the library cannot be had).
  std::string failure = kNoLibrary;
  kvx::GuardedCall<ZcRxFatalError>([&] {
    kvx::loader::KeptModule& library = CatalogLibrary();
    if (library.Load() == nullptr) return;
    auto getCommandDefine = library.Export<GetCommandDefineFn>("GetCommandDefine");
    if (getCommandDefine == nullptr) {
      AfxMessageBox(kNoLibrary);
      return;
    }
    failure = kNoRow;
    auto found = std::make_unique<TCmdDefinition>();
    found->SetObjectId(definition->GetObjectId());
    found->SetName(name);
    ICmdPattern* pattern = found.get();
    read = getCommandDefine(databaseKey, name, static_cast<int>(definition->GetObjectId()), &pattern);
    if (read) {
      definition->CopyFrom(found.get());
      return;
    }
    if (whyMissing) {
      const std::string why = whyMissing();
      if (!why.empty()) failure = why;
    }
    AfxMessageBox(failure.c_str());
  });
  if (!read) kvx::host::FailCommand(failure.c_str());
  return read;
}

void CommandModuleReports::SettingsUnavailable() const {
  LogFailure(10, GetLastError());
  TellSettingsUnavailable();
}

void CommandModuleReports::NotConfigured(int) const {
  TellFailure(m_owner, CString("Не найден параметр в реестре для загрузки : ") + m_key);
}

void CommandModuleReports::ReadFailed(CException* e) const {
  LogFailure(11, GetLastError());
  Report(e);
  TellFailure(m_owner,
       "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - конфигурация библиотек. #3");
}

void CommandModuleReports::LoadFailed(const CString& path, DWORD) const {
  TellFailure(m_owner, CString("Ошибка загрузки библиотеки ") + path + " (" + kvx::loader::LoadFailureReason(path) + ")");
}

void CommandModuleReports::LoadRaised(CException* e) const {
  LogFailure(12, GetLastError());
  Report(e);
  TellFailure(m_owner, "Ошибка загрузки библиотеки");
}

struct KeptCommandModule {
  explicit KeptCommandModule(const CString& key) : reports(nullptr, key), module(key, &reports) {}
  CommandModuleReports reports;
  kvx::loader::KeptModule module;
};

namespace {

// The command rows' modules by module key, held while the catalog module is loaded.
std::map<std::string, std::unique_ptr<KeptCommandModule>>& KeptModules() {
  static std::map<std::string, std::unique_ptr<KeptCommandModule>> modules;
  return modules;
}

KeptCommandModule& KeptByKey(const CString& key) {
  std::unique_ptr<KeptCommandModule>& kept = KeptModules()[key.GetString()];
  if (!kept) kept = std::make_unique<KeptCommandModule>(key);
  return *kept;
}

}  // namespace

void ReleaseCommandModules() { KeptModules().clear(); }

HMODULE CommandModule::Load() {
  m_kept = nullptr;
  HWND owner = nullptr;
  if (!AtFailurePoint(10, [&] { owner = GEOSPACE::FxApplicationService().GetMainWindow(); })) {
    TellSettingsUnavailable();
    return nullptr;
  }
  KeptCommandModule& kept = KeptByKey(m_key);
  kept.reports.SetOwner(owner);
  HMODULE module = kept.module.Load();
  if (module != nullptr) m_kept = &kept;
  return module;
}

FARPROC CommandModule::ExportAddress(const char* name) const {
  return m_kept != nullptr ? m_kept->module.Export<FARPROC>(name) : nullptr;
}

int CatalogHoldsObject(const char* databaseKey, DWORD objectId) {
  int held = -1;
  kvx::GuardedCall<ZcRxFatalError>([&] {
    kvx::loader::KeptModule& library = CatalogLibrary();
    if (library.Load() == nullptr) return;
    auto holds = library.Export<int (*)(CString, int)>("ObjectInCatalog");
    if (holds != nullptr) held = holds(databaseKey, static_cast<int>(objectId));
  });
  return held;
}

}  // namespace belvik
}  // namespace kvx
