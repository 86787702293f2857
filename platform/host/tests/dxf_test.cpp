#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <regex>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plugin_additions.h"
#include "sample_drawing.h"
#include "saved_references.h"
#include "drawing_text.h"
#include "save_checks.h"

namespace {

using kvx::host::DxfReadReport;
using kvx::host::FilerItem;

std::string SourceDir() { return std::getenv("KVX_SOURCE_DIR") ? std::getenv("KVX_SOURCE_DIR") : "."; }
std::string Fixture(const char* name) { return SourceDir() + "/platform/host/tests/fixtures/" + name; }

std::string Save(ZcDbDatabase& db) { return kvx::host::testing::Save(db); }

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

// Every live record of the tables and every live entity of every block, in
// order; but the pictures of dimensions, which a save draws for other
// programs and a drawing opened from the file holds as blocks.
std::vector<std::pair<std::string, ZcDbObjectId>> Contents(ZcDbDatabase& db) {
  std::vector<std::pair<std::string, ZcDbObjectId>> all;
  for (ZcDbObjectId tableId : {db.blockTableId(), db.layerTableId(), db.linetypeTableId(), db.textStyleTableId(),
                               db.regAppTableId()}) {
    ZcDbSymbolTable* table = nullptr;
    zcdbOpenObject(table, tableId, ZcDb::kForRead);
    for (ZcDbSymbolTableRecord* record : table->records()) {
      const std::string name = record->name();
      bool picture = name.size() > 2 && name.compare(0, 2, "*D") == 0 &&
                     name.find_first_not_of("0123456789", 2) == std::string::npos;
      if (record->isErased() || picture) continue;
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
  // The drawing opened holds the records and objects kept as read that the
  // writer added (the viewport, the dimension style): new objects come after.
  EXPECT_LE(a.handseed().value(), b.handseed().value());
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
  // No filed items: the class reads its DXF groups, here the common ones
  // (the layer "Оси" in the host's code page: the file names none).
  std::string text =
      "0\nSECTION\n2\nENTITIES\n0\nKVXTESTMARKER\n5\n2A\n100\nAcDbEntity\n8\n\xCE\xF1\xE8\n62\n4\n100\nTestMarker\n"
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

// A custom entity's common groups are its own, as every other program reads
// and changes them: one that keeps the entity as a proxy renames a layer or
// a linetype, moves it to another layer or recolours it there, and a
// plug-in of a run without its class does so through the host's library,
// never in the copy its filed items hold. So the groups stand, and the copy
// follows them at the next save. What only the copy can tell of its colour
// (its name, the colour "none") stays while the groups are what it writes.
TEST_F(DrawingFile, ACustomEntitysCommonGroupsStandOverItsFiledCopy) {
  Layer("Walls", 1);
  Layer("Roof", 2);
  auto* axis = new ZcDbLinetypeTableRecord();
  axis->setName("AXIS");
  Add<ZcDbLinetypeTable>(db.linetypeTableId(), axis);
  auto* marker = new TestMarker();
  marker->setLayer("Walls");
  marker->setLinetype("AXIS");
  ZcCmColor named;
  named.setRGB(10, 20, 30);
  named.setNames("Тёмный", "Книга");
  marker->setColor(named);
  marker->setLineWeight(ZcDb::kLnWt035);
  const ZcDbHandle handle = Append(marker).handle();
  const std::string saved = Save(db);

  using Edits = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* what;
    Edits edits;
    const char* layer;
    const char* linetype;
    std::function<void(const ZcCmColor&)> color;
    const char* note;  // a note the open gives ("": none)
    ZcDb::LineWeight weight = ZcDb::kLnWt035;
  } cases[] = {
      {"nothing changed", {}, "Walls", "AXIS",
       [](const ZcCmColor& c) {
         EXPECT_STREQ(c.colorName(), "Тёмный");
         EXPECT_STREQ(c.bookName(), "Книга");
       },
       ""},
      {"a layer renamed", {{"  2\nWalls\n", "  2\nWalls-old\n"}, {"  8\nWalls\n", "  8\nWalls-old\n"}},
       "Walls-old", "AXIS", nullptr, ""},
      {"a linetype renamed", {{"  2\nAXIS\n", "  2\nAXIS-old\n"}, {"  6\nAXIS\n", "  6\nAXIS-old\n"}}, "Walls",
       "AXIS-old", nullptr, ""},
      {"moved to another layer, its linetype taken off", {{"  8\nWalls\n", "  8\nRoof\n"}, {"  6\nAXIS\n", ""}},
       "Roof", "ByLayer", nullptr, ""},
      {"recoloured",
       {{" 62\n" + std::to_string(named.colorIndex()) + "\n420\n" + std::to_string(named.rgb()) + "\n", " 62\n5\n"}},
       "Walls", "AXIS",
       [](const ZcCmColor& c) {
         EXPECT_EQ(c.colorIndex(), 5);
         EXPECT_FALSE(c.isByColor());
         EXPECT_STREQ(c.colorName(), "");
       },
       ""},
      {"on a layer the file lacks", {{"  8\nWalls\n", "  8\nGhost\n"}}, "Ghost", "AXIS", nullptr,
       "layer \"Ghost\" was not defined: it was added"},
      {"its copy on a layer the file lacks", {{"  1\nWalls\n", "  1\nGhost\n"}}, "Walls", "AXIS", nullptr, ""},
      {"its lines made heavier", {{"370\n35\n", "370\n50\n"}}, "Walls", "AXIS", nullptr, "", ZcDb::kLnWt050},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = saved;
    for (const auto& [from, to] : c.edits) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
      ASSERT_EQ(text.find(from), std::string::npos) << from;  // (one place each)
    }
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> read = Open(text, report);
    ASSERT_NE(read, nullptr);
    const std::vector<std::string> notes = report.notes;
    std::string again = Save(*read);
    // A name no record of the drawing has any more is written nowhere.
    for (const char* name : {"Walls", "AXIS", "Ghost"}) {
      ZcDbObjectId layer, linetype;
      ZcDbLayerTable* layers = nullptr;
      ZcDbLinetypeTable* linetypes = nullptr;
      ASSERT_EQ(read->getLayerTable(layers), Zcad::eOk);
      layers->getAt(name, layer);
      layers->close();
      ASSERT_EQ(read->getLinetypeTable(linetypes), Zcad::eOk);
      linetypes->getAt(name, linetype);
      linetypes->close();
      if (layer.isNull() && linetype.isNull()) {
        EXPECT_EQ(again.find("\n" + std::string(name) + "\n"), std::string::npos) << name;
      }
    }
    std::unique_ptr<ZcDbDatabase> reread = Open(again, report);
    ASSERT_NE(reread, nullptr);
    EXPECT_TRUE(report.notes.empty()) << report.notes.front();
    for (ZcDbDatabase* drawing : {read.get(), reread.get()}) {
      TestMarker* twin = nullptr;
      ZcDbObjectId id;
      ASSERT_EQ(drawing->getZcDbObjectId(id, false, handle), Zcad::eOk);
      ASSERT_EQ(zcdbOpenObject(twin, id, ZcDb::kForRead), Zcad::eOk);
      EXPECT_EQ(twin->layer(), c.layer);
      EXPECT_EQ(twin->linetype(), c.linetype);
      EXPECT_FALSE(twin->layerId().isNull());
      EXPECT_FALSE(twin->linetypeId().isNull());
      EXPECT_EQ(twin->lineWeight(), c.weight);
      if (c.color) c.color(twin->color());
      twin->close();
    }
    EXPECT_EQ(notes, *c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
  }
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
  ASSERT_EQ(model.size(), 9u);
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
  for (int k : {6, 7}) {
    auto* kept = ZcDbKeptEntity::cast(model[k]);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->dxfName(), k == 6 ? "POINT" : "SOLID");
  }
  EXPECT_EQ(model[8]->layer(), "НЕТ");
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
  EXPECT_FALSE(Noted(report, "LAYOUT"));  // kept as read
  EXPECT_FALSE(Noted(report, "VPORT"));
  EXPECT_EQ(db->ltscale(), 2.0);
  ZcDbBlockTable* blocks = nullptr;
  zcdbOpenObject(blocks, db->blockTableId(), ZcDb::kForRead);
  EXPECT_TRUE(blocks->has("*D1"));  // the dimension's picture, saved again while the dimension is unchanged
  blocks->close();

  std::vector<ZcDbEntity*> model = EntitiesOf(*db, "*Model_Space");
  ASSERT_EQ(model.size(), 7u);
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
  auto* ellipse = ZcDbKeptEntity::cast(model[6]);
  ASSERT_NE(ellipse, nullptr);
  EXPECT_STREQ(ellipse->dxfName(), "ELLIPSE");
  Close(model);
  // The file ends at 78 (the ellipse); the table styles dictionary it lacks comes after.
  EXPECT_EQ(db->handseed(), ZcDbHandle(0x7A));
}

// A dimension's linear factor travels as its style's override (DIMLFAC,
// 144) and shows in its text; another program's factor that is not above 0
// (a negative one applies on its sheets only) measures as 1, noted, and is
// kept as read, also once the dimension is written anew.
TEST_F(DrawingFile, ADimensionsLinearFactorIsItsStylesOverride) {
  auto* rotated = new ZcDbRotatedDimension(0.0, ZcGePoint3d(0, 0, 0), ZcGePoint3d(40, 0, 0), ZcGePoint3d(0, -10, 0));
  rotated->setDimlfac(2.5);
  Append(rotated);
  const std::string saved = Save(db), written = "\n1070\n144\n1040\n2.5\n";
  const size_t at = saved.find(written);
  ASSERT_NE(at, std::string::npos);
  const struct {
    const char* factor;
    double read;
    const char* text;
    bool noted;
  } cases[] = {{"2.5", 2.5, "100", false}, {"4", 4, "160", false}, {"-2.5", -2.5, "40", true}, {"0", 0, "40", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.factor);
    std::string text = saved;
    text.replace(at, written.size(), std::string("\n1070\n144\n1040\n") + c.factor + "\n");
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> reopened = Open(text, report);
    ASSERT_NE(reopened, nullptr);
    std::vector<ZcDbEntity*> model = EntitiesOf(*reopened, "*Model_Space");
    ASSERT_EQ(model.size(), 1u);
    auto* dimension = ZcDbRotatedDimension::cast(model[0]);
    ASSERT_NE(dimension, nullptr);
    EXPECT_EQ(dimension->dimlfac(), c.read);
    EXPECT_EQ(dimension->formattedText(), c.text);
    EXPECT_EQ(Noted(report, "linear factors"), c.noted);
    ZcGeMatrix3d up;
    up.setToTranslation(ZcGeVector3d(0.0, 5.0, 0.0));
    ASSERT_EQ(dimension->upgradeOpen(), Zcad::eOk);
    ASSERT_EQ(dimension->transformBy(up), Zcad::eOk);
    Close(model);
    std::unique_ptr<ZcDbDatabase> moved = Open(Save(*reopened), report);
    ASSERT_NE(moved, nullptr);
    model = EntitiesOf(*moved, "*Model_Space");
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(ZcDbRotatedDimension::cast(model[0])->dimlfac(), c.read);
    Close(model);
  }
}

// DXF text from its lines written "code|value|code|value...": line n is the
// n-th field.
std::string Lines(const std::string& fields) {
  std::string text = fields;
  for (char& c : text)
    if (c == '|') c = '\n';
  return text + "\n";
}

// The same with the group codes right-aligned in three places ("  0"), as
// AutoCAD writes them (and so the save of such a file).
std::string AlignedLines(const std::string& fields) {
  std::string text;
  size_t at = 0;
  for (bool code = true;; code = !code) {
    size_t end = fields.find('|', at);
    std::string field = fields.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (code && field.size() < 3) text.append(3 - field.size(), ' ');
    text += field + "\n";
    if (end == std::string::npos) return text;
    at = end + 1;
  }
}

std::string InEntities(const std::string& entities) {
  return "0|SECTION|2|ENTITIES|" + entities + (entities.empty() ? "" : "|") + "0|ENDSEC|0|EOF";
}

// A drawing whose header names a code page, holding a layer (the name of
// line 28) and a text of `bytes`.
std::string InCodePage(const std::string& codePage, const std::string& bytes, const std::string& release = "AC1015",
                       const std::string& layer = "L") {
  return AlignedLines("0|SECTION|2|HEADER|9|$ACADVER|1|" + release + "|9|$DWGCODEPAGE|3|" + codePage +
               "|0|ENDSEC|0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|LAYER|5|10|2|" + layer +
               "|70|0|62|7|6|Continuous|0|ENDTAB|0|ENDSEC|0|SECTION|2|ENTITIES|0|TEXT|5|30|8|" + layer +
               "|10|0|20|0|40|1|1|" + bytes + "|0|ENDSEC|0|EOF");
}

// The text of the entity of handle 30.
std::string TextOf(ZcDbDatabase& db) {
  ZcDbObjectId id;
  ZcDbText* text = nullptr;
  if (db.getZcDbObjectId(id, false, ZcDbHandle(0x30)) != Zcad::eOk || zcdbOpenObject(text, id, ZcDb::kForRead) != Zcad::eOk)
    return "(none)";
  std::string value = text->textStringConst();
  text->close();
  return value;
}

// Texts in every kind of code page the format names, read through the
// system's converter: two-byte ones (a second byte that is a backslash or a
// letter among them) and one-byte ones. A save of release 2000 names the
// file's code page and holds the texts in it as they were; a character it
// has no bytes for is written as an escape and reads back the same.
TEST(DrawingFileTexts, EveryCodePageReadsAndSavesItsTexts) {
  const struct {
    const char* codePage;
    const char* bytes;
    const char* text;
  } cases[] = {
      {"ANSI_932", "\x90}\x96\xCA \x83\x5C\x95\x5C", "図面 ソ表"},
      {"ANSI_936", "\xCD\xBC\xD6\xBD", "图纸"},
      {"ANSI_949", "\xB5\xB5\xB8\xE9", "도면"},
      {"ANSI_950", "\xB9\xCF\xAF\xC8", "圖紙"},
      {"BIG5", "\xB9\xCF\xAF\xC8", "圖紙"},
      {"GB2312", "\xCD\xBC\xD6\xBD", "图纸"},
      {"ANSI_1361", "\x95\xA1\xA1" "e", "도면"},
      {"ansi_1250", "\xA3\xF3" "d\x9F", "Łódź"},
      {"ANSI_1253", "\xD3\xF7\xDD\xE4\xE9\xEF", "Σχέδιο"},
      {"ANSI_874", "\xE1\xBA\xBA", "แบบ"},
      {"DOS866", "\x8F\xAB\xA0\xAD", "План"},
      {"MACINTOSH", "Caf\x8E", "Café"},
      {"ANSI_1255", "\xFA\xE5\xEB\xF0\xE9\xFA", "תוכנית"},
      {"ANSI_1258", "\xD0\xE0", "Đà"},
      {"ANSI_1252", "Gr\xF6\xDF" "e \x80", "Größe €"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(InCodePage(c.codePage, c.bytes, "AC1015", "L" + std::string(c.bytes)), report);
    ASSERT_NE(db, nullptr);
    EXPECT_FALSE(Noted(report, "code page")) << ::testing::PrintToString(report.notes);
    EXPECT_EQ(TextOf(*db), c.text);
    ZcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db->getLayerTable(layers), Zcad::eOk);
    EXPECT_TRUE(layers->has(("L" + std::string(c.text)).c_str()));
    layers->close();
    const std::string saved = Save(*db);
    EXPECT_NE(saved.find("$DWGCODEPAGE\n  3\n" + std::string(c.codePage) + "\n"), std::string::npos);
    EXPECT_NE(saved.find("\n  1\n" + std::string(c.bytes) + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n  8\nL" + std::string(c.bytes) + "\n"), std::string::npos);
    // A text a plug-in wrote: what the code page holds as its bytes, the
    // rest (and a backslash that reads as an escape) as escapes.
    ZcDbObjectId id;
    ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x30)), Zcad::eOk);
    ZcDbText* text = nullptr;
    ASSERT_EQ(zcdbOpenObject(text, id, ZcDb::kForWrite), Zcad::eOk);
    const std::string edited = std::string(c.text) + " Ω ✓ \\M+18140 \\U+0041";
    ASSERT_EQ(text->setTextString(edited.c_str()), Zcad::eOk);
    text->close();
    const std::string again = Save(*db);
    EXPECT_NE(again.find("\n  1\n" + std::string(c.bytes) + " "), std::string::npos);
    EXPECT_NE(again.find("\\U+2713 \\U+005CM+18140 \\U+005CU+0041\n"), std::string::npos) << again;
    std::unique_ptr<ZcDbDatabase> reopened = Open(again, report);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(TextOf(*reopened), edited);
    EXPECT_EQ(Save(*reopened), again);
  }
  // "\M+nXXXX": a two-byte character of code page n (1 932, 2 950, 3 949, 4
  // JOHAB, 5 936) in a text of any code page; one that is none stays.
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db =
      Open(InCodePage("ANSI_1252", "\\M+1907D\\M+2B9CF\\M+3B5B5\\M+495A1\\M+5CDBC \\M+1FFFF \\M+6907D"), report);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(TextOf(*db), "図圖도도图 \\M+1FFFF \\M+6907D");
}

// Bytes that are no character of the file's code page (one it leaves
// undefined; a lead byte whose second byte makes none, or that ends the
// text) are each read as a character of its own (U+F0000 and the byte),
// noted with the line of the first; the rest of the text stays, the
// character after a bad lead byte among it. A save in the file's encoding
// writes each as its byte again, in the record the run did not change and
// in one it changed (a text recoloured, its layer's name written anew). A
// code page the host does not know is noted, and its texts are read as a
// file without one; a code page named twice takes the first, noted; a
// header after a text it would read otherwise is out of place.
TEST(DrawingFileTexts, BytesThatAreNoCharacterAreNotedNeverDropped) {
  const struct {
    const char* codePage;
    const char* bytes;
    const char* text;
    const char* release;
  } cases[] = {
      {"ANSI_932", "a\x81 b\x81", "a\U000F0081 b\U000F0081", "AC1015"},
      {"ANSI_936", "a\x81 b\x81", "a\U000F0081 b\U000F0081", "AC1015"},
      {"ANSI_936", "\xC1", "\U000F00C1", "AC1015"},  // 1251's "Б" alone
      {"ANSI_1361", "\xC1", "\U000F00C1", "AC1015"},
      {"ANSI_949", "a\x81 b\x81", "a\U000F0081 b\U000F0081", "AC1015"},
      {"ANSI_950", "a\xA4 b\xA4", "a\U000F00A4 b\U000F00A4", "AC1015"},
      {"BIG5", "a\xA4 b\xA4", "a\U000F00A4 b\U000F00A4", "AC1015"},
      {"GB2312", "a\xB0 b\xB0", "a\U000F00B0 b\U000F00B0", "AC1015"},
      {"ANSI_1361", "a\x88 b\x88", "a\U000F0088 b\U000F0088", "AC1015"},
      {"ANSI_1252", "a\x81 b", "a\U000F0081 b", "AC1015"},
      {"ANSI_874", "a\xDB b", "a\U000F00DB b", "AC1015"},
      {"ASCII", "a\xE9 b", "a\U000F00E9 b", "AC1015"},
      {"ANSI_1252", "a\xC3 b", "a\U000F00C3 b", "AC1032"},  // (UTF-8 from release 2007 on)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codePage) + " " + c.release);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(InCodePage(c.codePage, c.bytes, c.release, "L" + std::string(c.bytes)), report);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(TextOf(*db), c.text);
    EXPECT_TRUE(Noted(report, "texts held bytes that are no character of ")) << ::testing::PrintToString(report.notes);
    EXPECT_TRUE(Noted(report, "(the first on line 28): each is kept as the byte it is"))
        << ::testing::PrintToString(report.notes);
    // Saved in the file's encoding, the records the run did not change keep
    // those bytes as they were; so do those it changed.
    for (bool changed : {false, true}) {
      if (changed) {
        ZcDbObjectId id;
        ZcDbEntity* text = nullptr;
        ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x30)), Zcad::eOk);
        ASSERT_EQ(zcdbOpenObject(text, id, ZcDb::kForWrite), Zcad::eOk);
        text->setColorIndex(3);
        text->close();
      }
      const std::string saved = Save(*db);
      EXPECT_NE(saved.find("\n  1\n" + std::string(c.bytes) + "\n"), std::string::npos) << saved;
      EXPECT_NE(saved.find("\n  8\nL" + std::string(c.bytes) + "\n"), std::string::npos);
      EXPECT_EQ(saved.find("\n 62\n     3\n") != std::string::npos || saved.find("\n 62\n3\n") != std::string::npos,
                changed);
      std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
      ASSERT_NE(reopened, nullptr);
      EXPECT_EQ(TextOf(*reopened), c.text);
    }
  }

  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(InCodePage("ANSI_9999", "\xC3\xA9t\xE9"), report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "code page \"ANSI_9999\" is not known: texts are read in ANSI_1251, the host's code page"))
      << ::testing::PrintToString(report.notes);
  EXPECT_EQ(TextOf(*db), "\u0413\u00A9t\u0439");  // (the host's code page, 1251)
  // (Saved in it, the code page named as the file named it: a guess is no claim.)
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("$DWGCODEPAGE\n  3\nANSI_9999\n"), std::string::npos);
  EXPECT_NE(saved.find("\n  1\n\xC3\xA9t\xE9\n"), std::string::npos);

  std::string twice = InCodePage("ANSI_932", "\x90}");
  twice.insert(twice.find("0\nENDSEC\n"), "9\n$DWGCODEPAGE\n3\nANSI_1252\n");
  db = Open(twice, report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "$DWGCODEPAGE is given twice (\"ANSI_932\", then \"ANSI_1252\"): the first is taken"));
  EXPECT_EQ(TextOf(*db), "図");

  std::string headerLast = InCodePage("ANSI_932", "\x90}");
  const size_t header = headerLast.find("  0\nSECTION\n  2\nTABLES");
  headerLast = headerLast.substr(header, headerLast.find("  0\nEOF") - header) + headerLast.substr(0, header) + "  0\nEOF\n";
  EXPECT_EQ(kvx::host::ReadDxf(headerLast, report), nullptr);
  EXPECT_NE(report.error.find("the section HEADER is out of place"), std::string::npos) << report.error;
}


