// The coordinate axis grid: its drawing in both variants, its explosion into
// plain entities, grips, snaps, transformation and filing.
#include <cmath>
#include <limits>

#include "grid_of_axes.h"
#include "symbol_checks.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/MirtolClient.h"

namespace {

using namespace kvx::symtest;
using namespace VIDU_CODES;
constexpr double kPi = MirtolClient::kPi;

void SetAxes(KvxSymAxis::NameMap& names, KvxSymAxis::SpacingMap& spacings,
             const std::vector<std::pair<const char*, double>>& axes) {
  names.clear();
  spacings.clear();
  DWORD key = 0;
  for (const auto& axis : axes) {
    names[key] = axis.first;
    spacings[key++] = axis.second;
  }
}

class AxisTest : public SymbolDrawing {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    KvxSymAxis::rxInit();
  }

  // An orthogonal grid: letter axes 0, 6000, 12000 with bubbles on the
  // left, digit axes 0 and 4000 with bubbles below, a chain row and an
  // overall dimension.
  static KvxSymAxis Orthogonal() {
    KvxSymAxis g;
    g.SetType(801);
    g.SetScale(1);
    g.SetSymDiametr(10);
    g.SetSymShift(2);
    g.SetOlSize(5);
    g.SetDimRow(1);
    g.SetDimTotal(1);
    g.DimOffset = 8;
    g.DimSpacing = 6;
    SetAxes(g.RecsAx, g.SpacingsAx, {{"А", 0}, {"Б", 6000}, {"В", 6000}});
    SetAxes(g.RecsNx, g.SpacingsNx, {{"1", 0}, {"2", 4000}});
    g.SetAxlong(12000);
    g.SetNxlong(4000);
    g.SetAxPos(kAbLeft);
    g.SetNxPos(kNmDown);
    g.GetBasePoints()[1] = ZcGePoint3d(0, 0, 0);
    return g;
  }

  // A polar grid: arcs of radius 1000 and 2000 over 90°, rays at 180°, 150° and 90°.
  static KvxSymAxis Polar(ABAXISPOS axPos) {
    KvxSymAxis g;
    g.SetType(802);
    g.SetScale(1);
    g.SetSymDiametr(10);
    g.SetSymShift(2);
    g.SetOlSize(5);
    g.DimOffset = 8;
    g.DimSpacing = 6;
    SetAxes(g.RecsAx, g.SpacingsAx, {{"А", 1000}, {"Б", 1000}});
    SetAxes(g.RecsNx, g.SpacingsNx, {{"1", 0}, {"2", 30}, {"3", 60}});
    g.SetAxlong(2000);
    g.SetNxlong(90);
    g.SetAxPos(axPos);
    g.SetNxPos(kNmShow);
    g.GetBasePoints()[1] = ZcGePoint3d(0, 0, 0);
    return g;
  }

  void AddAxisLinetype() {
    ZcDbLinetypeTable* linetypes = nullptr;
    ASSERT_EQ(db.getLinetypeTable(linetypes, ZcDb::kForWrite), Zcad::eOk);
    auto* axis = new ZcDbLinetypeTableRecord();
    axis->setName("OSEVAYA");
    ASSERT_EQ(linetypes->add(axis), Zcad::eOk);
    axis->close();
    linetypes->close();
  }

  // The entities in model space that are not erased.
  std::vector<ZcDbEntity*> ModelSpace() {
    ZcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    std::vector<ZcDbEntity*> out;
    for (ZcDbEntity* e : space->entities())
      if (!e->isErased()) out.push_back(e);
    space->close();
    return out;
  }
  // An entity of the drawing, open for read while the test looks at it.
  template <class T>
  struct Reading {
    explicit Reading(T* entity) : e(entity) {
      ZcDbObject* opened = nullptr;
      EXPECT_EQ(zcdbOpenObject(opened, entity->objectId(), ZcDb::kForRead), Zcad::eOk);
    }
    ~Reading() { e->close(); }
    T* operator->() const { return e; }
    T* e;
  };
  template <class T>
  static std::vector<T*> Only(const std::vector<ZcDbEntity*>& entities) {
    std::vector<T*> out;
    for (ZcDbEntity* e : entities)
      if (T::cast(e) != nullptr) out.push_back(T::cast(e));
    return out;
  }
};

