// The library's exports: one dialog per symbol kind over a copy of the
// caller's block, and the freeing of what the library hands out.
#include <memory>

#include "axisarray.h"
#include "boundary.h"
#include "division.h"
#include "joinpoint.h"
#include "levelmark.h"
#include "note.h"
#include "sample.h"
#include "section.h"
#include "symbol_dialogs/tamsel.h"
#include "weld.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// The seven exports other than the section's: a cancelled dialog gives an
// empty block, and so does a failure after the block was made.
template <class Dialog>
IGeoBlock* RunSymbolDialog(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current, bool addPoint) {
  std::unique_ptr<Dialog> dialog;
  std::unique_ptr<TGeoBlock> block;
  kvx::GuardedCall([&] {
    dialog = std::make_unique<Dialog>(CWnd::FromHandle(parent));
    block = std::make_unique<TGeoBlock>();
  });
  if (!dialog || !block) return nullptr;
  const bool ran = kvx::GuardedCall([&] {
    if (current != nullptr)
      block->CopyFrom(current);
    else if (addPoint)
      block->GetPointsBlock()->AddPoint(0, 0, 500.0, 0.0, 0.0);
    if (dialog->Run(space, block.get()) != IDOK) block->Clear();
  });
  if (!ran) block->Clear();
  return block.release();
}

}  // namespace

IGeoBlock* SectionSymbol(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current) {
  std::unique_ptr<TGeoBlock> block;
  int result = IDCANCEL;
  const bool ran = kvx::GuardedCall([&] {
    block = std::make_unique<TGeoBlock>();
    if (current != nullptr && !current->IsEmpty())
      block->CopyFrom(current);
    else
      block->GetExtData()->SetCaption("");
    CDlgSymbSection dialog(CWnd::FromHandle(parent));
    IGeoBlock* edited = block.get();
    result = dialog.Run(space, &edited);
  });
  // A failure on the way gives no block rather than a half-filled one.
  if (!ran || result != IDOK) return nullptr;
  return block.release();
}

IGeoBlock* DivisionSymbol(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current) {
  return RunSymbolDialog<CDialogDivision>(parent, space, current, true);
}

IGeoBlock* LvlMrkSymbol(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current) {
  return RunSymbolDialog<CDlgLevelMark>(parent, space, current, true);
}

IGeoBlock* MrkCmmSymbol(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current) {
  return RunSymbolDialog<CDialogNote>(parent, space, current, false);
}

IGeoBlock* JpntSymbol(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current) {
  return RunSymbolDialog<CDlgJoinPoint>(parent, space, current, false);
}

IGeoBlock* CoordLineSymbol(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current) {
  return RunSymbolDialog<CDlgAxisArray>(parent, space, current, false);
}

IGeoBlock* BoundHatchSymbol(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current) {
  return RunSymbolDialog<CDlgBoundHacth>(parent, space, current, false);
}

IGeoBlock* WeldSymbol(HWND parent, GEOSPACE::IDrawingSpace* space, IGeoBlock* current) {
  return RunSymbolDialog<CDlgWeld>(parent, space, current, false);
}

void FreeBlock(IGeoBlock* block) { delete static_cast<TGeoBlock*>(block); }

void ModuleFreeGeoCollection(GEOTYPE_DEFINITION::TGeoBlockCollection* collection) { delete collection; }

int acrxEntryPoint(int message, void* appPacket) {
  static CModalDialogApp application;
  return application.EntryPoint(message, appPacket);
}
