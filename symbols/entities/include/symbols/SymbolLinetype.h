// Linetype lookups of the symbols, in the working drawing.
#pragma once

#include "geospace/HostServices.h"
#include "host/host.h"

namespace kvx {
namespace sym {

// The working drawing's linetype of that name, erased records included (the
// host adapters' lookup).
using GEOSPACE::FindLinetype;

// The lookup the strip classes export: only a table that cannot be opened is
// reported; a name that is not there leaves `id` as it was.
Zcad::ErrorStatus LinetypeIdFromString(const char* name, ZcDbObjectId& id);

}  // namespace sym
}  // namespace kvx
