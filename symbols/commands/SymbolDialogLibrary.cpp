/*
 * Runs symbol dialogs exported by a separately loaded library. Each named operation passes its own
 * name as the export to look up. RunDialog loads or finds the library, resolves that export and
 * FreeBlock, lets the dialog fill a result, and replaces the caller's block with it. The library
 * is released as RunDialog returns, so each dialog call goes through loading again.
 */
#include "commands/SymbolDialogLibrary.h"

#include "commands/ModuleReports.h"
#include "framework/framework.h"
#include "win/module.h"

HMODULE SymbolDialogLibrary::Load() {
  m_module = kvx::loader::LoadModuleByRegistryValue("SYMEXP.DLL", m_loadedHere, kvx::quorin::ModuleReports());
  return m_module;
}

bool SymbolDialogLibrary::RunDialog(const char* exportName, HWND parent, IDrawingSpace* space, IGeoBlock* block) {
  if (Load() == nullptr) {
    kvx::quorin::FailForLibrary("SYMEXP.DLL");
    return false;
  }
  // Released on every way out, an exception of any kind included.
  struct Release {
    SymbolDialogLibrary* self;
    // Runs after the lambda and after any early return, so the module is released only once the
    // dialog and FreeBlock are no longer called.
    ~Release() { kvx::loader::ReleaseModule(self->m_module, self->m_loadedHere); }
  } release{this};
  auto dialog = reinterpret_cast<SymbolDialogProc>(GetProcAddress(m_module, exportName));
  auto freeBlock = reinterpret_cast<FreeBlockProc>(GetProcAddress(m_module, "FreeBlock"));
  if (dialog == nullptr || freeBlock == nullptr) {
    // A library that loads but is not the dialog library: no dialog is shown,
    // and the user is told why.
    const char* missing = dialog == nullptr ? exportName : "FreeBlock";
    kvx::loader::TellMissingExport("SYMEXP.DLL", missing);
    kvx::quorin::FailForLibrary("SYMEXP.DLL", missing);
    return false;
  }
  return kvx::GuardedCall([&] {
    IGeoBlock* result = dialog(parent, space, block);
    // The block is cleared even when the dialog returns null or an empty block, so callers read an
    // empty block as a cancel.
    block->Clear();
    if (result != nullptr && !result->IsEmpty()) block->CopyFrom(result);
    // The result goes back through the library's own FreeBlock, and this happens before the guard
    // releases the library.
    freeBlock(result);
  });
}

// The operation name doubles as the export name. For example, WeldSymbol looks up the export
// "WeldSymbol".
#define KVX_DIALOG_OPERATION(NAME)                                                              \
  bool SymbolDialogLibrary::NAME(HWND parent, IDrawingSpace* space, IGeoBlock* block) {          \
    return RunDialog(#NAME, parent, space, block);                                               \
  }
KVX_DIALOG_OPERATION(SectionSymbol)
KVX_DIALOG_OPERATION(DivisionSymbol)
KVX_DIALOG_OPERATION(MrkCmmSymbol)
KVX_DIALOG_OPERATION(LvlMrkSymbol)
KVX_DIALOG_OPERATION(JpntSymbol)
KVX_DIALOG_OPERATION(CoordLineSymbol)
KVX_DIALOG_OPERATION(BoundHatchSymbol)
KVX_DIALOG_OPERATION(WeldSymbol)

bool RunSymbolDialog(SymbolDialogOperation dialog, GEOTYPE_DEFINITION::IGeoBlock* block) {
  GEOSPACE::FxApplicationService service;
  GEOSPACE::TDrawingSpace space;
  // Each call builds a drawing space on the current working database and a fresh loader, with the
  // main window as the dialog's parent.
  space.SetDatabase(service.GetWorkingDatabase());
  SymbolDialogLibrary loader;
  return (loader.*dialog)(service.GetMainWindow(), &space, block);
}
