// The installation's steps one by one: registry configuration, databases,
// autoload list and host profile.
#include <sys/stat.h>

#include <functional>
#include <map>
#include <tuple>

#include "data/testing.h"
#include "fixture.h"
#include "win/path.h"

namespace harlentest {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST(HarlenNames, LibrariesNamedTheWindowsWayAreFilesOfTheProductsLibFolder) {
  EXPECT_EQ(harlen::ModuleFileName("Orvana.dll"), "lib/liborvana.so");
  EXPECT_EQ(harlen::ModuleFileName("Belvik.DLL"), "lib/libbelvik.so");
  EXPECT_EQ(harlen::AutoLoadLine("C:\\Prod\\", "Belvik.dll"), "C:/Prod/lib/libbelvik.so");
  EXPECT_EQ(harlen::AutoLoadLine("/opt/kalvex/", "Quorin.dll"), "/opt/kalvex/lib/libquorin.so");
}

using RegisterModulesTest = SetupTest;

TEST_F(RegisterModulesTest, WritesModulePathsAndDefaultsAndSaysWhatWasThereBefore) {
  FxRegistry().SetDword(FxSettings::kMakerKey, "MenuIns", 1, false);
  ASSERT_EQ(harlen::RegisterModules(Log()), 0u);
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ORVDB"), CString(product + "lib/liborvana.so"));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ID"), CString(product + "Info\\gost.chm"));
  EXPECT_EQ(UserDword(FxSettings::kMakerKey, "MenuIns"), 0u);
  // Every default where none was set.
  const struct {
    const char* name;
    const char* text;  // null: a DWORD
    DWORD number;
  } defaults[] = {{"Dsc", "1", 0},         {"DDIMSCALE", "1.000", 0}, {"Scl", "1.000", 0},
                  {"SymScl", "1.000", 0},  {"DocUIFont", "GOST type B", 0},
                  {"ImlGroup", nullptr, 0}, {"InfObj", nullptr, 0},    {"InfoTime", nullptr, 10},
                  {"InfView", nullptr, 1},  {"InfSym", nullptr, 1},    {"LstState", nullptr, 0},
                  {"SclPres", nullptr, 4},  {"Roundz", nullptr, 4},    {"RoundzLevel", nullptr, 4},
                  {"SzDscale", nullptr, 0}};
  for (const auto& value : defaults) {
    SCOPED_TRACE(value.name);
    if (value.text != nullptr)
      EXPECT_EQ(UserString(FxSettings::kParamsKey, value.name), value.text);
    else
      EXPECT_EQ(UserDword(FxSettings::kParamsKey, value.name), value.number);
  }
  std::string text = LogText();
  // The first row has a blank before the colon, the other nine none.
  EXPECT_THAT(text, HasSubstr("\r\nKVXC.DLL " + product + "lib/liboskern.so (СОЗДАН) : OK\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nWENCFG.DLL " + product + "lib/libwendra.so (СОЗДАН): OK\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nДобавление параметров программы : ОК (по умолчанию: Dsc, DDIMSCALE, Scl, SymScl, "
                              "DocUIFont, ImlGroup, InfObj, InfoTime, InfView, InfSym, LstState, SclPres, Roundz, "
                              "RoundzLevel, SzDscale; остальные оставлены как есть)"));

  ASSERT_EQ(harlen::RegisterModules(Log()), 0u);
  text = LogText();
  EXPECT_THAT(text, HasSubstr("\r\nKVXC.DLL " + product + "lib/liboskern.so (СОЗДАН РАНЕЕ) : OK\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nSYLDB " + product + "lib/libsylvor.so (СОЗДАН РАНЕЕ): OK\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nДобавление параметров программы : ОК (все значения оставлены как есть)"));
}

// The setup run again keeps what the user set in the settings, byte for
// byte; only a value missing, of another type or out of the range its
// readers take gets its default.
TEST_F(RegisterModulesTest, ARunAgainKeepsTheUsersSettingsAndMendsOnlyWhatIsMissingOrOutOfRange) {
  ASSERT_EQ(harlen::RegisterModules(Log()), 0u);
  FxRegistry registry;
  const char* const params = FxSettings::kParamsKey;
  const struct {
    const char* name;
    const char* text;  // what the user or a hand edit left; null: a DWORD, or (with `gone`) nothing
    DWORD number;
    bool kept;
    bool gone = false;
  } cases[] = {
      {"DDIMSCALE", "4", 0, true},          {"Scl", "0.4", 0, true},           {"SymScl", "1e39", 0, false},
      {"Dsc", "мой", 0, true},              {"DocUIFont", "", 0, false},       {"Roundz", nullptr, 2, true},
      {"RoundzLevel", nullptr, 10, false},  {"SzDscale", nullptr, 1, true},    {"InfView", nullptr, 2, false},
      {"InfoTime", nullptr, 30, true},      {"InfSym", "1", 0, false},         {"LstState", nullptr, 0, false, true},
      {"SclPres", nullptr, 7, true},        {"ImlGroup", "abc", 0, false},
  };
  for (const auto& c : cases) {
    if (c.gone)
      registry.DeleteValue(params, c.name);
    else if (c.text != nullptr)
      registry.SetString(params, c.name, c.text, false);
    else
      registry.SetDword(params, c.name, c.number, false);
  }
  std::map<std::string, harlen::RawValue> before;
  for (const auto& c : cases) before[c.name] = harlen::ReadRawValue(params, c.name);
  const harlen::RawValue untouched = harlen::ReadRawValue(params, "InfObj");
  ASSERT_EQ(harlen::RegisterModules(Log()), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const harlen::RawValue after = harlen::ReadRawValue(params, c.name);
    ASSERT_TRUE(after.present);
    if (c.kept) {
      EXPECT_EQ(after.type, before[c.name].type);
      EXPECT_TRUE(after.bytes == before[c.name].bytes);
    } else {
      EXPECT_FALSE(after.type == before[c.name].type && after.bytes == before[c.name].bytes);
    }
  }
  EXPECT_EQ(UserString(params, "SymScl"), "1.000");
  EXPECT_EQ(UserString(params, "DocUIFont"), "GOST type B");
  EXPECT_EQ(UserDword(params, "RoundzLevel"), 4u);
  EXPECT_EQ(UserDword(params, "InfView"), 1u);
  EXPECT_EQ(UserDword(params, "InfSym"), 1u);
  EXPECT_EQ(UserDword(params, "LstState"), 0u);
  EXPECT_EQ(UserDword(params, "ImlGroup"), 0u);
  EXPECT_TRUE(harlen::ReadRawValue(params, "InfObj").bytes == untouched.bytes);
  EXPECT_THAT(LogText(), HasSubstr("Добавление параметров программы : ОК (по умолчанию: SymScl, DocUIFont, ImlGroup, "
                                   "InfView, InfSym, LstState, RoundzLevel; остальные оставлены как есть)"));
}

