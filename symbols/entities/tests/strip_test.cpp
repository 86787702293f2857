// The strip symbols: material boundary, weld seam and wall strip, drawn
// through the recording world draw, with their grips, snaps and filing.
#include <cmath>
#include <limits>

#include "symbol_checks.h"
#include "symbols/KvxStrip.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymWall.h"
#include "symbols/KvxSymWeld.h"

namespace {

using namespace kvx::symtest;

class StripTest : public SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    KvxSymBound::rxInit();
    KvxSymWeld::rxInit();
    KvxSymWall::rxInit();
  }

  // The L-shaped path of the corner cases.
  static std::vector<ZcGePoint3d> Corner() { return {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}; }

  static KvxSymBound Bound(DWORD type, std::vector<ZcGePoint3d> path, double width = 5, double scale = 1,
                           bool twoSide = true) {
    KvxSymBound b;
    b.SetType(type);
    b.SetWidth(width);
    b.SetScale(scale);
    b.SetTwoSide(twoSide);
    b.SetOnEdit(false);
    SetPoints(b.GetBasePoints(), path);
    return b;
  }

  // A weld with marks 2 long every 5, centred in the first 4.
  static KvxSymWeld Weld(std::vector<ZcGePoint3d> path) {
    KvxSymWeld w;
    w.SetScale(1);
    w.SetWidth(5);
    w.SetEwidth(2);
    w.SetEDivide(3);
    w.SetSublineSz(4);
    w.SetSublineDv(2);
    w.SetTwoSide(0);
    SetPoints(w.GetBasePoints(), path);
    return w;
  }

  // Lines along X (the seam and its dashes) and across it (the marks).
  static std::vector<GiPrimitive> Horizontal(const std::vector<GiPrimitive>& prims) {
    std::vector<GiPrimitive> out;
    for (const GiPrimitive& p : PolylinesOf(prims, 2))
      if (std::fabs(p.points[0].y) < 1e-9 && std::fabs(p.points[1].y) < 1e-9) out.push_back(p);
    return out;
  }
};

// ---------------------------------------------------------------- boundary

