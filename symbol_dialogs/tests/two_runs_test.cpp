// Two runs of the host program on one root, their steps in a fixed order:
// run B opens the properties dialog of a level mark, run A stores a default
// of the same kind through the same dialog and ends, then B saves a change of
// its own. What A stored stands: B writes only what its user changed, and a
// row A changed since B's dialog read it stores nothing of B's save, which
// says what A did and fails B's run.
#include <sqlite3.h>

#include <fstream>

#include "fixture.h"
#include "host_program.h"
#include "piped_host.h"

namespace {

constexpr const char* kOpen = "nclm\ndlg click 12040\n";
constexpr const char* kGraphics = "dlg click 12112 1\n";

class TwoRuns : public TamselTest {
 protected:
  // Each case on a root of its own.
  std::string Root() { return m_dir.File("root" + std::to_string(m_case)); }

  // Run A, whole: "" when it ended well, else what it wrote.
  std::string RunA(const std::string& lines) {
    const std::string script = m_dir.File("a.scr");
    std::ofstream(script) << kOpen << lines << "dlg ok\ndlg cancel\n";
    std::string output;
    return kvx::test::RunHostScript(Root(), script, "", &output) == 0 ? "" : output;
  }

  // The level mark's stored defaults: its parameters 1 and 2, its colour and layer.
  std::string Stored() {
    const std::string base = Root() + "/Data/gbases.db";
    return kvx::testing::Rows(base, "SELECT avValue FROM defsAttribs WHERE objID = 301 AND avNum IN (1, 2) "
                                    "ORDER BY avNum") +
           " / " + kvx::testing::Rows(base, "SELECT objClr, objLrn FROM defsTraits WHERE objID = 301");
  }

  int m_case = 0;
};

TEST_F(TwoRuns, EachRunWritesOnlyWhatItsUserChangedAndNothingOverWhatTheOtherChangedSince) {
  const struct {
    const char* what;
    std::string a;       // A's change in the dialog
    std::string b;       // B's, saved after A ended
    const char* stored;  // afterwards
    const char* told;    // by B, "" for nothing
  } cases[] = {
      {"other parameters", "dlg select 12104 0\ndlg set 12062 \"7\"\n", "dlg select 12104 1\ndlg set 12062 \"3\"\n",
       "7; 3 / 1|4", ""},
      {"other traits", std::string(kGraphics) + "dlg select 12104 6\ndlg select 12013 \"Оси\"\n",
       std::string(kGraphics) + "dlg select 12104 0\ndlg select 12013 \"Красный\"\n", "4; 2 / 3|9", ""},
      {"the same parameter", "dlg select 12104 0\ndlg set 12062 \"7\"\n", "dlg select 12104 0\ndlg set 12062 \"6.5\"\n",
       "7; 2 / 1|4",
       "Параметр «Высота полки» объекта 301 в базе данных «{base}» изменен другой программой: его значение теперь "
       "«7», а было «4»: параметры не записаны."},
      {"the same trait", std::string(kGraphics) + "dlg select 12104 6\ndlg select 12013 \"Оси\"\n",
       std::string(kGraphics) + "dlg select 12104 6\ndlg select 12013 \"Сварка\"\n", "4; 2 / 1|9",
       "Слой объекта 301 в базе данных «{base}» изменен другой программой: теперь «Оси», а был «Отметки»: свойства "
       "объекта не записаны."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++m_case;
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, Root()), 0);
    ASSERT_EQ(Stored(), "4; 2 / 1|4");
    const std::string outputB = m_dir.File("b.txt");
    kvx::test::PipedHost b(Root(), outputB);
    ASSERT_TRUE(b.Feed(kOpen)) << kvx::testing::ReadFile(outputB);
    ASSERT_EQ(RunA(c.a), "");
    ASSERT_TRUE(b.Feed(c.b + "dlg ok\n" + (*c.told ? "msg ok\n" : "") + "dlg cancel\n"))
        << kvx::testing::ReadFile(outputB);
    EXPECT_EQ(b.Finish(), *c.told ? 1 : 0) << kvx::testing::ReadFile(outputB);
    EXPECT_EQ(Stored(), c.stored);
    const std::string output = kvx::testing::ReadFile(outputB);
    if (!*c.told) {
      EXPECT_EQ(output.find("другой программой"), std::string::npos) << output;
      continue;
    }
    std::string told = c.told;
    told.replace(told.find("{base}"), 6, Root() + "/Data/gbases.db");
    EXPECT_NE(output.find("** Kalvex: " + told), std::string::npos) << output;
  }
}

