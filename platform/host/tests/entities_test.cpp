/*
 * Exercises the host's entity layer through the HostDrawing fixture, whose members this file uses
 * as given: `db`, `Append`, `Draw` and `ExpectPoint`. Each test builds lines, arcs, polylines,
 * texts, block references, multiple inserts, hatches or dimensions. It then checks the primitives
 * recorded when the entity is drawn, together with their traits, extents, explode results,
 * measurements or formatted text. The block tests share `MakeBlock`, which stores a block "B"
 * holding a line, an attribute definition and a circle. Open objects are closed, and exploded
 * pieces are deleted, by the test that obtained them.
 */
#include <cmath>
#include <functional>
#include <limits>

#include "host_fixture.h"

namespace {

using kvx::host::GiPrimitive;
using kvx::host::GiPrimitiveKind;
using Entities = HostDrawing;
// Angles throughout are in radians; most results are compared against multiples of this with a
// 1e-12 tolerance.
constexpr double kPi = 3.141592653589793;

// Copies the primitives of one kind, keeping their drawing order so tests can index them; yields
// an empty vector when none match.
std::vector<GiPrimitive> OfKind(const std::vector<GiPrimitive>& all, GiPrimitiveKind kind) {
  std::vector<GiPrimitive> some;
  for (const GiPrimitive& p : all)
    if (p.kind == kind) some.push_back(p);
  return some;
}

TEST_F(Entities, CurvesDrawTheirPrimitivesWithTheTraitsInForce) {
  auto* line = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 5, 0));
  line->setColorIndex(1);
  line->setLinetype("Continuous");
  line->setLineWeight(ZcDb::kLnWt025);
  // The line is appended before drawing so that the drawn primitive's handle can be compared with
  // the id's handle.
  ZcDbObjectId id = Append(line);
  auto drawn = Draw(line);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].kind, GiPrimitiveKind::kPolyline);
  EXPECT_EQ(drawn[0].handle, id.handle().ascii());
  EXPECT_EQ(drawn[0].className, "ZcDbLine");
  ExpectPoint(drawn[0].points[1], 10, 5);
  EXPECT_EQ(drawn[0].traits.color.colorIndex(), 1);
  EXPECT_EQ(drawn[0].traits.layer, "0");
  EXPECT_EQ(drawn[0].traits.linetype, "Continuous");
  // The lineweight setting made with kLnWt025 is reported as the integer 25.
  EXPECT_EQ(drawn[0].traits.lineWeight, 25);

  // Going counter-clockwise from 90° to 0° passes 180° and 270°, so the sweep is 2π − π/2 = 1.5π
  // and the last point lies at angle 0: (1+2, 1) = (3, 1).
  ZcDbArc arc(ZcGePoint3d(1, 1, 0), 2.0, kPi / 2, 0.0);  // three quarters, counter-clockwise
  drawn = Draw(&arc);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].kind, GiPrimitiveKind::kArc);
  EXPECT_NEAR(drawn[0].startAngle, kPi / 2, 1e-12);
  EXPECT_NEAR(drawn[0].sweep, 1.5 * kPi, 1e-12);
  ExpectPoint(drawn[0].points[2], 3, 1);
  // The arc passes through 90°, 180° and 270° as well as 0°, so its box spans the whole circle:
  // centre ± radius gives (−1, −1) to (3, 3).
  ZcDbExtents box;
  ASSERT_EQ(arc.getGeomExtents(box), Zcad::eOk);
  ExpectPoint(box.minPoint(), -1, -1);
  ExpectPoint(box.maxPoint(), 3, 3);

  ZcDbPolyline pline;  // a straight segment, then a half circle bulging below
  pline.addVertexAt(0, ZcGePoint2d(0, 0));
  // Bulge 1 on the vertex at (10, 0) turns the next segment into a half circle. Its chord of 10
  // gives radius 5 and centre (15, 0); run counter-clockwise from 180°, its midpoint falls at
  // 270°, i.e. (15, −5).
  pline.addVertexAt(1, ZcGePoint2d(10, 0), 1.0);
  pline.addVertexAt(2, ZcGePoint2d(20, 0));
  drawn = Draw(&pline);
  // The straight segment and the bulged segment are drawn as separate primitives, in vertex order.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].kind, GiPrimitiveKind::kPolyline);
  EXPECT_EQ(drawn[1].kind, GiPrimitiveKind::kArc);
  ExpectPoint(drawn[1].center, 15, 0);
  EXPECT_NEAR(drawn[1].radius, 5, 1e-12);
  ExpectPoint(drawn[1].points[1], 15, -5);
}

