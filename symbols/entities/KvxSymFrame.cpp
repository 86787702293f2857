/*
 * Provides the shared plumbing for the symbol entities and the base frame class they build on. The
 * kvx::sym helpers look up or register a runtime class once and cache it in a caller-owned
 * pointer. They also file a size record in one fixed member order and write DXF output with a
 * class marker. KvxSymFrame keeps its geometry as base points in a map keyed by DWORD, and
 * transforms, grip reads and grip moves all work on that map. Grip index i stands for key i + 1,
 * so grips and keys only line up while the keys run 1, 2, 3 … without gaps.
 */
#include "symbols/KvxSymFrame.h"

namespace kvx {
namespace sym {

namespace {
// Members of the size record in the order they are filed.
constexpr int kSizeFilingOrder[8] = {2, 3, 4, 1, 7, 6, 0, 5};
}  // namespace

// The dictionary is consulted only while the cached pointer is null; a null result leaves it null,
// so the next call looks again.
ZcRxClass* KnownClass(ZcRxClass*& stored, const char* name) {
  if (stored == nullptr) stored = static_cast<ZcRxClass*>(zcrxClassDictionary()->at(name));
  return stored;
}

void RegisterClass(ZcRxClass*& stored, const char* name, const char* dxfName, int proxyFlags,
                   ZcRxPseudoConstructor constructor, AppNameChangeFuncPtr appNameChange) {
  // A class already cached and still in the dictionary under this name is kept as is. A different
  // class under the name aborts. A cached class whose name is no longer found is replaced by a new
  // one.
  if (stored != nullptr) {
    ZcRxObject* entry = zcrxClassDictionary()->at(name);
    if (entry == stored) return;
    if (entry != nullptr) zcrx_abort("Class mismatch");
  }
  // Destroy is handed over as the hook that deletes instances of the new class.
  stored = newZcRxClass(name, "GxDbEntity", 27, 25, proxyFlags, constructor, dxfName, kAppName, appNameChange,
                        &Destroy);
}

void Destroy(ZcRxObject* object) { delete object; }

// The record goes out as members 2, 3, 4, 1, 7, 6, 0, 5; ReadSize must read back in exactly this
// order.
void WriteSize(ZcDbDwgFiler* filer, const SECTIONSIZE& size) {
  for (int member : kSizeFilingOrder) filer->writeItem(size[member]);
}

void ReadSize(ZcDbDwgFiler* filer, SECTIONSIZE& size) {
  for (int member : kSizeFilingOrder) filer->readItem(&size[member]);
}

// The returned status is the base fields' status, taken before the group 100 marker with the class
// name is written.
Zcad::ErrorStatus DxfOutWithMarker(const ZcDbEntity* entity, ZcDbDxfFiler* filer, const char* className) {
  Zcad::ErrorStatus es = entity->ZcDbEntity::dxfOutFields(filer);
  filer->writeItem(100, className);
  return es;
}

}  // namespace sym
}  // namespace kvx

// Returns null when the key is absent; key 0 must not hold a point, since KeyOfGrip uses 0 to mean
// "no grip".
const ZcGePoint3d* KvxSymFrame::BasePoint(DWORD key) const {
  auto it = m_basePoints.find(key);
  return it == m_basePoints.end() ? nullptr : &it->second;
}

ZcGePoint3d* KvxSymFrame::BasePoint(DWORD key) {
  auto it = m_basePoints.find(key);
  return it == m_basePoints.end() ? nullptr : &it->second;
}

// Grip 0 maps to key 1 and grip 2 to key 3; a negative index, or a key with no point, gives 0.
DWORD KvxSymFrame::KeyOfGrip(int index) const {
  if (index < 0) return 0;
  DWORD key = static_cast<DWORD>(index) + 1;
  return BasePoint(key) != nullptr ? key : 0;
}

// Draws nothing itself.
void KvxSymFrame::viewportDraw(ZcGiViewportDraw*) { assertReadEnabled(); }

