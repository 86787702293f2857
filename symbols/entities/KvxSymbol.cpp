/*
 * Serves as a base symbol entity whose drawing, transform, grip and snap overrides change nothing.
 * Drawing succeeds with no geometry, transforms and grip moves report eOk, and no grips or snap
 * points are added.
 */
#include "symbols/KvxSymbol.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymbol, "KVXSYMBOL", 1)

bool KvxSymbol::worldDraw(ZcGiWorldDraw*) {
  assertReadEnabled();
  return true;
}

void KvxSymbol::viewportDraw(ZcGiViewportDraw*) {}

Zcad::ErrorStatus KvxSymbol::transformBy(const ZcGeMatrix3d&) {
  assertWriteEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymbol::getGripPoints(ZcGePoint3dArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymbol::moveGripPointsAt(const ZcGePoint3dArray&, const ZcDbIntArray&) {
  assertWriteEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymbol::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                            const ZcGeMatrix3d&, const ZcGeMatrix3d&, ZcGePoint3dArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}
