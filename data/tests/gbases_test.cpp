// The built base of settings and symbols: what the dialogs and commands rely
// on is there, and no row refers to a row that does not exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/ado.h"
#include "data/testing.h"

using namespace ADODB;

namespace {

class GbasesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("KVX_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    m_connection.Open(kvx::testing::JetConnectionString(std::string(build) + "/data/gbases.db").c_str());
  }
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
    EXPECT_EQ(Number("SELECT count(*) FROM defsTraits WHERE objID = " + id), 1) << kind;
    EXPECT_GT(Number("SELECT count(*) FROM defsAttribs WHERE objID = " + id), 0) << kind;
  }
  // A level mark takes its sizes only from seven parameters or more.
  EXPECT_EQ(Number("SELECT min(n) FROM (SELECT count(*) AS n FROM defsAttribs WHERE objID IN (301, 302) "
                   "GROUP BY objID)"),
            7);
  for (int kind : {801, 802}) {
    for (int family : {0, 1}) {
      EXPECT_GT(Number("SELECT count(*) FROM deflAxis WHERE objID = " + std::to_string(kind) +
                       " AND objSubty = " + std::to_string(family)),
                1)
          << kind << " " << family;
    }
  }
  for (const char* name : {"continuous", "OSEVAYA", "center"}) {
    EXPECT_EQ(Number(std::string("SELECT count(*) FROM rnLines WHERE lnName = '") + name + "'"), 1) << name;
  }
  EXPECT_EQ(Number("SELECT count(*) FROM rnTxtStyles WHERE txsName IN ('GOST A', 'GOST B')"), 2);
}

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
  EXPECT_EQ(Number("SELECT count(*) FROM defsAttribs WHERE objID NOT IN (SELECT objID FROM defsTraits)"), 0);
  EXPECT_EQ(Number("SELECT count(*) FROM deflAxis WHERE objID NOT IN (SELECT objID FROM defsTraits)"), 0);
}
