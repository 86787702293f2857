// The text layer of drawing files: lexing, text encodings and numbers.
#include "files/dxfcodec.h"

#include <array>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include <locale.h>

#include "framework/cstring.h"
#include "internal.h"

namespace kvx {
namespace host {
namespace dxf {

namespace {
struct CodeRange {
  int first, last;
  Kind kind;
};
constexpr CodeRange kCodeRanges[] = {
    {0, 4, Kind::kString},        {5, 5, Kind::kHandle},         {6, 9, Kind::kString},
    {10, 59, Kind::kReal},        {60, 79, Kind::kInteger},
    {90, 99, Kind::kInteger},     {100, 102, Kind::kString},     {105, 105, Kind::kHandle},
    {110, 149, Kind::kReal},      {160, 179, Kind::kInteger},    {210, 239, Kind::kReal},
    {270, 299, Kind::kInteger},   {300, 309, Kind::kString},     {310, 319, Kind::kBinary},
    {320, 369, Kind::kHandle},    {370, 389, Kind::kInteger},    {390, 399, Kind::kHandle},
    {400, 409, Kind::kInteger},   {410, 419, Kind::kString},     {420, 429, Kind::kInteger},
    {430, 439, Kind::kString},    {440, 459, Kind::kInteger},    {460, 469, Kind::kReal},
    {470, 479, Kind::kString},    {480, 481, Kind::kHandle},     {999, 1003, Kind::kString},
    {1004, 1004, Kind::kBinary},  {1005, 1005, Kind::kHandle},   {1006, 1009, Kind::kString},
    {1010, 1059, Kind::kReal},    {1060, 1071, Kind::kInteger},
};
}  // namespace

// (Made as the library is built: no reader may find it empty.)
constexpr std::array<Kind, 1072> kKindOfCode = [] {
  std::array<Kind, 1072> kinds{};
  for (const CodeRange& r : kCodeRanges)
    for (int c = r.first; c <= r.last; ++c) kinds[static_cast<size_t>(c)] = r.kind;
  return kinds;
}();

void Fail(size_t line, std::string message) { throw Error{line, std::move(message)}; }

void MarkData(std::vector<Group>& groups) {
  for (size_t i = 0; i < groups.size(); ++i) {
    if (!OpensData(groups[i])) continue;
    size_t end = i + 1;
    while (end < groups.size() && groups[end].code != 100 && !ClosesData(groups[end])) ++end;
    if (end == groups.size() || !ClosesData(groups[end])) continue;
    for (size_t k = i; k <= end; ++k) groups[k].use = Group::kData;
    i = end;
  }
  // An embedded object (release 2018: an attribute's multiline text, an
  // MTEXT's columns) runs from its 101 to the record's end, or to its
  // extended data: its groups are its own, none the record's.
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].code >= 1000 && groups[i].use != Group::kData) break;
    if (groups[i].code != 101 || groups[i].use == Group::kData) continue;
    for (; i < groups.size() && groups[i].code < 1000; ++i) groups[i].use = Group::kData;
    break;
  }
}

bool DataCloses(Lexer lexer) {
  Group g;
  while (lexer.Next(g) && g.code != 0 && g.code != 100)
    if (ClosesData(g)) return true;
  return false;
}

bool IsStandardKind(std::string_view type) {
  static const char* const kKinds[] = {"POINT", "ELLIPSE", "SPLINE",    "SOLID",  "TRACE",   "3DFACE",
                                       "XLINE", "RAY",     "LEADER",    "POLYLINE", "VERTEX", "REGION",
                                       "3DSOLID", "BODY",  "DIMENSION", "TOLERANCE", "SHAPE", "MESH",
                                       "MLINE", "OLEFRAME", "OLE2FRAME"};
  for (const char* kind : kKinds)
    if (type == kind) return true;
  return false;
}

namespace {
bool OneOf(std::string_view kind, std::initializer_list<std::string_view> kinds) {
  for (std::string_view k : kinds)
    if (kind == k) return true;
  return false;
}
bool SameWord(std::string_view a, std::string_view b) {
  a = Trim(a);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}
}  // namespace

