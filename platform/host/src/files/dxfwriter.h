// The writer of drawing files, a file per section as the reader has them:
// Writer is the one pass over the drawing, with the groups, handles and
// extended data every section writes (dxfwriter.cpp); the header and the
// classes (dxfwriteheader.cpp), the tables (dxfwritetables.cpp), the blocks
// and entities (dxfwriteentities.cpp) and the objects (dxfwriteobjects.cpp).
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "files/dxfcodec.h"
#include "files/dxfdimstyles.h"
#include "files/dxfrecordtext.h"
#include "graphics/proxygraphics.h"
#include "host/entities/dbdim.h"
#include "host/entities/dbents.h"
#include "host/entities/dbhatch.h"
#include "host/entities/dbproxy.h"
#include "host/files/dxffile.h"
#include "host/graphics/girecorder.h"
#include "host/graphics/picture.h"
#include "internal.h"

namespace kvx {
namespace host {

// The subclass marker after which a custom entity's filed items follow.
extern const char* const kFiledItemsMarker;

namespace dxfwrite {

using dxf::AppendEncodedText;
using dxf::Degrees;
using dxf::ToOcs;
using dxf::Trim;

inline bool IsZAxis(const ZcGeVector3d& n) { return n.x == 0.0 && n.y == 0.0 && n.z == 1.0; }

// What the file an entity was read from held (AsRead) is written again
// while it reads back as what the entity holds: a normal the entity made a
// unit vector, a point in object coordinates (of the normal written), an
// MTEXT's direction. Else the entity's own, converted.
inline ZcGeVector3d UnitNormalToWrite(const ZcDbEntity* e, const ZcGeVector3d& normal) {
  if (IsZAxis(normal)) return normal;
  const AsRead* read = DbInternals::AsReadOf(e);
  return read != nullptr && dxf::Same(read->normal.normal(), normal) ? read->normal : normal;
}
inline ZcGePoint3d OcsToWrite(const ZcDbEntity* e, const ZcGeVector3d& normal, const ZcGePoint3d& world,
                       double elevation = 0.0) {
  if (IsZAxis(normal) && elevation == 0.0) return world;
  if (const AsRead* read = DbInternals::AsReadOf(e))
    for (const ZcGePoint3d& p : read->values)
      if (dxf::Same(dxf::FromOcs(normal, p, elevation), world)) return p;
  return ToOcs(normal, world, elevation);
}
// The palette index beside a colour: for a true colour the one its file held
// beside it (what programs without true colours show), while the object
// still has that true colour; else the colour's own.
inline int PaletteIndexToWrite(const ZcDbObject* object, const ZcCmColor& color) {
  if (color.isByColor())
    if (const AsRead* read = DbInternals::AsReadOf(object))
      if (read->colorIndex >= 0 && read->colorRgb == color.rgb()) return read->colorIndex;
  return color.colorIndex();
}
inline ZcGeVector3d DirectionToWrite(const ZcDbMText* m, const ZcGeVector3d& normal) {
  if (const AsRead* read = DbInternals::AsReadOf(m))
    for (const ZcGePoint3d& p : read->values)
      if (dxf::Same(dxf::RotationOfDirection(normal, p.asVector()), m->rotation())) return p.asVector();
  return dxf::DirectionOfRotation(normal, m->rotation());
}

// What an entity draws now, into `drawn`, within the save's draw budget:
// false, with nothing drawn, once the budget ran out (a part of its graphics
// would show what it is not). A save streams past the graphics the display
// keeps for each entity: it neither uses nor keeps them.
inline bool DrawnNow(const ZcDbEntity* entity, DrawBudget& budget, std::vector<GiPrimitive>& drawn) {
  drawn.clear();
  GiRecorder recorder(&budget);
  recorder.setSink([&](const GiPrimitive& p) { drawn.push_back(p); });
  recorder.drawEntity(entity);
  if (!recorder.budgetExceeded()) return true;
  drawn.clear();
  return false;
}

// A refusal to save, with why.
struct SaveError {
  std::string message;
};


// A block reference whose block is gone shows nothing and could not be read
// back: the save leaves it out.
inline bool BlockGone(const ZcDbBlockReference* ref) {
  return RecordName(ref->blockTableRecord()).empty() || ref->blockTableRecord().isErased();
}

class Writer {
 public:
  // `notes` (optional) takes what the save left out or wrote otherwise than
  // the drawing holds it, each once.
  Writer(ZcDbDatabase* db, TextOutput& output, std::vector<std::string>* notes)
      : m_db(db), m_output(output), m_save(DbInternals::NewSaveNumber()), m_notes(notes),
        m_graphicsBudget(DrawBudget::ForDrawing(db)) {}
  // False when the output could not be written.
  bool Write();

