// The geometry parser: offsets from the insertion point with the block's
// scale, computed points, the corners of the extent, the entity builders, and
// the overall dimensions and centre lines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "host_fixture.h"
#include "objects/CatalogXData.h"
#include "objects/GeoParser.h"
#include "registry/FxSettings.h"
#include "sample_object.h"
#include "test_root.h"

namespace {

using namespace GEOTYPE_DEFINITION;
using DRAW_GEOMETRY::TDrawGeometry;
using kvx::belviktest::AddItem;
using kvx::belviktest::SampleObject;
using kvx::belviktest::SampleOptions;
// Arc and dimension angles are compared in radians.
constexpr double kPi = 3.14159265358979323846;

// SetUp binds a fresh drawing and initializes the target geometry; TearDown clears the target.
// Tests that parse several times clear and reinitialize the target themselves, or use geometries
// and parsers of their own.
class Parser : public HostDrawing {
 protected:
  void SetUp() override {
    HostDrawing::SetUp();
    space.SetDatabase(&db);
    target.Initialize();
  }
  void TearDown() override {
    target.Clear();
    HostDrawing::TearDown();
  }
  bool Parse(IGeoBlock& block) { return parser.Parse(&block, &target, &space); }
  // The target's entities of a class, in key order.
  template <class T>
  std::vector<T*> Entities() {
    // The match is on the exact class through isA() == desc(), so subclasses are not collected.
    // That exact match is what makes the static_cast below valid.
    std::vector<T*> found;
    DRAW_GEOMETRY::EntityIterator it, end;
    target.EntitiesBegin(it);
    target.EntitiesEnd(end);
    for (; it != end; ++it)
      if (it->second->isA() == T::desc()) found.push_back(static_cast<T*>(it->second));
    return found;
  }
  ZcGePoint3d Point(DWORD key) {
    ZcGePoint3d p;
    // The key is streamed so that a failure names the missing point; a missing key returns a
    // default-constructed point.
    EXPECT_TRUE(target.GetPoint(key, &p)) << key;
    return p;
  }
  ZcGePoint3d Scope(DWORD key) {
    ZcGePoint3d p;
    EXPECT_TRUE(target.GetScopePoint(key, &p)) << key;
    return p;
  }

