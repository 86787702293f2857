// The preview of a catalog object: what a paint draws for a block (read from
// the window's draw log), the plane geometry of its arcs, and point picking.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "geometry/block.h"
#include "preview/PlaneGeometry.h"
#include "preview/PreviewControl.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoItem;

namespace {

// Records the preview notifications it is sent.
class Owner : public CWnd {
 public:
  // A visible 600 x 400 popup that parents the preview, so Notify finds it through GetOwner or
  // GetParent.
  Owner() { CreateEx(0, "KvxPreviewOwner", "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0); }
  std::vector<std::string> notes;

 protected:
  // Keeps only the two preview codes, formatted as the code in hexadecimal and the three values,
  // such as "0x207 8 10 1"; every notification is answered with TRUE.
  BOOL OnNotify(WPARAM, LPARAM lp, LRESULT* result) override {
    const auto* note = reinterpret_cast<const FXPREVIEWNOTIFY*>(lp);
    if (note->hdr.code == kPreviewKindChanged || note->hdr.code == kPreviewMouseMove)
      notes.push_back(kvx::Format("%#x %d %d %d", note->hdr.code, note->value1, note->value2, note->value3));
    *result = 0;
    return TRUE;
  }
};

// A 200 x 100 object: scope points 1 to 9 around and inside it (1 the lower
// left corner, 2 left middle, 3 upper left, 4 upper middle, 5 upper right,
// 6 right middle, 7 lower right, 8 lower middle, 9 the centre).
struct Rect200 {
  TGeoBlock block;
  Rect200() {
    const double at[9][2] = {{0, 0}, {0, 50}, {0, 100}, {100, 100}, {200, 100},
                             {200, 50}, {200, 0}, {100, 0}, {100, 50}};
    // Key 1 gets input kind 2 and keys 2 to 9 get kind 1; the picking cases build on these
    // starting kinds.
    for (DWORD key = 1; key <= 9; ++key)
      block.GetScopePointBlock()->AddScopePoint(static_cast<int>(key), key, key == 1 ? 2 : 1, at[key - 1][0],
                                                at[key - 1][1], 0, 0, 0, 0, 0);
  }
  // Adds a free point, optionally linked to a scope point, and returns its key for Item.
  DWORD Point(double x, double y, WORD link = 0) { return block.GetPointsBlock()->AddPoint(link, 0, x, y, 0); }
  void Item(DWORD type, std::initializer_list<DWORD> points, const char* text = "") {
    GEOTYPE_DEFINITION::GeoPointRefMap refs;
    DWORD n = 0;
    // References are numbered from 1 in the order given, which is the order the polyline in the
    // first test is drawn in.
    for (DWORD key : points) refs.SetAt(++n, key);
    TGeoItem item(type, 0, &refs, text, 0);
    block.AddItemCopy(&item);
  }
  void Kinds(std::initializer_list<std::pair<DWORD, int>> kinds) {
    for (auto [key, kind] : kinds) block.GetScopePointBlock()->SetInputType(key, kind);
  }
  // One digit per key from 1 to 9: "211131111" means key 1 holds 2, key 5 holds 3 and the rest
  // hold 1.
  std::string KindsText() const {
    std::string out;
    for (DWORD key = 1; key <= 9; ++key) out += std::to_string(block.GetScopePointBlock()->GetInputType(key));
    return out;
  }
};

class PreviewTest : public ::testing::Test {
 protected:
  void Make(PreviewVariant variant, int width, int height) {
    // Each call makes a fresh control as a child of owner; replacing the pointer deletes the
    // former control.
    preview = std::make_unique<CFxPreviewControl>(variant);
    ASSERT_TRUE(preview->Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, width, height), &owner, 27007));
  }
  // The lines of the window's draw log for one paint.
  std::vector<std::string> Paint() { return kvx::PaintWindow(preview->m_hWnd); }
  // A click at the drawing position (x, y) of a 220 x 120 control showing Rect200.
  void ClickAt(double x, double y) {
    // 5 and 115 are the viewport origin that ComputeMapping gives for this control and block.
    // Subtracting y turns upward drawing y into downward client y.
    const int px = 5 + static_cast<int>(x);
    const int py = 115 - static_cast<int>(y);
    preview->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(px, py));
    preview->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(px, py));
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : ui.Boxes()) texts.push_back(box.text + " | " + box.caption);
    return texts;
  }

  kvx::ScriptedUiDriver ui;
  kvx::ScopedUiDriver scope{&ui};
  // Declared before preview, so the preview is destroyed first and the owner outlives it. ui
  // collects the message boxes the control raises, read back through Boxes and BoxTexts.
  Owner owner;
  std::unique_ptr<CFxPreviewControl> preview;
};

