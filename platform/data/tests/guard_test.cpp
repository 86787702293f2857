// The guards of every statement: the step budget, the evaluation mode for
// texts that come from database rows, and a database held by another program.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "data/ado.h"
#include "data/testing.h"

using namespace ADODB;

namespace {

struct Failure {
  HRESULT code = 0;
  std::string description;
};

Failure FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const _com_error& e) {
    return {e.Error(), e.Description().str()};
  }
  return {};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One object's value table as the catalog keeps it: a size row per row,
// parameters as REAL columns.
const char kValueTables[] = R"(
  CREATE TABLE T12 (Fld1 TEXT COLLATE NOCASE, sizeId INTEGER NOT NULL, esGOrd INTEGER, B REAL, H REAL);
  CREATE UNIQUE INDEX T12Key ON T12 (sizeId);
  INSERT INTO T12 VALUES ('100x40', 3, 1, 105, 40), ('200x80', 4, 2, 210, 80);
  CREATE TABLE defObj (dobID INTEGER NOT NULL, dobName TEXT COLLATE NOCASE, dobReferTable TEXT COLLATE NOCASE);
  INSERT INTO defObj VALUES (1, 'Швеллер', 'T12');
  CREATE VIEW T12View AS SELECT * FROM T12;
)";

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvx::testing::RunScript(m_path, kValueTables);
    m_connection.Open(Jet().c_str());
  }
  std::string Jet() const { return kvx::testing::JetConnectionString(m_path); }
  std::string Rows(const std::string& sql) { return kvx::testing::Rows(m_path, sql); }

  kvx::testing::TempDir m_dir;
  std::string m_path = m_dir.File("catalog.db");
  Connection m_connection;
};

}  // namespace

TEST_F(GuardTest, EvaluationReadsExpressionsAndColumnsOfOneValueTable) {
  // The offset statement of a calculation node, as the catalog composes it.
  Recordset rs;
  rs.OpenEvaluation(" SELECT  (H) as DAxY, (B/2) as DAxX, (0) as DAxZ  FROM T12 WHERE sizeId = 3 ", m_connection, "T12");
  ASSERT_EQ(rs.RecordCount(), 1);
  EXPECT_EQ(rs.GetField("DAxX").vt(), VT_R8);
  EXPECT_DOUBLE_EQ(rs.GetField("DAxX").ToDouble(), 52.5);
  EXPECT_DOUBLE_EQ(rs.GetField("DAxY").ToDouble(), 40.0);
  EXPECT_DOUBLE_EQ(rs.GetField("DAxZ").ToDouble(), 0.0);
  rs.Close();

  // Columns named by rows, the table named without regard to case, pure functions.
  rs.OpenEvaluation("SELECT  Fld1, B, round(sqrt(B * B + H * H), 2) AS D FROM T12 WHERE sizeId = 4", m_connection, "t12");
  EXPECT_EQ(rs.GetField("Fld1").ToString(), "200x80");
  EXPECT_DOUBLE_EQ(rs.GetField("B").ToDouble(), 210.0);
  EXPECT_DOUBLE_EQ(rs.GetField("D").ToDouble(), 224.72);
  rs.Close();

  Command command;
  command.SetActiveConnection(m_connection);
  command.SetCommandText("SELECT (B/2) AS X FROM T12 WHERE sizeId = ?");
  command.AppendParameter("", adInteger, adParamInput, 4, _variant_t(int32_t(4)));
  command.SetEvaluationTable("T12");
  rs.Open(command);
  EXPECT_DOUBLE_EQ(rs.GetField("X").ToDouble(), 105.0);
}

