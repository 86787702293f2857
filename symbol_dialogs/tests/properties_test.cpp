// The object properties dialog: the parameters and traits of a kind, edited
// in place and stored as the kind's defaults.
#include "fixture.h"
#include "traits/TraitsLibrary.h"
#include "objprops.h"

using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

class PropertiesTest : public TamselTest {
 protected:
  PropertiesTest() {
    m_block.SetType(201);
    m_block.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);  // the library stores traits of symbols only
    TraitsLibrary().LoadDefaults(&m_block);
  }
  bool RunProperties(std::initializer_list<const char*> lines) {
    Answer(lines);
    CDlgObjProperties dialog(nullptr);
    return dialog.Run(&m_space, &m_block);
  }
  std::string Stored(const char* columns) {
    return Rows(std::string("SELECT ") + columns + " FROM defsTraits WHERE objID = 201");
  }

  TGeoBlock m_block;
};

TEST_F(PropertiesTest, OpensOnlyForAKindInADrawing) {
  CDlgObjProperties dialog(nullptr);
  EXPECT_FALSE(dialog.Run(nullptr, &m_block));
  TGeoBlock untyped;
  EXPECT_FALSE(dialog.Run(&m_space, &untyped));
  EXPECT_TRUE(m_ui.Transcript().empty());
}

TEST_F(PropertiesTest, StoresTheParameterValuesHeldNotTheRoundedText) {
  // "Roundz" is missing: the list shows whole numbers, 0.05 as "0".
  EXPECT_TRUE(RunProperties({"dlg show", "dlg select 12104 0", "dlg show", "dlg set 12062 \"7.5\"", "dlg ok"}));
  const std::string shown = Shown();
  EXPECT_NE(shown.find("row 2: \"Высота волны, доля длины\" | \"0\""), std::string::npos) << shown;
  EXPECT_NE(ControlLine(shown, 12062).find("\"5\""), std::string::npos);
  EXPECT_EQ(Params(&m_block), "1=7.5 2=3 3=0.05");
  EXPECT_EQ(Rows("SELECT avNum, avValue FROM defsAttribs WHERE objID = 201 ORDER BY avNum"), "1|7.5; 2|3; 3|0.05");
}

