// The list of layer names.
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <thread>

#include "fixture.h"
#include "win/stores.h"

TEST_F(SylvorTest, InsertLayerNameTakesTheLargestCodePlusOne) {
  InsertLayerName("Оси");
  EXPECT_EQ(Rows("SELECT lrCode, lrName, lrDesc, lrColor, lnCode, lrOffDisp FROM rnLayer"), "1|Оси|Оси|1|0|0");
  Seed("INSERT INTO rnLayer (lrCode, lrName) VALUES (7, 'Узлы');");
  InsertLayerName("Оси");  // a name twice gives two rows
  EXPECT_EQ(Rows("SELECT lrCode FROM rnLayer WHERE lrName = 'ОСИ'"), "1; 8");
}

// Another run adds a layer name while this one adds one: the largest code is
// read and the row written in one transaction that holds the base's write
// lock, so this store waits for the other's and takes the code after it.
// Read before the other's commit, the same code was refused by the base.
TEST_F(SylvorTest, ANameAddedWhileAnotherRunAddsOneTakesTheNextCode) {
  Seed("INSERT INTO rnLayer (lrCode, lrName) VALUES (1, '0');");
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(m_db.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  sqlite3_busy_timeout(other, 10000);  // its commit waits for a read of this run's
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO rnLayer (lrCode, lrName) VALUES (2, 'Другой')", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
  std::thread mine([] { InsertLayerName("Свой"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  mine.join();
  sqlite3_close(other);
  EXPECT_EQ(Rows("SELECT lrCode, lrName FROM rnLayer ORDER BY lrCode"), "1|0; 2|Другой; 3|Свой");
  EXPECT_EQ(Boxes(), 0u);
}

// A code is given once: another run may still list a layer this one deleted
// and act on it by its code. A new code goes above the largest given (kept
// in a000) and above every code held; a mark no number, or a code past the
// largest, makes nothing and fails the store with a box.
TEST_F(SylvorTest, ACodeIsGivenOnce) {
  const struct {
    const char* what;
    std::function<void()> before;
    const char* codes;  // after "Новый" was added
    std::string said;   // the box, "" for none
  } cases[] = {
      {"the largest deleted from the list", [] { DeleteShownLayerName(2, "Оси"); }, "1|0; 3|Новый", ""},
      {"the largest deleted by name", [] { DeleteLayerName("Оси"); }, "1|0; 3|Новый", ""},
      {"the mark lowered by hand", [this] { Seed("CREATE TABLE a000 (kt INTEGER, kl INTEGER); "
                                                 "INSERT INTO a000 VALUES (10212, 1);"); },
       "1|0; 2|Оси; 3|Новый", ""},
      {"the mark no number", [this] { Seed("CREATE TABLE a000 (kt INTEGER, kl INTEGER); "
                                           "INSERT INTO a000 VALUES (10212, 'abc');"); },
       "1|0; 2|Оси",
       "Наибольший номер, выданный таблице rnLayer, записан в таблице a000 базы данных «{f}» не числом («abc»): "
       "новая запись не добавлена."},
      {"the last code held", [this] { Seed("UPDATE rnLayer SET lrCode = 2147483647 WHERE lrCode = 2;"); },
       "1|0; 2147483647|Оси",
       "Новая запись не добавлена: её номер превысил бы 2147483647, наибольший номер, который она может получить."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Seed("DROP TABLE IF EXISTS a000; DELETE FROM rnLayer; "
         "INSERT INTO rnLayer (lrCode, lrName) VALUES (1, '0'), (2, 'Оси');");
    c.before();
    m_ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    InsertLayerName("Новый");
    EXPECT_EQ(Rows("SELECT lrCode, lrName FROM rnLayer ORDER BY lrCode"), c.codes);
    std::string said = c.said;
    if (const size_t at = said.find("{f}"); at != std::string::npos) said.replace(at, 3, m_db);
    if (!said.empty()) said += "\n";
    EXPECT_EQ(BoxTexts(), said);
    EXPECT_EQ(kvx::GetStoreFailureCount(), failures + (said.empty() ? 0 : 1));
  }
}

TEST_F(SylvorTest, DeleteLayerNameDeletesThatNameOnly) {
  Seed("INSERT INTO rnLayer (lrCode, lrName) VALUES (1, 'Сварка'), (2, 'Оси'), (3, 'СВАРКА');");
  DeleteLayerName(kInjected);
  DeleteLayerName("Нет такого");
  EXPECT_EQ(Rows("SELECT count(*) FROM rnLayer"), "3");
  DeleteLayerName("сварка");  // Cyrillic compared without regard to case
  EXPECT_EQ(Rows("SELECT lrName FROM rnLayer"), "Оси");
}

TEST_F(SylvorTest, FillLayersListPutsEachLayerAtItsCodeWithTheCodeAsData) {
  Seed("INSERT INTO rnLayer (lrCode, lrName, lrDesc) VALUES (2, 'Оси', 'д'), (40000, 'Дальний', 'д'), (1, '0', 'д');");
  CListCtrl list;
  MakeList(list);
  FillLayersList(&list);
  // Rows come in the order stored: "Оси" at 2 lands at the end of the empty
  // list, 40000 after it, and "0" at 1 goes between them.
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(0, 0), "Оси");
  EXPECT_EQ(list.GetItemText(1, 0), "0");
  EXPECT_EQ(list.GetItemData(1), 1u);
  EXPECT_EQ(list.GetItemData(2), 40000u);
  EXPECT_EQ(list.GetItemText(2, 1), "");  // only the first column

  SetGbases(m_dir.File("missing.db"));
  FillLayersList(&list);
  EXPECT_EQ(list.GetItemCount(), 0);
}