// Another program holds the base as B saves: the store fails, B says so
// naming the base and ends with status 1, and the base keeps its defaults.
TEST_F(TwoRuns, AStoreThatFailsFailsTheRun) {
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, Root()), 0);
  const std::string outputB = m_dir.File("b.txt");
  kvx::test::PipedHost b(Root(), outputB);
  ASSERT_TRUE(b.Feed(kOpen)) << kvx::testing::ReadFile(outputB);
  sqlite3* held = nullptr;
  ASSERT_EQ(sqlite3_open_v2((Root() + "/Data/gbases.db").c_str(), &held, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(held, "BEGIN EXCLUSIVE; UPDATE defsAttribs SET avValue = avValue", nullptr, nullptr, nullptr),
            SQLITE_OK);
  b.Feed("dlg select 12104 0\ndlg set 12062 \"7\"\ndlg ok\ndlg cancel\n");
  EXPECT_EQ(b.Finish(), 1) << kvx::testing::ReadFile(outputB);
  sqlite3_close(held);
  EXPECT_EQ(Stored(), "4; 2 / 1|4");
  const std::string output = kvx::testing::ReadFile(outputB);
  EXPECT_NE(output.find("gbases.db"), std::string::npos) << output;
}

// B chooses the layer "Оси" in the properties; A deletes "Оси" from the
// symbols' layer list and ends; B's save would write the code of a layer
// that is gone, which every later symbol would refuse. B's store checks the
// rows its traits name in its transaction: it says which is gone, stores
// nothing and ends with status 1. A trait whose row stands is stored.
TEST_F(TwoRuns, ATraitNamingARowTheOtherRunDeletedIsRefusedAndFailsTheRun) {
  const std::string settings =
      "menu \"Kalvex/Настройка\"\n"
      "dlg select 12007 \"Справочник наименований слоев по умолчанию/Справочник слоев для обозначений\"\n";
  const struct {
    const char* what;
    std::string a;       // A's whole run
    int status;          // B's
    const char* stored;  // afterwards
  } cases[] = {
      {"the layer deleted", settings + "dlg select 12012 \"Оси\"\ndlg click 12011\ndlg click 8\n", 1, "4; 2 / 1|4"},
      {"another layer deleted", settings + "dlg select 12012 \"Сварка\"\ndlg click 12011\ndlg click 8\n", 0,
       "4; 2 / 1|9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++m_case;
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, Root()), 0);
    const std::string base = Root() + "/Data/gbases.db";
    ASSERT_EQ(kvx::testing::Rows(base, "SELECT lrCode FROM rnLayer WHERE lrName = 'Оси'"), "9");
    const std::string outputB = m_dir.File("b.txt");
    kvx::test::PipedHost b(Root(), outputB);
    ASSERT_TRUE(b.Feed(std::string(kOpen) + kGraphics + "dlg select 12104 6\ndlg select 12013 \"Оси\"\n"))
        << kvx::testing::ReadFile(outputB);
    const std::string script = m_dir.File("a.scr");
    std::ofstream(script) << c.a;
    std::string outputA;
    ASSERT_EQ(kvx::test::RunHostScript(Root(), script, "", &outputA), 0) << outputA;
    ASSERT_TRUE(b.Feed(std::string("dlg ok\n") + (c.status != 0 ? "msg ok\n" : "") + "dlg cancel\n"))
        << kvx::testing::ReadFile(outputB);
    EXPECT_EQ(b.Finish(), c.status) << kvx::testing::ReadFile(outputB);
    EXPECT_EQ(Stored(), c.stored);
    if (c.status == 0) continue;
    const std::string output = kvx::testing::ReadFile(outputB);
    const std::string told =
        "Слой «Оси» в базе данных «" + base + "» удален другой программой: свойства объекта не записаны.";
    EXPECT_NE(output.find("** Kalvex: " + told), std::string::npos) << output;
    EXPECT_NE(output.find("failed: a store was not made: " + base + ": " + told), std::string::npos) << output;
  }
}

}  // namespace
