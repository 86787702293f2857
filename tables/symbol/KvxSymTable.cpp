/*
 * Defines a host drawing entity whose geometry is a position, a width, a height and three corner
 * points derived from them. Each of the position, width and height setters stores its value, then
 * recomputes all three corners; the table-size setters answer success but store nothing. Drawing
 * chooses an edit or normal path by the edit state, and neither draws anything. Snap queries that
 * carry a view go to the base entity, grips stay empty, and filing covers only the base entity's
 * data.
 */
#include "tables/KvxSymTable.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymTable, "KVXSYMTABLE", 1)

Zcad::ErrorStatus KvxSymTable::setSize(int, int) { return Zcad::eOk; }
// Any column or row index and any size are accepted and dropped, so eOk here does not mean
// anything was stored.
Zcad::ErrorStatus KvxSymTable::setColumnWidth(int, double) { return Zcad::eOk; }
Zcad::ErrorStatus KvxSymTable::setRowHeight(int, double) { return Zcad::eOk; }

// The position is the lower-left corner. With position (10, 20, 0), width 30 and height 5,
// upper-left is (10, 25, 0), lower-right is (40, 20, 0) and upper-right is (40, 25, 0). Negative
// sizes are not clamped, and all corners keep the position's z.
void KvxSymTable::DeriveCorners() {
  const ZcGePoint3d& p = m_position;
  m_upperLeft.set(p.x, p.y + m_height, p.z);
  m_lowerRight.set(p.x + m_width, p.y, p.z);
  m_upperRight.set(p.x + m_width, p.y + m_height, p.z);
}

Zcad::ErrorStatus KvxSymTable::setPosition(ZcGePoint3d point) {
  m_position = point;
  DeriveCorners();
  return Zcad::eOk;
}

// Each setter recomputes every corner from all three stored values, so position, width and height
// can be set in any order.
void KvxSymTable::setdocWidth(double width) {
  m_width = width;
  DeriveCorners();
}

void KvxSymTable::setdocHeight(double height) {
  m_height = height;
  DeriveCorners();
}

// Both paths answer true, so the result does not depend on the edit state.
bool KvxSymTable::worldDraw(ZcGiWorldDraw* mode) { return _isEdit() ? worldDrawEdit(mode) : worldDrawEx(mode); }

// Answering true tells the host that no viewport drawing is needed.
bool KvxSymTable::worldDrawEdit(ZcGiWorldDraw*) { return true; }
bool KvxSymTable::worldDrawEx(ZcGiWorldDraw*) { return true; }

// Asserts read access and draws nothing.
void KvxSymTable::viewportDraw(ZcGiViewportDraw*) { assertReadEnabled(); }

// The matrix is not applied: position, sizes and corners stay as they were.
Zcad::ErrorStatus KvxSymTable::transformBy(const ZcGeMatrix3d&) {
  assertWriteEnabled();
  return Zcad::eOk;
}

// This overload and the next three differ only in the view transform type and in passing the
// insertion matrix; each asserts read access and hands every argument to the base entity
// unchanged.
Zcad::ErrorStatus KvxSymTable::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                              const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                              const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                              ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints,
                                    geomIds, insertionMat);
}

Zcad::ErrorStatus KvxSymTable::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                              const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                              const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                              ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints,
                                    geomIds, insertionMat);
}

Zcad::ErrorStatus KvxSymTable::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                              const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                              const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                              ZcDbIntArray& geomIds) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints,
                                    geomIds);
}

Zcad::ErrorStatus KvxSymTable::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                              const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                              const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                              ZcDbIntArray& geomIds) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints,
                                    geomIds);
}

// Adds no grip points, so there is nothing for moveGripPointsAt to move.
Zcad::ErrorStatus KvxSymTable::getGripPoints(ZcGePoint3dArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymTable::moveGripPointsAt(const ZcGePoint3dArray&, const ZcDbIntArray&) {
  assertWriteEnabled();
  return Zcad::eOk;
}

// Unlike the overloads above, this form is not forwarded: it answers eOk and adds no snap points.
Zcad::ErrorStatus KvxSymTable::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                              const ZcGeMatrix3d&, const ZcGeMatrix3d&, ZcGePoint3dArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}

// Only the host entity's data is filed: the document, sizes and position
// are not part of a drawing file.
Zcad::ErrorStatus KvxSymTable::dwgInFields(ZcDbDwgFiler* filer) { return ZcDbEntity::dwgInFields(filer); }

// The output filers assert read access before writing, while the input filers go straight to the
// base.
Zcad::ErrorStatus KvxSymTable::dwgOutFields(ZcDbDwgFiler* filer) const {
  assertReadEnabled();
  return ZcDbEntity::dwgOutFields(filer);
}

Zcad::ErrorStatus KvxSymTable::dxfInFields(ZcDbDxfFiler* filer) { return ZcDbEntity::dxfInFields(filer); }

Zcad::ErrorStatus KvxSymTable::dxfOutFields(ZcDbDxfFiler* filer) const {
  assertReadEnabled();
  return ZcDbEntity::dxfOutFields(filer);
}
