// The libraries behind the catalog commands, all found through their
// registry value under "Software\DORVEK Software\KVX\modz11\" by the shared
// loader: the catalog database library ("ORVDB"), which reads a command row
// into a definition, and the module that a row names by its module key.
// Both are kept loaded while this module is: every object placed calls the
// explorer's dialogs more than once, and each of them the catalog database
// library. A changed registry value loads the library it names then.
#pragma once

#include <functional>
#include <string>

#include "catalog/CmdPattern.h"
#include "framework/framework.h"
#include "loader/RegisteredModule.h"

namespace kvx {
namespace belvik {

// A catalog command's failure: the box (warning icon, caption "Ошибка
// приложения" unless another is given) tells the user, and the host learns
// with the same text that the running command failed, so that a script's
// line fails as for a command that throws.
void TellFailure(HWND owner, const CString& text, const char* caption = "Ошибка приложения");

// Fills the definition from the command table "c000" of the database of
// `databaseKey` ("GBASES", "USDB" or "ARM"): the row named `name` (its first
// or second name), or for an empty name the row of the definition's object
// identifier. False, the definition unchanged and the user and the host
// told, when the catalog database library cannot be had, lacks
// "GetCommandDefine", or no row matches. The names and the subtype stay as
// they were. When no row matches, `whyMissing` (when given) may say why in
// the user's words, which are told instead of the library's.
bool LoadCommandDefinition(CString databaseKey, CString name, TCmdDefinition* definition,
                           const std::function<std::string()>& whyMissing = nullptr);
// Whether the base of the key holds the catalog object: 1 it does, 0 it does
// not, -1 unknown (the library or the base could not be read).
int CatalogHoldsObject(const char* databaseKey, DWORD objectId);

// What the user is told when a command row's module cannot be had; the
// failures of the loader's steps write their failure points' entries (10
// the settings accessor, 11 reading the path, 12 loading the module).
class CommandModuleReports : public kvx::loader::LoadReports {
 public:
  CommandModuleReports(HWND owner, CString moduleKey) : m_owner(owner), m_key(moduleKey) {}
  void SetOwner(HWND owner) { m_owner = owner; }
  // Point 10: "Ошибка подготовки параметров библиотеки. Подготовка загрузки модуля".
  void SettingsUnavailable() const override;
  // "Не найден параметр в реестре для загрузки : <module key>".
  void NotConfigured(int reason) const override;
  // Point 11: the exception's report, then the "#3" box of the registry.
  void ReadFailed(CException* e) const override;
  // "Ошибка загрузки библиотеки <path>".
  void LoadFailed(const CString& path, DWORD error) const override;
  // Point 12: the exception's report, then "Ошибка загрузки библиотеки".
  void LoadRaised(CException* e) const override;

 private:
  HWND m_owner;
  CString m_key;
};

struct KeptCommandModule;

// Gives back every command row's module kept so far; the catalog module's
// unload calls it.
void ReleaseCommandModules();

// The module a command row names by its module key, for one call; the
// library itself stays loaded for the next command (see above).
class CommandModule {
 public:
  explicit CommandModule(const CString& moduleKey) : m_key(moduleKey) {}

  // The module whose path the registry value holds; null after telling the
  // user why it cannot be had. The boxes belong to the host's main window.
  HMODULE Load();
  template <class Fn>
  Fn Export(const char* name) const {
    return m_kept != nullptr ? reinterpret_cast<Fn>(ExportAddress(name)) : nullptr;
  }

 private:
  FARPROC ExportAddress(const char* name) const;

  CString m_key;
  KeptCommandModule* m_kept = nullptr;
};

}  // namespace belvik
}  // namespace kvx
