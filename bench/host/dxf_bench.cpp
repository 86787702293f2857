// Opening and saving a drawing file of 100,000 lines, arcs, circles and texts,
// and opening the drawings another program wrote (the test fixtures) from
// disk. Opening aims above 50 MB of DXF text a second on one core. Bytes are
// DXF text, items entities (BM_OpenForeignDxf: files).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

// A file another program wrote, opened as a user opens it: read from disk,
// parsed, and the drawing freed again, all of it timed.
void BM_OpenForeignDxf(benchmark::State& state, const char* name) {
  const std::string path = std::string(KVX_FIXTURES) + "/" + name;
  int64_t size = 0;
  for (auto _ : state) {
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
    if (db == nullptr) {
      state.SkipWithError((path + ": " + report.error).c_str());
      break;
    }
    benchmark::DoNotOptimize(db.get());
    db.reset();
  }
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fseek(f, 0, SEEK_END);
    size = std::ftell(f);
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_OpenForeignDxf, r12, "r12.dxf")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OpenForeignDxf, r2000, "r2000.dxf")->Unit(benchmark::kMicrosecond);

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
