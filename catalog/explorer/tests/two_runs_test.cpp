// Two runs of the host program on one root, their steps in a fixed order:
// run A opens the I-beam's properties, whose layer list shows the layer the
// catalog ties it to, and chooses another layer in the layer book; run B
// ties the I-beam to a layer of its own through the same book and ends; then
// A asks for its choice to be the object's default. B's link stands: A's
// write checks the link as A's dialog showed it, names what B did, and A's
// run fails; asked again, A replaces the link its box showed. A link B left
// as A saw it is replaced, and A's run ends well.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "data/testing.h"
#include "host_program.h"
#include "piped_host.h"

namespace {

// The I-beam's properties with the layer book open on the layer chosen.
std::string OpenBook(const char* layer) {
  return std::string("kxCom\nobj200\ndlg show\ndlg click 27096\ndlg select 27110 \"") + layer + "\"\n";
}
// The choice made the default; the object placed.
constexpr const char* kSave = "dlg check 27155\ndlg ok\n";
constexpr const char* kPlace = "dlg ok\n0,0\n10,0\n";

class TwoRuns : public ::testing::Test {
 protected:
  std::string Root() const { return m_dir.File("root" + std::to_string(m_case)); }
  std::string Base() const { return Root() + "/Data/arm.db"; }
  // The layer the I-beam is tied to.
  std::string Link() const {
    return kvx::testing::Rows(Base(), "SELECT group_concat(kt1) FROM a222 JOIN k212 ON kt0 = r1 WHERE r0 = 200");
  }
  // The rows A's step writes: the links, the layers and the keys given.
  std::string Layers() const {
    return kvx::testing::Rows(Base(), "SELECT * FROM a222 ORDER BY rowid") + " / " +
           kvx::testing::Rows(Base(), "SELECT * FROM k212 ORDER BY rowid") + " / " +
           kvx::testing::Rows(Base(), "SELECT * FROM a000 ORDER BY rowid");
  }
  // Run B, whole: its status.
  int RunB(const std::string& lines) {
    const std::string script = m_dir.File("b.scr");
    std::ofstream(script) << lines;
    return kvx::test::RunHostScript(Root(), script, "", &m_outputB);
  }

  kvx::testing::TempDir m_dir;
  int m_case = 0;
  std::string m_outputB;
};

TEST_F(TwoRuns, TheLayerBooksDefaultReplacesOnlyTheLinkItsDialogShowed) {
  const struct {
    const char* what;
    std::string b;     // B's run, between A's choice and A's OK
    const char* link;  // the I-beam's layer after A's refused step
    const char* told;  // by A, "" for nothing
  } cases[] = {
      {"B tied the object to another layer", OpenBook("Железобетон") + kSave + kPlace, "Железобетон",
       "теперь «Железобетон», а был «Металлоконструкции»"},
      {"B made a layer and tied the object to it",
       OpenBook("Железобетон") + "dlg click 27111\ndlg set 27087 \"Чужой\"\ndlg ok\ndlg select 27110 \"Чужой\"\n" +
           kSave + std::string(kPlace),
       "Чужой", "теперь «Чужой», а был «Металлоконструкции»"},
      {"B deleted the object's layer",
       "menu \"Kalvex/Настройка\"\ndlg select 12007 \"Справочник наименований слоев по умолчанию/Справочник слоев "
       "для объектов из базы данных\"\ndlg select 12012 \"Металлоконструкции\"\ndlg click 12011\ndlg click 8\n",
       "", "теперь не задан, а был «Металлоконструкции»"},
      {"B only placed the object", std::string("kxCom\nobj200\ndlg ok\n0,0\n10,0\n"), "Оформление", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ++m_case;
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, Root()), 0);
    ASSERT_EQ(Link(), "Металлоконструкции");
    const std::string outputA = m_dir.File("a.txt");
    kvx::test::PipedHost a(Root(), outputA);
    ASSERT_TRUE(a.Feed(OpenBook("Оформление"))) << kvx::testing::ReadFile(outputA);
    const std::string shown = kvx::testing::ReadFile(outputA);
    EXPECT_NE(shown.find("#27097 combo \"Металлоконструкции\""), std::string::npos) << shown;
    ASSERT_EQ(RunB(c.b), 0) << m_outputB;
    const std::string before = Layers();
    ASSERT_TRUE(a.Feed(kSave)) << kvx::testing::ReadFile(outputA);
    if (*c.told) {
      EXPECT_EQ(Link(), c.link);
      EXPECT_EQ(Layers(), before);
      // Told what B did, A's user chooses again: the dialog has read the
      // link again, and the choice is stored over it.
      ASSERT_TRUE(a.Feed("dlg click 27096\ndlg select 27110 \"Оформление\"\n" + std::string(kSave)))
          << kvx::testing::ReadFile(outputA);
    }
    EXPECT_EQ(Link(), "Оформление");
    ASSERT_TRUE(a.Feed(kPlace)) << kvx::testing::ReadFile(outputA);
    // The object is placed all the same; a refused store fails the run.
    EXPECT_EQ(a.Finish(), *c.told ? 1 : 0) << kvx::testing::ReadFile(outputA);
    const std::string said = kvx::testing::ReadFile(outputA);
    EXPECT_NE(said.find("Regenerating model."), std::string::npos) << said;
    const size_t told = said.find("Слой объекта 200 в базе данных «" + Base() + "» изменен другой программой: " +
                                  c.told + ": слой объекта не записан.");
    if (*c.told) {
      EXPECT_NE(told, std::string::npos) << said;
      // Once: the second choice was stored (the run's last line names the
      // failed store again).
      const size_t again = said.find("dlg click 27096", told);
      EXPECT_GT(said.find("другой программой", again), said.find("Regenerating model.", again)) << said;
    } else {
      EXPECT_EQ(said.find("другой программой"), std::string::npos) << said;
    }
  }
}

}  // namespace
