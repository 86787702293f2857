// Default traits and numbered parameters.
#include "fixture.h"
#include "win/stores.h"

using GEOTYPE_DEFINITION::IGeoItemTraits;

namespace {

class TraitsTest : public SylvorTest {
 protected:
  TraitsTest() { Seed(kLookups); }
  std::string StoredTraits() { return Rows("SELECT objLrn, objClr, objMline, objTline, objTxt, MLW, TLW FROM defsTraits"); }
};

}  // namespace

TEST_F(TraitsTest, GetAttribsReadsParametersAndTraits) {
  BlockPtr block(GetAttribs(801));
  ASSERT_NE(block.block, nullptr);
  EXPECT_EQ(block->GetType(), 801u);
  EXPECT_EQ(block->GetParamMap()->GetCount(), 3);
  EXPECT_EQ(block->GetParam(1), 5.0);
  EXPECT_EQ(block->GetParam(3), 10.0);
  EXPECT_EQ(block->GetParam(40000), 1.5);
  const IGeoItemTraits& t = *block->GetTraits();
  int r = 0, g = 0, b = 0;
  t.GetColorRGB(&r, &g, &b);
  EXPECT_EQ(t.GetColorId(), 2);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(t.GetColorName(), "Красный");
  EXPECT_EQ(t.GetColorIndex(), 1);
  EXPECT_EQ(t.GetMainLineTypeId(), 2);
  EXPECT_EQ(t.GetMainLineTypeName(), "ОСЕВАЯ");
  EXPECT_EQ(t.GetThinLineTypeName(), "Continuous");
  EXPECT_EQ(t.GetMainLineWeightId(), 8);
  EXPECT_EQ(t.GetMainLineWeightName(), "0.50 мм");
  EXPECT_EQ(t.GetMainLineWeight(), 50);
  EXPECT_EQ(t.GetThinLineWeight(), 25);
  EXPECT_EQ(t.GetTextStyleName(), "GOST A");
  EXPECT_EQ(t.GetLayerId(), 7);
  EXPECT_EQ(t.GetLayerName(), "Оси");

  BlockPtr traitsOnly(ReadTraits(801));
  EXPECT_TRUE(traitsOnly->GetParamMap()->IsEmpty());
  EXPECT_EQ(traitsOnly->GetTraits()->GetLayerName(), "Оси");

  // No rows, or object 0: an empty block, not NULL.
  for (int id : {0, 999}) {
    BlockPtr empty(GetAttribs(id));
    ASSERT_NE(empty.block, nullptr);
    EXPECT_EQ(empty->GetType(), static_cast<DWORD>(id));
    EXPECT_TRUE(empty->GetParamMap()->IsEmpty());
    EXPECT_EQ(empty->GetTraits()->GetColorIndex(), 256);
  }
  EXPECT_EQ(GetObjAttribute(801, 3), 10.0);
  EXPECT_EQ(GetObjAttribute(801, 2), 0.0);
  EXPECT_EQ(GetObjAttribute(0, 3), 0.0);
  EXPECT_EQ(ObjectColor(801), 1);
  EXPECT_EQ(ObjectColor(802), 0);
  EXPECT_EQ(Boxes(), 0u);
}