TEST_F(StripTest, BoundaryCornerMitresItsEdgeAndHatchesEachSegment) {
  KvxSymBound corner = Bound(601, Corner());
  std::vector<GiPrimitive> prims = Draw(&corner);
  EXPECT_NE(FindLine(prims, {0, 0, 0}, {100, 0, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {100, 0, 0}, {100, 100, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {0, -5, 0}, {105, -5, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {105, -5, 0}, {105, 100, 0}), nullptr);
  EXPECT_TRUE(HasLoop(prims, {{0, 0, 0}, {100, 0, 0}, {105, -5, 0}, {0, -5, 0}}));
  EXPECT_TRUE(HasLoop(prims, {{100, 0, 0}, {100, 100, 0}, {105, 100, 0}, {105, -5, 0}}));
  EXPECT_EQ(PolylinesOf(prims, 5).size(), 2u);

  // Without hatch the lines are all there is; one-sided, the far edge goes.
  KvxSymBound plain = Bound(604, Corner());
  EXPECT_EQ(Draw(&plain).size(), 4u);
  plain.SetTwoSide(false);
  EXPECT_EQ(Draw(&plain).size(), 2u);

  // The strip lies right of travel and scales with the symbol.
  KvxSymBound back = Bound(604, {{100, 0, 0}, {0, 0, 0}}, 5, 2);
  EXPECT_NE(FindLine(Draw(&back), {100, 10, 0}, {0, 10, 0}), nullptr);
}

TEST_F(StripTest, BoundaryHatchFollowsItsMaterial) {
  // SPBDLINE runs along the segment, whichever way the segment goes.
  for (std::vector<ZcGePoint3d> path : {std::vector<ZcGePoint3d>{{0, 0, 0}, {100, 0, 0}},
                                        std::vector<ZcGePoint3d>{{0, 0, 0}, {0, 100, 0}}}) {
    KvxSymBound lined = Bound(602, path, 5, 1, false);
    std::vector<GiPrimitive> pattern = PolylinesOf(Draw(&lined), 2);
    ASSERT_GT(pattern.size(), 2u);
    ZcGeVector3d along = path[1] - path[0];
    for (const GiPrimitive& p : pattern)
      EXPECT_NEAR((p.points[1] - p.points[0]).normal().crossProduct(along.normal()).length(), 0.0, 1e-9);
  }
  // Every material but the waterproofing contour is hatched, unknown codes too.
  for (DWORD type : {601u, 602u, 603u, 605u, 999u}) {
    KvxSymBound b = Bound(type, {{0, 0, 0}, {100, 0, 0}});
    EXPECT_TRUE(HasLoop(Draw(&b), {{0, 0, 0}, {100, 0, 0}, {100, -5, 0}, {0, -5, 0}})) << type;
  }
}

// The hatch of each material: its pattern, its angle against the segment's
// side angle, and whether it takes the drawing's current properties.
TEST_F(StripTest, BoundaryHatchOfEachMaterial) {
  const double g = 5.0, quarter = MirtolClient::kPi / 2;
  const struct {
    DWORD type;
    const char* pattern;
    double angle;
    bool defaults;
    int loopType;
  } cases[] = {
      {601, "SPBDBH", g + quarter, true, 2},  {602, "SPBDLINE", g + quarter, true, 2},
      {603, "SPBDGRND", g + quarter, true, 2}, {605, "SPBDINSL", g, false, 0},
      {999, "SPBDBH", 0.0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    kvx::sym::StripHatch h = kvx::sym::BoundaryHatch(c.type, g, 2.5, &db);
    EXPECT_STREQ(h.pattern, c.pattern);
    EXPECT_DOUBLE_EQ(h.angle, c.angle);
    EXPECT_EQ(h.takeDefaults, c.defaults);
    EXPECT_EQ(h.defaultsFrom, c.defaults ? &db : nullptr);
    EXPECT_EQ(h.loopType, c.loopType);
    EXPECT_EQ(h.scale, 2.5);
  }
  // Drawn: the waterproofing lines on a segment at 30° run at 30° ± 45°,
  // across the strip, not at 45° and 135° as an unturned pattern would.
  KvxSymBound insulated = Bound(605, {{0, 0, 0}, {100 * std::cos(quarter / 3), 100 * std::sin(quarter / 3), 0}});
  for (const GiPrimitive& p : PolylinesOf(Draw(&insulated), 2)) {
    double degrees = std::fmod(std::atan2(p.points[1].y - p.points[0].y, p.points[1].x - p.points[0].x) * 180 /
                                   MirtolClient::kPi + 360.0, 180.0);
    if (std::fabs(degrees - 30.0) < 1e-6) continue;  // the path and the edge
    EXPECT_TRUE(std::fabs(degrees - 75.0) < 1e-6 || std::fabs(degrees - 165.0) < 1e-6) << degrees;
  }
}

TEST_F(StripTest, BoundaryWhilePlacedShowsPathAndEdgeOnly) {
  KvxSymBound b = Bound(601, Corner(), 5, 1, false);
  b.SetOnEdit(true);
  std::vector<GiPrimitive> prims = Draw(&b);
  ASSERT_EQ(prims.size(), 4u);
  EXPECT_NE(FindLine(prims, {0, -5, 0}, {105, -5, 0}), nullptr);
  KvxSymBound single = Bound(601, {{3, 3, 0}});
  EXPECT_TRUE(Draw(&single).empty());
}

TEST_F(StripTest, BoundaryOfManyPointsHatchesEverySegment) {
  std::vector<ZcGePoint3d> zigzag;
  for (int i = 0; i < 70; ++i) zigzag.push_back({i * 10.0, (i % 2) * 10.0, 0});
  KvxSymBound b = Bound(601, zigzag);
  std::vector<GiPrimitive> prims = Draw(&b);
  EXPECT_EQ(PolylinesOf(prims, 5).size(), 69u);
  EXPECT_NE(FindLine(prims, zigzag[68], zigzag[69]), nullptr);
}

TEST_F(StripTest, BoundaryOffersNoGripsAndSnapsToEveryPoint) {
  KvxSymBound b = Bound(601, Corner());
  b.SetOnEdit(true);
  ZcGePoint3dArray grips, snaps;
  ZcDbIntArray modes, ids;
  b.getGripPoints(grips);
  b.getGripPoints(grips, modes, ids);
  EXPECT_EQ(grips.length(), 0);
  ZcGeMatrix3d m;
  b.getOsnapPoints(ZcDb::kOsModeQuad, 0, {}, {}, m, m, snaps);
  b.getOsnapPoints(ZcDb::kOsModeEnd, 0, {}, {}, ZcGeFastTransform(), snaps, ids, m);
  ASSERT_EQ(snaps.length(), 6);
  ExpectPoint(snaps[2], 100, 100);
  ExpectPoint(snaps[5], 100, 100);
}

TEST_F(StripTest, BoundaryFilesEveryFieldAndTheMarker) {
  KvxSymBound b = Bound(605, Corner(), 5, 2.5);
  b.SetSubty(3);
  b.SetElementW(1.5);
  b.SetElementD(2.5);
  b.SetHatch("Кирпич");
  b.SetOnEdit(true);
  ExpectStableFiling(b);
  ExpectSafeReads(b, 2 + b.GetBasePoints().size());  // after the version, the count and the points

  KvxSymBound read;
  ASSERT_EQ(RoundTrip(&b, &read), Zcad::eOk);
  EXPECT_EQ(read.GetType(), 605u);
  EXPECT_EQ(read.GetSubty(), 3u);
  EXPECT_EQ(read.HatchName(), "Кирпич");
  EXPECT_TRUE(read.OnEdit());
  EXPECT_TRUE(read.IsTwoSide());
  EXPECT_EQ(read.ElementD(), 2.5);

  kvx::host::DxfGroupFiler dxf;
  b.dxfOutFields(&dxf);
  ASSERT_FALSE(dxf.groups().empty());
  EXPECT_EQ(dxf.groups().back().code, 100);
  EXPECT_EQ(dxf.groups().back().text, "KvxSymBound");
}

// ---------------------------------------------------------------- weld

TEST_F(StripTest, WeldDrawsTwentyPlantMarksAlongItsSeam) {
  KvxSymWeld w = Weld({{0, 0, 0}, {100, 0, 0}});
  std::vector<GiPrimitive> prims = Draw(&w);
  ASSERT_EQ(prims.size(), 41u);
  EXPECT_NE(FindLine(prims, {0, 0, 0}, {100, 0, 0}), nullptr);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    double a = 1 + 5 * i;
    EXPECT_NE(FindLine(prims, {a, 0, 0}, {a, 5, 0}), nullptr);
    EXPECT_NE(FindLine(prims, {a + 2, 0, 0}, {a + 2, 5, 0}), nullptr);
  }

  // Both sides, and the site weld's crosses.
  w.SetTwoSide(1);
  EXPECT_NE(FindLine(Draw(&w), {96, -5, 0}, {96, 5, 0}), nullptr);
  w.SetPlant(false);
  prims = Draw(&w);
  EXPECT_EQ(prims.size(), 41u);
  EXPECT_NE(FindLine(prims, {96, -5, 0}, {98, 5, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {98, -5, 0}, {96, 5, 0}), nullptr);

  // The dashed seam: dashes of 4 every 6, the last one cut off at the end.
  w.SetPlant(true);
  w.SetInvisible(true);
  prims = Draw(&w);
  EXPECT_EQ(prims.size(), 57u);
  std::vector<GiPrimitive> dashes = Horizontal(prims);
  ASSERT_EQ(dashes.size(), 17u);
  ExpectPoint(dashes[1].points[0], 6, 0);
  ExpectPoint(dashes[1].points[1], 10, 0);
  ExpectPoint(dashes[16].points[0], 96, 0);
  ExpectPoint(dashes[16].points[1], 100, 0);

  // A segment too short for one mark shows its seam only.
  KvxSymWeld stub = Weld({{0, 0, 0}, {2.5, 0, 0}});
  EXPECT_EQ(Draw(&stub).size(), 1u);
}

TEST_F(StripTest, WeldCornerKeepsMarksOffTheNeighbouringSegment) {
  KvxSymWeld w = Weld(Corner());
  std::vector<GiPrimitive> prims = Draw(&w);
  // 19 marks up to the corner's left edge at x = 95, 19 after its start limit at y = 5.
  EXPECT_EQ(prims.size(), 2u + 4 * 19);
  EXPECT_NE(FindLine(prims, {93, 0, 0}, {93, 5, 0}), nullptr);
  EXPECT_EQ(FindLine(prims, {96, 0, 0}, {96, 5, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {100, 6, 0}, {95, 6, 0}), nullptr);
  EXPECT_EQ(FindLine(prims, {100, 1, 0}, {95, 1, 0}), nullptr);
  // The placing flag changes nothing.
  w.SetOnEdit(true);
  EXPECT_EQ(Draw(&w).size(), prims.size());
}

// The marks before a corner stop at the inner edge: the left one, and for a
// two-sided weld the right one as well; after the corner they start past the
// corner's start limit on both sides.
TEST_F(StripTest, WeldMarksStopAtTheInnerEdgeOfACorner) {
  struct Case {
    double turn;  // the second segment's y direction: +1 turns left, -1 right
    int twoSide;
    double lastStroke;  // the along of the first segment's last stroke
  } cases[] = {{1, 0, 93}, {1, 1, 93}, {-1, 0, 98}, {-1, 1, 93}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.turn << " " << c.twoSide);
    KvxSymWeld w = Weld({{0, 0, 0}, {100, 0, 0}, {100, 100 * c.turn, 0}});
    w.SetTwoSide(c.twoSide);
    double last = -1, first = 1e9;
    for (const GiPrimitive& p : PolylinesOf(Draw(&w), 2)) {
      const ZcGePoint3d &a = p.points[0], &b = p.points[1];
      if (std::fabs(a.x - b.x) < 1e-9 && a.x < 99) last = std::max(last, a.x);  // the first segment's
      if (std::fabs(a.y - b.y) < 1e-9 && a.y != 0) first = std::min(first, std::round(std::fabs(a.y)));
    }
    EXPECT_EQ(last, c.lastStroke);
    EXPECT_EQ(first, 6.0);
  }
}

// Parameters whose steps do not advance, or advance by next to nothing: every
// drawing still ends.
TEST_F(StripTest, WeldLoopsEndWhateverTheParameters) {
  struct Case { double sz, ew, ed, dv; bool invisible; size_t primitives; } cases[] = {
      {8, 1, 2, 2, false, 1 + 2 * 32},  // a mark that does not fit steps back
      {4, 2, -2, 2, false, 1 + 2},      // marks that do not advance
      {2, 2, 3, -2, true, 1 + 2 * 20},  // dashes that do not advance
      {3, 2, 3, -5, true, 1 + 2 * 20},  // dashes that step back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sz);
    KvxSymWeld w = Weld({{0, 0, 0}, {100, 0, 0}});
    w.SetSublineSz(c.sz);
    w.SetEwidth(c.ew);
    w.SetEDivide(c.ed);
    w.SetSublineDv(c.dv);
    w.SetInvisible(c.invisible);
    EXPECT_EQ(Draw(&w).size(), c.primitives);
  }
}

// A seam draws all its marks and dashes or, when they would pass the limit
// over the whole seam, none of them: never a part of the seam.
TEST_F(StripTest, WeldDrawsAllItsMarksOrNone) {
  const double limit = kvx::sym::StepGuard::kMaxSteps;
  struct Case {
    double length;  // of each of the two segments; one mark and one dash every 1
    bool invisible;
    size_t primitives;
  } cases[] = {
      {limit / 2 - 10, false, 2 + 2 * 2 * size_t(limit / 2 - 10)},  // within the limit: every mark
      {limit / 2 + 10, false, 2},                                     // past it over the seam: the seam lines only
      {limit * 1.5, false, 2},                                        // past it in one segment
      {limit / 2 + 10, true, 0},                                      // dashes likewise
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.invisible);
    KvxSymWeld w = Weld({{0, 0, 0}, {c.length, 0, 0}, {2 * c.length, 0, 0}});
    w.SetSublineSz(0.5);
    w.SetSublineDv(0.5);
    w.SetEwidth(0.25);
    w.SetEDivide(0.75);
    w.SetInvisible(c.invisible);
    if (c.invisible) w.SetEwidth(-1);  // no marks, to count the dashes alone
    EXPECT_EQ(Draw(&w).size(), c.primitives);
  }
}

TEST_F(StripTest, WeldSnapsToEveryPointAndFilesItsFields) {
  KvxSymWeld w = Weld(Corner());
  w.SetOnEdit(true);
  ZcGePoint3dArray snaps;
  ZcDbIntArray ids;
  ZcGeMatrix3d m;
  w.getOsnapPoints(ZcDb::kOsModeCen, 0, {}, {}, m, m, snaps);
  w.getOsnapPoints(ZcDb::kOsModeEnd, 0, {}, {}, ZcGeFastTransform(), snaps, ids, m);
  w.getOsnapPoints(ZcDb::kOsModeEnd, 0, {}, {}, m, snaps, ids, m);
  w.getOsnapPoints(ZcDb::kOsModeNear, 0, {}, {}, ZcGeFastTransform(), snaps, ids);
  w.getOsnapPoints(ZcDb::kOsModeMid, 0, {}, {}, m, snaps, ids);
  ASSERT_EQ(snaps.length(), 15);
  ExpectPoint(snaps[14], 100, 100);
  ZcGePoint3dArray grips;
  w.getGripPoints(grips);
  EXPECT_EQ(grips.length(), 3);

  w.SetType(733);
  w.SetSubty(2);
  w.SetTwoSide(-2);
  w.SetInvisible(true);
  w.SetPlant(false);
  w.SetHatch("Шов");
  w.SetScale(2);
  ExpectStableFiling(w);
  ExpectSafeReads(w, 3);  // after the version, the type and the subtype
  KvxSymWeld read;
  ASSERT_EQ(RoundTrip(&w, &read), Zcad::eOk);
  EXPECT_EQ(read.IsTwoSide(), -2);
  EXPECT_FALSE(read.IsPlant());
  EXPECT_EQ(read.HatchName(), "Шов");
  EXPECT_FALSE(read.OnEdit());
}

// ---------------------------------------------------------------- wall

TEST_F(StripTest, WallEdgesAndHatchOnOneOrBothSides) {
  KvxSymWall wall;
  wall.SetScale(1);
  wall.SetWidth(5);
  wall.SetHatch("SPBDBH");
  SetPoints(wall.GetBasePoints(), {{0, 0, 0}, {100, 0, 0}});
  std::vector<GiPrimitive> prims = Draw(&wall);
  EXPECT_NE(FindLine(prims, {0, 0, 0}, {100, 0, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {0, 5, 0}, {100, 5, 0}), nullptr);
  EXPECT_TRUE(HasLoop(prims, {{0, 5, 0}, {100, 5, 0}, {100, 0, 0}, {0, 0, 0}}));

  wall.SetTwoSide(true);
  prims = Draw(&wall);
  EXPECT_NE(FindLine(prims, {0, -5, 0}, {100, -5, 0}), nullptr);
  EXPECT_TRUE(HasLoop(prims, {{0, 5, 0}, {100, 5, 0}, {100, -5, 0}, {0, -5, 0}}));

  wall.SetHatch("");
  SetPoints(wall.GetBasePoints(), Corner());
  prims = Draw(&wall);
  ASSERT_EQ(prims.size(), 6u);
  EXPECT_NE(FindLine(prims, {0, 5, 0}, {95, 5, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {95, 5, 0}, {95, 100, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {105, -5, 0}, {105, 100, 0}), nullptr);
}

TEST_F(StripTest, WallHidesGripsWhilePlacedAndFilesNothingOfItsOwn) {
  KvxSymWall wall;
  wall.SetScale(1);
  wall.SetWidth(5);
  SetPoints(wall.GetBasePoints(), Corner());
  ZcGePoint3dArray grips, snaps;
  ZcDbIntArray modes, ids;
  ZcGeMatrix3d m;
  wall.getGripPoints(grips);
  EXPECT_EQ(grips.length(), 3);
  wall.SetOnEdit(true);
  grips.removeAll();
  wall.getGripPoints(grips);
  wall.getGripPoints(grips, modes, ids);
  wall.getOsnapPoints(ZcDb::kOsModeEnd, 0, {}, {}, m, m, snaps);
  EXPECT_EQ(grips.length(), 0);
  EXPECT_EQ(snaps.length(), 0);
  EXPECT_EQ(Draw(&wall).size(), 4u);

  KvxSymWall read;
  ASSERT_EQ(RoundTrip(&wall, &read), Zcad::eOk);
  EXPECT_TRUE(read.GetBasePoints().empty());
  EXPECT_TRUE(Draw(&read).empty());
}

// Fixed angles are true radians: the strips draw the same in every angle unit.
TEST_F(StripTest, StripsDrawTheSameInEveryAngleUnit) {
  KvxSymBound b = Bound(602, Corner());
  KvxSymWeld w = Weld(Corner());
  std::vector<const ZcDbEntity*> symbols = {&b, &w};
  std::vector<std::vector<GiPrimitive>> inDegrees;
  for (const ZcDbEntity* e : symbols) inDegrees.push_back(Draw(e));
  for (int16_t units : {2, 3}) {
    ASSERT_EQ(db.setAunits(units), Zcad::eOk);
    for (size_t i = 0; i < symbols.size(); ++i) {
      std::vector<GiPrimitive> now = Draw(symbols[i]);
      ASSERT_EQ(now.size(), inDegrees[i].size());
      for (size_t k = 0; k < now.size(); ++k) ExpectPoints(now[k].points, inDegrees[i][k].points);
    }
  }
}

}  // namespace
