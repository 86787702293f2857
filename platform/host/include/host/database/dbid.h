// Handles and object ids of drawing objects, and the host's enumerations.
#pragma once

#include <string>

#include "framework/types.h"
#include "host/runtime/zcarray.h"

class ZcDbDatabase;
class ZcDbObject;
class ZcRxClass;

namespace ZcDb {
enum OpenMode { kForRead = 0, kForWrite = 1, kForNotify = 2 };
enum OsnapMode {
  kOsModeEnd = 1, kOsModeMid = 2, kOsModeCen = 3, kOsModeNode = 4, kOsModeQuad = 5,
  kOsModeIns = 7, kOsModePerp = 8, kOsModeTan = 9, kOsModeNear = 10,
};
enum LineWeight {
  kLnWt000 = 0, kLnWt005 = 5, kLnWt009 = 9, kLnWt013 = 13, kLnWt015 = 15, kLnWt018 = 18,
  kLnWt020 = 20, kLnWt025 = 25, kLnWt030 = 30, kLnWt035 = 35, kLnWt040 = 40, kLnWt050 = 50,
  kLnWt053 = 53, kLnWt060 = 60, kLnWt070 = 70, kLnWt080 = 80, kLnWt090 = 90, kLnWt100 = 100,
  kLnWt106 = 106, kLnWt120 = 120, kLnWt140 = 140, kLnWt158 = 158, kLnWt200 = 200, kLnWt211 = 211,
  kLnWtByLayer = -1, kLnWtByBlock = -2, kLnWtByLwDefault = -3,
};
enum Visibility { kVisible = 0, kInvisible = 1 };
enum FilerType {
  kFileFiler = 0, kCopyFiler = 1, kUndoFiler = 2, kBagFiler = 3, kIdXlateFiler = 4,
  kPageFiler = 5, kDeepCloneFiler = 6, kIdFiler = 7, kPurgeFiler = 8, kWblockCloneFiler = 9,
};
enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };
enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex = 1, k2dSplineFitVertex = 2, k2dCurveFitVertex = 3 };
KVX_PLATFORM_API bool IsValidLineWeight(int weight);
}  // namespace ZcDb

// A drawing object's handle: a 64-bit number, written as upper-case
// hexadecimal without leading zeros, as drawing files write it.
class KVX_PLATFORM_API ZcDbHandle {
 public:
  ZcDbHandle() = default;
  explicit ZcDbHandle(uint64_t value) : m_value(value) {}
  // From hexadecimal text; text that is not a handle gives the null handle.
  explicit ZcDbHandle(const char* hex);
  bool isNull() const { return m_value == 0; }
  uint64_t value() const { return m_value; }
  std::string ascii() const;
  // Writes the text into `buffer` (at least 17 bytes).
  void getIntoAsciiBuffer(char* buffer, size_t size = 17) const;
  ZcDbHandle& operator++() { ++m_value; return *this; }
  bool operator==(const ZcDbHandle& h) const { return m_value == h.m_value; }
  bool operator!=(const ZcDbHandle& h) const { return m_value != h.m_value; }
  bool operator<(const ZcDbHandle& h) const { return m_value < h.m_value; }

 private:
  uint64_t m_value = 0;
};

namespace kvx {
namespace host {
struct ObjectSlot;
}
}  // namespace kvx

// Names one object of one database for the database's lifetime. Ids order by
// handle (then database), so maps keyed by ids walk in a deterministic order.
class KVX_PLATFORM_API ZcDbObjectId {
 public:
  ZcDbObjectId() = default;
  static const ZcDbObjectId kNull;
  bool isNull() const { return m_slot == nullptr; }
  void setNull() { m_slot = nullptr; }
  ZcDbHandle handle() const;
  ZcDbDatabase* database() const;
  // The class of the object, or null.
  ZcRxClass* objectClass() const;
  bool isErased() const;
  bool isValid() const { return m_slot != nullptr; }

  bool operator==(const ZcDbObjectId& id) const { return m_slot == id.m_slot; }
  bool operator!=(const ZcDbObjectId& id) const { return m_slot != id.m_slot; }
  bool operator<(const ZcDbObjectId& id) const;

  // Host internals.
  explicit ZcDbObjectId(kvx::host::ObjectSlot* slot) : m_slot(slot) {}
  kvx::host::ObjectSlot* slot() const { return m_slot; }

 private:
  kvx::host::ObjectSlot* m_slot = nullptr;
};

typedef ZcArray<ZcDbObjectId> ZcDbObjectIdArray;
