// The catalog road through the host program with the development
// configuration and the real modules, as the main job runs it
// (scripts/demo/catalog.scr, then scripts/demo/catalog-edit.scr on the saved
// drawing): the menu's explorer, the object properties, the jig, save; open,
// double-click, the properties again, the object replaced in place, save.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "data/testing.h"
#include "host/files/dxffile.h"
#include "host/graphics/girecorder.h"
#include "host/host.h"
#include "named_layers.h"
#include "placed_objects.h"
#include "test_root.h"
#include "win/product.h"

namespace {

using kvx::test::PlacedObject;
using kvx::test::ReadPlacedObjects;
using kvx::test::TestRoot;

size_t Count(const std::string& text, const std::string& what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The section of an I-beam of that flange width and height, its bottom
// middle at (x, 0).
void ExpectSection(const PlacedObject& placed, double x, double width, double height) {
  EXPECT_NEAR(placed.outline.minPoint().x, x - width / 2, 1e-6);
  EXPECT_NEAR(placed.outline.maxPoint().x, x + width / 2, 1e-6);
  EXPECT_NEAR(placed.outline.minPoint().y, 0, 1e-6);
  EXPECT_NEAR(placed.outline.maxPoint().y, height, 1e-6);
}

// A placed object where another stood: the extents of its reference, all its
// entities taken, equal to the other's.
void ExpectSameExtents(const PlacedObject& after, const PlacedObject& before) {
  const ZcGePoint3d a = after.extents.minPoint(), b = before.extents.minPoint();
  const ZcGePoint3d c = after.extents.maxPoint(), d = before.extents.maxPoint();
  EXPECT_NEAR(a.x, b.x, 1e-6);
  EXPECT_NEAR(a.y, b.y, 1e-6);
  EXPECT_NEAR(c.x, d.x, 1e-6);
  EXPECT_NEAR(c.y, d.y, 1e-6);
}

// The placed object whose reference stands at (x, y).
PlacedObject At(const std::vector<PlacedObject>& placed, double x, double y) {
  for (const auto& p : placed)
    if (p.position.isEqualTo(ZcGePoint3d(x, y, 0))) return p;
  ADD_FAILURE() << "nothing placed at " << x << "," << y;
  return PlacedObject();
}

// Runs the lines as a script of their own, on the drawing `open` when one
// is named, saving `save`.
int RunLines(const TestRoot& root, const std::string& lines, const std::string& open, const std::string& save,
             std::string* output) {
  const std::string path = root.Path() + "/lines.scr";
  TestRoot::WriteFile(path, lines);
  return kvx::test::RunHostScript(root, path, (open.empty() ? "" : "--open " + open + " ") + "--save " + save,
                                  output);
}

// The demo script of that name.
int RunHost(const TestRoot& root, const std::string& script, const std::string& options, std::string* output) {
  return kvx::test::RunHostScript(root, KVX_SOURCE_DIR "/scripts/demo/" + script, options, output);
}

TEST(CatalogRoad, AnObjectIsChosenPlacedSavedOpenedEditedAndReplacedInPlace) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const std::string arm = root.Path() + "/Data/arm.db";
  const auto size = [&](const char* name) {
    return std::stod(kvx::testing::Rows(arm, std::string("select s0 from a192 where a0 = 200 and a1 = '") + name + "'"));
  };
  std::string output;
  const std::string first = root.Path() + "/first.dxf", second = root.Path() + "/second.dxf";
  ASSERT_EQ(RunHost(root, "catalog.scr", "--save " + first + " --svg " + root.Path() + "/first.svg", &output), 0)
      << output;
  // The properties showed the front view of №20 (outline and flange edges) at 1 : 2.5.
  EXPECT_NE(output.find("#27005 button \"1 : 2.5\""), std::string::npos) << output;
  EXPECT_EQ(Count(TestRoot::ReadFile(root.Path() + "/first-27101-27102-1.svg"), "<polyline"), 3u);

  // The section of I-beam №20 (h 200, b 100) at 1 : 2.5, its bottom middle on
  // the point given, on its own layer, its overall width below it as it is;
  // the extended data names object, size, view and scale.
  auto placed = ReadPlacedObjects(first);
  ASSERT_EQ(placed.size(), 1u) << output;
  EXPECT_EQ(placed[0].layer, "Металлоконструкции");
  EXPECT_EQ(placed[0].position, ZcGePoint3d(420, 0, 0));
  ASSERT_GE(placed[0].xdata.size(), 5u);
  EXPECT_EQ(std::vector<double>(placed[0].xdata.begin(), placed[0].xdata.begin() + 5),
            (std::vector<double>{221001, 200, size("№20"), 5, 0.4}));
  ExpectSection(placed[0], 420, 100 * 0.4, 200 * 0.4);
  EXPECT_EQ(placed[0].dimensionTexts, std::vector<std::string>{"100"});
  EXPECT_EQ(placed[0].ownTexts, std::vector<std::string>{"100"});

  ASSERT_EQ(RunHost(root, "catalog-edit.scr",
                    "--open " + first + " --save " + second + " --svg " + root.Path() + "/second.svg", &output),
            0)
      << output;
  // The properties opened on the object as the drawing holds it: its outline
  // and the nine points of its frame.
  const std::string edit = TestRoot::ReadFile(root.Path() + "/second-27101-27102-1.svg");
  EXPECT_EQ(Count(edit, "<polyline"), 1u);
  EXPECT_EQ(Count(edit, "<rect"), 1u + 9);
  EXPECT_NE(output.find("#27093 list \"№20\""), std::string::npos) << output;
  // №30 (h 300, b 135) where №20 stood, the old reference gone.
  auto edited = ReadPlacedObjects(second);
  ASSERT_EQ(edited.size(), 1u) << output;
  EXPECT_EQ(edited[0].layer, "Металлоконструкции");
  EXPECT_EQ(edited[0].position, ZcGePoint3d(420, 0, 0));
  ASSERT_GE(edited[0].xdata.size(), 5u);
  EXPECT_EQ(std::vector<double>(edited[0].xdata.begin(), edited[0].xdata.begin() + 5),
            (std::vector<double>{221001, 200, size("№30"), 5, 0.4}));
  ExpectSection(edited[0], 420, 135 * 0.4, 300 * 0.4);
  EXPECT_EQ(edited[0].dimensionTexts, std::vector<std::string>{"135"});
  EXPECT_EQ(edited[0].ownTexts, std::vector<std::string>{"135"});
}

// A section stands on the middle of its bottom, a beam's front view turned
// by its direction point on the start of its lower edge: an edit that changes
// nothing leaves both where they stood; a new scale scales the section about
// its insertion point, a new length lengthens the beam from it.
TEST(CatalogRoad, AnEditKeepsTheInsertionPointAsThePointOfTheObjectItWas) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  std::string output;
  const std::string first = root.Path() + "/first.dxf", second = root.Path() + "/second.dxf",
                    third = root.Path() + "/third.dxf";
  ASSERT_EQ(RunLines(root,
                     "kxCom\nobj200\ndlg select 27093 \"№20\"\ndlg click 27071\ndlg ok\n420,0\n"
                     "kxCom\nobj200\ndlg select 27093 \"№20\"\ndlg click 27094 \"Длина L, мм\"\n"
                     "dlg set 27136 \"1200\"\ndlg key 27136 return\ndlg ok\n0,300\n0,400\n",
                     "", first, &output),
            0)
      << output;
  auto placed = ReadPlacedObjects(first);
  ASSERT_EQ(placed.size(), 2u) << output;
  const PlacedObject section = At(placed, 420, 0), beam = At(placed, 0, 300);
  ASSERT_GE(section.xdata.size(), 5u);
  const double s = section.xdata[4];
  ExpectSection(section, 420, 100 * s, 200 * s);
  // 1200 long (not the catalog's 6000), turned a quarter up from its start.
  EXPECT_NEAR(beam.extents.minPoint().x, -200 * s, 1e-6);
  EXPECT_NEAR(beam.extents.maxPoint().x, 0, 1e-6);
  EXPECT_NEAR(beam.extents.minPoint().y, 300, 1e-6);
  EXPECT_NEAR(beam.extents.maxPoint().y, 300 + 1200 * s, 1e-6);