TEST_F(RegisterModulesTest, KeysThatCannotBeWrittenAreLoggedAsErrorsAndTheStepFails) {
  Log();
  // The user's hive becomes read-only: every write is refused.
  ASSERT_EQ(chmod((root.Path() + "/registry").c_str(), 0555), 0);
  EXPECT_EQ(harlen::RegisterModules(Log()), 5u);
  std::string text = LogText();
  EXPECT_TRUE(InOrder(text, {"\r\n ! Добавление путей библиотек : ОШИБКА 5",
                             "\r\n ! Добавление параметров программы : ОШИБКА 5"}));
  EXPECT_EQ(text.find(": OK"), std::string::npos);
  EXPECT_EQ(text.find(": ОК"), std::string::npos);
}

using DatabasesTest = SetupTest;

TEST_F(DatabasesTest, CopiedOnceThenRegisteredAsTheyStand) {
  TSetupOptions options = Options();
  ASSERT_EQ(harlen::InstallDatabases(options, Log()), 0u);
  const std::string bases = root.Path() + "/Bases";
  EXPECT_EQ(TestRoot::ReadFile(bases + "/Data/arm.db"), Source("arm"));
  EXPECT_EQ(TestRoot::ReadFile(bases + "/UserData/user.db"), Source("user"));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), CString(Recorded(bases + "\\Data\\arm.db")));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), CString(Recorded(bases + "\\UserData\\user.db")));
  EXPECT_THAT(LogText(), HasSubstr("\r\nФайл " + bases + "\\Data\\gbases.db : создание - OK "));

  // What the user stored stays, tables of their own included: a second
  // installation only registers it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((bases + "/UserData/user.db").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "create table mine(y); insert into mine values ('my objects');", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const std::string mine = TestRoot::ReadFile(bases + "/UserData/user.db");
  ASSERT_EQ(harlen::InstallDatabases(options, Log()), 0u);
  EXPECT_EQ(TestRoot::ReadFile(bases + "/UserData/user.db"), mine);
  EXPECT_THAT(LogText(), HasSubstr("\r\n Регистрация файла " + bases + "\\UserData\\user.db : ОК "));
}

TEST_F(DatabasesTest, AFailedCopyLeavesNoEmptyFileForTheNextInstallationToRegister) {
  fs::remove(product + "DataRO/arm.db");
  EXPECT_EQ(harlen::InstallDatabases(Options(), Log()), 2u);
  const std::string target = root.Path() + "/Bases/Data/arm.db";
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), "<missing>");
  EXPECT_THAT(LogText(), HasSubstr("\r\nФайл " + root.Path() + "/Bases\\Data\\arm.db : ОШИБКА 2 "));
  // The others are in place; once the source is back the next run copies it.
  EXPECT_TRUE(fs::exists(root.Path() + "/Bases/UserData/user.db"));
  MakeDatabase(product + "DataRO/arm.db", "arm_rows");
  EXPECT_EQ(harlen::InstallDatabases(Options(), Log()), 0u);
  EXPECT_EQ(TestRoot::ReadFile(target), Source("arm"));
}

// Product files with set-id bits, as a product folder of another user's may
// hold them: no copy carries those bits, nor a write right the umask takes,
// whether it is made new or over the empty file a killed copy left; the
// other bits stay the source's, but for the main bases, which are 0644 where
// no group shares them.
TEST_F(DatabasesTest, CopiesNeverCarrySetIdBitsNorWritesTheUmaskTakes) {
  const std::string bases = root.Path() + "/Bases";
  fs::create_directories(bases + "/Data");
  TestRoot::WriteFile(bases + "/Data/arm.db", "");
  const struct {
    std::string source, copy;
    mode_t mode, copied;
  } cases[] = {{product + "DataRO/gbases.db", bases + "/Data/gbases.db", 06755, 0644},
               {product + "DataRO/arm.db", bases + "/Data/arm.db", 02664, 0644},
               {product + "DataRO/user.db", bases + "/UserData/user.db", 04640, 0640},
               {product + "DrawSpace/Template/kvxspds.dwt", hostFolder + "Template/KVXSPDS.dwt", 06775, 0755}};
  for (const auto& c : cases) ASSERT_EQ(chmod(c.source.c_str(), c.mode), 0) << c.source;
  const mode_t before = umask(022);
  const DWORD databases = harlen::InstallDatabases(Options(), Log());
  const DWORD copied = harlen::CopyTemplate(Log(), CString(hostFolder));
  umask(before);
  ASSERT_EQ(databases, 0u) << LogText();
  ASSERT_EQ(copied, 0u) << LogText();
  for (const auto& c : cases) {
    struct stat info;
    ASSERT_EQ(stat(c.copy.c_str(), &info), 0) << c.copy;
    EXPECT_EQ(info.st_mode & 07777, c.copied) << c.copy;
  }
}

// An installation killed while it copied leaves the target it reserved, empty:
// the next one copies over it instead of registering an empty database.
TEST_F(DatabasesTest, AnEmptyFileAKilledCopyLeftIsCopiedOver) {
  const std::string bases = root.Path() + "/Bases";
  fs::create_directories(bases + "/Data");
  TestRoot::WriteFile(bases + "/Data/gbases.db", "");
  ASSERT_EQ(harlen::InstallDatabases(Options(), Log()), 0u);
  EXPECT_EQ(TestRoot::ReadFile(bases + "/Data/gbases.db"), Source("gbases"));
  EXPECT_THAT(LogText(), HasSubstr("\r\nФайл " + bases + "\\Data\\gbases.db : создание - OK "));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "GBASES"), CString(Recorded(bases + "\\Data\\gbases.db")));
}

// Whatever stands where a database should be and is none stays as it is and
// is not registered: the installation is incomplete and says so.
TEST_F(DatabasesTest, AFileThatIsNoDatabaseIsNeitherRegisteredNorTouched) {
  const std::string bases = root.Path() + "/Bases";
  const std::string target = bases + "/Data/gbases.db";
  const std::string source = Source("gbases");
  const struct {
    const char* what;
    std::function<void()> make;
  } cases[] = {
      {"a link to nothing", [&] { fs::create_symlink(bases + "/gone.db", target); }},
      {"a text", [&] { TestRoot::WriteFile(target, "SQLite format 3, so to speak"); }},
      {"a truncated copy", [&] { TestRoot::WriteFile(target, source.substr(0, source.size() / 2)); }},
      {"a folder", [&] { fs::create_directories(target); }},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(target.c_str(), 0600), 0); }},
      {"another database", [&] { MakeDatabase(target, "other_rows"); }},
      {"a link to a base elsewhere",
       [&] {
         fs::copy_file(product + "DataRO/gbases.db", root.Path() + "/elsewhere.db",
                       fs::copy_options::overwrite_existing);
         fs::create_symlink(root.Path() + "/elsewhere.db", target);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_directories(bases + "/Data");
    c.make();
    const std::string before = fs::is_regular_file(target) ? TestRoot::ReadFile(target) : std::string();
    driver.ClearLog();
    EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "GBASES"), "<missing>");
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), CString(Recorded(bases + "\\Data\\arm.db")));
    EXPECT_THAT(LogText(), HasSubstr("\r\nФайл " + bases + "\\Data\\gbases.db : ОШИБКА "));
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_THAT(driver.Boxes()[0].text, HasSubstr("Настройки выполнены не полностью"));
    EXPECT_TRUE(fs::is_symlink(target) || fs::exists(target));
    if (fs::is_regular_file(target)) {
      EXPECT_EQ(TestRoot::ReadFile(target), before);
    }
    EXPECT_FALSE(fs::exists(root.Path() + "/elsewhere.db-journal"));
    fs::remove_all(target);
  }
}

