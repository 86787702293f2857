// Drawings made to hurt what keeps and draws them: grids of copies that draw
// nothing, faces that name no vertex, angles whose degrees read back as
// another angle, handles in patterns that pile up where the drawing finds
// objects by handle.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "drawing_text.h"
#include "host/host.h"

namespace {

using kvx::host::DxfReadReport;
using kvx::host::GiPrimitive;

std::string ReadFixture(const char* name) {
  const char* source = std::getenv("KVX_SOURCE_DIR");
  std::ifstream in(std::string(source ? source : ".") + "/platform/host/tests/fixtures/" + name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::unique_ptr<ZcDbDatabase> Open(const std::string& text) {
  DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
  EXPECT_NE(db, nullptr) << report.error;
  return db;
}

std::string Save(ZcDbDatabase& db) { return kvx::host::testing::Save(db); }

// The ids of model space's entities, in order.
std::vector<ZcDbObjectId> ModelSpace(ZcDbDatabase& db) {
  ZcDbBlockTableRecord* space = nullptr;
  EXPECT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  std::vector<ZcDbObjectId> ids;
  if (space == nullptr) return ids;
  for (ZcDbEntity* e : space->entities()) ids.push_back(e->objectId());
  space->close();
  return ids;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Multiple inserts of a block that is empty, that holds only an invisible
// line, and that holds only an attribute definition: every copy costs the
// budget though it draws nothing, so a pass over 32767 x 32767 copies ends
// with the budget and its note, in a picture, in the graphics, and in
// explode, which then gives nothing.
TEST(HostileDrawings, CopiesThatDrawNothingCostTheDrawBudget) {
  const std::string grids = ReadFixture("seed-minsert-grids-drawing-nothing.dxf");
  // Small grids on a small budget: each copy costs it.
  std::unique_ptr<ZcDbDatabase> small = Open(Replaced(grids, "32767", "300"));
  ASSERT_NE(small, nullptr);
  const std::vector<ZcDbObjectId> smallGrids = ModelSpace(*small);
  ASSERT_EQ(smallGrids.size(), 3u);
  for (ZcDbObjectId id : smallGrids) {
    SCOPED_TRACE(id.handle().ascii());
    ZcDbEntity* grid = nullptr;
    ASSERT_EQ(zcdbOpenObject(grid, id, ZcDb::kForRead), Zcad::eOk);
    kvx::host::DrawBudget budget(10000);
    kvx::host::GiRecorder recorder(&budget);
    recorder.drawEntity(grid);
    grid->close();
    EXPECT_TRUE(recorder.budgetExceeded());
    EXPECT_LE(budget.used, budget.limit);
    EXPECT_TRUE(recorder.primitives().empty());
  }

  std::unique_ptr<ZcDbDatabase> db = Open(grids);
  ASSERT_NE(db, nullptr);
  bool complete = true;
  const std::string svg = kvx::host::DrawingToSvg(db.get(), &complete);
  EXPECT_FALSE(complete);
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  char path[] = "/tmp/kvx-grids-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  complete = true;
  std::string error;
  EXPECT_EQ(kvx::host::WriteDrawingJsonLines(db.get(), path, &error, &complete), Zcad::eOk) << error;
  EXPECT_FALSE(complete);
  unlink(path);

  for (ZcDbObjectId id : ModelSpace(*db)) {
    SCOPED_TRACE(id.handle().ascii());
    ZcDbMInsertBlock* grid = nullptr;
    ASSERT_EQ(zcdbOpenObject(grid, id, ZcDb::kForRead), Zcad::eOk);
    ZcDbVoidPtrArray pieces;
    pieces.append(nullptr);  // what the caller held stays
    EXPECT_EQ(grid->explode(pieces), Zcad::eOutOfMemory);
    EXPECT_EQ(pieces.length(), 1);
    grid->close();
  }
}

// A polyface mesh face that names a vertex outside the mesh, the smallest
// 64-bit integer or the largest among them, draws its other edges only;
// an edge from a negative index stays hidden.
TEST(HostileDrawings, FacesNamingNoVertexDrawOnlyTheirOtherEdges) {
  std::unique_ptr<ZcDbDatabase> db = Open(ReadFixture("seed-polyface-indices-outside.dxf"));
  ASSERT_NE(db, nullptr);
  ZcDbObjectId id;
  ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x20)), Zcad::eOk);
  ZcDbEntity* mesh = nullptr;
  ASSERT_EQ(zcdbOpenObject(mesh, id, ZcDb::kForRead), Zcad::eOk);
  kvx::host::GiRecorder recorder;
  recorder.drawEntity(mesh);
  mesh->close();
  const ZcGePoint3d a(0, 0, 0), b(1, 0, 0), c(1, 1, 0);
  const std::vector<std::pair<ZcGePoint3d, ZcGePoint3d>> edges = {
      {b, a},          // 1, smallest, 2: only 2 to 1
      {a, b},          // 1, 2, largest: only 1 to 2
      {a, c},          // 3, 4, 1: only 1 to 3
      {b, c}, {c, a},  // 2, 3, -1: the edge from -1 hidden
  };
  const std::vector<GiPrimitive>& drawn = recorder.primitives();
  ASSERT_EQ(drawn.size(), edges.size());
  for (size_t k = 0; k < edges.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(drawn[k].points.size(), 2u);
    EXPECT_EQ(drawn[k].points[0], edges[k].first);
    EXPECT_EQ(drawn[k].points[1], edges[k].second);
  }
  // It saves as read and opens again.
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("\n-9223372036854775808\n"), std::string::npos);
  EXPECT_NE(Open(saved), nullptr);
}

