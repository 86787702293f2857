// The drawing database: object slots and handles, the tables and their
// records, dictionaries, and the header variables.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "files/dxfcodec.h"
#include "host/database/symbolname.h"
#include "host/entities/dbents.h"
#include "host/entities/dbproxy.h"
#include "internal.h"

using kvx::host::DbInternals;
using kvx::host::ObjectSlot;

namespace {

// A large array on huge pages of its own (its lookups fall all over it),
// a small one from the heap; zeroed either way.
constexpr size_t kLargeArray = size_t{1} << 20;
void* AllocateArray(size_t bytes) {
  return bytes >= kLargeArray ? kvx::host::AllocateLarge(bytes) : std::calloc(1, bytes);
}
struct FreeArray {
  size_t bytes = 0;
  void operator()(void* array) const {
    if (bytes >= kLargeArray)
      kvx::host::FreeLarge(array, bytes);
    else
      std::free(array);
  }
};

// The objects of a drawing by handle: open addressing over one array (a
// drawing holds up to millions of objects, and a node per object would cost
// more than the slot it finds). Each entry holds its handle beside its slot,
// so that a lookup reads the array alone: a drawing's slots lie far apart in
// memory. Handle 0 is no handle and marks a free entry. At most three
// quarters of the array are taken.
class HandleIndex {
 public:
  ObjectSlot* Find(uint64_t handle) const {
    if (m_size == 0 || handle == 0) return nullptr;
    for (size_t i = Home(handle);; i = (i + 1) & m_mask) {
      const Entry& e = m_entries[i];
      if (e.handle == handle) return e.slot;
      if (e.handle == 0) return nullptr;
    }
  }
  bool Has(uint64_t handle) const { return Find(handle) != nullptr; }
  // Takes the slot of a handle out; the entries after it that probed past
  // its place move back, so that every lookup still finds its slot.
  void Remove(uint64_t handle) {
    if (m_size == 0 || handle == 0) return;
    size_t hole = Home(handle);
    while (m_entries[hole].handle != 0 && m_entries[hole].handle != handle) hole = (hole + 1) & m_mask;
    if (m_entries[hole].handle == 0) return;
    for (size_t i = (hole + 1) & m_mask; m_entries[i].handle != 0; i = (i + 1) & m_mask) {
      size_t home = Home(m_entries[i].handle);
      bool reachable = hole < i ? (home > hole && home <= i) : (home > hole || home <= i);
      if (!reachable) {
        m_entries[hole] = m_entries[i];
        hole = i;
      }
    }
    m_entries[hole] = Entry();
    --m_count;
  }
  // Room for one more slot: after it an Insert cannot fail.
  void MakeRoom() {
    if ((m_count + 1) * 4 > m_size * 3) Grow(m_size * 2);
  }
  // Adds a slot of a handle that no slot has yet.
  void Insert(ObjectSlot* slot) {
    MakeRoom();
    Place({slot->handle.value(), slot});
    ++m_count;
  }
  // Room for `count` objects without growing.
  void Reserve(size_t count) {
    size_t size = 128;
    while (size * 3 < count * 4) size *= 2;
    if (size > m_size) Grow(size);
  }

 private:
  struct Entry {
    uint64_t handle = 0;
    ObjectSlot* slot = nullptr;
  };
  // Runs of 64 handles keep their order in the array, each run at a place
  // the top bits of its number times the golden ratio choose: the objects of
  // a file are read, and mostly named, in the order of their handles, so
  // lookups stay near one another, while no pattern of handles (such as
  // multiples of a power of two) piles up in one place.
  size_t Home(uint64_t handle) const {
    uint64_t run = ((handle >> 6) * 0x9E3779B97F4A7C15ull) >> m_runShift;
    return static_cast<size_t>((run << 6) | (handle & 63));
  }
  void Place(Entry entry) {
    size_t i = Home(entry.handle);
    while (m_entries[i].handle != 0) i = (i + 1) & m_mask;
    m_entries[i] = entry;
  }
  void Grow(size_t size) {
    size = std::max<size_t>(size, 128);  // (two runs at least)
    // Zeroed by the system, not written over first: the array of a large
    // drawing spans megabytes.
    Entries old(static_cast<Entry*>(AllocateArray(size * sizeof(Entry))), FreeArray{size * sizeof(Entry)});
    if (old == nullptr) throw std::bad_alloc();
    old.swap(m_entries);
    const size_t oldSize = std::exchange(m_size, size);
    m_mask = size - 1;
    m_runShift = 64 + 6;
    for (size_t s = size; s > 1; s >>= 1) --m_runShift;
    for (size_t i = 0; i < oldSize; ++i)
      if (old[i].handle != 0) Place(old[i]);
  }
  using Entries = std::unique_ptr<Entry[], FreeArray>;
  Entries m_entries;
  size_t m_size = 0, m_mask = 0, m_count = 0;
  unsigned m_runShift = 64;  // 64 less the bits that number a run
};

// The slots of a drawing's objects, in blocks: an id holds its slot's
// address, which never moves, and a block holds a thousand slots, so that a
// drawing of a million objects costs a thousand allocations, not a node or a
// small piece each.
class SlotStore {
 public:
  ObjectSlot* Add() {
    if (m_blocks.empty() || m_used == kBlock) {
      std::unique_ptr<ObjectSlot[]> block(new ObjectSlot[kBlock]);
      m_blocks.push_back(std::move(block));
      m_used = 0;
    }
    return &m_blocks.back()[m_used++];
  }
  template <class F>
  void ForEach(F each) {
    for (size_t b = 0; b < m_blocks.size(); ++b)
      for (size_t i = 0, n = b + 1 == m_blocks.size() ? m_used : kBlock; i < n; ++i) each(m_blocks[b][i]);
  }

 private:
  static constexpr size_t kBlock = 1024;
  std::vector<std::unique_ptr<ObjectSlot[]>> m_blocks;
  size_t m_used = 0;
};

}  // namespace

struct ZcDbDatabase::Impl {
  std::unique_ptr<kvx::host::ObjectArena> arena;  // given back after the objects are deleted
  SlotStore slots;
  HandleIndex byHandle;
  uint64_t handseed = 1;
  ZcDbObjectId blockTable, layerTable, linetypeTable, textStyleTable, regAppTable, namedObjects, tableStyles;
  int16_t aunits = 0, auprec = 0;
  double dimscale = 1.0, ltscale = 1.0, celtscale = 1.0, textsize = 2.5;
  int16_t proxyGraphics = 1;
  ZcDbObjectId clayer, celtype, textstyle;
  ZcCmColor cecolor;
  ZcDb::LineWeight celweight = ZcDb::kLnWtByLayer;
  uint64_t graphicsGeneration = 1;
  // The changes since the drawing was made or read, as the host's DBMOD
  // counts them (DrawingModified).
  uint64_t modifications = 0;
  size_t entities = 0;  // of the block records
  std::unordered_map<const ObjectSlot*, kvx::host::AsRead> asRead;  // the few entities a file left any
  kvx::host::DrawingKept kept;
};