TEST_F(Entities, MirroredArcKeepsItsShape) {
  // Mirrored in the plane x = 0, the first quarter becomes the second, still counter-clockwise.
  ZcDbArc flat(ZcGePoint3d(0, 0, 0), 1.0, 0.0, kPi / 2);
  ASSERT_EQ(flat.transformBy(ZcGeMatrix3d::mirroring(ZcGePlane(ZcGePoint3d(0, 0, 0), ZcGeVector3d(1, 0, 0)))),
            Zcad::eOk);
  // A mirror reverses direction, yet the normal must stay +Z: the first quarter, 0..π/2, maps onto
  // π/2..π with start and end exchanged.
  EXPECT_NEAR(flat.startAngle(), kPi / 2, 1e-12);
  EXPECT_NEAR(flat.endAngle(), kPi, 1e-12);
  EXPECT_EQ(ZcGeVector3d(flat.normal()), ZcGeVector3d::kZAxis);
  // A non-uniform scale would turn the arc into an ellipse, so the transform is refused with its
  // own status.
  EXPECT_EQ(flat.transformBy(ZcGeMatrix3d().setToScaling(ZcGeScale3d(1, 2, 1))), Zcad::eCannotScaleNonUniformly);
}

TEST_F(Entities, TextFollowsTheMetricInBothAlignmentModes) {
  // Six code points, height 3, width factor 1: 6 * 0.8 * 3 = 14.4.
  EXPECT_DOUBLE_EQ(kvx::host::TextWidth("Разрез", 3.0, 1.0), 14.4);
  // The width counts code points, not UTF-8 bytes: 3 × 0.8 × 2 × 0.5 = 2.4.
  EXPECT_DOUBLE_EQ(kvx::host::TextWidth("А-А", 2.0, 0.5), 2.4);

  ZcDbText text(ZcGePoint3d(10, 20, 0), "Разрез", ZcDbObjectId(), 3.0);
  ZcDbExtents box;
  ASSERT_EQ(text.getGeomExtents(box), Zcad::eOk);
  ExpectPoint(box.minPoint(), 10, 20);
  // The box runs from the position to the position plus (14.4 width, 3 height): (24.4, 23).
  ExpectPoint(box.maxPoint(), 24.4, 23);
  auto drawn = Draw(&text);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].kind, GiPrimitiveKind::kText);
  EXPECT_EQ(drawn[0].text, "Разрез");
  EXPECT_EQ(drawn[0].height, 3.0);

  // With width 14.4 and height 3: right alignment puts the start 14.4 left of 100, giving 85.6.
  // Center puts it 7.2 left, giving 92.8. Top drops the base line by the height to 47, and the
  // vertical middle by half the height to 48.5. Mid centres both ways, even with the base vertical
  // mode.
  struct Case {
    ZcDb::TextHorzMode horz;
    ZcDb::TextVertMode vert;
    double x, y;  // the start of the base line for the alignment point (100, 50)
  } const cases[] = {
      {ZcDb::kTextRight, ZcDb::kTextBase, 85.6, 50},   {ZcDb::kTextCenter, ZcDb::kTextTop, 92.8, 47},
      {ZcDb::kTextLeft, ZcDb::kTextVertMid, 100, 48.5}, {ZcDb::kTextMid, ZcDb::kTextBase, 92.8, 48.5},
  };
  for (const Case& c : cases) {
    text.setHorizontalMode(c.horz);
    text.setVerticalMode(c.vert);
    // The alignment point is set again after each mode change, and placement() is read back from
    // it.
    text.setAlignmentPoint(ZcGePoint3d(100, 50, 0));
    ExpectPoint(text.placement().origin, c.x, c.y);
  }
  text.setHorizontalMode(ZcDb::kTextFit);  // from the position to the alignment point, stretched
  text.setPosition(ZcGePoint3d(0, 0, 0));
  text.setAlignmentPoint(ZcGePoint3d(28.8, 0, 0));
  // The string is 14.4 wide at factor 1 but must span 28.8, so fit stretches it to factor 28.8 /
  // 14.4 = 2.
  EXPECT_DOUBLE_EQ(text.placement().widthFactor, 2.0);
  // A zero height is refused rather than stored.
  EXPECT_EQ(text.setHeight(0.0), Zcad::eInvalidInput);

  ZcDbMText note;
  note.setContents("{\\H2;Первая}\\PВторая");
  note.setLocation(ZcGePoint3d(0, 10, 0));
  note.setTextHeight(3.0);
  // text() drops the formatting group and turns the paragraph break into a newline.
  EXPECT_EQ(note.text(), "Первая\nВторая");
  drawn = Draw(&note);
  ASSERT_EQ(drawn.size(), 2u);
  // The first line's start lies a height of 3 below the location's y of 10, at 7; the second lies
  // 5 lower, at 2.
  ExpectPoint(drawn[0].points[0], 0, 7);
  ExpectPoint(drawn[1].points[0], 0, 2);
}