char NameTables::Next(int code, std::string_view value) {
  if (code == 102) {
    std::string_view v = Trim(value);
    if (!m_inData && v.substr(0, 1) == "{") m_inData = true;
    else if (m_inData && v == "}") m_inData = false;
    return 0;
  }
  if (m_inData) return 0;
  if (code == 100) {
    m_marked = true;
    m_common = SameWord(value, "acdbentity");
    m_table = SameWord(value, "acdbtable");
    return 0;
  }
  if (code >= 1000) {
    switch (code) {
      case 1001:
        m_acad = SameWord(value, "acad");
        m_dstyle = false;
        m_depth = 0;
        return 'A';
      case 1003: return 'L';
      case 1000:
        if (m_acad && m_depth == 0 && SameWord(value, "dstyle")) {
          m_dstyle = true;
          return 0;
        }
        break;
      case 1002:
        if (!m_dstyle) return 0;
        if (Trim(value) == "{") {
          if (++m_depth == 1) m_expectVariable = true;
        } else if (Trim(value) == "}" && --m_depth <= 0) {
          m_depth = 0;
          m_dstyle = false;
        }
        return 0;
      default: break;
    }
    if (!m_dstyle || m_depth != 1) return 0;
    // The override's pairs: a variable (1070) and its value.
    if (m_expectVariable) {
      int64_t variable = -1;
      m_variable = code == 1070 && ReadInteger(value, variable) ? variable : -1;
      m_expectVariable = false;
      return 0;
    }
    m_expectVariable = true;
    return code == 1000 && m_variable >= 5 && m_variable <= 7 ? 'B' : 0;
  }
  if (!m_kind.empty() && m_kind[0] == '$') {
    if (m_kind == "$DIMSTYLE" && code == 2) return 'D';
    if (code == 8 && m_kind == "$CLAYER") return 'L';
    if (code == 6 && OneOf(m_kind, {"$CELTYPE", "$DIMLTYPE", "$DIMLTEX1", "$DIMLTEX2"})) return 'T';
    if (code == 7 && OneOf(m_kind, {"$TEXTSTYLE", "$DIMTXSTY"})) return 'S';
    if (code == 1 && OneOf(m_kind, {"$DIMBLK", "$DIMBLK1", "$DIMBLK2", "$DIMLDRBLK"})) return 'B';
    return 0;
  }
  if (!m_entity) {
    if (m_kind == "LAYER" && code == 6) return 'T';
    if ((m_kind == "LAYER_FILTER" || m_kind == "LAYER_INDEX") && code == 8) return 'L';
    if (m_kind == "TABLESTYLE" && code == 7) return 'S';
    if (m_kind == "MLINESTYLE" && code == 6) return 'T';
    // (Its group 5 is fed where it is no handle: 105 holds that.)
    if (m_kind == "DIMSTYLE" && (code == 5 || code == 6 || code == 7)) return 'B';
    return 0;
  }
  if ((code == 8 || code == 6) && (m_commonAnywhere || !m_marked || m_common)) return code == 8 ? 'L' : 'T';
  if (code == 7 && OneOf(m_kind, {"TEXT", "MTEXT", "ATTDEF", "ATTRIB", "ARCALIGNEDTEXT", "RTEXT"})) return 'S';
  // A table's cells (and the table itself) override their text style by name.
  if (code == 7 && m_table && m_kind == "ACAD_TABLE") return 'S';
  if (code == 2 && OneOf(m_kind, {"INSERT", "DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION"})) return 'B';
  if (code == 3 && m_kind == "BLOCK") return 'B';  // (its name again)
  // (In a table's own data, 2 continues a cell's text.)
  if (code == 2 && !m_table && m_kind == "ACAD_TABLE") return 'B';
  if (code == 3 && OneOf(m_kind, {"DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION", "LEADER", "TOLERANCE"}))
    return 'D';
  return 0;
}

namespace {

// Whether a number that from_chars found out of range is one too small for
// a double (1e-400) rather than too large; `value` is then what it comes
// nearest to (0 with its sign). Parsed in the "C" locale.
bool TooSmallForDouble(const char* first, const char* last, double& value) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (c == static_cast<locale_t>(0)) return false;
  std::string text(first, last);
  errno = 0;
  double v = strtod_l(text.c_str(), nullptr, c);
  if (errno != ERANGE || !std::isfinite(v) || std::fabs(v) >= DBL_MIN) return false;
  value = v;
  return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

}  // namespace

