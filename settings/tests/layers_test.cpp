// The layer-name lists over the three bases: the objects base and the user
// base through the catalog database library, the symbols' layers through the
// drafting-traits library; every addition and deletion is stored at once.
#include <algorithm>
#include <map>

#include "fixture.h"

namespace {

const std::string kSelect = "dlg select 12007 \"Справочник наименований слоев по умолчанию/";
const std::string kObjects = kSelect + "Справочник слоев для объектов из базы данных\"";
const std::string kSymbols = kSelect + "Справочник слоев для обозначений\"";
const std::string kUser = kSelect + "Справочник слоев пользовательских объектов\"";
const std::string kBranch = "dlg select 12007 \"Справочник наименований слоев по умолчанию\"";

const std::vector<std::string> kObjectsBase = {"0:1", "Оформление:2", "Металлоконструкции:3", "Железобетон:4"};
const std::vector<std::string> kSymbolsBase = {"0:1",      "Разрезы:2", "Обрывы:3", "Отметки:4", "Выноски:5",
                                               "Узлы:6",   "Границы:7", "Сварка:8", "Оси:9"};

TEST_F(WendraTest, EachEntryListsTheLayersOfItsBase) {
  Answer({kObjects.c_str()});
  Check([](HWND d) {
    EXPECT_EQ(ListRows(d, 12012), kObjectsBase);
    EXPECT_TRUE(Visible(d, 12012));
  });
  Answer({kSymbols.c_str()});
  Check([](HWND d) { EXPECT_EQ(ListRows(d, 12012), kSymbolsBase); });
  Answer({kUser.c_str()});
  Check([](HWND d) { EXPECT_EQ(ListRows(d, 12012), std::vector<std::string>{"0:1"}); });
  RunDialog();
  EXPECT_TRUE(m_ui.Errors().empty());
}

// A name is stored as typed, in the base of the list shown and nowhere else,
// and the list shows it at once; Cancel in "Создать новый слой" adds nothing.
TEST_F(WendraTest, AnAddedNameIsStoredInItsBaseOnly) {
  const std::string name = "Слой д'Артаньяна' OR 'a' LIKE 'a";
  const std::string typed = "dlg set 12019 \"" + name + "\"";
  const struct {
    const std::string* entry;
    const char* db;
    const char* table;
  } cases[] = {{&kObjects, "arm.db", "SELECT kt1 FROM k212 ORDER BY kt0"},
               {&kUser, "user.db", "SELECT kt1 FROM k212 ORDER BY kt0"},
               {&kSymbols, "gbases.db", "SELECT lrName FROM rnLayer ORDER BY lrCode"}};
  std::map<std::string, std::string> before;
  for (const auto& c : cases) before[c.db] = Rows(c.db, c.table);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.db);
    Answer({c.entry->c_str(), "dlg click 12010", "dlg cancel", "dlg click 12010", typed.c_str(), "dlg ok"});
    Check([&](HWND d) {
      std::vector<std::string> names = ListNames(d, 12012);
      ASSERT_FALSE(names.empty());
      EXPECT_EQ(names.back(), name);
      EXPECT_EQ(std::count(names.begin(), names.end(), name), 1);
      EXPECT_FALSE(Enabled(d, 12006));
    });
    // Nothing to save: leaving asks nothing.
    Answer({kBranch.c_str()});
    RunDialog();
    EXPECT_TRUE(m_ui.Boxes().empty());
    EXPECT_EQ(Rows(c.db, c.table), before[c.db] + "; " + name);
    for (const auto& other : cases)
      if (other.db != c.db) {
        EXPECT_EQ(Rows(other.db, other.table), before[other.db]) << other.db;
      }
    before[c.db] = Rows(c.db, c.table);
  }
}