// Typed characters go where the caret is, after the value the editor shows
// (3); a text that is no number is refused when saving, and nothing is stored
// until it is mended.
TEST_F(PropertiesTest, TheValueEditorTakesTypedTextAtItsCaretAndRefusesNonNumbers) {
  const std::string before = Rows("SELECT avNum, avValue FROM defsAttribs WHERE objID = 201 ORDER BY avNum");
  const struct {
    const char* typed;
    const char* params;  // after saving, "" when refused
  } cases[] = {{"25", "1=5 2=325 3=0.05"}, {".5", "1=5 2=3.5 3=0.05"}, {"e2", "1=5 2=300 3=0.05"},
               {"2x", ""},                 {",5", ""},                 {"\\b\\b-1", "1=5 2=-1 3=0.05"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    m_ui.ClearLog();
    Execute("UPDATE defsAttribs SET avValue = 3 WHERE objID = 201 AND avNum = 2;");
    TraitsLibrary().LoadDefaults(&m_block);
    const std::string type = std::string("dlg type 12062 \"") + c.typed + "\"";
    const bool saved = RunProperties({"dlg select 12104 1", type.c_str(), "dlg ok"});
    if (*c.params != '\0') {
      EXPECT_TRUE(saved);
      EXPECT_TRUE(BoxTexts().empty());
      EXPECT_EQ(Params(&m_block), c.params);
      continue;
    }
    // Refused: the dialog stays open, the script's end closes it unsaved.
    EXPECT_FALSE(saved);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Введите число: Выступ за контур."});
    EXPECT_EQ(Params(&m_block), "1=5 2=3 3=0.05");
    EXPECT_EQ(Rows("SELECT avNum, avValue FROM defsAttribs WHERE objID = 201 ORDER BY avNum"), before);
  }
  EXPECT_TRUE(RunProperties({"dlg select 12104 1", "dlg type 12062 \"x\"", "dlg ok", "dlg set 12062 \"4\"",
                             "dlg ok"}));
  EXPECT_EQ(Params(&m_block), "1=5 2=4 3=0.05");
}

// A weld's marks repeat every length plus gap (parameters 3 and 4), its dashes
// every dash plus gap (5 and 6): a step the base keeps as 0 (six decimals)
// is refused, a step of one millionth is kept.
TEST_F(PropertiesTest, AWeldStepTheBaseWouldKeepAsZeroIsRefused) {
  const struct {
    const char* length;
    const char* gap;
    DWORD row;  // of the length; the gap is the next row
    const char* refused;
  } cases[] = {
      {"1e-7", "0", 2, "Шаг штрихов (параметры 3 и 4 вместе) должен быть не меньше 0.000001."},
      {"0", "-1", 4, "Шаг невидимой линии (параметры 5 и 6 вместе) должен быть не меньше 0.000001."},
      {"1e-6", "0", 2, nullptr},
      {"0", "1e-6", 4, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    m_ui.ClearLog();
    TGeoBlock weld;
    weld.SetType(701);
    weld.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);
    TraitsLibrary().LoadDefaults(&weld);
    const std::string select1 = kvx::Format("dlg select 12104 %u", c.row);
    const std::string select2 = kvx::Format("dlg select 12104 %u", c.row + 1);
    const std::string set1 = std::string("dlg set 12062 \"") + c.length + "\"";
    const std::string set2 = std::string("dlg set 12062 \"") + c.gap + "\"";
    Answer({select1.c_str(), set1.c_str(), select2.c_str(), set2.c_str(), "dlg ok"});
    CDlgObjProperties dialog(nullptr);
    const bool saved = dialog.Run(&m_space, &weld);
    EXPECT_EQ(saved, c.refused == nullptr);
    EXPECT_EQ(BoxTexts(), c.refused ? std::vector<std::string>{c.refused} : std::vector<std::string>{});
    if (saved) {
      EXPECT_EQ(weld.GetParam(c.row + 1) + weld.GetParam(c.row + 2), 1e-6);
    }
  }
}

// A row the parameters did not fill (another hand added it to the list) has
// no value to edit: choosing it leaves the value editor hidden.
TEST_F(PropertiesTest, ARowWithoutAParameterValueOpensNoEditor) {
  struct AddingDriver : kvx::ScriptedUiDriver {
    bool NextDialogAction(CDialog& dialog) override {
      if (HWND list = added ? nullptr : kvx::FindControl(dialog.m_hWnd, 12104)) {
        LVITEM row{LVIF_TEXT, 99, 0, 0, 0, const_cast<char*>("чужая"), 0, 0, 0, 0};
        ::SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&row));
        added = true;
      }
      return ScriptedUiDriver::NextDialogAction(dialog);
    }
    bool added = false;
  } driver;
  kvx::ScopedUiDriver scope(&driver);
  for (const char* line : {"dlg select 12104 3", "dlg show", "dlg ok"}) driver.QueueLine(line);
  CDlgObjProperties dialog(nullptr);
  EXPECT_TRUE(dialog.Run(&m_space, &m_block));
  ASSERT_TRUE(driver.added);
  std::string shown;
  for (const std::string& line : driver.Transcript()) shown += line + "\n";
  EXPECT_NE(ControlLine(shown, 12104).find("row 3: \"чужая\""), std::string::npos) << shown;
  EXPECT_EQ(ControlLine(shown, 12062), "") << shown;
  EXPECT_EQ(Params(&m_block), "1=5 2=3 3=0.05");
}

TEST_F(PropertiesTest, TraitsRowsStoreTheirOwnKindOfId) {
  // Ids that offsets by kind would misread: a colour id past 9000, a line weight past 1000.
  Execute("INSERT INTO rnClrs (clrID, clrIx, clrName, clrR, clrG, clrB) VALUES (12000, 40, 'Охра', 200, 150, 50);"
          "INSERT INTO lnWght (lwgID, lwgName, lwgCode, WgtAPI) VALUES (1500, '2.00 мм', 200, 6);");
  EXPECT_TRUE(RunProperties({"dlg click 12112 1", "dlg select 12104 0", "dlg select 12013 \"Охра\"",
                             "dlg select 12104 2", "dlg select 12013 \"2.00 мм\"", "dlg select 12104 6",
                             "dlg select 12013 \"Оси\"", "dlg select 12104 1", "dlg select 12013 \"Continuous\"",
                             "dlg ok"}));
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors()[0];
  EXPECT_EQ(Stored("objClr, MLW, objLrn, objMline"), "12000|1500|9|1");
  EXPECT_STREQ(m_block.GetTraits()->GetLayerName(), "Оси");
  EXPECT_STREQ(m_block.GetTraits()->GetColorName(), "Охра");
  EXPECT_EQ(m_block.GetTraits()->GetMainLineWeightId(), 1500);
}

