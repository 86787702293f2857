// The level mark: its caption from "RoundzLevel", its two drawings, its grip
// rules and its link, which a drawing does not keep.
#include <cstdint>

#include "registry/FxSettings.h"
#include "symbol_fixture.h"
#include "symbols/KvxSymGradeLevel.h"

namespace {

using namespace kvx::symtest;

class GradeLevelTest : public SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    KvxSymGradeLevel::rxInit();
    SECTIONSIZE size;
    size[0] = 15;  // shortest shelf
    size[2] = 8;   // shelf height
    size[3] = 3;   // tick legs
    size[4] = 6;   // tick opening
    size[5] = 1;   // text gap
    size[6] = 0.5;  // dot radius
    mark.UpdateSize(size);
    mark.SetScale(1.0);
    mark.SetSubty(301);
    mark.SetCaption("1.500");  // 12 wide
    mark.SetComment("отм");    // 7.2 wide
    SetPoints(mark.GetBasePoints(), {{0, 0, 0}, {20, 0, 0}, {20, 10, 0}});
  }
  void SetRoundz(DWORD decimals) { FxSettings().SetDword("", "RoundzLevel", decimals); }
  KvxSymGradeLevel mark;
};

TEST_F(GradeLevelTest, CaptionTakesTheConfiguredDecimals) {
  struct Case { bool set; DWORD decimals; double value; const char* caption; } cases[] = {
      {false, 0, 12.7, "13"},        {true, 2, -1.234, "-1.23"},  {true, 3, 1.5, "1.500"},
      {true, 3, -0.3, "-0.300"},     {true, 3, 0.0, "0.000"},     {true, 0, 2.6, "3"},
      // A broken setting is clamped: no huge or malformed format.
      {true, 0xFFFFFFFFu, 0.5, "0.5000000000"}, {true, 1000, 1.0, "1.0000000000"},
  };
  for (const Case& c : cases) {
    if (c.set) SetRoundz(c.decimals);
    mark.SetLevelValue(c.value);
    EXPECT_STREQ(mark.GetCaption(), c.caption) << c.value;
  }
}

TEST_F(GradeLevelTest, LevelMarkDrawing) {
  auto drawn = Draw(&mark);
  ASSERT_EQ(drawn.size(), 5u);
  ExpectPoints(drawn[0].points, {{0, 0, 0}, {26, 0, 0}});
  ExpectPoints(drawn[1].points, {{17, 3, 0}, {20, 0, 0}, {23, 3, 0}});
  ExpectPoint(drawn[2].points[0], 21, 9);  // the value above the shelf
  ExpectPoint(drawn[3].points[0], 21, 4);  // the comment below it
  ExpectPoints(drawn[4].points, {{20, 0, 0}, {20, 8, 0}, {35, 8, 0}});

  // Measured from the right: the mark turns left and its texts end at the stem.
  mark.GetBasePoints()[1] = {40, 0, 0};
  drawn = Draw(&mark);
  ExpectPoints(drawn[0].points, {{40, 0, 0}, {14, 0, 0}});
  ExpectPoint(drawn[2].points[0], 7, 9);
  ExpectPoint(drawn[3].points[0], 11.8, 4);
  ExpectPoints(drawn[4].points, {{20, 0, 0}, {20, 8, 0}, {5, 8, 0}});

  // Shelf below point 2; a caption wider than the shelf lengthens it to text width + gap.
  mark.GetBasePoints()[1] = {0, 0, 0};
  mark.GetBasePoints()[3] = {20, -10, 0};
  mark.SetCaption("1234567.890");
  drawn = Draw(&mark);
  ExpectPoints(drawn[1].points, {{17, -3, 0}, {20, 0, 0}, {23, -3, 0}});
  ExpectPoint(drawn[2].points[0], 21, -7);
  ExpectPoint(drawn[3].points[0], 21, -12);
  ExpectPoints(drawn[4].points, {{20, 0, 0}, {20, -8, 0}, {20 + 26.4 + 1, -8, 0}});

  // Without its three points it draws nothing and adds no point.
  mark.GetBasePoints().erase(2);
  EXPECT_TRUE(Draw(&mark).empty());
  EXPECT_EQ(mark.GetBasePoints().size(), 2u);
}

