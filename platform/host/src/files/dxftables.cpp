// The tables of a drawing file: the records the host models, and those kept as read.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- tables

namespace {

// Whether a record takes a name read from a file: as read, whatever other
// programs put in names (an attached drawing's "PLAN|WALLS", question marks
// for letters a writer could not encode, blanks at an end, more than 255
// bytes); the rule of typed names is for typed names. Only what the format
// cannot hold is refused: an empty name, or one holding a NUL (cut short,
// what names it by its text would name another).
bool NameTaken(ZcDbSymbolTableRecord* record, const std::string& name) { return DbInternals::NameAsRead(record, name); }

}  // namespace

template <class T>
std::unique_ptr<T> TablesReader::NewRecord(const Record& r) {
  std::unique_ptr<T> record(new T());
  std::string name = m_cx.Text(r, 2);
  if (!NameTaken(record.get(), name))
    Fail(r.LineOf(2), std::string(r.type) + ": " + m_cx.NameForMessage(name) + " is no valid name");
  return record;
}

void TablesReader::AddRecord(ZcDbObjectId tableId, std::unique_ptr<ZcDbSymbolTableRecord> owned, const Record& r) {
  ZcDbSymbolTableRecord* record = owned.get();
  m_cx.AddedRecord(ZcDbObjectId(), false);
  ZcDbSymbolTable* table = nullptr;
  zcdbOpenObject(table, tableId, ZcDb::kForWrite);
  // A name held twice is refused; but where what the bytes of two names
  // read as is a guess (a code page the file does not name, bytes that are
  // no character), two names of other bytes are two records, though they
  // read alike letter case aside (1252's "Fläche m²" and "Fläche m³" read
  // in 1251 as "Flдche mІ" and "Flдche mі"): references find the one of
  // their name exactly first.
  if (const ZcDbSymbolTableRecord* other = DbInternals::FindRecord(table, record->name(), false);
      other != nullptr && (std::strcmp(other->name(), record->name()) == 0 ||
                           (!m_cx.Guessed(other->name()) && !m_cx.Guessed(record->name())))) {
    table->close();
    Fail(r.LineOf(2), std::string(r.type) + ": the name " + m_cx.NameForMessage(record->name()) + " is used twice");
  } else if (other != nullptr) {
    m_cx.namesApart = true;
  }
  m_handles.UseHandle(&r);
  ZcDbObjectId id;
  Zcad::ErrorStatus es = DbInternals::AddAsRead(table, id, record);
  table->close();
  m_cx.Check(es, r.line, r, "the record");
  owned.release();
  m_handles.Keep(record, &r);
  r.Owner();
  m_cx.KeepGroups(r, record);
  m_cx.KeepRecord(r, record);
  record->close();
}