namespace kvx {
namespace host {

Zcad::ErrorStatus DbInternals::AddObject(ZcDbDatabase* database, ZcDbObject* object, ZcDbObjectId owner,
                                         bool openForWrite) {
  if (database == nullptr) return Zcad::eNoDatabase;
  if (object == nullptr) return Zcad::eNullObjectPointer;
  if (object->m_database != nullptr) return Zcad::eAlreadyInDb;
  ZcDbDatabase::Impl& db = *database->m_impl;
  // Handle 0 is no handle. A seed that reaches the last handle a file keeps
  // goes on from 1, to the free ones, so that what the run adds opens again
  // under its own handle (only the reader sets a seed above it, for the
  // handles it gives provisionally).
  auto next = [](uint64_t h) { return h == kvx::host::dxf::kLastKeptHandle ? 1 : h + 1; };
  while (db.handseed == 0 || db.byHandle.Has(db.handseed)) db.handseed = next(db.handseed);
  // The memory first: where it runs out, the drawing and the object stay as
  // they were, and the object stays its caller's to free.
  db.byHandle.MakeRoom();
  ObjectSlot* slot = db.slots.Add();
  slot->handle = ZcDbHandle(db.handseed);
  slot->object = object;
  db.byHandle.Insert(slot);
  db.handseed = next(db.handseed);
  object->m_id = ZcDbObjectId(slot);
  object->m_database = database;
  object->m_owner = owner;
  object->m_writer = openForWrite;
  ++db.modifications;
  if (ZcDbEntity::cast(object) && ZcDbBlockTableRecord::cast(ObjectOf(owner))) ++db.entities;
  // What the object owns joins with it, closed; or none of it does.
  try {
    object->forEachOwned([&](ZcDbObject* child) { AddObject(database, child, object->m_id, false); });
  } catch (...) {
    Withdraw(object);
    throw;
  }
  GraphicsChanged(object);
  return Zcad::eOk;
}

void DbInternals::Withdraw(ZcDbObject* object) {
  ZcDbDatabase* database = object->m_database;
  ObjectSlot* slot = object->m_id.slot();
  if (database == nullptr || slot == nullptr) return;
  object->forEachOwned([database](ZcDbObject* child) {
    if (child->m_database == database) Withdraw(child);
  });
  ZcDbDatabase::Impl& db = *database->m_impl;
  if (ZcDbEntity::cast(object) && ZcDbBlockTableRecord::cast(ObjectOf(object->m_owner))) --db.entities;
  db.byHandle.Remove(slot->handle.value());
  slot->object = nullptr;  // (a slot of no handle, which nothing names)
  slot->handle = ZcDbHandle();
  object->m_id = ZcDbObjectId();
  object->m_database = nullptr;
  object->m_owner = ZcDbObjectId();
  object->m_writer = false;
}

void DbInternals::ReserveObjects(ZcDbDatabase* database, size_t count) { database->m_impl->byHandle.Reserve(count); }

bool DbInternals::NameAsRead(ZcDbSymbolTableRecord* record, const std::string& name) {
  // (A name holding a NUL would be held, and looked up, cut short: it would name another.)
  if (name.empty() || name.find('\0') != std::string::npos || record->isDatabaseResident()) return false;
  record->Rename(name.c_str());
  return true;
}

void DbInternals::MoveRecordToEnd(ZcDbSymbolTable* table, ZcDbSymbolTableRecord* record) {
  std::vector<ZcDbSymbolTableRecord*>& records = table->m_records;
  auto it = std::find(records.begin(), records.end(), record);
  if (it == records.end()) return;
  std::rotate(it, it + 1, records.end());
  std::unordered_map<const ZcDbSymbolTableRecord*, size_t> at;
  for (size_t i = 0; i < records.size(); ++i) at[records[i]] = i;
  for (auto& entry : table->m_byName) entry.second.second = at[entry.second.first];
}

void DbInternals::OrderRecords(ZcDbSymbolTable* table, std::vector<ZcDbSymbolTableRecord*> order) {
  if (order.size() != table->m_records.size()) return;
  table->m_records = std::move(order);
  std::unordered_map<const ZcDbSymbolTableRecord*, size_t> at;
  for (size_t i = 0; i < table->m_records.size(); ++i) at[table->m_records[i]] = i;
  for (auto& entry : table->m_byName) entry.second.second = at[entry.second.first];
}

void DbInternals::SetAsRead(ZcDbObject* object, AsRead read) {
  if (object->m_database != nullptr && object->m_id.slot() != nullptr)
    object->m_database->m_impl->asRead[object->m_id.slot()] = std::move(read);
}

const kvx::host::AsRead* DbInternals::AsReadOf(const ZcDbObject* object) {
  if (object->m_database == nullptr || object->m_database->m_impl->asRead.empty()) return nullptr;
  auto it = object->m_database->m_impl->asRead.find(object->m_id.slot());
  return it == object->m_database->m_impl->asRead.end() ? nullptr : &it->second;
}

void DbInternals::SetKeptGroups(ZcDbObject* object, KeptGroups kept) {
  if (ObjectSlot* slot = object->m_id.slot()) slot->kept = std::move(kept);
}

const KeptGroups* DbInternals::KeptGroupsOf(const ZcDbObject* object) {
  ObjectSlot* slot = object->m_id.slot();
  return slot != nullptr && !slot->kept.empty() ? &slot->kept : nullptr;
}

void DbInternals::SetRecordAsRead(ZcDbObject* object, RecordText whole) {
  if (ObjectSlot* slot = object->m_id.slot()) slot->whole = std::move(whole);
}

const RecordText* DbInternals::RecordAsReadOf(const ZcDbObject* object, bool changed) {
  ObjectSlot* slot = object->m_id.slot();
  return slot != nullptr && !slot->whole.empty() && (changed || !object->isModified()) ? &slot->whole : nullptr;
}

DrawingKept& DbInternals::KeptOf(ZcDbDatabase* database) { return database->m_impl->kept; }

uint32_t DbInternals::NewSaveNumber() {
  static std::atomic<uint32_t> last{0};
  uint32_t number = ++last;
  return number != 0 ? number : ++last;  // (0 is none)
}

char DbInternals::SaveMark(const ZcDbObject* object, uint32_t save) {
  const ObjectSlot* slot = object->m_id.slot();
  return slot != nullptr && slot->markOfSave == save ? slot->saveMark : 0;
}

void DbInternals::SetSaveMark(const ZcDbObject* object, uint32_t save, char mark) {
  if (ObjectSlot* slot = object->m_id.slot()) slot->markOfSave = save, slot->saveMark = mark;
}

Zcad::ErrorStatus DbInternals::AdoptEntry(ZcDbDictionary* dictionary, const std::string& key, ZcDbObject* object) {
  if (key.empty()) return Zcad::eInvalidInput;
  if (object->m_database != dictionary->m_database || !object->m_owner.isNull()) return Zcad::eAlreadyInDb;
  std::string folded = kvx::Utf8Fold(key.c_str());
  auto& entries = dictionary->m_entries;
  // A file lists a dictionary's entries mostly in their order: each placed
  // at the end without a search.
  if (!entries.empty() && entries.rbegin()->first < folded)
    entries.emplace_hint(entries.end(), std::move(folded), std::pair(key, object));
  else if (!entries.try_emplace(std::move(folded), key, object).second)
    return Zcad::eDuplicateKey;
  object->m_owner = dictionary->m_id;
  return Zcad::eOk;
}

void DbInternals::ForEachObject(ZcDbDatabase* database, const std::function<void(ZcDbObject*)>& visit) {
  database->m_impl->slots.ForEach([&](ObjectSlot& slot) {
    if (slot.object != nullptr) visit(slot.object);
  });
}

void DbInternals::ReadUnchanged(ZcDbDatabase* database) {
  database->m_impl->slots.ForEach([](ObjectSlot& slot) {
    if (slot.object != nullptr) slot.object->m_modified = false;
  });
  database->m_impl->modifications = 0;
}

void DbInternals::Modified(ZcDbDatabase* database) {
  if (database != nullptr) ++database->m_impl->modifications;
}
uint64_t DbInternals::Modifications(const ZcDbDatabase* database) { return database->m_impl->modifications; }

bool DrawingModified(const ZcDbDatabase* database) {
  return database != nullptr && DbInternals::Modifications(database) != 0;
}
ZcDbObjectId DbInternals::TableStylesOf(ZcDbDatabase* database) { return database->m_impl->tableStyles; }

Zcad::ErrorStatus DbInternals::SetHandle(ZcDbObject* object, const ZcDbHandle& handle) {
  if (object == nullptr) return Zcad::eNullObjectPointer;
  ObjectSlot* slot = object->m_id.slot();
  if (object->m_database == nullptr || slot == nullptr) return Zcad::eNoDatabase;
  if (handle.isNull()) return Zcad::eInvalidInput;
  ZcDbDatabase::Impl& db = *object->m_database->m_impl;
  if (db.byHandle.Has(handle.value())) return slot->handle == handle ? Zcad::eOk : Zcad::eHandleInUse;
  db.byHandle.Remove(slot->handle.value());
  slot->handle = handle;
  db.byHandle.Insert(slot);
  return Zcad::eOk;
}

ObjectArena* DbInternals::ArenaOf(ZcDbDatabase* database) {
  if (!database->m_impl->arena) database->m_impl->arena.reset(new ObjectArena());
  return database->m_impl->arena.get();
}

namespace {
// Objects whose changes no drawing reads: the tables themselves (a record
// added), dictionaries, registered applications, and the spaces (an entity
// appended draws on its own).
bool DrawnByNobody(const ZcDbObject* object) {
  // (The spaces by their names: a block table holds each name once, and
  // looking it up for every entity read would cost more than the entity.)
  if (auto* block = ZcDbBlockTableRecord::cast(object)) return block->isLayout();
  return ZcDbSymbolTable::cast(object) || ZcDbDictionary::cast(object) || ZcDbRegAppTableRecord::cast(object);
}
}  // namespace

void DbInternals::GraphicsChanged(const ZcDbObject* object) {
  ZcDbDatabase* db = object->m_database;
  if (db == nullptr) return;
  const ZcDbObject* top = object;
  while (ZcDbEntity::cast(top)) {
    ZcDbObject* owner = ObjectOf(top->m_owner);
    if (owner != nullptr && ZcDbEntity::cast(owner)) {  // a vertex or attribute draws with its owner
      top = owner;
      continue;
    }
    if (owner == nullptr || DrawnByNobody(owner)) {
      top->m_id.slot()->graphics.reset();
      return;
    }
    break;  // an entity of a block definition: every reference draws it
  }
  const ZcDbObject* block = ZcDbEntity::cast(top) ? ObjectOf(top->m_owner) : top;
  if (ZcDbBlockTableRecord::cast(block) != nullptr && block->m_id.slot() != nullptr) {
    bool& drawn = block->m_id.slot()->drawnSinceChange;
    if (!drawn) return;
    drawn = false;
  }
  if (!DrawnByNobody(top)) NewGraphicsGeneration(db);
}

void DbInternals::NewGraphicsGeneration(ZcDbDatabase* database) { ++database->m_impl->graphicsGeneration; }

uint64_t DbInternals::GraphicsGeneration(const ZcDbDatabase* database) {
  return database->m_impl->graphicsGeneration;
}

size_t DbInternals::EntityCount(const ZcDbDatabase* database) { return database->m_impl->entities; }

}  // namespace host
}  // namespace kvx

