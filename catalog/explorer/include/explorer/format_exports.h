// The explorer library's exports of sheet formats, title blocks and text
// documents, and the collection slot they share with the other exports that
// return geometry blocks. A returned collection belongs to the caller, who
// hands it back to ModuleFreeGeoBlock.
#pragma once

#include "explorer/ferlin.h"
#include "geometry/collection.h"
#include "geospace/HostServices.h"

// The collection the last collection-returning export made (not cleared by
// ModuleFreeGeoBlock); callers use the returned pointer.
extern "C" __attribute__((visibility("default"))) GEOTYPE_DEFINITION::TGeoBlockCollection* gCollection;

// Frees a collection an export returned; null does nothing.
FERLIN_API void ModuleFreeGeoBlock(GEOTYPE_DEFINITION::TGeoBlockCollection* blocks);

// The sheet format dialog on a new block of the given block's object: the
// frame, title block or document chosen, in a collection; empty when cancelled.
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* FormatCreate(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                 GEOTYPE_DEFINITION::IGeoBlock* block);
// The sheet format dialog; the given block comes back as it was (empty for
// an empty block or after a failure).
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* FormatChange(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                 GEOTYPE_DEFINITION::IGeoBlock* block);
// The text document dialog on a copy of the block: the edited copy on OK,
// null otherwise (also for a null or empty block).
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* TxtDocument(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                GEOTYPE_DEFINITION::IGeoBlock* block);
// The title-block dialog on a copy of the block, as TxtDocument.
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* FormatRecord(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                 GEOTYPE_DEFINITION::IGeoBlock* block);
