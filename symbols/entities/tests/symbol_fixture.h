// A working drawing, a scratch configuration and the symbol classes
// registered, for the length of a test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "host/host.h"
#include "symbols/KvxSymFrame.h"
#include "test_root.h"

namespace kvx::symtest {

using kvx::host::GiPrimitive;
using kvx::host::GiPrimitiveKind;

class SymbolDrawing : public ::testing::Test {
 protected:
  void SetUp() override { zcdbHostApplicationServices()->setWorkingDatabase(&db); }
  void TearDown() override { zcdbHostApplicationServices()->setWorkingDatabase(nullptr); }

  // What an entity draws.
  static std::vector<GiPrimitive> Draw(const ZcDbEntity* entity) {
    kvx::host::GiRecorder recorder;
    recorder.drawEntity(entity);
    return recorder.primitives();
  }

  // Files an object out and into another of its class, as copying does.
  static Zcad::ErrorStatus RoundTrip(const ZcDbObject* from, ZcDbObject* to) {
    kvx::host::ItemFiler filer;
    from->dwgOutFields(&filer);
    filer.rewind();
    return to->dwgInFields(&filer);
  }

  kvx::test::TestRoot root;  // symbols read their settings from a scratch configuration
  ZcDbDatabase db;
};

inline void ExpectPoint(const ZcGePoint3d& actual, double x, double y, double z = 0.0, double tol = 1e-9) {
  EXPECT_NEAR(actual.x, x, tol);
  EXPECT_NEAR(actual.y, y, tol);
  EXPECT_NEAR(actual.z, z, tol);
}

inline void ExpectPoints(const std::vector<ZcGePoint3d>& actual, const std::vector<ZcGePoint3d>& expected,
                         double tol = 1e-9) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectPoint(actual[i], expected[i].x, expected[i].y, expected[i].z, tol);
  }
}

// Registered as every symbol class is: under the host's entity base, for the
// symbol module, at class version 27 (maintenance 25).
inline void ExpectSymbolClass(const ZcRxClass& cls, const char* name, const char* dxfName, int proxyFlags) {
  EXPECT_STREQ(cls.name(), name);
  EXPECT_STREQ(cls.dxfName(), dxfName);
  EXPECT_STREQ(cls.appName(), "KVX_SYMSERVICE");
  EXPECT_EQ(cls.proxyFlags(), proxyFlags);
  EXPECT_EQ(cls.myParent(), ZcDbEntity::desc());
  int dwg = 0, maintenance = 0;
  cls.getClassVersion(dwg, maintenance);
  EXPECT_EQ(dwg, 27);
  EXPECT_EQ(maintenance, 25);
}

inline void SetPoints(KvxBasePointMap& map, const std::vector<ZcGePoint3d>& points) {
  map.clear();
  DWORD key = 1;
  for (const ZcGePoint3d& p : points) map[key++] = p;
}

}  // namespace kvx::symtest