// A trait id of 0 keeps the stored trait: a row keyed 0 (a hand edit) is
// refused rather than stored as nothing.
TEST_F(PropertiesTest, ATraitWithoutACodeIsRefused) {
  Execute("INSERT INTO rnLayer (lrCode, lrName) VALUES (0, 'Ничей');");
  const std::string before = Stored("objLrn");
  EXPECT_FALSE(RunProperties({"dlg click 12112 1", "dlg select 12104 6", "dlg select 12013 \"Ничей\"", "dlg ok"}));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Слой в чертеже: у значения «Ничей» нет кода в базе настроек и "
                                                 "символов (код 0), его нельзя сохранить."});
  EXPECT_EQ(Stored("objLrn"), before);
}

TEST_F(PropertiesTest, AnotherColourIsAddedToTheBase) {
  EXPECT_TRUE(RunProperties({"dlg click 12112 1", "dlg select 12104 0", "dlg select 12013 \"Другой цвет...\"",
                             "dlg choose 30", "dlg show", "dlg ok"}));
  EXPECT_NE(Shown().find("row 0: \"Цвет объекта\" | \"Цвет 30\""), std::string::npos) << Shown();
  const std::string id = Rows("SELECT clrID FROM rnClrs WHERE clrIx = 30");
  EXPECT_EQ(Stored("objClr"), id);
  EXPECT_STREQ(m_block.GetTraits()->GetColorName(), "Цвет 30");
}

