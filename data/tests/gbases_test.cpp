// The built base of settings and symbols: what the dialogs and commands rely
// on is there, and no row refers to a row that does not exist.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "data/ado.h"
#include "data/testing.h"

using namespace ADODB;

namespace {

// Each test opens the built gbases.db through the data layer; SetUp fails the test when
// KVX_BUILD_DIR is unset.
class GbasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("KVX_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    m_connection.Open(kvx::testing::JetConnectionString(std::string(build) + "/data/gbases.db").c_str());
  }
  // The first column of the first row as an int32; a count(*) always yields one row, and a null
  // such as min over no rows reads as 0.
  long Number(const std::string& sql) {
    Recordset rs;
    rs.Open(sql.c_str(), m_connection);
    return rs.GetField(0).ToInt32();
  }

  Connection m_connection;
};

}  // namespace

TEST_F(GbasesTest, EverySymbolKindHasTraitsAndParameters) {
  const int kinds[] = {101, 102, 201, 202, 203, 204, 301, 302, 401, 402, 403, 501, 601, 602, 603, 604, 605,
                       701, 702, 703, 704, 711, 712, 713, 714, 721, 722, 723, 724, 731, 732, 733, 734, 801, 802};
  for (int kind : kinds) {
    std::string id = std::to_string(kind);
    // Exactly one traits row per kind and at least one parameter row.
    EXPECT_EQ(Number("SELECT count(*) FROM defsTraits WHERE objID = " + id), 1) << kind;
    EXPECT_GT(Number("SELECT count(*) FROM defsAttribs WHERE objID = " + id), 0) << kind;
  }
  // A level mark takes its sizes only from seven parameters or more.
  EXPECT_EQ(Number("SELECT min(n) FROM (SELECT count(*) AS n FROM defsAttribs WHERE objID IN (301, 302) "
                   "GROUP BY objID)"),
            7);
  for (int kind : {801, 802}) {
    for (int family : {0, 1}) {
      // Each of the two kinds needs more than one axis row in each family, 0 and 1.
      EXPECT_GT(Number("SELECT count(*) FROM deflAxis WHERE objID = " + std::to_string(kind) +
                       " AND objSubty = " + std::to_string(family)),
                1)
          << kind << " " << family;
    }
  }
  for (const char* name : {"continuous", "OSEVAYA", "center"}) {
    EXPECT_EQ(Number(std::string("SELECT count(*) FROM rnLines WHERE lnName = '") + name + "'"), 1) << name;
  }
  // Two rows across the two names, so a missing style fails.
  EXPECT_EQ(Number("SELECT count(*) FROM rnTxtStyles WHERE txsName IN ('GOST A', 'GOST B')"), 2);
}

// The LEFT JOIN keeps every traits row; one whose column matches no key in the named table, or is
// null, comes back with a null key and is counted. Example: objClr 7 with no rnClrs row of clrID 7
// counts 1.
TEST_F(GbasesTest, EveryReferencedRowExists) {
  struct Reference {
    const char* table;
    const char* key;
    const char* column;
  } references[] = {
      {"rnLayer", "lrCode", "objLrn"}, {"rnClrs", "clrID", "objClr"},       {"rnLines", "lnID", "objMline"},
      {"rnLines", "lnID", "objTline"}, {"rnTxtStyles", "txsCode", "objTxt"}, {"lnWght", "lwgID", "MLW"},
      {"lnWght", "lwgID", "TLW"},
  };
  for (const Reference& r : references) {
    std::string t = r.table, key = r.key, column = r.column;
    EXPECT_EQ(Number("SELECT count(*) FROM defsTraits LEFT JOIN " + t + " ON " + t + "." + key + " = defsTraits." +
                     column + " WHERE " + t + "." + key + " IS NULL"),
              0)
        << column;
  }
  // Parameter and axis rows must belong to a kind that has a traits row.
  EXPECT_EQ(Number("SELECT count(*) FROM defsAttribs WHERE objID NOT IN (SELECT objID FROM defsTraits)"), 0);
  EXPECT_EQ(Number("SELECT count(*) FROM deflAxis WHERE objID NOT IN (SELECT objID FROM defsTraits)"), 0);
}

// Keys refuse a second row with the same key and a row without one; a key the
// database makes is still made.
TEST(BuiltDatabase, KeysRefuseDuplicatesAndNulls) {
  // Works on a copy, so the writes tried here never touch the build output.
  kvx::testing::TempDir dir;
  std::string copy = dir.File("gbases.db");
  std::filesystem::copy_file(std::string(std::getenv("KVX_BUILD_DIR")) + "/data/gbases.db", copy);
  Connection c;
  c.Open(kvx::testing::JetConnectionString(copy).c_str());
  // Each statement repeats a key the base already holds, leaves a key null or omits it, or moves a
  // key onto a taken one; each must throw the integrity code.
  const char* refused[] = {
      "INSERT INTO rnLayer (lrCode, lrName) VALUES (1, 'Второй')",
      "INSERT INTO rnLayer (lrCode, lrName) VALUES (NULL, 'Без кода')",
      "INSERT INTO rnLayer (lrName) VALUES ('Без кода')",
      "INSERT INTO defsTraits (objID) VALUES (101)",
      "INSERT INTO defsTraits (objID) VALUES (NULL)",
      "INSERT INTO defsAttribs (objID, avNum, avValue) VALUES (101, 1, 5)",
      "INSERT INTO defsAttribs (objID, avNum, avValue) VALUES (101, NULL, 5)",
      "INSERT INTO lnWght (lwgID, lwgName, lwgCode) VALUES (4, 'Дубль', 13)",
      "INSERT INTO rnTxtStyles (txsCode, txsName) VALUES (NULL, 'GOST C')",
      "UPDATE rnLayer SET lrCode = 2 WHERE lrCode = 3",
  };
  for (const char* sql : refused) {
    try {
      c.Execute(sql);
      // Reached only when Execute did not throw.
      ADD_FAILURE() << "accepted: " << sql;
    } catch (const _com_error& e) {
      EXPECT_EQ(e.Error(), DB_E_INTEGRITYVIOLATION) << sql;
    }
  }
  // No clrID is given, so the database makes the key: one above the highest key the table has
  // used, which must be 12.
  EXPECT_EQ(c.Execute("INSERT INTO rnClrs (clrIx, clrName) VALUES (30, 'Оранжевый')"), 1);
  EXPECT_EQ(kvx::testing::Rows(copy, "SELECT clrID FROM rnClrs WHERE clrIx = 30"), "12");
}

