// Layers: names created, renamed and deleted with the links to them, and the
// layer of an object.
#include <sqlite3.h>

#include <chrono>
#include <thread>

#include "adapters.h"
#include "fixture.h"

TEST_F(CatalogTest, LayersAreCreatedRenamedLinkedAndDeletedWithTheirLinks) {
  Seed(m_arm, "INSERT INTO a210 (a0, a1) VALUES (5, 'Двутавр'), (6, 'Швеллер'), (7, 'Плита'), (8, 'Ригель');");
  EXPECT_TRUE(InsertLayer("ARM", "Металл"));  // an empty table starts at 1
  EXPECT_FALSE(InsertLayer("ARM", ""));
  EXPECT_TRUE(InsertLayer("ARM", "O'Neil"));
  EXPECT_EQ(Rows(m_arm, "SELECT kt0, kt1 FROM k212"), "1|Металл; 2|O'Neil");
  EXPECT_TRUE(UpdateLayer("ARM", 2, kInjected));
  EXPECT_EQ(Rows(m_arm, "SELECT kt1 FROM k212 ORDER BY kt0"), std::string("Металл; ") + kInjected);

  EXPECT_TRUE(UpdateObjectLayer("ARM", 5, "металл"));  // found as Jet finds names
  EXPECT_TRUE(UpdateObjectLayer("ARM", 6, "Бетон"));   // made when missing
  EXPECT_EQ(Rows(m_arm, "SELECT kt0, kt1 FROM k212 WHERE kt0 = 3"), "3|Бетон");
  EXPECT_TRUE(UpdateObjectLayer("ARM", 5, "Бетон"));  // one link per object, replaced
  EXPECT_TRUE(UpdateObjectLayer("ARM", 7, kInjected));
  EXPECT_EQ(Rows(m_arm, "SELECT r0, r1 FROM a222 ORDER BY r0"), "5|3; 6|3; 7|2");

  // Never a link to no layer: an empty name writes nothing.
  EXPECT_FALSE(UpdateObjectLayer("ARM", 8, ""));
  EXPECT_FALSE(UpdateObjectLayer("ARM", 5, ""));
  EXPECT_EQ(Rows(m_arm, "SELECT r0, r1 FROM a222 ORDER BY r0"), "5|3; 6|3; 7|2");

  EXPECT_TRUE(DeleteLayer("ARM", 3));
  EXPECT_EQ(Rows(m_arm, "SELECT r0, r1 FROM a222"), "7|2");
  // Another run may still show the deleted layer under its key: a new one
  // never takes it.
  EXPECT_TRUE(InsertLayer("ARM", "Новый"));
  EXPECT_EQ(Rows(m_arm, "SELECT kt0 FROM k212 WHERE kt1 = 'Новый'"), "4");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a222 WHERE r1 IN (3, 4)"), "0");
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(CatalogTest, TheLayerListsAppendEveryLayerWithItsId) {
  Seed(m_arm, "INSERT INTO k212 (kt0, kt1) VALUES (4, 'Оси'), (70000, 'Дальний');");
  Seed(m_arm, "INSERT INTO defLayers (lrId, lrName) VALUES (2, 'Именованный');");
  CListCtrl list;
  MakeList(list);
  FillLayersList("ARM", &list);
  FillLayersList("ARM", &list);
  EXPECT_EQ(Items(list), "Оси=4, Дальний=70000, Оси=4, Дальний=70000");
  CComboBoxEx combo;
  MakeCombo(combo);
  FillLayersComboList("ARM", &combo);
  EXPECT_EQ(Items(combo), "Оси=4, Дальний=70000");
  FillLayersList("ARM", nullptr);

  TFxTreeRecordList named;  // the named family's layers
  GetLayersView("ARM", &named);
  ASSERT_EQ(named.GetCount(), 1);
  TFxTreeRecord layer;
  named.GetAt(0, &layer);
  EXPECT_EQ(layer.GetId(), 2);
  EXPECT_EQ(layer.GetName(), "Именованный");
}

// Another run adds a layer to the same list while this one adds one: the
// next key is read and written in one transaction that holds the base's
// write lock, so this store waits for the other's and takes the key after
// it. Read before the other's commit, the same key was refused by the base.
TEST_F(CatalogTest, ALayerAddedWhileAnotherRunAddsOneTakesTheNextKey) {
  Seed(m_arm, "INSERT INTO k212 (kt0, kt1) VALUES (1, '0'); INSERT INTO defLayers (lrId, lrName) VALUES (1, '0');");
  const struct {
    const char* what;
    const char* other;  // the other run's row, written before it commits
    const char* rows;
  } cases[] = {
      {"coded", "INSERT INTO k212 (kt0, kt1) VALUES (2, 'Другой')", "SELECT kt0, kt1 FROM k212 ORDER BY kt0"},
      {"named", "INSERT INTO defLayers (lrId, lrName) VALUES (2, 'Другой')",
       "SELECT lrId, lrName FROM defLayers ORDER BY lrId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(m_arm.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_busy_timeout(other, 10000);  // its commit waits for a read of this run's
    ASSERT_EQ(sqlite3_exec(other, (std::string("BEGIN IMMEDIATE; ") + c.other).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    bool added = false;
    std::thread mine([&] {
      if (std::string(c.what) == "coded") {
        added = InsertLayer("ARM", "Свой");
      } else {
        // As an export that stores runs it.
        FxDataServices::ExportCall call(FxDataServices::CallKind::kStores);
        added = FxDataServices::FxDataAdapter().InsertLayer("ARM", "Свой");
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    mine.join();
    sqlite3_close(other);
    EXPECT_TRUE(added) << LastBox();
    EXPECT_EQ(Rows(m_arm, c.rows), "1|0; 2|Другой; 3|Свой");
  }
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}
