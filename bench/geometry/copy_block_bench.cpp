// Copying a large geometry block, as every deliverable does with a block it
// receives: 1,000 items, 1,000 points and 100 scope points.
#include <benchmark/benchmark.h>

#include "geometry/block.h"

using namespace GEOTYPE_DEFINITION;

namespace {

// Fills a block with 20 parameters, a caption, 1,000 points, 100 scope points and 1,000 items.
// Every tenth item is a text, and each item gets a layer name.
void Fill(TGeoBlock& block) {
  for (DWORD n = 1; n <= 20; ++n) block.SetParam(n, n * 1.5);
  block.GetExtData()->SetCaption("Колонна железобетонная К-1");
  IGeoPointsBlock* points = block.GetPointsBlock();
  for (int i = 0; i < 1000; ++i) points->AddPoint(static_cast<WORD>(i % 100 + 1), 1, i, -i, 0);
  IScopePointBlock* scope = block.GetScopePointBlock();
  for (DWORD key = 1; key <= 100; ++key)
    scope->AddScopePoint(static_cast<int>(key), key, key == 1 ? 1 : 2, key, key, 0, 0, 0, 0, 0);
  GeoPointRefMap refs;
  for (DWORD id = 1; id <= 1000; ++id) {
    refs.RemoveAll();
    refs.SetAt(1, id);
    // The second reference wraps around, so the last item, id 1000, refers to id 1000 % 1000 + 1 =
    // 1.
    refs.SetAt(2, id % 1000 + 1);
    bool text = id % 10 == 0;
    block.AddItem(text ? GEO_ITEM_TEXT : GEO_ITEM_LINE, id, &refs,
                  text ? "Обозначение узла по серии" : "", 0);
    block.GetItemCollection()->GetItem(id)->GetTraits()->SetLayerName("Конструкции");
  }
}

void BM_CopyBlock(benchmark::State& state) {
  TGeoBlock source;
  Fill(source);
  // The target lives outside the loop, so every iteration after the first copies onto a block that
  // already holds the previous copy.
  TGeoBlock target;
  for (auto _ : state) {
    target.CopyFrom(&source);
    benchmark::DoNotOptimize(target.GetItemCount());
  }
}
BENCHMARK(BM_CopyBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
