// Filers: the drawing filer is a typed item stream through which objects file
// their fields (copying, cloning and custom entities in drawing files go
// through it); the DXF filer is a stream of group-code / value pairs.
#pragma once

#include <string>
#include <vector>

#include "host/database/dbid.h"
#include "host/geometry/ge.h"
#include "host/runtime/zcadstatus.h"
#include "host/runtime/zcstring.h"

class KVX_PLATFORM_API ZcDbDwgFiler {
 public:
  virtual ~ZcDbDwgFiler();
  virtual Zcad::ErrorStatus filerStatus() const = 0;
  virtual ZcDb::FilerType filerType() const = 0;
  virtual void setFilerStatus(Zcad::ErrorStatus status) = 0;
  virtual void resetFilerStatus() = 0;
  // The database the objects are filed for (resolves handles), or null.
  virtual ZcDbDatabase* database() const { return nullptr; }

  virtual Zcad::ErrorStatus readBool(bool* value) = 0;
  virtual Zcad::ErrorStatus writeBool(bool value) = 0;
  virtual Zcad::ErrorStatus readInt16(int16_t* value) = 0;
  virtual Zcad::ErrorStatus writeInt16(int16_t value) = 0;
  virtual Zcad::ErrorStatus readUInt16(uint16_t* value) = 0;
  virtual Zcad::ErrorStatus writeUInt16(uint16_t value) = 0;
  virtual Zcad::ErrorStatus readInt32(int32_t* value) = 0;
  virtual Zcad::ErrorStatus writeInt32(int32_t value) = 0;
  virtual Zcad::ErrorStatus readUInt32(uint32_t* value) = 0;
  virtual Zcad::ErrorStatus writeUInt32(uint32_t value) = 0;
  virtual Zcad::ErrorStatus readDouble(double* value) = 0;
  virtual Zcad::ErrorStatus writeDouble(double value) = 0;
  virtual Zcad::ErrorStatus readPoint2d(ZcGePoint2d* value) = 0;
  virtual Zcad::ErrorStatus writePoint2d(const ZcGePoint2d& value) = 0;
  virtual Zcad::ErrorStatus readPoint3d(ZcGePoint3d* value) = 0;
  virtual Zcad::ErrorStatus writePoint3d(const ZcGePoint3d& value) = 0;
  virtual Zcad::ErrorStatus readVector3d(ZcGeVector3d* value) = 0;
  virtual Zcad::ErrorStatus writeVector3d(const ZcGeVector3d& value) = 0;
  virtual Zcad::ErrorStatus readScale3d(ZcGeScale3d* value) = 0;
  virtual Zcad::ErrorStatus writeScale3d(const ZcGeScale3d& value) = 0;
  virtual Zcad::ErrorStatus readString(ZcString& value) = 0;
  virtual Zcad::ErrorStatus writeString(const char* value) = 0;
  // A block of exactly `size` bytes.
  virtual Zcad::ErrorStatus readBytes(void* buffer, size_t size) = 0;
  virtual Zcad::ErrorStatus writeBytes(const void* buffer, size_t size) = 0;
  virtual Zcad::ErrorStatus readHardOwnershipId(ZcDbObjectId* id) = 0;
  virtual Zcad::ErrorStatus writeHardOwnershipId(const ZcDbObjectId& id) = 0;
  virtual Zcad::ErrorStatus readSoftOwnershipId(ZcDbObjectId* id) = 0;
  virtual Zcad::ErrorStatus writeSoftOwnershipId(const ZcDbObjectId& id) = 0;
  virtual Zcad::ErrorStatus readHardPointerId(ZcDbObjectId* id) = 0;
  virtual Zcad::ErrorStatus writeHardPointerId(const ZcDbObjectId& id) = 0;
  virtual Zcad::ErrorStatus readSoftPointerId(ZcDbObjectId* id) = 0;
  virtual Zcad::ErrorStatus writeSoftPointerId(const ZcDbObjectId& id) = 0;

