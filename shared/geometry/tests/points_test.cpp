/*
 * Exercises the point containers: how the points block picks a key for a new point, which point
 * fields each copy path carries, how the scope-point block keys, links and measures its points,
 * and what an empty or null source does to each block. The two blocks differ on an empty source:
 * the points block keeps its content and the scope-point block ends empty.
 */
#include <gtest/gtest.h>

#include "geometry/points.h"

using namespace GEOTYPE_DEFINITION;

TEST(GeoPointsBlock, AddPointTakesTheFirstFreeKeyFromCountPlusOne) {
  TGeoPointsBlock points;
  EXPECT_EQ(points.AddPoint(0, 0, 1, 1, 1), 1u);
  EXPECT_EQ(points.AddPoint(0, 0, 2, 2, 2), 2u);

  TGeoPointsBlock sparse;
  ASSERT_TRUE(sparse.SetPoint(7, 0, 0, 7, 7, 7));
  // Key 7 alone gives count 1, so count + 1 = 2 is free and is taken.
  EXPECT_EQ(sparse.AddPoint(0, 0, 0, 0, 0), 2u);
  // Keys 1, 2 (count 2) and 7 → count + 1 = 3 is free.
  EXPECT_EQ(sparse.AddPoint(0, 0, 0, 0, 0), 3u);

  // Keys 1 and 3: count + 1 = 3 is in use and must not be overwritten.
  TGeoPointsBlock gap;
  gap.SetPoint(1, 0, 0, 1, 0, 0);
  gap.SetPoint(3, 0, 0, 3, 0, 0);
  // Count 2 gives 3, which is in use, so the search moves on to 4 and key 3 keeps its x of 3.
  EXPECT_EQ(gap.AddPoint(0, 0, 9, 0, 0), 4u);
  EXPECT_EQ(gap.GetPoint(3)->GetX(), 3.0);
  EXPECT_EQ(gap.GetCount(), 3);
}

TEST(GeoPointsBlock, StoredPointsTakeXyzLinkAndDirectionButNotId) {
  TGeoPoint source(1, 2, 3, 4, 3);
  source.SetId(12);
  TGeoPointsBlock points;
  ASSERT_TRUE(points.SetPointCopy(5, &source));
  IGeoPoint* stored = points.GetPoint(5);
  EXPECT_EQ(stored->GetX() + stored->GetY() + stored->GetZ(), 6.0);
  EXPECT_EQ(stored->GetLink(), 4);
  EXPECT_EQ(stored->GetDirection(), 3);
  // SetPointCopy carries x, y, z, link and direction, but the stored point's id stays 0, not 12.
  EXPECT_EQ(stored->GetId(), 0);

  // SetPoint on an existing key replaces that point in place, so the count stays 1.
  ASSERT_TRUE(points.SetPoint(5, 8, 2, 0, 0, 0));
  EXPECT_EQ(points.GetCount(), 1);
  EXPECT_EQ(points.GetPoint(5)->GetDirection(), 2);

  TGeoPointsBlock copy;
  copy.SetPoint(1, 0, 0, 0, 0, 0);
  // CopyFrom replaces the target's content rather than merging: key 1 is gone and only key 5
  // remains.
  ASSERT_TRUE(copy.CopyFrom(&points));
  EXPECT_EQ(copy.GetCount(), 1);
  EXPECT_EQ(copy.GetPoint(5)->GetLink(), 8);
  EXPECT_EQ(copy.GetPoint(5)->GetDirection(), 2);
}

TEST(GeoPointsBlock, GetPointCopy) {
  TGeoPointsBlock points;
  TGeoPoint destination(9, 9, 9, 9, 6);
  destination.SetId(5);
  EXPECT_FALSE(points.GetPointCopy(1, &destination));  // empty block
  points.SetPoint(1, 3, 4, 1, 2, 3);
  EXPECT_FALSE(points.GetPointCopy(2, &destination));  // missing key
  EXPECT_EQ(destination.GetX(), 9.0);
  EXPECT_FALSE(points.GetPointCopy(1, nullptr));
  // On success only x, y, z and the link are written, so direction 6 and id 5 survive; each
  // failure above left the destination untouched, x still 9.
  ASSERT_TRUE(points.GetPointCopy(1, &destination));
  EXPECT_EQ(destination.GetX() + destination.GetY() + destination.GetZ(), 6.0);
  EXPECT_EQ(destination.GetLink(), 3);
  EXPECT_EQ(destination.GetDirection(), 6);  // left alone
  EXPECT_EQ(destination.GetId(), 5);
}

TEST(GeoPointsBlock, CopyFromEmptySourceKeepsThePoints) {
  TGeoPointsBlock points, empty;
  points.SetPoint(2, 0, 0, 1, 1, 1);
  // An empty source makes CopyFrom fail and leaves the block's points in place; copying a block
  // onto itself succeeds with nothing lost.
  EXPECT_FALSE(points.CopyFrom(&empty));
  EXPECT_EQ(points.GetCount(), 1);
  EXPECT_TRUE(points.CopyFrom(&points));
  EXPECT_EQ(points.GetCount(), 1);
}

