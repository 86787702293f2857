/*
 * Records typed values in write order in memory and replays them on read, checking each read
 * against the type it expects. It also reads DXF groups back in order and packs DXF values into
 * groups. Writes append to m_items. Reads walk m_position forward through Next, which makes
 * m_status sticky on end of data or on a type mismatch; after that, every read returns a default
 * value and the same status. Object ids are stored with their handle, so a reader holding only a
 * handle can resolve it in its database. DxfKindOfGroupCode maps a group code to its value kind
 * through a table of ranges.
 */
#include "host/database/filer.h"

#include <cstring>

#include "internal.h"

ZcDbDwgFiler::~ZcDbDwgFiler() = default;
ZcDbDxfFiler::~ZcDbDxfFiler() = default;

namespace kvx {
namespace host {

// The array is indexed by the enumerator's value, so its order must follow FilerItemType. Any
// value past the last name gives "unknown".
const char* FilerItemTypeName(FilerItemType type) {
  static const char* const names[] = {
      "bool", "int16", "uint16", "int32", "uint32", "double", "point2d", "point3d", "vector3d", "scale3d",
      "string", "bytes", "hardOwnershipId", "softOwnershipId", "hardPointerId", "softPointerId",
  };
  size_t i = static_cast<size_t>(type);
  return i < sizeof(names) / sizeof(names[0]) ? names[i] : "unknown";
}

// Appending never fails, so every write reports eOk.
Zcad::ErrorStatus ItemFiler::Write(FilerItem item) {
  m_items.push_back(std::move(item));
  return Zcad::eOk;
}

// An item is returned only while the status is still eOk, the position is in range and the stored
// type matches. On a mismatch the position stays on that item and the status becomes eFilerError.
// For example, with items [int16, double], calling readDouble first leaves the position at 0, and
// every later read fails too.
const FilerItem* ItemFiler::Next(FilerItemType type) {
  if (m_status != Zcad::eOk) return nullptr;
  if (m_position >= m_items.size()) {
    m_status = Zcad::eEndOfFile;
    return nullptr;
  }
  if (m_items[m_position].type != type) {
    m_status = Zcad::eFilerError;
    return nullptr;
  }
  return &m_items[m_position++];
}

namespace {
FilerItem Integer(FilerItemType type, int64_t value) {
  FilerItem item;
  item.type = type;
  item.integer = value;
  return item;
}
// Unused components are zeroed, so a kDouble holds its value in real[0] with 0 in real[1] and
// real[2].
FilerItem Real(FilerItemType type, double x, double y = 0.0, double z = 0.0) {
  FilerItem item;
  item.type = type;
  item.real[0] = x;
  item.real[1] = y;
  item.real[2] = z;
  return item;
}
}  // namespace

// A writer widens the value to int64_t and the matching reader narrows it back with static_cast.
// For example, writeUInt16(65535) stores 65535 and readUInt16 returns 65535. A failed read yields
// CType(), which is false or 0.
#define KVX_INTEGER_ITEM(Name, CType, Tag)                                     \
  Zcad::ErrorStatus ItemFiler::read##Name(CType* value) {                      \
    const FilerItem* item = Next(FilerItemType::Tag);                          \
    *value = item ? static_cast<CType>(item->integer) : CType();               \
    return m_status;                                                           \
  }                                                                            \
  Zcad::ErrorStatus ItemFiler::write##Name(CType value) {                      \
    return Write(Integer(FilerItemType::Tag, static_cast<int64_t>(value)));    \
  }
KVX_INTEGER_ITEM(Bool, bool, kBool)
KVX_INTEGER_ITEM(Int16, int16_t, kInt16)
KVX_INTEGER_ITEM(UInt16, uint16_t, kUInt16)
KVX_INTEGER_ITEM(Int32, int32_t, kInt32)
KVX_INTEGER_ITEM(UInt32, uint32_t, kUInt32)
#undef KVX_INTEGER_ITEM

Zcad::ErrorStatus ItemFiler::readDouble(double* value) {
  const FilerItem* item = Next(FilerItemType::kDouble);
  *value = item ? item->real[0] : 0.0;
  return m_status;
}
Zcad::ErrorStatus ItemFiler::writeDouble(double value) { return Write(Real(FilerItemType::kDouble, value)); }

Zcad::ErrorStatus ItemFiler::readPoint2d(ZcGePoint2d* value) {
  // A 2d point uses only the first two stored reals.
  const FilerItem* item = Next(FilerItemType::kPoint2d);
  *value = item ? ZcGePoint2d(item->real[0], item->real[1]) : ZcGePoint2d();
  return m_status;
}
Zcad::ErrorStatus ItemFiler::writePoint2d(const ZcGePoint2d& v) { return Write(Real(FilerItemType::kPoint2d, v.x, v.y)); }

Zcad::ErrorStatus ItemFiler::readPoint3d(ZcGePoint3d* value) {
  const FilerItem* item = Next(FilerItemType::kPoint3d);
  *value = item ? ZcGePoint3d(item->real[0], item->real[1], item->real[2]) : ZcGePoint3d();
  return m_status;
}
Zcad::ErrorStatus ItemFiler::writePoint3d(const ZcGePoint3d& v) {
  return Write(Real(FilerItemType::kPoint3d, v.x, v.y, v.z));
}