  // The typed item forms, one per value type.
  Zcad::ErrorStatus readItem(bool* v) { return readBool(v); }
  Zcad::ErrorStatus writeItem(bool v) { return writeBool(v); }
  Zcad::ErrorStatus readItem(int16_t* v) { return readInt16(v); }
  Zcad::ErrorStatus writeItem(int16_t v) { return writeInt16(v); }
  Zcad::ErrorStatus readItem(uint16_t* v) { return readUInt16(v); }
  Zcad::ErrorStatus writeItem(uint16_t v) { return writeUInt16(v); }
  Zcad::ErrorStatus readItem(int32_t* v) { return readInt32(v); }
  Zcad::ErrorStatus writeItem(int32_t v) { return writeInt32(v); }
  Zcad::ErrorStatus readItem(uint32_t* v) { return readUInt32(v); }
  Zcad::ErrorStatus writeItem(uint32_t v) { return writeUInt32(v); }
  Zcad::ErrorStatus readItem(double* v) { return readDouble(v); }
  Zcad::ErrorStatus writeItem(double v) { return writeDouble(v); }
  Zcad::ErrorStatus readItem(ZcGePoint2d* v) { return readPoint2d(v); }
  Zcad::ErrorStatus writeItem(const ZcGePoint2d& v) { return writePoint2d(v); }
  Zcad::ErrorStatus readItem(ZcGePoint3d* v) { return readPoint3d(v); }
  Zcad::ErrorStatus writeItem(const ZcGePoint3d& v) { return writePoint3d(v); }
  Zcad::ErrorStatus readItem(ZcGeVector3d* v) { return readVector3d(v); }
  Zcad::ErrorStatus writeItem(const ZcGeVector3d& v) { return writeVector3d(v); }
  Zcad::ErrorStatus readItem(ZcGeScale3d* v) { return readScale3d(v); }
  Zcad::ErrorStatus writeItem(const ZcGeScale3d& v) { return writeScale3d(v); }
  Zcad::ErrorStatus readItem(ZcString* v) { return readString(*v); }
  Zcad::ErrorStatus writeItem(const char* v) { return writeString(v); }
  Zcad::ErrorStatus writeItem(const ZcString& v) { return writeString(v.kszPtr()); }
  Zcad::ErrorStatus writeString(const ZcString& v) { return writeString(v.kszPtr()); }
  Zcad::ErrorStatus readItem(void* buffer, size_t size) { return readBytes(buffer, size); }
  Zcad::ErrorStatus writeItem(const void* buffer, size_t size) { return writeBytes(buffer, size); }
};

namespace kvx {
namespace host {

// One item of a drawing filer stream.
enum class FilerItemType {
  kBool, kInt16, kUInt16, kInt32, kUInt32, kDouble, kPoint2d, kPoint3d, kVector3d, kScale3d,
  kString, kBytes, kHardOwnershipId, kSoftOwnershipId, kHardPointerId, kSoftPointerId,
};
KVX_PLATFORM_API const char* FilerItemTypeName(FilerItemType type);

struct KVX_PLATFORM_API FilerItem {
  FilerItemType type = FilerItemType::kDouble;
  int64_t integer = 0;                 // bool and the integer types
  double real[3] = {0.0, 0.0, 0.0};    // double, points, vectors, scales
  std::string text;                    // string; bytes as raw bytes
  ZcDbObjectId id;                     // an id filed in this process
  ZcDbHandle handle;                   // the id's handle, for streams kept outside the process
};

// The drawing filer of the host: keeps its items in memory in order. Reading
// takes them from the current position; reading past the end or an item of
// another type sets the filer's status (eEndOfFile or eFilerError), yields a
// zero value and leaves the position; the first error stays.
class KVX_PLATFORM_API ItemFiler : public ZcDbDwgFiler {
 public:
  explicit ItemFiler(ZcDb::FilerType type = ZcDb::kCopyFiler, ZcDbDatabase* database = nullptr)
      : m_type(type), m_database(database) {}

  Zcad::ErrorStatus filerStatus() const override { return m_status; }
  ZcDb::FilerType filerType() const override { return m_type; }
  void setFilerStatus(Zcad::ErrorStatus status) override { m_status = status; }
  void resetFilerStatus() override { m_status = Zcad::eOk; }
  ZcDbDatabase* database() const override { return m_database; }

