// A catalog for the catalog commands' tests: copies of the built databases
// in "<root>/Data" with rows of every command type added, named in the
// registry of the root together with the catalog database library and the
// tests' command modules ("RNM.DLL" and "WENCFG.DLL" the tests' explorer,
// "OBJIN.DLL" the tests' import dialogs). KALVEX_ROOT must name the root.
#pragma once

#include <filesystem>
#include <string>

#include "registry/FxSettings.h"
#include "data/testing.h"

namespace kvx {
namespace belviktest {

// Rows of the base of settings and symbols beside its seeded ones (kxExplorer
// type 3, kxImport 5, kxFormat 4, kxSettings, kxHelp and kxAbout 0, obj200 4 ...).
constexpr const char* kTestCommandRows = R"(
  INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES
    (900, 'obj6', 'obj6', 'RNM.DLL', 6, 'ObjectCreate', 'объект 6', 4),
    (901, 'tParamBase', 'tParamBase', 'RNM.DLL', 268435455, 'FormatCreate', 'объект 0x0FFFFFFF', 4),
    (902, 'tGlobalScale', 'tGlobalScale', 'RNM.DLL', 0, 'GlobalScale', 'значение', 1),
    (903, 'tScale', 'tScale', 'RNM.DLL', 0, 'Scale', 'значение', 2),
    (904, 'tReserved', 'tReserved', 'RNM.DLL', 0, 'ExploreDialog', 'резерв', 1000),
    (905, 'tRegen', 'tRegen', '', 0, 'REGEN', 'команда хоста', 1001),
    (906, 'tLoop', 'tLoop', '', 0, 'kxCom tLoop', 'команда, что шлёт себя', 1001),
    (907, 'tOdd', 'tOdd', 'RNM.DLL', 0, 'ExploreDialog', 'неизвестный тип', 7),
    (908, 'tChain', 'tChain', 'RNM.DLL', 908, 'ExploreDialog', 'выбор, что ведёт к себе', 3),
    (909, 'tWrongForm', 'tWrongForm', 'OBJIN.DLL', 0, 'SImport', 'запись как выбор', 0),
    (910, 'tNotListed', 'tNotListed', 'RNM.DLL', 0, 'ModuleFreeGeoBlock', 'не экспорт команды', 4),
    (911, 'tNoKey', 'tNoKey', '', 0, 'ExploreDialog', 'без модуля', 3),
    (912, 'tNoValue', 'tNoValue', 'NOSUCH.DLL', 0, 'ExploreDialog', 'модуль без значения', 3),
    (913, 'tMissing', 'tMissing', 'OBJIN.DLL', 0, 'ExploreDialog', 'нет экспорта', 3),
    (914, 'tSetVar', 'tSetVar', '', 0, 'SETVAR' || char(10) || 'DIMSCALE' || char(10) || '3.5', 'строки по очереди',
     1001),
    (915, 'tLoopAsk', 'tLoopAsk', '', 0, 'kxCom' || char(10) || 'tLoopAsk', 'шлёт себя и ответ на вопрос', 1001),
    (916, 'tFan2', 'tFan2', '', 0, 'kxCom tFan2' || char(10) || 'kxCom tFan2', 'шлёт себя дважды', 1001),
    (917, 'tGone', 'tGone', 'GONE.DLL', 0, 'ObjectCreate', 'модуля нет на месте', 4),
    (918, 'tGoneSelect', 'tGoneSelect', 'GONE.DLL', 0, 'ExploreDialog', 'модуля выбора нет на месте', 3),
    (919, 'tSendMissing', 'tSendMissing', '', 0, 'kxCom tMissing', 'шлёт строку, что не выполняется', 1001),
    (920, 'tSendUnknown', 'tSendUnknown', '', 0, 'NOSUCHCMD', 'шлёт неизвестную команду', 1001);
)";

// The user base's row of its object 6 beside its seeded kxUserImport (object 0x0FFFFFFF, type 5),
// and the object itself.
constexpr const char* kTestUserRows = R"(
  INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES
    (2, 'uobj6', 'uobj6', 'RNM.DLL', 6, 'ObjectCreate', 'объект 6 базы пользователя', 4);
  INSERT INTO a210 (a0, a1) VALUES (6, 'объект 6 базы пользователя');
)";

// The object of obj6, which an edit of a placed object 6 finds in the
// catalog, and 777, an object that no command row names.
constexpr const char* kTestObjects = R"(
  INSERT INTO a210 (a0, a1) VALUES (6, 'объект 6'), (777, 'объект без строки команды');
)";

inline void PrepareCatalog(const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path data = fs::path(root) / "Data";
  fs::create_directories(data);
  FxSettings settings;
  for (const char* base : {"gbases:GBASES", "arm:ARM", "user:USDB"}) {
    const std::string file = std::string(base).substr(0, std::string(base).find(':'));
    const std::string key = std::string(base).substr(file.size() + 1);
    const fs::path copy = data / (file + ".db");
    fs::copy_file(fs::path(KVX_DATA_DIR) / (file + ".db"), copy, fs::copy_options::overwrite_existing);
    settings.SetString(FxSettings::kModuleKey, key.c_str(), copy.string().c_str(), false);
  }
  kvx::testing::RunScript((data / "gbases.db").string(), kTestCommandRows);
  kvx::testing::RunScript((data / "user.db").string(), kTestUserRows);
  kvx::testing::RunScript((data / "arm.db").string(), kTestObjects);
  settings.SetString(FxSettings::kModuleKey, "ORVDB", KVX_ORVANA_LIBRARY, false);
  settings.SetString(FxSettings::kModuleKey, "RNM.DLL", KVX_TEST_EXPLORER, false);
  settings.SetString(FxSettings::kModuleKey, "WENCFG.DLL", KVX_TEST_EXPLORER, false);
  settings.SetString(FxSettings::kModuleKey, "OBJIN.DLL", KVX_TEST_IMPORT, false);
  settings.SetString(FxSettings::kModuleKey, "GONE.DLL", (data / "gone.so").string().c_str(), false);
}

}  // namespace belviktest
}  // namespace kvx