bool Has(const std::vector<std::string>& log, const std::string& line) {
  for (const std::string& l : log)
    if (l == line) return true;
  return false;
}

// The log from the first line equal to first up to its end, or empty when no line matches.
std::vector<std::string> From(const std::vector<std::string>& log, const std::string& first) {
  for (size_t i = 0; i < log.size(); ++i)
    if (log[i] == first) return std::vector<std::string>(log.begin() + static_cast<long>(i), log.end());
  return {};
}

}  // namespace

TEST(PlaneGeometryTest, PolarAngleInEveryQuadrantAndOnTheAxes) {
  using namespace DRAW_GEOMETRY;
  const struct {
    double dx, dy, angle;
  } cases[] = {{1, 0, 0},        {1, 1, kPi / 4},         {0, 1, kPi / 2},      {-1, 1, 3 * kPi / 4},
               {-1, 0, kPi},     {-1, -1, 5 * kPi / 4},   {0, -1, 3 * kPi / 2}, {1, -1, 7 * kPi / 4},
               {0, 0, 0},        {3, 4, std::atan(4.0 / 3.0)}};
  for (const auto& c : cases) {
    // Measured from (2, 3) so that a start point other than the origin is covered. The zero vector
    // gives 0, and (3, 4) checks an angle that is not a multiple of 45 degrees.
    EXPECT_NEAR(PolarAngle(2, 3, 2 + c.dx, 3 + c.dy), c.angle, 1e-12) << c.dx << "," << c.dy;
  }
  // Dot 2 * 4 + 3 * 5 = 23, cross 2 * 5 - 4 * 3 = -2, and the distance of a 3-4-5 triangle.
  EXPECT_DOUBLE_EQ(Dot(2, 3, 4, 5), 23.0);
  EXPECT_DOUBLE_EQ(Cross(2, 3, 4, 5), -2.0);
  EXPECT_DOUBLE_EQ(Distance(1, 1, 4, 5), 5.0);
  EXPECT_DOUBLE_EQ(RadiansToDegrees(kPi), 180.0);
}

TEST_F(PreviewTest, DrawsTheItemsOfTheBlockFittedIntoTheControl) {
  Make(PreviewVariant::kExplorer, 220, 120);
  Rect200 r;
  const DWORD a = r.Point(0, 0), b = r.Point(200, 100), c = r.Point(200, 0);
  r.Item(4, {a, c, b});                                     // polyline
  r.Item(6, {r.Point(100, 50), r.Point(130, 90)});          // circle: radius 50, not the 30 across
  r.Item(5, {r.Point(100, 50), r.Point(150, 50), r.Point(100, 100)});  // arc of a quarter
  r.Item(5, {r.Point(100, 50), r.Point(100, 100), r.Point(150, 50)});  // from 90° round past 0°: three quarters
  r.Item(1, {r.Point(-10, 0, 6)});                          // a point beside scope point 6
  r.Item(7, {r.Point(10, 20)}, "Двутавр");
  r.Item(0, {a});                                           // nothing
  preview->SetGeoBlock(&r.block);
  EXPECT_TRUE(preview->IsWindowEnabled());
  // A 220 x 120 control fits 200 x 100 at (220 - 20) / 200 = 1 and (120 - 20) / 100 = 1.
  EXPECT_DOUBLE_EQ(preview->GetScaleX(), 1.0);
  const std::vector<std::string> log = Paint();
  // The extents 215 by 115 and the origin (5, 115) are traced in ComputeMapping. The last ellipse
  // is the point item at (190, 50).
  const std::vector<std::string> expected = {
      "SelectBrush solid #000000", "Rectangle 0 0 220 120", "SelectBrush hollow", "SetMapMode 7",
      "SetWindowExt 215 115", "SetViewportExt 215 -115", "SetViewportOrg 5 115",
      // Fixed proportions without dimensions: no marks, no centre lines.
      "SelectPen solid 1 #7d7d7d", "SelectPen solid 1 #ffffff",
      "SelectPen solid 1 #fafafa", "Polyline 0 0 200 0 200 100", "SelectPen solid 1 #ffffff",
      "Ellipse 50 100 150 0",
      "MoveTo 150 50", "AngleArc 100 50 50 -0 -90", "MoveTo 100 100", "AngleArc 100 50 50 -90 -270",
      "Ellipse 189 49 191 51"};
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<long>(expected.size())), expected);
  // The text sits on its point, one font height down, wide enough for one
  // line; then the device context gets its own pen and brush back.
  ASSERT_GE(log.size(), 3u);
  // The last three lines are the text, the pen restore and the brush restore. A top of 4 is the
  // point's y of 20 less a font height of 16.
  const std::string& text = log[log.size() - 3];
  EXPECT_EQ(text.rfind("DrawText 10 4 ", 0), 0u) << text;
  EXPECT_NE(text.find("\"Двутавр\""), std::string::npos);
  EXPECT_EQ(log.back(), "SelectBrush solid #ffffff");
  // Type 0 counts as known, so no box is raised.
  EXPECT_TRUE(ui.Boxes().empty());
}