TEST_F(GradeLevelTest, PlanLevelFrameLeadersAndDots) {
  mark.SetSubty(302);
  mark.SetCaption("1.50");  // 9.6 wide, 3 high
  SetPoints(mark.GetBasePoints(), {{0, 0, 0}});
  auto drawn = Draw(&mark);
  ASSERT_EQ(drawn.size(), 2u);
  ExpectPoint(drawn[0].points[0], 1, 1);
  ExpectPoints(drawn[1].points, {{0, 0, 0}, {0, 5, 0}, {11.6, 5, 0}, {11.6, 0, 0}, {0, 0, 0}});

  // Leaders from the nearest corner; a tie starts at the first corner.
  SetPoints(mark.GetBasePoints(), {{0, 0, 0}, {30, -10, 0}, {-10, 2.5, 0}, {15, 9, 0}});
  drawn = Draw(&mark);
  ASSERT_EQ(drawn.size(), 8u);
  ExpectPoints(drawn[2].points, {{11.6, 0, 0}, {30, -10, 0}});
  EXPECT_EQ(drawn[3].kind, GiPrimitiveKind::kCircle);
  ExpectPoint(drawn[3].center, 30, -10);
  EXPECT_EQ(drawn[3].radius, 0.5);
  EXPECT_EQ(drawn[3].traits.fillType, kZcGiFillAlways);
  EXPECT_EQ(drawn[4].traits.fillType, kZcGiFillNever);
  ExpectPoints(drawn[4].points, {{0, 0, 0}, {-10, 2.5, 0}});
  ExpectPoints(drawn[6].points, {{11.6, 5, 0}, {15, 9, 0}});

  // A tie that leaves the first corner out still starts there: here between
  // the right-hand corners (11.6, 5) and (11.6, 0).
  SetPoints(mark.GetBasePoints(), {{0, 0, 0}, {20, 2.5, 0}});
  drawn = Draw(&mark);
  ASSERT_EQ(drawn.size(), 4u);
  ExpectPoints(drawn[2].points, {{0, 0, 0}, {20, 2.5, 0}});
}

TEST_F(GradeLevelTest, GripRulesOfTheLevelMark) {
  auto move = [&](int index, ZcGeVector3d offset) {
    ZcDbIntArray indices;
    indices.append(index);
    EXPECT_EQ(mark.moveGripPointsAt(indices, offset), Zcad::eOk);
  };
  KvxBasePointMap& p = mark.GetBasePoints();
  // Point 3 dragged across point 2 puts the shelf on the other side, the shortest shelf away.
  move(2, {3, -30, 0});
  ExpectPoint(p[3], 20, -15);
  // Point 2 keeps point 1's height; point 3 follows on its side.
  move(1, {5, 7, 0});
  ExpectPoint(p[2], 25, 0);
  ExpectPoint(p[3], 25, -15);
  // Point 1 carries the whole mark; an unlinked value stays.
  move(0, {0, 250, 0});
  ExpectPoint(p[1], 0, 250);
  ExpectPoint(p[3], 25, 235);
  EXPECT_STREQ(mark.GetCaption(), "1.500");

  // A linked mark recomputes its value from point 1's height above the zero level.
  SetRoundz(2);
  mark.SetLinkedMark(true);
  mark.SetZLevel(-100);
  move(0, {0, 250, 0});
  EXPECT_STREQ(mark.GetCaption(), "600.00");

  // With other than three points only the first listed grip moves.
  p[4] = {1, 1, 0};
  ZcDbIntArray both;
  both.append(0);
  both.append(1);
  mark.moveGripPointsAt(both, {1, 0, 0});
  ExpectPoint(p[1], 1, 500);
  ExpectPoint(p[2], 25, 500);
}

TEST_F(GradeLevelTest, LinkedMarkReadBackIsAnOrdinaryMark) {
  SetRoundz(2);
  mark.SetLinkedMark(true);
  mark.SetZLevel(-100);
  mark.SetLevelValue(100);
  KvxSymGradeLevel copy;
  copy.SetLinkedMark(true);
  copy.SetZLevel(42);
  ASSERT_EQ(RoundTrip(&mark, &copy), Zcad::eOk);
  EXPECT_FALSE(copy.IsLinkedMark());
  EXPECT_EQ(copy.GetZlevel(), 0.0);
  EXPECT_EQ(Draw(&copy).size(), Draw(&mark).size());
  ZcDbIntArray first;
  first.append(0);
  copy.moveGripPointsAt(first, {0, 30, 0});
  EXPECT_STREQ(copy.GetCaption(), "100.00");
  EXPECT_EQ(copy.GetComment(), mark.GetComment());
}

}  // namespace
