// The reader of drawing files, a class per concern: ReadContext, what every
// part shares (the cursor over the file's groups, the report, the encoding,
// the drawing, the sections read; dxfcontext.cpp); HandleMap, the file's
// handles and the drawing's and the references among what is kept as read
// (dxfhandles.cpp); HeaderReader (header and classes, dxfheader.cpp),
// TablesReader (dxftables.cpp), EntitiesReader (blocks and entities,
// dxfentities.cpp) and ObjectsReader (dxfobjects.cpp), a section each; and
// Reader, which runs the sections in the file's order and then what needs
// the whole file (dxfreader.cpp).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/dxfcodec.h"
#include "files/dxfdimstyles.h"
#include "graphics/proxygraphics.h"
#include "host/entities/dbdim.h"
#include "host/entities/dbents.h"
#include "host/entities/dbhatch.h"
#include "host/entities/dbproxy.h"
#include "host/files/dxffile.h"
#include "internal.h"

namespace kvx {
namespace host {

extern const char* const kFiledItemsMarker;

namespace dxfread {


using dxf::AppendBytes;
using dxf::Fail;
using dxf::FromOcs;
using dxf::Group;
using dxf::Radians;
using dxf::Trim;

using dxf::kLastKeptHandle;

using dxf::IsDimensionPicture;

// Whether a kind's name can be written again as read.
bool WritableKind(std::string_view kind);
using dxf::KindForNote;

// The sections in the order in which each uses what those before it define.
const char* const kSectionNames[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};

// An entity or object of the file: the groups from its 0 group to the next.
// Reading a group through it marks the group held: what the model does not
// read stays unread and is kept with the record (ReadContext::Kept).
struct Record {
  std::string_view type;
  size_t line = 0;
  // Its bytes in the text being read, from its group 0's code line to the
  // next record's (`from`: where they start there).
  size_t from = 0;
  std::string_view text;
  // How many of its lines a writer of the file's form would write
  // otherwise (dxf::Lexer::LinesInOtherForm): a record kept whole that
  // holds some keeps its text as read too.
  size_t otherFormAt = 0, otherForm = 0;
  // The notes and the numbers too small for a double before the record was
  // read: a record that raised one was mended, and is written anew.
  size_t notesBefore = 0, underflowsBefore = 0;
  std::vector<Group> groups;
  // The flags groups the model holds in part (Bits), and the bits it does not hold.
  mutable std::vector<std::pair<const Group*, int64_t>> bits;

