// The object block: the block definition's name and origin, the reference,
// its turning and moving, stretching a scope point and the release.
#include <gtest/gtest.h>

#include <cmath>

#include "host_fixture.h"
#include "objects/DrawObjectBlock.h"

namespace {

// Rotations are checked in radians, so an expected turn of 135 degrees is written as 3 * kPi / 4.
constexpr double kPi = 3.14159265358979323846;

// Each test gets a drawing with a drawing space bound to it, and a block whose geometry SetUp has
// already created.
class ObjectBlock : public HostDrawing {
 protected:
  void SetUp() override {
    HostDrawing::SetUp();
    space.SetDatabase(&db);
    // ASSERT here ends the test early, because every later call reads the geometry through
    // GetGeometry.
    ASSERT_TRUE(block.CreateGeometry());
  }
  void TearDown() override {
    // The block is released before HostDrawing's own teardown, while the drawing it was built in
    // still exists.
    block.Release();
    HostDrawing::TearDown();
  }
  // A definition of that name in the drawing.
  void AddBlock(const char* name) {
    ZcDbBlockTable* table = nullptr;
    ASSERT_EQ(db.getBlockTable(table, ZcDb::kForWrite), Zcad::eOk);
    auto* record = new ZcDbBlockTableRecord;
    record->setName(name);
    ASSERT_EQ(table->add(record), Zcad::eOk);
    record->close();
    table->close();
  }
  // A 2D polyline through computed points 1 and 2, which follow scope point 1.
  void FillPolyline() {
    DRAW_GEOMETRY::TDrawGeometryBlock* g = block.GetGeometry();
    g->AddScopePoint(ZcGePoint3d(0, 0, 0), 1, 1, 0, 0, 2);
    g->AddScopePoint(ZcGePoint3d(10, 0, 0), 2, 1, 0, 0, 5);
    g->AddPoint(ZcGePoint3d(0, 0, 0), 1, 1, 0);
    g->AddPoint(ZcGePoint3d(10, 0, 0), 2, 1, 0);
    auto* polyline = new ZcDb2dPolyline;
    DRAW_GEOMETRY::KeyTable map;
    // Each computed point's position becomes a vertex, and the vertex is registered under the
    // point's key. The key map maps 1 to 1 and 2 to 2, which ties the appended polyline to points
    // 1 and 2.
    for (DWORD key = 1; key <= 2; ++key) {
      ZcGePoint3d at;
      g->GetPoint(key, &at);
      auto* vertex = new ZcDb2dVertex(at);
      polyline->appendVertex(vertex);
      g->AddPolylineVertex(vertex, key);
      map.SetAt(key, key);
    }
    g->AppendEntity(polyline, &map);
  }
  // Definition and reference; the reference's id.
  ZcDbObjectId Place() {
    ZcDbObjectId record, reference;
    // EXPECT rather than ASSERT, because the function returns a value; a null id still reaches the
    // caller and fails the caller's own checks.
    block.CreateBlockDefinition(&record, &space);
    EXPECT_FALSE(record.isNull());
    block.InsertReference(&reference, &space, record);
    EXPECT_FALSE(reference.isNull());
    return reference;
  }
  // The vertex positions of the definition's polylines that are not erased.
  std::vector<ZcGePoint3d> DefinitionVertices() {
    std::vector<ZcGePoint3d> positions;
    ZcDbBlockTableRecord* record = nullptr;
    // The definition is opened by the object id of the geometry's block record, so the vertices
    // are read from the drawing.
    EXPECT_EQ(zcdbOpenObject(record, block.GetGeometry()->GetBlockRecord()->objectId(), ZcDb::kForRead),
              Zcad::eOk);
    for (ZcDbEntity* entity : record->entities()) {
      auto* polyline = ZcDb2dPolyline::cast(entity);
      // Erased polylines are skipped, so that only the live ones are counted, for example after a
      // stretch that puts copies in their place.
      if (polyline == nullptr || polyline->isErased()) continue;
      std::unique_ptr<ZcDbObjectIterator> it(polyline->vertexIterator());
      for (it->start(); !it->done(); it->step()) {
        ZcDb2dVertex* vertex = nullptr;
        zcdbOpenObject(vertex, it->objectId(), ZcDb::kForRead);
        positions.push_back(vertex->position());
        vertex->close();
      }
    }
    record->close();
    return positions;
  }

