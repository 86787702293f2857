// Command rows read into a definition, by name and by object, and the
// connection string behind every call.
#include <filesystem>

#include "FxDataService.h"
#include "adapters.h"
#include "fixture.h"
#include "operation.h"

namespace {

constexpr const char* kCommands = R"(
  INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES
    (1, 'kxExplorer', 'kxExplorer', 'RNM.DLL', 0, 'ExploreDialog', 'Обозреватель', 3),
    (2, 'obj7', 'двойное', 'RNM.DLL', 7, 'ObjectCreate', 'Создание объекта #7', 4),
    (3, 'двойное', 'other', 'OBJIN.DLL', 8, '', 'второй', 1001),
    (4, 'O''Neil', 'O''Neil', 'RNM.DLL', 9, 'FormatCreate', 'кавычка', 4);
)";

struct Definition {
  TCmdDefinition d;
  ICmdPattern* p = &d;
};

}  // namespace

// The path of the registry value is quoted: whatever it holds, it names the
// one file, and the catalog reads that file.
TEST_F(CatalogTest, ConnectionStringNamesTheFileOfTheKeyAsItStands) {
  for (const char* stored : {"/data/My Db/user.db", "\"/data/My Db/user.db\""}) {
    SetModule("USDB", stored);
    EXPECT_EQ(FxDataServices::ConnectionStringOf("USDB"),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/data/My Db/user.db\";");
  }
  EXPECT_EQ(FxDataServices::ConnectionStringOf(""), "");
  EXPECT_EQ(FxDataServices::ConnectionStringOf("NOSUCHKEY"), "");
  SetModule("USDB", "");
  EXPECT_EQ(FxDataServices::ConnectionStringOf("USDB"), "");

  const std::string trick = m_dir.Path() + "/gbases.db;Data Source=" + m_arm;
  std::filesystem::create_directories(std::filesystem::path(trick).parent_path());
  std::filesystem::copy_file(m_gbases, trick);
  Seed(trick, "INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES (1, 'only', 'only', '', 0, 'REGEN', '', 1001);");
  SetModule("GBASES", trick);
  Definition definition;
  EXPECT_TRUE(GetCommandDefine("GBASES", "only", 0, &definition.p));
  EXPECT_EQ(definition.d.GetFunction(), "REGEN");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

TEST_F(CatalogTest, AFailedCommandShowsTheWriteErrorText) {
  FxDataServices::Operation op("ARM");
  ASSERT_TRUE(op.IsOpen());
  EXPECT_FALSE(op.Service().ExecuteCommand("insert into nosuchtable (a) values (?)", {1}));
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(m_ui.Boxes()[0].Icon(), MB_ICONERROR);
  const std::string& text = m_ui.Boxes()[0].text;
  EXPECT_EQ(text.rfind("Ошибка записи: 3092 - ", 0), 0u) << text;
  EXPECT_NE(text.find(", Источник: SQLite, Справка: . "), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 2), ". ");
}

// The statement builders refuse a missing piece without running anything,
// and run each statement in a transaction of its own that a failure rolls
// back: the connection goes on, and what it writes next is kept.
TEST_F(CatalogTest, TheStatementBuildersRefuseEmptyPiecesAndRollAFailureBack) {
  Seed(m_arm, "INSERT INTO k212 (kt0, kt1) VALUES (1, 'Слой');");
  FxDataServices::Operation op("ARM");
  ASSERT_TRUE(op.IsOpen());
  FxDataServices::FxDataService& s = op.Service();
  const CString name("Второй");
  EXPECT_FALSE(s.Insert("", "kt0, kt1", "k212"));
  EXPECT_FALSE(s.Insert("?, ?", "kt0, kt1", "", {2, name}));
  EXPECT_FALSE(s.Delete("", "k212"));
  EXPECT_FALSE(s.Delete("kt0 = ?", "", {1}));
  EXPECT_FALSE(s.Update("kt1", "?", "", "k212", {name}));
  EXPECT_FALSE(s.Update("kt1", "?", "kt0 = ?", "", {name, 1}));
  ADODB::Recordset rows;
  EXPECT_FALSE(s.OpenRecordset("", &rows));
  EXPECT_FALSE(s.OpenEvaluation("", "k212", &rows));
  EXPECT_FALSE(s.OpenEvaluation("SELECT kt1 FROM k212", "", &rows));
  EXPECT_EQ(Boxes(), 0u);

  EXPECT_FALSE(s.Insert("?, ?", "kt0, kt1", "k212", {1, name}));  // the key is taken
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_FALSE(s.InTransaction());
  EXPECT_TRUE(s.Insert("?, ?", "kt0, kt1", "k212", {2, name}));
  EXPECT_TRUE(s.Update("kt1", "?", "kt0 = ?", "k212", {CString("Первый"), 1}));
  EXPECT_TRUE(s.Insert("?, ?", "kt0, kt1", "k212", {3, CString("Третий")}));
  EXPECT_TRUE(s.Delete("kt0 = ?", "k212", {2}));
  EXPECT_EQ(Rows(m_arm, "SELECT kt0, kt1 FROM k212 ORDER BY kt0"), "1|Первый; 3|Третий");
}