  ASSERT_EQ(RunLines(root, "dblclick 420,0\ndlg ok\ndblclick 0,300\ndlg ok\n", first, second, &output), 0) << output;
  auto edited = ReadPlacedObjects(second);
  ASSERT_EQ(edited.size(), 2u) << output;
  ExpectSameExtents(At(edited, 420, 0), section);
  ExpectSameExtents(At(edited, 0, 300), beam);
  EXPECT_EQ(At(edited, 420, 0).xdata, section.xdata);
  EXPECT_EQ(At(edited, 0, 300).xdata, beam.xdata);

  // The section at 1 : 5 about its bottom middle; the beam 2000 long.
  ASSERT_EQ(RunLines(root,
                     "dblclick 420,0\ndlg click 27005\ndlg select 27028 \"5\"\ndlg ok\ndlg ok\n"
                     "dblclick 0,300\ndlg click 27094 \"Длина L, мм\"\ndlg set 27136 \"2000\"\n"
                     "dlg key 27136 return\ndlg ok\n",
                     second, third, &output),
            0)
      << output;
  auto changed = ReadPlacedObjects(third);
  ASSERT_EQ(changed.size(), 2u) << output;
  ExpectSection(At(changed, 420, 0), 420, 100 * 0.2, 200 * 0.2);
  const PlacedObject longer = At(changed, 0, 300);
  EXPECT_NEAR(longer.extents.minPoint().x, -200 * s, 1e-6);
  EXPECT_NEAR(longer.extents.minPoint().y, 300, 1e-6);
  EXPECT_NEAR(longer.extents.maxPoint().y, 300 + 2000 * s, 1e-6);
}

// A scale that would take the I-beam past the number range is refused where
// it is typed; the object is placed at the scale it had, and the drawing
// saves and opens again.
TEST(CatalogRoad, AScaleThatTakesTheObjectPastTheNumberRangeIsRefusedWhereTyped) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  std::string output;
  const std::string first = root.Path() + "/first.dxf";
  ASSERT_EQ(RunLines(root,
                     "kxCom\nobj200\ndlg click 27005\ndlg select 27028 \"1\"\ndlg set 27026 \"1e306\"\ndlg ok\n"
                     "dlg cancel\ndlg ok\n420,0\n520,0\n",
                     "", first, &output),
            0)
      << output;
  // A side past the bounds of the scale's terms, before the ratio is looked at.
  EXPECT_NE(output.find("Введите число от 1 до 1000000."), std::string::npos) << output;
  const auto placed = ReadPlacedObjects(first);
  ASSERT_EQ(placed.size(), 1u) << output;
  ASSERT_GE(placed[0].xdata.size(), 5u);
  EXPECT_GT(placed[0].xdata[4], 0.0);
  EXPECT_LT(placed[0].xdata[4], 1e3);  // the scale the properties had
}

