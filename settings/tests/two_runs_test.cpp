// Two runs of the host program on one root, their steps in a fixed order:
// run B opens a settings page, run A stores settings (on the same page, or a
// default kept by a symbol) and ends, then B saves a change of its own, or
// acts on a row its page showed. What A stored stands unless B changed the
// same field, which B then says; a row A deleted B's step does not touch.
#include <fstream>

#include "fixture.h"
#include "host_program.h"
#include "piped_host.h"

namespace {

constexpr const char* kSettings = "menu \"Kalvex/Настройка\"\n";
constexpr const char* kUserInterface = "dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"\n";
constexpr const char* kScaling =
    "dlg select 12007 \"Параметры объектов из базы данных/Масштабирование обозначений размеров и символов\"\n";
constexpr const char* kSaveAndClose = "dlg click 12006\ndlg click 8\n";

class TwoRuns : public WendraTest {
 protected:
  void SetUp() override { ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, Root()), 0); }

  std::string Root() { return m_dir.File("root"); }

  // Run A, whole: "" when it ended well, else what it wrote.
  std::string RunA(const std::string& lines) {
    const std::string script = m_dir.File("a.scr");
    std::ofstream(script) << lines;
    std::string output;
    return kvx::test::RunHostScript(Root(), script, "", &output) == 0 ? "" : output;
  }

  // A value of the parameters key as the hive file holds it: `"name"=...`.
  std::string Stored(const std::string& name) {
    const std::string hive = kvx::testing::ReadFile(Root() + "/registry/user.reg");
    const size_t at = hive.find("\n\"" + name + "\"=");
    if (at == std::string::npos) return "(none)";
    const size_t end = hive.find('\n', at + 1);
    return hive.substr(at + 1, end - at - 1);
  }
};

