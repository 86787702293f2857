#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sample_drawing.h"

namespace {

using kvx::host::DxfReadReport;
using kvx::host::FilerItem;

std::string SourceDir() { return std::getenv("KVX_SOURCE_DIR") ? std::getenv("KVX_SOURCE_DIR") : "."; }
std::string Fixture(const char* name) { return SourceDir() + "/platform/host/tests/fixtures/" + name; }

std::string Save(ZcDbDatabase& db) {
  std::string text, error;
  EXPECT_EQ(kvx::host::WriteDxf(&db, text, &error), Zcad::eOk) << error;
  return text;
}

std::unique_ptr<ZcDbDatabase> Open(const std::string& text, DxfReadReport& report) {
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
  EXPECT_NE(db, nullptr) << report.error;
  return db;
}

// What an object files through the drawing filer.
std::vector<FilerItem> Filed(ZcDbObjectId id) {
  ZcDbObject* object = nullptr;
  EXPECT_EQ(zcdbOpenObject(object, id, ZcDb::kForRead), Zcad::eOk);
  kvx::host::ItemFiler filer;
  object->dwgOutFields(&filer);
  object->close();
  return filer.items();
}

// The same items: ids by handle, reals to the last few bits (drawing files
// keep angles in degrees) or exactly.
void ExpectSameItems(const std::vector<FilerItem>& a, const std::vector<FilerItem>& b, const std::string& what,
                     double tolerance) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (size_t i = 0; i < a.size(); ++i) {
    std::string at = what + " item " + std::to_string(i);
    EXPECT_EQ(a[i].type, b[i].type) << at;
    EXPECT_EQ(a[i].integer, b[i].integer) << at;
    EXPECT_EQ(a[i].text, b[i].text) << at;
    EXPECT_EQ(a[i].handle, b[i].handle) << at;
    for (int k = 0; k < 3; ++k) {
      if (tolerance == 0.0)
        EXPECT_EQ(a[i].real[k], b[i].real[k]) << at;
      else
        EXPECT_NEAR(a[i].real[k], b[i].real[k], tolerance * std::max(1.0, std::fabs(a[i].real[k]))) << at;
    }
  }
}

// Every live record of the tables and every live entity of every block, in order.
std::vector<std::pair<std::string, ZcDbObjectId>> Contents(ZcDbDatabase& db) {
  std::vector<std::pair<std::string, ZcDbObjectId>> all;
  for (ZcDbObjectId tableId : {db.blockTableId(), db.layerTableId(), db.linetypeTableId(), db.textStyleTableId(),
                               db.regAppTableId()}) {
    ZcDbSymbolTable* table = nullptr;
    zcdbOpenObject(table, tableId, ZcDb::kForRead);
    for (ZcDbSymbolTableRecord* record : table->records()) {
      if (record->isErased()) continue;
      all.emplace_back(std::string(record->isA()->name()) + " " + record->name(), record->objectId());
      if (auto* block = ZcDbBlockTableRecord::cast(record))
        for (ZcDbEntity* e : block->entities())
          if (!e->isErased()) all.emplace_back(std::string(e->isA()->name()) + " in " + record->name(), e->objectId());
    }
    table->close();
  }
  return all;
}

void ExpectSameDrawing(ZcDbDatabase& a, ZcDbDatabase& b) {
  auto first = Contents(a), second = Contents(b);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].first, second[i].first);
    EXPECT_EQ(first[i].second.handle(), second[i].second.handle()) << first[i].first;
    bool custom = !first[i].second.objectClass()->isBuiltIn();
    ExpectSameItems(Filed(first[i].second), Filed(second[i].second), first[i].first, custom ? 0.0 : 1e-12);
  }
  EXPECT_EQ(a.aunits(), b.aunits());
  EXPECT_EQ(a.dimscale(), b.dimscale());
  EXPECT_EQ(a.ltscale(), b.ltscale());
  EXPECT_EQ(a.textsize(), b.textsize());
  EXPECT_EQ(a.clayer().handle(), b.clayer().handle());
  EXPECT_EQ(a.textstyle().handle(), b.textstyle().handle());
  EXPECT_EQ(a.handseed(), b.handseed());
}