 private:
  // Groups. Every group the writer writes of itself passes the groups the
  // record keeps beside its model (Watching): one of the same code in the
  // same place is that group as the file held it.
  // A group code's line in the form of the file the drawing was read from
  // (right-aligned in three places, or left-aligned), ended as its lines
  // end (LF, or CR LF).
  char* CodeLine(char* out, int code) const {
    char* end = dxf::CodeLine(out, code, m_codesLeft);
    if (m_crlf) end[-1] = '\r', *end++ = '\n';
    return end;
  }
  char* LineEnd(char* end) const {
    if (m_crlf) *end++ = '\r';
    *end++ = '\n';
    return end;
  }
  void LineEnd() {
    if (m_crlf) m_out += '\r';
    m_out += '\n';
  }
  void Code(int code) {
    char line[24];
    m_out.append(line, CodeLine(line, code) - line);
  }
  void Raw(int code, std::string_view text) {
    // A carriage return at a line's end reads as part of the line's end, so a
    // value kept as read with one there is written without it: as it reads.
    while (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (code == 0 || code == 9) Begin(code, text);
    if (Watching() && Own(code, text)) return;
    char line[256];
    char* end = CodeLine(line, code);
    if (text.size() < sizeof line - 26) {
      end = std::copy(text.begin(), text.end(), end);
      end = LineEnd(end);
      m_out.append(line, end - line);
      return;
    }
    m_out.append(line, end - line);
    m_out += text;
    LineEnd();
  }
  void Str(int code, std::string_view utf8) {
    if (code == 0 || code == 9) Begin(code, utf8);
    if (Watching() && Own(code, utf8)) return;
    Code(code);
    AppendEncodedText(m_out, utf8, EncodingOf(utf8));
    LineEnd();
  }
  void Str(int code, const CString& utf8) { Str(code, std::string_view(utf8.GetString(), utf8.GetLength())); }
  void Str(int code, const char* utf8) { Str(code, std::string_view(utf8 ? utf8 : "")); }
  void Str(int code, const std::string& utf8) { Str(code, std::string_view(utf8)); }
  // How a text written anew is encoded: in the save's encoding, or every
  // character beyond ASCII as an escape (\U+XXXX). Of a drawing whose file
  // named no code page (DrawingKept::textsAsSpelt), a text the file held is
  // spelt as the file spelt it. Where the code page was a guess about bytes
  // it held (the save names none), so is the name of a record (m_names):
  // other programs read it as they read the file's names, and ezdxf reads
  // no escape in a name (it refuses a block reference on a layer so named);
  // every other text with escapes, which no reader of texts has to guess.
  // Else every other text in the host's code page, which the save names.
  dxf::Encoding EncodingOf(std::string_view utf8) const {
    if (m_textsAsSpelt == nullptr ||
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return c >= 0x20 && c < 0x7F; }))
      return m_encoding;
    const uint64_t key = dxf::TextAsSpeltKey(utf8);
    if (m_bytesAsSpelt ? m_textsAsSpelt->count(key) != 0 || m_names.count(key) != 0 : m_textsAsSpelt->count(key) == 0)
      return m_encoding;
    dxf::Encoding escaped = m_encoding;
    escaped.page = nullptr;
    return escaped;
  }
  // A long text as pieces under `pieceCode` and its end under `code`.
  void LongStr(int code, int pieceCode, std::string_view utf8) {
    std::vector<std::string> pieces = dxf::EncodeTextPieces(utf8, 250, EncodingOf(utf8));
    for (size_t i = 0; i + 1 < pieces.size(); ++i) Raw(pieceCode, pieces[i]);
    Raw(code, pieces.back());
  }
  // A number group goes on in one piece: code, value and both line ends.
  // The reader takes finite numbers only: a drawing holding another would
  // be saved for good and never open again.
  void Real(int code, double v) {
    if (!std::isfinite(v)) NotFinite(code, v);
    char line[24 + dxf::kShortestRoom + 2 + 2];
    char* value = CodeLine(line, code);
    char* end = dxf::RealText(value, v);
    if (Watching() && Own(code, std::string_view(value, end - value))) return;
    end = LineEnd(end);
    m_out.append(line, end - line);
  }
  void Int(int code, int64_t v) {
    char line[24 + 21 + 2];
    char* value = CodeLine(line, code);
    char* end = std::to_chars(value, line + sizeof line - 2, v).ptr;
    if (Watching() && Own(code, std::string_view(value, end - value))) return;
    end = LineEnd(end);
    m_out.append(line, end - line);
  }
  void Hex(int code, uint64_t v) {
    if (code == 5 || code == 105) {
      if (v > m_lastHandle) m_lastHandle = v;
      m_handle = v;
    }
    char line[24 + 16 + 2];
    char* digits = CodeLine(line, code);
    char* end = std::to_chars(digits, line + sizeof line - 2, v, 16).ptr;
    for (char* p = digits; p < end; ++p)
      if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
    if (Watching() && Own(code, std::string_view(digits, end - digits))) return;
    end = LineEnd(end);
    m_out.append(line, end - line);
  }
  void Point(int code, const ZcGePoint3d& p) {
    Real(code, p.x);
    Real(code + 10, p.y);
    Real(code + 20, p.z);
  }
  void Point(int code, const ZcGeVector3d& v) { Point(code, ZcGePoint3d(v.x, v.y, v.z)); }
  void Point2(int code, double x, double y) {
    Real(code, x);
    Real(code + 10, y);
  }
  void Normal(const ZcGeVector3d& n) {
    if (!IsZAxis(n)) Point(210, n);
  }
  // (Chunks of one value, none the file's group of that place: but a kept
  // repeat of the code, after them, is written after them.)
  void Binary(int code, std::string_view bytes) {
    if (Watching() && code >= 0 && code < kOwnCodes) m_ownCodes[code] = true;
    Code(code);
    for (unsigned char b : bytes) {
      m_out += "0123456789ABCDEF"[b >> 4];
      m_out += "0123456789ABCDEF"[b & 15];
    }
    LineEnd();
  }
  // A subclass marker: a place among the groups a record keeps.
  void Marker(std::string_view subclass);
  // The lines the save writes of itself around the records, each as the
  // file held it (DrawingKept::Framing: its codes' form, blanks and
  // comments) where it held one: what stands before the first section, a
  // section's head and end, a table's end, the end of the file. Where the
  // save encodes texts otherwise than the file and a comment there holds
  // bytes above 127, the lines are the writer's and the comments encoded
  // for the save.
  void FileHead();
  void SectionStart(const char* name);
  void SectionEnd(const char* name);
  void TableEnd(const char* name);
  void FileEnd();
  // Writes `piece` (from the file: "" for none) as read where the save
  // may, else the groups `anew` writes and the piece's comments after them.
  void Framed(std::string_view piece, const std::function<void()>& anew);