// Without a column list the values fill the table's columns in their order.
TEST_F(CatalogTest, AnInsertWithoutColumnsFillsEveryColumnInOrder) {
  FxDataServices::Operation op("ARM");
  ASSERT_TRUE(op.IsOpen());
  EXPECT_TRUE(op.Service().Insert("?, ?", "", "k212", {4, "Оси"}));
  EXPECT_TRUE(op.Service().Insert("?, ?", "  ", "[k212]", {5, "Стены"}));
  EXPECT_EQ(Rows(m_arm, "SELECT kt0, kt1 FROM k212 ORDER BY kt0"), "4|Оси; 5|Стены");
  EXPECT_FALSE(op.Service().Insert("", "", "k212"));  // no values: no statement
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

TEST_F(CatalogTest, CommandRowsByNameAndByObject) {
  Seed(m_gbases, kCommands);
  struct Case {
    const char* name;
    int objectId;      // the export's argument
    DWORD presetId;    // the definition's id before the call
    bool found;
    const char* module;
    const char* function;
    DWORD id;
    DWORD type;
  };
  const Case cases[] = {
      {"kxExplorer", 0, 0, true, "RNM.DLL", "ExploreDialog", 0, 3},
      {"KXEXPLORER", 0, 0, true, "RNM.DLL", "ExploreDialog", 0, 3},  // names compare as Jet does
      // c1 of one row and c2 of another: both apply, the later last; its
      // empty export keeps the earlier one's.
      {"двойное", 0, 0, true, "OBJIN.DLL", "ObjectCreate", 8, 1001},
      {"O'Neil", 0, 0, true, "RNM.DLL", "FormatCreate", 9, 4},
      {"", 7, 0, true, "RNM.DLL", "ObjectCreate", 7, 4},
      {"", 5, 7, true, "RNM.DLL", "ObjectCreate", 7, 4},  // a preset id wins
      {"nothing", 0, 0, false, "", "", 0, 0},
      {kInjected, 0, 0, false, "", "", 0, 0},
      {"", 6, 0, false, "", "", 6, 0},
      {"", 0, 0, false, "", "", 0, 0},  // no name and no object mean no row
  };
  for (const Case& c : cases) {
    Definition def;
    def.d.SetObjectId(c.presetId);
    EXPECT_EQ(GetCommandDefine("GBASES", c.name, c.objectId, &def.p), c.found) << c.name << " " << c.objectId;
    EXPECT_EQ(def.d.GetLibraryKey(), c.module) << c.name;
    EXPECT_EQ(def.d.GetFunction(), c.function) << c.name;
    EXPECT_EQ(def.d.GetObjectId(), c.id) << c.name << " " << c.objectId;
    EXPECT_EQ(def.d.GetType(), c.type) << c.name;
  }
  EXPECT_EQ(Boxes(), 0u);

  ICmdPattern* none = nullptr;
  EXPECT_FALSE(GetCommandDefine("GBASES", "kxExplorer", 0, &none));
  EXPECT_FALSE(GetCommandDefine("GBASES", "kxExplorer", 0, nullptr));
  Definition def;
  EXPECT_FALSE(GetCommandDefine("", "kxExplorer", 0, &def.p));
}

TEST_F(CatalogTest, ANewObjectsCommandRowGoesToTheCommandFileOfItsKey) {
  Seed(m_gbases, "INSERT INTO c000 (c0, c1, c4) VALUES (99, 'menu', 0);");
  FxDataServices::FxDataAdapterX adapter;
  ASSERT_TRUE(adapter.CreateCommandRow("ARM", 42));
  EXPECT_EQ(Rows(m_gbases, "SELECT c0, c1, c2, c3, c4, c5, c6, c7 FROM c000 WHERE c4 = 42"),
            "100|obj42|obj42|RNM.DLL|42|ObjectCreate|Создание объекта #42|4");
  ASSERT_TRUE(adapter.CreateCommandRow("ARM", 42));  // a row exists: nothing more
  EXPECT_EQ(Rows(m_gbases, "SELECT count(*) FROM c000"), "2");

  ASSERT_TRUE(adapter.CreateCommandRow("USDB", 5));
  EXPECT_EQ(Rows(m_user, "SELECT c0, c1, c4 FROM c000"), "1|obj5|5");
  ASSERT_TRUE(adapter.CreateCommandRow("usdb", 6));  // only "USDB" names the user base
  EXPECT_EQ(Rows(m_gbases, "SELECT c0 FROM c000 WHERE c4 = 6"), "101");
  EXPECT_FALSE(adapter.CreateCommandRow("ARM", 0));
  EXPECT_FALSE(adapter.CreateCommandRow("", 7));
}