// Two texts of bytes that are no character of code page 1252 (0x8D and
// 0x81), which once read alike, keep their own once a plug-in recoloured
// one (written anew): in the save, and as ezdxf reads it.
TEST(DrawingFileTexts, TwoTextsOfBytesThatAreNoCharacterKeepTheirOwnThoughOneIsWrittenAnew) {
  const std::string text = AlignedLines(
      "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|9|$DWGCODEPAGE|3|ANSI_1252|0|ENDSEC|" +
      InEntities("0|TEXT|5|30|8|0|10|0|20|0|40|1|1|a\x8D|0|TEXT|5|31|8|0|10|0|20|2|40|1|1|a\x81"));
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  ZcDbObjectId id;
  ZcDbEntity* first = nullptr;
  ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x30)), Zcad::eOk);
  ASSERT_EQ(zcdbOpenObject(first, id, ZcDb::kForWrite), Zcad::eOk);
  first->setColorIndex(1);
  first->close();
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("\n  1\na\x8D\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\n  1\na\x81\n"), std::string::npos) << saved;
  EXPECT_EQ(kvx::host::testing::GuessedNamesRead(saved), kvx::host::testing::GuessedNamesRead(text));
}

// A custom entity's filed text of a byte that is no character (code page
// 1251's "Б", 0xC1, in a drawing that names ANSI_936 or JOHAB, where it is a
// lead byte that ends the text) keeps it through a save with the entity's
// module, the entity recoloured too, and without it (a proxy), each save read
// back by ezdxf; saved again, each is the same.
TEST_F(DrawingFile, AFiledTextOfAByteThatIsNoCharacterKeepsItWithTheModuleAndWithout) {
  auto* marker = new TestMarker();
  marker->label = "Б";
  const ZcDbObjectId id = Append(marker);
  const std::string saved = Save(db);
  ASSERT_NE(saved.find("\n  1\n\xC1\n"), std::string::npos);
  for (const char* page : {"ANSI_936", "ANSI_1361"}) {
    std::string text = saved;
    text.replace(text.find("ANSI_1251"), 9, page);
    for (bool module : {true, false}) {
      SCOPED_TRACE(std::string(page) + (module ? ", the module loaded" : ", without the module"));
      if (!module) TestMarker::Unregister();
      DxfReadReport report;
      std::unique_ptr<ZcDbDatabase> read = Open(text, report);
      ASSERT_NE(read, nullptr);
      std::string again = Save(*read);
      EXPECT_NE(again.find("\n  1\n\xC1\n"), std::string::npos);
      if (module) {
        ZcDbEntity* entity = nullptr;
        ZcDbObjectId twin;
        ASSERT_EQ(read->getZcDbObjectId(twin, false, id.handle()), Zcad::eOk);
        ASSERT_EQ(zcdbOpenObject(entity, twin, ZcDb::kForWrite), Zcad::eOk);
        EXPECT_EQ(entity->setColorIndex(3), Zcad::eOk);
        entity->close();
        again = Save(*read);
        EXPECT_NE(again.find("\n  1\n\xC1\n"), std::string::npos);
      }
      EXPECT_EQ(kvx::host::testing::GuessedNamesRead(again), kvx::host::testing::GuessedNamesRead(text));
      if (!module) TestMarker::Register();
    }
  }
}

// A save whose texts are encoded otherwise than the file's writes the
// records the run did not change group by group, each text encoded anew, so
// that they read the same: a file of a release the host does not save in
// (AC1033, UTF-8, saved as release 2000 in code page 1251).
TEST(DrawingFileTexts, ASaveInAnotherEncodingWritesTextsAnew) {
  const std::string utf8 = "\xC3\xA9t\xC3\xA9 \xD0\x9F";  // "été П"
  const struct {
    std::string file, text, bytes;  // the text as read, and its bytes in the save
  } cases[] = {
      {InCodePage("ANSI_1251", utf8, "AC1033"), "\u00E9t\u00E9 \u041F", "\\U+00E9t\\U+00E9 \xCF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 80));
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(c.file, report);
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(TextOf(*db), c.text);
    const std::string saved = Save(*db);
    EXPECT_NE(saved.find("$ACADVER\n  1\nAC1015\n"), std::string::npos);
    EXPECT_NE(saved.find("$DWGCODEPAGE\n  3\nANSI_1251\n"), std::string::npos);
    EXPECT_NE(saved.find("\n  1\n" + c.bytes + "\n"), std::string::npos) << saved;
    std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(TextOf(*reopened), c.text);
    EXPECT_EQ(Save(*reopened), saved);
  }
}

TEST(DrawingFileRefusals, CorruptFilesAreRefusedNamingTheLine) {
  // Tables that define the blocks, then entities and a block.
  const std::string tables =
      "0|SECTION|2|TABLES|0|TABLE|2|BLOCK_RECORD|0|BLOCK_RECORD|5|1A|2|*Model_Space|0|BLOCK_RECORD|5|1B|2|*Paper_Space|"
      "0|BLOCK_RECORD|5|1C|2|X|0|ENDTAB|0|ENDSEC|";
  auto entitiesThenBlock = [&](const std::string& entity, const std::string& inBlock) {
    return Lines(tables + "0|SECTION|2|ENTITIES|" + entity + "|0|ENDSEC|0|SECTION|2|BLOCKS|0|BLOCK|5|20|2|X|" + inBlock +
                 "|0|ENDBLK|0|ENDSEC|0|EOF");
  };
  struct Case {
    const char* what;
    std::string text;
    size_t line;
    const char* why;
  } const cases[] = {
      {"empty file", "", 1, "end mark"},
      {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), 1, "binary"},
      {"code that is no number", Lines("0|SECTION|2|ENTITIES|x0|LINE"), 5, "is not a group code"},
      {"unknown group code", Lines(InEntities("0|LINE|5000|1")), 7, "no DXF group code"},
      {"file ending after a code", Lines("0|SECTION|2|ENTITIES|0"), 5, "ends after group code 0"},
      {"file cut inside a section", Lines("0|SECTION|2|ENTITIES|0|LINE|10|1.0"), 9, "ends inside a section"},
      {"no end mark", Lines("0|SECTION|2|ENTITIES|0|ENDSEC"), 7, "end mark"},
      {"number that is none", Lines(InEntities("0|LINE|10|1.2.3")), 8, "no value for group code 10"},
      {"handle that is none", Lines(InEntities("0|LINE|5|G1")), 8, "no value for group code 5"},
      {"vertex count", Lines(InEntities("0|LWPOLYLINE|90|3|10|0|20|0|10|1|20|1")), 7, "counts 3 vertices"},
      {"undefined block, named as the file names it", Lines(InEntities("0|INSERT|2|NoBlock|10|0|20|0")), 7,
       "names \"NoBlock\", a block the file does not define"},
      {"negative radius", Lines(InEntities("0|CIRCLE|10|0|20|0|40|-1")), 11, "radius is not accepted"},
      {"an X scale of 0", Lines(InEntities("0|INSERT|2|B|10|0|20|0|41|0|42|1|43|1")), 13, "scale is not accepted"},
      {"a Y scale of 0", Lines(InEntities("0|INSERT|2|B|10|0|20|0|41|1|42|0|43|0")), 15, "scale is not accepted"},
      {"text mode out of range", Lines(InEntities("0|TEXT|10|0|20|0|40|1|1|x|72|9")), 15, "group 72"},
      {"polyline without its end", Lines(InEntities("0|POLYLINE|66|1|0|VERTEX|10|0|20|0|0|LINE|10|0")), 15,
       "VERTEX or SEQEND"},
      {"vertex on its own", Lines(InEntities("0|VERTEX|10|0")), 5, "outside a POLYLINE"},
      // Extended data starts where the model stops reading, with its
      // application's name: groups before the name have no application.
      {"extended data before its application's name, then a mark of followers",
       Lines(InEntities("0|TEXU|1000|5|66|1|0|VERTEX|10|0|0|SEQEND")), 7, "extended data without an application name"},
      {"a line's extended data before its application's name", Lines(InEntities("0|LINE|10|0|1002|{|1001|APP")), 9,
       "extended data without an application name"},
      {"an object's groups after a string of extended data",
       Lines("0|SECTION|2|OBJECTS|0|XRECORD|5|D|1000|x|330|C|100|AcDbXrecord|1|v|0|ENDSEC|0|EOF"), 9,
       "extended data without an application name"},
      {"hatch counting more loops than it has",
       Lines(InEntities("0|HATCH|2|SOLID|70|1|91|2000000000|92|2|72|0|73|1|93|2|10|0|20|0|10|1|20|1")), 5,
       "group 92 expected"},
      {"negative count", Lines(InEntities("0|HATCH|2|SOLID|91|-1")), 9, "negative count"},
      {"extended data out of range", Lines(InEntities("0|LINE|1001|APP|1070|70000")), 9, "out of range"},
      {"extended data before the entity's end", Lines(InEntities("0|LINE|1001|APP|10|1")), 9, "must end"},
      {"table without its end", Lines("0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|ENDSEC|0|EOF"), 9, "ENDTAB expected"},
      {"unknown group code in a record kept as read",
       Lines("0|SECTION|2|TABLES|0|TABLE|2|DIMSTYLE|0|DIMSTYLE|2|D|140|.|500141|2.5|0|ENDTAB|0|ENDSEC|0|EOF"), 15,
       "no DXF group code"},
      {"a layer name holding a NUL",
       Lines(std::string("0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|LAYER|2|A") + '\0' + "B|0|ENDTAB|0|ENDSEC|0|EOF"), 11,
       "is no valid name"},
      {"a block's layer holding a NUL",
       Lines(std::string("0|SECTION|2|BLOCKS|0|BLOCK|8|A") + '\0' + "B|2|B|0|ENDBLK|0|ENDSEC|0|EOF"), 7,
       "is no valid name"},
      {"an application's name holding a NUL", Lines(InEntities(std::string("0|LINE|1001|A") + '\0' + "B")), 7,
       "is no valid name"},
      {"an application's name holding a NUL in a block's extended data",
       Lines(std::string("0|SECTION|2|BLOCKS|0|BLOCK|2|B|1001|A") + '\0' + "B|0|ENDBLK|0|ENDSEC|0|EOF"), 9,
       "is no valid name"},
      {"block without its end", Lines("0|SECTION|2|BLOCKS|0|BLOCK|2|B|0|LINE|0|ENDSEC|0|EOF"), 11, "ENDBLK expected"},
      {"an empty name", Lines("0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|LAYER|2||0|ENDTAB|0|ENDSEC|0|EOF"), 11,
       "no valid name"},
      {"name used twice",
       Lines("0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|LAYER|2|A|0|LAYER|2|a|0|ENDTAB|0|ENDSEC|0|EOF"), 15,
       "used twice"},
      {"header variable in the wrong group", Lines("0|SECTION|2|HEADER|9|$AUNITS|40|1.0|0|ENDSEC|0|EOF"), 7,
       "$AUNITS"},
      {"header value refused", Lines("0|SECTION|2|HEADER|9|$AUNITS|70|9|0|ENDSEC|0|EOF"), 7, "$AUNITS"},
      // A section the reader does not know would open as a drawing without
      // what it holds, and be saved so.
      {"unknown section", Lines("0|SECTION|2|ENTITIEZ|0|LINE|0|ENDSEC|0|EOF"), 3, "no section \"ENTITIEZ\""},
      {"section name in small letters", Lines("0|SECTION|2|entities|0|ENDSEC|0|EOF"), 3, "no section \"entities\""},
      {"skipped section without its end", Lines("0|SECTION|2|THUMBNAILIMAGE|90|8|310|0102|0|EOF"), 11,
       "ends inside a section"},
      {"NUL in a section name", Lines(std::string("0|SECTION|2|ENTI\0TIES|0|ENDSEC|0|EOF", 36)), 3,
       "no section \"ENTI\\x00TIES\""},
      // A section that defines what others use comes before them where
      // reading them first would find its names taken, or add records in
      // another order; and once.
      {"tables after the entities", ReadFile(Fixture("sections-out-of-place.dxf")), 21,
       "the section TABLES is out of place: it must come before ENTITIES"},
      {"blocks without records after the entities",
       Lines("0|SECTION|2|ENTITIES|0|ENDSEC|0|SECTION|2|BLOCKS|0|BLOCK|2|X|0|ENDBLK|0|ENDSEC|0|EOF"), 9,
       "the section BLOCKS is out of place: it must come before ENTITIES"},
      // The drawing's own handles would be given in another order; the
      // entities would keep a handle the block's entity keeps in that order,
      // or make a layer the block's entity would make.
      {"blocks after entities, both without handles", entitiesThenBlock("0|LINE", "0|LINE"), 41,
       "the section BLOCKS is out of place: it must come before ENTITIES"},
      {"blocks after entities, one handle in both", entitiesThenBlock("0|LINE|5|30", "0|LINE|5|30"), 43,
       "the section BLOCKS is out of place: it must come before ENTITIES"},
      {"blocks after entities, one layer added", entitiesThenBlock("0|LINE|5|30|8|L", "0|LINE|5|31|8|L"), 45,
       "the section BLOCKS is out of place: it must come before ENTITIES"},
      // The header's code page reads the text otherwise than a guess did.
      {"header after a text",
       Lines("0|SECTION|2|ENTITIES|0|TEXT|1|é|0|ENDSEC|0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|9|$DWGCODEPAGE|3|ANSI_1252|"
             "0|ENDSEC|0|EOF"),
       13, "the section HEADER is out of place: it must come before ENTITIES"},
      {"entities twice", Lines("0|SECTION|2|ENTITIES|0|ENDSEC|0|SECTION|2|ENTITIES|0|ENDSEC|0|EOF"), 9,
       "the section ENTITIES comes twice"},
      // Bytes that are no text are shown as their numbers; characters as they are.
      {"a picture file", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), 1, "\"\\x89PNG\" is not a group code"},
      {"a name for a code", Lines("Зона|x"), 1, "\"Зона\" is not a group code"},
  };
  for (const Case& c : cases) {
    DxfReadReport report;
    EXPECT_EQ(kvx::host::ReadDxf(c.text, report), nullptr) << c.what;
    EXPECT_EQ(report.errorLine, c.line) << c.what << ": " << report.error;
    EXPECT_NE(report.error.find(c.why), std::string::npos) << c.what << ": " << report.error;
    EXPECT_EQ(report.error.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << report.error;
  }
}