  // The groups the record being written keeps beside its model (or, for
  // one kept whole, its groups), written in their places: those before the
  // record's first subclass marker with its owner (Owner), those after a
  // marker where the writer writes that marker again (Marker), the rest at
  // the record's end (EndKept), before its extended data. The writer's own
  // group of the same code in the same place meets the kept one there
  // (Own): one that says again what the model holds is written as read
  // while it reads the same; one the model does not hold gives way to the
  // writer's only where the writer writes what the model holds (a note
  // names it), and is written where the writer would write a constant
  // (Default), or merged with the model's bits (Flags).
  // `object`: the record's, whose change in the run drops what said again
  // what it held.
  // (Every kept group is written through here: where the whole of a
  // record's are known before any is written, and WriteKept, which writes
  // each.)
  void StartKept(const KeptGroups* groups, const ZcDbObject* object = nullptr);
  bool Watching() const { return !m_keptAt.empty() && !m_writingKept; }
  // Whether a kept group takes the place of the writer's own `text`.
  bool Own(int code, std::string_view text);
  void Default(int code, std::string_view text);
  // Writes the kept group of a code here, where the format has it; false
  // when the record keeps none.
  bool Place(int code);
  void Flags(int code, int64_t value);
  void Owner(uint64_t owner);
  void EndKept();
  // A kept group passed in its place. A repeat of a group the model holds
  // stands on its side of the writer's group of that code, as the reader
  // told it from the model's: one before it is written by Own, one after it
  // waits (m_waiting) for the end of the place where the writer wrote its
  // own (WriteWaiting, at the next marker or the record's end). One
  // beside a group the writer left out is dropped (EndKept): read again, it
  // would be taken for the model's. `next`: the code the writer writes
  // next, whose repeats before it stay in their place.
  void Pass(size_t at, int next = -1);
  void WriteWaiting();
  bool WroteOwn(int code) const;
  // The one way a kept group is written: texts encoded again, handles and
  // numbers as they are held; one naming a record of `table` by name
  // (dxf::NameTables) by its name now. `asWritten`: a text is its bytes as
  // the file held them, in the save's encoding (m_textsAsRead), written so.
  void GroupAsRead(int code, std::string_view value, char table = 0, bool asWritten = false);
  // The tables the kept groups being written name records of (KeptAt::table).
  void NameKept(std::string_view kind, bool entity, bool commonAnywhere);
  void WriteKept(size_t at);
  // The kept group of a code in the place being written, not yet written
  // (m_keptAt.size() for none).
  size_t FindKept(int code);
  size_t NextKept(uint32_t key);
  void Note(const std::string& what);
  // What is being written, for a refusal to name: a record starts at group
  // 0, a header variable at group 9.
  void Begin(int code, std::string_view name) {
    if (code == 0 && !m_keptAt.empty()) EndKept();
    m_what.assign(name);
    if (code == 0) m_handle = 0;
  }
  [[noreturn]] void NotFinite(int code, double v) const {
    char number[dxf::kShortestRoom];
    std::string text(number, dxf::ShortestReal(number, v));
    std::string what = m_what;
    if (m_handle != 0) what += " " + ZcDbHandle(m_handle).ascii();
    throw SaveError{what + ": the number " + text + " (group " + std::to_string(code) +
                    ") is not finite; a drawing holding it could not be opened again"};
  }
  // Handles of what the drawing does not keep as objects: after every
  // object the file holds (Pictures finds the last), so that the drawing
  // opened from the file gives the same ones again (it holds no object it
  // did not save, an erased one, say, whose handle would come in between).
  uint64_t NewHandle();
  void Held(const std::function<void(const ZcDbObject*)>& holds, const std::function<void(const ZcDbEntity*)>& entity);
  // Hands the text written so far on once it is a piece.
  void Flush(bool always = false) {
    if (!always && m_out.size() < TextOutput::kTextPiece) return;
    if (m_headHeld && HoldsHead(always)) return;
    m_written += m_out.size();
    m_ok = m_output.Hand(m_out) && m_ok;
  }

