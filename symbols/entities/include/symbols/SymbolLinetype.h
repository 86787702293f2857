// Linetype lookups of the symbols, in the working drawing.
#pragma once

#include "host/host.h"

namespace kvx {
namespace sym {

// Looks a linetype up in the working drawing's linetype table, erased records
// included: the status of opening the table, else of the lookup (eOk with
// `id` filled in when found).
Zcad::ErrorStatus FindLinetype(const char* name, ZcDbObjectId& id);

// The lookup the strip classes export: only a table that cannot be opened is
// reported; a name that is not there leaves `id` as it was.
Zcad::ErrorStatus LinetypeIdFromString(const char* name, ZcDbObjectId& id);

}  // namespace sym
}  // namespace kvx