// The product's copy of the user's base as this version makes it, and the
// parts of it a base of an older schema may lack.
constexpr const char* kTablesOfEveryVersion = R"(
  CREATE TABLE a210 (a0 INTEGER NOT NULL, a1 TEXT COLLATE NOCASE);
  CREATE TABLE a718 (ia INTEGER NOT NULL, ip INTEGER NOT NULL DEFAULT 0, a1 TEXT COLLATE NOCASE);
  CREATE UNIQUE INDEX a718_key ON a718 (ia);
)";
constexpr const char* kIndexOfObjects = "CREATE UNIQUE INDEX a210_key ON a210 (a0);";
constexpr const char* kMarks = R"(
  -- keys given
  CREATE TABLE a000 (
    kt INTEGER NOT NULL,  -- the table, 210 "objects", 718 groups
    kl INTEGER NOT NULL   -- the largest key (it ever gave)
  );
  CREATE UNIQUE INDEX a000_key ON a000 (kt);
)";
constexpr const char* kDesignation = "ALTER TABLE a210 ADD COLUMN a2 TEXT COLLATE NOCASE DEFAULT 'б/н' /* new */;";
constexpr const char* kPositions = R"(
  CREATE TABLE a210_position (n INTEGER NOT NULL);
  INSERT INTO a210_position (n) VALUES (1), (2), (3);
)";
constexpr const char* kSearch = R"(
  CREATE VIRTUAL TABLE a210_search USING fts5(a1, content='a210', content_rowid='a0', tokenize='trigram');
  CREATE TRIGGER a210_search_insert AFTER INSERT ON a210 BEGIN
    INSERT INTO a210_search (rowid, a1) VALUES (new.a0, new.a1);
  END;
  CREATE VIEW a210_named (a0, a1) AS SELECT a0, a1 FROM a210 WHERE a1 IS NOT NULL;
)";

// The rows of the tables, each in key order, its columns as the copy of
// the older schema had them.
std::string Held(const std::string& path) {
  std::string text;
  for (const char* read : {"a0, a1 FROM a210", "* FROM a718", "* FROM mine"})
    text += std::string(read) + ": " + kvx::testing::Rows(path, std::string("SELECT ") + read + " ORDER BY 1") + "\n";
  return text;
}

// A base of an older schema lacks what the product's copy adds: a table (with
// the rows the product's copy seeds it with), a column, an index, the
// search index over the base's own rows with its trigger and view. The
// setup adds it all in place and registers the base; every row the base
// held, its own table included, reads as it did; each addition is logged;
// a second run finds nothing to add and changes no byte.
TEST_F(DatabasesTest, ABaseOfAnOlderSchemaIsBroughtUpToTheProductsSchemaKeepingEveryRow) {
  const std::string copy = product + "DataRO/user.db", base = root.Path() + "/Bases/UserData/user.db";
  fs::remove(copy);
  kvx::testing::RunScript(copy, std::string(kTablesOfEveryVersion) + kIndexOfObjects + kMarks + kDesignation +
                                    kPositions + kSearch);
  const std::string rows = R"(
    INSERT INTO a718 (ia, ip, a1) VALUES (1, 0, 'Мои объекты'), (7, 1, 'Колонны');
    INSERT INTO a210 (a0, a1) VALUES (3, 'Колонна К-1'), (9, 'Балка Б-2');
    CREATE TABLE mine (note TEXT); INSERT INTO mine VALUES ('the user''s own');
  )";
  const struct {
    const char* what;
    std::string made;  // the older schema
    std::vector<std::string> added;
  } cases[] = {
      {"the table of keys given", std::string(kTablesOfEveryVersion) + kIndexOfObjects + kDesignation + kPositions + kSearch,
       {"добавлена таблица a000 (строк копии продукта: 0)", "добавлен индекс a000_key"}},
      {"a column and an index", std::string(kTablesOfEveryVersion) + kMarks + kPositions + kSearch,
       {"добавлен столбец a210.a2", "добавлен индекс a210_key"}},
      {"a table the copy seeds", std::string(kTablesOfEveryVersion) + kIndexOfObjects + kMarks + kDesignation + kSearch,
       {"добавлена таблица a210_position (строк копии продукта: 3)"}},
      {"the search index over the base's rows",
       std::string(kTablesOfEveryVersion) + kIndexOfObjects + kMarks + kDesignation + kPositions,
       {"добавлен индекс a210_search, построенный по строкам базы", "добавлен триггер a210_search_insert",
        "добавлено представление a210_named"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root.Path() + "/Bases");
    fs::create_directories(root.Path() + "/Bases/UserData");
    kvx::testing::RunScript(base, c.made + rows);
    const std::string before = Held(base);
    const size_t logged = LogText().size();
    ASSERT_EQ(harlen::InstallDatabases(Options(), Log()), 0u) << LogText().substr(logged);
    const std::string lines = LogText().substr(logged);
    for (const std::string& added : c.added)
      EXPECT_THAT(lines, HasSubstr("\r\nФайл " + root.Path() + "/Bases\\UserData\\user.db : обновление - " + added +
                                   "\r\n"));
    EXPECT_THAT(lines, HasSubstr(" Регистрация файла " + root.Path() + "/Bases\\UserData\\user.db : ОК "));
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), CString(Recorded(root.Path() + "/Bases\\UserData\\user.db")));

    // Read back whole: the schema is the copy's and the user's table; the
    // rows are the base's, the new column holds its default, the seeded
    // table the copy's rows, the search finds the base's own objects.
    EXPECT_EQ(kvx::testing::Rows(base, "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'a210_search_%' "
                                       "EXCEPT SELECT 'table', 'mine' ORDER BY 2"),
              kvx::testing::Rows(copy, "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'a210_search_%' "
                                       "ORDER BY 2"));
    EXPECT_EQ(Held(base), before);
    EXPECT_EQ(kvx::testing::Rows(base, "SELECT a0, a2 FROM a210 WHERE a2 = 'Б/Н' ORDER BY a0"), "3|б/н; 9|б/н");
    EXPECT_EQ(kvx::testing::Rows(base, "SELECT n FROM a210_position ORDER BY n"), "1; 2; 3");
    EXPECT_EQ(kvx::testing::Rows(base, "SELECT rowid FROM a210_search WHERE a210_search MATCH 'онн'"), "3");
    kvx::testing::RunScript(base, "INSERT INTO a210 (a0, a1) VALUES (12, 'Колонна К-2');");
    EXPECT_EQ(kvx::testing::Rows(base, "SELECT rowid FROM a210_search WHERE a210_search MATCH 'онн' ORDER BY 1"),
              "3; 12");
    EXPECT_EQ(kvx::testing::Rows(base, "SELECT a1 FROM a210_named ORDER BY a0"), "Колонна К-1; Балка Б-2; Колонна К-2");

    const std::string updated = TestRoot::ReadFile(base);
    const size_t again = LogText().size();
    ASSERT_EQ(harlen::InstallDatabases(Options(), Log()), 0u);
    EXPECT_THAT(LogText().substr(again), Not(HasSubstr("обновление")));
    EXPECT_EQ(TestRoot::ReadFile(base), updated);
  }
}

