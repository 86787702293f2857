// A store that fails inside a command fails it, though the command goes on
// to place the object and regenerate (a command run inside it) after the
// store: the object properties' "Сохранить по умолчанию" on a root set up as
// the main job sets up its own, whose objects base cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "data/testing.h"
#include "demo_root.h"
#include "store_faults.h"

namespace {

namespace fs = std::filesystem;

class FailedStoreRoad : public ::testing::Test {
 protected:
  // One product and one root for the road's runs: each run leaves the base
  // as it was, which the test checks.
  static void SetUpTestSuite() {
    s_dir = new kvx::testing::TempDir();
    s_product = s_dir->File("product");
    s_made = kvx::test::MakeDemoRoot(s_product, s_dir->File("demo-root"), &s_why);
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(s_made) << s_why; }

  static std::string Root() { return s_dir->File("demo-root"); }
  // The objects base the setup put into the root's documents.
  static std::string ObjectsBase() {
    for (const auto& entry : fs::recursive_directory_iterator(Root()))
      if (entry.path().filename() == "arm.db") return entry.path().string();
    return std::string();
  }

  static kvx::testing::TempDir* s_dir;
  static std::string s_product, s_why;
  static bool s_made;
};

kvx::testing::TempDir* FailedStoreRoad::s_dir = nullptr;
std::string FailedStoreRoad::s_product, FailedStoreRoad::s_why;
bool FailedStoreRoad::s_made = false;

// The road as a user runs it, under every way a store fails: the explorer's
// I-beam, its layer book's second layer taken as the object's default, the
// boxes that say it was not stored, the object placed. The run ends with
// status 1 naming the base, the object's row keeps its layer, and the
// drawing is saved elsewhere.
TEST_F(FailedStoreRoad, TheLayerBooksDefaultThatCannotBeStoredFailsTheCommandThatPlacesTheObject) {
  const std::string arm = ObjectsBase();
  ASSERT_FALSE(arm.empty());
  const std::string row = "SELECT r1 FROM a222 WHERE r0 = 200";
  const std::string layer = kvx::testing::Rows(arm, row);
  ASSERT_FALSE(layer.empty());
  // Up to the store, the base is there; the fault of a base taken away or
  // held comes between the two parts.
  const std::string open =
      "kxCom\n"
      "kxExplorer\n"
      "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\n"
      "dlg ok\n"
      "dlg click 27096\n"
      "dlg select 27110 1\n"
      "dlg check 27155\n";
  const std::string store =
      "dlg ok\n"
      "msg ok\n"
      "dlg ok\n"
      "0,0\n"
      "10,0\n";
  const std::string scratch = s_dir->File("scratch"), saved = scratch + "/o.dxf";
  fs::create_directories(scratch);
  const std::vector<kvx::test::StoreRoad> roads = {{"the layer book's default, then the object placed", open, store,
                                                    arm, true}};
  kvx::test::ExpectEveryStoreToFailItsRun(
      Root(), scratch, roads,
      [&](const kvx::test::StoreRoad&, const std::string& output) {
        // Told in the boxes, placed and regenerated after them, and failed
        // for by the command itself.
        // The base is named as the run named it: by its path, or by the
        // root's name for it that the setup wrote.
        const size_t failed = output.find("kalvex-host: ");
        const std::string line =
            failed == std::string::npos ? std::string() : output.substr(failed, output.find('\n', failed) - failed);
        return output.find("** Ошибка: Слой «Оформление» не сохранен") != std::string::npos &&
               output.find("Regenerating model.") != std::string::npos &&
               line.find(": Command KXCOM failed: a store was not made: ") != std::string::npos &&
               line.find("arm.db: ") != std::string::npos;
      },
      "", {"--save", saved}, s_product + "/bin/kalvex-host");
  EXPECT_EQ(kvx::testing::Rows(arm, row), layer);
}

}  // namespace
