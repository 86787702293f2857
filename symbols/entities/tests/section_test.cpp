// The section mark's drawing.
#include <cmath>

#include "symbol_fixture.h"
#include "symbols/KvxSymSection.h"
#include "symbols/MirtolClient.h"

namespace {

using namespace kvx::symtest;

class SectionTest : public SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    KvxSymSection::rxInit();
    SECTIONSIZE size;
    double members[6] = {10, 8, 10, 3, 2, 2};
    for (int i = 0; i < 6; ++i) size[i] = members[i];
    mark.UpdateSize(size);
    mark.SetScale(1.0);
    mark.SetSubty(101);
    mark.SetCaption("А");
  }
  std::vector<GiPrimitive> DrawWith(DWORD type, const std::vector<ZcGePoint3d>& points) {
    mark.SetSubty(type);
    SetPoints(mark.GetBasePoints(), points);
    return Draw(&mark);
  }
  // +1 when the start's arrow shaft stands to the left of the path, -1 to the right.
  static int ShaftSide(const std::vector<GiPrimitive>& drawn, const ZcGePoint3d& p1, const ZcGePoint3d& p2) {
    const auto& shaft = drawn[4].points;  // 101: text, text, stroke, head, shaft
    ZcGeVector3d path = p2 - p1, across = shaft[1] - shaft[0];
    return path.x * across.y - path.y * across.x > 0 ? 1 : -1;
  }
  KvxSymSection mark;
};

TEST_F(SectionTest, SimpleSectionStrokesArrowsAndCaptions) {
  auto drawn = DrawWith(101, {{0, 0, 0}, {80, 60, 0}, {110, 20, 0}});
  ASSERT_EQ(drawn.size(), 8u);
  // Captions first: below the path (s = -1), the start's moved left by its width.
  EXPECT_EQ(drawn[0].kind, GiPrimitiveKind::kText);
  EXPECT_EQ(drawn[0].text, "А");
  EXPECT_EQ(drawn[0].height, 3.0);
  ExpectPoint(drawn[0].points[0], -7.4, -11.5);
  ExpectPoint(drawn[1].points[0], 91, 60.5);
  // Start: stroke, arrowhead, shaft; end: stroke, shaft, arrowhead.
  ExpectPoints(drawn[2].points, {{0, 0, 0}, {-8, -6, 0}});
  ExpectPoints(drawn[3].points, {{-3.8, -6.6, 0}, {-6.4, -4.8, 0}, {-5.4, -7.8, 0}});
  ExpectPoints(drawn[4].points, {{-6.4, -4.8, 0}, {-0.4, -12.8, 0}});
  ExpectPoints(drawn[5].points, {{80, 60, 0}, {88, 66, 0}});
  ExpectPoints(drawn[6].points, {{86.4, 64.8, 0}, {92.4, 56.8, 0}});
  ExpectPoints(drawn[7].points, {{87.4, 61.8, 0}, {86.4, 64.8, 0}, {89, 63, 0}});

  // While placed, a guide follows the cut.
  mark.SetOnEdit(true);
  drawn = Draw(&mark);
  ASSERT_EQ(drawn.size(), 9u);
  ExpectPoints(drawn[8].points, {{0, 0, 0}, {80, 60, 0}});
}

// Captions on steep paths, both sides, in four octants: across the path by
// the caption gap (k = -1) or by the caption's folded width plus the gap
// (k = +1), then moved left by the width (x = 1) and down by the text height
// (y = -1). Worked out by hand from the size members 8, 10 and 2 and a
// caption 2.4 wide and 3 high.
TEST_F(SectionTest, CaptionsOnSteepPathsStandOffByTheirSide) {
  struct Case {
    ZcGePoint3d p2, p3;
    ZcGePoint3d start, end;
  } cases[] = {
      {{30, 100, 0}, {80, 100, 0}, {-7.189131, -12.003567, 0}, {28.755991, 110.813509, 0}},      // 73°, s = +1
      {{30, 100, 0}, {-20, 100, 0}, {-1.155991, -13.813509, 0}, {34.789131, 109.003567, 0}},     // 73°, s = -1
      {{-30, 100, 0}, {20, 100, 0}, {-1.244009, -13.813509, 0}, {-37.189131, 109.003567, 0}},    // 107°, s = +1
      {{-30, 100, 0}, {-80, 100, 0}, {4.789131, -12.003567, 0}, {-31.155991, 110.813509, 0}},    // 107°, s = -1
      {{-30, -100, 0}, {20, -100, 0}, {4.789131, 9.003567, 0}, {-31.155991, -113.813509, 0}},    // 253°
      {{30, -100, 0}, {-20, -100, 0}, {-7.189131, 9.003567, 0}, {28.755991, -113.813509, 0}},    // 287°
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p2.x << "," << c.p2.y << " " << c.p3.x << "," << c.p3.y);
    auto drawn = DrawWith(101, {{0, 0, 0}, c.p2, c.p3});
    ASSERT_EQ(drawn.size(), 8u);
    ExpectPoint(drawn[0].points[0], c.start.x, c.start.y, 0, 1e-6);
    ExpectPoint(drawn[1].points[0], c.end.x, c.end.y, 0, 1e-6);
  }
}