  // The first group of a code, marked held.
  const Group* Find(int code) const {
    const Group* g = Peek(code);
    if (g != nullptr && g->use == Group::kUnread) g->use = Group::kHeld;
    return g;
  }
  // The same without marking it.
  const Group* Peek(int code) const {
    for (const Group& g : groups)
      if (g.code == code && g.use != Group::kData) return &g;
    return nullptr;
  }
  // The bits of a flags group that the model holds (`held`); the others are kept.
  int64_t Bits(int code, int64_t held) const {
    const Group* g = Peek(code);
    if (g == nullptr) return 0;
    if (g->use == Group::kUnread) {
      g->use = Group::kHeldBits;
      bits.emplace_back(g, g->integer & ~held);
    }
    return g->integer & held;
  }
  // Forgets what the model read (a builder that gave the record up).
  void Unread() const {
    for (const Group& g : groups)
      if (g.use != Group::kData) g.use = Group::kUnread;
    bits.clear();
  }
  // A group that says again, in another form, what the model read elsewhere:
  // kept as read while the record is unchanged.
  void Restated(int code) const {
    const Group* g = Peek(code);
    if (g != nullptr && g->use == Group::kUnread) g->use = Group::kRestated;
  }
  size_t LineOf(int code) const {
    const Group* g = Peek(code);
    return g ? g->line : line;
  }
  // The place among the subclass markers a group of the record stands in
  // (KeptGroups: before the first, after the n-th, kEnd without markers).
  uint8_t PlaceOf(const Group* g) const {
    uint8_t place = KeptGroups::kHead;
    bool marked = false;
    for (const Group& e : groups) {
      if (&e == g) break;
      if (e.code == 100 && place < KeptGroups::kEnd - 1) ++place, marked = true;
    }
    if (marked) return place;
    for (const Group& e : groups) marked = marked || e.code == 100;
    return marked ? KeptGroups::kHead : KeptGroups::kEnd;
  }
  // Marks held the owner (330) the writer writes of itself: the first one
  // outside other applications' data (102 braces, and extended data groups
  // out of their place, which the writer keeps before its owner), before the
  // first subclass marker.
  void Owner() const {
    for (size_t i = 0; i < groups.size() && groups[i].code != 100; ++i) {
      if (groups[i].code >= 1000) continue;
      if (dxf::OpensData(groups[i])) {
        size_t end = i + 1;  // (data without its end is no data)
        while (end < groups.size() && groups[end].code != 100 && !dxf::ClosesData(groups[end]))
          ++end;
        if (end < groups.size() && groups[end].code == 102) i = end;
        continue;
      }
      if (groups[i].code == 330) {
        if (groups[i].use == Group::kUnread) groups[i].use = Group::kHeld;
        return;
      }
    }
  }
  double Real(int code, double fallback = 0.0) const {
    const Group* g = Find(code);
    return g ? g->real : fallback;
  }
  int64_t Int(int code, int64_t fallback = 0) const {
    const Group* g = Find(code);
    return g ? g->integer : fallback;
  }
  ZcGePoint3d Point(int code, const ZcGePoint3d& fallback = ZcGePoint3d()) const {
    return ZcGePoint3d(Real(code, fallback.x), Real(code + 10, fallback.y), Real(code + 20, fallback.z));
  }
  ZcGeVector3d Normal() const {
    ZcGePoint3d n = Point(210, ZcGePoint3d(0.0, 0.0, 1.0));
    return ZcGeVector3d(n.x, n.y, n.z);
  }
};

// Closes an object that sub-objects are appended to, also when reading them fails.
struct CloseOnExit {
  ZcDbObject* object;
  ~CloseOnExit() {
    if (object != nullptr) object->close();
  }
};

// Frees an entity that has not joined the drawing through its class.
struct DestroyEntity {
  void operator()(ZcDbEntity* e) const { e->isA()->destroy(e); }
};
using EntityPtr = std::unique_ptr<ZcDbEntity, DestroyEntity>;

// A class's pseudo-constructor answers no object when memory ran out.
template <class T>
inline std::unique_ptr<T, DestroyEntity> Make() {
  T* made = static_cast<T*>(T::desc()->create());
  if (made == nullptr) throw std::bad_alloc();
  return std::unique_ptr<T, DestroyEntity>(made);
}

// While a file is read, host calls without a database work on the new one.
class WorkingDatabase {
 public:
  explicit WorkingDatabase(ZcDbDatabase* db) : m_previous(zcdbHostApplicationServices()->workingDatabase()) {
    zcdbHostApplicationServices()->setWorkingDatabase(db);
  }
  ~WorkingDatabase() { zcdbHostApplicationServices()->setWorkingDatabase(m_previous); }
  WorkingDatabase(const WorkingDatabase&) = delete;
  WorkingDatabase& operator=(const WorkingDatabase&) = delete;

 private:
  ZcDbDatabase* m_previous;
};

// A colour's groups (62, 420), as read or as an entity writes them.
struct ColorGroups {
  static constexpr int64_t kNone = INT64_MIN;
  int64_t index = kNone, rgb = kNone;
  bool operator==(const ColorGroups& other) const { return index == other.index && rgb == other.rgb; }
};

// A custom entity whose filed items are read once every object exists, so
// that its ids may name objects further on in the file.
struct PendingCustom {
  ZcDbObjectId id;
  size_t line;
  std::vector<FilerItem> items;
  std::vector<size_t> idHandles;  // positions of the items that are ids
  ColorGroups color;               // its colour's groups as read
};

// The text of a drawing file read into memory of its own, so that what the
// reader has passed can be given back while the drawing grows: the open
// needs about the drawing's memory, not the drawing's and the file's.
class FileText {
 public:
  FileText() = default;
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  ~FileText() { FreeLarge(m_data, m_capacity); }
  // Reads up to `size` bytes of an open file; false with errno set.
  bool Read(int fd, size_t size) {
    if (size == 0) return true;
    m_data = static_cast<char*>(AllocateLarge(size));  // (few page faults while it is filled)
    if (m_data == nullptr) return false;
    m_capacity = size;
    while (m_size < size) {
      ssize_t n = ::read(fd, m_data + m_size, size - m_size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;  // the file became shorter while it was read: what was there
      m_size += static_cast<size_t>(n);
    }
    return true;
  }
  std::string_view Text() const { return std::string_view(m_data ? m_data : "", m_size); }
  // Gives back the memory of the text before `offset` (in pieces of a
  // megabyte, or all of it at the end); nothing before it may be read again.
  void Release(size_t offset, bool all = false) {
    const size_t kPiece = size_t{1} << 20;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t end = all ? (offset + page - 1) / page * page : offset / page * page;
    if (m_data == nullptr || end <= m_released || (!all && end < m_released + kPiece)) return;
    madvise(m_data + m_released, end - m_released, MADV_DONTNEED);
    m_released = end;
  }

 private:
  char* m_data = nullptr;
  size_t m_capacity = 0, m_size = 0, m_released = 0;
};

// The sections. Their own order (kSectionNames) is that in which each uses
// what those before it define; a file may hold them in another as long as
// reading them as they stand gives the drawing that order gives. A section
// read after one that follows it in their order is out of place where the
// other did what its own reading would change: added records to the tables
// (their order, the names made for what it defines), gave out handles of
// the drawing's own (their order; which of two objects of a handle keeps
// it), read texts, dimensions or entities that its encoding, scale or
// classes read otherwise.
enum Rank { kHeader, kClasses, kTables, kBlocks, kEntities, kObjects };
struct SectionRead {
  Rank rank;
  size_t line;  // of its name
  bool ownHandles = false, records = false;
};

// What every part of the reader shares: the cursor over the file's groups,
// the report and its notes, the encoding, the drawing being read, the
// sections read so far and what the header and classes tell the others.
class ReadContext {
 public:
  ReadContext(std::string_view text, DxfReadReport& report, FileText* file)
      : lexer(text), report(report), file(file), size(text.size()) {}