Zcad::ErrorStatus ItemFiler::readVector3d(ZcGeVector3d* value) {
  const FilerItem* item = Next(FilerItemType::kVector3d);
  *value = item ? ZcGeVector3d(item->real[0], item->real[1], item->real[2]) : ZcGeVector3d();
  return m_status;
}
Zcad::ErrorStatus ItemFiler::writeVector3d(const ZcGeVector3d& v) {
  return Write(Real(FilerItemType::kVector3d, v.x, v.y, v.z));
}

Zcad::ErrorStatus ItemFiler::readScale3d(ZcGeScale3d* value) {
  const FilerItem* item = Next(FilerItemType::kScale3d);
  *value = item ? ZcGeScale3d(item->real[0], item->real[1], item->real[2]) : ZcGeScale3d();
  return m_status;
}
Zcad::ErrorStatus ItemFiler::writeScale3d(const ZcGeScale3d& v) {
  // Scale components are stored in sx, sy, sz order.
  return Write(Real(FilerItemType::kScale3d, v.sx, v.sy, v.sz));
}

Zcad::ErrorStatus ItemFiler::readString(ZcString& value) {
  const FilerItem* item = Next(FilerItemType::kString);
  // The output is overwritten even on failure, with an empty string.
  value = item ? ZcString(item->text) : ZcString();
  return m_status;
}
Zcad::ErrorStatus ItemFiler::writeString(const char* value) {
  FilerItem item;
  item.type = FilerItemType::kString;
  // A null pointer is stored as an empty string, so a reader cannot tell the two apart.
  item.text = value ? value : "";
  return Write(std::move(item));
}

Zcad::ErrorStatus ItemFiler::readBytes(void* buffer, size_t size) {
  const FilerItem* item = Next(FilerItemType::kBytes);
  // The stored length must equal the requested size exactly. On a mismatch the position is stepped
  // back to the item that Next had passed and the status becomes eFilerError. For example, with 4
  // bytes stored, readBytes(buf, 8) fails and zero-fills 8 bytes.
  if (item != nullptr && item->text.size() != size) {
    --m_position;
    m_status = Zcad::eFilerError;
    item = nullptr;
  }
  // With size 0 the buffer is never touched.
  if (size > 0) {
    if (item)
      std::memcpy(buffer, item->text.data(), size);
    else
      std::memset(buffer, 0, size);
  }
  return m_status;
}
Zcad::ErrorStatus ItemFiler::writeBytes(const void* buffer, size_t size) {
  FilerItem item;
  item.type = FilerItemType::kBytes;
  // Bytes live in the text string; a size of 0 leaves it empty without reading the buffer.
  if (size > 0) item.text.assign(static_cast<const char*>(buffer), size);
  return Write(std::move(item));
}

// The output is cleared first, so it stays null on failure. A non-null stored id, or a null
// handle, is used as stored. Otherwise the handle is looked up in m_database, and when m_database
// is null the id stays null. The look-up's own result is ignored, so it never changes m_status.
Zcad::ErrorStatus ItemFiler::ReadId(FilerItemType type, ZcDbObjectId* id) {
  const FilerItem* item = Next(type);
  *id = ZcDbObjectId();
  if (item == nullptr) return m_status;
  if (!item->id.isNull() || item->handle.isNull()) {
    *id = item->id;
  } else if (m_database != nullptr) {
    // An id that came from outside the process: its handle in this filer's database.
    m_database->getZcDbObjectId(*id, false, item->handle);
  }
  return m_status;
}

Zcad::ErrorStatus ItemFiler::WriteId(FilerItemType type, const ZcDbObjectId& id) {
  FilerItem item;
  item.type = type;
  item.id = id;
  // The handle is stored beside the id so a reader can fall back to it when the stored id is null.
  item.handle = id.handle();
  return Write(std::move(item));
}

// All four id kinds share ReadId and WriteId, and only the item tag differs. Reading a hard
// pointer where a soft one was written therefore fails with eFilerError.
Zcad::ErrorStatus ItemFiler::readHardOwnershipId(ZcDbObjectId* id) { return ReadId(FilerItemType::kHardOwnershipId, id); }
Zcad::ErrorStatus ItemFiler::writeHardOwnershipId(const ZcDbObjectId& id) { return WriteId(FilerItemType::kHardOwnershipId, id); }
Zcad::ErrorStatus ItemFiler::readSoftOwnershipId(ZcDbObjectId* id) { return ReadId(FilerItemType::kSoftOwnershipId, id); }
Zcad::ErrorStatus ItemFiler::writeSoftOwnershipId(const ZcDbObjectId& id) { return WriteId(FilerItemType::kSoftOwnershipId, id); }
Zcad::ErrorStatus ItemFiler::readHardPointerId(ZcDbObjectId* id) { return ReadId(FilerItemType::kHardPointerId, id); }
Zcad::ErrorStatus ItemFiler::writeHardPointerId(const ZcDbObjectId& id) { return WriteId(FilerItemType::kHardPointerId, id); }
Zcad::ErrorStatus ItemFiler::readSoftPointerId(ZcDbObjectId* id) { return ReadId(FilerItemType::kSoftPointerId, id); }
Zcad::ErrorStatus ItemFiler::writeSoftPointerId(const ZcDbObjectId& id) { return WriteId(FilerItemType::kSoftPointerId, id); }

