// The catalog proxy entity.
#include "objects/KvxDrawObjectProxy.h"

#include <cstring>

#include "win/com.h"

namespace {

constexpr const char* kClassName = "KvxDrawObjectProxy";
constexpr const char* kDxfName = "KVXDRAWOBJECTPROXY";
constexpr const char* kAppName = "\"KALVEXAPPLICATION\"";
constexpr int kDwgVersion = 27;
constexpr int kMaintenanceVersion = 25;
// Without the module the host's proxy may be erased, transformed and have
// its colour, layer, linetype, linetype scale, visibility, lineweight and
// plot style changed, but not be cloned.
constexpr int kProxyFlags = 895;

// Allocates on the host heap with placement new and returns null when no memory is available. The
// class registration calls it to make new instances.
ZcRxObject* Construct() {
  void* memory = ZcHeapOperators::allocRawMem(sizeof(KvxDrawObjectProxy));
  return memory == nullptr ? nullptr : new (memory) KvxDrawObjectProxy();
}

void Destroy(ZcRxObject* object) { delete object; }

}  // namespace

// Cached class descriptor. rxInit fills it and rxUninit clears it.
ZcRxClass* KvxDrawObjectProxy::gpDesc = nullptr;
CLSID KvxDrawObjectProxy::m_CID = {};
bool KvxDrawObjectProxy::m_bHasCID = false;

// Looks the class up by name the first time it is needed and caches it. The result is null while
// the class is not registered.
ZcRxClass* KvxDrawObjectProxy::desc() {
  if (gpDesc == nullptr) gpDesc = ZcRxClass::cast(zcrxClassDictionary()->at(kClassName));
  return gpDesc;
}

// Returns null for a null object, for a class that is not registered, and for objects of any other
// kind.
KvxDrawObjectProxy* KvxDrawObjectProxy::cast(const ZcRxObject* object) {
  return object != nullptr && desc() != nullptr && object->isKindOf(desc())
             ? static_cast<KvxDrawObjectProxy*>(const_cast<ZcRxObject*>(object))
             : nullptr;
}

ZcRxClass* KvxDrawObjectProxy::isA() const { return desc(); }

void KvxDrawObjectProxy::rxInit() { rxInit(nullptr); }

// A repeated call with the same class already registered does nothing. Another class already
// registered under the same name aborts the host.
void KvxDrawObjectProxy::rxInit(AppNameChangeFuncPtr appNameChange) {
  if (gpDesc != nullptr) {
    ZcRxObject* entry = zcrxClassDictionary()->at(kClassName);
    if (entry == gpDesc) return;
    if (entry != nullptr) zcrx_abort("Class mismatch");
  }
  gpDesc = newZcRxClass(kClassName, "GxDbEntity", kDwgVersion, kMaintenanceVersion, kProxyFlags, &Construct,
                        kDxfName, kAppName, appNameChange, &Destroy);
}

void KvxDrawObjectProxy::rxUninit() {
  ZcRxClass* registered = ZcRxClass::cast(zcrxClassDictionary()->at(kClassName));
  // Deletes the class only when it was registered under this application name, so a class of that
  // name owned by another application is left in place.
  if (registered != nullptr && std::strcmp(registered->appName(), kAppName) == 0) deleteZcRxClass(registered);
  gpDesc = nullptr;
}

// Until this succeeds, getClassID returns early and writes nothing into classId.
void KvxDrawObjectProxy::initCLSID() { m_bHasCID = SUCCEEDED(CLSIDFromProgID(L"KvxDrawService.Entity", &m_CID)); }

KvxDrawObjectProxy::KvxDrawObjectProxy() = default;

KvxDrawObjectProxy::KvxDrawObjectProxy(const KvxDrawObjectProxy& other) : ZcDbEntity() {
  // Copies the eight scope points.
  for (int i = 0; i < 8; ++i) m_scopes[i] = other.m_scopes[i];
}

KvxDrawObjectProxy& KvxDrawObjectProxy::operator=(const KvxDrawObjectProxy& other) {
  for (int i = 0; i < 8; ++i) m_scopes[i] = other.m_scopes[i];
  return *this;
}

KvxDrawObjectProxy::~KvxDrawObjectProxy() = default;

Zcad::ErrorStatus KvxDrawObjectProxy::getClassID(CLSID* classId) const {
  if (!m_bHasCID) return static_cast<Zcad::ErrorStatus>(1);
  if (classId != nullptr) *classId = m_CID;
  return Zcad::eOk;
}

// Draws the eight scope points as one outline. The first point is repeated as a ninth vertex, so
// the polyline closes back on itself.
bool KvxDrawObjectProxy::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  ZcGePoint3d outline[9];
  for (int i = 0; i < 8; ++i) outline[i] = m_scopes[i];
  outline[8] = m_scopes[0];
  mode->geometry().polyline(9, outline, nullptr, -1);
  return true;
}

void KvxDrawObjectProxy::viewportDraw(ZcGiViewportDraw* mode) { ZcDbEntity::viewportDraw(mode); }

