// The plain exports of the catalog module. The proxy entity class
// (KvxDrawObjectProxy) is exported from the objects library compiled in.
#include "objects/DrawObject.h"
#include "objects/KvxDrawObjectProxy.h"

extern "C" KVX_BELVIK_API bool DrawObject(HWND owner, GEOSPACE::IDrawingSpace* space,
                                          GEOTYPE_DEFINITION::IGeoBlock* block, const ZcGePoint3d* position,
                                          double angle) {
  return kvx::belvik::DrawObject(owner, space, block, position, angle);
}