// An offset past the number range in the catalog (a row of a copy of the
// objects base): the object is not placed, and the message names it.
TEST(CatalogRoad, AnInfiniteOffsetInTheCatalogIsRefusedNamingTheObject) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  kvx::testing::RunScript(root.Path() + "/Data/arm.db",
                          "UPDATE a1916 SET sp1 = 1e999 WHERE ki0 = 1 AND sp01 IN "
                          "(SELECT o0 FROM a5720 WHERE s0 IN (SELECT s0 FROM a192 WHERE a0 = 200))");
  std::string output;
  const std::string first = root.Path() + "/first.dxf";
  RunLines(root, "kxCom\nobj200\ndlg ok\n420,0\n", "", first, &output);
  EXPECT_NE(output.find("\nОбъект 200 «"), std::string::npos) << output;
  EXPECT_NE(output.find(": её смещение от точки вставки в этом масштабе не является конечным числом; объект не "
                        "построен."),
            std::string::npos)
      << output;
  EXPECT_TRUE(ReadPlacedObjects(first).empty()) << output;
}

// Gives the one block reference of the drawing that frame, as another
// program would mirror, scale or turn it.
void SetReferenceFrame(const std::string& from, const std::string& to, const ZcGeScale3d& scale, double rotation,
                       const ZcGeVector3d& normal) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(from.c_str(), report);
  ASSERT_NE(db, nullptr) << report.error;
  ZcDbBlockTableRecord* modelSpace = nullptr;
  ASSERT_EQ(zcdbOpenObject(modelSpace, db->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  int changed = 0;
  for (ZcDbEntity* entity : modelSpace->entities()) {
    ZcDbBlockReference* reference = nullptr;
    if (ZcDbBlockReference::cast(entity) == nullptr ||
        zcdbOpenObject(reference, entity->objectId(), ZcDb::kForWrite) != Zcad::eOk)
      continue;
    EXPECT_EQ(reference->setScaleFactors(scale), Zcad::eOk);
    EXPECT_EQ(reference->setRotation(rotation), Zcad::eOk);
    EXPECT_EQ(reference->setNormal(normal), Zcad::eOk);
    reference->close();
    ++changed;
  }
  modelSpace->close();
  ASSERT_EQ(changed, 1);
  ASSERT_EQ(kvx::host::WriteDxfFile(db.get(), to.c_str()), Zcad::eOk);
}

// A point on a line that the drawing's block reference draws, where a
// double-click finds it.
ZcGePoint3d PointOnReference(const std::string& path) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  EXPECT_NE(db, nullptr) << report.error;
  if (db == nullptr) return ZcGePoint3d();
  kvx::host::GiRecorder recorder;
  recorder.drawBlock(db.get());
  for (const kvx::host::GiPrimitive& drawn : recorder.primitives())
    for (size_t i = 1; drawn.kind == kvx::host::GiPrimitiveKind::kPolyline && i < drawn.points.size(); ++i)
      if (drawn.points[i].distanceTo(drawn.points[i - 1]) > 1.0)
        return drawn.points[i - 1] + (drawn.points[i] - drawn.points[i - 1]) / 2;
  ADD_FAILURE() << "no line drawn in " << path;
  return ZcGePoint3d();
}

