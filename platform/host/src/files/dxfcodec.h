// The text layer of ASCII drawing files, shared by the reader and the writer:
// group codes and their value kinds, the lexer that turns the text into
// checked groups, the encoding of texts and the writing of numbers.
#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "files/dxfcodepage.h"
#include "framework/exceptions.h"
#include "host/geometry/ge.h"
#include "host/runtime/rx.h"

namespace kvx {
namespace host {
namespace dxf {

// The highest handle a drawing file's objects keep: a drawing must be able
// to give out handles after its last one, and other programs to read them
// as numbers. What is numbered anew (by the reader or the writer) takes a
// free handle at or below it.
constexpr uint64_t kLastKeptHandle = 0x3FFFFFFFFFFFFFFF;

// What the value of a group code is.
enum class Kind { kInvalid, kString, kReal, kInteger, kHandle, kBinary };
// (Every group of a file asks: a table, inlined.)
extern const std::array<Kind, 1072> kKindOfCode;
inline Kind KindOf(int code) { return code >= 0 && code < 1072 ? kKindOfCode[static_cast<size_t>(code)] : Kind::kInvalid; }
// Whether a group of this code kept as read names another object by its
// handle: one of a handle's kind but 5 and 105 (a record's own handle kept
// twice, a draw order's sort handle, a dimension style's own handle or an
// arrow's block name), which name nothing.
inline bool NamesByHandle(int code) { return KindOf(code) == Kind::kHandle && code != 5 && code != 105; }

// A refusal of the file: the line it names and why.
struct Error {
  size_t line;
  std::string message;
};
[[noreturn]] void Fail(size_t line, std::string message);

// One group of the file. The value text stays in the file's buffer; numbers
// and handles are parsed and checked when the group is read.
struct Group {
  int code = 0;
  uint32_t line = 0;  // the line of the group code; its value is on the next
  // The blanks before and after the value on its line (a number's are
  // trimmed off `value`; Raw has them).
  uint16_t lead = 0, trail = 0;
  // What the reader made of it: a record keeps the groups its model does not
  // hold (KeptGroups), so reading one marks it held. Another application's
  // data (MarkData) no model reads.
  enum Use : uint8_t { kUnread, kHeld, kHeldBits, kRestated, kData };
  mutable Use use = kUnread;
  std::string_view value;
  double real = 0.0;
  int64_t integer = 0;  // integers, and handles as their number

  // Whether it is the record's extended data, where its model stops reading.
  bool Extended() const { return code >= 1000 && use != kData; }
  // Its value's line as written (blanks and all, but its line end).
  std::string_view Raw() const { return std::string_view(value.data() - lead, value.size() + lead + trail); }
};

// The value of a group as a record kept as read holds it: a number as
// written (blanks, a sign, its digits: a save writes it again so), any other
// value trimmed.
inline std::string_view AsWritten(const Group& g) {
  Kind kind = KindOf(g.code);
  return kind == Kind::kReal || kind == Kind::kInteger ? g.Raw() : g.value;
}

// Reads groups from ASCII DXF text. A group code that is not a number or no
// DXF code, a value that its code does not allow (a real that is not a
// finite number among them, but for one too small for a double), or a file
// that ends after a code is refused (Error). Comments (999) are skipped.
class Lexer {
 public:
  // `line`: the line the text starts on in its file.
  explicit Lexer(std::string_view text, size_t line = 1);
  // The next group; false at the end of the text.
  bool Next(Group& group);
  // The same for what the reader skips whole: the code must be a number,
  // its value is not looked at (other programs put names where handles
  // belong in records nobody reads as handles).
  bool NextUnread(Group& group);
  // The group read last is read again by the next Next.
  void PushBack();
  // Where the group read last starts (its code's line).
  size_t LastStart() const { return m_lastStart; }
  // The line after the last one read.
  size_t Line() const { return m_line; }
  // Where the text still to be read starts (the group pushed back included):
  // what lies before it is not looked at again by the lexer.
  size_t KeepFrom() const { return m_pushedBack ? m_lastStart : m_pos; }
  // The text between two such places.
  std::string_view Slice(size_t from, size_t to) const { return m_text.substr(from, to - from); }
  // How many reals were too small for a double (1e-400): each was read as
  // the number nearest to it, 0 mostly, as other readers read them.
  size_t Underflows() const { return m_underflows; }
  // The comments (999) before the first group: the program that wrote the
  // file, which readers may go by. Comments elsewhere are passed over.
  const std::vector<std::string_view>& LeadingComments() const { return m_leading; }
  // The file's form of code lines (left-aligned or right-aligned in three
  // places, lines ending in CR LF or LF), and how many lines read so far a
  // writer of that form would write otherwise: a code line in another form
  // (a tab, blanks after it, another line end) and every comment (999),
  // code and text. A record read with none is written the same from its
  // groups; one with some keeps its text.
  void SetForm(bool codesLeft, bool crlf) {
    for (size_t count = 0; count < m_blanks.size(); ++count) m_blanks[count] = codesLeft || count >= 3 ? 0 : 3 - count;
    m_ending = crlf ? 2 : 1;
  }
  size_t LinesInOtherForm() const { return m_otherForm; }
  // Their count before the code line of the group read last (the comments
  // before it counted).
  size_t OtherFormBeforeLast() const { return m_lastOtherForm; }

