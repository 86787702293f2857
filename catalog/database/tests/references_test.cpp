// A store checks, in its own transaction, every row it names and did not
// make: another program may have deleted it since the user chose it. A
// refused store writes nothing, says what is missing and fails the run
// (win/stores.h); a deleted group's key is not given again while rows name it.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "adapters.h"
#include "fixture.h"
#include "win/stores.h"

using FxDataServices::FxDataAdapter;
using FxDataServices::FxDataAdapterX;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// Coded: groups 3 and 8 under it, object 5 in group 8 with size 7, view 70,
// item 90 on node 80, layer 2 and parameter 11. Named: group 2, object 12
// in it, view 100, scope point 200, item 400, layer 1.
constexpr const char* kCatalog = R"(
  INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Мои объекты'), (8, 3, 'Опоры');
  INSERT INTO a210 (a0, a1) VALUES (5, 'Узел5');
  INSERT INTO a220 (a0, b0) VALUES (5, 8);
  INSERT INTO a192 (s0, a0, a01, a1) VALUES (7, 5, 1, 'основной');
  INSERT INTO a5720 (o0, s0, kg0) VALUES (70, 7, 1);
  INSERT INTO a0716 (pp0, pp01) VALUES (80, 70);
  INSERT INTO a0920 (it0, it01) VALUES (90, 70);
  INSERT INTO k212 (kt0, kt1) VALUES (2, 'Металл');
  INSERT INTO a196 (p0, p1) VALUES (11, 5);
  INSERT INTO ttGroup (ID, ttGroupHead, ttPID) VALUES (2, 'Металл', 0);
  INSERT INTO defObj (dobID, dobName, dobReferTable) VALUES (12, 'Балка', 'null');
  INSERT INTO refGrpObj (ttID, objID) VALUES (2, 12);
  INSERT INTO defObjGeo (objID, gitGITOR, gitID, gitView) VALUES (12, 1, 100, 1);
  INSERT INTO gitScPoints (gscID, gscGIT, gscOrd) VALUES (200, 100, 1);
  INSERT INTO gitItems (gtmID, gtmGID) VALUES (400, 100);
  INSERT INTO defLayers (lrId, lrName) VALUES (1, 'Бетон');
)";

// Every row of the tables a store writes, as text.
std::string Everything(const std::string& db) {
  std::string out;
  for (const char* table : {"a718", "a210", "a220", "a192", "a5720", "a1916", "a0716", "a0920", "a0920e", "a0922e",
                            "a2907", "k212", "a222", "a196", "a622", "a296t", "ttGroup", "defObj", "refGrpObj",
                            "defObjGeo", "gitScPoints", "gitCalcScope", "gitCalcNodes", "gitItems", "grefItemNode",
                            "defUserMessage", "refPntMessage", "defLayers"}) {
    out += std::string(table) + ": " + kvx::testing::Rows(db, std::string("SELECT * FROM ") + table) + "\n";
  }
  return out;
}

// A new object of one line, stored into `group` as the import dialog stores it.
int StoreNewObject(int group) {
  TGeoBlock block;
  block.GetExtData()->SetCaption("Узел6");
  block.SetIntValue3(1);
  block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
  return InsertGeoBlock("ARM", group, &block);
}

