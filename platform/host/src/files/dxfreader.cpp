// Opening ASCII DXF files (release 12 onwards) into a new drawing. The file
// is read once, section by section; anything that does not hold together
// refuses the whole file (dxf::Error, naming the line) and the new drawing is
// dropped, so no half-read drawing ever reaches a caller.
#include "files/dxfreader.h"

namespace kvx {
namespace host {
namespace dxfread {

// ---------------------------------------------------------------- records

void Reader::ReadRecordStart(Record& r) {
  Group g;
  if (!m_lexer.Next(g)) Fail(m_lexer.Line(), "the file ends inside a section");
  if (g.code != 0) Fail(g.line, "group code 0 expected, found " + std::to_string(g.code));
  r.type = Trim(g.value);
  r.line = g.line;
  r.groups.clear();
}

void Reader::ReadRecordBody(Record& r) {
  Group g;
  while (m_lexer.Next(g)) {
    if (g.code == 0) {
      m_lexer.PushBack();
      break;
    }
    r.groups.push_back(g);
  }
}

void Reader::SkipRecordBody(Record* unread) {
  Group g;
  while (m_lexer.NextUnread(g)) {
    if (g.code == 0) {
      m_lexer.PushBack();
      break;
    }
    if (unread != nullptr) unread->groups.push_back(g);
  }
}

std::unique_ptr<ZcDbDatabase> Reader::Read() {
  m_db.reset(new ZcDbDatabase(false));
  DbInternals::ReserveObjects(m_db.get(), m_size / 128);  // about one object in so many bytes
  // The tables and dictionaries of the empty drawing take the file's handles of them, or new ones.
  for (uint64_t h = 1, seed = m_db->handseed().value(); h < seed; ++h) {
    ZcDbObjectId id;
    if (m_db->getZcDbObjectId(id, false, ZcDbHandle(h)) != Zcad::eOk) continue;
    DbInternals::SetHandle(DbInternals::ObjectOf(id), ZcDbHandle(m_nextProvisional));
    Provisional(id);
  }
  WorkingDatabase working(m_db.get());
  ReadSections();
  if (m_lexer.Underflows() != 0) Note("numbers too small for a double (1e-400) were read as 0");
  Finish();
  return std::move(m_db);
}

void Reader::ReadSections() {
  Group g;
  bool end = false;
  // The drawing's objects come from its arena, up to the entities' own reading
  // of their filed items (code of other modules) at the end.
  ArenaScope arena(DbInternals::ArenaOf(m_db.get()));
  while (!end && m_lexer.Next(g)) {
    std::string_view mark = Trim(g.value);
    if (g.code == 0 && mark == "EOF") {
      end = true;
      break;
    }
    if (g.code != 0 || mark != "SECTION") Fail(g.line, "a section or the end of the file (0 EOF) expected");
    if (!m_lexer.Next(g) || g.code != 2) Fail(g.line, "a section name (group 2) expected");
    std::string_view name = Trim(g.value);
    if (name == "THUMBNAILIMAGE" || name == "ACDSDATA") {  // a preview, data of 3D solids
      SkipSection();
      continue;
    }
    int rank = 0;
    while (rank < 6 && name != kSectionNames[rank]) ++rank;
    if (rank == 6) Fail(g.line, "there is no section " + dxf::Quoted(g.value) + " (names are written in capitals)");
    if (WasRead(static_cast<Rank>(rank))) Fail(g.line, "the section " + std::string(name) + " comes twice");
    m_afterLater = false;
    for (const SectionRead& s : m_sections) m_afterLater = m_afterLater || s.rank > rank;
    m_sections.push_back({static_cast<Rank>(rank), g.line});
    // Till the header tells the file's encoding, texts are read by a guess.
    m_guessing = !WasRead(kHeader) && (m_guessedUtf8 == kNowhere || m_guessedCp1252 == kNowhere);
    m_inSection = true;
    switch (rank) {
      case kHeader: Header(); break;
      case kClasses: Classes(); break;
      case kTables: Tables(); break;
      case kBlocks: Blocks(); break;
      case kEntities: Entities(); break;
      default: Objects(); break;
    }
    m_inSection = false;
    m_ranksRead |= 1u << rank;
  }
  m_afterLater = m_guessing = false;
  if (!end) Fail(m_lexer.Line(), "the file ends before its end mark (0 EOF)");
  if (m_file != nullptr) m_file->Release(m_size, true);  // the text is read: only the drawing stays
}

void Reader::OutOfPlace(Rank before) const {
  const SectionRead& now = m_sections.back();
  Fail(now.line, std::string("the section ") + kSectionNames[now.rank] + " is out of place: it must come before " +
                     kSectionNames[before]);
}

void Reader::AddedRecord(ZcDbObjectId id, bool made) {
  if (!m_inSection) return;
  InPlace([](const SectionRead& s) { return s.records; });  // the tables' order of records
  m_sections.back().records = true;
  if (made) m_madeIn.emplace(id.handle().value(), m_sections.back().rank);
}

void Reader::FoundRecord(ZcDbObjectId id) const {
  if (!m_afterLater) return;
  auto made = m_madeIn.find(id.handle().value());
  if (made != m_madeIn.end() && made->second > m_sections.back().rank) OutOfPlace(made->second);
}

void Reader::OwnHandle(bool taken) {
  if (!m_inSection) return;
  // Of two objects of one handle the first keeps it; the drawing's own
  // handles are given in the order of reading.
  InPlace([&](const SectionRead& s) { return taken || s.ownHandles; });
  m_sections.back().ownHandles = true;
}

void Reader::Guessed(std::string_view raw) const {
  if (std::none_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return;
  size_t& first = dxf::IsValidUtf8(raw) ? m_guessedUtf8 : m_guessedCp1252;
  first = std::min(first, m_sections.size() - 1);
  m_guessing = m_guessedUtf8 == kNowhere || m_guessedCp1252 == kNowhere;
}

// A section skipped whole: whatever groups it holds up to its ENDSEC.
void Reader::SkipSection() {
  Group g;
  do {
    if (!m_lexer.NextUnread(g)) Fail(m_lexer.Line(), "the file ends inside a section");
  } while (g.code != 0 || Trim(g.value) != "ENDSEC");
}

// ---------------------------------------------------------------- the end

void Reader::Finish() {
  NamedPictures();
  // A reference to a dimension's picture that the file lacks shows nothing
  // in other programs either: it is left out, not the drawing refused.
  for (auto it = m_undefinedBlocks.begin(); it != m_undefinedBlocks.end();) {
    if (!IsDimensionPicture(it->first)) {
      ++it;
      continue;
    }
    ZcDbObjectId picture = RecordId(BlockTableOf(m_db.get()), it->first.c_str());
    for (ZcDbObjectId id : m_asReadEntities) {
      auto* reference = ZcDbBlockReference::cast(DbInternals::ObjectOf(id));
      if (reference == nullptr || reference->blockTableRecord() != picture) continue;
      zcdbOpenObject(reference, id, ZcDb::kForWrite);
      reference->erase();
      reference->close();
    }
    DbInternals::SetErased(DbInternals::ObjectOf(picture), true);
    Note("block references to dimension pictures the file does not define are left out");
    it = m_undefinedBlocks.erase(it);
  }
  if (!m_undefinedBlocks.empty())
    Fail(m_undefinedBlocks.begin()->second, "a block reference names \"" + m_undefinedBlocks.begin()->first +
                                                "\", a block the file does not define");
  // What every drawing holds.
  for (const char* name : {"*Model_Space", "*Paper_Space"}) BlockNamed(name, 0);
  m_undefinedBlocks.clear();
  for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) EnsureLinetype(name, 0);
  EnsureLayer("0", 0);
  EnsureStyle("Standard", 0);
  EnsureRegApp("ACAD", 0);
  for (auto& [layerId, linetype] : m_layerLinetypes) {
    ZcDbObjectId id = RecordId(LinetypeTableOf(m_db.get()), linetype.first.c_str());
    if (id.isNull()) {
      Note("linetype \"" + linetype.first + "\" of a layer was not defined: the layer draws solid lines");
      id = m_db->continuousLinetype();
    }
    ZcDbLayerTableRecord* layer = nullptr;
    zcdbOpenObject(layer, layerId, ZcDb::kForWrite);
    layer->setLinetypeObjectId(id);
    layer->close();
  }
  GiveHandles();
  // New objects get handles after every one the drawing holds.
  for (uint64_t h = m_maxHandle + 1; m_db->setHandseed(ZcDbHandle(h)) != Zcad::eOk; ++h) {
  }
  AsReadReferences();
  XDataHandles();
  KeptHandles();
  // The header.
  auto var = [&](const char* name, int code) -> const Group* {
    auto it = m_header.find(name);
    if (it == m_header.end()) return nullptr;
    if (it->second.group.code != code)
      Fail(it->second.group.line, std::string(name) + " is written with group " + std::to_string(code));
    return &it->second.group;
  };
  auto check = [&](const Group* g, Zcad::ErrorStatus es, const char* name) {
    if (es != Zcad::eOk) Fail(g->line, std::string(name) + ": the value is not accepted (" + zcadErrorStatusText(es) + ")");
  };
  auto small = [&](const Group* g, const char* name) {
    if (g->integer < INT16_MIN || g->integer > INT16_MAX) Fail(g->line, std::string(name) + ": the value is out of range");
    return static_cast<int16_t>(g->integer);
  };
  if (const Group* g = var("$AUNITS", 70)) check(g, m_db->setAunits(small(g, "$AUNITS")), "$AUNITS");
  if (const Group* g = var("$AUPREC", 70)) check(g, m_db->setAuprec(small(g, "$AUPREC")), "$AUPREC");
  if (const Group* g = var("$DIMSCALE", 40)) check(g, m_db->setDimscale(g->real), "$DIMSCALE");
  if (const Group* g = var("$LTSCALE", 40)) check(g, m_db->setLtscale(g->real), "$LTSCALE");
  if (const Group* g = var("$CELTSCALE", 40)) check(g, m_db->setCeltscale(g->real), "$CELTSCALE");
  if (const Group* g = var("$TEXTSIZE", 40)) check(g, m_db->setTextsize(g->real), "$TEXTSIZE");
  if (const Group* g = var("$PROXYGRAPHICS", 70))
    check(g, m_db->setSaveproxygraphics(g->integer == 0 || g->integer == 1 ? static_cast<int16_t>(g->integer) : -1),
          "$PROXYGRAPHICS");
  if (const Group* g = var("$CECOLOR", 62)) {
    ZcCmColor color;
    check(g, g->integer < 0 || g->integer > 256 ? Zcad::eInvalidInput : color.setColorIndex(small(g, "$CECOLOR")),
          "$CECOLOR");
    m_db->setCecolor(color);
  }
  if (const Group* g = var("$CELWEIGHT", 370))
    check(g, ZcDb::IsValidLineWeight(small(g, "$CELWEIGHT")) ? m_db->setCelweight(static_cast<ZcDb::LineWeight>(g->integer))
                                                           : Zcad::eInvalidInput,
          "$CELWEIGHT");
  auto current = [&](const char* name, int code, ZcDbSymbolTable* table, auto set) {
    const Group* g = var(name, code);
    if (g == nullptr) return;
    std::string value = Text(*g);
    ZcDbObjectId id = RecordId(table, value.c_str());
    if (id.isNull() || set(id) != Zcad::eOk) Note(std::string(name) + " names \"" + value + "\", which cannot be current");
  };
  current("$CLAYER", 8, LayerTableOf(m_db.get()), [&](ZcDbObjectId id) { return m_db->setClayer(id); });
  current("$CELTYPE", 6, LinetypeTableOf(m_db.get()), [&](ZcDbObjectId id) { return m_db->setCeltype(id); });
  current("$TEXTSTYLE", 7, TextStyleTableOf(m_db.get()), [&](ZcDbObjectId id) { return m_db->setTextstyle(id); });
  if (m_db->clayer().isNull()) m_db->setClayer(RecordId(LayerTableOf(m_db.get()), "0"));
  if (m_db->celtype().isNull()) m_db->setCeltype(m_db->byLayerLinetype());
  if (m_db->textstyle().isNull()) m_db->setTextstyle(RecordId(TextStyleTableOf(m_db.get()), "Standard"));
  // Custom entities read their filed items, ids resolved through the file's handles.
  for (PendingCustom& pending : m_customs) {
    for (size_t index : pending.idHandles) {
      FilerItem& item = pending.items[index];
      item.id = ObjectOfFileHandle(item.handle.value());
      item.handle = item.id.handle();
    }
    ZcDbEntity* entity = nullptr;
    zcdbOpenObject(entity, pending.id, ZcDb::kForWrite);
    ItemFiler filer(ZcDb::kFileFiler, m_db.get());
    filer.setItems(std::move(pending.items));
    Zcad::ErrorStatus es = Zcad::eOk;
    std::string failure, what = std::string(entity->isA()->name()) + " " + entity->objectHandle().ascii();
    bool ran = dxf::GuardedCall(failure, [&] { es = entity->dwgInFields(&filer); });
    entity->close();
    if (!ran) Fail(pending.line, what + ": " + failure);
    if (es != Zcad::eOk)
      Fail(pending.line, what + ": the filed items do not fit its class (" + zcadErrorStatusText(es) + ")");
    if (!filer.atEnd())
      Fail(pending.line, what + ": " + std::to_string(filer.items().size() - filer.position()) +
                             " filed items were left over");
  }
}

}  // namespace dxfread

namespace {

using dxfread::FileText;
using dxfread::Reader;

std::unique_ptr<ZcDbDatabase> ReadText(std::string_view text, DxfReadReport& report, FileText* file) {
  report = DxfReadReport();
  std::string failure;
  std::unique_ptr<ZcDbDatabase> db;
  try {
    if (dxf::GuardedCall(failure, [&] { db = Reader(text, report, file).Read(); })) return db;
    report.error = "the file cannot be read: " + failure;
  } catch (const dxf::Error& e) {
    report.errorLine = e.line;
    report.error = Format("line %zu: %s", e.line, e.message.c_str());
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<ZcDbDatabase> ReadDxf(const std::string& text, DxfReadReport& report) {
  return ReadText(text, report, nullptr);
}

std::unique_ptr<ZcDbDatabase> ReadDxfFile(const char* path, DxfReadReport& report) {
  std::string name = path ? path : "";
  auto refuse = [&](const std::string& why) -> std::unique_ptr<ZcDbDatabase> {
    report = DxfReadReport();
    report.error = why;
    return nullptr;
  };
  // Only a regular file is read: a pipe would wait for a writer and a device
  // could give data for ever. O_NONBLOCK lets the open of a pipe return.
  int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refuse("cannot open " + name + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) return refuse("cannot read " + name + ": " + std::strerror(errno));
  if (S_ISDIR(info.st_mode)) return refuse(name + " is a folder, not a drawing file");
  if (!S_ISREG(info.st_mode)) return refuse(name + " is not a regular file (a pipe, a socket or a device)");
  if (static_cast<uint64_t>(info.st_size) > kMaxDrawingFileSize)
    return refuse(name + Format(" holds %lld bytes; a drawing file may hold at most %llu", static_cast<long long>(info.st_size),
                                static_cast<unsigned long long>(kMaxDrawingFileSize)));
  FileText text;
  if (!text.Read(fd, static_cast<size_t>(info.st_size))) return refuse("cannot read " + name + ": " + std::strerror(errno));
  return ReadText(text.Text(), report, &text);
}

Zcad::ErrorStatus OpenDrawingFile(const char* path, std::unique_ptr<ZcDbDatabase>& drawing, DxfReadReport& report) {
  std::unique_ptr<ZcDbDatabase> read = ReadDxfFile(path, report);
  if (read == nullptr) return Zcad::eInvalidInput;
  bool working = drawing != nullptr && zcdbHostApplicationServices()->workingDatabase() == drawing.get();
  drawing = std::move(read);
  if (working) zcdbHostApplicationServices()->setWorkingDatabase(drawing.get());
  return Zcad::eOk;
}

}  // namespace host
}  // namespace kvx