  // Groups and records.
  // The 0 group that starts the next record: its type and line.
  void ReadRecordStart(Record& r);
  // The groups of the record up to the next 0 group.
  void ReadRecordBody(Record& r);
  void ReadRecord(Record& r) {
    ReadRecordStart(r);
    ReadRecordBody(r);
  }
  // Passes over the groups of a record up to the next 0 group without
  // reading their values (what the reader skips whole); `unread` keeps them
  // as text, their codes checked (a save writes them again).
  void SkipRecordBody(Record* unread = nullptr);
  std::string Text(const Group& g) const { return Decode(g.value, g.line + 1); }
  // `line`: the file's line of the text (0: not known).
  std::string Decode(std::string_view raw, size_t line = 0) const {
    if (watching) Watch(raw);
    size_t before = invalidBytes;
    std::string text = dxf::DecodeText(raw, encoding, &invalidBytes);
    if (invalidBytes != before) InvalidBytes(line);
    if (guessedPage) TextAsSpelt(raw, text);
    return text;
  }
  // A text as extended data holds it: up to a NUL character.
  std::string Stored(const Group& g) const { return Text(g).c_str(); }
  // Whether a text holds a NUL character, which a text or a multiline text
  // keeps (an edit writes it as the escape \U+0000, which reads back as a
  // NUL); noted once.
  bool HoldsNul(const std::string& text) {
    if (text.find('\0') == std::string::npos) return false;
    Note(dxf::kNulInTexts, false);
    return true;
  }
  // A string of extended data, whose values end at a NUL: each NUL it
  // holds as the escape \U+0000, which the writer writes as it stands
  // (so that it reads back as the NUL the file held); noted once.
  std::string XDataString(const Group& g) {
    std::string text = Text(g);
    for (size_t at = 0; (at = text.find('\0', at)) != std::string::npos; at += 7) {
      text.replace(at, 1, dxf::kNulEscape);
      Note(dxf::kNulInXData, false);
    }
    return text;
  }
  std::string Text(const Record& r, int code) const {
    const Group* g = r.Find(code);
    return g ? Text(*g) : std::string();
  }
  // `mends`: the record being read held what the host mends (it is written
  // anew), not what the host reads narrower than the file (written as read).
  void Note(const std::string& what, bool mends = true) {
    if (mends) ++notesRaised;
    if (noted.insert(what).second) report.notes.push_back(what);
  }
  void Check(Zcad::ErrorStatus es, size_t line, const Record& r, const char* what) {
    if (es != Zcad::eOk)
      Fail(line, std::string(r.type) + ": " + what + " is not accepted (" + zcadErrorStatusText(es) + ")");
  }
  void Check(Zcad::ErrorStatus es, const Record& r, int code, const char* what) { Check(es, r.LineOf(code), r, what); }
  // The groups of a record that its model did not read, in their places
  // among its subclass markers, up to its extended data (`whole`: its
  // extended data too, as groups): those of a record kept whole (its
  // `kind`, all but what the reader took), or none when the model read
  // them all. Where a record kept whole held its handle (`handleCode`, the
  // group the reader took) after other groups, a group of that code and no
  // value (kModelled) stands in its place: the writer writes it there.
  KeptGroups Kept(const Record& r, std::string_view kind = std::string_view(), bool whole = false,
                  int handleCode = 0) const;
  // Gives an object that joined the drawing the groups its record keeps
  // beside what its model read.
  void KeepGroups(const Record& r, ZcDbObject* object);
  void KeepGroups(KeptGroups kept, ZcDbObject* object);
  // Gives an object that joined the drawing what was kept of its record.
  void KeepAsRead(ZcDbObject* object);
  // Gives an object of a record its model read every group of the record as
  // read (KeptGroups::kModelled those the model read), which a save writes
  // while the run does not change the object; not where the reader mended
  // what the record held (noted), nor a record without its handle.
  // `withXData`: its extended data too, as groups (a record whose model
  // has no place for it: a table's head, a BLOCK or ENDBLK).
  void KeepRecord(const Record& r, ZcDbObject* object, bool withXData = false);
  // The same record's text, for a record kept apart from an object (a BLOCK
  // or ENDBLK); `names`: whether it names others by handle. `entity`: the
  // record is an entity's (its names, dxf::NameTables).
  // `commonAnywhere`: its layer and linetype are read after its own subclass
  // marker too (a kind the host models or a standard one).
  // `keptWhole`: of a record kept whole (ZcDbKeptObject), the code of its
  // handle (5 or 105), which a save writes as the drawing has it; its owner
  // is one of the handles it names, as read.
  RecordText RecordAsRead(const Record& r, bool withXData = false, bool* names = nullptr, bool entity = true,
                          bool commonAnywhere = true, int keptWhole = 0);
  // A record kept whole (ZcDbKeptObject, its handle that of group
  // `handleCode`) whose lines a writer of the file's form would write
  // otherwise (Record::otherForm: comments, code lines in another form)
  // keeps its text too, which a save writes while the run does not change
  // the object.
  void KeepTextOfKeptWhole(const Record& r, ZcDbObject* object, int handleCode);
  static constexpr size_t kMaxRecordAsRead = size_t{1} << 20;
  // Keeps for the writer a palette index read beside a true colour (group
  // 62 beside 420), which differs from the one nearest to the true colour;
  // an index out of -256 to 256 is none.
  void KeepPaletteIndex(const ZcCmColor& color, int64_t index);
  // The records read so far are not looked at again: their text may go.
  void Release() {
    if (file != nullptr) file->Release(lexer.KeepFrom());
  }

