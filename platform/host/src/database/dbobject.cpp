// Drawing objects: ids, the open and close protocol, extended data, filing
// through the drawing filer, and the entity base with its common properties.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "host/graphics/girecorder.h"
#include "host/runtime/hostio.h"
#include "internal.h"

namespace kvx {
namespace host {

// The object's own drawing where it has joined one, otherwise the host's working drawing, which
// may itself be null; a null object also gets the working drawing.
ZcDbDatabase* DatabaseOf(const ZcDbObject* object) {
  if (object != nullptr && object->database() != nullptr) return object->database();
  return zcdbHostApplicationServices()->workingDatabase();
}

// A null table or name, or a name with no record in the table, gives the null id rather than an
// error.
ZcDbObjectId RecordId(const ZcDbSymbolTable* table, const char* name) {
  if (table == nullptr || name == nullptr) return ZcDbObjectId();
  ZcDbSymbolTableRecord* record = DbInternals::FindRecord(table, name, false);
  return record ? record->objectId() : ZcDbObjectId();
}

// An id that is null, or whose object is not a symbol table record, gives an empty name.
std::string RecordName(ZcDbObjectId id) {
  ZcDbSymbolTableRecord* record = ObjectAs<ZcDbSymbolTableRecord>(id);
  return record ? std::string(record->name()) : std::string();
}

// Five fields in a fixed order that ReadColor reads back in the same order; a colour given by RGB
// files index 0 in place of its index.
void WriteColor(ZcDbDwgFiler* filer, const ZcCmColor& color) {
  filer->writeUInt16(static_cast<uint16_t>(color.colorMethod()));
  filer->writeUInt16(color.isByColor() ? 0 : color.colorIndex());
  filer->writeUInt32(color.rgb());
  filer->writeString(color.colorName());
  filer->writeString(color.bookName());
}

void ReadColor(ZcDbDwgFiler* filer, ZcCmColor& color) {
  uint16_t method = 0, index = 0;
  uint32_t rgb = 0;
  ZcString name, book;
  filer->readUInt16(&method);
  filer->readUInt16(&index);
  filer->readUInt32(&rgb);
  filer->readString(name);
  filer->readString(book);
  // A failed read leaves the caller's colour as it was, not half set.
  if (filer->filerStatus() != Zcad::eOk) return;
  ZcCmColor c;
  // The RGB word is split high byte first: 0xFF8000 gives red 255, green 128, blue 0.
  if (method == ZcCmColor::kByColor) {
    c.setRGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
  } else if (c.setColorIndex(index) != Zcad::eOk) {
    return;  // a colour the host does not know keeps the one there
  }
  // Only these two methods are set outright; any other keeps the method that setRGB or
  // setColorIndex left.
  if (method == ZcCmColor::kForeground || method == ZcCmColor::kNone)
    c.setColorMethod(static_cast<ZcCmColor::Method>(method));
  c.setNames(name, book);
  color = c;
}

bool IsFinite(double v) { return std::isfinite(v); }
// NaN fails the comparison on its own, but infinity does not, hence the finiteness test as well.
bool IsPositive(double v) { return v > 0.0 && std::isfinite(v); }
// A direction must be finite and of some length; the zero vector is refused.
bool IsDirection(const ZcGeVector3d& v) { return IsFinite(v) && !v.isZeroLength(); }
bool IsFinite(const ZcGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool IsFinite(const ZcGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A slot whose object was freed outside the drawing holds null, so a non-null id can still give
// null here.
ZcDbObject* DbInternals::ObjectOf(ZcDbObjectId id) { return id.isNull() ? nullptr : id.slot()->object; }

}  // namespace host
}  // namespace kvx

using kvx::host::DbInternals;
using kvx::host::XDataApp;
using kvx::host::XDataItem;
using kvx::host::XDataStore;

// ---------------------------------------------------------------- object ids

const ZcDbObjectId ZcDbObjectId::kNull;

ZcDbHandle ZcDbObjectId::handle() const { return m_slot ? m_slot->handle : ZcDbHandle(); }
// Null when the id has no slot or its slot has lost its object.
ZcDbDatabase* ZcDbObjectId::database() const { return m_slot && m_slot->object ? m_slot->object->database() : nullptr; }
ZcRxClass* ZcDbObjectId::objectClass() const {
  return m_slot && m_slot->object ? m_slot->object->isA() : nullptr;
}
bool ZcDbObjectId::isErased() const { return m_slot && m_slot->object && m_slot->object->isErased(); }
// Handles are unique only within one drawing, so equal handles are ordered by drawing pointer;
// std::less gives a total order even on unrelated pointers.
bool ZcDbObjectId::operator<(const ZcDbObjectId& id) const {
  ZcDbHandle a = handle(), b = id.handle();
  if (a != b) return a < b;
  return std::less<const void*>()(database(), id.database());
}

// Up to 16 hex digits of either case: "1a" and "1A" both give 26. Any other character, or a 17th
// digit, returns before the value is stored.
ZcDbHandle::ZcDbHandle(const char* hex) {
  uint64_t value = 0;
  int digits = 0;
  for (const char* p = hex; p && *p; ++p, ++digits) {
    char c = *p;
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0 || digits >= 16) return;  // not a handle: stays null
    value = value * 16 + static_cast<uint64_t>(d);
  }
  m_value = value;
}

std::string ZcDbHandle::ascii() const {
  // Sixteen digits hold any 64-bit value, plus one byte for the terminator.
  char text[17];
  getIntoAsciiBuffer(text, sizeof text);
  return std::string(text);
}

void ZcDbHandle::getIntoAsciiBuffer(char* buffer, size_t size) const {
  // Every drawn entity names itself by it: no formatting machinery.
  if (buffer == nullptr || size == 0) return;
  char digits[16];
  char* end = std::to_chars(digits, digits + sizeof digits, m_value, 16).ptr;
  // std::to_chars writes lowercase digits; handles are shown in uppercase, so 255 becomes "FF".
  for (char* p = digits; p < end; ++p)
    if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
  // A short buffer keeps the leading digits: value 0x1A2B into a buffer of size 3 gives "1A".
  size_t n = std::min(static_cast<size_t>(end - digits), size - 1);
  std::memcpy(buffer, digits, n);
  buffer[n] = '\0';
}

// A line weight is valid only if it is one of the listed values, the three negative ones included;
// anything in between, such as 10, is refused.
bool ZcDb::IsValidLineWeight(int weight) {
  static const int weights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90,
                                100, 106, 120, 140, 158, 200, 211, -1, -2, -3};
  for (int w : weights)
    if (w == weight) return true;
  return false;
}

