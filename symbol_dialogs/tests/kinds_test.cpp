// The weld and boundary dialogs: each kind with its code, picture and
// defaults, for a new symbol and an existing one.
#include "fixture.h"

using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// The parts of "dlg show" output, one per dialog shown.
std::vector<std::string> Shows(const kvx::ScriptedUiDriver& ui) {
  // Collects, in transcript order, each line that begins with "dialog " (rfind at position 0 is a
  // prefix test), so shows[0] is what the first "dlg show" printed.
  std::vector<std::string> shows;
  for (const std::string& line : ui.Transcript())
    if (line.rfind("dialog ", 0) == 0) shows.push_back(line);
  return shows;
}

// Tells whether control id's line within one shown dialog contains " pushed"; the boundary test
// uses it for the kind buttons 12099 to 12101.
bool Pushed(const std::string& shown, int id) { return ControlLine(shown, id).find(" pushed") != std::string::npos; }

// A new weld takes the first kind of list 12013, 701, as both type and subtype, with its defaults,
// layer and scale 1 : 1; then every kind is chosen in turn, and last an existing weld is opened.
TEST_F(TamselTest, WeldKindsCarryTheirCodePictureAndDefaults) {
  Answer({"dlg show", "dlg ok"});
  Returned first(Run(WeldSymbol));
  EXPECT_EQ(first->GetType(), 701u);
  EXPECT_EQ(first->GetSubtype(), 701u);
  EXPECT_EQ(ScopePoints(first.block), "0,0,0/2; 0,0,0/2");
  EXPECT_EQ(Params(first.block), "1=2 2=0 3=1 4=2 5=4 6=1.5 7=0");
  EXPECT_STREQ(first->GetTraits()->GetLayerName(), "Сварка");
  EXPECT_EQ(first->GetScale(), 1.0);
  const std::string shown = Shown();
  // find(...) == 0 checks that the control's line starts with this text, so whatever follows the
  // selection index is not compared.
  EXPECT_EQ(ControlLine(shown, 12013).find("#12013 list \"Угловые заводские - сплошные видимые\" selected 0"), 0u);
  EXPECT_EQ(ControlLine(shown, 12104).find("#12104 button \"1 : 1\""), 0u);

  // 700 + 10 × group + variant; even variants are invisible welds.
  const struct {
    const char* text;
    DWORD code;
    UINT bitmap;
  } kinds[] = {
      {"Угловые заводские - сплошные видимые", 701, 12080},     {"Угловые заводские - сплошные невидимые", 702, 12081},
      {"Угловые заводские - прерывистые видимые", 703, 12082},  {"Угловые заводские - прерывистые невидимые", 704, 12083},
      {"Стыковые заводские - сплошные видимые", 711, 12084},    {"Стыковые заводские - сплошные невидимые", 712, 12085},
      {"Стыковые заводские - прерывистые видимые", 713, 12086}, {"Стыковые заводские - прерывистые невидимые", 714, 12087},
      {"Угловые монтажные - сплошные видимые", 721, 12088},     {"Угловые монтажные - сплошные невидимые", 722, 12089},
      {"Угловые монтажные - прерывистые видимые", 723, 12090},  {"Угловые монтажные - прерывистые невидимые", 724, 12091},
      {"Стыковые монтажные - сплошные видимые", 731, 12092},    {"Стыковые монтажные - сплошные невидимые", 732, 12093},
      {"Стыковые монтажные - прерывистые видимые", 733, 12094}, {"Стыковые монтажные - прерывистые невидимые", 734, 12095},
  };
  for (const auto& kind : kinds) {
    // Cleared so that Shown() reads this run's dialog alone, not the previous kind's.
    m_ui.ClearLog();
    Answer({kvx::Format("dlg select 12013 \"%s\"", kind.text).c_str(), "dlg show", "dlg ok"});
    Returned weld(Run(WeldSymbol));
    EXPECT_EQ(weld->GetType(), kind.code);
    EXPECT_EQ(weld->GetSubtype(), kind.code);
    // Parameter 7 is 1 for even codes only: 702 gives 1.0, 711 gives 0.0.
    EXPECT_EQ(weld->GetParam(7), kind.code % 2 == 0 ? 1.0 : 0.0) << kind.code;
    EXPECT_EQ(ControlLine(Shown(), 12102), kvx::Format("#12102 picture bitmap %u", kind.bitmap)) << kind.code;
  }

  // An existing weld applies its kind again: the kind's defaults and the two
  // points to pick, which leave the placed points of the symbol as they are.
  TGeoBlock existing;
  // An existing weld of code 722, fixed, at scale 2, with one placed point at 5,5.
  existing.SetType(722);
  existing.SetSubtype(722);
  existing.SetFixed(true);
  existing.SetScale(2.0);
  existing.GetScopePointBlock()->AddScopePoint(1, 1, 1, 5.0, 5.0, 0.0, 0, 0, 0, 0);
  m_ui.ClearLog();
  Answer({"dlg show", "dlg ok"});
  Returned edited(Run(WeldSymbol, &existing));
  const std::string again = Shown();
  // Index 9 is 722's place in the kinds table: 701 to 704 are 0 to 3, 711 to 714 are 4 to 7, and
  // 721 is 8.
  EXPECT_EQ(ControlLine(again, 12013).find("#12013 list \"Угловые монтажные - сплошные невидимые\" selected 9"), 0u);
  EXPECT_EQ(ControlLine(again, 12102), "#12102 picture bitmap 12089");
  EXPECT_TRUE(Disabled(ControlLine(again, 12002)));
  // The returned block holds the two zero points to pick, not the point at 5,5 added above;
  // parameter 7 is 1.0 as for the even code 722, and the scale 2 is kept.
  EXPECT_EQ(ScopePoints(edited.block), "0,0,0/2; 0,0,0/2");
  EXPECT_EQ(edited->GetParam(7), 1.0);
  EXPECT_EQ(edited->GetScale(), 2.0);
  EXPECT_TRUE(m_ui.Errors().empty());
}

