// The symbol dialogs: what each writes into the block it returns, with the
// defaults of the base of settings and symbols.
#include "fixture.h"
#include "format.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// A block as the symbol module fills it from a placed symbol.
void MakeExisting(TGeoBlock& block, DWORD type, DWORD subtype, std::initializer_list<std::pair<double, double>> points) {
  // The block is fixed with scale 2, so a test can tell a kept scale from the stored default.
  // Scope points are numbered from 1, because the key is incremented before use.
  block.SetType(type);
  block.SetSubtype(subtype);
  block.SetFixed(true);
  block.SetScale(2.0);
  DWORD key = 0;
  for (const auto& [x, y] : points) {
    ++key;
    block.GetScopePointBlock()->AddScopePoint(static_cast<int>(key), key, 2, x, y, 0.0, 0, 0, 0, 0);
  }
}

// Each kind is opened without a block and confirmed at once. The expected parameters and layer are
// the seeded defaults of the type.
TEST_F(TamselTest, NewSymbolsTakeTheDefaultsOfTheirKind) {
  const struct {
    SymbolDialogProc proc;
    DWORD type;
    const char* params;
    const char* layer;
  } cases[] = {
      {SectionSymbol, 101, "1=8 2=3 3=1 4=2 5=10 6=2", "Разрезы"},
      {DivisionSymbol, 201, "1=5 2=3 3=0.05", "Обрывы"},
      {LvlMrkSymbol, 301, "1=4 2=2 3=4 4=0 5=12 6=1 7=0.5 9=0", "Отметки"},
      {MrkCmmSymbol, 401, "2=3 3=1 5=10 6=1 7=0.5 8=3", "Выноски"},
      {JpntSymbol, 501, "1=12", "Узлы"},
  };
  // With "SymScl" set to "2.5", every new symbol is expected to get scale 2.5, with no errors and
  // no message boxes.
  FxSettings().SetString("", "SymScl", "2.5", false);
  for (const auto& c : cases) {
    Answer({"dlg ok"});
    Returned result(Run(c.proc));
    ASSERT_NE(result.block, nullptr) << c.type;
    EXPECT_EQ(result->GetType(), c.type);
    EXPECT_EQ(Params(result.block), c.params) << c.type;
    EXPECT_STREQ(result->GetTraits()->GetLayerName(), c.layer) << c.type;
    EXPECT_EQ(result->GetScale(), 2.5) << c.type;
  }
  EXPECT_TRUE(m_ui.Errors().empty());
  EXPECT_TRUE(m_ui.Boxes().empty());
}

// The stored default scale is outside input: only a scale the scale dialog
// could have stored is taken, anything else gives 1 (a stored "inf" would
// make every new symbol unsaveable).
TEST_F(TamselTest, NewSymbolsTakeOnlyAStoredScaleTheScaleDialogAllows) {
  const struct {
    const char* stored;
    double scale;
  } cases[] = {{"inf", 1.0},      {"1e308", 1.0}, {"1e-320", 1.0},  {"nan", 1.0},    {"-2", 1.0},
               {"0", 1.0},        {"1,5", 1.0},   {"2.5abc", 1.0},  {"1e7", 1.0},    {"0.000001", 1e-6},
               {"2.500000", 2.5}, {" 200 ", 200}, {"1000000", 1e6}, {"0.0000009", 1.0}};
  // Per the cases, 1e-6 and 1e6 are taken but 9e-7 and 1e7 are not. Surrounding spaces are
  // allowed, while a comma, trailing letters, zero, a negative, inf or nan fall back to 1.
  for (const auto& c : cases) {
    FxSettings().SetString("", "SymScl", c.stored, false);
    // Two different dialogs read the same stored value, so the check does not depend on one of
    // them.
    for (SymbolDialogProc proc : {JpntSymbol, DivisionSymbol}) {
      Answer({"dlg ok"});
      Returned result(Run(proc));
      ASSERT_NE(result.block, nullptr) << c.stored;
      EXPECT_EQ(result->GetScale(), c.scale) << c.stored;
    }
  }
  EXPECT_TRUE(m_ui.Errors().empty());
  EXPECT_TRUE(m_ui.Boxes().empty());
}