// ---------------------------------------------------------------- objects

ZcDbObject::ZcDbObject() : m_writer(false), m_notify(false), m_erased(false), m_modified(false), m_held(false) {}

// A copy starts closed, not erased and unmodified, and gets its own extended data store, so
// changing one object's data never touches the other's. Members not named here are not taken from
// the other object.
ZcDbObject::ZcDbObject(const ZcDbObject& other)
    : ZcGiDrawable(other),
      m_writer(false),
      m_notify(false),
      m_erased(false),
      m_modified(false),
      m_held(false),
      m_xdata(other.m_xdata ? new XDataStore(*other.m_xdata) : nullptr) {}

// Assignment carries over only the extended data; this object's open state and place in a drawing
// stay its own.
ZcDbObject& ZcDbObject::operator=(const ZcDbObject& other) {
  if (this != &other) m_xdata.reset(other.m_xdata ? new XDataStore(*other.m_xdata) : nullptr);
  return *this;
}

// An object that joined a drawing is the drawing's to delete; where code
// that made it frees it all the same (the clean-up of an add that ran out
// of memory half-way), its slot lets go of it, so that the drawing does not
// delete it again.
ZcDbObject::~ZcDbObject() {
  // An object outside any drawing has no slot to let go of.
  if (m_database == nullptr) return;
  // The slot is cleared only while it still points at this object.
  if (kvx::host::ObjectSlot* slot = m_id.slot(); slot != nullptr && slot->object == this) slot->object = nullptr;
}

