// Opening and saving a drawing file of 100,000 lines, arcs, circles and texts,
// opening the drawings another program wrote (the test fixtures) from disk,
// opening a line whose extended data names N applications, and N lines whose
// handles lie far apart (each linear in N).
// Opening aims above 50 MB of DXF text a second on one core. Bytes are DXF
// text, items entities (BM_OpenForeignDxf: files; BM_OpenXDataApplications:
// applications).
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

// Opens `text` as long as the benchmark runs; items: state.range(0).
void OpenItems(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxf(text, report);
    if (db == nullptr) state.SkipWithError(report.error.c_str());
    benchmark::DoNotOptimize(db.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One line whose extended data names `state.range(0)` applications, each
// with a value, none of them in the APPID table: the reader registers each,
// the line takes them in one list (and drops it as too long past 16383 bytes).
void BM_OpenXDataApplications(benchmark::State& state) {
  std::string text = "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
  for (int64_t i = 0; i < state.range(0); ++i) text += "1001\nAPP" + std::to_string(i) + "\n1070\n1\n";
  text += "0\nENDSEC\n0\nEOF\n";
  OpenItems(state, text);
}
BENCHMARK(BM_OpenXDataApplications)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

// `state.range(0)` lines whose handles lie 2^44 apart, as a file may number
// them: the drawing finds its objects by handle as fast as when the handles
// follow one another (linear in N).
void BM_OpenSpacedHandles(benchmark::State& state) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  char handle[32];
  for (int64_t i = 1; i <= state.range(0); ++i) {
    std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(i) << 44);
    text += std::string("0\nLINE\n5\n") + handle + "\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n";
  }
  text += "0\nENDSEC\n0\nEOF\n";
  OpenItems(state, text);
}
BENCHMARK(BM_OpenSpacedHandles)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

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