namespace {

// Adds a record to a table without the open protocol (building a drawing).
// The record is the drawing's once added; till then it is freed here, where
// memory runs out.
ZcDbObjectId AddRecord(ZcDbDatabase* db, ZcDbSymbolTable* table, ZcDbSymbolTableRecord* record, const char* name) {
  std::unique_ptr<ZcDbSymbolTableRecord> owned(record);
  record->setName(name);
  DbInternals::AddObject(db, record, table->objectId(), false);
  owned.release();
  DbInternals::AppendRecord(table, record);
  return record->objectId();
}

template <class Table>
ZcDbObjectId AddTable(ZcDbDatabase* db, ZcDbObjectId owner) {
  std::unique_ptr<Table> table(new Table());
  DbInternals::AddObject(db, table.get(), owner, false);
  return table.release()->objectId();
}

std::string Fold(const char* key) { return kvx::Utf8Fold(key ? key : ""); }

}  // namespace

bool zcdbIsValidSymbolName(const char* name) {
  if (name == nullptr || *name == '\0' || std::strlen(name) > kZcdbMaxNameBytes) return false;
  // (Texts are UTF-8: other bytes a save would write as U+FFFD, and two
  // names of other bytes as one.)
  if (!kvx::host::dxf::IsValidUtf8(name)) return false;
  if (name[0] == ' ' || name[std::strlen(name) - 1] == ' ') return false;
  for (const char* p = name; *p; ++p) {
    if (std::strchr(kZcdbForbiddenNameChars, *p) != nullptr) return false;
    if (*p == '*' && p != name) return false;
    if (static_cast<unsigned char>(*p) < 0x20) return false;
  }
  return true;
}

// ---------------------------------------------------------------- database

ZcDbDatabase::ZcDbDatabase(bool buildDefaultDrawing) : m_impl(new Impl) {
  // A drawing that runs out of memory while it is built frees what it holds
  // so far: no destructor runs for it.
  try {
    Build(buildDefaultDrawing);
  } catch (...) {
    m_impl->slots.ForEach([](ObjectSlot& slot) { delete slot.object; });
    throw;
  }
}

void ZcDbDatabase::Build(bool buildDefaultDrawing) {
  Impl& m = *m_impl;
  m.blockTable = AddTable<ZcDbBlockTable>(this, ZcDbObjectId());
  m.layerTable = AddTable<ZcDbLayerTable>(this, ZcDbObjectId());
  m.linetypeTable = AddTable<ZcDbLinetypeTable>(this, ZcDbObjectId());
  m.textStyleTable = AddTable<ZcDbTextStyleTable>(this, ZcDbObjectId());
  m.regAppTable = AddTable<ZcDbRegAppTable>(this, ZcDbObjectId());
  std::unique_ptr<ZcDbDictionary> namedOwned(new ZcDbDictionary());
  ZcDbDictionary* named = namedOwned.get();
  DbInternals::AddObject(this, named, ZcDbObjectId(), true);
  namedOwned.release();
  m.namedObjects = named->objectId();
  std::unique_ptr<ZcDbDictionary> styles(new ZcDbDictionary());
  try {
    named->setAt("ACAD_TABLESTYLE", styles.get(), m.tableStyles);
  } catch (...) {
    if (!styles->objectId().isNull()) styles.release();  // the drawing's, freed with it
    throw;
  }
  styles.release();
  kvx::host::ObjectAs<ZcDbDictionary>(m.tableStyles)->close();
  named->close();
  if (!buildDefaultDrawing) return;

  auto* blocks = kvx::host::ObjectAs<ZcDbBlockTable>(m.blockTable);
  AddRecord(this, blocks, new ZcDbBlockTableRecord(), "*Model_Space");
  AddRecord(this, blocks, new ZcDbBlockTableRecord(), "*Paper_Space");
  auto* linetypes = kvx::host::ObjectAs<ZcDbLinetypeTable>(m.linetypeTable);
  AddRecord(this, linetypes, new ZcDbLinetypeTableRecord(), "ByBlock");
  m.celtype = AddRecord(this, linetypes, new ZcDbLinetypeTableRecord(), "ByLayer");
  std::unique_ptr<ZcDbLinetypeTableRecord> continuous(new ZcDbLinetypeTableRecord());
  continuous->setComments("Solid line");
  ZcDbObjectId continuousId = AddRecord(this, linetypes, continuous.release(), "Continuous");
  auto* layer = new ZcDbLayerTableRecord();
  layer->setLinetypeObjectId(continuousId);
  m.clayer = AddRecord(this, kvx::host::ObjectAs<ZcDbLayerTable>(m.layerTable), layer, "0");
  m.textstyle = AddRecord(this, kvx::host::ObjectAs<ZcDbTextStyleTable>(m.textStyleTable),
                          new ZcDbTextStyleTableRecord(), "Standard");
  AddRecord(this, kvx::host::ObjectAs<ZcDbRegAppTable>(m.regAppTable), new ZcDbRegAppTableRecord(), "ACAD");
  m.modifications = 0;  // a new drawing is as it was made
}

ZcDbDatabase::~ZcDbDatabase() {
  if (zcdbHostApplicationServices()->workingDatabase() == this)
    zcdbHostApplicationServices()->setWorkingDatabase(nullptr);
  m_impl->slots.ForEach([](ObjectSlot& slot) { delete slot.object; });
}