// An object outside a drawing may be given an owner at any time; one inside must be open for
// write.
Zcad::ErrorStatus ZcDbObject::setOwnerId(ZcDbObjectId owner) {
  if (isDatabaseResident() && !m_writer) return Zcad::eNotOpenForWrite;
  m_owner = owner;
  return Zcad::eOk;
}

ZcDbHandle ZcDbObject::objectHandle() const { return m_id.handle(); }

// Each close undoes one open, taking write first, then one reader, then notify. Closing an object
// that is not open at all reports eNotOpenForRead.
Zcad::ErrorStatus ZcDbObject::close() {
  if (!isDatabaseResident()) return Zcad::eOk;
  if (m_writer) {
    m_writer = false;
    // An entity may have been changed behind the access checks.
    if (ZcDbEntity::cast(this)) DbInternals::GraphicsChanged(this);
  } else if (m_readers > 0)
    --m_readers;
  else if (m_notify)
    m_notify = false;
  else
    return Zcad::eNotOpenForRead;
  return Zcad::eOk;
}

// Only a sole reader may become the writer; with two readers open the upgrade is refused and both
// stay readers. The upgrade counts as a change, so the drawing is marked modified at once.
Zcad::ErrorStatus ZcDbObject::upgradeOpen() {
  if (!isDatabaseResident()) return Zcad::eOk;
  if (m_writer) return Zcad::eWasOpenForWrite;
  if (m_readers == 0) return Zcad::eNotOpenForRead;
  if (m_readers > 1) return Zcad::eHadMultipleReaders;
  m_readers = 0;
  m_writer = true;
  m_modified = true;  // (as an open for write)
  DbInternals::Modified(m_database);
  return Zcad::eOk;
}

// The writer becomes the single reader, so one close afterwards leaves it fully closed.
Zcad::ErrorStatus ZcDbObject::downgradeOpen() {
  if (!isDatabaseResident()) return Zcad::eOk;
  if (!m_writer) return Zcad::eNotOpenForWrite;
  m_writer = false;
  m_readers = 1;
  return Zcad::eOk;
}

bool ZcDbObject::isReadEnabled() const {
  // Host access, counted apart from the reader count, also allows reads.
  return !isDatabaseResident() || m_readers > 0 || m_writer || m_notify || m_hostAccess > 0;
}
bool ZcDbObject::isWriteEnabled() const { return !isDatabaseResident() || m_writer; }
bool ZcDbObject::isNotifyEnabled() const { return !isDatabaseResident() || m_notify || m_writer; }

namespace {
// Never returns: the abort message names the class, the handle and the access status that failed.
[[noreturn]] void AccessFault(const ZcDbObject* object, const char* status) {
  const ZcRxClass* cls = object->isA();
  zcrx_abort("%s %s: %s", cls ? cls->name() : "object", object->objectHandle().ascii().c_str(), status);
}
}  // namespace

void ZcDbObject::assertReadEnabled() const {
  if (!isReadEnabled()) AccessFault(this, "eNotOpenForRead");
}

// The first flag is not used. With recordModified set, the object and its drawing are marked
// changed and its graphics are flagged for redraw.
void ZcDbObject::assertWriteEnabled(bool, bool recordModified) {
  if (!isWriteEnabled()) AccessFault(this, "eNotOpenForWrite");
  if (recordModified) {
    m_modified = true;
    DbInternals::Modified(m_database);
    DbInternals::GraphicsChanged(this);
  }
}

void ZcDbObject::assertNotifyEnabled() const {
  if (!isNotifyEnabled()) AccessFault(this, "eNotOpenForNotify");
}

