// The object reader: a selection into a new block with nine scope points
// around its extent, and a placed object back into the block it was placed
// from.
#include <cmath>

#include "object_fixture.h"
#include "objects/ObjectReader.h"
#include "sample_object.h"

namespace {

using namespace GEOTYPE_DEFINITION;
using kvx::belviktest::ObjectSession;
using kvx::belviktest::SampleObject;
using kvx::belviktest::SampleOptions;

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

TEST_F(Reader, GeometryAtNegativeCoordinatesIsFramedByItsOwnExtremes) {
  Append(new ZcDbLine(ZcGePoint3d(-30, -40, 0), ZcGePoint3d(-10, -20, 0)));
  auto* polyline = new ZcDbPolyline;
  polyline->addVertexAt(0, ZcGePoint2d(-30, -40), 1.0);
  polyline->addVertexAt(1, ZcGePoint2d(-20, -40));
  polyline->addVertexAt(2, ZcGePoint2d(-20, -30));
  polyline->setClosed(true);
  Append(polyline);
  TGeoBlock block;
  ASSERT_TRUE(Select(block, {"W", "-50,-50", "0,0", ""}));
  ExpectScope(block, 3, 1, 0, 20, 1);
  ExpectScope(block, 4, 1, 10, 20, 1);
  ExpectScope(block, 7, 3, 20, 0, 1);
  // The bulge and the closing segment are not read: three straight points.
  ASSERT_EQ(block.GetItemCount(), 2);
  EXPECT_EQ(ItemPoints(block, 2).size(), 3u);
  EXPECT_EQ(block.GetItemCollection()->GetItem(2)->GetType(), DWORD{GEO_ITEM_POLYLINE});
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
  o.turnKey = 6;
  o.turnType = 4;
  o.scale = 2.0;
  o.view = 5;
  o.layer = "Плиты";
  auto placed = SampleObject(o);
  placed->SetParam(1100, 1.0);  // a centre line and a dimension, which the reader leaves out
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
  // The object's insertion and direction points keep their keys and kinds.
  ExpectScope(block, 9, 2, 50, 25, 1);
  ExpectScope(block, 6, 4, 100, 25, 1);
  ExpectScope(block, 1, 1, 0, 0, 8);
  ExpectScope(block, 5, 1, 100, 50, 1);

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
