// The binding of the symbol dialog library: found by the registry value
// "SYMEXP.DLL", loaded for each dialog and released after it.
#pragma once

#include "framework/types.h"
#include "geometry/geometry.h"
#include "geospace/HostServices.h"

// The shape of the dialog library's dialog exports.
typedef GEOTYPE_DEFINITION::IGeoBlock* (*SymbolDialogProc)(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                           GEOTYPE_DEFINITION::IGeoBlock* current);
typedef void (*FreeBlockProc)(GEOTYPE_DEFINITION::IGeoBlock* block);

class SymbolDialogLibrary {
 public:
  typedef GEOTYPE_DEFINITION::IGeoBlock IGeoBlock;
  typedef GEOSPACE::IDrawingSpace IDrawingSpace;

  // The library's handle; null (after telling the user) when it cannot be had.
  HMODULE Load();

  // Each runs its dialog on `block`: afterwards the block holds what the user
  // confirmed, or is empty when the user cancelled. The result tells whether
  // a dialog ran at all: false when the library or its exports are missing
  // (the user is told; the block is then as the caller filled it).
  bool SectionSymbol(HWND parent, IDrawingSpace* space, IGeoBlock* block);
  bool DivisionSymbol(HWND parent, IDrawingSpace* space, IGeoBlock* block);
  bool MrkCmmSymbol(HWND parent, IDrawingSpace* space, IGeoBlock* block);
  bool LvlMrkSymbol(HWND parent, IDrawingSpace* space, IGeoBlock* block);
  bool JpntSymbol(HWND parent, IDrawingSpace* space, IGeoBlock* block);
  bool CoordLineSymbol(HWND parent, IDrawingSpace* space, IGeoBlock* block);
  bool BoundHatchSymbol(HWND parent, IDrawingSpace* space, IGeoBlock* block);
  bool WeldSymbol(HWND parent, IDrawingSpace* space, IGeoBlock* block);

 private:
  bool RunDialog(const char* exportName, HWND parent, IDrawingSpace* space, IGeoBlock* block);

  HMODULE m_module = nullptr;
  bool m_loadedHere = false;
};

typedef bool (SymbolDialogLibrary::*SymbolDialogOperation)(HWND, GEOSPACE::IDrawingSpace*,
                                                           GEOTYPE_DEFINITION::IGeoBlock*);
// Runs one dialog with a loader of its own, over the host's main window and
// for the working drawing; the result is the operation's.
bool RunSymbolDialog(SymbolDialogOperation dialog, GEOTYPE_DEFINITION::IGeoBlock* block);
