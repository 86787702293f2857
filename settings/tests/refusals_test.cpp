// A refused value in a numeric field of a settings page keeps the dialog
// open through "Сохранить" and through "Закрыть" (which would save): nothing
// is stored (of the page: the other row changed before neither), the field keeps what was typed with the focus, and the mended
// value is stored.
#include "dialogs/layers.h"
#include "fixture.h"

namespace {

constexpr const char* kSelectScaling =
    "dlg select 12007 \"Параметры объектов из базы данных/Масштабирование обозначений размеров и символов\"";
constexpr const char* kSelectDimensions =
    "dlg select 12007 \"Параметры объектов из базы данных/Размерные параметры для объектов\"";

constexpr const char* kFirstParameter = "SELECT avValue FROM defsAttribs WHERE objID = 900 AND avNum = 1";

TEST_F(WendraTest, ARefusedFieldKeepsTheSettingsOpenThroughEveryStoringButton) {
  // The editor over a row names it.
  const char* const kLength = "Введите число от 1.175494e-38 до 3.402823e+38: Отступ габаритных размеров от объекта.";
  const struct {
    const char* name;
    std::vector<const char*> open;  // the page, and what shows the field
    int field;
    const char* refused;
    const char* said;
    const char* mended;
    std::string (*stored)(const std::string& db);
    const char* before;
    const char* after;
  } cases[] = {
      {"the objects' scale, letters", {kSelectScaling}, 12027, "abc", "Введите число.", "2",
       [](const std::string&) { return Param("Scl"); }, "3", "2.00"},
      {"the symbols' scale, negative", {kSelectScaling}, 12028, "-1", "Введите число от 0 до 1000000.", "4",
       [](const std::string&) { return Param("SymScl"); }, "3", "4.00"},
      {"a dimension parameter, a comma", {kSelectDimensions, "dlg select 12018 1", "dlg set 12031 \"7\"", "dlg select 12018 0"}, 12031, "2,5",
       "Введите число: Отступ габаритных размеров от объекта.",
       "25", [](const std::string& db) { return kvx::testing::Rows(db, kFirstParameter); },
       "20", "25"},
      {"a dimension parameter, zero", {kSelectDimensions, "dlg select 12018 1", "dlg set 12031 \"7\"", "dlg select 12018 0"}, 12031, "0", kLength, "25",
       [](const std::string& db) { return kvx::testing::Rows(db, kFirstParameter); },
       "20", "25"},
  };
  for (const auto& c : cases) {
    // "Сохранить", "Закрыть", and Enter in the refused field itself.
    for (const std::string& press :
         {std::string("dlg click 12006"), std::string("dlg click 8"), kvx::Format("dlg key %d return", c.field)}) {
      SCOPED_TRACE(std::string(c.name) + " / " + press);
      m_ui.ClearLog();
      SetParam("Roundz", 2);
      SetText("Scl", "3");
      SetText("SymScl", "3");
      const std::string db = m_dir.File("gbases.db");
      ASSERT_EQ(c.stored(db), c.before);
      for (const char* line : c.open) m_ui.Line(line);
      const std::string refused = kvx::Format("dlg set %d \"%s\"", c.field, c.refused);
      Answer({refused.c_str(), press.c_str()});
      Check([&](HWND d) {
        EXPECT_EQ(Text(d, c.field), c.refused);
        EXPECT_EQ(::GetFocus(), Control(d, c.field));
        EXPECT_EQ(c.stored(db), c.before);
      });
      const std::string mended = kvx::Format("dlg set %d \"%s\"", c.field, c.mended);
      Answer({mended.c_str(), "dlg click 12006"});
      RunDialog();
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.said});
      EXPECT_EQ(c.stored(db), c.after);
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors()[0];
      // The next case starts from what was stored before.
      if (c.field == 12031) kvx::testing::RunScript(db, "UPDATE defsAttribs SET avValue = 20 WHERE objID = 900 AND avNum = 1;"
                                     "UPDATE defsAttribs SET avValue = 5 WHERE objID = 900 AND avNum = 2");
    }
  }
}

}  // namespace

namespace {

// A typed value a box quotes keeps the box's lines and reaches no terminal
// raw: the rounding's refusal and a layer name's.
TEST_F(WendraTest, ARefusalQuotesTheTypedValueWithItsControlBytesEscaped) {
  Answer({"dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"",
          "dlg set 12022 \"1\\n\x1b[2J\r\x01\"", "dlg click 12006", "dlg cancel"});
  RunDialog();
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0], "Количество знаков после запятой в общих диалогах интерфейса: «1\\n\\x1B[2J\\r\\x01» не является "
                           "целым числом от 0 до 9.");
  EXPECT_EQ(ParamDword("Roundz") <= 9, true);

  m_ui.ClearLog();
  EXPECT_FALSE(CheckNewLayerName("Слой\n\x1b[31m"));
  ASSERT_EQ(BoxTexts().size(), 1u);
  const std::string said = BoxTexts()[0];
  EXPECT_EQ(said.rfind("Недопустимое имя слоя \"Слой\\n\\x1B[31m\".\n", 0), 0u) << said;
  EXPECT_EQ(said.find('\x1b'), std::string::npos);
}

}  // namespace
