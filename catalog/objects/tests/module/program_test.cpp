// The tests' catalog module through the host program: an object placed and
// copied, saved, the drawing opened again, the original edited by
// double-click and saved again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/host.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

// Runs the host program on a script in the root; its exit status.
int RunHost(const TestRoot& root, const std::string& script, const std::string& options, std::string* output) {
  std::string scriptPath = root.Path() + "/run.scr";
  TestRoot::WriteFile(scriptPath, script);
  std::string out = root.Path() + "/out.txt";
  std::string command = std::string(KVX_HOST_PROGRAM) + " --root " + root.Path() + " --script " + scriptPath + " " +
                        options + " >" + out + " 2>&1";
  int status = std::system(command.c_str());
  *output = TestRoot::ReadFile(out);
  return status;
}

struct SavedReference {
  std::string block;
  ZcGePoint3d position;
  std::vector<double> xdata;
  int definitionEntities = 0;
};

std::vector<SavedReference> ReadReferences(const std::string& path) {
  std::vector<SavedReference> found;
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  EXPECT_NE(db, nullptr) << report.error;
  if (db == nullptr) return found;
  ZcDbBlockTableRecord* modelSpace = nullptr;
  EXPECT_EQ(zcdbOpenObject(modelSpace, db->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  for (ZcDbEntity* entity : modelSpace->entities()) {
    auto* reference = ZcDbBlockReference::cast(entity);
    if (reference == nullptr) continue;
    SavedReference saved;
    ZcDbBlockReference* open = nullptr;
    zcdbOpenObject(open, reference->objectId(), ZcDb::kForRead);
    saved.position = open->position();
    ZcDbBlockTableRecord* record = nullptr;
    if (zcdbOpenObject(record, open->blockTableRecord(), ZcDb::kForRead) == Zcad::eOk) {
      saved.block = record->name();
      saved.definitionEntities = static_cast<int>(record->entities().size());
      record->close();
    }
    resbuf* data = open->xData("APP_KALVEX");
    for (resbuf* rb = data != nullptr ? data->rbnext : nullptr; rb != nullptr; rb = rb->rbnext)
      saved.xdata.push_back(rb->restype == 1040 ? rb->resval.rreal : rb->resval.rlong);
    zcutRelRb(data);
    open->close();
    found.push_back(saved);
  }
  modelSpace->close();
  return found;
}

TEST(BelvikProgram, APlacedObjectIsSavedOpenedEditedAndSavedAgainBesideItsCopy) {
  TestRoot root;
  TestRoot::WriteFile(root.Path() + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app",
                      std::string(KVX_BELVIK_TESTMODULE) + "\n");
  std::string output;
  std::string first = root.Path() + "/first.dxf", second = root.Path() + "/second.dxf";
  ASSERT_EQ(RunHost(root, "kxtplace\n100,100\n90\nkxtcopy\n100,100\n0,200\n", "--save " + first, &output), 0)
      << output;
  std::string text = TestRoot::ReadFile(first);
  EXPECT_NE(text.find("\nINSERT\n"), std::string::npos);
  EXPECT_NE(text.find("\nAPP_KALVEX\n"), std::string::npos);
  auto placed = ReadReferences(first);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].xdata, (std::vector<double>{221001, 1205, 2, 1, 1.0, 1, 7, 3}));
  EXPECT_EQ(placed[1].block, placed[0].block);

  ASSERT_EQ(RunHost(root, "dblclick 100,100\n", "--open " + first + " --save " + second, &output), 0) << output;
  auto edited = ReadReferences(second);
  ASSERT_EQ(edited.size(), 2u);
  // The copy keeps its definition; the edited object stands where it stood.
  EXPECT_EQ(edited[0].block, "OBJ1205");
  EXPECT_EQ(edited[0].definitionEntities, placed[0].definitionEntities);
  EXPECT_EQ(edited[0].position, ZcGePoint3d(100, 300, 0));
  EXPECT_EQ(edited[1].position, ZcGePoint3d(100, 100, 0));
  EXPECT_EQ(edited[1].xdata, (std::vector<double>{221001, 1205, 2, 1, 2.0, 1, 7, 3}));
  EXPECT_NE(edited[1].block, "OBJ1205");
}

}  // namespace
