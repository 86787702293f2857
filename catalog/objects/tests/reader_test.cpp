// The object reader: a selection into a new block with nine scope points
// around its extent, and a placed object back into the block it was placed
// from.
#include <cmath>
#include <limits>

#include "host/files/dxffile.h"
#include "object_fixture.h"
#include "objects/ObjectReader.h"
#include "sample_object.h"

namespace {

using namespace GEOTYPE_DEFINITION;
using kvx::belviktest::ObjectSession;
using kvx::belviktest::SampleObject;
using kvx::belviktest::SampleOptions;
constexpr double kPi = 3.14159265358979323846;

class Reader : public ObjectSession {
 protected:
  // Reads what the lines select.
  bool Select(TGeoBlock& block, std::initializer_list<std::string> lines) {
    Type(lines);
    FxObjectReader reader;
    return reader.ReadSelection(&block);
  }
  static void ExpectScope(const TGeoBlock& block, DWORD key, int kind, double x, double y, WORD link) {
    IGeoPoint* p = block.GetScopePointBlock()->GetScopePoint(key);
    ASSERT_NE(p, nullptr) << key;
    EXPECT_EQ(p->GetInputType(), kind) << key;
    EXPECT_NEAR(p->GetX(), x, 1e-9) << key;
    EXPECT_NEAR(p->GetY(), y, 1e-9) << key;
    EXPECT_EQ(p->GetZ(), 0.0) << key;
    EXPECT_EQ(p->GetLink(), link) << key;
  }
  // The points of an item, in reference order.
  static std::vector<ZcGePoint3d> ItemPoints(const TGeoBlock& block, DWORD key) {
    std::vector<ZcGePoint3d> points;
    IGeoItem* item = block.GetItemCollection()->GetItem(key);
    if (item == nullptr) return points;
    for (const auto& ref : *item->GetPointRefs()) {
      IGeoPoint* p = block.GetPointsBlock()->GetPoint(ref.second);
      points.emplace_back(p->GetX(), p->GetY(), p->GetZ());
      EXPECT_EQ(p->GetLink(), 1u);
    }
    return points;
  }
};

TEST_F(Reader, ASelectedLineGivesOneItemAndTheNineScopePointsAroundIt) {
  Append(new ZcDbLine(ZcGePoint3d(10, 20, 0), ZcGePoint3d(110, 20, 0)));
  TGeoBlock block;
  ASSERT_TRUE(Select(block, {"60,20", ""}));
  ASSERT_EQ(block.GetItemCount(), 1);
  EXPECT_EQ(block.GetItemCollection()->GetItem(1)->GetType(), DWORD{GEO_ITEM_LINE});
  auto points = ItemPoints(block, 1);
  ASSERT_EQ(points.size(), 2u);
  ExpectPoint(points[0], 0, 0);
  ExpectPoint(points[1], 100, 0);
  ExpectScope(block, 1, 2, 0, 0, 8);
  ExpectScope(block, 2, 1, 0, 0, 1);
  ExpectScope(block, 3, 1, 0, 0, 1);
  ExpectScope(block, 4, 1, 50, 0, 1);
  ExpectScope(block, 5, 1, 0, 0, 7);
  ExpectScope(block, 6, 1, 0, 0, 7);
  ExpectScope(block, 7, 3, 100, 0, 1);
  ExpectScope(block, 8, 1, 50, 0, 1);
  ExpectScope(block, 9, 1, 50, 0, 1);
}

// A readable drawing whose lines reach from one end of the number range to
// the other: the points from the insertion point are past it, and the read
// fails saying so instead of handing the import geometry it cannot place.
TEST_F(Reader, GeometryAcrossTheWholeNumberRangeIsRefusedWithAMessage) {
  kvx::host::DxfReadReport report;
  auto drawing = kvx::host::ReadDxfFile(KVX_SOURCE_DIR "/platform/host/tests/fixtures/lines-1e308.dxf", report);
  ASSERT_NE(drawing, nullptr) << report.error;
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, drawing->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  for (ZcDbEntity* entity : space->entities()) Append(ZcDbEntity::cast(entity->clone()));
  space->close();
  TGeoBlock block;
  EXPECT_FALSE(Select(block, {"W", "-1.7e308,-1", "1.7e308,11", ""}));
  EXPECT_NE(Transcript().find("2 found"), std::string::npos) << Transcript();
  EXPECT_NE(Transcript().find("Геометрия не прочитана: её точки от точки вставки не являются конечными числами"),
            std::string::npos)
      << Transcript();
  // Half as wide, the same lines read.
  TGeoBlock half;
  auto* line = new ZcDbLine(ZcGePoint3d(-5e307, 20, 0), ZcGePoint3d(5e307, 20, 0));
  Append(line);
  EXPECT_TRUE(Select(half, {"W", "-1e308,19", "1e308,21", ""}));
  ExpectScope(half, 7, 3, 1e308, 0, 1);
}

TEST_F(Reader, GeometryAtNegativeCoordinatesIsFramedByItsOwnExtremes) {
  Append(new ZcDbLine(ZcGePoint3d(-30, -40, 0), ZcGePoint3d(-10, -20, 0)));
  // Closed, its first segment a half circle bulging below the chord.
  auto* polyline = new ZcDbPolyline;
  polyline->addVertexAt(0, ZcGePoint2d(-30, -40), 1.0);
  polyline->addVertexAt(1, ZcGePoint2d(-20, -40));
  polyline->addVertexAt(2, ZcGePoint2d(-20, -30));
  polyline->setClosed(true);
  Append(polyline);
  TGeoBlock block;
  ASSERT_TRUE(Select(block, {"W", "-50,-50", "0,0", ""}));
  // The arc's lowest point, 5 below the chord, is the bottom of the frame.
  ExpectScope(block, 3, 1, 0, 25, 1);
  ExpectScope(block, 4, 1, 10, 25, 1);
  ExpectScope(block, 7, 3, 20, 0, 1);
  // The bulged segment is an arc (centre, start, end counter-clockwise); the
  // straight ones a polyline that keeps the closing segment.
  ASSERT_EQ(block.GetItemCount(), 3);
  EXPECT_EQ(block.GetItemCollection()->GetItem(2)->GetType(), DWORD{GEO_ITEM_ARC});
  auto arc = ItemPoints(block, 2);
  ASSERT_EQ(arc.size(), 3u);
  ExpectPoint(arc[0], 5, 5);
  ExpectPoint(arc[1], 0, 5);
  ExpectPoint(arc[2], 10, 5);
  EXPECT_EQ(block.GetItemCollection()->GetItem(3)->GetType(), DWORD{GEO_ITEM_POLYLINE});
  auto rest = ItemPoints(block, 3);
  ASSERT_EQ(rest.size(), 3u);
  ExpectPoint(rest[0], 10, 5);
  ExpectPoint(rest[1], 10, 15);
  ExpectPoint(rest[2], 0, 5);
}

TEST_F(Reader, BulgesOfEitherTurnBecomeArcsBetweenTheStraightRuns) {
  // Open: a 60° arc counter-clockwise from (0, 0) to (10, 0) about
  // (5, h) (radius 10), a straight side up, a 60° arc clockwise from
  // (10, 10) to (0, 10) about (5, 10 + h). The last vertex's bulge draws nothing.
  const double bulge = std::tan(kPi / 12), h = 10 * std::cos(kPi / 6);
  auto* polyline = new ZcDbPolyline;
  polyline->addVertexAt(0, ZcGePoint2d(0, 0), bulge);
  polyline->addVertexAt(1, ZcGePoint2d(10, 0));
  polyline->addVertexAt(2, ZcGePoint2d(10, 10), -bulge);
  polyline->addVertexAt(3, ZcGePoint2d(0, 10), 0.5);
  Append(polyline);
  TGeoBlock block;
  ASSERT_TRUE(Select(block, {"W", "-50,-50", "50,50", ""}));
  ASSERT_EQ(block.GetItemCount(), 3);
  const DWORD types[] = {GEO_ITEM_ARC, GEO_ITEM_POLYLINE, GEO_ITEM_ARC};
  for (DWORD key = 1; key <= 3; ++key) EXPECT_EQ(block.GetItemCollection()->GetItem(key)->GetType(), types[key - 1]);
  // The frame from (-5, 10 - h): the arcs' centres and the sides their ends
  // lie on from them widen it.
  ExpectScope(block, 7, 3, 20, 0, 1);
  ExpectScope(block, 3, 1, 0, 20, 1);
  auto first = ItemPoints(block, 1), side = ItemPoints(block, 2), last = ItemPoints(block, 3);
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(side.size(), 2u);
  ASSERT_EQ(last.size(), 3u);
  ExpectPoint(first[0], 10, 10);
  ExpectPoint(first[1], 5, 10 - h);
  ExpectPoint(first[2], 15, 10 - h);
  ExpectPoint(side[0], 15, 10 - h);
  ExpectPoint(side[1], 15, 20 - h);
  // Clockwise: counter-clockwise from its end to its start.
  ExpectPoint(last[0], 10, 20);
  ExpectPoint(last[1], 5, 20 - h);
  ExpectPoint(last[2], 15, 20 - h);
}

TEST_F(Reader, ArcsWidenTheFrameTowardsTheSideOfEachEndFromTheCentre) {
  const struct {
    ZcGePoint3d centre;
    double start, end;  // degrees
    const char* from;
    const char* to;
    double width, height, cx, cy;  // the frame, and the centre in it
  } cases[] = {
      // From 0°: level with the centre, the start widens the frame downwards.
      {{0, 0, 0}, 0, 135, "-20,-20", "20,20", 20, 20, 10, 10},
      // Both ends left of and below the centre.
      {{100, 100, 0}, 200, 250, "80,80", "120,120", 10, 10, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    ZcDbObjectId id = Append(new ZcDbArc(c.centre, 10, c.start * kPi / 180, c.end * kPi / 180));
    TGeoBlock block;
    ASSERT_TRUE(Select(block, {"W", c.from, c.to, ""}));
    ASSERT_EQ(block.GetItemCount(), 1);
    EXPECT_EQ(block.GetItemCollection()->GetItem(1)->GetType(), DWORD{GEO_ITEM_ARC});
    ExpectPoint(ItemPoints(block, 1)[0], c.cx, c.cy, 0, 1e-9);
    ExpectScope(block, 7, 3, c.width, 0, 1);
    ExpectScope(block, 3, 1, 0, c.height, 1);
    ZcDbEntity* arc = nullptr;
    ASSERT_EQ(zcdbOpenObject(arc, id, ZcDb::kForWrite), Zcad::eOk);
    arc->erase();
    arc->close();
  }
}

TEST_F(Reader, ASelectionOfDimensionsOnlyOrOfNothingReadsNothing) {
  Append(new ZcDbRotatedDimension(0.0, ZcGePoint3d(0, 0, 0), ZcGePoint3d(50, 0, 0), ZcGePoint3d(0, 10, 0)));
  TGeoBlock block;
  EXPECT_FALSE(Select(block, {"25,10", ""}));
  EXPECT_FALSE(Select(block, {"500,500", ""}));
  EXPECT_FALSE(Select(block, {"^C"}));
}

TEST_F(Reader, SelectedPlacedObjectsAreNoGeometryOfTheSelection) {
  auto object = SampleObject();
  ASSERT_EQ(Place(*object, {"200,200", ""}), 0);
  Append(new ZcDbCircle(ZcGePoint3d(0, 0, 0), ZcGeVector3d(0, 0, 1), 5));
  TGeoBlock block;
  ASSERT_TRUE(Select(block, {"W", "-10,-10", "400,400", ""}));
  ASSERT_EQ(block.GetItemCount(), 1);
  EXPECT_EQ(block.GetItemCollection()->GetItem(1)->GetType(), DWORD{GEO_ITEM_CIRCLE});
  ExpectScope(block, 7, 3, 10, 0, 1);
}

TEST_F(Reader, APlacedObjectReadsBackAsTheBlockItWasPlacedFrom) {
  SampleOptions o;
  o.insertionKey = 9;
  o.insertionOffFrame = true;  // at (30, 10): no point of the reader's frame
  o.turnKey = 6;
  o.turnType = 4;
  o.scale = 2.0;
  o.view = 5;
  o.layer = "Плиты";
  auto placed = SampleObject(o);
  placed->SetParam(1100, 1.0);  // a centre line and a dimension, drawn again from the options
  placed->SetParam(1003, 1.0);
  ASSERT_EQ(Place(*placed, {"100,100", "130,130"}), 0);
  ZcDbObjectId id = References()[0];

  TGeoBlock block;
  FxObjectReader reader;
  ASSERT_TRUE(reader.ReadPlacedObject(id, &block));
  EXPECT_EQ(block.GetType(), 1205u);
  EXPECT_EQ(block.GetSubtype(), 2u);
  EXPECT_EQ(block.GetIntValue3(), 5);
  EXPECT_EQ(block.GetScale(), 2.0);
  EXPECT_EQ(block.GetExtData()->GetValueA(), 221001u);
  EXPECT_EQ(std::string(block.GetTraits()->GetLayerName()), "Плиты");
  // The rectangle, the circle and the text, in their definition's order.
  ASSERT_EQ(block.GetItemCount(), 3);
  auto rectangle = ItemPoints(block, 1);
  ASSERT_EQ(rectangle.size(), 5u);
  ExpectPoint(rectangle[0], 0, 0);
  ExpectPoint(rectangle[2], 100, 50);
  EXPECT_EQ(block.GetItemCollection()->GetItem(2)->GetType(), DWORD{GEO_ITEM_CIRCLE});
  IGeoItem* text = block.GetItemCollection()->GetItem(3);
  EXPECT_EQ(std::string(text->GetText()), "П-1");
  EXPECT_EQ(text->GetTextLength(), 3);
  EXPECT_DOUBLE_EQ(text->GetTraits()->GetTextHeight(), 5.0);  // the placed height over the scale
  // The object's insertion point keeps its key, its kind and its place in
  // the object; the direction point its key and kind.
  ExpectScope(block, 9, 2, 30, 10, 1);
  ExpectScope(block, 6, 4, 100, 25, 1);
  ExpectScope(block, 1, 1, 0, 0, 8);
  ExpectScope(block, 5, 1, 100, 50, 1);
  // The options it was placed with, and no other.
  EXPECT_EQ(block.GetParam(1100), 1.0);
  EXPECT_EQ(block.GetParam(1003), 1.0);
  double absent = 0.0;
  EXPECT_FALSE(block.GetParamMap()->Lookup(1001, absent));

  // Placed again at the same point, it stands where it stood.
  ZcDbBlockReference* reference = nullptr;
  ASSERT_EQ(zcdbOpenObject(reference, id, ZcDb::kForRead), Zcad::eOk);
  ZcGePoint3d at = reference->position();
  double rotation = reference->rotation();
  reference->close();
  ASSERT_EQ(Place(block, {}, &at, rotation), 0);
  Placed again = Read(References()[1]);
  ExpectPoint(again.position, 100, 100);
  EXPECT_EQ(again.xdata, Read(id).xdata);
  // Every entity, the dimension and the centre line among them, where it was.
  const auto extents = [&](ZcDbObjectId reference) {
    ZcDbBlockReference* open = nullptr;
    EXPECT_EQ(zcdbOpenObject(open, reference, ZcDb::kForRead), Zcad::eOk);
    ZcDbExtents box;
    if (open != nullptr) {
      open->getGeomExtents(box);
      open->close();
    }
    return box;
  };
  const ZcDbExtents before = extents(id), after = extents(References()[1]);
  ExpectPoint(after.minPoint(), before.minPoint().x, before.minPoint().y, before.minPoint().z, 1e-6);
  ExpectPoint(after.maxPoint(), before.maxPoint().x, before.maxPoint().y, before.maxPoint().z, 1e-6);
}

// The fields of a form (a title block) reserve room for more characters than
// they show; the form finds a click on a field by that room. A placed object
// keeps each text's reserved length, so an edit finds its empty and filled
// fields where they were; one placed without it (a drawing saved before) reads
// its texts by what they show.
TEST_F(Reader, TheTextsOfAPlacedFormKeepTheCharactersTheyReserve) {
  SampleOptions o;
  o.text = false;
  o.scale = 0.2;
  auto placed = SampleObject(o);
  const struct {
    const char* text;
    int reserved;  // as placed
    int read;      // as read back
    int readWithoutMark;
  } cases[] = {
      {"", 12, 12, 5},            // an empty field
      {"КЖ-01", 30, 30, 5},       // a filled one
      {"Разраб.", 7, 7, 7},       // a label, as long as its room
      {"Иванов И.И.", 3, 3, 11},  // typed past its room
      {"П-1", 0, 3, 3},           // no room reserved
      {"", 0, 5, 5},
  };
  for (const auto& c : cases) {
    kvx::belviktest::AddItem(*placed, GEO_ITEM_TEXT, {7}, c.text);
    IGeoItem* item = placed->GetItemCollection()->GetItem(static_cast<DWORD>(placed->GetItemCount()));
    item->SetTextLength(c.reserved);
  }
  ASSERT_EQ(Place(*placed, {"100,100", ""}), 0);
  ZcDbObjectId id = References()[0];
  const auto lengths = [&] {
    TGeoBlock block;
    FxObjectReader reader;
    EXPECT_TRUE(reader.ReadPlacedObject(id, &block));
    std::vector<int> read;
    for (DWORD key = 3; key < 3 + std::size(cases); ++key) {
      IGeoItem* text = block.GetItemCollection()->GetItem(key);
      read.push_back(text != nullptr ? text->GetTextLength() : -1);
    }
    return read;
  };
  std::vector<int> expected, withoutMark;
  for (const auto& c : cases) {
    expected.push_back(c.read);
    withoutMark.push_back(c.readWithoutMark);
  }
  EXPECT_EQ(lengths(), expected);

  // The same texts with what their records hold damaged or gone.
  const auto rewrite = [&](resbuf* data) {
    ZcDbBlockReference* reference = nullptr;
    ASSERT_EQ(zcdbOpenObject(reference, id, ZcDb::kForRead), Zcad::eOk);
    ZcDbBlockTableRecord* definition = nullptr;
    ASSERT_EQ(zcdbOpenObject(definition, reference->blockTableRecord(), ZcDb::kForRead), Zcad::eOk);
    reference->close();
    for (ZcDbEntity* entity : definition->entities()) {
      ZcDbText* text = nullptr;
      if (ZcDbText::cast(entity) == nullptr || zcdbOpenObject(text, entity->objectId(), ZcDb::kForWrite) != Zcad::eOk)
        continue;
      EXPECT_EQ(text->setXData(data), Zcad::eOk);
      text->close();
    }
    definition->close();
    zcutRelRb(data);
  };
  for (int damaged : {0, -4}) {
    rewrite(zcutBuildList(1001, "APP_KALVEX", 1071, 221003, 1071, damaged, RTNONE));
    EXPECT_EQ(lengths(), withoutMark) << damaged;
  }
  rewrite(zcutBuildList(1001, "APP_KALVEX", 1071, 221003, RTNONE));
  EXPECT_EQ(lengths(), withoutMark);
  rewrite(zcutBuildList(1001, "APP_KALVEX", RTNONE));
  EXPECT_EQ(lengths(), withoutMark);
}

// A record another program wrote: a whole number given as a real that names
// none (not finite, past the 32-bit range) is read as a missing one, a scale
// that is no scale as 1, and an option that is no number is left out (its
// default applies), each of the last two said on the command line; the
// geometry reads as it stands.
TEST_F(Reader, NumbersOfAForgedRecordThatNameNothingAreReadAsMissing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  auto placed = SampleObject();
  ASSERT_EQ(Place(*placed, {"0,0", ""}), 0);
  const ZcDbObjectId id = References()[0];
  const auto forge = [&](double whole, double scale) {
    resbuf* data = zcutBuildList(1001, "APP_KALVEX", 1071, 221001, 1040, whole, 1040, whole, 1040, whole, 1040, scale,
                                 1040, whole, 1040, whole, 1040, whole,
                                 // the options: a number as a real, values that are none, one that is
                                 1040, whole, 1040, 1.0, 1071, 1006, 1040, inf, 1071, 1007, 1040, nan, 1071, 1100,
                                 1040, -inf, 1071, 1003, 1040, 1.0, RTNONE);
    ZcDbBlockReference* reference = nullptr;
    ASSERT_EQ(zcdbOpenObject(reference, id, ZcDb::kForWrite), Zcad::eOk);
    EXPECT_EQ(reference->setXData(data), Zcad::eOk);
    reference->close();
    zcutRelRb(data);
  };
  const struct {
    double whole, scale;
    DWORD read;  // each whole number
    double readScale;
  } cases[] = {
      {1e300, nan, 0, 1.0},          {nan, inf, 0, 1.0},     {-1e300, -inf, 0, 1.0},
      {2147483648.0, 0.0, 0, 1.0},   {-2147483649.0, -2.0, 0, 1.0},
      {2147483647.9, 0.5, 2147483647u, 0.5},  // at the range's ends the number stands
      {-2147483648.0, 4.0, 0x80000000u, 4.0},
      {1205.0, 2.0, 1205, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.whole << " " << c.scale);
    forge(c.whole, c.scale);
    const size_t said = Transcript().size();
    TGeoBlock block;
    FxObjectReader reader;
    ASSERT_TRUE(reader.ReadPlacedObject(id, &block));
    EXPECT_EQ(block.GetType(), c.read);
    EXPECT_EQ(block.GetSubtype(), c.read);
    EXPECT_EQ(block.GetIntValue3(), static_cast<int>(c.read));
    EXPECT_EQ(block.GetScale(), c.readScale);
    const std::string told = Transcript().substr(said);
    EXPECT_EQ(told.find("Масштаб в данных объекта") != std::string::npos, c.readScale != c.scale) << told;
    // The rectangle reads at its size over the scale taken.
    EXPECT_EQ(block.GetItemCount(), 3);
    ExpectPoint(ItemPoints(block, 1)[2], 100 / c.readScale, 50 / c.readScale);
    // Only the option that is a number stands; each that is none is named.
    std::vector<DWORD> options;
    for (const auto& param : *block.GetParamMap()) options.push_back(param.first);
    EXPECT_EQ(options, std::vector<DWORD>{1003});
    for (const char* named : {"Параметр 1006 в данных объекта (inf)", "Параметр 1007 в данных объекта (nan)",
                              "Параметр 1100 в данных объекта (-inf)"})
      EXPECT_NE(told.find(named), std::string::npos) << told;
  }
}

TEST_F(Reader, AnEntityTheReaderDoesNotKnowIsSkippedAndReported) {
  auto placed = SampleObject();
  ASSERT_EQ(Place(*placed, {"0,0", ""}), 0);
  ZcDbObjectId id = References()[0];
  ZcDbBlockReference* reference = nullptr;
  ASSERT_EQ(zcdbOpenObject(reference, id, ZcDb::kForRead), Zcad::eOk);
  ZcDbBlockTableRecord* definition = nullptr;
  ASSERT_EQ(zcdbOpenObject(definition, reference->blockTableRecord(), ZcDb::kForWrite), Zcad::eOk);
  reference->close();
  auto* tag = new ZcDbAttributeDefinition;
  tag->setTag("MARK");
  definition->appendZcDbEntity(tag);
  tag->close();
  definition->close();

  TGeoBlock block;
  FxObjectReader reader;
  EXPECT_TRUE(reader.ReadPlacedObject(id, &block));  // the last entity's kind does not decide
  EXPECT_EQ(block.GetItemCount(), 3);
  EXPECT_NE(Transcript().find("Пропущен объект ZcDbAttributeDefinition"), std::string::npos);
}

TEST_F(Reader, OnlyPlacedCatalogObjectsAreRead) {
  TGeoBlock block;
  FxObjectReader reader;
  EXPECT_FALSE(reader.ReadPlacedObject(ZcDbObjectId(), &block));
  ZcDbObjectId line = Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1, 0, 0)));
  EXPECT_FALSE(reader.ReadPlacedObject(line, &block));
  EXPECT_TRUE(block.IsEmpty());
}

}  // namespace