// A group code is read in every spelling other programs write (aligned
// right, left, with tabs, zeros before it, lines ending in CR LF), and one
// that is no code is refused naming its line, however long.
TEST(DrawingFileRefusals, GroupCodesReadInEverySpellingOrAreRefused) {
  struct Case {
    std::string code;  // of the line's layer
    const char* why;   // of the refusal, or none where it opens
  } const cases[] = {
      {"8", nullptr},           {"  8", nullptr},       {"8  ", nullptr},       {"\t8", nullptr},
      {"008", nullptr},         {"  8\r", nullptr},     {"000000008", nullptr}, {"0000000008", nullptr},
      {"-8", "is not a group code"}, {"+8", "is not a group code"}, {"", "is not a group code"},
      {"8x", "is not a group code"}, {"99999999999", "is not a group code"},
      {"12345678", "no DXF group code"}, {"1234567890", "no DXF group code"},
  };
  for (const Case& c : cases) {
    // ("Стены" in the host's code page: the file names none.)
    const std::string text = Lines(InEntities("0|LINE|5|2A|#|\xD1\xF2\xE5\xED\xFB|10|1|20|2|11|3|21|4"));
    std::string spelled = text;
    spelled.replace(spelled.find("#"), 1, c.code);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(spelled, report);
    if (c.why != nullptr) {
      EXPECT_EQ(db, nullptr) << c.code;
      EXPECT_EQ(report.errorLine, 9u) << c.code << ": " << report.error;
      EXPECT_NE(report.error.find(c.why), std::string::npos) << c.code << ": " << report.error;
      continue;
    }
    ASSERT_NE(db, nullptr) << c.code << ": " << report.error;
    ZcDbObjectId id;
    ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x2A)), Zcad::eOk) << c.code;
    ZcDbEntity* line = nullptr;
    ASSERT_EQ(zcdbOpenObject(line, id, ZcDb::kForRead), Zcad::eOk) << c.code;
    EXPECT_STREQ(line->layer(), "Стены") << c.code;
    line->close();
  }
}

// A real that is no finite number is refused where it stands, in every
// spelling the number reader takes: no drawing holding one could be saved.
TEST(DrawingFileRefusals, NumbersThatAreNotFiniteAreRefusedNamingTheirLine) {
  struct Case {
    std::string text;
    size_t line;
    const char* why;
  } const cases[] = {
      {Lines(InEntities("0|LINE|1001|APP|1040|inf")), 10, "\"inf\" is no value for group code 1040"},
      {Lines(InEntities("0|LINE|1001|APP|1040|-inf")), 10, "\"-inf\" is no value for group code 1040"},
      {Lines(InEntities("0|LINE|1001|APP|1040|+INF")), 10, "\"+INF\" is no value for group code 1040"},
      {Lines(InEntities("0|LINE|1001|APP|1041|Infinity")), 10, "\"Infinity\" is no value for group code 1041"},
      {Lines(InEntities("0|LINE|1001|APP|1042|nan")), 10, "\"nan\" is no value for group code 1042"},
      {Lines(InEntities("0|LINE|1001|APP|1040|-NaN")), 10, "\"-NaN\" is no value for group code 1040"},
      {Lines(InEntities("0|LINE|1001|APP|1040|nan(7)")), 10, "\"nan(7)\" is no value for group code 1040"},
      {Lines(InEntities("0|LINE|1001|APP|1010|1|1020|nan|1030|0")), 12, "\"nan\" is no value for group code 1020"},
      {Lines(InEntities("0|LINE|1001|APP|1040|1e309")), 10, "\"1e309\" is no value for group code 1040"},
      {Lines(InEntities("0|LINE|10|0|20|inf")), 10, "\"inf\" is no value for group code 20"},
      {Lines("0|SECTION|2|HEADER|9|$DIMSCALE|40|nan|0|ENDSEC|0|EOF"), 8, "\"nan\" is no value for group code 40"},
  };
  for (const Case& c : cases) {
    DxfReadReport report;
    EXPECT_EQ(kvx::host::ReadDxf(c.text, report), nullptr) << c.why;
    EXPECT_EQ(report.errorLine, c.line) << report.error;
    EXPECT_EQ(report.error, "line " + std::to_string(c.line) + ": " + c.why);
  }
}

// The line on which a piece of text starts.
size_t LineOf(const std::string& text, size_t at) { return 1 + std::count(text.begin(), text.begin() + at, '\n'); }

TEST_F(DrawingFile, CorruptFiledItemsAreRefused) {
  auto* marker = new TestMarker();
  marker->points = {ZcGePoint3d(1, 2, 3), ZcGePoint3d(4, 5, 6)};
  Append(marker);
  std::string text = Save(db);
  size_t entity = LineOf(text, text.find("KVXTESTMARKER\n  5")) - 1;
  const int kEntity = -1;  // the error names the entity's line
  struct Case {
    const char* what;
    std::string from, to;
    int line;  // kEntity, or lines after the change's first line
    const char* why;
  } const cases[] = {
      {"item count", " 90\n31\n", " 90\n32\n", 0, "counts 32 filed items"},
      {"huge point count", " 91\n2\n 10", " 91\n2000000000\n 10", kEntity, "do not fit"},
      {"negative point count", " 91\n2\n 10", " 91\n-5\n 10", kEntity, "left over"},
      {"item of another type", "ByLayer\n 40\n1.0\n", "ByLayer\n 70\n1\n", kEntity, "do not fit"},
      {"bytes missing", " 94\n0\n", " 94\n3\n", 2, "group 310 expected"},
      {"byte count out of range", " 92\n0\n 94", " 92\n-1\n 94", 0, "out of range"},
      {"text piece without its end", " 94\n0\n", "  3\nab\n 94\n0\n", 0, "without its end"},
  };
  for (const Case& c : cases) {
    std::string corrupt = text;
    size_t at = corrupt.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.what;
    corrupt.replace(at, c.from.size(), c.to);
    DxfReadReport report;
    EXPECT_EQ(kvx::host::ReadDxf(corrupt, report), nullptr) << c.what;
    EXPECT_EQ(report.errorLine, c.line == kEntity ? entity : LineOf(corrupt, at) + c.line) << c.what << ": " << report.error;
    EXPECT_NE(report.error.find(c.why), std::string::npos) << c.what << ": " << report.error;
  }
}

TEST_F(DrawingFile, OpeningReplacesTheDrawingOnlyWhenTheFileOpens) {
  Fill();
  std::string good = TempPath("open_good.dxf"), bad = TempPath("open_bad.dxf");
  ASSERT_EQ(kvx::host::WriteDxfFile(&db, good.c_str()), Zcad::eOk);
  std::ofstream(bad, std::ios::binary) << ReadFile(good).substr(0, 5000);

  auto drawing = std::make_unique<ZcDbDatabase>();
  ZcDbDatabase* before = drawing.get();
  zcdbHostApplicationServices()->setWorkingDatabase(before);
  DxfReadReport report;
  EXPECT_EQ(kvx::host::OpenDrawingFile(bad.c_str(), drawing, report), Zcad::eInvalidInput);
  EXPECT_EQ(drawing.get(), before);
  EXPECT_EQ(zcdbHostApplicationServices()->workingDatabase(), before);
  EXPECT_GT(report.errorLine, 0u);
  EXPECT_EQ(kvx::host::OpenDrawingFile((good + ".missing").c_str(), drawing, report), Zcad::eInvalidInput);
  EXPECT_EQ(drawing.get(), before);

  EXPECT_EQ(kvx::host::OpenDrawingFile(good.c_str(), drawing, report), Zcad::eOk) << report.error;
  EXPECT_NE(drawing.get(), before);
  EXPECT_EQ(zcdbHostApplicationServices()->workingDatabase(), drawing.get());
  ExpectSameDrawing(db, *drawing);
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

// A drawing saved where a link stands, over a file of restricted mode and
// over another user's file: the file the link names is replaced, a link
// planted at a fixed temporary name ("<target>.kvxtmp") is never written
// through, the mode and (for root) the owner stay, and a read-only drawing is
// refused.
TEST_F(DrawingFile, SavingFollowsLinksKeepsModeAndOwnerAndRefusesReadOnlyFiles) {
  Fill();
  const std::string folder = TempPath("save");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string real = folder + "/real.dxf", link = folder + "/link.dxf", victim = folder + "/victim";
  std::ofstream(real) << "old";
  std::ofstream(victim) << "victim";
  ASSERT_EQ(symlink("real.dxf", link.c_str()), 0);
  ASSERT_EQ(symlink("victim", (real + ".kvxtmp").c_str()), 0);
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);

  ASSERT_EQ(kvx::host::WriteDxfFile(&db, link.c_str()), Zcad::eOk);
  EXPECT_TRUE(S_ISLNK(kvx::test::StatOf(link).st_mode));
  EXPECT_EQ(ReadFile(victim), "victim");
  EXPECT_EQ(kvx::test::StatOf(real).st_mode & 07777, 0600u);
  DxfReadReport report;
  EXPECT_NE(kvx::host::ReadDxfFile(real.c_str(), report), nullptr) << report.error;

  const std::string saved = ReadFile(real);
  ASSERT_EQ(chmod(real.c_str(), 0444), 0);
  std::string error;
  EXPECT_EQ(kvx::host::WriteDxfFile(&db, link.c_str(), &error), Zcad::eFilerError);
  EXPECT_EQ(error, "\"" + real + "\" is read-only; it was not replaced.");
  EXPECT_EQ(ReadFile(real), saved);
  EXPECT_EQ(kvx::test::StatOf(real).st_mode & 07777, 0444u);

  if (geteuid() == 0) {
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(chown(real.c_str(), 4321, 4322), 0);
    ASSERT_EQ(kvx::host::WriteDxfFile(&db, real.c_str()), Zcad::eOk);
    EXPECT_EQ(kvx::test::StatOf(real).st_uid, 4321u);
    EXPECT_EQ(kvx::test::StatOf(real).st_gid, 4322u);
    EXPECT_EQ(kvx::test::StatOf(real).st_mode & 07777, 0640u);
  }
  for (const std::string& file : {link, real + ".kvxtmp", victim, real}) unlink(file.c_str());
  EXPECT_EQ(rmdir(folder.c_str()), 0) << "a file was left in the folder";
  if (geteuid() != 0) GTEST_SKIP() << "the owner is kept only when root saves another user's drawing";
}

TEST_F(DrawingFile, TheNextSaveRemovesWhatAKilledSaveLeft) {
  Fill();
  const std::string file = TempPath("killed.dxf");
  ASSERT_EQ(kvx::host::WriteDxfFile(&db, file.c_str()), Zcad::eOk);
  const std::string before = ReadFile(file);
  ASSERT_TRUE(kvx::test::SaveKilledMidWrite([&] { kvx::host::WriteDxfFile(&db, file.c_str()); }));
  EXPECT_EQ(ReadFile(file), before);
  EXPECT_EQ(kvx::test::Leftovers(file).size(), 1u);
  ASSERT_EQ(kvx::host::WriteDxfFile(&db, file.c_str()), Zcad::eOk);
  EXPECT_TRUE(kvx::test::Leftovers(file).empty());
  std::remove(file.c_str());
}

int RunChecker(const char* script, const std::string& file, std::string& output);

// Every primitive alike: kinds, geometry within float tolerance, traits.
void ExpectSamePrimitives(const std::vector<kvx::host::GiPrimitive>& a, const std::vector<kvx::host::GiPrimitive>& b) {
  ASSERT_EQ(a.size(), b.size());
  auto near = [](double x, double y) { return std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(x)); };
  auto samePoint = [&](const ZcGePoint3d& p, const ZcGePoint3d& q) { return near(p.x, q.x) && near(p.y, q.y) && near(p.z, q.z); };
  auto sameVector = [&](const ZcGeVector3d& p, const ZcGeVector3d& q) { return near(p.x, q.x) && near(p.y, q.y) && near(p.z, q.z); };
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    const kvx::host::GiPrimitive &p = a[i], &q = b[i];
    EXPECT_EQ(p.kind, q.kind);
    ASSERT_EQ(p.points.size(), q.points.size());
    for (size_t k = 0; k < p.points.size(); ++k) EXPECT_TRUE(samePoint(p.points[k], q.points[k])) << k;
    EXPECT_TRUE(samePoint(p.center, q.center));
    EXPECT_TRUE(near(p.radius, q.radius));
    EXPECT_TRUE(sameVector(p.normal, q.normal));
    EXPECT_TRUE(near(p.startAngle, q.startAngle));
    EXPECT_TRUE(near(p.sweep, q.sweep));
    EXPECT_EQ(p.text, q.text);
    EXPECT_TRUE(near(p.height, q.height) && near(p.widthFactor, q.widthFactor) && near(p.oblique, q.oblique));
    EXPECT_TRUE(sameVector(p.direction, q.direction));
    EXPECT_EQ(p.traits.color.colorMethod(), q.traits.color.colorMethod());
    EXPECT_EQ(p.traits.color.colorIndex(), q.traits.color.colorIndex());
    EXPECT_EQ(p.traits.color.rgb(), q.traits.color.rgb());
    EXPECT_EQ(p.traits.layer, q.traits.layer);
    EXPECT_EQ(p.traits.linetype, q.traits.linetype);
    EXPECT_EQ(p.traits.linetypeScale, q.traits.linetypeScale);
    EXPECT_EQ(p.traits.lineWeight, q.traits.lineWeight);
    EXPECT_EQ(p.traits.fillType, q.traits.fillType);
    EXPECT_EQ(p.traits.thickness, q.traits.thickness);
  }
}

// What the entity of a handle draws.
std::vector<kvx::host::GiPrimitive> DrawnByHandle(ZcDbDatabase& db, ZcDbHandle handle) {
  ZcDbObjectId id;
  EXPECT_EQ(db.getZcDbObjectId(id, false, handle), Zcad::eOk);
  ZcDbEntity* entity = nullptr;
  EXPECT_EQ(zcdbOpenObject(entity, id, ZcDb::kForRead), Zcad::eOk);
  if (entity == nullptr) return {};
  kvx::host::GiRecorder recorder;
  recorder.drawEntity(entity);
  entity->close();
  return recorder.primitives();
}

TEST_F(DrawingFile, ProxyGraphicsDrawTheEntityWithoutItsModule) {
  Fill();
  kvx::host::testing::DrawsWhatItDoesNotFile unfiled;
  auto* marker = new TestMarker();
  marker->drawsAll = true;
  marker->p3 = ZcGePoint3d(10, 20, 0);
  marker->label = "Узел 2";
  marker->setLayer("Стены");
  ZcDbHandle handle = Append(marker).handle();
  std::vector<kvx::host::GiPrimitive> drawn = DrawnByHandle(db, handle);
  ASSERT_EQ(drawn.size(), 8u);
  std::string text = Save(db);

  TestMarker::Unregister();
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> withoutModule = Open(text, report);
  ASSERT_NE(withoutModule, nullptr);
  ExpectSamePrimitives(drawn, DrawnByHandle(*withoutModule, handle));
  // Saved again without the module, the graphics stay as they were.
  std::unique_ptr<ZcDbDatabase> again = Open(Save(*withoutModule), report);
  TestMarker::Register();
  ASSERT_NE(again, nullptr);
  ExpectSamePrimitives(drawn, DrawnByHandle(*again, handle));
  // The drawing looks the same with the module and without it.
  std::unique_ptr<ZcDbDatabase> withModule = Open(text, report);
  ASSERT_NE(withModule, nullptr);
  TestMarker* read = Twin<TestMarker>(*withModule, marker->objectId());
  read->drawsAll = true;  // what the test class does not file
  read->close();
  EXPECT_EQ(kvx::host::DrawingToSvg(withoutModule.get()), kvx::host::DrawingToSvg(withModule.get()));
  // Another reader decodes the same primitives from the file.
  if (access("/usr/bin/python3", X_OK) == 0) {
    std::string file = TempPath("proxy_graphics.dxf"), drawnLines = TempPath("proxy_drawn.jsonl"),
                proxyLines = TempPath("proxy_proxies.jsonl"), output;
    std::ofstream(file, std::ios::binary) << text;
    std::ofstream(drawnLines, std::ios::binary) << kvx::host::DrawingToJsonLines(withModule.get());
    std::ofstream(proxyLines, std::ios::binary) << kvx::host::DrawingToJsonLines(withoutModule.get());
    int status = RunChecker("proxy_graphics_check.py", file + " " + drawnLines + " " + proxyLines, output);
    if (status != 77) {
      EXPECT_EQ(status, 0) << output;
    }
    for (const std::string& f : {file, drawnLines, proxyLines}) std::remove(f.c_str());
  }

  // PROXYGRAPHICS 0 saves none: the proxy then draws nothing.
  EXPECT_EQ(db.setSaveproxygraphics(2), Zcad::eInvalidInput);
  ASSERT_EQ(db.setSaveproxygraphics(0), Zcad::eOk);
  std::string plain = Save(db);
  EXPECT_NE(plain.find("$PROXYGRAPHICS\n 70\n0\n"), std::string::npos);
  TestMarker::Unregister();
  std::unique_ptr<ZcDbDatabase> bare = Open(plain, report);
  TestMarker::Register();
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->saveproxygraphics(), 0);
  EXPECT_TRUE(DrawnByHandle(*bare, handle).empty());
}

// The graphics a save writes are one pass over the drawing within its draw
// budget: the entity that draws past it, and every entity after it, is saved
// without proxy graphics rather than with a part of them, and the drawing
// saves whole. Saving keeps no graphics for the display.
TEST_F(DrawingFile, TheGraphicsOfASaveStayWithinTheDrawBudget) {
  kvx::host::testing::DrawsWhatItDoesNotFile unfiled;
  auto* small = new TestMarker();
  auto* endless = new TestMarker();
  endless->zigzag = 1200000;  // 1,200,004 units; the drawing's limit is 1,000,300
  auto* after = new TestMarker();
  const ZcDbObjectId ids[] = {Append(small), Append(endless), Append(after)};
  std::string text = Save(db);
  auto graphicsOf = [&](ZcDbObjectId id) {
    size_t at = text.find("KVXTESTMARKER\n  5\n" + std::string(id.handle().ascii()) + "\n");
    EXPECT_NE(at, std::string::npos);
    return text.find("\n 92\n", at) < text.find("\n100\nTestMarker\n", at);
  };
  EXPECT_TRUE(graphicsOf(ids[0]));
  EXPECT_FALSE(graphicsOf(ids[1]));
  EXPECT_FALSE(graphicsOf(ids[2]));
  EXPECT_LT(text.size(), 100000u);

  // The save kept nothing for the display: the first two draw anew, and the
  // second ends the regeneration's own pass.
  kvx::host::GiRecorder recorder;
  EXPECT_EQ(recorder.regenerate(&db), 2u);
  EXPECT_TRUE(recorder.budgetExceeded());

  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> reopened = Open(text, report);
  ASSERT_NE(reopened, nullptr);
  for (ZcDbObjectId id : ids)
    if (TestMarker* read = Twin<TestMarker>(*reopened, id)) read->close();
}