// The first dialog shows the default kind with 12099 pushed; clicking 12100 pushes it alone, and
// the placed boundary gets type 603, the single parameter 1=3 and the layer named in combo 12013.
TEST_F(TamselTest, BoundaryKindsAreChosenByTheirButtons) {
  Answer({"dlg show", "dlg click 12100", "dlg show", "dlg ok"});
  Returned bound(Run(BoundHatchSymbol));
  const std::vector<std::string> shows = Shows(m_ui);
  ASSERT_EQ(shows.size(), 2u);
  EXPECT_TRUE(Pushed(shows[0], 12099));
  EXPECT_FALSE(Pushed(shows[0], 12100));
  EXPECT_EQ(ControlLine(shows[0], 12102), "");  // kinds 604 and 605 have no visible button
  EXPECT_EQ(ControlLine(shows[0], 12013).find("#12013 combo \"Границы\""), 0u);
  EXPECT_TRUE(Pushed(shows[1], 12100));
  EXPECT_FALSE(Pushed(shows[1], 12099) || Pushed(shows[1], 12101));
  EXPECT_EQ(bound->GetType(), 603u);
  EXPECT_EQ(ScopePoints(bound.block), "0,0,0/2; 0,0,0/2");
  EXPECT_EQ(Params(bound.block), "1=3");
  EXPECT_STREQ(bound->GetTraits()->GetLayerName(), "Границы");

  // An existing boundary of a kind without a visible button keeps its points,
  // width and layer.
  TGeoBlock existing;
  // Type 605 with parameter 1 at 7, layer "Оси" and three points keyed 1 to 3 at x 5, 10 and 15,
  // all of which must come back unchanged.
  existing.SetType(605);
  existing.SetFixed(true);
  existing.SetParam(1, 7.0);
  existing.GetTraits()->SetLayerName("Оси");
  for (DWORD key = 1; key <= 3; ++key)
    existing.GetScopePointBlock()->AddScopePoint(static_cast<int>(key), key, 1, key * 5.0, 1.0, 0.0, 0, 0, 0, 0);
  m_ui.ClearLog();
  Answer({"dlg show", "dlg ok"});
  Returned edited(Run(BoundHatchSymbol, &existing));
  const std::string shown = Shown();
  for (int id : {12099, 12100, 12101}) EXPECT_FALSE(Pushed(shown, id)) << id;
  EXPECT_TRUE(Disabled(ControlLine(shown, 12013)));
  EXPECT_EQ(edited->GetType(), 605u);
  EXPECT_EQ(ScopePoints(edited.block), "5,1,0/1; 10,1,0/1; 15,1,0/1");
  EXPECT_EQ(Params(edited.block), "1=7");
  EXPECT_STREQ(edited->GetTraits()->GetLayerName(), "Оси");
  EXPECT_TRUE(m_ui.Errors().empty());
}

}  // namespace