// ---------------------------------------------------------------- drawing

TEST_F(AxisTest, OrthogonalGridAxesBubblesAndDimensions) {
  KvxSymAxis g = Orthogonal();
  std::vector<GiPrimitive> prims = Draw(&g);
  for (double v : {0.0, 6000.0, 12000.0}) {
    SCOPED_TRACE(v);
    const GiPrimitive* axis = FindLine(prims, {-16, v, 0}, {4005, v, 0});
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->traits.linetypeScale, 1.0);
    const GiPrimitive* bubble = FindCircle(prims, {-21, v, 0});
    ASSERT_NE(bubble, nullptr);
    EXPECT_EQ(bubble->radius, 5.0);
    EXPECT_EQ(bubble->traits.linetype, "Continuous");
    EXPECT_EQ(bubble->traits.fillType, kZcGiFillNever);
  }
  for (double u : {0.0, 4000.0}) {
    EXPECT_NE(FindLine(prims, {u, -16, 0}, {u, 12005, 0}), nullptr) << u;
    EXPECT_NE(FindCircle(prims, {u, -21, 0}), nullptr) << u;
  }
  // Dimension lines: the chain rows 8 from the grid, the overall ones 14.
  EXPECT_NE(FindLine(prims, {-8, 0, 0}, {-8, 6000, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {-8, 6000, 0}, {-8, 12000, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {-14, 0, 0}, {-14, 12000, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {0, -8, 0}, {4000, -8, 0}), nullptr);
  EXPECT_NE(FindLine(prims, {0, -14, 0}, {4000, -14, 0}), nullptr);
  EXPECT_EQ(CountTexts(prims, "6000"), 2);
  EXPECT_EQ(CountTexts(prims, "12000"), 1);
  EXPECT_EQ(CountTexts(prims, "4000"), 2);
  // Bubble texts are 3 high and centred on their circle.
  for (const GiPrimitive& p : OfKind(prims, GiPrimitiveKind::kText)) {
    if (p.text != "Б") continue;
    EXPECT_EQ(p.height, 3.0);
    ExpectPoint(p.points[0], -21 - 1.2, 6000 - 1.5);
  }
}

// Bubble positions of both families; scale 2, no dimensions: axis lines
// overshoot by 10 and reach 14 to a bubble, whose centre lies 10 further.
TEST_F(AxisTest, OrthogonalBubblePositions) {
  struct Case {
    ABAXISPOS ax;
    NMAXISPOS nx;
    double letterFrom, letterTo;
    std::vector<double> letterBubbles;
    double digitFrom, digitTo;
    std::vector<double> digitBubbles;
  } cases[] = {
      {kAbLeft, kNmDown, -14, 4010, {-24}, -14, 6010, {-24}},
      {kAbRight, kNmUp, -10, 4014, {4024}, -10, 6014, {6024}},
      {kAbBoth, kNmBoth, -14, 4014, {-24, 4024}, -14, 6014, {-24, 6024}},
      {kAbHide, kNmHide, -10, 4010, {}, -10, 6010, {}},
      {kAbStart, kNmShow, -10, 4010, {}, -10, 6010, {}},  // polar positions draw plain lines here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ax << "/" << c.nx);
    KvxSymAxis g = Orthogonal();
    g.SetScale(2);
    g.SetDimRow(0);
    g.SetDimTotal(0);
    SetAxes(g.RecsAx, g.SpacingsAx, {{"А", 0}});
    SetAxes(g.RecsNx, g.SpacingsNx, {{"1", 0}});
    g.SetAxlong(6000);
    g.SetAxPos(c.ax);
    g.SetNxPos(c.nx);
    std::vector<GiPrimitive> prims = Draw(&g);
    const GiPrimitive* letter = FindLine(prims, {c.letterFrom, 0, 0}, {c.letterTo, 0, 0});
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->traits.linetypeScale, 2.0);
    EXPECT_NE(FindLine(prims, {0, c.digitFrom, 0}, {0, c.digitTo, 0}), nullptr);
    EXPECT_EQ(OfKind(prims, GiPrimitiveKind::kCircle).size(), c.letterBubbles.size() + c.digitBubbles.size());
    for (double u : c.letterBubbles) EXPECT_NE(FindCircle(prims, {u, 0, 0}), nullptr) << u;
    for (double v : c.digitBubbles) EXPECT_NE(FindCircle(prims, {0, v, 0}), nullptr) << v;
  }
}

TEST_F(AxisTest, TurnedGridKeepsItsBubbleTextsLevel) {
  KvxSymAxis g = Orthogonal();
  g.SetAngle(90);
  std::vector<GiPrimitive> prims = Draw(&g);
  EXPECT_NE(FindLine(prims, {-6000, -16, 0}, {-6000, 4005, 0}, 1e-6), nullptr);
  EXPECT_NE(FindCircle(prims, {-6000, -21, 0}), nullptr);
  for (const GiPrimitive& p : OfKind(prims, GiPrimitiveKind::kText))
    if (p.text == "Б") ExpectPoint(ZcGePoint3d(p.direction.x, p.direction.y, p.direction.z), 1, 0);
}

TEST_F(AxisTest, PolarGridArcsRaysAndTicks) {
  KvxSymAxis g = Polar(kAbStart);
  std::vector<GiPrimitive> prims = Draw(&g);
  std::vector<GiPrimitive> arcs = OfKind(prims, GiPrimitiveKind::kArc);
  std::vector<GiPrimitive> own;  // the grid's arcs, not the dimensions'
  for (const GiPrimitive& a : arcs)
    if (a.center == ZcGePoint3d::kOrigin && (a.radius == 1000 || a.radius == 2000)) own.push_back(a);
  ASSERT_EQ(own.size(), 2u);
  for (const GiPrimitive& a : own) {
    EXPECT_NEAR(a.startAngle, kPi / 2, 1e-9);
    EXPECT_NEAR(a.sweep, kPi / 2, 1e-9);
  }
  // Rays reach 2000 + shift 2 + overshoot 5, with their bubbles 5 further.
  for (double deg : {180.0, 150.0, 90.0}) {
    SCOPED_TRACE(deg);
    double c = std::cos(deg * kPi / 180), s = std::sin(deg * kPi / 180);
    EXPECT_NE(FindLine(prims, {0, 0, 0}, {2007 * c, 2007 * s, 0}, 1e-6), nullptr);
    EXPECT_NE(FindCircle(prims, {2012 * c, 2012 * s, 0}, 1e-6), nullptr);
  }
  // Ticks from the arcs' 180° end, down to the bubbles.
  for (double t : {1000.0, 2000.0}) {
    EXPECT_NE(FindLine(prims, {-t, 0, 0}, {-t, -7, 0}), nullptr) << t;
    EXPECT_NE(FindCircle(prims, {-t, -12, 0}), nullptr) << t;
  }

  // The other end: ticks along the tangent, away from the arc.
  KvxSymAxis end = Polar(kAbEnd);
  prims = Draw(&end);
  EXPECT_NE(FindLine(prims, {0, 2000, 0}, {7, 2000, 0}, 1e-6), nullptr);
  EXPECT_NE(FindCircle(prims, {12, 2000, 0}, 1e-6), nullptr);
  EXPECT_EQ(FindCircle(prims, {-2000, -12, 0}), nullptr);
}

TEST_F(AxisTest, PolarSecondTickTakesTheAxisLinetypeWhenTheDrawingHasIt) {
  KvxSymAxis g = Polar(kAbBoth);
  const GiPrimitive* tick = nullptr;
  std::vector<GiPrimitive> prims = Draw(&g);
  ASSERT_NE(tick = FindLine(prims, {0, 1000, 0}, {7, 1000, 0}, 1e-6), nullptr);
  EXPECT_EQ(tick->traits.linetype, "ByLayer");
  EXPECT_NE(FindCircle(prims, {12, 1000, 0}, 1e-6), nullptr);
  EXPECT_NE(FindCircle(prims, {-1000, -12, 0}, 1e-6), nullptr);

  AddAxisLinetype();
  prims = Draw(&g);
  ASSERT_NE(tick = FindLine(prims, {0, 1000, 0}, {7, 1000, 0}, 1e-6), nullptr);
  EXPECT_EQ(tick->traits.linetype, "OSEVAYA");
  EXPECT_EQ(FindLine(prims, {-1000, 0, 0}, {-1000, -7, 0})->traits.linetype, "ByLayer");
}

TEST_F(AxisTest, PolarOverallLetterDimensionOnlyWithBubbles) {
  KvxSymAxis g = Polar(kAbStart);
  g.SetDimTotal(1);
  // Overall: from the origin to the outermost arc, 8 below the grid.
  EXPECT_NE(FindLine(Draw(&g), {0, -8, 0}, {-2000, -8, 0}, 1e-6), nullptr);
  g.SetAxPos(kAbHide);
  std::vector<GiPrimitive> prims = Draw(&g);
  EXPECT_EQ(FindLine(prims, {0, -8, 0}, {-2000, -8, 0}, 1e-6), nullptr);
  EXPECT_EQ(CountTexts(prims, "2000"), 0);
  EXPECT_EQ(CountTexts(prims, "90°"), 1);  // the overall digit dimension stays
}

// Each chain dimension of the digit axes has its arc point on its first
// extension line: away from the origin it still measures its own step.
TEST_F(AxisTest, PolarChainDimensionsMeasureTheirStepsAwayFromTheOrigin) {
  KvxSymAxis g = Polar(kAbStart);
  SetAxes(g.RecsAx, g.SpacingsAx, {{"А", 40}, {"Б", 25}, {"В", 25}});
  SetAxes(g.RecsNx, g.SpacingsNx, {{"1", 0}, {"2", 30}, {"3", 30}, {"4", 30}});
  g.SetAxlong(90);
  g.SetNxlong(90);
  g.SetDimRow(1);
  g.GetBasePoints()[1] = ZcGePoint3d(6000, 0, 0);
  std::vector<GiPrimitive> prims = Draw(&g);
  EXPECT_EQ(CountTexts(prims, "30°"), 3);
  EXPECT_EQ(CountTexts(prims, "330°"), 0);
}

TEST_F(AxisTest, GridDrawsTheSameInEveryAngleUnit) {
  KvxSymAxis g = Polar(kAbBoth);
  g.SetAngle(30);
  g.SetDimRow(1);
  std::vector<GiPrimitive> inDegrees = Draw(&g);
  for (int16_t units : {2, 3}) {
    ASSERT_EQ(db.setAunits(units), Zcad::eOk);
    std::vector<GiPrimitive> now = Draw(&g);
    ASSERT_EQ(now.size(), inDegrees.size());
    for (size_t k = 0; k < now.size(); ++k) ExpectPoints(now[k].points, inDegrees[k].points, 1e-6);
  }
}

TEST_F(AxisTest, NothingToDrawWithoutOriginOrKnownType) {
  KvxSymAxis g = Orthogonal();
  g.GetBasePoints().clear();
  EXPECT_TRUE(Draw(&g).empty());
  KvxSymAxis odd = Orthogonal();
  odd.SetType(803);
  EXPECT_TRUE(Draw(&odd).empty());
}

// A draw context that has what it needs (a pick that found the grid) stops
// the grid's drawing: the axes after it are not laid out.
TEST_F(AxisTest, GridStopsDrawingWhenTheContextAsksIt) {
  class Stopping : public kvx::host::GiRecorder {
   public:
    bool regenAbort() const override { return primitives().size() >= 5; }
  };
  KvxSymAxis* grid = GridOfAxes(1000, 2, ZcGePoint3d(0, 0, 0));
  Stopping stopping;
  stopping.drawEntity(grid);
  kvx::host::GiRecorder whole;
  whole.drawEntity(grid);
  // The axis that was being drawn is finished: its bubble and line.
  EXPECT_GE(stopping.primitives().size(), 5u);
  EXPECT_LT(stopping.primitives().size(), 10u);
  EXPECT_GT(whole.primitives().size(), 3000u);
  delete grid;
}

// ---------------------------------------------------------------- explosion

TEST_F(AxisTest, SmallGridExplodesIntoTwelveEntities) {
  KvxSymAxis g = Orthogonal();
  g.SetDimRow(0);
  g.SetDimTotal(0);
  SetAxes(g.RecsAx, g.SpacingsAx, {{"А", 0}, {"Б", 6000}});
  g.SetAxlong(6000);
  g.setColorIndex(3);
  ASSERT_EQ(g.setLinetype("Continuous"), Zcad::eOk);
  ASSERT_EQ(g.explodeWriteTo(&db), Zcad::eOk);
  std::vector<ZcDbEntity*> written = ModelSpace();
  ASSERT_EQ(written.size(), 12u);
  for (ZcDbEntity* e : written) EXPECT_EQ(e->colorIndex(), 3);
  std::vector<ZcDbLine*> lines = Only<ZcDbLine>(written);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]->linetype(), "Continuous");
  ExpectPoint(Reading<ZcDbLine>(lines[0])->startPoint(), -7, 0);
  ExpectPoint(Reading<ZcDbLine>(lines[0])->endPoint(), 4005, 0);
  EXPECT_EQ(Only<ZcDbText>(written).size(), 4u);
  std::vector<ZcDbCircle*> circles = Only<ZcDbCircle>(written);
  ASSERT_EQ(circles.size(), 4u);
  ExpectPoint(Reading<ZcDbCircle>(circles[0])->center(), -12, 0);

  // A chain dimension for each family's second axis, an overall one for each family.
  g.SetDimRow(1);
  g.SetDimTotal(1);
  ASSERT_EQ(g.explodeWriteTo(&db), Zcad::eOk);
  EXPECT_EQ(ModelSpace().size(), 12u + 16u);
  EXPECT_EQ(Only<ZcDbAlignedDimension>(ModelSpace()).size(), 4u);
}

