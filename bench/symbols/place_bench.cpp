// A complex section (102) of N points placed as a user places it: the jig
// takes N typed picks (each adds a point), ESC and the final pick, appends the
// section to model space of a fresh drawing; then the drawing is regenerated
// and saved to a file. Items are picks; the fitted complexity over N is
// linear (oN): the jig draws the growing section at a pace the picks pay for
// (docs/host.md, "Jigs"), and nothing else walks all points at each pick.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "commands/SymbolJigs.h"
#include "host/host.h"
#include "symbols/KvxSymSection.h"
#include "test_root.h"

namespace {

void BM_ComplexSectionPlace(benchmark::State& state) {
  const int picks = static_cast<int>(state.range(0));
  kvx::test::TestRoot root;
  const std::string path = root.Path() + "/section.dxf";
  kvx::QueueLineSource input;
  kvx::host::Session session(input);
  KvxSymSection::rxInit();
  ZcDbDatabase* sessionDrawing = zcdbHostApplicationServices()->workingDatabase();
  size_t points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto db = std::make_unique<ZcDbDatabase>();
    zcdbHostApplicationServices()->setWorkingDatabase(db.get());
    for (int i = 0; i < picks; ++i) input.Push(kvx::Format("%d,%d", i * 10, (i % 2) * 10));
    input.Push("^C");
    input.Push(kvx::Format("%d,50", picks * 10));
    auto* section = new KvxSymSection;
    section->SetSubty(102);
    section->SetCaption("А");
    for (DWORD key = 1; key <= 3; ++key) section->GetBasePoints()[key] = ZcGePoint3d();
    state.ResumeTiming();

    FxSymbolJig jig;
    section->SetOnEdit(true);
    ZcDbObjectId id = jig.DragEntity(1, "\nточки: ", section);
    section->SetOnEdit(false);
    if (id.isNull()) {
      state.SkipWithError("the section was not placed");
      delete section;
      break;
    }
    points = section->GetBasePoints().size();
    section->close();
    kvx::host::GiRecorder recorder;
    recorder.regenerate(db.get());
    if (kvx::host::WriteDxfFile(db.get(), path.c_str()) != Zcad::eOk) state.SkipWithError("the drawing was not saved");

    state.PauseTiming();
    zcdbHostApplicationServices()->setWorkingDatabase(sessionDrawing);
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * picks);
  state.SetComplexityN(picks);
  state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_ComplexSectionPlace)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