  // Sections.
  // Refuses the file: the section being read must come before `before`.
  [[noreturn]] void OutOfPlace(Rank before) const;
  // Refuses the file when a section read before the one being read, but
  // after it in their order, did what `did` tells.
  template <class F>
  void InPlace(F&& did) const {
    if (!afterLater) return;
    for (const SectionRead& s : sections)
      if (s.rank > sections.back().rank && did(s)) OutOfPlace(s.rank);
  }
  // While a section is read: a record is added to a table (`made`: for a
  // name the file uses without defining it), or found for a name; an object
  // is to take a handle of the drawing's own (`taken`: its handle in the
  // file is another object's).
  void AddedRecord(ZcDbObjectId id, bool made);
  void FoundRecord(ZcDbObjectId id) const;
  void OwnHandle(bool taken);
  // Notes a text with bytes above 127 read in the host's code page while
  // the file named none (`namedNone`).
  void Watch(std::string_view raw) const;
  // Keeps the key of a text read in a code page the file does not name
  // that held bytes above 127 (textsOfBytes), or escapes (textsOfEscapes).
  void TextAsSpelt(std::string_view raw, const std::string& text) const;
  // Notes the first text that held bytes which are no character of the
  // file's encoding (each read as a character of its own, dxf::ByteAsCharacter),
  // at `line`.
  void InvalidBytes(size_t line) const;
  bool WasRead(Rank rank) const { return (ranksRead >> rank) & 1; }
  // Whether what a name's bytes read as is a guess: it holds bytes that are
  // no character of the file's encoding (dxf::ByteAsCharacter), or bytes
  // above 127 of a code page the file does not name (guessedPage). Two
  // records whose names are such a guess and differ in their bytes are two
  // records, though they read alike letter case aside.
  bool Guessed(std::string_view name) const;
  // A name for a message, quoted: where what its bytes read as is a guess,
  // by its bytes (those above 127 escaped, \xD1), never by the guess.
  std::string NameForMessage(std::string_view name) const;

