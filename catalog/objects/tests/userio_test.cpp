// Command-line input: the tracking offsets, the key states, point tracking,
// the selection question and the two drags.
#include "object_fixture.h"
#include "objects/UserIO.h"

namespace {

using GEOSPACE::FUserIO;
using kvx::belviktest::ObjectSession;

// AxisDominantOffset keeps only the component with the largest magnitude, sign included, and
// zeroes the rest: (3, -4, 1) gives (0, -4, 0). The equal-magnitude rows (3, 3, 3) and (2, 2, 1)
// pin down which axis wins a tie.
TEST(TrackingOffsets, KeepTheDominantAxisOrTheDiagonal) {
  const struct {
    ZcGeVector3d d, axis;
  } axis[] = {{{3, -4, 1}, {0, -4, 0}}, {{3, 3, 3}, {0, 0, 3}}, {{2, 2, 1}, {2, 0, 0}}, {{-5, 1, -2}, {-5, 0, 0}}};
  for (const auto& c : axis) {
    ZcGeVector3d got = FUserIO::AxisDominantOffset(c.d);
    EXPECT_EQ(got, c.axis) << c.d.x << "," << c.d.y << "," << c.d.z;
  }
  const struct {
    ZcGeVector3d d, diagonal;
  } diagonal[] = {{{10, 1, 0}, {10, 0, 0}},  {{-10, 1, 0}, {-10, 0, 0}}, {{3, 2, 0}, {3, 3, 0}},
                  {{2, 3, 0}, {3, 3, 0}},    {{3, -2, 0}, {3, -3, 0}},   {{-3, -2, 0}, {-3, -3, 0}},
                  {{1, 8, 2}, {0, 8, 0}},    {{1, 1, 5}, {0, 0, 5}},     {{-2, 3, 1}, {-3, 3, 1}}};
  // DiagonalOffset snaps a planar offset to an axis, (10, 1, 0) gives (10, 0, 0), or to the
  // diagonal at the larger magnitude with signs kept, (3, -2, 0) gives (3, -3, 0); a dominant z
  // leaves only z, and (-2, 3, 1) keeps its z.
  for (const auto& c : diagonal) {
    ZcGeVector3d got = FUserIO::DiagonalOffset(c.d);
    EXPECT_EQ(got, c.diagonal) << c.d.x << "," << c.d.y << "," << c.d.z;
  }
  EXPECT_EQ(FUserIO::PlainOffset(ZcGeVector3d(1, 2, 3)), ZcGeVector3d(1, 2, 3));
}

TEST(KeyStates, RightShiftIsNoShiftAndEitherControlCounts) {
  FUserIO io;
  kvx::ReleaseAllKeys();
  EXPECT_FALSE(io.IsShiftPressed());
  // Right shift alone must not count as shift, while either control key does.
  kvx::SetKeyDown(VK_RSHIFT, true);
  EXPECT_FALSE(io.IsShiftPressed());
  kvx::SetKeyDown(VK_LSHIFT, true);
  EXPECT_TRUE(io.IsShiftPressed());
  kvx::ReleaseAllKeys();
  for (int key : {VK_LCONTROL, VK_RCONTROL}) {
    kvx::SetKeyDown(key, true);
    EXPECT_TRUE(io.IsControlPressed());
    kvx::ReleaseAllKeys();
  }
  EXPECT_FALSE(io.IsControlPressed());
  kvx::SetKeyDown(VK_RETURN, true);
  EXPECT_TRUE(io.IsEnterPressed());
  EXPECT_FALSE(io.IsEscapePressed());
  kvx::ReleaseAllKeys();
}

// The state Track fills through g_tracked: the number of calls, the last three numbers passed and
// every point passed.
struct Tracked {
  int rounds = 0;
  std::vector<int> args;
  std::vector<ZcGePoint3d> points;
};
Tracked* g_tracked = nullptr;

void Track(int b, int a, ZcGePoint3d point, int c) {
  // Stored as b, a, c, so the expected {2, 1, 3} shows that TrackPoints, given 1, 2, 3, passes its
  // second number first.
  g_tracked->args = {b, a, c};
  g_tracked->points.push_back(point);
  // The user presses ESC after the third round.
  if (++g_tracked->rounds == 3) kvx::SetKeyDown(VK_ESCAPE, true);
}

TEST(PointTracking, FollowsTheAnswersUntilEscapeOrEnterIsHeld) {
  Tracked tracked;
  g_tracked = &tracked;
  kvx::ReleaseAllKeys();
  FUserIO io;
  EXPECT_EQ(io.TrackPoints(&Track, ZcGePoint3d(5, 5, 0), 1, 2, 3), 1);
  kvx::ReleaseAllKeys();
  ASSERT_EQ(tracked.points.size(), 3u);
  // Each round hands the callback the origin, not the start point (5, 5, 0).
  for (const ZcGePoint3d& p : tracked.points) EXPECT_EQ(p, ZcGePoint3d(0, 0, 0));
  EXPECT_EQ(tracked.args, (std::vector<int>{2, 1, 3}));
  g_tracked = nullptr;
}

class UserInput : public ObjectSession {};

TEST_F(UserInput, SelectingAsksFirstAndCancelStartsNoSelection) {
  ZcDbObjectId line = Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 0, 0)));
  FUserIO io;
  // Cancelling the message box ends SelectObjects before any selection, yet the transcript shows
  // the module's own prompt instead of the default one.
  Type({"msg cancel"});
  EXPECT_FALSE(io.SelectObjects());
  EXPECT_NE(Transcript().find("Выделите объекты в чертеже"), std::string::npos);
  EXPECT_EQ(Transcript().find("Select objects"), std::string::npos);
  Type({"msg ok", "5,0", ""});
  EXPECT_TRUE(io.SelectObjects());
  // A pick at 50,50 hits nothing, so no selection results.
  Type({"msg ok", "50,50", ""});
  EXPECT_FALSE(io.SelectObjects());
  io.Print("\nГотово");
  EXPECT_NE(Transcript().find("Готово"), std::string::npos);
  EXPECT_FALSE(line.isNull());
}