Zcad::ErrorStatus ZcDbObject::erase(bool erasing) {
  if (!isWriteEnabled()) return Zcad::eNotOpenForWrite;
  // Erasing an erased object, or unerasing a live one, is reported and changes nothing.
  if (erasing == m_erased) return erasing ? Zcad::eWasErased : Zcad::eWasNotErased;
  // subErase is asked first and can refuse before any state changes.
  Zcad::ErrorStatus es = subErase(erasing);
  if (es != Zcad::eOk) return es;
  m_erased = erasing;
  m_modified = true;
  DbInternals::Modified(m_database);
  DbInternals::GraphicsChanged(this);
  return Zcad::eOk;
}

// ---------------------------------------------------------------- extended data

namespace {
// Room taken by extended data, roughly as drawing files count it.
size_t XDataSize(const XDataStore& store) {
  // Each application counts 2 plus its name, and each value counts 2 plus its payload. For an
  // application "APP" holding one real and the string "abc", that is 5 + 10 + 5 = 20.
  size_t size = 0;
  for (const XDataApp& app : store.apps) {
    size += 2 + app.name.size();
    for (const XDataItem& item : app.items) {
      switch (zcutResbufKind(item.type)) {
        case ZcRbKind::kPoint: size += 2 + 24; break;
        case ZcRbKind::kReal: size += 2 + 8; break;
        case ZcRbKind::kShort: size += 2 + 2; break;
        case ZcRbKind::kLong: size += 2 + 4; break;
        default: size += 2 + item.text.size(); break;
      }
    }
  }
  return size;
}

constexpr size_t kMaxXDataSize = 16383;

bool IsXDataCode(int code) {
  // Group codes accepted as extended data values. 1001 is among them, but BlocksOf reads it as the
  // start of a block before this test.
  return (code >= 1000 && code <= 1005) || (code >= 1010 && code <= 1013) || (code >= 1040 && code <= 1042) ||
         code == 1070 || code == 1071;
}

XDataItem ItemOf(const resbuf* rb) {
  XDataItem item;
  item.type = rb->restype;
  switch (zcutResbufKind(rb->restype)) {
    case ZcRbKind::kString:
    // A null string comes in as an empty one.
    case ZcRbKind::kHandle: item.text = rb->resval.rstring ? rb->resval.rstring : ""; break;
    case ZcRbKind::kReal: item.real[0] = rb->resval.rreal; break;
    case ZcRbKind::kPoint:
      for (int i = 0; i < 3; ++i) item.real[i] = rb->resval.rpoint[i];
      break;
    case ZcRbKind::kShort: item.integer = rb->resval.rint; break;
    case ZcRbKind::kLong: item.integer = rb->resval.rlong; break;
    case ZcRbKind::kBinary:
      // Binary values are copied by length, so embedded zero bytes survive.
      if (rb->resval.rbinary.buf && rb->resval.rbinary.clen > 0)
        item.text.assign(rb->resval.rbinary.buf, rb->resval.rbinary.clen);
      break;
    default: break;
  }
  return item;
}

// May return null when the resbuf cannot be made; xData skips such values.
resbuf* ResbufOf(const XDataItem& item) {
  resbuf* rb = zcutNewRb(item.type);
  if (rb == nullptr) return nullptr;
  switch (zcutResbufKind(item.type)) {
    case ZcRbKind::kString:
    case ZcRbKind::kHandle: rb->resval.rstring = zcutNewString(item.text.c_str()); break;
    case ZcRbKind::kReal: rb->resval.rreal = item.real[0]; break;
    case ZcRbKind::kPoint:
      for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = item.real[i];
      break;
    case ZcRbKind::kShort: rb->resval.rint = static_cast<short>(item.integer); break;
    case ZcRbKind::kLong: rb->resval.rlong = static_cast<int32_t>(item.integer); break;
    // The binary resbuf is built by zcutBuildList, and the one made above is released in its
    // place.
    case ZcRbKind::kBinary: {
      zds_binary chunk{static_cast<short>(item.text.size()), const_cast<char*>(item.text.data())};
      resbuf* copy = zcutBuildList(item.type, &chunk, 0);
      zcutRelRb(rb);
      return copy;
    }
    default: break;
  }
  return rb;
}
}  // namespace