bool ReadReal(std::string_view text, double& value, bool* underflow) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* first = text.data();
  const char* last = first + text.size();
  auto r = std::from_chars(first, last, value);
  if (!text.empty() && r.ec == std::errc::result_out_of_range && r.ptr == last &&
      TooSmallForDouble(first, last, value)) {
    if (underflow != nullptr) *underflow = true;
    return true;
  }
  // "inf" and "nan" read as numbers, but no drawing holding one could be saved.
  return !text.empty() && r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

bool ReadInteger(std::string_view text, int64_t& value) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ReadHandle(std::string_view text, uint64_t& handle) {
  handle = 0;
  if (text.empty() || text.size() > 16) return false;
  for (char c : text) {
    if (!IsHexDigit(c)) return false;
    handle = handle * 16 + HexValue(c);
  }
  return true;
}

void AppendBytes(std::string& out, std::string_view hex) {
  for (size_t k = 0; k + 1 < hex.size(); k += 2) out += static_cast<char>(HexValue(hex[k]) * 16 + HexValue(hex[k + 1]));
}

Lexer::Lexer(std::string_view text, size_t line) : m_text(text), m_line(line) {
  if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;  // a byte order mark
  if (m_text.substr(m_pos, 18) == "AutoCAD Binary DXF") Fail(1, "binary DXF files are not supported");
  // A DWG file begins with its version ("AC1015", ...), where no DXF file
  // can: its first line is a group code or a comment's.
  if (m_text.substr(m_pos, 2) == "AC" && m_text.size() > m_pos + 2 && m_text[m_pos + 2] >= '0' && m_text[m_pos + 2] <= '9')
    Fail(1, "DWG files are not read; save the drawing as DXF");
}

bool Lexer::ReadLine(std::string_view& line) {
  if (m_pos >= m_text.size()) return false;
  // Lines are a few bytes long: a plain loop beats a call per line.
  const char* p = m_text.data() + m_pos;
  const char* last = m_text.data() + m_text.size();
  while (p < last && *p != '\n') ++p;
  size_t end = static_cast<size_t>(p - m_text.data());
  line = m_text.substr(m_pos, end - m_pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  m_pos = end + 1;
  ++m_line;
  return true;
}

bool Lexer::ReadCode(int& code) {
  const char* const text = m_text.data();
  const char* p = text + m_pos;
  const char* const last = text + m_text.size();
  if (p >= last) return false;
  // Codes stand right-aligned in three columns ("  0"): read in place. A
  // code otherwise written (tabs, spaces after it, past nine digits, a sign,
  // no digit) is read the long way, which refuses what is no code.
  while (p < last && *p == ' ') ++p;
  const char* const digits = p;
  int value = 0;
  while (p < last && p - digits < 9 && static_cast<unsigned>(*p - '0') < 10) value = value * 10 + (*p++ - '0');
  size_t ending = p < last && *p == '\n' ? 1 : p + 1 < last && *p == '\r' && p[1] == '\n' ? 2 : 0;
  if (p > digits && ending != 0) {
    // (In the file's form: blanks to three places, or none; its line end.)
    const size_t count = static_cast<size_t>(p - digits);
    m_otherForm += (static_cast<size_t>(digits - (text + m_pos)) != m_blanks[count]) | (ending != m_ending) |
                   ((*digits == '0') & (count > 1));
    m_pos = static_cast<size_t>(p - text) + ending;
    ++m_line;
    code = value;
    return true;
  }
  std::string_view codeText;
  const size_t line = m_line;
  ReadLine(codeText);
  ++m_otherForm;
  std::string_view number = Trim(codeText);
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), code);
  if (number.empty() || ec != std::errc() || end != number.data() + number.size() || code < 0)
    Fail(line, Quoted(codeText) + " is not a group code");
  return true;
}

void Lexer::PushBack() { m_pushedBack = true; }

bool Lexer::Next(Group& group) { return Read(group, true); }

bool Lexer::NextUnread(Group& group) { return Read(group, false); }