// A base of the first catalog schema, made before the short search index
// (a210_short, an index without content of its own that triggers keep from
// a view over the objects), is brought up to date like any older base: the
// index is built from the base's own rows, as its trigger would have built
// it, every row stays, and the objects added later are found too.
TEST_F(DatabasesTest, ABaseMadeBeforeTheShortSearchIndexGetsItBuiltFromItsRows) {
  const std::string copy = product + "DataRO/user.db", base = root.Path() + "/Bases/UserData/user.db";
  const std::string shortIndex = R"(
    CREATE VIEW a210_short_terms (a0, terms) AS SELECT a0, char(1) ||
      coalesce((SELECT group_concat(substr(a1, n, 1), char(1)) FROM a210_position WHERE n <= length(a1)), '') || char(1)
      FROM a210;
    CREATE VIRTUAL TABLE a210_short USING fts5(terms, content='', detail='none', columnsize=0, tokenize='trigram');
    CREATE TRIGGER a210_short_insert AFTER INSERT ON a210 BEGIN
      INSERT INTO a210_short (rowid, terms) SELECT a0, terms FROM a210_short_terms WHERE a0 = new.a0;
    END;
  )";
  fs::remove(copy);
  kvx::testing::RunScript(copy, std::string(kTablesOfEveryVersion) + kIndexOfObjects + kPositions + shortIndex);
  fs::create_directories(root.Path() + "/Bases/UserData");
  kvx::testing::RunScript(base, std::string(kTablesOfEveryVersion) + kIndexOfObjects + kPositions + R"(
    INSERT INTO a718 (ia, ip, a1) VALUES (1, 0, 'Мои объекты');
    INSERT INTO a210 (a0, a1) VALUES (3, 'Колонна К-1'), (9, 'Балка Б-2'), (14, NULL);
  )");
  const std::string rows = kvx::testing::Rows(base, "SELECT a0, a1 FROM a210 ORDER BY a0") + " / " +
                           kvx::testing::Rows(base, "SELECT * FROM a718 ORDER BY 1");
  const size_t logged = LogText().size();
  ASSERT_EQ(harlen::InstallDatabases(Options(), Log()), 0u) << LogText().substr(logged);
  EXPECT_THAT(LogText().substr(logged),
              HasSubstr("\r\nФайл " + root.Path() + "/Bases\\UserData\\user.db : обновление - добавлен индекс "
                        "a210_short, построенный по строкам базы (строк базы: 3)\r\n"));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), CString(Recorded(root.Path() + "/Bases\\UserData\\user.db")));
  EXPECT_EQ(kvx::testing::Rows(base, "SELECT a0, a1 FROM a210 ORDER BY a0") + " / " +
                kvx::testing::Rows(base, "SELECT * FROM a718 ORDER BY 1"),
            rows);
  // One character of the first three (the positions the copy seeds): "о"
  // in "Кол", "а" in "Бал"; the object added after the update is found too.
  auto found = [&](const char* character) {
    return kvx::testing::Rows(base, std::string("SELECT rowid FROM a210_short WHERE a210_short MATCH '\"' || char(1) || '") +
                                        character + "' || char(1) || '\"' ORDER BY 1");
  };
  EXPECT_EQ(found("о"), "3");
  EXPECT_EQ(found("а"), "9");
  kvx::testing::RunScript(base, "INSERT INTO a210 (a0, a1) VALUES (20, 'Рама Р-3');");
  EXPECT_EQ(found("а"), "9; 20");
  kvx::testing::RunScript(base, "INSERT INTO a210_short (a210_short, rank) VALUES ('integrity-check', 1);");
}