using DrawingFile = SampleDrawing;

TEST_F(DrawingFile, EveryKindSavesAndReopensIdentically) {
  Fill();
  std::string text = Save(db);
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> reopened = Open(text, report);
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(report.notes.empty()) << report.notes.front();
  ExpectSameDrawing(db, *reopened);
}

// The object of a database with the handle of an object of another.
template <class T>
T* Twin(ZcDbDatabase& db, ZcDbObjectId original) {
  ZcDbObjectId id;
  EXPECT_EQ(db.getZcDbObjectId(id, false, original.handle()), Zcad::eOk);
  T* object = nullptr;
  EXPECT_EQ(zcdbOpenObject(object, id, ZcDb::kForRead), Zcad::eOk);
  return object;
}

TEST_F(DrawingFile, CustomEntityKeepsEveryFieldExactly) {
  ZcDbObjectId line = Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1, 1, 0)));
  auto* marker = new TestMarker();
  marker->flag = true;
  marker->i16 = -32768;
  marker->u16 = 65535;
  marker->i32 = INT32_MIN;
  marker->u32 = UINT32_MAX;
  marker->value = 0.1 + 1e-17;
  marker->p2 = ZcGePoint2d(-1e-300, 1e300);
  marker->p3 = ZcGePoint3d(1.0 / 3.0, -0.0, 123456789.123456789);
  marker->v3 = ZcGeVector3d(0.6, 0.8, 0.0);
  marker->s3 = ZcGeScale3d(1, -2, 3.5);
  // Line breaks, a backslash that reads like an escape, a caret, leading and
  // trailing spaces, characters outside code page 1251, and a text longer
  // than one group holds.
  marker->label = ("  Узел\n\t\\U+0041 ^J ° Ø \xF0\x9F\x98\x80 \\" + std::string(600, 'z') + " ").c_str();
  marker->bytes = std::string("\0\x01\xFF", 3) + std::string(300, '\x7F');
  for (int i = 0; i < 3; ++i) marker->points.emplace_back(i, i * 0.1, -i);
  marker->target = line;
  marker->setColorIndex(3);
  ZcDbObjectId markerId = Append(marker);

  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> reopened = Open(Save(db), report);
  ASSERT_NE(reopened, nullptr);
  ExpectSameDrawing(db, *reopened);
  TestMarker* read = Twin<TestMarker>(*reopened, markerId);
  EXPECT_EQ(read->label, marker->label);
  EXPECT_EQ(read->bytes, marker->bytes);
  EXPECT_EQ(read->target.handle(), line.handle());
  EXPECT_EQ(read->target.database(), reopened.get());
  EXPECT_TRUE(std::signbit(read->p3.y));
  read->close();
}

TEST_F(DrawingFile, UnregisteredCustomEntityIsKeptAndWrittenBackUnchanged) {
  Fill();
  std::string original = Save(db);
  TestMarker::Unregister();
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> withoutClass = Open(original, report);
  TestMarker::Register();
  ASSERT_NE(withoutClass, nullptr);
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_NE(report.notes[0].find("KVXTESTMARKER"), std::string::npos);
  std::string keptText = Save(*withoutClass);
  std::unique_ptr<ZcDbDatabase> again = Open(keptText, report);
  ASSERT_NE(again, nullptr);
  ExpectSameDrawing(db, *again);
}