// Adds a helper that stores a shared test block in the fixture's database.
class BlockReferences : public HostDrawing {
 protected:
  // A block "B" with a line on layer "0" in colour by block, an attribute definition and a circle.
  ZcDbObjectId MakeBlock() {
    auto* block = new ZcDbBlockTableRecord();
    block->setName("B");
    // With the base point at (1, 0), the contents sit relative to it: the line runs 0..10 along X
    // and the circle is centred on the base point.
    block->setOrigin(ZcGePoint3d(1, 0, 0));
    auto* line = new ZcDbLine(ZcGePoint3d(1, 0, 0), ZcGePoint3d(11, 0, 0));
    // Colour index 0 is the by-block colour, so this line takes the colour of whichever reference
    // draws it.
    line->setColorIndex(0);
    block->appendZcDbEntity(line);
    auto* definition = new ZcDbAttributeDefinition();
    definition->setTag("OPNNAME");
    definition->setTextString("Шкаф");
    block->appendZcDbEntity(definition);
    auto* circle = new ZcDbCircle(ZcGePoint3d(1, 0, 0), ZcGeVector3d::kZAxis, 1.0);
    circle->setColorIndex(2);
    block->appendZcDbEntity(circle);
    ZcDbBlockTable* blocks = nullptr;
    db.getBlockTable(blocks, ZcDb::kForWrite);
    ZcDbObjectId id;
    // The table fills in the new record's id; both the record and the table must be closed
    // afterwards.
    blocks->add(id, block);
    block->close();
    blocks->close();
    return id;
  }
};