// Names compare with "=" without regard to case, Latin and Cyrillic, through
// the data layer; the file itself names only SQLite's own collation, so the
// plain sqlite3 shell reads every table (folding ASCII letters only).
TEST(BuiltDatabase, NamesCompareWithoutCaseAndTheShellReadsTheFile) {
  std::string path = std::string(std::getenv("KVX_BUILD_DIR")) + "/data/gbases.db";
  struct Case {
    const char* sql;
    const char* rows;
  } cases[] = {
      {"SELECT lrCode FROM rnLayer WHERE lrName = 'разрезы'", "2"},
      {"SELECT lrCode FROM rnLayer WHERE lrName = 'ОСИ'", "9"},
      {"SELECT clrID FROM rnClrs WHERE clrName = 'жЁлТыЙ'", "4"},
      {"SELECT lnID FROM rnLines WHERE lnName = 'osevaya'", "2"},
      {"SELECT txsCode FROM rnTxtStyles WHERE txsName = 'gost b'", "2"},
      {"SELECT lrCode FROM rnLayer WHERE lrName = 'Разрез'", ""},
  };
  // 'Разрез' against the stored 'разрезы' must find nothing: '=' compares whole names, not
  // prefixes.
  for (const Case& c : cases) EXPECT_EQ(kvx::testing::Rows(path, c.sql), c.rows) << c.sql;

  // From here the file is read with plain SQLite, read-only and without the data layer.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Joins the first column of every row with "; ", or returns "error: " and the message when the
  // statement does not prepare.
  auto plain = [db](const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    std::string rows = rc == SQLITE_OK ? "" : std::string("error: ") + sqlite3_errmsg(db);
    while (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      rows += (rows.empty() ? "" : "; ") + std::string(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(stmt);
    return rows;
  };
  // Sorting by a column needs its collation: a name the shell does not know fails here.
  std::istringstream columns(plain("SELECT t.name || '.' || c.name FROM sqlite_schema t, pragma_table_info(t.name) c "
                                   "WHERE t.type = 'table'"));
  int sorted = 0;
  // Every item after the first starts with a space, which the substr skips: " rnLayer.lrName"
  // gives table rnLayer and column lrName.
  for (std::string column; std::getline(columns, column, ';'); ++sorted) {
    size_t dot = column.find('.');
    std::string table = column.substr(column.find_first_not_of(' '), dot - column.find_first_not_of(' '));
    std::string sql = "SELECT count(*) FROM (SELECT [" + column.substr(dot + 1) + "] AS v FROM [" + table +
                      "] ORDER BY v)";
    EXPECT_EQ(plain(sql).find("error"), std::string::npos) << sql;
  }
  // An error or an empty listing yields at most one item, so more than 40 shows the listing really
  // ran.
  EXPECT_GT(sorted, 40);
  EXPECT_EQ(plain("PRAGMA integrity_check"), "ok");
  // The shell folds ASCII letters only, which is enough for this Latin name.
  EXPECT_EQ(plain("SELECT lnID FROM rnLines WHERE lnName = 'osevaya'"), "2");
  sqlite3_close(db);
}

// The parameter columns of every object's value table are REAL, so that an
// offset expression such as "B/2" divides as a number and not as an integer.
TEST(BuiltDatabase, ValueTablesKeepParametersAsReal) {
  for (const auto& entry : std::filesystem::directory_iterator(std::string(std::getenv("KVX_BUILD_DIR")) + "/data")) {
    if (entry.path().extension() != ".db") continue;
    std::string path = entry.path().string();
    // Only a file whose defObj table has a dobReferTable column names value tables; any other .db
    // is skipped.
    std::string hasValueTables = kvx::testing::Rows(
        path, "SELECT count(*) FROM sqlite_schema s, pragma_table_info(s.name) c "
              "WHERE s.type = 'table' AND s.name = 'defObj' AND c.name = 'dobReferTable'");
    if (hasValueTables == "0") continue;
    // Lists each column of each named value table whose declared type is not REAL in any case,
    // leaving out three named columns and the names 'null' and ''; an empty result means none is
    // wrong.
    std::string wrong = kvx::testing::Rows(
        path, "SELECT o.dobReferTable || '.' || c.name || ' ' || c.type FROM defObj o, pragma_table_info(o.dobReferTable) c "
              "WHERE o.dobReferTable NOT IN ('null', '') AND c.name NOT IN ('Fld1', 'sizeId', 'esGOrd') "
              "AND upper(c.type) <> 'REAL'");
    EXPECT_EQ(wrong, "") << path;
  }
}
