// Drawing files and pictures the way users meet them: a drawing written by
// another program opened from disk into a fresh drawing, opened and saved,
// and the picture and graphics lines of a drawing just opened, written to
// files. The drawings come from make_drawing.py (beside this file), written at
// the first run into the scratch folder, never checked in:
//   100,000 entities (14 MB) and 1,000,000 entities (143 MB) of lines, arcs,
//   circles, texts and light-weight polylines over 20 layers;
//   200,000 layers (a table that a lookup per name would walk).
// Bytes are the file's (or the picture's); items are entities (or layers).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "host/host.h"
#include "test_root.h"

namespace {

kvx::test::TestRoot& Scratch() {
  static kvx::test::TestRoot root;
  return root;
}

// The generated drawing of `entities` entities, made once per run.
const std::string& GeneratedDrawing(int64_t entities) {
  static std::map<int64_t, std::string> made;
  auto it = made.find(entities);
  if (it != made.end()) return it->second;
  std::string path = Scratch().Path() + "/drawing-" + std::to_string(entities) + ".dxf";
  std::string command = "python3 " KVX_BENCH_DIR "/make_drawing.py " + std::to_string(entities) + " '" + path + "'";
  if (std::system(command.c_str()) != 0) path.clear();
  return made.emplace(entities, path).first->second;
}

// A drawing of `count` layers with one line on each, as another program writes it.
const std::string& ManyLayers(int64_t count) {
  static std::string path;
  if (!path.empty()) return path;
  path = Scratch().Path() + "/layers.dxf";
  std::ofstream out(path, std::ios::binary);
  out << "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n" << count << "\n";
  for (int64_t i = 0; i < count; ++i) out << "0\nLAYER\n2\nL" << i << "\n70\n0\n62\n7\n6\nContinuous\n";
  out << "0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
  for (int64_t i = 0; i < count; ++i)
    out << "0\nLINE\n8\nl" << i << "\n10\n" << i << "\n20\n0\n11\n" << i << "\n21\n1\n";
  out << "0\nENDSEC\n0\nEOF\n";
  return path;
}

int64_t FileSize(const std::string& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

std::unique_ptr<ZcDbDatabase> Open(benchmark::State& state, const std::string& path) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  if (db == nullptr) state.SkipWithError(("cannot open the drawing: " + report.error).c_str());
  return db;
}

void BM_OpenFileOfAnotherProgram(benchmark::State& state) {
  const std::string& path = GeneratedDrawing(state.range(0));
  if (path.empty()) return state.SkipWithError("make_drawing.py did not run");
  for (auto _ : state) {
    std::unique_ptr<ZcDbDatabase> db = Open(state, path);
    benchmark::DoNotOptimize(db.get());
    state.PauseTiming();  // closing the drawing is not opening it
    db.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * FileSize(path));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenFileOfAnotherProgram)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_OpenAndSaveFileOfAnotherProgram(benchmark::State& state) {
  const std::string& path = GeneratedDrawing(state.range(0));
  if (path.empty()) return state.SkipWithError("make_drawing.py did not run");
  std::string saved = Scratch().Path() + "/saved.dxf";
  for (auto _ : state) {
    std::unique_ptr<ZcDbDatabase> db = Open(state, path);
    if (db && kvx::host::WriteDxfFile(db.get(), saved.c_str()) != Zcad::eOk) state.SkipWithError("cannot save");
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * (FileSize(path) + FileSize(saved)));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenAndSaveFileOfAnotherProgram)->Arg(100000)->Unit(benchmark::kMillisecond);

// The picture (SVG) or the graphics lines of a drawing just opened, each
// written by a fresh writer to a file.
template <Zcad::ErrorStatus (*Write)(ZcDbDatabase*, const char*, std::string*, bool*)>
void BM_PictureOfFreshDrawing(benchmark::State& state) {
  const std::string& path = GeneratedDrawing(state.range(0));
  if (path.empty()) return state.SkipWithError("make_drawing.py did not run");
  std::unique_ptr<ZcDbDatabase> db = Open(state, path);
  if (db == nullptr) return;
  std::string picture = Scratch().Path() + "/picture.out";
  for (auto _ : state)
    if (Write(db.get(), picture.c_str(), nullptr, nullptr) != Zcad::eOk) state.SkipWithError("cannot write the picture");
  state.SetBytesProcessed(state.iterations() * FileSize(picture));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Pictures are made by several threads: the time and the rates are those of
// the clock on the wall.
BENCHMARK_TEMPLATE(BM_PictureOfFreshDrawing, kvx::host::WriteDrawingSvg)
    ->Name("BM_SvgOfFreshDrawing")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PictureOfFreshDrawing, kvx::host::WriteDrawingJsonLines)
    ->Name("BM_GraphicsLinesOfFreshDrawing")
    ->Arg(100000)
    ->Arg(1000000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A layer table read with one lookup by name per entity.
void BM_OpenManyLayers(benchmark::State& state) {
  const std::string& path = ManyLayers(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<ZcDbDatabase> db = Open(state, path);
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * FileSize(path));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenManyLayers)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