// What cannot be brought up to the product's schema without changing what
// the base holds is refused as a whole, and so is a base another program
// keeps storing into past the wait, and one whose statement runs past the
// bound of time, however few of SQLite's steps it takes (the bound lowered
// here): the base stays as it was, byte for byte, unregistered, and the log
// says why, naming the statement and the triggers of the base's it ran.
TEST_F(DatabasesTest, ABaseThatCannotBeBroughtUpToTheProductsSchemaStaysAsItWasAndIsNamed) {
  const std::string copy = product + "DataRO/user.db", base = root.Path() + "/Bases/UserData/user.db";
  // What takes a row standing twice out before the index of objects is made.
  const std::string kRepeatsOfObjects =
      "DELETE FROM \"a210\" WHERE rowid NOT IN (SELECT min(rowid) FROM \"a210\" GROUP BY \"a0\", \"a1\")";
  fs::remove(copy);
  kvx::testing::RunScript(copy, std::string(kTablesOfEveryVersion) + kIndexOfObjects + kMarks + kPositions);
  const struct {
    const char* what;
    std::string made;
    std::string why;
    DWORD code = 13;
    bool held = false;  // another program is storing into it all along
    const char* bound = nullptr;  // KALVEX_SETUP_STATEMENT_SECONDS
  } cases[] = {
      {"a table of the same name with other columns",
       std::string(kTablesOfEveryVersion) + kIndexOfObjects + kPositions +
           "CREATE TABLE a000 (x TEXT); INSERT INTO a000 VALUES ('mine');",
       "добавлен столбец a000.kt не удалось: Cannot add a NOT NULL column with default value NULL"},
      {"an object's key held by two objects where the copy keeps keys unique",
       std::string(kTablesOfEveryVersion) + kMarks + kPositions +
           "INSERT INTO a210 (a0, a1) VALUES (4, 'Колонна'), (4, 'Балка');",
       "добавлен индекс a210_key не удалось: UNIQUE constraint failed: a210.a0"},
      {"a table where the copy has an index",
       std::string(kTablesOfEveryVersion) + kIndexOfObjects + kPositions +
           "CREATE TABLE a000 (kt INTEGER NOT NULL, kl INTEGER NOT NULL); CREATE TABLE a000_key (k);",
       "a000_key в базе — таблица, а в копии продукта — индекс"},
      {"a trigger of the base's that never ends, on the rows the update takes",
       std::string(kTablesOfEveryVersion) + kMarks + kPositions +
           "INSERT INTO a210 (a0, a1) VALUES (4, 'Колонна'), (4, 'Колонна');"
           "CREATE TRIGGER forever BEFORE DELETE ON a210 BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS "
           "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END;",
       "добавлен индекс a210_key не удалось: оператор «" + kRepeatsOfObjects + "» шёл дольше 0.5 с процессорного "
       "времени (в нём выполнялись триггеры базы: forever таблицы a210); база оставлена как была",
       13, false, "0.5"},
      // About ten of SQLite's steps a row, each row a fifth of a second: no
      // bound on steps would end it before its 40 rows.
      {"a trigger of the base's that is slow on each row, in few steps",
       std::string(kTablesOfEveryVersion) + kMarks + kPositions +
           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40) "
           "INSERT INTO a210 (a0, a1) SELECT x, 'Колонна' FROM c UNION ALL SELECT x, 'Колонна' FROM c;"
           "CREATE TABLE lengths (n); CREATE TRIGGER slow BEFORE DELETE ON a210 BEGIN "
           "INSERT INTO lengths VALUES (length(replace(hex(zeroblob(8000000)), '00', 'ab'))); END;",
       "добавлен индекс a210_key не удалось: оператор «" + kRepeatsOfObjects + "» шёл дольше 0.5 с процессорного "
       "времени (в нём выполнялись триггеры базы: slow таблицы a210); база оставлена как была",
       13, false, "0.5"},
      // With no trigger, what ran long is the statement itself: named so,
      // and no trigger, view or index is blamed.
      {"the base's own rows past a bound lowered far",
       std::string(kTablesOfEveryVersion) + kMarks + kPositions +
           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) "
           "INSERT INTO a210 (a0, a1) SELECT x, 'Колонна' FROM c UNION ALL SELECT x, 'Колонна' FROM c;",
       "добавлен индекс a210_key не удалось: оператор «…» шёл дольше 0.01 с процессорного времени; база оставлена "
       "как была",
       13, false, "0.01"},
      {"a base another program is storing into", std::string(kTablesOfEveryVersion) + kIndexOfObjects + kPositions,
       "базу держит другая программа (программа проектирования этого или другого пользователя); повторите установку, "
       "когда та закончит работу с базой",
       33, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root.Path() + "/Bases");
    FxRegistry().DeleteKeyTree("Software\\DORVEK Software\\KVX", "modz11");
    fs::create_directories(root.Path() + "/Bases/UserData");
    kvx::testing::RunScript(base, c.made + "INSERT INTO a718 (ia, a1) VALUES (1, 'Мои объекты');");
    const std::string before = TestRoot::ReadFile(base);
    const size_t logged = LogText().size();
    sqlite3* holder = nullptr;
    if (c.held) {
      ASSERT_EQ(sqlite3_open(base.c_str(), &holder), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; DELETE FROM a718;", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    if (c.bound != nullptr) setenv("KALVEX_SETUP_STATEMENT_SECONDS", c.bound, 1);
    EXPECT_EQ(harlen::InstallDatabases(Options(), Log()), c.code);
    unsetenv("KALVEX_SETUP_STATEMENT_SECONDS");
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    const std::string shown = root.Path() + "/Bases\\UserData\\user.db";
    const std::string lines = LogText().substr(logged), refused = "\r\nФайл " + shown + " : не приведён к версии "
                                                                   "продукта, ничего не изменено: ";
    const size_t any = c.why.find("«…»");
    if (any == std::string::npos) {
      EXPECT_TRUE(InOrder(lines, {refused + c.why + "\r\n", "Файл " + shown + " : ОШИБКА " + std::to_string(c.code) +
                                                               " "}))
          << lines;
    } else {
      // Whichever statement the bound ended (the index's, or the one that
      // takes the repeats out first) is named, and no trigger.
      const size_t at = lines.find(refused + c.why.substr(0, any + 2)), end = lines.find("\r\n", at + 2);
      ASSERT_NE(at, std::string::npos) << lines;
      const std::string line = lines.substr(at, end - at + 2);
      EXPECT_THAT(line, ::testing::EndsWith(c.why.substr(any + 5) + "\r\n"));
      EXPECT_THAT(line, Not(HasSubstr("триггер")));
    }
    EXPECT_EQ(TestRoot::ReadFile(base), before);
    EXPECT_FALSE(fs::exists(base + "-journal"));
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "USDB"), "<missing>");
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), CString(Recorded(root.Path() + "/Bases\\Data\\arm.db")));
  }
}

// A base its user cannot write would fail every store of theirs ("attempt
// to write a readonly database"): the setup names it, says why and what to
// do, in its log and in the closing box, leaves it unregistered and as it
// was, and the installation is incomplete. Run with root's rights, it opens
// no base another user owns or may write, even one its owner shares.
TEST_F(DatabasesTest, ABaseItsUserCannotWriteIsNamedWithWhatToDoAndLeftUnregistered) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of another user";
  constexpr uid_t kOther = 54321;
  const std::string bases = root.Path() + "/Bases", shown = bases + "/Data/gbases.db";
  const std::string user = bases + "/UserData/user.db", userShown = user;
  auto give = [&](const std::string& path, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), kOther, kOther), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  };
  const std::string shared =
      "Чтобы базы данных могли изменять несколько пользователей, администратор даёт им общую группу, а папке баз "
      "данных — эту группу и бит setgid: в такой папке программа настройки делает папку Data и базы в ней доступными "
      "группе для записи (docs/setup.md, \"Sharing bases between users\"). Либо укажите папку баз данных, в которую "
      "можете записывать вы.";
  // Root opens no base another user owns or may write: it says whose the
  // base is and what to do instead.
  const std::string rootsAdvice = "Программа настройки с правами root не открывает базу, которую может изменить другой "
                           "пользователь: укажите для баз папку пользователя root или запустите программу настройки "
                           "от имени пользователя 54321.";
  // Nor one whose folder another user may change.
  const std::string rootsFolderAdvice = "Программа настройки с правами root открывает базы, только если ни папку, ни "
                                        "ссылку на пути к ним не может изменить другой пользователь: укажите для баз "
                                        "папку пользователя root.";
  auto folderWords = [&](const std::string& why) {
    return "Папка баз данных " + bases + " не годится для программы настройки с правами root: " + why +
           "; базы в ней не открыты и не зарегистрированы.";
  };
  const struct {
    const char* what;
    std::function<void()> make;
    const char* value;  // the base's registry value
    std::string words;  // empty: the base is registered
    std::string advice;
  } cases[] = {
      {"a main base of another user's", [&] { give(bases + "/Data/gbases.db", 0644); }, "GBASES",
       "База данных " + shown + " — база пользователя 54321; она не зарегистрирована.", rootsAdvice},
      {"the main bases' folder of another user's", [&] { give(bases + "/Data", 0755); }, "GBASES",
       folderWords("«" + bases + "/Data» — папка пользователя 54321"), rootsFolderAdvice},
      {"a main base the user made read-only", [&] { ASSERT_EQ(chmod((bases + "/Data/gbases.db").c_str(), 0444), 0); },
       "GBASES",
       "Пользователь root не может записывать в базу данных " + shown +
           ": файл пользователя root и группы root, права 0444.",
       shared},
      {"the main bases' folder read-only", [&] { ASSERT_EQ(chmod((bases + "/Data").c_str(), 0555), 0); }, "GBASES",
       "Пользователь root не может записывать в базу данных " + shown + ": в папку " + bases +
           "/Data (пользователя root и группы root, права 0555) ему нельзя записывать, а SQLite при каждой записи "
           "держит рядом с базой её журнал.",
       shared},
      {"the user base of another user's", [&] { give(user, 0644); }, "USDB",
       "База данных " + userShown + " — база пользователя 54321; она не зарегистрирована.", rootsAdvice},
      {"the user base another user shares", [&] { give(user, 0666); }, "USDB",
       "База данных " + userShown + " — база пользователя 54321; она не зарегистрирована.", rootsAdvice},
      {"the user base's folder every user may write",
       [&] { ASSERT_EQ(chmod((bases + "/UserData").c_str(), 0777), 0); }, "USDB",
       folderWords("в папке «" + bases + "/UserData» (пользователя root и группы root, права 0777) может "
                   "переименовывать и заменять файлы любой пользователь"),
       rootsFolderAdvice},
      {"a main base of root's every user may write",
       [&] { ASSERT_EQ(chmod((bases + "/Data/gbases.db").c_str(), 0666), 0); }, "GBASES",
       "База данных " + shown + " — в неё может записывать любой пользователь; она не зарегистрирована.",
       "Программа настройки с правами root не открывает базу, которую может изменить другой пользователь: укажите "
       "для баз папку пользователя root или запустите программу настройки от имени того пользователя."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(bases);
    ASSERT_EQ(harlen::InstallDatabases(Options(), Log()), 0u);
    FxRegistry().DeleteKeyTree("Software\\DORVEK Software\\KVX", "modz11");
    c.make();
    const std::string file = std::string(c.value) == "USDB" ? user : bases + "/Data/gbases.db";
    const std::string before = TestRoot::ReadFile(file);
    driver.ClearLog();
    bool complete = false;
    {
      kvx::testing::OrdinaryUserPermissions ordinary;
      complete = harlen::RunSetup(nullptr, Options());
    }
    EXPECT_EQ(TestRoot::ReadFile(file), before);
    EXPECT_FALSE(fs::exists(file + "-journal"));
    if (c.words.empty()) {
      EXPECT_TRUE(complete) << LogText();
      EXPECT_NE(UserString(FxSettings::kModuleKey, c.value), "<missing>");
      continue;
    }
    EXPECT_FALSE(complete);
    EXPECT_EQ(UserString(FxSettings::kModuleKey, c.value), "<missing>");
    EXPECT_THAT(LogText(), HasSubstr("\r\n" + c.words + " " + c.advice + "\r\n"));
    ASSERT_EQ(driver.Boxes().size(), 1u);
    const std::string box = driver.Boxes()[0].text;
    EXPECT_THAT(box, HasSubstr("Настройки выполнены не полностью"));
    EXPECT_THAT(box, HasSubstr("\n" + c.words + "\n"));
    EXPECT_THAT(box, HasSubstr("\n" + c.advice +
                               (c.advice == rootsAdvice || c.advice == rootsFolderAdvice ? "" : " Устраните причину")));
    EXPECT_EQ(box.find(c.advice), box.rfind(c.advice)) << "the advice is given once";
  }
}

