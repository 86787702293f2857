// Host internals shared by the host's sources; no header of the public API
// includes this.
#pragma once

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "files/dxfcodepage.h"
#include "framework/cstring.h"
#include "host/entities/dbhatch.h"
#include "host/database/dbmain.h"
#include "host/database/dbsymtb.h"
#include "host/database/keptgroups.h"
#include "host/database/recordtext.h"
#include "host/graphics/girecorder.h"

class ZcDbText;
class ZcDbMText;

namespace kvx {
namespace host {

// The host's own run-time classes (classes.cpp, rx.cpp).
void AddBuiltinClass(ZcRxDictionary* classes, const char* name, const char* parent,
                     ZcRxPseudoConstructor constructor, const char* dxfName);
ZcRxClass* BuiltinClass(const char* name);

// Defines desc() and isA() of a host class.
#define KVX_DEFINE_BUILTIN(CLASS_NAME)                                         \
  ZcRxClass* CLASS_NAME::desc() {                                              \
    static ZcRxClass* const descriptor = kvx::host::BuiltinClass(#CLASS_NAME); \
    return descriptor;                                                         \
  }                                                                            \
  ZcRxClass* CLASS_NAME::isA() const { return CLASS_NAME::desc(); }

// Memory for many objects of one drawing, given back all at once when the
// drawing goes: reading a drawing file makes its objects here rather than as
// many small heap blocks. Freeing one of them does nothing.
// Memory of its own for what holds megabytes in one piece (the text of a
// drawing file, the index of its objects, a block of an arena): from the
// system, zeroed, and laid on huge pages where the system gives them (a
// piece of 2 MiB or more starts on a boundary of 2 MiB), so that filling it
// takes few page faults. Null when the system has none; given back with
// FreeLarge and the same size.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* memory, size_t bytes);

class ObjectArena {
 public:
  ObjectArena() = default;
  ObjectArena(const ObjectArena&) = delete;
  ObjectArena& operator=(const ObjectArena&) = delete;
  ~ObjectArena();
  // Null when the size does not fit a block (the heap takes it then).
  void* Allocate(size_t size);
  // Whether memory belongs to any arena.
  static bool Holds(const void* p);

 private:
  std::vector<char*> m_blocks;
  char* m_next = nullptr;
  char* m_end = nullptr;
};

// While it lives, the host's objects made on this thread come from `arena`.
class ArenaScope {
 public:
  explicit ArenaScope(ObjectArena* arena);
  ~ArenaScope();
  ArenaScope(const ArenaScope&) = delete;
  ArenaScope& operator=(const ArenaScope&) = delete;

 private:
  ObjectArena* m_previous;
};

// Where the text of a file goes as it is written: a string, or a file. A
// writer keeps a piece of text (about kTextPiece bytes) and hands it on.
class TextOutput {
 public:
  static constexpr size_t kTextPiece = size_t{1} << 20;
  virtual ~TextOutput() = default;
  virtual bool Write(std::string_view text) = 0;
  // Hands on a piece and leaves `piece` empty, with room for the next one
  // (its memory may then be another's).
  virtual bool Hand(std::string& piece) {
    bool ok = Write(piece);
    piece.clear();
    return ok;
  }
  // Writes over what was written at `offset` (as many bytes as it had).
  virtual bool Rewrite(size_t offset, std::string_view text) = 0;
  // Puts `head` (no longer than `room`) in place of the first `room` bytes
  // written, everything after them moved up behind it: a head known only
  // at the end takes its own size, with no blanks left of its room. The
  // last thing written.
  virtual bool ReplaceStart(size_t room, std::string_view head) = 0;
};

class StringOutput : public TextOutput {
 public:
  explicit StringOutput(std::string& text) : m_text(text) {}
  bool Write(std::string_view text) override {
    m_text += text;
    return true;
  }
  bool Rewrite(size_t offset, std::string_view text) override {
    m_text.replace(offset, text.size(), text);
    return true;
  }
  bool ReplaceStart(size_t room, std::string_view head) override {
    m_text.replace(0, room, head);
    return true;
  }

 private:
  std::string& m_text;
};

// A file written by a thread of its own: the system's copy of one piece
// into the file overlaps the making of the next. At most kQueued pieces wait,
// so the memory stays a few pieces whatever the size of the file. Finish
// (before the file is closed) waits for the last piece and tells whether
// every write succeeded (errno saying why not); so does Rewrite. Without a
// thread (none could be started) the pieces are written at once.
class FileOutput : public TextOutput {
 public:
  static constexpr size_t kQueued = 3;
  explicit FileOutput(std::FILE* file);
  ~FileOutput() override;
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;
  // False once a write failed. Write copies the piece; Hand takes it.
  bool Write(std::string_view text) override;
  bool Hand(std::string& piece) override;
  bool Rewrite(size_t offset, std::string_view text) override;
  // After the pieces are written, the rest of the file is read back and
  // written `room - head.size()` bytes earlier (the file must be open for
  // reading too), and the file is cut to its new end.
  bool ReplaceStart(size_t room, std::string_view head) override;
  bool Finish();

 private:
  struct Piece {
    std::string text;
    long offset = -1;  // where a rewrite goes; -1 for a piece at the end
  };
  // Queues a piece, leaving `text` with the memory of a written one.
  bool Put(std::string& text, long offset);
  bool WriteNow(const Piece& piece);
  void Run();
  // A large file goes to the disk past the system's cache (O_DIRECT), in
  // aligned blocks gathered in m_stage: the copy into the cache and its
  // write-back cost more than the disk's own write. What does not fill a
  // block, a rewrite, and any file system that refuses it take the cache
  // again.
  void StartDirect();
  bool StopDirect();  // writes what is staged through the cache
  bool Stage(std::string_view text);
  bool DirectOut(const char* data, size_t size);
  static constexpr size_t kAlign = 4096, kStage = size_t{1} << 20;
  std::FILE* m_file;
  int m_fd = -1;            // written through this descriptor, not the stream, once direct was tried
  bool m_direct = false;    // O_DIRECT is on
  bool m_triedDirect = false;
  char* m_stage = nullptr;  // kStage bytes aligned to kAlign
  size_t m_staged = 0;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<Piece> m_queue;
  std::vector<std::string> m_spare;  // the memory of written pieces, used again
  bool m_closing = false;
  bool m_ok = true;
  int m_error = 0;
  std::thread m_thread;
};

// The graphics an entity recorded when it was last drawn whole: kept until
// the entity, or anything drawings depend on, changes (the generation).
struct CachedGraphics {
  uint64_t generation = 0;
  size_t cost = 0;  // what recording it cost the draw budget
  std::vector<GiPrimitive> primitives;
};

// Where an id leads: the object of a handle (its database is the object's).
struct ObjectSlot {
  ZcDbHandle handle;
  ZcDbObject* object = nullptr;
  std::unique_ptr<CachedGraphics> graphics;  // top-level entities of a space
  // A block definition whose entities a reference drew since it last
  // changed: only then may kept graphics hold what it draws.
  bool drawnSinceChange = false;
  // What save `markOfSave` found of the object (SaveMark): on the slot, for
  // a save asks it of every object of a drawing that may hold millions.
  char saveMark = 0;
  uint32_t markOfSave = 0;
  // The groups of the object's record in the file that its model does not hold.
  KeptGroups kept;
  // The object's record as the file held it, byte for byte: written so
  // while the run does not change the object.
  RecordText whole;
};

struct XDataItem {
  short type = 0;
  double real[3] = {0.0, 0.0, 0.0};
  int64_t integer = 0;
  std::string text;  // strings, handles, binary bytes
};

struct XDataApp {
  std::string name;
  std::vector<XDataItem> items;
};

// What a drawing file held of an entity where the entity keeps another value
// (a normal it makes a unit vector, points in object coordinates it keeps in
// the world's, an MTEXT's direction it keeps as an angle): neither way is
// exact to the last digit, so the writer writes these again while they read
// back to what the entity holds, and a drawing opened and saved again is
// the same to the last digit.
struct AsRead {
  ZcGeVector3d normal = ZcGeVector3d::kZAxis;
  std::vector<ZcGePoint3d> values;
  // The palette index (62) the file held beside a true colour, which
  // programs without true colours show, and that true colour; -1: none.
  int16_t colorIndex = -1;
  uint32_t colorRgb = 0;
  // A block reference's Z scale of 0, which the entity holds as 1.
  bool zeroZScale = false;
  // An entity's linetype scale (48) of 0 or below, as written, which the
  // entity holds (and draws) as 1.
  std::string linetypeScale;
  bool Holds() const {
    return !values.empty() || normal.x != 0.0 || normal.y != 0.0 || normal.z != 1.0 || colorIndex >= 0 || zeroZScale ||
           !linetypeScale.empty();
  }
};

// What a drawing file held that the host does not model, beside its
// objects (ZcDbKeptObject): the header variables in the file's order (the
// groups of one the host models stand empty: its place), the kept table
// records and heads of tables (by table), the kept objects of OBJECTS, each
// in the file's order.
struct KeptVariable {
  std::string name;
  std::vector<std::pair<int, std::string>> groups;  // texts as UTF-8, the rest as written
  // Its lines as the file held them, from its group 9 to the next
  // variable's (blanks, line ends and codes' form as written): a save
  // writes them so while nothing it holds changed; empty once a handle it
  // names is called otherwise in the drawing.
  std::string text;
};
struct KeptClass {
  std::string dxfName, className, appName;
  int proxyFlags = 0;
  bool objectsRead = false;  // the file held objects of its kind
  RecordText text;           // its record as read, written so while the save writes the class the file held
};
struct DrawingKept {
  // The comments before the file's first section: the program that wrote
  // it, by which readers tell how it wrote what they correct for.
  std::vector<std::string> comments;
  std::vector<KeptVariable> header;
  // The values of the variables the drawing models (dxf::ModelledVariables)
  // once the file was read: one that holds another now the run changed.
  std::vector<std::string> modelledAsRead;
  std::vector<ZcDbObjectId> records, objects;
  // The shape files of the text style table (records kept whole, among
  // `records`: no text style a text may take), each with the number of the
  // table's records that stood before it in the file.
  std::vector<std::pair<size_t, ZcDbObjectId>> shapeFiles;
  // How many records each table of the file held (by the table's name; the
  // text style table's shape files among them).
  std::map<std::string, size_t, std::less<>> tableRecords;
  // Where the file held the drawing's dictionaries among the objects kept
  // as read (the number of those before each), in the file's order.
  std::vector<std::pair<size_t, ZcDbObjectId>> dictionaryPlaces;
  std::vector<KeptClass> classes;  // as the file's CLASSES held them
  std::map<std::string, KeptGroups> classGroups;  // the file's CLASS records by DXF name: what they keep
  std::vector<ZcDbObjectId> pictures;  // the dimension pictures read with the entities that name them
  // What the BLOCK and ENDBLK of a block record kept of their groups, and
  // their handles (0: none, or one an object of the drawing has); and every
  // group of each as read (its extended data too), which a save writes while
  // the run does not change the block record (empty where the reader mended it).
  struct BlockEnds {
    KeptGroups begin, end;
    RecordText beginAsRead, endAsRead;
    uint64_t beginHandle = 0, endHandle = 0;
  };
  std::unordered_map<const ObjectSlot*, BlockEnds> blocks;
  // What the SEQEND after an entity's followers kept, by the entity; and
  // its handle (where no object, BLOCK, ENDBLK or SEQEND before it has it).
  std::unordered_map<const ObjectSlot*, KeptGroups> seqends;
  // The text of one whose lines a writer of the file's form would write
  // otherwise (comments, code lines in another form), written while its
  // entity is unchanged.
  std::unordered_map<const ObjectSlot*, RecordText> seqendTexts;
  std::unordered_map<const ObjectSlot*, uint64_t> seqendHandles;
  // The records of the layer, linetype, text style, block and application
  // tables and the dimension styles by the name each had when the file was
  // read (the table's letter, L, T, S, B, A or D, and the folded name): a
  // record as read names one the run renamed by its name now.
  std::unordered_map<std::string, ZcDbObjectId> namedAsRead;
  // The same by the name exactly (the table's letter and the name), of the
  // records whose names read alike, letter case aside, in a drawing whose
  // names' characters were a guess (they differ in their bytes): a name is
  // looked up so first, then letter case aside.
  std::unordered_map<std::string, ZcDbObjectId> namedAsReadExactly;
  // The records of those tables the run renamed (ZcDbSymbolTableRecord::setName):
  // what a record as read names by its name as read is named by its name now.
  std::unordered_set<const ObjectSlot*> renamed;
  // Whether texts of the file held bytes that are no character of its
  // encoding, each read as a character of its own (dxf::ByteAsCharacter):
  // a save in that encoding writes each as its byte again, so that a text
  // keeps its bytes in every record, and a name the run did not change
  // names its record as the file named it; a save in another writes U+FFFD.
  bool bytesAsCharacters = false;
  // Whether the code page the file's texts were read in is a guess (a file
  // before release 2007 that named none, or one the host does not know)
  // about bytes it held (a text of a byte above 127): a save writes those
  // bytes again and names the code page as the file did (`codePage`), not
  // the guess; what the run gave besides it writes as Writer::EncodingOf
  // says (a text with escapes, \U+XXXX). A file that held no such byte is
  // saved naming the code page as it did while the save writes none, else
  // naming the host's, whose bytes those are.
  bool pageGuessed = false;
  // The texts of a file before release 2007 that named no code page the
  // host knows as it spelt them (dxf::TextAsSpeltKey of each as read): a
  // text a save writes anew (a name or a text the run did not change, the
  // name of a record an entity names) is spelt as the file spelt it. Where
  // the page was a guess (pageGuessed), those that held bytes above 127:
  // each is written in those bytes again, every other text with escapes.
  // Else, those the file spelt with escapes: each is written with escapes
  // again, every other text in the host's code page, which the save names.
  std::unordered_set<uint64_t> textsAsSpelt;
  // The section ACDSDATA (the geometry of 3D solids, regions and bodies
  // from release 2013 on) as read: the groups of its head and of each
  // record (from its group 0; texts as UTF-8, the rest as written), and the
  // objects its handles (320) name, in their order (none for a handle 0).
  struct AcdsRecord {
    std::vector<std::pair<int, std::string>> groups;
    std::vector<ZcDbObjectId> named;
  };
  bool acdsRead = false;
  // How the file's texts were encoded, and the end of its lines ("\r\n"
  // where its first line ends so): a save whose texts are encoded so
  // (dxfwrite::Writer::TextEncoding) writes records the run did not change
  // as the file held them, byte for byte, and every other line with the
  // same end.
  dxf::Encoding encoding;
  bool crlf = false;
  // Whether the file wrote its group codes left-aligned ("0", "10"), as
  // some programs do, rather than right-aligned in three places ("  0",
  // " 10"): told by its first group code line, the form every code line a
  // save writes anew takes.
  bool codesLeft = false;
  // The lines a save writes of itself around the records, as the file held
  // them (their codes' form, blanks, line ends, the comments, 999, among
  // them): what stands before the first section (a UTF-8 byte order mark,
  // the comments), each section's head (from its 0 SECTION to its first
  // record) and end (from its 0 ENDSEC to the next section, the comments
  // between sections with it), each table's end (from its 0 ENDTAB to the
  // next table or the section's end) and the end of the file (from its
  // 0 EOF to the file's last byte: what follows the end mark, and the line
  // end the last line has or lacks). A save writes each where it writes
  // that line (dxfwrite::Writer::Framing); `bom`: the file began with a
  // byte order mark (written apart: where the save's texts are UTF-8 or the
  // file's).
  struct Framing {
    std::string head, end;
    std::vector<std::pair<std::string, std::string>> sectionHeads, sectionEnds, tableEnds;  // by name
    bool bom = false;
  };
  Framing framing;
  // The file's preview (THUMBNAILIMAGE) as read, from its 0 SECTION to its
  // 0 ENDSEC, and the section that stood before it ("": none): a save of a
  // drawing the run did not change writes it there again.
  std::string thumbnail, thumbnailAfter;
  bool read = false;  // the drawing was read from a file
  // The release the file declared ($ACADVER, trimmed): a file of release
  // 2007 on is saved in its release, its texts in UTF-8 (and where it holds
  // ACDSDATA its solids' entities name the geometry the section holds).
  std::string release;
  // The code page the file named ($DWGCODEPAGE, trimmed; empty for none): a
  // file of a release before 2007 is saved with its texts in it, where the
  // host knows it.
  std::string codePage;
  std::vector<std::pair<int, std::string>> acdsHead;
  std::vector<AcdsRecord> acds;
};

struct XDataStore {
  std::vector<XDataApp> apps;
};

// What the host's own code may do with objects that callers may not.
struct DbInternals {
  // Makes `object` (and what it owns) part of `database`, owned by `owner`;
  // the object itself is left open for write when `openForWrite`.
  static Zcad::ErrorStatus AddObject(ZcDbDatabase* database, ZcDbObject* object, ZcDbObjectId owner,
                                     bool openForWrite);
  // Takes an object that joined a database (and what of it joined) out of
  // it again: an add that ran out of memory.
  static void Withdraw(ZcDbObject* object);
  // Makes room for `count` objects (a drawing file about to be read).
  static void ReserveObjects(ZcDbDatabase* database, size_t count);
  // Gives a database-resident object another handle, one no object has (a
  // drawing file's reader numbers what it made itself once it knows every
  // handle of the file).
  static Zcad::ErrorStatus SetHandle(ZcDbObject* object, const ZcDbHandle& handle);
  // Puts a record of a table after the others (a drawing file's reader
  // keeps the order of the file's table for a record it made before).
  static void MoveRecordToEnd(ZcDbSymbolTable* table, ZcDbSymbolTableRecord* record);
  // Puts the records of a table in the order given (the same records).
  static void OrderRecords(ZcDbSymbolTable* table, std::vector<ZcDbSymbolTableRecord*> order);
  // What the drawing file held of a database-resident object (AsRead); null when nothing was kept.
  static void SetAsRead(ZcDbObject* object, AsRead read);
  static const AsRead* AsReadOf(const ZcDbObject* object);
  // The groups of a database-resident object's record that its model does
  // not hold (null when it keeps none); those of an object kept whole (a
  // ZcDbKeptObject, ZcDbKeptEntity or ZcDbProxyEntity) are its own.
  static void SetKeptGroups(ZcDbObject* object, KeptGroups kept);
  static const KeptGroups* KeptGroupsOf(const ZcDbObject* object);
  // A database-resident object's record as the file held it, byte for byte
  // (its kind the record's type), while the run has not changed the object: null once
  // it did (opened for write after the file was read), or when the reader
  // mended what the record held.
  static void SetRecordAsRead(ZcDbObject* object, RecordText whole);
  // (`changed`: also of one the run changed, for the reader's own opens.)
  static const RecordText* RecordAsReadOf(const ZcDbObject* object, bool changed = false);
  static DrawingKept& KeptOf(ZcDbDatabase* database);
  // A mark a save sets on a database-resident object; 0 where save `save`
  // (a number of its own, NewSaveNumber) set none.
  static uint32_t NewSaveNumber();
  static char SaveMark(const ZcDbObject* object, uint32_t save);
  static void SetSaveMark(const ZcDbObject* object, uint32_t save, char mark);
  // Marks every object of a drawing just read unchanged: what a run changes
  // is known at the save (isModified), and what a record keeps that says
  // again what its model holds is written as read only while it is not.
  static void ReadUnchanged(ZcDbDatabase* database);
  // Every object of the drawing, erased ones too.
  static void ForEachObject(ZcDbDatabase* database, const std::function<void(ZcDbObject*)>& visit);
  // A record of the layer, linetype, text style or application table took
  // another name (it had `old`): every name the drawing's objects hold of
  // it (an entity's layer, linetype or text style, the application of
  // extended data and a layer it names, 1003) is the name now. What is kept
  // as read names it by its name as read, which a save writes as the name
  // now (DrawingKept::namedAsRead, renamed).
  static void FollowRename(ZcDbSymbolTableRecord* record, const std::string& old);
  // An entity's common properties as a drawing file's reader gives them:
  // the names of its layer and linetype as the file spells them.
  struct CommonProperties {
    ZcCmColor color;
    ZcString layer, linetype;
    double linetypeScale = 1.0;
    ZcDb::LineWeight lineWeight = ZcDb::kLnWtByLayer;
    ZcDb::Visibility visibility = ZcDb::kVisible;
  };
  static CommonProperties CommonOf(const ZcDbEntity* entity);
  static void SetCommon(ZcDbEntity* entity, const CommonProperties& common);
  // Counts a change of the drawing (null: an object of none).
  static void Modified(ZcDbDatabase* database);
  static uint64_t Modifications(const ZcDbDatabase* database);
  static ZcDbObjectId TableStylesOf(ZcDbDatabase* database);
  static const XDataStore* XDataOf(const ZcDbObject* object) { return object->m_xdata.get(); }
  // Carries an entity's extended data through a transform of the entity, as
  // the format tells each kind of value to follow it: a world position
  // (1011) as a point, a world displacement (1012) as a vector (not moved),
  // a world direction (1013) turned and mirrored only (its length kept: a
  // unit vector stays one), a distance (1041) and a scale factor (1042)
  // times the transform's scale (a mirror's too: a positive factor). Every
  // other value stays. Each entity's transformBy calls it once the
  // transform is taken; a transform that only moves changes 1011 alone.
  static void TransformXData(ZcDbObject* object, const ZcGeMatrix3d& xform);
  // The extended data of a record as its file held it: every block given,
  // in its order, an application named twice (blocks of one application
  // in several places) and one named without values among them; checked as
  // setXData checks it.
  static Zcad::ErrorStatus SetXDataAsRead(ZcDbObject* object, const resbuf* xdata);
  // A text's or a multiline text's string as its file held it, a NUL and
  // all (the setters take a C string, which ends at a NUL).
  static void SetTextAsRead(ZcDbText* text, std::string value);
  static void SetContentsAsRead(ZcDbMText* mtext, std::string value);
  // The drawing's arena, which its objects may come from; it goes with the drawing.
  static ObjectArena* ArenaOf(ZcDbDatabase* database);
  // The object behind an id without opening it (null for a null id).
  static ZcDbObject* ObjectOf(ZcDbObjectId id);
  static void BeginHostRead(const ZcDbObject* object) { ++const_cast<ZcDbObject*>(object)->m_hostAccess; }
  static void EndHostRead(const ZcDbObject* object) { --const_cast<ZcDbObject*>(object)->m_hostAccess; }
  // Whether an owner holds the object among its sub-objects (AppendOwned):
  // it is never held twice, in a drawing or not.
  static bool IsHeld(const ZcDbObject* object) { return object->m_held; }
  static void SetHeld(ZcDbObject* object) { object->m_held = true; }
  // Why an object may not be erased (eOk: it may).
  static Zcad::ErrorStatus EraseRefusal(ZcDbObject* object) { return object->subErase(true); }
  static void SetErased(ZcDbObject* object, bool erased) {
    if (object->m_erased != erased) Modified(object->m_database);
    object->m_erased = erased;
    GraphicsChanged(object);
  }
  // Kept graphics. A change of a top-level entity of a space (or of what it
  // owns) drops that entity's graphics; a change of anything else that
  // drawings read (a layer, linetype or text style, a block definition, a
  // header variable) starts a new generation, which drops all of them.
  // A block definition that nobody drew since its last change (one being
  // built, or one no reference shows) is in no kept graphics: its changes
  // drop nothing.
  static void GraphicsChanged(const ZcDbObject* object);
  // A reference draws the entities of the block definition.
  static void BlockDrawn(const ZcDbBlockTableRecord* block) {
    if (ObjectSlot* slot = block->m_id.slot()) slot->drawnSinceChange = true;
  }
  static void NewGraphicsGeneration(ZcDbDatabase* database);
  static uint64_t GraphicsGeneration(const ZcDbDatabase* database);
  // How many entities model space, paper space and the block definitions
  // hold (erased ones too, which the drawing keeps until it closes).
  static size_t EntityCount(const ZcDbDatabase* database);
  // The slot whose kept graphics an entity may use: a database-resident
  // entity that nobody has open for write (null otherwise).
  static ObjectSlot* GraphicsSlot(const ZcDbEntity* entity) {
    if (entity->m_id.isNull() || entity->m_writer || entity->m_database == nullptr) return nullptr;
    if (entity->m_owner != entity->m_database->modelSpaceId() && entity->m_owner != entity->m_database->paperSpaceId())
      return nullptr;
    return entity->m_id.slot();
  }
  // An owner changed what it holds of its own without opening it (a
  // polyline its vertices): changed as an open for write would mark it.
  static void ChangedByOwner(ZcDbObject* object) {
    object->m_modified = true;
    Modified(object->m_database);
    GraphicsChanged(object);
  }
  // Opens an object in the given mode, or says why not.
  static Zcad::ErrorStatus Open(ZcDbObject* object, ZcDb::OpenMode mode) {
    switch (mode) {
      case ZcDb::kForRead:
        if (object->m_writer) return Zcad::eWasOpenForWrite;
        if (object->m_readers >= kMaxReaders) return Zcad::eAtMaxReaders;
        ++object->m_readers;
        return Zcad::eOk;
      case ZcDb::kForWrite:
        if (object->m_writer) return Zcad::eWasOpenForWrite;
        if (object->m_readers > 0) return Zcad::eWasOpenForRead;
        if (object->m_notify) return Zcad::eWasOpenForNotify;
        object->m_writer = true;
        // Opened to be changed: a save writes it anew from what it holds,
        // and the drawing counts as changed (the reader's own opens are
        // forgotten at the end of the read).
        object->m_modified = true;
        Modified(object->m_database);
        return Zcad::eOk;
      case ZcDb::kForNotify:
        if (object->m_notify) return Zcad::eWasOpenForNotify;
        object->m_notify = true;
        return Zcad::eOk;
    }
    return Zcad::eInvalidInput;
  }
  static constexpr int kMaxReaders = 256;
  static void ForEachOwned(const ZcDbObject* object, const std::function<void(ZcDbObject*)>& visit) {
    object->forEachOwned(visit);
  }
  // Makes an object of the dictionary's database that no owner holds an
  // entry of the dictionary (a drawing file's reader joins the objects it
  // reads to the drawing before it knows the dictionaries that hold them);
  // eDuplicateKey for a key in use.
  static Zcad::ErrorStatus AdoptEntry(ZcDbDictionary* dictionary, const std::string& key, ZcDbObject* object);
  // A dictionary's entries in order (as entries() gives them, without a copy of them all).
  static void ForEachEntry(const ZcDbDictionary* dictionary,
                           const std::function<void(const std::string&, const ZcDbObject*)>& visit) {
    for (const auto& entry : dictionary->m_entries) visit(entry.second.first, entry.second.second);
  }
  // Adds a record to a table's records without the open protocol.
  static void AppendRecord(ZcDbSymbolTable* table, ZcDbSymbolTableRecord* record) { table->Append(record); }
  // A name as a drawing file held it (zcdbIsValidSymbolName is the rule of
  // typed names): a record outside a database takes any name the format
  // holds, none empty, none holding a NUL (false: refused); a table adds
  // a record of such a name as `add` would (needs write access).
  static bool NameAsRead(ZcDbSymbolTableRecord* record, const std::string& name);
  static Zcad::ErrorStatus AddAsRead(ZcDbSymbolTable* table, ZcDbObjectId& id, ZcDbSymbolTableRecord* record) {
    return table->Add(id, record, false);
  }
  static ZcDbSymbolTableRecord* FindRecord(const ZcDbSymbolTable* table, const char* name, bool includeErased) {
    return table->Find(name, includeErased);
  }
};

// Whether what a save of the record's drawing writes stands on the record:
// an object for which `byName` answers true, a record kept as read, a
// layout or a multileader style that names its handle, an entity kept
// as read that names it by a hard pointer (340 to 349), or, with
// `keptNames`, a group kept as read or of extended data that names the
// symbol table record by name (dxf::NameTables: a block's BLOCK on a layer,
// a multiline style's linetype, a header variable's arrow block, extended
// data's layer). (The entities of a block record so asked are not looked
// at: they go with it.) An erase of a record so named is refused.
bool NamedInDrawing(const ZcDbObject* record, const std::function<bool(const ZcDbObject*)>& byName, bool keptNames = false);
// Whether a name as a file held it names `record` of table `table` (the
// letter of DrawingKept::namedAsRead): the record that had the name when the
// file was read, though renamed since; one the file held no record of, the
// record of that name now.
bool NamesAsRead(const ZcDbObject* record, char table, std::string_view name);
// The record of table `table` that a name as a file held it named when the
// file was read (DrawingKept::namedAsRead): of the name as it stands (blanks
// at its ends are part of a name), else of the name without them (as other
// programs pad values); null for none. `name` becomes the form found.
const ZcDbObjectId* NamedAsRead(const DrawingKept& kept, char table, std::string_view& name);
// The block a name as a file held it names (NamedAsRead, though renamed
// since), else the block of that name now; null for none, or an erased one.
ZcDbObjectId BlockNamedAsRead(ZcDbDatabase* db, std::string_view name);

// Lets the host read an object it holds without the caller opening it.
class HostRead {
 public:
  explicit HostRead(const ZcDbObject* object) : m_object(object) {
    if (m_object) DbInternals::BeginHostRead(m_object);
  }
  ~HostRead() {
    if (m_object) DbInternals::EndHostRead(m_object);
  }
  HostRead(const HostRead&) = delete;
  HostRead& operator=(const HostRead&) = delete;

 private:
  const ZcDbObject* m_object;
};

// An object of a given class behind an id, or null.
template <class T>
T* ObjectAs(ZcDbObjectId id) {
  return T::cast(DbInternals::ObjectOf(id));
}

// Hands an object that belongs to no database to an owner that keeps its
// sub-objects in `held` (a block's entities, polyline vertices, block
// reference attributes).
template <class T>
Zcad::ErrorStatus AppendOwned(ZcDbObject* owner, std::vector<T*>& held, T* item, ZcDbObjectId& id) {
  if (!owner->isWriteEnabled()) return Zcad::eNotOpenForWrite;
  if (item == nullptr) return Zcad::eNullEntityPointer;
  // The item's own mark, not a look through what the owner holds: a long
  // polyline built outside a drawing appends each vertex in constant time.
  if (item->isDatabaseResident() || DbInternals::IsHeld(item)) return Zcad::eAlreadyInDb;
  held.push_back(item);
  DbInternals::SetHeld(item);
  id = ZcDbObjectId();
  if (owner->isDatabaseResident()) {
    DbInternals::AddObject(owner->database(), item, owner->objectId(), true);
    id = item->objectId();
  }
  return Zcad::eOk;
}

// Replaces an owner's sub-objects by ones just read: replaced ones in a database
// stay there erased, the others are freed; the new ones join the owner's database.
template <class T>
void ReplaceOwned(ZcDbObject* owner, std::vector<T*>& held, std::vector<T*> read) {
  for (T* old : held) {
    if (old->isDatabaseResident())
      DbInternals::SetErased(old, true);
    else
      delete old;
  }
  held = std::move(read);
  for (T* item : held) DbInternals::SetHeld(item);
  if (owner->isDatabaseResident())
    for (T* item : held) DbInternals::AddObject(owner->database(), item, owner->objectId(), false);
}

// The live (not erased) entries of a list of sub-objects.
template <class T>
std::vector<ZcDbEntity*> LiveOwned(const std::vector<T*>& held) {
  std::vector<ZcDbEntity*> live;
  for (T* item : held)
    if (!item->isErased()) live.push_back(item);
  return live;
}

// Files the live sub-objects as a count and their own fields.
template <class T>
void WriteOwned(ZcDbDwgFiler* filer, const std::vector<T*>& held) {
  std::vector<ZcDbEntity*> live = LiveOwned(held);
  filer->writeInt32(static_cast<int32_t>(live.size()));
  for (ZcDbEntity* item : live) {
    HostRead access(item);
    item->dwgOutFields(filer);
  }
}

// Reads what WriteOwned filed into new sub-objects that replace the held ones.
// The count comes from outside: reading stops at the filer's first error.
template <class T>
Zcad::ErrorStatus ReadOwned(ZcDbDwgFiler* filer, ZcDbObject* owner, std::vector<T*>& held) {
  int32_t count = 0;
  filer->readInt32(&count);
  std::vector<T*> read;
  for (int32_t i = 0; i < count && filer->filerStatus() == Zcad::eOk; ++i) {
    T* item = new T();
    item->dwgInFields(filer);
    read.push_back(item);
  }
  if (filer->filerStatus() != Zcad::eOk) {
    for (T* item : read) delete item;
    return filer->filerStatus();
  }
  ReplaceOwned(owner, held, std::move(read));
  return Zcad::eOk;
}

// Stores a value into an object's member after the write check; a value that
// failed its check is refused (eInvalidInput) and changes nothing.
template <class M, class V>
Zcad::ErrorStatus Assign(ZcDbObject* object, M& member, const V& value, bool valid = true) {
  if (!valid) return Zcad::eInvalidInput;
  object->assertWriteEnabled();
  member = value;
  return Zcad::eOk;
}

// Names (commands, keywords, table records) compare without regard to letter
// case, Latin and Cyrillic alike.
inline bool SameName(std::string_view a, std::string_view b) {
  return kvx::Utf8CompareNoCase(a.data(), a.size(), b.data(), b.size()) == 0;
}

// The picture (an anonymous "*D" block) that a dimension read from a file
// named as read (group 2), while the drawing holds it; null otherwise.
ZcDbObjectId KeptDimensionPicture(const ZcDbEntity* dimension);

// The database an object works with: its own, else the working one.
ZcDbDatabase* DatabaseOf(const ZcDbObject* object);
// The tables of a database, without the open protocol.
inline ZcDbBlockTable* BlockTableOf(ZcDbDatabase* db) { return db ? ObjectAs<ZcDbBlockTable>(db->blockTableId()) : nullptr; }
inline ZcDbLayerTable* LayerTableOf(ZcDbDatabase* db) { return db ? ObjectAs<ZcDbLayerTable>(db->layerTableId()) : nullptr; }
inline ZcDbLinetypeTable* LinetypeTableOf(ZcDbDatabase* db) {
  return db ? ObjectAs<ZcDbLinetypeTable>(db->linetypeTableId()) : nullptr;
}
inline ZcDbTextStyleTable* TextStyleTableOf(ZcDbDatabase* db) {
  return db ? ObjectAs<ZcDbTextStyleTable>(db->textStyleTableId()) : nullptr;
}
inline ZcDbRegAppTable* RegAppTableOf(ZcDbDatabase* db) { return db ? ObjectAs<ZcDbRegAppTable>(db->regAppTableId()) : nullptr; }
// The id of a named record of a table, erased ones excluded.
ZcDbObjectId RecordId(const ZcDbSymbolTable* table, const char* name);
// The name of the record behind an id ("" when it is none).
std::string RecordName(ZcDbObjectId id);

// Filing of the shared values.
void WriteColor(ZcDbDwgFiler* filer, const ZcCmColor& color);
void ReadColor(ZcDbDwgFiler* filer, ZcCmColor& color);

// Draws a path of points joined by straight or bulged (arc) segments; a
// segment's bulge is tan(sweep / 4), positive counter-clockwise about `normal`.
void DrawBulgedPath(ZcGiWorldDraw* mode, const std::vector<ZcGePoint3d>& points, const std::vector<double>& bulges,
                    bool closed, const ZcGeVector3d& normal);
// A normal as a unit vector; the Z axis for a normal of no length.
inline ZcGeVector3d UnitNormal(const ZcGeVector3d& normal) {
  ZcGeVector3d unit = normal.normal();
  return unit.isZeroLength() ? ZcGeVector3d::kZAxis : unit;
}
// The matrix from an object coordinate system (by its normal) to the world.
ZcGeMatrix3d OcsToWorld(const ZcGeVector3d& normal);
// Whether a transform only moves (its linear part is the identity, to the
// bit): an entity it moves keeps its angles, normal, sizes and every other
// value but its points as they were, to the last bit, so that a drawing
// saved after a move writes them as read (an arc's 10 degrees, not the
// 9.999999999999996 that an angle taken back from moved points would be).
inline bool MovesOnly(const ZcGeMatrix3d& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c)
      if (m.entry[r][c] != (r == c ? 1.0 : 0.0)) return false;
  return m.entry[3][3] == 1.0;
}

// The point of a circle or arc primitive at an angle from the X axis of its
// plane, and `steps` + 1 points along it from its start to its end.
ZcGePoint3d ArcPoint(const GiPrimitive& p, double angle);
std::vector<ZcGePoint3d> ArcPoints(const GiPrimitive& p, int steps);

// The line families of a hatch's pattern in pattern units (none for a solid or
// unknown pattern), and the scale that brings them to drawing units.
std::vector<HatchPatternLine> PatternLinesOf(const ZcDbHatch& hatch, double& scale);

bool IsFinite(double v);
bool IsPositive(double v);
bool IsDirection(const ZcGeVector3d& v);
bool IsFinite(const ZcGePoint3d& p);
bool IsFinite(const ZcGeVector3d& v);
// Whether every number a primitive holds is finite (one drawn from a block
// scaled past the number range is not).
bool IsFinite(const GiPrimitive& p);

}  // namespace host
}  // namespace kvx
