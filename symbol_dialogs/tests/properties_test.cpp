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
  EXPECT_TRUE(RunProperties({"dlg show", "dlg select 12104 0", "dlg show", "dlg set 12062 \"7,5\"", "dlg ok"}));
  const std::string shown = Shown();
  EXPECT_NE(shown.find("row 2: \"Высота волны, доля длины\" | \"0\""), std::string::npos) << shown;
  EXPECT_NE(ControlLine(shown, 12062).find("\"5\""), std::string::npos);
  EXPECT_EQ(Params(&m_block), "1=7 2=3 3=0.05");
  EXPECT_EQ(Rows("SELECT avNum, avValue FROM defsAttribs WHERE objID = 201 ORDER BY avNum"), "1|7; 2|3; 3|0.05");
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

TEST_F(PropertiesTest, AnotherColourIsAddedToTheBase) {
  EXPECT_TRUE(RunProperties({"dlg click 12112 1", "dlg select 12104 0", "dlg select 12013 \"Другой цвет...\"",
                             "dlg choose 30", "dlg show", "dlg ok"}));
  EXPECT_NE(Shown().find("row 0: \"Цвет объекта\" | \"Цвет 30\""), std::string::npos) << Shown();
  const std::string id = Rows("SELECT clrID FROM rnClrs WHERE clrIx = 30");
  EXPECT_EQ(Stored("objClr"), id);
  EXPECT_STREQ(m_block.GetTraits()->GetColorName(), "Цвет 30");
}

TEST_F(PropertiesTest, ChangesOnTheOtherPageAreNotStored) {
  const std::string before = Stored("objClr");
  EXPECT_TRUE(RunProperties(
      {"dlg click 12112 1", "dlg select 12104 0", "dlg select 12013 \"Красный\"", "dlg click 12112 0", "dlg ok"}));
  EXPECT_EQ(Stored("objClr"), before);
  EXPECT_FALSE(RunProperties({"dlg click 12112 1", "dlg cancel"}));
}

TEST_F(PropertiesTest, NothingStoredIsNoSave) {
  SetModule("SYLDB", m_dir.File("missing.so"));
  EXPECT_FALSE(RunProperties({"dlg ok"}));
  FxSettings().SetString(FxSettings::kModuleKey, "SYLDB", "", false);
  EXPECT_FALSE(RunProperties({"dlg ok"}));
  EXPECT_EQ(m_ui.Boxes().size(), 3u);  // the page's rows and the two stores, each told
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
