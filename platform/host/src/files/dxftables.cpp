// The tables of a drawing file: the records the host models, and those kept as read.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- tables

template <class T>
std::unique_ptr<T> Reader::NewRecord(const Record& r) {
  std::unique_ptr<T> record(new T());
  std::string name = Text(r, 2);
  if (record->setName(name.c_str()) != Zcad::eOk)
    Fail(r.LineOf(2), std::string(r.type) + ": \"" + name + "\" is no valid name");
  return record;
}

void Reader::AddRecord(ZcDbObjectId tableId, std::unique_ptr<ZcDbSymbolTableRecord> owned, const Record& r) {
  ZcDbSymbolTableRecord* record = owned.get();
  AddedRecord(ZcDbObjectId(), false);
  ZcDbSymbolTable* table = nullptr;
  zcdbOpenObject(table, tableId, ZcDb::kForWrite);
  if (table->has(record->name())) {
    table->close();
    Fail(r.LineOf(2), std::string(r.type) + ": the name \"" + record->name() + "\" is used twice");
  }
  UseHandle(&r);
  Zcad::ErrorStatus es = table->add(record);
  table->close();
  Check(es, r.line, r, "the record");
  owned.release();
  Keep(record, &r);
  record->close();
}

void Reader::Tables() {
  Record r;
  for (;;) {
    ReadRecordStart(r);
    if (r.type == "ENDSEC") {
      ReadRecordBody(r);
      break;
    }
    if (r.type != "TABLE") Fail(r.line, "TABLE expected");
    // The head: only its name and handle are of use.
    SkipRecordBody(&r);
    const Group* name = r.Find(2);
    const Group* handle = r.Find(5);
    uint64_t fileHandle = 0;
    bool handled = handle != nullptr && dxf::ReadHandle(Trim(handle->value), fileHandle);
    std::string_view table = name != nullptr ? Trim(name->value) : std::string_view();
    if ((table == "VPORT" || table == "VIEW" || table == "UCS" || table == "DIMSTYLE") &&
        m_keptHeads.insert(std::string(table)).second) {
      // The head of a table kept as read: its name, and its handle (the
      // first head of a name: the file's table, which the writer writes).
      Record head;
      head.type = "TABLE";
      head.line = r.line;
      if (handled) head.groups.push_back(*handle);
      auto kept = std::make_unique<ZcDbKeptObject>();
      kept->setOriginal("TABLE", {{2, std::string(table)}});
      KeepRecord(head, 5, std::move(kept));
    }
    if (name != nullptr && handled) {
      ZcDbObjectId id = table == "LTYPE"          ? m_db->linetypeTableId()
                        : table == "LAYER"        ? m_db->layerTableId()
                        : table == "STYLE"        ? m_db->textStyleTableId()
                        : table == "APPID"        ? m_db->regAppTableId()
                        : table == "BLOCK_RECORD" ? m_db->blockTableId()
                                                  : ZcDbObjectId();
      if (!id.isNull()) Wish(id, fileHandle);
    }
    for (;;) {
      ReadRecordStart(r);
      std::string_view type = r.type;
      if (type == "ENDSEC" || type == "TABLE") Fail(r.line, "ENDTAB expected");
      bool kept = type == "LTYPE" || type == "LAYER" || type == "STYLE" || type == "APPID" || type == "BLOCK_RECORD";
      bool asRead = type == "VPORT" || type == "VIEW" || type == "UCS" || type == "DIMSTYLE";
      if (!kept && !asRead) {
        // Records of tables no drawing holds are skipped whole: their
        // values are never read.
        if (type != "ENDTAB") Note(std::string(type) + " table records are not kept");
        SkipRecordBody();
        if (type == "ENDTAB") break;
        continue;
      }
      if (asRead) {
        // Their values are kept as the file held them, not read (some
        // programs put names where handles belong).
        SkipRecordBody(&r);
        int handleCode = type == "DIMSTYLE" && r.Find(105) != nullptr ? 105 : 5;
        KeepRecord(r, handleCode, KeptObject(r, handleCode, true));
        continue;
      }
      ReadRecordBody(r);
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
        if (!IsDimensionPicture(block->name())) {
          AddRecord(m_db->blockTableId(), std::move(block), r);
        } else if (const Group* h = r.Find(5)) {  // made if something names the picture
          m_pictureRecords[Utf8ToLower(block->name())] = static_cast<uint64_t>(h->integer);
        }
      }
    }
  }
}

std::unique_ptr<ZcDbKeptObject> Reader::KeptObject(const Record& r, int handleCode, bool unread) {
  std::vector<ZcDbKeptObject::Group> groups;
  bool handled = false;
  for (const Group& g : r.groups) {
    if (g.code >= 1000 && !unread) break;
    if (g.code == handleCode && !handled) {
      handled = true;
      continue;
    }
    groups.push_back({g.code, dxf::KindOf(g.code) == dxf::Kind::kString ? Text(g) : std::string(g.value)});
  }
  auto kept = std::make_unique<ZcDbKeptObject>();
  kept->setOriginal(std::string(r.type).c_str(), std::move(groups));
  if (!unread) XData(kept.get(), r);
  return kept;
}