  dxf::Lexer lexer;
  DxfReadReport& report;
  FileText* file;
  size_t size;
  std::unique_ptr<ZcDbDatabase> db;
  // The host's code page till the header names another (a file that names
  // none is read in it).
  dxf::Encoding encoding = dxf::Encoding::OfHost();
  mutable size_t invalidBytes = 0;  // bytes of texts that were no character of the encoding
  mutable bool invalidNoted = false;
  std::set<std::string> noted;
  std::vector<std::string> comments;  // before the first group, as read
  size_t sectionEnd = 0;  // where the last ENDSEC read starts (its code line)
  mutable KeptGroups::Builder builder;  // the memory Kept makes each record's groups in
  std::vector<RecordText::Mark> m_marks;  // and RecordAsRead its marks
  struct ClassInfo {
    std::string className, appName;
    int proxyFlags = 0;
  };
  std::map<std::string, ClassInfo, std::less<>> classes;
  AsRead asRead;  // of the record being read
  // The objects whose kept groups hold handles, which name what they named
  // once every object has its handle (HandleMap::KeptHandles).
  std::vector<ZcDbObjectId> groupHandles;
  // The objects whose records as read (KeepRecord) hold handles but their owner's.
  std::vector<ZcDbObjectId> recordHandles;
  size_t notesRaised = 0;  // every note, each time
  bool recordsKept = false;  // whether KeepRecord kept one
  // The sections read, in the file's order; whether one is being read, and
  // one that comes after it in their order was read before it.
  std::vector<SectionRead> sections;
  bool inSection = false, afterLater = false;
  unsigned ranksRead = 0;  // a bit for each rank
  std::unordered_map<uint64_t, Rank> madeIn;  // records made for names, by handle
  // Where sections read before the header or the classes read what those
  // decide (places in `sections`): the first text with bytes above 127 read
  // in the host's code page (the file had named none yet), the first entity
  // of each kind kept as read for want of a class.
  static constexpr size_t kNowhere = SIZE_MAX;
  mutable size_t highBytesBeforeHeader = kNowhere;
  // Whether the file named no code page (its texts in the host's: so far,
  // where the header is still to come), and whether a text with bytes
  // above 127 was read so, which the open notes; `watching` while both are
  // to be told.
  bool namedNone = true;
  // Whether its texts are read in a code page the file does not name (none
  // or one the host does not know, before release 2007): the host's, a guess.
  bool guessedPage = true;
  // The texts read so that held bytes above 127, and those that held
  // escapes but no such byte, by their keys (DrawingKept::textsAsSpelt): a
  // save writes each spelt so again.
  mutable std::unordered_set<uint64_t> textsOfBytes, textsOfEscapes;
  // Whether two records were kept apart whose names read alike, letter
  // case aside, for they differ in their bytes (Guessed).
  bool namesApart = false;
  mutable bool highBytes = false, watching = true;
  std::map<std::string, size_t, std::less<>> keptForWantOfClass;
};

// The handle map: which object each of the file's handles names, the
// handles the reader gives out while the file is read, and what is kept as
// read naming others by the file's handles.
class HandleMap {
 public:
  explicit HandleMap(ReadContext& cx) : m_cx(cx) {}
  // An object the empty drawing holds from the start: numbered
  // provisionally till the file tells its handle (Wish).
  void TakeProvisional(ZcDbObjectId id);
  // The handle the next object added takes: its record's in the file when
  // no object has that one yet, else a provisional one.
  void UseHandle(const Record* r);
  // Notes the handle an object added after UseHandle took.
  void Keep(ZcDbObject* object, const Record* r);
  // What the reader makes itself (the drawing's own tables and dictionaries,
  // records that something names before the file defines them, objects of
  // a handle another object has) is numbered provisionally while the file
  // is read, above every handle the reader keeps, so that it takes no
  // handle an object further on in the file has; the handle the file gives
  // such an object later is its wish.
  void Wish(ZcDbObjectId id, uint64_t fileHandle, std::string_view kind);
  // A record whose handle group reads 0 (`handle`, the group's number)
  // names itself by no handle: it is given a new number, noted by its kind
  // as every renumbering is.
  void ZeroHandle(uint64_t handle, std::string_view kind);
  // Once every handle of the file is known: each provisional object takes
  // the handle it wished when no object has it, the others take handles
  // after the file's last; new objects get handles after every one the
  // drawing holds.
  void GiveHandles();
  // What the file's handle names: the object that has it, or the one the
  // file gave it to when that object got another handle.
  ZcDbObjectId ObjectOfFileHandle(uint64_t handle) const;
  // Whether an object is erased or stands in an erased block.
  bool Gone(ZcDbObjectId id) const;
  // Entities kept as read name other objects by the file's handles, and a
  // dimension its picture's block by name: once every object exists they
  // become the drawing's handles. One naming what the drawing does not hold
  // (an object or block the host does not keep), or one that is left out,
  // is left out, for other programs would drop it or find it pointing at
  // nothing; a dimension picture that nothing left names goes. So the first
  // save holds only what a second open keeps.
  void AsReadReferences();
  void XDataHandles();
  // The handles that the header variables, records and objects kept as read
  // hold name what they named, under its handle in the drawing; those
  // naming nothing the drawing holds are written as none (0), a header
  // variable's are left out with the variable.
  void KeptHandles();

