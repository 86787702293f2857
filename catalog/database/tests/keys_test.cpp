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