void Reader::KeepRecord(const Record& r, int handleCode, std::unique_ptr<ZcDbKeptObject> kept) {
  Record handle;
  handle.type = r.type;
  handle.line = r.line;
  uint64_t fileHandle = 0;
  if (const Group* h = r.Find(handleCode); h != nullptr && dxf::ReadHandle(Trim(h->value), fileHandle)) {
    handle.groups.push_back(*h);
    handle.groups.back().code = 5;
    handle.groups.back().integer = static_cast<int64_t>(fileHandle);
  }
  AddedRecord(ZcDbObjectId(), false);
  UseHandle(&handle);
  ZcDbKeptObject* added = kept.release();
  DbInternals::AddObject(m_db.get(), added, ZcDbObjectId(), false);
  Keep(added, &handle);
  m_keptRecords.push_back(added->objectId());
}

// An application that extended data named before its APPID record is the
// same application: the record the reader made for it takes the file's.
void Reader::AppId(const Record& r) {
  auto app = NewRecord<ZcDbRegAppTableRecord>(r);
  std::string folded = Utf8ToLower(app->name());
  if (!m_madeApps.erase(folded)) {
    XData(app.get(), r);
    AddRecord(m_db->regAppTableId(), std::move(app), r);
    return;
  }
  ZcDbRegAppTableRecord* made = nullptr;
  zcdbOpenObject(made, RecordId(RegAppTableOf(m_db.get()), app->name()), ZcDb::kForWrite);
  CloseOnExit close{made};
  XData(made, r);
  if (const Group* h = r.Find(5)) Wish(made->objectId(), static_cast<uint64_t>(h->integer));
  DbInternals::MoveRecordToEnd(RegAppTableOf(m_db.get()), made);  // where the file has it
}

void Reader::Linetype(const Record& r) {
  std::unique_ptr<ZcDbLinetypeTableRecord> owned = NewRecord<ZcDbLinetypeTableRecord>(r);
  ZcDbLinetypeTableRecord* linetype = owned.get();
  linetype->setComments(Text(r, 3).c_str());
  std::vector<double> dashes;
  for (const Group& g : r.groups) {
    if (g.code == 49) dashes.push_back(g.real);
    if (g.code == 74 && g.integer != 0) Note("shapes and texts in linetypes are not kept");
  }
  if (const Group* count = r.Find(73))
    if (count->integer != static_cast<int64_t>(dashes.size()))
      Fail(count->line, "LTYPE: group 73 counts " + std::to_string(count->integer) + " dashes, the record has " +
                            std::to_string(dashes.size()));
  if (dashes.size() > 12) Note("linetypes of more than 12 dashes keep their first 12");
  linetype->setNumDashes(static_cast<int>(dashes.size()));
  double sum = 0.0;
  for (int i = 0; i < linetype->numDashes(); ++i) {
    Check(linetype->setDashLengthAt(i, dashes[i]), r, 49, "a dash length");
    sum += std::fabs(dashes[i]);
  }
  // A pattern length that is the sum of the dashes is the one the record works out itself.
  if (r.Find(40) && r.Real(40) != sum) Check(linetype->setPatternLength(r.Real(40)), r, 40, "the pattern length");
  XData(linetype, r);
  AddRecord(m_db->linetypeTableId(), std::move(owned), r);
  m_knownLinetypes.insert(linetype->name());
  m_fileLinetypes.push_back(linetype->name());
}

void Reader::Layer(const Record& r) {
  m_asRead = AsRead();
  std::unique_ptr<ZcDbLayerTableRecord> owned = NewRecord<ZcDbLayerTableRecord>(r);
  ZcDbLayerTableRecord* layer = owned.get();
  int64_t flags = r.Int(70);
  layer->setIsFrozen(flags & 1);
  layer->setVPDFLT(flags & 2);
  layer->setIsLocked(flags & 4);
  if (const Group* c = r.Find(62)) {
    int64_t index = c->integer < 0 ? -c->integer : c->integer;
    ZcCmColor color;
    if (index == 0) {
      // "By block" means nothing for a layer; other programs draw such a layer in the default colour.
      Note("layers of colour 0 (by block) were given colour 7");
      index = 7;
    }
    if (index < 1 || index > 255) Fail(c->line, "LAYER: colour " + std::to_string(c->integer) + " is not accepted");
    color.setColorIndex(static_cast<uint16_t>(index));
    if (const Group* rgb = r.Find(420))
      color.setRGB(static_cast<uint8_t>(rgb->integer >> 16), static_cast<uint8_t>(rgb->integer >> 8),
                   static_cast<uint8_t>(rgb->integer));
    layer->setColor(color);
    layer->setIsOff(c->integer < 0);
    KeepPaletteIndex(color, index);
  }
  if (const Group* w = r.Find(370)) {
    if (!ZcDb::IsValidLineWeight(static_cast<int>(w->integer)) || w->integer != static_cast<int>(w->integer))
      Fail(w->line, "LAYER: line weight " + std::to_string(w->integer) + " is not accepted");
    Check(layer->setLineWeight(static_cast<ZcDb::LineWeight>(w->integer)), r, 370, "the line weight");
  }
  if (const Group* plot = r.Find(290)) layer->setIsPlottable(plot->integer != 0);
  XData(layer, r);
  AddRecord(m_db->layerTableId(), std::move(owned), r);
  KeepAsRead(layer);
  std::string linetype = r.Find(6) ? Text(r, 6) : std::string("Continuous");
  m_layerLinetypes.push_back({layer->objectId(), {linetype, r.LineOf(6)}});
  m_knownLayers.insert(layer->name());
  m_fileLayers.push_back(layer->name());
}

