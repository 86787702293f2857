// An id names one object, and a key one group, for ever; a deletion acts
// only on what the user was shown, read again in the transaction that
// writes.
#include <string>

#include "fixture.h"
#include "win/stores.h"

namespace {

// "Опоры" (8) under "Мои объекты" (3); 5 only in 8, 6 in 8 and 3, 7 at the top.
constexpr const char* kCatalog = R"(
  INSERT INTO a718 (ia, ip, a1) VALUES (3, 0, 'Мои объекты'), (8, 3, 'Опоры');
  INSERT INTO a210 (a0, a1) VALUES (5, 'Узел5'), (6, 'Общий'), (7, 'Верхний');
  INSERT INTO a220 (a0, b0) VALUES (5, 8), (6, 8), (6, 3), (7, 0);
  INSERT INTO a192 (s0, a0, a01, a1) VALUES (50, 5, 1, 'основной');
  INSERT INTO c000 (c0, c1, c2, c3, c4, c5, c6, c7) VALUES
    (1, 'obj5', 'obj5', 'RNM.DLL', 5, 'ObjectCreate', 'Создание объекта #5', 4);
)";

std::string Names(const TFxObjectRecordList& list) {
  std::string out;
  TFxObjectRecord record;
  for (int i = 0; i < list.GetCount(); ++i) {
    list.GetAt(i, &record);
    out += (i ? ", " : "") + std::to_string(record.GetId()) + " " + record.GetName().str();
  }
  return out;
}

}  // namespace

// The largest object and group deleted leave their keys to no one: not
// while the base keeps its mark, nor in a base made before the mark was
// kept, nor after the mark is all that is left of them.
TEST_F(CatalogTest, AKeyOfADeletedObjectOrGroupIsNeverGivenAgain) {
  const struct {
    const char* name;
    const char* before;  // run on the user base before the deletions
  } bases[] = {
      {"a base that keeps its marks", ""},
      {"a base made before the marks", "DROP TABLE a000;"},
      {"a mark above every row", "INSERT INTO a000 (kt, kl) VALUES (210, 40), (718, 60);"},
  };
  for (const auto& base : bases) {
    SCOPED_TRACE(base.name);
    Seed(m_user, "DROP TABLE IF EXISTS a000; CREATE TABLE a000 (kt INTEGER NOT NULL, kl INTEGER NOT NULL);"
                 "CREATE UNIQUE INDEX a000_key ON a000 (kt);"
                 "DELETE FROM a718; DELETE FROM a210; DELETE FROM a220; DELETE FROM a192; DELETE FROM c000;");
    Seed(m_user, kCatalog);
    Seed(m_user, base.before);
    const bool marked = std::string(base.before).find("40") != std::string::npos;
    EXPECT_TRUE(DeleteObjectDb("USDB", 7));
    EXPECT_TRUE(DeleteGroup("USDB", 8));
    // Nothing names 7 or 8 any more: every row of them is gone.
    EXPECT_EQ(Rows(m_user, "SELECT count(*) FROM a220 WHERE a0 = 7 OR b0 = 8"), "0");
    EXPECT_EQ(InsertObjectName("USDB", "Новый", "", "", 3), marked ? 41 : 8);
    EXPECT_EQ(InsertGroup("USDB", "Новая", 3), marked ? 61 : 9);
    EXPECT_EQ(InsertObjectName("USDB", "Еще", "", "", 3), marked ? 42 : 9);
    EXPECT_EQ(Rows(m_user, "SELECT kt || '=' || kl FROM a000 ORDER BY kt"),
              marked ? "210=42; 718=61" : "210=9; 718=9");
    EXPECT_EQ(Boxes(), 0u) << LastBox();
  }
}