TEST_F(GuardTest, EvaluationRefusesAllButReadingItsTable) {
  std::string attached = m_dir.File("other.db");
  struct Case {
    std::string sql;
    const char* named;  // what the refusal names
  } cases[] = {
      {"UPDATE T12 SET B = 0", "запись в таблицу «T12»"},
      {"DELETE FROM T12", "запись в таблицу «T12»"},
      {"INSERT INTO T12 (sizeId) VALUES (9)", "запись в таблицу «T12»"},
      {"SELECT B FROM T12 WHERE sizeId = 3; DELETE FROM T12", "больше одной инструкции"},
      {"SELECT B FROM T12, defObj", "чтение таблицы «defObj»"},
      {"SELECT (SELECT max(B) FROM T12) FROM T12", "вложенный запрос"},
      {"SELECT B FROM T12View", "чтение таблицы «T12View»"},
      {"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c", "рекурсивный запрос"},
      {"SELECT B FROM (WITH t AS (SELECT B FROM T12) SELECT B FROM t)", "WITH"},
      {"ATTACH DATABASE '" + attached + "' AS other", "подключение файла базы данных"},
      {"SELECT load_extension('libkvx_none.so') FROM T12", "функция «load_extension»"},
      {"SELECT printf('%.*c', 999999, 'x') FROM T12", "функция «printf»"},
      {"PRAGMA table_info(T12)", "PRAGMA"},
      // Table-valued functions are named, whether or not they take arguments.
      {"SELECT B FROM T12, pragma_table_info('T12')", "табличная функция PRAGMA «pragma_table_info»"},
      {"SELECT B FROM T12 WHERE Fld1 IN \"PRAGMA_FUNCTION_LIST\"", "табличная функция PRAGMA «PRAGMA_FUNCTION_LIST»"},
      {"SELECT B FROM T12 WHERE sizeId IN (3, 4) AND B IN json_each('[105]')", "табличная функция «json_each»"},
      {"EXPLAIN SELECT B FROM T12", "EXPLAIN"},
      {"BEGIN", "транзакц"},
  };
  for (const Case& c : cases) {
    Recordset rs;
    Failure f = FailureOf([&] { rs.OpenEvaluation(c.sql.c_str(), m_connection, "T12"); });
    EXPECT_EQ(f.code, DB_SEC_E_PERMISSIONDENIED) << c.sql;
    EXPECT_TRUE(Has(f.description, c.named)) << c.sql << ": " << f.description;
    EXPECT_TRUE(Has(f.description, "Выражение из базы данных отклонено")) << f.description;
  }
  Recordset rs;
  EXPECT_EQ(FailureOf([&] { rs.OpenEvaluation("SELECT B FROM T12", m_connection, ""); }).code,
            DB_SEC_E_PERMISSIONDENIED);
  EXPECT_FALSE(std::filesystem::exists(attached));
  EXPECT_EQ(Rows("SELECT sizeId, B FROM T12"), "3|105; 4|210");

  // A table of another database is another table, whatever its name.
  std::filesystem::copy_file(m_path, attached);
  m_connection.Execute(("ATTACH DATABASE '" + attached + "' AS other").c_str());
  Failure f = FailureOf([&] { rs.OpenEvaluation("SELECT B FROM other.T12", m_connection, "T12"); });
  EXPECT_EQ(f.code, DB_SEC_E_PERMISSIONDENIED);
  EXPECT_TRUE(Has(f.description, "базы «other»")) << f.description;

  // Outside the evaluation mode the connection works as before.
  EXPECT_EQ(m_connection.Execute("UPDATE T12 SET B = B + 1 WHERE sizeId = 3"), 1);
  rs.Open("SELECT count(*) FROM defObj", m_connection);
  EXPECT_EQ(rs.GetField(0).ToInt32(), 1);
}

TEST_F(GuardTest, EvaluationStopsAtItsOwnBudget) {
  // A row that names its table "T12 a0, T12 a1, ...": a join of 2^40 rows.
  std::string join = "SELECT count(*) FROM T12 a0";
  for (int i = 1; i < 40; ++i) join += ", T12 a" + std::to_string(i);
  Recordset rs;
  Failure f = FailureOf([&] { rs.OpenEvaluation(join.c_str(), m_connection, "T12"); });
  EXPECT_EQ(f.code, DB_E_ABORTLIMITREACHED) << f.description;
  EXPECT_TRUE(Has(f.description, std::to_string(kEvaluationStepBudget))) << f.description;

  // One step may work on a whole text read in place from a page, so the mode
  // also ends at a time limit, looked at every thousand steps: with none left,
  // a statement of more steps stops at once and a shorter one answers.
  m_connection.SetEvaluationTimeLimit(0);
  std::string joined = "SELECT count(*) FROM T12 a0";
  for (int i = 1; i < 12; ++i) joined += ", T12 a" + std::to_string(i);
  f = FailureOf([&] { rs.OpenEvaluation(joined.c_str(), m_connection, "T12"); });
  EXPECT_EQ(f.code, DB_E_ABORTLIMITREACHED) << f.description;
  EXPECT_TRUE(Has(f.description, "дольше 0 мс")) << f.description;
  rs.OpenEvaluation("SELECT B FROM T12 WHERE sizeId = 3", m_connection, "T12");
  EXPECT_EQ(rs.RecordCount(), 1);
  rs.Close();
  rs.Open(joined.c_str(), m_connection);  // outside the mode only the steps count
  EXPECT_EQ(rs.GetField(0).ToInt32(), 4096);
}