  // The variables kept as read, in the file's order (those the writer
  // writes from the drawing among them, for their place).
  std::deque<KeptVariable> keptHeader;
  std::vector<ZcDbObjectId> keptRecords, keptObjects;  // in the file's order
  // The entities kept as read (proxies, kinds the host does not model) and
  // the references to dimension pictures, in the file's order; the
  // dimension pictures (blocks "*D" and digits); the objects whose extended
  // data holds handles.
  std::vector<ZcDbObjectId> asReadEntities, pictureBlocks;
  std::vector<ZcDbObject*> xdataHandles;

 private:
  void Provisional(ZcDbObjectId id);
  void MapFileHandle(uint64_t named, ZcDbObjectId id);

  ReadContext& m_cx;
  // File handles that name an object of another handle (the handle was taken,
  // or lies above the handles the reader keeps), and the handles the drawing
  // gave out itself to objects without one of the file's.
  std::unordered_map<uint64_t, ZcDbObjectId> m_movedHandles;
  std::unordered_set<uint64_t> m_givenHandles;
  uint64_t m_maxHandle = 0;
  struct ProvisionalObject {
    ZcDbObjectId id;
    uint64_t wished;  // 0: none
  };
  std::vector<ProvisionalObject> m_provisional;
  std::unordered_map<uint64_t, size_t> m_provisionalAt;  // by provisional handle
  uint64_t m_nextProvisional = kLastKeptHandle + 1;
};

// The header and the classes.
class HeaderReader {
 public:
  HeaderReader(ReadContext& cx, HandleMap& handles) : m_cx(cx), m_handles(handles) {}
  void Header();
  void Classes();
  // Once the tables are read: the variables the drawing holds.
  void SetVariables();

 private:
  ReadContext& m_cx;
  HandleMap& m_handles;
  // Each variable's first value, its text held apart from the file's.
  struct HeaderValue {
    Group group;
    std::string text;
  };
  std::map<std::string, HeaderValue> m_header;
};

// The tables, the records that something names, and extended data (which
// names its applications' records).
class TablesReader {
 public:
  TablesReader(ReadContext& cx, HandleMap& handles) : m_cx(cx), m_handles(handles) {}
  void Tables();
  void EnsureLayer(const std::string& name, size_t line);
  void EnsureLinetype(const std::string& name, size_t line);
  ZcDbObjectId EnsureStyle(const std::string& name, size_t line);
  void EnsureRegApp(const std::string& name, size_t line);
  // The block record of a name; `r` is the BLOCK that defines it (a file
  // without block records), whose handle it takes.
  ZcDbObjectId BlockNamed(const std::string& name, size_t line, const Record* r = nullptr);
  void XData(ZcDbObject* object, const Record& r, dxf::DimensionOverride* dimension = nullptr);
  // A record or object the host does not model, kept as read: its groups
  // before its extended data but its handle (the first group
  // `handleCode`), and its extended data.
  // `unread`: groups of a record whose values were not read, its extended
  // data among them.
  std::unique_ptr<ZcDbKeptObject> KeptObject(const Record& r, int handleCode, bool unread = false);
  // The group that holds a record's handle: a dimension style's 105 (other
  // readers take that one, wherever the record stands), else 5. A dimension
  // style of a file of release 12 (or one that names no release, as other
  // readers take it) holds its arrow block (DIMBLK) in 5, and no handle
  // without a 105: 0.
  static int HandleCodeOf(const Record& r, std::string_view release = "AC1015") {
    if (r.type != "DIMSTYLE") return 5;
    if (r.Peek(105) != nullptr) return 105;
    return release.empty() || release <= "AC1009" ? 0 : 5;
  }
  // The record's handle (group `handleCode`) as the handle map takes one: a
  // record of that group alone, as 5.
  static Record HandleRecord(const Record& r, int handleCode);
  // Once the file is read: the records every drawing holds, the layers'
  // linetypes.
  void Finish();

  // Referenced, not yet defined, by the folded name: the first line, and the name as it named it.
  std::map<std::string, std::pair<size_t, std::string>> undefinedBlocks;
  std::vector<std::string> fileLayers, fileLinetypes;  // the tables in the file's order, for proxy graphics
  // The dimension pictures' block records (by folded name): their handles
  // and the groups they keep.
  struct PictureRecord {
    uint64_t handle;
    KeptGroups kept;
    std::unique_ptr<ZcDbBlockTableRecord> read;  // holding its extended data
    const ZcDbSymbolTableRecord* after = nullptr;  // the record of the file's table before it (null: none)
    size_t place = 0;                             // its place among the pictures' records
    bool zeroHandle = false;                      // its handle group read 0 (HandleMap::ZeroHandle)
    // Its text, where it held lines a writer of the file's form would write
    // otherwise (Record::otherForm), and whether it names others by handle.
    RecordText text;
    bool names = false;
  };
  std::unordered_map<std::string, PictureRecord> pictureRecords;
  const ZcDbSymbolTableRecord* lastBlockRecord = nullptr;  // the last the file's table made

