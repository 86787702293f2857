// The explorer library's exports of sheet formats, title blocks and text
// documents. Like the other exports that return geometry blocks they store
// their collection in gCollection too; a returned collection belongs to the
// caller, who hands it back to ModuleFreeGeoBlock (explorer/ferlin.h).
#pragma once

#include "explorer/ferlin.h"
#include "geometry/collection.h"
#include "geospace/HostServices.h"

// The sheet format dialog on a new block of the given block's object: the
// frame, title block or document chosen, in a collection; empty when cancelled.
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* FormatCreate(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                 GEOTYPE_DEFINITION::IGeoBlock* block);
// The sheet format dialog on a copy of the block: what was chosen on OK, the
// block as it came otherwise; empty for an empty block or after a failure.
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* FormatChange(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                 GEOTYPE_DEFINITION::IGeoBlock* block);
// The text document dialog on a copy of the block: the edited copy on OK,
// null otherwise (also for a null or empty block).
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* TxtDocument(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                GEOTYPE_DEFINITION::IGeoBlock* block);
// The title-block dialog on a copy of the block, as TxtDocument.
FERLIN_API GEOTYPE_DEFINITION::TGeoBlockCollection* FormatRecord(HWND parent, GEOSPACE::IDrawingSpace* space,
                                                                 GEOTYPE_DEFINITION::IGeoBlock* block);