bool Lexer::Read(Group& group, bool values) {
  if (m_pushedBack) {
    m_pushedBack = false;
    if (values && !m_lastRead) {  // read again, its value checked this time
      m_pos = m_lastStart;
      m_line = m_last.line;
      m_otherForm = m_lastOtherForm;
    } else {
      group = m_last;
      return true;
    }
  }
  for (;;) {
    std::string_view value;
    size_t line = m_line, start = m_pos, otherForm = m_otherForm;
    int code = 0;
    if (!ReadCode(code)) return false;
    Kind kind = values ? KindOf(code) : Kind::kString;
    if (kind == Kind::kInvalid) Fail(line, "group code " + std::to_string(code) + " is no DXF group code");
    if (!ReadLine(value)) Fail(line, "the file ends after group code " + std::to_string(code));
    if (code == 999) {
      if (!m_started) m_leading.push_back(value);
      ++m_otherForm;
      continue;
    }
    m_started = true;
    Group g;
    g.code = code;
    g.line = static_cast<uint32_t>(line);
    g.value = value;
    m_lastRead = values;
    if (!values) {
      m_last = g;
      m_lastStart = start;
      m_lastOtherForm = otherForm;
      group = g;
      return true;
    }
    std::string_view v = Trim(value);
    const char* first = v.data();
    const char* last = v.data() + v.size();
    bool ok = !v.empty();
    switch (kind) {
      case Kind::kReal: {
        bool underflow = false;
        ok = ReadReal(v, g.real, &underflow);
        if (underflow) ++m_underflows;  // the number nearest to it, as other readers take it
        break;
      }
      case Kind::kInteger: ok = ReadInteger(v, g.integer); break;
      case Kind::kHandle: {
        uint64_t h = 0;
        ok = ReadHandle(v, h);
        g.integer = static_cast<int64_t>(h);
        break;
      }
      case Kind::kBinary:
        ok = v.size() % 2 == 0;
        for (const char* p = first; ok && p < last; ++p) ok = IsHexDigit(*p);
        break;
      default:
        ok = true;
        break;
    }
    if (!ok) Fail(line + 1, Quoted(value) + " is no value for group code " + std::to_string(code));
    if (kind != Kind::kString && v.size() != value.size()) {
      const size_t lead = static_cast<size_t>(v.data() - value.data()), trail = value.size() - v.size() - lead;
      // (Blanks past what a group keeps count are not kept: the trimmed value is.)
      if (lead <= UINT16_MAX && trail <= UINT16_MAX) {
        g.lead = static_cast<uint16_t>(lead);
        g.trail = static_cast<uint16_t>(trail);
      }
      g.value = v;
    }
    m_last = g;
    m_lastStart = start;
    m_lastOtherForm = otherForm;
    group = g;
    return true;
  }
}

// ---------------------------------------------------------------- texts

namespace {

// The next character of UTF-8 text; false (and one byte consumed) at a byte
// that starts no valid sequence.
bool NextChar(std::string_view s, size_t& i, uint32_t& cp) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    cp = b;
    ++i;
    return true;
  }
  int extra = (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : 0;
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return false;
  }
  uint32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char n = static_cast<unsigned char>(s[i + k]);
    if ((n & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    c = (c << 6) | (n & 0x3F);
  }
  static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
  if (c < minimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return false;
  }
  cp = c;
  i += extra + 1;
  return true;
}

// The value of a "\U+XXXX" escape at `i`, or -1.
long EscapeAt(std::string_view s, size_t i) {
  if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return -1;
  long v = 0;
  for (size_t k = i + 3; k < i + 7; ++k) {
    if (!IsHexDigit(s[k])) return -1;
    v = v * 16 + HexValue(s[k]);
  }
  return v;
}

// Whether a "\M+nXXXX" escape stands at `i` (n 1 to 5, four hexadecimal
// digits), with its two-byte code.
bool MultibyteEscapeAt(std::string_view s, size_t i, int& n, unsigned& code) {
  if (i + 8 > s.size() || s[i] != '\\' || (s[i + 1] != 'M' && s[i + 1] != 'm') || s[i + 2] != '+' ||
      s[i + 3] < '1' || s[i + 3] > '5')
    return false;
  n = s[i + 3] - '0';
  code = 0;
  for (size_t k = i + 4; k < i + 8; ++k) {
    if (!IsHexDigit(s[k])) return false;
    code = code * 16 + static_cast<unsigned>(HexValue(s[k]));
  }
  return true;
}