// One 200 x 100 outline hanging from its base point up and right, to the
// left, below, and both: each stands on the same pixels (a title block hangs
// from its lower-right corner, a document from its upper-left one).
TEST_F(PreviewTest, AnExtentLeftOfOrBelowTheBasePointStandsWhereOneFromTheBasePointDoes) {
  Make(PreviewVariant::kExplorer, 220, 120);
  const struct {
    double dx, dy;
  } cases[] = {{0, 0}, {-200, 0}, {0, -100}, {-200, -100}};
  std::vector<std::string> pixels;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    TGeoBlock block;
    block.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
    block.GetScopePointBlock()->AddScopePoint(2, 2, 1, c.dx, c.dy, 0, 0, 0, 0, 0);
    block.GetScopePointBlock()->AddScopePoint(3, 3, 1, c.dx + 200, c.dy + 100, 0, 0, 0, 0, 0);
    GEOTYPE_DEFINITION::GeoPointRefMap refs;
    refs.SetAt(1, block.GetPointsBlock()->AddPoint(0, 0, c.dx, c.dy, 0));
    refs.SetAt(2, block.GetPointsBlock()->AddPoint(0, 0, c.dx + 200, c.dy, 0));
    refs.SetAt(3, block.GetPointsBlock()->AddPoint(0, 0, c.dx + 200, c.dy + 100, 0));
    TGeoItem outline(4, 0, &refs, "", 0);
    block.AddItemCopy(&outline);
    preview->SetGeoBlock(&block);
    int ox = 0, oy = 0;
    std::string shown;
    for (const std::string& line : Paint()) {
      // Turns the logical polyline points into client pixels with the viewport origin just read, y
      // flipped.
      if (std::sscanf(line.c_str(), "SetViewportOrg %d %d", &ox, &oy) == 2) continue;
      if (line.rfind("Polyline ", 0) != 0) continue;
      std::istringstream in(line.substr(9));
      for (int x, y; in >> x >> y;) shown += std::to_string(ox + x) + "," + std::to_string(oy - y) + " ";
    }
    pixels.push_back(shown);
    // Cleared before the local block goes out of scope, so the control is not left pointing at it.
    preview->SetGeoBlock(nullptr);
  }
  // 5,115 is the outline's lower-left corner in client pixels and 205,15 its upper-right one.
  EXPECT_EQ(pixels[0], "5,115 205,115 205,15 ");
  for (const std::string& shown : pixels) EXPECT_EQ(shown, pixels[0]);
}

TEST_F(PreviewTest, WithoutFixedProportionsEachAxisFillsAndAnArcIsItsChord) {
  Make(PreviewVariant::kExplorer, 220, 220);
  Rect200 r;
  r.Item(5, {r.Point(100, 50), r.Point(150, 50), r.Point(100, 100)});
  preview->SetGeoBlock(&r.block);
  // fitX is (220 - 20) / 200 = 1 and fitY is (220 - 20) / 100 = 2; fixed proportions take the
  // smaller, 1.
  EXPECT_DOUBLE_EQ(preview->GetScaleY(), 1.0);  // the smaller of 1 and 2
  preview->SetFixedProportions(false);
  EXPECT_DOUBLE_EQ(preview->GetScaleX(), 1.0);
  EXPECT_DOUBLE_EQ(preview->GetScaleY(), 2.0);
  const std::vector<std::string> log = Paint();
  // Without fixed proportions the marks show; point 5 (200, 100) lands at (200, 200).
  EXPECT_TRUE(Has(log, "SelectPen solid 2 #ff0000"));
  // Key 1's mark sits at the origin, with no margin.
  EXPECT_TRUE(Has(log, "Rectangle -5 -5 5 5"));
  // Key 5 at (200, 100), scaled by 1 and 2.
  EXPECT_TRUE(Has(log, "Rectangle 195 195 205 205"));
  // The arc from (150, 50) to (100, 100) becomes a chord from (150, 100) to (100, 200) in scaled
  // units, followed only by the restores.
  EXPECT_EQ(From(log, "MoveTo 150 100"), (std::vector<std::string>{"MoveTo 150 100", "LineTo 100 200",
                                                                    "SelectPen solid 1 #000000",
                                                                    "SelectBrush solid #ffffff"}));
}