TEST_F(DrawingFile, CustomEntityFromAnotherProgramReadsItsDxfForm) {
  // No filed items: the class reads its DXF groups, here the common ones.
  std::string text =
      "0\nSECTION\n2\nENTITIES\n0\nKVXTESTMARKER\n5\n2A\n100\nAcDbEntity\n8\nОси\n62\n4\n100\nTestMarker\n"
      "0\nENDSEC\n0\nEOF\n";
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> read = Open(text, report);
  ASSERT_NE(read, nullptr);
  ZcDbObjectId id;
  ASSERT_EQ(read->getZcDbObjectId(id, false, ZcDbHandle(0x2A)), Zcad::eOk);
  TestMarker* marker = nullptr;
  ASSERT_EQ(zcdbOpenObject(marker, id, ZcDb::kForRead), Zcad::eOk);
  EXPECT_EQ(marker->layer(), "Оси");
  EXPECT_EQ(marker->colorIndex(), 4);
  EXPECT_EQ(marker->value, 1.0);
  marker->close();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The entities of a block record in order, each opened for read; the caller closes them.
std::vector<ZcDbEntity*> EntitiesOf(ZcDbDatabase& db, const char* block) {
  ZcDbBlockTable* table = nullptr;
  zcdbOpenObject(table, db.blockTableId(), ZcDb::kForRead);
  ZcDbBlockTableRecord* record = nullptr;
  EXPECT_EQ(table->getAt(block, record, ZcDb::kForRead), Zcad::eOk) << block;
  table->close();
  std::vector<ZcDbEntity*> entities;
  if (record == nullptr) return entities;
  for (ZcDbEntity* e : record->entities()) {
    ZcDbEntity* open = nullptr;
    zcdbOpenObject(open, e->objectId(), ZcDb::kForRead);
    entities.push_back(open);
  }
  record->close();
  return entities;
}
void Close(const std::vector<ZcDbEntity*>& entities) {
  for (ZcDbEntity* e : entities) e->close();
}

bool Noted(const DxfReadReport& report, const char* what) {
  for (const std::string& note : report.notes)
    if (note.find(what) != std::string::npos) return true;
  return false;
}

TEST(DrawingFileFixtures, Release12OpensWithItsCodePage) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(ReadFile(Fixture("r12.dxf")), report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "POINT"));
  EXPECT_TRUE(Noted(report, "SOLID"));
  EXPECT_TRUE(Noted(report, "\"НЕТ\" was not defined"));
  EXPECT_EQ(db->dimscale(), 10.0);
  ZcDbLayerTableRecord* walls = nullptr;
  ASSERT_EQ(zcdbOpenObject(walls, db->clayer(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_STREQ(walls->name(), "СТЕНЫ");
  EXPECT_TRUE(walls->isOff());
  EXPECT_EQ(walls->color().colorIndex(), 1);
  ZcDbLinetypeTableRecord* dashed = nullptr;
  ASSERT_EQ(zcdbOpenObject(dashed, walls->linetypeObjectId(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_EQ(dashed->numDashes(), 2);
  EXPECT_EQ(dashed->dashLengthAt(1), -0.25);
  dashed->close();
  walls->close();

  std::vector<ZcDbEntity*> model = EntitiesOf(*db, "*Model_Space");
  ASSERT_EQ(model.size(), 7u);
  EXPECT_EQ(model[0]->layer(), "СТЕНЫ");
  auto* circle = ZcDbCircle::cast(model[1]);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->radius(), 50.0);
  EXPECT_EQ(circle->colorIndex(), 3);
  auto* arc = ZcDbArc::cast(model[2]);
  ASSERT_NE(arc, nullptr);
  EXPECT_NEAR(arc->startAngle(), kvx::host::kPi / 2, 1e-12);
  auto* pline = ZcDb2dPolyline::cast(model[3]);
  ASSERT_NE(pline, nullptr);
  EXPECT_TRUE(pline->isClosed());
  EXPECT_EQ(pline->numVertices(), 3);
  auto* text = ZcDbText::cast(model[4]);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->textString(), "Разрез 1-1");
  EXPECT_EQ(text->horizontalMode(), ZcDb::kTextCenter);
  EXPECT_NEAR(text->rotation(), kvx::host::kPi / 2, 1e-12);
  auto* door = ZcDbBlockReference::cast(model[5]);
  ASSERT_NE(door, nullptr);
  std::unique_ptr<ZcDbObjectIterator> attributes(door->attributeIterator());
  attributes->start();
  ASSERT_FALSE(attributes->done());
  auto* attribute = ZcDbAttribute::cast(attributes->entity());
  EXPECT_EQ(attribute->tag(), "MARK");
  EXPECT_EQ(attribute->textStringConst(), std::string("Д-1"));
  EXPECT_EQ(model[6]->layer(), "НЕТ");
  Close(model);

  std::vector<ZcDbEntity*> block = EntitiesOf(*db, "DOOR");
  ASSERT_EQ(block.size(), 3u);
  auto* def = ZcDbAttributeDefinition::cast(block[2]);
  ASSERT_NE(def, nullptr);
  EXPECT_EQ(def->prompt(), "Марка двери");
  Close(block);
}

TEST(DrawingFileFixtures, Release2000OpensHatchesDimensionsAndBlocks) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(ReadFile(Fixture("r2000.dxf")), report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "ELLIPSE"));
  EXPECT_TRUE(Noted(report, "LAYOUT"));
  EXPECT_FALSE(Noted(report, "VPORT"));
  EXPECT_EQ(db->ltscale(), 2.0);
  ZcDbBlockTable* blocks = nullptr;
  zcdbOpenObject(blocks, db->blockTableId(), ZcDb::kForRead);
  EXPECT_FALSE(blocks->has("*D1"));  // the dimension's picture: dimensions draw themselves
  blocks->close();

  std::vector<ZcDbEntity*> model = EntitiesOf(*db, "*Model_Space");
  ASSERT_EQ(model.size(), 6u);
  EXPECT_EQ(model[0]->objectHandle(), ZcDbHandle(0x70));
  auto* lw = ZcDbPolyline::cast(model[0]);
  ASSERT_NE(lw, nullptr);
  double bulge = 0.0;
  lw->getBulgeAt(1, bulge);
  EXPECT_EQ(bulge, 0.5);
  resbuf* xdata = lw->xData("SURVEY");
  ASSERT_NE(xdata, nullptr);
  EXPECT_STREQ(xdata->rbnext->resval.rstring, "Plot 12");
  zcutRelRb(xdata);
  auto* mtext = ZcDbMText::cast(model[1]);
  ASSERT_NE(mtext, nullptr);
  EXPECT_EQ(mtext->text(), "First line\nSecond line °");
  EXPECT_EQ(mtext->textStyleName(), "ROMANS");
  auto* hatch = ZcDbHatch::cast(model[2]);
  ASSERT_NE(hatch, nullptr);
  EXPECT_STREQ(hatch->patternName(), "ANSI31");
  ASSERT_EQ(hatch->numLoops(), 1);
  EXPECT_EQ(hatch->loops()[0].vertices.size(), 3u);
  EXPECT_NEAR(hatch->loops()[0].bulges[1], 1.0, 1e-12);  // the half circle over the base line
  EXPECT_EQ(hatch->layer(), "Hatching");
  auto* rotated = ZcDbRotatedDimension::cast(model[3]);
  ASSERT_NE(rotated, nullptr);
  double length = 0.0;
  rotated->measurement(length);
  EXPECT_EQ(length, 100.0);
  auto* angular = ZcDb3PointAngularDimension::cast(model[4]);
  ASSERT_NE(angular, nullptr);
  ExpectPoint(angular->centerPoint(), 0, 0);
  double angle = 0.0;
  angular->measurement(angle);
  EXPECT_NEAR(angle, kvx::host::kPi / 2, 1e-12);
  auto* tag = ZcDbBlockReference::cast(model[5]);
  ASSERT_NE(tag, nullptr);
  Close(model);
  EXPECT_EQ(db->handseed(), ZcDbHandle(0x77));  // after the last object kept
}

}  // namespace