TEST(GeoPointsBlock, WalkAndMove) {
  TGeoPointsBlock points;
  POSITION pos = points.GetStartPosition();
  DWORD key = 42;
  // The pointer is a sentinel compared only by address, never used as a point.
  IGeoPoint* point = reinterpret_cast<IGeoPoint*>(&key);
  points.GetNextAssoc(pos, key, point);  // empty: outputs unchanged
  EXPECT_EQ(key, 42u);
  EXPECT_EQ(point, reinterpret_cast<IGeoPoint*>(&key));

  points.SetPoint(9, 0, 0, 0, 0, 0);
  points.SetPoint(4, 0, 0, 0, 0, 0);
  std::vector<DWORD> keys;
  for (pos = points.GetStartPosition(); pos != points.GetEndPosition();) {
    points.GetNextAssoc(pos, key, point);
    keys.push_back(key);
  }
  // Keys come out ascending, 4 then 9, whatever the insertion order.
  EXPECT_EQ(keys, (std::vector<DWORD>{4, 9}));
  EXPECT_TRUE(points.MovePoint(9, 1, 2, 3));
  EXPECT_EQ(points.GetPoint(9)->GetZ(), 3.0);
  EXPECT_FALSE(points.MovePoint(5, 1, 2, 3));
  EXPECT_EQ(points.GetSelf(), &points);
}

TEST(ScopePoint, CopyBetweenPlainAndScopePoints) {
  TScopePoint scope;
  scope.SetXYZ(1, 2, 3);
  scope.SetLink(4);
  scope.SetDirection(5);
  scope.SetId(6);
  scope.SetInputType(1);
  scope.SetArr(7);
  scope.SetAlt(8);
  scope.SetSubsTo(9);

  TGeoPoint plain;
  ASSERT_TRUE(scope.CopyTo(&plain));
  EXPECT_EQ(plain.GetLink(), 4);
  EXPECT_EQ(plain.GetId(), 6);
  // CopyTo writes the id but not the direction, so the plain point keeps direction 0 while the
  // scope point has 5.
  EXPECT_EQ(plain.GetDirection(), 0);
  EXPECT_EQ(plain.GetY(), 2.0);
  EXPECT_FALSE(scope.CopyTo(nullptr));

  TScopePoint full;
  ASSERT_TRUE(full.CopyFrom(&scope));
  EXPECT_EQ(full.GetDirection(), 5);
  // 1 + 7 + 8 + 9 = 25: copying from a scope point carries every scope field.
  EXPECT_EQ(full.GetInputType() + full.GetArr() + full.GetAlt() + full.GetSubsTo(), 25);
  ASSERT_TRUE(full.CopyFrom(&plain));  // a plain point has no scope fields
  // Copying from a plain point resets the scope fields to 0 rather than keeping 25.
  EXPECT_EQ(full.GetInputType() + full.GetArr() + full.GetAlt() + full.GetSubsTo(), 0);
  EXPECT_FALSE(full.CopyFrom(nullptr));

  // A plain point ignores scope fields.
  plain.SetInputType(3);
  plain.SetAlt(3);
  EXPECT_EQ(plain.GetInputType() + plain.GetAlt(), 0);
}

