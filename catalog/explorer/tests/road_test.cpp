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

}  // namespace