void TablesReader::Tables() {
  Record r;
  for (;;) {
    m_cx.ReadRecordStart(r);
    if (r.type == "ENDSEC") {
      m_cx.ReadRecordBody(r);
      break;
    }
    if (r.type != "TABLE") Fail(r.line, "TABLE expected");
    // The head: its name and handle are of use; the count is written anew,
    // the rest is kept as read (its values are not read).
    m_cx.SkipRecordBody(&r);
    const Group* name = r.Peek(2);
    const Group* handle = r.Find(5);
    r.Find(70);
    r.Owner();
    uint64_t fileHandle = 0;
    bool handled = handle != nullptr && dxf::ReadHandle(Trim(handle->value), fileHandle);
    std::string_view table = name != nullptr ? Trim(name->value) : std::string_view();
    if ((table == "VPORT" || table == "VIEW" || table == "UCS" || table == "DIMSTYLE") &&
        m_keptHeads.insert(std::string(table)).second) {
      // The head of a table kept as read (the first head of a name: the
      // file's table, which the writer writes): its name, which the writer
      // writes again, and the rest as read.
      r.Restated(2);
      auto kept = std::make_unique<ZcDbKeptObject>();
      kept->setOriginal(m_cx.Kept(r, "TABLE", true));
      KeepRecord(r, 5, std::move(kept), true);
    }
    ZcDbObjectId id = table == "LTYPE"          ? m_cx.db->linetypeTableId()
                      : table == "LAYER"        ? m_cx.db->layerTableId()
                      : table == "STYLE"        ? m_cx.db->textStyleTableId()
                      : table == "APPID"        ? m_cx.db->regAppTableId()
                      : table == "BLOCK_RECORD" ? m_cx.db->blockTableId()
                                                : ZcDbObjectId();
    if (!id.isNull() && m_keptHeads.insert(std::string(table)).second) {
      r.Find(2);
      if (handled) m_handles.Wish(id, fileHandle, "TABLE");
      m_cx.KeepGroups(m_cx.Kept(r, std::string_view(), true), DbInternals::ObjectOf(id));
      m_cx.KeepRecord(r, DbInternals::ObjectOf(id), true);
    }
    // (How many records the table held: a save that writes as many, the
    // same, writes the head's count as read, whatever it said.)
    size_t records = 0;
    for (;;) {
      m_cx.ReadRecordStart(r);
      std::string_view type = r.type;
      if (type == "ENDSEC" || type == "TABLE") Fail(r.line, "ENDTAB expected");
      if (type == "ENDTAB") DbInternals::KeptOf(m_cx.db.get()).tableRecords.emplace(table, records);
      else ++records;
      bool kept = type == "LTYPE" || type == "LAYER" || type == "STYLE" || type == "APPID" || type == "BLOCK_RECORD";
      bool asRead = type == "VPORT" || type == "VIEW" || type == "UCS" || type == "DIMSTYLE";
      if (!kept && !asRead) {
        // Records of tables no drawing holds are skipped whole: their
        // values are never read.
        if (type != "ENDTAB") m_cx.Note(std::string(type) + " table records are not kept");
        m_cx.SkipRecordBody();
        if (type == "ENDTAB") {
          // (As read, up to the next table: the comments after it too.)
          auto& ends = DbInternals::KeptOf(m_cx.db.get()).framing.tableEnds;
          if (std::none_of(ends.begin(), ends.end(), [&](const auto& e) { return e.first == table; }))
            ends.emplace_back(table, m_cx.lexer.Slice(r.from, m_cx.lexer.KeepFrom()));
          break;
        }
        continue;
      }
      if (asRead) {
        // Their values are kept as the file held them, not read (some
        // programs put names where handles belong).
        m_cx.SkipRecordBody(&r);
        if (HeldTwice(r)) continue;
        int handleCode = HandleCodeOf(r, DbInternals::KeptOf(m_cx.db.get()).release);
        KeepRecord(r, handleCode, KeptObject(r, handleCode, true));
        continue;
      }
      m_cx.ReadRecordBody(r);
      if (type == "LTYPE") {
        Linetype(r);
      } else if (type == "LAYER") {
        Layer(r);
      } else if (type == "STYLE") {
        Style(r);
      } else if (type == "APPID") {
        AppId(r);
      } else {
        auto block = NewRecord<ZcDbBlockTableRecord>(r);
        XData(block.get(), r);
        if (!IsDimensionPicture(block->name())) {
          lastBlockRecord = block.get();
          AddRecord(m_cx.db->blockTableId(), std::move(block), r);
        } else {  // made if something names the picture
          const Group* h = r.Find(5);
          r.Owner();
          std::string name = Utf8Fold(block->name());
          PictureRecord& picture = pictureRecords[name] = {
              h != nullptr ? static_cast<uint64_t>(h->integer) : 0, m_cx.Kept(r), std::move(block), lastBlockRecord,
              pictureRecords.size(), h != nullptr && h->integer == 0, RecordText(), false};
          if (r.otherForm != 0) picture.text = m_cx.RecordAsRead(r, false, &picture.names, false);
        }
      }
    }
  }
}

