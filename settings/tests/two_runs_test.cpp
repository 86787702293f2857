// Two runs of the host program on one root, their steps in a fixed order:
// run B opens a settings page, run A stores settings (on the same page, or a
// default kept by a symbol) and ends, then B saves a change of its own. What
// A stored stands unless B changed the same field, which B then says.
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

}  // namespace
