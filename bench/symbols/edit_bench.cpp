// A double-click on an orthogonal axis grid of N letter axes (and two digit
// axes) in a drawing of its own, through the symbol module's reactor as the
// host calls it: the host's pick finds the grid under the point, the reactor
// hands it to the edit road. Past the number of axes the grid dialog takes,
// the road refuses the grid by its counts; the pick still draws it once, each
// primitive tested as it comes. Items are axes; the fitted complexity over N
// is linear (oN), and what the run holds stays far below a copy of what the
// grid draws.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "commands/FxEditorSymReactor.h"
#include "grid_of_axes.h"
#include "host/host.h"
#include "symbols/KvxSymAxis.h"

namespace {

void BM_GridDoubleClick(benchmark::State& state) {
  const int letters = static_cast<int>(state.range(0));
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
  for (auto _ : state) {
    input.Push("dblclick 0,0");
    session.Run();
  }
  zcedEditor->removeReactor(&reactor);
  state.SetItemsProcessed(state.iterations() * letters);
  state.SetComplexityN(letters);
}
BENCHMARK(BM_GridDoubleClick)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