// A table kept as read holds each name once (letter case aside), as those
// the host models do; but a viewport's: the viewports of one configuration
// ("*Active") share its name.
bool TablesReader::HeldTwice(const Record& r) {
  const Group* name = r.Peek(2);
  if (r.type == "VPORT" || name == nullptr) return false;
  std::string text = m_cx.Text(*name);
  // (Names whose characters are a guess are told apart by their bytes, as
  // the tables the host models tell them: AddRecord.)
  auto [at, added] = m_keptNames.emplace(std::string(r.type) + '\n' + Utf8Fold(text), std::vector<std::string>{text});
  if (added) return false;
  std::vector<std::string>& alike = at->second;
  const bool apart = std::none_of(alike.begin(), alike.end(), [&](const std::string& before) {
    return before == text || (!m_cx.Guessed(before) && !m_cx.Guessed(text));
  });
  if (apart) {
    alike.push_back(text);
    m_cx.namesApart = true;
    return false;
  }
  m_cx.Note(std::string(r.type) + " " + m_cx.NameForMessage(text) +
            " was left out: the table holds a record of its name (letter case aside) before it");
  return true;
}

std::unique_ptr<ZcDbKeptObject> TablesReader::KeptObject(const Record& r, int handleCode, bool unread) {
  r.Find(handleCode);
  auto kept = std::make_unique<ZcDbKeptObject>();
  kept->setOriginal(m_cx.Kept(r, r.type, unread, handleCode));
  if (!unread) XData(kept.get(), r);
  return kept;
}

Record TablesReader::HandleRecord(const Record& r, int handleCode) {
  Record handle;
  handle.type = r.type;
  handle.line = r.line;
  uint64_t fileHandle = 0;
  if (const Group* h = r.Find(handleCode); h != nullptr && dxf::ReadHandle(Trim(h->value), fileHandle)) {
    handle.groups.push_back(*h);
    handle.groups.back().code = 5;
    handle.groups.back().integer = static_cast<int64_t>(fileHandle);
  }
  return handle;
}

void TablesReader::KeepRecord(const Record& r, int handleCode, std::unique_ptr<ZcDbKeptObject> kept, bool head) {
  Record handle = HandleRecord(r, handleCode);
  m_cx.AddedRecord(ZcDbObjectId(), false);
  m_handles.UseHandle(&handle);
  ZcDbKeptObject* added = kept.release();
  DbInternals::AddObject(m_cx.db.get(), added, ZcDbObjectId(), false);
  m_handles.Keep(added, &handle);
  m_handles.keptRecords.push_back(added->objectId());
  if (head) m_cx.KeepRecord(r, added, true);
  else m_cx.KeepTextOfKeptWhole(r, added, handleCode);
}

// An application that extended data named before its APPID record is the
// same application: the record the reader made for it takes the file's.
void TablesReader::AppId(const Record& r) {
  auto app = NewRecord<ZcDbRegAppTableRecord>(r);
  std::string folded = Utf8Fold(app->name());
  if (!m_madeApps.erase(folded)) {
    XData(app.get(), r);
    AddRecord(m_cx.db->regAppTableId(), std::move(app), r);
    return;
  }
  ZcDbRegAppTableRecord* made = nullptr;
  zcdbOpenObject(made, RecordId(RegAppTableOf(m_cx.db.get()), app->name()), ZcDb::kForWrite);
  CloseOnExit close{made};
  XData(made, r);
  if (const Group* h = r.Find(5)) m_handles.Wish(made->objectId(), static_cast<uint64_t>(h->integer), r.type);
  r.Owner();
  m_cx.KeepGroups(r, made);
  m_cx.KeepRecord(r, made);
  DbInternals::MoveRecordToEnd(RegAppTableOf(m_cx.db.get()), made);  // where the file has it
}

