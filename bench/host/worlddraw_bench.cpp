// World draw of a drawing of 100,000 lines, arcs, circles and texts into the
// recording draw context: cold (every entity draws itself, as after a change
// of a layer) and warm (every entity's kept graphics are copied); the
// regeneration after each of 1,000 placements, which draws only what changed;
// and the drawing's SVG export. Items are entities unless said otherwise.
#include <benchmark/benchmark.h>

#include "drawing.h"
#include "host/graphics/picture.h"

namespace {

void BM_WorldDrawModelSpaceCold(benchmark::State& state) {
  ZcDbDatabase db;
  bench::Fill(db);
  kvx::host::GiRecorder recorder;
  // One pass first grows the recorder: the loop times a regeneration, not the
  // recorder's first growth (BM_SvgExport times the cold path).
  recorder.drawBlock(&db);
  double scale = 1.0;
  for (auto _ : state) {
    state.PauseTiming();
    scale = scale == 1.0 ? 2.0 : 1.0;
    db.setLtscale(scale);  // a new generation: no entity's graphics are kept
    recorder.clear();
    state.ResumeTiming();
    recorder.drawBlock(&db);
    benchmark::DoNotOptimize(recorder.primitives().data());
  }
  state.SetItemsProcessed(state.iterations() * bench::kEntities);
}
BENCHMARK(BM_WorldDrawModelSpaceCold)->Unit(benchmark::kMillisecond);

void BM_WorldDrawModelSpaceKept(benchmark::State& state) {
  ZcDbDatabase db;
  bench::Fill(db);
  kvx::host::GiRecorder recorder;
  recorder.drawBlock(&db);
  for (auto _ : state) {
    recorder.clear();
    recorder.drawBlock(&db);
    benchmark::DoNotOptimize(recorder.primitives().data());
  }
  state.SetItemsProcessed(state.iterations() * bench::kEntities);
}
BENCHMARK(BM_WorldDrawModelSpaceKept)->Unit(benchmark::kMillisecond);

// Items: placements, each an entity appended to model space and a
// regeneration of the whole model.
void BM_PlaceAndRegenerate(benchmark::State& state) {
  const int placements = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ZcDbDatabase db;
    ZcDbBlockTableRecord* space = nullptr;
    for (int i = 0; i < placements; ++i) {
      zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite);
      auto* line = new ZcDbLine(ZcGePoint3d(i, 0, 0), ZcGePoint3d(i, 10, 0));
      ZcDbObjectId id;
      space->appendZcDbEntity(id, line);
      line->close();
      space->close();
      kvx::host::GiRecorder recorder;
      benchmark::DoNotOptimize(recorder.regenerate(&db));
    }
  }
  state.SetItemsProcessed(state.iterations() * placements);
}
BENCHMARK(BM_PlaceAndRegenerate)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The export a user asks for: a fresh recorder each time, then the SVG text.
// The picture streams past the kept graphics: each entity draws itself.
void BM_SvgExport(benchmark::State& state) {
  ZcDbDatabase db;
  bench::Fill(db);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string svg = kvx::host::DrawingToSvg(&db);
    bytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.SetItemsProcessed(state.iterations() * bench::kEntities);
  state.counters["svg bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SvgExport)->Unit(benchmark::kMillisecond);

}  // namespace
