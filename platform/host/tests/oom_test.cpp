// Running out of memory anywhere in an open of a drawing is reported as the
// open's failure: no crash, nothing half-built left behind (ASan watches),
// and the same text opens afterwards; anywhere in the writing of a picture,
// as the picture's failure, and nothing is left beside it. The program
// replaces the global allocator so that one chosen allocation fails; each
// test sweeps that choice over the allocations of the operation.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "framework/testing/failing_allocator.h"
#include "host/files/dxffile.h"
#include "host/graphics/picture.h"
#include "host/host.h"

using kvx::testing::g_allocationsBeforeFailure;
using kvx::testing::g_otherThreadsAllocationsBeforeFailure;
namespace fs = std::filesystem;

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

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A picture that runs out of memory, on the thread that writes it or on
// one of its workers, fails as running out of memory (the program says "out
// of memory while writing it"), never as anything it would be taken for
// later (a worker that failed half way through a batch left no text, which
// was then read as if it held the batch), and leaves its folder as it was:
// no file of the picture, no temporary file beside it. The drawing holds
// entities the workers draw and, among them, some the writing thread draws
// into their places.
TEST(DrawingOutOfMemory, APictureThatRunsOutOfMemoryFailsAndLeavesNothing) {
  ZcDbDatabase db;
  zcdbHostApplicationServices()->setWorkingDatabase(&db);
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  for (int i = 0; i < 120; ++i) {
    ZcDbEntity* entity = nullptr;
    if (i % 20 == 7) {
      auto* text = new ZcDbMText();
      text->setLocation(ZcGePoint3d(i, 5, 0));
      text->setContents("Узел");
      entity = text;
    } else {
      entity = new ZcDbLine(ZcGePoint3d(i, 0, 0), ZcGePoint3d(i + 1, 1, 0));
    }
    ZcDbObjectId id;
    ASSERT_EQ(space->appendZcDbEntity(id, entity), Zcad::eOk);
    entity->close();
  }
  space->close();
  std::string folder = ::testing::TempDir() + "/picture-oom-XXXXXX";
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::set<std::string> before = Entries(folder);
  const struct {
    const char* name;
    Zcad::ErrorStatus (*write)(ZcDbDatabase*, const char*, std::string*, bool*);
  } pictures[] = {{"picture.svg", kvx::host::WriteDrawingSvg}, {"picture.jsonl", kvx::host::WriteDrawingJsonLines}};
  const struct {
    const char* name;
    bool other;
  } threads[] = {{"the writing thread", false}, {"a worker", true}};
  for (const auto& picture : pictures) {
    const std::string path = folder + "/" + picture.name;
    for (const auto& thread : threads) {
      long n = 0, failures = 0;
      for (;; ++n) {
        (thread.other ? g_otherThreadsAllocationsBeforeFailure.store(n) : void(g_allocationsBeforeFailure = n));
        std::string error, other;
        Zcad::ErrorStatus written = Zcad::eOk;
        try {
          written = picture.write(&db, path.c_str(), &error, nullptr);
        } catch (const std::bad_alloc&) {
          written = Zcad::eOutOfMemory;
        } catch (const std::exception& e) {
          other = e.what();
        }
        const bool failed = thread.other ? g_otherThreadsAllocationsBeforeFailure.exchange(-1) < 0
                                         : std::exchange(g_allocationsBeforeFailure, -1) < 0;
        const std::string at = std::string(picture.name) + ", " + thread.name + ", allocation " + std::to_string(n);
        EXPECT_EQ(other, "") << at;
        if (!failed) {
          EXPECT_EQ(written, Zcad::eOk) << at << ": " << error;
          break;
        }
        // A thread that could not be made leaves its work to the others: such a picture is whole.
        if (written == Zcad::eOk) {
          fs::remove(path);
        } else {
          ++failures;
        }
        EXPECT_EQ(Entries(folder), before) << at;
      }
      EXPECT_GT(failures, 0) << picture.name << ", " << thread.name;
      fs::remove(path);
    }
  }
  zcdbHostApplicationServices()->setWorkingDatabase(nullptr);
  fs::remove_all(folder);
}

}  // namespace