void TablesReader::Linetype(const Record& r) {
  std::unique_ptr<ZcDbLinetypeTableRecord> owned = NewRecord<ZcDbLinetypeTableRecord>(r);
  ZcDbLinetypeTableRecord* linetype = owned.get();
  linetype->setComments(m_cx.Text(r, 3).c_str());
  std::vector<double> dashes;
  bool shapes = false;
  for (const Group& g : r.groups) {
    if (g.Extended()) break;
    if (g.use == Group::kData) continue;
    if (g.code == 49) {
      dashes.push_back(g.real);
      g.use = Group::kHeld;
      shapes = false;
    } else if (g.code == 74) {
      g.use = Group::kHeld;
      shapes = g.integer != 0;
      if (shapes) m_cx.Note("shapes and texts in linetypes are not kept");
    } else if (shapes && (g.code == 75 || g.code == 340 || g.code == 46 || g.code == 50 || g.code == 44 ||
                          g.code == 45 || g.code == 9)) {
      g.use = Group::kHeld;  // a shape's or text's: left out with it
    }
  }
  if (const Group* count = r.Find(73))
    if (count->integer != static_cast<int64_t>(dashes.size()))
      Fail(count->line, "LTYPE: group 73 counts " + std::to_string(count->integer) + " dashes, the record has " +
                            std::to_string(dashes.size()));
  if (dashes.size() > 12) m_cx.Note("linetypes of more than 12 dashes keep their first 12");
  linetype->setNumDashes(static_cast<int>(dashes.size()));
  double sum = 0.0;
  for (int i = 0; i < linetype->numDashes(); ++i) {
    m_cx.Check(linetype->setDashLengthAt(i, dashes[i]), r, 49, "a dash length");
    sum += std::fabs(dashes[i]);
  }
  // A pattern length that is the sum of the dashes is the one the record works out itself.
  if (r.Find(40) && r.Real(40) != sum) m_cx.Check(linetype->setPatternLength(r.Real(40)), r, 40, "the pattern length");
  XData(linetype, r);
  AddRecord(m_cx.db->linetypeTableId(), std::move(owned), r);
  m_knownLinetypes.insert(linetype->name());
  fileLinetypes.push_back(linetype->name());
}

void TablesReader::Layer(const Record& r) {
  m_cx.asRead = AsRead();
  std::unique_ptr<ZcDbLayerTableRecord> owned = NewRecord<ZcDbLayerTableRecord>(r);
  ZcDbLayerTableRecord* layer = owned.get();
  int64_t flags = r.Bits(70, 1 | 2 | 4);
  layer->setIsFrozen(flags & 1);
  layer->setVPDFLT(flags & 2);
  layer->setIsLocked(flags & 4);
  // A true colour stands also without the palette's (then the default).
  const Group* c = r.Find(62);
  const Group* rgb = r.Find(420);
  if (c != nullptr || rgb != nullptr) {
    int64_t index = c == nullptr ? 7 : c->integer < 0 ? -c->integer : c->integer;
    ZcCmColor color;
    if (index == 0) {
      // "By block" means nothing for a layer; other programs draw such a layer in the default colour.
      m_cx.Note("layers of colour 0 (by block) were given colour 7");
      index = 7;
    }
    if (index < 1 || index > 255) Fail(c->line, "LAYER: colour " + std::to_string(c->integer) + " is not accepted");
    color.setColorIndex(static_cast<uint16_t>(index));
    if (rgb != nullptr)
      color.setRGB(static_cast<uint8_t>(rgb->integer >> 16), static_cast<uint8_t>(rgb->integer >> 8),
                   static_cast<uint8_t>(rgb->integer));
    layer->setColor(color);
    if (c != nullptr) layer->setIsOff(c->integer < 0);
    if (c != nullptr) m_cx.KeepPaletteIndex(color, index);
  }
  if (const Group* w = r.Find(370)) {
    if (!ZcDb::IsValidLineWeight(static_cast<int>(w->integer)) || w->integer != static_cast<int>(w->integer))
      Fail(w->line, "LAYER: line weight " + std::to_string(w->integer) + " is not accepted");
    m_cx.Check(layer->setLineWeight(static_cast<ZcDb::LineWeight>(w->integer)), r, 370, "the line weight");
  }
  if (const Group* plot = r.Find(290)) layer->setIsPlottable(plot->integer != 0);
  const Group* linetypeGroup = r.Find(6);
  std::string linetype = linetypeGroup ? m_cx.Text(*linetypeGroup) : std::string("Continuous");
  XData(layer, r);
  AddRecord(m_cx.db->layerTableId(), std::move(owned), r);
  m_cx.KeepAsRead(layer);
  m_layerLinetypes.push_back(
      {layer->objectId(), linetype, r.LineOf(6), linetypeGroup ? r.PlaceOf(linetypeGroup) : KeptGroups::kEnd,
       linetypeGroup != nullptr});
  m_knownLayers.insert(layer->name());
  fileLayers.push_back(layer->name());
}