// Whether a backslash at `i` starts what a reader takes for an escape.
bool StartsEscape(std::string_view s, size_t i) {
  int n = 0;
  unsigned code = 0;
  return EscapeAt(s, i) >= 0 || MultibyteEscapeAt(s, i, n, code);
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  uint32_t cp = 0;
  for (size_t i = 0; i < s.size();)
    if (!NextChar(s, i, cp)) return false;
  return true;
}

const char* const kNulEscape = "\\U+0000";
const char* const kNulInTexts =
    "texts that hold a NUL character keep it: written anew (once edited), it is written as \\U+0000";
const char* const kNulInXData = "strings of extended data that hold a NUL character hold \\U+0000 in its place";
const char* const kXDataHandlesNamingNothing =
    "handles in extended data that name nothing the drawing holds were written as none (0)";
const char* const kKeptHandlesNamingNothing =
    "handles of records, objects and entities kept as read that name nothing the drawing holds were written as "
    "none (0)";

const char* const kXDataHandlesNamingNothingOnOpen =
    "handles in extended data name nothing the drawing holds: a save will write them as none (0)";
const char* const kKeptHandlesNamingNothingOnOpen =
    "handles of records, objects and entities kept as read name nothing the drawing holds: a save will write them as "
    "none (0)";

std::string VariableNamingNothing(std::string_view name) {
  return std::string(name) + " names nothing the drawing holds: it is left out";
}

std::string KindForNote(std::string_view kind) {
  bool plain = !kind.empty();
  for (char c : kind) plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  return plain ? std::string(kind) : Quoted(kind);
}

std::string Quoted(std::string_view value, bool bytes) {
  const size_t kShown = 200;
  std::string_view shown = value.substr(0, kShown);
  std::string out = "\"";
  for (size_t i = 0; i < shown.size();) {
    unsigned char c = static_cast<unsigned char>(shown[i]);
    size_t start = i;
    uint32_t cp = 0;
    // A character of several bytes stays as it is; a byte that starts none
    // (the first bytes of a picture file, say) is shown as its number.
    // A byte a file's encoding read as no character (ByteAsCharacter) is
    // shown as the byte it is.
    if (c >= 0x80 && !bytes && NextChar(shown, i, cp)) {
      if (IsByteAsCharacter(cp)) out += Format("\\x%02X", static_cast<unsigned>(cp - kBytesAsCharacters));
      else out.append(shown.substr(start, i - start));
      continue;
    }
    i = start + 1;
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char escape[8];
      std::snprintf(escape, sizeof escape, c == '"' || c == '\\' ? "\\%c" : "\\x%02X", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += "\"";
  if (value.size() > kShown) out += " (" + std::to_string(value.size()) + " bytes, the first " + std::to_string(kShown) + " shown)";
  return out;
}

std::string DecodeText(std::string_view raw, Encoding encoding, size_t* invalid) {
  bool plain = true;
  for (char c : raw)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') {
      plain = false;
      break;
    }
  if (plain) return std::string(raw);
  // The characters of the bytes.
  std::string text;
  size_t wrong = 0;
  const CodePage* page = encoding.page;
  if (encoding.utf8) {
    for (size_t i = 0; i < raw.size();) {
      const size_t at = i;
      uint32_t cp = 0;
      if (NextChar(raw, i, cp)) {
        AppendUtf8(text, cp);
      } else {
        AppendUtf8(text, ByteAsCharacter(static_cast<unsigned char>(raw[at])));
        ++wrong;
      }
    }
  } else {
    for (size_t i = 0; i < raw.size();) {
      unsigned char b = static_cast<unsigned char>(raw[i]);
      if (b < 0x80) {
        text += static_cast<char>(b);
        ++i;
      } else if (page == nullptr || !page->Decode(raw, i, text)) {
        if (page == nullptr) AppendUtf8(text, ByteAsCharacter(b)), ++i;
        ++wrong;
      }
    }
  }
  if (invalid != nullptr) *invalid += wrong;
  if (text.find('\\') == std::string::npos) return text;
  // The escapes.
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    int n = 0;
    unsigned code = 0;
    if (MultibyteEscapeAt(text, i, n, code)) {
      const CodePage* of = CodePage::OfMultibyteEscape(n);
      if (uint32_t c = of != nullptr ? of->DoubleByte(code) : 0) {
        AppendUtf8(out, c);
        i += 8;
        continue;
      }
    }
    long cp = EscapeAt(text, i);
    if (cp < 0) {
      out += text[i++];
      continue;
    }
    i += 7;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      long low = EscapeAt(text, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 7;
      }
    }
    AppendUtf8(out, (cp >= 0xD800 && cp <= 0xDFFF) ? 0xFFFD : static_cast<uint32_t>(cp));
  }
  return out;
}

