// What the catalog road tests read back from a drawing that the host program
// saved: every block reference of model space with its layer, position,
// extents, extended data "APP_KALVEX" and the entities, texts and polylines
// of its block definition; the development configuration written into a root
// folder, and a run of the host program on a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/files/dxffile.h"
#include "host/host.h"
#include "test_root.h"

namespace kvx::test {

struct PlacedObject {
  std::string block;
  std::string layer;
  ZcGePoint3d position;
  ZcDbExtents extents;
  std::vector<double> xdata;     // after the application name
  int definitionEntities = 0;      // entities of the block definition
  std::vector<std::string> texts;  // of the block definition
  int polylines = 0;               // 2D polylines of the block definition
};

inline std::vector<PlacedObject> ReadPlacedObjects(const std::string& path) {
  std::vector<PlacedObject> found;
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  EXPECT_NE(db, nullptr) << report.error;
  if (db == nullptr) return found;
  ZcDbBlockTableRecord* modelSpace = nullptr;
  EXPECT_EQ(zcdbOpenObject(modelSpace, db->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  for (ZcDbEntity* entity : modelSpace->entities()) {
    if (ZcDbBlockReference::cast(entity) == nullptr) continue;
    ZcDbBlockReference* reference = nullptr;
    if (zcdbOpenObject(reference, entity->objectId(), ZcDb::kForRead) != Zcad::eOk) continue;
    PlacedObject placed;
    placed.layer = reference->layer().GetString();
    placed.position = reference->position();
    reference->getGeomExtents(placed.extents);
    resbuf* data = reference->xData("APP_KALVEX");
    for (resbuf* rb = data != nullptr ? data->rbnext : nullptr; rb != nullptr; rb = rb->rbnext)
      placed.xdata.push_back(rb->restype == 1040 ? rb->resval.rreal : rb->resval.rlong);
    zcutRelRb(data);
    ZcDbBlockTableRecord* record = nullptr;
    if (zcdbOpenObject(record, reference->blockTableRecord(), ZcDb::kForRead) == Zcad::eOk) {
      placed.block = record->name();
      placed.definitionEntities = static_cast<int>(record->entities().size());
      for (ZcDbEntity* part : record->entities()) {
        ZcDbText* text = nullptr;
        if (ZcDbText::cast(part) != nullptr && zcdbOpenObject(text, part->objectId(), ZcDb::kForRead) == Zcad::eOk) {
          placed.texts.push_back(text->textString().GetString());
          text->close();
        }
        if (ZcDb2dPolyline::cast(part) != nullptr) ++placed.polylines;
      }
      record->close();
    }
    reference->close();
    found.push_back(placed);
  }
  modelSpace->close();
  return found;
}

// Writes the development configuration of the build folder `build` into the
// root folder `root` (scripts/install-dev-config.sh); the script's exit status.
inline int InstallDevConfig(const std::string& build, const std::string& root) {
  const std::string command =
      std::string(KVX_SOURCE_DIR) + "/scripts/install-dev-config.sh " + build + " " + root + " >/dev/null";
  return std::system(command.c_str());
}

// Runs the host program with the root folder on the script file; its exit
// status, and what it wrote in `output`.
inline int RunHostScript(const std::string& root, const std::string& script, const std::string& options,
                         std::string* output) {
  const std::string out = root + "/out.txt";
  const std::string command =
      std::string(KVX_HOST_PROGRAM) + " --root " + root + " --script " + script + " " + options + " >" + out + " 2>&1";
  const int status = std::system(command.c_str());
  *output = TestRoot::ReadFile(out);
  return status;
}
inline int RunHostScript(const TestRoot& root, const std::string& script, const std::string& options,
                         std::string* output) {
  return RunHostScript(root.Path(), script, options, output);
}

}  // namespace kvx::test