TEST_F(BlockReferences, DrawTheirBlockTransformedWithInheritedTraits) {
  ZcDbObjectId blockId = MakeBlock();
  // The layer must exist in the layer table before the reference is put on it.
  ZcDbLayerTable* layers = nullptr;
  db.getLayerTable(layers, ZcDb::kForWrite);
  auto* layer = new ZcDbLayerTableRecord();
  layer->setName("Оборудование");
  layers->add(layer);
  layer->close();
  layers->close();

  auto* reference = new ZcDbBlockReference(ZcGePoint3d(100, 0, 0), blockId);
  // Scale 2 and a 90° turn about (100, 0) map the block line (0, 0)–(10, 0) to (100, 0)–(100, 20)
  // and the circle's radius from 1 to 2.
  reference->setRotation(kPi / 2);
  reference->setScaleFactors(ZcGeScale3d(2.0));
  reference->setColorIndex(5);
  reference->setLayer("Оборудование");
  auto* attribute = new ZcDbAttribute();
  ZcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(zcdbOpenObject(block, blockId, ZcDb::kForRead), Zcad::eOk);
  ZcDbAttributeDefinition* definition = nullptr;
  // Entity 1 is the attribute definition, the second thing MakeBlock appended.
  ASSERT_EQ(zcdbOpenObject(definition, block->entities()[1]->objectId(), ZcDb::kForRead), Zcad::eOk);
  // blockTransform() reflects the rotation and scale set above, so the attribute is placed from
  // the definition only after they are set.
  attribute->setAttributeFromBlock(definition, reference->blockTransform());
  definition->close();
  block->close();
  reference->appendAttribute(attribute);
  ZcDbObjectId id = Append(reference);

  auto drawn = Draw(reference);
  ASSERT_EQ(drawn.size(), 3u);  // the line, the circle, the attribute; not the definition
  // Primitives drawn from a block's contents carry the reference's handle, not that of the block
  // entity.
  EXPECT_EQ(drawn[0].handle, id.handle().ascii());
  ExpectPoint(drawn[0].points[0], 100, 0);
  ExpectPoint(drawn[0].points[1], 100, 20);
  EXPECT_EQ(drawn[0].traits.color.colorIndex(), 5);        // by block
  EXPECT_EQ(drawn[0].traits.layer, "Оборудование");         // layer "0" takes the reference's
  EXPECT_EQ(drawn[1].kind, GiPrimitiveKind::kCircle);
  EXPECT_NEAR(drawn[1].radius, 2.0, 1e-12);
  // An explicit entity colour (2) is kept; only the by-block line takes the reference's 5.
  EXPECT_EQ(drawn[1].traits.color.colorIndex(), 2);
  EXPECT_EQ(drawn[2].text, "Шкаф");

  ZcDbBlockReference* opened = nullptr;
  ASSERT_EQ(zcdbOpenObject(opened, id, ZcDb::kForRead), Zcad::eOk);
  ZcDbObjectIterator* it = opened->attributeIterator();
  ASSERT_FALSE(it->done());
  ZcDbAttribute* read = nullptr;
  ASSERT_EQ(zcdbOpenObject(read, it->objectId(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_EQ(read->tag(), "OPNNAME");
  read->close();
  // The caller owns the attribute iterator and deletes it.
  delete it;
  ZcDbVoidPtrArray pieces;
  ASSERT_EQ(opened->explode(pieces), Zcad::eOk);
  opened->close();
  // Explode yields the transformed line and circle only: neither the attribute definition nor the
  // attribute becomes a piece.
  ASSERT_EQ(pieces.length(), 2);
  auto* piece = ZcDbLine::cast(static_cast<ZcRxObject*>(pieces[0]));
  ASSERT_NE(piece, nullptr);
  ExpectPoint(piece->endPoint(), 100, 20);
  // The pieces belong to the caller and are deleted through their entity type.
  for (void* p : pieces) delete static_cast<ZcDbEntity*>(p);
}

// A multiple insert explodes into every copy, row by row: the copies stand
// at the column spacing along the reference's rotated X axis and at the row
// spacing along its rotated Y axis (spacings are not scaled).
TEST_F(BlockReferences, AMultipleInsertExplodesIntoEveryCopy) {
  ZcDbObjectId blockId = MakeBlock();
  for (double degrees : {30.0, 200.0}) {
    SCOPED_TRACE(degrees);
    // Two rotations, 30° and 200°, put the cosine and sine in different sign combinations.
    const double angle = degrees * kPi / 180, c = std::cos(angle), s = std::sin(angle);
    auto* multiple = new ZcDbMInsertBlock();
    ASSERT_EQ(multiple->setBlockTableRecord(blockId), Zcad::eOk);
    multiple->setPosition(ZcGePoint3d(100, 50, 0));
    multiple->setRotation(angle);
    multiple->setScaleFactors(ZcGeScale3d(2.0));
    multiple->setColumns(3);
    multiple->setRows(2);
    multiple->setColumnSpacing(15);
    // A negative row spacing puts the second row below the first along the rotated Y axis.
    multiple->setRowSpacing(-40);
    ZcDbObjectId id = Append(multiple);
    ZcDbMInsertBlock* opened = nullptr;
    ASSERT_EQ(zcdbOpenObject(opened, id, ZcDb::kForRead), Zcad::eOk);
    ZcDbVoidPtrArray pieces;
    ASSERT_EQ(opened->explode(pieces), Zcad::eOk);
    opened->close();
    ASSERT_EQ(pieces.length(), 12);  // the line and the circle of each of 2 rows of 3
    for (int row = 0; row < 2; ++row) {
      for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(std::to_string(row) + " " + std::to_string(column));
        const double x = 15.0 * column, y = -40.0 * row;
        // Rotates the unscaled offset (x, y) by the angle. For example, at 30° column 1 of row 0
        // gives (100 + 15c, 50 + 15s).
        const ZcGePoint3d base(100 + x * c - y * s, 50 + x * s + y * c, 0);
        // Each copy contributes two pieces in row-major order; for example, row 1, column 2 starts
        // at 2 × (3 + 2) = 10.
        const int at = 2 * (3 * row + column);
        auto* line = ZcDbLine::cast(static_cast<ZcRxObject*>(pieces[at]));
        auto* circle = ZcDbCircle::cast(static_cast<ZcRxObject*>(pieces[at + 1]));
        ASSERT_NE(line, nullptr);
        ASSERT_NE(circle, nullptr);
        ExpectPoint(line->startPoint(), base.x, base.y);
        // The block line of length 10, scaled by 2, runs 20 along the rotated X axis from each
        // copy's base.
        ExpectPoint(line->endPoint(), base.x + 20 * c, base.y + 20 * s);
        ExpectPoint(circle->center(), base.x, base.y);
        EXPECT_NEAR(circle->radius(), 2.0, 1e-12);
      }
    }
    for (void* p : pieces) delete static_cast<ZcDbEntity*>(p);
  }
}

TEST_F(BlockReferences, ABlockThatHoldsItselfStopsDrawing) {
  ZcDbObjectId blockId = MakeBlock();
  ZcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(zcdbOpenObject(block, blockId, ZcDb::kForWrite), Zcad::eOk);
  auto* self = new ZcDbBlockReference(ZcGePoint3d(0, 0, 0), blockId);
  // The block now contains a reference to itself, so drawing it would recurse without end unless a
  // bound stops it.
  ASSERT_EQ(block->appendZcDbEntity(self), Zcad::eOk);
  self->close();
  block->close();
  // A reference that is never appended can still be drawn directly by a recorder.
  ZcDbBlockReference reference(ZcGePoint3d(0, 0, 0), blockId);
  kvx::host::GiRecorder recorder;
  recorder.drawEntity(&reference);
  // A line and a circle at every level down to the bound; the picture is a part only.
  EXPECT_EQ(recorder.primitives().size(), 2u * kvx::host::DrawBudget::kMaxNesting);
  EXPECT_TRUE(recorder.budgetExceeded());
}

TEST_F(Entities, HatchesDrawBoundaryAndKnownPatternsInside) {
  // Builds a closed 20 × 10 rectangle as a polyline loop with no bulges.
  auto square = [](ZcDbHatch& hatch) {
    ZcGePoint2dArray points;
    for (auto p : {ZcGePoint2d(0, 0), ZcGePoint2d(20, 0), ZcGePoint2d(20, 10), ZcGePoint2d(0, 10)}) points.append(p);
    return hatch.appendLoop(ZcDbHatch::kPolyline, points, ZcGeDoubleArray());
  };
  for (const char* name : {"SPBDBH", "SPBDLINE", "SPBDGRND", "SPBDINSL", "ANSI31"}) {
    ZcDbHatch hatch;
    EXPECT_EQ(hatch.setPattern(ZcDbHatch::kCustomDefined, name), Zcad::eOk) << name;
    ASSERT_EQ(square(hatch), Zcad::eOk);
    auto drawn = Draw(&hatch);
    ASSERT_GT(drawn.size(), 3u) << name;
    // Four corners plus the repeated first point close the boundary.
    EXPECT_EQ(drawn[0].points.size(), 5u) << name;  // the closed boundary first
    // Every pattern primitive after the boundary must lie inside the rectangle, allowing 1e-9 for
    // rounding.
    for (size_t i = 1; i < drawn.size(); ++i)
      for (const ZcGePoint3d& p : drawn[i].points) {
        EXPECT_GE(p.x, -1e-9) << name;
        EXPECT_LE(p.x, 20 + 1e-9) << name;
        EXPECT_GE(p.y, -1e-9) << name;
        EXPECT_LE(p.y, 10 + 1e-9) << name;
      }
  }
  ZcDbHatch solid;
  solid.setPattern(ZcDbHatch::kPreDefined, "SOLID");
  square(solid);
  auto drawn = Draw(&solid);
  ASSERT_EQ(drawn.size(), 2u);
  // A solid fill draws the boundary and then one filled polygon.
  EXPECT_EQ(drawn[1].kind, GiPrimitiveKind::kPolygon);
  EXPECT_EQ(drawn[1].traits.fillType, kZcGiFillAlways);

  ZcDbHatch unknown, dense;
  // An unknown name is refused, yet the hatch still draws its boundary.
  EXPECT_EQ(unknown.setPattern(ZcDbHatch::kCustomDefined, "NO_SUCH"), Zcad::eUnknownHatchPattern);
  dense.setPattern(ZcDbHatch::kCustomDefined, "SPBDBH");
  // At this scale the pattern lines would be far too dense, so only the boundary is expected.
  dense.setPatternScale(1e-6);
  for (ZcDbHatch* h : {&unknown, &dense}) {
    square(*h);
    EXPECT_EQ(Draw(h).size(), 1u);  // the boundary only
  }
  // Far from the origin a dash is too short to move a coordinate: drawing still ends.
  ZcDbHatch far;
  far.setPattern(ZcDbHatch::kCustomDefined, "SPBDGRND");
  ZcGePoint2dArray farPoints;
  // Near 1e17 adjacent doubles are 16 apart, so short dash steps leave a coordinate unchanged; the
  // loop must still terminate.
  for (auto p : {ZcGePoint2d(1e17, 1e17), ZcGePoint2d(1e17 + 64, 1e17), ZcGePoint2d(1e17, 1e17 + 64)}) farPoints.append(p);
  ASSERT_EQ(far.appendLoop(ZcDbHatch::kDefault, farPoints, ZcGeDoubleArray()), Zcad::eOk);
  EXPECT_GE(Draw(&far).size(), 1u);

  ZcGePoint2dArray one;
  one.append(ZcGePoint2d(0, 0));
  // A loop of a single point is refused.
  EXPECT_EQ(unknown.appendLoop(0, one, ZcGeDoubleArray()), Zcad::eInvalidInput);
}

TEST_F(Entities, DimensionsDrawLinesArrowsAndTheMeasuredText) {
  ZcDbAlignedDimension aligned(ZcGePoint3d(0, 0, 0), ZcGePoint3d(6000, 0, 0), ZcGePoint3d(0, -800, 0));
  // The text height of 250 is expected at scale 100, i.e. a style text height of 2.5 times the
  // scale.
  aligned.setDimscale(100.0);
  auto drawn = Draw(&aligned);
  auto texts = OfKind(drawn, GiPrimitiveKind::kText);
  auto arrows = OfKind(drawn, GiPrimitiveKind::kPolygon);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "6000");
  EXPECT_EQ(texts[0].height, 250.0);
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0].traits.fillType, kZcGiFillAlways);
  // The first arrow's first point is at the dimension line's start, (0, −800).
  ExpectPoint(arrows[0].points[0], 0, -800);
  EXPECT_EQ(OfKind(drawn, GiPrimitiveKind::kPolyline).size(), 3u);  // two extension lines and the dimension line

  // Rotated 90°, the dimension measures along Y: from y 0 to 40 gives 40.
  ZcDbRotatedDimension rotated(kPi / 2, ZcGePoint3d(0, 0, 0), ZcGePoint3d(30, 40, 0), ZcGePoint3d(-10, 0, 0));
  double value = 0;
  rotated.measurement(value);
  EXPECT_NEAR(value, 40.0, 1e-12);
  // "<>" in the text override is replaced by the formatted measurement.
  rotated.setDimensionText("<> мм");
  EXPECT_EQ(rotated.formattedText(), "40 мм");
  // The linear factor of geometry drawn at 1 : 2.5 shows the length it
  // stands for; the measurement stays the drawing's, and a factor not above
  // 0 is refused.
  EXPECT_EQ(rotated.setDimlfac(2.5), Zcad::eOk);
  EXPECT_EQ(rotated.formattedText(), "100 мм");
  rotated.measurement(value);
  EXPECT_NEAR(value, 40.0, 1e-12);
  // Zero, negative and infinite factors are each refused and the stored 2.5 is kept; a clone keeps
  // it too.
  for (double refused : {0.0, -2.5, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(rotated.setDimlfac(refused), Zcad::eInvalidInput) << refused;
  EXPECT_EQ(rotated.dimlfac(), 2.5);
  ZcDbRotatedDimension* copy = ZcDbRotatedDimension::cast(rotated.clone());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->formattedText(), "100 мм");
  delete copy;

  ZcDb3PointAngularDimension angular;
  angular.setCenterPoint(ZcGePoint3d(0, 0, 0));
  angular.setXLine1Point(ZcGePoint3d(10, 0, 0));
  angular.setXLine2Point(ZcGePoint3d(0, 10, 0));
  // The lines are 90° apart; an arc point in the opposite region selects the other side, 270°, and
  // the linear factor does not touch angles.
  angular.setArcPoint(ZcGePoint3d(-5, -5, 0));  // the other side: three quarters
  angular.setDimlfac(2.5);                         // angles are shown as measured
  EXPECT_EQ(angular.formattedText(), "270°");
  angular.setArcPoint(ZcGePoint3d(5, 5, 0));
  drawn = Draw(&angular);
  auto arcs = OfKind(drawn, GiPrimitiveKind::kArc);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(arcs[0].sweep, kPi / 2, 1e-12);
  EXPECT_EQ(OfKind(drawn, GiPrimitiveKind::kText)[0].text, "90°");
}

