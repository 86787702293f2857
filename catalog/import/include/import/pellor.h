// The exports of the import dialogs library Pellor (libpellor.so, registry
// value "OBJIN.DLL"). The catalog module calls "SImport" and "UImport" from a
// store command (type 5) with the block read from the user's selection; the
// explorer calls "EditDbObject" for an object it shows. Each export works on
// a copy of the caller's block, which it never changes, and reports an
// exception that escapes it and answers false.
#pragma once

#include "framework/framework.h"
#include "geometry/block.h"

#define PELLOR_API extern "C" __attribute__((visibility("default")))

// Stores the block in the objects base ("ARM") as a new object or as a view
// of a stored one, as the import dialog decides. True only when everything
// the dialog asked for was stored; false on cancel, for an empty block, and
// after a failed write has been told (nothing of it stays).
PELLOR_API bool SImport(HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block);
// The same for the user base ("USDB"); the group the command chose travels in
// the block's extended-data value B.
PELLOR_API bool UImport(HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block);
// The parameters of the stored object the block names (type: object,
// subtype: variant) in the base `dbKey`; no geometry is written. True when
// the dialog was confirmed and its changes, if any, were stored.
PELLOR_API bool EditDbObject(CString dbKey, HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block);