// Runs `call` in another process, as another run of the program would.
void InAnotherProcess(const std::function<bool()>& call) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(call() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

TEST_F(CatalogTest, AStoreNamingARowAnotherRunDeletedIsRefusedAndFailsTheRun) {
  const int o = ObjectIdOffset;
  struct Case {
    const char* what;  // the missing row, as the message names it
    std::function<bool()> deletion;
    std::function<bool()> store;  // true when it stored
  } cases[] = {
      {"Группа 8 не найдена", [] { return DeleteGroup("ARM", 8); }, [] { return StoreNewObject(8) != 0; }},
      {"Группа 8 не найдена", [] { return DeleteGroup("ARM", 8); },
       [] { return InsertObjectName("ARM", "Узел6", "", "", 8) != 0; }},
      {"Группа 8 не найдена", [] { return DeleteGroup("ARM", 3); }, [] { return InsertGroup("ARM", "Новая", 8) != 0; }},
      {"Группа 8 не найдена", [] { return DeleteGroup("ARM", 8); }, [] { return UpdateGroup("ARM", "Стойки", 8); }},
      {"Объект 5 не найден", [] { return DeleteObjectDb("ARM", 5); }, [] { return InsertToFavorites("ARM", 5); }},
      {"Объект 5 не найден", [] { return DeleteObjectDb("ARM", 5); },
       [] { return UpdateObjectLayer("ARM", 5, "Новый слой"); }},
      {"Подтип 7 не найден", [] { return DeleteObjectDb("ARM", 5); },
       [] { return FxDataAdapterX().InsertGeometryView("ARM", 7, 0, 3) != 0; }},
      {"Вид 70 не найден", [] { return DeleteObjectDb("ARM", 5); },
       [] { return FxDataAdapterX().InsertGeometryCommand("ARM", 70, 0, 1) != 0; }},
      {"Вид 70 не найден", [] { return DeleteObjectDb("ARM", 5); },
       [] { return FxDataAdapterX().InsertCalcNode("ARM", 70, 0, 1, 1, 2, 3) != 0; }},
      {"Элемент 90 не найден", [] { return DeleteObjectDb("ARM", 5); },
       [] { return FxDataAdapterX().InsertCommandNodeLink("ARM", 90, 0, 70, 80); }},
      {"Слой 2 не найден", [] { return DeleteLayer("ARM", 2); }, [] { return UpdateLayer("ARM", 2, "Сталь"); }},
      {"Параметр 11 не найден", [] { return DeleteObjectParam("ARM", 11); },
       [] { return UpdateObjectParam("ARM", 7, 11, "6000"); }},
      {"Группа 2 не найдена", [] { return FxDataAdapter().DeleteGroup("ARM", 2); },
       [] { return FxDataAdapter().InsertObject("ARM", "Новый", 2) != 0; }},
      {"Группа 2 не найдена", [] { return FxDataAdapter().DeleteGroup("ARM", 2); },
       [] { return FxDataAdapter().InsertGroup("ARM", "Новая", 2) != 0; }},
      {"Объект 12 не найден", [] { return FxDataAdapter().DeleteObject("ARM", 12); },
       [o] { return FxDataAdapter().AddToFavorites("ARM", o + 12); }},
      {"Объект 12 не найден", [] { return FxDataAdapter().DeleteObject("ARM", 12); },
       [] { return FxDataAdapter().InsertGeometryView("ARM", 12, 1, 2) != 0; }},
      {"Вид 100 не найден", [] { return FxDataAdapter().DeleteObject("ARM", 12); },
       [] { return FxDataAdapter().InsertScopePoint("ARM", 100, 1, 0, 2, 0, 1, 1, 1) != 0; }},
      {"Вид 100 не найден", [] { return FxDataAdapter().DeleteObject("ARM", 12); },
       [] { return FxDataAdapter().InsertGeometryCommand("ARM", 100, 1, 1) != 0; }},
      {"Точка области 200 не найдена", [] { return FxDataAdapter().DeleteObject("ARM", 12); },
       [] { return FxDataAdapter().InsertUserMessage("ARM", 200, "Укажите точку"); }},
      {"Элемент 400 не найден", [] { return FxDataAdapter().DeleteObject("ARM", 12); },
       [] { return FxDataAdapter().InsertCommandNodeLink("ARM", 400, 1, 100, 1); }},
      {"Слой 1 не найден", [] { return FxDataAdapter().DeleteLayer("ARM", 1); },
       [] { return FxDataAdapter().UpdateLayer("ARM", 1, "Сталь"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seed(m_arm, kCatalog);
    InAnotherProcess(c.deletion);
    const std::string before = Everything(m_arm);
    m_ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    EXPECT_FALSE(c.store());
    EXPECT_EQ(Everything(m_arm), before);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBox().rfind(std::string(c.what) + " в базе данных «" + m_arm + "»: ", 0), 0u) << LastBox();
    EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
    EXPECT_EQ(kvx::GetStoreFailure(), m_arm + ": " + LastBox());
    EXPECT_TRUE(kvx::StoreFailuresToldSince(failures));
    for (const char* table : {"a718", "a210", "a220", "a192", "a5720", "a0716", "a0920", "k212", "a196", "ttGroup",
                              "defObj", "refGrpObj", "defObjGeo", "gitScPoints", "gitItems", "defLayers"}) {
      Seed(m_arm, std::string("DELETE FROM ") + table + ";");
    }
  }
}

// Run A chose "Мои объекты/Опоры" and stores while run B has deleted it: the
// store is refused, and the next group made takes a key no group had. A row
// that still names a deleted group (a store that went through before stores
// checked their group) keeps that key from every new group too, in a base
// that kept no mark of the keys it gave.
TEST_F(CatalogTest, ADeletedGroupsKeyIsNotGivenAgainWhileARowNamesIt) {
  Seed(m_arm, kCatalog);
  InAnotherProcess([] { return DeleteGroup("ARM", 8); });
  EXPECT_EQ(StoreNewObject(8), 0);
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a210 WHERE a1 = 'Узел6'"), "0");
  const int group = InsertGroup("ARM", "Новая", 3);
  EXPECT_EQ(group, 9);
  TFxTreeRecordList list;
  GetObjectGroups("ARM", &list, group);
  EXPECT_EQ(list.GetCount(), 0);

  const struct {
    const char* seed;
    int key;
  } cases[] = {
      {"INSERT INTO a220 (a0, b0) VALUES (5, 12)", 13},             // a membership of a deleted group
      {"INSERT INTO a718 (ia, ip, a1) VALUES (4, 20, 'x')", 21},    // a group under a deleted one
      {"INSERT INTO a220 (a0, b0) VALUES (5, 1000000)", 9},         // a favourite names no group
      {"INSERT INTO a220 (a0, b0) VALUES (5, 999999)", 0},          // the range is used up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    Seed(m_arm, "DELETE FROM a000; DELETE FROM a718; DELETE FROM a220;"
                " INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'a'), (8, 3, 'b');");
    Seed(m_arm, std::string(c.seed) + ";");
    EXPECT_EQ(InsertGroup("ARM", "Новая", 3), c.key);
  }
  const struct {
    const char* seed;
    int key;
  } named[] = {
      {"INSERT INTO refGrpObj (ttID, objID) VALUES (57, 12)", 58},
      {"INSERT INTO ttGroup (ID, ttGroupHead, ttPID) VALUES (5, 'x', 60)", 61},
      {"INSERT INTO refGrpObj (ttID, objID) VALUES (1000000, 12)", 3},
  };
  for (const auto& c : named) {
    SCOPED_TRACE(c.seed);
    Seed(m_arm, "DELETE FROM ttGroup; DELETE FROM refGrpObj; INSERT INTO ttGroup (ID, ttGroupHead) VALUES (2, 'a');");
    Seed(m_arm, std::string(c.seed) + ";");
    EXPECT_EQ(FxDataAdapter().InsertGroup("ARM", "Новая", 2), c.key);
  }
}
