// Opening ASCII DXF files (release 12 onwards) into a new drawing. The file
// is read once, section by section; anything that does not hold together
// refuses the whole file (dxf::Error, naming the line) and the new drawing is
// dropped, so no half-read drawing ever reaches a caller.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/dxfcodec.h"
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

namespace {

using dxf::AppendBytes;
using dxf::Fail;
using dxf::FromOcs;
using dxf::Group;
using dxf::Radians;
using dxf::Trim;

using dxf::kLastKeptHandle;

// An anonymous block that draws a dimension ("*D12"): the host's dimensions
// draw themselves, so these are not kept.
bool IsDimensionPicture(std::string_view name) {
  if (name.size() < 3 || name[0] != '*' || (name[1] != 'D' && name[1] != 'd')) return false;
  for (char c : name.substr(2))
    if (c < '0' || c > '9') return false;
  return true;
}

bool WritableKind(std::string_view kind);
std::string KindForNote(std::string_view kind);

// The sections in the order in which each uses what those before it define.
const char* const kSectionNames[] = {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"};

// An entity or object of the file: the groups from its 0 group to the next.
struct Record {
  std::string_view type;
  size_t line = 0;
  std::vector<Group> groups;

  const Group* Find(int code) const {
    for (const Group& g : groups)
      if (g.code == code) return &g;
    return nullptr;
  }
  size_t LineOf(int code) const {
    const Group* g = Find(code);
    return g ? g->line : line;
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

template <class T>
std::unique_ptr<T, DestroyEntity> Make() {
  return std::unique_ptr<T, DestroyEntity>(static_cast<T*>(T::desc()->create()));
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

// A custom entity whose filed items are read once every object exists, so
// that its ids may name objects further on in the file.
struct PendingCustom {
  ZcDbObjectId id;
  size_t line;
  std::vector<FilerItem> items;
  std::vector<size_t> idHandles;  // positions of the items that are ids
};

// The text of a drawing file read into memory of its own, so that what the
// reader has passed can be given back while the drawing grows: the open
// needs about the drawing's memory, not the drawing's and the file's.
class FileText {
 public:
  FileText() = default;
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  ~FileText() {
    if (m_data != nullptr) munmap(m_data, m_capacity);
  }
  // Reads up to `size` bytes of an open file; false with errno set.
  bool Read(int fd, size_t size) {
    if (size == 0) return true;
    m_capacity = size;
    void* p = mmap(nullptr, m_capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    m_data = static_cast<char*>(p);
    madvise(m_data, m_capacity, MADV_HUGEPAGE);  // fewer page faults while it is filled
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

class Reader {
 public:
  Reader(std::string_view text, DxfReadReport& report, FileText* file = nullptr)
      : m_lexer(text), m_report(report), m_file(file), m_size(text.size()) {}
  std::unique_ptr<ZcDbDatabase> Read();

 private:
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
  // as text.
  void SkipRecordBody(Record* unread = nullptr);
  std::string Text(const Group& g) const { return Decode(g.value); }
  std::string Decode(std::string_view raw) const {
    if (m_guessing) Guessed(raw);
    return dxf::DecodeText(raw, m_encoding);
  }
  // A text as extended data holds it: up to a NUL character.
  std::string Stored(const Group& g) const { return Text(g).c_str(); }
  std::string Text(const Record& r, int code) const {
    const Group* g = r.Find(code);
    return g ? Text(*g) : std::string();
  }
  void Note(const std::string& what) {
    if (m_noted.insert(what).second) m_report.notes.push_back(what);
  }
  void Check(Zcad::ErrorStatus es, size_t line, const Record& r, const char* what) {
    if (es != Zcad::eOk)
      Fail(line, std::string(r.type) + ": " + what + " is not accepted (" + zcadErrorStatusText(es) + ")");
  }
  void Check(Zcad::ErrorStatus es, const Record& r, int code, const char* what) { Check(es, r.LineOf(code), r, what); }

  // Sections. Their own order (kSectionNames) is that in which each uses
  // what those before it define; a file may hold them in another as long as
  // reading them as they stand gives the drawing that order gives. A
  // section read after one that follows it in their order is out of place
  // where the other did what its own reading would change: added records
  // to the tables (their order, the names made for what it defines), gave
  // out handles of the drawing's own (their order; which of two objects of
  // a handle keeps it), read texts, dimensions or entities that its
  // encoding, scale or classes read otherwise.
  enum Rank { kHeader, kClasses, kTables, kBlocks, kEntities, kObjects };
  struct SectionRead {
    Rank rank;
    size_t line;  // of its name
    bool ownHandles = false, records = false;
  };
  void ReadSections();
  // Refuses the file: the section being read must come before `before`.
  [[noreturn]] void OutOfPlace(Rank before) const;
  // Refuses the file when a section read before the one being read, but
  // after it in their order, did what `did` tells.
  template <class F>
  void InPlace(F&& did) const {
    if (!m_afterLater) return;
    for (const SectionRead& s : m_sections)
      if (s.rank > m_sections.back().rank && did(s)) OutOfPlace(s.rank);
  }
  // While a section is read: a record is added to a table (`made`: for a
  // name the file uses without defining it), or found for a name; an object
  // is to take a handle of the drawing's own (`taken`: its handle in the
  // file is another object's).
  void AddedRecord(ZcDbObjectId id, bool made);
  void FoundRecord(ZcDbObjectId id) const;
  void OwnHandle(bool taken);
  // Notes a text read before the header told the file's encoding.
  void Guessed(std::string_view raw) const;
  void Header();
  void Classes();
  void Tables();
  void Blocks();
  // A block's entities up to its ENDBLK; its record takes the handle of
  // `handleOf` (the file's block record, or the BLOCK).
  void Block(const Record& r, const std::string& name, const Record& handleOf);
  // Reads the dimension pictures something names, once the file is read.
  void NamedPictures();
  // Notes the picture a dimension names (group 2 after its AcDbDimension
  // marker; anywhere in a file without markers: `dimension`).
  void NamePicture(const std::vector<Group>& groups, bool dimension);
  void Entities();
  void Objects();
  void SkipSection();
  void Finish();

  // Tables.
  template <class T>
  std::unique_ptr<T> NewRecord(const Record& r);
  void AddRecord(ZcDbObjectId tableId, std::unique_ptr<ZcDbSymbolTableRecord> record, const Record& r);
  void Linetype(const Record& r);
  void Layer(const Record& r);
  void Style(const Record& r);
  void AppId(const Record& r);
  void EnsureLayer(const std::string& name, size_t line);
  void EnsureLinetype(const std::string& name, size_t line);
  ZcDbObjectId EnsureStyle(const std::string& name, size_t line);
  void EnsureRegApp(const std::string& name, size_t line);
  // The block record of a name; `r` is the BLOCK that defines it (a file
  // without block records), whose handle it takes.
  ZcDbObjectId BlockNamed(const std::string& name, size_t line, const Record* r = nullptr);
  // A record that something names: the table's, or a new one made for it.
  template <class T>
  ZcDbObjectId Ensure(ZcDbObjectId tableId, const std::string& name, size_t line, bool& made, const Record* r = nullptr);

  // Entities.
  // A point of the file in the entity's object coordinates (of normal `n`),
  // in the world's; what the file held is kept for the writer where the
  // two differ (AsRead).
  ZcGePoint3d Ocs(const Record& r, int code, const ZcGeVector3d& n, double elevation = 0.0);
  // The normal of an entity that keeps it as a unit vector; kept as the
  // file held it for the writer.
  ZcGeVector3d NormalKept(const Record& r);
  // Gives an object that joined the drawing what was kept of its record.
  void KeepAsRead(ZcDbObject* object);
  void Entity(Record& r, ZcDbObjectId block);
  ZcDbEntity* Append(ZcDbObjectId block, EntityPtr entity, const Record& r);
  // Hands an entity that follows its owner in the file (a vertex, an
  // attribute) to the owner through `append`, with its record's handle and
  // what was kept of the record.
  template <class T, class F>
  void Follower(std::unique_ptr<T, DestroyEntity> entity, const Record& r, const char* what, F&& append) {
    UseHandle(&r);
    Check(append(entity.get()), r.line, r, what);
    T* appended = entity.release();
    Keep(appended, &r);
    KeepAsRead(appended);
    appended->close();
  }
  // The handle the next object added takes: its record's in the file when
  // no object has that one yet, else a provisional one.
  void UseHandle(const Record* r);
  // Notes the handle an object added after UseHandle took.
  void Keep(ZcDbObject* object, const Record* r);
  // `own`: an entity of a class the host does not know the groups of.
  void Properties(ZcDbEntity* e, const Record& r, bool own = false);
  // Keeps for the writer a palette index read beside a true colour (group
  // 62 beside 420), which differs from the one nearest to the true colour;
  // an index out of -256 to 256 is none.
  void KeepPaletteIndex(const ZcCmColor& color, int64_t index);
  void XData(ZcDbObject* object, const Record& r, double* dimscale = nullptr, double* dimlfac = nullptr);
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
  // Its groups after the common entity data; `standard`: a kind whose groups
  // give the common codes no meaning of their own.
  std::vector<ZcDbKeptEntity::Group> KeptGroups(const Record& r, bool standard) const;
  // Entities kept as read name other objects by the file's handles, and a
  // dimension its picture's block by name: once every object exists they
  // become the drawing's handles. One naming what the drawing does not hold
  // (an object or block the host does not keep), or one that is left out,
  // is left out, for other programs would drop it or find it pointing at
  // nothing; a dimension picture that nothing left names goes. So the first
  // save holds only what a second open keeps.
  void AsReadReferences();
  // Whether an object is erased or stands in an erased block.
  bool Gone(ZcDbObjectId id) const;
  void XDataHandles();
  const ZcRxClass* CustomClass(std::string_view dxfName);
  std::vector<DxfGroup> DxfGroups(const Record& r, size_t from) const;

  // What the file's handle names: the object that has it, or the one the
  // file gave it to when that object got another handle.
  ZcDbObjectId ObjectOfFileHandle(uint64_t handle) const;
  void MapFileHandle(uint64_t named, ZcDbObjectId id);
  // What the reader makes itself (the drawing's own tables and dictionaries,
  // records that something names before the file defines them, objects of
  // a handle another object has) is numbered provisionally while the file
  // is read, above every handle the reader keeps, so that it takes no
  // handle an object further on in the file has; the handle the file gives
  // such an object later is its wish.
  void Provisional(ZcDbObjectId id);
  void Wish(ZcDbObjectId id, uint64_t fileHandle);
  // Once every handle of the file is known: each provisional object takes
  // the handle it wished when no object has it, the others take handles
  // after the file's last.
  void GiveHandles();
  // A record or object the host does not model, kept as read: its groups
  // before its extended data but its handle (the first group
  // `handleCode`), and its extended data.
  // `unread`: groups of a record whose values were not read, its extended
  // data among them.
  std::unique_ptr<ZcDbKeptObject> KeptObject(const Record& r, int handleCode, bool unread = false);
  // A table record or a table's head kept as read, with the handle of
  // group `handleCode`.
  void KeepRecord(const Record& r, int handleCode, std::unique_ptr<ZcDbKeptObject> kept);
  // The handles that the header variables, records and objects kept as read
  // hold name what they named, under its handle in the drawing; those
  // naming nothing the drawing holds are written as none (0), a header
  // variable's are left out with the variable.
  void KeptHandles();
  // The records read so far are not looked at again: their text may go.
  void Release() {
    if (m_file != nullptr) m_file->Release(m_lexer.KeepFrom());
  }

  dxf::Lexer m_lexer;
  DxfReadReport& m_report;
  FileText* m_file;
  size_t m_size;
  std::unique_ptr<ZcDbDatabase> m_db;
  dxf::Encoding m_encoding = dxf::Encoding::kGuess;
  std::set<std::string> m_noted;
  // Each variable's first value, its text held apart from the file's.
  struct HeaderValue {
    Group group;
    std::string text;
  };
  std::map<std::string, HeaderValue> m_header;
  // The variables kept as read, in the file's order (those the writer
  // writes from the drawing among them, for their place).
  std::deque<KeptVariable> m_keptHeader;
  std::vector<ZcDbObjectId> m_keptRecords, m_keptObjects;  // in the file's order
  struct ClassInfo {
    std::string className, appName;
    int proxyFlags = 0;
  };
  std::map<std::string, ClassInfo, std::less<>> m_classes;
  std::map<std::string, const ZcRxClass*, std::less<>> m_customClasses;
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
  std::unordered_set<std::string> m_madeApps;  // made for extended data before the APPID table (folded)
  std::unordered_set<std::string> m_knownLayers, m_knownLinetypes;
  std::vector<std::string> m_fileLayers, m_fileLinetypes;  // the tables in the file's order, for proxy graphics
  std::vector<std::pair<ZcDbObjectId, std::pair<std::string, size_t>>> m_layerLinetypes;
  std::map<std::string, size_t> m_undefinedBlocks;   // referenced, not yet defined: first line
  std::vector<PendingCustom> m_customs;
  // The entities kept as read (proxies, kinds the host does not model) and
  // the references to dimension pictures, in the file's order; the
  // dimension pictures (blocks "*D" and digits); the objects whose extended
  // data holds handles.
  std::vector<ZcDbObjectId> m_asReadEntities, m_pictures;
  // The text of each dimension picture of the file, in its order, till
  // something names it; the handles of their block records (by folded name).
  struct PictureText {
    std::string name, text;
    size_t line;
    uint64_t handle;  // the BLOCK's
    bool read;
  };
  std::vector<PictureText> m_pictureTexts;
  std::unordered_map<std::string, uint64_t> m_pictureRecords;
  std::unordered_set<std::string> m_namedPictures;  // folded
  std::vector<ZcDbObject*> m_xdataHandles;
  AsRead m_asRead;  // of the record being read
  double m_dimscale = 1.0;
  // The sections read, in the file's order; whether one is being read, and
  // one that comes after it in their order was read before it.
  std::vector<SectionRead> m_sections;
  bool m_inSection = false, m_afterLater = false;
  unsigned m_ranksRead = 0;  // a bit for each rank
  bool WasRead(Rank rank) const { return (m_ranksRead >> rank) & 1; }
  std::unordered_map<uint64_t, Rank> m_madeIn;  // records made for names, by handle
  // Where sections read before the header or the classes read what those
  // decide (places in m_sections): the first text with bytes above 127 read
  // as UTF-8 and as code page 1252 (no encoding known yet), the first
  // dimension that took the scale 1 (no $DIMSCALE yet), the first entity of
  // each kind kept as read for want of a class.
  static constexpr size_t kNowhere = SIZE_MAX;
  mutable bool m_guessing = false;
  mutable size_t m_guessedUtf8 = kNowhere, m_guessedCp1252 = kNowhere;
  size_t m_unscaled = kNowhere;
  std::map<std::string, size_t, std::less<>> m_keptForWantOfClass;
};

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

// ---------------------------------------------------------------- header and classes

// The variables the writer writes itself from what the drawing holds, or
// anew: the version and code page it writes, the handle seed, the extents
// and the save times (which a save makes stale).
bool IsWrittenAnew(std::string_view name) {
  static const char* const kNames[] = {"$ACADVER",  "$DWGCODEPAGE", "$HANDSEED",  "$EXTMIN", "$EXTMAX",
                                       "$TDUPDATE", "$TDUUPDATE"};
  for (const char* n : kNames)
    if (name == n) return true;
  return false;
}

void Reader::Header() {
  Group g;
  std::string name;
  std::unordered_set<std::string> keptNames;
  KeptVariable* kept = nullptr;
  for (;;) {
    if (!m_lexer.Next(g)) Fail(m_lexer.Line(), "the file ends inside the header");
    if (g.code == 0) {
      if (Trim(g.value) != "ENDSEC") Fail(g.line, "ENDSEC expected at the end of the header");
      break;
    }
    if (g.code == 9) {
      name = std::string(Trim(g.value));
      kept = nullptr;
      if (!IsWrittenAnew(name) && keptNames.insert(name).second) {  // a variable's first place
        m_keptHeader.push_back({name, {}});
        kept = &m_keptHeader.back();
      }
    } else if (!name.empty()) {
      auto [it, first] = m_header.try_emplace(name);  // a variable's first value
      if (first) {
        it->second.text = std::string(g.value);
        it->second.group = g;
        it->second.group.value = it->second.text;
      }
      if (kept != nullptr) kept->groups.emplace_back(g.code, std::string(g.value));
    }
  }
  auto version = m_header.find("$ACADVER");
  auto codePage = m_header.find("$DWGCODEPAGE");
  if (version != m_header.end() && Trim(version->second.group.value) >= "AC1021") {
    m_encoding = dxf::Encoding::kUtf8;
  } else if (codePage != m_header.end() && !dxf::EncodingOfCodePage(codePage->second.group.value, m_encoding)) {
    Note("code page " + std::string(Trim(codePage->second.group.value)) +
         " is not known: texts are read as UTF-8 where they are valid UTF-8, else as code page 1252");
  }
  // Every other variable is kept as read, in its place; texts are read in
  // the encoding the header told.
  for (KeptVariable& v : m_keptHeader)
    for (auto& [code, value] : v.groups)
      if (dxf::KindOf(code) == dxf::Kind::kString) value = dxf::DecodeText(value, m_encoding);
  auto dimscale = m_header.find("$DIMSCALE");
  if (dimscale != m_header.end() && dimscale->second.group.code == 40 && dimscale->second.group.real > 0.0)
    m_dimscale = dimscale->second.group.real;
  // The sections read before it read texts and dimensions without what it
  // tells: where that changes what they read, it is out of place.
  size_t first = kNowhere;
  if (m_encoding != dxf::Encoding::kGuess && m_encoding != dxf::Encoding::kUtf8) first = std::min(first, m_guessedUtf8);
  if (m_encoding != dxf::Encoding::kGuess && m_encoding != dxf::Encoding::kCp1252)
    first = std::min(first, m_guessedCp1252);
  if (m_dimscale != 1.0) first = std::min(first, m_unscaled);
  if (first != kNowhere) OutOfPlace(m_sections[first].rank);
}

void Reader::Classes() {
  Record r;
  for (;;) {
    ReadRecord(r);
    if (r.type == "ENDSEC") break;
    if (r.type != "CLASS") Fail(r.line, "CLASS expected");
    m_classes[Text(r, 1)] = ClassInfo{Text(r, 2), Text(r, 3), static_cast<int>(r.Int(90))};
  }
  // Entities of a class read before it were kept as of a kind the host does
  // not know, not as proxies of the class.
  size_t first = kNowhere;
  for (const auto& [kind, at] : m_keptForWantOfClass)
    if (m_classes.count(kind)) first = std::min(first, at);
  if (first != kNowhere) OutOfPlace(m_sections[first].rank);
}

// ---------------------------------------------------------------- tables

template <class T>
std::unique_ptr<T> Reader::NewRecord(const Record& r) {
  std::unique_ptr<T> record(new T());
  std::string name = Text(r, 2);
  if (record->setName(name.c_str()) != Zcad::eOk)
    Fail(r.LineOf(2), std::string(r.type) + ": \"" + name + "\" is no valid name");
  return record;
}

void Reader::UseHandle(const Record* r) {
  const Group* h = r != nullptr ? r->Find(5) : nullptr;
  uint64_t named = h != nullptr ? static_cast<uint64_t>(h->integer) : 0;
  if (named != 0 && named <= kLastKeptHandle && m_db->setHandseed(ZcDbHandle(named)) == Zcad::eOk) return;
  OwnHandle(named != 0 && named <= kLastKeptHandle);
  m_db->setHandseed(ZcDbHandle(m_nextProvisional));
}

void Reader::Keep(ZcDbObject* object, const Record* r) {
  uint64_t handle = object->objectHandle().value();
  if (handle <= kLastKeptHandle) {  // the file's
    m_maxHandle = std::max(m_maxHandle, handle);
    return;
  }
  const Group* h = r != nullptr ? r->Find(5) : nullptr;
  uint64_t named = h != nullptr ? static_cast<uint64_t>(h->integer) : 0;
  if (named > kLastKeptHandle) Note("handles above 3FFFFFFFFFFFFFFF were given new numbers");
  MapFileHandle(named, object->objectId());
  Provisional(object->objectId());
}

void Reader::Provisional(ZcDbObjectId id) {
  uint64_t handle = id.handle().value();
  m_provisionalAt[handle] = m_provisional.size();
  m_provisional.push_back({id, 0});
  m_nextProvisional = std::max(m_nextProvisional, handle + 1);
}

void Reader::Wish(ZcDbObjectId id, uint64_t fileHandle) {
  auto at = m_provisionalAt.find(id.handle().value());
  if (at != m_provisionalAt.end() && m_provisional[at->second].wished == 0) m_provisional[at->second].wished = fileHandle;
}

void Reader::GiveHandles() {
  auto taken = [&](uint64_t h) {
    ZcDbObjectId id;
    return m_db->getZcDbObjectId(id, false, ZcDbHandle(h)) == Zcad::eOk;
  };
  std::vector<const ProvisionalObject*> rest;
  for (const ProvisionalObject& p : m_provisional) {
    if (p.wished != 0 && p.wished <= kLastKeptHandle && !taken(p.wished)) {
      DbInternals::SetHandle(DbInternals::ObjectOf(p.id), ZcDbHandle(p.wished));
      m_maxHandle = std::max(m_maxHandle, p.wished);
    } else {
      rest.push_back(&p);
    }
  }
  // After the file's last handle; from there on, up from the first one
  // free, so that no handle lies past those the reader keeps.
  uint64_t next = m_maxHandle + 1, low = 1;
  for (const ProvisionalObject* p : rest) {
    uint64_t h = 0;
    do h = next <= kLastKeptHandle ? next++ : low++;
    while (taken(h));
    DbInternals::SetHandle(DbInternals::ObjectOf(p->id), ZcDbHandle(h));
    m_givenHandles.insert(h);
    m_maxHandle = std::max(m_maxHandle, h);
  }
  m_provisional.clear();
  m_provisionalAt.clear();
}

void Reader::MapFileHandle(uint64_t named, ZcDbObjectId id) {
  // The first object of a handle in the file keeps it: a later one of the
  // same handle is found through it only while no object of the file has it.
  // (Above the handles kept, the drawing's are provisional.)
  ZcDbObjectId holder;
  bool held = named <= kLastKeptHandle && m_db->getZcDbObjectId(holder, false, ZcDbHandle(named)) == Zcad::eOk;
  if (named != 0 && !held) m_movedHandles.emplace(named, id);
}

ZcDbObjectId Reader::ObjectOfFileHandle(uint64_t handle) const {
  auto moved = m_movedHandles.find(handle);
  if (moved != m_movedHandles.end()) return moved->second;
  ZcDbObjectId id;
  if (m_givenHandles.count(handle) || m_db->getZcDbObjectId(id, false, ZcDbHandle(handle)) != Zcad::eOk)
    return ZcDbObjectId();
  return id;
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
    if (table == "VPORT" || table == "VIEW" || table == "UCS" || table == "DIMSTYLE") {
      // The head of a table kept as read: its name, and its handle.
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

// ---------------------------------------------------------------- blocks and entities

void Reader::Blocks() {
  Record r;
  for (;;) {
    size_t start = m_lexer.KeepFrom();
    ReadRecord(r);
    if (r.type == "ENDSEC") break;
    if (r.type != "BLOCK") Fail(r.line, "BLOCK expected");
    std::string name = Text(r, 2);
    if (name.empty()) Fail(r.LineOf(2), "BLOCK without a name");
    if (!IsDimensionPicture(name)) {
      Block(r, name, r);  // the record made here for a file without block records (release 12)
      continue;
    }
    // A dimension's picture is read only if something names it (a dimension
    // the host keeps as read): its text is kept till the file is read.
    Record e;
    do {
      ReadRecord(e);
      if (e.type == "ENDSEC" || e.type == "BLOCK") Fail(e.line, "ENDBLK expected");
    } while (e.type != "ENDBLK");
    const Group* h = r.Find(5);
    m_pictureTexts.push_back({name, std::string(m_lexer.Slice(start, m_lexer.KeepFrom())), r.line,
                              h != nullptr ? static_cast<uint64_t>(h->integer) : 0, false});
  }
}

void Reader::Block(const Record& r, const std::string& name, const Record& handleOf) {
  ZcDbObjectId id = BlockNamed(name, r.line, &handleOf);
  m_undefinedBlocks.erase(Utf8ToLower(name));
  ZcDbBlockTableRecord* block = nullptr;
  zcdbOpenObject(block, id, ZcDb::kForWrite);
  Zcad::ErrorStatus es = block->setOrigin(r.Point(10));
  block->close();
  Check(es, r, 10, "the base point");
  Record e;
  for (;;) {
    Release();  // the BLOCK record is not looked at again
    ReadRecord(e);
    if (e.type == "ENDBLK") break;
    if (e.type == "ENDSEC" || e.type == "BLOCK") Fail(e.line, "ENDBLK expected");
    Entity(e, id);
  }
}

void Reader::NamedPictures() {
  for (bool more = true; more;) {  // a picture read may name others
    more = false;
    for (PictureText& picture : m_pictureTexts) {
      if (picture.read || !m_namedPictures.count(Utf8ToLower(picture.name))) continue;
      picture.read = more = true;
      dxf::Lexer lexer(picture.text, picture.line);
      std::swap(m_lexer, lexer);
      FileText* file = m_file;
      m_file = nullptr;  // the file's text is given back already
      ArenaScope arena(DbInternals::ArenaOf(m_db.get()));
      Record r;
      ReadRecord(r);
      // The block record takes the handle of the file's, else the BLOCK's (release 12).
      auto record = m_pictureRecords.find(Utf8ToLower(picture.name));
      Record handleOf;
      Group h;
      h.code = 5;
      h.integer = static_cast<int64_t>(record != m_pictureRecords.end() ? record->second : picture.handle);
      if (h.integer != 0) handleOf.groups.push_back(h);
      Block(r, picture.name, handleOf);
      m_pictures.push_back(RecordId(BlockTableOf(m_db.get()), picture.name.c_str()));
      if (m_lexer.Underflows() != 0) Note("numbers too small for a double (1e-400) were read as 0");
      std::swap(m_lexer, lexer);
      m_file = file;
    }
  }
}

void Reader::NamePicture(const std::vector<Group>& groups, bool dimension) {
  for (const Group& g : groups) {
    if (g.code >= 1000) break;
    if (g.code == 100) dimension = Trim(g.value) == "AcDbDimension";
    if (dimension && g.code == 2) {
      std::string name = Text(g);
      if (IsDimensionPicture(name)) m_namedPictures.insert(Utf8ToLower(name));
    }
  }
}

void Reader::Entities() {
  ZcDbObjectId model = BlockNamed("*Model_Space", m_lexer.Line());
  ZcDbObjectId paper = BlockNamed("*Paper_Space", m_lexer.Line());
  m_undefinedBlocks.erase("*model_space");
  m_undefinedBlocks.erase("*paper_space");
  Record r;
  for (;;) {
    Release();
    ReadRecord(r);
    if (r.type == "ENDSEC") break;
    Entity(r, r.Int(67) == 1 ? paper : model);
  }
}

ZcGePoint3d Reader::Ocs(const Record& r, int code, const ZcGeVector3d& n, double elevation) {
  ZcGePoint3d p = r.Point(code);
  if (n.x != 0.0 || n.y != 0.0 || n.z != 1.0 || elevation != 0.0) {
    m_asRead.normal = n;
    m_asRead.values.push_back(p);
  }
  return FromOcs(n, p, elevation);
}

ZcGeVector3d Reader::NormalKept(const Record& r) {
  m_asRead.normal = r.Normal();
  return m_asRead.normal;
}

void Reader::KeepAsRead(ZcDbObject* object) {
  if (m_asRead.Holds()) DbInternals::SetAsRead(object, std::move(m_asRead));
  m_asRead = AsRead();
}

void Reader::Entity(Record& r, ZcDbObjectId block) {
  m_asRead = AsRead();
  std::string_view type = r.type;
  EntityPtr e;
  if (type == "LINE") e = Line(r);
  else if (type == "CIRCLE") e = Circle(r, false);
  else if (type == "ARC") e = Circle(r, true);
  else if (type == "LWPOLYLINE") e = LwPolyline(r);
  else if (type == "TEXT") e = TextEntity(r);
  else if (type == "ATTDEF") e = AttributeDefinition(r);
  else if (type == "MTEXT") e = MText(r);
  else if (type == "HATCH") e = Hatch(r);
  else if (type == "DIMENSION") e = Dimension(r);
  else if (type == "POLYLINE") return Polyline(r, block);
  else if (type == "INSERT" || type == "ACAD_TABLE") return Insert(r, block);
  else if (type == "VERTEX" || type == "SEQEND" || type == "ATTRIB")
    Fail(r.line, std::string(type) + " outside a POLYLINE or INSERT");
  else if (const ZcRxClass* cls = CustomClass(type)) return Custom(r, cls, block);
  else if (m_classes.count(type)) return Proxy(r, block);
  else {
    if (m_inSection && !WasRead(kClasses) && m_keptForWantOfClass.find(type) == m_keptForWantOfClass.end())
      m_keptForWantOfClass.emplace(std::string(type), m_sections.size() - 1);
    return Kept(r, block);
  }
  if (e == nullptr) return Kept(r, block);  // a form of its kind the host does not model
  Properties(e.get(), r);
  if (!ZcDbDimension::cast(e.get())) XData(e.get(), r);
  Append(block, std::move(e), r)->close();
}

ZcDbEntity* Reader::Append(ZcDbObjectId blockId, EntityPtr entity, const Record& r) {
  ZcDbBlockTableRecord* block = nullptr;
  zcdbOpenObject(block, blockId, ZcDb::kForWrite);
  UseHandle(&r);
  ZcDbObjectId id;
  Zcad::ErrorStatus es = block->appendZcDbEntity(id, entity.get());
  block->close();
  Check(es, r.line, r, "the entity");
  ZcDbEntity* added = entity.release();
  Keep(added, &r);
  KeepAsRead(added);
  return added;
}

// The common properties: layer, linetype, colour, line weight, linetype
// scale, visibility; read by the entity base. Other programs write them
// after the entity's own subclass marker too ("100 AcDbLine 8 plate"): no
// subclass of the standard entities gives their codes another meaning, so
// they are read wherever they stand before the extended data, up to a
// table's own data. Of a class of another program (custom entities, proxies)
// only the groups before its first subclass are read: the rest is its own.
void Reader::Properties(ZcDbEntity* e, const Record& r, bool own) {
  std::vector<DxfGroup> common;
  const Group* colorName = nullptr;
  int64_t paletteIndex = INT64_MIN;  // none
  for (const Group& g : r.groups) {
    if (g.code >= 1000) break;
    if (g.code == 100 && Trim(g.value) != "AcDbEntity" && (own || Trim(g.value) == "AcDbTable")) break;
    DxfGroup d;
    d.code = g.code;
    switch (g.code) {
      case 8:
      case 6:
        d.text = Text(g);
        if (d.text.empty()) continue;
        g.code == 8 ? EnsureLayer(d.text, g.line) : EnsureLinetype(d.text, g.line);
        break;
      case 62:
        d.integer = g.integer;
        paletteIndex = g.integer;
        break;
      case 420:
      case 370:
      case 60: d.integer = g.integer; break;
      case 48:
        if (!(g.real > 0.0)) {  // kept as written, drawn at 1
          Note("linetype scales of entities of 0 or below (group 48) are drawn at 1 and kept as read");
          m_asRead.linetypeScale = std::string(Trim(g.value));
          continue;
        }
        d.real[0] = g.real;
        break;
      case 430: colorName = &g; continue;
      default: continue;
    }
    common.push_back(std::move(d));
  }
  DxfGroupFiler filer(m_db.get());
  filer.setGroups(std::move(common));
  e->ZcDbEntity::dxfInFields(&filer);
  KeepPaletteIndex(e->color(), paletteIndex);
  if (colorName != nullptr) {
    std::string name = Text(*colorName);
    size_t dollar = name.find('$');
    ZcCmColor color = e->color();
    if (dollar == std::string::npos)
      color.setNames(name.c_str());
    else
      color.setNames(name.substr(dollar + 1).c_str(), name.substr(0, dollar).c_str());
    e->setColor(color);
  }
}

void Reader::KeepPaletteIndex(const ZcCmColor& color, int64_t index) {
  if (index < -256 || index > 256) return;
  if (index < 0) index = -index;            // a layer's off mark, which means nothing here
  if (color.isByColor() && index != color.colorIndex()) {
    m_asRead.colorIndex = static_cast<int16_t>(index);
    m_asRead.colorRgb = color.rgb();
  }
}

void Reader::XData(ZcDbObject* object, const Record& r, double* dimscale, double* dimlfac) {
  size_t first = 0;
  while (first < r.groups.size() && r.groups[first].code != 1001) ++first;
  if (first == r.groups.size()) return;
  resbuf* head = nullptr;
  resbuf** tail = &head;
  struct Free {
    resbuf*& list;
    ~Free() { zcutRelRb(list); }
  } guard{head};
  auto add = [&](int type) {
    resbuf* rb = zcutNewRb(type);
    if (rb == nullptr) throw std::bad_alloc();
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
        app = Stored(g);
        if (app.empty()) Fail(g.line, std::string(r.type) + ": extended data without an application name");
        EnsureRegApp(app, g.line);
        add(1001)->resval.rstring = zcutNewString(app.c_str());
        break;
      case 1000:
      case 1002:
      case 1003: add(g.code)->resval.rstring = zcutNewString(Text(g).c_str()); break;
      case 1005:
        add(g.code)->resval.rstring = zcutNewString(std::string(g.value).c_str());
        if (m_xdataHandles.empty() || m_xdataHandles.back() != object) m_xdataHandles.push_back(object);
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
  auto brace = [&](size_t i, const char* which) { return groups[i].code == 1002 && Trim(Stored(groups[i])) == which; };
  for (size_t i = first; i < groups.size();) {
    const Group& g = groups[i];
    if (dimscale != nullptr && g.code == 1000 && SameName(app, "ACAD") && SameName(Trim(Stored(g)), "DSTYLE") &&
        i + 1 < groups.size() && brace(i + 1, "{")) {
      // A dimension style override: the dimension's own scale and linear
      // factor (40 and 144) are not extended data; what else it holds is
      // kept as it was, balanced, for the writer to add them to again.
      size_t close = i + 2, depth = 1, appEnd = i + 2;
      while (appEnd < groups.size() && groups[appEnd].code != 1001) ++appEnd;
      for (; close < appEnd; ++close) {
        depth += brace(close, "{") ? 1 : 0;
        depth -= brace(close, "}") ? 1 : 0;
        if (depth == 0) break;
      }
      if (close == appEnd) {
        Note("dimension style overrides without their closing brace were dropped");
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
          Note(kUnapplied);
          kept.emplace_back(j, end);
          j = end;
        } else if (groups[j].code != 1070) {
          Note(kUnapplied);
          kept.emplace_back(j, after(j));
          j = kept.back().second;
        } else if (j + 1 == close || groups[j + 1].code == 1002) {
          Note("dimension style overrides of a variable without its value were dropped");
          ++j;
        } else if (groups[j].integer == 40 || groups[j].integer == 144) {
          if (groups[j + 1].code == 1040)
            *(groups[j].integer == 40 ? dimscale : dimlfac) = groups[j + 1].real;
          else
            Note("dimension style overrides of the scale or the linear factor that are no real number were dropped");
          j = after(j + 1);
        } else {
          kept.emplace_back(j, after(j + 1));
          j = kept.back().second;
        }
      }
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
  Zcad::ErrorStatus es = head ? object->setXData(head) : Zcad::eOk;
  if (es == Zcad::eXdataSizeExceeded)
    Note("extended data of more than 16383 bytes was dropped");
  else if (es != Zcad::eOk)
    Check(es, r.LineOf(1001), r, "the extended data");
}

// ---------------------------------------------------------------- the standard entities

// A number of a group that must lie in [low, high] (flags, modes, counts).
int64_t InRange(const Record& r, int code, int64_t fallback, int64_t low, int64_t high) {
  const Group* g = r.Find(code);
  if (g == nullptr) return fallback;
  if (g->integer < low || g->integer > high)
    Fail(g->line, std::string(r.type) + ": " + std::to_string(g->integer) + " is no value for group " +
                      std::to_string(code));
  return g->integer;
}

EntityPtr Reader::Line(const Record& r) {
  auto line = Make<ZcDbLine>();
  Check(line->setStartPoint(r.Point(10)), r, 10, "the start point");
  Check(line->setEndPoint(r.Point(11)), r, 11, "the end point");
  if (r.Find(39)) Check(line->setThickness(r.Real(39)), r, 39, "the thickness");
  if (r.Find(210)) Check(line->setNormal(r.Normal()), r, 210, "the normal");
  return EntityPtr(line.release());
}

EntityPtr Reader::Circle(const Record& r, bool arc) {
  ZcGeVector3d n = r.Normal();
  auto set = [&](auto* c) {
    Check(c->setNormal(n), r, 210, "the normal");
    Check(c->setCenter(Ocs(r, 10, n)), r, 10, "the centre");
    Check(c->setRadius(r.Real(40)), r, 40, "the radius");
    if (r.Find(39)) Check(c->setThickness(r.Real(39)), r, 39, "the thickness");
  };
  if (!arc) {
    auto circle = Make<ZcDbCircle>();
    set(circle.get());
    return EntityPtr(circle.release());
  }
  auto a = Make<ZcDbArc>();
  set(a.get());
  Check(a->setStartAngle(Radians(r.Real(50))), r, 50, "the start angle");
  Check(a->setEndAngle(Radians(r.Real(51))), r, 51, "the end angle");
  return EntityPtr(a.release());
}

EntityPtr Reader::LwPolyline(const Record& r) {
  auto pline = Make<ZcDbPolyline>();
  std::vector<ZcDbPolyline::Vertex> vertices;
  for (size_t i = 0; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    if (g.code == 10) {
      ZcDbPolyline::Vertex v;
      v.point.x = g.real;
      if (i + 1 < r.groups.size() && r.groups[i + 1].code == 20) v.point.y = r.groups[++i].real;
      vertices.push_back(v);
    } else if (!vertices.empty() && (g.code == 40 || g.code == 41 || g.code == 42)) {
      (g.code == 40 ? vertices.back().startWidth : g.code == 41 ? vertices.back().endWidth : vertices.back().bulge) =
          g.real;
    }
  }
  if (const Group* count = r.Find(90))
    if (count->integer != static_cast<int64_t>(vertices.size()))
      Fail(count->line, "LWPOLYLINE: group 90 counts " + std::to_string(count->integer) + " vertices, the entity has " +
                            std::to_string(vertices.size()));
  for (const ZcDbPolyline::Vertex& v : vertices)
    Check(pline->addVertexAt(pline->numVerts(), v.point, v.bulge, v.startWidth, v.endWidth), r, 10, "a vertex");
  pline->setClosed(r.Int(70) & 1);
  pline->setElevation(r.Real(38));
  Check(pline->setNormal(r.Normal()), r, 210, "the normal");
  if (r.Find(43)) Check(pline->setConstantWidth(r.Real(43)), r, 43, "the width");
  if (r.Find(39)) Check(pline->setThickness(r.Real(39)), r, 39, "the thickness");
  return EntityPtr(pline.release());
}

void Reader::Polyline(const Record& r, ZcDbObjectId block) {
  int64_t flags = r.Int(70);
  if (flags & (8 | 16 | 64)) return Kept(r, block);  // 3D polylines and meshes
  auto pline = Make<ZcDb2dPolyline>();
  ZcGeVector3d n = r.Normal();
  double elevation = r.Point(10).z;
  Check(pline->setNormal(n), r, 210, "the normal");
  Check(pline->setElevation(elevation), r, 30, "the elevation");
  if (r.Find(39)) Check(pline->setThickness(r.Real(39)), r, 39, "the thickness");
  if (r.Find(40)) Check(pline->setDefaultStartWidth(r.Real(40)), r, 40, "the width");
  if (r.Find(41)) Check(pline->setDefaultEndWidth(r.Real(41)), r, 41, "the width");
  int64_t curve = r.Int(75);
  pline->setPolyType(flags & 4 ? (curve == 5 ? ZcDb::k2dQuadSplinePoly : ZcDb::k2dCubicSplinePoly)
                               : flags & 2 ? ZcDb::k2dFitCurvePoly : ZcDb::k2dSimplePoly);
  if (flags & 1) pline->makeClosed();
  Properties(pline.get(), r);
  XData(pline.get(), r);
  ZcDbEntity* added = Append(block, EntityPtr(pline.release()), r);
  auto* owner = static_cast<ZcDb2dPolyline*>(added);
  CloseOnExit closeOwner{owner};
  Record v;
  for (;;) {
    ReadRecord(v);
    if (v.type == "SEQEND") break;
    if (v.type != "VERTEX") Fail(v.line, "VERTEX or SEQEND expected after a POLYLINE");
    if (v.Int(70) & 16) {  // a spline's frame: the host draws the fitted vertices
      Note("the frame points of spline-fit polylines are not kept");
      continue;
    }
    m_asRead = AsRead();
    auto vertex = Make<ZcDb2dVertex>();
    Check(vertex->setPosition(Ocs(v, 10, n, elevation)), v, 10, "the position");
    if (v.Find(42)) Check(vertex->setBulge(v.Real(42)), v, 42, "the bulge");
    if (v.Find(40)) Check(vertex->setStartWidth(v.Real(40)), v, 40, "the width");
    if (v.Find(41)) Check(vertex->setEndWidth(v.Real(41)), v, 41, "the width");
    Properties(vertex.get(), v);
    XData(vertex.get(), v);
    Follower(std::move(vertex), v, "the vertex", [&](ZcDb2dVertex* e) { return owner->appendVertex(e); });
  }
}

void Reader::TextFields(ZcDbText* t, const Record& r, int verticalCode) {
  ZcGeVector3d n = NormalKept(r);
  Check(t->setNormal(n), r, 210, "the normal");
  Check(t->setPosition(Ocs(r, 10, n)), r, 10, "the position");
  Check(t->setAlignmentPoint(r.Find(11) ? Ocs(r, 11, n) : t->position()), r, 11, "the alignment point");
  if (r.Find(40)) Check(t->setHeight(r.Real(40)), r, 40, "the height");
  Check(t->setTextString(Text(r, 1).c_str()), r, 1, "the text");
  if (r.Find(50)) Check(t->setRotation(Radians(r.Real(50))), r, 50, "the rotation");
  if (r.Find(41)) Check(t->setWidthFactor(r.Real(41)), r, 41, "the width factor");
  if (r.Find(51)) Check(t->setOblique(Radians(r.Real(51))), r, 51, "the oblique angle");
  if (r.Find(39)) Check(t->setThickness(r.Real(39)), r, 39, "the thickness");
  std::string style = r.Find(7) ? Text(r, 7) : std::string("Standard");
  Check(t->setTextStyle(EnsureStyle(style, r.LineOf(7))), r, 7, "the text style");
  t->setHorizontalMode(static_cast<ZcDb::TextHorzMode>(InRange(r, 72, 0, 0, 5)));
  t->setVerticalMode(static_cast<ZcDb::TextVertMode>(InRange(r, verticalCode, 0, 0, 3)));
}

EntityPtr Reader::TextEntity(const Record& r) {
  auto text = Make<ZcDbText>();
  TextFields(text.get(), r, 73);
  return EntityPtr(text.release());
}

EntityPtr Reader::AttributeDefinition(const Record& r) {
  auto def = Make<ZcDbAttributeDefinition>();
  TextFields(def.get(), r, 74);
  Check(def->setTag(Text(r, 2).c_str()), r, 2, "the tag");
  def->setPrompt(Text(r, 3).c_str());
  int64_t flags = r.Int(70);
  def->setInvisible(flags & 1);
  def->setConstant(flags & 2);
  def->setVerifiable(flags & 4);
  def->setPreset(flags & 8);
  def->setFieldLength(static_cast<int16_t>(InRange(r, 73, 0, 0, 32767)));
  return EntityPtr(def.release());
}

EntityPtr Reader::Attribute(const Record& r) {
  auto attribute = Make<ZcDbAttribute>();
  std::string tag = Text(r, 2);
  int64_t flags = r.Int(70);
  if (flags & 2) {  // constant: only a definition hands that on
    ZcDbAttributeDefinition def;
    def.setConstant(true);
    attribute->setAttributeFromBlock(&def, ZcGeMatrix3d());
  }
  TextFields(attribute.get(), r, 74);
  Check(attribute->setTag(tag.c_str()), r, 2, "the tag");
  attribute->setInvisible(flags & 1);
  attribute->setFieldLength(static_cast<int16_t>(InRange(r, 73, 0, 0, 32767)));
  return EntityPtr(attribute.release());
}

void Reader::Insert(const Record& r, ZcDbObjectId block) {
  std::string name = Text(r, 2);
  if (name.empty()) Fail(r.LineOf(2), std::string(r.type) + " without a block name");
  std::unique_ptr<ZcDbBlockReference, DestroyEntity> ref;
  int64_t columns = 1, rows = 1;
  if (r.type == "INSERT") {
    columns = InRange(r, 70, 1, INT32_MIN, INT32_MAX);
    rows = InRange(r, 71, 1, INT32_MIN, INT32_MAX);
    if (columns < 1 || rows < 1) {
      Note("multiple inserts of a row or column count below 1 were read with 1 row or column there");
      columns = std::max<int64_t>(1, columns);
      rows = std::max<int64_t>(1, rows);
    }
  }
  if (r.type == "ACAD_TABLE") {
    ref.reset(Make<ZcDbTable>().release());
  } else if (columns > 1 || rows > 1) {
    auto multiple = Make<ZcDbMInsertBlock>();
    multiple->setColumns(static_cast<int32_t>(columns));
    multiple->setRows(static_cast<int32_t>(rows));
    Check(multiple->setColumnSpacing(r.Real(44)), r, 44, "the column spacing");
    Check(multiple->setRowSpacing(r.Real(45)), r, 45, "the row spacing");
    ref.reset(multiple.release());
  } else {
    ref = Make<ZcDbBlockReference>();
  }
  ZcGeVector3d n = NormalKept(r);
  Check(ref->setNormal(n), r, 210, "the normal");
  Check(ref->setPosition(Ocs(r, 10, n)), r, 10, "the insertion point");
  ZcGeScale3d scaled(r.Real(41, 1.0), r.Real(42, 1.0), r.Real(43, 1.0));
  if (scaled.sz == 0.0 && scaled.sx != 0.0 && scaled.sy != 0.0) {
    // A flat reference (other programs write one of a block in one plane):
    // a Z scale of 1 draws the same where the block is flat, and the file's
    // 0 is written again.
    Note("block references of Z scale 0 were read with Z scale 1");
    scaled.sz = 1.0;
    m_asRead.zeroZScale = true;
  }
  int scale = 41;  // the group a refusal names: the first scale of 0 if there is one
  for (int code : {43, 42, 41})
    if (r.Real(code, 1.0) == 0.0) scale = code;
  Check(ref->setScaleFactors(scaled), r, scale, "the scale");
  if (r.Find(50)) Check(ref->setRotation(Radians(r.Real(50))), r, 50, "the rotation");
  Check(ref->setBlockTableRecord(BlockNamed(name, r.LineOf(2))), r, 2, "the block");
  Properties(ref.get(), r);
  XData(ref.get(), r);
  ZcDbEntity* added = Append(block, EntityPtr(ref.release()), r);
  if (IsDimensionPicture(name)) {
    m_asReadEntities.push_back(added->objectId());
    m_namedPictures.insert(Utf8ToLower(name));
  }
  auto* owner = static_cast<ZcDbBlockReference*>(added);
  CloseOnExit closeOwner{owner};
  if (r.Int(66) != 1) return;
  Record a;
  for (;;) {
    ReadRecord(a);
    if (a.type == "SEQEND") break;
    if (a.type != "ATTRIB") Fail(a.line, "ATTRIB or SEQEND expected after a block reference");
    m_asRead = AsRead();
    EntityPtr attribute = Attribute(a);
    Properties(attribute.get(), a);
    XData(attribute.get(), a);
    Follower(std::move(attribute), a, "the attribute",
             [&](ZcDbEntity* e) { return owner->appendAttribute(static_cast<ZcDbAttribute*>(e)); });
  }
}

EntityPtr Reader::MText(const Record& r) {
  auto mtext = Make<ZcDbMText>();
  ZcGeVector3d n = NormalKept(r);
  Check(mtext->setNormal(n), r, 210, "the normal");
  Check(mtext->setLocation(r.Point(10)), r, 10, "the insertion point");
  if (r.Find(40)) Check(mtext->setTextHeight(r.Real(40)), r, 40, "the height");
  if (r.Find(41)) Check(mtext->setWidth(r.Real(41)), r, 41, "the width");
  mtext->setAttachment(static_cast<ZcDbMText::AttachmentPoint>(InRange(r, 71, 1, 1, 9)));
  // The text comes in pieces (3) before its end (1).
  std::string raw;
  for (const Group& g : r.groups)
    if (g.code == 3) raw += g.value;
  if (const Group* end = r.Find(1)) raw += end->value;
  Check(mtext->setContents(Decode(raw).c_str()), r, 1, "the text");
  std::string style = r.Find(7) ? Text(r, 7) : std::string("Standard");
  Check(mtext->setTextStyle(EnsureStyle(style, r.LineOf(7))), r, 7, "the text style");
  double rotation = Radians(r.Real(50));
  if (r.Find(11)) {  // the direction of the text in the world, which wins over the angle
    ZcGePoint3d d = r.Point(11);
    rotation = dxf::RotationOfDirection(n, ZcGeVector3d(d.x, d.y, d.z));
    m_asRead.values.push_back(d);
  }
  Check(mtext->setRotation(rotation), r, 50, "the rotation");
  return EntityPtr(mtext.release());
}

// Walks a record's groups in the order their counts and codes prescribe.
class Cursor {
 public:
  Cursor(const Record& r, size_t at) : m_r(r), m_i(at) {}
  bool At(int code) const { return m_i < m_r.groups.size() && m_r.groups[m_i].code == code; }
  // The next group, whatever its code; null at the end or at extended data.
  const Group* Take() {
    if (m_i >= m_r.groups.size() || m_r.groups[m_i].code >= 1000) return nullptr;
    return &m_r.groups[m_i++];
  }
  const Group& Expect(int code) {
    if (!At(code))
      Fail(m_i < m_r.groups.size() ? m_r.groups[m_i].line : m_r.line,
           std::string(m_r.type) + ": group " + std::to_string(code) + " expected");
    return m_r.groups[m_i++];
  }
  double Real(int code) { return Expect(code).real; }
  ZcGePoint2d Point(int code) {
    double x = Real(code);
    return ZcGePoint2d(x, Real(code + 10));
  }
  // A count of what follows; the file holds what it counts or is refused.
  int64_t Count(int code) {
    const Group& g = Expect(code);
    if (g.integer < 0) Fail(g.line, std::string(m_r.type) + ": a negative count");
    return g.integer;
  }

 private:
  const Record& m_r;
  size_t m_i;
};

// A hatch loop as vertices with bulges.
struct LoopPath {
  std::vector<ZcGePoint2d> vertices;
  std::vector<double> bulges;
  void Add(const ZcGePoint2d& p, double bulge) {
    vertices.push_back(p);
    bulges.push_back(bulge);
  }
};

// An arc edge from its DXF form: clockwise arcs keep their angles mirrored.
void AddArcEdge(LoopPath& path, const ZcGePoint2d& c, double radius, double a0, double a1, bool ccw) {
  double start = ccw ? a0 : -a0, end = ccw ? a1 : -a1;
  double sweep = ccw ? NormalizeAngle(end - start) : NormalizeAngle(start - end);
  if (sweep == 0.0) sweep = 2.0 * kPi;
  double sign = ccw ? 1.0 : -1.0;
  auto at = [&](double t) { return ZcGePoint2d(c.x + radius * std::cos(t), c.y + radius * std::sin(t)); };
  if (sweep > 2.0 * kPi - 1e-9) {  // a whole circle: two halves, as a bulge cannot turn all round
    path.Add(at(start), sign);
    path.Add(at(start + sign * kPi), sign);
  } else {
    path.Add(at(start), sign * std::tan(sweep / 4.0));
  }
}

EntityPtr Reader::Hatch(const Record& r) {
  auto hatch = Make<ZcDbHatch>();
  size_t at = 0;
  while (at < r.groups.size() && r.groups[at].code != 91) ++at;
  Cursor c(r, at);
  int64_t loops = r.Find(91) ? c.Count(91) : 0;
  for (int64_t l = 0; l < loops; ++l) {
    int64_t flags = c.Expect(92).integer;
    LoopPath path;
    if (flags & ZcDbHatch::kPolyline) {
      bool bulged = c.Expect(72).integer != 0;
      c.Expect(73);
      for (int64_t n = c.Count(93), k = 0; k < n; ++k) {
        ZcGePoint2d p = c.Point(10);
        path.Add(p, bulged && c.At(42) ? c.Real(42) : 0.0);
      }
    } else {
      for (int64_t n = c.Count(93), k = 0; k < n; ++k) {
        const Group& type = c.Expect(72);
        if (type.integer == 1) {
          path.Add(c.Point(10), 0.0);
          c.Point(11);
        } else if (type.integer == 2) {
          ZcGePoint2d center = c.Point(10);
          double radius = c.Real(40), a0 = c.Real(50), a1 = c.Real(51);
          AddArcEdge(path, center, radius, Radians(a0), Radians(a1), c.Expect(73).integer != 0);
        } else if (type.integer == 3) {  // an elliptic arc, as short lines
          ZcGePoint2d center = c.Point(10), major = c.Point(11);
          double ratio = c.Real(40), a0 = Radians(c.Real(50)), a1 = Radians(c.Real(51));
          bool ccw = c.Expect(73).integer != 0;
          double start = ccw ? a0 : -a0, sweep = ccw ? NormalizeAngle(a1 - a0) : -NormalizeAngle(a0 - a1);
          if (sweep == 0.0) sweep = 2.0 * kPi;
          int steps = 32;
          for (int s = 0; s < steps; ++s) {
            double t = start + sweep * s / steps;
            path.Add(ZcGePoint2d(center.x + major.x * std::cos(t) - ratio * major.y * std::sin(t),
                                 center.y + major.y * std::cos(t) + ratio * major.x * std::sin(t)),
                     0.0);
          }
        } else if (type.integer == 4) {  // a spline, through its control points
          Note("spline edges of hatches are drawn through their control points");
          c.Expect(94);
          bool rational = c.Expect(73).integer != 0;
          c.Expect(74);
          int64_t knots = c.Count(95), points = c.Count(96);
          for (int64_t k2 = 0; k2 < knots; ++k2) c.Expect(40);
          for (int64_t k2 = 0; k2 < points; ++k2) {
            path.Add(c.Point(10), 0.0);
            if (rational && c.At(42)) c.Expect(42);
          }
          if (c.At(97))
            for (int64_t fit = c.Count(97), k2 = 0; k2 < fit; ++k2) c.Point(11);
          if (c.At(12)) c.Point(12);
          if (c.At(13)) c.Point(13);
        } else {
          Fail(type.line, "HATCH: edge type " + std::to_string(type.integer) + " is not known");
        }
      }
    }
    if (c.At(97))
      for (int64_t n = c.Count(97), k = 0; k < n; ++k) c.Expect(330);
    ZcGePoint2dArray vertices;
    ZcGeDoubleArray bulges;
    for (const ZcGePoint2d& p : path.vertices) vertices.append(p);
    bool bulged = false;
    for (double b : path.bulges) bulged = bulged || b != 0.0;
    if (bulged)
      for (double b : path.bulges) bulges.append(b);
    Check(hatch->appendLoop(static_cast<int>(flags & ~ZcDbHatch::kPolyline), vertices, bulges), r.LineOf(92), r,
          "a boundary loop");
  }
  auto type = static_cast<ZcDbHatch::HatchPatternType>(InRange(r, 76, 1, 0, 2));
  Zcad::ErrorStatus es = hatch->setPattern(type, Text(r, 2).c_str());
  if (es != Zcad::eUnknownHatchPattern) Check(es, r, 2, "the pattern");
  if (r.Find(41))
    Check(type == ZcDbHatch::kUserDefined ? hatch->setPatternSpace(r.Real(41)) : hatch->setPatternScale(r.Real(41)),
          r, 41, "the pattern scale");
  if (r.Find(52)) Check(hatch->setPatternAngle(Radians(r.Real(52))), r, 52, "the pattern angle");
  hatch->setPatternDouble(r.Int(77) != 0);
  hatch->setHatchStyle(static_cast<ZcDbHatch::HatchStyle>(InRange(r, 75, 0, 0, 2)));
  hatch->setAssociative(r.Int(71) != 0);
  Check(hatch->setNormal(NormalKept(r)), r, 210, "the normal");
  Check(hatch->setElevation(r.Point(10).z), r, 30, "the elevation");
  return EntityPtr(hatch.release());
}

EntityPtr Reader::Dimension(const Record& r) {
  int64_t type = r.Int(70) & 7;
  ZcGeVector3d n = NormalKept(r);
  std::unique_ptr<ZcDbDimension, DestroyEntity> dim;
  if (type == 0) {
    auto d = Make<ZcDbRotatedDimension>();
    Check(d->setXLine1Point(r.Point(13)), r, 13, "the first point");
    Check(d->setXLine2Point(r.Point(14)), r, 14, "the second point");
    Check(d->setDimLinePoint(r.Point(10)), r, 10, "the dimension line point");
    Check(d->setRotation(Radians(r.Real(50))), r, 50, "the rotation");
    Check(d->setOblique(Radians(r.Real(52))), r, 52, "the oblique angle");
    dim.reset(d.release());
  } else if (type == 1) {
    auto d = Make<ZcDbAlignedDimension>();
    Check(d->setXLine1Point(r.Point(13)), r, 13, "the first point");
    Check(d->setXLine2Point(r.Point(14)), r, 14, "the second point");
    Check(d->setDimLinePoint(r.Point(10)), r, 10, "the dimension line point");
    Check(d->setOblique(Radians(r.Real(52))), r, 52, "the oblique angle");
    dim.reset(d.release());
  } else if (type == 2 || type == 5) {
    auto d = Make<ZcDb3PointAngularDimension>();
    ZcGePoint3d center = r.Point(15), x1 = r.Point(13), x2 = r.Point(14), arc = r.Point(10);
    if (type == 2) {
      // Between two lines (13-14 and 15-10): their crossing is the centre, and
      // each line's end away from it gives the side of the angle.
      ZcGePoint3d a = r.Point(13), b = r.Point(14), p = r.Point(15), q = r.Point(10);
      ZcGeVector3d u = b - a, v = q - p;
      double den = u.x * v.y - u.y * v.x;
      if (std::fabs(den) < 1e-12 * (u.length() * v.length() + 1e-300)) return nullptr;  // between parallel lines
      double t = ((p.x - a.x) * v.y - (p.y - a.y) * v.x) / den;
      center = a + u * t;
      x1 = center.distanceTo(a) > center.distanceTo(b) ? a : b;
      x2 = center.distanceTo(p) > center.distanceTo(q) ? p : q;
      arc = FromOcs(n, r.Point(16));
    }
    Check(d->setCenterPoint(center), r, 15, "the centre");
    Check(d->setXLine1Point(x1), r, 13, "the first point");
    Check(d->setXLine2Point(x2), r, 14, "the second point");
    Check(d->setArcPoint(arc), r, 10, "the arc point");
    dim.reset(d.release());
  } else {
    return nullptr;  // diameter, radius and ordinate dimensions
  }
  Check(dim->setNormal(n), r, 210, "the normal");
  Check(dim->setTextPosition(Ocs(r, 11, n)), r, 11, "the text position");
  Check(dim->setDimensionText(Text(r, 1).c_str()), r, 1, "the text");
  Check(dim->setHorizontalRotation(Radians(r.Real(51))), r, 51, "the horizontal direction");
  // The drawing's scale unless the dimension's style override gives one.
  double scale = std::numeric_limits<double>::quiet_NaN(), factor = 1.0;
  XData(dim.get(), r, &scale, &factor);
  if (std::isnan(scale)) {
    scale = m_dimscale;
    if (m_inSection && !WasRead(kHeader)) m_unscaled = std::min(m_unscaled, m_sections.size() - 1);
  }
  Check(dim->setDimscale(scale), r, 1040, "the dimension scale");
  // A factor not above 0 (another program's negative one applies on its
  // sheets only) leaves the lengths as measured.
  if (dim->setDimlfac(factor) != Zcad::eOk) Note("dimension linear factors not above 0 are read as 1");
  return EntityPtr(dim.release());
}

// ---------------------------------------------------------------- custom entities and proxies

const ZcRxClass* Reader::CustomClass(std::string_view dxfName) {
  auto cached = m_customClasses.find(dxfName);
  if (cached != m_customClasses.end()) return cached->second;
  auto fits = [&](const ZcRxClass* cls) {
    return cls != nullptr && !cls->isBuiltIn() && cls->constructor() != nullptr &&
           cls->isDerivedFrom(ZcDbEntity::desc()) && SameName(cls->dxfName(), dxfName);
  };
  const ZcRxClass* found = nullptr;
  auto info = m_classes.find(dxfName);
  if (info != m_classes.end())
    found = ZcRxClass::cast(zcrxClassDictionary()->at(info->second.className.c_str()));
  if (!fits(found)) {
    found = nullptr;
    for (const auto& entry : zcrxClassDictionary()->entries())
      if (fits(ZcRxClass::cast(entry.second))) {
        found = ZcRxClass::cast(entry.second);
        break;
      }
  }
  m_customClasses.emplace(std::string(dxfName), found);
  return found;
}

// The groups of a record as DXF filer groups (points joined), for an
// entity's own DXF reader; the entity's handle and owner stay out.
std::vector<DxfGroup> Reader::DxfGroups(const Record& r, size_t from) const {
  std::vector<DxfGroup> groups;
  bool owner = true;
  for (size_t i = from; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    if (g.code == 100) owner = false;
    if (g.code == 5 || g.code == 102 || (owner && g.code == 330)) continue;
    DxfGroup d;
    d.code = g.code;
    switch (DxfKindOfGroupCode(g.code)) {
      case DxfValueKind::kPoint:
        d.real[0] = g.real;
        for (int k = 1; k <= 2 && i + 1 < r.groups.size() && r.groups[i + 1].code == g.code + 10 * k; ++k)
          d.real[k] = r.groups[++i].real;
        break;
      case DxfValueKind::kReal: d.real[0] = g.real; break;
      case DxfValueKind::kString: d.text = Text(g); break;
      case DxfValueKind::kHandle:
      case DxfValueKind::kBinary: d.text = std::string(g.value); break;
      default: d.integer = g.integer; break;
    }
    groups.push_back(std::move(d));
  }
  return groups;
}

std::string Reader::ProxyGraphics(const Record& r, std::vector<std::string>& layers, std::vector<std::string>& linetypes) {
  size_t i = 0;
  for (; i < r.groups.size(); ++i) {
    const Group& g = r.groups[i];
    if (g.code == 100 && Trim(g.value) != "AcDbEntity") return std::string();
    if (g.code == 92) break;
  }
  if (i == r.groups.size()) return std::string();
  const Group& count = r.groups[i];
  std::string data;
  std::vector<std::pair<size_t, size_t>> chunks;  // where each 310 group starts in the data, and its line
  for (++i; i < r.groups.size() && r.groups[i].code == 310; ++i) {
    chunks.emplace_back(data.size(), r.groups[i].line);
    AppendBytes(data, r.groups[i].value);
  }
  if (count.integer != static_cast<int64_t>(data.size()))
    Fail(count.line, std::string(r.type) + ": group 92 counts " + std::to_string(count.integer) +
                         " bytes of graphics, the 310 groups after it hold " + std::to_string(data.size()));
  if (data.empty()) return data;
  // The numbers become places in the entity's own lists of names.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> local;
  size_t badOffset = 0;
  std::string why;
  bool ok = proxy::Check(
      data,
      [&](uint32_t command, uint32_t number) {
        bool layer = command == proxy::kLayer;
        auto [it, added] = local.emplace(std::make_pair(command, number), 0);
        if (added) {
          const std::vector<std::string>& table = layer ? m_fileLayers : m_fileLinetypes;
          std::vector<std::string>& names = layer ? layers : linetypes;
          it->second = static_cast<uint32_t>(names.size());
          names.push_back(number < table.size() ? table[number] : std::string());  // none: the trait stays
        }
        return it->second;
      },
      badOffset, why);
  if (!ok) {
    size_t line = chunks.front().second;
    for (const auto& [start, chunkLine] : chunks)
      if (start <= badOffset) line = chunkLine;
    Fail(line, std::string(r.type) + ": " + why);
  }
  return data;
}

void Reader::Custom(const Record& r, const ZcRxClass* cls, ZcDbObjectId block) {
  {
    // The class draws itself: stored graphics are checked only.
    std::vector<std::string> layers, linetypes;
    ProxyGraphics(r, layers, linetypes);
  }
  ZcRxObject* made = cls->create();
  EntityPtr entity(ZcDbEntity::cast(made));
  if (entity == nullptr) {
    cls->destroy(made);
    Fail(r.line, std::string(cls->name()) + " makes no entity");
  }
  size_t marker = 0;
  while (marker < r.groups.size() && !(r.groups[marker].code == 100 && Trim(r.groups[marker].value) == kFiledItemsMarker))
    ++marker;
  if (marker == r.groups.size()) {
    // Written by a program that knows only the class's DXF form: the class
    // reads what it reads of it.
    Properties(entity.get(), r, true);
    DxfGroupFiler filer(m_db.get());
    filer.setGroups(DxfGroups(r, 0));
    Zcad::ErrorStatus es = Zcad::eOk;
    std::string failure;
    if (!dxf::GuardedCall(failure, [&] { es = entity->dxfInFields(&filer); })) Fail(r.line, std::string(r.type) + ": " + failure);
    Check(es, r.line, r, "the entity's DXF data");
    XData(entity.get(), r);
    Append(block, std::move(entity), r)->close();
    return;
  }
  // The filed items, checked against their count.
  PendingCustom pending;
  pending.line = r.line;
  Cursor c(r, marker + 1);
  const Group& countGroup = c.Expect(90);
  if (countGroup.integer < 0) Fail(countGroup.line, std::string(r.type) + ": a negative count");
  auto add = [&](FilerItemType type) -> FilerItem& {
    pending.items.emplace_back();
    pending.items.back().type = type;
    return pending.items.back();
  };
  auto integer = [&](const Group& g, FilerItemType type, int64_t low, int64_t high) {
    if (g.integer < low || g.integer > high)
      Fail(g.line, std::string(r.type) + ": " + std::to_string(g.integer) + " is out of range for a " +
                       FilerItemTypeName(type));
    add(type).integer = g.integer;
  };
  auto real = [&](const Group& g, FilerItemType type, int n) {
    FilerItem& item = add(type);
    item.real[0] = g.real;
    for (int k = 1; k < n; ++k) item.real[k] = c.Real(g.code + 10 * k);
  };
  std::string text;
  while (const Group* next = c.Take()) {
    const Group& g = *next;
    switch (g.code) {
      case 290: integer(g, FilerItemType::kBool, 0, 1); break;
      case 70: integer(g, FilerItemType::kInt16, INT16_MIN, INT16_MAX); break;
      case 71: integer(g, FilerItemType::kUInt16, 0, UINT16_MAX); break;
      case 91: integer(g, FilerItemType::kInt32, INT32_MIN, INT32_MAX); break;
      case 92: integer(g, FilerItemType::kUInt32, 0, UINT32_MAX); break;
      case 40: real(g, FilerItemType::kDouble, 1); break;
      case 11: real(g, FilerItemType::kPoint2d, 2); break;
      case 10: real(g, FilerItemType::kPoint3d, 3); break;
      case 12: real(g, FilerItemType::kVector3d, 3); break;
      case 13: real(g, FilerItemType::kScale3d, 3); break;
      case 3:
        text += g.value;
        if (!c.At(3) && !c.At(1)) Fail(g.line, std::string(r.type) + ": a text piece without its end");
        break;
      case 1:
        text += g.value;
        add(FilerItemType::kString).text = Decode(text);
        text.clear();
        break;
      case 94: {
        if (g.integer < 0) Fail(g.line, std::string(r.type) + ": a negative count");
        std::string bytes;
        while (static_cast<int64_t>(bytes.size()) < g.integer) {
          const Group& chunk = c.Expect(310);
          if (bytes.size() + chunk.value.size() / 2 > static_cast<size_t>(g.integer))
            Fail(chunk.line, std::string(r.type) + ": more bytes than group 94 counts");
          AppendBytes(bytes, chunk.value);
        }
        add(FilerItemType::kBytes).text = std::move(bytes);
        break;
      }
      case 360:
      case 350:
      case 340:
      case 330: {
        pending.idHandles.push_back(pending.items.size());
        add(g.code == 360   ? FilerItemType::kHardOwnershipId
            : g.code == 350 ? FilerItemType::kSoftOwnershipId
            : g.code == 340 ? FilerItemType::kHardPointerId
                            : FilerItemType::kSoftPointerId)
            .handle = ZcDbHandle(static_cast<uint64_t>(g.integer));
        break;
      }
      default:
        Fail(g.line, std::string(r.type) + ": group code " + std::to_string(g.code) +
                         " has no place among the filed items");
    }
  }
  if (countGroup.integer != static_cast<int64_t>(pending.items.size()))
    Fail(countGroup.line, std::string(r.type) + ": group 90 counts " + std::to_string(countGroup.integer) +
                              " filed items, the entity has " + std::to_string(pending.items.size()));
  ZcDbEntity* added = Append(block, std::move(entity), r);
  pending.id = added->objectId();
  added->close();
  m_customs.push_back(std::move(pending));
}

// Kinds of entities the host keeps as read whose groups give the common
// codes no meaning of their own: those are read wherever they stand, as for
// the kinds the host models (LibreCAD writes them after the subclass marker).
bool IsStandardKind(std::string_view type) {
  static const char* const kKinds[] = {"POINT", "ELLIPSE", "SPLINE",    "SOLID",  "TRACE",   "3DFACE",
                                       "XLINE", "RAY",     "LEADER",    "POLYLINE", "VERTEX", "REGION",
                                       "3DSOLID", "BODY",  "DIMENSION", "TOLERANCE", "SHAPE", "MESH",
                                       "MLINE", "OLEFRAME", "OLE2FRAME"};
  for (const char* kind : kKinds)
    if (type == kind) return true;
  return false;
}

// The groups of the common entity data, which the entity's properties hold.
bool IsCommonCode(int code) {
  switch (code) {
    case 8: case 6: case 62: case 420: case 430: case 370: case 48: case 60: case 67:
    case 347: case 348: case 284: case 390: case 440:
      return true;
    default:
      return false;
  }
}

// A kind's name for a note: as it is when a plain word, else quoted with
// its bytes escaped (a file may hold any).
std::string KindForNote(std::string_view kind) {
  bool plain = !kind.empty();
  for (char c : kind) plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  return plain ? std::string(kind) : dxf::Quoted(kind);
}

// What a note calls the entities of a record kept as read.
std::string KeptKind(const Record& r) {
  if (r.type == "DIMENSION") {
    static const char* const kTypes[] = {"rotated", "aligned", "angular", "diameter",
                                         "radius",  "angular", "ordinate", "other"};
    int64_t type = r.Int(70) & 7;
    return type == 2 ? "angular dimensions between parallel lines" : std::string(kTypes[type]) + " dimensions";
  }
  if (r.type == "POLYLINE") {
    int64_t flags = r.Int(70);
    return flags & 64 ? "polyface meshes" : flags & 16 ? "polygon meshes" : "3D polylines";
  }
  return KindForNote(r.type) + " entities";
}

std::vector<ZcDbKeptEntity::Group> Reader::KeptGroups(const Record& r, bool standard) const {
  // The entity's own data starts at its first subclass marker after
  // AcDbEntity; without one (release 12) it is mixed with the common data.
  size_t from = 0;
  while (from < r.groups.size() && r.groups[from].code < 1000 &&
         !(r.groups[from].code == 100 && Trim(r.groups[from].value) != "AcDbEntity"))
    ++from;
  bool marked = from < r.groups.size() && r.groups[from].code == 100;
  if (!marked) from = 0;
  std::vector<ZcDbKeptEntity::Group> kept;
  // The flag that entities follow (66) may stand among the common groups:
  // it goes first among the entity's own, where the writer finds it.
  if (marked && std::none_of(r.groups.begin() + from, r.groups.end(), [](const Group& g) { return g.code == 66; }))
    for (size_t i = 0; i < from; ++i)
      if (r.groups[i].code == 66) {
        kept.push_back({66, std::string(r.groups[i].value)});
        break;
      }
  for (size_t i = from; i < r.groups.size() && r.groups[i].code < 1000; ++i) {
    const Group& g = r.groups[i];
    if (!marked) {
      if (g.code == 102 && Trim(g.value).substr(0, 1) == "{") {  // another application's data
        while (i + 1 < r.groups.size() && !(r.groups[i].code == 102 && Trim(r.groups[i].value) == "}")) ++i;
        continue;
      }
      // The handle, a subclass marker of the common data, the owner before
      // the entity's own groups.
      if (g.code == 5 || g.code == 100 || g.code == 102 || (kept.empty() && g.code == 330)) continue;
    }
    if ((standard || !marked) && IsCommonCode(g.code)) continue;
    kept.push_back({g.code, dxf::KindOf(g.code) == dxf::Kind::kString ? Text(g) : std::string(g.value)});
  }
  return kept;
}

// Whether a kind's name can be written again as read: a line of the file
// holds no control character that a reader would take for a line's end or
// drop.
bool WritableKind(std::string_view kind) {
  for (char c : kind)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

void Reader::Kept(const Record& r, ZcDbObjectId block) {
  bool followed = r.type == "POLYLINE" || r.Int(66) == 1;
  if (!WritableKind(r.type)) {
    Note(KeptKind(r) + " are left out: the name of their kind holds control characters");
    Record f;
    while (followed) {
      ReadRecord(f);
      if (f.type == "ENDSEC" || f.type == "ENDBLK") Fail(f.line, "SEQEND expected");
      followed = f.type != "SEQEND";
    }
    return;
  }
  Note(KeptKind(r) + " are kept as read: the host does not model them");
  m_asRead = AsRead();  // what a builder that gave the record up kept of it
  auto kept = Make<ZcDbKeptEntity>();
  bool standard = IsStandardKind(r.type);
  Properties(kept.get(), r, !standard);
  XData(kept.get(), r);
  kept->setOriginal(std::string(r.type).c_str(), KeptGroups(r, standard));
  if (r.type == "DIMENSION") NamePicture(r.groups, true);
  ZcDbEntity* added = Append(block, EntityPtr(kept.release()), r);
  m_asReadEntities.push_back(added->objectId());
  auto* owner = static_cast<ZcDbKeptEntity*>(added);
  CloseOnExit closeOwner{owner};
  if (!followed) return;
  bool polyline = r.type == "POLYLINE";
  Record f;
  for (;;) {
    ReadRecord(f);
    if (f.type == "SEQEND") break;
    if (polyline ? f.type != "VERTEX" : f.type == "ENDSEC" || f.type == "ENDBLK")
      Fail(f.line, polyline ? "VERTEX or SEQEND expected after a POLYLINE" : "SEQEND expected");
    if (!WritableKind(f.type)) {
      Note(KindForNote(f.type) + " entities are left out: the name of their kind holds control characters");
      continue;
    }
    m_asRead = AsRead();
    auto follower = Make<ZcDbKeptEntity>();
    bool standardFollower = IsStandardKind(f.type);
    Properties(follower.get(), f, !standardFollower);
    XData(follower.get(), f);
    follower->setOriginal(std::string(f.type).c_str(), KeptGroups(f, standardFollower));
    Follower(std::move(follower), f, "the entity", [&](ZcDbKeptEntity* e) { return owner->appendFollower(e); });
  }
}

void Reader::Proxy(const Record& r, ZcDbObjectId block) {
  auto proxy = Make<ZcDbProxyEntity>();
  Properties(proxy.get(), r, true);
  XData(proxy.get(), r);
  // What follows the common data is kept as the file held it.
  std::vector<ZcDbProxyEntity::Group> kept;
  bool own = false;
  for (const Group& g : r.groups) {
    if (g.code >= 1000) break;
    own = own || (g.code == 100 && Trim(g.value) != "AcDbEntity");
    if (!own) continue;
    kept.push_back({g.code, dxf::KindOf(g.code) == dxf::Kind::kString ? Text(g) : std::string(g.value)});
  }
  const ClassInfo& info = m_classes[std::string(r.type)];
  proxy->setOriginal(std::string(r.type).c_str(), info.className.c_str(), info.appName.c_str(), info.proxyFlags,
                     std::move(kept));
  std::vector<std::string> layers, linetypes;
  std::string graphics = ProxyGraphics(r, layers, linetypes);
  Check(proxy->setGraphics(std::move(graphics), std::move(layers), std::move(linetypes)), r, 92, "the proxy graphics");
  Note(std::string(r.type) + " entities are kept as they are: their class is not registered");
  NamePicture(r.groups, false);
  ZcDbEntity* added = Append(block, EntityPtr(proxy.release()), r);
  m_asReadEntities.push_back(added->objectId());
  added->close();
}

bool Reader::Gone(ZcDbObjectId id) const {
  ZcDbObject* object = DbInternals::ObjectOf(id);
  for (ZcDbObject* o = object; o != nullptr; o = DbInternals::ObjectOf(o->ownerId())) {
    if (o->isErased()) return true;
    if (!ZcDbEntity::cast(o)) break;  // the block (or table) it stands in, checked
  }
  return object == nullptr;
}

void Reader::AsReadReferences() {
  ZcDbBlockTable* blocks = BlockTableOf(m_db.get());
  auto gone = [&](ZcDbObjectId id) { return Gone(id); };
  struct Referrer {
    ZcDbObjectId id;
    std::vector<ZcDbObjectId> named;  // objects it names by handle
    std::vector<ZcDbObjectId> pictures;  // dimension pictures it names (a reference's block too)
    bool broken = false;  // names what the drawing does not hold
    bool out = false;     // left out
  };
  // The groups a referrer names others in: its own and its followers'.
  auto groupsOf = [&](ZcDbEntity* e, const std::function<void(const std::vector<ZcDbProxyEntity::Group>&, bool)>& visit) {
    if (auto* proxy = ZcDbProxyEntity::cast(e)) return visit(proxy->groups(), false);
    auto* kept = ZcDbKeptEntity::cast(e);
    if (kept == nullptr) return;
    visit(kept->groups(), std::string_view(kept->dxfName()) == "DIMENSION");
    std::unique_ptr<ZcDbObjectIterator> it(kept->followerIterator());
    for (it->start(); !it->done(); it->step())
      if (auto* follower = ZcDbKeptEntity::cast(it->entity())) visit(follower->groups(), false);
  };
  // What is left out never comes back, and a picture block goes once nothing
  // that stays names it: the entities in it are then gone too, so the rounds
  // go on until one leaves out nothing more.
  for (;;) {
    std::vector<Referrer> referrers;
    std::unordered_map<uint64_t, size_t> at;  // by handle
    for (ZcDbObjectId id : m_asReadEntities) {
      if (gone(id)) continue;
      Referrer ref;
      ref.id = id;
      ZcDbEntity* e = ObjectAs<ZcDbEntity>(id);
      HostRead access(e);
      if (ZcDbBlockReference::cast(e)) {
        ref.pictures.push_back(static_cast<ZcDbBlockReference*>(e)->blockTableRecord());
      } else {
        groupsOf(e, [&](const std::vector<ZcDbProxyEntity::Group>& groups, bool dimension) {
          for (const ZcDbProxyEntity::Group& g : groups) {
            if (g.code == 100) dimension = Trim(g.value) == "AcDbDimension";
            uint64_t handle = 0;
            if (dxf::KindOf(g.code) == dxf::Kind::kHandle && dxf::ReadHandle(Trim(g.value), handle) && handle != 0) {
              ZcDbObjectId named = ObjectOfFileHandle(handle);
              if (named.isNull() || gone(named))
                ref.broken = true;
              else
                ref.named.push_back(named);
            } else if (dimension && g.code == 2) {
              ZcDbObjectId block = RecordId(blocks, g.value.c_str());
              if (block.isNull()) ref.broken = true;
              else if (IsDimensionPicture(g.value)) ref.pictures.push_back(block);
            }
          }
        });
      }
      // What names one of its followers names it.
      at[id.handle().value()] = referrers.size();
      if (auto* kept = ZcDbKeptEntity::cast(e)) {
        std::unique_ptr<ZcDbObjectIterator> it(kept->followerIterator());
        for (it->start(); !it->done(); it->step()) at[it->objectId().handle().value()] = referrers.size();
      }
      referrers.push_back(std::move(ref));
    }
    // What names what is left out is left out: along the names backwards
    // from what names what the drawing does not hold.
    std::vector<std::vector<size_t>> namedBy(referrers.size());
    std::vector<size_t> queue;
    for (size_t i = 0; i < referrers.size(); ++i) {
      for (ZcDbObjectId named : referrers[i].named) {
        auto j = at.find(named.handle().value());
        if (j != at.end()) namedBy[j->second].push_back(i);
      }
      if (referrers[i].broken) referrers[i].out = true, queue.push_back(i);
    }
    while (!queue.empty()) {
      size_t j = queue.back();
      queue.pop_back();
      for (size_t i : namedBy[j])
        if (!referrers[i].out) referrers[i].out = true, queue.push_back(i);
    }
    for (const Referrer& ref : referrers) {
      if (!ref.out) continue;
      ZcDbEntity* e = nullptr;
      zcdbOpenObject(e, ref.id, ZcDb::kForWrite);
      std::string kind = ZcDbProxyEntity::cast(e) ? ZcDbProxyEntity::cast(e)->originalDxfName()
                                                  : ZcDbKeptEntity::cast(e) ? ZcDbKeptEntity::cast(e)->dxfName()
                                                                            : e->isA()->dxfName();
      Note(KindForNote(kind) + " entities that name objects or blocks the host does not keep are left out");
      e->erase();
      e->close();
    }
    // The dimension pictures that stay: those an entity that stays names,
    // from outside the pictures or from a picture that stays.
    std::unordered_set<uint64_t> live;
    std::unordered_map<uint64_t, std::vector<size_t>> namedFrom;  // by the picture the referrer stands in
    std::unordered_set<uint64_t> pictures;
    for (ZcDbObjectId id : m_pictures)
      if (!gone(id)) pictures.insert(id.handle().value());
    std::vector<uint64_t> reached;
    for (size_t i = 0; i < referrers.size(); ++i) {
      if (referrers[i].out || referrers[i].pictures.empty()) continue;
      uint64_t owner = DbInternals::ObjectOf(referrers[i].id)->ownerId().handle().value();
      if (pictures.count(owner)) {
        namedFrom[owner].push_back(i);
        continue;
      }
      for (ZcDbObjectId p : referrers[i].pictures) reached.push_back(p.handle().value());
    }
    while (!reached.empty()) {
      uint64_t p = reached.back();
      reached.pop_back();
      if (!pictures.count(p) || !live.insert(p).second) continue;
      for (size_t i : namedFrom[p])
        for (ZcDbObjectId q : referrers[i].pictures) reached.push_back(q.handle().value());
    }
    bool erased = false;
    for (ZcDbObjectId id : m_pictures) {
      if (gone(id) || live.count(id.handle().value())) continue;
      DbInternals::SetErased(DbInternals::ObjectOf(id), true);
      erased = true;
    }
    if (erased) continue;
    // Those that stay name what they named, under its handle in the drawing.
    for (const Referrer& ref : referrers) {
      if (ref.out || ref.named.empty()) continue;
      ZcDbEntity* e = nullptr;
      zcdbOpenObject(e, ref.id, ZcDb::kForWrite);
      CloseOnExit close{e};
      auto map = [&](std::vector<ZcDbProxyEntity::Group> groups) {
        for (ZcDbProxyEntity::Group& g : groups) {
          uint64_t handle = 0;
          if (dxf::KindOf(g.code) == dxf::Kind::kHandle && dxf::ReadHandle(Trim(g.value), handle) && handle != 0)
            g.value = ObjectOfFileHandle(handle).handle().ascii();
        }
        return groups;
      };
      if (auto* proxy = ZcDbProxyEntity::cast(e)) {
        std::string dxfName = proxy->originalDxfName(), className = proxy->originalClassName(),
                    appName = proxy->applicationDescription();
        proxy->setOriginal(dxfName.c_str(), className.c_str(), appName.c_str(), proxy->proxyFlags(),
                           map(proxy->groups()));
        continue;
      }
      auto* kept = ZcDbKeptEntity::cast(e);
      if (kept == nullptr) continue;
      std::string dxfName = kept->dxfName();
      kept->setOriginal(dxfName.c_str(), map(kept->groups()));
      std::unique_ptr<ZcDbObjectIterator> it(kept->followerIterator());
      for (it->start(); !it->done(); it->step()) {
        ZcDbKeptEntity* follower = nullptr;
        zcdbOpenObject(follower, it->objectId(), ZcDb::kForWrite);
        std::string name = follower->dxfName();
        follower->setOriginal(name.c_str(), map(follower->groups()));
        follower->close();
      }
    }
    return;
  }
}

// Handles in extended data (1005) name what they named, under its handle in
// the drawing; one that names nothing the drawing holds is written as none
// (0), so that it never comes to name what gets its handle later.
void Reader::XDataHandles() {
  for (ZcDbObject* object : m_xdataHandles) {
    if (object->isErased()) continue;
    ZcDbObject* open = nullptr;
    zcdbOpenObject(open, object->objectId(), ZcDb::kForWrite);
    if (open == nullptr) continue;
    CloseOnExit close{open};
    resbuf* xdata = open->xData();
    for (resbuf* rb = xdata; rb != nullptr; rb = rb->rbnext) {
      uint64_t handle = 0;
      if (rb->restype != 1005 || !dxf::ReadHandle(Trim(rb->resval.rstring ? rb->resval.rstring : ""), handle) ||
          handle == 0)
        continue;
      ZcDbObjectId named = ObjectOfFileHandle(handle);
      std::string now = "0";
      if (named.isNull() || Gone(named))
        Note("handles in extended data that name nothing the drawing holds were written as none (0)");
      else
        now = named.handle().ascii();
      std::free(rb->resval.rstring);
      rb->resval.rstring = zcutNewString(now.c_str());
    }
    open->setXData(xdata);
    zcutRelRb(xdata);
  }
}

void Reader::KeptHandles() {
  auto map = [&](std::string& value) {
    uint64_t handle = 0;
    if (!dxf::ReadHandle(Trim(value), handle) || handle == 0) return true;
    ZcDbObjectId named = ObjectOfFileHandle(handle);
    bool found = !named.isNull() && !Gone(named);
    value = found ? named.handle().ascii() : "0";
    return found;
  };
  for (std::vector<ZcDbObjectId>* list : {&m_keptRecords, &m_keptObjects}) {
    for (ZcDbObjectId id : *list) {
      ZcDbKeptObject* kept = nullptr;
      zcdbOpenObject(kept, id, ZcDb::kForWrite);
      if (kept == nullptr) continue;
      CloseOnExit close{kept};
      std::vector<ZcDbKeptObject::Group> groups = kept->groups();
      bool changed = false;
      for (ZcDbKeptObject::Group& g : groups) {
        // (A group 5 left is no handle: a dimension style's arrow block.)
        if (dxf::KindOf(g.code) != dxf::Kind::kHandle || g.code == 5 || g.code == 105) continue;
        changed = true;
        if (!map(g.value)) Note("handles of records and objects kept as read that name nothing the drawing holds were written as none (0)");
      }
      if (changed) kept->setOriginal(std::string(kept->dxfName()).c_str(), std::move(groups));
    }
  }
  DrawingKept& drawing = DbInternals::KeptOf(m_db.get());
  for (KeptVariable& v : m_keptHeader) {
    bool found = true;
    for (auto& [code, value] : v.groups)
      if (dxf::KindOf(code) == dxf::Kind::kHandle) found = map(value) && found;
    if (!found) {
      Note(v.name + " names nothing the drawing holds: it is left out");
      continue;
    }
    drawing.header.push_back(std::move(v));
  }
  m_keptHeader.clear();
  std::set<std::string, std::less<>> kinds;
  for (ZcDbObjectId id : m_keptObjects) kinds.insert(ObjectAs<ZcDbKeptObject>(id)->dxfName());
  for (const std::string& kind : kinds) {
    auto c = m_classes.find(kind);
    if (c != m_classes.end())
      drawing.classes.push_back({kind, c->second.className, c->second.appName, c->second.proxyFlags});
  }
  drawing.records = std::move(m_keptRecords);
  drawing.objects = std::move(m_keptObjects);
}

// ---------------------------------------------------------------- objects

// The named objects dictionary and the dictionaries it reaches through
// dictionaries are the drawing's dictionaries; every other object is kept as
// read, in the file's order, an entry of those dictionaries in its place.
void Reader::Objects() {
  std::vector<Record> objects;
  std::unordered_map<uint64_t, size_t> byHandle;
  for (;;) {
    objects.emplace_back();
    ReadRecord(objects.back());
    if (objects.back().type == "ENDSEC") break;
    if (const Group* h = objects.back().Find(5)) byHandle.emplace(h->integer, objects.size() - 1);
  }
  objects.pop_back();
  std::vector<bool> done(objects.size(), false);
  std::vector<std::pair<size_t, ZcDbObjectId>> kept;  // by place in the file
  auto keep = [&](size_t index, ZcDbDictionary* dictionary, const std::string& key) {
    const Record& r = objects[index];
    done[index] = true;
    if (!WritableKind(r.type)) {
      Note(KindForNote(r.type) + " objects are left out: the name of their kind holds control characters");
      return;
    }
    std::unique_ptr<ZcDbKeptObject> object = KeptObject(r, 5);
    UseHandle(&r);
    ZcDbObjectId id;
    if (dictionary != nullptr) {
      if (dictionary->setAt(key.c_str(), object.get(), id) != Zcad::eOk) return;
    } else {
      DbInternals::AddObject(m_db.get(), object.get(), ZcDbObjectId(), false);
    }
    ZcDbKeptObject* added = object.release();
    Keep(added, &r);
    if (dictionary != nullptr) added->close();
    kept.emplace_back(index, added->objectId());
  };
  size_t root = 0;
  while (root < objects.size() && objects[root].type != "DICTIONARY") ++root;
  if (root < objects.size()) {
    if (const Group* h = objects[root].Find(5))
      Wish(m_db->namedObjectsDictionaryId(), static_cast<uint64_t>(h->integer));
    done[root] = true;
    std::function<void(size_t, ZcDbObjectId, int)> fill = [&](size_t index, ZcDbObjectId id, int depth) {
      const Record& r = objects[index];
      std::string key;
      for (const Group& g : r.groups) {
        if (g.code == 3) key = Text(g);
        if ((g.code != 350 && g.code != 360) || key.empty()) continue;
        auto child = byHandle.find(g.integer);
        if (child == byHandle.end() || done[child->second]) continue;
        ZcDbDictionary* dictionary = nullptr;
        zcdbOpenObject(dictionary, id, ZcDb::kForWrite);
        CloseOnExit closeDictionary{dictionary};
        ZcDbObjectId childId;
        const Record& c = objects[child->second];
        bool held = dictionary->getAt(key.c_str(), childId) == Zcad::eOk;
        if (c.type != "DICTIONARY" || depth >= 64 || (held && !ZcDbDictionary::cast(DbInternals::ObjectOf(childId)))) {
          if (!held) keep(child->second, dictionary, key);
          continue;
        }
        done[child->second] = true;
        if (!held) {
          std::unique_ptr<ZcDbDictionary> made(new ZcDbDictionary());
          UseHandle(&c);
          if (dictionary->setAt(key.c_str(), made.get(), childId) == Zcad::eOk) {
            Keep(made.get(), &c);
            made.release()->close();
          }
        } else if (const Group* childHandle = c.Find(5)) {  // one the drawing holds from the start
          Wish(childId, static_cast<uint64_t>(childHandle->integer));
        }
        closeDictionary.object = nullptr;
        dictionary->close();
        if (!childId.isNull()) fill(child->second, childId, depth + 1);
      }
    };
    fill(root, m_db->namedObjectsDictionaryId(), 0);
  }
  for (size_t i = 0; i < objects.size(); ++i)
    if (!done[i]) keep(i, nullptr, std::string());
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& k : kept) m_keptObjects.push_back(k.second);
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

}  // namespace

namespace {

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