// Placed objects whose references are then mirrored, scaled or turned over
// in the drawing: a channel section at 1 : 2 (through the object
// properties) and a title block hanging from its lower-right corner
// (through the sheet format dialog), neither symmetric. An edit that changes
// nothing leaves every entity where it was; a new scale of the object
// multiplies the reference's own, about the insertion point.
TEST(CatalogRoad, AnEditKeepsTheMirrorAndTheScaleOfThePlacedReference) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const struct {
    const char* name;
    const char* place;
    ZcGePoint3d at;
  } objects[] = {
      {"channel",
       "kxCom\nobj201\ndlg click 27005\ndlg select 27028 \"2\"\ndlg ok\ndlg select 27093 \"16У\"\n"
       "dlg click 27071\ndlg ok\n300,200\n\n",
       ZcGePoint3d(300, 200, 0)},
      {"title block", "kxCom\nkxTitleBlockNext\ndlg ok\n1000,0\n\n", ZcGePoint3d(1000, 0, 0)},
  };
  const struct {
    const char* name;
    ZcGeScale3d scale;
    double rotation;
    ZcGeVector3d normal;
  } frames[] = {
      {"mirrored in x", ZcGeScale3d(-1, 1, 1), 0, ZcGeVector3d(0, 0, 1)},
      {"mirrored in y and turned", ZcGeScale3d(1, -1, 1), M_PI / 6, ZcGeVector3d(0, 0, 1)},
      {"twice as large", ZcGeScale3d(2, 2, 2), 0, ZcGeVector3d(0, 0, 1)},
      {"seen from below", ZcGeScale3d(1, 1, 1), 0, ZcGeVector3d(0, 0, -1)},
  };
  std::string output;
  const auto one = [&](const std::string& path) {
    auto placed = ReadPlacedObjects(path);
    EXPECT_EQ(placed.size(), 1u) << output;
    return placed.empty() ? PlacedObject() : placed[0];
  };
  const std::string before = root.Path() + "/before.dxf", after = root.Path() + "/after.dxf";
  for (const auto& o : objects) {
    SCOPED_TRACE(o.name);
    const std::string placed = root.Path() + "/placed.dxf";
    ASSERT_EQ(RunLines(root, o.place, "", placed, &output), 0) << output;
    ASSERT_EQ(one(placed).position, o.at);
    for (const auto& f : frames) {
      SCOPED_TRACE(f.name);
      SetReferenceFrame(placed, before, f.scale, f.rotation, f.normal);
      const PlacedObject changed = one(before);
      const ZcGePoint3d on = PointOnReference(before);
      ASSERT_EQ(RunLines(root, kvx::Format("dblclick %.9g,%.9g\ndlg ok\n", on.x, on.y), before, after, &output), 0)
          << output;
      const PlacedObject edited = one(after);
      EXPECT_EQ(edited.position, changed.position);
      ExpectSameExtents(edited, changed);
      EXPECT_EQ(edited.xdata, changed.xdata);
    }
  }

  // The title block at 1 : 1, mirrored in x, then at 1 : 5: a fifth of its
  // size, still mirrored about its insertion point.
  SetReferenceFrame(root.Path() + "/placed.dxf", before, ZcGeScale3d(-1, 1, 1), 0, ZcGeVector3d(0, 0, 1));
  const PlacedObject mirrored = one(before);
  // Hanging from its lower-right corner, mirrored it stands right of it.
  ASSERT_NEAR(mirrored.extents.minPoint().x, 1000, 1e-6);
  const ZcGePoint3d on = PointOnReference(before);
  ASSERT_EQ(RunLines(root,
                     kvx::Format("dblclick %.9g,%.9g\ndlg click 27040\ndlg select 27028 \"5\"\ndlg ok\ndlg ok\n", on.x,
                                 on.y),
                     before, after, &output),
            0)
      << output;
  const PlacedObject smaller = one(after);
  const ZcGePoint3d low = mirrored.extents.minPoint(), high = mirrored.extents.maxPoint();
  EXPECT_NEAR(smaller.extents.minPoint().x, 1000, 1e-6);
  EXPECT_NEAR(smaller.extents.maxPoint().x, 1000 + (high.x - 1000) / 5, 1e-6);
  EXPECT_NEAR(smaller.extents.minPoint().y, low.y / 5, 1e-6);
  EXPECT_NEAR(smaller.extents.maxPoint().y, high.y / 5, 1e-6);
}

// The texts that the entities of that class in a drawing's model space
// draw, by their text.
std::map<std::string, kvx::host::GiPrimitive> DrawnTexts(const std::string& path, const std::string& className) {
  std::map<std::string, kvx::host::GiPrimitive> texts;
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  EXPECT_NE(db, nullptr) << report.error;
  if (db == nullptr) return texts;
  kvx::host::GiRecorder recorder;
  recorder.drawBlock(db.get());
  for (const kvx::host::GiPrimitive& drawn : recorder.primitives())
    if (drawn.kind == kvx::host::GiPrimitiveKind::kText && drawn.className == className) texts[drawn.text] = drawn;
  return texts;
}

// Two multi-line texts, one turned by 45° and anchored at its middle, stored
// into the user base and placed again: every line is drawn where it was
// (moved with the object), at its height and in its direction.
TEST(CatalogRoad, MultiLineTextsStoredInTheUserBaseComeBackLineByLine) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const std::string drawing = root.Path() + "/texts.dxf", placed = root.Path() + "/placed.dxf";
  {
    ZcDbDatabase db;
    ZcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    auto* first = new ZcDbMText;
    first->setContents("Строка 1\\PСтрока 2");
    first->setTextHeight(2.5);
    first->setLocation(ZcGePoint3d(0, 40, 0));
    auto* turned = new ZcDbMText;
    turned->setContents("Узел Г\\Pлист 2");
    turned->setTextHeight(4);
    turned->setRotation(M_PI / 4);
    turned->setAttachment(ZcDbMText::kMiddleCenter);
    turned->setLocation(ZcGePoint3d(60, 20, 0));
    // The frame of the stored object: its lower-left corner (-20, -20) is
    // the insertion point.
    for (ZcDbEntity* entity : std::initializer_list<ZcDbEntity*>{
             first, turned, new ZcDbLine(ZcGePoint3d(-20, -20, 0), ZcGePoint3d(120, -20, 0)),
             new ZcDbLine(ZcGePoint3d(-20, -20, 0), ZcGePoint3d(-20, 100, 0))}) {
      ZcDbObjectId id;
      ASSERT_EQ(space->appendZcDbEntity(id, entity), Zcad::eOk);
      entity->close();
    }
    space->close();
    ASSERT_EQ(kvx::host::WriteDxfFile(&db, drawing.c_str()), Zcad::eOk);
  }
  std::string output;
  ASSERT_EQ(RunLines(root,
                     "kxCom\nkxExplorer\ndlg click 27000 \"Типовые решения\"\ndlg select 27131 \"Мои объекты\"\n"
                     "dlg click 27084\nW\n-30,-30\n150,120\n\ndlg set 23008 \"Узел Г\"\ndlg click 23010\ndlg ok\n"
                     "kxCom\nkxExplorer\ndlg click 27000 \"Типовые решения\"\n"
                     "dlg select 27131 \"Мои объекты/Узел Г\"\ndlg ok\ndlg ok\n300,0\n\n",
                     drawing, placed, &output),
            0)
      << output;
  const auto objects = ReadPlacedObjects(placed);
  ASSERT_EQ(objects.size(), 1u) << output;
  ASSERT_EQ(objects[0].position, ZcGePoint3d(300, 0, 0));
  // The object's scale, from the frame's lower line: 140 long as drawn.
  const double s = (objects[0].extents.maxPoint().x - 300) / 140;
  ASSERT_GT(s, 0);

  const auto before = DrawnTexts(drawing, "ZcDbMText"), after = DrawnTexts(placed, "ZcDbBlockReference");
  ASSERT_EQ(before.size(), 4u);
  std::vector<std::string> lines;
  for (const auto& [text, drawn] : after) lines.push_back(text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Строка 1", "Строка 2", "Узел Г", "лист 2"})) << output;
  for (const auto& [text, was] : before) {
    SCOPED_TRACE(text);
    auto found = after.find(text);
    if (found == after.end()) continue;
    const kvx::host::GiPrimitive& now = found->second;
    ASSERT_EQ(now.points.size(), 1u);
    EXPECT_NEAR(now.points[0].x, 300 + s * (was.points[0].x + 20), 1e-6);
    EXPECT_NEAR(now.points[0].y, s * (was.points[0].y + 20), 1e-6);
    EXPECT_NEAR(now.height, s * was.height, 1e-9);
    EXPECT_EQ(now.widthFactor, was.widthFactor);
    EXPECT_NEAR(now.direction.x, was.direction.x, 1e-9);
    EXPECT_NEAR(now.direction.y, was.direction.y, 1e-9);
  }
}