// Three starting blocks are used: none, one with two scope points, and a fixed mark of kind 102
// with four points and caption "Б".
TEST_F(TamselTest, SectionStartsFromThreePointsUnlessItHasThem) {
  TGeoBlock two;
  two.GetScopePointBlock()->AddScopePoint(1, 1, 1, 5.0, 5.0, 0.0, 0, 0, 0, 0);
  two.GetScopePointBlock()->AddScopePoint(2, 2, 1, 6.0, 5.0, 0.0, 0, 0, 0, 0);
  TGeoBlock existing;
  MakeExisting(existing, 102, 102, {{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  existing.GetExtData()->SetCaption("Б");
  const char* const kDefault = "0,0,0/2; 10,0,0/2; 10,10,0/2";
  const struct {
    IGeoBlock* current;
    const char* points;
    const char* caption;
    DWORD kind;
  } cases[] = {{nullptr, kDefault, "", 101}, {&two, kDefault, "Новый блок", 101},
               {&existing, "1,1,0/2; 2,2,0/2; 3,3,0/2; 4,4,0/2", "Б", 102}};
  // The two-point block, whose caption was never set, comes back with the three default points and
  // "Новый блок"; the existing mark keeps its four points.
  for (const auto& c : cases) {
    Answer({"dlg show", "dlg ok"});
    Returned result(Run(SectionSymbol, c.current));
    ASSERT_NE(result.block, nullptr);
    EXPECT_EQ(ScopePoints(result.block), c.points);
    EXPECT_STREQ(result->GetExtData()->GetCaption(), c.caption);
    EXPECT_EQ(result->GetType(), c.kind);
    EXPECT_EQ(result->GetSubtype(), c.kind);
    const std::string shown = Shown();
    const bool fixed = c.current == &existing;
    // For the existing 102 mark, only button 12014 and the layer list 12013 are disabled; 12015
    // stays enabled in every case.
    EXPECT_EQ(Disabled(ControlLine(shown, 12014)), fixed) << shown;
    EXPECT_FALSE(Disabled(ControlLine(shown, 12015)));
    EXPECT_EQ(Disabled(ControlLine(shown, 12013)), fixed);
    m_ui.ClearLog();
  }
  // The existing mark keeps its own scale and parameters; the designation is what was typed.
  Answer({"dlg set 12017 \"В-В\"", "dlg ok"});
  Returned edited(Run(SectionSymbol, &existing));
  EXPECT_STREQ(edited->GetExtData()->GetCaption(), "В-В");
  EXPECT_EQ(edited->GetScale(), 2.0);
  // The parameter map is empty because type defaults are not loaded for a fixed block.
  EXPECT_TRUE(edited->GetParamMap()->IsEmpty());
  Answer({"dlg click 12015", "dlg set 12017 \"Г\"", "dlg cancel"});
  // Cancelling a section opened without a block gives no block at all.
  EXPECT_EQ(Run(SectionSymbol), nullptr);
  Answer({"dlg click 12015", "dlg ok"});
  Returned complex(Run(SectionSymbol));
  EXPECT_EQ(complex->GetSubtype(), 102u);
}

TEST_F(TamselTest, BreakSizesBecomeItsPoints) {
  TGeoBlock existing;
  MakeExisting(existing, 201, 201, {{0, 0}, {0, 10}, {-5, 10}});
  const struct {
    IGeoBlock* current;
    std::vector<const char*> lines;
    const char* points;
  } cases[] = {
      {nullptr, {"dlg ok"}, "0,0,0/2; 0,0,0/2; 0,0,0/2"},
      {nullptr, {"dlg check 12109", "dlg set 12030 \"100\"", "dlg set 12029 \"50\"", "dlg ok"},
       "0,0,0/1; 0,100,0/1; 50,0,0/1"},
      {&existing, {"dlg ok"}, "0,0,0/2; 0,10,0/2; -5,10,0/2"},
      {&existing, {"dlg set 12030 \"20\"", "dlg ok"}, "0,0,0/2; 0,20,0/2; -5,20,0/2"},
      {&existing, {"dlg set 12029 \"2.5\"", "dlg uncheck 12109", "dlg ok"}, "0,0,0/2; 0,10,0/2; -5,10,0/2"},
      {&existing, {"dlg click 12025", "dlg ok"}, "0,0,0/2; 0,10,0/2; -5,10,0/2"},
  };
  // Checking 12109 with height 100 and width 50 gives (0,0), (0,100), (50,0), with flag 1 instead
  // of 2. On the existing break, height 20 moves the y of both later points from 10 to 20 and
  // keeps x = -5. A width typed with 12109 unchecked, or a click on 12025, leaves the points
  // unchanged.
  for (const auto& c : cases) {
    // The lines are queued one by one because the cases hold them in a vector.
    for (const char* line : c.lines) m_ui.QueueLine(line);
    Returned result(Run(DivisionSymbol, c.current));
    EXPECT_EQ(ScopePoints(result.block), c.points) << c.lines[0];
  }
  EXPECT_TRUE(m_ui.Errors().empty());

  // An existing break shows its size; another kind takes that kind's defaults.
  SetParam("Roundz", 2);
  // With Roundz 2, the existing break's 10 and -5 show as "10.00" and "5.00". Clicking 12025 then
  // switches to subtype 203, whose defaults replace the parameters even though the block is fixed.
  Answer({"dlg show", "dlg click 12025", "dlg ok"});
  Returned other(Run(DivisionSymbol, &existing));
  const std::string shown = Shown();
  EXPECT_NE(ControlLine(shown, 12030).find("\"10.00\""), std::string::npos) << shown;
  EXPECT_NE(ControlLine(shown, 12029).find("\"5.00\""), std::string::npos);
  EXPECT_NE(ControlLine(shown, 12109).find("[x]"), std::string::npos) << ControlLine(shown, 12109);
  EXPECT_TRUE(Disabled(ControlLine(shown, 12013)));
  EXPECT_EQ(other->GetSubtype(), 203u);
  EXPECT_EQ(Params(other.block), "1=5 2=3 3=0.05");
}

// A stored rounding is outside input: beyond 10 the dialogs show 10 decimals
// (2147483647 would have printf work for minutes, 4294967295 reads as -1).
TEST_F(TamselTest, RoundingsBeyondTenShowTenDecimalsInEveryDialog) {
  // 4294967295 read as a signed 32-bit value is -1. All four values are expected to give ten
  // decimals.
  for (DWORD stored : {11u, 100000u, 2147483647u, 4294967295u}) {
    SCOPED_TRACE(stored);
    SetParam("Roundz", stored);
    SetParam("RoundzLevel", stored);
    // The helper is checked directly, and then through the grid dialog and the level mark dialog.
    EXPECT_STREQ(FormatRoundedValue(1.5), "1.5000000000");
    m_ui.ClearLog();
    Answer({"dlg show", "dlg ok"});
    Returned grid(Run(CoordLineSymbol));
    EXPECT_NE(ControlLine(Shown(), 12066).find("| \"6000.0000000000\""), std::string::npos) << Shown();
    m_ui.ClearLog();
    Answer({"dlg show", "dlg ok"});
    Returned mark(Run(LvlMrkSymbol));
    EXPECT_NE(ControlLine(Shown(), 12034).find("\"0.0000000000\""), std::string::npos) << Shown();
    EXPECT_TRUE(m_ui.Errors().empty());
  }
}

TEST_F(TamselTest, LevelMarkKeepsItsValueLinkAndExtensionLines) {
  SetParam("RoundzLevel", 3);
  // A new mark: a negative level can be typed.
  Answer({"dlg show", "dlg set 12034 \"\"", "dlg type 12034 \"-0.600\"", "dlg set 12036 \"пол\"", "dlg ok"});
  Returned mark(Run(LvlMrkSymbol));
  EXPECT_STREQ(mark->GetExtData()->GetCaption(), "-0.600000*3");
  EXPECT_STREQ(mark->GetExtData()->GetComment(), "пол");
  // Even for a new mark, list 12013 is disabled.
  EXPECT_EQ(ScopePoints(mark.block), "0,0,0/2; 10,0,0/2; 0,10,0/2");
  EXPECT_TRUE(Disabled(ControlLine(Shown(), 12013)));
  EXPECT_NE(ControlLine(Shown(), 12034).find("\"0.000\""), std::string::npos);

  // A plan mark without and with extension lines.
  Answer({"dlg select 12002 1", "dlg ok"});
  Returned plan(Run(LvlMrkSymbol));
  EXPECT_EQ(plan->GetSubtype(), 302u);
  EXPECT_EQ(ScopePoints(plan.block), "0,0,0/2");
  Answer({"dlg select 12002 1", "dlg select 12041 1", "dlg ok"});
  Returned lines(Run(LvlMrkSymbol));
  EXPECT_EQ(ScopePoints(lines.block), "0,0,0/2; 10,0,0/2; 0,10,0/2");
  // Clicking 12038 sets parameter 9 to 1.
  Answer({"dlg click 12038", "dlg ok"});
  Returned bound(Run(LvlMrkSymbol));
  EXPECT_EQ(bound->GetParam(9), 1.0);

  // Existing marks opened and confirmed unchanged keep value, link and lines.
  TGeoBlock existing;
  MakeExisting(existing, 302, 302, {{1, 1}, {11, 1}, {1, 11}});
  existing.GetExtData()->SetCaption("12.34567*3");
  existing.SetParam(9, 1.0);
  // RoundzLevel is 0 here, yet the kept caption is rewritten with six decimals and keeps its own
  // "*3".
  SetParam("RoundzLevel", 0);
  Answer({"dlg ok"});
  Returned kept(Run(LvlMrkSymbol, &existing));
  EXPECT_STREQ(kept->GetExtData()->GetCaption(), "12.345670*3");
  EXPECT_EQ(kept->GetParam(9), 1.0);
  EXPECT_EQ(ScopePoints(kept.block), "1,1,0/2; 11,1,0/2; 1,11,0/2");

  // Cancelling on an existing block returns an empty block, not a null one, even after a value was
  // typed.
  Answer({"dlg type 12034 \"5\"", "dlg cancel"});
  Returned cancelled(Run(LvlMrkSymbol, &existing));
  EXPECT_TRUE(cancelled->IsEmpty());
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors()[0];
}

TEST_F(TamselTest, NoteKindsGiveTheirPointsAndRecords) {
  const struct {
    std::vector<const char*> lines;
    DWORD type;
    const char* points;
    const char* texts;  // caption|comment, or the records
  } cases[] = {
      {{"dlg set 12042 \"А1\"", "dlg set 12043 \"низ\"", "dlg select 12002 \"Точка\"", "dlg select 12003 \"45\"",
        "dlg ok"},
       401, "0,0,0/2; 0,10,0/2; 10,10,0/2", "А1|низ"},
      {{"dlg check 12056", "dlg ok"}, 401, "0,0,0/2; 0,10,0/2; 0,10,0/2; 10,10,0/2", "|"},
      {{"dlg select 12013 1", "dlg ok"}, 402, "0,0,0/2; 0,10,0/2; 0,10,0/2; 10,10,0/2", "|"},
      {{"dlg select 12013 2", "dlg click 12060", "dlg select 12059 1", "dlg set 12062 \"Бетон\"", "dlg ok"},
       403, "0,0,0/2; 0,10,0/2; 0,10,0/2", "1,Бетон,3,4"},
      {{"dlg select 12013 2", "dlg select 12059 0", "dlg click 12061", "dlg ok"}, 403, "0,0,0/2; 0,10,0/2; 0,10,0/2",
       "2,3"},
  };
  // The same prepared block, with an empty caption, is passed to every case.
  TGeoBlock prepared;  // as "ncnote" hands it over
  prepared.GetExtData()->SetCaption("");
  for (const auto& c : cases) {
    for (const char* line : c.lines) m_ui.QueueLine(line);
    Returned note(Run(MrkCmmSymbol, &prepared));
    EXPECT_EQ(note->GetType(), c.type) << c.lines[0];
    EXPECT_EQ(ScopePoints(note.block), c.points) << c.lines[0];
    std::string texts;
    // Kind 403 keeps its texts as items of type 7, read by ids 1 to the item count. The other
    // kinds keep them as "caption|comment".
    if (c.type == 403) {
      for (DWORD id = 1; id <= static_cast<DWORD>(note->GetItemCount()); ++id) {
        GEOTYPE_DEFINITION::TGeoItem item;
        ASSERT_TRUE(note->GetItemCopy(id, &item));
        EXPECT_EQ(item.GetType(), 7u);
        texts += (texts.empty() ? "" : ",") + std::string(item.GetText());
      }
    } else {
      texts = std::string(note->GetExtData()->GetCaption()) + "|" + note->GetExtData()->GetComment().GetString();
    }
    EXPECT_EQ(texts, c.texts) << c.lines[0];
  }
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors()[0];

  // The first case chose an end and an angle step; multi-point clears the step.
  Answer({"dlg select 12002 \"Точка\"", "dlg select 12003 \"45\"", "dlg check 12056", "dlg ok"});
  Returned multi(Run(MrkCmmSymbol));
  EXPECT_EQ(multi->GetSubtype(), 5u);
  EXPECT_EQ(multi->GetAngle(), 0.0);

  // An existing note of a kind the list does not offer keeps its points.
  TGeoBlock existing;
  // Type 405 is not offered by the list. Its points are kept, and the kind, end, angle and layer
  // controls are disabled.
  MakeExisting(existing, 405, 2, {{0, 0}, {3, 4}, {5, 6}});
  Answer({"dlg show", "dlg ok"});
  Returned kept(Run(MrkCmmSymbol, &existing));
  EXPECT_EQ(ScopePoints(kept.block), "0,0,0/2; 3,4,0/2; 5,6,0/2");
  const std::string shown = Shown();
  for (int id : {12013, 12003, 12002, 12048}) EXPECT_TRUE(Disabled(ControlLine(shown, id))) << id << shown;
}

TEST_F(TamselTest, NodeMarkNumbersFromOne) {
  TGeoBlock unnumbered;
  unnumbered.GetExtData()->SetCaption("");
  // An empty caption on a new node mark is numbered "1".
  Answer({"dlg ok"});
  Returned first(Run(JpntSymbol, &unnumbered));
  EXPECT_STREQ(first->GetExtData()->GetCaption(), "1");
  EXPECT_EQ(ScopePoints(first.block), "0,0,0/2");

  TGeoBlock existing;
  MakeExisting(existing, 501, 0, {{7, 8}});
  existing.GetExtData()->SetCaption("7");
  existing.GetTraits()->SetLayerName("Узлы-старые");
  // On an existing mark, a cleared caption stays empty. Its layer, scale 2 and empty parameters
  // are all kept.
  Answer({"dlg show", "dlg set 12052 \"\"", "dlg ok"});
  Returned edited(Run(JpntSymbol, &existing));
  EXPECT_STREQ(edited->GetExtData()->GetCaption(), "");
  EXPECT_STREQ(edited->GetTraits()->GetLayerName(), "Узлы-старые");
  EXPECT_TRUE(edited->GetParamMap()->IsEmpty());
  EXPECT_EQ(edited->GetScale(), 2.0);
  for (int id : {12013, 12053}) EXPECT_TRUE(Disabled(ControlLine(Shown(), id)));
}

TEST_F(TamselTest, ATypedLayerNameGoesIntoTheBlock) {
  // A name typed into the layer combo becomes the block's layer, just as a chosen one does.
  Answer({"dlg set 12013 \"Разрезы-2\"", "dlg ok"});
  Returned section(Run(SectionSymbol));
  EXPECT_STREQ(section->GetTraits()->GetLayerName(), "Разрезы-2");
  Answer({"dlg select 12013 \"Оси\"", "dlg ok"});
  Returned chosen(Run(SectionSymbol));
  EXPECT_STREQ(chosen->GetTraits()->GetLayerName(), "Оси");
}

// Names the host cannot give a layer would put the symbol on layer "0": the
// dialog says which characters a layer name cannot hold and stays open until
// the name is one the drawing can have (letters of any alphabet and inner
// spaces are).
TEST_F(TamselTest, ALayerNameTheHostCannotHaveIsRefusedUntilCorrected) {
  // Each case gives the dialog's layer control id; it is not the same id in every dialog.
  const struct {
    SymbolDialogProc proc;
    int layers;
  } cases[] = {{SectionSymbol, 12013},   {DivisionSymbol, 12013}, {MrkCmmSymbol, 12048}, {JpntSymbol, 12013},
               {CoordLineSymbol, 12002}, {BoundHatchSymbol, 12013}, {WeldSymbol, 12002}};
  // The refused names contain "=", quotes, ";", or a leading space.
  const char* const refused[] = {"a=b", "x' OR '1'='1", "a;b", " Оси"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layers);
    m_ui.ClearLog();
    std::vector<std::string> lines;
    // Each refused name is followed by OK, which shows one box and leaves the dialog open. The
    // final name, with inner spaces and parentheses, is accepted.
    for (const char* name : refused) {
      lines.push_back("dlg set " + std::to_string(c.layers) + " \"" + name + "\"");
      lines.push_back("dlg ok");
    }
    lines.push_back("dlg set " + std::to_string(c.layers) + " \"Слой 2 (Разрезы)\"");
    lines.push_back("dlg ok");
    for (const std::string& line : lines) m_ui.QueueLine(line.c_str());
    Returned result(Run(c.proc));
    ASSERT_NE(result.block, nullptr);
    EXPECT_STREQ(result->GetTraits()->GetLayerName(), "Слой 2 (Разрезы)");
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), std::size(refused));
    for (size_t i = 0; i < boxes.size(); ++i) {
      // Each box quotes the refused name and lists the characters a layer name cannot hold.
      EXPECT_NE(boxes[i].find(std::string("\"") + refused[i] + "\""), std::string::npos) << boxes[i];
      EXPECT_NE(boxes[i].find("< > / \\ \" : ; ? | , = `"), std::string::npos) << boxes[i];
    }
  }
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
}

TEST_F(TamselTest, ScaleButtonSetsTheBlocksScale) {
  // In the scale dialog, "200" is chosen in list 12014 and the other list falls back to "1". The
  // scale is then 1 / 200 = 0.005, and the section's scale button shows "1 : 200".
  Answer({"dlg click 12019", "dlg select 12014 \"200\"", "dlg ok", "dlg show", "dlg ok"});
  Returned section(Run(SectionSymbol));
  EXPECT_DOUBLE_EQ(section->GetScale(), 0.005);
  EXPECT_NE(ControlLine(Shown(), 12019).find("\"1 : 200\""), std::string::npos);
}

}  // namespace