TEST_F(PreviewTest, DimensionsNumberTheMarksInsideAMarginAndCentreLinesJoinTheMiddles) {
  Make(PreviewVariant::kFull, 420, 220);
  Rect200 r;
  // Key 5 holds kind 3 and key 8 kind 4; key 1 keeps its kind 2, so all three colours show.
  r.Kinds({{5, 3}, {8, 4}});
  preview->SetGeoBlock(&r.block);
  preview->SetShowDimensions(true);
  EXPECT_TRUE(preview->IsFixedProportions());
  preview->SetCenterLines(true);
  const std::vector<std::string> log = Paint();
  // Scale min((420 - 120) / 200, (220 - 120) / 100) = 1; margin 50.
  for (const char* line : {"Rectangle 45 45 55 55", "SelectPen solid 2 #ff0000", "TextOut 35 55 \"1\"",
                           "SelectPen solid 2 #0000ff", "Rectangle 245 145 255 155",
                           "SelectPen solid 2 #00ff00", "Rectangle 145 45 155 55", "SelectPen solid 1 #ffff00",
                           "SetTextColor #ffff00", "SetBkMode transparent",
                           // vertical from 4 down to 8, horizontal from 2 across to 6
                           "MoveTo 150 155", "LineTo 150 45", "MoveTo 45 100", "LineTo 255 100"})
    EXPECT_TRUE(Has(log, line)) << line;
  // Hiding the dimensions turns fixed proportions off again.
  preview->SetShowDimensions(false);
  EXPECT_FALSE(preview->IsFixedProportions());
}

TEST_F(PreviewTest, NothingToShowFillsWithThePatternAndDisablesTheControl) {
  Make(PreviewVariant::kExplorer, 220, 120);
  preview->SetPatternBitmap(27190);
  TGeoBlock empty;
  preview->SetGeoBlock(&empty);
  EXPECT_FALSE(preview->IsWindowEnabled());
  // The control is disabled, and the pattern brush covers the whole window before the former brush
  // is put back.
  EXPECT_EQ(Paint(), (std::vector<std::string>{"SelectBrush pattern bitmap 27190", "Rectangle 0 0 220 120",
                                               "SelectBrush solid #ffffff"}));
  // Fixed proportions cannot be changed without a block to show.
  preview->SetFixedProportions(false);
  EXPECT_TRUE(preview->IsFixedProportions());

  // Scope points in one line (a beam's front view): the axis without extent
  // takes the other axis's scale, with or without fixed proportions.
  TGeoBlock flat;
  flat.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  // Both scope points lie on y = 0, giving width 100 and height 0, so both scales are (220 - 20) /
  // 100 = 2.
  flat.GetScopePointBlock()->AddScopePoint(2, 2, 4, 100, 0, 0, 0, 0, 0, 0);
  GEOTYPE_DEFINITION::GeoPointRefMap refs;
  refs.SetAt(1, flat.GetPointsBlock()->AddPoint(0, 0, 0, 0, 0));
  // The item's point at y = 10 lies outside the scope points' extent and is still drawn, at 20.
  refs.SetAt(2, flat.GetPointsBlock()->AddPoint(0, 0, 100, 10, 0));
  TGeoItem line(3, 0, &refs, "", 0);
  flat.AddItemCopy(&line);
  for (bool fixed : {true, false}) {
    SCOPED_TRACE(fixed);
    preview->SetGeoBlock(&flat);
    preview->SetFixedProportions(fixed);
    EXPECT_DOUBLE_EQ(preview->GetScaleX(), 2.0);
    EXPECT_DOUBLE_EQ(preview->GetScaleY(), 2.0);
    EXPECT_TRUE(Has(Paint(), "Polyline 0 0 200 20"));
  }
  // A lone scope point has no extent at all: no scale, no division, the pattern.
  TGeoBlock lone;
  lone.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  // The same item is copied into this block too, so only the missing extent keeps the picture
  // away.
  lone.AddItemCopy(&line);
  preview->SetGeoBlock(&lone);
  // Exactly 0.0, since ComputeScales assigns it directly.
  EXPECT_EQ(preview->GetScaleX(), 0.0);
  EXPECT_EQ(Paint().front(), "SelectBrush pattern bitmap 27190");
}

