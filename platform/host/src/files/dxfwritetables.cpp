// The tables of a drawing file: the records the host models, and those kept as read.
#include "files/dxfwriter.h"

namespace kvx {
namespace host {
namespace dxfwrite {

// Writes the TABLES section. Each table starts with TableStart, which writes the head as read
// where its text was kept, and ends with TableEnd. Tables the host models go through SymbolTable.
// It writes only the records Holds accepts, each from its text as read or from a body that begins
// with RecordStart, and merges records kept as read in at their places. Other tables go through
// KeptTable, which writes the records kept as read and, where KeptTableOf asks for it, one record
// of the host's own. Each head's count is worked out before any record is written and covers the
// extra records written after them.
bool Writer::TableStart(const char* name, const ZcDbObject* head, uint64_t handle, int count) {
  // A head holds nothing the run changes but its count: as read, while the
  // record it was read from stands (one kept whole the run may change).
  if (head != nullptr)
    if (const RecordText* whole = DbInternals::RecordAsReadOf(head, ZcDbKeptObject::cast(head) == nullptr)) {
      // (Its count as read where the table holds the records it held: some
      // programs count some records only.)
      const auto& read = DbInternals::KeptOf(m_db).tableRecords;
      auto held = read.find(std::string_view(name));
      // The count -1 keeps the count as read, and the head goes out with owner 0. It is chosen
      // only where the table as read was listed under this name with exactly the count about to be
      // written: read 12 and writing 12 gives -1, while read 12 and writing 11 writes 11.
      RecordAsRead(*whole, handle, 0, held != read.end() && held->second == static_cast<size_t>(count) ? -1 : count);
      // True tells the caller the head is already written, so it must not add a subclass marker of
      // its own.
      return true;
    }
  // Otherwise the head is written group by group, with kept groups taken from a kept head directly
  // or from the host's object.
  const KeptGroups* kept = nullptr;
  if (auto* keptHead = ZcDbKeptObject::cast(head)) kept = &keptHead->groups();
  else if (head != nullptr) kept = DbInternals::KeptGroupsOf(head);
  Raw(0, "TABLE");
  StartKept(kept);
  Raw(2, name);
  Hex(5, handle);
  Owner(0);
  Marker("AcDbSymbolTable");
  Int(70, count);
  return false;
}

// Opens a record of a table the host models with its type, kept groups, handle, owner table, both
// subclass markers and name; the record must be a symbol table record, for its name is read
// through a static cast.
void Writer::RecordStart(const char* type, const ZcDbObject* record, uint64_t table, const char* subclass) {
  Raw(0, type);
  StartKept(DbInternals::KeptGroupsOf(record), record);
  Hex(5, record->objectHandle().value());
  Owner(table);
  Marker("AcDbSymbolTableRecord");
  Marker(subclass);
  Str(2, static_cast<const ZcDbSymbolTableRecord*>(record)->name());
}

template <class Table, class Record, class F>
void Writer::SymbolTable(const char* name, ZcDbObjectId tableId, F&& body, int extra,
                         const std::function<void(uint64_t)>& tail,
                         const std::vector<std::pair<size_t, ZcDbObjectId>>& among) {
  auto* table = ObjectAs<Table>(tableId);
  // Only records Holds accepts are written, and each keeps its index among all the table's records
  // so that records kept as read can go back at their places.
  std::vector<std::pair<size_t, Record*>> live;  // each with its place among the table's records
  for (size_t i = 0; i < table->records().size(); ++i)
    if (Holds(table->records()[i])) live.emplace_back(i, static_cast<Record*>(table->records()[i]));
  std::vector<std::pair<size_t, const ZcDbKeptObject*>> kept;
  // Records kept as read that the host does not model, each with the place it stood at, such as
  // the text style table's shape files.
  for (const auto& [before, id] : among)
    if (auto* r = ObjectAs<ZcDbKeptObject>(id); r != nullptr && Holds(r)) kept.emplace_back(before, r);
  uint64_t handle = tableId.handle().value();
  // The count is fixed here, before any record is written: the held records, the kept ones and
  // `extra`, which are the records `tail` writes after them.
  TableStart(name, table, handle, static_cast<int>(live.size() + kept.size()) + extra);
  auto next = kept.begin();
  // Writes the kept records whose place is at most `place`, before the live record at that place.
  // The iterator only moves forward, so `among` is taken in its given order. Example: a kept
  // record at place 2 and live records at places 0, 1 and 3 are written as 0, 1, kept, 3.
  auto keptBefore = [&](size_t place) {
    for (; next != kept.end() && next->first <= place; ++next) KeptObject(next->second, 5);
  };
  for (auto [place, r] : live) {
    keptBefore(place);
    HostRead access(r);
    // A record the run did not change, as read.
    const RecordText* whole = DbInternals::RecordAsReadOf(r);
    // With no text as read, the body writes the record and its extension data follows. With text
    // as read, extension data is written on its own only where RecordAsRead returns false.
    if (whole == nullptr) body(r, handle);
    if (whole == nullptr || !RecordAsRead(*whole, r->objectHandle().value(), handle, -1, true)) XData(r);
  }
  // Kept records whose places lie after every live record.
  keptBefore(SIZE_MAX);
  if (tail) tail(handle);
  TableEnd(name);
}

void Writer::Tables() {
  SectionStart("TABLES");
  // The viewport of the drawing's view where the file held none.
  KeptTable("VPORT", [&](uint64_t vports) {
              Raw(0, "VPORT");
              Hex(5, NewHandle());
              Owner(vports);
              Marker("AcDbSymbolTableRecord");
              Marker("AcDbViewportTableRecord");
              Raw(2, "*Active");
              Int(70, 0);
            });

  SymbolTable<ZcDbLinetypeTable, ZcDbLinetypeTableRecord>("LTYPE", m_db->linetypeTableId(), [&](auto* r, uint64_t t) {
    RecordStart("LTYPE", r, t, "AcDbLinetypeTableRecord");
    Default(70, "0");
    Str(3, r->comments());
    Default(72, "65");
    Int(73, r->numDashes());
    Real(40, r->patternLength());
    for (int i = 0; i < r->numDashes(); ++i) {
      Real(49, r->dashLengthAt(i));
      // Group 74 is written as 0 for each dash, so no dash carries a shape or text.
      Int(74, 0);
    }
  });
  SymbolTable<ZcDbLayerTable, ZcDbLayerTableRecord>("LAYER", m_db->layerTableId(), [&](auto* r, uint64_t t) {
    RecordStart("LAYER", r, t, "AcDbLayerTableRecord");
    // Bit 1 is frozen, 2 is VPDFLT and 4 is locked, so a frozen, locked layer writes 5.
    Flags(70, (r->isFrozen() ? 1 : 0) | (r->VPDFLT() ? 2 : 0) | (r->isLocked() ? 4 : 0));
    int color = PaletteIndexToWrite(r, r->color());
    // A layer that is off is written with its color negated, so color 3 turned off writes -3.
    Int(62, r->isOff() ? -color : color);
    // A true color goes in 420 only for colors given by value, next to the palette index.
    if (r->color().isByColor()) Int(420, r->color().rgb());
    std::string linetype = RecordName(r->linetypeObjectId());
    // A layer with no linetype name found is written as Continuous.
    Str(6, linetype.empty() ? "Continuous" : linetype);
    // Plotting is the default, so group 290 is written only to turn it off.
    if (!r->isPlottable()) Int(290, 0);
    Int(370, r->lineWeight());
  });
  SymbolTable<ZcDbTextStyleTable, ZcDbTextStyleTableRecord>("STYLE", m_db->textStyleTableId(), [&](auto* r, uint64_t t) {
    RecordStart("STYLE", r, t, "AcDbTextStyleTableRecord");
    Default(70, "0");
    Real(40, r->textSize());
    Real(41, r->xScale());
    // The angle is held in radians and written in degrees.
    Real(50, Degrees(r->obliquingAngle()));
    Default(71, "0");
    Real(42, r->priorSize());
    Str(3, r->fileName());
    Str(4, r->bigFontFileName());
  }, 0, {}, DbInternals::KeptOf(m_db).shapeFiles);
  KeptTable("VIEW", nullptr);
  KeptTable("UCS", nullptr);
  SymbolTable<ZcDbRegAppTable, ZcDbRegAppTableRecord>("APPID", m_db->regAppTableId(), [&](auto* r, uint64_t t) {
    RecordStart("APPID", r, t, "AcDbRegAppTableRecord");
    Default(70, "0");
  });
  KeptTable("DIMSTYLE", [&](uint64_t dimstyles) {
              Raw(0, "DIMSTYLE");
              // Dimension style records carry their handle in group 105, not 5, and KeptTable
              // writes kept ones the same way.
              Hex(105, NewHandle());
              Owner(dimstyles);
              Marker("AcDbSymbolTableRecord");
              Marker("AcDbDimStyleTableRecord");
              Raw(2, "Standard");
              Int(70, 0);
              // A dimension scale that is zero or negative is written as 1.
              Real(40, m_db->dimscale() > 0.0 ? m_db->dimscale() : 1.0);
              Real(41, 2.5);
              Real(42, 0.625);
              Real(44, 1.25);
              Real(140, 2.5);
              Real(147, 0.625);
            });
  SymbolTable<ZcDbBlockTable, ZcDbBlockTableRecord>(
      "BLOCK_RECORD", m_db->blockTableId(),
      [&](auto* r, uint64_t t) { RecordStart("BLOCK_RECORD", r, t, "AcDbBlockTableRecord"); },
      static_cast<int>(m_pictures.size()), [&](uint64_t t) {
        for (const Picture& picture : m_pictures) {
          Raw(0, "BLOCK_RECORD");
          Hex(5, picture.record);
          Owner(t);
          Marker("AcDbSymbolTableRecord");
          Marker("AcDbBlockTableRecord");
          Str(2, picture.name);
        }
      });
  SectionEnd("TABLES");
}

// Gathers a kept table: the kept records of that type that Holds accepts, the first kept TABLE
// head whose name matches, and whether a record of the host's own is added.
Writer::KeptTableParts Writer::KeptTableOf(std::string_view name) {
  KeptTableParts parts;
  for (ZcDbObjectId id : DbInternals::KeptOf(m_db).records) {
    auto* kept = ObjectAs<ZcDbKeptObject>(id);
    if (!Holds(kept)) continue;
    std::string_view type = kept->dxfName();
    if (type == name) {
      parts.records.push_back(kept);
    } else if (type == "TABLE" && parts.head == nullptr) {
      for (const KeptGroups::Group& g : kept->groups())
        if (g.code == 2) {
          if (g.value == name) parts.head = kept;
          break;
        }
    }
  }
  // The viewport table gets the host's record only when no viewport record was kept.
  if (name == "VPORT") parts.withOwn = parts.records.empty();
  // The host's one dimension style, so that other programs draw dimensions
  // alike, where the file held no style of its name: in a new drawing, and
  // where the save writes a dimension anew (which names it).
  if (name == "DIMSTYLE") {
    parts.withOwn = !DbInternals::KeptOf(m_db).read || m_dimensionsAnew;
    // Any kept style named Standard, as SameName compares it, cancels the host's own, so no two
    // records share that name.
    for (const ZcDbKeptObject* r : parts.records)
      for (const KeptGroups::Group& g : r->groups())
        if (g.code == 2 && SameName(g.value, "Standard")) parts.withOwn = false;
  }
  return parts;
}

void Writer::KeptTable(const char* name, const std::function<void(uint64_t)>& own) {
  const KeptTableParts parts = KeptTableOf(name);
  const ZcDbKeptObject* head = parts.head;
  const std::vector<const ZcDbKeptObject*>& records = parts.records;
  const bool withOwn = parts.withOwn;
  // A table the file did not hold gets a new handle for its head.
  uint64_t handle = head != nullptr ? head->objectHandle().value() : NewHandle();
  bool asRead = TableStart(name, head, handle, static_cast<int>(records.size()) + (withOwn ? 1 : 0));
  // Where the head was written as read, its text already holds its groups, so the marker is added
  // only to a head written anew.
  if (!asRead && std::string_view(name) == "DIMSTYLE") Marker("AcDbDimStyleTable");
  for (const ZcDbKeptObject* r : records) KeptObject(r, std::string_view(name) == "DIMSTYLE" ? 105 : 5);
  // `own` writes after the kept records, inside the table, and gets the head's handle as its
  // owner.
  if (withOwn) own(handle);
  TableEnd(name);
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
