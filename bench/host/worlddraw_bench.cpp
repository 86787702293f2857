// World draw of a drawing of 100,000 lines, arcs, circles and texts into the
// recording draw context.
#include <benchmark/benchmark.h>

#include "drawing.h"

namespace {

void BM_WorldDrawModelSpace(benchmark::State& state) {
  ZcDbDatabase db;
  bench::Fill(db);
  kvx::host::GiRecorder recorder;
  for (auto _ : state) {
    recorder.clear();
    recorder.drawBlock(&db);
    benchmark::DoNotOptimize(recorder.primitives().data());
  }
  state.SetItemsProcessed(state.iterations() * bench::kEntities);
}
BENCHMARK(BM_WorldDrawModelSpace)->Unit(benchmark::kMillisecond);

}  // namespace