// The list is built by keeping a pointer to the last link, so appending is constant time. Each
// application's name comes first as 1001, followed by its values. A null name returns every
// application; otherwise names match regardless of case. No extended data gives null.
resbuf* ZcDbObject::xData(const char* regappName) const {
  assertReadEnabled();
  if (!m_xdata) return nullptr;
  resbuf* head = nullptr;
  resbuf** tail = &head;
  auto append = [&](resbuf* rb) {
    if (rb == nullptr) return;
    *tail = rb;
    tail = &rb->rbnext;
  };
  for (const XDataApp& app : m_xdata->apps) {
    if (regappName != nullptr && CString(app.name.c_str()).CompareNoCase(regappName) != 0) continue;
    append(zcutBuildList(1001, app.name.c_str(), 0));
    for (const XDataItem& item : app.items) append(ResbufOf(item));
  }
  return head;
}

namespace {
// The blocks of a list given to setXData, each an application's name with
// the values after it, in their order; an application may come more than
// once, as a drawing file may name it (xData hands such data out so).
Zcad::ErrorStatus BlocksOf(const ZcDbObject* object, const resbuf* xdata, std::vector<XDataApp>& blocks) {
  const resbuf* rb = xdata;
  // A leading -3 marker is skipped, so lists with or without it are both accepted.
  if (rb != nullptr && rb->restype == -3) rb = rb->rbnext;
  for (; rb != nullptr; rb = rb->rbnext) {
    if (rb->restype == 1001) {
      const char* name = rb->resval.rstring;
      // The application of a resident object must be registered in its drawing's application
      // table.
      if (name == nullptr || *name == '\0') return Zcad::eInvalidResBuf;
      if (object->isDatabaseResident()) {
        ZcDbRegAppTable* table = kvx::host::RegAppTableOf(object->database());
        if (kvx::host::RecordId(table, name).isNull()) return Zcad::eRegappIdNotFound;
      }
      blocks.push_back(XDataApp{name, {}});
      continue;
    }
    // A value before any application name has no block to join.
    if (blocks.empty()) return Zcad::eBadDxfSequence;
    if (!IsXDataCode(rb->restype)) return Zcad::eInvalidResBuf;
    blocks.back().items.push_back(ItemOf(rb));
  }
  return Zcad::eOk;
}
}  // namespace

