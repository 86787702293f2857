// A polyline of N vertex objects, the shape of a long catalog outline, on the
// roads a user takes with it: placed (built outside any drawing the way a
// catalog object is built, each vertex appended to the polyline before the
// polyline joins the drawing's model space), saved to a drawing file, and that
// file opened. Each iteration starts cold: a new drawing, a file written anew,
// a file read from disk. Items are vertices; the fitted complexity over N is
// linear (oN) and the time per vertex should not grow with N.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/host.h"
#include "test_root.h"

namespace {

kvx::test::TestRoot& Scratch() {
  static kvx::test::TestRoot root;
  return root;
}

// A zigzag of `count` vertices, in model space of `db`.
void Place(ZcDbDatabase& db, int64_t count) {
  auto* polyline = new ZcDb2dPolyline;
  for (int64_t i = 0; i < count; ++i)
    polyline->appendVertex(new ZcDb2dVertex(ZcGePoint3d(static_cast<double>(i), static_cast<double>(i % 2), 0.0)));
  ZcDbBlockTableRecord* space = nullptr;
  zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite);
  space->appendZcDbEntity(polyline);
  polyline->close();
  space->close();
}

std::string FileOf(int64_t count) { return Scratch().Path() + "/polyline-" + std::to_string(count) + ".dxf"; }

void Report(benchmark::State& state, int64_t count) {
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}

void BM_PolylinePlace(benchmark::State& state) {
  const int64_t count = state.range(0);
  for (auto _ : state) {
    auto db = std::make_unique<ZcDbDatabase>();
    Place(*db, count);
    state.PauseTiming();  // closing the drawing is not placing
    db.reset();
    state.ResumeTiming();
  }
  Report(state, count);
}

void BM_PolylineSave(benchmark::State& state) {
  const int64_t count = state.range(0);
  ZcDbDatabase db;
  Place(db, count);
  const std::string path = FileOf(count);
  for (auto _ : state)
    if (kvx::host::WriteDxfFile(&db, path.c_str()) != Zcad::eOk) state.SkipWithError("the drawing was not saved");
  Report(state, count);
  state.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

void BM_PolylineOpen(benchmark::State& state) {
  const int64_t count = state.range(0);
  const std::string path = FileOf(count);
  {
    ZcDbDatabase db;
    Place(db, count);
    kvx::host::WriteDxfFile(&db, path.c_str());
  }
  for (auto _ : state) {
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
    if (db == nullptr) state.SkipWithError(report.error.c_str());
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  Report(state, count);
}

BENCHMARK(BM_PolylinePlace)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PolylineSave)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_PolylineOpen)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