// A dimension's text in the number format of its style's values: a length
// times the factor (one of 0 or below as 1), rounded, in its decimals, its
// zeros left out or not, its separator, inside its suffix; an angle in its
// own decimals (-1: the length's) and zeros. Sizes are the style's times the
// scale (one of 0 or below as 1; the gap without its sign).
TEST_F(Entities, DimensionsShowTheirMeasurementInTheirStylesFormat) {
  // Expected results: two decimals by default; dimzin 0 keeps trailing zeros; 12 drops the leading
  // and trailing zero; 4 drops the leading one only; dimrnd 0.25 rounds 1.3 to 1.25; a separator
  // or factor of 0 or below falls back to "." or 1; a dimpost without "<>" is appended as a
  // suffix.
  const struct {
    double length;  // 0: the angle of 0.5 degrees
    std::function<void(kvx::host::DimensionValues&)> set;
    const char* text;
  } cases[] = {
      {1234.5678, [](auto&) {}, "1234.57"},
      {1200.5, [](auto& v) { v.dimdec = 3; }, "1200.5"},
      {1200.5, [](auto& v) { v.dimdec = 3, v.dimzin = 0; }, "1200.500"},
      {0.5, [](auto& v) { v.dimzin = 12; }, ".5"},
      {0.5, [](auto& v) { v.dimzin = 4; }, ".50"},
      {1234.5678, [](auto& v) { v.dimdec = 0; }, "1235"},
      {1234.5678, [](auto& v) { v.dimdsep = ','; }, "1234,57"},
      {1234.5678, [](auto& v) { v.dimdsep = 0; }, "1234.57"},
      {1.3, [](auto& v) { v.dimrnd = 0.25, v.dimzin = 0; }, "1.25"},
      {1234.5678, [](auto& v) { v.dimlfac = 2; }, "2469.14"},
      {1234.5678, [](auto& v) { v.dimlfac = -2; }, "1234.57"},
      {1234.5678, [](auto& v) { v.dimpost = "<> мм"; }, "1234.57 мм"},
      {1234.5678, [](auto& v) { v.dimpost = "мм"; }, "1234.57мм"},
      {1234.5678, [](auto& v) { v.dimpost = "≈<>"; }, "≈1234.57"},
      {0, [](auto&) {}, "0.5°"},
      {0, [](auto& v) { v.dimazin = 3; }, ".5°"},
      {0, [](auto& v) { v.dimadec = 3, v.dimazin = 0; }, "0.500°"},
      {0, [](auto& v) { v.dimadec = -1, v.dimdec = 1, v.dimazin = 0, v.dimlfac = 2; }, "0.5°"},
  };
  for (const auto& c : cases) {
    kvx::host::DimensionValues values;
    c.set(values);
    ZcDbRotatedDimension linear(0.0, ZcGePoint3d(0, 0, 0), ZcGePoint3d(c.length, 0, 0), ZcGePoint3d(0, -100, 0));
    ZcDb3PointAngularDimension angular;
    angular.setCenterPoint(ZcGePoint3d(0, 0, 0));
    angular.setXLine1Point(ZcGePoint3d(10, 0, 0));
    // The second line lies at π/360 rad, i.e. 0.5°, from the first.
    angular.setXLine2Point(ZcGePoint3d(10 * std::cos(kPi / 360), 10 * std::sin(kPi / 360), 0));
    // The arc point sits just above the first line, inside the 0.5° opening, so the small angle is
    // measured rather than 359.5°.
    angular.setArcPoint(ZcGePoint3d(20, 0.01, 0));
    // A zero length selects the angular dimension for the case.
    ZcDbDimension& dimension = c.length != 0 ? static_cast<ZcDbDimension&>(linear) : angular;
    ASSERT_EQ(dimension.setStyleValues(values), Zcad::eOk);
    EXPECT_EQ(dimension.formattedText(), c.text) << c.text;
  }

  ZcDbAlignedDimension aligned(ZcGePoint3d(0, 0, 0), ZcGePoint3d(6000, 0, 0), ZcGePoint3d(0, -800, 0));
  kvx::host::DimensionValues values;
  // Scale −3 counts as 1, so the height stays 3.5, and the gap −2 is used as 2: the text base line
  // at −800 + 2.
  values.dimscale = -3;
  values.dimtxt = 3.5;
  values.dimgap = -2;
  ASSERT_EQ(aligned.setStyleValues(values), Zcad::eOk);
  auto texts = OfKind(Draw(&aligned), GiPrimitiveKind::kText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].height, 3.5);
  EXPECT_EQ(texts[0].points[0].y, -800 + 2.0);
  values.dimscale = std::numeric_limits<double>::infinity();
  // An infinite scale is refused and the earlier values, including the −3, stay stored.
  EXPECT_EQ(aligned.setStyleValues(values), Zcad::eInvalidInput);
  EXPECT_EQ(aligned.styleValues().dimscale, -3);
}

