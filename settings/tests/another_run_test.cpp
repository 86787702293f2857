// Another run stores settings while the dialog is open: a save writes only
// what its user changed since the page was loaded or last saved, so the
// other run's values stand. A registry value both changed takes this save's,
// the later, and the dialog says which value it replaced; a row of the base
// of settings and symbols both changed stores nothing of the save.
#include "fixture.h"
#include "win/stores.h"

namespace {

constexpr const char* kSelectUi = "dlg select 12007 \"Общие настройки приложения/Интерфейс пользователя\"";
constexpr const char* kSelectFiles = "dlg select 12007 \"Общие настройки приложения/Файлы\"";
constexpr const char* kSelectScaling =
    "dlg select 12007 \"Параметры объектов из базы данных/Масштабирование обозначений размеров и символов\"";

std::string Replaced(const char* label, const char* stored, const char* written) {
  return kvx::Format("%s: значение «%s», сохраненное другой программой после открытия диалога, заменено на «%s».",
                     label, stored, written);
}

class AnotherRun : public WendraTest {
 protected:
  AnotherRun() {
    SetText("DocUIFont", "GOST A");
    SetParam("Roundz", 2);
    SetParam("RoundzLevel", 3);
    SetParam("InfView", 0);
    SetParam("InfSym", 1);
    SetParam("SzDscale", 0);
    SetText("DDIMSCALE", "1");
    SetText("Scl", "1");
    SetText("SymScl", "1");
  }
};

// The values another run stores while the page is open, in fields this
// user leaves alone, stand after the save; nothing is said.
TEST_F(AnotherRun, ValuesItStoredInFieldsLeftAloneStand) {
  const struct {
    const char* what;
    const char* select;
    std::function<void()> other;
    std::vector<const char*> edits;
    std::function<void()> expect;
  } cases[] = {
      {"user interface", kSelectUi,
       [] {
         SetParam("Roundz", 8);
         SetParam("RoundzLevel", 5);
         SetText("DocUIFont", "GOST B");
       },
       {"dlg uncheck 12044"},
       [] {
         EXPECT_EQ(ParamDword("Roundz"), 8u);
         EXPECT_EQ(ParamDword("RoundzLevel"), 5u);
         EXPECT_EQ(Param("DocUIFont"), "GOST B");
         EXPECT_EQ(ParamDword("InfSym"), 0u);
       }},
      {"scaling: one scale each", kSelectScaling,
       [] {
         SetText("Scl", "2");
         SetParam("SzDscale", 1);
       },
       {"dlg set 12028 \"3\""},
       [] {
         EXPECT_EQ(Param("Scl"), "2");
         EXPECT_EQ(Param("SymScl"), "3.00");
         EXPECT_EQ(Param("DDIMSCALE"), "1");
         EXPECT_EQ(ParamDword("SzDscale"), 1u);
       }},
      {"scaling: a default kept by a symbol", kSelectScaling, [] { SetText("SymScl", "50"); },
       {"dlg set 12026 \"2\""},
       [] {
         EXPECT_EQ(Param("SymScl"), "50");
         EXPECT_EQ(Param("DDIMSCALE"), "2.00");
       }},
      {"files", kSelectFiles, [] { SetModule("ARM", "/elsewhere/arm.db"); }, {"dlg set 12039 \"/mine/user.db\""},
       [] {
         EXPECT_EQ(Module("ARM"), "/elsewhere/arm.db");
         EXPECT_EQ(Module("USDB"), "/mine/user.db");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_ui.ClearLog();
    SetParam("Roundz", 2);  // the scales' decimals
    Answer({c.select});
    Check([&](HWND) { c.other(); });
    for (const char* edit : c.edits) m_ui.Line(edit);
    Answer({"dlg click 12006", "dlg click 8"});
    RunDialog();
    c.expect();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
    EXPECT_TRUE(m_ui.Errors().empty());
  }
}

// A field this user changed that the other run changed too takes this
// save's value, and one box names each such field with both values.
TEST_F(AnotherRun, AFieldBothChangedTakesTheSavedValueAndIsTold) {
  const struct {
    const char* what;
    const char* select;
    std::function<void()> other;
    std::vector<const char*> edits;
    std::function<void()> expect;
    std::string box;
  } cases[] = {
      {"a rounding", kSelectUi, [] { SetParam("Roundz", 8); }, {"dlg set 12022 \"6\""},
       [] { EXPECT_EQ(ParamDword("Roundz"), 6u); },
       Replaced("Количество знаков после запятой в общих диалогах интерфейса", "8", "6")},
      {"two fields of a page", kSelectUi,
       [] {
         SetText("DocUIFont", "GOST B");
         SetParam("InfSym", 0);
       },
       {"dlg click 12028", "dlg choose \"GOST C\"", "dlg uncheck 12044"},
       [] {
         EXPECT_EQ(Param("DocUIFont"), "GOST C");
         EXPECT_EQ(ParamDword("InfSym"), 0u);
       },
       // The hint both turned off is no conflict.
       Replaced("Шрифт документов", "GOST B", "GOST C")},
      {"a scale", kSelectScaling, [] { SetText("SymScl", "50"); }, {"dlg set 12028 \"3\""},
       [] { EXPECT_EQ(Param("SymScl"), "3.00"); },
       Replaced("Значение собственного масштаба для символов", "50", "3.00")},
      {"the scaling's choice", kSelectScaling, [] { SetParam("SzDscale", 2); }, {"dlg click 12024"},
       [] { EXPECT_EQ(ParamDword("SzDscale"), 1u); }, Replaced("Масштабирование размеров и символов", "2", "1")},
      {"a path", kSelectFiles, [] { SetModule("GBASES", "/elsewhere/gbases.db"); },
       {"dlg set 12038 \"/mine/gbases.db\""}, [] { EXPECT_EQ(Module("GBASES"), "/mine/gbases.db"); },
       Replaced("Файл базы настроек и символов", "/elsewhere/gbases.db", "/mine/gbases.db")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_ui.ClearLog();
    SetParam("Roundz", 2);  // the scales' decimals
    Answer({c.select});
    Check([&](HWND) { c.other(); });
    for (const char* edit : c.edits) m_ui.Line(edit);
    Answer({"dlg click 12006", "msg ok", "dlg click 8"});
    RunDialog();
    c.expect();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_TRUE(m_ui.Errors().empty());
  }
}

// A save is the page's new load: a later save compares with what it wrote.
// What the other run stored after it stands while the user leaves the field
// alone, and is named when the user changes the field again.
TEST_F(AnotherRun, ALaterSaveComparesWithTheLastSave) {
  Answer({kSelectUi, "dlg set 12022 \"6\"", "dlg click 12006"});
  Check([](HWND) { SetParam("Roundz", 9); });
  Answer({"dlg uncheck 12044", "dlg click 12006"});
  Check([](HWND) {
    EXPECT_EQ(ParamDword("Roundz"), 9u);
    EXPECT_EQ(ParamDword("InfSym"), 0u);
  });
  Answer({"dlg set 12022 \"7\"", "dlg click 12006", "msg ok", "dlg click 8"});
  RunDialog();
  EXPECT_EQ(ParamDword("Roundz"), 7u);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{Replaced(
                            "Количество знаков после запятой в общих диалогах интерфейса", "9", "7")}));
}

// The dimension page writes only the rows its user changed into the base of
// settings and symbols, each over the value the page read: a row another run
// changed since stores nothing of the save, is named with both values, fails
// the store, and the page shows the base as it is now.
TEST_F(AnotherRun, TheDimensionPageWritesOnlyTheRowsChanged) {
  const std::string base = m_dir.File("gbases.db");
  const struct {
    const char* what;
    const char* other;  // another run's store into the base
    const char* rows;   // object 900's parameters afterwards
    std::vector<std::string> boxes;
  } cases[] = {
      {"another row", "UPDATE defsAttribs SET avValue = 7 WHERE objID = 900 AND avNum = 2", "1|15; 2|7", {}},
      {"the same row", "UPDATE defsAttribs SET avValue = 30 WHERE objID = 900 AND avNum = 1", "1|30; 2|5",
       {"Параметр «Отступ габаритных размеров от объекта» объекта 900 в базе данных «" + base +
        "» изменен другой программой: его значение теперь «30», а было «20»: параметры не записаны."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_ui.ClearLog();
    const unsigned long failures = kvx::GetStoreFailureCount();
    kvx::testing::RunScript(base, "UPDATE defsAttribs SET avValue = 20 WHERE objID = 900 AND avNum = 1;"
                                  "UPDATE defsAttribs SET avValue = 5 WHERE objID = 900 AND avNum = 2;");
    m_ui.Line(std::string("dlg select 12007 \"") + entry::kDimensions + "\"");
    Check([&](HWND) { kvx::testing::RunScript(base, c.other); });
    Answer({"dlg select 12018 0", "dlg set 12031 \"15\"", "dlg select 12018 1", "dlg click 12006"});
    if (!c.boxes.empty()) Answer({"msg ok"});
    // What the base holds now, the other run's row too.
    Check([&](HWND d) {
      const std::vector<std::string> shown = ListRows(d, 12018);
      ASSERT_EQ(shown.size(), 2u);
      EXPECT_EQ(shown[0].substr(shown[0].find('|')), c.boxes.empty() ? "|15:1" : "|30.000000:1");
    });
    Answer({"dlg click 8"});
    RunDialog();
    EXPECT_EQ(Rows("gbases.db", "SELECT avNum, avValue FROM defsAttribs WHERE objID = 900 ORDER BY avNum"), c.rows);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(kvx::GetStoreFailureCount(), failures + c.boxes.size());
    EXPECT_TRUE(m_ui.Errors().empty());
  }
}

}  // namespace
