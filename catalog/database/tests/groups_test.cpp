// Groups, objects and favourites of the coded tables, through the exports.
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "adapters.h"
#include "fixture.h"

namespace {

// Groups 3 and 7 at the top, 8 under 3; objects 5 (in 3 and 8), 6 (in 3),
// 7 (top level) and 9 (in no group).
constexpr const char* kCatalog = R"(
  INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Металл'), (7, 0, 'Бетон'), (8, 3, 'Двутавры');
  INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES
    (5, 'Двутавр 20', 'ГОСТ 8239', 'горячекатаный', 'ibeam.html'),
    (6, 'Швеллер 10У', 'ГОСТ 8240', '', ''),
    (7, 'Плита', '', '', ''),
    (9, 'Без группы', '', '', '');
  INSERT INTO a220 (a0, b0) VALUES (5, 3), (5, 8), (6, 3), (7, 0), (5, 3);
)";

std::string Describe(const TFxTreeRecordList& list) {
  std::string out;
  TFxTreeRecord record;
  for (int i = 0; i < list.GetCount(); ++i) {
    record.ClearChildren();
    list.GetAt(i, &record);
    out += (i ? " " : "") + std::to_string(record.GetId()) + ":" + record.GetName().str();
    if (record.HasChildren()) {
      out += "[";
      for (int c = 0; c < record.GetChildCount(); ++c) {
        out += (c ? " " : "") + std::to_string(record.children[c]->GetId());
        if (record.children[c]->HasChildren()) out += "!";
      }
      out += "]";
    }
  }
  return out;
}

}  // namespace

