// A new drawing that is the working drawing for the length of a test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "host/host.h"

// A file in the tests' temporary folder that no other test process writes,
// for test runs of several checkouts at once.
inline std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/kvx_" + std::to_string(getpid()) + "_" + name;
}

class HostDrawing : public ::testing::Test {
 protected:
  void SetUp() override { zcdbHostApplicationServices()->setWorkingDatabase(&db); }
  void TearDown() override { zcdbHostApplicationServices()->setWorkingDatabase(nullptr); }

  // Appends an entity to model space and closes it.
  ZcDbObjectId Append(ZcDbEntity* entity) {
    ZcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    ZcDbObjectId id;
    EXPECT_EQ(space->appendZcDbEntity(id, entity), Zcad::eOk);
    entity->close();
    space->close();
    return id;
  }

  // What an entity draws.
  static std::vector<kvx::host::GiPrimitive> Draw(const ZcDbEntity* entity) {
    kvx::host::GiRecorder recorder;
    recorder.drawEntity(entity);
    return recorder.primitives();
  }

  ZcDbDatabase db;
};

// Erases an object as a plug-in does: opened for write, erased, closed.
inline Zcad::ErrorStatus EraseObject(ZcDbObjectId id) {
  ZcDbObject* object = nullptr;
  Zcad::ErrorStatus es = zcdbOpenObject(object, id, ZcDb::kForWrite);
  if (es != Zcad::eOk) return es;
  es = object->erase();
  object->close();
  return es;
}

inline void ExpectPoint(const ZcGePoint3d& actual, double x, double y, double z = 0.0, double tol = 1e-9) {
  EXPECT_NEAR(actual.x, x, tol);
  EXPECT_NEAR(actual.y, y, tol);
  EXPECT_NEAR(actual.z, z, tol);
}