Zcad::ErrorStatus KvxSymFrame::transformBy(const ZcGeMatrix3d& xform) {
  assertWriteEnabled();
  for (auto& entry : m_basePoints) entry.second.transformBy(xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymFrame::getGripPoints(ZcDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                                             const ZcGeVector3d& curViewDir, int bitFlags) const {
  assertReadEnabled();
  return ZcDbEntity::getGripPoints(grips, curViewUnitSize, gripSize, curViewDir, bitFlags);
}

// The two int arrays are left untouched.
Zcad::ErrorStatus KvxSymFrame::getGripPoints(ZcGePoint3dArray& gripPoints, ZcDbIntArray&, ZcDbIntArray&) const {
  return KvxSymFrame::getGripPoints(gripPoints);
}

// Appends without clearing, in ascending key order, so grip i is the i-th key rather than key i +
// 1 whenever keys have gaps.
Zcad::ErrorStatus KvxSymFrame::getGripPoints(ZcGePoint3dArray& gripPoints) const {
  assertReadEnabled();
  for (const auto& entry : m_basePoints) gripPoints.append(entry.second);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymFrame::moveGripPointsAt(const ZcDbVoidPtrArray& appData, const ZcGeVector3d& offset,
                                                int bitFlags) {
  assertWriteEnabled();
  return ZcDbEntity::moveGripPointsAt(appData, offset, bitFlags);
}

// Indices with no matching point are skipped; an index given twice moves its point twice.
Zcad::ErrorStatus KvxSymFrame::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  for (int index : indices)
    if (ZcGePoint3d* point = BasePoint(KeyOfGrip(index))) *point += offset;
  return Zcad::eOk;
}

// Turns absolute positions into offsets measured from the grips as read once at the start. The
// offset call is unqualified, so a subclass's offset version handles each move, including any
// points it drags along. Example: grip 1 at (5,0) with new position (7,1) moves by (2,1).
Zcad::ErrorStatus KvxSymFrame::moveGripPointsAt(const ZcGePoint3dArray& newPositions, const ZcDbIntArray& indices) {
  assertWriteEnabled();
  ZcGePoint3dArray current;
  getGripPoints(current);
  for (int index : indices) {
    if (index < 0 || index >= current.length() || index >= newPositions.length()) continue;
    ZcDbIntArray one;
    one.append(index);
    moveGripPointsAt(one, newPositions[index] - current[index]);
  }
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymFrame::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t, const ZcGePoint3d&,
                                              const ZcGePoint3d&, const ZcGeMatrix3d&, const ZcGeMatrix3d&,
                                              ZcGePoint3dArray& snapPoints) const {
  assertReadEnabled();
  // While m_onEdit is set, or for any mode but endpoint, no point is offered; otherwise only key 1
  // is.
  if (m_onEdit || osnapMode != ZcDb::kOsModeEnd) return Zcad::eOk;
  if (const ZcGePoint3d* first = BasePoint(1)) snapPoints.append(*first);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymFrame::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t, const ZcGePoint3d&,
                                              const ZcGePoint3d&, const ZcGeFastTransform&,
                                              ZcGePoint3dArray& snapPoints, ZcDbIntArray&,
                                              const ZcGeMatrix3d&) const {
  assertReadEnabled();
  // The centre snap offers the point with the smallest key.
  if (osnapMode == ZcDb::kOsModeCen && !m_basePoints.empty()) snapPoints.append(m_basePoints.begin()->second);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymFrame::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                              const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                              const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                              ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints,
                                    geomIds, insertionMat);
}

Zcad::ErrorStatus KvxSymFrame::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                              const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                              const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                              ZcDbIntArray& geomIds) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints,
                                    geomIds);
}

Zcad::ErrorStatus KvxSymFrame::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                              const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                              const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                              ZcDbIntArray& geomIds) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, gsSelectionMark, pickPoint, lastPoint, viewXform, snapPoints,
                                    geomIds);
}