void TablesReader::Style(const Record& r) {
  if (const Group* flags = r.Peek(70); flags != nullptr && (flags->integer & 1)) {
    // A shape file (whose shapes linetypes, shapes and multileaders draw,
    // often of no name) is no font a text could take: kept whole as read,
    // in its place among the styles but not one of them.
    size_t before = TextStyleTableOf(m_cx.db.get())->records().size();
    KeepRecord(r, 5, KeptObject(r, 5, false));
    DbInternals::KeptOf(m_cx.db.get()).shapeFiles.emplace_back(before, m_handles.keptRecords.back());
    return;
  }
  std::unique_ptr<ZcDbTextStyleTableRecord> owned = NewRecord<ZcDbTextStyleTableRecord>(r);
  ZcDbTextStyleTableRecord* style = owned.get();
  if (r.Find(3)) style->setFileName(m_cx.Text(r, 3).c_str());
  if (r.Find(4)) style->setBigFontFileName(m_cx.Text(r, 4).c_str());
  if (r.Find(40)) m_cx.Check(style->setTextSize(r.Real(40)), r, 40, "the text size");
  if (r.Find(41)) m_cx.Check(style->setXScale(r.Real(41)), r, 41, "the width factor");
  if (r.Find(50)) m_cx.Check(style->setObliquingAngle(Radians(r.Real(50))), r, 50, "the oblique angle");
  if (r.Find(42)) m_cx.Check(style->setPriorSize(r.Real(42)), r, 42, "the last height");
  XData(style, r);
  AddRecord(m_cx.db->textStyleTableId(), std::move(owned), r);
}

template <class T>
ZcDbObjectId TablesReader::Ensure(ZcDbObjectId tableId, const std::string& name, size_t line, bool& made, const Record* r,
                                  bool anew) {
  // (A name holding a NUL would be looked up, and held, cut short: it would name another.)
  if (name.find('\0') != std::string::npos) Fail(line, m_cx.NameForMessage(name) + " is no valid name");
  auto* table = ObjectAs<ZcDbSymbolTable>(tableId);
  ZcDbObjectId id = anew ? ZcDbObjectId() : RecordId(table, name.c_str());
  made = id.isNull();
  if (!made) {
    m_cx.FoundRecord(id);
    return id;
  }
  std::unique_ptr<T> record(new T());
  if (!NameTaken(record.get(), name)) Fail(line, m_cx.NameForMessage(name) + " is no valid name");
  zcdbOpenObject(table, tableId, ZcDb::kForWrite);
  m_handles.UseHandle(r);
  DbInternals::AddAsRead(table, id, record.get());
  table->close();
  m_handles.Keep(record.get(), r);
  record.release()->close();
  m_cx.AddedRecord(id, r == nullptr);
  return id;
}

void TablesReader::EnsureLayer(const std::string& name, size_t line) {
  if (m_knownLayers.count(name) && !m_cx.afterLater) return;  // most entities share a few layers
  bool made = false;
  ZcDbObjectId id = Ensure<ZcDbLayerTableRecord>(m_cx.db->layerTableId(), name, line, made);
  if (made) {
    m_cx.Note("layer " + m_cx.NameForMessage(name) + " was not defined: it was added");
    m_layerLinetypes.push_back({id, "Continuous", line, KeptGroups::kEnd, false});
  }
  m_knownLayers.insert(name);
}

void TablesReader::EnsureLinetype(const std::string& name, size_t line) {
  if (m_knownLinetypes.count(name) && !m_cx.afterLater) return;
  bool made = false;
  Ensure<ZcDbLinetypeTableRecord>(m_cx.db->linetypeTableId(), name, line, made);
  if (made && !SameName(name, "ByLayer") && !SameName(name, "ByBlock"))
    m_cx.Note("linetype " + m_cx.NameForMessage(name) + " was not defined: it was added as a solid line");
  m_knownLinetypes.insert(name);
}