// In a folder an administrator made for a group to share (the group's, with
// the setgid bit), the folder the setup makes for the main bases and the
// main bases it copies there are the group's to write; the user base is
// not, though it lies there too. A folder others may write without the
// setgid bit is no such folder: what the setup makes there stays its user's.
// Root keeps no bases in a folder a group may change: nothing is made there.
TEST_F(DatabasesTest, TheMainBasesMadeInAFolderItsGroupSharesAreTheGroupsToWrite) {
  // Root is of no group it shares with: it never shares.
  const gid_t group = geteuid() == 0 ? 54321 : getegid();
  const bool shares = geteuid() != 0;
  const struct {
    const char* what;
    mode_t folder;
    mode_t data, base, userData, userBase;
    bool refusedToRoot = false;
  } cases[] = {
      {"the group's folder with setgid", 02775, mode_t(shares ? 02775 : 0755), mode_t(shares ? 0664 : 0644), 02755,
       0644, true},
      {"the group's folder without setgid", 0775, 0755, 0644, 0755, 0644, true},
      {"a folder every user may write", 01777, 0755, 0644, 0755, 0644},
      {"a setgid folder every user may write", 03777, 0755, 0644, 02755, 0644},
  };
  const mode_t umaskBefore = umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shared = root.Path() + "/Shared";
    fs::remove_all(shared);
    fs::create_directories(shared);
    ASSERT_EQ(chown(shared.c_str(), geteuid(), group), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.folder), 0);
    TSetupOptions options = Options();
    options.SetMainDatabaseFolder(shared.c_str());
    options.SetUserDatabaseFolder(shared.c_str());
    if (c.refusedToRoot && geteuid() == 0) {
      EXPECT_EQ(harlen::InstallDatabases(options, Log()), 5u) << LogText();
      EXPECT_TRUE(fs::is_empty(shared));
      continue;
    }
    EXPECT_EQ(harlen::InstallDatabases(options, Log()), 0u) << LogText();
    // What is made in a setgid folder takes its group; the bases in Data
    // only where Data kept the bit, else the run's own group.
    const bool setgid = (c.folder & S_ISGID) != 0, dataSetgid = (c.data & S_ISGID) != 0;
    for (const auto& [path, mode, inherits] :
         {std::tuple{shared + "/Data", c.data, setgid}, std::tuple{shared + "/Data/gbases.db", c.base, dataSetgid},
          std::tuple{shared + "/Data/arm.db", c.base, dataSetgid}, std::tuple{shared + "/UserData", c.userData, setgid},
          std::tuple{shared + "/UserData/user.db", c.userBase, setgid}}) {
      struct stat info;
      ASSERT_EQ(stat(path.c_str(), &info), 0) << path;
      EXPECT_EQ(info.st_mode & 07777, mode) << path;
      EXPECT_EQ(info.st_gid == group, inherits || group == getegid()) << path;
    }
  }
  umask(umaskBefore);
}

