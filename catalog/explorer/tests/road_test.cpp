// The catalog road through the host program with the development
// configuration and the real modules, as the main job runs it
// (scripts/demo/catalog.scr, then scripts/demo/catalog-edit.scr on the saved
// drawing): the menu's explorer, the object properties, the jig, save; open,
// double-click, the properties again, the object replaced in place, save.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "data/testing.h"
#include "host/files/dxffile.h"
#include "host/host.h"
#include "placed_objects.h"
#include "test_root.h"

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
  EXPECT_NEAR(placed.extents.minPoint().x, x - width / 2, 1e-6);
  EXPECT_NEAR(placed.extents.maxPoint().x, x + width / 2, 1e-6);
  EXPECT_NEAR(placed.extents.minPoint().y, 0, 1e-6);
  EXPECT_NEAR(placed.extents.maxPoint().y, height, 1e-6);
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
  // the point given, on its own layer; the extended data names object, size,
  // view and scale.
  auto placed = ReadPlacedObjects(first);
  ASSERT_EQ(placed.size(), 1u) << output;
  EXPECT_EQ(placed[0].layer, "Металлоконструкции");
  EXPECT_EQ(placed[0].position, ZcGePoint3d(420, 0, 0));
  ASSERT_GE(placed[0].xdata.size(), 5u);
  EXPECT_EQ(std::vector<double>(placed[0].xdata.begin(), placed[0].xdata.begin() + 5),
            (std::vector<double>{221001, 200, size("№20"), 5, 0.4}));
  ExpectSection(placed[0], 420, 100 * 0.4, 200 * 0.4);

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

}  // namespace