// The ranges are scanned in order and the first match wins. Codes in the gaps get kUnknown: 19 to
// 37, 80 to 89 and 1014 to 1039 are examples. For instance, 62 gives kInt16, 1000 gives kString
// and 1071 gives kInt32.
DxfValueKind DxfKindOfGroupCode(int code) {
  struct Range {
    int first, last;
    DxfValueKind kind;
  } static const ranges[] = {
      {0, 9, DxfValueKind::kString},      {10, 18, DxfValueKind::kPoint},     {38, 59, DxfValueKind::kReal},
      {60, 79, DxfValueKind::kInt16},     {90, 99, DxfValueKind::kInt32},     {100, 102, DxfValueKind::kString},
      {105, 105, DxfValueKind::kHandle},  {110, 112, DxfValueKind::kPoint},   {113, 149, DxfValueKind::kReal},
      {160, 169, DxfValueKind::kInt64},   {170, 179, DxfValueKind::kInt16},   {210, 210, DxfValueKind::kPoint},
      {211, 239, DxfValueKind::kReal},    {270, 289, DxfValueKind::kInt16},   {290, 299, DxfValueKind::kBool},
      {300, 309, DxfValueKind::kString},  {310, 319, DxfValueKind::kBinary},  {320, 369, DxfValueKind::kHandle},
      {370, 389, DxfValueKind::kInt16},   {390, 399, DxfValueKind::kHandle},  {400, 409, DxfValueKind::kInt16},
      {410, 419, DxfValueKind::kString},  {420, 429, DxfValueKind::kInt32},   {430, 439, DxfValueKind::kString},
      {440, 459, DxfValueKind::kInt32},   {460, 469, DxfValueKind::kReal},    {470, 479, DxfValueKind::kString},
      {480, 481, DxfValueKind::kHandle},  {999, 1003, DxfValueKind::kString}, {1004, 1004, DxfValueKind::kBinary},
      {1005, 1005, DxfValueKind::kHandle}, {1010, 1013, DxfValueKind::kPoint}, {1040, 1042, DxfValueKind::kReal},
      {1060, 1070, DxfValueKind::kInt16}, {1071, 1071, DxfValueKind::kInt32},
  };
  for (const Range& r : ranges)
    if (code >= r.first && code <= r.last) return r.kind;
  return DxfValueKind::kUnknown;
}

Zcad::ErrorStatus DxfGroupFiler::readGroup(DxfGroup& group) {
  if (m_status != Zcad::eOk) return m_status;
  // Unlike ItemFiler::Next, reaching the end leaves m_status unchanged, so each further call just
  // returns eEndOfFile again.
  if (m_position >= m_groups.size()) return Zcad::eEndOfFile;
  group = m_groups[m_position++];
  return Zcad::eOk;
}

}  // namespace host
}  // namespace kvx

using kvx::host::DxfGroup;

// Each writeItem overload fills a DxfGroup with the code and value and passes it to writeGroup. A
// null text is written as an empty string.
Zcad::ErrorStatus ZcDbDxfFiler::writeItem(int code, const char* value) {
  DxfGroup g;
  g.code = code;
  g.text = value ? value : "";
  return writeGroup(g);
}

Zcad::ErrorStatus ZcDbDxfFiler::writeItem(int code, double value) {
  DxfGroup g;
  g.code = code;
  g.real[0] = value;
  return writeGroup(g);
}

Zcad::ErrorStatus ZcDbDxfFiler::writeInteger(int code, int64_t value) {
  DxfGroup g;
  g.code = code;
  g.integer = value;
  return writeGroup(g);
}

Zcad::ErrorStatus ZcDbDxfFiler::writeItem(int code, const ZcGePoint3d& value) {
  DxfGroup g;
  g.code = code;
  g.real[0] = value.x;
  g.real[1] = value.y;
  g.real[2] = value.z;
  return writeGroup(g);
}

// A 2d point is written as a 3d point with z set to 0, and a vector as a point. The group alone
// therefore does not tell these kinds apart.
Zcad::ErrorStatus ZcDbDxfFiler::writeItem(int code, const ZcGePoint2d& value) {
  return writeItem(code, ZcGePoint3d(value.x, value.y, 0.0));
}

Zcad::ErrorStatus ZcDbDxfFiler::writeItem(int code, const ZcGeVector3d& value) {
  return writeItem(code, ZcGePoint3d(value.x, value.y, value.z));
}

// A handle is written as a text group holding its ascii form.
Zcad::ErrorStatus ZcDbDxfFiler::writeItem(int code, const ZcDbHandle& value) {
  return writeItem(code, value.ascii().c_str());
}