TEST_F(AxisTest, PolarGridExplodesIntoTheArcsItDraws) {
  KvxSymAxis g = Polar(kAbStart);
  g.SetAngle(30);
  g.SetDimRow(1);
  ASSERT_EQ(g.explodeWriteTo(&db), Zcad::eOk);
  std::vector<ZcDbEntity*> written = ModelSpace();
  std::vector<ZcDbArc*> arcs = Only<ZcDbArc>(written);
  ASSERT_EQ(arcs.size(), 2u);
  for (ZcDbArc* arc : arcs) {
    EXPECT_NEAR(arc->startAngle(), 120 * kPi / 180, 1e-9);
    EXPECT_NEAR(arc->endAngle(), 210 * kPi / 180, 1e-9);
  }
  EXPECT_EQ(Reading<ZcDbArc>(arcs[1])->radius(), 2000.0);
  // Two angular chain dimensions (the 30° and 60° steps), an aligned one per arc.
  EXPECT_EQ(Only<ZcDb3PointAngularDimension>(written).size(), 2u);
  EXPECT_EQ(Only<ZcDbAlignedDimension>(written).size(), 2u);
  // 2 ticks, 3 rays, 5 bubbles of a text and a circle.
  EXPECT_EQ(Only<ZcDbLine>(written).size(), 5u);
  EXPECT_EQ(Only<ZcDbCircle>(written).size(), 5u);
}