  GEOSPACE::TDrawingSpace space;
  TDrawObjectBlock block;
};

// With OBJ1205 and obj1205#1 already present, the name check ignores case and the counter moves on
// to #2. The fresh block, with no clash, gets the plain OBJ77, and its scope point puts the origin
// at (5, 6).
TEST_F(ObjectBlock, TheDefinitionIsNamedAfterTheTypeWithTheFirstFreeCounter) {
  block.SetObjectType(1205);
  AddBlock("OBJ1205");
  AddBlock("obj1205#1");
  ZcDbObjectId id;
  block.CreateBlockDefinition(&id, &space);
  ASSERT_FALSE(id.isNull());
  EXPECT_STREQ(block.GetGeometry()->GetBlockRecord()->name(), "OBJ1205#2");
  EXPECT_EQ(block.GetGeometry()->GetBlockRecord()->origin(), ZcGePoint3d(0, 0, 0));  // no insertion point

  TDrawObjectBlock fresh;
  ASSERT_TRUE(fresh.CreateGeometry());
  fresh.SetObjectType(77);
  fresh.GetGeometry()->AddScopePoint(ZcGePoint3d(5, 6, 0), 3, 0, 0, 0, 2);
  fresh.CreateBlockDefinition(&id, &space);
  EXPECT_STREQ(fresh.GetGeometry()->GetBlockRecord()->name(), "OBJ77");
  ExpectPoint(fresh.GetGeometry()->GetBlockRecord()->origin(), 5, 6);
  EXPECT_TRUE(fresh.Release());
}

TEST_F(ObjectBlock, TheReferenceStandsUnturnedAtTheOriginOfModelSpace) {
  ZcDbObjectId id = Place();
  ZcDbBlockReference* reference = nullptr;
  ASSERT_EQ(zcdbOpenObject(reference, id, ZcDb::kForRead), Zcad::eOk);
  EXPECT_EQ(reference->position(), ZcGePoint3d(0, 0, 0));
  EXPECT_EQ(reference->rotation(), 0.0);
  EXPECT_EQ(reference->blockTableRecord(), block.GetGeometry()->GetBlockRecord()->objectId());
  EXPECT_EQ(reference->ownerId(), db.modelSpaceId());
  reference->close();
  EXPECT_TRUE(block.Release());  // everything was closed already
}

// While the test holds model space open for write, the reference cannot be added, so its id stays
// null and the block keeps no reference.
TEST_F(ObjectBlock, AReferenceThatModelSpaceDoesNotTakeIsFreed) {
  ZcDbObjectId record;
  block.CreateBlockDefinition(&record, &space);
  ZcDbBlockTableRecord* modelSpace = nullptr;
  ASSERT_EQ(zcdbOpenObject(modelSpace, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  ZcDbObjectId reference;
  block.InsertReference(&reference, &space, record);  // model space is held open
  // Closing only after the insertion makes sure the failure comes from the model space that was
  // held open.
  modelSpace->close();
  EXPECT_TRUE(reference.isNull());
  EXPECT_EQ(block.GetReference(), nullptr);
}

// RotateTowards returns -5004 as soon as either service object is null, and the rotation stays 0.
// With both given, it returns 5100. From (10, 10), the point (4, 16) lies along (-6, 6), which is
// 135 degrees, or 3π/4.
TEST_F(ObjectBlock, TurningTowardsAPointNeedsBothServiceObjects) {
  Place();
  FxGeoBelvik redraw;
  FxAngleCalculator calculator;
  block.MoveReference(0, 10, 10, 0, 0);
  EXPECT_EQ(block.RotateTowards(0, 10, 0, 0, nullptr, &calculator), -5004);
  EXPECT_EQ(block.RotateTowards(0, 10, 0, 0, &redraw, nullptr), -5004);
  ZcDbBlockReference* reference = block.GetReference();
  // The pointer from GetReference only supplies the object id; the pointer opened here replaces
  // it.
  ASSERT_EQ(zcdbOpenObject(reference, reference->objectId(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_EQ(reference->rotation(), 0.0);
  reference->close();
  EXPECT_EQ(block.RotateTowards(0, 10, 0, 0, &redraw, &calculator), 5100);  // straight below
  EXPECT_EQ(block.RotateTowards(0, 4, 16, 0, &redraw, &calculator), 5100);
  ASSERT_EQ(zcdbOpenObject(reference, reference->objectId(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_NEAR(reference->rotation(), 3 * kPi / 4, 1e-12);
  EXPECT_TRUE(reference->isGraphicsModified());
  reference->close();
}

// Both computed points follow scope point 1, so moving it to (0, 5) shifts both vertices by (0,
// 5). Moving it again to (1, 5) shifts them by (1, 0). The translation by (100, 0, 0) then gives
// (101, 5) and (111, 5).
TEST_F(ObjectBlock, StretchingTheInsertionPointRebuildsTheDefinitionEveryTime) {
  FillPolyline();
  Place();
  FxAngleCalculator calculator;
  EXPECT_EQ(block.StretchScopePoint(1, 0, 5, 0, 1, &calculator), 5100);
  auto moved = DefinitionVertices();
  ASSERT_EQ(moved.size(), 2u);
  ExpectPoint(moved[0], 0, 5);
  ExpectPoint(moved[1], 10, 5);
  // The copies stand for the originals: a second stretch still finds them.
  EXPECT_EQ(block.StretchScopePoint(1, 1, 5, 0, 1, &calculator), 5100);
  auto again = DefinitionVertices();
  ASSERT_EQ(again.size(), 2u);
  ExpectPoint(again[0], 1, 5);
  ExpectPoint(again[1], 11, 5);
  // The vertices the points lead to are the copies' too.
  ZcGeMatrix3d shift;
  shift.setToTranslation(ZcGeVector3d(100, 0, 0));
  block.GetGeometry()->TransformBy(shift, 1);
  auto shifted = DefinitionVertices();
  ASSERT_EQ(shifted.size(), 2u);
  ExpectPoint(shifted[0], 101, 5);
  ExpectPoint(shifted[1], 111, 5);
}

// Stretching scope point 2 is refused with -5004, and vertex 2 stays at (10, 0). The reference is
// still marked for redraw.
TEST_F(ObjectBlock, AScopePointThatMayNotMoveRebuildsNothingButRedraws) {
  FillPolyline();
  Place();
  FxAngleCalculator calculator;
  EXPECT_EQ(block.StretchScopePoint(2, 50, 50, 0, 1, &calculator), -5004);
  auto kept = DefinitionVertices();
  ASSERT_EQ(kept.size(), 2u);
  ExpectPoint(kept[1], 10, 0);
  ZcDbBlockReference* reference = block.GetReference();
  ASSERT_EQ(zcdbOpenObject(reference, reference->objectId(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_TRUE(reference->isGraphicsModified());
  reference->close();
}

}  // namespace