// A deletion of an object acts only on the object the tree showed: under
// the name shown, in the group shown. What changed since is named, nothing
// is written, and the run's store fails.
TEST_F(CatalogTest, AnObjectIsDeletedOnlyAsItWasShown) {
  const struct {
    const char* change;  // what another run did since the tree was read
    int object;
    const char* name;
    int group;
    const char* said;  // the box, up to the file
  } cases[] = {
      {"DELETE FROM a220 WHERE a0 = 5; DELETE FROM a210 WHERE a0 = 5;", 5, "Узел5", 8,
       "Объект 5 «Узел5» не найден в базе данных «"},
      {"UPDATE a210 SET a1 = 'Узел55' WHERE a0 = 5;", 5, "Узел5", 8,
       "Объект 5 «Узел5» называется теперь «Узел55» в базе данных «"},
      {"DELETE FROM a220 WHERE a0 = 5; INSERT INTO a220 (a0, b0) VALUES (5, 3);", 5, "Узел5", 8,
       "Объект 5 «Узел5» больше не входит в группу 8 в базе данных «"},
      {"DELETE FROM a220 WHERE a0 = 7; INSERT INTO a220 (a0, b0) VALUES (7, 3);", 7, "Верхний", 0,
       "Объект 7 «Верхний» больше не лежит вне групп в базе данных «"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    Seed(m_user, "DELETE FROM a718; DELETE FROM a210; DELETE FROM a220; DELETE FROM a192; DELETE FROM c000;");
    Seed(m_user, kCatalog);
    Seed(m_user, c.change);
    const std::string before = Rows(m_user, "SELECT * FROM a210 ORDER BY a0") + "/" +
                               Rows(m_user, "SELECT * FROM a220 ORDER BY a0, b0") + "/" +
                               Rows(m_user, "SELECT count(*) FROM a192") + "/" + Rows(m_user, "SELECT * FROM c000");
    m_ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    EXPECT_FALSE(DeleteShownObject("USDB", c.object, c.name, c.group));
    EXPECT_EQ(Rows(m_user, "SELECT * FROM a210 ORDER BY a0") + "/" + Rows(m_user, "SELECT * FROM a220 ORDER BY a0, b0") +
                  "/" + Rows(m_user, "SELECT count(*) FROM a192") + "/" + Rows(m_user, "SELECT * FROM c000"),
              before);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(LastBox().rfind(std::string(c.said) + m_user + "»: ", 0), 0u) << LastBox();
    EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
  }

  // As shown: the object goes with its rows and the command row its store wrote.
  m_ui.ClearLog();
  Seed(m_user, "DELETE FROM a718; DELETE FROM a210; DELETE FROM a220; DELETE FROM a192; DELETE FROM c000;");
  Seed(m_user, kCatalog);
  EXPECT_TRUE(DeleteShownObject("USDB", 5, "Узел5", 8));
  EXPECT_TRUE(DeleteShownObject("USDB", 7, "Верхний", 0));
  EXPECT_EQ(Rows(m_user, "SELECT a0 FROM a210"), "6");
  EXPECT_EQ(Rows(m_user, "SELECT count(*) FROM a192") + Rows(m_user, "SELECT count(*) FROM c000"), "00");
  EXPECT_EQ(Boxes(), 0u) << LastBox();
}

// The group goes with what only it holds when it goes: an object filed
// elsewhere too since the question stays, one filed only into it goes, and
// none is left in no group. A group already gone is refused.
TEST_F(CatalogTest, AGroupGoesWithTheObjectsOnlyItHoldsAsItGoes) {
  Seed(m_user, kCatalog);
  TFxObjectRecordList counted;
  ASSERT_TRUE(GetGroupOwnObjects("USDB", &counted, 8));
  EXPECT_EQ(Names(counted), "5 Узел5");
  // Meanwhile: 5 is filed into "Мои объекты" too, 10 only into "Опоры", and
  // 11 into a group below it.
  Seed(m_user, "INSERT INTO a220 (a0, b0) VALUES (5, 3);"
               "INSERT INTO a718 (ia, ip, a1) VALUES (9, 8, 'Стойки');"
               "INSERT INTO a210 (a0, a1) VALUES (10, 'Новый'), (11, 'Стойка');"
               "INSERT INTO a220 (a0, b0) VALUES (10, 8), (11, 9);");
  TFxObjectRecordList deleted;
  EXPECT_TRUE(DeleteGroupWithObjects("USDB", 8, &deleted));
  EXPECT_EQ(Names(deleted), "10 Новый, 11 Стойка");
  EXPECT_EQ(Rows(m_user, "SELECT a0 FROM a210 ORDER BY a0"), "5; 6; 7");
  EXPECT_EQ(Rows(m_user, "SELECT ia FROM a718"), "3");
  EXPECT_EQ(Rows(m_user, "SELECT count(*) FROM a210 WHERE a0 NOT IN (SELECT a0 FROM a220 WHERE b0 IN (0, 3))"), "0");
  EXPECT_EQ(Boxes(), 0u) << LastBox();

  const unsigned long failures = kvx::GetStoreFailureCount();
  EXPECT_FALSE(DeleteGroupWithObjects("USDB", 8, &deleted));
  EXPECT_EQ(deleted.GetCount(), 0);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(LastBox(), "Группа 8 не найдена в базе данных «" + m_user + "»: ее удалила другая программа.");
  EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
  // Its key stays its own.
  EXPECT_EQ(InsertGroup("USDB", "Новая", 3), 10);
}