// An arc point on one of the extension lines lies on both sides of the angle:
// the dimension then measures the smaller one, whatever rounding says about
// the side. The points are built as a polar axis grid builds its chain
// dimensions, at a centre away from the origin.
TEST_F(Entities, AngularDimensionWithItsArcPointOnAnExtensionLineMeasuresTheSmallerAngle) {
  // Centres far from the origin make the on-line test depend on rounded coordinates.
  for (double cx : {0.0, 6000.0, -123456.7}) {
    for (int step = 0; step < 24; ++step) {
      for (bool onFirst : {true, false}) {
        // 24 steps of 15° from 180° bring every ray direction around the circle; the two lines are
        // always 30° apart.
        const double ray = kPi - step * (15.0 * kPi / 180.0), delta = 30.0 * kPi / 180.0;
        const ZcGePoint3d c(cx, 0.0, 0.0);
        auto at = [&](double r, double a) { return ZcGePoint3d(c.x + r * std::cos(a), c.y + r * std::sin(a), 0.0); };
        ZcDb3PointAngularDimension angular;
        angular.setCenterPoint(c);
        angular.setXLine1Point(at(90.0, ray));
        angular.setXLine2Point(at(90.0, ray + delta));
        // The arc point lies exactly on one extension line at radius 98, so either side could be
        // chosen; the expected value is the 30° side.
        angular.setArcPoint(at(98.0, onFirst ? ray : ray + delta));
        double value = 0.0;
        angular.measurement(value);
        EXPECT_NEAR(value, delta, 1e-9) << cx << " " << step << " " << onFirst;
      }
    }
  }
  // Off the lines the arc point still chooses the side.
  ZcDb3PointAngularDimension angular;
  angular.setCenterPoint(ZcGePoint3d(6000, 0, 0));
  angular.setXLine1Point(ZcGePoint3d(6010, 0, 0));
  angular.setXLine2Point(ZcGePoint3d(6000, 10, 0));
  // Just below the first line, the arc point lies outside the 90° opening, so the 270° side is
  // measured.
  angular.setArcPoint(ZcGePoint3d(6010, -1e-6, 0));
  EXPECT_EQ(angular.formattedText(), "270°");
}

}  // namespace