Zcad::ErrorStatus ZcDbDatabase::getSymbolTable(ZcDbBlockTable*& t, ZcDb::OpenMode mode) {
  return zcdbOpenObject(t, m_impl->blockTable, mode);
}
Zcad::ErrorStatus ZcDbDatabase::getSymbolTable(ZcDbLayerTable*& t, ZcDb::OpenMode mode) {
  return zcdbOpenObject(t, m_impl->layerTable, mode);
}
Zcad::ErrorStatus ZcDbDatabase::getSymbolTable(ZcDbLinetypeTable*& t, ZcDb::OpenMode mode) {
  return zcdbOpenObject(t, m_impl->linetypeTable, mode);
}
Zcad::ErrorStatus ZcDbDatabase::getSymbolTable(ZcDbTextStyleTable*& t, ZcDb::OpenMode mode) {
  return zcdbOpenObject(t, m_impl->textStyleTable, mode);
}
Zcad::ErrorStatus ZcDbDatabase::getSymbolTable(ZcDbRegAppTable*& t, ZcDb::OpenMode mode) {
  return zcdbOpenObject(t, m_impl->regAppTable, mode);
}
Zcad::ErrorStatus ZcDbDatabase::getNamedObjectsDictionary(ZcDbDictionary*& d, ZcDb::OpenMode mode) {
  return zcdbOpenObject(d, m_impl->namedObjects, mode);
}
Zcad::ErrorStatus ZcDbDatabase::getTableStyleDictionary(ZcDbDictionary*& d, ZcDb::OpenMode mode) {
  return zcdbOpenObject(d, m_impl->tableStyles, mode);
}

ZcDbObjectId ZcDbDatabase::blockTableId() const { return m_impl->blockTable; }
ZcDbObjectId ZcDbDatabase::layerTableId() const { return m_impl->layerTable; }
ZcDbObjectId ZcDbDatabase::linetypeTableId() const { return m_impl->linetypeTable; }
ZcDbObjectId ZcDbDatabase::textStyleTableId() const { return m_impl->textStyleTable; }
ZcDbObjectId ZcDbDatabase::regAppTableId() const { return m_impl->regAppTable; }
ZcDbObjectId ZcDbDatabase::namedObjectsDictionaryId() const { return m_impl->namedObjects; }

namespace {
ZcDbObjectId Named(ZcDbSymbolTable* table, const char* name) { return kvx::host::RecordId(table, name); }
}  // namespace

ZcDbObjectId ZcDbDatabase::modelSpaceId() const { return Named(kvx::host::BlockTableOf(const_cast<ZcDbDatabase*>(this)), "*Model_Space"); }
ZcDbObjectId ZcDbDatabase::paperSpaceId() const { return Named(kvx::host::BlockTableOf(const_cast<ZcDbDatabase*>(this)), "*Paper_Space"); }
ZcDbObjectId ZcDbDatabase::byLayerLinetype() const { return Named(kvx::host::LinetypeTableOf(const_cast<ZcDbDatabase*>(this)), "ByLayer"); }
ZcDbObjectId ZcDbDatabase::byBlockLinetype() const { return Named(kvx::host::LinetypeTableOf(const_cast<ZcDbDatabase*>(this)), "ByBlock"); }
ZcDbObjectId ZcDbDatabase::continuousLinetype() const { return Named(kvx::host::LinetypeTableOf(const_cast<ZcDbDatabase*>(this)), "Continuous"); }

Zcad::ErrorStatus ZcDbDatabase::addZcDbObject(ZcDbObjectId& id, ZcDbObject* object) {
  Zcad::ErrorStatus es = DbInternals::AddObject(this, object, ZcDbObjectId(), true);
  if (es == Zcad::eOk) id = object->objectId();
  return es;
}

Zcad::ErrorStatus ZcDbDatabase::getZcDbObjectId(ZcDbObjectId& id, bool, const ZcDbHandle& handle, uint32_t) {
  ObjectSlot* slot = m_impl->byHandle.Find(handle.value());
  if (slot == nullptr) return Zcad::eKeyNotFound;
  id = ZcDbObjectId(slot);
  return Zcad::eOk;
}

ZcDbHandle ZcDbDatabase::handseed() const { return ZcDbHandle(m_impl->handseed); }

Zcad::ErrorStatus ZcDbDatabase::setHandseed(const ZcDbHandle& handle) {
  if (handle.isNull()) return Zcad::eInvalidInput;
  if (m_impl->byHandle.Has(handle.value())) return Zcad::eHandleInUse;
  m_impl->handseed = handle.value();
  return Zcad::eOk;
}

namespace {
// Stores a header variable that passed its check.
// A new value counts as a change of the drawing.
template <class M, class V>
Zcad::ErrorStatus Store(uint64_t& modifications, M& member, const V& value, bool valid,
                        Zcad::ErrorStatus refusal = Zcad::eInvalidInput) {
  if (!valid) return refusal;
  if (member != value) ++modifications;
  member = value;
  return Zcad::eOk;
}
// Stores a header variable that drawings read: a new value starts a new
// generation of kept graphics too.
template <class M, class V>
Zcad::ErrorStatus StoreDrawn(uint64_t& modifications, uint64_t& generation, M& member, const V& value, bool valid) {
  if (valid && member != value) ++generation;
  return Store(modifications, member, value, valid);
}
template <class Record>
bool IsLiveRecordOf(ZcDbObjectId id, const ZcDbDatabase* db) {
  Record* record = kvx::host::ObjectAs<Record>(id);
  return record != nullptr && id.database() == db && !record->isErased();
}
}  // namespace

int16_t ZcDbDatabase::aunits() const { return m_impl->aunits; }
Zcad::ErrorStatus ZcDbDatabase::setAunits(int16_t units) {
  return StoreDrawn(m_impl->modifications, m_impl->graphicsGeneration, m_impl->aunits, units, units >= 0 && units <= 4);
}
int16_t ZcDbDatabase::auprec() const { return m_impl->auprec; }
Zcad::ErrorStatus ZcDbDatabase::setAuprec(int16_t precision) {
  return StoreDrawn(m_impl->modifications, m_impl->graphicsGeneration, m_impl->auprec, precision, precision >= 0 && precision <= 8);
}
double ZcDbDatabase::dimscale() const { return m_impl->dimscale; }
Zcad::ErrorStatus ZcDbDatabase::setDimscale(double scale) {
  return StoreDrawn(m_impl->modifications, m_impl->graphicsGeneration, m_impl->dimscale, scale, scale >= 0.0 && std::isfinite(scale));
}
double ZcDbDatabase::ltscale() const { return m_impl->ltscale; }
Zcad::ErrorStatus ZcDbDatabase::setLtscale(double scale) {
  return StoreDrawn(m_impl->modifications, m_impl->graphicsGeneration, m_impl->ltscale, scale, kvx::host::IsPositive(scale));
}
ZcDbObjectId ZcDbDatabase::clayer() const { return m_impl->clayer; }
Zcad::ErrorStatus ZcDbDatabase::setClayer(ZcDbObjectId layerId) {
  if (!IsLiveRecordOf<ZcDbLayerTableRecord>(layerId, this)) return Zcad::eInvalidLayer;
  if (kvx::host::ObjectAs<ZcDbLayerTableRecord>(layerId)->isFrozen()) return Zcad::eInvalidLayer;
  return Store(m_impl->modifications, m_impl->clayer, layerId, true);
}
ZcDbObjectId ZcDbDatabase::celtype() const { return m_impl->celtype; }
Zcad::ErrorStatus ZcDbDatabase::setCeltype(ZcDbObjectId linetypeId) {
  return Store(m_impl->modifications, m_impl->celtype, linetypeId, IsLiveRecordOf<ZcDbLinetypeTableRecord>(linetypeId, this), Zcad::eUndefinedLineType);
}
ZcCmColor ZcDbDatabase::cecolor() const { return m_impl->cecolor; }
Zcad::ErrorStatus ZcDbDatabase::setCecolor(const ZcCmColor& color) {
  return Store(m_impl->modifications, m_impl->cecolor, color, true);
}
ZcDb::LineWeight ZcDbDatabase::celweight() const { return m_impl->celweight; }
Zcad::ErrorStatus ZcDbDatabase::setCelweight(ZcDb::LineWeight weight) {
  return Store(m_impl->modifications, m_impl->celweight, weight, ZcDb::IsValidLineWeight(weight));
}
double ZcDbDatabase::celtscale() const { return m_impl->celtscale; }
Zcad::ErrorStatus ZcDbDatabase::setCeltscale(double scale) {
  return Store(m_impl->modifications, m_impl->celtscale, scale, kvx::host::IsPositive(scale));
}
ZcDbObjectId ZcDbDatabase::textstyle() const { return m_impl->textstyle; }
Zcad::ErrorStatus ZcDbDatabase::setTextstyle(ZcDbObjectId styleId) {
  return Store(m_impl->modifications, m_impl->textstyle, styleId, IsLiveRecordOf<ZcDbTextStyleTableRecord>(styleId, this));
}
int16_t ZcDbDatabase::saveproxygraphics() const { return m_impl->proxyGraphics; }
Zcad::ErrorStatus ZcDbDatabase::setSaveproxygraphics(int16_t save) {
  return Store(m_impl->modifications, m_impl->proxyGraphics, save, save == 0 || save == 1);
}
double ZcDbDatabase::textsize() const { return m_impl->textsize; }
Zcad::ErrorStatus ZcDbDatabase::setTextsize(double size) {
  return Store(m_impl->modifications, m_impl->textsize, size, kvx::host::IsPositive(size));
}