// I-beam №24 at 1 : 5 with its four overall dimensions and both centre lines:
// an edit that changes nothing keeps them all, and the object where it stood.
TEST(CatalogRoad, AnEditKeepsTheDimensionsAndCentreLinesTheObjectWasPlacedWith) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  std::string output;
  const std::string first = root.Path() + "/first.dxf", second = root.Path() + "/second.dxf";
  ASSERT_EQ(RunLines(root,
                     "kxCom\nobj200\ndlg click 27005\ndlg select 27028 \"5\"\ndlg ok\n"
                     "dlg select 27093 \"№24\"\ndlg click 27071\n"
                     "dlg click 27006\ndlg check 27150\ndlg check 27151\ndlg check 27152\ndlg check 27153\ndlg ok\n"
                     "dlg click 27012\ndlg click 27013\ndlg ok\n600,0\n",
                     "", first, &output),
            0)
      << output;
  ASSERT_EQ(RunLines(root, "dblclick 600,0\ndlg ok\n", first, second, &output), 0) << output;
  const auto before = ReadPlacedObjects(first), after = ReadPlacedObjects(second);
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(after.size(), 1u);
  for (const PlacedObject& placed : {before[0], after[0]}) {
    EXPECT_EQ(placed.dimensions, 4);
    EXPECT_EQ(placed.centreLines, 2);
    EXPECT_EQ(placed.polylines, 1);
    EXPECT_EQ(placed.position, ZcGePoint3d(600, 0, 0));
  }
  ExpectSameExtents(after[0], before[0]);
  EXPECT_EQ(after[0].xdata, before[0].xdata);
}

// Rows of the catalog that make a view unusable, each in a root of its own:
// a view whose items name no point draws nothing and is not placed, and the
// command line says so; a view without an insertion point, or whose scope
// points share an order key, asks for its point like any other.
TEST(CatalogRoad, AnUnusableViewSaysItWasNotBuiltOrStillAsksForItsPoint) {
  const std::string view =
      "(select o0 from a5720 where kg0 = 5 and s0 = (select s0 from a192 where a0 = 200 and a1 = '№10'))";
  const struct {
    std::string rows;
    bool placed;
  } cases[] = {
      {"delete from a2907 where r0 in (select it0 from a0920 where it01 = " + view + ")", false},
      {"update a1916 set ki0 = 1 where ki0 = 2 and sp01 = " + view, true},
      {"update a1916 set spx = 1 where sp01 = " + view, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    TestRoot root;
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
    kvx::testing::RunScript(root.Path() + "/Data/arm.db", c.rows);
    std::string output;
    const std::string saved = root.Path() + "/placed.dxf";
    const std::string lines = "kxCom\nobj200\ndlg select 27093 \"№10\"\ndlg click 27071\ndlg ok\n";
    ASSERT_EQ(RunLines(root, c.placed ? lines + "420,0\n" : lines, "", saved, &output), 0) << output;
    auto placed = ReadPlacedObjects(saved);
    if (!c.placed) {
      EXPECT_NE(output.find("Объект не построен: в геометрии объекта нет ни одного элемента чертежа."),
                std::string::npos)
          << output;
      EXPECT_TRUE(placed.empty());
      continue;
    }
    EXPECT_NE(output.find("Укажите точку установки объекта:420,0"), std::string::npos) << output;
    ASSERT_EQ(placed.size(), 1u) << output;
    EXPECT_EQ(placed[0].position, ZcGePoint3d(420, 0, 0));
  }
}

// A layer name the host cannot have is refused in the object properties, and
// the object goes on the layer named once it is corrected, not on "0".
TEST(CatalogRoad, ALayerNameTheHostCannotHaveIsRefusedAndTheCorrectedOneIsUsed) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  std::string output;
  const std::string saved = root.Path() + "/placed.dxf";
  ASSERT_EQ(RunLines(root,
                     "kxCom\nobj200\ndlg select 27093 \"№20\"\ndlg set 27097 \"x' OR '1'='1\"\ndlg ok\n"
                     "dlg set 27097 \"Балки 2-го этажа\"\ndlg ok\n420,0\n\n",
                     "", saved, &output),
            0)
      << output;
  EXPECT_NE(output.find("Недопустимое имя слоя \"x' OR '1'='1\""), std::string::npos) << output;
  auto placed = ReadPlacedObjects(saved);
  ASSERT_EQ(placed.size(), 1u) << output;
  EXPECT_EQ(placed[0].layer, "Балки 2-го этажа");
}