 private:
  bool ReadLine(std::string_view& line);
  bool ReadCode(int& code);  // the code line's; false at the end of the text
  bool Read(Group& group, bool values);
  std::string_view m_text;
  size_t m_pos = 0, m_line = 1, m_lastStart = 0, m_underflows = 0;
  Group m_last;
  bool m_pushedBack = false;
  bool m_lastRead = true;  // whether the value of the last group was read
  bool m_started = false;  // a group other than a comment was read
  // The blanks before a code of so many digits, and the bytes of a line end, in the file's form.
  std::array<size_t, 10> m_blanks{{2, 2, 1, 0, 0, 0, 0, 0, 0, 0}};
  size_t m_ending = 1;
  size_t m_otherForm = 0, m_lastOtherForm = 0;
  std::vector<std::string_view> m_leading;
};

// A value of the file for a message: quoted, control characters and bytes
// that are no text escaped (a NUL byte as \x00; a byte read as no character,
// ByteAsCharacter, as the byte it is), cut after 200 bytes. `bytes`: every
// byte above 127 escaped too (the bytes of a name whose characters are a
// guess, as written).
std::string Quoted(std::string_view value, bool bytes = false);
// A kind's name for a note: as it is when a plain word, else quoted with
// its bytes escaped (a file may hold any).
std::string KindForNote(std::string_view kind);

// What the reader notes of a drawing it opens and the writer of one it
// saves alike: handles that name nothing the drawing holds, written as none
// (0), in extended data and kept as read; a header variable left out for one.
extern const char* const kXDataHandlesNamingNothing;
// What the reader notes of a NUL character in a text: a text or a
// multiline text keeps it (written anew, as the escape kNulEscape), a
// string of extended data holds that escape in its place.
extern const char* const kNulEscape;
extern const char* const kNulInTexts;
extern const char* const kNulInXData;
extern const char* const kKeptHandlesNamingNothing;
// The same as an open notes them, where nothing was written yet.
extern const char* const kXDataHandlesNamingNothingOnOpen;
extern const char* const kKeptHandlesNamingNothingOnOpen;
std::string VariableNamingNothing(std::string_view name);

// An anonymous block that draws a dimension ("*D12"): the host's dimensions
// draw themselves, so these are kept only while what is kept as read names
// them.
inline bool IsDimensionPicture(std::string_view name) {
  if (name.size() < 3 || name[0] != '*' || (name[1] != 'D' && name[1] != 'd')) return false;
  for (char c : name.substr(2))
    if (c < '0' || c > '9') return false;
  return true;
}

// A value without the blanks and tabs around it.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The groups 102 around another application's data on a record (its
// reactors, its extension dictionary): "{NAME" and "}".
template <class G>
bool OpensData(const G& g) {
  return g.code == 102 && Trim(g.value).substr(0, 1) == "{";
}
template <class G>
bool ClosesData(const G& g) {
  return g.code == 102 && Trim(g.value) == "}";
}

// Marks another application's data among a record's groups (kData): from
// a group 102 "{NAME" to its "}" before the next subclass marker (data
// without its end is no data), and an embedded object, from a group 101 to
// the record's extended data or end.
void MarkData(std::vector<Group>& groups);
// The same for groups read one by one: whether the group 102 "{NAME" just
// read by `lexer` (a copy, read on) has its end.
bool DataCloses(Lexer lexer);
// Tells, group by group as `lexer` reads them, those of another
// application's data.
struct DataGroups {
  bool inside = false;
  bool Holds(const Group& g, const Lexer& lexer) {
    if (inside) inside = !ClosesData(g);
    else if (OpensData(g) && DataCloses(lexer)) inside = true;
    else return false;
    return true;
  }
};

// Whether a group may be the key of a dictionary's entry: a group 3 with a
// key, right before the group (350 or 360) that names the entry's object.
template <class G>
bool IsEntryKey(const G& g) {
  return g.code == 3 && !g.value.empty();
}

// The place of the group that names the owner of an object of OBJECTS
// among its groups (each with `code` and `value`): its first 330 before its
// own data (its first subclass marker), outside the groups 102 of reactors
// and extension dictionaries; the groups' count when there is none.
template <class Groups>
size_t OwnerGroup(const Groups& groups) {
  bool bracket = false;
  size_t i = 0;
  for (const auto& g : groups) {
    if (g.code == 100) break;
    if (g.code == 102) bracket = Trim(g.value).substr(0, 1) == "{";
    else if (g.code == 330 && !bracket) return i;
    ++i;
  }
  return groups.size();
}

// The name of a table record kept as read (a dimension style's): its first
// group 2 before its extended data; "" for none.
template <class Groups>
std::string_view KeptName(const Groups& groups) {
  for (const auto& g : groups) {
    if (g.code >= 1000) break;
    if (g.code == 2) return Trim(g.value);
  }
  return std::string_view();
}

// The group that names a dimension's picture block, by its place among the
// record's groups (SIZE_MAX for none), with its value: the first group 2
// after an AcDbDimension marker; in a record without that marker (release
// 12), when `dimension` (the record is a DIMENSION), its first group 2.
// One rule for the groups as read and for those a record keeps (Groups:
// dxf::Group or KeptGroups::Group, markers among them), so that the reader,
// the handles and the writer take the same group for it.
struct PictureName {
  size_t at = SIZE_MAX;
  std::string_view value;
};
template <class Groups>
PictureName DimensionPictureName(const Groups& groups, bool dimension) {
  PictureName first;
  bool marked = false, inside = false;
  size_t at = 0;
  for (const auto& g : groups) {
    if (g.code >= 1000) break;
    if (g.code == 100) {
      inside = Trim(g.value) == "AcDbDimension";
      marked = marked || inside;
    } else if (g.code == 2) {
      if (inside) return PictureName{at, g.value};
      if (first.at == SIZE_MAX) first = PictureName{at, g.value};
    }
    ++at;
  }
  return marked || !dimension ? PictureName() : first;
}
// The table whose record a group names by name, fed the groups of one
// record in their order: 'L' layers, 'T' linetypes, 'S' text styles, 'B'
// blocks, 'A' applications, 'D' dimension styles; 0 for a group that names
// none. The one rule for every name a save may have to write as the record
// of a table is called now (the run renamed it): the reader's marks in a
// record's text, and the writer's groups kept as read.
// - An entity (a block's BLOCK and ENDBLK among them): its layer (8) and
//   linetype (6), wherever the model reads them (`commonAnywhere`: a kind the
//   host models or a standard kind; else before its own subclass marker);
//   a text's style (7); a block reference's block and a dimension's picture
//   (2); a BLOCK's name again (3); the dimension style (3) of a dimension, a
//   leader or a tolerance; a table's block (2) and, in its own data, the
//   text styles of its cells (7).
// - A record or object: a layer's linetype (6), the layers of a layer
//   filter and of a layer index (8), a table style's text style (7), a
//   multiline style's element linetypes (6), a dimension style's arrow
//   blocks by name (5, 6, 7: release 12; the caller feeds 5 only where it
//   is no handle); a header variable (its name the kind): the current
//   layer, linetype and text style, $DIMSTYLE, $DIMTXSTY, the arrow blocks
//   and the dimension linetypes ($DIMLTYPE, $DIMLTEX1, $DIMLTEX2).
// - Extended data: its application (1001), a layer name (1003), and in a
//   dimension style override (ACAD's DSTYLE) the arrow blocks given by
//   name (variables 5, 6, 7).
// Another application's data (102 braces) names none. What other groups
// name by name is no record of these tables: a multiline's style (2) and
// $CMLSTYLE (objects of OBJECTS), a layout's view (6) and $UCSNAME (tables
// kept as read, which a run does not rename), a shape's shape (2), a
// hatch's pattern (2); texts (a dimension style's 3 and 4, an attribute's
// tag), files (a text style's 3 and 4) and a field's keys (6, 7) name
// nothing.
// A run renames the records of 'L', 'T', 'S', 'B' and 'A'; the dimension
// styles ('D') are kept as read.
class NameTables {
 public:
  NameTables(std::string_view kind, bool entity, bool commonAnywhere = true)
      : m_kind(kind), m_entity(entity), m_commonAnywhere(commonAnywhere) {}
  char Next(int code, std::string_view value);
  // Whether records of a kind other than entities may name records outside
  // their extended data (a layer its linetype, a header variable).
  static bool NamesInRecords(std::string_view kind) {
    return kind == "LAYER" || kind == "LAYER_FILTER" || kind == "LAYER_INDEX" || kind == "TABLESTYLE" ||
           kind == "MLINESTYLE" || kind == "DIMSTYLE" || (!kind.empty() && kind[0] == '$');
  }