int zcdbRegApp(const char* appName) {
  ZcDbDatabase* db = zcdbHostApplicationServices()->workingDatabase();
  if (db == nullptr || !zcdbIsValidSymbolName(appName) || appName[0] == '*') return RTERROR;
  ZcDbRegAppTable* table = nullptr;
  if (db->getRegAppTable(table, ZcDb::kForRead) != Zcad::eOk) return RTERROR;
  bool known = table->has(appName);
  table->close();
  if (known) return RTNORM;
  if (db->getRegAppTable(table, ZcDb::kForWrite) != Zcad::eOk) return RTERROR;
  auto* record = new ZcDbRegAppTableRecord();
  record->setName(appName);
  Zcad::ErrorStatus es = table->add(record);
  if (es == Zcad::eOk)
    record->close();
  else
    delete record;
  table->close();
  return es == Zcad::eOk ? RTNORM : RTERROR;
}

// ---------------------------------------------------------------- tables

ZcDbSymbolTable::~ZcDbSymbolTable() {
  if (!isDatabaseResident())
    for (ZcDbSymbolTableRecord* record : m_records) delete record;
}

void ZcDbSymbolTable::forEachOwned(const std::function<void(ZcDbObject*)>& visit) const {
  for (ZcDbSymbolTableRecord* record : m_records) visit(record);
}

ZcDbSymbolTableRecord* ZcDbSymbolTable::Find(const char* name, bool includeErased) const {
  if (name == nullptr) return nullptr;
  // The live record of the name, else (when asked) the erased one added last.
  // A drawing file read in a code page it guessed may hold records whose
  // names differ in their bytes but not as text, letter case aside
  // ("Flдche mІ" and "Flдche mі", 1252's "m²" and "m³" read as 1251): the
  // one of the name exactly, else the first in the table's order.
  ZcDbSymbolTableRecord *erased = nullptr, *live = nullptr;
  size_t erasedAt = 0, liveAt = 0;
  auto [first, last] = m_byName.equal_range(Fold(name));
  for (auto it = first; it != last; ++it) {
    auto [record, at] = it->second;
    if (!record->isErased()) {
      if (std::strcmp(record->name(), name) == 0) return record;
      if (live == nullptr || at < liveAt) live = record, liveAt = at;
    } else if (erased == nullptr || at > erasedAt) {
      erased = record, erasedAt = at;
    }
  }
  return live != nullptr ? live : includeErased ? erased : nullptr;
}

void ZcDbSymbolTable::Append(ZcDbSymbolTableRecord* record) {
  m_byName.emplace(Fold(record->name()), std::make_pair(record, m_records.size()));
  m_records.push_back(record);
}

void ZcDbSymbolTable::Rename(ZcDbSymbolTableRecord* record, const char* oldName) {
  auto [first, last] = m_byName.equal_range(Fold(oldName));
  for (auto it = first; it != last; ++it) {
    if (it->second.first != record) continue;
    auto entry = it->second;
    m_byName.erase(it);
    m_byName.emplace(Fold(record->name()), entry);
    return;
  }
}