// One step of the engine may do work that grows with its texts: in the
// evaluation mode texts stay short and no function whose work grows with the
// square of its texts is called, so every expression ends at once.
TEST_F(GuardTest, EvaluationKeepsTextsShortAndCallsNoQuadraticFunction) {
  const std::string longText(kEvaluationTextLimit + 1000, 'a');
  m_connection.Execute(("UPDATE T12 SET Fld1 = '" + longText + "' WHERE sizeId = 4").c_str());
  const std::string a(50000, 'a'), b(25000, 'b'), half(kEvaluationTextLimit / 2 + 1, 'a');
  struct Case {
    std::string sql;
    const char* named;
  } cases[] = {
      // Each of these would take seconds on texts of a few ten thousand characters.
      {"SELECT trim('ab', 'b') FROM T12", "функция «trim»"},
      {"SELECT ltrim('ab', 'a') FROM T12", "функция «ltrim»"},
      {"SELECT rtrim('ab', 'b') FROM T12", "функция «rtrim»"},
      {"SELECT instr('ab', 'b') FROM T12", "функция «instr»"},
      {"SELECT Fld1 LIKE '%a%b' FROM T12", "функция «like»"},
      {"SELECT Fld1 GLOB '*a*b' FROM T12", "функция «glob»"},
      // Texts longer than the limit: a long cell, a text made longer, a long statement.
      {"SELECT length(upper(Fld1)) FROM T12 WHERE sizeId = 4", "текст длиннее"},
      {"SELECT length('" + half + "' || '" + half + "') FROM T12", "текст длиннее"},
      {"SELECT length(trim('" + a + "', '" + b + "a')) FROM T12", "инструкция SQL длиннее"},
  };
  for (const Case& c : cases) {
    Recordset rs;
    Failure f = FailureOf([&] { rs.OpenEvaluation(c.sql.c_str(), m_connection, "T12"); });
    EXPECT_EQ(f.code, DB_SEC_E_PERMISSIONDENIED) << c.sql.substr(0, 60);
    EXPECT_TRUE(Has(f.description, c.named)) << c.sql.substr(0, 60) << ": " << f.description;
  }
  // Short texts and the functions of numbers work as before.
  Recordset rs;
  rs.OpenEvaluation("SELECT length(upper(Fld1)) AS n, B / 2 AS x FROM T12 WHERE sizeId = 3", m_connection, "T12");
  EXPECT_EQ(rs.GetField("n").ToInt32(), 6);
  EXPECT_DOUBLE_EQ(rs.GetField("x").ToDouble(), 52.5);
  rs.Close();

  // Outside the mode the connection's own limits hold again.
  rs.Open(("SELECT length(upper(Fld1)), instr(Fld1, 'a'), length('" + a + "') FROM T12 WHERE sizeId = 4").c_str(),
          m_connection);
  EXPECT_EQ(rs.GetField(0).ToInt32(), static_cast<int>(longText.size()));
  EXPECT_EQ(rs.GetField(1).ToInt32(), 1);
  EXPECT_EQ(rs.GetField(2).ToInt32(), 50000);
}