 private:
  std::string_view m_kind;
  bool m_entity, m_commonAnywhere;
  bool m_marked = false, m_common = true, m_inData = false, m_table = false;
  bool m_acad = false, m_dstyle = false, m_expectVariable = true;
  int m_depth = 0;
  int64_t m_variable = -1;
};

// Whether a group of this code may name a record (NameTables gives none
// for any other): what lets a record of none pass by. A group 5 that the
// model did not read as the record's handle (`modelled`) is a dimension
// style's arrow block.
inline bool MayNameRecord(int code, bool modelled) {
  return (code >= 1 && code <= 3) || (code >= 6 && code <= 8) || code == 1000 || code == 1001 || code == 1003 ||
         (code == 5 && !modelled);
}

// Whether an entity's kind is one of the standard ones the host keeps as
// read without modelling it (its common groups read wherever they stand).
bool IsStandardKind(std::string_view type);

// A number as a group of its kind holds it (blanks around it and a "+"
// before it allowed); false for any other text. A real must be finite; one
// too small for a double reads as the number nearest to it (*underflow set).
bool ReadReal(std::string_view text, double& value, bool* underflow = nullptr);
bool ReadInteger(std::string_view text, int64_t& value);
// A handle's hexadecimal digits (at most 16, blanks trimmed) as its number;
// false for text that is no handle.
bool ReadHandle(std::string_view text, uint64_t& handle);
// Hexadecimal text (binary groups) as the bytes it spells; the lexer checked
// the digits.
void AppendBytes(std::string& out, std::string_view hex);

// Whether bytes are text in UTF-8 (what a guess reads as UTF-8).
bool IsValidUtf8(std::string_view s);

// A text of the file as UTF-8: its bytes in the file's encoding, and its
// escapes as their characters: "\U+XXXX" (surrogate pairs joined) and
// "\M+nXXXX" (the two-byte code XXXX of code page n: 1 932, 2 950, 3 949,
// 4 JOHAB, 5 936; one that is no character stays as it stands). Bytes that
// are no character of the encoding are each read as a character of its own
// (ByteAsCharacter), which a save in the encoding writes as the byte again,
// and counted in
// `invalid`.
std::string DecodeText(std::string_view raw, Encoding encoding, size_t* invalid = nullptr);
// A UTF-8 text as the writer stores it: in the code page of `to` (ASCII
// without one), every character it has no bytes for as
// "\U+XXXX"; or UTF-8 (`to` UTF-8, release 2007 on). Every control
// character, and a backslash that would start an escape, as "\U+XXXX"
// either way.
void AppendEncodedText(std::string& out, std::string_view utf8, Encoding to);
// The same, cut into pieces of at most `maxBytes` bytes that split no
// character and no escape (long texts go into several groups).
std::vector<std::string> EncodeTextPieces(std::string_view utf8, size_t maxBytes, Encoding to);

// A real in the shortest form that reads back to the same value, exactly as
// std::to_chars writes it without a format, into at least kShortestRoom bytes
// at `out`; answers the end. Integers and values of at most three decimals,
// what drawings are mostly made of, take a quicker way to the same text.
constexpr size_t kShortestRoom = 32;
char* ShortestReal(char* out, double value);

// Numbers as the writer stores them: reals in the shortest form that reads
// back to the same value, always with a decimal point or an exponent.
void AppendReal(std::string& out, double value);
// The same into at least kShortestRoom + 2 bytes at `out`; answers the end.
char* RealText(char* out, double value);
// A group code as the writer puts it on its line ("  0\n", " 10\n",
// "330\n"; `left`: "0\n", "10\n", as some programs write them) into at
// least 24 bytes at `out`; answers the end.
char* CodeLine(char* out, int code, bool left = false);
void AppendInteger(std::string& out, int64_t value);
void AppendHex(std::string& out, uint64_t value);

// ---------------------------------------------------------------- angles and coordinates
// Angles are in degrees in drawing files and in radians in the drawing; an
// angle the writer writes reads back as AngleAsRead, whose degrees are those
// written (a second save writes them again). Degrees gives those that read
// back as the angle itself when any do.
double Radians(double degrees);
double Degrees(double radians);
inline double AngleAsRead(double radians) { return Radians(Degrees(radians)); }
// The same number to the last bit and the sign of zero: the same text.
bool Same(double a, double b);
bool Same(const ZcGePoint3d& a, const ZcGePoint3d& b);
bool Same(const ZcGeVector3d& a, const ZcGeVector3d& b);

// Entities keep some points in the object coordinate system of their normal
// (OCS) in drawing files and in the world's in the drawing: the reader turns
// a point of the file into the world's (FromOcs), the writer back (ToOcs).
// `elevation` is added to the written z by the reader (the vertices of a 2D
// polyline) and taken from it by the writer. Neither way is exact to the
// last digit; the drawing keeps what it read (DbInternals::AsRead) for the
// writer to write again.
ZcGePoint3d FromOcs(const ZcGeVector3d& normal, const ZcGePoint3d& p, double elevation = 0.0);
ZcGePoint3d ToOcs(const ZcGeVector3d& normal, const ZcGePoint3d& world, double elevation = 0.0);
// The rotation of an MTEXT from its direction in the world (group 11), as
// the reader takes it, and the direction the writer writes for a rotation.
double RotationOfDirection(const ZcGeVector3d& normal, const ZcGeVector3d& direction);
ZcGeVector3d DirectionOfRotation(const ZcGeVector3d& normal, double rotation);

// Runs code of other classes (an entity's filers) so that what it throws
// becomes a message: false then, with `failure` saying what was thrown.
template <class F>
bool GuardedCall(std::string& failure, F&& call) {
  try {
    call();
    return true;
  } catch (const ZcRxFatalError& e) {
    failure = std::string("fatal error: ") + e.what();
  } catch (const std::bad_alloc&) {
    failure = "out of memory";
  } catch (const std::exception& e) {
    failure = std::string("error: ") + e.what();
  } catch (CException* e) {
    failure = std::string("error: ") + e->GetMessage().GetString();
    e->Delete();
  }
  return false;
}

}  // namespace dxf
}  // namespace host
}  // namespace kvx
