// The break line's drawing.
#include "symbol_fixture.h"
#include "symbols/KvxSymBreak.h"

namespace {

using namespace kvx::symtest;

// Each test starts from a break line along X from (0,0) to (100,0), with point 3 at (100,20)
// setting how far the second line lies; DrawType sets the variant through the subtype before
// drawing.
class BreakTest : public SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    KvxSymBreak::rxInit();
    line.SetScale(1.0);
    line.SetSize(5.0);
    line.SetOutShelf(3.5);
    line.SetRatio(0.05);
    SetPoints(line.GetBasePoints(), {{0, 0, 0}, {100, 0, 0}, {100, 20, 0}});
  }
  std::vector<GiPrimitive> DrawType(DWORD type) {
    line.SetSubty(type);
    return Draw(&line);
  }
  // Arc primitives are checked by their start, middle and end points, so the middle point shows
  // which way each half of a wave bulges.
  static void ExpectArc(const GiPrimitive& arc, const std::vector<ZcGePoint3d>& startMiddleEnd) {
    EXPECT_EQ(arc.kind, GiPrimitiveKind::kArc);
    ExpectPoints(arc.points, startMiddleEnd, 1e-9);
  }
  KvxSymBreak line;
};

TEST_F(BreakTest, ZigzagLines) {
  // At scale 1 with size 5 the zigzag spans 47.5 to 52.5 around the midpoint 50, its peaks 5 above
  // and below the line.
  auto drawn = DrawType(201);
  ASSERT_EQ(drawn.size(), 1u);
  ExpectPoints(drawn[0].points, {{0, 0, 0}, {47.5, 0, 0}, {48.75, 5, 0}, {51.25, -5, 0}, {52.5, 0, 0}, {100, 0, 0}});

  // 202 draws two lines, each running the 3.5 overhang past both base points.
  drawn = DrawType(202);
  ASSERT_EQ(drawn.size(), 2u);
  ExpectPoints(drawn[0].points,
               {{-3.5, 0, 0}, {47.5, 0, 0}, {48.75, 5, 0}, {51.25, -5, 0}, {52.5, 0, 0}, {103.5, 0, 0}});
  ExpectPoints(drawn[1].points,
               {{-3.5, 20, 0}, {47.5, 20, 0}, {48.75, 25, 0}, {51.25, 15, 0}, {52.5, 20, 0}, {103.5, 20, 0}});

  // The second line stays on the left of the direction, whichever side point 3 is on.
  line.GetBasePoints()[3] = {100, -20, 0};
  drawn = DrawType(202);
  ExpectPoint(drawn[1].points[0], -3.5, 20);

  // The scale acts on the zigzag and the overhang only.
  line.SetScale(2.0);
  drawn = DrawType(201);
  ExpectPoints(drawn[0].points, {{0, 0, 0}, {45, 0, 0}, {47.5, 10, 0}, {52.5, -10, 0}, {55, 0, 0}, {100, 0, 0}});
}

TEST_F(BreakTest, WavesAndThePlacementFrame) {
  line.SetScale(3.0);  // the wave follows the line's length only
  auto drawn = DrawType(203);
  ASSERT_EQ(drawn.size(), 2u);
  ExpectArc(drawn[0], {{50, 0, 0}, {25, 5, 0}, {0, 0, 0}});
  ExpectArc(drawn[1], {{50, 0, 0}, {75, -5, 0}, {100, 0, 0}});

  // In edit mode the placement frame is drawn last, as a polyline through both lines' ends: (0,0),
  // (0,20), (100,20), (100,0).
  line.SetOnEdit(true);
  drawn = DrawType(204);
  ASSERT_EQ(drawn.size(), 5u);
  ExpectArc(drawn[2], {{50, 20, 0}, {25, 25, 0}, {0, 20, 0}});
  ExpectArc(drawn[3], {{50, 20, 0}, {75, 15, 0}, {100, 20, 0}});
  ExpectPoints(drawn[4].points, {{0, 0, 0}, {0, 20, 0}, {100, 20, 0}, {100, 0, 0}});

  // 202 draws its frame between its two lines.
  drawn = DrawType(202);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[1].points.size(), 4u);
}

TEST_F(BreakTest, DrawsNothingWithoutEnoughPointsOrAKnownType) {
  EXPECT_TRUE(DrawType(205).empty());
  line.GetBasePoints().erase(3);
  EXPECT_TRUE(DrawType(201).empty());
}

}  // namespace
