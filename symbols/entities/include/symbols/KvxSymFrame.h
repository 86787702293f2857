// The frame that every drawing symbol shares: the base-point map, scale,
// subtype, edit index and on-edit flag, class registration with the host, the
// filing convention, and the common grips, object snaps and transformation.
//
// Each symbol class derives from KvxSymFrame, which is a plain C++ base and no
// run-time class of its own: the host sees every symbol registered directly
// under "GxDbEntity" (ZcDbEntity).
#pragma once

#include <cstdint>
#include <map>

#include "host/host.h"

// The symbol module exports its entity classes' members.
#define KVX_SYMBOL_API __attribute__((visibility("default")))

// Eight sizes of a symbol's drawing, numbered 0 to 7; the section mark, the
// level mark and the leader note give them their own meanings.
struct SECTIONSIZE {
  double v[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double& operator[](int i) { return v[i]; }
  const double& operator[](int i) const { return v[i]; }
};

// A symbol's defining points keyed 1 … N without gaps: the grip at position k
// of the grip list is the point with key k + 1.
typedef std::map<DWORD, ZcGePoint3d> KvxBasePointMap;

namespace kvx {
namespace sym {

// The application name the symbol classes register under.
constexpr const char* kAppName = "KVX_SYMSERVICE";

// The stored descriptor, or the class dictionary's entry for `name` (then stored).
ZcRxClass* KnownClass(ZcRxClass*& stored, const char* name);
// Registers a class unless the dictionary already holds the stored descriptor;
// another descriptor under the same name stops the host ("Class mismatch").
void RegisterClass(ZcRxClass*& stored, const char* name, const char* dxfName, int proxyFlags,
                   ZcRxPseudoConstructor constructor, AppNameChangeFuncPtr appNameChange);
// Pseudo-constructor: the host heap, then the default constructor; null when
// the heap has no room.
template <class T>
ZcRxObject* Construct() {
  void* memory = ZcHeapOperators::allocRawMem(sizeof(T));
  return memory == nullptr ? nullptr : new (memory) T();
}
// Object deleter: through the virtual destructor.
void Destroy(ZcRxObject* object);

// The scale rule of every symbol: a value that is not above 0 (or no number) is 1.0.
inline double ValidScale(double scale) { return scale > 0.0 ? scale : 1.0; }

// The size record is always filed as members 2, 3, 4, 1, 7, 6, 0, 5.
void WriteSize(ZcDbDwgFiler* filer, const SECTIONSIZE& size);
void ReadSize(ZcDbDwgFiler* filer, SECTIONSIZE& size);

// Reads a filed count. A negative count marks the stream as corrupt
// (eFilerError) and gives false, as does a failed read.
template <class Count>
bool ReadCount(ZcDbDwgFiler* filer, int64_t& count) {
  Count filed = 0;
  filer->readItem(&filed);
  count = static_cast<int64_t>(filed);
  if (filer->filerStatus() == Zcad::eOk && count < 0) filer->setFilerStatus(Zcad::eFilerError);
  return filer->filerStatus() == Zcad::eOk;
}

// Keyed lists (base points, text lines) are filed as a count of type Count
// and the values in key order.
template <class Count, class Value>
void WriteList(ZcDbDwgFiler* filer, const std::map<DWORD, Value>& list) {
  filer->writeItem(static_cast<Count>(list.size()));
  for (const auto& entry : list) filer->writeItem(entry.second);
}

// Reads a count and that many values into `list` under the keys 1 … count,
// whatever keys they had when written. Reading stops at the first failed
// read, so a count larger than the stream ends with the stream instead of
// looping; the caller keeps `list` only when the filer reports no error.
template <class Count, class Value>
void ReadList(ZcDbDwgFiler* filer, std::map<DWORD, Value>& list) {
  int64_t count = 0;
  if (!ReadCount<Count>(filer, count)) return;
  for (int64_t i = 0; i < count; ++i) {
    Value value;
    if (filer->readItem(&value) != Zcad::eOk || filer->filerStatus() != Zcad::eOk) return;
    list.emplace_hint(list.end(), static_cast<DWORD>(i + 1), value);
  }
}

// DXF: the host's common groups, then the subclass marker (group 100).
Zcad::ErrorStatus DxfOutWithMarker(const ZcDbEntity* entity, ZcDbDxfFiler* filer, const char* className);

}  // namespace sym
}  // namespace kvx

// Run-time class members of a symbol class: desc, cast, isA and both forms of rxInit.
#define KVX_DECLARE_SYMBOL_MEMBERS(CLASS_NAME)                   \
  ZCRX_DECLARE_MEMBERS(CLASS_NAME);                              \
  static void rxInit();                                          \
  static void rxInit(AppNameChangeFuncPtr appNameChange);        \
                                                                 \
 private:                                                        \
  static ZcRxClass* gpDesc;                                      \
                                                                 \
 public:

#define KVX_DEFINE_SYMBOL_MEMBERS(CLASS_NAME, DXF_NAME, PROXY_FLAGS)                                   \
  ZcRxClass* CLASS_NAME::gpDesc = nullptr;                                                            \
  ZcRxClass* CLASS_NAME::desc() { return kvx::sym::KnownClass(gpDesc, #CLASS_NAME); }                 \
  ZcRxClass* CLASS_NAME::isA() const { return desc(); }                                               \
  void CLASS_NAME::rxInit() { rxInit(nullptr); }                                                      \
  void CLASS_NAME::rxInit(AppNameChangeFuncPtr appNameChange) {                                       \
    kvx::sym::RegisterClass(gpDesc, #CLASS_NAME, DXF_NAME, PROXY_FLAGS, &kvx::sym::Construct<CLASS_NAME>, \
                            appNameChange);                                                           \
  }

// The members and overrides that the symbol classes share. A class that has
// its own rule for one form of an overloaded operation overrides that form
// and brings the others in with a using-declaration.
class KVX_SYMBOL_API KvxSymFrame : public ZcDbEntity {
 public:
  ~KvxSymFrame() override = default;

  // The base-point map itself, for callers that add, move or erase points.
  KvxBasePointMap& GetBasePoints() { return m_basePoints; }
  double GetScale() const { return m_scale; }
  // Stores the value when it is above 0; anything else stores 1.0.
  void SetScale(double scale) { m_scale = kvx::sym::ValidScale(scale); }
  DWORD GetSubty() const { return m_subty; }
  void SetSubty(DWORD subty) { m_subty = subty; }
  DWORD GetEditBaseIX() const { return m_editBaseIx; }
  void SetEditBaseIX(DWORD key) { m_editBaseIx = key; }
  bool OnEdit() const { return m_onEdit; }
  void SetOnEdit(bool onEdit) { m_onEdit = onEdit; }

  void viewportDraw(ZcGiViewportDraw* mode) override;
  // Moves the base points only: sizes, scale and texts keep their values.
  Zcad::ErrorStatus transformBy(const ZcGeMatrix3d& xform) override;

  // Grips are the base points in key order.
  Zcad::ErrorStatus getGripPoints(ZcDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                                  const ZcGeVector3d& curViewDir, int bitFlags) const override;
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints, ZcDbIntArray& osnapModes,
                                  ZcDbIntArray& geomIds) const override;
  virtual Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints) const;
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbVoidPtrArray& appData, const ZcGeVector3d& offset,
                                     int bitFlags) override;
  // The grip at position i moves the base point with key i + 1.
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;
  // Every listed grip moves to its new position (newPositions is parallel to
  // the grip list), through the indices form, so a class's own grip rules hold.
  virtual Zcad::ErrorStatus moveGripPointsAt(const ZcGePoint3dArray& newPositions, const ZcDbIntArray& indices);

  // Endpoint snap at base point 1, none while the symbol is being placed.
  virtual Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                           const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                           const ZcGeMatrix3d& viewXform, const ZcGeMatrix3d& xform,
                                           ZcGePoint3dArray& snapPoints) const;
  // Centre snap at the first base point.
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds) const override;

 protected:
  KvxSymFrame() = default;
  KvxSymFrame(const KvxSymFrame&) = default;
  KvxSymFrame& operator=(const KvxSymFrame&) = default;

  // The point under `key`, or null: never inserts (drawing runs with read access).
  const ZcGePoint3d* BasePoint(DWORD key) const;
  ZcGePoint3d* BasePoint(DWORD key);
  // The key of grip position `index`, or 0 for an index no base point answers.
  DWORD KeyOfGrip(int index) const;

  KvxBasePointMap m_basePoints;
  double m_scale = 1.0;
  DWORD m_subty = 0;
  DWORD m_editBaseIx = 0;
  bool m_onEdit = false;
};
