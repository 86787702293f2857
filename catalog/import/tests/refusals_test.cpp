// A refused name typed for a new object or for one of its parameters,
// followed by OK (the parameter's editor still open), keeps the import
// dialog open with the field as typed: nothing is stored in the user base;
// the mended name is then stored.
#include <string>
#include <vector>

#include "fixture.h"

namespace {

TEST_F(PellorTest, ARefusedNameKeepsTheImportOpenThroughOkUntilItIsMended) {
  const struct {
    const char* name;
    std::vector<std::string> refused;  // from the start to the refusal, OK last
    const char* said;
    std::string shown;                 // the field as typed, in the picture after
    std::vector<std::string> mended;   // what mends it, OK last
    const char* read;                  // what the store would have written
    const char* stored;
    int field;  // the field refused, where Enter is pressed instead of OK
  } cases[] = {
      {"the object's name, blanks",
       {"dlg set 23008 \"   \"", "dlg click 23010", "dlg ok"}, "Не указано имя нового объекта",
       "#23008 edit \"   \"", {"dlg set 23008 \"Опора\"", "dlg ok"}, "select a1 from a210", "Опора", 23008},
      {"the object's name, a tab alone",
       {"dlg click 23010", "dlg set 23008 \"\\t\"", "dlg ok"}, "Не указано имя нового объекта",
       "#23008 edit \"\\t\"", {"dlg set 23008 \"Стойка\"", "dlg ok"}, "select a1 from a210", "Стойка", 23008},
      {"a parameter's name, emptied in the editor",
       {"dlg set 23008 \"Опора\"", "dlg click 23010", "dlg click 23032", "dlg dblclick 23029 0 0",
        "dlg set 23037 \"\"", "dlg ok"},
       "Не указано имя параметра", "row 0: \"\" | \"\"",
       {"dlg dblclick 23029 0 0", "dlg set 23037 \"Ширина\"", "dlg ok"}, "select p12 from a622", "Ширина", 23037},
      {"a parameter's name, blanks with a value",
       {"dlg set 23008 \"Опора\"", "dlg click 23010", "dlg click 23032", "dlg dblclick 23029 0 1",
        "dlg set 23037 \"10\"", "dlg dblclick 23029 0 0", "dlg set 23037 \"  \"", "dlg ok"},
       "Не указано имя параметра", "row 0: \"  \" | \"10\"",
       {"dlg dblclick 23029 0 0", "dlg set 23037 \"Масса\"", "dlg ok"}, "select p12 from a622", "Масса", 23037},
  };
  for (const auto& c : cases) {
    for (const std::string& press : {std::string("dlg ok"), kvx::Format("dlg key %d return", c.field)}) {
      SCOPED_TRACE(std::string(c.name) + " / " + press);
      // Nothing is stored while the dialog stays: the run ends cancelled.
      m_ui.ClearLog();
      kvx::testing::RunScript(m_user, "DELETE FROM a210; DELETE FROM a196; DELETE FROM a622;");
      auto refused = pellortest::Selection(1);
      for (size_t i = 0; i + 1 < c.refused.size(); ++i) m_ui.QueueLine(c.refused[i]);
      m_ui.QueueLine(press);
      Answer({"msg ok", "dlg show"});
      EXPECT_FALSE(UserImport(refused.get()));
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.said});
      EXPECT_TRUE(Shows("dialog 23000")) << Transcript();
      EXPECT_TRUE(Shows(c.shown)) << Transcript();
      EXPECT_EQ(kvx::testing::Rows(m_user, "select count(*) from a210"), "0");
      EXPECT_EQ(kvx::testing::Rows(m_user, "select count(*) from a622"), "0");
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();

      m_ui.ClearLog();
      auto mended = pellortest::Selection(1);
      for (size_t i = 0; i + 1 < c.refused.size(); ++i) m_ui.QueueLine(c.refused[i]);
      m_ui.QueueLine(press);
      m_ui.QueueLine("msg ok");
      for (const std::string& line : c.mended) m_ui.QueueLine(line);
      EXPECT_TRUE(UserImport(mended.get())) << Transcript();
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.said});
      EXPECT_EQ(kvx::testing::Rows(m_user, c.read), c.stored);
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
    }
  }
}

}  // namespace
