// The exports of the catalog explorer library (libferlin.so, registry value
// "RNM.DLL"). The catalog module loads the library, looks an export up by the
// name its command row gives, calls it and frees the library again.
#pragma once

#include "framework/types.h"
#include "framework/wintypes.h"
#include "geometry/block.h"
#include "geometry/collection.h"
#include "geospace/HostServices.h"

#define FERLIN_API extern "C" __attribute__((visibility("default")))

// Added to an object of the user base ("USDB") where one number stands for an
// object of either base: 1 .. 0xFFFFFF are objects of the objects base.
constexpr DWORD UserDbIdOffset = 0xFFFFFF;
// From here on a number asks for a new object of the user base: the group id
// above it.
constexpr DWORD ParamIdBase = 0x0FFFFFFF;

// The collection the last collection-returning export made (null when the
// library is loaded, and after a cancelled ObjectCreate). Callers use the
// returned pointer; the slot is not cleared by ModuleFreeGeoBlock.
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* gCollection;

// Shows the catalog explorer modally: the chosen object of the objects base
// ("ARM") as it is stored, one of the user base plus UserDbIdOffset, a
// request for a new object of the user base as ParamIdBase + group; 0 when
// nothing was chosen or the dialog was cancelled.
FERLIN_API DWORD ExploreDialog(HWND parent);
// The about box; always 0.
FERLIN_API int DlgAbout(HWND parent);
// The help file "Application.chm" at its start page; always 0.
FERLIN_API int HelpDocument(HWND parent);
// The scale dialog seeded with the block's scale: the new scale, 1.0 after a
// failure. ObjectScale is the same function.
FERLIN_API double GlobalScale(HWND parent, GEOSPACE::IDrawingSpace* unused, GEOTYPE_DEFINITION::IGeoBlock* block);
FERLIN_API double ObjectScale(HWND parent, GEOSPACE::IDrawingSpace* unused, GEOTYPE_DEFINITION::IGeoBlock* block);
// The scale dialog without a parent, seeded with `current`.
FERLIN_API double Scale(HWND unused, double current);
// The object properties dialog on the block's object (its type, the encoded
// catalog identifier); a block with geometry is edited. The object's blocks,
// or null when cancelled; free it with ModuleFreeGeoBlock.
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* ObjectCreate(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                  GEOTYPE_DEFINITION::IGeoBlock* block);
// A copy of the block under id 1; for an empty block a question and an empty
// collection.
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* ObjectEdit(HWND parent, GEOSPACE::IDrawingSpace* unused,
                                                                GEOTYPE_DEFINITION::IGeoBlock* block);
// Asks whether the object is to be marked removed: true on OK.
FERLIN_API bool ObjectRemove(HWND parent);
// Frees a collection this library returned; null does nothing.
FERLIN_API void ModuleFreeGeoBlock(GEOTYPE_DEFINITION::TGeoBlockCollection* collection);