// With the bubbles at the arcs' other end the chain dimensions run along the
// arcs' end direction, and so does their rotation.
TEST_F(AxisTest, PolarChainDimensionsAtTheOtherEndTurnWithTheArcEnd) {
  KvxSymAxis g = Polar(kAbEnd);
  g.SetAngle(30);
  g.SetDimRow(1);
  ASSERT_EQ(g.explodeWriteTo(&db), Zcad::eOk);
  std::vector<ZcDbAlignedDimension*> chain = Only<ZcDbAlignedDimension>(ModelSpace());
  ASSERT_EQ(chain.size(), 2u);
  for (ZcDbAlignedDimension* d : chain) {
    // Arcs over 90° end at 90° + 30°.
    EXPECT_NEAR(Reading<ZcDbAlignedDimension>(d)->horizontalRotation(), 120 * kPi / 180, 1e-9);
  }
}

TEST_F(AxisTest, FailedExplosionLeavesTheDrawingAsItWas) {
  KvxSymAxis g = Orthogonal();
  // Model space held open: no entity can be written.
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_NE(g.explodeWriteTo(&db), Zcad::eOk);
  space->close();
  EXPECT_TRUE(ModelSpace().empty());

  KvxSymAxis odd = Orthogonal();
  odd.SetType(803);
  EXPECT_NE(odd.explodeWriteTo(&db), Zcad::eOk);
  odd.SetType(801);
  odd.GetBasePoints().clear();
  EXPECT_NE(odd.explodeWriteTo(&db), Zcad::eOk);
  EXPECT_TRUE(ModelSpace().empty());
  ZcDbVoidPtrArray parts;
  EXPECT_EQ(g.explode(parts), Zcad::eOk);
  EXPECT_EQ(parts.length(), 0);
}