TEST_F(DrawingFile, DamagedProxyGraphicsAreRefusedNamingTheirLine) {
  kvx::host::testing::DrawsWhatItDoesNotFile unfiled;
  auto* marker = new TestMarker();
  marker->drawsAll = true;
  Append(marker);
  std::string text = Save(db);
  size_t count = text.find(" 92\n", text.find("KVXTESTMARKER\n  5"));
  ASSERT_NE(count, std::string::npos);
  size_t chunk = text.find("310\n", count) + 4;  // the first piece's bytes
  std::string size = text.substr(count + 4, text.find('\n', count + 4) - count - 4);
  struct Case {
    const char* what;
    size_t at, length;
    std::string to;
    size_t line;  // of the 92 group, or of the first 310 piece
    const char* why;
  } const cases[] = {
      {"byte count", count + 4, size.size(), std::to_string(std::stoul(size) + 1), LineOf(text, count),
       "the 310 groups after it hold"},
      {"size in the header", chunk, 8, "FFFF0000", LineOf(text, chunk) - 1, "bytes, the groups hold"},
      {"command count", chunk + 8, 8, "05000000", LineOf(text, chunk) - 1, "commands and hold"},
      {"command running past the end", chunk + 16, 8, "FCFFFF00", LineOf(text, chunk) - 1, "a proxy graphics command of"},
      {"command shorter than its data", chunk + 16, 8, "08000000", LineOf(text, chunk) - 1, "in 8 bytes"},
  };
  for (const Case& c : cases) {
    std::string corrupt = text;
    corrupt.replace(c.at, c.length, c.to);
    DxfReadReport report;
    EXPECT_EQ(kvx::host::ReadDxf(corrupt, report), nullptr) << c.what;
    EXPECT_EQ(report.errorLine, c.line) << c.what << ": " << report.error;
    EXPECT_NE(report.error.find(c.why), std::string::npos) << c.what << ": " << report.error;
  }
}

// Handles near the top of their range: those past it get new numbers, and
// the drawing gives out free handles within it.
TEST(DrawingFileHandles, HandlesAtTheTopOfTheirRangeGetNewNumbers) {
  std::string text = Lines(InEntities("0|LINE|5|FFFFFFFFFFFFFFFF|10|0|20|0|11|1|21|1|0|LINE|5|4000000000000000|10|0|20|0|11|2|21|2|"
                                      "0|LINE|5|3FFFFFFFFFFFFFFF|10|0|20|0|11|3|21|3"));
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "new numbers"));
  ZcDbObjectId id;
  EXPECT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x3FFFFFFFFFFFFFFFull)), Zcad::eOk);
  EXPECT_NE(db->getZcDbObjectId(id, false, ZcDbHandle(0xFFFFFFFFFFFFFFFFull)), Zcad::eOk);
  EXPECT_LE(db->handseed().value(), 0x3FFFFFFFFFFFFFFFull);
  std::string saved = Save(*db);
  std::string file = TempPath("top_handles.dxf"), output;
  std::ofstream(file, std::ios::binary) << saved;
  if (access("/usr/bin/python3", X_OK) == 0) {
    EXPECT_EQ(RunChecker("dxf_check.py", file, output), 0) << output;
  }
  std::unique_ptr<ZcDbDatabase> again = Open(saved, report);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->getZcDbObjectId(id, false, ZcDbHandle(0x3FFFFFFFFFFFFFFFull)), Zcad::eOk);
  EXPECT_LE(again->handseed().value(), 0x3FFFFFFFFFFFFFFFull);
  std::remove(file.c_str());
}

// A record whose handle is 0 names itself by no handle: it gets a new
// number, as one whose handle another has does, and the open says so,
// naming its kind; the save opens again without it and saves the same.
TEST(DrawingFileHandles, ARecordOfHandleZeroIsNumberedAnewWithANote) {
  const struct {
    const char* fixture;
    const char* kind;
    const char* handle;  // the record's: the group after it is set to 0
  } cases[] = {
      {"tables-as-read.dxf", "TABLE", "  5\n2\n"},          {"tables-as-read.dxf", "VPORT", "  5\n29\n"},
      {"tables-as-read.dxf", "LTYPE", "  5\n30\n"},         {"tables-as-read.dxf", "LAYER", "  5\n31\n"},
      {"tables-as-read.dxf", "STYLE", "  5\n33\n"},         {"tables-as-read.dxf", "APPID", "  5\n34\n"},
      {"tables-as-read.dxf", "DIMSTYLE", "105\n27\n"},      {"tables-as-read.dxf", "BLOCK", "  5\n37\n"},
      {"tables-as-read.dxf", "ENDBLK", "  5\n39\n"},        {"tables-as-read.dxf", "LINE", "  5\n40\n"},
      {"tables-as-read.dxf", "DIMENSION", "  5\n42\n"},     {"tables-as-read.dxf", "INSERT", "  5\n43\n"},
      {"tables-as-read.dxf", "DICTIONARY", "  5\nC\n"},     {"tables-as-read.dxf", "DICTIONARY", "  5\nE\n"},
      {"tables-as-read.dxf", "BLOCK_RECORD", "  5\n35\n"},  // (a dimension's picture)
      {"xdata-application-twice.dxf", "ELLIPSE", "  5\n41\n"}, {"xdata-application-twice.dxf", "LAYOUT", "  5\n50\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.handle);
    std::string text = ReadFile(Fixture(c.fixture));
    const size_t record = text.find(std::string("  0\n") + c.kind + "\n");
    ASSERT_NE(record, std::string::npos);
    const size_t at = text.find(c.handle, record);
    ASSERT_NE(at, std::string::npos);
    const size_t value = at + 4;
    text.replace(value, text.find('\n', value) - value, "0");
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(text, report);
    ASSERT_NE(db, nullptr);
    const std::string note = std::string(c.kind) + " 0: a handle of 0 names no object; it was given a new number";
    EXPECT_TRUE(Noted(report, note.c_str())) << ::testing::PrintToString(report.notes);
    const std::string saved = Save(*db);
    DxfReadReport again;
    std::unique_ptr<ZcDbDatabase> reopened = Open(saved, again);
    ASSERT_NE(reopened, nullptr);
    EXPECT_FALSE(Noted(again, "a handle of 0")) << ::testing::PrintToString(again.notes);
    EXPECT_EQ(Save(*reopened), saved);
  }
}

// A drawing out to the ends of the number range: its picture's size, view box
// and line widths are finite numbers, and other readers take the picture and
// the saved drawing.
TEST(DrawingFileHandles, ExtentsAtTheEndsOfTheNumberRangeGiveFilesOthersRead) {
  for (const char* corner : {"1e308", "1.7976931348623157e308"}) {
    SCOPED_TRACE(corner);
    const std::string c = corner;
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(
        Lines(InEntities("0|LINE|10|" + c + "|20|-" + c + "|11|-" + c + "|21|" + c + "|0|CIRCLE|10|0|20|" + c + "|40|1")),
        report);
    ASSERT_NE(db, nullptr) << report.error;
    const std::string svg = kvx::host::DrawingToSvg(db.get());
    const std::string head = svg.substr(0, svg.find("<g "));
    for (const char* word : {"null", "inf", "nan"}) EXPECT_EQ(head.find(word), std::string::npos) << head;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(head, m, std::regex("width=\"([^\"]+)\" height=\"([^\"]+)\" viewBox=\"([^\"]+)\"")))
        << head;
    EXPECT_EQ(m[1].str(), "1000");
    std::istringstream box(m[3].str());
    double value = 0.0;
    int count = 0;
    for (; box >> value; ++count) EXPECT_TRUE(std::isfinite(value)) << m[3].str();
    EXPECT_EQ(count, 4) << m[3].str();

    if (access("/usr/bin/python3", X_OK) != 0) continue;
    const std::string file = TempPath("extremes.dxf"), picture = TempPath("extremes.svg"),
                      png = TempPath("extremes.png");
    std::ofstream(picture, std::ios::binary) << svg;
    std::ofstream(file, std::ios::binary) << Save(*db);
    std::string checked;
    EXPECT_EQ(RunChecker("dxf_check.py", file, checked), 0) << checked;
    const int status = RunChecker("ezdxf_check.py", file, checked);
    if (status != 77) {
      EXPECT_EQ(status, 0) << checked;
      EXPECT_NE(checked.find("\"errors\": []"), std::string::npos) << checked;
    }
    if (access("/usr/bin/rsvg-convert", X_OK) == 0) {
      const std::string render = "/usr/bin/rsvg-convert -o " + png + " " + picture;
      EXPECT_EQ(std::system(render.c_str()), 0) << render;
    }
    for (const std::string& f : {file, picture, png}) std::remove(f.c_str());
  }
}

// Only a regular file is read: a folder, a device, a pipe or a file over
// the size limit is refused with a message, without reading it.
TEST(DrawingFileRefusals, OnlyRegularFilesOfBoundedSizeAreRead) {
  std::string folder = TempPath("a_folder.dxf"), pipe = TempPath("a_pipe.dxf"), big = TempPath("too_big.dxf");
  mkdir(folder.c_str(), 0755);
  mkfifo(pipe.c_str(), 0644);
  {
    std::ofstream(big, std::ios::binary) << "";
  }
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(kvx::host::kMaxDrawingFileSize + 1)), 0);
  struct Case {
    std::string path;
    const char* why;
  } const cases[] = {{folder, "is a folder"},
                     {pipe, "not a regular file"},
                     {"/dev/zero", "not a regular file"},
                     {big, "a drawing file may hold at most 1073741824"},
                     {folder + "/missing.dxf", "cannot open"}};
  for (const Case& c : cases) {
    DxfReadReport report;
    EXPECT_EQ(kvx::host::ReadDxfFile(c.path.c_str(), report), nullptr) << c.path;
    EXPECT_NE(report.error.find(c.why), std::string::npos) << c.path << ": " << report.error;
  }
  std::remove(big.c_str());
  std::remove(pipe.c_str());
  rmdir(folder.c_str());
}

// Runs a checker script of the tests on a file: its exit status and output.
int RunChecker(const char* script, const std::string& file, std::string& output) {
  std::string command = "/usr/bin/python3 " + SourceDir() + "/platform/host/tests/" + script + " " + file + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  output.clear();
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What ezdxf reads of a drawing's text (tests/ezdxf_check.py: counts, audit,
// factors), into `output`; false when there is no ezdxf to read it.
bool EzdxfReads(const std::string& text, std::string& output) {
  if (access("/usr/bin/python3", X_OK) != 0) return false;
  std::string file = TempPath("ezdxf_reads.dxf");
  std::ofstream(file, std::ios::binary) << text;
  int status = RunChecker("ezdxf_check.py", file, output);
  std::remove(file.c_str());
  if (status == 77) return false;
  EXPECT_EQ(status, 0) << output;
  return status == 0;
}

TEST_F(DrawingFile, OtherReadersOpenTheSavedDrawing) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no Python";
  Fill();
  std::string file = TempPath("other_readers.dxf"), output;
  ASSERT_EQ(kvx::host::WriteDxfFile(&db, file.c_str()), Zcad::eOk);

  ASSERT_EQ(RunChecker("dxf_check.py", file, output), 0) << output;
  for (const char* expected : {"\"AC1015\"", "\"Стены\"", "\"Марка\"", "\"LINE\": 2", "\"DIMENSION\": 3",
                               "\"HATCH\": 2", "\"KVXTESTMARKER\": 1", "\"План этажа\""})
    EXPECT_NE(output.find(expected), std::string::npos) << expected << " in " << output;

  int status = RunChecker("ezdxf_check.py", file, output);
  std::remove(file.c_str());
  if (status == 77) GTEST_SKIP() << "python3-ezdxf is not installed";
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("\"errors\": []"), std::string::npos) << output;
  for (const char* expected : {"\"ARC\": 1", "\"CIRCLE\": 1", "\"LWPOLYLINE\": 1", "\"POLYLINE\": 1", "\"TEXT\": 2",
                               "\"MTEXT\": 1", "\"INSERT\": 1", "\"HATCH\": 2", "\"DIMENSION\": 3", "\"Стены\"",
                               "\"dimlfac\": [1.0, 1.0, 2.5]"})
    EXPECT_NE(output.find(expected), std::string::npos) << expected << " in " << output;
}

// ---------------------------------------------------------------- drawings of other programs

std::unique_ptr<ZcDbDatabase> OpenFixture(const char* name, DxfReadReport& report) {
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(ReadFile(Fixture(name)), report);
  EXPECT_NE(db, nullptr) << name << ": " << report.error;
  return db;
}

// The object of a handle opened for read, or null; the caller closes it.
template <class T = ZcDbObject>
T* OpenByHandle(ZcDbDatabase& db, uint64_t handle) {
  ZcDbObjectId id;
  if (db.getZcDbObjectId(id, false, ZcDbHandle(handle)) != Zcad::eOk) return nullptr;
  ZcDbObject* object = nullptr;
  if (zcdbOpenObject(object, id, ZcDb::kForRead) != Zcad::eOk) return nullptr;
  T* cast = T::cast(object);
  if (cast == nullptr) object->close();
  return cast;
}

// The name of the table record of a handle ("" when the drawing has none).
std::string RecordNameOf(ZcDbDatabase& db, uint64_t handle) {
  auto* record = OpenByHandle<ZcDbSymbolTableRecord>(db, handle);
  if (record == nullptr) return std::string();
  std::string name = record->name();
  record->close();
  return name;
}

// An application's extended data on the object of a handle, its values
// (texts, handles, 32-bit numbers) joined by "|"; "" when there is none.
std::string XDataOf(ZcDbDatabase& db, uint64_t handle, const char* app) {
  ZcDbObject* object = OpenByHandle(db, handle);
  if (object == nullptr) return std::string();
  resbuf* xdata = object->xData(app);
  object->close();
  std::string values;
  for (const resbuf* rb = xdata != nullptr ? xdata->rbnext : nullptr; rb != nullptr; rb = rb->rbnext)
    values += (values.empty() ? "" : "|") +
              (rb->restype == 1071 ? std::to_string(rb->resval.rlong) : std::string(rb->resval.rstring));
  zcutRelRb(xdata);
  return values;
}

// What an entity looks like: its layer, colour, linetype (a name in any
// case names the same) and line weight.
std::string Look(const ZcDbEntity* e) {
  std::string linetype = e->linetype().str();
  std::transform(linetype.begin(), linetype.end(), linetype.begin(), [](unsigned char c) { return std::toupper(c); });
  return std::string(e->layer()) + "/" + std::to_string(e->colorIndex()) + "/" + linetype + "/" +
         std::to_string(static_cast<int>(e->lineWeight()));
}

// Every entity of a drawing with what it looks like, by handle; the
// vertices and attributes too.
std::map<uint64_t, std::string> Looks(ZcDbDatabase& db) {
  std::map<uint64_t, std::string> looks;
  ZcDbBlockTable* blocks = nullptr;
  zcdbOpenObject(blocks, db.blockTableId(), ZcDb::kForRead);
  for (ZcDbSymbolTableRecord* record : blocks->records()) {
    if (record->isErased()) continue;
    for (ZcDbEntity* e : static_cast<ZcDbBlockTableRecord*>(record)->entities()) {
      if (e->isErased()) continue;
      looks[e->objectHandle().value()] = std::string(e->isA()->name()) + " " + Look(e);
      std::unique_ptr<ZcDbObjectIterator> owned;
      if (auto* pline = ZcDb2dPolyline::cast(e)) owned.reset(pline->vertexIterator());
      if (auto* ref = ZcDbBlockReference::cast(e)) owned.reset(ref->attributeIterator());
      for (owned ? owned->start() : void(); owned && !owned->done(); owned->step())
        looks[owned->entity()->objectHandle().value()] = std::string(owned->entity()->isA()->name()) + " " +
                                                          Look(owned->entity());
    }
  }
  blocks->close();
  return looks;
}

// What the reader skips is not read: a table other programs fill with what
// the host does not keep (an R12 dimension style's arrow block where a
// handle would be, a text style's name in group 340), sections of previews
// and solids whatever groups they hold.
TEST(DrawingFilesOfOtherPrograms, WhatTheReaderSkipsIsNotRead) {
  for (const char* name : {"dimstyle-r12.dxf", "skipped-sections.dxf", "librecad.dxf"}) {
    SCOPED_TRACE(name);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = OpenFixture(name, report);
    ASSERT_NE(db, nullptr);
    std::vector<ZcDbEntity*> model = EntitiesOf(*db, "*Model_Space");
    ASSERT_FALSE(model.empty());
    EXPECT_TRUE(ZcDbLine::cast(model[0]));
    Close(model);
    for (const char* table : {"DIMSTYLE", "VPORT", "VIEW", "UCS"}) EXPECT_FALSE(Noted(report, table)) << table;
  }
}

// Extended data names an application before the APPID table does (the order
// most programs write, the host's writer too): it is one application, and a
// drawing whose layer or style carries extended data opens again once saved.
TEST(DrawingFilesOfOtherPrograms, AnApplicationNamedBeforeItsRecordIsOneApplication) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("appid-after-extended-data.dxf", report);
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(RecordNameOf(*db, 0x12), "ACAD");
  EXPECT_EQ(RecordNameOf(*db, 0x13), "KVXAPP");
  EXPECT_EQ(XDataOf(*db, 0x11, "ACAD"), "Arial|34");

  std::string saved = Save(*db);
  EXPECT_LT(saved.find("\nLAYER\n"), saved.find("\nAPPID\n"));  // the order the writer keeps
  std::unique_ptr<ZcDbDatabase> again = Open(saved, report);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(XDataOf(*again, 0x10, "KVXAPP"), "base layer");
  EXPECT_EQ(Save(*again), saved);

  // A record of the same name further on is still one too many.
  std::string twice = ReadFile(Fixture("appid-after-extended-data.dxf"));
  twice.replace(twice.find("\n2\nKVXAPP\n") + 3, 6, "ACAD");
  EXPECT_EQ(kvx::host::ReadDxf(twice, report), nullptr);
  EXPECT_NE(report.error.find("APPID: the name \"ACAD\" is used twice"), std::string::npos) << report.error;
}

