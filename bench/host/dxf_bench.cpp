// Opening and saving a drawing file of 100,000 lines, arcs, circles and texts.
// Opening aims above 50 MB of DXF text a second on one core.
#include <benchmark/benchmark.h>

#include "drawing.h"

namespace {

using bench::kEntities;

std::unique_ptr<ZcDbDatabase> Drawing() {
  auto db = std::make_unique<ZcDbDatabase>();
  bench::Fill(*db);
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