// The main databases and the user's base stand on their own: a folder that
// cannot be made fails only what goes into it, named once in the log with
// its own code, and everything else installs and is registered.
TEST_F(DatabasesTest, EachDatabaseFolderStandsOnItsOwn) {
  TestRoot::WriteFile(root.Path() + "/Blocked/Data", "a file where the folder would go");
  const struct {
    const char* what;
    const char* main;
    const char* user;
    DWORD code;
    std::vector<std::string> failed;  // the log's lines, behind the root
    bool mainInstalled;
    bool userInstalled;
  } cases[] = {
      {"a user folder under missing folders", "/Bases", "/new/deep/user", 3, {"/new/deep/user : ОШИБКА 3 "}, true, false},
      {"a main folder under missing folders", "/gone/deep/main", "/Bases", 3, {"/gone/deep/main : ОШИБКА 3 "}, false, true},
      {"both in one missing place", "/gone/both", "/gone/both", 3, {"/gone/both : ОШИБКА 3 "}, false, false},
      {"a file where the main Data folder goes", "/Blocked", "/Bases", 3, {"/Blocked\\Data : ОШИБКА 3 "}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FxRegistry().DeleteKeyTree("Software\\DORVEK Software\\KVX", "modz11");
    fs::remove_all(root.Path() + "/Bases");
    TSetupOptions options = Options();
    const std::string main = root.Path() + c.main, user = root.Path() + c.user;
    options.SetMainDatabaseFolder(main.c_str());
    options.SetUserDatabaseFolder(user.c_str());
    const size_t logged = LogText().size();
    EXPECT_EQ(harlen::InstallDatabases(options, Log()), c.code);
    const std::string lines = LogText().substr(logged) + "\r\n";
    for (const std::string& failed : c.failed) {
      const std::string line = "\r\nФайл " + root.Path() + failed + "\r\n";
      EXPECT_THAT(lines, HasSubstr(line));
      EXPECT_EQ(lines.find(line), lines.rfind(line)) << "named more than once: " << failed;
    }
    size_t errors = 0;
    for (size_t at = lines.find("ОШИБКА"); at != std::string::npos; at = lines.find("ОШИБКА", at + 1)) ++errors;
    EXPECT_EQ(errors, c.failed.size()) << lines;
    for (const auto& [db, value, folder, installed] :
         {std::tuple{"gbases", "GBASES", main + "\\Data", c.mainInstalled},
          std::tuple{"arm", "ARM", main + "\\Data", c.mainInstalled},
          std::tuple{"user", "USDB", user + "\\UserData", c.userInstalled}}) {
      SCOPED_TRACE(db);
      const std::string path = folder + "\\" + db + ".db";
      EXPECT_EQ(UserString(FxSettings::kModuleKey, value), installed ? CString(Recorded(path)) : CString("<missing>"));
      if (installed)
        EXPECT_TRUE(TestRoot::ReadFile(kvx::ToNativePath(path)) == Source(db)) << path;
      else
        EXPECT_FALSE(fs::exists(kvx::ToNativePath(path)));
    }
  }
  EXPECT_FALSE(fs::exists(root.Path() + "/new"));
  EXPECT_FALSE(fs::exists(root.Path() + "/gone"));
}

using AutoLoadTest = SetupTest;

// The user's lines stay byte for byte, their line ends included; the
// modules' lines follow in the list's own line ends.
TEST_F(AutoLoadTest, ModulesGoToTheEndOfTheListOnceAsWholeLines) {
  const std::string belvik = ModuleLine("belvik"), quorin = ModuleLine("quorin");
  const std::string longLine = "/opt/other/" + std::string(300, 'x') + ".so";
  struct Case {
    const char* what;
    bool exists;
    std::string before;
    std::string after;
  } cases[] = {
      {"missing list", false, "", belvik + "\r\n" + quorin},
      {"empty list", true, "", belvik + "\r\n" + quorin},
      {"other applications first", true, "A.so\r\nB.so\r\n", "A.so\r\nB.so\r\n" + belvik + "\r\n" + quorin + "\r\n"},
      {"line feeds only", true, "A.so\nB.so\n", "A.so\nB.so\n" + belvik + "\n" + quorin + "\n"},
      {"no line end after the last line", true, "A.so\r\nB.so", "A.so\r\nB.so\r\n" + belvik + "\r\n" + quorin},
      {"leading and trailing empty lines", true, "\r\n\r\nA.so\r\n\r\n\r\n",
       "\r\n\r\nA.so\r\n\r\n\r\n" + belvik + "\r\n" + quorin + "\r\n"},
      {"already there, Belvik first", true, belvik + "\r\nA.so\r\n" + quorin, belvik + "\r\nA.so\r\n" + quorin},
      {"a longer name is another file", true, belvik + ".old\r\n", belvik + ".old\r\n" + belvik + "\r\n" + quorin + "\r\n"},
      {"a line over 259 characters", true, longLine + "\r\n", longLine + "\r\n" + belvik + "\r\n" + quorin + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(AutoLoadPath());
    if (c.exists) TestRoot::WriteFile(AutoLoadPath(), c.before);
    ASSERT_EQ(harlen::RegisterAutoLoad(kHost, Log()), 0u);
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), c.after);
  }
  EXPECT_THAT(LogText(), HasSubstr("\r\nСоздание файла автозагрузки < " + root.Path() +
                                   "/AppData\\RUDodo\\ZWCAD 2011\\AppAutoLoad.app > : OK"));
  EXPECT_THAT(LogText(), HasSubstr("\r\nДобавление библиотек в автозагрузку : OK"));
  // The record keeps the lines it looked for, on every run.
  EXPECT_THAT(Record(), HasSubstr(belvik + "\r\n" + quorin + "\r\n"));
}

// The list is reached from the root down: a list that is a link, or a host
// folder that is one, is neither read nor written through, and the step
// names it; a read-only list stays as it is.
TEST_F(AutoLoadTest, AListBehindALinkOrReadOnlyStaysAsItIsAndIsNamed) {
  const std::string real = root.Path() + "/real.app";
  TestRoot::WriteFile(real, "A.so\r\n");
  fs::remove(AutoLoadPath());
  fs::create_symlink(real, AutoLoadPath());
  EXPECT_EQ(harlen::RegisterAutoLoad(kHost, Log()), 5u);
  EXPECT_TRUE(fs::is_symlink(AutoLoadPath()));
  EXPECT_EQ(TestRoot::ReadFile(real), "A.so\r\n");
  EXPECT_THAT(LogText(), HasSubstr(">>> Ошибка открытия файла автозагрузки < " + root.Path() +
                                   "/AppData\\RUDodo\\ZWCAD 2011\\AppAutoLoad.app > : ОШИБКА 5"));
  const std::string hostSettings = root.Path() + "/AppData/RUDodo/ZWCAD 2011";
  fs::remove_all(hostSettings);
  fs::create_directories(root.Path() + "/Elsewhere");
  fs::create_directory_symlink(root.Path() + "/Elsewhere", hostSettings);
  EXPECT_EQ(harlen::RegisterAutoLoad(kHost, Log()), 5u);
  EXPECT_FALSE(fs::exists(root.Path() + "/Elsewhere/AppAutoLoad.app"));

  fs::remove(hostSettings);
  fs::create_directories(hostSettings);
  TestRoot::WriteFile(AutoLoadPath(), "A.so\r\n");
  ASSERT_EQ(chmod(AutoLoadPath().c_str(), 0444), 0);
  EXPECT_EQ(harlen::RegisterAutoLoad(kHost, Log()), 5u);
  EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "A.so\r\n");
  EXPECT_THAT(LogText(), HasSubstr(">>> Ошибка записи файла автозагрузки < " + root.Path() +
                                   "/AppData\\RUDodo\\ZWCAD 2011\\AppAutoLoad.app > : ОШИБКА 5"));
  EXPECT_THAT(LogText(), Not(HasSubstr("Создание файла автозагрузки")));
}