// A drawing whose layer and style carry extended data saves, and what it
// saved opens again (the writer writes the APPID table after them).
TEST_F(DrawingFile, TablesWithExtendedDataSaveAndOpenAgain) {
  ASSERT_EQ(zcdbRegApp("KVXAPP"), RTNORM);
  ZcDbObjectId layer = Layer("Оси", 1);
  for (ZcDbObjectId id : {layer, db.textstyle()}) {
    ZcDbObject* record = nullptr;
    ASSERT_EQ(zcdbOpenObject(record, id, ZcDb::kForWrite), Zcad::eOk);
    resbuf* xdata = zcutBuildList(1001, "KVXAPP", 1000, "kept", 0);
    EXPECT_EQ(record->setXData(xdata), Zcad::eOk);
    zcutRelRb(xdata);
    record->close();
  }
  std::string saved = Save(db);
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> again = Open(saved, report);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(XDataOf(*again, layer.handle().value(), "KVXAPP"), "kept");
  EXPECT_EQ(XDataOf(*again, db.textstyle().handle().value(), "KVXAPP"), "kept");
  EXPECT_EQ(Save(*again), saved);
}

// Layer, colour, line weight and linetype written after the entity's own
// subclass marker, as LibreCAD and OpenSCAD write them, in every kind.
TEST(DrawingFilesOfOtherPrograms, CommonGroupsAfterTheSubclassMarkerAreRead) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("common-groups-after-subclass.dxf", report);
  ASSERT_NE(db, nullptr);
  const std::map<uint64_t, std::string> expected = {
      {0x31, "ZcDbLine plate/6/DASHED/13"},           {0x20, "ZcDbLine plate/1/DASHED/70"},
      {0x21, "ZcDbCircle plate/2/DASHED/50"},         {0x22, "ZcDbArc plate/3/DASHED/35"},
      {0x23, "ZcDbPolyline plate/4/DASHED/25"},       {0x24, "ZcDbText plate/5/DASHED/18"},
      {0x25, "ZcDbMText plate/6/DASHED/13"},          {0x26, "ZcDbBlockReference plate/7/DASHED/9"},
      {0x27, "ZcDb2dPolyline plate/8/DASHED/5"},      {0x28, "ZcDb2dVertex plate/9/BYLAYER/-1"},
      {0x29, "ZcDb2dVertex plate/9/BYLAYER/-1"},      {0x2B, "ZcDbHatch plate/10/DASHED/0"},
  };
  EXPECT_EQ(Looks(*db), expected);
}

// An entity of a class the host does not register is kept as it is, and so
// are its references, which other programs follow: they name what they
// named, under its handle in the drawing (an image its definition, an
// object kept as read), and an arc dimension keeps its picture, the block
// it names.
TEST(DrawingFilesOfOtherPrograms, EntitiesKeptAsTheyAreNameOnlyWhatTheDrawingHolds) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("unkept-references.dxf", report);
  ASSERT_NE(db, nullptr);
  EXPECT_FALSE(Noted(report, "IMAGE entities that name"));
  EXPECT_FALSE(Noted(report, "ARC_DIMENSION entities that name"));
  EXPECT_FALSE(Noted(report, "KVXPEG entities that name"));
  std::vector<ZcDbEntity*> model = EntitiesOf(*db, "*Model_Space");
  model.erase(std::remove(model.begin(), model.end(), nullptr), model.end());  // left out: erased
  std::vector<std::string> kept;
  std::string line;
  for (ZcDbEntity* e : model) {
    kept.push_back(ZcDbProxyEntity::cast(e) ? ZcDbProxyEntity::cast(e)->originalDxfName() : e->isA()->name());
    if (ZcDbLine::cast(e)) line = e->objectHandle().ascii();
    auto* peg = ZcDbProxyEntity::cast(e);
    if (peg != nullptr && std::string(peg->originalDxfName()) == "KVXPEG") {
      std::vector<std::string> values;
      for (const kvx::host::KeptGroups::Group& g : peg->groups())
        values.push_back(std::to_string(g.code) + " " + std::string(g.value));
      EXPECT_EQ(values, (std::vector<std::string>{"100 AcDbEntity", "100 KvxPeg", "340 " + line, "330 10", "40 2.5"}));
    }
  }
  Close(model);
  EXPECT_EQ(kept, (std::vector<std::string>{"ZcDbLine", "IMAGE", "ARC_DIMENSION", "KVXPEG"}));
  EXPECT_EQ(EntitiesOf(*db, "*D1").size(), 1u);

  std::string saved = Save(*db);
  for (const char* there : {"\nIMAGE\n", "\nIMAGEDEF\n", "\nplan.png\n", "\nARC_DIMENSION\n", "\n*D1\n"})
    EXPECT_NE(saved.find(there), std::string::npos) << there;
  EXPECT_NE(saved.find("\nKvxPeg\n340\n" + line + "\n"), std::string::npos);
  std::string output;
  if (!EzdxfReads(saved, output)) return;
  EXPECT_NE(output.find("\"errors\": []"), std::string::npos) << output;
}

// An entity of a class the host does not register holds its graphics
// (92, then 310 chunks) and, after its own marker, data of its own under
// the same codes (a length and a chunk, as a plug-in's filer writes them):
// those are its own, kept in their place, not dropped as repeats of its
// graphics; the drawing saves the same again.
TEST(DrawingFilesOfOtherPrograms, AnEntityKeptAsItIsKeepsItsOwnBinaryGroups) {
  std::string text = ReadFile(Fixture("seed-proxy-graphics.dxf"));
  const std::string own = "100\nKvxSeedSymbol\n 94\n24\n310\n00000000000000000000000000004E400000000000004E40\n"
                          " 92\n7\n 94\n8\n310\n0000000000005440\n 40\n2.5\n";
  const std::string marker = "100\nKvxSeedSymbol\n";
  const size_t at = text.find(marker);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, marker.size(), own);
  DxfReadReport report;
  std::vector<std::string> notes;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  const std::string saved = kvx::host::testing::Save(*db, &notes);
  EXPECT_NE(saved.find(own + "  0\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find(" 92\n432\n310\nB001"), std::string::npos);
  for (const std::string& note : notes) EXPECT_EQ(note.find("was dropped"), std::string::npos) << note;
  DxfReadReport again;
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, again);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Save(*reopened), saved);
}

// The records the reader adds (a layer, a text style and an application
// the file names without defining them, a block a block in front of it
// inserts, the drawing's own tables) take no handle of the file: every
// entity keeps its handle, and what names one by handle finds it.
TEST(DrawingFilesOfOtherPrograms, RecordsTheReaderAddsTakeNoHandleOfTheFile) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("added-records-handles.dxf", report);
  ASSERT_NE(db, nullptr);
  const std::map<uint64_t, std::string> expected = {
      {0x11, "ZcDbBlockReference 0/256/BYLAYER/-1"}, {0x14, "ZcDbLine 0/256/BYLAYER/-1"},
      {0x20, "ZcDbLine plate/256/BYLAYER/-1"},       {0x21, "ZcDbText 0/256/BYLAYER/-1"},
      {0x22, "ZcDbLine 0/256/BYLAYER/-1"},           {0x23, "ZcDbBlockReference 0/256/BYLAYER/-1"},
  };
  EXPECT_EQ(Looks(*db), expected);
  EXPECT_EQ(RecordNameOf(*db, 0x10), "A");
  EXPECT_EQ(RecordNameOf(*db, 0x13), "B");
  // The handle the extended data names is the entity's it named in the file.
  EXPECT_EQ(XDataOf(*db, 0x22, "KVXAPP"), "20");
  // What the reader added comes after the file's last handle.
  for (ZcDbObjectId table : {db->layerTableId(), db->textStyleTableId(), db->regAppTableId(), db->linetypeTableId()}) {
    ZcDbSymbolTable* records = nullptr;
    zcdbOpenObject(records, table, ZcDb::kForRead);
    EXPECT_GT(records->objectHandle().value(), 0x23u);
    for (ZcDbSymbolTableRecord* r : records->records()) EXPECT_GT(r->objectHandle().value(), 0x23u) << r->name();
    records->close();
  }
  EXPECT_GT(db->handseed().value(), 0x23u);
  std::unique_ptr<ZcDbDatabase> again = Open(Save(*db), report);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Looks(*again), expected);
}

// A drawing of another program with entities of tilted extrusion, written
// with many digits: opened and saved, and the file saved again unchanged.
std::string TiltedDrawing() {
  std::string entities;
  unsigned seed = 7;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) % 100000) / 997.0 - 50.0;
  };
  auto normal = [&] {
    double x = next(), y = next(), z = next();
    double n = std::sqrt(x * x + y * y + z * z);
    return "|210|" + std::to_string(x / n) + "|220|" + std::to_string(y / n) + "|230|" + std::to_string(z / n);
  };
  auto point = [&](int code) {
    return "|" + std::to_string(code) + "|" + std::to_string(next()) + "|" + std::to_string(code + 10) + "|" +
           std::to_string(next()) + "|" + std::to_string(code + 20) + "|" + std::to_string(next());
  };
  for (int i = 0; i < 40; ++i) {
    entities += "0|CIRCLE" + point(10) + "|40|2.5" + normal() + "|";
    entities += "0|ARC" + point(10) + "|40|3|50|" + std::to_string(next() + 50) + "|51|270.5" + normal() + "|";
    entities += "0|TEXT" + point(10) + "|40|2.5|1|T|72|1" + point(11) + "|50|" + std::to_string(next()) + normal() + "|";
    entities += "0|INSERT|2|B" + point(10) + "|50|30" + normal() + "|";
    entities += "0|MTEXT" + point(10) + "|40|2.5|1|M" + point(11) + normal() + "|";
    entities += "0|MTEXT" + point(10) + "|40|2.5|1|M" + point(11) + "|";
    entities += "0|POLYLINE|66|1|10|0|20|0|30|" + std::to_string(next()) + normal() + "|0|VERTEX" + point(10) +
                "|0|VERTEX" + point(10) + "|0|SEQEND|";
    entities += "0|DIMENSION|70|1" + point(10) + point(11) + point(13) + point(14) + normal() + "|";
  }
  entities.pop_back();
  return Lines("0|SECTION|2|BLOCKS|0|BLOCK|2|B|70|0|10|0|20|0|30|0|0|LINE|10|0|20|0|11|1|21|1|0|ENDBLK|0|ENDSEC|" +
               InEntities(entities));
}

// Opening and saving a drawing the host saved changes nothing, byte for
// byte: points in object coordinates and directions of texts settle on the
// first save.
TEST_F(DrawingFile, ASecondSaveOfAnOpenedDrawingChangesNothing) {
  Fill();
  // The object made last is erased: the file holds none of its handle.
  ZcDbLine* erased = nullptr;
  ASSERT_EQ(zcdbOpenObject(erased, Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1, 1, 0))), ZcDb::kForWrite),
            Zcad::eOk);
  erased->erase();
  erased->close();
  const std::string made = Save(db);
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> tilted = Open(TiltedDrawing(), report);
  ASSERT_NE(tilted, nullptr);
  for (const std::string& first : {made, Save(*tilted)}) {
    std::unique_ptr<ZcDbDatabase> opened = Open(first, report);
    ASSERT_NE(opened, nullptr);
    const std::string second = Save(*opened);
    if (second == first) continue;
    size_t at = std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin();
    size_t from = at - std::min<size_t>(at, 60);
    ADD_FAILURE() << "the second save differs at line " << LineOf(first, at) << ":\n" << first.substr(from, 100)
                  << "\n-- against --\n" << second.substr(from, 100);
  }
}

// Drawings as LibreCAD and ezdxf (release 12) write them: each entity keeps
// its layer, colour, linetype, line weight and handle; a drawing saved from
// them saves again unchanged, and ezdxf reads it whole.
TEST(DrawingFilesOfOtherPrograms, LibreCadAndEzdxfDrawingsOpenSaveAndSaveAgainUnchanged) {
  struct Case {
    const char* file;
    std::map<uint64_t, std::string> some;  // entities as the other program reads them
    const char* counts;
  } const cases[] = {
      {"librecad.dxf",
       {{0x70, "ZcDbLine plate/1/DASHED/70"},
        {0x71, "ZcDbLine 0/7/CONTINUOUS/18"},
        {0x72, "ZcDbCircle holes/5/CENTER/25"},
        {0x73, "ZcDbArc plate/256/BYLAYER/-1"},
        {0x74, "ZcDbPolyline plate/2/CONTINUOUS/50"},
        {0x62, "ZcDbCircle holes/0/BYBLOCK/-2"}},
       "\"entities\": {\"ARC\": 1, \"CIRCLE\": 1, \"INSERT\": 1, \"LINE\": 2, \"LWPOLYLINE\": 1, \"MTEXT\": 1, \"TEXT\": 1}"},
      {"ezdxf-r12.dxf",
       {{0x47, "ZcDbLine plate/1/CENTER/-1"},
        {0x48, "ZcDbCircle holes/256/BYLAYER/-1"},
        {0x49, "ZcDbArc 0/5/BYLAYER/-1"},
        {0x4B, "ZcDb2dPolyline plate/256/BYLAYER/-1"},
        {0x52, "ZcDbAttribute 0/256/BYLAYER/-1"}},
       "\"entities\": {\"ARC\": 1, \"CIRCLE\": 2, \"INSERT\": 1, \"LINE\": 1, \"POLYLINE\": 1, \"TEXT\": 1}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = OpenFixture(c.file, report);
    ASSERT_NE(db, nullptr);
    std::map<uint64_t, std::string> looks = Looks(*db);
    for (const auto& [handle, look] : c.some) EXPECT_EQ(looks[handle], look) << std::hex << handle;
    const std::string first = Save(*db);
    std::unique_ptr<ZcDbDatabase> opened = Open(first, report);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(Looks(*opened), looks);
    EXPECT_EQ(Save(*opened), first);

    if (access("/usr/bin/python3", X_OK) != 0) continue;
    std::string file = TempPath("other_program.dxf"), output;
    std::ofstream(file, std::ios::binary) << first;
    EXPECT_EQ(RunChecker("dxf_check.py", file, output), 0) << output;
    int status = RunChecker("ezdxf_check.py", file, output);
    std::remove(file.c_str());
    if (status == 77) continue;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("\"errors\": []"), std::string::npos) << output;
    EXPECT_NE(output.find(c.counts), std::string::npos) << output;
  }
}

// What the host does not model is kept as read at every level of the file:
// header variables in their place (but those the writer writes anew, the
// extents), dimension styles other than the host's with their references,
// views and coordinate systems, xrecords, variables and layouts under the
// dictionaries that hold them, an entity's linetype scale of 0 or below
// (drawn at 1). A multiple insert's count below 1 is mended with a note.
// Other programs read the same again, and a second save is the same.
TEST(DrawingFilesOfOtherPrograms, WhatTheHostDoesNotModelIsKeptAtEveryLevel) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("kept-levels.dxf", report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "linetype scales of entities of 0 or below (group 48) are drawn at 1 and kept as read"));
  EXPECT_TRUE(Noted(report, "multiple inserts of a row or column count below 1 were read with 1 row or column there"));
  std::vector<ZcDbEntity*> model = EntitiesOf(*db, "*Model_Space");
  ASSERT_EQ(model.size(), 4u);
  EXPECT_EQ(model[0]->linetypeScale(), 1.0);
  auto* grid = ZcDbMInsertBlock::cast(model[2]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->columns(), 3);
  EXPECT_EQ(grid->rows(), 1);
  EXPECT_EQ(ZcDbMInsertBlock::cast(model[3]), nullptr);  // 0 x 0: one copy
  Close(model);

  const std::string saved = Save(*db);
  for (const char* there :
       {"$INSUNITS\n 70\n6\n", "$MEASUREMENT\n 70\n1\n", "$LIMMAX\n 10\n420.0\n 20\n297.0\n", "$DIMSTYLE\n  2\nBig\n",
        "$PDMODE\n 70\n3\n", "$LTSCALE\n 40\n2.0\n  9\n$DIMSTYLE\n", "VPORT\n  5\n30\n330\n8\n", "VIEW\n  5\n31\n330\n6\n",
        "UCS\n  5\n32\n330\n7\n", "DIMSTYLE\n105\n33\n330\nA\n", "144\n100.0\n140\n3.5\n340\n11\n",
        "XRECORD\n  5\n63\n330\n61\n", "kept by another program", "DICTIONARYVAR\n  5\n62\n", "LAYOUT\n  5\n1E\n",
        "Layout1\n350\n1E\n", "note\n350\n63\n", "AcDbLine\n", " 48\n-2.0\n", " 48\n0.0\n", " 70\n3\n 71\n1\n",
        "$EXTMAX\n 10\n100.0\n 20\n50.0\n 30\n0.0\n"})
    EXPECT_NE(saved.find(there), std::string::npos) << there;
  EXPECT_EQ(saved.find("Standard\n 70\n0\n 40\n1\n 41\n2.5"), std::string::npos);  // the file's own "Standard" only
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Save(*reopened), saved);

  std::string output;
  if (!EzdxfReads(saved, output)) return;
  for (const char* there : {"\"errors\": []", "\"$INSUNITS\": \"6\"", "\"$DIMSTYLE\": \"Big\"",
                            "\"dimstyles\": [\"Big/100\", \"Standard/1\"]", "\"ucs\": [\"Tilted\"]",
                            "\"views\": [\"Front\"]", "\"LAYOUT\": 2", "\"XRECORD\": 1", "\"DICTIONARYVAR\": 1"})
    EXPECT_NE(output.find(there), std::string::npos) << there << " in " << output;
}