// Angles the drawing holds in radians and the file in degrees: those that
// the reader brings into range (an arc's), those no degrees read back as
// exactly, on arcs, texts, references, hatches and dimensions, save the same
// twice; degrees that read back as the angle itself are written as read.
TEST(HostileDrawings, AnglesSaveTheSameTwice) {
  std::string entities;
  int handle = 0x100;
  auto add = [&](const std::string& record) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", handle++);
    const size_t kind = record.find('\n', record.find('\n') + 1) + 1;  // after "  0" and the kind
    entities += record.substr(0, kind) + "  5\n" + text + "\n" + record.substr(kind);
  };
  auto arc = [&](const std::string& start, const std::string& end) {
    add("  0\nARC\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 40\n1\n 50\n" + start + "\n 51\n" + end + "\n");
  };
  auto text = [&](const std::string& rotation) {
    add("  0\nTEXT\n  8\n0\n 10\n0\n 20\n0\n 30\n0\n 40\n1\n  1\na\n 50\n" + rotation + "\n");
    add("  0\nINSERT\n  8\n0\n  2\nB\n 10\n0\n 20\n0\n 30\n0\n 50\n" + rotation + "\n");
  };
  arc("370", "-10");
  arc("10", "45.5");
  arc("359.99999999999994", "720.1");
  for (int i = 0; i < 400; ++i) {
    char a[40], b[40];
    std::snprintf(a, sizeof a, "%.17g", -1000.0 + i * 5.37 + i * 1e-9);
    std::snprintf(b, sizeof b, "%.17g", i / 3.0);
    arc(a, b);
    text(a);
    text(b);
  }
  const std::string file = "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n 30\n0\n  0\nENDBLK\n"
                           "  8\n0\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" + entities +
                           "  0\nENDSEC\n  0\nEOF\n";
  for (const std::string& text : {file, ReadFixture("seed-angles-out-of-range.dxf")}) {
    std::unique_ptr<ZcDbDatabase> db = Open(text);
    ASSERT_NE(db, nullptr);
    const std::string first = Save(*db);
    std::unique_ptr<ZcDbDatabase> again = Open(first);
    ASSERT_NE(again, nullptr);
    const std::string second = Save(*again);
    if (second != first) {
      size_t at = 0;
      while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
      const size_t from = at - std::min<size_t>(at, 80);
      ADD_FAILURE() << "the second save differs:\n" << first.substr(from, 120) << "\n-- against --\n"
                    << second.substr(from, 120);
    }
  }
  // An arc unchanged is written as read; one the run changed with its
  // angles in range.
  std::unique_ptr<ZcDbDatabase> db = Open(file);
  ASSERT_NE(db, nullptr);
  EXPECT_NE(Save(*db).find("\n 50\n370\n 51\n-10\n"), std::string::npos);
  ZcDbObjectId id;
  ASSERT_EQ(db->getZcDbObjectId(id, false, ZcDbHandle(0x101)), Zcad::eOk);
  ZcDbObject* changed = nullptr;
  ASSERT_EQ(zcdbOpenObject(changed, id, ZcDb::kForWrite), Zcad::eOk);
  changed->close();
  const std::string saved = Save(*db);
  EXPECT_NE(saved.find("\n 50\n10.0\n 51\n45.5\n"), std::string::npos);
}

// Lines whose handles lie 2^44 apart, in one run of 64 and its neighbours,
// and handles held twice (the later line numbered anew, its handle moved in
// the drawing's index): every line is found by its handle, the handles are
// the drawing's own, and a save opens again with the same lines and handles.
TEST(HostileDrawings, HandlesInPatternsFindTheirObjects) {
  std::vector<uint64_t> handles;
  for (uint64_t m = 1; m <= 1500; ++m) handles.push_back(m << 44);
  for (uint64_t h = 0x1000; h < 0x1000 + 200; ++h) handles.push_back(h);
  for (uint64_t m = 1; m <= 300; ++m) handles.push_back((m << 20) | 7);
  const size_t distinct = handles.size();
  for (size_t i = 0; i < 40; ++i) handles.push_back(handles[i * 37]);  // held twice
  std::string file = "  0\nSECTION\n  2\nENTITIES\n";
  for (uint64_t h : handles) {
    char text[32];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(h));
    file += std::string("  0\nLINE\n  5\n") + text + "\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
  }
  file += "  0\nENDSEC\n  0\nEOF\n";
  auto check = [&](ZcDbDatabase& db) {
    std::vector<ZcDbObjectId> lines = ModelSpace(db);
    EXPECT_EQ(lines.size(), handles.size());
    std::set<uint64_t> held;
    for (ZcDbObjectId id : lines) {
      ZcDbObjectId found;
      ASSERT_EQ(db.getZcDbObjectId(found, false, id.handle()), Zcad::eOk) << id.handle().ascii();
      EXPECT_EQ(found, id);
      EXPECT_TRUE(held.insert(id.handle().value()).second) << "two lines hold " << id.handle().ascii();
    }
    for (size_t i = 0; i < distinct; ++i) EXPECT_EQ(held.count(handles[i]), 1u) << std::hex << handles[i];
    ZcDbObjectId none;
    EXPECT_NE(db.getZcDbObjectId(none, false, ZcDbHandle((uint64_t{1501} << 44))), Zcad::eOk);
  };
  std::unique_ptr<ZcDbDatabase> db = Open(file);
  ASSERT_NE(db, nullptr);
  check(*db);
  const std::string saved = Save(*db);
  std::unique_ptr<ZcDbDatabase> again = Open(saved);
  ASSERT_NE(again, nullptr);
  check(*again);
  EXPECT_EQ(Save(*again), saved);
}

}  // namespace
