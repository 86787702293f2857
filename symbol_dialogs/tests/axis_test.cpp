// The axis grid dialog: the stored default axes of each kind, the axis lists
// with their in-place editors, and what a new and an existing grid leave in
// the block.
#include <cmath>
#include <limits>

#include "fixture.h"

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

const char kOrthogonalAxes[] = "7:1:А:0 7:2:Б:6000 7:3:В:6000 4:4:1:0 4:5:2:6000 4:6:3:6000 4:7:4:6000";

bool Painted(const std::vector<std::string>& log, const std::string& line) {
  return std::find(log.begin(), log.end(), line) != log.end();
}

TEST_F(TamselTest, NewGridStartsFromTheStoredAxesOfItsKind) {
  m_ui.watched = 12074;
  Answer({"dlg show", "dlg ok"});
  Returned grid(Run(CoordLineSymbol));
  EXPECT_EQ(grid->GetType(), 801u);
  EXPECT_EQ(grid->GetSubtype(), 0u);
  EXPECT_EQ(Axes(grid.block), kOrthogonalAxes);
  EXPECT_EQ(ScopePoints(grid.block), "0,0,0/2");
  // The kind's defaults, the positions and dimensions they hold, as primitives.
  EXPECT_EQ(Params(grid.block), "1=5 2=3 3=10 4=8 5=8 11=6000 12=50 13=1 14=1 15=1");
  EXPECT_STREQ(grid->GetTraits()->GetLayerName(), "Оси");
  const std::string shown = Shown();
  EXPECT_NE(ControlLine(shown, 12066).find("row 1: \"Б\" | \"6000\""), std::string::npos) << shown;
  EXPECT_EQ(ControlLine(shown, 12089), "#12089 list \"Слева\" selected 2 of {0 \"Скрыть\", 1 \"С двух сторон\", "
                                       "2 \"Слева\", 3 \"Справа\"}");
  EXPECT_NE(ControlLine(shown, 12081).find("[ ]"), std::string::npos);
  EXPECT_EQ(ControlLine(shown, 12079), "#12079 edit \"0.000\" [disabled]");
  EXPECT_NE(ControlLine(shown, 12094).find("[x]"), std::string::npos);
  EXPECT_NE(ControlLine(shown, 12115).find("[x]"), std::string::npos);
  EXPECT_TRUE(Painted(m_ui.drawn, "SelectBrush pattern bitmap 12062"));

  // A polar grid: its own stored axes and positions; a position code the
  // kind does not offer shows "Скрыть" and is kept.
  Execute("UPDATE defsAttribs SET avValue = 7000 WHERE objID = 802 AND avNum = 11;");
  m_ui.ClearLog();
  Answer({"dlg select 12013 \"Массив полярных осей\"", "dlg show", "dlg ok"});
  Returned polar(Run(CoordLineSymbol));
  EXPECT_EQ(polar->GetType(), 802u);
  EXPECT_EQ(Axes(polar.block), "7:1:А:6000 7:2:Б:3000 7:3:В:3000 4:4:1:0 4:5:2:30 4:6:3:30 4:7:4:30");
  EXPECT_EQ(Params(polar.block), "1=5 2=3 3=10 4=8 5=8 11=7000 12=20 13=1 14=1 15=1");
  EXPECT_EQ(ControlLine(Shown(), 12089).find("#12089 list \"Скрыть\" selected 0 of"), 0u);
  EXPECT_EQ(ControlLine(Shown(), 12091), "#12091 list \"Показать\" selected 1 of {0 \"Скрыть\", 1 \"Показать\"}");
  EXPECT_TRUE(Painted(m_ui.drawn, "SelectBrush pattern bitmap 12061"));
  EXPECT_TRUE(m_ui.Errors().empty());
}

TEST_F(TamselTest, AxisRowsKeepTheSpacingTypedAndBecomeTheDefaults) {
  SetParam("Roundz", 2);
  Answer({// Letter row 1 edited in place: its cell shows the typed spacing rounded.
          "dlg select 12066 1", "dlg show", "dlg set 12086 \"Б1\"", "dlg set 12093 \"\"", "dlg show",
          "dlg set 12093 \"1234.567\"", "dlg show",
          // A new letter axis takes the last spacing; scrolling hides the editors.
          "dlg click 12069", "dlg scroll 12066 1", "dlg show",
          // "-" twice on the first digit row deletes the first two.
          "dlg select 12067 0", "dlg click 12072", "dlg click 12072", "dlg click 12071", "dlg ok"});
  Returned grid(Run(CoordLineSymbol));
  std::vector<std::string> shows;
  for (const std::string& line : m_ui.Transcript())
    if (line.find("dialog 12060") != std::string::npos) shows.push_back(line);
  ASSERT_EQ(shows.size(), 4u);
  EXPECT_EQ(ControlLine(shows[0], 12086), "#12086 edit \"Б\" [focus]") << shows[0];
  EXPECT_EQ(ControlLine(shows[0], 12093), "#12093 edit \"6000\"");
  EXPECT_NE(ControlLine(shows[1], 12066).find("row 1: \"Б1\" | \"0.00\""), std::string::npos) << shows[1];
  EXPECT_NE(ControlLine(shows[2], 12066).find("row 1: \"Б1\" | \"1234.57\""), std::string::npos) << shows[2];
  EXPECT_EQ(ControlLine(shows[3], 12086), "");
  EXPECT_NE(ControlLine(shows[3], 12066).find("row 3: \"А4\" | \"6000.00\""), std::string::npos);

  const char kConfirmed[] =
      "7:1:А:0 7:2:Б1:1234.567 7:3:В:6000 7:4:А4:6000 4:5:3:6000 4:6:4:6000 4:7:3:6000";
  EXPECT_EQ(Axes(grid.block), kConfirmed);
  EXPECT_EQ(Rows("SELECT objSubty, axN, axDY FROM deflAxis WHERE objID = 801 AND axN = 'Б1'"), "0|Б1|1234.567");
  Answer({"dlg ok"});
  Returned next(Run(CoordLineSymbol));
  EXPECT_EQ(Axes(next.block), kConfirmed);
  EXPECT_TRUE(m_ui.Errors().empty());
}

