// The result slot of the exports that return geometry blocks, and the export
// that frees what they return.
#include "explorer/format_exports.h"
#include "framework/framework.h"

GEOTYPE_DEFINITION::TGeoBlockCollection* gCollection = nullptr;

void ModuleFreeGeoBlock(GEOTYPE_DEFINITION::TGeoBlockCollection* blocks) {
  kvx::GuardedCall([&] { delete blocks; });
}
