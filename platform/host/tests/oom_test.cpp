// Running out of memory anywhere in an open of a drawing is reported as the
// open's failure: no crash, nothing half-built left behind (ASan watches),
// and the same text opens afterwards. The program replaces the global
// allocator so that one chosen allocation fails; each test sweeps that
// choice over the allocations of the operation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "framework/testing/failing_allocator.h"
#include "host/files/dxffile.h"
#include "host/host.h"

using kvx::testing::g_allocationsBeforeFailure;

namespace {

std::string Fixture(const char* name) {
  std::ifstream in(std::string(KVX_SOURCE_DIR "/platform/host/tests/fixtures/") + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DrawingOutOfMemory, EveryAllocationOfAnOpenMayFail) {
  for (const char* name : {"kept-kinds.dxf", "librecad.dxf", "r2000.dxf", "proxy-chains.dxf", "dimension-overrides.dxf",
                           "blocks-nested-17.dxf", "r12.dxf", "acdsdata.dxf", "kept-groups.dxf", "as-read-ezdxf.dxf",
                           "multileader-references.dxf", "section-orders.dxf"}) {
    const std::string text = Fixture(name);
    ASSERT_FALSE(text.empty()) << name;
    long n = 0, opened = 0;
    for (;; ++n) {
      kvx::host::DxfReadReport report;
      g_allocationsBeforeFailure = n;
      std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
      const bool failed = g_allocationsBeforeFailure < 0;
      g_allocationsBeforeFailure = -1;
      if (!failed) {
        EXPECT_NE(db, nullptr) << name << ": " << report.error;
        break;
      }
      if (db == nullptr) {
        EXPECT_NE(report.error.find("out of memory"), std::string::npos) << name << " at " << n << ": " << report.error;
      } else {
        ++opened;
      }
      db.reset();
    }
    std::cerr << name << ": " << n << " allocations, opened despite " << opened << "\n";
  }
}

}  // namespace