// A polar grid as the symbol module reads it from the drawing.
void MakeExistingGrid(TGeoBlock& block) {
  block.SetType(802);
  block.SetFixed(true);
  block.SetScale(2.0);
  const struct {
    DWORD kind;
    const char* name;
    double x, y;
  } axes[] = {{7, "А", 0, 6000.123456}, {4, "1", 0, 0}, {4, "2", 30, 0}};
  DWORD key = 0;
  for (const auto& a : axes) {
    GeoPointRefMap refs;
    refs.SetAt(1, block.GetPointsBlock()->AddPoint(0, 0, a.x, a.y, 0.0));
    block.AddItem(a.kind, key++, &refs, a.name, 0);
  }
  block.GetScopePointBlock()->AddScopePoint(1, 1, 1, 10.0, 20.0, 0.0, 0, 0, 0, 0);
  const double params[][2] = {{1, 4}, {2, 2}, {3, 8}, {4, 6}, {5, 6}, {11, 4000}, {12, 20}, {13, 0}, {14, 1}};
  for (const auto& p : params) block.SetParam(static_cast<DWORD>(p[0]), p[1]);
  block.GetTraits()->SetLayerName("Разрезы");
}

TEST_F(TamselTest, AnExistingGridKeepsWhatItHolds) {
  TGeoBlock existing;
  MakeExistingGrid(existing);
  Answer({"dlg show", "dlg ok"});
  Returned grid(Run(CoordLineSymbol, &existing));
  const std::string shown = Shown();
  // Not as primitives: the grid in the drawing is a grid, and stays one.
  EXPECT_NE(ControlLine(shown, 12115).find("[ ]"), std::string::npos) << shown;
  EXPECT_EQ(ControlLine(shown, 12081), "#12081 check \"\" [x] [disabled]");
  EXPECT_EQ(ControlLine(shown, 12079), "#12079 edit \"10\" [disabled]");
  EXPECT_TRUE(Disabled(ControlLine(shown, 12002)));
  EXPECT_EQ(ControlLine(shown, 12089).find("#12089 list \"Конечный\" selected 3"), 0u);
  EXPECT_NE(ControlLine(shown, 12094).find("[ ]"), std::string::npos);
  EXPECT_NE(ControlLine(shown, 12066).find("row 0: \"А\" | \"6000\""), std::string::npos);

  EXPECT_EQ(Params(grid.block), "1=4 2=2 3=8 4=6 5=6 11=4000 12=20 13=0 14=1 15=0");
  EXPECT_EQ(Axes(grid.block), "7:1:А:6000.123456 4:2:1:0 4:3:2:30");
  EXPECT_EQ(ScopePoints(grid.block), "10,20,0/1");
  EXPECT_EQ(grid->GetScale(), 2.0);
  EXPECT_STREQ(grid->GetTraits()->GetLayerName(), "Разрезы");
}

