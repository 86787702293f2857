// A host session in which the tests place catalog objects and read them back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/geometry.h"
#include "geospace/HostServices.h"
#include "host_fixture.h"
#include "objects/ObjectPlacement.h"
#include "session_fixture.h"
#include "test_root.h"
#include "win/keyboard.h"

namespace kvx {
namespace belviktest {

class ObjectSession : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    space.SetDatabase(Db());
  }
  void TearDown() override {
    kvx::ReleaseAllKeys();
    HostSession::TearDown();
  }

  // Places the block through the placement process, the jigs taking the lines.
  int Place(GEOTYPE_DEFINITION::IGeoBlock& block, std::initializer_list<std::string> lines,
            const ZcGePoint3d* position = nullptr, double rotation = 0.0) {
    Type(lines);
    FxObjectProcess process;
    if (position == nullptr) return process.Run(nullptr, &block, &space, nullptr);
    ReferenceFrame frame;
    frame.position = *position;
    frame.rotation = rotation;
    return process.Run(nullptr, &block, &space, &frame);
  }

  // The references of model space that are not erased, in order.
  std::vector<ZcDbObjectId> References() {
    std::vector<ZcDbObjectId> found;
    ZcDbBlockTableRecord* modelSpace = nullptr;
    EXPECT_EQ(zcdbOpenObject(modelSpace, Db()->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    for (ZcDbEntity* entity : modelSpace->entities())
      if (!entity->isErased() && entity->isA() == ZcDbBlockReference::desc()) found.push_back(entity->objectId());
    modelSpace->close();
    return found;
  }
  // The names of the drawing's block definitions that are not erased (the spaces left out).
  std::vector<std::string> Definitions() {
    std::vector<std::string> names;
    ZcDbBlockTable* table = nullptr;
    EXPECT_EQ(Db()->getBlockTable(table, ZcDb::kForRead), Zcad::eOk);
    for (ZcDbSymbolTableRecord* record : table->records())
      if (!record->isErased() && record->name()[0] != '*') names.push_back(record->name());
    table->close();
    return names;
  }

  struct Placed {
    ZcGePoint3d position;
    double rotation = 0.0;
    std::string layer;
    std::string block;
    std::vector<double> xdata;  // the values after the application name
    std::vector<int> codes;
  };
  Placed Read(ZcDbObjectId id) {
    Placed placed;
    ZcDbBlockReference* reference = nullptr;
    EXPECT_EQ(zcdbOpenObject(reference, id, ZcDb::kForRead), Zcad::eOk);
    if (reference == nullptr) return placed;
    placed.position = reference->position();
    placed.rotation = reference->rotation();
    placed.layer = reference->layer().GetString();
    ZcDbBlockTableRecord* record = nullptr;
    if (zcdbOpenObject(record, reference->blockTableRecord(), ZcDb::kForRead) == Zcad::eOk) {
      placed.block = record->name();
      record->close();
    }
    resbuf* data = reference->xData("APP_KALVEX");
    for (resbuf* rb = data != nullptr ? data->rbnext : nullptr; rb != nullptr; rb = rb->rbnext) {
      placed.codes.push_back(rb->restype);
      placed.xdata.push_back(rb->restype == 1040 ? rb->resval.rreal : rb->resval.rlong);
    }
    zcutRelRb(data);
    reference->close();
    return placed;
  }

  kvx::test::TestRoot root;
  GEOSPACE::TDrawingSpace space;
};

}  // namespace belviktest
}  // namespace kvx
