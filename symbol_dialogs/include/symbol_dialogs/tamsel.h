// The exports of the symbol dialogs library (libtamsel.so). The symbol module
// loads the library by the registry value "SYMEXP.DLL", looks an export up by
// its name, runs the dialog on its geometry block and hands the returned
// block back to FreeBlock.
#pragma once

#include "framework/types.h"
#include "geometry/block.h"
#include "geometry/collection.h"

namespace GEOSPACE {
class IDrawingSpace;
}

#define TAMSEL_API extern "C" __attribute__((visibility("default")))

// Every dialog export: the caller's block is only read; the result is a new
// block of the library (an empty one when the user cancelled; the section
// export answers NULL instead), to be freed with FreeBlock.
typedef GEOTYPE_DEFINITION::IGeoBlock* (*SymbolDialogProc)(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                           GEOTYPE_DEFINITION::IGeoBlock* current);

TAMSEL_API GEOTYPE_DEFINITION::IGeoBlock* SectionSymbol(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                        GEOTYPE_DEFINITION::IGeoBlock* current);
TAMSEL_API GEOTYPE_DEFINITION::IGeoBlock* DivisionSymbol(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                         GEOTYPE_DEFINITION::IGeoBlock* current);
TAMSEL_API GEOTYPE_DEFINITION::IGeoBlock* LvlMrkSymbol(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                       GEOTYPE_DEFINITION::IGeoBlock* current);
TAMSEL_API GEOTYPE_DEFINITION::IGeoBlock* MrkCmmSymbol(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                       GEOTYPE_DEFINITION::IGeoBlock* current);
TAMSEL_API GEOTYPE_DEFINITION::IGeoBlock* JpntSymbol(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                     GEOTYPE_DEFINITION::IGeoBlock* current);
TAMSEL_API GEOTYPE_DEFINITION::IGeoBlock* CoordLineSymbol(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                          GEOTYPE_DEFINITION::IGeoBlock* current);
TAMSEL_API GEOTYPE_DEFINITION::IGeoBlock* BoundHatchSymbol(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                           GEOTYPE_DEFINITION::IGeoBlock* current);
TAMSEL_API GEOTYPE_DEFINITION::IGeoBlock* WeldSymbol(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                     GEOTYPE_DEFINITION::IGeoBlock* current);

// NULL is ignored.
TAMSEL_API void FreeBlock(GEOTYPE_DEFINITION::IGeoBlock* block);
TAMSEL_API void ModuleFreeGeoCollection(GEOTYPE_DEFINITION::TGeoBlockCollection* collection);

// The host entry point of the library's sample command group "ModalDialog",
// for a user who loads the library into the host as an application: message
// 1 adds the command "_CreateDialog", message 2 removes it; the answer is 0.
TAMSEL_API int acrxEntryPoint(int message, void* appPacket);