  // Whether the text written so far is held back (m_headHeld): it holds no
  // byte above 127 yet (but a byte order mark), and it is not the end
  // (`last`). Where it is let go the header names the host's code page if
  // the save wrote such a byte as m_nameOnceWritten says.
  bool HoldsHead(bool last);
  // The release a save declares: the writer's, 2000 (AC1015); or the
  // file's, 2013 (AC1027) or 2018 (AC1032), where it held ACDSDATA.
  std::string Release() const;
  // How the texts of the file are written (after m_release is set): UTF-8
  // from release 2007 on, else in the code page the drawing's file named
  // where the host knows it, else in code page 1251; `codePage`, what
  // $DWGCODEPAGE says.
  dxf::Encoding TextEncoding(std::string& codePage) const;
  void Header();
  // A header variable of the file: its lines as read, or, where a handle or
  // a name it holds is called otherwise now or its texts go into another
  // encoding, group by group from `from` (the groups before it the writer
  // wrote of itself); left out where it names by handle what the save does
  // not hold.
  void VariableAsRead(const KeptVariable& v, size_t from);
  // A value the writer writes itself (a text as UTF-8, a number as text).
  void GroupAnew(int code, const std::string& value);
  // Whether the file's handle seed ($HANDSEED) is written as read: every
  // handle the save has written (the objects it holds, the records kept as
  // read, the pictures) lies below it, and there are as many free handles
  // below it as the save gives out after the header (SEQENDs, a BLOCK or
  // ENDBLK that keeps none, the heads and records the kept tables add),
  // which then stay below it (m_top).
  void SeedAsRead();
  // The file's preview, where it stood: after the section `after` (""
  // before the first; `last`: before the end of the file, where that
  // section is not written). Of a drawing the run changed it is left out,
  // noted: it shows the drawing as read.
  void Thumbnail(std::string_view after, bool last = false);
  void Classes();
  void Class(const std::string& dxfName, const std::string& className, const std::string& appName, int proxyFlags);
  void Tables();
  void Blocks();
  void EntitiesSection();
  void Objects();
  void AcdsData();
  void Dictionary(const ZcDbDictionary* dictionary, uint64_t owner);
  // A table's live records; `extra` more are written by `tail` before its
  // end; `among`: records kept whole that stand among them (each with the
  // number of the table's records before it).
  template <class Table, class Record, class F>
  void SymbolTable(const char* name, ZcDbObjectId tableId, F&& body, int extra = 0,
                   const std::function<void(uint64_t)>& tail = {},
                   const std::vector<std::pair<size_t, ZcDbObjectId>>& among = {});
  // `head`: the table (or its head kept as read), whose record as read is
  // written with the count now, else the groups it keeps beside the
  // writer's; true where it was written as read.
  bool TableStart(const char* name, const ZcDbObject* head, uint64_t handle, int count);
  // A table the host does not model: its head and records kept as read
  // that the save holds, and whether it writes a record of the host's too
  // (`own` writes it): the VPORT table's "*Active" where it holds none, the
  // DIMSTYLE table's "Standard" (KeptTableOf).
  struct KeptTableParts {
    const ZcDbKeptObject* head = nullptr;
    std::vector<const ZcDbKeptObject*> records;
    bool withOwn = false;
  };
  KeptTableParts KeptTableOf(std::string_view name);
  void KeptTable(const char* name, const std::function<void(uint64_t)>& own);
  void KeptObject(const ZcDbKeptObject* kept, int handleCode);
  void RecordStart(const char* type, const ZcDbObject* record, uint64_t table, const char* subclass);
  // Writes a record as its file held it (`text`, its kind its type): its
  // handle (5) and owner (the first 330 before a subclass marker) as given,
  // the handles it names through KeptReferences, the records it names by
  // name by their names now; `count` (0 or more): a table's count of
  // records (its first group 70 the model read). `xdataToo`: its extended
  // data as read too, where the model's says what the file did (the run
  // did not change the record). True where its extended data was written.
  // Byte for byte as read where nothing of that changed (TextAsRead, one
  // copy but for the groups that name what is called otherwise now), else
  // group by group (GroupsAsRead: a handle naming what the save does not
  // hold, its owner where it held none, its texts in another code page).
  bool RecordAsRead(const RecordText& text, uint64_t handle, uint64_t owner, int64_t count = -1, bool xdataToo = false);
  // Patches a record's owner at `at` (its file named `read`) to `owner`,
  // noted where the file named another record the drawing holds.
  // `handle` is the record's; each one is counted once, into one note.
  void OwnerNamedOtherwise(uint32_t at, uint64_t read, uint64_t owner, uint64_t handle);
  void NoteOwnersNamedOtherwise();
  bool TextAsRead(const RecordText& text, uint64_t handle, uint64_t owner, int64_t count, bool xdataToo);
  void GroupsAsRead(const KeptGroups& whole, uint8_t flags, uint64_t handle, uint64_t owner, int64_t count);
  // The name now of the record of a table (the letter of DrawingKept::namedAsRead)
  // that a record as read names `asRead`; "" where that is its name still
  // (letter case aside), or no record of the drawing had it.
  std::string NameNow(char table, std::string_view asRead) const;
  // The same of a name as the file's bytes spell it (in its encoding, its
  // escapes read).
  std::string NameNowAsWritten(char table, std::string_view bytes) const;
  // The extended data of an object; a dimension adds the values of those
  // variables (`overridden`, a bit each: dxf::BitOf) as a dimension style
  // override of the application "ACAD".
  void XData(const ZcDbObject* object, const DimensionValues* dimension = nullptr, uint32_t overridden = 0);
  // The variables whose values a dimension's override must give: those
  // that differ from its style's, as the save writes the style it names.
  uint32_t OverriddenOf(const ZcDbDimension* dimension);
  void XDataString(std::string_view text);