TEST_F(SectionTest, ArrowSideFollowsThePathAndTheViewingPoint) {
  struct Case { ZcGePoint3d p2, p3; int side; } cases[] = {
      {{100, 10, 0}, {100, -40, 0}, -1},   // horizontal, looking down: arrows below
      {{100, 10, 0}, {100, 60, 0}, 1},     // looking up: above
      {{-100, -10, 0}, {-100, -60, 0}, -1},  // drawn leftward: right of the path, away from the side point
      {{10, 100, 0}, {-20, 150, 0}, -1},   // steep, looking left: to the right
      {{10, 100, 0}, {-40, 60, 0}, -1},    // 218.7° is still below 225°
      {{10, 100, 0}, {60, 60, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p2.x << "," << c.p2.y << " " << c.p3.x << "," << c.p3.y);
    auto drawn = DrawWith(101, {{0, 0, 0}, c.p2, c.p3});
    EXPECT_EQ(ShaftSide(drawn, {0, 0, 0}, c.p2), c.side);
  }
}

// A cut exactly along an octant bound takes the rule of the octant it lies in,
// like one a thousandth of a degree inside it. The viewing point lies at 135°
// from point 2, where the horizontal and the steep rule disagree.
TEST_F(SectionTest, ExactBoundDirectionsBehaveLikeTheirOctant) {
  struct Case { double exact, inside; int side; } cases[] = {
      {0, 0.001, 1}, {45, 44.999, 1}, {135, 134.999, -1}, {225, 224.999, 1}, {315, 314.999, -1},
  };
  auto at = [](double degrees, double length) {
    double r = degrees * MirtolClient::kPi / 180.0;
    return ZcGePoint3d(length * std::cos(r), length * std::sin(r), 0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exact);
    for (double degrees : {c.exact, c.inside}) {
      ZcGePoint3d p2 = at(degrees, 100);
      // Rounded, the points of the exact bounds give exactly the bound angles.
      if (degrees == c.exact) p2 = {std::round(p2.x * 1e6) / 1e6, std::round(p2.y * 1e6) / 1e6, 0};
      ZcGePoint3d p3 = p2 + (at(135, 50) - ZcGePoint3d::kOrigin);
      EXPECT_EQ(ShaftSide(DrawWith(101, {{0, 0, 0}, p2, p3}), {0, 0, 0}, p2), c.side) << degrees;
    }
  }
}

TEST_F(SectionTest, ComplexSectionCornersAndEnd) {
  auto drawn = DrawWith(102, {{0, 0, 0}, {40, 30, 0}, {100, 30, 0}, {110, 10, 0}});
  // Start (caption, stroke, shaft, head), one corner, end (caption, stroke, shaft, head).
  ASSERT_EQ(drawn.size(), 9u);
  ExpectPoints(drawn[4].points, {{32, 24, 0}, {40, 30, 0}, {50, 30, 0}});
  // The end stands at point 3 along 0°; the side (point 4 below) is the start's.
  ExpectPoints(drawn[6].points, {{100, 30, 0}, {110, 30, 0}});
  ExpectPoints(drawn[7].points, {{108, 30, 0}, {108, 20, 0}});

  drawn = DrawWith(102, {{0, 0, 0}, {40, 30, 0}, {100, 30, 0}, {110, 10, 0}, {120, 0, 0}});
  ASSERT_EQ(drawn.size(), 10u);  // corners at points 2 and 3, the end at point 4
  ExpectPoint(drawn[5].points[1], 100, 30);
  ExpectPoint(drawn[7].points[0], 110, 10);
  mark.SetOnEdit(true);
  drawn = Draw(&mark);
  EXPECT_EQ(drawn.back().points.size(), 4u);

  mark.SetOnEdit(false);
  drawn = DrawWith(102, {{0, 0, 0}, {40, 30, 0}, {50, 0, 0}});
  EXPECT_EQ(drawn.size(), 8u);  // no corner
}

TEST_F(SectionTest, WideCaptionLengthensTheShaftOnlyOnSteepPaths) {
  mark.SetCaption("АБВГД");  // 12 wide, more than the arrow length 10
  auto drawn = DrawWith(101, {{0, 0, 0}, {0, 100, 0}, {50, 100, 0}});
  const auto& shaft = drawn[4].points;  // f = -1 at a 90° start
  EXPECT_NEAR(shaft[0].distanceTo(shaft[1]), std::sin(MirtolClient::kPi / 2) * 12 + 2, 1e-9);
  drawn = DrawWith(101, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}});
  EXPECT_NEAR(drawn[4].points[0].distanceTo(drawn[4].points[1]), 10, 1e-9);
}

TEST_F(SectionTest, DrawsNothingWithoutEnoughPointsOrAKnownType) {
  EXPECT_TRUE(DrawWith(101, {{0, 0, 0}, {10, 0, 0}}).empty());
  EXPECT_TRUE(DrawWith(103, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}).empty());
  EXPECT_TRUE(DrawWith(102, {}).empty());
}

}  // namespace
