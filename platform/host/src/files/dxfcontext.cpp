// What every part of the reader shares: the records of the file's groups,
// the sections' bookkeeping, what is kept of the record being read.
#include "files/dxfreader.h"

namespace kvx {
namespace host {

ZcDbObjectId KeptDimensionPicture(const ZcDbEntity* dimension) {
  const KeptGroups* kept = DbInternals::KeptGroupsOf(dimension);
  if (kept == nullptr) return ZcDbObjectId();
  std::string_view name = dxf::DimensionPictureName(*kept, true).value;
  if (!dxfread::IsDimensionPicture(name)) return ZcDbObjectId();
  ZcDbObjectId id = RecordId(BlockTableOf(DatabaseOf(dimension)), std::string(name).c_str());
  return id.isNull() || DbInternals::ObjectOf(id)->isErased() ? ZcDbObjectId() : id;
}

namespace dxfread {

// ---------------------------------------------------------------- records

void ReadContext::ReadRecordStart(Record& r) {
  Group g;
  if (!lexer.Next(g)) Fail(lexer.Line(), "the file ends inside a section");
  if (g.code != 0) Fail(g.line, "group code 0 expected, found " + std::to_string(g.code));
  r.type = Trim(g.value);
  r.line = g.line;
  r.from = lexer.LastStart();
  r.otherFormAt = lexer.OtherFormBeforeLast();
  r.otherForm = 0;
  if (r.type == "ENDSEC") sectionEnd = r.from;
  r.text = std::string_view();
  r.notesBefore = notesRaised;
  r.underflowsBefore = lexer.Underflows();
  r.groups.clear();
  r.bits.clear();
}

void ReadContext::ReadRecordBody(Record& r) {
  Group g;
  size_t otherForm = SIZE_MAX;
  while (lexer.Next(g)) {
    if (g.code == 0) {
      lexer.PushBack();
      otherForm = lexer.OtherFormBeforeLast();
      break;
    }
    r.groups.push_back(g);
  }
  r.otherForm = (otherForm == SIZE_MAX ? lexer.LinesInOtherForm() : otherForm) - r.otherFormAt;
  r.text = lexer.Slice(r.from, lexer.KeepFrom());
  dxf::MarkData(r.groups);
}

void ReadContext::SkipRecordBody(Record* unread) {
  Group g;
  size_t otherForm = SIZE_MAX;
  while (lexer.NextUnread(g)) {
    if (g.code == 0) {
      lexer.PushBack();
      otherForm = lexer.OtherFormBeforeLast();
      break;
    }
    if (unread == nullptr) continue;
    // Its values are not read, but a save writes its groups again: each
    // must be one a file may hold.
    if (dxf::KindOf(g.code) == dxf::Kind::kInvalid)
      Fail(g.line, "group code " + std::to_string(g.code) + " is no DXF group code");
    unread->groups.push_back(g);
  }
  if (unread != nullptr) {
    unread->otherForm = (otherForm == SIZE_MAX ? lexer.LinesInOtherForm() : otherForm) - unread->otherFormAt;
    unread->text = lexer.Slice(unread->from, lexer.KeepFrom());
    dxf::MarkData(unread->groups);
  }
}

void ReadContext::OutOfPlace(Rank before) const {
  const SectionRead& now = sections.back();
  Fail(now.line, std::string("the section ") + kSectionNames[now.rank] + " is out of place: it must come before " +
                     kSectionNames[before]);
}

void ReadContext::AddedRecord(ZcDbObjectId id, bool made) {
  if (!inSection) return;
  InPlace([](const SectionRead& s) { return s.records; });  // the tables' order of records
  sections.back().records = true;
  if (made) madeIn.emplace(id.handle().value(), sections.back().rank);
}

void ReadContext::FoundRecord(ZcDbObjectId id) const {
  if (!afterLater) return;
  auto made = madeIn.find(id.handle().value());
  if (made != madeIn.end() && made->second > sections.back().rank) OutOfPlace(made->second);
}

void ReadContext::OwnHandle(bool taken) {
  if (!inSection) return;
  // Of two objects of one handle the first keeps it; the drawing's own
  // handles are given in the order of reading.
  InPlace([&](const SectionRead& s) { return taken || s.ownHandles; });
  sections.back().ownHandles = true;
}

void ReadContext::Watch(std::string_view raw) const {
  if (std::none_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return;
  if (inSection && !WasRead(kHeader) && sections.back().rank != kHeader)
    highBytesBeforeHeader = std::min(highBytesBeforeHeader, sections.size() - 1);
  highBytes = true;
  watching = false;
}

void ReadContext::TextAsSpelt(std::string_view raw, const std::string& text) const {
  if (std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
    textsOfBytes.insert(dxf::TextAsSpeltKey(text));
  else if (text != raw)  // (escapes that read as their characters)
    textsOfEscapes.insert(dxf::TextAsSpeltKey(text));
}

void ReadContext::InvalidBytes(size_t line) const {
  // (Once: the first tells where to look. The text read so is the model's:
  // not mended, for nothing else could be read there.)
  if (invalidNoted) return;
  invalidNoted = true;
  std::string of = encoding.utf8 ? "UTF-8" : encoding.page != nullptr ? "code page " + std::string(encoding.page->name())
                                                                     : "ASCII";
  std::string where = line != 0 ? " (the first on line " + std::to_string(line) + ")" : std::string();
  report.notes.push_back("texts held bytes that are no character of " + of + where +
                         ": each is kept as the byte it is (a character of its own, U+F00 and the byte's two digits), "
                         "and a save writes it again");
}

bool ReadContext::Guessed(std::string_view name) const {
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) continue;
    if (guessedPage) return true;
    // (U+F0080 to U+F00FF: F3 B0 82 80 to F3 B0 83 BF.)
    if (c == 0xF3 && name.substr(i + 1, 2) == "\xB0\x82") return true;
    if (c == 0xF3 && name.substr(i + 1, 2) == "\xB0\x83") return true;
  }
  return false;
}

std::string ReadContext::NameForMessage(std::string_view name) const {
  if (!guessedPage || !Guessed(name)) return dxf::Quoted(name);
  dxf::Encoding bytes = encoding;
  bytes.bytes = dxf::Encoding::kBytes;
  std::string raw;
  dxf::AppendEncodedText(raw, name, bytes);
  return dxf::Quoted(raw, true);
}

KeptGroups ReadContext::Kept(const Record& r, std::string_view kind, bool whole, int handleCode) const {
  size_t end = 0, unread = 0;
  bool marked = false;
  for (; end < r.groups.size() && (whole || !r.groups[end].Extended()); ++end) {
    const Group& g = r.groups[end];
    marked = marked || (g.code == 100 && g.use != Group::kData);
    if (g.code != 100 && g.use != Group::kHeld) ++unread;
  }
  if (unread == 0 && kind.empty()) return KeptGroups();  // what most records come to
  // The codes the model read, each with the place of its last group read:
  // one more group of such a code is a repeat, before or after it.
  std::vector<std::pair<int, size_t>> held;
  for (size_t i = 0; i < end; ++i)
    if (r.groups[i].use == Group::kHeld || r.groups[i].use == Group::kHeldBits) held.emplace_back(r.groups[i].code, i);
  std::sort(held.begin(), held.end());
  size_t bytes = kind.size();
  for (size_t i = 0; i < end; ++i) bytes += r.groups[i].value.size() + 6;
  KeptGroups::Builder& kept = builder;
  kept.Reset(kind, bytes);
  uint8_t place = marked ? KeptGroups::kHead : KeptGroups::kEnd, markers = 0;
  bool any = false;
  for (size_t i = 0; i < end; ++i) {
    const Group& g = r.groups[i];
    // (A marker in an embedded object is the object's: no place of the record's.)
    if (g.code == 100 && g.use != Group::kData) {
      if (markers < KeptGroups::kEnd - 1) ++markers;
      place = markers;
      kept.Add(100, Text(g), KeptGroups::kMarker, place);
      continue;
    }
    if (g.use == Group::kHeld) {
      if (handleCode != 0 && g.code == handleCode && i > 0) {
        kept.Add(g.code, std::string_view(), KeptGroups::kModelled, place);
        handleCode = 0;
      }
      continue;
    }
    if (g.use == Group::kHeldBits) {
      for (const auto& [group, bits] : r.bits)
        if (group == &g && bits != 0) {
          kept.Add(g.code, std::to_string(bits), KeptGroups::kBits, place);
          any = true;
        }
      continue;
    }
    // (What another application's data holds repeats nothing of the model's.)
    KeptGroups::Use use = KeptGroups::kAsRead;
    auto last = std::upper_bound(held.begin(), held.end(), std::make_pair(g.code, SIZE_MAX));
    if (g.use == Group::kRestated)
      use = KeptGroups::kRestates;
    else if (g.use != Group::kData && last != held.begin() && (last - 1)->first == g.code)
      use = i < (last - 1)->second ? KeptGroups::kRepeatBefore : KeptGroups::kRepeat;
    if (dxf::KindOf(g.code) == dxf::Kind::kString)
      kept.Add(g.code, Text(g), use, place);
    else
      kept.Add(g.code, dxf::AsWritten(g), use, place);
    any = true;
  }
  if (!any && kind.empty()) return KeptGroups();
  return kept.Take();
}

void ReadContext::KeepGroups(const Record& r, ZcDbObject* object) { KeepGroups(Kept(r), object); }

void ReadContext::KeepGroups(KeptGroups kept, ZcDbObject* object) {
  if (kept.empty()) return;
  if (std::any_of(kept.begin(), kept.end(), [](const KeptGroups::Group& g) {
        return g.use != KeptGroups::kMarker && dxf::KindOf(g.code) == dxf::Kind::kHandle;
      }))
    groupHandles.push_back(object->objectId());
  DbInternals::SetKeptGroups(object, std::move(kept));
}

RecordText ReadContext::RecordAsRead(const Record& r, bool withXData, bool* names, bool entity, bool commonAnywhere,
                                     int keptWhole) {
  if (notesRaised != r.notesBefore || lexer.Underflows() != r.underflowsBefore ||
      r.Peek(keptWhole != 0 ? keptWhole : 5) == nullptr ||
      r.text.empty() || r.text.size() > UINT32_MAX)
    return RecordText();
  // (A record of more than a megabyte, a text of millions of letters, is
  // written anew from its model: kept as read too, its memory would double.)
  if (r.text.size() > kMaxRecordAsRead) return RecordText();
  // The groups a save may write otherwise: its handles (its own, its owner,
  // those it names), the names of records (which the run may rename), and
  // what the model read of its place and counts (a table's count, paper
  // space, followers, a hatch's sources).
  std::vector<RecordText::Mark>& marks = m_marks;
  marks.clear();
  dxf::NameTables tables(r.type, entity, commonAnywhere);
  uint8_t flags = (withXData ? RecordText::kWithXData : 0) | (entity ? RecordText::kEntity : 0) |
                  (commonAnywhere ? 0 : RecordText::kOwnCommon);
  uint32_t xdataAt = static_cast<uint32_t>(r.text.size());
  bool handles = false, owner = false, marked = false, handleFirst = true;
  // (A record that begins with its handle and its owner, as most do, marks
  // neither: they are its text's second and third groups, no comment, 999,
  // before or between them.)
  const bool first = r.groups.size() >= 2 && r.groups[0].code == 5 && r.groups[1].code == 330 &&
                     r.groups[0].use == Group::kHeld && r.groups[1].use == Group::kHeld &&
                     r.groups[0].lead == 0 && r.groups[1].lead == 0 && r.groups[0].line == r.line + 2 &&
                     r.groups[1].line == r.line + 4;
  if (first) flags |= RecordText::kHandleOwnerFirst;
  for (const Group& g : r.groups) {
    const bool data = g.use == Group::kData;
    const std::string_view raw = g.Raw();
    if (g.Extended() && xdataAt == r.text.size()) {
      // (Its code's line ends right before its value's.)
      size_t at = static_cast<size_t>(raw.data() - r.text.data());
      if (at > 0) --at;
      while (at > 0 && r.text[at - 1] != '\n') --at;
      xdataAt = static_cast<uint32_t>(at);
    }
    if (g.code == 100 && !data) marked = true;
    // (The tables' reading of markers and extended data told apart, those
    // of no name passed by; every group of extended data, whose style
    // override holds pairs of a variable and its value of any kind.)
    const bool modelled = g.use == Group::kHeld || g.use == Group::kHeldBits;
    const bool fed = dxf::MayNameRecord(g.code, modelled) || g.code == 100 || g.code == 102 || g.code >= 1000;
    char table = data || !fed ? 0 : tables.Next(g.code, raw);
    const bool handle = dxf::KindOf(g.code) == dxf::Kind::kHandle && g.code != 105;
    // (The owner, the modelled 330 before the first marker, is written as
    // the drawing holds it.)
    const bool isOwner = !owner && modelled && g.code == 330 && !marked;
    owner = owner || isOwner;
    const bool ownHandle = modelled && (g.code == 5 || (keptWhole != 0 && g.code == keptWhole));
    if (ownHandle && marked) handleFirst = false;
    handles = handles || (handle && g.code != 5 && !isOwner);
    bool counts = modelled && (g.code == 70 || g.code == 67 || g.code == 66 || g.code == 97);
    if (!handle && table == 0 && !counts && !ownHandle) continue;
    if (first && (&g == &r.groups[0] || &g == &r.groups[1])) continue;
    marks.push_back({static_cast<uint32_t>(raw.data() - r.text.data()), static_cast<int16_t>(g.code), modelled || isOwner,
                     table});
  }
  // A record without its owner, or whose handle stood after a subclass
  // marker, is written with them in the places the writer gives them.
  if ((!owner && keptWhole == 0) || !handleFirst) flags |= RecordText::kGroupsOnly;
  for (unsigned char c : r.text)
    if (c >= 0x80) {
      flags |= RecordText::kHighBytes;
      break;
    }
  if (names != nullptr) *names = handles;
  recordsKept = true;
  return RecordText::Make(r.text, marks, xdataAt, flags);
}

void ReadContext::KeepRecord(const Record& r, ZcDbObject* object, bool withXData) {
  bool handles = false;
  RecordText whole = RecordAsRead(r, withXData, &handles, ZcDbEntity::cast(object) != nullptr,
                                  ZcDbKeptEntity::cast(object) == nullptr || dxf::IsStandardKind(r.type));
  if (whole.empty()) return;
  if (handles) recordHandles.push_back(object->objectId());
  DbInternals::SetRecordAsRead(object, std::move(whole));
}

void ReadContext::KeepTextOfKeptWhole(const Record& r, ZcDbObject* object, int handleCode) {
  if (r.otherForm == 0) return;
  bool handles = false;
  RecordText whole = RecordAsRead(r, true, &handles, false, true, handleCode);
  if (whole.empty()) return;
  if (handles) recordHandles.push_back(object->objectId());
  DbInternals::SetRecordAsRead(object, std::move(whole));
}

void ReadContext::KeepAsRead(ZcDbObject* object) {
  if (asRead.Holds()) DbInternals::SetAsRead(object, std::move(asRead));
  asRead = AsRead();
}

void ReadContext::KeepPaletteIndex(const ZcCmColor& color, int64_t index) {
  if (index < -256 || index > 256) return;
  if (index < 0) index = -index;            // a layer's off mark, which means nothing here
  if (color.isByColor() && index != color.colorIndex()) {
    asRead.colorIndex = static_cast<int16_t>(index);
    asRead.colorRgb = color.rgb();
  }
}

}  // namespace dxfread
}  // namespace host
}  // namespace kvx