// A name the host cannot give a layer is refused in "Создать новый слой",
// which stays open to be corrected; nothing reaches any base.
TEST_F(WendraTest, ANameTheHostCannotGiveALayerIsRefusedWhereItIsTyped) {
  std::map<std::string, std::string> before;
  const std::pair<const char*, const char*> tables[] = {{"arm.db", "SELECT kt1 FROM k212 ORDER BY kt0"},
                                                        {"user.db", "SELECT kt1 FROM k212 ORDER BY kt0"},
                                                        {"gbases.db", "SELECT lrName FROM rnLayer ORDER BY lrCode"}};
  for (const auto& [db, table] : tables) before[db] = Rows(db, table);
  for (const std::string* entry : {&kObjects, &kUser, &kSymbols}) {
    for (const char* name : {"a=b", "x' OR '1'='1", "a;b", " Оси", "Оси "}) {
      SCOPED_TRACE(*entry + " " + name);
      m_ui.ClearLog();
      const std::string typed = "dlg set 12019 \"" + std::string(name) + "\"";
      // The second OK meets the same refusal; Cancel leaves.
      Answer({entry->c_str(), "dlg click 12010", typed.c_str(), "dlg ok", "dlg ok", "dlg cancel", kBranch.c_str()});
      RunDialog();
      ASSERT_EQ(BoxTexts().size(), 2u);
      EXPECT_NE(BoxTexts()[0].find(std::string("Недопустимое имя слоя \"") + name + "\""), std::string::npos);
      EXPECT_NE(BoxTexts()[0].find("< > / \\ \" : ; ? | , = `"), std::string::npos) << BoxTexts()[0];
    }
  }
  for (const auto& [db, table] : tables) EXPECT_EQ(Rows(db, table), before[db]) << db;
}

// The traits base deletes every row of the selected name, the catalog bases
// the row of the selected record key; the row leaves the list either way.
TEST_F(WendraTest, DeletingTakesTheSelectedRowByItsBasesKey) {
  kvx::testing::RunScript(m_dir.File("gbases.db"),
                          "INSERT INTO rnLayer (lrCode, lrName, lrDesc, lrColor, lnCode, lrOffDisp) "
                          "VALUES (10, 'Оси', '', 1, 0, 0)");
  kvx::testing::RunScript(m_dir.File("arm.db"), "INSERT INTO k212 (kt0, kt1) VALUES (5, 'Оформление')");
  Answer({kSymbols.c_str(), "dlg select 12012 \"Оси\"", "dlg click 12011"});
  Check([](HWND d) {
    // The name goes with every row of it, and the list, read again, shows so.
    std::vector<std::string> expected = kSymbolsBase;
    expected.pop_back();
    EXPECT_EQ(ListRows(d, 12012), expected);
  });
  Answer({kObjects.c_str(), "dlg select 12012 1", "dlg click 12011"});
  Check([](HWND d) {
    EXPECT_EQ(ListRows(d, 12012),
              (std::vector<std::string>{"0:1", "Металлоконструкции:3", "Железобетон:4", "Оформление:5"}));
  });
  RunDialog();
  EXPECT_EQ(Rows("gbases.db", "SELECT count(*) FROM rnLayer WHERE lrName = 'Оси'"), "0");
  EXPECT_EQ(Rows("arm.db", "SELECT kt0 FROM k212 WHERE kt1 = 'Оформление'"), "5");
}

// The selection mark outlives a click beside the rows, which clears the
// selection: no row is selected then, and none is deleted.
TEST_F(WendraTest, DeletingWithoutASelectedRowDoesNothing) {
  Answer({kObjects.c_str(), "dlg click 12011", "dlg select 12012 2"});
  Check([](HWND d) {
    HWND list = Control(d, 12012);
    ::SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 250));
    ::SendMessage(list, WM_LBUTTONUP, 0, MAKELPARAM(10, 250));
    EXPECT_EQ(static_cast<CListCtrl*>(CWnd::FromHandle(list))->GetSelectedCount(), 0u);
  });
  Answer({"dlg click 12011"});
  Check([](HWND d) { EXPECT_EQ(ListRows(d, 12012), kObjectsBase); });
  RunDialog();
  EXPECT_EQ(m_ui.Errors(), std::vector<std::string>{});
  EXPECT_EQ(Rows("arm.db", "SELECT count(*) FROM k212"), "4");
}

TEST_F(WendraTest, ALibraryThatCannotBeHadIsToldAndTheListStaysEmpty) {
  SetModule("ORVDB", "");
  Answer({kObjects.c_str()});
  Check([](HWND d) { EXPECT_TRUE(ListRows(d, 12012).empty()); });
  RunDialog();
  SetModule("ORVDB", m_dir.File("missing.so"));
  SetModule("SYLDB", m_dir.File("missing.so"));
  Answer({kUser.c_str(), kSymbols.c_str()});
  RunDialog();
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - "
                            "конфигурация библиотек. #2",
                            "Ошибка загрузки провайдера данных: код 126 (No such file or directory)",
                            "Не загружается библиотека <" + m_dir.File("missing.so") +
                                "> (код 126: No such file or directory). См. <Проблемы установки> - конфигурация библиотек."}));
  EXPECT_EQ(m_ui.Boxes()[1].type & MB_ICONMASK, MB_ICONERROR);
}

}  // namespace