// A line of the product's modules that no installation recorded (the
// user's own, or one whose record is gone) stays, as every line of the
// user's: but the host would fail on it, or load another product beside
// this one, so the step fails, and the log and the closing box name it
// with what to do. The product's own module, however spelled, and another
// file of a like name are no such line.
TEST_F(AutoLoadTest, AModuleLineOfAnotherFolderThatNoInstallationRecordedStaysAndFailsTheStep) {
  const std::string other = root.Path() + "/Другой продукт/";
  TestRoot::WriteFile(other + "lib/libbelvik.so", "");
  const std::string belvik = ModuleLine("belvik"), quorin = ModuleLine("quorin");
  const struct {
    const char* what;
    std::string line;
    DWORD code;
    const char* named;  // what the box says of it, or null
  } cases[] = {
      {"another product folder's", other + "lib/libbelvik.so", 183, " другой папки продукта. "},
      {"missing", root.Path() + "/Нет/lib/libquorin.so", 2, ", которого нет. "},
      {"relative, missing beside the list", "  libbelvik.so\t", 2, ", которого нет. "},
      {"this product's, spelled otherwise", product + "lib/./libbelvik.so", 0, nullptr},
      {"another file of a like name", other + "lib/libbelvik.so.old", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot::WriteFile(AutoLoadPath(), "USER-A\r\n" + c.line + "\r\n");
    std::vector<CString> told;
    EXPECT_EQ(harlen::RegisterAutoLoad(kHost, Log(), &told), c.code);
    EXPECT_EQ(TestRoot::ReadFile(AutoLoadPath()), "USER-A\r\n" + c.line + "\r\n" + belvik + "\r\n" + quorin + "\r\n");
    if (c.named == nullptr) {
      EXPECT_THAT(told, IsEmpty());
      continue;
    }
    const std::string shown = c.line.substr(c.line.find_first_not_of(' '), c.line.find_last_not_of("\t") -
                                                                              c.line.find_first_not_of(' ') + 1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], CString("Список автозагрузки < " + AutoLoadPath() + " > называет модуль < " + shown + " >" +
                               c.named +
                               "Эту строку не записывала программа настройки, она оставлена: удалите её из списка, "
                               "иначе ZWCAD 2011 " +
                               (c.code == 2 ? "не сможет её загрузить при каждом запуске."
                                            : "загрузит модули двух продуктов и не запустится.")));
    EXPECT_THAT(LogText(), HasSubstr(">>> Список автозагрузки называет модуль < " + shown + " >"));
  }
}

TEST_F(AutoLoadTest, WithoutTheHostsFolderTheListIsNotWritten) {
  fs::remove_all(root.Path() + "/AppData/RUDodo");
  EXPECT_EQ(harlen::RegisterAutoLoad(kHost, Log()), 3u);
  EXPECT_THAT(LogText(), HasSubstr(">>> Ошибка открытия файла автозагрузки < "));
}

using ProfileTest = SetupTest;

TEST_F(ProfileTest, ANewProfileIsCopiedConfiguredAndMadeCurrent) {
  FxSettings settings;
  settings.SetString(kDefaultConfig, "Font", "C:\\Fonts", false);
  settings.SetString("Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default", "WorkspaceSecurity", "x", false);
  DWORD failure = 1;
  ASSERT_TRUE(harlen::SetupProfile(Options(), Log(), &failure));
  EXPECT_EQ(failure, 0u);
  const CString config = "Software\\RUDodo\\ZWCAD 2011\\Profiles\\UserVIDU\\Config";
  EXPECT_EQ(UserString(config, "QnewTemplate"), "KVXSPDS.dwt");
  EXPECT_EQ(UserString(config, "Font"), CString("C:\\Fonts;" + product + "DrawSpace\\Fonts;"));
  EXPECT_EQ(UserString(config, "HatchPat"), CString(";" + product + "DrawSpace\\Patterns;"));
  // The product folder follows the last entry with its separator.
  const std::string search = product + ";" + product + "DrawSpace\\Patterns;" + product + "DrawSpace\\Lines;" + product +
                             "DrawSpace\\Template;" + product + "UI\\tbar;";
  EXPECT_EQ(UserString(config, "SRCHPATH"), CString("C:\\Support;" + search));
  EXPECT_EQ(UserString(config, "ZWCAD"), CString(search));
  EXPECT_EQ(UserString("Software\\RUDodo\\ZWCAD 2011\\Profiles\\UserVIDU", "WorkspaceSecurity"), "<missing>");
  EXPECT_EQ(UserString(kProfiles, ""), "UserVIDU");
  EXPECT_EQ(UserString(FxSettings::kParamsKey, "Profile"), "UserVIDU");
  EXPECT_EQ(UserString(kDefaultConfig, "QnewTemplate"), "<missing>");  // the source stays as it was
  EXPECT_TRUE(InOrder(LogText(), {"\r\nСоздание профиля UserVIDU в программе ZWCAD 2011 : OK ",
                                  "\r\nШаблон по умолчанию <KVXSPDS.dwt> : OK",
                                  "\r\nШаблон по умолчанию для нового чертежа <KVXSPDS.dwt> : OK",
                                  "\r\nПуть к шрифтам : OK", "\r\nПуть к шаблонам заливки : OK",
                                  "\r\nПути вспомогательных файлов : OK", "\r\nАктивация профиля : OK"}));

  // Again into the same profile: the templates are written again, the paths stay.
  settings.SetString(config, "QnewTemplate", "other.dwt", false);
  ASSERT_TRUE(harlen::SetupProfile(Options(), Log(), &failure));
  EXPECT_EQ(UserString(config, "QnewTemplate"), "KVXSPDS.dwt");
  EXPECT_EQ(UserString(config, "SRCHPATH"), CString("C:\\Support;" + search));
  EXPECT_TRUE(InOrder(LogText(), {"\r\nАктивация профиля : OK", "\r\nПуть к шрифтам : OK (уже в списке)",
                                  "\r\nПуть к шаблонам заливки : OK (уже в списке)",
                                  "\r\nПути вспомогательных файлов : OK (уже в списке)",
                                  "\r\nАктивация профиля : OK"}));
}

TEST_F(ProfileTest, WritesThatFailAreLoggedAsErrorsNeverAsOk) {
  Log();
  ASSERT_EQ(chmod((root.Path() + "/registry").c_str(), 0555), 0);
  DWORD failure = 0;
  EXPECT_TRUE(harlen::SetupProfile(Options("Default"), Log(), &failure));
  EXPECT_EQ(failure, 5u);
  std::string text = LogText();
  EXPECT_TRUE(InOrder(text, {"\r\nШаблон по умолчанию <KVXSPDS.dwt> : ОШИБКА 5",
                             "\r\nПути вспомогательных файлов : ОШИБКА 5", "\r\nАктивация профиля : ОШИБКА 5"}));
  EXPECT_EQ(text.find(": OK"), std::string::npos);
}

TEST_F(ProfileTest, AProfileNameInOtherLettersIsTheExistingProfile) {
  ASSERT_TRUE(harlen::SetupProfile(Options("dEFAULT"), Log()));
  EXPECT_EQ(FxRegistry().GetSubkeyCount(kProfiles), 1u);
  EXPECT_EQ(UserString(kDefaultConfig, "QnewTemplate"), "KVXSPDS.dwt");
  EXPECT_EQ(UserString(kProfiles, ""), "Default");
  EXPECT_EQ(UserString(FxSettings::kParamsKey, "Profile"), "Default");
  EXPECT_EQ(LogText().find("Создание профиля"), std::string::npos);
}

TEST_F(ProfileTest, WithoutAProfileToCopyFromNothingIsCopiedOrRecorded) {
  for (const char* copyFrom : {"", "Missing"}) {
    SCOPED_TRACE(copyFrom);
    DWORD failure = 0;
    EXPECT_FALSE(harlen::SetupProfile(Options("UserVIDU", copyFrom), Log(), &failure));
    EXPECT_EQ(failure, 2u);
    EXPECT_EQ(FxRegistry().GetSubkeyCount(kProfiles), 1u);
    EXPECT_EQ(FxRegistry().GetSubkeyCount("Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default"), 1u);  // Config only
    EXPECT_EQ(UserString(FxSettings::kParamsKey, "Profile"), "<missing>");
  }
}

}  // namespace
}  // namespace harlentest