TEST_F(PreviewTest, AnUnknownItemTypeIsToldOnceOutsideThePaintAndTheOthersStillDraw) {
  Make(PreviewVariant::kExplorer, 220, 120);
  Rect200 r;
  // Types 9 and 12 are both unknown, yet only one box is expected.
  r.Item(9, {r.Point(0, 0)});
  r.Item(3, {r.Point(0, 0), r.Point(200, 100)});
  r.Item(12, {r.Point(0, 0)});
  preview->SetGeoBlock(&r.block);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Не определен тип геометрического объекта | Ошибка"}));
  EXPECT_TRUE(Has(Paint(), "Polyline 0 0 200 100"));
  // A second paint adds no box; the message belongs to SetGeoBlock.
  Paint();
  EXPECT_EQ(ui.Boxes().size(), 1u);
}

TEST_F(PreviewTest, CyclicLinksOfScopePointsEnd) {
  Make(PreviewVariant::kFull, 420, 220);
  TGeoBlock block;
  auto* points = block.GetScopePointBlock();
  points->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  // Key 2 gives the block its 200 x 100 extent; key 1 is placed at the margin.
  points->AddScopePoint(2, 2, 1, 200, 100, 0, 0, 0, 0, 0);
  // 4 links to 5, 5 to 4: each adds the other once.
  points->AddScopePoint(4, 4, 1, 10, 10, 0, 5, 0, 0, 0);
  points->AddScopePoint(5, 5, 3, 20, 20, 0, 4, 0, 0, 0);
  preview->SetGeoBlock(&block);
  preview->SetShowDimensions(true);
  const std::vector<std::string> log = Paint();
  EXPECT_TRUE(Has(log, "Rectangle 75 75 85 85"));  // (10 + 20) + 50 for both
}