Zcad::ErrorStatus ZcDbObject::setXData(const resbuf* xdata) {
  std::vector<XDataApp> given;
  if (Zcad::ErrorStatus es = BlocksOf(this, xdata, given); es != Zcad::eOk) return es;
  // The given blocks of each application (by folded name) replace the
  // object's blocks of it one for one, in their places: the first given
  // where its first stood, and so on; given more, the rest follow its last;
  // given fewer, its other blocks go. The blocks of applications the object
  // has none of come at the end, in their order. So what xData hands out,
  // given back, changes nothing.
  const std::vector<XDataApp> none;
  const std::vector<XDataApp>& had = m_xdata ? m_xdata->apps : none;
  std::unordered_map<std::string, std::vector<size_t>> byApp;  // the given blocks of each application
  // Given blocks are grouped by folded name, keeping their order within the list.
  for (size_t i = 0; i < given.size(); ++i) byApp[kvx::Utf8Fold(given[i].name)].push_back(i);
  std::vector<std::string> folded(had.size());
  std::unordered_map<std::string, size_t> last;  // the place of the last block of an application the object has
  // A later block overwrites the place of an earlier one, so the map ends up holding each
  // application's last place.
  for (size_t i = 0; i < had.size(); ++i) last[folded[i] = kvx::Utf8Fold(had[i].name)] = i;
  XDataStore updated;
  std::unordered_map<std::string, size_t> placed;  // of an application's given blocks
  // Had A1, B, A2 and given a1, a2, a3, C gives a1, B, a2, a3, C: A2 is A's last place, so a3
  // follows it. Given only a1, the result is a1, B.
  for (size_t i = 0; i < had.size(); ++i) {
    auto replacing = byApp.find(folded[i]);
    if (replacing == byApp.end()) {
      updated.apps.push_back(had[i]);
      continue;
    }
    const std::vector<size_t>& blocks = replacing->second;
    // operator[] starts an application's count of placed blocks at 0.
    size_t& n = placed[folded[i]];
    if (n < blocks.size()) updated.apps.push_back(given[blocks[n++]]);
    if (last[folded[i]] == i)
      while (n < blocks.size()) updated.apps.push_back(given[blocks[n++]]);
  }
  for (const XDataApp& block : given)
    if (!last.count(kvx::Utf8Fold(block.name))) updated.apps.push_back(block);
  // An application given without values loses its data: one whose every
  // block is empty now has none left. (An empty block beside others of its
  // application stays, as the file or the caller gave it.)
  std::unordered_map<std::string, bool> holds;
  // OR-ing gathers whether any block of an application has values.
  for (const XDataApp& app : updated.apps) holds[kvx::Utf8Fold(app.name)] |= !app.items.empty();
  updated.apps.erase(std::remove_if(updated.apps.begin(), updated.apps.end(),
                                    [&](const XDataApp& a) { return !holds[kvx::Utf8Fold(a.name)]; }),
                     updated.apps.end());
  // Every check comes before the write check, so a refused list changes nothing and needs no open
  // object.
  if (XDataSize(updated) > kMaxXDataSize) return Zcad::eXdataSizeExceeded;
  assertWriteEnabled();
  // An empty result frees the store rather than keeping an empty one.
  m_xdata.reset(updated.apps.empty() ? nullptr : new XDataStore(std::move(updated)));
  return Zcad::eOk;
}

// Unlike setXData, the blocks are taken as given, with no merging with data already there and no
// dropping of empty blocks; the whole store is replaced.
Zcad::ErrorStatus DbInternals::SetXDataAsRead(ZcDbObject* object, const resbuf* xdata) {
  XDataStore store;
  if (Zcad::ErrorStatus es = BlocksOf(object, xdata, store.apps); es != Zcad::eOk) return es;
  if (XDataSize(store) > kMaxXDataSize) return Zcad::eXdataSizeExceeded;
  object->assertWriteEnabled();
  object->m_xdata.reset(store.apps.empty() ? nullptr : new XDataStore(std::move(store)));
  return Zcad::eOk;
}

void DbInternals::TransformXData(ZcDbObject* object, const ZcGeMatrix3d& xform) {
  if (!object->m_xdata) return;
  // The scale is read once for every distance and factor below.
  const bool movesOnly = kvx::host::MovesOnly(xform);
  const double scale = xform.scale();
  for (XDataApp& app : object->m_xdata->apps)
    for (XDataItem& item : app.items) {
      // 1011 points take the whole transform, a move included.
      if (item.type == 1011) {
        ZcGePoint3d p(item.real[0], item.real[1], item.real[2]);
        p.transformBy(xform);
        item.real[0] = p.x, item.real[1] = p.y, item.real[2] = p.z;
        continue;
      }
      // Where MovesOnly holds, the kinds below are left as they are.
      if (movesOnly) continue;
      switch (item.type) {
        case 1012:
        case 1013: {
          ZcGeVector3d v(item.real[0], item.real[1], item.real[2]);
          const double length = v.length();
          v.transformBy(xform);
          if (item.type == 1013) {
            // (Turned and mirrored, not scaled or stretched: a direction of
            // no length, or one a flattening transform takes to none, stays.)
            const double turned = v.length();
            // A 1013 of length 2 under a scale of 3 becomes length 6 and is brought back to 2
            // (multiplied by 2/6).
            if (turned == 0.0 || !std::isfinite(turned) || length == 0.0) continue;
            v *= length / turned;
          }
          item.real[0] = v.x, item.real[1] = v.y, item.real[2] = v.z;
          break;
        }
        case 1041:
        // Distances and factors take the transform's overall scale: 1.5 under a scale of 2 becomes
        // 3.
        case 1042: item.real[0] *= scale; break;
        default: break;
      }
    }
}