// A stored value no numeric field of the dialogs takes (a hand edit) is told
// and not taken, by the defaults of a kind and by a single value alike;
// every other value stays.
TEST_F(TraitsTest, AStoredValueNoFieldTakesIsToldAndNotTaken) {
  const struct {
    const char* stored;  // as SQL writes it
    bool taken;
  } cases[] = {{"9e999", false}, {"-9e999", false}, {"1e308", false}, {"1e39", false}, {"3.4028236e38", false},
               {"3.4e38", true}, {"-3.4e38", true}, {"1e-320", true},  {"-1", true},   {"0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    m_ui.ClearLog();
    Seed(std::string("UPDATE defsAttribs SET avValue = ") + c.stored + " WHERE objID = 801 AND avNum = 3;");
    const double stored = std::strtod(c.stored, nullptr);
    BlockPtr block(GetAttribs(801));
    ASSERT_NE(block.block, nullptr);
    EXPECT_EQ(block->GetParamMap()->GetCount(), c.taken ? 3 : 2);
    EXPECT_EQ(block->GetParam(1), 5.0);
    EXPECT_EQ(block->GetParam(3), c.taken ? stored : 0.0);
    EXPECT_EQ(GetObjAttribute(801, 3), c.taken ? stored : 0.0);
    EXPECT_EQ(Boxes(), c.taken ? 0u : 2u);
    if (c.taken) continue;
    EXPECT_EQ(m_ui.Boxes()[0].text.find("Параметр 3 объекта 801 в базе настроек и символов ("), 0u)
        << m_ui.Boxes()[0].text;
  }
}

TEST_F(TraitsTest, AMissingReferencedRowLeavesOnlyThatTraitAtItsDefault) {
  Seed("UPDATE defsTraits SET objClr = 99, objLrn = 55;");
  BlockPtr block(ReadTraits(801));
  const IGeoItemTraits& t = *block->GetTraits();
  EXPECT_EQ(t.GetColorId(), 0);
  EXPECT_EQ(t.GetColorIndex(), 256);
  EXPECT_EQ(t.GetLayerId(), 0);
  EXPECT_EQ(t.GetLayerName(), "");
  EXPECT_EQ(t.GetMainLineTypeName(), "ОСЕВАЯ");
  EXPECT_EQ(t.GetMainLineWeightId(), 8);
  EXPECT_EQ(t.GetTextStyleName(), "GOST A");
}

// A traits row that names no row of a lookup table, or a colour or weight
// row that holds what the host has no such trait for (a hand edit, another
// program), is told naming the row and column; that trait keeps its
// default, the others are read.
TEST_F(TraitsTest, AForgedTraitIsToldNamingItsRowAndNotTaken) {
  const std::string colorRow = "clrID = (SELECT objClr FROM defsTraits WHERE objID = 801)";
  const std::string weightRow = "lwgID = (SELECT MLW FROM defsTraits WHERE objID = 801)";
  const struct {
    std::string table, column, row, value;
    std::string said;  // the start of the box
  } cases[] = {
      {"defsTraits", "objClr", "objID = 801", "2147483647",
       "Цвет объекта 801 в базе настроек и символов (defsTraits.objClr = 2147483647) не найден в таблице rnClrs"},
      {"defsTraits", "objClr", "objID = 801", "-5",
       "Цвет объекта 801 в базе настроек и символов (defsTraits.objClr = -5) не найден в таблице rnClrs"},
      {"rnClrs", "clrIx", colorRow, "2147483647", "Цвет объекта 801 в базе настроек и символов (defsTraits.objClr = "},
      {"rnClrs", "clrIx", colorRow, "-5", "Цвет объекта 801 в базе настроек и символов (defsTraits.objClr = "},
      {"lnWght", "lwgCode", weightRow, "99999", "Вес основных линий объекта 801 в базе настроек и символов (defsTraits.MLW = "},
      {"lnWght", "lwgCode", weightRow, "-7", "Вес основных линий объекта 801 в базе настроек и символов (defsTraits.MLW = "},
      {"defsTraits", "MLW", "objID = 801", "77",
       "Вес основных линий объекта 801 в базе настроек и символов (defsTraits.MLW = 77) не найден в таблице lnWght"},
      {"defsTraits", "objLrn", "objID = 801", "9999",
       "Слой объекта 801 в базе настроек и символов (defsTraits.objLrn = 9999) не найден в таблице rnLayer"},
      {"defsTraits", "objMline", "objID = 801", "4242",
       "Тип основных линий объекта 801 в базе настроек и символов (defsTraits.objMline = 4242) не найден в таблице "
       "rnLines"},
      {"defsTraits", "objTxt", "objID = 801", "-1",
       "Стиль текста объекта 801 в базе настроек и символов (defsTraits.objTxt = -1) не найден в таблице rnTxtStyles"},
  };
  BlockPtr seeded(ReadTraits(801));
  const IGeoItemTraits& expected = *seeded->GetTraits();
  ASSERT_EQ(Boxes(), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table + "." + c.column + " = " + c.value);
    const std::string held = Rows("SELECT " + c.column + " FROM " + c.table + " WHERE " + c.row);
    Seed("UPDATE " + c.table + " SET " + c.column + " = " + c.value + " WHERE " + c.row + ";");
    m_ui.ClearLog();
    BlockPtr block(ReadTraits(801));
    ASSERT_NE(block.block, nullptr);
    ASSERT_GE(Boxes(), 1u);
    EXPECT_EQ(m_ui.Boxes()[0].text.find(c.said), 0u) << m_ui.Boxes()[0].text;
    EXPECT_NE(m_ui.Boxes()[0].text.find(": он не взят."), std::string::npos) << m_ui.Boxes()[0].text;
    const IGeoItemTraits& t = *block->GetTraits();
    // The forged trait is at its default; the others are as seeded.
    auto forged = [&](const char* trait) { return c.said.rfind(trait, 0) == 0; };
    EXPECT_EQ(t.GetColorIndex(), forged("Цвет") ? 256 : expected.GetColorIndex());
    EXPECT_EQ(t.GetLayerName(), forged("Слой") ? CString("") : expected.GetLayerName());
    EXPECT_EQ(t.GetTextStyleId(), forged("Стиль") ? 0 : expected.GetTextStyleId());
    EXPECT_EQ(t.GetMainLineWeight(), forged("Вес") ? -1 : expected.GetMainLineWeight());
    Seed("UPDATE " + c.table + " SET " + c.column + " = " + held + " WHERE " + c.row + ";");
  }
  // The object's own colour index.
  for (const char* forged : {"2147483647", "-5", "257"}) {
    SCOPED_TRACE(forged);
    Seed(std::string("UPDATE defsTraits SET objColor = ") + forged + " WHERE objID = 801;");
    m_ui.ClearLog();
    EXPECT_EQ(ObjectColor(801), 0);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(m_ui.Boxes()[0].text, std::string("Цвет объекта 801 в базе настроек и символов (defsTraits.objColor = ") +
                                        forged + ") не является номером цвета от 0 до 256: он не взят.");
  }
  Seed("UPDATE defsTraits SET objColor = 256 WHERE objID = 801;");
  m_ui.ClearLog();
  EXPECT_EQ(ObjectColor(801), 256);
  EXPECT_EQ(Boxes(), 0u);
}