 private:
  template <class T>
  std::unique_ptr<T> NewRecord(const Record& r);
  void AddRecord(ZcDbObjectId tableId, std::unique_ptr<ZcDbSymbolTableRecord> record, const Record& r);
  void Linetype(const Record& r);
  void Layer(const Record& r);
  void Style(const Record& r);
  void AppId(const Record& r);
  // A record that something names: the table's, or a new one made for it.
  template <class T>
  ZcDbObjectId Ensure(ZcDbObjectId tableId, const std::string& name, size_t line, bool& made, const Record* r = nullptr,
                      bool anew = false);
  // Whether a record of a table kept as read has the name of one before it
  // (noted: it is left out).
  bool HeldTwice(const Record& r);
  // A table record or a table's head kept as read, with the handle of
  // group `handleCode` (`head`: a table's head, which a save writes as read
  // but for its count while the run does not change it).
  void KeepRecord(const Record& r, int handleCode, std::unique_ptr<ZcDbKeptObject> kept, bool head = false);

  ReadContext& m_cx;
  HandleMap& m_handles;
  std::set<std::string> m_keptHeads;  // the tables whose head is kept
  // Of the records kept as read: by the table, a line's end and the folded
  // name, the names of those kept (more than one: names whose characters
  // are a guess, told apart by their bytes).
  std::unordered_map<std::string, std::vector<std::string>> m_keptNames;
  std::unordered_set<std::string> m_madeApps;  // made for extended data before the APPID table (folded)
  std::unordered_set<std::string> m_knownLayers, m_knownLinetypes;
  // Each layer's linetype as the file names it: its line and place among the layer's groups.
  struct LayerLinetype {
    ZcDbObjectId layer;
    std::string name;
    size_t line;
    uint8_t place;
    bool named;  // by the file (else the default, for a layer made)
  };
  std::vector<LayerLinetype> m_layerLinetypes;
};

// The blocks and the entities: the standard entities into the host's,
// custom entities, proxies and the kinds kept as read.
class EntitiesReader {
 public:
  EntitiesReader(ReadContext& cx, HandleMap& handles, TablesReader& tables)
      : m_cx(cx), m_handles(handles), m_tables(tables) {}
  void Blocks();
  void Entities();
  // Once the file is read: the dimension pictures something names; the
  // blocks named but not defined.
  void NamedPictures();
  void PicturesInPlace();
  void UndefinedBlocks();
  // Once the file is read: each dimension takes the values of its style
  // (DIMSTYLE, wherever the file holds the table), then of its override.
  void DimensionStyles();
  // Once every object has its handle: custom entities read their filed items.
  void ReadFiledItems();

 private:
  // A custom entity read from its filed items takes its common properties
  // as its groups gave them (`asRead`) again.
  void TakeCommonAsRead(ZcDbEntity* entity, const DbInternals::CommonProperties& asRead, const ColorGroups& color);
  // A block's entities up to its ENDBLK; its record takes the handle of
  // `handleOf` (the file's block record, or the BLOCK).
  void Block(const Record& r, const std::string& name, const Record& handleOf);
  // Notes the picture a dimension names (dxf::DimensionPictureName;
  // `dimension`: the record is a DIMENSION), and the handles an entity
  // names (but its owner).
  void NamePicture(const std::vector<Group>& groups, bool dimension);
  // A point of the file in the entity's object coordinates (of normal `n`),
  // in the world's; what the file held is kept for the writer where the
  // two differ (AsRead).
  ZcGePoint3d Ocs(const Record& r, int code, const ZcGeVector3d& n, double elevation = 0.0);
  // The normal of an entity that keeps it as a unit vector; kept as the
  // file held it for the writer.
  ZcGeVector3d NormalKept(const Record& r);
  void Entity(Record& r, ZcDbObjectId block);
  ZcDbEntity* Append(ZcDbObjectId block, EntityPtr entity, const Record& r);
  // Hands an entity that follows its owner in the file (a vertex, an
  // attribute) to the owner through `append`, with its record's handle and
  // what was kept of the record.
  template <class T, class F>
  void Follower(std::unique_ptr<T, DestroyEntity> entity, const Record& r, const char* what, F&& append) {
    m_handles.UseHandle(&r);
    m_cx.Check(append(entity.get()), r.line, r, what);
    T* appended = entity.release();
    m_handles.Keep(appended, &r);
    m_cx.KeepAsRead(appended);
    if (!ZcDbKeptEntity::cast(appended)) {
      r.Owner();
      m_cx.KeepGroups(r, appended);
    }
    m_cx.KeepRecord(r, appended);
    appended->close();
  }
  // The SEQEND that ends an entity's followers keeps for the entity what
  // the drawing does not hold of it (its handle is written anew).
  void Seqend(const Record& s, const ZcDbEntity* owner);
  // `own`: an entity of a class the host does not know the groups of.
  // `color`: where given, the colour's groups it read.
  void Properties(ZcDbEntity* e, const Record& r, bool own = false, ColorGroups* color = nullptr);
  void TextFields(ZcDbText* t, const Record& r, int verticalCode);
  EntityPtr Line(const Record& r);
  EntityPtr Circle(const Record& r, bool arc);
  EntityPtr LwPolyline(const Record& r);
  void Polyline(const Record& r, ZcDbObjectId block);
  EntityPtr TextEntity(const Record& r);
  EntityPtr AttributeDefinition(const Record& r);
  EntityPtr Attribute(const Record& r);
  void Insert(const Record& r, ZcDbObjectId block);
  EntityPtr MText(const Record& r);
  EntityPtr Hatch(const Record& r);
  EntityPtr Dimension(const Record& r);
  void Custom(const Record& r, const ZcRxClass* cls, ZcDbObjectId block);
  // The proxy graphics an entity carries among its common groups (92, 310),
  // checked; their layer and linetype numbers become places in the lists
  // given back, which name the records.
  std::string ProxyGraphics(const Record& r, std::vector<std::string>& layers, std::vector<std::string>& linetypes);
  void Proxy(const Record& r, ZcDbObjectId block);
  // An entity of a kind the host does not model, kept as read with what
  // follows it up to its SEQEND.
  void Kept(const Record& r, ZcDbObjectId block);
  const ZcRxClass* CustomClass(std::string_view dxfName);
  std::vector<DxfGroup> DxfGroups(const Record& r, size_t from) const;

