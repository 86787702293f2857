// The leader note: its three kinds, the end marks, the comb's outer teeth and
// its grip rules.
#include <cmath>

#include "symbol_fixture.h"
#include "symbols/KvxSymNote.h"

namespace {

using namespace kvx::symtest;

class NoteTest : public SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    KvxSymNote::rxInit();
    SECTIONSIZE size;
    size[0] = 15;   // shortest shelf
    size[3] = 4;    // arrow length
    size[4] = 2;    // arrow width
    size[5] = 1;    // text gap
    size[6] = 0.5;  // dot radius
    size[7] = 3;    // notch length
    note.UpdateSize(size);
    note.SetScale(1.0);
    note.SetType(401);
    note.SetSubty(2);
    note.SetCaption("1");
    note.SetComment("x");
  }
  std::vector<GiPrimitive> DrawWith(DWORD type, const std::vector<ZcGePoint3d>& points) {
    note.SetType(type);
    SetPoints(note.GetBasePoints(), points);
    note.UpdateSideIxs();
    return Draw(&note);
  }
  static void ExpectFinite(const std::vector<GiPrimitive>& drawn) {
    for (const GiPrimitive& p : drawn)
      for (const ZcGePoint3d& q : p.points)
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
  }
  void MoveGrip(int index, ZcGeVector3d offset) {
    ZcDbIntArray indices;
    indices.append(index);
    EXPECT_EQ(note.moveGripPointsAt(indices, offset), Zcad::eOk);
  }
  KvxSymNote note;
};

TEST_F(NoteTest, PositionNoteLeadersShelfAndTexts) {
  auto drawn = DrawWith(401, {{0, 0, 0}, {10, 10, 0}, {30, 10, 0}});
  ASSERT_EQ(drawn.size(), 5u);
  ExpectPoint(drawn[0].points[0], 11, 11);  // caption above the shelf
  ExpectPoint(drawn[1].points[0], 11, 6);   // comment below it
  ExpectPoints(drawn[2].points, {{10, 10, 0}, {25, 10, 0}});
  ExpectPoints(drawn[3].points, {{0, 0, 0}, {10, 10, 0}});
  // An open arrow at P1, its body along the leader.
  const double r = std::sqrt(0.5);
  ExpectPoints(drawn[4].points, {{3 * r, 5 * r, 0}, {0, 0, 0}, {5 * r, 3 * r, 0}});

  // Far point on the left: shelf and texts to the left, the texts ending at the knee.
  drawn = DrawWith(401, {{0, 0, 0}, {10, 10, 0}, {-10, 10, 0}});
  ExpectPoint(drawn[0].points[0], 9 - 2.4, 11);
  ExpectPoints(drawn[2].points, {{10, 10, 0}, {-5, 10, 0}});

  // Two leaders to one knee; a caption wider than the shelf lengthens it.
  note.SetCaption("1234567");  // 16.8 wide
  drawn = DrawWith(401, {{0, 0, 0}, {20, 0, 0}, {10, 10, 0}, {30, 10, 0}});
  ASSERT_EQ(drawn.size(), 7u);
  ExpectPoints(drawn[2].points, {{10, 10, 0}, {10 + 16.8 + 1, 10, 0}});
  ExpectPoints(drawn[5].points, {{20, 0, 0}, {10, 10, 0}});

  EXPECT_TRUE(DrawWith(401, {{0, 0, 0}, {10, 10, 0}}).empty());
  EXPECT_TRUE(DrawWith(404, {{0, 0, 0}, {10, 10, 0}, {30, 10, 0}}).empty());
}

TEST_F(NoteTest, EndMarks) {
  struct Case { DWORD subty; size_t primitives; GiPrimitiveKind kind; size_t points; } cases[] = {
      {1, 4, GiPrimitiveKind::kPolyline, 0}, {2, 5, GiPrimitiveKind::kPolyline, 3},
      {3, 5, GiPrimitiveKind::kPolygon, 4},  {4, 5, GiPrimitiveKind::kPolygon, 4},
      {5, 5, GiPrimitiveKind::kCircle, 0},   {6, 5, GiPrimitiveKind::kPolyline, 2},
      {7, 4, GiPrimitiveKind::kPolyline, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subty);
    note.SetSubty(c.subty);
    auto drawn = DrawWith(401, {{0, 0, 0}, {10, 0, 0}, {30, 0, 0}});
    ASSERT_EQ(drawn.size(), c.primitives);
    if (c.primitives == 4) continue;
    const GiPrimitive& mark = drawn[4];
    EXPECT_EQ(mark.kind, c.kind);
    EXPECT_EQ(mark.points.size(), c.points);
    bool filled = c.subty == 3 || c.subty == 4 || c.subty == 5;
    EXPECT_EQ(mark.traits.fillType, filled ? kZcGiFillAlways : kZcGiFillNever);
    EXPECT_EQ(mark.traits.lineWeight, c.subty == 6 ? ZcDb::kLnWt020 : ZcDb::kLnWtByLayer);
  }
  // The half arrow closes on the leader; the dot sits on P1; the notch crosses it at 45°.
  note.SetSubty(4);
  ExpectPoints(DrawWith(401, {{0, 0, 0}, {10, 0, 0}, {30, 0, 0}})[4].points,
               {{4, 1, 0}, {0, 0, 0}, {4, 0, 0}, {4, 1, 0}});
  note.SetSubty(6);
  const double r = 1.5 * std::sqrt(0.5);
  ExpectPoints(DrawWith(401, {{0, 0, 0}, {10, 0, 0}, {30, 0, 0}})[4].points, {{r, r, 0}, {-r, -r, 0}});
}