TEST_F(TwoRuns, AChangeOfTheOtherRunInAFieldLeftAloneStands) {
  const struct {
    const char* what;
    std::string page;   // B opens it first
    std::string a;      // A's whole run
    std::string b;      // B's change, saved
    std::vector<std::pair<std::string, std::string>> stored;  // afterwards
  } cases[] = {
      {"user interface", kUserInterface, std::string(kSettings) + kUserInterface + "dlg set 12022 \"8\"\n" + kSaveAndClose,
       "dlg uncheck 12044\n", {{"Roundz", "dword:00000008"}, {"InfSym", "dword:00000000"}}},
      {"scaling", kScaling, std::string(kSettings) + kScaling + "dlg set 12027 \"2\"\n" + kSaveAndClose,
       "dlg set 12028 \"3\"\n", {{"Scl", "\"2.000\""}, {"SymScl", "\"3.000\""}}},
      // A level mark with 1 : 50 kept as the default scale.
      {"a default kept", kScaling,
       "nclm\ndlg set 12034 \"2.4\"\ndlg click 12039\ndlg select 12014 \"50\"\ndlg ok\ndlg ok\n60,0\n70,0\n70,5\n",
       "dlg set 12026 \"2\"\n", {{"SymScl", "\"0.02\""}, {"DDIMSCALE", "\"2.000\""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, Root()), 0);
    const std::string outputB = m_dir.File("b.txt");
    kvx::test::PipedHost b(Root(), outputB);
    ASSERT_TRUE(b.Feed(kSettings + c.page)) << kvx::testing::ReadFile(outputB);
    ASSERT_EQ(RunA(c.a), "");
    ASSERT_TRUE(b.Feed(c.b + kSaveAndClose)) << kvx::testing::ReadFile(outputB);
    EXPECT_EQ(b.Finish(), 0) << kvx::testing::ReadFile(outputB);
    for (const auto& [name, value] : c.stored) EXPECT_EQ(Stored(name), "\"" + name + "\"=" + value);
    EXPECT_EQ(kvx::testing::ReadFile(outputB).find("другой программой"), std::string::npos);
  }
}

// B changes the rounding A changed too: B's, the later, stands, and B's
// dialog names the field and both values.
TEST_F(TwoRuns, AFieldBothChangedTakesTheLaterValueAndTheDialogSaysSo) {
  const std::string outputB = m_dir.File("b.txt");
  kvx::test::PipedHost b(Root(), outputB);
  ASSERT_TRUE(b.Feed(std::string(kSettings) + kUserInterface)) << kvx::testing::ReadFile(outputB);
  ASSERT_EQ(RunA(std::string(kSettings) + kUserInterface + "dlg set 12022 \"8\"\n" + kSaveAndClose), "");
  EXPECT_EQ(Stored("Roundz"), "\"Roundz\"=dword:00000008");
  ASSERT_TRUE(b.Feed("dlg set 12022 \"6\"\ndlg click 12006\nmsg ok\ndlg click 8\n")) << kvx::testing::ReadFile(outputB);
  EXPECT_EQ(b.Finish(), 0) << kvx::testing::ReadFile(outputB);
  EXPECT_EQ(Stored("Roundz"), "\"Roundz\"=dword:00000006");
  EXPECT_NE(kvx::testing::ReadFile(outputB).find("Количество знаков после запятой в общих диалогах интерфейса: значение "
                                                  "«8», сохраненное другой программой после открытия диалога, заменено "
                                                  "на «6»."),
            std::string::npos)
      << kvx::testing::ReadFile(outputB);
}

// Run B lists the symbols' layers and selects "Оси", the largest code; run A
// deletes it in that list, adds "Чужой", which would have taken the code of
// "Оси" were codes given again, ties the level mark to it and ends; then B
// deletes its selection. B's step finds "Оси" gone: nothing of A's is lost,
// B is told, its list shows the base as it is now, and B ends with status 1.
TEST_F(TwoRuns, ALayerTheOtherRunDeletedIsNotDeletedAgainUnderItsCode) {
  const std::string layers = std::string(kSettings) +
                             "dlg select 12007 \"Справочник наименований слоев по умолчанию/Справочник слоев для "
                             "обозначений\"\ndlg select 12012 \"Оси\"\n";
  const std::string base = Root() + "/Data/gbases.db";
  const std::string held = "SELECT lrCode, lrName FROM rnLayer ORDER BY lrCode";
  ASSERT_EQ(kvx::testing::Rows(base, "SELECT max(lrCode), lrName FROM rnLayer"), "9|Оси");
  const std::string outputB = m_dir.File("b.txt");
  kvx::test::PipedHost b(Root(), outputB);
  ASSERT_TRUE(b.Feed(layers)) << kvx::testing::ReadFile(outputB);
  ASSERT_EQ(RunA(layers + "dlg click 12011\ndlg click 12010\ndlg set 12019 \"Чужой\"\ndlg ok\ndlg click 8\n"
                 "nclm\ndlg click 12040\ndlg click 12112 1\ndlg select 12104 6\ndlg select 12013 \"Чужой\"\n"
                 "dlg ok\ndlg cancel\n"),
            "");
  const std::string stored = kvx::testing::Rows(base, held);
  ASSERT_EQ(stored.substr(stored.rfind("; ") + 2), "10|Чужой");
  ASSERT_EQ(kvx::testing::Rows(base, "SELECT objLrn FROM defsTraits WHERE objID = 301"), "10");
  // The list, read again, holds "Чужой".
  ASSERT_TRUE(b.Feed("dlg click 12011\nmsg ok\ndlg select 12012 \"Чужой\"\ndlg click 8\n"))
      << kvx::testing::ReadFile(outputB);
  EXPECT_EQ(b.Finish(), 1) << kvx::testing::ReadFile(outputB);
  EXPECT_EQ(kvx::testing::Rows(base, held), stored);
  EXPECT_EQ(kvx::testing::Rows(base, "SELECT objLrn FROM defsTraits WHERE objID = 301"), "10");
  const std::string output = kvx::testing::ReadFile(outputB);
  const std::string told =
      "Слой «Оси» в базе данных «" + base + "» удален другой программой: справочник прочитан заново.";
  EXPECT_NE(output.find("** Kalvex: " + told), std::string::npos) << output;
  // The refusal is the run's one failure.
  EXPECT_NE(output.find("\nkalvex-host: menu \"Kalvex/Настройка\": Command KXCOM failed: a store was not made: " +
                        base + ": " + told + "\n"),
            std::string::npos)
      << output;
}

}  // namespace
