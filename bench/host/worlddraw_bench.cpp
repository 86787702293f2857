// World draw of a drawing of 100,000 lines, arcs, circles and texts into the
// recording draw context, and its SVG export. Items are entities.
#include <benchmark/benchmark.h>

#include "drawing.h"
#include "host/graphics/picture.h"

namespace {

void BM_WorldDrawModelSpace(benchmark::State& state) {
  ZcDbDatabase db;
  bench::Fill(db);
  kvx::host::GiRecorder recorder;
  // One pass first grows the recorder: the loop times a regeneration, not the
  // recorder's first growth (BM_SvgExport times the cold path).
  recorder.drawBlock(&db);
  for (auto _ : state) {
    recorder.clear();
    recorder.drawBlock(&db);
    benchmark::DoNotOptimize(recorder.primitives().data());
  }
  state.SetItemsProcessed(state.iterations() * bench::kEntities);
}
BENCHMARK(BM_WorldDrawModelSpace)->Unit(benchmark::kMillisecond);

// The export a user asks for: a fresh recorder each time, then the SVG text.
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
