// World draw of a drawing of 100,000 lines, arcs, circles and texts into the
// recording draw context.
#include <benchmark/benchmark.h>

#include "host/host.h"

namespace {

constexpr int kEntities = 100000;

// A model space with the four kinds in turn, spread over a grid.
void Fill(ZcDbDatabase& db) {
  ZcDbBlockTableRecord* space = nullptr;
  zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite);
  for (int i = 0; i < kEntities; ++i) {
    ZcGePoint3d at((i % 400) * 10.0, (i / 400) * 10.0, 0.0);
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
}

void BM_WorldDrawModelSpace(benchmark::State& state) {
  ZcDbDatabase db;
  Fill(db);
  kvx::host::GiRecorder recorder;
  for (auto _ : state) {
    recorder.clear();
    recorder.drawBlock(&db);
    benchmark::DoNotOptimize(recorder.primitives().data());
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_WorldDrawModelSpace)->Unit(benchmark::kMillisecond);

}  // namespace