// A text the evaluation mode takes can be folded: a stored text of exactly
// the limit, and one made that long, come back from upper() and lower() as
// long as they were, folded as the engine folds (ASCII letters only), and a
// byte more is refused.
TEST_F(GuardTest, AnEvaluatedTextOfTheWholeLimitCanBeFolded) {
  const std::string full = "Aя" + std::string(kEvaluationTextLimit - 4, 'b') + "Z";
  ASSERT_EQ(full.size(), static_cast<size_t>(kEvaluationTextLimit));
  m_connection.Execute(("UPDATE T12 SET Fld1 = '" + full + "' WHERE sizeId = 4").c_str());
  const std::string half(kEvaluationTextLimit / 2, 'q');
  for (const char* sql : {"SELECT upper(Fld1) AS u, lower(Fld1) AS l FROM T12 WHERE sizeId = 4",
                          "SELECT upper(Fld1 || '') AS u, lower('' || Fld1) AS l FROM T12 WHERE sizeId = 4"}) {
    Recordset rs;
    rs.OpenEvaluation(sql, m_connection, "T12");
    std::string upper = rs.GetField("u").ToString().str(), lower = rs.GetField("l").ToString().str();
    ASSERT_EQ(upper.size(), full.size()) << sql;
    EXPECT_EQ(upper.substr(0, 6), "AяBBB") << sql;
    EXPECT_EQ(upper.back(), 'Z') << sql;
    ASSERT_EQ(lower.size(), full.size()) << sql;
    EXPECT_EQ(lower.substr(0, 6), "aяbbb") << sql;
    EXPECT_EQ(lower.back(), 'z') << sql;
  }
  Recordset rs;
  rs.OpenEvaluation(("SELECT length(upper('" + half + "' || '" + half + "')) AS n, upper(NULL) AS z, lower(12) AS d "
                     "FROM T12 WHERE sizeId = 4")
                        .c_str(),
                    m_connection, "T12");
  EXPECT_EQ(rs.GetField("n").ToInt32(), kEvaluationTextLimit);
  EXPECT_TRUE(rs.GetField("z").IsNull());
  EXPECT_EQ(rs.GetField("d").ToString().str(), "12");
  rs.Close();
  m_connection.Execute(("UPDATE T12 SET Fld1 = '" + full + "x' WHERE sizeId = 4").c_str());
  for (const char* sql : {"SELECT upper(Fld1) FROM T12 WHERE sizeId = 4", "SELECT lower(Fld1) FROM T12 WHERE sizeId = 4"}) {
    Failure f = FailureOf([&] { rs.OpenEvaluation(sql, m_connection, "T12"); });
    EXPECT_EQ(f.code, DB_SEC_E_PERMISSIONDENIED) << sql;
    EXPECT_TRUE(Has(f.description, "текст длиннее")) << f.description;
  }
}

TEST_F(GuardTest, TheStepBudgetEndsARecursiveQuery) {
  Recordset rs;
  Failure f = FailureOf([&] {
    rs.Open("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) FROM c", m_connection);
  });
  EXPECT_EQ(f.code, DB_E_ABORTLIMITREACHED);
  EXPECT_TRUE(Has(f.description, "превышен предел в " + std::to_string(kStepBudget))) << f.description;
  EXPECT_EQ(rs.State(), adStateClosed);
  // The next statement has a budget of its own.
  rs.Open("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 100000) SELECT max(x) FROM c",
          m_connection);
  EXPECT_EQ(rs.GetField(0).ToInt32(), 100000);
}