TEST(ScopePointBlock, KeysAndLookups) {
  TScopePointBlock scope;
  EXPECT_EQ(scope.GetMinKey(), 0u);
  EXPECT_EQ(scope.GetMaxKey(), 0u);
  // The arguments are id, key, inputType, x, y, z, link, arr, alt, subsTo; no direction is passed,
  // so a stored scope point's direction is 0.
  scope.AddScopePoint(11, 9, 2, 1, 1, 1, 3, 4, 5, 6);
  scope.AddScopePoint(12, 5, 1, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(scope.GetMinKey(), 5u);
  EXPECT_EQ(scope.GetMaxKey(), 9u);
  EXPECT_EQ(scope.GetScopePointId(9), 11);
  // Lookups by a missing key answer 0 rather than failing.
  EXPECT_EQ(scope.GetScopePointId(1), 0);
  EXPECT_EQ(scope.GetInputType(5), 1);
  EXPECT_EQ(scope.GetInputType(6), 0);
  EXPECT_EQ(scope.GetScopePoint(9)->GetDirection(), 0);
  EXPECT_EQ(scope.GetScopePoint(9)->GetSubsTo(), 6);
  EXPECT_TRUE(scope.SetInputType(9, 3));
  EXPECT_FALSE(scope.SetInputType(8, 3));
  EXPECT_TRUE(scope.MoveScopePoint(5, 2, 2, 2));
  EXPECT_FALSE(scope.MoveScopePoint(4, 2, 2, 2));

  TGeoPoint destination;
  EXPECT_FALSE(scope.GetScopePointCopy(4, &destination));
  EXPECT_FALSE(scope.GetScopePointCopy(9, nullptr));
  ASSERT_TRUE(scope.GetScopePointCopy(9, &destination));
  // Unlike GetPointCopy on the points block, this copy writes the id, 11.
  EXPECT_EQ(destination.GetId(), 11);

  scope.AddScopePoint(13, 9, 0, 0, 0, 0, 0, 0, 0, 0);  // replaces
  EXPECT_EQ(scope.GetCount(), 2);
  EXPECT_EQ(scope.GetScopePointId(9), 13);
}

TEST(ScopePointBlock, LinksAddUpToTheBasePoint) {
  // AddScopePoint(id, key, inputType, x, y, z, link, ...): 4 links to 3, 3 to
  // 2, 2 to the base point; 6 and 7 link to each other; 8 to a missing 9.
  TScopePointBlock scope;
  // Each point's y is ten times its x, so a summed pair shows which points the walk visited.
  scope.AddScopePoint(0, 2, 0, 1, 10, 0, 1, 0, 0, 0);
  scope.AddScopePoint(0, 3, 0, 2, 20, 0, 2, 0, 0, 0);
  scope.AddScopePoint(0, 4, 0, 4, 40, 0, 3, 0, 0, 0);
  scope.AddScopePoint(0, 6, 0, 8, 80, 0, 7, 0, 0, 0);
  scope.AddScopePoint(0, 7, 0, 16, 160, 0, 6, 0, 0, 0);
  scope.AddScopePoint(0, 8, 0, 32, 320, 0, 9, 0, 0, 0);
  struct Case {
    DWORD link, self;
    double x, y;
  } cases[] = {
      {4, 0, 7, 70},     // the whole chain
      {3, 4, 3, 30},     // 4's place from its link
      {1, 0, 0, 0},      // the base point
      {5, 0, 0, 0},      // a missing point
      {6, 0, 24, 240},   // a cycle: each point once
      {7, 6, 16, 160},   // ends at the point whose place is found
      {8, 0, 32, 320},   // a link to a missing point ends the walk
  };
  for (const Case& c : cases) {
    double x = 0.5, y = 0.5;  // added to, not replaced
    // Link 4 adds 4 + 2 + 1 = 7 by walking 4, 3 and 2 and stopping at 1; link 6 adds 8 + 16 = 24
    // and stops when 6 comes round again; with self 6, link 7 adds only 16.
    AddScopeLinks(&scope, c.link, x, y, c.self);
    EXPECT_EQ(x, c.x + 0.5) << c.link;
    EXPECT_EQ(y, c.y + 0.5) << c.link;
  }
}

TEST(ScopePointBlock, Extents) {
  struct Case {
    std::vector<double> values;
    double span;
  } cases[] = {{{3, 10, -4}, 14}, {{2, 5}, 5}, {{-2, -6}, 6}, {{}, 0}};
  // Each span runs from min(lowest, 0) to max(highest, 0): {2, 5} gives 5 − 0 = 5, {−2, −6} gives
  // 0 − (−6) = 6, {3, 10, −4} gives 14, and no points give 0.
  for (const Case& c : cases) {
    TScopePointBlock byY, byX, byZ;
    DWORD key = 1;
    for (double v : c.values) {
      byY.AddScopePoint(0, key, 0, 0, v, 0, 0, 0, 0, 0);
      byX.AddScopePoint(0, key, 0, v, 0, 0, 0, 0, 0, 0);
      byZ.AddScopePoint(0, key++, 0, 0, 0, v, 0, 0, 0, 0);
    }
    EXPECT_EQ(byY.GetHeight(), c.span);
    EXPECT_EQ(byX.GetWidth(), c.span);
    EXPECT_EQ(byZ.GetThickness(), c.span);
    // With every x at 0 the width is 0.
    EXPECT_EQ(byY.GetWidth(), 0.0);
  }
}

TEST(ScopePointBlock, CopyFrom) {
  TScopePointBlock source, target, empty;
  source.AddScopePoint(1, 2, 1, 1, 2, 3, 4, 5, 6, 7);
  target.AddScopePoint(0, 8, 0, 0, 0, 0, 0, 0, 0, 0);
  ASSERT_TRUE(target.CopyFrom(&source));
  // The target's key 8 is dropped, not merged.
  EXPECT_EQ(target.GetCount(), 1);
  IGeoPoint* p = target.GetScopePoint(2);
  // inputType, arr, alt and subsTo all carry over: 1 + 5 + 6 + 7.
  EXPECT_EQ(p->GetInputType() + p->GetArr() + p->GetAlt() + p->GetSubsTo(), 1 + 5 + 6 + 7);
  EXPECT_TRUE(target.CopyFrom(&target));
  EXPECT_EQ(target.GetCount(), 1);

  // An empty or null source leaves the block empty.
  EXPECT_FALSE(target.CopyFrom(&empty));
  // Unlike the points block, the failed copy empties the target.
  EXPECT_TRUE(target.IsEmpty());
  source.AddScopePoint(0, 3, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_FALSE(source.CopyFrom(nullptr));
  EXPECT_TRUE(source.IsEmpty());
}