TEST_F(PreviewTest, PickingGivesAndTakesInputKinds) {
  struct Case {
    const char* name;
    std::initializer_list<std::pair<DWORD, int>> kinds;  // over Rect200's: 1 holds 2, the rest 1
    int assign;
    DWORD at;  // key clicked on, 0 for empty space
    const char* after;
    const char* box;
  };
  // In "the kinds move across the object", key 3 gives kind 2 to key 1, and since key 1 pairs with
  // 7, key 5's kind 3 goes to key 7: 211111311. For kind 3 on key 2, key 2 has no partner, so
  // every kind is put back.
  const Case cases[] = {
      {"kind 2 may not go to key 6", {{5, 3}}, 2, 6, "211131111",
       "Переопределение типа ввода для точки не поддерживается | Предупреждение"},
      {"kind 3 may not go to the positioning point", {{5, 3}}, 3, 1, "211131111",
       "Переопределение типа ввода для точки не поддерживается | Предупреждение"},
      {"the kinds move across the object", {{1, 1}, {3, 2}, {5, 3}}, 2, 1, "211111311", ""},
      {"a point that holds the kind takes it again", {{5, 3}}, 2, 1, "211111311", ""},
      {"a miss changes nothing", {{5, 3}}, 2, 0, "211131111",
       "Не определена позиция для базовой точки | Ошибка в приложении"},
      {"no related key for kind 3 on key 2: nothing moves", {{5, 3}}, 3, 2, "211131111",
       "Не удалось переместить точку ввода. | Предупреждение"},
      {"no other special point: nothing moves", {}, 2, 8, "211111111",
       "Не удалось определить тип и индекс связанной точки | Ошибка"},
      // A click reaches a point 29 pixels away across and up, not 30.
      {"a click 29 pixels off a point hits it", {{1, 1}, {3, 2}, {5, 3}}, 2, 10, "211111311", ""},
      {"a click 30 pixels off every point misses", {{5, 3}}, 2, 11, "211131111",
       "Не определена позиция для базовой точки | Ошибка в приложении"},
  };
  // Index 0 is empty space inside the outline, 1 to 9 are the scope points' drawing positions, 10
  // is a spot 29 off key 1 on both axes, and 11 is one 30 off in x.
  const double at[12][2] = {{150, 75}, {0, 0},   {0, 50},  {0, 100}, {100, 100}, {200, 100},
                            {200, 50}, {200, 0}, {100, 0}, {100, 50}, {29, 29},  {30, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The boxes of the previous case are cleared, and each case gets a new control and a new
    // Rect200.
    ui.ClearLog();
    Make(PreviewVariant::kFull, 220, 120);
    Rect200 r;
    r.Kinds(c.kinds);
    preview->SetGeoBlock(&r.block);
    preview->SetInputKind(c.assign);
    preview->SetPickPoint(true);
    ClickAt(at[c.at][0], at[c.at][1]);
    EXPECT_EQ(r.KindsText(), c.after);
    // Every click disarms picking, whether the pick succeeded or not.
    EXPECT_FALSE(preview->IsPickPoint());
    std::vector<std::string> boxes = BoxTexts();
    // An empty box text means the pick must raise no message box. Otherwise only the first box is
    // checked, since a failing step inside SetRelatedPoint raises its own box before the pick's.
    if (*c.box == 0) {
      EXPECT_TRUE(boxes.empty()) << boxes.front();
    } else {
      ASSERT_FALSE(boxes.empty());
      EXPECT_EQ(boxes.front(), c.box);
    }
  }
}

TEST_F(PreviewTest, KindFourEnteringOrLeavingIsToldToTheOwner) {
  Make(PreviewVariant::kFull, 220, 120);
  Rect200 r;
  r.Kinds({{5, 3}});
  preview->SetGeoBlock(&r.block);
  preview->SetInputKind(4);
  preview->SetPickPoint(true);
  ClickAt(100, 0);  // key 8: related key 1 takes the positioning kind back
  // Kind 4 displaces kind 3 from key 5. Key 1 passes through SetRelatedPoint and ends with kind 2
  // again.
  EXPECT_EQ(r.KindsText(), "211111141");
  preview->SetInputKind(3);
  preview->SetPickPoint(true);
  ClickAt(100, 100);  // key 4 takes kind 3 from key 8; key 3 the positioning kind
  EXPECT_EQ(r.KindsText(), "112311111");
  std::vector<std::string> kinds;
  for (const std::string& n : owner.notes)
    if (n.rfind("0x207", 0) == 0) kinds.push_back(n);
  // Kind 4 entered at key 8, then left key 8 when kind 3 took its place; both notifications name
  // key 8.
  EXPECT_EQ(kinds, (std::vector<std::string>{"0x207 8 10 1", "0x207 8 10 0"}));
  // A click without picking armed changes nothing; a mouse move is told with its position.
  ClickAt(0, 0);
  // The previous click disarmed picking, so this click changes nothing.
  EXPECT_EQ(r.KindsText(), "112311111");
  preview->SendMessage(WM_MOUSEMOVE, MK_SHIFT, MAKELPARAM(12, 34));
  // The flags arrive unchanged as the third value.
  EXPECT_EQ(owner.notes.back(), kvx::Format("0x200 12 34 %d", MK_SHIFT));
}

TEST_F(PreviewTest, TheExplorersVariantTellsNobodyAndWordsItsMessagesItsOwnWay) {
  Make(PreviewVariant::kExplorer, 220, 120);
  Rect200 r;
  r.Kinds({{5, 3}});
  preview->SetGeoBlock(&r.block);
  preview->SetInputKind(2);
  preview->SetPickPoint(true);
  // Kind 2 on key 6 at (200, 50) is refused, with the explorer's wording.
  ClickAt(200, 50);
  preview->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
  preview->SetInputKind(4);
  preview->SetPickPoint(true);
  // Client (105, 115) is drawing point (100, 0), which is key 8.
  preview->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5 + 100, 115));  // a double-click picks once
  EXPECT_EQ(r.KindsText(), "211111141");
  EXPECT_TRUE(owner.notes.empty());
  TGeoBlock empty;
  preview->SetGeoBlock(&empty);
  preview->SetPickPoint(true);
  ClickAt(0, 0);
  // The boxes come in order: the refusal first, then the empty block.
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{
                            "Не допускается переопределение типов ввода для точки | Предупреждение",
                            "Попытка обращения к пустому объекту геометрии | Ошибка в приложении"}));
}