// ---------------------------------------------------------------- grips, snaps, transformation

TEST_F(AxisTest, OneGripAndSnapAtTheOrigin) {
  KvxSymAxis g = Orthogonal();
  g.GetBasePoints()[1] = ZcGePoint3d(10, 20, 0);
  ZcGePoint3dArray points;
  ZcDbIntArray modes, ids;
  ZcGeMatrix3d m;
  for (ZcDb::OsnapMode mode : {ZcDb::kOsModeEnd, ZcDb::kOsModeMid, ZcDb::kOsModeNear, ZcDb::kOsModeCen})
    g.getOsnapPoints(mode, 0, {}, {}, m, m, points);
  ASSERT_EQ(points.length(), 3);
  g.SetOnEdit(true);
  points.removeAll();
  g.getOsnapPoints(ZcDb::kOsModeEnd, 0, {}, {}, m, m, points);
  g.getGripPoints(points);
  EXPECT_EQ(points.length(), 0);
  g.getGripPoints(points, modes, ids);
  ASSERT_EQ(points.length(), 1);
  ExpectPoint(points[0], 10, 20);

  ZcDbIntArray first;
  first.append(0);
  g.moveGripPointsAt(first, ZcGeVector3d(10, 5, 0));
  ExpectPoint(g.GetBasePoints().at(1), 20, 25);
  EXPECT_EQ(g.GetAngle(), 0.0);
}