// The names of a drawing's layers, letter case kept.
std::multiset<std::string> LayerNames(const std::string& path) {
  std::multiset<std::string> names;
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  EXPECT_NE(db, nullptr) << report.error;
  ZcDbLayerTable* layers = nullptr;
  if (db == nullptr || db->getLayerTable(layers, ZcDb::kForRead) != Zcad::eOk) return names;
  for (ZcDbSymbolTableRecord* record : layers->records())
    if (!record->isErased()) names.insert(record->name());
  layers->close();
  return names;
}

// On a drawing whose layers bear the names other programs write, an object
// chosen onto each goes on the drawing's layer, as does a sheet format, and
// no layer is added; the saved drawing opens with each on its layer, and an
// edit by double-click that replaces the object keeps it there.
TEST(CatalogRoad, AnObjectGoesOnTheDrawingsLayerAsReadAndKeepsItThroughASaveAndAnEdit) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const std::string arm = root.Path() + "/Data/arm.db";
  const auto subtype = [&](int object, const char* name) {
    return std::stod(
        kvx::testing::Rows(arm, kvx::Format("select s0 from a192 where a0 = %d and a1 = '%s'", object, name)));
  };
  const auto& forms = kvx::host::testing::LayerNamesAsRead();
  const std::string drawing = root.Path() + "/layers.dxf", first = root.Path() + "/first.dxf",
                    second = root.Path() + "/second.dxf";
  TestRoot::WriteFile(drawing, kvx::host::testing::DrawingWithLayersAsRead());
  std::string place, edit;
  for (size_t i = 0; i < forms.size(); ++i) {
    // (The section: the front view is the beam's length, over its neighbours.)
    place += "kxCom\nobj200\ndlg select 27093 \"№20\"\ndlg click 27071\ndlg select 27097 \"" + forms[i].name +
             "\"\ndlg ok\n" +
             kvx::Format("%d,0\n\n", static_cast<int>(1000 * i));
    edit += kvx::Format("dblclick %d,0\n", static_cast<int>(1000 * i)) + "dlg select 27093 \"№30\"\ndlg ok\n";
  }
  place += "kxCom\nkxFormat\ndlg select 27057 \"Формат A3\"\ndlg select 27123 \"" + forms[0].name +
           "\"\ndlg ok\n0,-2000\n";
  edit += "dblclick 0,-2000\ndlg select 27035 \"A3×3\"\ndlg ok\n";
  std::string output;
  ASSERT_EQ(RunLines(root, place, drawing, first, &output), 0) << output;
  ASSERT_EQ(RunLines(root, edit, first, second, &output), 0) << output;
  EXPECT_EQ(output.find("Недопустимое имя слоя"), std::string::npos) << output;

  const std::multiset<std::string> layers = LayerNames(drawing);
  ASSERT_EQ(layers.size(), forms.size() + 1);
  for (const std::string& saved : {first, second}) {
    SCOPED_TRACE(saved);
    EXPECT_EQ(LayerNames(saved), layers);
    const bool edited = saved == second;
    const std::vector<PlacedObject> placed = ReadPlacedObjects(saved);
    ASSERT_EQ(placed.size(), forms.size() + 1);
    for (size_t i = 0; i < forms.size(); ++i) {
      SCOPED_TRACE(forms[i].what);
      const PlacedObject object = At(placed, 1000.0 * i, 0);
      EXPECT_EQ(object.layer, forms[i].name);
      ASSERT_GE(object.xdata.size(), 3u);
      EXPECT_EQ(object.xdata[2], subtype(200, edited ? "№30" : "№20"));
    }
    const PlacedObject frame = At(placed, 0, -2000);
    EXPECT_EQ(frame.layer, forms[0].name);
    ASSERT_GE(frame.xdata.size(), 3u);
    EXPECT_EQ(frame.xdata[2], subtype(135, edited ? "A3×3" : "A3"));
  }
}