ZcDbObjectId TablesReader::EnsureStyle(const std::string& name, size_t line) {
  bool made = false;
  ZcDbObjectId id = Ensure<ZcDbTextStyleTableRecord>(m_cx.db->textStyleTableId(), name, line, made);
  if (made && !SameName(name, "Standard"))
    m_cx.Note("text style " + m_cx.NameForMessage(name) + " was not defined: it was added");
  return id;
}

void TablesReader::EnsureRegApp(const std::string& name, size_t line) {
  bool made = false;
  Ensure<ZcDbRegAppTableRecord>(m_cx.db->regAppTableId(), name, line, made);
  if (made) m_madeApps.insert(Utf8Fold(name));
}

ZcDbObjectId TablesReader::BlockNamed(const std::string& name, size_t line, const Record* r) {
  bool made = false;
  ZcDbObjectId id = Ensure<ZcDbBlockTableRecord>(m_cx.db->blockTableId(), name, line, made, r);
  // A BLOCK of a record whose BLOCK was read (in a file without block
  // records, release 12, each BLOCK makes its record) is another block
  // where the names differ in their bytes, though a guess reads them alike
  // letter case aside (1252's "m²" and "m³" as 1251's "mІ" and "mі"), as
  // AddRecord keeps two block records apart.
  if (const std::string found = made || r == nullptr ? name : RecordName(id);
      found != name && DbInternals::KeptOf(m_cx.db.get()).blocks.count(id.slot()) != 0 && m_cx.Guessed(found) &&
      m_cx.Guessed(name)) {
    id = Ensure<ZcDbBlockTableRecord>(m_cx.db->blockTableId(), name, line, made, r, true);
    m_cx.namesApart = true;
  }
  if (made && r == nullptr) undefinedBlocks.emplace(Utf8Fold(name), std::make_pair(line, name));
  if (!made && r != nullptr)
    if (const Group* h = r->Find(5)) m_handles.Wish(id, static_cast<uint64_t>(h->integer), r->type);
  return id;
}

// ---------------------------------------------------------------- extended data