// A variable's name is read as the writer writes it, escapes and control
// characters and all: the save writes it once, as read, and the next save
// the same. A name that reads as the handle seed is that variable's; one
// that reads as one before it is that variable again, kept as read after it.
TEST(DrawingFilesOfOtherPrograms, AHeaderVariableNamedWithEscapesSavesTheSameTwice) {
  std::string text = ReadFile(Fixture("kept-levels.dxf"));
  const std::string at = "  9\n$PDMODE\n";
  ASSERT_NE(text.find(at), std::string::npos);
  text.insert(text.find(at),
              "  9\n$MY\\U+FFFDVAR\n 70\n1\n  9\n$ONE\x01\n 70\n2\n  9\n$HANDSE\\U+0045D\n  5\nABC\n"
              "  9\n$INS\\U+0055NITS\n 70\n4\n");
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  const std::string saved = Save(*db);
  for (const char* once :
       {"$MY\\U+FFFDVAR\n 70\n1\n", "$ONE\x01\n 70\n2\n", "$HANDSE\\U+0045D\n  5\nABC\n", "$HANDSEED\n"}) {
    const size_t first = saved.find(once);
    EXPECT_NE(first, std::string::npos) << once;
    EXPECT_EQ(saved.find(once, first + 1), std::string::npos) << once;
  }
  const size_t units = saved.find("$INS\\U+0055NITS\n 70\n4\n");
  EXPECT_NE(units, std::string::npos);
  EXPECT_NE(saved.find("$INSUNITS\n 70\n6\n"), std::string::npos);
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Save(*reopened), saved);
}

// A value kept as read that ends in a carriage return before the line's own
// end is saved as it reads, without it, and then saves the same again.
TEST(DrawingFilesOfOtherPrograms, AKeptValueEndingInACarriageReturnSavesAsItReads) {
  std::string text = ReadFile(Fixture("kept-levels.dxf"));
  const std::string at = "AcDbDimStyleTableRecord\n  2\nBig\n";
  ASSERT_NE(text.find(at), std::string::npos);
  text.insert(text.find(at) + at.size(), " 41\n2.5\r\r\n");
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("Big\n 41\n2.5\n"), std::string::npos);
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Save(*reopened), saved);
}

// A current layer or text style the file names in other letters than its
// record's keeps the file's spelling; one the drawing changed is written anew.
TEST(DrawingFilesOfOtherPrograms, ACurrentRecordNamedInOtherLettersKeepsTheFilesSpelling) {
  std::string text = ReadFile(Fixture("kept-levels.dxf"));
  const std::string at = "  9\n$PDMODE\n";
  ASSERT_NE(text.find(at), std::string::npos);
  text.insert(text.find(at), "  9\n$TEXTSTYLE\n  7\nSTANDARD\n  9\n$CLAYER\n  8\n0\n");
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("$DIMSTYLE\n  2\nBig\n  9\n$TEXTSTYLE\n  7\nSTANDARD\n  9\n$CLAYER\n  8\n0\n"), std::string::npos);
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Save(*reopened), saved);

  ZcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db->getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
  auto* walls = new ZcDbLayerTableRecord();
  walls->setName("Walls");
  ZcDbObjectId other;
  ASSERT_EQ(layers->add(other, walls), Zcad::eOk);
  walls->close();
  layers->close();
  ASSERT_EQ(db->setClayer(other), Zcad::eOk);
  const std::string changed = Save(*db);
  EXPECT_NE(changed.find("$TEXTSTYLE\n  7\nSTANDARD\n  9\n$CLAYER\n  8\nWalls\n"), std::string::npos);
}

// What is kept as read names what it named under its handle in the drawing:
// a text style whose handle lies above those a drawing keeps gets a new one,
// and the dimension style kept as read names that one.
TEST(DrawingFilesOfOtherPrograms, WhatIsKeptAsReadNamesWhatItNamedUnderItsNewHandle) {
  std::string text = ReadFile(Fixture("kept-levels.dxf"));
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"STYLE\n  5\n11\n", "STYLE\n  5\n4000000000000011\n"},
                                 {"340\n11\n", "340\n4000000000000011\n"}}) {
    ASSERT_NE(text.find(from), std::string::npos) << from;
    text.replace(text.find(from), from.size(), to);
  }
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  ZcDbObjectId standard = db->textstyle();  // "Standard", the only one
  ASSERT_FALSE(standard.isNull());
  const std::string moved = standard.handle().ascii();
  EXPECT_NE(moved, "4000000000000011");
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("144\n100.0\n140\n3.5\n340\n" + moved + "\n"), std::string::npos) << moved;
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(Save(*reopened), saved);
}

// The flag that entities follow (66 1) may stand among an entity's common
// groups, before its own subclass marker: the entity kept as read is saved
// with it and its followers up to their SEQEND, and opens again the same.
TEST(DrawingFilesOfOtherPrograms, AFollowFlagAmongTheCommonGroupsIsSavedWithTheFollowers) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("follow-flag-among-common-groups.dxf", report);
  ASSERT_NE(db, nullptr);
  const std::string saved = Save(*db);
  size_t seqends = 0;
  for (size_t at = saved.find("\nSEQEND\n"); at != std::string::npos; at = saved.find("\nSEQEND\n", at + 1)) ++seqends;
  EXPECT_EQ(seqends, 2u);
  // (The point, on a layer the reader added, is written anew; the spline,
  // unchanged, as read.)
  for (const char* follows : {"AcDbEntity\n  8\n0\n 66\n1\n100\nAcDbPoint\n", "AcDbEntity\n 66\n1\n  8\n0\n100\nAcDbSpline\n"})
    EXPECT_NE(saved.find(follows), std::string::npos) << follows;
  std::unique_ptr<ZcDbDatabase> reopened = Open(saved, report);
  ASSERT_NE(reopened, nullptr);
  std::vector<ZcDbEntity*> model = EntitiesOf(*reopened, "*Model_Space");
  ASSERT_EQ(model.size(), 2u);
  for (ZcDbEntity* e : model) {
    auto* kept = ZcDbKeptEntity::cast(e);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(kept->isFollowed()) << kept->dxfName();
  }
  Close(model);
  EXPECT_EQ(Save(*reopened), saved);
}

// A layer of colour 0 ("by block", which means nothing for a layer) takes
// the default colour, as other programs draw it.
TEST(DrawingFilesOfOtherPrograms, ALayerOfColourZeroTakesTheDefaultColour) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(
      Lines("0|SECTION|2|TABLES|0|TABLE|2|LAYER|0|LAYER|2|default|70|64|62|0|6|CONTINUOUS|0|ENDTAB|0|ENDSEC|0|EOF"),
      report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "layers of colour 0 (by block) were given colour 7"));
  ZcDbLayerTable* layers = nullptr;
  ASSERT_EQ(zcdbOpenObject(layers, db->layerTableId(), ZcDb::kForRead), Zcad::eOk);
  ZcDbLayerTableRecord* layer = nullptr;
  EXPECT_EQ(layers->getAt("default", layer, ZcDb::kForRead), Zcad::eOk);
  layers->close();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->color().colorIndex(), 7);
  EXPECT_FALSE(layer->isOff());
  layer->close();
}

}  // namespace

// ---------------------------------------------------------------- what a save keeps

namespace {

// A record of a drawing file's section as its text holds it: its kind and
// groups (values trimmed), in order.
struct FileRecord {
  std::string kind;
  std::vector<std::pair<int, std::string>> groups;
  std::string Value(int code) const {
    for (const auto& [c, v] : groups)
      if (c == code) return v;
    return std::string();
  }
  // The groups from the record's own subclass marker (after AcDbEntity) on.
  std::vector<std::pair<int, std::string>> Own() const {
    auto at = std::find_if(groups.begin(), groups.end(),
                           [](const auto& g) { return g.first == 100 && g.second != "AcDbEntity"; });
    return std::vector<std::pair<int, std::string>>(at, groups.end());
  }
};

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s.substr(std::min(s.size(), s.find_first_not_of(' ')));
}

// The records of a section, from its first record to its ENDSEC.
std::vector<FileRecord> RecordsOf(const std::string& text, const std::string& section) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(Trimmed(line));
  std::vector<FileRecord> records;
  bool inside = false;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    int code = std::atoi(lines[i].c_str());
    const std::string& value = lines[i + 1];
    if (code == 0 && value == "SECTION" && i + 3 < lines.size()) {
      inside = lines[i + 3] == section;
      i += 2;
      continue;
    }
    if (!inside) continue;
    if (code == 0 && value == "ENDSEC") break;
    if (code == 0)
      records.push_back(FileRecord{value, {}});
    else if (!records.empty())
      records.back().groups.emplace_back(code, value);
  }
  return records;
}

// Kind and handle of each record, the ends of sequences aside (the writer
// numbers those anew).
std::vector<std::string> KindsAndHandles(const std::vector<FileRecord>& records) {
  std::vector<std::string> all;
  for (const FileRecord& r : records)
    if (r.kind != "SEQEND") all.push_back(r.kind + " " + r.Value(5));
  return all;
}

const FileRecord* RecordOfHandle(const std::vector<FileRecord>& records, const std::string& handle) {
  for (const FileRecord& r : records)
    if (r.Value(5) == handle) return &r;
  return nullptr;
}

// Opens and saves a drawing, and checks that a save of what was saved is
// the same, byte for byte; the first save.
std::string SavedTwice(const std::string& text, DxfReadReport& report) {
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
  EXPECT_NE(db, nullptr) << report.error;
  if (db == nullptr) return std::string();
  const std::string first = Save(*db);
  DxfReadReport again;
  std::unique_ptr<ZcDbDatabase> reopened = Open(first, again);
  if (reopened == nullptr) return first;
  const std::string second = Save(*reopened);
  if (second != first) {
    size_t at = std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first - first.begin();
    size_t from = at - std::min<size_t>(at, 60);
    ADD_FAILURE() << "the second save differs at line " << LineOf(first, at) << ":\n" << first.substr(from, 120)
                  << "\n-- against --\n" << second.substr(from, 120);
  }
  return first;
}

}  // namespace

// Entities of the kinds the host does not model stay as the file held them:
// in their place, with their handles, their groups, what follows them (the
// vertices of a 3D polyline and a polyface mesh), in blocks and in model
// space, in the form of release 12 too; a dimension keeps its picture, a
// multiple insert its rows and columns; other programs read them all.
TEST(WhatASaveKeeps, EntitiesOfKindsTheHostDoesNotModelAreKeptAsRead) {
  const std::string original = ReadFile(Fixture("kept-kinds.dxf"));
  DxfReadReport report;
  const std::string saved = SavedTwice(original, report);
  ASSERT_FALSE(saved.empty());
  for (const char* kind : {"ELLIPSE", "SPLINE", "3D polylines", "polyface meshes", "diameter dimensions", "SHAPE"})
    EXPECT_TRUE(Noted(report, kind)) << kind;
  EXPECT_FALSE(Noted(report, "left out"));

  std::vector<FileRecord> before = RecordsOf(original, "ENTITIES"), after = RecordsOf(saved, "ENTITIES");
  EXPECT_EQ(KindsAndHandles(after), KindsAndHandles(before));
  for (const char* handle : {"21", "22", "23", "25", "26", "29", "2B", "34", "36", "38", "39", "3A"}) {
    const FileRecord *a = RecordOfHandle(before, handle), *b = RecordOfHandle(after, handle);
    ASSERT_NE(b, nullptr) << handle;
    EXPECT_EQ(b->Own(), a->Own()) << handle;
  }
  // The common groups that stood after the subclass marker stay there, as
  // read (the entity is unchanged), where the reader takes them.
  const FileRecord* point = RecordOfHandle(after, "20");
  EXPECT_EQ(point->Value(8), "plate");
  EXPECT_EQ(point->Value(62), "1");
  EXPECT_EQ(point->Value(370), "50");
  EXPECT_EQ(point->Own(), RecordOfHandle(before, "20")->Own());
  // Without markers as it was read: no AcDbEntity before its point.
  const FileRecord* flat = RecordOfHandle(after, "3E");
  EXPECT_EQ(flat->Value(100), "");
  EXPECT_EQ(flat->Value(8), "plate");
  EXPECT_EQ(flat->Value(10), "7");
  const FileRecord* multiple = RecordOfHandle(after, "3B");
  EXPECT_EQ(multiple->Own().at(0).second, "AcDbMInsertBlock");
  for (auto [code, value] : std::vector<std::pair<int, const char*>>{{70, "2"}, {71, "3"}, {44, "10"}, {45, "5"}})
    EXPECT_EQ(multiple->Value(code), value) << code;
  EXPECT_EQ(KindsAndHandles(RecordsOf(saved, "BLOCKS")).size(), KindsAndHandles(RecordsOf(original, "BLOCKS")).size());
  EXPECT_NE(saved.find("\n*D1\n"), std::string::npos);
  // A kind whose name holds control characters could not be written as
  // read (a line's end, a NUL): left out with a note.
  DxfReadReport odd;
  EXPECT_EQ(SavedTwice(ReadFile(Fixture("seed-kept-kind-odd-name.dxf")), odd).find("SERT"), std::string::npos);
  EXPECT_TRUE(Noted(odd, "\"IN\\x08\\x0DSERT\" entities are left out: the name of their kind holds control characters"));

  std::string output, theirs;
  if (!EzdxfReads(saved, output) || !EzdxfReads(original, theirs)) return;
  EXPECT_NE(output.find("\"errors\": []"), std::string::npos) << output;
  auto counts = [](const std::string& json) {
    const size_t from = json.find("\"entities\"");
    return json.substr(from, json.find("\"errors\"") - from);
  };
  EXPECT_EQ(counts(output), counts(theirs));
}

// What is plain geometry among them draws as such: a point as a dot, a
// solid filled, a 3D face's visible edges, an ellipse, a spline's curve, a
// leader's line, a 3D polyline, a polyface mesh's visible edges, a
// dimension's picture, every copy of a multiple insert; construction lines,
// rays, regions, solids of modelling data, tolerances and shapes draw
// nothing.
TEST(WhatASaveKeeps, KeptKindsDrawTheirPlainGeometry) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("kept-kinds.dxf", report);
  ASSERT_NE(db, nullptr);
  using Kind = kvx::host::GiPrimitiveKind;
  auto drawn = [&](uint64_t handle) { return DrawnByHandle(*db, ZcDbHandle(handle)); };
  auto expectPoints = [](const kvx::host::GiPrimitive& p, std::vector<ZcGePoint3d> points) {
    ASSERT_EQ(p.points.size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) ExpectPoint(p.points[k], points[k].x, points[k].y, points[k].z, 1e-9);
  };
  std::vector<kvx::host::GiPrimitive> p = drawn(0x20);
  ASSERT_EQ(p.size(), 1u);
  expectPoints(p[0], {ZcGePoint3d(-5, 5, 0), ZcGePoint3d(-5, 5, 0)});
  p = drawn(0x23);  // corners in the order 1, 2, 4, 3
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].kind, Kind::kPolygon);
  EXPECT_EQ(p[0].traits.fillType, kZcGiFillAlways);
  expectPoints(p[0], {ZcGePoint3d(20, 0, 0), ZcGePoint3d(21, 0, 0), ZcGePoint3d(21, 1, 0), ZcGePoint3d(20, 1, 0)});
  p = drawn(0x25);  // the second edge hidden
  ASSERT_EQ(p.size(), 2u);
  expectPoints(p[0], {ZcGePoint3d(30, 0, 0), ZcGePoint3d(32, 0, 0)});
  expectPoints(p[1], {ZcGePoint3d(32, 2, 1), ZcGePoint3d(30, 2, 1), ZcGePoint3d(30, 0, 0)});
  p = drawn(0x21);  // the upper half of an ellipse of axes 4 and 2 about (10, 0)
  ASSERT_EQ(p.size(), 1u);
  ASSERT_GT(p[0].points.size(), 8u);
  ExpectPoint(p[0].points.front(), 14, 0);
  ExpectPoint(p[0].points[p[0].points.size() / 2], 10, 2);
  ExpectPoint(p[0].points.back(), 6, 0);
  for (const ZcGePoint3d& q : p[0].points) EXPECT_NEAR((q.x - 10) * (q.x - 10) / 16 + q.y * q.y / 4, 1.0, 1e-9);
  p = drawn(0x22);  // a cubic Bézier curve
  ASSERT_EQ(p.size(), 1u);
  ExpectPoint(p[0].points.front(), 0, 0);
  ExpectPoint(p[0].points[p[0].points.size() / 2], 2, 1.5);
  ExpectPoint(p[0].points.back(), 4, 0);
  p = drawn(0x29);
  ASSERT_EQ(p.size(), 1u);
  expectPoints(p[0], {ZcGePoint3d(40, 0, 0), ZcGePoint3d(43, 3, 0), ZcGePoint3d(45, 3, 0)});
  p = drawn(0x2A);
  ASSERT_EQ(p.size(), 1u);
  expectPoints(p[0], {ZcGePoint3d(50, 0, 0), ZcGePoint3d(51, 1, 1), ZcGePoint3d(52, 0, 2)});
  p = drawn(0x2F);  // a square face whose third edge is hidden
  ASSERT_EQ(p.size(), 3u);
  expectPoints(p[2], {ZcGePoint3d(60, 2, 0), ZcGePoint3d(60, 0, 0)});
  p = drawn(0x38);  // its picture: a line, an arrow, a text and a point
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1].kind, Kind::kPolygon);
  EXPECT_EQ(p[2].kind, Kind::kText);
  p = drawn(0x3B);  // six copies of a line, a point and the attribute, 10 apart in columns, 5 in rows
  ASSERT_EQ(p.size(), 18u);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 2; ++column) {
      const kvx::host::GiPrimitive& line = p[3 * (row * 2 + column)];
      expectPoints(line, {ZcGePoint3d(80 + 10 * column, 5 * row, 0), ZcGePoint3d(81 + 10 * column, 5 * row, 0)});
      EXPECT_EQ(p[3 * (row * 2 + column) + 2].text, "A-1");
    }
  for (uint64_t handle : {0x26, 0x27, 0x36, 0x37, 0x39, 0x3A}) EXPECT_TRUE(drawn(handle).empty()) << std::hex << handle;
}

