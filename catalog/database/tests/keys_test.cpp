// New keys stay inside the ranges their readers give them: an object key
// above 0xFFFFFF reads as an object of the user base, a named object above
// 2146463856 comes back negative in the list form (key + 1019791), a
// parameter key from 0x0FFFFFFF on is the mark of a grid row, and no key
// passes 2147483647. At each bound the write is refused with a message and
// writes nothing.
#include <functional>
#include <memory>

#include "adapters.h"
#include "fixture.h"
#include "win/stores.h"

using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// A new object with one scope point, in group 3.
bool StoreNewObject() {
  TGeoBlock block;
  block.GetExtData()->SetCaption("Балка");
  block.SetIntValue3(1);
  block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
  return InsertGeoBlock("ARM", 3, &block) != 0;
}

std::string Counts(const std::string& db) {
  std::string out;
  for (const char* table : {"a210", "a220", "a192", "a5720", "a1916", "a0920", "a196", "a622", "a296t", "k212",
                            "defObj", "refGrpObj"}) {
    out += std::string(table) + ":" + kvx::testing::Rows(db, std::string("SELECT count(*) FROM ") + table) + " ";
  }
  return out;
}

}  // namespace

TEST_F(CatalogTest, NewKeysStopAtTheBoundsOfTheirRanges) {
  Seed(m_arm, "INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Балки'); INSERT INTO a210 (a0, a1) VALUES (5, 'Старый');"
              "INSERT INTO a192 (s0, a0, a01, a1) VALUES (7, 5, 1, 'старый');"
              "INSERT INTO ttGroup (ID, ttGroupHead) VALUES (2, 'Балки');");
  struct Case {
    const char* what;
    const char* seed;
    const char* undo;
    std::function<bool()> write;
    const char* bound;  // the largest key of the range, named in the message
  } cases[] = {
      {"a new object by its geometry", "INSERT INTO a210 (a0) VALUES (16777215)", "DELETE FROM a210 WHERE a0 = 16777215",
       StoreNewObject, "16777215"},
      {"a new object by its name", "INSERT INTO a210 (a0) VALUES (16777215)", "DELETE FROM a210 WHERE a0 = 16777215",
       [] { return InsertObjectName("ARM", "Новый", "", "", 3) != 0; }, "16777215"},
      {"a size", "INSERT INTO a192 (s0, a0, a01) VALUES (2147483647, 5, 2)", "DELETE FROM a192 WHERE s0 = 2147483647",
       StoreNewObject, "2147483647"},
      {"a view", "INSERT INTO a5720 (o0, s0, kg0) VALUES (2147483647, 7, 3)",
       "DELETE FROM a5720 WHERE o0 = 2147483647", StoreNewObject, "2147483647"},
      {"an item", "INSERT INTO a0920 (it0, it01) VALUES (2147483647, 1)", "DELETE FROM a0920 WHERE it0 = 2147483647",
       StoreNewObject, "2147483647"},
      {"a parameter before the grid marks", "INSERT INTO a196 (p0, p1) VALUES (268435454, 5)",
       "DELETE FROM a196 WHERE p0 = 268435454", [] { return InsertObjectParam("ARM", 5, 7, "h", "1"); },
       "268435454"},
      {"a parameter", "INSERT INTO a196 (p0, p1) VALUES (2147483647, 5)", "DELETE FROM a196 WHERE p0 = 2147483647",
       [] { return InsertObjectParam("ARM", 5, 7, "h", "1"); }, "268435454"},
      {"a layer", "INSERT INTO k212 (kt0, kt1) VALUES (2147483647, 'Последний')",
       "DELETE FROM k212 WHERE kt0 = 2147483647", [] { return InsertLayer("ARM", "Новый"); }, "2147483647"},
      {"a named object", "INSERT INTO defObj (dobID, dobName) VALUES (2146463856, 'Последний')",
       "DELETE FROM defObj WHERE dobID = 2146463856",
       [] { return FxDataServices::FxDataAdapter().InsertObject("ARM", "Новый", 2) != 0; }, "2146463856"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seed(m_arm, std::string(c.seed) + ";");
    const std::string before = Counts(m_arm);
    m_ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    EXPECT_FALSE(c.write());
    // A refused store is a failed one: the run fails.
    EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_NE(LastBox().find("не добавлена"), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find(c.bound), std::string::npos) << LastBox();
    EXPECT_EQ(Counts(m_arm), before);
    EXPECT_EQ(Rows(m_gbases, "SELECT count(*) FROM c000"), "0");
    Seed(m_arm, std::string(c.undo) + ";");
  }

  // The last key of each range is still given.
  m_ui.ClearLog();
  Seed(m_arm, "INSERT INTO a210 (a0) VALUES (16777214); INSERT INTO defObj (dobID) VALUES (2146463855);");
  EXPECT_EQ(InsertObjectName("ARM", "Последний", "", "", 3), 16777215);
  EXPECT_EQ(FxDataServices::FxDataAdapter().InsertObject("ARM", "Последний", 2), 2146463856);
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// A command row that names the last object id holds the whole range for
// every base its file serves: each new object is refused, and the message
// names that row and its file, which the objects base alone would not show.
TEST_F(CatalogTest, ACommandRowAtTheLastObjectIdIsNamedWhereNewObjectsAreRefused) {
  struct Case {
    const char* key;
    const std::string* base;
    const std::string* commands;
    std::function<bool(const char*)> write;
  } cases[] = {
      {"ARM", &m_arm, &m_gbases, [](const char* key) { return InsertObjectName(key, "Новый", "", "", 3) != 0; }},
      {"USDB", &m_user, &m_user, [](const char* key) { return InsertObjectName(key, "Новый", "", "", 3) != 0; }},
      {"ARM", &m_arm, &m_gbases,
       [](const char* key) {
         TGeoBlock block;
         block.GetExtData()->SetCaption("Балка");
         block.SetIntValue3(1);
         block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
         block.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
         return InsertGeoBlock(key, 3, &block) != 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + *c.commands);
    Seed(*c.base, "DELETE FROM a000; DELETE FROM a210; INSERT INTO a210 (a0, a1) VALUES (5, 'Старый');"
                  "DELETE FROM a718; INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Балки');");
    Seed(*c.commands, "DELETE FROM c000; INSERT INTO c000 (c0, c1, c2, c4, c7) VALUES"
                      " (40, 'kxChannel', 'kxChannel', 16777214, 4), (41, 'obj16777215', 'чужая', 16777215, 4),"
                      " (42, 'kxUserImport', 'kxUserImport', 268435455, 5);");
    const std::string before = Counts(*c.base) + Rows(*c.commands, "SELECT * FROM c000");
    m_ui.ClearLog();
    EXPECT_FALSE(c.write(c.key));
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_NE(LastBox().find("её номер превысил бы 16777215"), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("строкой команды № 41 «obj16777215» в файле «" + *c.commands + "»"), std::string::npos)
        << LastBox();
    EXPECT_EQ(Counts(*c.base) + Rows(*c.commands, "SELECT * FROM c000"), before);

    // Below the last id the row of the largest one named still leaves room.
    Seed(*c.commands, "DELETE FROM c000 WHERE c0 = 41;");
    m_ui.ClearLog();
    EXPECT_TRUE(c.write(c.key));
    EXPECT_EQ(Rows(*c.base, "SELECT max(a0) FROM a210"), "16777215");
    EXPECT_EQ(Boxes(), 0u) << LastBox();
  }
}

// Every key a list or a dialog may hold is given once: after another run
// deleted the rows of the largest keys, the next rows take keys above them,
// whether the base keeps its marks, was made before it kept them, or had
// them raised, lowered or deleted by hand; the keys of the geometry rows
// too, of which a view's stamp is made. A mark that is no number gives no
// key: the store is refused, and nothing is made.
TEST_F(CatalogTest, AKeyOfARowAnotherRunDeletedIsNeverGivenAgain) {
  const char* catalog = R"(
    DELETE FROM a718; DELETE FROM a210; DELETE FROM a220; DELETE FROM a192; DELETE FROM a5720; DELETE FROM a1916;
    DELETE FROM a0716; DELETE FROM a0920; DELETE FROM a2907; DELETE FROM a196; DELETE FROM a622; DELETE FROM a296t;
    DELETE FROM k212; DELETE FROM a222; DELETE FROM c000;
    INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Мои объекты'), (8, 3, 'Опоры');
    INSERT INTO a210 (a0, a1) VALUES (5, 'Общий'), (7, 'Узел5');
    INSERT INTO a220 (a0, b0) VALUES (5, 3), (7, 8);
    INSERT INTO a192 (s0, a0, a01, a1) VALUES (50, 7, 1, 'основной');
    INSERT INTO a5720 (o0, s0, kg0) VALUES (70, 50, 1);
    INSERT INTO a1916 (sp0, sp01, ki0, spx) VALUES (700, 70, 2, 1);
    INSERT INTO a0716 (pp0, pp01, sp0, spxo) VALUES (710, 70, 700, 1);
    INSERT INTO a0920 (it0, it01, kt0) VALUES (720, 70, 3);
    INSERT INTO a196 (p0, p1) VALUES (3, 7);
    INSERT INTO a622 (p0, p12) VALUES (3, 'Ширина');
    INSERT INTO k212 (kt0, kt1) VALUES (1, '0'), (4, 'Железобетон');
  )";
  const std::string every = "(210), (718), (192), (5720), (1916), (716), (920), (196), (212)";
  const struct {
    const char* base;
    std::string before;  // run on the base before the deletions
    const char* keys;    // of the rows made after them
  } bases[] = {
      {"a base that keeps its marks", "", "object 8, group 9, size 51, view 71, point 701, node 711, item 721, "
                                          "parameter 4, layer 5"},
      {"a base made before the marks", "DROP TABLE a000;",
       "object 8, group 9, size 51, view 71, point 701, node 711, item 721, parameter 4, layer 5"},
      {"marks above every row", "INSERT INTO a000 (kt, kl) SELECT column1, 2000 FROM (VALUES " + every + ");",
       "object 2001, group 2001, size 2001, view 2001, point 2001, node 2001, item 2001, parameter 2001, layer 2001"},
      {"marks lowered by hand", "INSERT INTO a000 (kt, kl) SELECT column1, 1 FROM (VALUES " + every + ");",
       "object 8, group 9, size 51, view 71, point 701, node 711, item 721, parameter 4, layer 5"},
  };
  const std::string made =
      "SELECT 'object ' || (SELECT max(a0) FROM a210) || ', group ' || (SELECT max(ia) FROM a718)"
      " || ', size ' || (SELECT max(s0) FROM a192) || ', view ' || (SELECT max(o0) FROM a5720)"
      " || ', point ' || (SELECT max(sp0) FROM a1916) || ', node ' || (SELECT max(pp0) FROM a0716)"
      " || ', item ' || (SELECT max(it0) FROM a0920) || ', parameter ' || (SELECT max(p0) FROM a196)"
      " || ', layer ' || (SELECT max(kt0) FROM k212)";
  for (const auto& base : bases) {
    SCOPED_TRACE(base.base);
    Seed(m_user, "DROP TABLE IF EXISTS a000; CREATE TABLE a000 (kt INTEGER NOT NULL, kl INTEGER NOT NULL);"
                 "CREATE UNIQUE INDEX a000_key ON a000 (kt);");
    Seed(m_user, std::string(catalog) + base.before);
    m_ui.ClearLog();
    ASSERT_TRUE(DeleteObjectDb("USDB", 7));
    ASSERT_TRUE(DeleteGroup("USDB", 8));
    ASSERT_TRUE(DeleteLayer("USDB", 4));
    EXPECT_EQ(Rows(m_user, "SELECT count(*) FROM a210 WHERE a0 = 7") + Rows(m_user, "SELECT count(*) FROM a196"), "00");
    // A new object of a node, a line and a parameter, its group and layer.
    TGeoBlock block;
    block.GetExtData()->SetCaption("Новый");
    block.SetIntValue3(1);
    block.GetScopePointBlock()->AddScopePoint(0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
    block.GetPointsBlock()->AddPoint(1, 0, 0, 0, 0);
    block.AddItem(GEOTYPE_DEFINITION::GEO_ITEM_LINE, 1, nullptr, "", 0);
    const int object = InsertGeoBlock("USDB", 3, &block);
    ASSERT_NE(object, 0) << LastBox();
    EXPECT_TRUE(InsertObjectParam("USDB", object, static_cast<int>(block.GetSubtype()), "Масса", "5"));
    EXPECT_NE(InsertGroup("USDB", "Новая", 3), 0);
    EXPECT_TRUE(InsertLayer("USDB", "Чужой"));
    EXPECT_EQ(Rows(m_user, made), base.keys);
    EXPECT_EQ(Boxes(), 0u) << LastBox();
  }

  // A mark written by hand as a text.
  Seed(m_user, "UPDATE a000 SET kl = 'abc' WHERE kt = 718;");
  const std::string groups = Rows(m_user, "SELECT * FROM a718 ORDER BY ia");
  m_ui.ClearLog();
  const unsigned long failures = kvx::GetStoreFailureCount();
  EXPECT_EQ(InsertGroup("USDB", "Еще", 3), 0);
  EXPECT_EQ(Rows(m_user, "SELECT * FROM a718 ORDER BY ia"), groups);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(LastBox(), "Наибольший номер, выданный таблице a718, записан в таблице a000 базы данных «" + m_user +
                           "» не числом («abc»): новая запись не добавлена.");
  EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
}
