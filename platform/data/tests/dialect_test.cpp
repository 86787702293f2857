#include <gtest/gtest.h>

#include "data/ado.h"
#include "data/testing.h"

using namespace ADODB;

namespace {

class DialectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kvx::testing::RunScript(m_path, R"(
      CREATE TABLE [line types] ([type id] INTEGER PRIMARY KEY, [type name] TEXT COLLATE NOCASE);
      INSERT INTO [line types] VALUES (1, 'ОСЕВАЯ'), (2, 'Continuous'), (3, 'Ёлка'), (4, '50% штрих');
    )");
    m_connection.Open(kvx::testing::JetConnectionString(m_path).c_str());
  }
  // The ids the statement yields, in order, joined by blanks.
  std::string Ids(const char* sql) {
    Recordset rs;
    rs.Open(sql, m_connection);
    std::string ids;
    for (; !rs.IsEOF(); rs.MoveNext()) ids += (ids.empty() ? "" : " ") + rs.GetField(0).ToString().str();
    return ids;
  }
  _variant_t Value(const char* sql) {
    Recordset rs;
    rs.Open(sql, m_connection);
    return rs.GetField(0);
  }

  kvx::testing::TempDir m_dir;
  std::string m_path = m_dir.File("dialect.db");
  Connection m_connection;
};

}  // namespace

TEST_F(DialectTest, TextComparesWithoutCaseInLatinAndCyrillic) {
  struct Case {
    const char* where;
    const char* ids;
  } cases[] = {
      {"[type name] = 'осевая'", "1"},
      {"[type name] = 'CONTINUOUS'", "2"},
      {"[type name] = 'ёЛКА'", "3"},
      {"[type name] = 'осевая '", ""},
      {"[type name] IN ('continuous', 'ёлка')", "2 3"},
  };
  for (const Case& c : cases) {
    std::string sql = std::string("SELECT [type id] FROM [line types] WHERE ") + c.where;
    EXPECT_EQ(Ids(sql.c_str()), c.ids) << c.where;
  }
  EXPECT_EQ(Ids("SELECT [type id] FROM [line types] ORDER BY [type name]"), "4 2 1 3");
}

TEST_F(DialectTest, LikeFoldsCaseAndKnowsItsWildcards) {
  struct Case {
    const char* pattern;
    const char* ids;
  } cases[] = {
      {"'%сев%'", "1"},
      {"'о_ЕВАЯ'", "1"},
      {"'%O%'", "2"},
      {"'ё%'", "3"},
      {"'%'", "1 2 3 4"},
      {"'50!%%' ESCAPE '!'", "4"},
      {"'5_!%%' ESCAPE '!'", "4"},
      {"'%a%b'", ""},
      {"NULL", ""},
  };
  for (const Case& c : cases) {
    std::string sql = std::string("SELECT [type id] FROM [line types] WHERE [type name] LIKE ") + c.pattern;
    EXPECT_EQ(Ids(sql.c_str()), c.ids) << c.pattern;
  }
  EXPECT_TRUE(Value("SELECT 'ааббаб' LIKE '%аб'").ToBool());  // the last '%' backtracks
  // Ґ lies outside the other Cyrillic letters of Windows-1251 and folds as well.
  EXPECT_TRUE(Value("SELECT 'ґанок' LIKE 'ҐА%'").ToBool());
  EXPECT_TRUE(Value("SELECT 'ҐАНОК' = 'ґанок' COLLATE NOCASE").ToBool());
  EXPECT_THROW(Value("SELECT 'a' LIKE 'a' ESCAPE 'xy'"), _com_error);
}

TEST_F(DialectTest, LikeTakesEachRowsOwnPatternAndLeavesInvalidBytesUnfolded) {
  // A pattern made from the row differs from row to row.
  EXPECT_EQ(Ids("SELECT [type id] FROM [line types] WHERE 'осевая и CONTINUOUS' LIKE '%' || [type name] || '%'"),
            "1 2");
  EXPECT_EQ(Ids("SELECT [type id] FROM [line types] WHERE [type name] LIKE"
                " CASE [type id] WHEN 1 THEN 'о%' WHEN 3 THEN '%КА' ELSE 'x' END"),
            "1 3");
  // A byte that begins no character stands for itself and folds to nothing
  // else: it matches only itself, and "Ã" still matches "ã".
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"x'C341'", "'%a'", true},
      {"x'C341'", "x'C3' || '_'", true},
      {"x'C341'", "'ã%'", false},
      {"x'C383'", "'ã'", true},
      {"x'C383'", "x'C3' || '%'", false},
  };
  for (const Case& c : cases) {
    std::string sql = std::string("SELECT CAST(") + c.text + " AS TEXT) LIKE " + c.pattern;
    EXPECT_EQ(Value(sql.c_str()).ToBool(), c.matches) << c.text << " LIKE " << c.pattern;
  }
}

TEST_F(DialectTest, ContainsPatternAnswersAsTheCharacterWalk) {
  // "%text%" is found in the folded bytes; with an ESCAPE the same pattern
  // takes the character walk. Both must answer alike, also for texts that are
  // no UTF-8 of unique encodings (they are walked character by character).
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"'Двутавр №20 ГОСТ 8239-89'", "'%гост 8%'", true},
      {"'Двутавр №20 ГОСТ 8239-89'", "'%ГОСТ  8%'", false},
      {"'ЁЛКА и ель'", "'%ёлка И%'", true},
      {"'ÀÉÎ'", "'%àéî%'", true},
      {"'ÀÉÎ'", "'%aei%'", false},
      {"'ҐАНОК'", "'%ґа%'", true},
      {"'ŁĄKA Ğ ҚАБЫР'", "'%łąka ğ қабыр%'", true},
      {"'STRAẞE'", "'%straße%'", true},  // (a letter longer in bytes than its other case)
      {"'Beam IPE 12'", "'%ipe 1%'", true},
      {"'абв'", "'%бвг%'", false},
      {"x'C181'", "'%a%'", true},         // an overlong "A" is read as "A"
      {"x'41F042'", "'%Ð%'", true},       // a stray byte stands for the character of its value
      {"x'41D042'", "'%a' || x'D0' || 'b%'", true},
      {"'tail'", "'%tail%'", true},
      {"''", "'%x%'", false},
  };
  for (const Case& c : cases) {
    for (const char* escape : {"", " ESCAPE '\\'"}) {
      std::string sql = std::string("SELECT CAST(") + c.text + " AS TEXT) LIKE " + c.pattern + escape;
      EXPECT_EQ(Value(sql.c_str()).ToBool(), c.matches) << sql;
    }
  }
  // Over the rows of a table, as a search runs it.
  EXPECT_EQ(Ids("SELECT [type id] FROM [line types] WHERE [type name] LIKE '%ЁЛ%' OR [type name] LIKE '%inu%'"),
            "2 3");
}

TEST_F(DialectTest, LenCountsCharacters) {
  EXPECT_EQ(Value("SELECT len([type name]) FROM [line types] WHERE [type id] = 1").ToInt32(), 6);
  EXPECT_EQ(Value("SELECT len(12345)").ToInt32(), 5);
  EXPECT_EQ(Value("SELECT len('')").ToInt32(), 0);
  EXPECT_TRUE(Value("SELECT len(NULL)").IsNull());
}
