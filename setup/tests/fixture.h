// A sandbox root as the setup finds it on a user's machine: the host has run
// once (its settings folder and the profile "Default"), an installer wrote the
// host's folder and the product folder into the machine hive, and the product
// folder holds the read-only databases and the template.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "harlen.h"
#include "log/FxLogger.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "test_root.h"
#include <cstring>

namespace harlentest {

namespace fs = std::filesystem;
using kvx::test::TestRoot;

constexpr const char* kHost = "ZWCAD 2011";
constexpr const char* kProfiles = "Software\\RUDodo\\ZWCAD 2011\\Profiles";
constexpr const char* kDefaultConfig = "Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default\\Config";

// A small SQLite database with a table of that name over a few pages.
inline void MakeDatabase(const std::string& path, const std::string& table) {
  fs::create_directories(fs::path(path).parent_path());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "create table " + table + "(x); insert into " + table + " values (zeroblob(3000)), (zeroblob(3000));";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// The whole of a base as text: its schema, then the rows of each of its own
// tables (not those a virtual table keeps for itself), as stored; the
// entries named in `leftOut`, and what is of a table named there, left out.
inline std::string WholeBase(const std::string& path, const std::vector<std::string>& leftOut = {}) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return "<no base>";
  }
  std::string text;
  auto rows = [&](const std::string& sql, bool names) {
    std::vector<std::string> found;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) text += "<" + sql + ">\n";
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* value = sqlite3_column_text(statement, i);
        row += (i ? "|" : "") + (value ? std::string(reinterpret_cast<const char*>(value)) : "<null>");
      }
      if (names)
        found.push_back(row);
      else
        text += row + "\n";
    }
    sqlite3_finalize(statement);
    return found;
  };
  std::string skipped = "''";
  for (const std::string& name : leftOut) skipped += ", '" + name + "'";
  rows("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT IN (" + skipped + ") AND tbl_name NOT IN (" +
           skipped + ") ORDER BY type, name",
       false);
  for (const std::string& table : rows("SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                                       "AND name NOT IN ('sqlite_schema', " + skipped + ") ORDER BY name",
                                       true)) {
    text += table + ":\n";
    rows("SELECT * FROM \"" + table + "\"", false);
  }
  sqlite3_close(db);
  return text;
}

class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    product = root.Path() + "/Product/";
    hostFolder = root.Path() + "/Programs/ZWCAD 2011/";
    for (const char* db : {"gbases", "arm", "user"}) MakeDatabase(product + "DataRO/" + db + ".db", std::string(db) + "_rows");
    TestRoot::WriteFile(product + "DrawSpace/Template/kvxspds.dwt", "template");
    // The setup takes a product folder only with its program and the modules it lists.
    for (const char* file : {"bin/harlen", "lib/libbelvik.so", "lib/libquorin.so"})
      TestRoot::WriteFile(product + file, "");
    fs::create_directories(hostFolder + "Template");
    fs::create_directories(root.Path() + "/AppData/RUDodo/ZWCAD 2011");
    fs::create_directories(root.Path() + "/Documents/Kalvex DIVO");
    FxSettings settings;
    settings.SetString(FxSettings::kMakerKey, "rootfolder", product.c_str(), true);
    settings.SetString("Software\\RUDodo\\ZWCAD 2011\\", "Location", hostFolder.c_str(), true);
    settings.SetString(kProfiles, "", "Default", false);
    settings.SetString(kDefaultConfig, "SRCHPATH", "C:\\Support", false);
    kvx::SetUiDriver(&driver);
  }
  void TearDown() override { kvx::SetUiDriver(nullptr); }

  // A setup log in the documents' log folder.
  FxLogger& Log() {
    if (log.m_strFile.IsEmpty()) log.Open(LogPath().c_str(), kHost);
    return log;
  }
  std::string LogPath() const { return root.Path() + "/Documents/Kalvex DIVO/HRLOG.txt"; }
  std::string LogText() const { return TestRoot::ReadFile(LogPath()); }
  std::string Record() const { return TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO/install.log"); }
  std::string AutoLoadPath() const { return root.Path() + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app"; }
  std::string ModuleLine(const char* library) const { return product + "lib/lib" + library + ".so"; }
  std::string Source(const char* db) const { return TestRoot::ReadFile(product + "DataRO/" + db + ".db"); }

  // How often the user's hive was saved so far: every save moves the
  // generation counter at the start of "<hive>.lock" on by two.
  uint64_t UserHiveSaves() const {
    const std::string lock = TestRoot::ReadFile(root.UserHive() + ".lock");
    uint64_t counter = 0;
    if (lock.size() >= sizeof counter) std::memcpy(&counter, lock.data(), sizeof counter);
    return counter / 2;
  }

  // A path in the root as the setup records it: named from the root, so that
  // a copy of the root works on its own files.
  std::string Recorded(const std::string& path) const {
    const std::string prefix = root.Path() + "/";
    return path.compare(0, prefix.size(), prefix) == 0 ? "%KALVEX_ROOT%\\" + path.substr(prefix.size()) : path;
  }

  static CString UserString(const CString& key, const char* name) {
    return FxSettings().GetString(key, name, "<missing>", false);
  }
  static DWORD UserDword(const CString& key, const char* name) {
    DWORD value = 0xFFFFFFFF;
    FxRegistry().GetDword(key, name, value, false);
    return value;
  }

  TSetupOptions Options(const char* profile = "UserVIDU", const char* copyFrom = "Default") const {
    TSetupOptions options;
    options.m_target = kHost;
    options.SetProfile(profile);
    options.SetCopyFrom(copyFrom);
    options.SetMainDatabaseFolder((root.Path() + "/Bases").c_str());
    options.SetUserDatabaseFolder((root.Path() + "/Bases").c_str());
    return options;
  }

  TestRoot root;
  std::string product;
  std::string hostFolder;
  kvx::ScriptedUiDriver driver;
  FxLogger log;
};

// Whether the texts stand in the text in this order.
inline bool InOrder(const std::string& text, std::initializer_list<std::string> parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    size_t found = text.find(part, at);
    if (found == std::string::npos) {
      ADD_FAILURE() << "missing after position " << at << ": " << part;
      return false;
    }
    at = found + part.size();
  }
  return true;
}

}  // namespace harlentest