namespace {
// Appends the encoding of the character at `i` and moves past it.
void AppendEncodedChar(std::string& out, std::string_view utf8, size_t& i, Encoding to) {
  auto escape = [&](uint32_t cp) { out += Format("\\U+%04X", static_cast<unsigned>(cp)); };
  uint32_t cp = 0;
  if (!NextChar(utf8, i, cp)) cp = 0xFFFD;
  if (IsByteAsCharacter(cp) && to.bytes != Encoding::kCharacters) {
    // (A byte the file's encoding read as no character.)
    if (to.bytes == Encoding::kBytes) out += static_cast<char>(cp - kBytesAsCharacters);
    else if (to.utf8) AppendUtf8(out, 0xFFFD);
    else escape(0xFFFD);
  } else if (cp < 0x20 || cp == 0x7F || (cp == '\\' && StartsEscape(utf8, i - 1))) {
    escape(cp);
  } else if (to.utf8) {
    AppendUtf8(out, cp);
  } else if (to.page != nullptr ? to.page->Encode(cp, out) : cp < 0x80) {
    if (to.page == nullptr) out += static_cast<char>(cp);
  } else if (cp < 0x10000) {
    escape(cp);
  } else {
    escape(0xD800 + ((cp - 0x10000) >> 10));
    escape(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
}
}  // namespace

void AppendEncodedText(std::string& out, std::string_view utf8, Encoding to) {
  bool plain = true;
  for (char c : utf8) plain = plain && c >= 0x20 && c < 0x7F && c != '\\';
  if (plain) {
    out += utf8;
    return;
  }
  for (size_t i = 0; i < utf8.size();) AppendEncodedChar(out, utf8, i, to);
}

std::vector<std::string> EncodeTextPieces(std::string_view utf8, size_t maxBytes, Encoding to) {
  std::vector<std::string> pieces(1);
  std::string one;
  for (size_t i = 0; i < utf8.size();) {
    one.clear();
    AppendEncodedChar(one, utf8, i, to);
    if (pieces.back().size() + one.size() > maxBytes) pieces.emplace_back();
    pieces.back() += one;
  }
  return pieces;
}

// ---------------------------------------------------------------- numbers

char* ShortestReal(char* out, double value) {
  // Below 2^30 two numbers of three decimals lie far more than a unit of the
  // last place apart: the one that reads back as `value` is its shortest
  // form, and the fixed notation is never longer than the exponent one
  // (0.001 ties with 1e-03, and a tie goes to the fixed one). Zero keeps its
  // sign through to_chars.
  if (std::fabs(value) < 1073741824.0 && value != 0.0) {
    double thousandths = std::nearbyint(value * 1000.0);
    if (thousandths / 1000.0 == value) {
      uint64_t magnitude = static_cast<uint64_t>(std::fabs(thousandths));
      uint64_t whole = magnitude / 1000;
      unsigned fraction = static_cast<unsigned>(magnitude % 1000);
      // An integer of six or more digits that ends in zeros may be shorter
      // with an exponent (100000 is 1e+05).
      if (fraction != 0 || whole < 100000 || whole % 10 != 0) {
        char* at = out;
        if (value < 0.0) *at++ = '-';
        at = std::to_chars(at, out + kShortestRoom, whole).ptr;
        if (fraction != 0) {
          *at++ = '.';
          *at++ = static_cast<char>('0' + fraction / 100);
          fraction %= 100;
          if (fraction != 0) {
            *at++ = static_cast<char>('0' + fraction / 10);
            fraction %= 10;
            if (fraction != 0) *at++ = static_cast<char>('0' + fraction);
          }
        }
        return at;
      }
    }
  }
  return std::to_chars(out, out + kShortestRoom, value).ptr;
}

char* RealText(char* out, double value) {
  char* end = ShortestReal(out, value);
  if (std::string_view(out, end - out).find_first_of(".en") == std::string_view::npos) *end++ = '.', *end++ = '0';
  return end;
}

void AppendReal(std::string& out, double value) {
  char buffer[kShortestRoom + 2];
  out.append(buffer, RealText(buffer, value) - buffer);
}

char* CodeLine(char* out, int code, bool left) {
  if (!left && code < 100) {
    *out++ = ' ';
    if (code < 10) *out++ = ' ';
  }
  out = std::to_chars(out, out + 22, code).ptr;
  *out++ = '\n';
  return out;
}

void AppendInteger(std::string& out, int64_t value) {
  char buffer[24];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr - buffer);
}

void AppendHex(std::string& out, uint64_t value) {
  char buffer[20];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  for (char* p = buffer; p < r.ptr; ++p)
    if (*p >= 'a') *p = static_cast<char>(*p - 'a' + 'A');
  out.append(buffer, r.ptr - buffer);
}

// ---------------------------------------------------------------- angles and coordinates

double Radians(double degrees) { return degrees * (kPi / 180.0); }

namespace {
// The degrees nearest the product that read back as exactly `radians`, into
// `degrees` (else the product itself). A double of degrees is about as fine
// as one of radians, so when any reads back so, it is one of the few beside
// the product.
bool ExactDegrees(double radians, double& degrees) {
  const double product = radians * (180.0 / kPi);
  degrees = product;
  if (!std::isfinite(product)) return true;
  // Of those that read back so, the one of fewest decimals: the degrees a
  // file wrote (30, not 29.999999999999996) are written again.
  for (double scale = 1.0; scale <= 1e6; scale *= 10.0) {
    double rounded = std::round(product * scale) / scale;
    if (Radians(rounded) == radians) return degrees = rounded, true;
  }
  if (Radians(product) == radians) return true;
  double down = product, up = product;
  for (int step = 0; step < 4; ++step) {
    down = std::nextafter(down, -HUGE_VAL);
    up = std::nextafter(up, HUGE_VAL);
    if (Radians(down) == radians) return degrees = down, true;
    if (Radians(up) == radians) return degrees = up, true;
  }
  return false;
}
}  // namespace

double Degrees(double radians) {
  double degrees;
  if (ExactDegrees(radians, degrees)) return degrees;
  // No degrees read back as this angle: those written read back as an angle
  // whose own degrees they are, so that the next save writes them again.
  ExactDegrees(Radians(degrees), degrees);
  return degrees;
}

bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool Same(const ZcGePoint3d& a, const ZcGePoint3d& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
bool Same(const ZcGeVector3d& a, const ZcGeVector3d& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

namespace {
bool IsZAxis(const ZcGeVector3d& n) { return n.x == 0.0 && n.y == 0.0 && n.z == 1.0; }
}  // namespace

ZcGePoint3d FromOcs(const ZcGeVector3d& normal, const ZcGePoint3d& p, double elevation) {
  ZcGePoint3d raised(p.x, p.y, elevation == 0.0 ? p.z : elevation + p.z);
  return IsZAxis(normal) ? raised : OcsToWorld(normal) * raised;
}

ZcGePoint3d ToOcs(const ZcGeVector3d& normal, const ZcGePoint3d& world, double elevation) {
  ZcGePoint3d local = IsZAxis(normal) ? world : OcsToWorld(normal).inverse() * world;
  return ZcGePoint3d(local.x, local.y, elevation == 0.0 ? local.z : local.z - elevation);
}

double RotationOfDirection(const ZcGeVector3d& normal, const ZcGeVector3d& direction) {
  ZcGeVector3d z = UnitNormal(normal);
  ZcGeVector3d x = OcsXAxis(z), y = z.crossProduct(x);
  return std::atan2(direction.dotProduct(y), direction.dotProduct(x));
}

ZcGeVector3d DirectionOfRotation(const ZcGeVector3d& normal, double rotation) {
  ZcGeVector3d z = UnitNormal(normal);
  ZcGeVector3d x = OcsXAxis(z), y = z.crossProduct(x);
  return x * std::cos(rotation) + y * std::sin(rotation);
}

}  // namespace dxf
}  // namespace host
}  // namespace kvx
