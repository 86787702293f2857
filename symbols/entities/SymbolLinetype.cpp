/*
 * Looks up a linetype by name; a name that is not found still gives eOk.
 */
#include "symbols/SymbolLinetype.h"

namespace kvx {
namespace sym {

Zcad::ErrorStatus LinetypeIdFromString(const char* name, ZcDbObjectId& id) {
  Zcad::ErrorStatus es = FindLinetype(name, id);
  return es == Zcad::eKeyNotFound ? Zcad::eOk : es;
}

}  // namespace sym
}  // namespace kvx