  kvx::test::TestRoot root;  // a registry of the test's own
  GEOSPACE::TDrawingSpace space;
  TDrawGeometry target;
  FxGeoParserBlock parser;
};

// Insertion key 9 puts scope point 9 at the origin, and scale 2 doubles every other offset. Point
// 3 at (100, 50) is scope point 1 at (-100, -50) plus 2 × (100, 50). Point 6 is (-100, -50) plus 2
// × (60, 25).
TEST_F(Parser, ScopePointsStandRelativeToTheInsertionPointAndScaled) {
  SampleOptions o;
  o.insertionKey = 9;
  o.scale = 2.0;
  auto block = SampleObject(o);
  ASSERT_TRUE(Parse(*block));
  ExpectPoint(Scope(9), 0, 0);
  ExpectPoint(Scope(1), -100, -50);
  ExpectPoint(Scope(6), 100, 0);
  for (DWORD key = 1; key <= 9; ++key) EXPECT_EQ(target.GetScopeLink(key), 9u);
  EXPECT_EQ(target.GetInputType(7), 3u);
  // Computed points follow scope point 1: its offset plus their own scaled coordinates.
  ExpectPoint(Point(1), -100, -50);
  ExpectPoint(Point(3), 100, 50);
  ExpectPoint(Point(6), 20, 0);
}

// Scope point 1 keeps its raw (10, 0, 5) and has link 0. Its last two arguments come back as its
// alt and subs-to values. Point 1 is (10, 0, 5) + (1, 0, 2) = (11, 0, 7). The second point added
// gets key 2 and stands at its own (3, 4, 2).
TEST_F(Parser, WithoutAnInsertionPointOffsetsRunFromTheOriginAndTheFirstOneCounts) {
  TGeoBlock block;
  block.SetScale(-3.0);  // parsed with 1.0
  block.GetScopePointBlock()->AddScopePoint(1, 1, 1, 10, 0, 5, 0, 0, 4, 6);
  block.GetScopePointBlock()->AddScopePoint(2, 2, 1, 0, 20, 0, 0, 0, 0, 0);
  block.GetPointsBlock()->AddPoint(1, 0, 1, 0, 2);   // (10, 0, 5) + (1, 0, 2)
  block.GetPointsBlock()->AddPoint(9, 0, 3, 4, 2);   // follows nothing the block holds
  ASSERT_TRUE(Parse(block));
  ExpectPoint(Scope(1), 10, 0, 5);
  EXPECT_EQ(target.GetScopeLink(1), 0u);
  EXPECT_EQ(target.GetScopeAlt(1), 4u);
  EXPECT_EQ(target.GetScopeSubsTo(1), 6u);
  ExpectPoint(Point(1), 11, 0, 7);
  ExpectPoint(Point(2), 3, 4, 2);

  // Scope point 3 is measured from key 2, the first the block yields, though it was added second.
  // That gives (6, 5) − (5, 5) = (1, 0). Key 4 comes out at the origin.
  TDrawGeometry twice;
  twice.Initialize();
  TGeoBlock two;
  two.GetScopePointBlock()->AddScopePoint(1, 4, 2, 7, 7, 0, 0, 0, 0, 0);
  two.GetScopePointBlock()->AddScopePoint(2, 2, 2, 5, 5, 0, 0, 0, 0, 0);
  two.GetScopePointBlock()->AddScopePoint(3, 3, 1, 6, 5, 0, 0, 0, 0, 0);
  two.GetPointsBlock()->AddPoint(3, 0, 0, 0, 0);
  FxGeoParserBlock other;
  ASSERT_TRUE(other.Parse(&two, &twice, &space));
  ZcGePoint3d p;
  twice.GetScopePoint(4, &p);
  ExpectPoint(p, 0, 0);
  twice.GetScopePoint(3, &p);
  ExpectPoint(p, 1, 0);  // from key 2, the first that the block yields
  EXPECT_EQ(twice.GetScopeLink(3), 2u);
  // twice is local, so the fixture's TearDown does not clear it.
  twice.Clear();
}

// An empty block fails the parse. A block with scope points but no computed points also fails, yet
// the scope points it registered stay in the target, and no entity is built.
TEST_F(Parser, AnEmptyPartEndsTheParseAndKeepsWhatWasRegistered) {
  TGeoBlock empty;
  EXPECT_FALSE(Parse(empty));
  TGeoBlock noPoints;
  noPoints.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_FALSE(Parse(noPoints));
  EXPECT_FALSE(target.HasNoScopePoints());
  EXPECT_TRUE(target.HasNoEntities());
}

// Whatever the order of the points, the corners combine min and max x (-5 and 10) with min and max
// y (-3 and 10).
TEST_F(Parser, TheCornersAreTheExtremesWhateverTheOrderOfThePoints) {
  const double orders[2][4][2] = {{{0, 0}, {10, 10}, {-5, 5}, {4, -3}}, {{-5, 5}, {4, -3}, {10, 10}, {0, 0}}};
  for (const auto& order : orders) {
    FxGeoParserBlock corners;
    for (const auto& p : order) corners.TrackCorners(ZcGePoint3d(p[0], p[1], 0));
    ExpectPoint(corners.UpperLeft(), -5, 10);
    ExpectPoint(corners.LowerLeft(), -5, -3);
    ExpectPoint(corners.UpperRight(), 10, 10);
    ExpectPoint(corners.LowerRight(), 10, -3);
  }
  // A single tracked point is all four corners at once, including its z of 2.
  FxGeoParserBlock single;
  single.TrackCorners(ZcGePoint3d(-7, -8, 2));
  for (const ZcGePoint3d* corner :
       {&single.UpperLeft(), &single.LowerLeft(), &single.UpperRight(), &single.LowerRight()})
    ExpectPoint(*corner, -7, -8, 2);
}

// Scope point 1 sits at the origin here. Point 8 is 2 × (70, 45) = (140, 90), which lies (40, 40)
// from the circle centre (100, 50): radius √3200 and start angle π/4. Point 9 at (100, 90) lies
// (0, 40) from it, at π/2. Of the arcs, only the one with exactly three references, all present,
// is built.
TEST_F(Parser, ItemsBecomePolylinesArcsCirclesAndTexts) {
  SampleOptions o;
  o.scale = 2.0;
  auto block = SampleObject(o);
  block->GetPointsBlock()->AddPoint(1, 0, 70, 45, 0);  // 8: arc start, 45 degrees from the circle's centre
  block->GetPointsBlock()->AddPoint(1, 0, 50, 45, 0);  // 9: arc end, 90 degrees
  AddItem(*block, GEO_ITEM_ARC, {5, 8, 9});
  AddItem(*block, GEO_ITEM_ARC, {5, 8});          // not three references: nothing
  AddItem(*block, GEO_ITEM_ARC, {5, 8, 9, 1});
  // None of these item types, including the unknown 42, adds a polyline, circle, arc or text; the
  // polyline count stays at two.
  for (DWORD type : {DWORD{GEO_ITEM_POINT}, DWORD{GEO_ITEM_POINT2}, DWORD{GEO_ITEM_PREVIEW_POLYLINE}, DWORD{GEO_ITEM_INERT}, DWORD{42}})
    AddItem(*block, type, {1, 2});
  AddItem(*block, GEO_ITEM_LINE, {1, 3});
  // Points the view lacks: a line with one point it has, a polyline, a circle
  // and an arc with one it lacks draw nothing.
  AddItem(*block, GEO_ITEM_LINE, {1, 99});
  AddItem(*block, GEO_ITEM_POLYLINE, {98, 99});
  AddItem(*block, GEO_ITEM_CIRCLE, {5, 99});
  AddItem(*block, GEO_ITEM_CIRCLE, {99, 5});
  AddItem(*block, GEO_ITEM_ARC, {5, 8, 99});
  AddItem(*block, GEO_ITEM_ARC, {99, 8, 9});
  // Item 3 is the sample's text. Its rotation is set to 0.5 to show that the block scale does not
  // touch rotation.
  IGeoItem* text = block->GetItemCollection()->GetItem(3);
  text->GetTraits()->SetTextRotation(0.5);
  ASSERT_TRUE(Parse(*block));

  auto polylines = Entities<ZcDb2dPolyline>();
  ASSERT_EQ(polylines.size(), 2u);  // the rectangle and the line
  EXPECT_EQ(polylines[0]->numVertices(), 5);
  EXPECT_EQ(polylines[1]->numVertices(), 2);
  EXPECT_FALSE(target.HasNoPolylineVertices());
  auto circles = Entities<ZcDbCircle>();
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_DOUBLE_EQ(circles[0]->radius(), 20.0);
  ExpectPoint(circles[0]->center(), 100, 50);
  auto arcs = Entities<ZcDbArc>();
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(arcs[0]->radius(), std::sqrt(3200.0), 1e-9);
  ExpectPoint(arcs[0]->center(), 100, 50);
  EXPECT_NEAR(arcs[0]->startAngle(), kPi / 4, 1e-12);
  EXPECT_NEAR(arcs[0]->endAngle(), kPi / 2, 1e-12);
  auto texts = Entities<ZcDbText>();
  ASSERT_EQ(texts.size(), 1u);
  // A height of 10 at scale 2 means a trait height of 5.
  EXPECT_DOUBLE_EQ(texts[0]->height(), 10.0);    // trait height × block scale
  EXPECT_DOUBLE_EQ(texts[0]->rotation(), 0.5);   // not scaled
  EXPECT_EQ(std::string(texts[0]->textString()), "П-1");
  ExpectPoint(texts[0]->position(), 20, 20);
  ExpectPoint(texts[0]->alignmentPoint(), 20, 20);  // no second reference
  // The rectangle, entity key 1, keeps a point map with five entries, one for each of its
  // vertices.
  EXPECT_EQ(target.GetEntityPointMap(1)->GetCount(), 5);
}

// What the parser says on the command line while `run` runs.
template <class F>
std::string Printed(F&& run) {
  // The print sink is swapped for one that appends to a string, and the previous sink is put back
  // after run.
  std::string printed;
  kvx::host::PrintSink before = kvx::host::SetPrintSink([&](const std::string& text) { printed += text; });
  run();
  kvx::host::SetPrintSink(std::move(before));
  return printed;
}

// The catalog keeps a text's alignment as numbers: one that is no alignment
// of the host is refused, naming the object, its view and the item, and the
// rest of the object is built.
TEST_F(Parser, TextAlignmentsThatAreNoneOfTheHostsAreRefusedNamingTheItem) {
  // A horizontal mode outside 0–5 or a vertical mode outside 0–3 drops the text. The parse still
  // succeeds, and the polyline and circle are built. An empty `said` marks a case where the text
  // is built with the given modes.
  const struct {
    int horizontal, vertical;
    const char* said;  // "" when the text is built
  } cases[] = {
      {99, 0, "выравнивание по горизонтали 99 не из 0-5; текст не построен."},
      {-99, 0, "выравнивание по горизонтали -99 не из 0-5"},
      {6, 3, "выравнивание по горизонтали 6 не из 0-5"},
      {0, 4, "выравнивание по вертикали 4 не из 0-3; текст не построен."},
      {5, -1, "выравнивание по вертикали -1 не из 0-3"},
      {5, 3, ""},
      {0, 0, ""},
  };
  for (const auto& c : cases) {
    // The target is cleared and reinitialized, and a fresh parser is used, so each case counts
    // only its own entities.
    target.Clear();
    target.Initialize();
    SampleOptions o;
    o.view = 2;
    auto block = SampleObject(o);
    IGeoItem* text = block->GetItemCollection()->GetItem(3);
    text->GetTraits()->SetTextHorizontalMode(c.horizontal);
    text->GetTraits()->SetTextVerticalMode(c.vertical);
    FxGeoParserBlock fresh;
    bool parsed = false;
    const std::string said = Printed([&] { parsed = fresh.Parse(block.get(), &target, &space); });
    EXPECT_TRUE(parsed) << c.horizontal << " " << c.vertical;
    EXPECT_EQ(Entities<ZcDb2dPolyline>().size(), 1u);
    EXPECT_EQ(Entities<ZcDbCircle>().size(), 1u);
    auto texts = Entities<ZcDbText>();
    if (*c.said == '\0') {
      EXPECT_EQ(said, "");
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_EQ(texts[0]->horizontalMode(), c.horizontal);
      EXPECT_EQ(texts[0]->verticalMode(), c.vertical);
      continue;
    }
    EXPECT_TRUE(texts.empty()) << c.horizontal << " " << c.vertical;
    const std::string item = "\nОбъект 1205 «Плита», вид 2, текст 3: ";
    // rfind(item, 0) == 0 checks that the message begins with the object, view and item prefix.
    EXPECT_EQ(said.rfind(item, 0), 0u) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

// Points and sizes that run past the number range in the object's scale
// (an offset in the catalog, a scale typed in): the object or the item is
// refused with a message instead of entities no drawing file can hold.
TEST_F(Parser, WhatRunsPastTheNumberRangeIsRefusedWithAMessage) {
  // Scale, offset and point failures refuse the whole object, so the parse returns false.
  // Overflowing text heights and circle radii drop only that item, so the parse returns true. For
  // example, a text height of 1e308 × 2 and a radius spanning −1e308 to 1e308 are both past double
  // range.
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    std::function<void(TGeoBlock&)> change;
    bool parsed;
    const char* said;
  } cases[] = {
      {"a scale too small to draw (a stored \"Scl\")", [](TGeoBlock& b) { b.SetScale(1e-320); }, false,
       "масштаб 9.99989e-321: он меньше 2.93874e-39; объект не построен."},
      {"a scale that takes the frame past the range", [](TGeoBlock& b) { b.SetScale(1e307); }, false,
       "точка привязки 2: её смещение от точки вставки в этом масштабе не является конечным числом; объект не "
       "построен."},
      {"an infinite offset in the catalog",
       [&](TGeoBlock& b) { b.GetScopePointBlock()->GetScopePoint(8)->SetXYZ(infinity, 0, 0); }, false,
       "точка привязки 8:"},
      {"a point beyond its scope point's offset",
       [](TGeoBlock& b) {
         b.GetScopePointBlock()->GetScopePoint(7)->SetXYZ(1e308, 0, 0);
         b.GetPointsBlock()->AddPoint(7, 0, 1e308, 0, 0);
       },
       false, "точка 8: её положение в этом масштабе не является конечным числом"},
      {"a text height times the scale", [](TGeoBlock& b) {
         b.SetScale(2.0);
         b.GetItemCollection()->GetItem(3)->GetTraits()->SetTextHeight(1e308);
       },
       true, "текст 3: его высота в этом масштабе не является конечным числом; текст не построен."},
      {"a circle whose radius is past the range",
       [](TGeoBlock& b) {
         b.GetPointsBlock()->GetPoint(5)->SetXYZ(-1e308, 0, 0);
         b.GetPointsBlock()->GetPoint(6)->SetXYZ(1e308, 0, 0);
       },
       true, "окружность 2: её радиус в этом масштабе не является конечным числом; она не построена."},
  };
  for (const auto& c : cases) {
    target.Clear();
    target.Initialize();
    auto block = SampleObject();
    c.change(*block);
    FxGeoParserBlock fresh;
    // parsed starts out opposite to the expected value, so a Parse that never assigns it fails the
    // check.
    bool parsed = !c.parsed;
    const std::string said = Printed([&] { parsed = fresh.Parse(block.get(), &target, &space); });
    EXPECT_EQ(parsed, c.parsed) << c.name;
    EXPECT_EQ(said.rfind("\nОбъект 1205 «Плита», вид 1, ", 0), 0u) << c.name << ": " << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.name << ": " << said;
    // Whatever was built is finite.
    DRAW_GEOMETRY::EntityIterator it, end;
    target.EntitiesBegin(it);
    target.EntitiesEnd(end);
    for (; it != end; ++it) {
      ZcDbExtents box;
      // Entities whose extents cannot be computed are skipped; every other one must have finite x
      // bounds.
      if (it->second->getGeomExtents(box) != Zcad::eOk) continue;
      EXPECT_TRUE(std::isfinite(box.minPoint().x) && std::isfinite(box.maxPoint().x)) << c.name;
    }
  }
}

TEST_F(Parser, TheTextStyleIsCreatedWithItsFontWhenTheDrawingLacksIt) {
  // The font of the style that a text of that style leaves in a drawing.
  auto styleFont = [&](ZcDbDatabase& drawing, const char* style) {
    GEOSPACE::TDrawingSpace into;
    into.SetDatabase(&drawing);
    TDrawGeometry g;
    g.Initialize();
    auto block = SampleObject();
    block->GetItemCollection()->GetItem(3)->GetTraits()->SetTextStyleName(style);
    FxGeoParserBlock p;
    EXPECT_TRUE(p.Parse(block.get(), &g, &into));
    g.Clear();
    ZcDbTextStyleTable* table = nullptr;
    EXPECT_EQ(drawing.getTextStyleTable(table, ZcDb::kForRead), Zcad::eOk);
    ZcDbTextStyleTableRecord* record = nullptr;
    std::string font;
    if (table->getAt(style, record, ZcDb::kForRead) == Zcad::eOk) {
      font = record->fileName();
      EXPECT_STREQ(record->name(), style);
      record->close();
    }
    table->close();
    return font;
  };
  EXPECT_EQ(styleFont(db, "GOST 2.304B"), "gost2304b.ttf");
  EXPECT_EQ(styleFont(db, "GOST A"), "gost2304a.ttf");
  // A trailing space makes a name that no style can take, so no style is added.
  EXPECT_EQ(styleFont(db, "GOST 2.304B "), "");  // no name a style can take: the text keeps its style
  ZcDbDatabase other;
  EXPECT_EQ(styleFont(other, "gost 2.304b"), "gost2304a.ttf");
}

TEST_F(Parser, OverallDimensionsStandAtTheirDistanceTimesTheFactor) {
  SampleOptions o;
  o.scale = 2.0;
  auto block = SampleObject(o);
  for (DWORD side : {1001u, 1002u, 1003u, 1004u}) block->SetParam(side, 1.0);
  ASSERT_TRUE(Parse(*block));
  auto dims = Entities<ZcDbRotatedDimension>();
  ASSERT_EQ(dims.size(), 4u);
  // Extent (0, 0)-(200, 100); distance 10 × block scale 2.
  ExpectPoint(dims[0]->xLine1Point(), 0, 0);
  ExpectPoint(dims[0]->xLine2Point(), 0, 100);
  ExpectPoint(dims[0]->dimLinePoint(), -20, 100);
  EXPECT_NEAR(dims[0]->rotation(), kPi / 2, 1e-12);
  ExpectPoint(dims[1]->dimLinePoint(), 0, 120);
  EXPECT_EQ(dims[1]->rotation(), 0.0);
  ExpectPoint(dims[2]->xLine1Point(), 200, 0);
  ExpectPoint(dims[2]->dimLinePoint(), 220, 100);
  EXPECT_NEAR(dims[2]->rotation(), 3 * kPi / 2, 1e-12);
  ExpectPoint(dims[3]->xLine1Point(), 200, 0);
  ExpectPoint(dims[3]->xLine2Point(), 0, 0);
  ExpectPoint(dims[3]->dimLinePoint(), 0, -20);
  EXPECT_EQ(db.dimscale(), 1.0);
}

// Each dimension carries the object's own size as its text, which programs
// that measure the drawn length again show, and the factor that makes the
// host measure the same.
TEST_F(Parser, OverallDimensionsCarryTheObjectsOwnSizeAsTheirText) {
  // The text is the drawn length divided by the block scale. At scale 0.4, an edge of 102.75 is
  // drawn 41.1 long and labelled "102.75". At scale 1, an edge of 100.004 is labelled "100".
  const struct {
    double scale;
    double right;  // the object's right edge (the sample's is 100)
    const char* width;
    const char* height;
  } cases[] = {
      {2.0, 100, "100", "50"},       {0.4, 102.75, "102.75", "50"}, {1.0 / 3.0, 100, "100", "50"},
      {0.05, 100.5, "100.5", "50"},  {1.0, 100.004, "100", "50"},    {2.5, 1030, "1030", "50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    target.Clear();
    target.Initialize();
    SampleOptions o;
    o.scale = c.scale;
    auto block = SampleObject(o);
    // An extra point at the given x moves the object's right edge; the sample's own edge is at
    // 100.
    if (c.right != 100) block->GetPointsBlock()->AddPoint(1, 0, c.right, 10, 0);
    for (DWORD side : {1001u, 1002u, 1003u, 1004u}) block->SetParam(side, 1.0);
    FxGeoParserBlock fresh;
    ASSERT_TRUE(fresh.Parse(block.get(), &target, &space));
    auto dims = Entities<ZcDbRotatedDimension>();
    ASSERT_EQ(dims.size(), 4u);
    const char* expected[] = {c.height, c.width, c.height, c.width};  // left, top, right, bottom
    for (size_t i = 0; i < dims.size(); ++i) {
      EXPECT_EQ(dims[i]->dimensionText().str(), expected[i]) << i;
      EXPECT_EQ(dims[i]->formattedText().str(), expected[i]) << i;
      // dimlfac is 1/scale, so the host's measured length times the factor matches the text; at
      // scale 0.4 the factor is 2.5.
      EXPECT_DOUBLE_EQ(dims[i]->dimlfac(), 1.0 / c.scale) << i;
    }
  }
}

TEST_F(Parser, TheConfiguredDimensionScaleAppliesOnlyWhenSwitchedOnAndValid) {
  // How far the left dimension line of a new object stands from it (distance 4).
  auto leftDistance = [&](double scale) {
    TDrawGeometry g;
    g.Initialize();
    auto block = SampleObject();
    block->SetScale(scale);
    block->SetParam(1001, 1.0);
    block->SetParam(1006, 4.0);
    FxGeoParserBlock p;
    EXPECT_TRUE(p.Parse(block.get(), &g, &space));
    double distance = -1.0;
    DRAW_GEOMETRY::EntityIterator it, end;
    g.EntitiesBegin(it);
    g.EntitiesEnd(end);
    for (; it != end; ++it)
      if (auto* dimension = ZcDbRotatedDimension::cast(it->second)) {
        distance = -dimension->dimLinePoint().x;
        EXPECT_NEAR(dimension->rotation(), kPi / 2, 1e-12);
      }
    g.Clear();
    return distance;
  };
  // With SzDscale at 1, DDIMSCALE 2.5 is used: 4 × 2.5 = 10, and the drawing's DIMSCALE becomes
  // 2.5.
  FxSettings settings;
  settings.SetDword("", "SzDscale", 1);
  settings.SetString(FxSettings::kParamsKey, "DDIMSCALE", "2.5", false);
  db.setAunits(3);  // radians: the dimensions still stand upright
  EXPECT_DOUBLE_EQ(leftDistance(1.0), 10.0);
  EXPECT_EQ(db.dimscale(), 2.5);
  EXPECT_DOUBLE_EQ(leftDistance(1.0), 10.0);  // found set already

  // A value that is no usable scale falls back to the drawing's DIMSCALE,
  // which stays as it is; one that is set is told, once per object.
  db.setDimscale(3.0);
  const char* const kNoNumber = "\nЗначение «DDIMSCALE» в настройках не является числом: взят DIMSCALE чертежа (3).";
  const char* const kNoScale = "не является масштабом от 1 : 1000000 до 1000000 : 1: взят DIMSCALE чертежа (3).";
  const struct {
    const char* text;
    std::string said;
  } fallbacks[] = {
      {"", ""},
      {"0", ""},
      {"abc", kNoNumber},
      {"1,5", kNoNumber},
      {"nan", "(nan) не является масштабом от"},
      {"-2", std::string("\nЗначение «DDIMSCALE» в настройках (-2) ") + kNoScale},
      {"inf", "(inf) не является масштабом от"},
      {"1e308", "(1e+308) не является масштабом от"},
      {"1e39", "(1e+39) не является масштабом от"},
      {"1e-320", "(9.99989e-321) не является масштабом от"},
      // Beyond the scales the settings page takes: every later object's
      // dimensions would be built past the drawing.
      {"3e38", std::string("(3e+38) ") + kNoScale},
      {"1e30", "(1e+30) " + std::string(kNoScale)},
      {"2147483648", "(2.14748e+09) " + std::string(kNoScale)},
      {"9223372036854775808", "(9.22337e+18) " + std::string(kNoScale)},
      {"1000001", "(1e+06) " + std::string(kNoScale)},
      {"0.0000009", "(9e-07) " + std::string(kNoScale)},
  };
  for (const auto& c : fallbacks) {
    settings.SetString(FxSettings::kParamsKey, "DDIMSCALE", c.text, false);
    double distance = 0.0;
    const std::string said = Printed([&] { distance = leftDistance(1.0); });
    EXPECT_DOUBLE_EQ(distance, 12.0) << c.text;
    EXPECT_EQ(db.dimscale(), 3.0) << c.text;
    if (c.said.empty()) {
      EXPECT_EQ(said, "") << c.text;
    } else {
      EXPECT_NE(said.find(c.said), std::string::npos) << c.text << ": " << said;
      const std::string told = "\nЗначение «DDIMSCALE»";
      // A second "Значение «DDIMSCALE»" is searched for after the first one; finding it means the
      // message was printed twice.
      EXPECT_EQ(said.find(told, said.find(told) + 1), std::string::npos) << "told twice: " << said;
    }
  }
  // Switched off, the setting of 7 is ignored: 4 × block scale 0.5 gives 2, and DIMSCALE stays 3.
  settings.SetDword("", "SzDscale", 0);
  settings.SetString(FxSettings::kParamsKey, "DDIMSCALE", "7", false);
  EXPECT_DOUBLE_EQ(leftDistance(0.5), 2.0);  // the block's scale
  EXPECT_EQ(db.dimscale(), 3.0);
}

TEST_F(Parser, CentreLinesRunThroughTheObjectAsPlacedWhateverItsInsertionPoint) {
  const struct {
    DWORD insertion;
    double dx, dy;  // where scope point 1 stands from the insertion point, scaled
  } cases[] = {{1, 0, 0}, {9, -100, -50}, {5, -200, -100}, {7, -200, 0}, {2, 0, -50}};
  // A CENTER linetype is added first, so that the centre lines can take it.
  ZcDbLinetypeTable* linetypes = nullptr;
  ASSERT_EQ(db.getLinetypeTable(linetypes, ZcDb::kForWrite), Zcad::eOk);
  auto* center = new ZcDbLinetypeTableRecord;
  center->setName("CENTER");
  linetypes->add(center);
  center->close();
  linetypes->close();
  for (const auto& c : cases) {
    TDrawGeometry g;
    g.Initialize();
    SampleOptions o;
    o.insertionKey = c.insertion;
    o.scale = 2.0;
    auto block = SampleObject(o);
    // Parameters 1100 and 1110 switch on the two centre lines; 1007 sets their overhang of 5 × 2 =
    // 10 beyond the 200 × 100 extent. With insertion key 9, dx −100 and dy −50, the horizontal
    // line runs at y 0 from −110 to 110.
    block->SetParam(1100, 1.0);
    block->SetParam(1110, 1.0);
    block->SetParam(1007, 5.0);  // × block scale 2
    FxGeoParserBlock p;
    ASSERT_TRUE(p.Parse(block.get(), &g, &space));
    std::vector<ZcDbLine*> lines;
    DRAW_GEOMETRY::EntityIterator it, end;
    g.EntitiesBegin(it);
    g.EntitiesEnd(end);
    for (; it != end; ++it)
      if (it->second->isA() == ZcDbLine::desc()) lines.push_back(static_cast<ZcDbLine*>(it->second));
    ASSERT_EQ(lines.size(), 2u) << c.insertion;
    ExpectPoint(lines[0]->startPoint(), c.dx - 10, c.dy + 50);
    ExpectPoint(lines[0]->endPoint(), c.dx + 210, c.dy + 50);
    ExpectPoint(lines[1]->startPoint(), c.dx + 100, c.dy - 10);
    ExpectPoint(lines[1]->endPoint(), c.dx + 100, c.dy + 110);
    EXPECT_EQ(std::string(lines[0]->linetype()), "CENTER");
    EXPECT_TRUE(kvx::belvik::IsCatalogAnnotation(lines[1]));
    g.Clear();
  }
}

// Only scope points 1, 8 and 4 are left. The vertical line from 8 at (50, 0) to 4 at (50, 50) is
// drawn, and the other centre line is not.
TEST_F(Parser, ACentreLineWhoseScopePointsAreMissingIsNotDrawn) {
  auto block = SampleObject();
  block->GetScopePointBlock()->RemoveAll();
  block->GetScopePointBlock()->AddScopePoint(1, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  block->GetScopePointBlock()->AddScopePoint(8, 8, 1, 50, 0, 0, 0, 0, 0, 0);
  block->GetScopePointBlock()->AddScopePoint(4, 4, 1, 50, 50, 0, 0, 0, 0, 0);
  block->SetParam(1100, 1.0);
  block->SetParam(1110, 1.0);
  ASSERT_TRUE(Parse(*block));
  auto lines = Entities<ZcDbLine>();
  ASSERT_EQ(lines.size(), 1u);  // the vertical one only
  ExpectPoint(lines[0]->startPoint(), 50, 0);
  ExpectPoint(lines[0]->endPoint(), 50, 50);

  TDrawGeometry bare;
  bare.Initialize();
  TGeoBlock nothing;
  nothing.SetParam(1001, 1.0);
  // AddDimensions on a block with no scope point returns false and adds no entity.
  EXPECT_FALSE(parser.AddDimensions(&nothing, &bare));  // no scope point
  EXPECT_TRUE(bare.HasNoEntities());
  bare.Clear();
}

}  // namespace