// A layer of the drawing that is off or frozen, chosen, takes the object as
// any other: the user chose it.
TEST(CatalogRoad, AnObjectGoesOnALayerOfTheDrawingThatIsOffOrFrozen) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const std::string drawing = root.Path() + "/states.dxf", saved = root.Path() + "/placed.dxf";
  TestRoot::WriteFile(drawing, kvx::host::testing::DrawingWithLayers({{"Выключен", 0, -3}, {"Заморожен", 1, 4}}));
  std::string lines;
  int x = 0;
  for (const char* layer : {"Выключен", "Заморожен"}) {
    lines += std::string("kxCom\nobj200\ndlg select 27093 \"№20\"\ndlg click 27071\ndlg select 27097 \"") + layer +
             "\"\ndlg ok\n" + kvx::Format("%d,0\n\n", x);
    x += 1000;
  }
  std::string output;
  ASSERT_EQ(RunLines(root, lines, drawing, saved, &output), 0) << output;
  const std::vector<PlacedObject> placed = ReadPlacedObjects(saved);
  ASSERT_EQ(placed.size(), 2u) << output;
  EXPECT_EQ(At(placed, 0, 0).layer, "Выключен");
  EXPECT_EQ(At(placed, 1000, 0).layer, "Заморожен");
  EXPECT_EQ(LayerNames(saved), LayerNames(drawing));
}

// The I-beam's section with its bottom overall dimension, placed at 1 : 2.5,
// 1 : 20 and 2 : 1: drawn at its scale, the dimension reads the flange's own
// 100, not 40, 5 or 200, and says so to other programs too (its linear
// factor as its style's override); so it does after an edit that changes
// nothing and after one that changes the scale.
TEST(CatalogRoad, OverallDimensionsReadTheObjectsOwnSizeAtEveryScale) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const struct {
    const char* scale;  // chosen in the scale dialog
    double x;           // the insertion point (x, 0)
    double factor;
  } cases[] = {
      {"dlg select 27028 \"2.5\"", 0, 0.4},
      {"dlg select 27028 \"20\"", 300, 0.05},
      {"dlg select 27028 \"1\"\ndlg set 27026 \"2\"", 600, 2},
  };
  std::string lines, unchanged;
  for (const auto& c : cases) {
    lines += std::string("kxCom\nobj200\ndlg click 27005\n") + c.scale +
             "\ndlg ok\ndlg select 27093 \"№20\"\ndlg click 27071\ndlg click 27006\ndlg check 27153\ndlg ok\ndlg ok\n" +
             kvx::Format("%g,0\n\n", c.x);
    unchanged += kvx::Format("dblclick %g,0\ndlg ok\n", c.x);
  }
  std::string output;
  const std::string first = root.Path() + "/first.dxf", second = root.Path() + "/second.dxf",
                    third = root.Path() + "/third.dxf";
  ASSERT_EQ(RunLines(root, lines, "", first, &output), 0) << output;
  ASSERT_EQ(RunLines(root, unchanged, first, second, &output), 0) << output;
  for (const std::string& drawing : {first, second}) {
    SCOPED_TRACE(drawing);
    const auto placed = ReadPlacedObjects(drawing);
    ASSERT_EQ(placed.size(), std::size(cases)) << output;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.factor);
      const PlacedObject section = At(placed, c.x, 0);
      ExpectSection(section, c.x, 100 * c.factor, 200 * c.factor);
      EXPECT_EQ(section.dimensionTexts, std::vector<std::string>{"100"});
      // The text itself, which programs that measure the drawn length
      // again show instead of applying the factor.
      EXPECT_EQ(section.ownTexts, std::vector<std::string>{"100"});
    }
  }
  // The override other programs read: DIMLFAC (144) of the section at 1 : 2.5.
  EXPECT_NE(TestRoot::ReadFile(first).find("\n1070\n144\n1040\n2.5\n"), std::string::npos);

  // The first section at 1 : 5 instead.
  ASSERT_EQ(RunLines(root, "dblclick 0,0\ndlg click 27005\ndlg select 27028 \"5\"\ndlg ok\ndlg ok\n", second, third,
                     &output),
            0)
      << output;
  const PlacedObject smaller = At(ReadPlacedObjects(third), 0, 0);
  ExpectSection(smaller, 0, 100 * 0.2, 200 * 0.2);
  EXPECT_EQ(smaller.dimensionTexts, std::vector<std::string>{"100"});
  EXPECT_EQ(smaller.ownTexts, std::vector<std::string>{"100"});
}

// A frame and a parts list placed on layers typed into the sheet format
// dialog, and a new frame whose multiple is chosen after its layer was typed:
// a change of the multiple or of the number of rows keeps the layer the
// dialog shows, as an unchanged OK does.
TEST(CatalogRoad, TheSheetFormatDialogKeepsTheTypedLayerWhenTheSubtypeChanges) {
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  const std::string arm = root.Path() + "/Data/arm.db";
  const auto subtype = [&](int object, const char* name) {
    return std::stod(
        kvx::testing::Rows(arm, kvx::Format("select s0 from a192 where a0 = %d and a1 = '%s'", object, name)));
  };
  std::string output;
  const std::string first = root.Path() + "/first.dxf", second = root.Path() + "/second.dxf";
  ASSERT_EQ(RunLines(root,
                     "kxCom\nkxFormat\ndlg select 27057 \"Формат A3\"\ndlg set 27123 \"Рамки\"\ndlg ok\n0,0\n"
                     "kxCom\nkxSpecification\ndlg set 27123 \"Спец\"\ndlg ok\n1000,0\n"
                     "kxCom\nkxFormat\ndlg select 27057 \"Формат A4\"\ndlg set 27123 \"Листы\"\n"
                     "dlg select 27035 \"A4×3\"\ndlg ok\n0,-1000\n",
                     "", first, &output),
            0)
      << output;
  ASSERT_EQ(RunLines(root,
                     "dblclick 0,0\ndlg select 27035 \"A3×3\"\ndlg ok\n"
                     "dblclick 1000,0\ndlg select 27035 \"20 строк\"\ndlg ok\n",
                     first, second, &output),
            0)
      << output;
  const struct {
    const std::string& drawing;
    double x, y;
    const char* layer;
    double subtype;
  } expected[] = {
      {first, 0, 0, "Рамки", subtype(135, "A3")},
      {first, 1000, 0, "Спец", subtype(151, "10 строк")},
      {first, 0, -1000, "Листы", subtype(134, "A4×3")},
      {second, 0, 0, "Рамки", subtype(135, "A3×3")},
      {second, 1000, 0, "Спец", subtype(151, "20 строк")},
      {second, 0, -1000, "Листы", subtype(134, "A4×3")},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.drawing + kvx::Format(" %g,%g", e.x, e.y));
    const PlacedObject placed = At(ReadPlacedObjects(e.drawing), e.x, e.y);
    EXPECT_EQ(placed.layer, e.layer);
    ASSERT_GE(placed.xdata.size(), 3u);
    EXPECT_EQ(placed.xdata[2], e.subtype);
  }
}