Zcad::ErrorStatus ZcDbSymbolTable::getAt(const char* name, ZcDbObjectId& id, bool getErasedRecord) const {
  assertReadEnabled();
  ZcDbSymbolTableRecord* record = Find(name, getErasedRecord);
  if (record == nullptr) return Zcad::eKeyNotFound;
  id = record->objectId();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbSymbolTable::getAt(const char* name, ZcDbSymbolTableRecord*& record, ZcDb::OpenMode mode,
                                         bool openErasedRecord) const {
  record = nullptr;
  ZcDbObjectId id;
  Zcad::ErrorStatus es = getAt(name, id, openErasedRecord);
  return es == Zcad::eOk ? zcdbOpenObject(record, id, mode, openErasedRecord) : es;
}

bool ZcDbSymbolTable::has(const char* name) const {
  assertReadEnabled();
  return Find(name, false) != nullptr;
}

bool ZcDbSymbolTable::has(ZcDbObjectId id) const {
  assertReadEnabled();
  auto* record = kvx::host::ObjectAs<ZcDbSymbolTableRecord>(id);
  return record != nullptr && record->ownerId() == objectId() && !record->isErased();
}

Zcad::ErrorStatus ZcDbSymbolTable::add(ZcDbObjectId& id, ZcDbSymbolTableRecord* record) { return Add(id, record, true); }

Zcad::ErrorStatus ZcDbSymbolTable::Add(ZcDbObjectId& id, ZcDbSymbolTableRecord* record, bool typed) {
  if (!isWriteEnabled()) return Zcad::eNotOpenForWrite;
  if (record == nullptr) return Zcad::eNullObjectPointer;
  if (!record->isKindOf(recordClass())) return Zcad::eWrongObjectType;
  if (record->isDatabaseResident()) return Zcad::eAlreadyInDb;
  if (typed ? !zcdbIsValidSymbolName(record->name()) : *record->name() == '\0') return Zcad::eInvalidSymbolTableName;
  // (The reader of a drawing file takes two names that differ in their
  // bytes though not as text, letter case aside, where it guessed what the
  // bytes read as: it tells them apart itself.)
  if (ZcDbSymbolTableRecord* other = Find(record->name(), false);
      other != nullptr && (typed || std::strcmp(other->name(), record->name()) == 0))
    return Zcad::eDuplicateRecordName;
  Zcad::ErrorStatus es = DbInternals::AddObject(database(), record, objectId(), true);
  if (es != Zcad::eOk) return es;
  Append(record);
  id = record->objectId();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbSymbolTable::newIterator(ZcDbSymbolTableIterator*& iterator, bool atBeginning,
                                               bool skipDeleted) const {
  assertReadEnabled();
  iterator = new ZcDbSymbolTableIterator(this);
  iterator->start(atBeginning, skipDeleted);
  return Zcad::eOk;
}

void ZcDbSymbolTableIterator::Skip(bool forward, bool skipDeleted) {
  const auto& records = m_table->records();
  while (skipDeleted && !done() && records[m_index]->isErased()) m_index += forward ? 1 : -1;
}
void ZcDbSymbolTableIterator::start(bool atBeginning, bool skipDeleted) {
  m_index = atBeginning ? 0 : static_cast<int>(m_table->records().size()) - 1;
  Skip(atBeginning, skipDeleted);
}
bool ZcDbSymbolTableIterator::done() const {
  return m_index < 0 || m_index >= static_cast<int>(m_table->records().size());
}
void ZcDbSymbolTableIterator::step(bool forward, bool skipDeleted) {
  m_index += forward ? 1 : -1;
  Skip(forward, skipDeleted);
}
Zcad::ErrorStatus ZcDbSymbolTableIterator::getRecordId(ZcDbObjectId& id) const {
  if (done()) return Zcad::eInvalidIndex;
  id = m_table->records()[m_index]->objectId();
  return Zcad::eOk;
}
Zcad::ErrorStatus ZcDbSymbolTableIterator::getRecord(ZcDbSymbolTableRecord*& record, ZcDb::OpenMode mode,
                                                     bool openErasedRecord) const {
  record = nullptr;
  if (done()) return Zcad::eInvalidIndex;
  return zcdbOpenObject(record, m_table->records()[m_index]->objectId(), mode, openErasedRecord);
}

#define KVX_TABLE_GETAT(TABLE, RECORD)                                                                   \
  Zcad::ErrorStatus TABLE::getAt(const char* name, RECORD*& record, ZcDb::OpenMode mode, bool openErased) \
      const {                                                                                            \
    ZcDbSymbolTableRecord* found = nullptr;                                                              \
    Zcad::ErrorStatus es = ZcDbSymbolTable::getAt(name, found, mode, openErased);                        \
    record = static_cast<RECORD*>(found);                                                                \
    return es;                                                                                           \
  }                                                                                                      \
  const ZcRxClass* TABLE::recordClass() const { return RECORD::desc(); }
KVX_TABLE_GETAT(ZcDbBlockTable, ZcDbBlockTableRecord)
KVX_TABLE_GETAT(ZcDbLayerTable, ZcDbLayerTableRecord)
KVX_TABLE_GETAT(ZcDbLinetypeTable, ZcDbLinetypeTableRecord)
KVX_TABLE_GETAT(ZcDbTextStyleTable, ZcDbTextStyleTableRecord)
KVX_TABLE_GETAT(ZcDbRegAppTable, ZcDbRegAppTableRecord)
#undef KVX_TABLE_GETAT

// ---------------------------------------------------------------- records

Zcad::ErrorStatus ZcDbSymbolTableRecord::getName(ZcString& name) const {
  assertReadEnabled();
  name = m_name;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbSymbolTableRecord::getName(const char*& name) const {
  assertReadEnabled();
  name = m_name.GetString();
  return Zcad::eOk;
}

// A record brought back while another has its name would be the name held
// twice; the tables themselves go with the drawing only.
Zcad::ErrorStatus ZcDbSymbolTableRecord::subErase(bool erasing) {
  auto* table = kvx::host::ObjectAs<ZcDbSymbolTable>(ownerId());
  if (!erasing && table != nullptr && DbInternals::FindRecord(table, name(), false) != nullptr)
    return Zcad::eDuplicateRecordName;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbSymbolTable::subErase(bool erasing) {
  return erasing && database() != nullptr ? Zcad::eCannotBeErasedByCaller : Zcad::eOk;
}

// Nor an application that extended data names ("ACAD" every drawing holds).
Zcad::ErrorStatus ZcDbRegAppTableRecord::subErase(bool erasing) {
  if (!erasing || database() == nullptr) return ZcDbSymbolTableRecord::subErase(erasing);
  if (CString(name()).CompareNoCase("ACAD") == 0) return Zcad::eCannotBeErasedByCaller;
  // (Also extended data kept as read with a table's head or a block's BLOCK.)
  bool named = kvx::host::NamedInDrawing(
      this,
      [&](const ZcDbObject* o) {
        const kvx::host::XDataStore* xdata = DbInternals::XDataOf(o);
        return xdata != nullptr && std::any_of(xdata->apps.begin(), xdata->apps.end(), [&](const auto& app) {
                 return kvx::host::SameName(app.name, name());
               });
      },
      true);
  return named ? Zcad::eCannotBeErasedByCaller : Zcad::eOk;
}

Zcad::ErrorStatus ZcDbSymbolTableRecord::setName(const char* name) {
  if (!zcdbIsValidSymbolName(name)) return Zcad::eInvalidSymbolTableName;
  // The records every drawing holds keep their names (but for letter case):
  // a drawing opened from a file without them makes them again.
  if (database() != nullptr && !kvx::host::SameName(name, m_name.str())) {
    const char* const* own = nullptr;
    static const char* const kLayers[] = {"0", nullptr}, *const kLinetypes[] = {"ByBlock", "ByLayer", "Continuous", nullptr},
                             *const kStyles[] = {"Standard", nullptr}, *const kApps[] = {"ACAD", nullptr},
                             *const kBlocks[] = {"*Model_Space", "*Paper_Space", nullptr};
    if (ZcDbLayerTableRecord::cast(this)) own = kLayers;
    else if (ZcDbLinetypeTableRecord::cast(this)) own = kLinetypes;
    else if (ZcDbTextStyleTableRecord::cast(this)) own = kStyles;
    else if (ZcDbRegAppTableRecord::cast(this)) own = kApps;
    else if (ZcDbBlockTableRecord::cast(this)) own = kBlocks;
    for (; own != nullptr && *own != nullptr; ++own)
      if (kvx::host::SameName(m_name.str(), *own)) return Zcad::eNotAllowed;
    // Nor do the drawing's anonymous blocks (a dimension's picture, "*D"
    // and digits, is one by its name), and no block becomes one.
    if (ZcDbBlockTableRecord::cast(this) && (m_name.str()[0] == '*' || name[0] == '*')) return Zcad::eNotAllowed;
  }
  if (auto* table = kvx::host::ObjectAs<ZcDbSymbolTable>(ownerId())) {
    ZcDbSymbolTableRecord* other = DbInternals::FindRecord(table, name, false);
    if (other != nullptr && other != this) return Zcad::eDuplicateRecordName;
  }
  assertWriteEnabled();
  std::string old = m_name.str();
  Rename(name);
  // What names it follows.
  DbInternals::FollowRename(this, old);
  return Zcad::eOk;
}

void ZcDbSymbolTableRecord::Rename(const char* name) {
  std::string old = m_name.str();
  m_name = name;
  auto* table = kvx::host::ObjectAs<ZcDbSymbolTable>(ownerId());
  if (table != nullptr && old != m_name.str()) table->Rename(this, old.c_str());
}

Zcad::ErrorStatus ZcDbSymbolTableRecord::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbObject::dwgOutFields(filer);
  filer->writeString(m_name);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbSymbolTableRecord::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbObject::dwgInFields(filer);
  ZcString name;
  filer->readString(name);
  // (What a record filed out held: the name its drawing file gave it too.)
  if (filer->filerStatus() == Zcad::eOk && *name.GetString() != '\0') Rename(name);
  return filer->filerStatus();
}

// Block records.

ZcDbBlockTableRecord::~ZcDbBlockTableRecord() {
  if (!isDatabaseResident())
    for (ZcDbEntity* entity : m_entities) delete entity;
}

void ZcDbBlockTableRecord::forEachOwned(const std::function<void(ZcDbObject*)>& visit) const {
  for (ZcDbEntity* entity : m_entities) visit(entity);
}

Zcad::ErrorStatus ZcDbBlockTableRecord::appendZcDbEntity(ZcDbObjectId& id, ZcDbEntity* entity) {
  return kvx::host::AppendOwned(this, m_entities, entity, id);
}

Zcad::ErrorStatus ZcDbBlockTableRecord::newIterator(ZcDbBlockTableRecordIterator*& iterator, bool atBeginning,
                                                    bool skipDeleted) const {
  assertReadEnabled();
  iterator = new ZcDbBlockTableRecordIterator(this);
  iterator->start(atBeginning, skipDeleted);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbBlockTableRecord::setOrigin(const ZcGePoint3d& origin) {
  return kvx::host::Assign(this, m_origin, origin, kvx::host::IsFinite(origin));
}

bool ZcDbBlockTableRecord::isLayout() const {
  // (Both names are 12 letters of ASCII, and no other letter folds to one of theirs.)
  return std::strlen(name()) == 12 &&
         (kvx::host::SameName(name(), "*Model_Space") || kvx::host::SameName(name(), "*Paper_Space"));
}

bool ZcDbBlockTableRecord::hasAttributeDefinitions() const {
  for (ZcDbEntity* entity : m_entities)
    if (!entity->isErased() && ZcDbAttributeDefinition::cast(entity)) return true;
  return false;
}

// A block definition that a live reference still draws stays: erasing it
// would leave the reference pointing at nothing, and the drawing file could
// not keep the reference.
Zcad::ErrorStatus ZcDbBlockTableRecord::subErase(bool erasing) {
  if (!erasing) return ZcDbSymbolTableRecord::subErase(erasing);
  if (isLayout()) return Zcad::eCannotBeErasedByCaller;
  ZcDbBlockTable* blocks = kvx::host::BlockTableOf(database());
  if (blocks == nullptr) return Zcad::eOk;
  for (ZcDbSymbolTableRecord* record : blocks->records()) {
    if (record == this || record->isErased()) continue;  // its own references go with it
    for (ZcDbEntity* entity : static_cast<ZcDbBlockTableRecord*>(record)->m_entities) {
      auto* reference = ZcDbBlockReference::cast(entity);
      if (reference && !reference->isErased() && reference->blockTableRecord() == objectId())
        return Zcad::eCannotBeErasedByCaller;
    }
  }
  // Nor one that a dimension kept as read (or a proxy of one) draws from, or
  // that what is kept as read names (a layout, a dimension style's arrow).
  bool named = kvx::host::NamedInDrawing(this, [&](const ZcDbObject* o) {
    bool draws = false;
    auto drawsFrom = [&](const auto& groups, bool dimension) {
      kvx::host::dxf::PictureName picture = kvx::host::dxf::DimensionPictureName(groups, dimension);
      draws = draws || (picture.at != SIZE_MAX && kvx::host::NamesAsRead(this, 'B', picture.value));
    };
    if (auto* kept = ZcDbKeptEntity::cast(o)) drawsFrom(kept->groups(), std::string_view(kept->dxfName()) == "DIMENSION");
    if (auto* proxy = ZcDbProxyEntity::cast(o)) drawsFrom(proxy->groups(), false);
    return draws;
  }, true);
  return named ? Zcad::eCannotBeErasedByCaller : Zcad::eOk;
}

Zcad::ErrorStatus ZcDbBlockTableRecord::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbSymbolTableRecord::dwgOutFields(filer);
  filer->writePoint3d(m_origin);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbBlockTableRecord::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbSymbolTableRecord::dwgInFields(filer);
  filer->readPoint3d(&m_origin);
  return filer->filerStatus();
}

void ZcDbBlockTableRecordIterator::Skip(bool forward, bool skipDeleted) {
  while (skipDeleted && !done() && m_record->m_entities[m_index]->isErased()) m_index += forward ? 1 : -1;
}
void ZcDbBlockTableRecordIterator::start(bool atBeginning, bool skipDeleted) {
  m_index = atBeginning ? 0 : static_cast<int>(m_record->m_entities.size()) - 1;
  Skip(atBeginning, skipDeleted);
}
bool ZcDbBlockTableRecordIterator::done() const {
  return m_index < 0 || m_index >= static_cast<int>(m_record->m_entities.size());
}
void ZcDbBlockTableRecordIterator::step(bool forward, bool skipDeleted) {
  m_index += forward ? 1 : -1;
  Skip(forward, skipDeleted);
}
Zcad::ErrorStatus ZcDbBlockTableRecordIterator::getEntityId(ZcDbObjectId& id) const {
  if (done()) return Zcad::eInvalidIndex;
  id = m_record->m_entities[m_index]->objectId();
  return Zcad::eOk;
}
Zcad::ErrorStatus ZcDbBlockTableRecordIterator::getEntity(ZcDbEntity*& entity, ZcDb::OpenMode mode,
                                                          bool openErasedEntity) const {
  entity = nullptr;
  if (done()) return Zcad::eInvalidIndex;
  ZcDbEntity* held = m_record->m_entities[m_index];
  if (!held->isDatabaseResident()) {  // a record outside a database hands out its entities as they are
    entity = held;
    return Zcad::eOk;
  }
  return zcdbOpenObject(entity, held->objectId(), mode, openErasedEntity);
}

// Layers.

ZcDbLayerTableRecord::ZcDbLayerTableRecord() { m_color.setColorIndex(7); }

void ZcDbLayerTableRecord::setIsFrozen(bool frozen) { assertWriteEnabled(); m_frozen = frozen; }
void ZcDbLayerTableRecord::setIsOff(bool off) { assertWriteEnabled(); m_off = off; }
void ZcDbLayerTableRecord::setIsLocked(bool locked) { assertWriteEnabled(); m_locked = locked; }
void ZcDbLayerTableRecord::setVPDFLT(bool frozen) { assertWriteEnabled(); m_frozenInNewViewports = frozen; }
void ZcDbLayerTableRecord::setIsPlottable(bool plottable) { assertWriteEnabled(); m_plottable = plottable; }
void ZcDbLayerTableRecord::setColor(const ZcCmColor& color) {
  assertWriteEnabled();
  if (!color.isByLayer() && !color.isByBlock()) m_color = color;  // a layer's colour is a real colour
}
Zcad::ErrorStatus ZcDbLayerTableRecord::setLinetypeObjectId(ZcDbObjectId id) {
  if (kvx::host::ObjectAs<ZcDbLinetypeTableRecord>(id) == nullptr) return Zcad::eUndefinedLineType;
  assertWriteEnabled();
  m_linetype = id;
  return Zcad::eOk;
}
Zcad::ErrorStatus ZcDbLayerTableRecord::setLineWeight(ZcDb::LineWeight weight) {
  if (!ZcDb::IsValidLineWeight(weight) || weight == ZcDb::kLnWtByLayer || weight == ZcDb::kLnWtByBlock)
    return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_lineWeight = weight;
  return Zcad::eOk;
}

// Nor a layer an entity is on (in any block, kept as read or not): the file
// would name a layer it does not define.
Zcad::ErrorStatus ZcDbLayerTableRecord::subErase(bool erasing) {
  if (!erasing || database() == nullptr) return ZcDbSymbolTableRecord::subErase(erasing);
  if (CString(name()).Compare("0") == 0 || database()->clayer() == objectId()) return Zcad::eCannotBeErasedByCaller;
  bool named = kvx::host::NamedInDrawing(
      this,
      [&](const ZcDbObject* o) {
        auto* e = ZcDbEntity::cast(o);
        return e != nullptr && kvx::host::SameName(e->layer().GetString(), name());
      },
      true);
  return named ? Zcad::eCannotBeErasedByCaller : Zcad::eOk;
}

Zcad::ErrorStatus ZcDbLayerTableRecord::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbSymbolTableRecord::dwgOutFields(filer);
  filer->writeBool(m_frozen);
  filer->writeBool(m_off);
  filer->writeBool(m_locked);
  filer->writeBool(m_frozenInNewViewports);
  filer->writeBool(m_plottable);
  kvx::host::WriteColor(filer, m_color);
  filer->writeSoftPointerId(m_linetype);
  filer->writeInt16(static_cast<int16_t>(m_lineWeight));
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbLayerTableRecord::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbSymbolTableRecord::dwgInFields(filer);
  int16_t weight = 0;
  filer->readBool(&m_frozen);
  filer->readBool(&m_off);
  filer->readBool(&m_locked);
  filer->readBool(&m_frozenInNewViewports);
  filer->readBool(&m_plottable);
  kvx::host::ReadColor(filer, m_color);
  filer->readSoftPointerId(&m_linetype);
  filer->readInt16(&weight);
  if (ZcDb::IsValidLineWeight(weight)) m_lineWeight = static_cast<ZcDb::LineWeight>(weight);
  return filer->filerStatus();
}

// Linetypes.

Zcad::ErrorStatus ZcDbLinetypeTableRecord::setComments(const char* text) {
  return kvx::host::Assign(this, m_comments, text ? text : "");
}
void ZcDbLinetypeTableRecord::setNumDashes(int count) {
  assertWriteEnabled();
  m_dashes.resize(count < 0 ? 0 : std::min(count, 12));
}
double ZcDbLinetypeTableRecord::dashLengthAt(int index) const {
  return index >= 0 && index < numDashes() ? m_dashes[index] : 0.0;
}
Zcad::ErrorStatus ZcDbLinetypeTableRecord::setDashLengthAt(int index, double length) {
  if (index < 0 || index >= numDashes()) return Zcad::eInvalidIndex;
  if (!std::isfinite(length)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_dashes[index] = length;
  return Zcad::eOk;
}
double ZcDbLinetypeTableRecord::patternLength() const {
  if (m_patternLength > 0.0) return m_patternLength;
  double sum = 0.0;
  for (double d : m_dashes) sum += std::fabs(d);
  return sum;
}
Zcad::ErrorStatus ZcDbLinetypeTableRecord::setPatternLength(double length) {
  return kvx::host::Assign(this, m_patternLength, length, length >= 0.0 && std::isfinite(length));
}
void ZcDbLinetypeTableRecord::setIsScaledToFit(bool scaledToFit) {
  assertWriteEnabled();
  m_scaledToFit = scaledToFit;
}

// Nor the current linetype, nor one an entity or a layer draws with.
Zcad::ErrorStatus ZcDbLinetypeTableRecord::subErase(bool erasing) {
  if (!erasing) return ZcDbSymbolTableRecord::subErase(erasing);
  const char* fixed[] = {"ByLayer", "ByBlock", "Continuous"};
  for (const char* n : fixed)
    if (CString(name()).CompareNoCase(n) == 0) return Zcad::eCannotBeErasedByCaller;
  if (database() == nullptr) return Zcad::eOk;
  if (database()->celtype() == objectId()) return Zcad::eCannotBeErasedByCaller;
  bool named = kvx::host::NamedInDrawing(
      this,
      [&](const ZcDbObject* o) {
        if (auto* layer = ZcDbLayerTableRecord::cast(o)) return layer->linetypeObjectId() == objectId();
        auto* e = ZcDbEntity::cast(o);
        return e != nullptr && kvx::host::SameName(e->linetype().GetString(), name());
      },
      true);
  return named ? Zcad::eCannotBeErasedByCaller : Zcad::eOk;
}

Zcad::ErrorStatus ZcDbLinetypeTableRecord::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbSymbolTableRecord::dwgOutFields(filer);
  filer->writeString(m_comments);
  filer->writeDouble(m_patternLength);
  filer->writeBool(m_scaledToFit);
  filer->writeInt32(static_cast<int32_t>(m_dashes.size()));
  for (double d : m_dashes) filer->writeDouble(d);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbLinetypeTableRecord::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbSymbolTableRecord::dwgInFields(filer);
  int32_t count = 0;
  filer->readString(m_comments);
  filer->readDouble(&m_patternLength);
  filer->readBool(&m_scaledToFit);
  filer->readInt32(&count);
  m_dashes.clear();
  for (int32_t i = 0; i < count && i < 12 && filer->filerStatus() == Zcad::eOk; ++i) {
    double d = 0.0;
    filer->readDouble(&d);
    m_dashes.push_back(d);
  }
  return filer->filerStatus();
}

// Text styles.

Zcad::ErrorStatus ZcDbTextStyleTableRecord::setFileName(const char* name) {
  return kvx::host::Assign(this, m_fileName, name ? name : "");
}
Zcad::ErrorStatus ZcDbTextStyleTableRecord::setBigFontFileName(const char* name) {
  return kvx::host::Assign(this, m_bigFontFileName, name ? name : "");
}
Zcad::ErrorStatus ZcDbTextStyleTableRecord::setTextSize(double size) {
  return kvx::host::Assign(this, m_textSize, size, size >= 0.0 && std::isfinite(size));
}
Zcad::ErrorStatus ZcDbTextStyleTableRecord::setXScale(double factor) {
  return kvx::host::Assign(this, m_xScale, factor, kvx::host::IsPositive(factor));
}
Zcad::ErrorStatus ZcDbTextStyleTableRecord::setObliquingAngle(double angle) {
  return kvx::host::Assign(this, m_oblique, angle, std::isfinite(angle));
}
Zcad::ErrorStatus ZcDbTextStyleTableRecord::setPriorSize(double size) {
  return kvx::host::Assign(this, m_priorSize, size, kvx::host::IsPositive(size));
}

// Nor a text style a text writes in (a kept one naming it in its group 7).
Zcad::ErrorStatus ZcDbTextStyleTableRecord::subErase(bool erasing) {
  if (!erasing || database() == nullptr) return ZcDbSymbolTableRecord::subErase(erasing);
  if (CString(name()).CompareNoCase("Standard") == 0 || database()->textstyle() == objectId())
    return Zcad::eCannotBeErasedByCaller;
  bool named = kvx::host::NamedInDrawing(
      this,
      [&](const ZcDbObject* o) {
        if (auto* text = ZcDbText::cast(o)) return kvx::host::SameName(text->textStyleName().GetString(), name());
        auto* mtext = ZcDbMText::cast(o);
        return mtext != nullptr && kvx::host::SameName(mtext->textStyleName().GetString(), name());
      },
      true);
  return named ? Zcad::eCannotBeErasedByCaller : Zcad::eOk;
}

Zcad::ErrorStatus ZcDbTextStyleTableRecord::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbSymbolTableRecord::dwgOutFields(filer);
  filer->writeString(m_fileName);
  filer->writeString(m_bigFontFileName);
  filer->writeDouble(m_textSize);
  filer->writeDouble(m_xScale);
  filer->writeDouble(m_oblique);
  filer->writeDouble(m_priorSize);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbTextStyleTableRecord::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbSymbolTableRecord::dwgInFields(filer);
  double size = 0.0, xScale = 1.0, oblique = 0.0, prior = 2.5;
  filer->readString(m_fileName);
  filer->readString(m_bigFontFileName);
  filer->readDouble(&size);
  filer->readDouble(&xScale);
  filer->readDouble(&oblique);
  filer->readDouble(&prior);
  if (size >= 0.0 && std::isfinite(size)) m_textSize = size;
  if (kvx::host::IsPositive(xScale)) m_xScale = xScale;
  if (std::isfinite(oblique)) m_oblique = oblique;
  if (kvx::host::IsPositive(prior)) m_priorSize = prior;
  return filer->filerStatus();
}

// ---------------------------------------------------------------- dictionaries

ZcDbDictionary::~ZcDbDictionary() {
  if (!isDatabaseResident())
    for (auto& entry : m_entries) delete entry.second.second;
}

void ZcDbDictionary::forEachOwned(const std::function<void(ZcDbObject*)>& visit) const {
  for (auto& entry : m_entries) visit(entry.second.second);
}

// The named objects dictionary and the table styles' go with the drawing
// only (every drawing holds them).
Zcad::ErrorStatus ZcDbDictionary::subErase(bool erasing) {
  ZcDbDatabase* db = database();
  return erasing && db != nullptr && (objectId() == db->namedObjectsDictionaryId() || objectId() == DbInternals::TableStylesOf(db))
             ? Zcad::eCannotBeErasedByCaller
             : Zcad::eOk;
}

Zcad::ErrorStatus ZcDbDictionary::getAt(const char* key, ZcDbObjectId& id) const {
  assertReadEnabled();
  auto it = m_entries.find(Fold(key));
  if (it == m_entries.end()) return Zcad::eKeyNotFound;
  id = it->second.second->objectId();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbDictionary::getAt(const char* key, ZcDbObject*& object, ZcDb::OpenMode mode) const {
  object = nullptr;
  ZcDbObjectId id;
  Zcad::ErrorStatus es = getAt(key, id);
  return es == Zcad::eOk ? zcdbOpenObject(object, id, mode) : es;
}

bool ZcDbDictionary::has(const char* key) const {
  assertReadEnabled();
  return m_entries.count(Fold(key)) > 0;
}

Zcad::ErrorStatus ZcDbDictionary::setAt(const char* key, ZcDbObject* object, ZcDbObjectId& id) {
  if (!isWriteEnabled()) return Zcad::eNotOpenForWrite;
  if (key == nullptr || *key == '\0') return Zcad::eInvalidInput;
  if (object == nullptr) return Zcad::eNullObjectPointer;
  if (object->isDatabaseResident()) return Zcad::eAlreadyInDb;
  if (!m_entries.try_emplace(Fold(key), key, object).second) return Zcad::eDuplicateKey;
  id = ZcDbObjectId();
  if (isDatabaseResident()) {
    DbInternals::AddObject(database(), object, objectId(), true);
    id = object->objectId();
  }
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbDictionary::remove(const char* key) {
  if (!isWriteEnabled()) return Zcad::eNotOpenForWrite;
  auto it = m_entries.find(Fold(key));
  if (it == m_entries.end()) return Zcad::eKeyNotFound;
  ZcDbObject* object = it->second.second;
  if (object->isDatabaseResident())
    if (Zcad::ErrorStatus es = DbInternals::EraseRefusal(object); es != Zcad::eOk) return es;
  m_entries.erase(it);
  if (object->isDatabaseResident())
    DbInternals::SetErased(object, true);  // the database keeps it until it closes
  else
    delete object;
  return Zcad::eOk;
}

std::vector<std::pair<std::string, ZcDbObjectId>> ZcDbDictionary::entries() const {
  std::vector<std::pair<std::string, ZcDbObjectId>> result;
  for (auto& entry : m_entries) result.emplace_back(entry.second.first, entry.second.second->objectId());
  return result;
}
