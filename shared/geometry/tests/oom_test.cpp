// Running out of memory anywhere inside a copy is reported to the user and
// leaves every object whole: no crash, no leak (ASan watches), and a later
// copy succeeds. The program replaces the global allocator so that one chosen
// allocation fails; each test sweeps that choice over every allocation the
// operation makes.
#include <gtest/gtest.h>

#include <functional>

#include "framework/testing/failing_allocator.h"
#include "framework/uidriver.h"
#include "geometry/collection.h"

using kvx::testing::g_allocationsBeforeFailure;

using namespace GEOTYPE_DEFINITION;

namespace {

void FillSource(TGeoBlock& block) {
  for (DWORD n = 1; n <= 3; ++n) block.SetParam(n, n);
  block.GetExtData()->SetCaption("Фундаментная плита ФП-1");
  block.GetTraits()->SetLayerName("Конструкции железобетонные");
  GeoPointRefMap refs;
  refs.SetAt(1, 1);
  refs.SetAt(2, 2);
  block.AddItem(GEO_ITEM_TEXT, 1, &refs, "Текст длиннее короткой строки", 0);
  block.AddItem(GEO_ITEM_LINE, 2, &refs, "", 0);
  block.GetPointsBlock()->AddPoint(1, 0, 0, 0, 0);
  block.GetPointsBlock()->AddPoint(1, 0, 1, 0, 0);
  block.GetScopePointBlock()->AddScopePoint(1, 1, 1, 0, 0, 0, 0, 0, 0, 0);
  block.GetScopePointBlock()->AddScopePoint(2, 2, 2, 5, 0, 0, 0, 0, 0, 0);
}

bool SameContent(const IGeoBlock& a, const IGeoBlock& b) {
  return a.GetItemCount() == b.GetItemCount() &&
         a.GetPointsBlock()->GetCount() == b.GetPointsBlock()->GetCount() &&
         a.GetScopePointBlock()->GetCount() == b.GetScopePointBlock()->GetCount() &&
         a.GetParamMap()->GetCount() == b.GetParamMap()->GetCount() &&
         a.GetExtData()->GetCaption() == b.GetExtData()->GetCaption() &&
         a.GetTraits()->GetLayerName() == b.GetTraits()->GetLayerName();
}

// Runs `operation` failing its first, second, ... allocation until it runs
// without reaching the failure. After each failed run `check` looks at the
// state; every failure must have been reported. Returns the number of runs.
int SweepFailures(const std::function<void()>& operation, const std::function<void()>& check) {
  kvx::ScriptedUiDriver ui;
  kvx::ScopedUiDriver installed(&ui);
  for (long n = 0;; ++n) {
    ui.ClearLog();
    g_allocationsBeforeFailure = n;
    operation();
    bool failed = g_allocationsBeforeFailure < 0;
    g_allocationsBeforeFailure = -1;
    if (!failed) return static_cast<int>(n);
    EXPECT_FALSE(ui.Boxes().empty()) << "allocation " << n << " failed silently";
    check();
  }
}

}  // namespace

TEST(GeometryOutOfMemory, BlockConstructor) {
  // Placement keeps the block's own storage out of the sweep: only its parts fail.
  alignas(TGeoBlock) unsigned char storage[sizeof(TGeoBlock)];
  int runs = SweepFailures(
      [&] {
        auto* block = new (storage) TGeoBlock;
        // A block that could not make its parts holds none and can be destroyed.
        if (block->GetExtData() == nullptr) {
          EXPECT_EQ(block->GetItemCollection(), nullptr);
          EXPECT_EQ(block->GetScopePointBlock(), nullptr);
        }
        block->~TGeoBlock();
      },
      [] {});
  EXPECT_GE(runs, 6);
}

TEST(GeometryOutOfMemory, BlockCopyFrom) {
  TGeoBlock source;
  FillSource(source);
  TGeoBlock target;
  int runs = SweepFailures([&] { target.CopyFrom(&source); },
                           [&] {
                             target.CopyFrom(&source);
                             EXPECT_TRUE(SameContent(target, source));
                             target.Clear();
                           });
  EXPECT_GT(runs, 10);
  EXPECT_TRUE(SameContent(target, source));
}

TEST(GeometryOutOfMemory, CollectionCopyAndAdd) {
  TGeoBlock block;
  FillSource(block);
  TGeoBlockCollection source;
  source.AddBlock(&block);
  source.AddBlock(&block);
  TGeoBlockCollection target;
  SweepFailures(
      [&] {
        target.CopyFrom(&source);
        target.AddBlock(&block);
      },
      [&] {
        target.CopyFrom(&source);
        ASSERT_EQ(target.GetMaxId(), 2u);
        EXPECT_TRUE(SameContent(*target.m_blocks[2], block));
      });
  EXPECT_EQ(target.GetMaxId(), 3u);
  EXPECT_TRUE(SameContent(*target.m_blocks[3], block));
}