// ---------------------------------------------------------------- filing

Zcad::ErrorStatus ZcDbObject::dwgOutFields(ZcDbDwgFiler* filer) const {
  // Layout: the application count, then for each application its name and value count, then for
  // each value an int16 code and its payload by kind. dwgInFields reads the same order.
  const std::vector<XDataApp> none;
  const std::vector<XDataApp>& apps = m_xdata ? m_xdata->apps : none;
  filer->writeInt32(static_cast<int32_t>(apps.size()));
  for (const XDataApp& app : apps) {
    filer->writeString(app.name.c_str());
    filer->writeInt32(static_cast<int32_t>(app.items.size()));
    for (const XDataItem& item : app.items) {
      filer->writeInt16(item.type);
      switch (zcutResbufKind(item.type)) {
        case ZcRbKind::kReal: filer->writeDouble(item.real[0]); break;
        case ZcRbKind::kPoint: filer->writePoint3d(ZcGePoint3d(item.real[0], item.real[1], item.real[2])); break;
        case ZcRbKind::kShort: filer->writeInt16(static_cast<int16_t>(item.integer)); break;
        case ZcRbKind::kLong: filer->writeInt32(static_cast<int32_t>(item.integer)); break;
        default: filer->writeString(item.text.c_str()); break;
      }
    }
  }
  return filer->filerStatus();
}