  void Entity(const ZcDbEntity* entity, uint64_t owner, bool paper);
  // Whether the save writes an entity as its record was read: the run did
  // not change it (DbInternals::RecordAsReadOf), and a dimension's picture
  // is a block the save holds.
  bool WritesAsRead(const ZcDbEntity* entity);
  // Writes an entity so (false where it does not, writing nothing): every
  // group in its order, its handle and owner as the drawing has them, the
  // handles it names through KeptReferences, a record the run renamed by
  // its name now; its extended data is the caller's.
  // `paper`: it stands in paper space; `follows` (1 or 0, -1 for any):
  // whether followers come after it.
  bool WriteAsRead(const ZcDbEntity* entity, uint64_t owner, bool paper, int follows = -1);
  void Common(const ZcDbEntity* entity, const char* type, uint64_t owner, bool paper);
  // `marked`: the common data under its subclass marker (AcDbEntity), as
  // every entity but one kept as read from a file without markers.
  void Properties(const ZcDbEntity* entity, bool paper, bool marked = true);
  void Seqend(const ZcDbEntity* owner);
  void TextBody(const ZcDbText* text);
  void Hatch(const ZcDbHatch* hatch);
  void HatchNarrowed(const ZcDbHatch* hatch);
  void Dimension(const ZcDbDimension* dimension);
  void Custom(const ZcDbEntity* entity, uint64_t owner, bool paper);
  void Proxy(const ZcDbProxyEntity* proxy, uint64_t owner, bool paper);
  void Kept(const ZcDbKeptEntity* kept, uint64_t owner, bool paper);
  // What the save holds, and the references it writes (dxfwritereferences.cpp).
  // An object is held when the save writes it: it is not erased and what
  // owns it is held, up to the tables, the named objects dictionary, and the
  // records and objects kept as read (one of those is owned by what its
  // group 330 names, when that is an object of the drawing).
  bool Holds(const ZcDbObject* object);
  // The dimension pictures of the drawing (blocks "*D" and digits) that
  // nothing the file holds names (a dimension the run did not change, with
  // the picture read with it; a dimension or a proxy kept as read; a block
  // reference): the file does not hold them, as a drawing opened from it
  // would not.
  void UnnamedPictures();
  template <class F>
  void ForEachEntity(F&& visit);
  // Whether the text of a handle group names what the save holds, or
  // nothing: none (0), or a text that is no handle.
  bool NamesHeld(std::string_view handle);
  // Of the kept groups of a record of the kind `kind`, a handle naming what
  // the save does not hold is left out where it is an entry of a list (of a
  // reactor or extension dictionary group 102, a dictionary, a group, a draw
  // order, ...), else written as none (0).
  void KeptReferences(std::string_view kind);
  // A record as read whose handle stands after a subclass marker, and which
  // held no owner: its handle and owner are written first instead, so that
  // the owner is read as the owner when the file is opened again (after a
  // marker, a 330 is the subclass's). True where they were written.
  bool HandleAndOwnerFirst(uint64_t handle, uint64_t owner, bool owned);
  // The handle of a record kept whole (group `code`), where the file held
  // it: after the kept groups that stood before it (ReadContext::Kept).
  // (`owned`: the writer writes the owner and the markers of the record.)
  void HandleInPlace(int code, uint64_t handle, bool owned);
  // A record written as read, entity or not: BeginAsRead writes its kind
  // and takes its groups (m_keptAt, its owner marked done, the handles it
  // names through KeptReferences), and its handle and owner first where
  // they must be; HandleOrOwnerAsRead writes its group `at` where that is its
  // handle or owner as the drawing holds it (true), EndAsRead ends it.
  struct AsReadStart {
    uint64_t handle, owner;
    bool first, owned;
  };
  AsReadStart BeginAsRead(const KeptGroups& whole, uint8_t flags, uint64_t handle, uint64_t owner);
  bool HandleOrOwnerAsRead(size_t at, AsReadStart& record);
  void EndAsRead();
  // An id a custom entity files, as a handle or its text: none (0) for one
  // that names what the save does not hold.
  uint64_t HeldOrNone(ZcDbHandle handle);
  std::string_view HeldOrNone(std::string_view handle);
  // `entityEnd` runs where the common entity groups end (before the class's own).
  void DxfGroups(const std::vector<DxfGroup>& groups, bool paper, const std::function<void()>& entityEnd);
  // Proxy graphics: the byte count and the bytes in pieces.
  void Graphics(std::string_view data);
  // A name's place in the written layer or linetype table.
  uint32_t TableIndex(ZcDbObjectId tableId, std::unordered_map<std::string, uint32_t>& index, const std::string& name);