void Reader::Style(const Record& r) {
  if (r.Int(70) & 1) {
    Note("shape files in the text style table are not kept");
    return;
  }
  std::unique_ptr<ZcDbTextStyleTableRecord> owned = NewRecord<ZcDbTextStyleTableRecord>(r);
  ZcDbTextStyleTableRecord* style = owned.get();
  if (r.Find(3)) style->setFileName(Text(r, 3).c_str());
  if (r.Find(4)) style->setBigFontFileName(Text(r, 4).c_str());
  if (r.Find(40)) Check(style->setTextSize(r.Real(40)), r, 40, "the text size");
  if (r.Find(41)) Check(style->setXScale(r.Real(41)), r, 41, "the width factor");
  if (r.Find(50)) Check(style->setObliquingAngle(Radians(r.Real(50))), r, 50, "the oblique angle");
  if (r.Find(42)) Check(style->setPriorSize(r.Real(42)), r, 42, "the last height");
  XData(style, r);
  AddRecord(m_db->textStyleTableId(), std::move(owned), r);
}

template <class T>
ZcDbObjectId Reader::Ensure(ZcDbObjectId tableId, const std::string& name, size_t line, bool& made, const Record* r) {
  auto* table = ObjectAs<ZcDbSymbolTable>(tableId);
  ZcDbObjectId id = RecordId(table, name.c_str());
  made = id.isNull();
  if (!made) {
    FoundRecord(id);
    return id;
  }
  std::unique_ptr<T> record(new T());
  if (record->setName(name.c_str()) != Zcad::eOk) Fail(line, "\"" + name + "\" is no valid name");
  zcdbOpenObject(table, tableId, ZcDb::kForWrite);
  UseHandle(r);
  table->add(id, record.get());
  table->close();
  Keep(record.get(), r);
  record.release()->close();
  AddedRecord(id, r == nullptr);
  return id;
}

void Reader::EnsureLayer(const std::string& name, size_t line) {
  if (m_knownLayers.count(name) && !m_afterLater) return;  // most entities share a few layers
  bool made = false;
  ZcDbObjectId id = Ensure<ZcDbLayerTableRecord>(m_db->layerTableId(), name, line, made);
  if (made) {
    Note("layer \"" + name + "\" was not defined: it was added");
    m_layerLinetypes.push_back({id, {"Continuous", line}});
  }
  m_knownLayers.insert(name);
}

void Reader::EnsureLinetype(const std::string& name, size_t line) {
  if (m_knownLinetypes.count(name) && !m_afterLater) return;
  bool made = false;
  Ensure<ZcDbLinetypeTableRecord>(m_db->linetypeTableId(), name, line, made);
  if (made && !SameName(name, "ByLayer") && !SameName(name, "ByBlock"))
    Note("linetype \"" + name + "\" was not defined: it was added as a solid line");
  m_knownLinetypes.insert(name);
}

ZcDbObjectId Reader::EnsureStyle(const std::string& name, size_t line) {
  bool made = false;
  ZcDbObjectId id = Ensure<ZcDbTextStyleTableRecord>(m_db->textStyleTableId(), name, line, made);
  if (made && !SameName(name, "Standard")) Note("text style \"" + name + "\" was not defined: it was added");
  return id;
}

void Reader::EnsureRegApp(const std::string& name, size_t line) {
  bool made = false;
  Ensure<ZcDbRegAppTableRecord>(m_db->regAppTableId(), name, line, made);
  if (made) m_madeApps.insert(Utf8ToLower(name));
}

ZcDbObjectId Reader::BlockNamed(const std::string& name, size_t line, const Record* r) {
  bool made = false;
  ZcDbObjectId id = Ensure<ZcDbBlockTableRecord>(m_db->blockTableId(), name, line, made, r);
  if (made && r == nullptr) m_undefinedBlocks.emplace(Utf8ToLower(name), line);
  if (!made && r != nullptr)
    if (const Group* h = r->Find(5)) Wish(id, static_cast<uint64_t>(h->integer));
  return id;
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