// The entities of the drawing's block definitions by linetype, and the
// dashes of the linetype "DASHED" when the drawing defines it.
struct LinetypeUse {
  std::map<std::string, int> entities;
  std::vector<double> dashes;
  bool defined = false;
};

LinetypeUse LinetypesOf(const std::string& path) {
  LinetypeUse use;
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  EXPECT_NE(db, nullptr) << report.error;
  if (db == nullptr) return use;
  ZcDbLinetypeTable* linetypes = nullptr;
  EXPECT_EQ(db->getLinetypeTable(linetypes, ZcDb::kForRead), Zcad::eOk);
  ZcDbLinetypeTableRecord* dashed = nullptr;
  if (linetypes->getAt("DASHED", dashed, ZcDb::kForRead) == Zcad::eOk) {
    use.defined = true;
    for (int i = 0; i < dashed->numDashes(); ++i) use.dashes.push_back(dashed->dashLengthAt(i));
    dashed->close();
  }
  linetypes->close();
  ZcDbBlockTable* blocks = nullptr;
  EXPECT_EQ(db->getBlockTable(blocks, ZcDb::kForRead), Zcad::eOk);
  for (ZcDbSymbolTableRecord* record : blocks->records())
    if (auto* block = ZcDbBlockTableRecord::cast(record); block != nullptr && !block->isLayout())
      for (ZcDbEntity* entity : block->entities()) ++use.entities[entity->linetype().str()];
  blocks->close();
  return use;
}

// The top view of an I-beam draws the web's two edges hidden, as DASHED, and
// its horizontal centre line as CENTER: placed into a drawing without those
// linetypes, the object brings their definitions from the product's
// template, found in the product folder or as the profile's template of new
// drawings, and the lines carry them.
TEST(CatalogRoad, APlacedObjectBringsALinetypeTheDrawingLacksFromTheTemplate) {
  const std::string dwt = KVX_BUILD_DIR "/data/kvxspds.dwt";
  for (const bool profiles : {false, true}) {
    SCOPED_TRACE(profiles ? "the profile's template" : "the product folder's template");
    TestRoot root;
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
    std::string output, open;
    if (profiles) {
      // A drawing made without a template, opened while the profile names one.
      open = root.Path() + "/plain.dxf";
      ASSERT_EQ(RunLines(root, "", "", open, &output), 0) << output;
      ASSERT_FALSE(LinetypesOf(open).defined);
      ASSERT_EQ(std::system((KVX_BUILD_DIR "/bin/kvx-reg 'Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default\\Config' "
                             "QnewTemplate sz '" + dwt + "' >/dev/null")
                                .c_str()),
                0);
    } else {
      const std::string product = root.Path() + "/product";
      // The rest of what a product holds, for the staging to take it.
      for (const std::string& file : kvx::ProductFiles()) {
        std::filesystem::create_directories(std::filesystem::path(product + "/" + file).parent_path());
        std::ofstream(product + "/" + file) << "";
      }
      std::filesystem::copy_file(dwt, product + "/DrawSpace/Template/kvxspds.dwt",
                                 std::filesystem::copy_options::overwrite_existing);
      ASSERT_EQ(std::system((std::string(KVX_HOST_PROGRAM) + " --root " + root.Path() + " --stage-install " + product +
                             " >/dev/null")
                                .c_str()),
                0);
    }
    const std::string saved = root.Path() + "/placed.dxf";
    ASSERT_EQ(RunLines(root, "kxCom\nobj200\ndlg select 27093 \"№20\"\ndlg click 27069\ndlg click 27012\ndlg ok\n0,0\n\n",
                       open, saved, &output),
              0)
        << output;
    ASSERT_EQ(ReadPlacedObjects(saved).size(), 1u) << output;
    LinetypeUse use = LinetypesOf(saved);
    EXPECT_TRUE(use.defined);
    EXPECT_EQ(use.dashes, (std::vector<double>{12.7, -6.35}));
    EXPECT_EQ(use.entities["DASHED"], 2);
    EXPECT_EQ(use.entities["CENTER"], 1);
  }
}

}  // namespace
