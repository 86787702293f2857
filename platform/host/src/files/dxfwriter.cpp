// Saving drawings as ASCII DXF (AC1015, or the release 2013 or 2018 of a file
// holding ACDSDATA): the pass over the drawing, its
// sections in order, the handles it gives out and the extended data every
// record writes; the sections are in files of their own (dxfwriter.h).
#include "files/dxfwriter.h"

#include <cstring>

namespace kvx {
namespace host {

const char* const kFiledItemsMarker = "ZcDbFiledItems";

namespace dxfwrite {

// ---------------------------------------------------------------- sections

bool Writer::Write() {
  m_out.reserve(TextOutput::kTextPiece + 65536);
  m_release = Release();
  m_encoding = TextEncoding(m_codePage);
  m_crlf = DbInternals::KeptOf(m_db).crlf;
  m_codesLeft = DbInternals::KeptOf(m_db).codesLeft;
  m_fileEncoding = DbInternals::KeptOf(m_db).encoding;
  m_textsAsRead = m_fileEncoding == m_encoding;
  if (DbInternals::KeptOf(m_db).bytesAsCharacters)
    m_encoding.bytes = m_textsAsRead ? dxf::Encoding::kBytes : dxf::Encoding::kReplaced;
  // (A file that named no code page: its texts written anew as it spelt them.)
  if (const DrawingKept& kept = DbInternals::KeptOf(m_db);
      m_textsAsRead && !m_encoding.utf8 && (kept.pageGuessed || !kept.textsAsSpelt.empty())) {
    m_textsAsSpelt = &kept.textsAsSpelt;
    m_bytesAsSpelt = m_headHeld = kept.pageGuessed;
    if (m_bytesAsSpelt)
      for (ZcDbSymbolTable* table : std::initializer_list<ZcDbSymbolTable*>{
               LayerTableOf(m_db), LinetypeTableOf(m_db), TextStyleTableOf(m_db), BlockTableOf(m_db), RegAppTableOf(m_db)})
        for (const ZcDbSymbolTableRecord* r : table != nullptr ? table->records() : std::vector<ZcDbSymbolTableRecord*>())
          if (const std::string name = RecordName(r->objectId());
              std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            m_names.insert(dxf::TextAsSpeltKey(name));
  }
  // (A file that named no code page the host knows, none or another, and
  // held no byte above 127 to guess about: named as the file named it while
  // the save writes no such byte, so a plain save changes no header.)
  if (const DrawingKept& kept = DbInternals::KeptOf(m_db);
      kept.read && !m_encoding.utf8 && !kept.pageGuessed && dxf::CodePage::Named(kept.codePage) == nullptr) {
    m_codePage = kept.codePage;
    m_headHeld = m_nameOnceWritten = true;
  }
  UnnamedPictures();
  Pictures();
  SeedAsRead();
  Header();
  Thumbnail("HEADER");
  Classes();
  Thumbnail("CLASSES");
  Tables();
  Thumbnail("TABLES");
  Blocks();
  Thumbnail("BLOCKS");
  EntitiesSection();
  Thumbnail("ENTITIES");
  Objects();
  Thumbnail("OBJECTS");
  AcdsData();
  Thumbnail("ACDSDATA", true);
  NoteOwnersNamedOtherwise();
  FileEnd();
  Flush(true);
  if (m_seedAsRead) return m_ok;
  // The handle seed follows every handle given out: known only now, written
  // into its place in the header (16 digits, kept for it).
  // Past the last handle a file keeps it is the first free one from 1 up,
  // as the drawing opened from the file takes it.
  uint64_t next = std::max(m_next, m_lastHandle + 1);
  if (next > dxf::kLastKeptHandle) {
    if (m_held.empty()) {
      Held([&](const ZcDbObject* object) { m_held.push_back(object->objectHandle().value()); }, nullptr);
      std::sort(m_held.begin(), m_held.end());
    }
    m_next = dxf::kLastKeptHandle + 1;
    next = NewHandle();
  }
  char seed[17];
  std::snprintf(seed, sizeof seed, "%016llX", static_cast<unsigned long long>(next));
  return m_ok && m_output.Rewrite(m_seedAt, std::string_view(seed, 16));
}

bool Writer::HoldsHead(bool last) {
  if (m_scanned == 0 && m_out.compare(0, 3, "\xEF\xBB\xBF") == 0) m_scanned = 3;
  const bool wrote = std::any_of(m_out.begin() + static_cast<std::ptrdiff_t>(m_scanned), m_out.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (!wrote) {
    m_scanned = m_out.size();
    if (!last) return true;
  }
  m_headHeld = false;
  // Of a file of guessed bytes, a save that wrote none of them (the run
  // erased or changed every one) has nothing to guess about: it names the
  // code page as a save of it would, its texts the same. Of a file that
  // held none, a save that writes such a byte (a text the run gave) names
  // the code page it is in, so that other programs read it as the host.
  if (wrote != m_nameOnceWritten) return false;
  std::string text;
  char line[24];
  for (const auto& [code, value] : {std::pair<int, const char*>{9, "$DWGCODEPAGE"}, {3, dxf::kHostCodePage}}) {
    text.append(line, CodeLine(line, code) - line);
    text += value;
    text.append(line, LineEnd(line) - line);
  }
  m_out.replace(m_codePageAt, m_codePageLength, text);
  if (m_seedAt > m_codePageAt) m_seedAt = m_seedAt + text.size() - m_codePageLength;
  m_codePage = dxf::kHostCodePage;
  return false;
}

// Every object the file holds, with what it owns; `entity` sees each entity
// of a block.
void Writer::Held(const std::function<void(const ZcDbObject*)>& holds,
                  const std::function<void(const ZcDbEntity*)>& entity) {
  for (ZcDbObjectId tableId : {m_db->blockTableId(), m_db->layerTableId(), m_db->linetypeTableId(),
                               m_db->textStyleTableId(), m_db->regAppTableId()}) {
    auto* table = ObjectAs<ZcDbSymbolTable>(tableId);
    holds(table);
    for (ZcDbSymbolTableRecord* r : table->records())
      if (Holds(r)) holds(r);
  }
  std::function<void(const ZcDbDictionary*)> dictionaries = [&](const ZcDbDictionary* dictionary) {
    holds(dictionary);
    DbInternals::ForEachEntry(dictionary, [&](const std::string&, const ZcDbObject* entry) {
      auto* child = ZcDbDictionary::cast(entry);
      if (child != nullptr && !child->isErased()) dictionaries(child);
    });
  };
  dictionaries(ObjectAs<ZcDbDictionary>(m_db->namedObjectsDictionaryId()));
  ForEachEntity([&](ZcDbBlockTableRecord*, ZcDbEntity* e) {
    if (auto* ref = ZcDbBlockReference::cast(e); ref != nullptr && BlockGone(ref)) return;
    holds(e);
    std::unique_ptr<ZcDbObjectIterator> owned;
    if (auto* pline = ZcDb2dPolyline::cast(e)) owned.reset(pline->vertexIterator());
    else if (auto* ref = ZcDbBlockReference::cast(e)) owned.reset(ref->attributeIterator());
    else if (auto* kept = ZcDbKeptEntity::cast(e)) owned.reset(kept->followerIterator());
    if (owned)
      for (owned->start(); !owned->done(); owned->step()) holds(owned->entity());
    if (entity) entity(e);
  });
}

uint64_t Writer::NewHandle() {
  while (m_next <= m_top && std::binary_search(m_kept.begin(), m_kept.end(), m_next)) ++m_next;
  if (m_next <= m_top) return m_next++;
  if (m_held.empty()) {
    Held([&](const ZcDbObject* object) { m_held.push_back(object->objectHandle().value()); }, nullptr);
    std::sort(m_held.begin(), m_held.end());
  }
  while (std::binary_search(m_held.begin(), m_held.end(), m_low) ||
         std::binary_search(m_kept.begin(), m_kept.end(), m_low))
    ++m_low;
  return m_low++;
}

void Writer::SeedAsRead() {
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  auto variable = std::find_if(kept.header.begin(), kept.header.end(),
                               [](const KeptVariable& v) { return v.name == "$HANDSEED"; });
  if (variable == kept.header.end() || variable->text.empty() || variable->groups.size() != 1 ||
      variable->groups[0].first != 5)
    return;
  uint64_t seed = 0;
  if (!dxf::ReadHandle(Trim(variable->groups[0].second), seed) || seed == 0 || seed - 1 > dxf::kLastKeptHandle) return;
  if (std::max(m_next, m_kept.empty() ? uint64_t{0} : m_kept.back() + 1) > seed) return;
  size_t needed = m_sequences;
  for (ZcDbSymbolTableRecord* r : BlockTableOf(m_db)->records()) {
    if (!Holds(r)) continue;
    auto handles = m_blockHandles.find(r);
    needed += handles == m_blockHandles.end() ? 2 : (handles->second.first == 0) + (handles->second.second == 0);
  }
  for (const char* table : {"VPORT", "VIEW", "UCS", "DIMSTYLE"}) {
    KeptTableParts parts = KeptTableOf(table);
    needed += (parts.head == nullptr) + parts.withOwn;
  }
  // (The handles below it that the save does not write, at the least.)
  const uint64_t taken = m_heldCount + m_kept.size() + (m_next - m_firstNew);
  if (taken > seed - 1 || seed - 1 - taken < needed) return;
  m_seedAsRead = true;
  m_top = seed - 1;
}

void Writer::Thumbnail(std::string_view after, bool last) {
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  if (m_thumbnailDone || kept.thumbnail.empty() || (after != kept.thumbnailAfter && !last)) return;
  m_thumbnailDone = true;
  if (DrawingModified(m_db)) {
    Note("the preview (THUMBNAILIMAGE) was left out: it showed the drawing before the run changed it");
    return;
  }
  m_out += kept.thumbnail;
}

// ---------------------------------------------------------------- the lines around the records

namespace {
const std::string& PieceOf(const std::vector<std::pair<std::string, std::string>>& pieces, std::string_view name) {
  static const std::string none;
  for (const auto& [of, piece] : pieces)
    if (of == name) return piece;
  return none;
}
}  // namespace

void Writer::Framed(std::string_view piece, const std::function<void()>& anew) {
  Begin(0, "");
  if (piece.empty() || m_textsAsRead ||
      std::none_of(piece.begin(), piece.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    if (piece.empty()) return anew();
    m_out.append(piece.data(), piece.size());
    return;
  }
  anew();
  // (Its comments' texts, encoded for the save.)
  for (size_t at = 0; at < piece.size();) {
    size_t codeEnd = piece.find('\n', at);
    if (codeEnd == std::string_view::npos) break;
    size_t valueEnd = piece.find('\n', codeEnd + 1);
    std::string_view value = piece.substr(codeEnd + 1, (valueEnd == std::string_view::npos ? piece.size() : valueEnd) -
                                                           codeEnd - 1);
    if (!value.empty() && value.back() == '\r') value.remove_suffix(1);
    if (Trim(piece.substr(at, codeEnd - at)) == "999") Str(999, dxf::DecodeText(value, m_fileEncoding));
    if (valueEnd == std::string_view::npos) break;
    at = valueEnd + 1;
  }
}

void Writer::FileHead() {
  const DrawingKept& kept = DbInternals::KeptOf(m_db);
  // (The comments the file began with, the program that wrote it, which
  // readers may go by for what they correct in its drawings; a byte order
  // mark where the save's texts are UTF-8, as it says.)
  if (kept.framing.bom && (m_textsAsRead || m_encoding.utf8)) m_out += "\xEF\xBB\xBF";
  Framed(kept.framing.head, [&] {
    for (const std::string& comment : kept.comments) Str(999, comment);
  });
}

void Writer::SectionStart(const char* name) {
  Framed(PieceOf(DbInternals::KeptOf(m_db).framing.sectionHeads, name), [&] {
    Raw(0, "SECTION");
    Raw(2, name);
  });
}

void Writer::SectionEnd(const char* name) {
  Framed(PieceOf(DbInternals::KeptOf(m_db).framing.sectionEnds, name), [&] { Raw(0, "ENDSEC"); });
}

void Writer::TableEnd(const char* name) {
  Framed(PieceOf(DbInternals::KeptOf(m_db).framing.tableEnds, name), [&] { Raw(0, "ENDTAB"); });
}

void Writer::FileEnd() {
  // (What followed the end mark is no text of the drawing: its bytes as read.)
  const std::string& piece = DbInternals::KeptOf(m_db).framing.end;
  Begin(0, "EOF");
  if (piece.empty()) return Raw(0, "EOF");
  m_out += piece;
}

// ---------------------------------------------------------------- what records keep

namespace {
// What finds a kept group: what it is to the writer (0 one that meets the
// writer's own, 2 one before the model's), its place and its code.
uint32_t KeptKey(uint32_t kind, uint8_t place, int code) {
  return kind << 24 | uint32_t{place} << 16 | static_cast<uint16_t>(static_cast<int16_t>(code));
}
}  // namespace

void Writer::StartKept(const KeptGroups* groups, const ZcDbObject* object) {
  if (!m_keptAt.empty()) EndKept();
  if (groups == nullptr) return;
  m_ownCodes.assign(kOwnCodes, false);
  m_place = KeptGroups::kHead;
  m_keptMarked = false;
  m_keptChanged = object != nullptr && object->isModified();
  m_keptIndex.clear();
  m_embeddedAt = groups->size();
  bool extended = false, names = false;  // (whether its groups may name records, below)
  for (const KeptGroups::Group& g : *groups) {
    m_keptAt.push_back({g, false, kWritten, 0});
    m_keptMarked = m_keptMarked || g.use == KeptGroups::kMarker;
    extended = extended || g.code >= 1000;
    names = names || dxf::MayNameRecord(g.code, g.use == KeptGroups::kModelled);
  }
  // The groups of another application's data (between groups 102, as the
  // reader tells them) are its own: none meets a group of the writer's.
  for (uint32_t at = 0; at < m_keptAt.size(); ++at) {
    const KeptGroups::Group& g = m_keptAt[at].group;
    // (So is an embedded object, from its 101 to the record's end: kept
    // whole, after what the writer writes in its place.)
    if (g.code == 101 && g.use == KeptGroups::kAsRead) {
      m_embeddedAt = at;
      break;
    }
    if (dxf::OpensData(g)) {
      uint32_t end = at + 1;
      while (end < m_keptAt.size() && m_keptAt[end].group.use != KeptGroups::kMarker &&
             !dxf::ClosesData(m_keptAt[end].group))
        ++end;
      if (end < m_keptAt.size() && dxf::ClosesData(m_keptAt[end].group)) {
        at = end;
        continue;
      }
    }
    switch (g.use) {
      case KeptGroups::kAsRead:
      case KeptGroups::kRestates: m_keptIndex.emplace_back(KeptKey(0, g.place, g.code), at); break;
      case KeptGroups::kRepeatBefore: m_keptIndex.emplace_back(KeptKey(2, 0, g.code), at); break;
      default: break;
    }
  }
  std::sort(m_keptIndex.begin(), m_keptIndex.end());
  m_keptNext.assign(m_keptIndex.size(), 0);
  std::string_view kind = groups->kind();
  if (auto* entity = ZcDbKeptEntity::cast(object)) kind = entity->dxfName();
  else if (auto* proxy = ZcDbProxyEntity::cast(object)) kind = proxy->originalDxfName();
  m_keptWhole = !kind.empty();
  KeptReferences(kind);
  // (What names no record passes by: most records kept whole, xrecords.)
  if (!names) return;
  // (An object kept whole names records by name only in the kinds that do.)
  if (!extended && object != nullptr && object->isA() == ZcDbKeptObject::desc() && !dxf::NameTables::NamesInRecords(m_what))
    return;
  auto* entity = ZcDbEntity::cast(object);
  const bool entityOrEnd = entity != nullptr || m_what == "BLOCK" || m_what == "ENDBLK" || m_what == "SEQEND";
  if (!entityOrEnd && !extended && !dxf::NameTables::NamesInRecords(m_what)) return;
  const bool own = entity != nullptr && (!entity->isA()->isBuiltIn() || ZcDbProxyEntity::cast(entity) != nullptr ||
                                         (ZcDbKeptEntity::cast(entity) != nullptr && !dxf::IsStandardKind(kind)));
  NameKept(m_what, entityOrEnd, !own);
}

void Writer::NameKept(std::string_view kind, bool entity, bool commonAnywhere) {
  dxf::NameTables tables(kind, entity, commonAnywhere);
  for (KeptAt& k : m_keptAt) {
    const KeptGroups::Group& g = k.group;
    const bool handle = g.code == 5 && g.use == KeptGroups::kModelled;
    k.table = (g.use == KeptGroups::kMarker && g.code != 100) || handle ? 0 : tables.Next(g.code, g.value);
  }
}

size_t Writer::NextKept(uint32_t key) {
  auto first = std::lower_bound(m_keptIndex.begin(), m_keptIndex.end(), std::make_pair(key, uint32_t{0}));
  if (first == m_keptIndex.end() || first->first != key) return m_keptAt.size();
  // Those of a key are found in order; the written ones are passed once.
  size_t start = first - m_keptIndex.begin();
  uint32_t& next = m_keptNext[start];
  for (; start + next < m_keptIndex.size() && m_keptIndex[start + next].first == key; ++next)
    if (!m_keptAt[m_keptIndex[start + next].second].done) return m_keptIndex[start + next].second;
  return m_keptAt.size();
}

size_t Writer::FindKept(int code) {
  size_t at = NextKept(KeptKey(0, m_place, code));
  if (at == m_keptAt.size() && !m_keptMarked) at = NextKept(KeptKey(0, KeptGroups::kEnd, code));
  return at;
}

namespace {
// Whether two values of a group say the same: names in any letters, numbers
// and handles by their value.
bool SaysTheSame(int code, std::string_view a, std::string_view b) {
  switch (dxf::KindOf(code)) {
    case dxf::Kind::kString: return SameName(a, b);
    case dxf::Kind::kReal: {
      double x = 0.0, y = 0.0;
      return dxf::ReadReal(a, x) && dxf::ReadReal(b, y) && x == y;
    }
    case dxf::Kind::kInteger: {
      int64_t x = 0, y = 0;
      return dxf::ReadInteger(a, x) && dxf::ReadInteger(b, y) && x == y;
    }
    case dxf::Kind::kHandle: {
      uint64_t x = 0, y = 0;
      return dxf::ReadHandle(a, x) && dxf::ReadHandle(b, y) && x == y;
    }
    default: return a == b;
  }
}
}  // namespace

bool Writer::Own(int code, std::string_view text) {
  if (code == 0 || code == 100) return false;
  if (code >= 0 && code < kOwnCodes) m_ownCodes[code] = true;
  // What stood before the group the model took stands before the writer's;
  // before a point's other coordinates, before the point: between them it
  // would be read as one of them.
  auto before = [&](int of) {
    for (size_t i; (i = NextKept(KeptKey(2, 0, of))) != m_keptAt.size();) m_keptAt[i].done = true, WriteKept(i);
  };
  if ((code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210) before(code + 10), before(code + 20);
  before(code);
  size_t at = FindKept(code);
  if (at == m_keptAt.size()) return false;
  KeptAt& k = m_keptAt[at];
  k.done = true;
  if (k.group.use == KeptGroups::kRestates) {
    if (m_keptChanged || k.as != kWritten || !SaysTheSame(code, k.group.value, text)) return false;
    m_writingKept = true;
    GroupAsRead(code, k.group.value, k.table);
    m_writingKept = false;
    m_keptWritten = true;
    return true;
  }
  // (What names a record the run renamed says the same by its name now: a BLOCK's name again, 3.)
  std::string_view asRead = k.group.value;
  std::string now;
  if (k.table != 0 && !(now = NameNow(k.table, asRead)).empty()) asRead = now;
  if (dxf::KindOf(code) == dxf::Kind::kString ? asRead != text : Trim(asRead) != text)
    Note("group " + std::to_string(code) + " of " + m_what +
         " records, kept as read, was dropped: the host writes its own value there");
  return false;
}

void Writer::Default(int code, std::string_view text) {
  if (!Place(code)) Raw(code, text);
}

bool Writer::Place(int code) {
  size_t at = Watching() ? FindKept(code) : m_keptAt.size();
  if (at == m_keptAt.size()) return false;
  m_keptAt[at].done = true;
  WriteKept(at);
  return true;
}

void Writer::Flags(int code, int64_t value) {
  if (Watching()) {
    // The bits the model does not hold join the writer's flags wherever the
    // record held them (the groups before them pass them by): written apart,
    // they would be read as the flags. (Where the writer writes no flags of
    // that code, they are written at the record's end.)
    size_t at = 0;
    while (at < m_keptAt.size() && !(m_keptAt[at].group.use == KeptGroups::kBits && m_keptAt[at].group.code == code &&
                                     !m_keptAt[at].done))
      ++at;
    if (at != m_keptAt.size()) {
      int64_t bits = 0;
      if (dxf::ReadInteger(m_keptAt[at].group.value, bits)) value |= bits;
      m_keptWritten = m_keptWritten || bits != 0;
      m_keptAt[at].done = true;
    }
  }
  Int(code, value);
}

void Writer::Marker(std::string_view subclass) {
  if (Watching()) {
    WriteWaiting();
    size_t at = 0;
    while (at < m_keptAt.size() && !(m_keptAt[at].group.use == KeptGroups::kMarker && !m_keptAt[at].done &&
                                     Trim(m_keptAt[at].group.value) == subclass))
      ++at;
    if (at < m_keptAt.size()) {
      for (size_t i = 0; i < at; ++i)
        if (!m_keptAt[i].done && m_keptAt[i].group.use != KeptGroups::kBits) Pass(i);
      m_keptAt[at].done = true;
      m_place = m_keptAt[at].group.place;
    }
  }
  Raw(100, subclass);
}

void Writer::Owner(uint64_t owner) {
  // Other applications' data before the owner; a second owner or handle
  // after them. (Not an embedded object that stood before the markers: the
  // owner after it would be read as its own.)
  for (bool repeats : {false, true}) {
    for (size_t i = 0; i < std::min(m_embeddedAt, m_keptAt.size()); ++i) {
      const KeptAt& k = m_keptAt[i];
      if (!k.done && k.group.place == KeptGroups::kHead && k.group.use != KeptGroups::kMarker &&
          k.group.use != KeptGroups::kBits && (k.group.use == KeptGroups::kRepeat) == repeats)
        Pass(i, 330);
    }
    if (!repeats) Hex(330, owner);
  }
}

void Writer::HandleInPlace(int code, uint64_t handle, bool owned) {
  for (size_t at = 0; at < m_keptAt.size(); ++at) {
    const KeptGroups::Group& g = m_keptAt[at].group;
    if (g.use != KeptGroups::kModelled || g.code != code) continue;
    m_keptAt[at].done = true;
    // Of an entity, whose owner the writer writes after its handle, not
    // after a subclass marker: a 330 there is the subclass's, and the
    // marker is written where the writer writes its own.
    if (owned && g.place != KeptGroups::kHead && g.place != KeptGroups::kEnd) break;
    for (size_t before = 0; before < at; ++before)
      if (!m_keptAt[before].done) Pass(before);
    break;
  }
  Hex(code, handle);
}

void Writer::EndKept() {
  for (size_t i = 0; i < m_keptAt.size(); ++i)
    if (!m_keptAt[i].done) Pass(i);
  WriteWaiting();
  // What is left repeats a group of the model that the writer left out (it
  // says the default, which reads the same left out): written, it would be
  // read as the model's.
  for (size_t i = 0; i < m_keptAt.size(); ++i)
    if (!m_keptAt[i].done) m_waiting.push_back(i);
  for (size_t i : m_waiting)
    Note("group " + std::to_string(m_keptAt[i].group.code) + " of " + m_what +
         " records, repeated beside the one the host holds, was dropped: the host leaves its own out there, as it "
         "says the default, and the repeated one would be read in its stead");
  m_waiting.clear();
  // Beside a model, markers of subclasses the writer does not write stand
  // for the groups kept with them: a record that wrote none of those a
  // drawing opened from the file keeps nothing of, so it would not save the
  // same again. (A record is in the buffer whole: it is handed on between
  // records.)
  if (!m_keptWritten && !m_markers.empty() && m_markers.front().first >= m_written) {
    for (auto marker = m_markers.rbegin(); marker != m_markers.rend(); ++marker)
      m_out.erase(marker->first - m_written, marker->second);
    Note("subclass markers the host does not write, in records that keep no other group, were left out");
  }
  m_markers.clear();
  m_keptWritten = false;
  m_keptAt.clear();
}

bool Writer::WroteOwn(int code) const { return code >= 0 && code < kOwnCodes && m_ownCodes[code]; }

void Writer::Pass(size_t at, int next) {
  KeptAt& k = m_keptAt[at];
  // (Own writes one before the writer's group.)
  if (k.group.use == KeptGroups::kRepeatBefore && k.group.code != next) return;
  k.done = true;
  if (k.group.use == KeptGroups::kRepeat && !WroteOwn(k.group.code))
    m_waiting.push_back(at);
  else
    WriteKept(at);
}

void Writer::WriteWaiting() {
  size_t waits = 0;
  for (size_t at : m_waiting)
    if (WroteOwn(m_keptAt[at].group.code)) WriteKept(at);
    else m_waiting[waits++] = at;
  m_waiting.resize(waits);
}

void Writer::WriteKept(size_t at) {
  const KeptGroups::Group& g = m_keptAt[at].group;
  // (The place of a handle the writer writes itself, HandleInPlace.)
  if (m_keptAt[at].as == kLeftOut || g.use == KeptGroups::kModelled) return;
  // What says again what the writer wrote of itself elsewhere in the record
  // would say it twice.
  if (g.use == KeptGroups::kRestates && WroteOwn(g.code)) return;
  if (g.use == KeptGroups::kRestates && m_keptChanged) {
    Note("group " + std::to_string(g.code) + " of " + m_what +
         " records changed in this run, kept as read, was dropped: it said again what the host now writes anew");
    return;
  }
  m_writingKept = true;
  const size_t from = m_out.size();
  GroupAsRead(g.code, m_keptAt[at].as == kAsNone ? std::string_view("0") : g.value, m_keptAt[at].table);
  m_writingKept = false;
  if (g.use != KeptGroups::kMarker) m_keptWritten = true;
  else if (!m_keptWhole) m_markers.emplace_back(m_written + from, m_out.size() - from);
}

void Writer::GroupAsRead(int code, std::string_view value, char table, bool asWritten) {
  // (A group of another kind is kept as written: a dimension style's arrow
  // block in its group 5.)
  if (dxf::KindOf(code) != dxf::Kind::kString) {
    if (table == 0) return Raw(code, value);
    asWritten = true;
  }
  // What a group as read names by name is the record it named when the file
  // was read (dxf::NameTables), by its name now.
  if (table != 0)
    if (std::string now = asWritten ? NameNowAsWritten(table, value) : NameNow(table, value); !now.empty())
      return Str(code, now);
  // (Bytes that were no character of the file's code page stay so.)
  if (asWritten) return Raw(code, value);
  Str(code, value);
}

bool Writer::HandleAndOwnerFirst(uint64_t handle, uint64_t owner, bool owned) {
  if (owned) return false;
  for (const KeptAt& k : m_keptAt) {
    const KeptGroups::Group& g = k.group;
    if (g.code != 5 || g.use != KeptGroups::kModelled || k.as == kLeftOut) continue;
    if (g.place == KeptGroups::kHead || g.place == KeptGroups::kEnd) return false;
    Hex(5, handle);
    Hex(330, owner);
    return true;
  }
  return false;
}

Writer::AsReadStart Writer::BeginAsRead(const KeptGroups& whole, uint8_t flags, uint64_t handle, uint64_t owner) {
  const std::string_view kind = whole.kind();
  Raw(0, kind);
  m_keptAt.clear();
  // Whether it held its owner (done: it is written as the drawing holds it).
  AsReadStart record{handle, owner, false, false};
  for (const KeptGroups::Group& g : whole) {
    bool isOwner = !record.owned && g.code == 330 && g.use == KeptGroups::kModelled &&
                   (g.place == KeptGroups::kHead || g.place == KeptGroups::kEnd);
    m_keptAt.push_back({g, isOwner, kWritten, 0});
    record.owned = record.owned || isOwner;
  }
  KeptReferences(kind);
  NameKept(kind, (flags & RecordText::kEntity) != 0, (flags & RecordText::kOwnCommon) == 0);
  m_writingKept = true;
  record.first = HandleAndOwnerFirst(handle, owner, record.owned);
  record.owned = record.owned || record.first;
  return record;
}

bool Writer::HandleOrOwnerAsRead(size_t at, AsReadStart& record) {
  const KeptAt& k = m_keptAt[at];
  if (k.group.use != KeptGroups::kModelled) return false;
  if (k.group.code == 5) {
    if (record.first) return true;
    Hex(5, record.handle);
    if (!record.owned) Hex(330, record.owner), record.owned = true;
    return true;
  }
  if (!k.done) return false;
  Hex(330, record.owner);
  return true;
}

void Writer::EndAsRead() {
  m_writingKept = false;
  m_keptAt.clear();
}

namespace {
// A handle as the writer writes one.
std::string HandleText(uint64_t value) {
  char digits[17];
  char* last = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  for (char* p = digits; p < last; ++p)
    if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
  return std::string(digits, last);
}
}  // namespace

bool Writer::TextAsRead(const RecordText& text, uint64_t handle, uint64_t owner, int64_t count, bool xdataToo) {
  if ((text.flags() & RecordText::kGroupsOnly) != 0) return false;
  // (Its texts in the file's code page are its texts in the save's only where the two are one.)
  if ((text.flags() & RecordText::kHighBytes) != 0 && !m_textsAsRead) return false;
  const std::string_view bytes = text.text();
  const size_t end = xdataToo || (text.flags() & RecordText::kWithXData) != 0 ? bytes.size() : text.xdataAt();
  m_patches.clear();
  bool owned = false;
  // (One that begins with its handle and owner has neither marked.)
  if (const uint32_t at = text.HandleAt(); at != 0) {
    uint64_t read = 0;
    if (!dxf::ReadHandle(dxf::ValueAt(text, RecordText::Mark{at, 5, true, 0}), read) || read != handle)
      m_patches.emplace_back(at, HandleText(handle));
    const uint32_t ownerAt = text.OwnerAt();
    const bool readable = dxf::ReadHandle(dxf::ValueAt(text, RecordText::Mark{ownerAt, 330, true, 0}), read);
    if (!readable || read != owner) OwnerNamedOtherwise(ownerAt, readable ? read : 0, owner, handle);
    owned = true;
  }
  for (size_t i = 0; i < text.marks(); ++i) {
    const RecordText::Mark m = text.mark(i);
    if (m.at >= end) break;
    const std::string_view value = dxf::ValueAt(text, m);
    uint64_t named = 0;
    if ((m.code == 5 || m.code == 105) && m.modelled) {
      if (!dxf::ReadHandle(Trim(value), named) || named != handle) m_patches.emplace_back(m.at, HandleText(handle));
    } else if (m.code == 330 && m.modelled && !owned) {
      owned = true;
      const bool readable = dxf::ReadHandle(Trim(value), named);
      if (!readable || named != owner) OwnerNamedOtherwise(m.at, readable ? named : 0, owner, handle);
    } else if (dxf::NamesByHandle(m.code)) {
      // (One naming what the save does not hold is left out or written as
      // none, noted, group by group.)
      if (!NamesHeld(Trim(value))) return false;
    } else if (m.table != 0) {
      if (std::string now = NameNowAsWritten(m.table, value); !now.empty()) {
        std::string encoded;
        AppendEncodedText(encoded, now, EncodingOf(now));
        m_patches.emplace_back(m.at, std::move(encoded));
      }
    } else if (m.code == 70 && m.modelled && count >= 0) {
      int64_t read = 0;
      if (!dxf::ReadInteger(value, read) || read != count) m_patches.emplace_back(m.at, std::to_string(count));
      count = -1;
    }
  }
  Begin(0, text.kind());
  m_handle = handle;
  if (handle > m_lastHandle) m_lastHandle = handle;
  size_t from = 0;
  for (const auto& [at, value] : m_patches) {
    m_out.append(bytes.substr(from, at - from));
    m_out += value;
    // (To the end of its value's line: a CR within the value is the value's.)
    from = at + dxf::ValueAt(text, RecordText::Mark{static_cast<uint32_t>(at), 0, false, 0}).size();
  }
  m_out.append(bytes.substr(from, end - from));
  return true;
}

bool Writer::RecordAsRead(const RecordText& text, uint64_t handle, uint64_t owner, int64_t count, bool xdataToo) {
  if (TextAsRead(text, handle, owner, count, xdataToo)) return xdataToo || (text.flags() & RecordText::kWithXData) != 0;
  GroupsAsRead(dxf::GroupsOf(text, m_fileEncoding, m_textsAsRead), text.flags(), handle, owner, count);
  return (text.flags() & RecordText::kWithXData) != 0;
}

void Writer::GroupsAsRead(const KeptGroups& whole, uint8_t flags, uint64_t handle, uint64_t owner, int64_t count) {
  AsReadStart record = BeginAsRead(whole, flags, handle, owner);
  for (size_t i = 0; i < m_keptAt.size(); ++i) {
    const KeptAt& k = m_keptAt[i];
    const KeptGroups::Group& g = k.group;
    if (k.as == kLeftOut || HandleOrOwnerAsRead(i, record)) continue;
    if (g.use == KeptGroups::kModelled && g.code == 70 && count >= 0) {
      Int(70, count);
      count = -1;
      continue;
    }
    GroupAsRead(g.code, k.as == kAsNone ? std::string_view("0") : g.value, k.table, m_textsAsRead);
  }
  EndAsRead();
}

void Writer::OwnerNamedOtherwise(uint32_t at, uint64_t read, uint64_t owner, uint64_t handle) {
  // A record is written with the record that holds it as its owner: a
  // vertex its polyline, an entity its block (some writers name the block
  // for a vertex). Where the file named another record the drawing holds,
  // that is a change of the file's (an owner numbered anew is noted so).
  ZcDbObjectId named;
  if (read != 0 && m_db->getZcDbObjectId(named, false, ZcDbHandle(read)) == Zcad::eOk) m_ownersNamedOtherwise.insert(handle);
  m_patches.emplace_back(at, HandleText(owner));
}

// One note for all of them, in a CAD user's words: how many entities, and
// that only the owner the file named changed (ezdxf writes every vertex of
// a polyline so).
void Writer::NoteOwnersNamedOtherwise() {
  size_t entities = 0, others = 0;
  for (uint64_t handle : m_ownersNamedOtherwise) {
    ZcDbObjectId id;
    const bool entity = m_db->getZcDbObjectId(id, false, ZcDbHandle(handle)) == Zcad::eOk &&
                        ObjectAs<ZcDbEntity>(id) != nullptr;
    ++(entity ? entities : others);
  }
  auto count = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  if (entities != 0)
    Note(count(entities, "entity was", "entities were") +
         " saved with the polyline, insert or block that holds " + (entities == 1 ? "it" : "them") +
         " as owner, where the file named another record (as ezdxf does for a polyline's vertices); "
         "nothing else of the drawing changed by it");
  if (others != 0)
    Note(count(others, "object was", "objects were") + " saved with the dictionary or record that holds " +
         (others == 1 ? "it" : "them") + " as owner, where the file named another; nothing else of the drawing "
         "changed by it");
}

void Writer::Note(const std::string& what) {
  if (m_notes != nullptr && m_noted.insert(what).second) m_notes->push_back(what);
}

// ---------------------------------------------------------------- extended data

// A string of extended data: what the reader took of a NUL, the escape
// \U+0000, is written as it stands, so that it reads back as the NUL; the
// rest as every text is written (a text that held bytes that are no
// character with those bytes).
void Writer::XDataString(std::string_view text) {
  if (text.find(dxf::kNulEscape) == std::string_view::npos) return Str(1000, text);
  // (Encoded as the whole text, which its file held with its NULs.)
  std::string whole(text);
  for (size_t at = 0; (at = whole.find(dxf::kNulEscape, at)) != std::string::npos; ++at)
    whole.replace(at, std::strlen(dxf::kNulEscape), 1, '\0');
  const dxf::Encoding encoding = EncodingOf(whole);
  std::string encoded;
  for (size_t at = 0;;) {
    const size_t nul = text.find(dxf::kNulEscape, at);
    AppendEncodedText(encoded, text.substr(at, nul == std::string_view::npos ? nul : nul - at), encoding);
    if (nul == std::string_view::npos) break;
    encoded += dxf::kNulEscape;
    at = nul + std::strlen(dxf::kNulEscape);
  }
  Raw(1000, encoded);
}

void Writer::XData(const ZcDbObject* object, const DimensionValues* dimension, uint32_t overridden) {
  EndKept();
  resbuf* xdata = object->xData();
  // A dimension's own values open its style override (1000 DSTYLE, 1002 {)
  // in the application "ACAD": the one the extended data holds, or one
  // written at the end of that application's data, or with the
  // application.
  bool override = dimension != nullptr && overridden != 0, acad = false, dstyle = false;
  auto pairs = [&] {
    for (const dxf::DimensionVariable& v : dxf::kDimensionVariables) {
      if ((overridden & dxf::BitOf(&v)) == 0) continue;
      Int(1070, v.code);
      if (v.kind == dxf::DimensionVariable::kReal) Real(1040, dimension->*(v.real));
      else if (v.kind == dxf::DimensionVariable::kInteger) Int(1070, dimension->*(v.integer));
      else XDataString(dimension->dimpost);
    }
    override = false;
  };
  auto whole = [&] {
    Raw(1000, "DSTYLE");
    Raw(1002, "{");
    pairs();
    Raw(1002, "}");
  };
  for (const resbuf* rb = xdata; rb != nullptr; rb = rb->rbnext) {
    bool opens = dstyle && rb->restype == 1002 && std::string_view(rb->resval.rstring ? rb->resval.rstring : "") == "{";
    if (rb->restype == 1001) {
      if (override && acad) whole();
      acad = CString(rb->resval.rstring).CompareNoCase("ACAD") == 0;
    }
    dstyle = acad && rb->restype == 1000 && CString(rb->resval.rstring).CompareNoCase("DSTYLE") == 0;
    switch (zcutResbufKind(rb->restype)) {
      case ZcRbKind::kString:
        if (rb->restype == 1000) {
          XDataString(rb->resval.rstring ? rb->resval.rstring : "");
        } else {
          Str(rb->restype, rb->resval.rstring ? rb->resval.rstring : "");
        }
        break;
      case ZcRbKind::kHandle:
        if (NamesHeld(rb->resval.rstring ? rb->resval.rstring : "")) {
          Str(rb->restype, rb->resval.rstring ? rb->resval.rstring : "");
        } else {
          Note(dxf::kXDataHandlesNamingNothing);
          Raw(rb->restype, "0");
        }
        break;
      case ZcRbKind::kReal: Real(rb->restype, rb->resval.rreal); break;
      case ZcRbKind::kPoint:
        Point(rb->restype, ZcGePoint3d(rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]));
        break;
      case ZcRbKind::kShort: Int(rb->restype, rb->resval.rint); break;
      case ZcRbKind::kLong: Int(rb->restype, rb->resval.rlong); break;
      case ZcRbKind::kBinary:
        Binary(rb->restype, std::string_view(rb->resval.rbinary.buf ? rb->resval.rbinary.buf : "",
                                             rb->resval.rbinary.clen > 0 ? rb->resval.rbinary.clen : 0));
        break;
      default: break;
    }
    if (override && opens) pairs();
  }
  zcutRelRb(xdata);
  if (override) {
    if (!acad) Raw(1001, "ACAD");
    whole();
  }
}

}  // namespace dxfwrite

namespace {

using dxfwrite::SaveError;
using dxfwrite::Writer;

Zcad::ErrorStatus WriteDrawing(ZcDbDatabase* database, TextOutput& output, std::string* error,
                               std::vector<std::string>* notes) {
  if (database == nullptr) return Zcad::eNullObjectPointer;
  std::string failure;
  bool written = false;
  try {
    if (dxf::GuardedCall(failure, [&] { written = Writer(database, output, notes).Write(); })) {
      if (written) return Zcad::eOk;
      // The output refused a write: its own reason is the caller's to tell.
      failure.clear();
    }
  } catch (const SaveError& e) {
    failure = e.message;
  }
  if (error != nullptr) *error = failure;
  return Zcad::eFilerError;
}

}  // namespace

Zcad::ErrorStatus WriteDxf(ZcDbDatabase* database, std::string& text, std::string* error,
                           std::vector<std::string>* notes) {
  std::string written;
  StringOutput output(written);
  Zcad::ErrorStatus es = WriteDrawing(database, output, error, notes);
  if (es != Zcad::eOk && error != nullptr && error->empty()) *error = "the text could not be written";
  if (es == Zcad::eOk) text = std::move(written);
  return es;
}

Zcad::ErrorStatus WriteDxfFile(ZcDbDatabase* database, const char* path, std::string* error,
                               std::vector<std::string>* notes) {
  if (path == nullptr || *path == '\0') return Zcad::eInvalidInput;
  if (database == nullptr) return Zcad::eNullObjectPointer;
  // Written as the drawing is walked; the file is replaced only once all of it is written.
  Zcad::ErrorStatus es = Zcad::eOk;
  std::string failure;
  Zcad::ErrorStatus saved = SaveFileStreamed(
      path,
      [&](std::FILE* out) {
        FileOutput output(out);
        es = WriteDrawing(database, output, &failure, notes);
        // A write the system refused (a full disk) leaves its reason in
        // errno, which the safe save words into its own message.
        return output.Finish() && es == Zcad::eOk;
      },
      error);
  // A write the output refused has the safe save's words, which hold the
  // system's reason; what the writer itself refused has its own.
  if (es != Zcad::eOk && !failure.empty()) {
    if (error != nullptr) *error = failure;
    return es;
  }
  return saved != Zcad::eOk ? saved : es;
}

}  // namespace host
}  // namespace kvx