  Zcad::ErrorStatus readBool(bool* value) override;
  Zcad::ErrorStatus writeBool(bool value) override;
  Zcad::ErrorStatus readInt16(int16_t* value) override;
  Zcad::ErrorStatus writeInt16(int16_t value) override;
  Zcad::ErrorStatus readUInt16(uint16_t* value) override;
  Zcad::ErrorStatus writeUInt16(uint16_t value) override;
  Zcad::ErrorStatus readInt32(int32_t* value) override;
  Zcad::ErrorStatus writeInt32(int32_t value) override;
  Zcad::ErrorStatus readUInt32(uint32_t* value) override;
  Zcad::ErrorStatus writeUInt32(uint32_t value) override;
  Zcad::ErrorStatus readDouble(double* value) override;
  Zcad::ErrorStatus writeDouble(double value) override;
  Zcad::ErrorStatus readPoint2d(ZcGePoint2d* value) override;
  Zcad::ErrorStatus writePoint2d(const ZcGePoint2d& value) override;
  Zcad::ErrorStatus readPoint3d(ZcGePoint3d* value) override;
  Zcad::ErrorStatus writePoint3d(const ZcGePoint3d& value) override;
  Zcad::ErrorStatus readVector3d(ZcGeVector3d* value) override;
  Zcad::ErrorStatus writeVector3d(const ZcGeVector3d& value) override;
  Zcad::ErrorStatus readScale3d(ZcGeScale3d* value) override;
  Zcad::ErrorStatus writeScale3d(const ZcGeScale3d& value) override;
  Zcad::ErrorStatus readString(ZcString& value) override;
  Zcad::ErrorStatus writeString(const char* value) override;
  Zcad::ErrorStatus readBytes(void* buffer, size_t size) override;
  Zcad::ErrorStatus writeBytes(const void* buffer, size_t size) override;
  Zcad::ErrorStatus readHardOwnershipId(ZcDbObjectId* id) override;
  Zcad::ErrorStatus writeHardOwnershipId(const ZcDbObjectId& id) override;
  Zcad::ErrorStatus readSoftOwnershipId(ZcDbObjectId* id) override;
  Zcad::ErrorStatus writeSoftOwnershipId(const ZcDbObjectId& id) override;
  Zcad::ErrorStatus readHardPointerId(ZcDbObjectId* id) override;
  Zcad::ErrorStatus writeHardPointerId(const ZcDbObjectId& id) override;
  Zcad::ErrorStatus readSoftPointerId(ZcDbObjectId* id) override;
  Zcad::ErrorStatus writeSoftPointerId(const ZcDbObjectId& id) override;
  using ZcDbDwgFiler::writeString;

  const std::vector<FilerItem>& items() const { return m_items; }
  void setItems(std::vector<FilerItem> items) { m_items = std::move(items); m_position = 0; }
  size_t position() const { return m_position; }
  void rewind() { m_position = 0; }
  bool atEnd() const { return m_position >= m_items.size(); }
  void clear() { m_items.clear(); m_position = 0; m_status = Zcad::eOk; }

 private:
  Zcad::ErrorStatus Write(FilerItem item);
  const FilerItem* Next(FilerItemType type);
  Zcad::ErrorStatus ReadId(FilerItemType type, ZcDbObjectId* id);
  Zcad::ErrorStatus WriteId(FilerItemType type, const ZcDbObjectId& id);

  ZcDb::FilerType m_type;
  ZcDbDatabase* m_database;
  Zcad::ErrorStatus m_status = Zcad::eOk;
  std::vector<FilerItem> m_items;
  size_t m_position = 0;
};

// The value kind of a DXF group code.
enum class DxfValueKind { kString, kReal, kPoint, kInt16, kInt32, kInt64, kBool, kHandle, kBinary, kUnknown };
KVX_PLATFORM_API DxfValueKind DxfKindOfGroupCode(int code);

// One group of a DXF stream. A point group (10, 11, ... 210, 1010 ...) holds
// all three coordinates under its X code.
struct KVX_PLATFORM_API DxfGroup {
  int code = 0;
  std::string text;                   // strings, handles (hex), binary (hex)
  double real[3] = {0.0, 0.0, 0.0};   // reals and points
  int64_t integer = 0;                // integers and bools
};

}  // namespace host
}  // namespace kvx

