// Opening ASCII DXF files (release 12 onwards) into a new drawing. The file
// is read once, section by section; anything that does not hold together
// refuses the whole file (dxf::Error, naming the line) and the new drawing is
// dropped, so no half-read drawing ever reaches a caller.
#include "files/dxfreader.h"

#include "files/dxfvariables.h"
#include "framework/quoting.h"
#include "win/readfile.h"

namespace kvx {
namespace host {
namespace dxfread {

std::unique_ptr<ZcDbDatabase> Reader::Read() {
  m_cx.db.reset(new ZcDbDatabase(false));
  DbInternals::ReserveObjects(m_cx.db.get(), m_cx.size / 128);  // about one object in so many bytes
  // The tables and dictionaries of the empty drawing take the file's handles of them, or new ones.
  for (uint64_t h = 1, seed = m_cx.db->handseed().value(); h < seed; ++h) {
    ZcDbObjectId id;
    if (m_cx.db->getZcDbObjectId(id, false, ZcDbHandle(h)) != Zcad::eOk) continue;
    m_handles.TakeProvisional(id);
  }
  WorkingDatabase working(m_cx.db.get());
  {
    // The end of the file's lines, as its first line ends.
    std::string_view text = m_cx.lexer.Slice(0, m_cx.size);
    size_t end = text.find('\n');
    DbInternals::KeptOf(m_cx.db.get()).crlf = end != std::string_view::npos && end > 0 && text[end - 1] == '\r';
    // The form of its group codes, as its first code line that tells it
    // has it: past a byte order mark, the comments (999) and the codes of
    // three digits, which stand alike in both forms, and a line written in
    // neither (a tab, blanks after the code).
    const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF";
    DbInternals::KeptOf(m_cx.db.get()).framing.bom = bom;
    for (size_t at = bom ? 3 : 0; at < text.size() && at < 65536;) {
      size_t lineEnd = text.find('\n', at);
      if (lineEnd == std::string_view::npos) break;
      std::string_view code = text.substr(at, lineEnd - at);
      if (!code.empty() && code.back() == '\r') code.remove_suffix(1);
      const size_t digits = code.find_first_not_of(' ');
      const bool plain = digits != std::string_view::npos &&
                         code.find_first_not_of("0123456789", digits) == std::string_view::npos;
      if (plain && (digits > 0 || code.size() < 3)) {
        DbInternals::KeptOf(m_cx.db.get()).codesLeft = digits == 0;
        break;
      }
      size_t valueEnd = text.find('\n', lineEnd + 1);
      if (valueEnd == std::string_view::npos) break;
      at = valueEnd + 1;
    }
    DbInternals::KeptOf(m_cx.db.get()).read = true;
    m_cx.lexer.SetForm(DbInternals::KeptOf(m_cx.db.get()).codesLeft, DbInternals::KeptOf(m_cx.db.get()).crlf);
  }
  ReadSections();
  if (m_cx.lexer.Underflows() != 0) m_cx.Note("numbers too small for a double (1e-400) were read as 0");
  Finish();
  return std::move(m_cx.db);
}

void Reader::ReadSections() {
  Group g;
  bool end = false;
  // The drawing's objects come from its arena, up to the entities' own reading
  // of their filed items (code of other modules) at the end.
  ArenaScope arena(DbInternals::ArenaOf(m_cx.db.get()));
  // The lines a save writes of itself, as read (DrawingKept::Framing): each
  // section's end runs up to the group after it (what stands between
  // sections, the comments, with it), known once that group is read.
  DrawingKept::Framing& framing = DbInternals::KeptOf(m_cx.db.get()).framing;
  std::string* ended = nullptr;
  size_t endedAt = 0;
  bool first = true;
  // (Where no ENDSEC of the section's was marked, the writer writes its own.)
  auto sectionEnds = [&](std::string& piece) {
    if (m_cx.sectionEnd > m_cx.lexer.KeepFrom()) return;
    piece = std::string(m_cx.lexer.Slice(m_cx.sectionEnd, m_cx.lexer.KeepFrom()));
    ended = &piece;
    endedAt = m_cx.lexer.KeepFrom();
  };
  while (!end && m_cx.lexer.Next(g)) {
    const size_t groupAt = m_cx.lexer.LastStart();
    if (first) {  // (before their text goes)
      for (std::string_view comment : m_cx.lexer.LeadingComments()) m_cx.comments.emplace_back(comment);
      const size_t start = framing.bom ? 3 : 0;  // (the mark is written apart)
      framing.head = std::string(m_cx.lexer.Slice(start, groupAt));
      first = false;
    }
    if (ended != nullptr) ended->append(m_cx.lexer.Slice(endedAt, groupAt)), ended = nullptr;
    std::string_view mark = Trim(g.value);
    if (g.code == 0 && mark == "EOF") {
      // (To the file's last byte: what follows the end mark, and whether
      // the last line ends.)
      framing.end = std::string(m_cx.lexer.Slice(groupAt, m_cx.size));
      end = true;
      break;
    }
    if (g.code != 0 || mark != "SECTION") Fail(g.line, "a section or the end of the file (0 EOF) expected");
    const size_t sectionAt = groupAt;
    if (!m_cx.lexer.Next(g) || g.code != 2) Fail(g.line, "a section name (group 2) expected");
    std::string_view name = Trim(g.value);
    if (name == "THUMBNAILIMAGE") {  // a preview: kept as read, the first
      SkipSection();
      DrawingKept& kept = DbInternals::KeptOf(m_cx.db.get());
      if (kept.thumbnail.empty()) {
        kept.thumbnail = std::string(m_cx.lexer.Slice(sectionAt, m_cx.lexer.KeepFrom()));
        kept.thumbnailAfter = m_lastSection;
        ended = &kept.thumbnail;
        endedAt = m_cx.lexer.KeepFrom();
      } else {
        m_cx.Note("a second preview (THUMBNAILIMAGE) was left out");
      }
      continue;
    }
    m_cx.sectionEnd = SIZE_MAX;
    // Its head as read, up to the group after its name (the comments there too).
    {
      Group next;
      if (m_cx.lexer.NextUnread(next)) m_cx.lexer.PushBack();
      std::string headText(m_cx.lexer.Slice(sectionAt, m_cx.lexer.KeepFrom()));
      framing.sectionHeads.emplace_back(name, std::move(headText));
    }
    if (name == "ACDSDATA") {  // the data of 3D solids, kept as read
      AcdsData();
      sectionEnds(framing.sectionEnds.emplace_back(name, std::string()).second);
      m_lastSection = "ACDSDATA";
      continue;
    }
    int rank = 0;
    while (rank < 6 && name != kSectionNames[rank]) ++rank;
    if (rank == 6) Fail(g.line, "there is no section " + dxf::Quoted(g.value) + " (names are written in capitals)");
    if (m_cx.WasRead(static_cast<Rank>(rank))) Fail(g.line, "the section " + std::string(name) + " comes twice");
    m_cx.afterLater = false;
    for (const SectionRead& s : m_cx.sections) m_cx.afterLater = m_cx.afterLater || s.rank > rank;
    m_cx.sections.push_back({static_cast<Rank>(rank), g.line});
    m_cx.inSection = true;
    switch (rank) {
      case kHeader: m_header.Header(); break;
      case kClasses: m_header.Classes(); break;
      case kTables: m_tables.Tables(); break;
      case kBlocks: m_entities.Blocks(); break;
      case kEntities: m_entities.Entities(); break;
      default: m_objects.Objects(); break;
    }
    m_cx.inSection = false;
    m_cx.ranksRead |= 1u << rank;
    m_lastSection = kSectionNames[rank];
    sectionEnds(framing.sectionEnds.emplace_back(kSectionNames[rank], std::string()).second);
  }
  m_cx.afterLater = false;
  if (!end) Fail(m_cx.lexer.Line(), "the file ends before its end mark (0 EOF)");
  if (m_cx.file != nullptr) m_cx.file->Release(m_cx.size, true);  // the text is read: only the drawing stays
}

// A section skipped whole: whatever groups it holds up to its ENDSEC.
void Reader::SkipSection() {
  Group g;
  do {
    if (!m_cx.lexer.NextUnread(g)) Fail(m_cx.lexer.Line(), "the file ends inside a section");
  } while (g.code != 0 || Trim(g.value) != "ENDSEC");
}

void Reader::Finish() {
  for (const std::string& comment : m_cx.comments)
    DbInternals::KeptOf(m_cx.db.get()).comments.push_back(m_cx.Decode(comment));
  // A code page the reader guessed about bytes the file held is no claim a
  // save makes: it names the code page as the file did (none, or one the
  // host does not know), so that other programs read those bytes as they
  // read the file's, and a drawing opened from it reads them as this one
  // (two names of other bytes that read alike in the guessed one stay two
  // there too). Where the file held no such byte there was nothing to guess.
  {
    DrawingKept& kept = DbInternals::KeptOf(m_cx.db.get());
    kept.pageGuessed = m_cx.guessedPage && !m_cx.textsOfBytes.empty();
    if (kept.pageGuessed) kept.textsAsSpelt = std::move(m_cx.textsOfBytes);
    else if (m_cx.guessedPage) kept.textsAsSpelt = std::move(m_cx.textsOfEscapes);
  }
  // (Where texts beyond ASCII were read so: else it tells nothing.)
  if (m_cx.namedNone && m_cx.highBytes)
    m_cx.Note(std::string("the file names no code page ($DWGCODEPAGE): texts are read in ") + dxf::kHostCodePage +
                  ", the host's code page, and saved in it, naming none as the file" +
                  (m_cx.namesApart ? "; names that read alike in it, letter case aside, differ in their bytes: each "
                                     "is a record of its own"
                                   : ""),
              false);
  m_entities.NamedPictures();
  m_entities.UndefinedBlocks();
  m_tables.Finish();
  m_handles.GiveHandles();
  AcdsDataHandles();
  m_handles.AsReadReferences();
  m_handles.XDataHandles();
  m_handles.KeptHandles();
  m_header.SetVariables();
  m_entities.ReadFiledItems();
  DbInternals::KeptOf(m_cx.db.get()).encoding = m_cx.encoding;
  // (What is kept as read names them by these names.)
  {
    ZcDbDatabase* db = m_cx.db.get();
    auto& named = DbInternals::KeptOf(db).namedAsRead;
    auto& exactly = DbInternals::KeptOf(db).namedAsReadExactly;
    // (Names that read alike, letter case aside, are apart by their bytes
    // where what they read as is a guess: found by the name exactly first.)
    auto name = [&](char letter, std::string_view text, ZcDbObjectId id) {
      auto [at, added] = named.emplace(letter + Utf8Fold(std::string(text)), id);
      if (added) return;
      const ZcDbObjectId first = at->second;
      auto* style = letter == 'D' ? ObjectAs<ZcDbKeptObject>(first) : nullptr;
      exactly.emplace(letter + (style != nullptr ? std::string(dxf::KeptName(style->groups())) : RecordName(first)), first);
      exactly.emplace(letter + std::string(text), id);
    };
    for (auto [letter, table] : {std::pair('L', db->layerTableId()), std::pair('T', db->linetypeTableId()),
                                 std::pair('S', db->textStyleTableId()), std::pair('B', db->blockTableId()),
                                 std::pair('A', db->regAppTableId())})
      for (ZcDbSymbolTableRecord* r : ObjectAs<ZcDbSymbolTable>(table)->records())
        if (!r->isErased()) name(letter, r->name(), r->objectId());
    for (ZcDbObjectId id : DbInternals::KeptOf(db).records)
      if (auto* style = ObjectAs<ZcDbKeptObject>(id); style != nullptr && std::string_view(style->dxfName()) == "DIMSTYLE")
        if (std::string_view text = dxf::KeptName(style->groups()); !text.empty()) name('D', text, id);
  }
  m_entities.DimensionStyles();
  DbInternals::KeptOf(m_cx.db.get()).bytesAsCharacters = m_cx.invalidBytes != 0;
  for (dxf::ModelledVariable& v : dxf::ModelledVariables(m_cx.db.get()))
    DbInternals::KeptOf(m_cx.db.get()).modelledAsRead.push_back(std::move(v.value));
  DbInternals::ReadUnchanged(m_cx.db.get());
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
  const std::string file = path ? path : "";
  const std::string name = EscapedValue(file);  // as the messages show it
  auto refuse = [&](const std::string& why) -> std::unique_ptr<ZcDbDatabase> {
    report = DxfReadReport();
    report.error = why;
    return nullptr;
  };
  // Only a regular file is opened and read: a pipe would wait for a writer
  // and a device could give data for ever. It is reached as a save's target
  // is, so that a run of root's reads nothing another user's link names.
  struct stat info {};
  std::string why;
  const int place = FindToRead(file, &why, &info);
  if (place < 0) return refuse("cannot open " + name + ": " + ReadAsTheRunsUser(why, errno, "the drawing"));
  const int fd = S_ISREG(info.st_mode) ? OpenPlaced(place) : -1;
  const int opened = errno;
  ::close(place);
  if (S_ISDIR(info.st_mode)) return refuse(name + " is a folder, not a drawing file");
  if (!S_ISREG(info.st_mode)) return refuse(name + " is not a regular file (a pipe, a socket or a device)");
  if (fd < 0)
    return refuse("cannot open " + name + ": " + ReadAsTheRunsUser(std::strerror(opened), opened, "the drawing"));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (static_cast<uint64_t>(info.st_size) > kMaxDrawingFileSize)
    return refuse(name + Format(" holds %lld bytes; a drawing file may hold at most %llu", static_cast<long long>(info.st_size),
                                static_cast<unsigned long long>(kMaxDrawingFileSize)));
  FileText text;
  if (!text.Read(fd, static_cast<size_t>(info.st_size))) return refuse("cannot read " + name + ": " + std::strerror(errno));
  // Before the reading gives the text's memory back.
  const FileAsRead asRead = FileAsReadOf(info, text.Text());
  std::unique_ptr<ZcDbDatabase> db = ReadText(text.Text(), report, &text);
  report.asRead = asRead;
  return db;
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