// "Сохранить" stores what the user changed on both pages, whichever page is
// shown and in whichever order they were changed, and the block takes both;
// a page turned away from and back keeps what was typed on it.
TEST_F(PropertiesTest, BothPagesChangesAreStoredWhicheverPageIsShown) {
  const std::string attributes = "SELECT avNum, avValue FROM defsAttribs WHERE objID = 201 ORDER BY avNum";
  const std::string before = Rows(attributes);
  const std::string layer = Stored("objLrn");
  const struct {
    const char* what;
    std::vector<const char*> lines;
  } cases[] = {
      {"geometry first, saved on the traits page",
       {"dlg select 12104 1", "dlg set 12062 \"23\"", "dlg click 12112 1", "dlg select 12104 6",
        "dlg select 12013 \"Оси\"", "dlg ok"}},
      {"traits first, saved on the geometry page",
       {"dlg click 12112 1", "dlg select 12104 6", "dlg select 12013 \"Оси\"", "dlg click 12112 0",
        "dlg select 12104 1", "dlg set 12062 \"23\"", "dlg ok"}},
      {"each page left and shown again",
       {"dlg select 12104 1", "dlg set 12062 \"23\"", "dlg click 12112 1", "dlg select 12104 6",
        "dlg select 12013 \"Оси\"", "dlg click 12112 0", "dlg click 12112 1", "dlg click 12112 0", "dlg show",
        "dlg click 12112 1", "dlg show", "dlg click 12112 0", "dlg ok"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_ui.ClearLog();
    Execute("UPDATE defsAttribs SET avValue = 3 WHERE objID = 201 AND avNum = 2; UPDATE defsTraits SET objLrn = " +
            layer + " WHERE objID = 201;");
    TraitsLibrary().LoadDefaults(&m_block);
    ASSERT_EQ(Rows(attributes), before);
    ASSERT_STRNE(m_block.GetTraits()->GetLayerName(), "Оси");
    for (const char* line : c.lines) m_ui.QueueLine(line);
    CDlgObjProperties dialog(nullptr);
    EXPECT_TRUE(dialog.Run(&m_space, &m_block));
    EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    EXPECT_EQ(Params(&m_block), "1=5 2=23 3=0.05");
    EXPECT_STREQ(m_block.GetTraits()->GetLayerName(), "Оси");
    EXPECT_EQ(Rows(attributes), "1|5; 2|23; 3|0.05");
    EXPECT_EQ(Stored("objLrn"), "9");
    if (c.lines.size() > 8) {
      const std::string shown = Shown();
      EXPECT_NE(shown.find("row 1: \"Выступ за контур\" | \"23\""), std::string::npos) << shown;
      EXPECT_NE(shown.find("row 6: \"Слой в чертеже\" | \"Оси\""), std::string::npos) << shown;
    }
  }
}

// Every field of both pages is checked whichever page "Сохранить" is pressed
// on: a refusal shows the page of the field refused, the dialog stays open
// and nothing of either page is stored or taken by the block.
TEST_F(PropertiesTest, ARefusedFieldOnThePageNotShownKeepsTheDialogOpen) {
  Execute("INSERT INTO rnLayer (lrCode, lrName) VALUES (0, 'Ничей');");
  const std::string attributes = "SELECT avNum, avValue FROM defsAttribs WHERE objID = 201 ORDER BY avNum";
  const std::string before = Rows(attributes) + " / " + Stored("objLrn, objClr");
  const struct {
    std::vector<const char*> lines;
    const char* box;
    const char* page;  // the row the page shown at the refusal holds first
  } cases[] = {
      {{"dlg select 12104 1", "dlg set 12062 \"2x\"", "dlg click 12112 1", "dlg select 12104 0",
        "dlg select 12013 \"Красный\"", "dlg ok", "dlg show"},
       "Введите число: Выступ за контур.", "row 0: \"Размер излома\""},
      {{"dlg click 12112 1", "dlg select 12104 6", "dlg select 12013 \"Ничей\"", "dlg click 12112 0",
        "dlg select 12104 1", "dlg set 12062 \"23\"", "dlg ok", "dlg show"},
       "Слой в чертеже: у значения «Ничей» нет кода в базе настроек и символов (код 0), его нельзя сохранить.",
       "row 0: \"Цвет объекта\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    m_ui.ClearLog();
    TraitsLibrary().LoadDefaults(&m_block);
    const std::string layer = m_block.GetTraits()->GetLayerName().str();
    for (const char* line : c.lines) m_ui.QueueLine(line);
    CDlgObjProperties dialog(nullptr);
    EXPECT_FALSE(dialog.Run(&m_space, &m_block));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_NE(ControlLine(Shown(), 12104).find(c.page), std::string::npos) << Shown();
    EXPECT_EQ(Rows(attributes) + " / " + Stored("objLrn, objClr"), before);
    EXPECT_EQ(Params(&m_block), "1=5 2=3 3=0.05");
    EXPECT_EQ(m_block.GetTraits()->GetLayerName().str(), layer);
  }
}

TEST_F(PropertiesTest, NothingStoredIsNoSave) {
  SetModule("SYLDB", m_dir.File("missing.so"));
  EXPECT_FALSE(RunProperties({"dlg ok"}));
  FxSettings().SetString(FxSettings::kModuleKey, "SYLDB", "", false);
  EXPECT_FALSE(RunProperties({"dlg ok"}));
  // The defaults read as the dialog opens and the page's rows, each told:
  // first the file that does not load, then the value that is not there.
  ASSERT_EQ(m_ui.Boxes().size(), 4u);
  EXPECT_EQ(m_ui.Boxes()[0].text.rfind("Не загружается библиотека <", 0), 0u) << m_ui.Boxes()[0].text;
  EXPECT_EQ(m_ui.Boxes()[2].text.rfind("Не найдены параметры в реестре", 0), 0u) << m_ui.Boxes()[2].text;
}

TEST_F(PropertiesTest, OpensFromEverySymbolDialog) {
  const struct {
    SymbolDialogProc proc;
    int button;
    UINT scheme;
  } cases[] = {{SectionSymbol, 12020, 12111}, {DivisionSymbol, 12033, 12112}, {LvlMrkSymbol, 12040, 12113},
               {MrkCmmSymbol, 12049, 12114}, {JpntSymbol, 12053, 12115}};
  for (const auto& c : cases) {
    m_ui.ClearLog();
    m_ui.QueueLine(kvx::Format("dlg click %d", c.button));
    Answer({"dlg show", "dlg cancel", "dlg cancel"});
    Returned result(Run(c.proc));
    EXPECT_NE(ControlLine(Shown(), 12106).find(kvx::Format("bitmap %u", c.scheme)), std::string::npos) << Shown();
  }
}

}  // namespace