// Entities kept as read that name one another: one that names what the
// file lacks is left out, and so is whatever names it, along the whole
// chain and round a ring, on the first save; the rest name what they named
// under its handle in the drawing, and so do handles in extended data,
// which name none (0) where what they named is left out. A second save
// changes nothing.
TEST(WhatASaveKeeps, AChainOfReferencesIsLeftOutWholeOnTheFirstSave) {
  DxfReadReport report;
  const std::string saved = SavedTwice(ReadFile(Fixture("proxy-chains.dxf")), report);
  EXPECT_TRUE(Noted(report, "KVXPEG entities that name objects or blocks the host does not keep are left out"));
  EXPECT_TRUE(Noted(report, "LEADER entities that name"));
  // (Told by the open, before anything was written.)
  EXPECT_TRUE(Noted(report, "handles in extended data name nothing the drawing holds: a save will write them as none (0)"));
  std::vector<FileRecord> entities = RecordsOf(saved, "ENTITIES");
  std::string line = entities.at(0).Value(5);  // the line's new handle
  EXPECT_EQ(entities.at(0).kind, "LINE");
  std::vector<std::string> kept;
  for (const FileRecord& r : entities) kept.push_back(r.kind + " " + r.Value(5) + " " + r.Value(340));
  EXPECT_EQ(kept, (std::vector<std::string>{"LINE " + line + " ", "KVXPEG 23 24", "KVXPEG 24 23", "KVXPEG 27 " + line,
                                            "LINE 29 "}));
  EXPECT_NE(saved.find("\n1001\nKVXAPP\n1000\nnames\n1005\n0\n1005\n" + line + "\n"), std::string::npos);

  // A chain of a thousand, whose end names what the file lacks, goes whole;
  // one whose end names a line stays whole.
  for (bool broken : {true, false}) {
    std::string chain = "0|SECTION|2|CLASSES|0|CLASS|1|KVXPEG|2|KvxPeg|3|KVX_TESTS|90|1025|0|ENDSEC|0|SECTION|2|ENTITIES";
    chain += "|0|LINE|5|FFF|10|0|20|0|11|1|21|1";
    for (int i = 0; i < 1000; ++i) {
      char handle[16], next[16];
      std::snprintf(handle, sizeof handle, "%X", 0x1000 + i);
      std::snprintf(next, sizeof next, "%X", i == 999 ? (broken ? 0xFFFF : 0xFFF) : 0x1000 + i + 1);
      chain += std::string("|0|KVXPEG|5|") + handle + "|100|AcDbEntity|8|0|100|KvxPeg|340|" + next;
    }
    chain += "|0|ENDSEC|0|EOF";
    DxfReadReport chained;
    std::string first = SavedTwice(Lines(chain), chained);
    EXPECT_EQ(RecordsOf(first, "ENTITIES").size(), broken ? 1u : 1001u);
  }
}

// A dimension's style override keeps its meaning through a save, written
// balanced: the scale and the linear factor it applies (here 2 after the
// other program's DIMTAD, which stays), what is no variable and value (a
// list in the list) kept as it was and not applied, a factor that is no
// real or has no value dropped with a note, the application's other data
// kept beside the override; the override is read as the text it spells
// (escapes and all), as the saved one reads. ezdxf reads the same factors.
TEST(WhatASaveKeeps, DimensionStyleOverridesSaveWhatTheyMean) {
  DxfReadReport report;
  const std::string saved = SavedTwice(ReadFile(Fixture("dimension-overrides.dxf")), report);
  EXPECT_TRUE(Noted(report, "keep what is no variable and value as it was, not applied"));
  EXPECT_TRUE(Noted(report, "whose value is not of its variable's kind"));
  EXPECT_TRUE(Noted(report, "of a variable without its value were dropped"));
  struct Expected {
    uint64_t handle;
    double factor, scale;
    const char* text;
  } const expected[] = {{0x20, 1, 1, "10"}, {0x21, 1, 1, "10"}, {0x22, 1, 1, "10"},
                        {0x23, 2, 1, "20"}, {0x24, 1, 3, "10"}, {0x25, 3, 1, "30"}};
  std::unique_ptr<ZcDbDatabase> db = Open(saved, report);
  ASSERT_NE(db, nullptr);
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.handle);
    auto* dimension = OpenByHandle<ZcDbRotatedDimension>(*db, e.handle);
    ASSERT_NE(dimension, nullptr);
    EXPECT_EQ(dimension->dimlfac(), e.factor);
    EXPECT_EQ(dimension->dimscale(), e.scale);
    EXPECT_EQ(dimension->formattedText(), e.text);
    dimension->close();
  }
  std::vector<FileRecord> entities = RecordsOf(saved, "ENTITIES");
  auto xdata = [&](uint64_t handle) {
    std::string all;
    char h[17];
    std::snprintf(h, sizeof h, "%llX", static_cast<unsigned long long>(handle));
    for (const auto& [code, value] : RecordOfHandle(entities, h)->groups)
      if (code >= 1000) all += std::to_string(code) + " " + value + "|";
    return all;
  };
  EXPECT_EQ(xdata(0x20), "1001 ACAD|1000 DSTYLE|1002 {|1002 {|1070 144|1040 2.0|1002 }|1002 }|");
  EXPECT_EQ(xdata(0x21), "");
  EXPECT_EQ(xdata(0x22), "");
  EXPECT_EQ(xdata(0x23), "1001 ACAD|1000 DSTYLE|1002 {|1070 144|1040 2.0|1070 77|1070 1|1002 }|");
  EXPECT_EQ(xdata(0x24), "1001 ACAD|1000 KEEP|1000 DSTYLE|1002 {|1070 40|1040 3.0|1002 }|1001 OTHER|1070 5|");
  EXPECT_EQ(xdata(0x25), "1001 ACAD|1000 DSTYLE|1002 {|1070 144|1040 3.0|1002 }|");  // read as the text it spells

  std::string output;
  if (!EzdxfReads(saved, output)) return;
  EXPECT_NE(output.find("\"dimlfac\": [1.0, 1.0, 1.0, 1.0, 2.0, 3.0]"), std::string::npos) << output;
}

// The palette colour a file holds beside a true colour is the one programs
// without true colours show: it is saved as read, not replaced by the one
// nearest the true colour (of entities and layers alike); a true colour
// without one stays so while the run does not change its record, and gets
// the nearest once it does, a layer's too.
TEST(WhatASaveKeeps, APaletteColourBesideATrueColourIsKept) {
  DxfReadReport report;
  const std::string saved = SavedTwice(ReadFile(Fixture("palette-beside-true-colour.dxf")), report);
  std::vector<FileRecord> entities = RecordsOf(saved, "ENTITIES");
  const char* const expected[][3] = {
      {"20", "49", "4342338"}, {"21", "250", "4342338"}, {"22", "3", ""}, {"23", "7", "16711680"}, {"24", "", "255"}};
  for (const auto& e : expected) {
    const FileRecord* line = RecordOfHandle(entities, e[0]);
    ASSERT_NE(line, nullptr) << e[0];
    EXPECT_EQ(line->Value(62), e[1]) << e[0];
    EXPECT_EQ(line->Value(420), e[2]) << e[0];
  }
  std::vector<FileRecord> tables = RecordsOf(saved, "TABLES");
  auto warm = std::find_if(tables.begin(), tables.end(), [](const FileRecord& r) { return r.Value(2) == "warm"; });
  ASSERT_NE(warm, tables.end());
  EXPECT_EQ(warm->Value(62), "5");
  EXPECT_EQ(warm->Value(420), "16744448");
  // (A layer's true colour without a palette colour, among groups kept as read.)
  auto hot = std::find_if(tables.begin(), tables.end(), [](const FileRecord& r) { return r.Value(2) == "hot"; });
  ASSERT_NE(hot, tables.end());
  EXPECT_EQ(hot->Value(62), "");
  EXPECT_EQ(hot->Value(420), "255");
  // A true colour that changes takes the palette colour nearest to it.
  std::unique_ptr<ZcDbDatabase> db = Open(saved, report);
  ASSERT_NE(db, nullptr);
  ZcDbObjectId id;
  ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x20)), Zcad::eOk);
  ZcDbEntity* line = nullptr;
  ASSERT_EQ(zcdbOpenObject(line, id, ZcDb::kForWrite), Zcad::eOk);
  ZcCmColor red;
  red.setRGB(255, 0, 0);
  line->setColor(red);
  line->close();
  ZcDbLayerTable* layers = nullptr;
  ASSERT_EQ(zcdbOpenObject(layers, db->layerTableId(), ZcDb::kForRead), Zcad::eOk);
  ZcDbLayerTableRecord* layer = nullptr;
  EXPECT_EQ(layers->getAt("hot", layer, ZcDb::kForWrite), Zcad::eOk);
  layers->close();
  ASSERT_NE(layer, nullptr);
  layer->setIsLocked(true);
  layer->close();
  const std::string edited = Save(*db);
  EXPECT_EQ(RecordOfHandle(RecordsOf(edited, "ENTITIES"), "20")->Value(62), "1");
  tables = RecordsOf(edited, "TABLES");
  hot = std::find_if(tables.begin(), tables.end(), [](const FileRecord& r) { return r.Value(2) == "hot"; });
  ASSERT_NE(hot, tables.end());
  EXPECT_EQ(hot->Value(62), "5");
  EXPECT_EQ(hot->Value(420), "255");
}

// A file whose handles reach the top of those a drawing keeps: the records
// the reader adds (a layer the file names without defining it, the tables)
// and what the writer numbers itself (block begins and ends, sequence
// ends) take free handles at or below it, so a second open keeps every
// handle and a second save is the same.
TEST(WhatASaveKeeps, RecordsAddedAtTheTopOfTheHandlesTakeFreeOnes) {
  DxfReadReport report;
  const std::string saved = SavedTwice(ReadFile(Fixture("top-handles-added-records.dxf")), report);
  std::unique_ptr<ZcDbDatabase> db = Open(saved, report);
  ASSERT_NE(db, nullptr);
  EXPECT_FALSE(Noted(report, "new numbers"));
  std::set<uint64_t> handles;
  for (const char* section : {"TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}) {
    for (const FileRecord& r : RecordsOf(saved, section)) {
      for (const auto& [code, value] : r.groups) {
        if (code != 5 && code != 105 && code != 330 && code != 340 && code != 350 && code != 360) continue;
        uint64_t handle = std::stoull(value, nullptr, 16);
        EXPECT_LE(handle, 0x3FFFFFFFFFFFFFFFull) << r.kind << " " << code;
        if (code == 5 || code == 105) {
          EXPECT_TRUE(handles.insert(handle).second) << value << " twice";
        }
      }
    }
  }
  EXPECT_EQ(RecordOfHandle(RecordsOf(saved, "ENTITIES"), "3FFFFFFFFFFFFFFE")->Value(8), "plate");
}

// What a run adds to a drawing whose handles reach the top of those a file
// keeps takes free handles below it: the file's seed stays within them, and
// the drawing opened from it numbers nothing anew and saves the same, run
// after run.
TEST(DrawingFileHandles, WhatARunAddsAtTheTopOfTheHandlesOpensUnderItsOwnHandle) {
  const std::string top = "0|LINE|5|3FFFFFFFFFFFFFFF|10|0|20|0|11|3|21|3";
  for (const std::string& entities :
       {top, "0|LINE|5|3FFFFFFFFFFFFFFE|10|0|20|0|11|3|21|3|" + top, "0|LINE|5|1|10|0|20|0|11|3|21|3|" + top}) {
    SCOPED_TRACE(entities);
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = Open(Lines(InEntities(entities)), report);
    ASSERT_NE(db, nullptr);
    for (const char* run : {"first", "second", "third"}) {
      SCOPED_TRACE(run);
      EXPECT_TRUE(kvx::host::testing::AddAsAPlugIn(db.get(), run));
      EXPECT_LE(db->handseed().value(), 0x3FFFFFFFFFFFFFFFull);
      const std::string saved = Save(*db);
      std::set<uint64_t> handles;
      for (const char* section : {"TABLES", "BLOCKS", "ENTITIES", "OBJECTS"})
        for (const FileRecord& r : RecordsOf(saved, section))
          if (!r.Value(5).empty()) {
            uint64_t handle = std::stoull(r.Value(5), nullptr, 16);
            EXPECT_LE(handle, 0x3FFFFFFFFFFFFFFFull) << r.kind;
            EXPECT_TRUE(handles.insert(handle).second) << r.kind << " " << r.Value(5) << " twice";
          }
      std::smatch seed;
      ASSERT_TRUE(std::regex_search(saved, seed, std::regex("\\$HANDSEED\n *5\n([0-9A-F]+)\n")));
      EXPECT_LE(std::stoull(seed[1], nullptr, 16), 0x3FFFFFFFFFFFFFFFull) << seed[1];
      EXPECT_FALSE(handles.count(std::stoull(seed[1], nullptr, 16))) << seed[1];
      EXPECT_TRUE(kvx::host::testing::DanglingReferences(saved).empty());
      DxfReadReport again;
      db = Open(saved, again);
      ASSERT_NE(db, nullptr);
      EXPECT_FALSE(Noted(again, "new numbers")) << saved;
      EXPECT_EQ(Save(*db), saved);
    }
  }
}

// A drawing a run added to (a layer, a block and its reference, entities, a
// dictionary in the named objects dictionary), saved, opens and saves the
// same again, byte for byte, run after run: every fixture that opens, among
// them kept dimension pictures (read last, they keep their places among the
// block records) and handles at the top of their range.
// Runs `each` on the drawing of every fixture that opens (some seeds are
// refused), with its file's name.
void ForEachFixtureThatOpens(const std::function<void(const std::string&, std::unique_ptr<ZcDbDatabase>&)>& each) {
  for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/platform/host/tests/fixtures")) {
    if (entry.path().extension() != ".dxf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(ReadFile(entry.path().string()), report);
    if (db != nullptr) each(entry.path().filename().string(), db);
  }
}

TEST(WhatASaveKeeps, WhatARunAddedSavesTheSameAgain) {
  ForEachFixtureThatOpens([](const std::string&, std::unique_ptr<ZcDbDatabase>& db) {
    for (const char* run : {"first", "second"}) {
      SCOPED_TRACE(run);
      kvx::host::testing::AddAsAPlugIn(db.get(), run);
      const std::string saved = Save(*db);
      EXPECT_TRUE(kvx::host::testing::DanglingReferences(saved).empty());
      DxfReadReport again;
      db = Open(saved, again);
      ASSERT_NE(db, nullptr);
      EXPECT_FALSE(Noted(again, "new numbers"));
      const std::string second = Save(*db);
      if (second == saved) continue;
      size_t at = std::mismatch(saved.begin(), saved.end(), second.begin(), second.end()).first - saved.begin();
      size_t from = at - std::min<size_t>(at, 60);
      ADD_FAILURE() << "the second save differs at line " << LineOf(saved, at) << ":\n" << saved.substr(from, 120)
                    << "\n-- against --\n" << second.substr(from, 120);
    }
  });
}

// Records a run renamed (about half of the layers, linetypes, text styles,
// applications and blocks of every fixture that opens: every kind the host
// keeps as read, in letter case alone or to another name) are named so by
// everything that names them: the drawing opened from the save makes no
// record of an old name, and saves the same again.
TEST(WhatASaveKeeps, WhatARunRenamedIsNamedSoEverywhere) {
  size_t renamed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/platform/host/tests/fixtures")) {
    if (entry.path().extension() != ".dxf") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const std::string text = ReadFile(entry.path().string());
    for (uint64_t seed : {1u, 2u}) {
      DxfReadReport report;
      std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
      if (db == nullptr) break;  // refused, as some seeds are
      size_t made = 0;  // records the file did not define, which the reader made
      for (const std::string& note : report.notes) made += note.find("was not defined") != std::string::npos;
      renamed += kvx::host::testing::RenameAsAPlugIn(db.get(), "_R", seed);
      const std::string saved = Save(*db);
      DxfReadReport again;
      db = Open(saved, again);
      ASSERT_NE(db, nullptr);
      for (const std::string& note : again.notes) EXPECT_EQ(note.find("was not defined"), std::string::npos) << note;
      const std::string second = Save(*db);
      if (second == saved) continue;
      size_t at = std::mismatch(saved.begin(), saved.end(), second.begin(), second.end()).first - saved.begin();
      size_t from = at - std::min<size_t>(at, 60);
      ADD_FAILURE() << "seed " << seed << " (" << made << " made): the second save differs at line " << LineOf(saved, at)
                    << ":\n" << saved.substr(from, 120) << "\n-- against --\n" << second.substr(from, 120);
    }
  }
  EXPECT_GT(renamed, 100u);
}

// Entities a run moved (about half of those of every block of every
// fixture that opens, as a plug-in moves them) are written anew from what
// they hold, and the save opens again and saves the same (Save): a
// dimension drawn with a value no reader takes (a text of no height,
// seed-dimension-text-of-no-height.dxf) among them.
TEST(WhatASaveKeeps, WhatARunMovedOpensAgainAndSavesTheSame) {
  size_t moved = 0;
  ForEachFixtureThatOpens([&](const std::string& name, std::unique_ptr<ZcDbDatabase>& db) {
    moved += kvx::host::testing::MoveAsAPlugIn(db.get(), name.size());
    EXPECT_TRUE(kvx::host::testing::DanglingReferences(Save(*db)).empty());
  });
  EXPECT_GT(moved, 100u);
}