  // Other programs draw a dimension from an anonymous block of its picture;
  // the host's dimensions draw themselves, and its reader skips these blocks.
  struct Picture {
    std::string name;
    uint64_t record;
    std::vector<GiPrimitive> primitives;
    std::vector<uint64_t> handles;  // of its BLOCK, entities and ENDBLK, in order
  };
  void Pictures();
  void PictureBlock(const Picture& picture);
  std::string StyleAsHeld(const ZcString& name) const;

  ZcDbDatabase* m_db;
  TextOutput& m_output;
  // The release the file declares (Release()), how its texts are encoded
  // and the code page it names (TextEncoding).
  std::string m_release;
  dxf::Encoding m_encoding;
  std::string m_codePage;
  // How the texts of the file the drawing was read from were encoded, and
  // whether its lines (and so the save's) end in CR LF.
  dxf::Encoding m_fileEncoding;
  bool m_crlf = false;
  bool m_codesLeft = false;  // and whether it wrote its group codes left-aligned
  // The texts as a file that named no code page spelt them (EncodingOf):
  // those it held in bytes of the guessed one (m_bytesAsSpelt), or those it
  // spelt with escapes; null in every other save.
  const std::unordered_set<uint64_t>* m_textsAsSpelt = nullptr;
  bool m_bytesAsSpelt = false;
  // Then the names of the records of the layer, linetype, text style,
  // block and application tables beyond ASCII, by the same key.
  std::unordered_set<uint64_t> m_names;
  // A save that names the code page as its file did, none or one the host
  // does not know, holds back what it wrote (Flush) until it writes a byte
  // above 127 (HoldsHead). Of a file that held bytes of a guessed one, a
  // save that writes none names the host's code page, as a save of its file
  // would; of a file that held none (m_nameOnceWritten), one that writes
  // such a byte does. Where its header names it: at, length (the variable
  // as read, or none).
  bool m_headHeld = false, m_nameOnceWritten = false;
  size_t m_scanned = 0;  // the bytes of m_out looked at for one
  size_t m_codePageAt = 0, m_codePageLength = 0;
  // Whether the save's texts are encoded as the file's were: only then is a
  // record holding bytes above 127 written from its bytes (others are
  // written group by group, each text encoded anew).
  bool m_textsAsRead = false;
  // The values a record written as read takes anew, by where they stand in its text.
  std::vector<std::pair<size_t, std::string>> m_patches;
  // Whether the save holds a dictionary or an object kept as read that its
  // groups say what owns: not asked yet, waiting on its owner's answer, or
  // known; marked on the object for this save (m_save).
  enum HeldState : char { kNotAsked, kWaiting, kHeld, kNotHeld };
  uint32_t m_save;
  std::unordered_set<const ZcDbObject*> m_unnamedPictures;
  uint64_t m_next = 1;
  uint64_t m_firstNew = 1;        // the first handle after every object the file holds
  // The highest handle given out from m_next: the last a file keeps, or
  // one below the file's handle seed kept as read (SeedAsRead).
  uint64_t m_top = dxf::kLastKeptHandle;
  bool m_seedAsRead = false;
  size_t m_heldCount = 0;         // the objects the file holds
  size_t m_sequences = 0;         // the entities followed by a SEQEND, or more
  bool m_thumbnailDone = false;
  uint64_t m_low = 1;             // past m_top: the next one to try from the first
  std::vector<uint64_t> m_held;   // then: the handles of the objects the file holds, in order
  std::vector<uint64_t> m_kept;   // the handles of the records and objects kept as read that the file holds, in order
  std::vector<uint64_t> m_keptRecords, m_keptObjects;  // of every record (and head of a table) and object kept, in order
  std::string m_out;
  size_t m_written = 0;       // bytes handed on
  size_t m_seedAt = 0;        // where the handle seed's digits are
  uint64_t m_lastHandle = 0;  // the highest handle written
  std::string m_what;         // the record or header variable being written
  uint64_t m_handle = 0;      // that record's handle, 0 before it is written
  bool m_ok = true;
  std::vector<std::string>* m_notes;
  std::set<std::string> m_noted;
  std::set<uint64_t> m_ownersNamedOtherwise;
  // The kept groups of the record being written, each written yet or not;
  // the place being written; whether the record's groups have places
  // (subclass markers) and whether the run changed the record.
  enum KeptAs : uint8_t { kWritten, kLeftOut, kAsNone };
  struct KeptAt {
    KeptGroups::Group group;
    bool done;
    KeptAs as;   // what KeptReferences made of it
    char table;  // the table of the record it names by name (NameKept)
  };
  std::vector<KeptAt> m_keptAt;
  // Where the record's embedded object starts among them (its 101), or their
  // count: it is written whole after the record's own groups.
  size_t m_embeddedAt = 0;
  // The kept groups by what finds them, and at the first of each key, how
  // many of that key are passed.
  std::vector<std::pair<uint32_t, uint32_t>> m_keptIndex;
  std::vector<uint32_t> m_keptNext;
  static constexpr int kOwnCodes = 1072;  // group codes run from 0 to 1071
  std::vector<bool> m_ownCodes;  // the codes the writer wrote of itself in the record
  std::vector<size_t> m_waiting;  // kept repeats passed before the writer's group they follow
  uint8_t m_place = KeptGroups::kHead;
  bool m_keptMarked = false, m_keptChanged = false, m_writingKept = false;
  bool m_keptWhole = false;  // the record is kept whole, not beside a model
  // The kept markers written of subclasses the writer does not write (where
  // in the file, and their length), and whether the record wrote a kept group.
  std::vector<std::pair<size_t, size_t>> m_markers;
  bool m_keptWritten = false;
  std::vector<Picture> m_pictures;
  bool m_dimensionsAnew = false;  // the save writes dimensions anew (Pictures)
  // The values of the dimension styles the save writes, as read (OverriddenOf).
  std::unordered_map<const ZcDbKeptObject*, DimensionValues> m_dimensionStyles;
  int m_ownStandard = -1;  // whether the save writes the host's own "Standard" style (1), or not (0); -1: not known yet
  std::unordered_map<const ZcDbEntity*, size_t> m_pictureOf;
  std::unordered_map<const ZcDbEntity*, std::string> m_keptPictureOf;  // a picture read with the dimension
  std::unordered_map<const ZcDbObject*, std::pair<uint64_t, uint64_t>> m_blockHandles;  // BLOCK, ENDBLK as read
  std::unordered_map<const ZcDbObject*, uint64_t> m_seqendHandles;  // a SEQEND's as read, by its entity
  std::unordered_map<std::string, uint32_t> m_layerIndex, m_linetypeIndex;  // by name, and by the folded name after a line end
  // The graphics the save writes (dimension pictures, proxy graphics) are one
  // pass over the drawing: a drawing that fans out saves whole, with the
  // graphics of the entities after the budget ran out left out.
  DrawBudget m_graphicsBudget;
};

// Every live entity of every block record the file holds, in order.
template <class F>
void Writer::ForEachEntity(F&& visit) {
  for (ZcDbSymbolTableRecord* r : BlockTableOf(m_db)->records()) {
    if (!Holds(r)) continue;
    for (ZcDbEntity* e : static_cast<ZcDbBlockTableRecord*>(r)->entities())
      if (!e->isErased()) visit(static_cast<ZcDbBlockTableRecord*>(r), e);
  }
}

}  // namespace dxfwrite
}  // namespace host
}  // namespace kvx
