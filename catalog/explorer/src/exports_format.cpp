// The exports of sheet formats, title blocks and text documents.
#include <memory>

#include "explorer/format_exports.h"
#include "format.h"
#include "titleblock.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlockCollection;

namespace {

// The two form dialogs share one road: a copy of the caller's block is
// edited; OK hands back a new collection holding it.
template <typename Run>
TGeoBlockCollection* EditCopy(IGeoBlock* block, Run run) {
  if (block == nullptr || block->IsEmpty()) return nullptr;
  TGeoBlockCollection* result = nullptr;
  kvx::GuardedCall([&] {
    auto adapter = std::make_unique<FxObjectAdapter>();
    auto copy = std::make_unique<TGeoBlock>();
    copy->CopyFrom(block);
    if (run(*adapter, copy.get()) != IDOK) return;
    auto blocks = std::make_unique<TGeoBlockCollection>();
    blocks->AddBlock(copy.get());
    result = gCollection = blocks.release();
  });
  return result;
}

}  // namespace

TGeoBlockCollection* FormatCreate(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  gCollection = nullptr;
  kvx::GuardedCall([&] {
    gCollection = new TGeoBlockCollection;
    auto dialog = std::make_unique<CDialogFormat>(CWnd::FromHandle(parent));
    auto chosen = std::make_unique<TGeoBlock>();
    // A placed object read back from the drawing comes whole, so that the
    // dialog can keep what was typed into it; a new one names only its object.
    if (block != nullptr && !block->IsEmpty())
      chosen->CopyFrom(block);
    else
      chosen->SetType(block != nullptr ? block->GetType() : 0);
    // A frame without geometry could not be placed: only a loaded one goes back.
    if (dialog->Run(parent, space, chosen.get()) && !chosen->IsEmpty()) gCollection->AddBlock(chosen.get());
  });
  return gCollection;
}

TGeoBlockCollection* FormatChange(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  TGeoBlockCollection* blocks = gCollection = nullptr;
  const bool done = kvx::GuardedCall([&] {
    blocks = gCollection = new TGeoBlockCollection;
    if (block == nullptr || block->IsEmpty()) return;
    // The dialog works on a copy of the block: OK gives back what was chosen
    // there, anything else the block as it came.
    auto working = std::make_unique<TGeoBlock>();
    working->CopyFrom(block);
    auto dialog = std::make_unique<CDialogFormat>(CWnd::FromHandle(parent));
    const bool chosen = dialog->Run(parent, space, working.get()) && !working->IsEmpty();
    blocks->SetBlock(1, chosen ? working.get() : block);
  });
  if (!done && blocks != nullptr) blocks->RemoveAll();
  return blocks;
}

TGeoBlockCollection* TxtDocument(HWND, GEOSPACE::IDrawingSpace*, IGeoBlock* block) {
  return EditCopy(block, [](FxObjectAdapter& adapter, IGeoBlock* copy) { return adapter.RunTextDocument(copy); });
}

TGeoBlockCollection* FormatRecord(HWND, GEOSPACE::IDrawingSpace*, IGeoBlock* block) {
  return EditCopy(block, [](FxObjectAdapter& adapter, IGeoBlock* copy) { return adapter.RunStamp(copy); });
}