// Writes the base fields first, then the eight points in order; dwgInFields reads them back in the
// same order.
Zcad::ErrorStatus KvxDrawObjectProxy::dwgOutFields(ZcDbDwgFiler* filer) const {
  assertReadEnabled();
  Zcad::ErrorStatus status = ZcDbEntity::dwgOutFields(filer);
  for (const ZcGePoint3d& point : m_scopes) filer->writePoint3d(point);
  return status;
}

Zcad::ErrorStatus KvxDrawObjectProxy::dwgInFields(ZcDbDwgFiler* filer) {
  assertWriteEnabled();
  Zcad::ErrorStatus status = ZcDbEntity::dwgInFields(filer);
  // A stream that breaks off leaves the points as they were.
  ZcGePoint3d read[8];
  for (ZcGePoint3d& point : read) filer->readPoint3d(&point);
  // The points are replaced only when all eight were read without a filer error.
  if (filer->filerStatus() == Zcad::eOk)
    for (int i = 0; i < 8; ++i) m_scopes[i] = read[i];
  return status;
}

// DXF carries only the base entity fields; the scope points are neither written nor read there.
Zcad::ErrorStatus KvxDrawObjectProxy::dxfOutFields(ZcDbDxfFiler* filer) const { return ZcDbEntity::dxfOutFields(filer); }

Zcad::ErrorStatus KvxDrawObjectProxy::dxfInFields(ZcDbDxfFiler* filer) { return ZcDbEntity::dxfInFields(filer); }

// Accepts any matrix but leaves the stored points where they are.
Zcad::ErrorStatus KvxDrawObjectProxy::transformBy(const ZcGeMatrix3d&) {
  assertWriteEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxDrawObjectProxy::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t, const ZcGePoint3d&,
                                                     const ZcGePoint3d&, const ZcGeFastTransform&,
                                                     ZcGePoint3dArray& snapPoints, ZcDbIntArray&,
                                                     const ZcGeMatrix3d&) const {
  assertReadEnabled();
  // Only the centre snap mode offers a point, and that point is the first scope point.
  if (osnapMode == ZcDb::kOsModeCen) snapPoints.append(m_scopes[0]);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxDrawObjectProxy::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t mark,
                                                     const ZcGePoint3d& pick, const ZcGePoint3d& last,
                                                     const ZcGeMatrix3d& view, ZcGePoint3dArray& snapPoints,
                                                     ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertion) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, mark, pick, last, view, snapPoints, geomIds, insertion);
}

Zcad::ErrorStatus KvxDrawObjectProxy::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t mark,
                                                     const ZcGePoint3d& pick, const ZcGePoint3d& last,
                                                     const ZcGeFastTransform& view, ZcGePoint3dArray& snapPoints,
                                                     ZcDbIntArray& geomIds) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, mark, pick, last, view, snapPoints, geomIds);
}

Zcad::ErrorStatus KvxDrawObjectProxy::getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t mark,
                                                     const ZcGePoint3d& pick, const ZcGePoint3d& last,
                                                     const ZcGeMatrix3d& view, ZcGePoint3dArray& snapPoints,
                                                     ZcDbIntArray& geomIds) const {
  assertReadEnabled();
  return ZcDbEntity::getOsnapPoints(osnapMode, mark, pick, last, view, snapPoints, geomIds);
}

// Offers no grips.
Zcad::ErrorStatus KvxDrawObjectProxy::getGripPoints(ZcGePoint3dArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxDrawObjectProxy::moveGripPointsAt(const ZcGePoint3dArray&, const ZcDbIntArray& indices) {
  assertWriteEnabled();
  if (indices.length() > 0) {
    ZcGePoint3dArray grips;
    getGripPoints(grips);
  }
  return Zcad::eOk;
}

// This overload offers no snap points in any mode.
Zcad::ErrorStatus KvxDrawObjectProxy::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                                     const ZcGeMatrix3d&, const ZcGeMatrix3d&,
                                                     ZcGePoint3dArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}

// Stores the eight points in argument order, which is the order worldDraw joins them and the order
// in which they are filed.
void KvxDrawObjectProxy::ApplyScopes(ZcGePoint3d p1, ZcGePoint3d p2, ZcGePoint3d p3, ZcGePoint3d p4, ZcGePoint3d p5,
                                     ZcGePoint3d p6, ZcGePoint3d p7, ZcGePoint3d p8) {
  const ZcGePoint3d points[8] = {p1, p2, p3, p4, p5, p6, p7, p8};
  for (int i = 0; i < 8; ++i) m_scopes[i] = points[i];
}

// Indexes 1 to 8 replace m_scopes[index - 1]. Index 0 returns before write access is asserted, and
// other indexes change nothing. The result is false in every case.
bool KvxDrawObjectProxy::updateScope(int index, ZcGePoint3d point) {
  if (index == 0) return false;
  assertWriteEnabled();
  if (index >= 1 && index <= 8) m_scopes[index - 1] = point;
  return false;
}

namespace kvx {
namespace belvik {

// The class is registered before the hierarchy is rebuilt, so that the new class is linked into
// it; the class id is looked up after that.
void InitProxyEntityClass() {
  KvxDrawObjectProxy::rxInit();
  zcrxBuildClassHierarchy();
  KvxDrawObjectProxy::initCLSID();
}

void RemoveProxyEntityClass() { KvxDrawObjectProxy::rxUninit(); }

}  // namespace belvik
}  // namespace kvx