void TablesReader::XData(ZcDbObject* object, const Record& r, dxf::DimensionOverride* dimension) {
  // It starts where the model stops reading (the first group of 1000 or
  // above), with the name of its application: groups before a name have
  // no application to keep them for.
  size_t first = 0;
  while (first < r.groups.size() && !r.groups[first].Extended()) ++first;
  if (first == r.groups.size()) return;
  if (r.groups[first].code != 1001)
    Fail(r.groups[first].line, std::string(r.type) + ": extended data without an application name");
  resbuf* head = nullptr;
  resbuf** tail = &head;
  struct Free {
    resbuf*& list;
    ~Free() { zcutRelRb(list); }
  } guard{head};
  // Every block of the file is kept, an application named twice and one
  // named without values among them: also one whose every value the model
  // took (a dimension's style override of its scale alone), which holds
  // the place where the writer puts the model's values back; but for the
  // last, where the writer puts them when the data holds no ACAD block.
  resbuf** block = nullptr;  // the link to the last block's name
  size_t acadBlocks = 0;
  bool overridden = false;  // the last block held an override the model took whole
  auto add = [&](int type) {
    resbuf* rb = zcutNewRb(type);
    if (rb == nullptr) throw std::bad_alloc();
    if (type == 1001) block = tail, overridden = false;
    *tail = rb;
    tail = &rb->rbnext;
    return rb;
  };
  const std::vector<Group>& groups = r.groups;
  std::string app;
  // Takes the group at `i` (a point with the groups of its other
  // coordinates) and moves past it.
  auto take = [&](size_t& i) {
    const Group& g = groups[i++];
    if (g.code < 1000) Fail(g.line, std::string(r.type) + ": extended data must end the entity");
    switch (g.code) {
      case 1001:
        app = m_cx.Text(g);
        if (SameName(app, "ACAD")) ++acadBlocks;
        if (app.empty()) Fail(g.line, std::string(r.type) + ": extended data without an application name");
        EnsureRegApp(app, g.line);
        add(1001)->resval.rstring = zcutNewString(app.c_str());
        break;
      case 1000: add(g.code)->resval.rstring = zcutNewString(m_cx.XDataString(g).c_str()); break;
      case 1002:
      case 1003: add(g.code)->resval.rstring = zcutNewString(m_cx.Text(g).c_str()); break;
      case 1005:
        add(g.code)->resval.rstring = zcutNewString(std::string(g.value).c_str());
        if (m_handles.xdataHandles.empty() || m_handles.xdataHandles.back() != object)
          m_handles.xdataHandles.push_back(object);
        break;
      case 1004: {
        std::string bytes;
        AppendBytes(bytes, g.value);
        if (bytes.size() > 32767) Fail(g.line, "extended binary data too long");
        resbuf* rb = add(g.code);
        rb->resval.rbinary.clen = static_cast<short>(bytes.size());
        rb->resval.rbinary.buf = static_cast<char*>(std::malloc(bytes.size() + 1));
        if (rb->resval.rbinary.buf == nullptr) throw std::bad_alloc();
        std::memcpy(rb->resval.rbinary.buf, bytes.data(), bytes.size());
        break;
      }
      case 1010:
      case 1011:
      case 1012:
      case 1013: {
        resbuf* rb = add(g.code);
        rb->resval.rpoint[0] = g.real;
        for (int k = 1; k <= 2 && i < groups.size() && groups[i].code == g.code + 10 * k; ++k)
          rb->resval.rpoint[k] = groups[i++].real;
        break;
      }
      case 1040:
      case 1041:
      case 1042: add(g.code)->resval.rreal = g.real; break;
      case 1070:
        if (g.integer < -32768 || g.integer > 32767) Fail(g.line, "a 16-bit number out of range");
        add(g.code)->resval.rint = static_cast<short>(g.integer);
        break;
      case 1071:
        if (g.integer != static_cast<int32_t>(g.integer)) Fail(g.line, "a 32-bit number out of range");
        add(g.code)->resval.rlong = static_cast<int32_t>(g.integer);
        break;
      default: Fail(g.line, "group code " + std::to_string(g.code) + " has no place in extended data");
    }
  };
  // What the data is read as, it is read as when the writer wrote it: the
  // texts as the extended data holds them.
  auto brace = [&](size_t i, const char* which) {
    return groups[i].code == 1002 && Trim(m_cx.Stored(groups[i])) == which;
  };
  for (size_t i = first; i < groups.size();) {
    const Group& g = groups[i];
    if (dimension != nullptr && g.code == 1000 && SameName(app, "ACAD") && SameName(Trim(m_cx.Stored(g)), "DSTYLE") &&
        i + 1 < groups.size() && brace(i + 1, "{")) {
      // A dimension style override: the values the dimension is drawn and
      // measured by (dxf::kDimensionVariables) are the dimension's, not
      // extended data; what else it holds is kept as it was, balanced, for
      // the writer to add them to again.
      size_t close = i + 2, depth = 1, appEnd = i + 2;
      while (appEnd < groups.size() && groups[appEnd].code != 1001) ++appEnd;
      for (; close < appEnd; ++close) {
        depth += brace(close, "{") ? 1 : 0;
        depth -= brace(close, "}") ? 1 : 0;
        if (depth == 0) break;
      }
      if (close == appEnd) {
        m_cx.Note("dimension style overrides without their closing brace were dropped");
        i = appEnd;
        continue;
      }
      // The index after a value (a point with the groups of its other coordinates).
      auto after = [&](size_t j) {
        int code = groups[j++].code;
        for (int k = 1; k <= 2 && code >= 1010 && code <= 1013 && j < close && groups[j].code == code + 10 * k; ++k) ++j;
        return j;
      };
      const char* const kUnapplied = "dimension style overrides keep what is no variable and value as it was, not applied";
      std::vector<std::pair<size_t, size_t>> kept;  // ranges of groups kept as they were
      for (size_t j = i + 2; j < close;) {
        if (brace(j, "{")) {  // a list in the list
          size_t end = j + 1;
          for (int inner = 1; inner > 0; ++end) inner += brace(end, "{") ? 1 : brace(end, "}") ? -1 : 0;
          m_cx.Note(kUnapplied);
          kept.emplace_back(j, end);
          j = end;
        } else if (groups[j].code != 1070) {
          m_cx.Note(kUnapplied);
          kept.emplace_back(j, after(j));
          j = kept.back().second;
        } else if (j + 1 == close || groups[j + 1].code == 1002) {
          m_cx.Note("dimension style overrides of a variable without its value were dropped");
          ++j;
        } else if (const dxf::DimensionVariable* v = dxf::DimensionVariableOf(groups[j].integer)) {
          // (The last of each counts.)
          const Group& value = groups[j + 1];
          if (value.code != v->ValueCode()) {
            m_cx.Note("dimension style overrides whose value is not of its variable's kind (a number, a real "
                      "or a text) were dropped");
          } else if (v->kind == dxf::DimensionVariable::kReal) {
            dimension->values.*(v->real) = value.real;
          } else if (v->kind == dxf::DimensionVariable::kText) {
            dimension->values.dimpost = m_cx.XDataString(value);
          } else {
            if (value.integer < INT16_MIN || value.integer > INT16_MAX)
              Fail(value.line, "a 16-bit number out of range");
            dimension->values.*(v->integer) = static_cast<int16_t>(value.integer);
          }
          if (value.code == v->ValueCode()) dimension->set |= dxf::BitOf(v);
          j = after(j + 1);
        } else {
          kept.emplace_back(j, after(j + 1));
          j = kept.back().second;
        }
      }
      overridden = kept.empty();
      if (!kept.empty()) {
        add(1000)->resval.rstring = zcutNewString("DSTYLE");
        add(1002)->resval.rstring = zcutNewString("{");
        for (auto [from, to] : kept)
          for (size_t k = from; k < to;) take(k);
        add(1002)->resval.rstring = zcutNewString("}");
      }
      i = close + 1;
      continue;
    }
    take(i);
  }
  if (overridden && acadBlocks == 1 && (*block)->rbnext == nullptr) {
    zcutRelRb(*block);
    *block = nullptr;
  }
  Zcad::ErrorStatus es = head ? DbInternals::SetXDataAsRead(object, head) : Zcad::eOk;
  if (es == Zcad::eXdataSizeExceeded)
    m_cx.Note("extended data of more than 16383 bytes was dropped");
  else if (es != Zcad::eOk)
    m_cx.Check(es, r.LineOf(1001), r, "the extended data");
}