  ReadContext& m_cx;
  HandleMap& m_handles;
  TablesReader& m_tables;
  std::map<std::string, const ZcRxClass*, std::less<>> m_customClasses;
  std::vector<PendingCustom> m_customs;
  // The text of each dimension picture of the file, in its order, till
  // something names it.
  struct PictureText {
    std::string name, text;
    size_t line;
    uint64_t handle;  // the BLOCK's
    bool read;
  };
  std::vector<PictureText> m_pictureTexts;
  std::unordered_set<std::string> m_namedPictures;  // folded
  // The handles that entities kept as read name (but their owners): a
  // picture block one names by its block record's handle (a multileader's
  // content) is read too.
  std::unordered_set<uint64_t> m_namedHandles;
  bool m_inPicture = false;  // reading a dimension's picture
  // The style override of the dimension being read, and of each dimension read.
  dxf::DimensionOverride m_override;
  std::vector<std::pair<ZcDbObjectId, dxf::DimensionOverride>> m_dimensions;
};

// The objects.
class ObjectsReader {
 public:
  ObjectsReader(ReadContext& cx, HandleMap& handles, TablesReader& tables)
      : m_cx(cx), m_handles(handles), m_tables(tables) {}
  void Objects();

 private:
  // Leaves out (`done`) the later entries of a key a dictionary holds twice
  // and the objects they own.
  // Of a dictionary's keys (as the file holds them), in order, those that a
  // key before holds (letter case aside).
  std::vector<bool> KeysHeldTwice(const std::vector<std::string_view>& keys);
  // Leaves out the later entries of a key held twice in a dictionary kept
  // as read (`twice` takes its handle and what each named; `staying` what
  // the entries that stay name).
  void KeysOnce(Record& r, std::vector<std::pair<uint64_t, uint64_t>>& twice,
                std::unordered_map<uint64_t, std::unordered_set<uint64_t>>& staying);

  ReadContext& m_cx;
  HandleMap& m_handles;
  TablesReader& m_tables;
};

// Reads the sections in the order the file holds them, then what needs
// the whole file.
class Reader {
 public:
  Reader(std::string_view text, DxfReadReport& report, FileText* file = nullptr)
      : m_cx(text, report, file),
        m_handles(m_cx),
        m_header(m_cx, m_handles),
        m_tables(m_cx, m_handles),
        m_entities(m_cx, m_handles, m_tables),
        m_objects(m_cx, m_handles, m_tables) {}
  std::unique_ptr<ZcDbDatabase> Read();

 private:
  void ReadSections();
  void SkipSection();
  void AcdsData();
  void AcdsDataHandles();
  void Finish();

  ReadContext m_cx;
  HandleMap m_handles;
  std::string m_lastSection;  // the name of the section read last
  HeaderReader m_header;
  TablesReader m_tables;
  EntitiesReader m_entities;
  ObjectsReader m_objects;
};


}  // namespace dxfread
}  // namespace host
}  // namespace kvx