TEST_F(AxisTest, TransformationTurnsAndStretchesTheGrid) {
  KvxSymAxis g = Orthogonal();
  g.SetAngle(30);
  g.GetBasePoints()[1] = ZcGePoint3d(100, 0, 0);
  const std::vector<GiPrimitive> before = PolylinesOf(Draw(&g), 2);

  // A move changes nothing but the origin, exactly.
  KvxSymAxis moved = g;
  ASSERT_EQ(moved.transformBy(ZcGeMatrix3d::translation({5, 5, 0})), Zcad::eOk);
  EXPECT_EQ(moved.GetAngle(), 30.0);
  EXPECT_EQ(moved.SpacingsAx.at(2), 6000.0);

  // A turn turns every line of the drawing with it.
  ZcGeMatrix3d turn = ZcGeMatrix3d::rotation(kPi / 2, ZcGeVector3d::kZAxis);
  ASSERT_EQ(g.transformBy(turn), Zcad::eOk);
  EXPECT_NEAR(g.GetAngle(), 120.0, 1e-9);
  ExpectPoint(g.GetBasePoints().at(1), 0, 100);
  std::vector<GiPrimitive> after = PolylinesOf(Draw(&g), 2);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    for (size_t k = 0; k < 2; ++k) EXPECT_TRUE(Near(after[i].points[k], turn * before[i].points[k], 1e-6)) << i;

  // A scaling stretches the spacings; symbol sizes stay.
  ASSERT_EQ(g.transformBy(ZcGeMatrix3d::scaling(2.0)), Zcad::eOk);
  EXPECT_NEAR(g.SpacingsAx.at(1), 12000.0, 1e-6);
  EXPECT_NEAR(g.SpacingsNx.at(1), 8000.0, 1e-6);
  EXPECT_EQ(g.GetScale(), 1.0);
  const ZcGePoint3d origin = g.GetBasePoints().at(1);
  const ZcGeVector3d u(std::cos(120 * kPi / 180), std::sin(120 * kPi / 180), 0);
  EXPECT_NE(FindLine(Draw(&g), origin + u * -16, origin + u * 8005, 1e-6), nullptr);

  // Polar: radii stretch, angle steps stay.
  KvxSymAxis polar = Polar(kAbStart);
  ASSERT_EQ(polar.transformBy(ZcGeMatrix3d::scaling(3.0)), Zcad::eOk);
  EXPECT_NEAR(polar.SpacingsAx.at(1), 3000.0, 1e-9);
  EXPECT_EQ(polar.SpacingsNx.at(2), 60.0);

  KvxSymAxis empty;
  EXPECT_EQ(empty.transformBy(turn), Zcad::eOk);
  EXPECT_TRUE(empty.GetBasePoints().empty());
}

// ---------------------------------------------------------------- filing