// ---------------------------------------------------------------- the end

void TablesReader::Finish() {
  // What every drawing holds.
  for (const char* name : {"*Model_Space", "*Paper_Space"}) BlockNamed(name, 0);
  undefinedBlocks.clear();
  for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) EnsureLinetype(name, 0);
  EnsureLayer("0", 0);
  EnsureStyle("Standard", 0);
  EnsureRegApp("ACAD", 0);
  for (const LayerLinetype& linetype : m_layerLinetypes) {
    ZcDbObjectId id = RecordId(LinetypeTableOf(m_cx.db.get()), linetype.name.c_str());
    const bool undefined = id.isNull();
    if (undefined) {
      m_cx.Note("linetype \"" + linetype.name + "\" of a layer was not defined: the layer draws solid lines");
      id = m_cx.db->continuousLinetype();
    }
    ZcDbLayerTableRecord* layer = nullptr;
    zcdbOpenObject(layer, linetype.layer, ZcDb::kForWrite);
    layer->setLinetypeObjectId(id);
    layer->close();
    // (One that names a linetype the file does not define was mended: it is written anew.)
    if (undefined) DbInternals::SetRecordAsRead(layer, RecordText());
    // The file's spelling of the name, while it names that linetype.
    if (linetype.named && RecordName(id) != linetype.name && SameName(RecordName(id), linetype.name)) {
      const KeptGroups* kept = DbInternals::KeptGroupsOf(layer);
      KeptGroups::Builder spelt;
      bool marked = false;
      if (kept != nullptr)
        for (const KeptGroups::Group& g : *kept) spelt.Add(g), marked = marked || g.use == KeptGroups::kMarker;
      // (Among groups without their markers, its place is any.)
      spelt.Add(6, linetype.name, KeptGroups::kRestates, marked ? linetype.place : KeptGroups::kEnd);
      DbInternals::SetKeptGroups(layer, spelt.Take());
    }
  }
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
