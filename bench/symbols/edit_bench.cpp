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
#include "host/host.h"
#include "symbols/KvxSymAxis.h"

namespace {

void BM_GridDoubleClick(benchmark::State& state) {
  const int letters = static_cast<int>(state.range(0));
  kvx::QueueLineSource input;
  kvx::host::Session session(input);
  KvxSymAxis::rxInit();
  FxEditorSymReactor reactor;
  zcedEditor->addReactor(&reactor);
  auto* grid = new KvxSymAxis;
  grid->SetType(801);
  grid->SetScale(1);
  grid->SetSymDiametr(10);
  grid->SetOlSize(5);
  grid->SetAxPos(VIDU_CODES::kAbLeft);
  grid->SetNxPos(VIDU_CODES::kNmDown);
  for (int k = 0; k < letters; ++k) {
    grid->RecsAx[static_cast<DWORD>(k)] = kvx::Format("А%d", k + 1).c_str();
    grid->SpacingsAx[static_cast<DWORD>(k)] = k == 0 ? 0.0 : 10.0;
  }
  for (DWORD k = 0; k < 2; ++k) {
    grid->RecsNx[k] = kvx::Format("%u", k + 1).c_str();
    grid->SpacingsNx[k] = k == 0 ? 0.0 : 10.0;
  }
  grid->GetBasePoints()[1] = ZcGePoint3d(0, 0, 0);
  ZcDbBlockTableRecord* space = nullptr;
  ZcDbDatabase* db = curDoc()->database();
  if (zcdbOpenObject(space, db->modelSpaceId(), ZcDb::kForWrite) != Zcad::eOk) {
    state.SkipWithError("no model space");
    return;
  }
  ZcDbObjectId id;
  space->appendZcDbEntity(id, grid);
  grid->close();
  space->close();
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