TEST_F(AxisTest, FilesNamesAndSpacingsAndReadsThemBack) {
  KvxSymAxis g = Orthogonal();
  g.SetSubty(2);
  g.SetScale(2.5);
  ExpectStableFiling(g);
  ExpectSafeReads(g, 3);  // after the version, the origin and the angle

  kvx::host::ItemFiler filer;
  g.ZcDbEntity::dwgOutFields(&filer);
  const size_t own = filer.items().size();
  filer.clear();
  g.dwgOutFields(&filer);
  std::vector<std::string> texts;
  for (size_t i = own; i < filer.items().size(); ++i)
    if (const auto& item = filer.items()[i]; item.type == kvx::host::FilerItemType::kString || item.type == kvx::host::FilerItemType::kBytes)
      texts.push_back(item.text);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "А|Б|В|");
  EXPECT_EQ(texts[1], "1|2|");
  ASSERT_EQ(texts[3].size(), 16u);
  EXPECT_EQ(static_cast<unsigned char>(texts[3][14]), 0xAFu);  // 4000.0, little-endian
  EXPECT_EQ(static_cast<unsigned char>(texts[3][15]), 0x40u);

  // Reading replaces whatever the grid held.
  KvxSymAxis read;
  SetAxes(read.RecsAx, read.SpacingsAx, {{"x", 1}, {"y", 1}, {"z", 1}, {"w", 1}});
  read.GetBasePoints()[1] = ZcGePoint3d(9, 9, 9);
  ASSERT_EQ(RoundTrip(&g, &read), Zcad::eOk);
  ASSERT_EQ(read.RecsAx.size(), 3u);
  EXPECT_EQ(read.RecsAx.at(2), "В");
  EXPECT_EQ(read.SpacingsAx.at(2), 6000.0);
  EXPECT_EQ(read.RecsNx.at(1), "2");
  ExpectPoint(read.GetBasePoints().at(1), 0, 0);
  EXPECT_EQ(read.GetNxPos(), kNmDown);
  EXPECT_EQ(read.DimSpacing, 6.0);

  // A grid without axes files an empty string and an empty block.
  KvxSymAxis bare = Orthogonal();
  bare.RecsAx.clear();
  bare.SpacingsAx.clear();
  ASSERT_EQ(RoundTrip(&bare, &read), Zcad::eOk);
  EXPECT_TRUE(read.RecsAx.empty());
  EXPECT_TRUE(read.SpacingsAx.empty());
  EXPECT_EQ(read.RecsNx.size(), 2u);
}

TEST_F(AxisTest, NamesKeepTheSeparatorAndOlderStringsStillRead) {
  KvxSymAxis g = Orthogonal();
  SetAxes(g.RecsAx, g.SpacingsAx, {{"A|1", 0}, {"B\\", 10}, {"\\|", 20}, {"C\\D", 30}, {"", 40}});
  KvxSymAxis read;
  ASSERT_EQ(RoundTrip(&g, &read), Zcad::eOk);
  ASSERT_EQ(read.RecsAx.size(), 5u);
  EXPECT_EQ(read.RecsAx.at(0), "A|1");
  EXPECT_EQ(read.RecsAx.at(1), "B\\");
  EXPECT_EQ(read.RecsAx.at(2), "\\|");
  EXPECT_EQ(read.RecsAx.at(3), "C\\D");
  EXPECT_EQ(read.RecsAx.at(4), "");
  EXPECT_EQ(read.SpacingsAx.at(4), 40.0);

  // A string of fewer names than its count, a name without its separator, and
  // a backslash that escapes nothing.
  KvxSymAxis two = Orthogonal();
  SetAxes(two.RecsAx, two.SpacingsAx, {{"a", 0}, {"b", 0}});
  kvx::host::ItemFiler filer;
  two.dwgOutFields(&filer);
  std::vector<kvx::host::FilerItem> items = filer.items();
  for (const char* older : {"A|", "A\\x|B", "A|B"}) {
    SCOPED_TRACE(older);
    for (auto& item : items)
      if (item.type == kvx::host::FilerItemType::kString && item.text == "a|b|") item.text = older;
    filer.resetFilerStatus();
    filer.setItems(items);
    ASSERT_EQ(read.dwgInFields(&filer), Zcad::eOk);
    ASSERT_EQ(read.RecsAx.size(), 2u);
    std::string expected = older;
    EXPECT_EQ(read.RecsAx.at(0), expected == "A\\x|B" ? "A\\x" : "A");
    EXPECT_EQ(read.RecsAx.at(1), expected == "A|" ? "" : "B");
    for (auto& item : items)
      if (item.type == kvx::host::FilerItemType::kString && item.text == older) item.text = "a|b|";
  }
}