int g_sampled = 0;
// Records the x of the point the drag samples, so the test can check that the typed 7,8 reached
// it.
int Sample(zds_point point, zds_matrix) {
  g_sampled = static_cast<int>(point[0]);
  return RTNORM;
}

TEST_F(UserInput, DragsLeaveTheDrawingAsItIs) {
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 0, 0)));
  zds_name selection;
  Type({"5,0", ""});
  ASSERT_EQ(zcedSSGet(nullptr, nullptr, nullptr, nullptr, selection), RTNORM);
  FUserIO io;
  zds_point result = {0, 0, 0};
  Type({"7,8"});
  EXPECT_EQ(io.DragSelection(selection, "\nКуда: ", 0, &Sample, result), RTNORM);
  EXPECT_EQ(g_sampled, 7);
  EXPECT_EQ(result[1], 8.0);
  Type({"^C"});
  EXPECT_EQ(io.DragSelection(selection, "\nКуда: ", 0, &Sample, result), RTCAN);
  zcedSSFree(selection);
  // The selection was freed one line above, so the drag fails with RTERROR.
  EXPECT_EQ(io.DragSelection(selection, "\nКуда: ", 0, &Sample, result), RTERROR);

  TDrawObjectBlock block;
  FxGeoBelvik redraw;
  FxAngleCalculator calculator;
  // An empty block gives a null id, adds no reference and never shows its prompt.
  EXPECT_TRUE(io.DragObject(&block, &redraw, &calculator, &space, 0, "\nТочка: ").isNull());
  EXPECT_EQ(References().size(), 0u);
  EXPECT_EQ(Transcript().find("Точка"), std::string::npos);
}

}  // namespace
