// Opening and saving a drawing file of 100,000 lines, arcs, circles and texts.
// Opening aims above 50 MB of DXF text a second on one core.
#include <benchmark/benchmark.h>

#include "host/host.h"

namespace {

constexpr int kEntities = 100000;

// A drawing with the four kinds in turn, spread over a grid.
std::unique_ptr<ZcDbDatabase> Drawing() {
  auto db = std::make_unique<ZcDbDatabase>();
  ZcDbBlockTableRecord* space = nullptr;
  zcdbOpenObject(space, db->modelSpaceId(), ZcDb::kForWrite);
  for (int i = 0; i < kEntities; ++i) {
    ZcGePoint3d at((i % 400) * 10.0 + 0.125, (i / 400) * 10.0 + 0.375, 0.0);
    ZcDbEntity* entity = nullptr;
    switch (i % 4) {
      case 0: entity = new ZcDbLine(at, at + ZcGeVector3d(8.0, 3.0, 0.0)); break;
      case 1: entity = new ZcDbArc(at, 4.0, 0.25, 2.5); break;
      case 2: entity = new ZcDbCircle(at, ZcGeVector3d::kZAxis, 3.0); break;
      default: entity = new ZcDbText(at, "Ось А-1", ZcDbObjectId(), 2.5); break;
    }
    space->appendZcDbEntity(entity);
    entity->close();
  }
  space->close();
  return db;
}

const std::string& DrawingText() {
  static const std::string text = [] {
    std::string t;
    kvx::host::WriteDxf(Drawing().get(), t);
    return t;
  }();
  return text;
}

void BM_OpenDxf(benchmark::State& state) {
  const std::string& text = DrawingText();
  for (auto _ : state) {
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
    if (db == nullptr) state.SkipWithError(report.error.c_str());
    benchmark::DoNotOptimize(db.get());
    state.PauseTiming();  // closing the drawing is not opening it
    db.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_OpenDxf)->Unit(benchmark::kMillisecond);

void BM_SaveDxf(benchmark::State& state) {
  std::unique_ptr<ZcDbDatabase> db = Drawing();
  std::string text;
  for (auto _ : state) {
    kvx::host::WriteDxf(db.get(), text);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_SaveDxf)->Unit(benchmark::kMillisecond);

}  // namespace