TEST_F(CatalogTest, GroupContentsComeTwoLevelsDeepGroupsBeforeObjects) {
  Seed(m_arm, kCatalog);
  TFxTreeRecordList list;
  GetObjectGroups("ARM", &list, 0);
  const int o = ObjectIdOffset;
  // Memberships in their row order: 5, 6, then 5's second row in group 3.
  EXPECT_EQ(Describe(list), "3:Металл[8 " + std::to_string(o + 5) + " " + std::to_string(o + 6) + " " +
                                std::to_string(o + 5) + "] 7:Бетон " + std::to_string(o + 7) + ":Плита");
  GetObjectGroups("ARM", &list, 8);
  EXPECT_EQ(Describe(list), std::to_string(o + 5) + ":Двутавр 20");
  GetObjectGroups("ARM", &list, 42);
  EXPECT_EQ(list.GetCount(), 0);

  TFxObjectRecordList objects;
  GetGeoObjects("ARM", &objects, 3);  // an object listed once however often it is a member
  EXPECT_EQ(objects.GetCount(), 2);
  GetGeoObjects("ARM", &objects, 0);  // every object, also those in no group
  EXPECT_EQ(objects.GetCount(), 4);
  objects.Clear();

  CListCtrl items;
  MakeList(items);
  EXPECT_TRUE(FillObjectsList("ARM", &items, 3));  // the list shows each membership
  EXPECT_EQ(Items(items), "Двутавр 20=5, Швеллер 10У=6, Двутавр 20=5");
  CComboBoxEx combo;
  MakeCombo(combo);
  combo.AddString("old");
  EXPECT_EQ(LoadItems("ARM", &combo, 8), 0);
  EXPECT_EQ(Items(combo), "Двутавр 20=5");
  EXPECT_EQ(LoadItems("ARM", &combo, 42), -1);
  EXPECT_EQ(combo.GetCount(), 0);

  EXPECT_EQ(GetGroupByObject("ARM", 6), 3);
  EXPECT_EQ(GetGroupByObject("ARM", 9), 0);
  EXPECT_EQ(GetObjInfos("ARM", 5), "ГОСТ 8239 : горячекатаный");
  EXPECT_EQ(GetObjInfos("ARM", 404), " : ");
  EXPECT_EQ(GetObjInfos("ARM", 0), "");
  EXPECT_EQ(GetObjInfodoc("ARM", 5), "ibeam.html");
  EXPECT_EQ(GetObjInfodoc("ARM", 404), "");
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(CatalogTest, TheTreeShowsOneLevelBelowEachGroupAndRefillsAnItem) {
  Seed(m_arm, kCatalog);
  CTreeCtrl tree;
  MakeTree(tree);
  ASSERT_TRUE(FillObjectsTree("ARM", &tree, nullptr));
  HTREEITEM metal = tree.GetRootItem();
  ASSERT_NE(metal, nullptr);
  EXPECT_EQ(tree.GetItemText(metal), "Металл");
  EXPECT_EQ(tree.GetItemData(metal), 3u);
  int image = -1, selected = -1;
  tree.GetItemImage(metal, image, selected);
  EXPECT_EQ(image, 0);
  HTREEITEM beams = tree.GetChildItem(metal);
  ASSERT_NE(beams, nullptr);
  EXPECT_EQ(tree.GetItemText(beams), "Двутавры");
  EXPECT_EQ(tree.GetChildItem(beams), nullptr);  // deeper levels come on demand
  HTREEITEM object = tree.GetNextSiblingItem(beams);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(tree.GetItemData(object), static_cast<DWORD_PTR>(ObjectIdOffset + 5));
  tree.GetItemImage(object, image, selected);
  EXPECT_EQ(image, 2);
  EXPECT_EQ(selected, 2);
  HTREEITEM last = tree.GetNextSiblingItem(tree.GetNextSiblingItem(metal));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(tree.GetItemText(last), "Плита");  // the objects of the top level follow the groups

  for (int i = 0; i < 2; ++i) {  // refilling an item replaces its children
    ASSERT_TRUE(FillObjectsTree("ARM", &tree, beams));
    HTREEITEM child = tree.GetChildItem(beams);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(tree.GetItemData(child), static_cast<DWORD_PTR>(ObjectIdOffset + 5));
    EXPECT_EQ(tree.GetNextSiblingItem(child), nullptr);
  }
  EXPECT_FALSE(FillSubObjectsTree("ARM", &tree, beams, nullptr));
}

TEST_F(CatalogTest, NewGroupKeysTakeTheLargestBelowTheFavouritesAndNeverReachThem) {
  Seed(m_arm, "INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'a'), (7, 0, 'b'), (1000000, 0, 'x'), (1000005, 0, 'y');");
  EXPECT_EQ(InsertGroup("ARM", "Новая группа", 7), 8);
  EXPECT_EQ(Rows(m_arm, "SELECT ip, a1 FROM a718 WHERE ia = 8"), "7|Новая группа");
  EXPECT_EQ(InsertGroup("ARM", "", 0), 0);  // an empty name is refused
  EXPECT_EQ(Boxes(), 0u);

  Seed(m_arm, "INSERT INTO a718 (ia, ip, a1) VALUES (999999, 0, 'last');");
  EXPECT_EQ(InsertGroup("ARM", "over", 0), 0);
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a718 WHERE a1 = 'over'"), "0");
  ASSERT_EQ(Boxes(), 1u);  // refused with a message
  EXPECT_NE(LastBox().find("999999"), std::string::npos) << LastBox();

  SetModule("USDB", m_user);
  EXPECT_EQ(InsertGroup("USDB", "Первая", 0), 1);  // an empty tree starts at 1
}

TEST_F(CatalogTest, NamesWithQuotesAndSqlTextChangeOnlyTheirOwnRows) {
  Seed(m_arm, kCatalog);
  int group = InsertGroup("ARM", "O'Neil", 0);
  ASSERT_GT(group, 0);
  int other = InsertGroup("ARM", "5'", 0);
  ASSERT_GT(other, 0);
  EXPECT_TRUE(UpdateGroup("ARM", kInjected, group));
  EXPECT_EQ(Rows(m_arm, "SELECT a1 FROM a718 ORDER BY ia"), "Металл; Бетон; Двутавры; x' OR 'a'='a; 5'");

  int object = InsertObjectName("ARM", "O'Neil", "5'", kInjected, group);
  ASSERT_EQ(object, 10);
  EXPECT_EQ(GetObjInfos("ARM", object), std::string("5' : ") + kInjected);
  CListCtrl list;
  MakeList(list);
  LoadTemplateItems("ARM", &list, "O'Nei");
  EXPECT_EQ(Items(list), "O'Neil=10");
  LoadTemplateItems("ARM", &list, kInjected);
  EXPECT_EQ(Items(list), "");
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(CatalogTest, FavouritesAreMembershipsOfTheFavouritesGroup) {
  Seed(m_arm, kCatalog);
  EXPECT_TRUE(InsertToFavorites("ARM", 6));
  EXPECT_TRUE(InsertToFavorites("ARM", 6));  // a favourite already: listed once
  EXPECT_TRUE(InsertToFavorites("ARM", 7));
  CListCtrl list;
  MakeList(list);
  FillObjectsList("ARM", &list, FavoritesGroupId);
  EXPECT_EQ(Items(list), "Швеллер 10У=6, Плита=7");
  EXPECT_EQ(AddShownFavorite("ARM", 6, "Швеллер 10У"), 2);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a220 WHERE a0 = 6 AND b0 = 1000000"), "1");
  EXPECT_TRUE(DeleteFromFavorites("ARM", 6));
  EXPECT_TRUE(DeleteFromFavorites("ARM", 5));  // no favourite: nothing to do
  EXPECT_EQ(RemoveShownFavorite("ARM", 6, "Швеллер 10У"), 2);
  FillObjectsList("ARM", &list, FavoritesGroupId);
  EXPECT_EQ(Items(list), "Плита=7");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a220 WHERE a0 = 6"), "1");  // its group stays
}

// A base made before a favourite was kept once may hold one twice; its
// first store makes the index and keeps every favourite, once, and the
// store is made. A second store changes nothing of that.
TEST_F(CatalogTest, AnOlderBaseHoldingAFavouriteTwiceKeepsItOnceAtItsFirstStore) {
  Seed(m_arm, kCatalog);
  Seed(m_arm, "DROP INDEX a220_favourite;"
              "INSERT INTO a220 (a0, b0) VALUES (6, 1000000), (6, 1000000), (7, 1000000), (6, 9);");
  const std::string favourites = "SELECT a0, b0 FROM a220 WHERE b0 = 1000000 OR a0 = 6 ORDER BY a0, b0";
  EXPECT_TRUE(InsertToFavorites("ARM", 5));
  EXPECT_EQ(Rows(m_arm, favourites), "5|1000000; 6|3; 6|9; 6|1000000; 7|1000000");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM sqlite_master WHERE name = 'a220_favourite'"), "1");
  EXPECT_EQ(InsertGroup("ARM", "Новая", 0), 10);
  EXPECT_EQ(Rows(m_arm, favourites), "5|1000000; 6|3; 6|9; 6|1000000; 7|1000000");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

TEST_F(CatalogTest, DeletingAGroupTakesItsSubgroupsAndMembershipsAlong) {
  Seed(m_arm, kCatalog);
  Seed(m_arm, "INSERT INTO a718 (ia, ip, a1) VALUES (9, 8, 'глубже'); INSERT INTO a220 (a0, b0) VALUES (6, 9), (6, 1000000);");
  EXPECT_TRUE(DeleteGroup("ARM", 3));
  EXPECT_EQ(Rows(m_arm, "SELECT ia FROM a718"), "7");
  EXPECT_EQ(Rows(m_arm, "SELECT a0, b0 FROM a220 ORDER BY rowid"), "7|0; 6|1000000");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a210"), "4");  // the objects stay in the catalog

  // A group made next takes a key no deleted group had, and starts empty.
  EXPECT_EQ(InsertGroup("ARM", "Новая", 0), 10);
  TFxTreeRecordList list;
  GetObjectGroups("ARM", &list, 10);
  EXPECT_EQ(list.GetCount(), 0);

  EXPECT_TRUE(DeleteGroup("ARM", FavoritesGroupId));  // no group: the favourites stay
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a220 WHERE b0 = 1000000"), "1");
  EXPECT_TRUE(DeleteGroup("ARM", 404));
}

// What a group's deletion would leave in no group: the objects of the group
// and of the groups below it that no other place of the tree holds (another
// group, the top level); the favourites and a group no row is left of keep
// none reachable.
TEST_F(CatalogTest, AGroupsOwnObjectsAreThoseItsDeletionWouldLeaveInNoGroup) {
  Seed(m_arm, kCatalog);
  Seed(m_arm, R"(
    INSERT INTO a718 (ia, ip, a1) VALUES (9, 8, 'глубже');
    INSERT INTO a210 (a0, a1) VALUES (10, 'Глубоко'), (11, 'Избранный'), (12, 'И наверху'), (13, 'Потерянный'),
      (14, 'Чужой');
    INSERT INTO a220 (a0, b0) VALUES (10, 9), (11, 3), (11, 1000000), (12, 8), (12, 0), (13, 3), (13, 44),
      (14, 7), (6, 7);
  )");
  auto own = [](int group) {
    TFxObjectRecordList list;
    if (!GetGroupOwnObjects("ARM", &list, group)) return std::string("(not read)");
    std::string out;
    TFxObjectRecord record;
    for (int i = 0; i < list.GetCount(); ++i) {
      list.GetAt(i, &record);
      out += (i ? " " : "") + std::to_string(record.GetId());
    }
    return out;
  };
  EXPECT_EQ(own(3), "5 10 11 13");  // 6 stays in 7, 12 at the top
  EXPECT_EQ(own(8), "10");          // 5 stays in 3
  EXPECT_EQ(own(7), "14");          // 6 stays in 3
  EXPECT_EQ(own(404), "");
  EXPECT_EQ(own(FavoritesGroupId), "");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

TEST_F(CatalogTest, DeletingAnObjectTakesEverythingThatHangsOnItAndItsCommandRow) {
  Seed(m_arm, kCatalog);
  Seed(m_arm, R"(
    INSERT INTO a220 (a0, b0) VALUES (9, 1000000), (6, 1000000);
    INSERT INTO k212 (kt0, kt1) VALUES (1, 'Слой');
    INSERT INTO a222 (r0, r1) VALUES (9, 1), (6, 1);
    INSERT INTO a192 (s0, a0, a01, a1) VALUES (1, 9, 1, 'v1'), (2, 6, 1, 'v6');
    INSERT INTO a5720 (o0, s0, kg0) VALUES (11, 1, 1), (12, 2, 1);
    INSERT INTO a1916 (sp0, sp01, ki0, spx) VALUES (1, 11, 2, 1), (2, 12, 2, 1);
    INSERT INTO a0716 (pp0, pp01, sp0) VALUES (1, 11, 1), (2, 12, 2);
    INSERT INTO a0920 (it0, it01, kt0) VALUES (1, 11, 7), (2, 12, 7);
    INSERT INTO a0920e (it0, ite, itz) VALUES (1, 't', 1), (2, 't', 1);
    INSERT INTO a0922e (it0) VALUES (1), (2);
    INSERT INTO a2907 (r0, r1, r3) VALUES (1, 1, 1), (2, 2, 1);
    INSERT INTO a196 (p0, p1) VALUES (1, 9), (2, 6);
    INSERT INTO a622 (p0, p12) VALUES (1, 'h'), (2, 'h');
    INSERT INTO a296t (r0, r1, p22) VALUES (1, 1, '100'), (2, 2, '100');
    INSERT INTO a296d (r0, r1, p22) VALUES (11, 1, 6000), (12, 2, 6000);
  )");
  Seed(m_gbases, "INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES"
                 " (1, 'obj9', 'obj9', 'RNM.DLL', 9, 'ObjectCreate', 'Создание объекта #9', 4),"
                 " (2, 'obj6', 'obj6', 'RNM.DLL', 6, 'ObjectCreate', 'Создание объекта #6', 4),"
                 " (3, 'kxExplorer', '', '', 0, '', '', 3);");

  EXPECT_TRUE(DeleteObjectDb("ARM", 9));
  for (const char* table : {"a210 WHERE a0", "a220 WHERE a0", "a222 WHERE r0", "a192 WHERE a0", "a196 WHERE p1"}) {
    EXPECT_EQ(Rows(m_arm, std::string("SELECT count(*) FROM ") + table + " = 9"), "0") << table;
  }
  for (const char* table : {"a5720", "a1916", "a0716", "a0920", "a0920e", "a0922e", "a2907", "a622", "a296t",
                            "a296d"}) {
    EXPECT_EQ(Rows(m_arm, std::string("SELECT count(*) FROM ") + table), "1") << table;  // object 6's rows stay
  }
  EXPECT_EQ(Rows(m_gbases, "SELECT c1 FROM c000 ORDER BY c0"), "obj6; kxExplorer");

  // Objects made later take ids above the deleted one's: nothing names 9 again.
  EXPECT_EQ(InsertObjectName("ARM", "Новый", "", "", 3), 10);
  EXPECT_EQ(InsertObjectName("ARM", "Снова", "", "", 7), 11);
  EXPECT_EQ(Rows(m_arm, "SELECT b0 FROM a220 WHERE a0 = 11"), "7");
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a220 WHERE a0 = 9"), "0");
  EXPECT_EQ(Rows(m_gbases, "SELECT count(*) FROM c000 WHERE c4 = 9"), "0");
  EXPECT_EQ(Boxes(), 0u);
}

// Keys at and above the favourites' are no groups of the tree, also when a
// row stands there: deleting a group does not walk into one below it, and
// "deleting" the favourites group drops that row only, the favourites stay.
TEST_F(CatalogTest, GroupKeysFromTheFavouritesUpAreNoSubgroups) {
  Seed(m_arm, kCatalog);
  Seed(m_arm, "INSERT INTO a718 (ia, ip, a1) VALUES (1000000, 3, 'чужая');"
              "INSERT INTO a220 (a0, b0) VALUES (6, 1000000), (7, 1000000);");
  EXPECT_TRUE(DeleteGroup("ARM", 3));
  EXPECT_EQ(Rows(m_arm, "SELECT ia FROM a718 ORDER BY ia"), "7; 1000000");
  EXPECT_EQ(Rows(m_arm, "SELECT a0 FROM a220 WHERE b0 = 1000000 ORDER BY a0"), "6; 7");
  EXPECT_TRUE(DeleteGroup("ARM", FavoritesGroupId));
  EXPECT_EQ(Rows(m_arm, "SELECT ia FROM a718"), "7");
  EXPECT_EQ(Rows(m_arm, "SELECT a0 FROM a220 WHERE b0 = 1000000 ORDER BY a0"), "6; 7");
}

// A new object whose membership cannot be written is not made at all.
TEST_F(CatalogTest, ANewObjectWhoseMembershipFailsLeavesNoRow) {
  Seed(m_arm, kCatalog);
  Seed(m_arm, "CREATE TRIGGER refuse BEFORE INSERT ON a220 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_EQ(InsertObjectName("ARM", "Новый", "", "", 3), 0);
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a210 WHERE a1 = 'Новый'"), "0");
  EXPECT_EQ(Boxes(), 1u);
}

// The records of a level: each group with its own children only, and the
// objects after the last group with none, also when that group has some.
TEST_F(CatalogTest, EveryRecordOfALevelCarriesOnlyItsOwnChildren) {
  Seed(m_arm, R"(
    INSERT INTO a718 (ia, ip, a1) VALUES (7, 0, 'Бетон'), (3, 0, 'Металл'), (8, 3, 'Двутавры'), (9, 7, 'Плиты');
    INSERT INTO a210 (a0, a1, a2, a3, a4) VALUES (5, 'Двутавр 20', '', '', ''), (6, 'Плита', '', '', '');
    INSERT INTO a220 (a0, b0) VALUES (5, 3), (6, 0);
  )");
  TFxTreeRecordList list;
  GetObjectGroups("ARM", &list, 0);
  const int o = ObjectIdOffset;
  EXPECT_EQ(Describe(list), "7:Бетон[9] 3:Металл[8 " + std::to_string(o + 5) + "] " + std::to_string(o + 6) + ":Плита");

  // An empty key reads nothing and leaves the list as it was, not even cleared.
  GetObjectGroups("", &list, 0);
  EXPECT_EQ(list.GetCount(), 3);
}

// An object's group is that of its first membership row, the favourites
// row coming second.
TEST_F(CatalogTest, AnObjectsGroupIsThatOfItsFirstMembership) {
  Seed(m_arm, kCatalog);
  Seed(m_arm, "INSERT INTO a220 (a0, b0) VALUES (6, 1000000); INSERT INTO a220 (a0, b0) VALUES (9, 1000000), (9, 7);");
  EXPECT_EQ(GetGroupByObject("ARM", 6), 3);
  EXPECT_EQ(GetGroupByObject("ARM", 9), static_cast<int>(FavoritesGroupId));
}

// A command row whose object is no row of the base (the user base's own
// command for a new object) stays when that object is "deleted".
TEST_F(CatalogTest, DeletingAnObjectThatIsNotThereKeepsTheCommandRowsOfItsKey) {
  Seed(m_user, "INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c7) VALUES "
               "(1, 'kxUserImport', 'kxUserImport', 'OBJIN.DLL', 268435455, 'UImport', 5);");
  EXPECT_TRUE(DeleteObjectDb("USDB", 268435455));
  EXPECT_EQ(Rows(m_user, "SELECT c1 FROM c000"), "kxUserImport");
}

// Filling a node from a record replaces the node's children.
TEST_F(CatalogTest, ANodeFilledFromARecordHoldsTheRecordsChildrenOnly) {
  CTreeCtrl tree;
  MakeTree(tree);
  HTREEITEM node = tree.InsertItem("Металл");
  tree.InsertItem("устаревший", node);
  TFxTreeRecord record, child;
  for (const char* name : {"Двутавры", "Швеллеры"}) {
    child.SetName(name);
    record.AddChild(&child);
  }
  ASSERT_TRUE(FillSubObjectsTree("ARM", &tree, node, &record));
  std::vector<std::string> names;
  for (HTREEITEM c = tree.GetChildItem(node); c != nullptr; c = tree.GetNextSiblingItem(c))
    names.push_back(tree.GetItemText(c).str());
  EXPECT_EQ(names, (std::vector<std::string>{"Двутавры", "Швеллеры"}));
}

// The command row its store wrote lies in another file: an object goes with
// it or not at all. A delete the objects base cannot commit keeps the row.
TEST_F(CatalogTest, AnObjectWhoseCommandRowsCannotGoStaysWithThem) {
  Seed(m_arm, kCatalog);
  Seed(m_arm, "INSERT INTO a192 (s0, a0, a01, a1) VALUES (2, 6, 1, 'v6'); INSERT INTO a5720 (o0, s0, kg0) VALUES (12, 2, 1);");
  Seed(m_gbases, "INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES"
                 " (2, 'obj6', 'obj6', 'RNM.DLL', 6, 'ObjectCreate', 'Создание объекта #6', 4),"
                 " (3, 'obj6b', '', '', 6, '', '', 1001);");
  const std::string objects = Rows(m_arm, "SELECT * FROM a210") + Rows(m_arm, "SELECT * FROM a220") +
                              Rows(m_arm, "SELECT * FROM a192") + Rows(m_arm, "SELECT * FROM a5720");
  const std::string commands = Rows(m_gbases, "SELECT * FROM c000 ORDER BY c0");
  struct Case {
    const std::string* db;
    const char* sql;
  } cases[] = {
      {&m_gbases, "BEGIN EXCLUSIVE; UPDATE c000 SET c1 = c1;"},
      {&m_arm, "BEGIN; SELECT count(*) FROM a210;"},  // read by another program until after the commit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    m_ui.ClearLog();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(c.db->c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(DeleteObjectDb("ARM", 6));
    sqlite3_close(holder);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_NE(LastBox().find("используется другой программой"), std::string::npos) << LastBox();
    EXPECT_EQ(Rows(m_arm, "SELECT * FROM a210") + Rows(m_arm, "SELECT * FROM a220") +
                  Rows(m_arm, "SELECT * FROM a192") + Rows(m_arm, "SELECT * FROM a5720"),
              objects);
    EXPECT_EQ(Rows(m_gbases, "SELECT * FROM c000 ORDER BY c0"), commands);
  }
  m_ui.ClearLog();
  EXPECT_TRUE(DeleteObjectDb("ARM", 6));
  EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a210 WHERE a0 = 6"), "0");
  EXPECT_EQ(Rows(m_gbases, "SELECT c0 FROM c000"), "3");  // the row no store writes stays
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

namespace {

// The end of a pipe the child writes to when its deletion reaches the
// moment between its two commits, where it then waits to be killed.
int g_betweenCommits = -1;

void StopBetweenCommits() {
  const char reached = 1;
  if (write(g_betweenCommits, &reached, 1) == 1) pause();
  _exit(2);
}

}  // namespace

// A deletion cut between its two commits: the child stops there and is
// killed. Each file in turn is also read by another program: the objects
// base held refuses the first commit, so no cut comes; the command file
// held changes nothing of the order. No cut leaves the object without its
// command row: at most the row stays without its object, and the next new
// object takes an id above it.
TEST_F(CatalogTest, ADeletionCutBetweenItsCommitsLeavesNoObjectWithoutItsCommandRow) {
  const char* kObject = "SELECT count(*) FROM a210 WHERE a0 = 6";
  const char* kRow = "SELECT count(*) FROM c000 WHERE c4 = 6";
  for (const std::string* held : {&m_arm, &m_gbases}) {
    SCOPED_TRACE(*held);
    Seed(m_arm, "DELETE FROM a210; DELETE FROM a220; DELETE FROM a192;"
                "INSERT INTO a210 (a0, a1) VALUES (5, 'Двутавр'), (6, 'Швеллер'); INSERT INTO a220 (a0, b0) VALUES (6, 3);"
                "DELETE FROM a718; INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Швеллеры');"
                "INSERT INTO a192 (s0, a0, a01, a1) VALUES (2, 6, 1, 'v6');");
    Seed(m_gbases, "DELETE FROM c000; INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES"
                   " (2, 'obj6', 'obj6', 'RNM.DLL', 6, 'ObjectCreate', 'Создание объекта #6', 4);");
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(held->c_str(), &reader), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);

    int reached[2];
    ASSERT_EQ(pipe(reached), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(reached[0]);
      g_betweenCommits = reached[1];
      FxDataServices::BetweenDeletionCommits = StopBetweenCommits;
      _exit(DeleteObjectDb("ARM", 6) ? 0 : 1);
    }
    close(reached[1]);
    // A byte when the child stands between the commits; the end of the
    // pipe when it ended without reaching them.
    char got = 0;
    const bool cut = read(reached[0], &got, 1) == 1;
    close(reached[0]);
    if (cut) kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    sqlite3_close(reader);

    const bool object = Rows(m_arm, kObject) == "1", row = Rows(m_gbases, kRow) == "1";
    EXPECT_TRUE(row || !object) << "the object stayed without its command row";
    // Held, the objects base refuses the commit and the deletion keeps both;
    // the command file held commits last, and the cut comes after the object went.
    if (held == &m_arm) {
      EXPECT_FALSE(cut);
      EXPECT_TRUE(object && row);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 1);
    } else {
      EXPECT_TRUE(cut);
      EXPECT_TRUE(!object && row);
      EXPECT_EQ(Rows(m_arm, "SELECT count(*) FROM a220 WHERE a0 = 6") + Rows(m_arm, "SELECT count(*) FROM a192"), "00");
      // The row left names an id no new object takes.
      EXPECT_EQ(InsertObjectName("ARM", "Новый", "", "", 3), 7);
      EXPECT_TRUE(DeleteObjectDb("ARM", 6));  // nothing there: the row stays
      EXPECT_EQ(Rows(m_gbases, "SELECT c1 FROM c000"), "obj6");
    }
    for (const std::string* db : {&m_arm, &m_gbases}) EXPECT_EQ(Rows(*db, "PRAGMA integrity_check"), "ok");
  }

  // Not cut, a command file read by another program past the busy timeout
  // keeps the row as a cut would, and nothing is told: the object is gone
  // as asked.
  Seed(m_arm, "INSERT INTO a210 (a0, a1) VALUES (6, 'Швеллер');");
  Seed(m_gbases, "DELETE FROM c000; INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES"
                 " (2, 'obj6', 'obj6', 'RNM.DLL', 6, 'ObjectCreate', 'Создание объекта #6', 4);");
  sqlite3* reader = nullptr;
  ASSERT_EQ(sqlite3_open(m_gbases.c_str(), &reader), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM c000;", nullptr, nullptr, nullptr), SQLITE_OK);
  m_ui.ClearLog();
  EXPECT_TRUE(DeleteObjectDb("ARM", 6));
  sqlite3_close(reader);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
  EXPECT_EQ(Rows(m_arm, kObject) + Rows(m_gbases, kRow), "01");
}