class KVX_PLATFORM_API ZcDbDxfFiler {
 public:
  virtual ~ZcDbDxfFiler();
  virtual ZcDb::FilerType filerType() const = 0;
  virtual ZcDbDatabase* database() const = 0;
  virtual Zcad::ErrorStatus filerStatus() const = 0;
  virtual void setFilerStatus(Zcad::ErrorStatus status) = 0;
  virtual void resetFilerStatus() = 0;
  // The next group; eEndOfFile at the end of the object's groups.
  virtual Zcad::ErrorStatus readGroup(kvx::host::DxfGroup& group) = 0;
  // The group read last is read again by the next readGroup.
  virtual void pushBackItem() = 0;
  virtual Zcad::ErrorStatus writeGroup(const kvx::host::DxfGroup& group) = 0;

  Zcad::ErrorStatus readItem(kvx::host::DxfGroup* group) { return readGroup(*group); }
  Zcad::ErrorStatus writeItem(int code, const char* value);
  Zcad::ErrorStatus writeItem(int code, const ZcString& value) { return writeItem(code, value.kszPtr()); }
  Zcad::ErrorStatus writeItem(int code, double value);
  Zcad::ErrorStatus writeItem(int code, int16_t value) { return writeInteger(code, value); }
  Zcad::ErrorStatus writeItem(int code, int32_t value) { return writeInteger(code, value); }
  Zcad::ErrorStatus writeItem(int code, uint32_t value) { return writeInteger(code, value); }
  Zcad::ErrorStatus writeItem(int code, bool value) { return writeInteger(code, value ? 1 : 0); }
  Zcad::ErrorStatus writeItem(int code, const ZcGePoint3d& value);
  Zcad::ErrorStatus writeItem(int code, const ZcGePoint2d& value);
  Zcad::ErrorStatus writeItem(int code, const ZcGeVector3d& value);
  Zcad::ErrorStatus writeItem(int code, const ZcDbHandle& value);
  Zcad::ErrorStatus writeItem(int code, const ZcDbObjectId& value) { return writeItem(code, value.handle()); }

 private:
  Zcad::ErrorStatus writeInteger(int code, int64_t value);
};

namespace kvx {
namespace host {
// A DXF filer over groups in memory: what an object writes can be read back,
// and a drawing file reader can hand an object its groups.
class KVX_PLATFORM_API DxfGroupFiler : public ZcDbDxfFiler {
 public:
  explicit DxfGroupFiler(ZcDbDatabase* database = nullptr, ZcDb::FilerType type = ZcDb::kFileFiler)
      : m_database(database), m_type(type) {}
  ZcDb::FilerType filerType() const override { return m_type; }
  ZcDbDatabase* database() const override { return m_database; }
  Zcad::ErrorStatus filerStatus() const override { return m_status; }
  void setFilerStatus(Zcad::ErrorStatus status) override { m_status = status; }
  void resetFilerStatus() override { m_status = Zcad::eOk; }
  Zcad::ErrorStatus readGroup(DxfGroup& group) override;
  void pushBackItem() override { if (m_position > 0) --m_position; }
  Zcad::ErrorStatus writeGroup(const DxfGroup& group) override { m_groups.push_back(group); return Zcad::eOk; }

  const std::vector<DxfGroup>& groups() const { return m_groups; }
  void setGroups(std::vector<DxfGroup> groups) { m_groups = std::move(groups); m_position = 0; }
  void rewind() { m_position = 0; }

 private:
  ZcDbDatabase* m_database;
  ZcDb::FilerType m_type;
  Zcad::ErrorStatus m_status = Zcad::eOk;
  std::vector<DxfGroup> m_groups;
  size_t m_position = 0;
};
}  // namespace host
}  // namespace kvx