// A weld whose dashes' step the base holds at 0 (parameters 3 and 4, or 5
// and 6) is told naming the row and gives no defaults: placed with it, the
// weld had 3 primitives and no marks.
TEST_F(TraitsTest, AWeldStepOfZeroIsToldAndGivesNoDefaults) {
  Seed("INSERT INTO defsAttribs VALUES (701, 3, 'a', 1.5), (701, 4, 'b', 1.5), (701, 5, 'c', 2), (701, 6, 'd', 1);"
       "INSERT INTO defsTraits (objID) VALUES (701);");
  BlockPtr good(GetAttribs(701));
  ASSERT_NE(good.block, nullptr);
  EXPECT_EQ(Boxes(), 0u);
  const struct {
    const char* forge;
    const char* said;
  } cases[] = {
      {"UPDATE defsAttribs SET avValue = 0 WHERE objID = 701 AND avNum IN (3, 4)",
       "Шаг штрихов объекта 701 в базе настроек и символов (defsAttribs, параметры 3 и 4: 0 и 0) меньше 1e-06"},
      {"UPDATE defsAttribs SET avValue = 0.0000004 WHERE objID = 701 AND avNum IN (5, 6)",
       "Шаг невидимой линии объекта 701 в базе настроек и символов (defsAttribs, параметры 5 и 6: 4e-07 и 4e-07)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.forge);
    Seed(std::string(c.forge) + ";");
    m_ui.ClearLog();
    BlockPtr block(GetAttribs(701));
    EXPECT_EQ(block.block, nullptr);
    ASSERT_EQ(Boxes(), 1u);
    EXPECT_EQ(m_ui.Boxes()[0].text.find(c.said), 0u) << m_ui.Boxes()[0].text;
    Seed("UPDATE defsAttribs SET avValue = CASE avNum WHEN 5 THEN 2 WHEN 6 THEN 1 ELSE 1.5 END WHERE objID = 701;");
  }
}

TEST_F(TraitsTest, UpdateAttributesStoresParametersAndTheTraitsTheBlockHolds) {
  BlockPtr block(GetAttribs(801));
  block->SetParam(1, 6.1234567);
  block->SetParam(2, 9.0);  // no row: nothing is inserted
  EXPECT_TRUE(UpdateAttributes(block.block));
  EXPECT_EQ(Rows("SELECT avNum, avValue FROM defsAttribs ORDER BY avNum"), "1|6.123457; 3|10; 40000|1.5");
  const std::string before = StoredTraits();

  // Changed traits of a block without items, scope points or points are not stored.
  IGeoItemTraits& t = *block->GetTraits();
  t.MarkModified(true);
  t.SetLayerId(1);
  EXPECT_FALSE(UpdateAttributes(block.block));
  EXPECT_EQ(StoredTraits(), before);

  block->GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  t.SetColorId(40000);
  t.SetMainLineTypeId(1);
  t.SetThinLineTypeId(2);
  t.SetTextStyleId(2);
  t.SetMainLineWeightId(6);
  t.SetThinLineWeightId(8);
  EXPECT_TRUE(UpdateAttributes(block.block));
  EXPECT_EQ(StoredTraits(), "1|40000|1|2|2|6|8");
  BlockPtr reread(ReadTraits(801));
  EXPECT_EQ(reread->GetTraits()->GetTextStyleName(), "GOST B");

  // A trait without an id keeps the stored one: only the others are written.
  t.SetTextStyleId(0);
  EXPECT_TRUE(UpdateAttributes(block.block));
  EXPECT_EQ(StoredTraits(), "1|40000|1|2|2|6|8");
  for (auto set : {&IGeoItemTraits::SetLayerId, &IGeoItemTraits::SetColorId, &IGeoItemTraits::SetMainLineTypeId,
                   &IGeoItemTraits::SetThinLineTypeId, &IGeoItemTraits::SetMainLineWeightId,
                   &IGeoItemTraits::SetThinLineWeightId})
    (t.*set)(0);
  t.SetThinLineWeightId(1);
  EXPECT_TRUE(UpdateAttributes(block.block));
  EXPECT_EQ(StoredTraits(), "1|40000|1|2|2|6|1");
  t.SetLayerId(7);
  t.SetThinLineWeightId(0);
  EXPECT_TRUE(UpdateAttributes(block.block));
  EXPECT_EQ(StoredTraits(), "7|40000|1|2|2|6|1");

  // A trait naming a row that is not there (another run deleted it since the
  // dialog listed it) is refused in the store's transaction, naming it, and
  // is a failed store: nothing of the traits is written.
  const size_t boxes = Boxes();
  const unsigned long failures = kvx::GetStoreFailureCount();
  t.SetLayerId(3);
  t.SetColorId(2);
  EXPECT_FALSE(UpdateAttributes(block.block));
  EXPECT_EQ(StoredTraits(), "7|40000|1|2|2|6|1");
  ASSERT_EQ(Boxes(), boxes + 1);
  EXPECT_EQ(m_ui.Boxes().back().text,
            "Слой 3 не найден в базе данных «" + m_db + "»: свойства объекта 801 не записаны.");
  EXPECT_EQ(kvx::GetStoreFailureCount(), failures + 1);
  t.SetLayerId(0);
  t.SetColorId(0);

  EXPECT_FALSE(UpdateAttributes(nullptr));
  SetGbases(m_dir.File("missing.db"));
  EXPECT_FALSE(UpdateAttributes(block.block));
}

TEST_F(TraitsTest, DescribeAttributesFindsIdsAndAddsWhatIsMissing) {
  GEOTYPE_DEFINITION::TGeoBlock block;
  IGeoItemTraits& t = *block.GetTraits();
  t.SetColorIndex(5);
  t.SetColorRGB(10, 20, 30);
  t.SetMainLineTypeName("continuous");
  t.SetThinLineTypeName("ШТРИХОВАЯ");
  t.SetMainLineWeight(50);
  t.SetThinLineWeight(99);
  t.SetLayerName("оси");

  // Without numbered parameters nothing is looked up.
  EXPECT_TRUE(DescribeAttributes(&block));
  EXPECT_EQ(t.GetLayerId(), 0);

  block.SetParam(1, 1.0);
  EXPECT_TRUE(DescribeAttributes(&block));
  EXPECT_EQ(Rows("SELECT clrID, clrName, clrR, clrG, clrB FROM rnClrs WHERE clrIx = 5"), "40001|Цвет 5|10|20|30");
  EXPECT_EQ(t.GetColorId(), 40001);
  EXPECT_EQ(t.GetMainLineTypeId(), 1);
  EXPECT_EQ(Rows("SELECT lnID, lnColor, lnWght FROM rnLines WHERE lnName = 'штриховая'"), "3|0|2");
  EXPECT_EQ(t.GetThinLineTypeId(), 3);
  EXPECT_EQ(t.GetMainLineWeightId(), 8);
  EXPECT_EQ(t.GetMainLineWeightName(), "0.50 мм");
  EXPECT_EQ(t.GetThinLineWeightId(), 0);  // no weight row is made
  EXPECT_EQ(t.GetLayerId(), 7);

  // A name made to look like SQL is a name like any other.
  t.SetLayerName(kInjected);
  t.SetMainLineTypeName(kInjected);
  EXPECT_TRUE(DescribeAttributes(&block));
  EXPECT_EQ(t.GetLayerId(), 8);
  EXPECT_EQ(Rows("SELECT lrCode FROM rnLayer WHERE lrName = 'x'' OR ''a''=''a'"), "8");
  EXPECT_EQ(t.GetMainLineTypeId(), 4);
  EXPECT_EQ(Rows("SELECT count(*) FROM rnLayer"), "3");
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(TraitsTest, FillParamRecsListsHeadingsWithTheirWholeNumbers) {
  CListCtrl list;
  MakeList(list);
  list.InsertItem(0, "old row");
  FillParamRecs(801, &list);
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(0, 0), "Выход оси");
  EXPECT_EQ(list.GetItemData(0), 1u);
  EXPECT_EQ(list.GetItemText(2, 0), "Дальний номер");
  EXPECT_EQ(list.GetItemData(2), 40000u);

  SetGbases(m_dir.File("missing.db"));
  FillParamRecs(801, &list);
  EXPECT_EQ(list.GetItemCount(), 0);
}
