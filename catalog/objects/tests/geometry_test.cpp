// The drawing geometry: directions, filling, the rules of links, moves that
// pass on through links (cycles included) and bringing entities up to date.
#include <gtest/gtest.h>

#include <cmath>

#include "host_fixture.h"
#include "objects/DrawGeometry.h"

namespace {

using namespace DRAW_GEOMETRY;
// Pi to double precision; every expected angle below is a multiple of it.
constexpr double kPi = 3.14159265358979323846;

// Each case is a segment from (x1,y1) to (x2,y2) with the angle DirectionAngle must give. Every
// result must also lie in [0, 2π), so (1,-1) must come back as 7π/4 rather than -π/4. Coinciding
// ends, (3,4) to (3,4), must give 0.
TEST(DirectionAngle, CoversEveryQuadrantAndTheAxesInZeroToTwoPi) {
  const struct {
    double x1, y1, x2, y2, angle;
  } cases[] = {
      {0, 0, 1, 0, 0.0},          {0, 0, 0, 5, kPi / 2},          {0, 0, -1, 0, kPi},
      {0, 0, 0, -2, 3 * kPi / 2}, {0, 0, 1, 1, kPi / 4},          {0, 0, -1, 1, 3 * kPi / 4},
      {0, 0, -1, -1, 5 * kPi / 4}, {0, 0, 1, -1, 7 * kPi / 4},    {3, 4, 3, 4, 0.0},
      {10, 10, 10, 0, 3 * kPi / 2}, {-5, 2, -8, 2 - std::sqrt(3.0) * 3, 4 * kPi / 3},
  };
  // The last case runs from (-5,2) to (-8, 2-3√3), so dx = -3 and dy = -3√3. The direction is in
  // the third quadrant at π + π/3 = 4π/3.
  for (const auto& c : cases) {
    double angle = DirectionAngle(c.x1, c.y1, c.x2, c.y2);
    // Most cases start at the origin, so the end point alone labels a failing case.
    EXPECT_NEAR(angle, c.angle, 1e-12) << c.x2 << "," << c.y2;
    EXPECT_GE(angle, 0.0);
    EXPECT_LT(angle, 2 * kPi);
  }
}

// Clear runs after every test, including those that append entities made with new and never delete
// them.
class Geometry : public ::testing::Test {
 protected:
  void SetUp() override { g.Initialize(); }
  void TearDown() override { g.Clear(); }
  TDrawGeometry g;
};

TEST_F(Geometry, ScopePointsTakeTheNextKeyAndAKeyInUseKeepsItsLocationAndType) {
  // Keys 1 to 3 are given explicitly, each of input type 1.
  for (int i = 1; i <= 3; ++i) g.AddScopePoint(ZcGePoint3d(i, 0, 0), static_cast<DWORD>(i), 0, 0, 0, 1);
  // Key 0 asks for the next key, 4, which is returned and becomes the last key; alt 11 and subs-to
  // 12 are stored with it.
  EXPECT_EQ(g.AddScopePoint(ZcGePoint3d(9, 9, 0), 0, 1, 11, 12, 2), 4u);
  EXPECT_EQ(g.GetScopeAlt(4), 11u);
  EXPECT_EQ(g.GetScopeSubsTo(4), 12u);
  EXPECT_EQ(g.GetLastScopePointKey(), 4u);

  // Key 2 is already in use. The call returns 2 and keeps location (2,0) and input type 1, but
  // link, alt and subs-to take the new values 3, 7 and 8.
  EXPECT_EQ(g.AddScopePoint(ZcGePoint3d(50, 50, 0), 2, 3, 7, 8, 5), 2u);
  ExpectPoint(g.GetScopePointLocation(2), 2, 0);
  EXPECT_EQ(g.GetInputType(2), 1u);
  EXPECT_EQ(g.GetScopeLink(2), 3u);
  EXPECT_EQ(g.GetScopeAlt(2), 7u);
  EXPECT_EQ(g.GetScopeSubsTo(2), 8u);

  // The duplicate takes the next key, 5, copies point 4's type and alt, and stands at the given
  // location.
  EXPECT_EQ(g.DuplicateScopePoint(4, ZcGePoint3d(1, 2, 3)), 5u);
  EXPECT_EQ(g.GetInputType(5), 2u);
  EXPECT_EQ(g.GetScopeAlt(5), 11u);
  ExpectPoint(g.GetScopePointLocation(5), 1, 2, 3);
  // An unknown key reads as the origin.
  ExpectPoint(g.GetScopePointLocation(77), 0, 0);
}

// SetPointLink succeeds only when both the computed point and a scope point of the target key
// exist.
TEST_F(Geometry, PointLinksNeedAScopePointOfThatKey) {
  EXPECT_FALSE(g.SetPointLink(1, 1));  // nothing yet
  g.AddScopePoint(ZcGePoint3d(), 1, 0, 0, 0, 2);
  EXPECT_FALSE(g.SetPointLink(1, 1));  // no computed point yet
  g.AddScopePoint(ZcGePoint3d(), 2, 0, 0, 0, 1);
  // The arguments are location, key, link and direction: point 1 links to scope point 2 and its
  // direction stays 0.
  g.AddPoint(ZcGePoint3d(1, 1, 0), 1, 2, 3);  // direction 3 is refused
  EXPECT_EQ(g.GetPointLink(1), 2u);
  EXPECT_EQ(g.GetPointDirection(1), 0u);
  // Neither key 0 nor key 3 names a scope point, so both links are refused and the link stays 2.
  EXPECT_FALSE(g.SetPointLink(1, 0));
  EXPECT_FALSE(g.SetPointLink(1, 3));
  EXPECT_TRUE(g.SetPointLink(1, 1));
  EXPECT_TRUE(g.SetPointDirection(1, 2));
  EXPECT_EQ(g.GetPointLink(1), 1u);
  // Without a direction the point's own location stands for it.
  g.AddPoint(ZcGePoint3d(4, 5, 0), 2, 1, 0);
  ExpectPoint(g.GetPointDirectionLocation(2), 4, 5);
}

// With no insertion point the angle is 0. Of two insertion points the smaller key, 3, is found.
// The direction point (3,0) seen from (0,0) gives 0. A second direction point at (3,3) would give
// π/4, so the unchanged 0 shows it is not the one used.
TEST_F(Geometry, TheRotationTurnsFromTheInsertionPointToTheRotationElseTheDirectionPoint) {
  EXPECT_EQ(g.GetRotationAngle(), 0.0);
  g.AddScopePoint(ZcGePoint3d(0, 0, 0), 3, 0, 0, 0, kInsertionPoint);
  g.AddScopePoint(ZcGePoint3d(9, 9, 0), 7, 0, 0, 0, kInsertionPoint);
  EXPECT_EQ(g.FindScopePointByInputType(kInsertionPoint), 3u);
  g.AddScopePoint(ZcGePoint3d(3, 0, 0), 5, 0, 0, 0, kDirectionPoint);
  EXPECT_EQ(g.GetRotationAngle(), 0.0);
  g.AddScopePoint(ZcGePoint3d(3, 3, 0), 6, 0, 0, 0, kDirectionPoint);
  EXPECT_EQ(g.GetRotationAngle(), 0.0);  // the smaller key of type 4 counts

  // These separate geometries are initialized and cleared by hand, since the fixture covers only
  // g.
  TDrawGeometry turned;
  turned.Initialize();
  turned.AddScopePoint(ZcGePoint3d(0, 0, 0), 1, 0, 0, 0, kInsertionPoint);
  turned.AddScopePoint(ZcGePoint3d(0, 5, 0), 2, 0, 0, 0, kRotationPoint);
  turned.AddScopePoint(ZcGePoint3d(3, 0, 0), 3, 0, 0, 0, kDirectionPoint);
  // The rotation point (0,5) gives π/2 although a direction point at (3,0) exists, so a rotation
  // point takes precedence.
  EXPECT_NEAR(turned.GetRotationAngle(), kPi / 2, 1e-12);
  TDrawGeometry back;
  back.Initialize();
  back.AddScopePoint(ZcGePoint3d(0, 0, 0), 1, 0, 0, 0, kInsertionPoint);
  back.AddScopePoint(ZcGePoint3d(-1, -1, 0), 2, 0, 0, 0, kRotationPoint);
  EXPECT_NEAR(back.GetRotationAngle(), 5 * kPi / 4, 1e-12);
  // Moving the rotation point onto the insertion point leaves a zero-length direction, which reads
  // as 0.
  back.MoveScopePoint(2, ZcGePoint3d(0, 0, 0), 0.0, 0, 0);
  EXPECT_EQ(back.GetRotationAngle(), 0.0);
  back.Clear();
  turned.Clear();
}

// Insertion point 1 at the origin, 2 and 3 follow it, 4 follows 3; computed
// points follow 1, 3 and 4.
void FillChain(TDrawGeometry& g) {
  g.AddScopePoint(ZcGePoint3d(0, 0, 0), 1, 1, 0, 0, kInsertionPoint);
  g.AddScopePoint(ZcGePoint3d(5, 0, 1), 2, 1, 0, 0, 1);
  g.AddScopePoint(ZcGePoint3d(0, 5, 0), 3, 1, 0, 0, 1);
  // Point 4 has the fixed type, so moving it is refused later, yet it still follows point 3.
  g.AddScopePoint(ZcGePoint3d(9, 9, 0), 4, 3, 0, 0, kFixedPoint);
  // Computed point 1 has elevation 7, which the moves below leave as it is.
  g.AddPoint(ZcGePoint3d(1, 1, 7), 1, 1, 0);
  g.AddPoint(ZcGePoint3d(2, 2, 0), 2, 3, 0);
  g.AddPoint(ZcGePoint3d(3, 3, 0), 3, 4, 0);
}

TEST_F(Geometry, MovingAScopePointCarriesEveryFollowerAlongItsChainOfLinks) {
  FillChain(g);
  // The move shifts point 1 by (10,0,2). Point 2 goes from (5,0,1) to (15,0,3), point 3 from
  // (0,5,0) to (10,5,2), and point 4, following 3, from (9,9,0) to (19,9,2). Computed points shift
  // in x and y only, so (1,1,7) becomes (11,1,7).
  EXPECT_TRUE(g.MoveScopePoint(1, ZcGePoint3d(10, 0, 2), 0.0, 0, 0));
  ExpectPoint(g.GetScopePointLocation(1), 10, 0, 2);
  ExpectPoint(g.GetScopePointLocation(2), 15, 0, 3);
  ExpectPoint(g.GetScopePointLocation(3), 10, 5, 2);
  ExpectPoint(g.GetScopePointLocation(4), 19, 9, 2);  // through 3; its own type does not stop a follower
  ZcGePoint3d p;
  ASSERT_TRUE(g.GetPoint(1, &p));
  ExpectPoint(p, 11, 1, 7);  // computed points keep their elevation
  g.GetPoint(2, &p);
  ExpectPoint(p, 12, 2);
  g.GetPoint(3, &p);
  ExpectPoint(p, 13, 3);

  // A move of a follower does not reach the point it follows.
  EXPECT_TRUE(g.MoveScopePoint(3, ZcGePoint3d(10, 6, 2), 0.0, 0, 0));
  ExpectPoint(g.GetScopePointLocation(1), 10, 0, 2);
  ExpectPoint(g.GetScopePointLocation(4), 19, 10, 2);
}

TEST_F(Geometry, RefusedMovesChangeNothing) {
  FillChain(g);
  // Point 4 has the fixed type and key 42 does not exist; both moves return false.
  EXPECT_FALSE(g.MoveScopePoint(4, ZcGePoint3d(0, 0, 0), 0.0, 0, 0));  // input type 5
  EXPECT_FALSE(g.MoveScopePoint(42, ZcGePoint3d(0, 0, 0), 0.0, 0, 0));
  // Once the geometry is locked, even a move of insertion point 1 is refused.
  g.SetLocked(true);
  EXPECT_FALSE(g.MoveScopePoint(1, ZcGePoint3d(3, 3, 3), 0.0, 0, 0));
  ExpectPoint(g.GetScopePointLocation(1), 0, 0);
  ExpectPoint(g.GetScopePointLocation(4), 9, 9);
}

// Point 1 links to 3, 2 to 1 and 3 to 2, so the links form a cycle. Moving 1 by (0,10) carries 2
// and then 3, and the walk stops when it reaches 1 again. Point 4 links to itself and can still be
// moved on its own.
TEST_F(Geometry, CyclicLinksEndAtAPointAlreadyMoved) {
  g.AddScopePoint(ZcGePoint3d(0, 0, 0), 1, 3, 0, 0, 1);
  g.AddScopePoint(ZcGePoint3d(1, 0, 0), 2, 1, 0, 0, 1);
  g.AddScopePoint(ZcGePoint3d(2, 0, 0), 3, 2, 0, 0, 1);
  g.AddScopePoint(ZcGePoint3d(3, 0, 0), 4, 4, 0, 0, 1);  // linked to itself
  // Computed point 1 follows scope point 2, which the cycle reaches once, so it shifts by (0,10)
  // only once.
  g.AddPoint(ZcGePoint3d(0, 1, 0), 1, 2, 0);
  EXPECT_TRUE(g.MoveScopePoint(1, ZcGePoint3d(0, 10, 0), 0.0, 0, 0));
  ExpectPoint(g.GetScopePointLocation(2), 1, 10);
  ExpectPoint(g.GetScopePointLocation(3), 2, 10);
  ZcGePoint3d p;
  g.GetPoint(1, &p);
  ExpectPoint(p, 0, 11);  // moved once
  EXPECT_TRUE(g.MoveScopePoint(4, ZcGePoint3d(3, 5, 0), 0.0, 0, 0));
  ExpectPoint(g.GetScopePointLocation(4), 3, 5);
}

// AddEntity stores a copy of the map, so changing the caller's entry to 6 later leaves the stored
// value at 5. A null map stores no map at all.
TEST_F(Geometry, EntitiesTakeTheNextFreeKeyAndACopyOfTheirPointMap) {
  KeyTable map;
  map.SetAt(1, 5);
  auto* first = new ZcDbLine;
  EXPECT_TRUE(g.AddEntity(first, 2, &map));
  auto* second = new ZcDbLine;
  EXPECT_TRUE(g.AppendEntity(second, nullptr));  // count + 1 = 2 is taken
  EXPECT_EQ(g.GetEntity(3), second);
  map.SetAt(1, 6);
  EXPECT_EQ(g.GetEntityPointMap(2)->GetCount(), 1);
  EXPECT_EQ((*g.GetEntityPointMap(2))[1], 5u);
  EXPECT_EQ(g.GetEntityPointMap(3), nullptr);
  // A stack object is used here because AddEntity is expected to refuse it: key 2 is taken, and
  // entity 2 stays the first line.
  ZcDbLine refused;
  EXPECT_FALSE(g.AddEntity(&refused, 2, nullptr));
  EXPECT_EQ(g.GetEntity(2), first);
  EXPECT_EQ(g.GetEntity(9), nullptr);
}

// The map sends the text's first point to key 7, which does not exist, and its second point to key
// 1 at (5,5). The location stays (1,1), and the rotation becomes the direction from (1,1) to
// (5,5), π/4.
TEST_F(Geometry, AMultilineTextFollowsItsTwoPoints) {
  g.AddScopePoint(ZcGePoint3d(), 1, 0, 0, 0, 2);
  g.AddPoint(ZcGePoint3d(5, 5, 0), 1, 1, 0);
  auto* text = new ZcDbMText;
  text->setLocation(ZcGePoint3d(1, 1, 0));
  KeyTable map;
  map.SetAt(1, 7);  // not a point of the geometry
  map.SetAt(2, 1);
  g.AppendEntity(text, &map);
  g.UpdateEntities(0);
  ExpectPoint(text->location(), 1, 1);
  EXPECT_NEAR(text->rotation(), kPi / 4, 1e-12);
  // The first text holds its own copy of the map, so reusing it here affects only the second text.
  // Its first point now comes from key 1, giving location (5,5), and its missing second point
  // leaves rotation 0.
  map.SetAt(1, 1);
  map.SetAt(2, 9);
  auto* second = new ZcDbMText;
  g.AppendEntity(second, &map);
  g.UpdateEntityByKey(2, 0);
  ExpectPoint(second->location(), 5, 5);
  EXPECT_EQ(second->rotation(), 0.0);
}

// Clear drops points, links and entities. After Initialize the same keys come back: link 4→3
// again, and the first appended entity takes key 1.
TEST_F(Geometry, ClearedGeometryFillsAgainUnderTheSameKeys) {
  FillChain(g);
  g.AppendEntity(new ZcDbLine, nullptr);
  g.Clear();
  EXPECT_TRUE(g.IsEmpty());
  EXPECT_TRUE(g.HasNoEntities());
  EXPECT_EQ(g.GetScopeLinks(), nullptr);
  g.Initialize();
  FillChain(g);
  EXPECT_EQ(g.GetScopeLink(4), 3u);
  EXPECT_TRUE(g.AppendEntity(new ZcDbLine, nullptr));
  EXPECT_NE(g.GetEntity(1), nullptr);
}

// Initialize creates the block record, and appended entities go into it. The vertex lives inside
// the polyline, so the record counts only the polyline and the circle.
TEST(BlockGeometry, ARecordThatNeverReachedTheDrawingFreesEachEntityOnce) {
  TDrawGeometryBlock g;
  g.Initialize();
  ASSERT_NE(g.GetBlockRecord(), nullptr);
  g.AddScopePoint(ZcGePoint3d(), 1, 0, 0, 0, 2);
  g.AddPoint(ZcGePoint3d(1, 1, 0), 1, 1, 0);
  auto* polyline = new ZcDb2dPolyline;
  auto* vertex = new ZcDb2dVertex(ZcGePoint3d(1, 1, 0));
  polyline->appendVertex(vertex);
  g.AddPolylineVertex(vertex, 1);
  g.AppendEntity(polyline, nullptr);
  g.AppendEntity(new ZcDbCircle, nullptr);
  EXPECT_EQ(g.GetBlockRecord()->entities().size(), 2u);
  EXPECT_FALSE(g.IsEmpty());
  g.Clear();  // the sanitizer build checks that nothing is freed twice or lost
  EXPECT_EQ(g.GetBlockRecord(), nullptr);
  EXPECT_TRUE(g.HasNoPolylineVertices());
}

// The proxy is made with new because it is deleted explicitly at the end. Appended entities take
// the model space as owner.
TEST(ProxyGeometry, EntitiesTakeTheOwnerAndPolylinesFollowTheirPoints) {
  auto* g = new TDrawGeometryProxy;
  ZcDbDatabase db;
  g->SetOwnerObjectId(db.modelSpaceId());
  g->AddScopePoint(ZcGePoint3d(), 1, 1, 0, 0, 2);
  g->AddPoint(ZcGePoint3d(1, 0, 0), 1, 1, 0);
  g->AddPoint(ZcGePoint3d(2, 0, 0), 2, 1, 0);
  auto* polyline = new ZcDb2dPolyline;
  ZcDb2dVertex* vertices[2] = {new ZcDb2dVertex, new ZcDb2dVertex};
  KeyTable map;
  for (DWORD i = 0; i < 2; ++i) {
    polyline->appendVertex(vertices[i]);
    // Polyline vertex i+1 maps to computed point i+1.
    map.SetAt(i + 1, i + 1);
  }
  ASSERT_TRUE(g->AppendEntity(polyline, &map));
  EXPECT_EQ(polyline->ownerId(), db.modelSpaceId());
  // Moving point 1 by (0,3) moves computed points 1 and 2 to (1,3) and (2,3), and the polyline's
  // vertices follow them.
  g->MoveScopePoint(1, ZcGePoint3d(0, 3, 0), 0.0, 0, 0);
  ExpectPoint(vertices[0]->position(), 1, 3);
  ExpectPoint(vertices[1]->position(), 2, 3);
  delete g;  // clears itself
}

}  // namespace