// Dictionary entries that cannot stand (one naming its own dictionary, a
// ring back to the root, a second owner of an object or of a dictionary,
// an object the file lacks) are left out, each named in a note, and objects
// that share a handle keep theirs but the first, each named: the save holds
// each object once, with all it held, and saves the same again.
TEST(WhatASaveKeeps, DictionaryEntriesHeldWrongAndSharedHandlesAreNoted) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("dictionaries-held-wrong.dxf", report);
  ASSERT_NE(db, nullptr);
  for (const char* note : {"the entry \"ME\" of the dictionary D named the dictionary itself",
                           "the entry \"Y\" of the dictionary D named an object the file does not hold",
                           "the entry \"Q\" of the dictionary C named an object the file does not hold",
                           "the entry \"Z\" of the dictionary E0 named an object another entry holds",
                           "the entry \"BACK\" of the dictionary E0 named a dictionary another entry holds",
                           "LINE 20: an object before it in the file has its handle",
                           "XRECORD F: an object before it in the file has its handle"})
    EXPECT_TRUE(Noted(report, note)) << note;
  const std::string saved = Save(*db);
  EXPECT_TRUE(kvx::host::testing::DanglingReferences(saved).empty());
  const std::vector<FileRecord> objects = RecordsOf(saved, "OBJECTS");
  auto entries = [&](const char* handle) {
    std::string listed;
    const FileRecord* d = RecordOfHandle(objects, handle);
    if (d == nullptr) return std::string("none");
    for (const auto& [code, value] : d->groups)
      if (code == 3 || code == 350 || code == 360) listed += value + " ";
    return listed;
  };
  EXPECT_EQ(entries("D"), "X F ");
  EXPECT_EQ(entries("E0"), "W F1 ");
  std::vector<std::string> texts;
  for (const FileRecord& r : objects)
    if (r.kind == "XRECORD") texts.push_back(r.Value(1) + (r.Value(5) == "F" ? " F" : ""));
  EXPECT_EQ(texts, (std::vector<std::string>{"first F", "second", "third"}));
  std::vector<std::string> ends;
  for (const FileRecord& r : RecordsOf(saved, "ENTITIES"))
    if (r.kind == "LINE") ends.push_back(r.Value(11) + (r.Value(5) == "20" ? " 20" : ""));
  EXPECT_EQ(ends, (std::vector<std::string>{"1.0 20", "2.0"}));
  DxfReadReport again;
  std::unique_ptr<ZcDbDatabase> opened = Open(saved, again);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(Noted(again, "left out"));
  EXPECT_FALSE(Noted(again, "new number"));
  EXPECT_EQ(Save(*opened), saved);
}

// A dictionary whose keys are scrambled (letter case, order, keys twice,
// empty, control characters, an object without its key), opened, saved as
// it is, after an entry's object was erased and after additions, saves the
// same again.
TEST(WhatASaveKeeps, ADictionaryOfScrambledKeysSavesTheSameAgain) {
  const std::string head =
      "0|SECTION|2|HEADER|9|$ACADVER|1|AC1015|0|ENDSEC|0|SECTION|2|OBJECTS|"
      "0|DICTIONARY|5|C|330|0|100|AcDbDictionary|281|1|3|MY|350|D|"
      "0|DICTIONARY|5|D|330|C|100|AcDbDictionary|281|1|";
  std::string xrecords;
  for (int i = 0; i < 6; ++i)
    xrecords += "0|XRECORD|5|" + std::to_string(30 + i) + "|330|D|100|AcDbXrecord|280|1|1|" + std::to_string(i) + "|";
  const std::vector<std::string> keys = {
      "3|k|350|30|3|x|350|31|3||350|32|3||350|33|3|k|350|34|",
      "3|b|350|31|3|B|350|30|3|a|350|32|3|\\U+0001|350|33|3|\\U+0001|350|34|3|A|350|35|",
      "350|30|3|k|350|31|350|32|3|K|350|33|3|z|350|34|350|35|",
      "3|Z|350|35|3|y|350|34|3|X|350|33|3|w|350|32|3|V|350|31|3|u|350|30|",
      "3|\xc3\xa9|350|30|3|\xc3\x89|350|31|3|\\U+00C9|350|32|3| k|350|33|3|k |350|34|3|k|350|35|",
  };
  for (const std::string& entries : keys) {
    for (int edit = 0; edit < 3; ++edit) {
      SCOPED_TRACE(entries + " edit " + std::to_string(edit));
      DxfReadReport report;
      std::unique_ptr<ZcDbDatabase> db = Open(Lines(head + entries + xrecords + "0|ENDSEC|0|EOF"), report);
      ASSERT_NE(db, nullptr);
      ZcDbObjectId id;
      if (edit == 1) {
        for (uint64_t handle : {0x30ull, 0x31ull, 0x34ull})
          if (db->getZcDbObjectId(id, false, ZcDbHandle(handle)) == Zcad::eOk) EraseObject(id);
      } else if (edit == 2) {
        EXPECT_TRUE(kvx::host::testing::AddAsAPlugIn(db.get(), "k"));
      }
      const std::string saved = Save(*db);
      EXPECT_TRUE(kvx::host::testing::DanglingReferences(saved).empty());
      DxfReadReport again;
      std::unique_ptr<ZcDbDatabase> opened = Open(saved, again);
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(Save(*opened), saved);
    }
  }
}

// The section ACDSDATA (the geometry of 3D solids and regions) is kept as
// read: a record names its solid under the drawing's handle (a region's
// above the range is numbered anew), one naming what the file lacks is left
// out, noted; a solid the run erased takes its record with it, noted; each
// save saves the same again.
TEST(WhatASaveKeeps, TheGeometryOfSolidsIsKeptWithItsHandlesMapped) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = OpenFixture("acdsdata.dxf", report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "ACDSDATA records naming an object the file does not hold were left out"));
  const std::string saved = Save(*db);
  const std::vector<FileRecord> entities = RecordsOf(saved, "ENTITIES");
  std::string region;
  for (const FileRecord& r : entities)
    if (r.kind == "REGION") region = r.Value(5);
  ASSERT_FALSE(region.empty());
  EXPECT_NE(region, "4000000000000000");
  auto named = [](const std::string& text) {
    std::vector<std::string> records;
    for (const FileRecord& r : RecordsOf(text, "ACDSDATA"))
      if (r.kind == "ACDSRECORD") records.push_back(r.Value(320) + " " + r.Value(310));
    return records;
  };
  EXPECT_EQ(named(saved), (std::vector<std::string>{"2F 414349532042696E61727946696C6520736F6C6964",
                                                    region + " 414349532042696E61727946696C6520726567696F6E"}));
  EXPECT_NE(saved.find("\n0\nACDSSCHEMA\n90\n5\n1\nAcDbDs::HandleAttributeSchema\n"), std::string::npos);
  EXPECT_TRUE(kvx::host::testing::DanglingReferences(saved).empty());
  DxfReadReport again;
  std::unique_ptr<ZcDbDatabase> opened = Open(saved, again);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(Noted(again, "ACDSDATA"));
  EXPECT_EQ(Save(*opened), saved);
  // The solid erased, as a plug-in would: its record goes with it.
  ZcDbObjectId solid;
  ASSERT_EQ(opened->getZcDbObjectId(solid, false, ZcDbHandle(0x2F)), Zcad::eOk);
  ASSERT_EQ(EraseObject(solid), Zcad::eOk);
  std::vector<std::string> notes;
  const std::string erased = kvx::host::testing::Save(*opened, &notes);
  EXPECT_NE(std::find(notes.begin(), notes.end(), "ACDSDATA records of objects the drawing no longer holds were left out"),
            notes.end());
  EXPECT_EQ(named(erased), (std::vector<std::string>{region + " 414349532042696E61727946696C6520726567696F6E"}));
  std::unique_ptr<ZcDbDatabase> third = Open(erased, again);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(Save(*third), erased);
}

// Handles in ACDSDATA under codes other than a record's 320 (a schema's
// 321, a record's 330) name what they named, under the drawing's handles;
// one in the section's head, which names nothing, is left out, noted. The
// save names nothing it does not hold and saves the same again.
TEST(WhatASaveKeeps, EveryHandleOfTheGeometryOfSolidsIsMapped) {
  std::string text = ReadFile(Fixture("acdsdata.dxf"));
  const std::string head = "ACDSDATA\n70\n2\n71\n2\n0\nACDSSCHEMA\n90\n1\n";
  const size_t at = text.find(head);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, head.size(),
               "ACDSDATA\n70\n2\n330\n2F\n71\n2\n0\nACDSSCHEMA\n90\n1\n321\n4000000000000000\n330\n2F\n");
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "a handle in the head of ACDSDATA was left out"));
  const std::string saved = Save(*db);
  EXPECT_TRUE(kvx::host::testing::DanglingReferences(saved).empty());
  std::string region;
  for (const FileRecord& r : RecordsOf(saved, "ENTITIES"))
    if (r.kind == "REGION") region = r.Value(5);
  ASSERT_FALSE(region.empty());
  const std::vector<FileRecord> records = RecordsOf(saved, "ACDSDATA");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0].Value(321), region);
  EXPECT_EQ(records[0].Value(330), "2F");
  const size_t section = saved.find("\nACDSDATA\n");
  ASSERT_NE(section, std::string::npos);
  EXPECT_EQ(saved.substr(section, saved.find("ACDSSCHEMA", section) - section).find("330\n"), std::string::npos);
  DxfReadReport again;
  std::unique_ptr<ZcDbDatabase> opened = Open(saved, again);
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(Save(*opened), saved);
}

// A file of release 2007 on is saved in its release, its texts in UTF-8 as
// they were; one of 2013 or 2018 holding ACDSDATA so that a reader finds its
// solids' geometry (readers take the section, and read a solid without
// geometry of its own, only from release 2013 on). A file of release 2000
// or 2004 keeps its release, its texts in its code page (here none: the
// host's, 1251, as they were); one of an earlier release is saved as
// release 2000. Either opens again to the same texts and saves the same.
TEST(WhatASaveKeeps, AFileHoldingTheGeometryOfSolidsKeepsItsRelease) {
  const std::string fixture = ReadFile(Fixture("acdsdata.dxf"));
  const std::string text = "\u041F\u043B\u0438\u0442\u0430 \u2116 1 \u20AC";  // "Плита № 1 €"
  auto withRelease = [&](const std::string& release, bool acds, const std::string& inFile) {
    std::string t = fixture;
    t.replace(t.find("AC1027"), 6, release);
    const size_t section = t.find("\n0\nSECTION\n2\nACDSDATA\n");
    if (!acds) t.erase(section, t.find("\n0\nEOF") - section);
    t.insert(t.find("\n0\nLINE\n"), "\n0\nTEXT\n5\n41\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" + inFile);
    return t;
  };
  const struct {
    const char* release;
    bool acds;
    const char* saved;
    const char* inFile;  // the text as the file holds it
  } cases[] = {
      {"AC1027", true, "AC1027", "\xD0\x9F\xD0\xBB\xD0\xB8\xD1\x82\xD0\xB0 \xE2\x84\x96 1 \xE2\x82\xAC"},
      {"AC1032", true, "AC1032", "\xD0\x9F\xD0\xBB\xD0\xB8\xD1\x82\xD0\xB0 \xE2\x84\x96 1 \xE2\x82\xAC"},
      {"AC1015", true, "AC1015", "\xCF\xEB\xE8\xF2\xE0 \xB9 1 \x88"},
      {"AC1018", true, "AC1018", "\xCF\xEB\xE8\xF2\xE0 \xB9 1 \x88"},
      {"AC1014", true, "AC1015", "\xCF\xEB\xE8\xF2\xE0 \xB9 1 \x88"},
      {"AC1024", true, "AC1024", "\xD0\x9F\xD0\xBB\xD0\xB8\xD1\x82\xD0\xB0 \xE2\x84\x96 1 \xE2\x82\xAC"},
      {"AC1032", false, "AC1032", "\xD0\x9F\xD0\xBB\xD0\xB8\xD1\x82\xD0\xB0 \xE2\x84\x96 1 \xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.release) + (c.acds ? " with ACDSDATA" : " without"));
    DxfReadReport report;
    const std::string saved = SavedTwice(withRelease(c.release, c.acds, c.inFile), report);
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find("$ACADVER\n1\n" + std::string(c.saved) + "\n"), std::string::npos);
    EXPECT_NE(saved.find("\n1\n" + std::string(c.inFile) + "\n"), std::string::npos);
    DxfReadReport again;
    std::unique_ptr<ZcDbDatabase> opened = Open(saved, again);
    ASSERT_NE(opened, nullptr);
    auto* t = OpenByHandle<ZcDbText>(*opened, 0x41);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t->textStringConst()), text);
    t->close();
    std::string output;
    if (c.acds && EzdxfReads(saved, output)) {
      const bool found = std::string(c.saved) >= "AC1027";
      EXPECT_EQ(output.find("\"3DSOLID 2F 21\"") != std::string::npos, found) << output;
    }
  }
}

// A block reference scaled 1 : 1 : 0, as LibreCAD's parts library holds
// them, opens with a note and draws its flat block; its Z scale of 0 is
// saved again. A zero X or Y scale is still refused.
TEST(WhatASaveKeeps, AFlatBlockReferenceOpensAndKeepsItsZScale) {
  DxfReadReport report;
  const std::string saved = SavedTwice(ReadFile(Fixture("flat-insert.dxf")), report);
  ASSERT_FALSE(saved.empty());
  EXPECT_TRUE(Noted(report, "block references of Z scale 0 were read with Z scale 1"));
  const std::vector<FileRecord> entities = RecordsOf(saved, "ENTITIES");
  const FileRecord* insert = RecordOfHandle(entities, "40");
  ASSERT_NE(insert, nullptr);
  EXPECT_EQ(insert->Value(41), "");
  EXPECT_EQ(insert->Value(43), "0.0");
  std::unique_ptr<ZcDbDatabase> db = Open(saved, report);
  ASSERT_NE(db, nullptr);
  std::vector<kvx::host::GiPrimitive> drawn = DrawnByHandle(*db, ZcDbHandle(0x40));
  ASSERT_EQ(drawn.size(), 1u);
  ExpectPoint(drawn[0].points[1], 13, 14);
}

// A real too small for a double (1e-400) reads as 0, as other readers read
// it, noted, in an entity's groups and in extended data alike.
TEST(WhatASaveKeeps, RealsTooSmallForADoubleReadAsZero) {
  DxfReadReport report;
  const std::string saved = SavedTwice(ReadFile(Fixture("underflow.dxf")), report);
  EXPECT_TRUE(Noted(report, "numbers too small for a double (1e-400) were read as 0"));
  std::unique_ptr<ZcDbDatabase> db = Open(saved, report);
  ASSERT_NE(db, nullptr);
  auto* line = OpenByHandle<ZcDbLine>(*db, 0x20);
  ASSERT_NE(line, nullptr);
  ZcGePoint3d start = line->startPoint(), end = line->endPoint();
  line->close();
  EXPECT_EQ(start.x, 0.0);
  EXPECT_EQ(start.y, 0.0);
  EXPECT_TRUE(std::signbit(start.y));
  EXPECT_EQ(end.y, 4e-320);  // a number below the normal ones that a double holds is kept
  const std::vector<FileRecord> entities = RecordsOf(saved, "ENTITIES");
  const FileRecord* written = RecordOfHandle(entities, "20");
  EXPECT_EQ(written->Value(1040), "0.0");
}

// A file may hold its sections in any order in which reading them as they
// stand gives the drawing their own order gives; any other is refused
// naming the section out of place (at its name's line) and one before it
// that it must come before. Here the tables define what the blocks and the
// entities name, the classes the proxy among the entities, the header the
// code page of a text among the entities (not the scale of a dimension in a
// block: that is its style's); the objects may come anywhere, the blocks
// (the kept dimension's picture, the reference's block) before or after the
// entities.
TEST(WhatASaveKeeps, SectionsOpenInEveryOrderThatReadsAsTheirOwn) {
  const std::string original = ReadFile(Fixture("section-orders.dxf"));
  std::map<std::string, std::string> sections;  // each from its 0 SECTION to its ENDSEC, by name
  for (size_t at = original.find("  0\nSECTION\n"); at != std::string::npos;
       at = original.find("  0\nSECTION\n", at + 1)) {
    size_t name = original.find("\n", at + 12) + 1, end = original.find("ENDSEC\n", at) + 7;
    sections[original.substr(name, original.find('\n', name) - name)] = original.substr(at, end - at);
  }
  ASSERT_EQ(sections.size(), 6u);
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(original, report);
  ASSERT_NE(db, nullptr);
  const std::string standard = Save(*db);
  const std::set<std::pair<std::string, std::string>> before = {
      {"TABLES", "BLOCKS"}, {"TABLES", "ENTITIES"}, {"CLASSES", "ENTITIES"}, {"HEADER", "ENTITIES"}};
  const std::regex outOfPlace("line ([0-9]+): the section ([A-Z]+) is out of place: it must come before ([A-Z]+)");
  const std::vector<std::string> own = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};
  auto rank = [&](const std::string& section) { return std::find(own.begin(), own.end(), section) - own.begin(); };
  std::vector<std::string> order = {"BLOCKS", "CLASSES", "ENTITIES", "HEADER", "OBJECTS", "TABLES"}, wrong;
  do {
    std::string text, name;
    std::map<std::string, size_t> place;
    for (const std::string& section : order) {
      place[section] = place.size();
      text += sections[section];
      name += section.substr(0, 1);
    }
    text += "  0\nEOF\n";
    bool fits = true;
    for (const auto& [first, then] : before) fits = fits && place[first] < place[then];
    db = kvx::host::ReadDxf(text, report);
    std::smatch m;
    if (db != nullptr) {
      if (!fits) wrong.push_back(name + " opened");
      else if (Save(*db) != standard) wrong.push_back(name + " saved otherwise");
    } else if (fits || !std::regex_match(report.error, m, outOfPlace)) {
      wrong.push_back(name + ": " + report.error);
    } else if (rank(m[2]) > rank(m[3]) || place[m[3].str()] > place[m[2].str()] ||
               std::stoul(m[1].str()) != LineOf(text, text.find("\n" + m[2].str() + "\n"))) {
      wrong.push_back(name + ": " + report.error);
    }
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(wrong, std::vector<std::string>());
}

// A reference to a dimension's picture that the file lacks is left out,
// noted, as other programs show nothing for it; the drawing opens.
TEST(WhatASaveKeeps, AReferenceToADimensionPictureTheFileLacksIsLeftOut) {
  const std::string text = Lines(InEntities("0|LINE|5|20|10|0|20|0|11|1|21|1|0|INSERT|5|21|2|*D7|10|0|20|0"));
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = Open(text, report);
  ASSERT_NE(db, nullptr);
  EXPECT_TRUE(Noted(report, "block references to dimension pictures the file does not define are left out"));
  std::vector<ZcDbEntity*> model = EntitiesOf(*db, "*Model_Space");
  model.erase(std::remove(model.begin(), model.end(), nullptr), model.end());  // left out: erased
  ASSERT_EQ(model.size(), 1u);
  EXPECT_TRUE(ZcDbLine::cast(model[0]));
  Close(model);
  const std::string saved = SavedTwice(text, report);
  EXPECT_EQ(KindsAndHandles(RecordsOf(saved, "ENTITIES")), std::vector<std::string>{"LINE 20"});
  EXPECT_EQ(saved.find("*D7"), std::string::npos);
}