// A grid read from a drawing whose spacing is not finite, or whose spacings'
// sum runs past the range, is refused when OK is pressed: the dialog stays
// open, and neither the grid nor the default axes change. (A spacing typed
// into a row's editor is refused by the editor itself.)
TEST_F(TamselTest, AGridWhoseSpacingsRunPastTheRangeIsNeitherTakenNorStored) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string range = "от -3.402823e+38 до 3.402823e+38.";
  const struct {
    const char* name;
    std::vector<double> letters;  // the existing grid's letter spacings
    std::string said;
  } cases[] = {
      {"an infinite spacing", {0, inf}, "Ось «Б», шаг inf: Введите число " + range},
      {"not a number", {std::nan("")}, "Ось «А», шаг nan: Введите число " + range},
      {"two of 1e308", {1e308, 1e308}, "Ось «А», шаг 1e+308: Введите число " + range},
      {"past a field's range", {0, -1e39}, "Ось «Б», шаг -1e+39: Введите число " + range},
      {"a sum past a field's range", {3e38, 3e38}, "Сумма шагов до оси «Б» (6e+38) выходит за пределы " + range},
      {"a sum that comes back", {3e38, 3e38, -3e38}, "Сумма шагов до оси «Б» (6e+38) выходит за пределы " + range},
  };
  const std::string stored = Rows("SELECT objID, objSubty, axN, axDX, axDY FROM deflAxis ORDER BY 1, 2, 3");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TGeoBlock existing;
    existing.SetType(801);
    existing.SetFixed(true);
    DWORD key = 0;
    const char* const names[] = {"А", "Б", "В"};
    for (size_t i = 0; i < c.letters.size(); ++i) {
      GeoPointRefMap refs;
      refs.SetAt(1, existing.GetPointsBlock()->AddPoint(0, 0, 0.0, c.letters[i], 0.0));
      existing.AddItem(7, key++, &refs, names[i], 0);
    }
    GeoPointRefMap refs;
    refs.SetAt(1, existing.GetPointsBlock()->AddPoint(0, 0, 0.0, 0.0, 0.0));
    existing.AddItem(4, key++, &refs, "1", 0);
    existing.GetScopePointBlock()->AddScopePoint(1, 1, 1, 10.0, 20.0, 0.0, 0, 0, 0, 0);
    const std::string before = Axes(&existing);
    m_ui.ClearLog();
    Answer({"dlg ok", "dlg show", "dlg cancel"});
    // Cancelled in the end: an empty block comes back.
    Returned result(Run(CoordLineSymbol, &existing));
    ASSERT_NE(result.block, nullptr);
    EXPECT_TRUE(result->IsEmpty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.said});
    // Still open after the refusal.
    EXPECT_NE(Shown().find("dialog 12060"), std::string::npos);
    EXPECT_EQ(Axes(&existing), before);
    EXPECT_EQ(Rows("SELECT objID, objSubty, axN, axDX, axDY FROM deflAxis ORDER BY 1, 2, 3"), stored);
    EXPECT_TRUE(m_ui.Errors().empty());
  }
}

// Switched to the other kind, an existing grid takes that kind's defaults as a
// new grid would; the seeded defaults of the two kinds differ in parameter 1.
TEST_F(TamselTest, AnExistingGridSwitchedToTheOtherKindTakesItsDefaults) {
  Execute("UPDATE defsAttribs SET avValue = 9 WHERE objID = 801 AND avNum = 1;");
  TGeoBlock existing;
  MakeExistingGrid(existing);
  Answer({"dlg select 12013 \"Массив ортогональных осей\"", "dlg show", "dlg ok"});
  Returned grid(Run(CoordLineSymbol, &existing));
  EXPECT_EQ(grid->GetType(), 801u);
  EXPECT_EQ(Params(grid.block), "1=9 2=3 3=10 4=8 5=8 11=6000 12=50 13=1 14=1 15=0");
  EXPECT_EQ(ControlLine(Shown(), 12089).find("#12089 list \"Слева\" selected 2"), 0u) << Shown();
  EXPECT_TRUE(m_ui.Errors().empty());
}

// No drawing needs more than 500 axes in a family (kMaxAxesPerFamily of the
// traits library): "+" adds no more, and a grid holding more is not opened.
TEST_F(TamselTest, AxisFamiliesStayWithinTheLimit) {
  const int kMaxAxesPerFamily = 500;
  auto grid = [](TGeoBlock& block, int letters) {
    block.SetType(801);
    block.SetFixed(true);
    for (int k = 0; k < letters; ++k) {
      GeoPointRefMap refs;
      refs.SetAt(1, block.GetPointsBlock()->AddPoint(0, 0, 0.0, 100.0, 0.0));
      block.AddItem(7, static_cast<DWORD>(k + 1), &refs, kvx::Format("А%d", k + 1).c_str(), 0);
    }
    block.GetScopePointBlock()->AddScopePoint(1, 1, 1, 0.0, 0.0, 0.0, 0, 0, 0, 0);
  };
  TGeoBlock full;
  grid(full, kMaxAxesPerFamily);
  Answer({"dlg click 12069", "dlg ok"});
  {
    Returned edited(Run(CoordLineSymbol, &full));
    ASSERT_NE(edited.block, nullptr);
    EXPECT_EQ(edited->GetItemCount(), kMaxAxesPerFamily);
  }
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"В ряду не может быть больше 500 осей."});
  EXPECT_EQ(Rows("SELECT count(*) FROM deflAxis WHERE objID = 801"), std::to_string(kMaxAxesPerFamily));

  m_ui.ClearLog();
  TGeoBlock over;
  grid(over, kMaxAxesPerFamily + 1);
  Returned refused(Run(CoordLineSymbol, &over));
  EXPECT_TRUE(refused->IsEmpty());  // cancelled
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"В ряду сетки больше 500 осей: такую сетку диалог не открывает."});
  EXPECT_EQ(Rows("SELECT count(*) FROM deflAxis WHERE objID = 801"), std::to_string(kMaxAxesPerFamily));
}

}  // namespace
