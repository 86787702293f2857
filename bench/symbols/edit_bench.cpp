// A double-click on an orthogonal axis grid of N letter axes (and two digit
// axes) in a drawing of its own, through the symbol module's reactor as the
// host calls it, on the grid's first letter axis (where its drawing starts)
// or on its last. A grid of 10 axes is a small drawing: the edit road copies
// it, reads it into a block and asks for its dialog (the dialog library is
// not configured here, so the user is told so). Past the number of axes the
// dialog takes, the road refuses the grid by its counts before it is copied
// or read; the host's pick ends at the first primitive under the point, so
// that on the first axis the refusal of 100,000 axes takes about the time of
// the small grid's double-click, and on the last axis the time of drawing the
// grid up to it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "commands/FxEditorSymReactor.h"
#include "grid_of_axes.h"
#include "host/host.h"
#include "symbols/KvxSymAxis.h"
#include "test_root.h"

namespace {

void BM_GridDoubleClick(benchmark::State& state) {
  const int letters = static_cast<int>(state.range(0));
  const bool onLastAxis = state.range(1) != 0;
  kvx::test::TestRoot root;
  kvx::QueueLineSource input;
  kvx::host::Session session(input);
  KvxSymAxis::rxInit();
  ZcDbBlockTableRecord* space = nullptr;
  if (zcdbOpenObject(space, curDoc()->database()->modelSpaceId(), ZcDb::kForWrite) != Zcad::eOk) {
    state.SkipWithError("no model space");
    return;
  }
  KvxSymAxis* grid = kvx::symtest::GridOfAxes(letters, 2, ZcGePoint3d(0, 0, 0));
  ZcDbObjectId id;
  space->appendZcDbEntity(id, grid);
  grid->close();
  space->close();
  FxEditorSymReactor reactor;
  zcedEditor->addReactor(&reactor);
  // The letter axes run along X, 10 apart.
  const std::string click = kvx::Format("dblclick 0,%d", onLastAxis ? 10 * (letters - 1) : 0);
  for (auto _ : state) {
    input.Push(click);
    session.Run();
  }
  zcedEditor->removeReactor(&reactor);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(onLastAxis ? "last axis" : "first axis");
}
BENCHMARK(BM_GridDoubleClick)
    ->ArgNames({"axes", "last"})
    ->Args({10, 0})
    ->Args({100000, 0})
    ->Args({10, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