TEST_F(AxisTest, CorruptNameCountsAreRefused) {
  KvxSymAxis g = Orthogonal();
  kvx::host::ItemFiler filer;
  g.dwgOutFields(&filer);
  std::vector<kvx::host::FilerItem> items = filer.items();
  size_t countAx = 0;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].type == kvx::host::FilerItemType::kInt32 && items[i].integer == 3) countAx = i;
  ASSERT_NE(countAx, 0u);
  for (int64_t count : {int64_t{-1}, int64_t{std::numeric_limits<int32_t>::min()}, int64_t{1000001},
                        int64_t{std::numeric_limits<int32_t>::max()}, int64_t{4}}) {
    SCOPED_TRACE(count);
    for (size_t which : {countAx, countAx + 1}) {
      std::vector<kvx::host::FilerItem> bad = items;
      bad[which].integer = count;
      filer.resetFilerStatus();
      filer.setItems(bad);
      KvxSymAxis target = Polar(kAbStart);
      EXPECT_NE(target.dwgInFields(&filer), Zcad::eOk);
      EXPECT_EQ(target.GetType(), 802u);
      EXPECT_EQ(target.RecsAx.size(), 2u);
      EXPECT_EQ(target.RecsNx.size(), 3u);
    }
  }
}

// Spacings are filed as bytes: a block holding a spacing that is not finite,
// or spacings whose sum runs past the range of a numeric field, is refused
// and the grid keeps what it held. A stretch that would take the spacings
// there is refused as well.
TEST_F(AxisTest, SpacingsPastTheNumberRangeAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::vector<double> letters;
    bool read;
  } cases[] = {
      {"infinite", {0, inf, 10}, false},
      {"minus infinite", {0, -inf, 10}, false},
      {"not a number", {std::nan(""), 0, 10}, false},
      {"a sum that overflows", {0, 1e308, 1e308}, false},
      {"a sum past the range", {3e38, 3e38, 0}, false},
      {"a spacing past the range", {0, 4e38, -4e38}, false},
      {"sums within the range", {3e38, -3e38, 3e38}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KvxSymAxis g = Orthogonal();
    for (size_t k = 0; k < c.letters.size(); ++k) g.SpacingsAx[static_cast<DWORD>(k)] = c.letters[k];
    KvxSymAxis target = Polar(kAbStart);
    EXPECT_EQ(RoundTrip(&g, &target) == Zcad::eOk, c.read);
    if (c.read) continue;
    EXPECT_EQ(target.GetType(), 802u);
    EXPECT_EQ(target.RecsAx.size(), 2u);
  }

  // Scaled by 1e300, 6000 runs past the range: the grid stays as it was.
  KvxSymAxis g = Orthogonal();
  g.GetBasePoints()[1] = ZcGePoint3d(100, 0, 0);
  EXPECT_NE(g.transformBy(ZcGeMatrix3d::scaling(1e300)), Zcad::eOk);
  EXPECT_EQ(g.SpacingsAx.at(2), 6000.0);
  ExpectPoint(g.GetBasePoints().at(1), 100, 0);
  KvxSymAxis polar = Polar(kAbStart);
  EXPECT_NE(polar.transformBy(ZcGeMatrix3d::scaling(1e300)), Zcad::eOk);
  EXPECT_EQ(polar.SpacingsNx.at(2), 60.0);
}

TEST_F(AxisTest, GridToBeExplodedFilesOnlyTheEntity) {
  KvxSymAxis g = Orthogonal();
  g.SetExplodeState(true);
  kvx::host::ItemFiler all, entity;
  EXPECT_EQ(g.dwgOutFields(&all), Zcad::eOk);
  g.ZcDbEntity::dwgOutFields(&entity);
  EXPECT_EQ(all.items().size(), entity.items().size());
  kvx::host::DxfGroupFiler dxf, entityDxf;
  g.dxfOutFields(&dxf);
  g.ZcDbEntity::dxfOutFields(&entityDxf);
  EXPECT_EQ(dxf.groups().size(), entityDxf.groups().size());
}

}  // namespace