// Reads into a local store and replaces the object's data only when the filer stayed error-free,
// so a failed read keeps the old extended data.
Zcad::ErrorStatus ZcDbObject::dwgInFields(ZcDbDwgFiler* filer) {
  assertWriteEnabled();
  XDataStore store;
  int32_t appCount = 0;
  filer->readInt32(&appCount);
  // Counts come from outside: the loops end at the filer's first error.
  for (int32_t a = 0; a < appCount && filer->filerStatus() == Zcad::eOk; ++a) {
    XDataApp app;
    ZcString name;
    int32_t itemCount = 0;
    filer->readString(name);
    filer->readInt32(&itemCount);
    app.name = name.str();
    for (int32_t i = 0; i < itemCount && filer->filerStatus() == Zcad::eOk; ++i) {
      XDataItem item;
      int16_t type = 0;
      filer->readInt16(&type);
      item.type = type;
      // A code that is not extended data sets a filer error, so the whole read fails.
      if (!IsXDataCode(type)) {
        filer->setFilerStatus(Zcad::eFilerError);
        break;
      }
      switch (zcutResbufKind(type)) {
        case ZcRbKind::kReal: filer->readDouble(&item.real[0]); break;
        case ZcRbKind::kPoint: {
          ZcGePoint3d p;
          filer->readPoint3d(&p);
          item.real[0] = p.x;
          item.real[1] = p.y;
          item.real[2] = p.z;
          break;
        }
        case ZcRbKind::kShort: {
          int16_t v = 0;
          filer->readInt16(&v);
          item.integer = v;
          break;
        }
        case ZcRbKind::kLong: {
          int32_t v = 0;
          filer->readInt32(&v);
          item.integer = v;
          break;
        }
        default: {
          ZcString text;
          filer->readString(text);
          item.text = text.str();
          break;
        }
      }
      app.items.push_back(std::move(item));
    }
    store.apps.push_back(std::move(app));
  }
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  m_xdata.reset(store.apps.empty() ? nullptr : new XDataStore(std::move(store)));
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbObject::dxfInFields(ZcDbDxfFiler* filer) {
  // Only the access check and the filer's status: no extended data is read here.
  assertWriteEnabled();
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbObject::dxfOutFields(ZcDbDxfFiler* filer) const {
  assertReadEnabled();
  return filer->filerStatus();
}

// Copies by writing this object to a copy filer and reading it into a fresh instance of the same
// class. The copy is outside any drawing, so dwgInFields' write check passes. Any failure destroys
// the new object and returns null.
ZcRxObject* ZcDbObject::clone() const {
  ZcRxObject* made = isA()->create();
  ZcDbObject* copy = ZcDbObject::cast(made);
  if (copy == nullptr) {
    isA()->destroy(made);
    return nullptr;
  }
  kvx::host::ItemFiler filer(ZcDb::kCopyFiler, database());
  Zcad::ErrorStatus es = dwgOutFields(&filer);
  filer.rewind();
  if (es == Zcad::eOk) es = copy->dwgInFields(&filer);
  if (es != Zcad::eOk) {
    isA()->destroy(copy);
    return nullptr;
  }
  return copy;
}

Zcad::ErrorStatus ZcDbObject::copyFrom(const ZcRxObject* other) {
  const ZcDbObject* source = ZcDbObject::cast(other);
  if (source == nullptr) return Zcad::eNullObjectPointer;
  // Only an object of exactly this class is accepted, not a derived one.
  if (source->isA() != isA()) return Zcad::eNotThatKindOfClass;
  assertWriteEnabled();
  kvx::host::ItemFiler filer(ZcDb::kCopyFiler, source->database());
  Zcad::ErrorStatus es = source->dwgOutFields(&filer);
  filer.rewind();
  return es == Zcad::eOk ? dwgInFields(&filer) : es;
}

Zcad::ErrorStatus ZcDbObject::getClassID(CLSID* classId) const {
  // Any given CLSID is zeroed before reporting that none applies.
  if (classId != nullptr) *classId = CLSID{};
  return Zcad::eNotApplicable;
}

// ---------------------------------------------------------------- open and close

Zcad::ErrorStatus zcdbOpenObjectOfClass(ZcDbObject*& object, ZcDbObjectId id, ZcDb::OpenMode mode, bool openErased,
                                        const ZcRxClass* cls) {
  // object is null after every failure. The checks run in order: null id, freed object, class,
  // erasure, open mode; so an erased object of the wrong class reports eNotThatKindOfClass.
  object = nullptr;
  if (id.isNull()) return Zcad::eNullObjectId;
  ZcDbObject* target = id.slot()->object;
  // A slot whose object was freed outside the drawing reads as permanently erased.
  if (target == nullptr) return Zcad::ePermanentlyErased;
  if (cls != nullptr && !target->isKindOf(cls)) return Zcad::eNotThatKindOfClass;
  if (target->isErased() && !openErased) return Zcad::eWasErased;
  Zcad::ErrorStatus es = DbInternals::Open(target, mode);
  if (es == Zcad::eOk) object = target;
  return es;
}

Zcad::ErrorStatus zcdbOpenObject(ZcDbObject*& object, ZcDbObjectId id, ZcDb::OpenMode mode, bool openErased) {
  return zcdbOpenObjectOfClass(object, id, mode, openErased, nullptr);
}

Zcad::ErrorStatus zcdbOpenZcDbObject(ZcDbObject*& object, ZcDbObjectId id, ZcDb::OpenMode mode, bool openErased) {
  return zcdbOpenObjectOfClass(object, id, mode, openErased, nullptr);
}

Zcad::ErrorStatus zcdbOpenZcDbEntity(ZcDbEntity*& entity, ZcDbObjectId id, ZcDb::OpenMode mode, bool openErased) {
  return zcdbOpenObject(entity, id, mode, openErased);
}

namespace {
// A single working drawing for the whole process, null until one is set; DatabaseOf falls back to
// it.
ZcDbDatabase* gWorkingDatabase = nullptr;
}  // namespace

ZcDbHostApplicationServices::~ZcDbHostApplicationServices() = default;
ZcDbDatabase* ZcDbHostApplicationServices::workingDatabase() const { return gWorkingDatabase; }
void ZcDbHostApplicationServices::setWorkingDatabase(ZcDbDatabase* database) { gWorkingDatabase = database; }

ZcDbHostApplicationServices* zcdbHostApplicationServices() {
  // Made on first call and shared by every later caller.
  static ZcDbHostApplicationServices services;
  return &services;
}