// Real catalog work fits the budget many times over: 100,000 objects in 1,000
// groups, filled, searched, joined and added to, one statement each.
TEST_F(GuardTest, ACatalogOfAHundredThousandObjectsFitsTheBudget) {
  kvx::testing::RunScript(m_path, R"(
    CREATE TABLE ttGroup (ID INTEGER NOT NULL, ttGroupHead TEXT COLLATE NOCASE, ttParent INTEGER);
    CREATE UNIQUE INDEX ttGroupKey ON ttGroup (ID);
    CREATE TABLE objects (dobID INTEGER NOT NULL, dobExtId INTEGER, dobName TEXT COLLATE NOCASE,
                          dobSpecId INTEGER, dobReferTable TEXT COLLATE NOCASE, dobDesc TEXT COLLATE NOCASE);
    CREATE UNIQUE INDEX objectsKey ON objects (dobID);
    CREATE TABLE refGrpObj (ttID INTEGER NOT NULL, objID INTEGER NOT NULL);
  )");
  Connection c;
  c.Open(Jet().c_str());
  EXPECT_EQ(c.Execute("INSERT INTO ttGroup WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 1000) SELECT i, 'Группа ' || i, 0 FROM n"),
            1000);
  EXPECT_EQ(c.Execute("INSERT INTO objects WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 100000) SELECT i, i, 'Объект ' || i, 0, 'null', 'Описание ' || i FROM n"),
            100000);
  EXPECT_EQ(c.Execute("INSERT INTO refGrpObj SELECT dobID % 1000 + 1, dobID FROM objects"), 100000);

  auto count = [&](const char* sql) {
    Recordset rs;
    rs.Open(sql, c);
    return rs.RecordCount();
  };
  EXPECT_EQ(count("SELECT [dobID] as [ObjId], [dobExtId], [dobName] as [ObjName], [dobSpecId], [dobReferTable] "
                  "FROM [objects] as [objects], [refGrpObj] as [refGrpObj] WHERE [refGrpObj].[objID] = "
                  "[objects].[dobID] AND [refGrpObj].[ttID] = 500"),
            100);
  EXPECT_EQ(count("SELECT [dobID], [dobName] FROM [objects] WHERE [dobName] like '%9999%'"), 19);
  EXPECT_EQ(count("SELECT [dobID] FROM [objects] WHERE [dobName] = 'ОБЪЕКТ 5000'"), 1);
  EXPECT_EQ(count("SELECT o.dobName, g.ttGroupHead FROM objects o JOIN refGrpObj r ON r.objID = o.dobID "
                  "JOIN ttGroup g ON g.ID = r.ttID ORDER BY o.dobName"),
            100000);
  EXPECT_EQ(count("SELECT r.ttID, count(*) FROM refGrpObj r LEFT JOIN objects o ON o.dobID = r.objID "
                  "GROUP BY r.ttID"),
            1000);
  Command insert;
  insert.SetActiveConnection(c);
  insert.SetCommandText("INSERT INTO objects (dobID, dobName, dobReferTable) "
                        "SELECT MAX(dobID) + 1, @name, 'null' FROM objects");
  insert.AppendParameter("@name", adVarWChar, adParamInput, 255, _variant_t("Новый"));
  EXPECT_EQ(insert.Execute(), 1);
  EXPECT_EQ(c.Execute("DELETE FROM refGrpObj WHERE objID IN (SELECT dobID FROM objects WHERE dobName LIKE '%7%')"),
            40951);
}

// Another program holds the file: every call answers at once with its own
// code and text, and never calls the file damaged.
TEST_F(GuardTest, ADatabaseHeldByAnotherProgramSaysSo) {
  auto expectBusy = [&](const Failure& f) {
    EXPECT_EQ(f.code, DB_E_TABLEINUSE) << f.description;
    EXPECT_TRUE(Has(f.description, "используется другой программой")) << f.description;
    EXPECT_FALSE(Has(f.description, "Нераспознанный формат")) << f.description;
  };

  // A writer of this process holds the write lock: reads go on, writes wait briefly.
  {
    Connection writer;
    writer.Open(Jet().c_str());
    writer.BeginTrans();
    writer.Execute("UPDATE T12 SET B = 0");
    expectBusy(FailureOf([&] { m_connection.Execute("UPDATE T12 SET H = 0"); }));
    EXPECT_EQ(Rows("SELECT B FROM T12 WHERE sizeId = 3"), "105");
  }

  // Another process writes and holds the file exclusively.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sqlite3* db = nullptr;
    char c = '0';
    if (sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE T12 SET B = 0", nullptr, nullptr, nullptr) == SQLITE_OK) {
      c = '1';
    }
    if (write(ready[1], &c, 1) != 1 || read(release[0], &c, 1) != 1) _exit(2);
    sqlite3_close(db);  // rolls back
    _exit(0);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, '1');

  Connection late;
  expectBusy(FailureOf([&] { late.Open(Jet().c_str()); }));
  EXPECT_EQ(late.State(), adStateClosed);
  Recordset rs;
  expectBusy(FailureOf([&] { rs.Open("SELECT B FROM T12", m_connection); }));

  char go = 'x';
  ASSERT_EQ(write(release[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);

  late.Open(Jet().c_str());
  rs.Open("SELECT B FROM T12 WHERE sizeId = 3", late);
  EXPECT_DOUBLE_EQ(rs.GetField("B").ToDouble(), 105.0);
}