TEST_F(NoteTest, CombNoteTeethMeetTheShelf) {
  const std::vector<ZcGePoint3d> comb = {{0, 0, 0}, {20, 0, 0}, {40, 0, 0}, {50, 10, 0}, {70, 10, 0}};
  auto drawn = DrawWith(402, comb);
  ASSERT_EQ(drawn.size(), 9u);
  ExpectPoint(drawn[0].points[0], 71, 11);  // texts at the far point
  ExpectPoints(drawn[2].points, {{10, 10, 0}, {85, 10, 0}});  // from the leftmost tooth
  ExpectPoints(drawn[3].points, {{0, 0, 0}, {10, 10, 0}});
  ExpectPoints(drawn[5].points, {{20, 0, 0}, {30, 10, 0}});
  EXPECT_GT(drawn[4].points[0].y, 0.0);  // the arrow's body toward the shelf

  // Read from a drawing, where the side keys are not filed, it draws the
  // same, and drawing never adds a point, whatever the side keys say.
  KvxSymNote read;
  ASSERT_EQ(RoundTrip(&note, &read), Zcad::eOk);
  EXPECT_EQ(read.GetLeftIx(), 1u);
  EXPECT_EQ(read.GetRightIx(), 3u);
  read.SetLeftIx(99);
  read.SetRightIx(0);
  auto again = Draw(&read);
  ASSERT_EQ(again.size(), drawn.size());
  for (size_t i = 0; i < drawn.size(); ++i) ExpectPoints(again[i].points, drawn[i].points);
  EXPECT_EQ(read.GetBasePoints().size(), 5u);
}

// Teeth along the shelf never meet it: they are drawn square to it, and
// nothing infinite or undefined reaches the drawing.
TEST_F(NoteTest, CombTeethAlongTheShelfStaySquareAndFinite) {
  auto drawn = DrawWith(402, {{0, 0, 0}, {20, -5, 0}, {40, 10, 0}, {50, 10, 0}, {70, 10, 0}});
  ExpectFinite(drawn);
  ExpectPoints(drawn[3].points, {{0, 0, 0}, {0, 10, 0}});
  ExpectPoints(drawn[5].points, {{20, -5, 0}, {20, 10, 0}});
  ExpectPoint(drawn[2].points[0], 0, 10);
  EXPECT_GT(drawn[4].points[0].y, 0.0);

  // A half turn: the knee left of the last tooth, the text to the left.
  drawn = DrawWith(402, {{0, 20, 0}, {40, 10, 0}, {30, 10, 0}, {10, 10, 0}});
  ExpectFinite(drawn);
  ExpectPoints(drawn[3].points, {{0, 20, 0}, {0, 10, 0}});
  EXPECT_LT(drawn[4].points[0].y, 20.0);
}

TEST_F(NoteTest, MultiLayerNoteStacksItsLines) {
  note.Records()[1] = "a";
  note.Records()[2] = "bb";
  note.Records()[3] = "ccc";  // 7.2 wide
  auto drawn = DrawWith(403, {{-10, -20, 0}, {5, 5, 0}, {0, 0, 0}, {20, 0, 0}});
  ASSERT_EQ(drawn.size(), 8u);
  EXPECT_EQ(drawn[0].text, "ccc");  // the last line just above the knee
  ExpectPoint(drawn[0].points[0], 1, 1);
  ExpectPoint(drawn[2].points[0], 1, 11);
  ExpectPoints(drawn[3].points, {{0, 15, 0}, {0, -20, 0}});
  ExpectPoints(drawn[4].points, {{0, 10, 0}, {9.2, 10, 0}});
  ExpectPoints(drawn[6].points, {{0, 0, 0}, {9.2, 0, 0}});
  EXPECT_EQ(drawn[7].points.size(), 3u);  // the arrow at P1

  note.Records().clear();
  drawn = DrawWith(403, {{-10, -20, 0}, {0, 0, 0}, {20, 0, 0}});
  ASSERT_EQ(drawn.size(), 3u);
  ExpectPoints(drawn[0].points, {{0, 15, 0}, {-10, -20, 0}});
  ExpectPoints(drawn[1].points, {{0, 0, 0}, {5, 0, 0}});
}

TEST_F(NoteTest, SideKeysAndGripRules) {
  SetPoints(note.GetBasePoints(), {{5, 0, 0}, {2, 1, 0}, {7, 0, 0}, {2, 2, 0}, {10, 10, 0}, {30, 10, 0}});
  note.UpdateSideIxs();
  EXPECT_EQ(note.GetLeftIx(), 2u);  // the first of the two smallest
  EXPECT_EQ(note.GetRightIx(), 3u);

  note.SetType(402);
  KvxBasePointMap& p = note.GetBasePoints();
  MoveGrip(0, {-10, 0, 0});  // point 1 now leftmost
  EXPECT_EQ(note.GetLeftIx(), 1u);
  MoveGrip(0, {20, 0, 0});  // and now rightmost; the left key is found again
  EXPECT_EQ(note.GetLeftIx(), 2u);
  EXPECT_EQ(note.GetRightIx(), 1u);

  // The far point only slides along the shelf; the knee carries it along.
  MoveGrip(5, {4, 9, 0});
  ExpectPoint(p[6], 34, 10);
  MoveGrip(4, {1, 1, 0});
  ExpectPoint(p[5], 11, 11);
  ExpectPoint(p[6], 35, 11);

  // Other kinds move the point, and no index adds one.
  note.SetType(403);
  MoveGrip(5, {0, 9, 0});
  ExpectPoint(p[6], 35, 20);
  MoveGrip(6, {1, 1, 0});
  MoveGrip(-1, {1, 1, 0});
  EXPECT_EQ(p.size(), 6u);
}

}  // namespace
