/*
 * Provides UTF-8 text helpers and a CString class built on std::string. Case changes decode each
 * UTF-8 sequence, map its code point through a two-level delta table and re-encode it. ASCII takes
 * a byte-wise fast path, and undecodable bytes pass through unchanged. Number formatting and
 * parsing run in the "C" locale, so the decimal point does not follow the process locale. CString
 * methods clamp or reject out-of-range indexes, treat null pointers as empty strings, and call the
 * helpers above for case, comparison and formatting.
 */
#include "framework/cstring.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace kvx {
namespace {

// Decodes one UTF-8 sequence at s[i]; an invalid byte decodes as itself with
// length 1 and is marked invalid, so it passes through case changes untouched.
struct Decoded {
  uint32_t cp;
  size_t len;
  bool valid;
};

Decoded Decode(const unsigned char* s, size_t n, size_t i) {
  unsigned char c = s[i];
  if (c < 0x80) return {c, 1, true};
  // The lead byte's high bits give the length: 110xxxxx is two bytes, 1110xxxx three, 11110xxx
  // four. A continuation byte, or 0xF8 and above, gives 0, which is invalid.
  size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  // A sequence that would run past n is invalid too, so reads stay inside the text.
  if (len == 0 || i + len > n) return {c, 1, false};
  // This keeps the lead byte's payload bits: 0xFF >> 3 = 0x1F for two bytes, 0x0F for three, 0x07
  // for four.
  uint32_t cp = c & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) {
    // Each following byte must match 10xxxxxx and adds six bits. Example: C3 A9 gives (0x03 << 6)
    // | 0x29 = 0xE9.
    if ((s[i + k] & 0xC0) != 0x80) return {c, 1, false};
    cp = (cp << 6) | (s[i + k] & 0x3F);
  }
  return {cp, len, true};
}

// Writes the UTF-8 of `cp` at `o`: the number of bytes written.
inline size_t EncodeAt(uint32_t cp, char* o) {
  // The shortest form is chosen by range. Example: 0xE9 is below 0x800, so it encodes as two
  // bytes, C3 A9.
  if (cp < 0x80) {
    o[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    o[0] = static_cast<char>(0xC0 | (cp >> 6));
    o[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    o[0] = static_cast<char>(0xE0 | (cp >> 12));
    o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    o[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  o[0] = static_cast<char>(0xF0 | (cp >> 18));
  o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  o[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void Encode(uint32_t cp, std::string& out) {
  char bytes[4];
  // Encodes into a scratch array first, then appends only the bytes written.
  out.append(bytes, EncodeAt(cp, bytes));
}

// `out` at `at`, with room for one more character (4 bytes).
inline char* Room(std::string& out, size_t at) {
  // Growth at least doubles, so each character costs amortised constant time. The text length is
  // tracked by the caller's `at`, not by out.size().
  if (at + 4 > out.size()) out.resize(std::max(out.size() * 2, at + 4));
  return out.data() + at;
}

// `ascii` maps a byte below 0x80 as `map` maps it, inlined: names are
// looked up by their folded form at every turn, and the catalog's search
// folds every row it scans. The text is written straight into `out`'s
// storage: a mapped character may take more bytes than it did (Ⱥ, two,
// folds to ⱥ, three), so room is made as it goes. False where the text is
// no UTF-8 of unique encodings (its invalid bytes pass through).
template <class Map, class Ascii>
bool MapCase(const char* text, size_t bytes, std::string& out, Map map, Ascii ascii) {
  // Starts at the input's size, which is the usual final size. `at` is the write position, and
  // bytes past it are scratch until the final resize.
  out.resize(bytes);
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  size_t at = 0;
  bool unique = true;
  for (size_t i = 0; i < bytes;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      // An ASCII byte maps to exactly one byte, so room is only needed once the buffer is full.
      if (at == out.size()) Room(out, at);
      out[at++] = ascii(static_cast<char>(c));
      ++i;
      continue;
    }
    // Four bytes of room are made before any multi-byte write, since the mapped character may
    // encode longer than its source.
    char* o = Room(out, at);
    // A well-formed two-byte sequence is decoded inline. Its lead is at least C2, so it is never
    // overlong and never clears `unique`.
    if (c >= 0xC2 && c <= 0xDF && i + 1 < bytes && (p[i + 1] & 0xC0) == 0x80) {
      // Two bytes (Latin letters with marks, Greek, Cyrillic): most of what
      // is not ASCII in a name.
      at += EncodeAt(map((static_cast<uint32_t>(c & 0x1F) << 6) | (p[i + 1] & 0x3F)), o);
      i += 2;
      continue;
    }
    Decoded d = Decode(p, bytes, i);
    // C0 and C1 start overlong pairs, E0 and F0 may start overlong forms.
    unique = unique && d.valid && c >= 0xC2 && !(c == 0xE0 && p[i + 1] < 0xA0) && !(c == 0xF0 && p[i + 1] < 0x90);
    if (d.valid) {
      at += EncodeAt(map(d.cp), o);
    } else {
      *o = static_cast<char>(c);
      ++at;
    }
    i += d.len;
  }
  // Drops the scratch tail, so out holds exactly the mapped text.
  out.resize(at);
  return unique;
}

// As lambdas, so that every call of MapCase inlines them.
constexpr auto AsciiLower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
constexpr auto AsciiUpper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };

// kFold, kLower and kUpper: Unicode's simple case folding and simple case
// mappings, written at build time from ICU's data (tools/casetables.cpp).
#include "casetables.inc"

uint32_t Mapped(const CaseTable& table, uint32_t cp) {
  // Code points at or past the table's end have no mapping and come back unchanged.
  if (cp >= kCaseTableEnd) return cp;
  // The high bits pick a 128-entry block through `index`, and the low seven bits pick a signed
  // delta that is added to cp. Example: 0xE9 uses index[1] and entry 0x69 of that block.
  return static_cast<uint32_t>(static_cast<int32_t>(cp) + table.blocks[table.index[cp >> 7]][cp & 127]);
}

constexpr auto Fold = [](uint32_t cp) { return Mapped(kFold, cp); };
constexpr auto Lower = [](uint32_t cp) { return Mapped(kLower, cp); };
constexpr auto Upper = [](uint32_t cp) { return Mapped(kUpper, cp); };

locale_t CLocale() {
  // Made once, on the first call, and kept for the life of the program.
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// Switches the calling thread to the "C" locale for one formatting or parsing call.
class CLocaleScope {
 public:
  // uselocale returns the thread's previous locale, and the destructor restores it, so only this
  // thread switches, and only for the scope's lifetime.
  CLocaleScope() : m_previous(uselocale(CLocale())) {}
  ~CLocaleScope() { uselocale(m_previous); }

 private:
  locale_t m_previous;
};

}  // namespace

// Single-code-point mappings for callers outside this file.
uint32_t FoldCodePoint(uint32_t cp) { return Fold(cp); }
uint32_t ToLowerCodePoint(uint32_t cp) { return Lower(cp); }
uint32_t ToUpperCodePoint(uint32_t cp) { return Upper(cp); }

bool Utf8FoldInto(const char* text, size_t bytes, std::string& out) {
  // Writes into the caller's string, which lets repeated folds reuse one buffer. Returns MapCase's
  // unique-encoding flag.
  return MapCase(text, bytes, out, Fold, AsciiLower);
}

std::string Utf8Fold(const std::string& s) {
  std::string out;
  // The unique-encoding flag is dropped here.
  MapCase(s.data(), s.size(), out, Fold, AsciiLower);
  return out;
}

std::string Utf8ToLower(const std::string& s) {
  std::string out;
  MapCase(s.data(), s.size(), out, Lower, AsciiLower);
  return out;
}

std::string Utf8ToUpper(const std::string& s) {
  std::string out;
  MapCase(s.data(), s.size(), out, Upper, AsciiUpper);
  return out;
}

// Orders texts by folded code point, not by locale collation. ASCII letters fold to lower case, so
// "B" sorts after "a".
int Utf8CompareNoCase(const char* a, size_t alen, const char* b, size_t blen) {
  const auto* pa = reinterpret_cast<const unsigned char*>(a);
  const auto* pb = reinterpret_cast<const unsigned char*>(b);
  size_t i = 0, j = 0;
  while (i < alen && j < blen) {
    if (pa[i] < 0x80 && pb[j] < 0x80) {  // (names are mostly ASCII)
      unsigned ca = pa[i] >= 'A' && pa[i] <= 'Z' ? pa[i] + 32u : pa[i];
      unsigned cb = pb[j] >= 'A' && pb[j] <= 'Z' ? pb[j] + 32u : pb[j];
      if (ca != cb) return ca < cb ? -1 : 1;
      ++i, ++j;
      continue;
    }
    // Invalid bytes compare by their raw byte value, one byte at a time.
    Decoded da = Decode(pa, alen, i);
    Decoded db = Decode(pb, blen, j);
    uint32_t ca = da.valid ? Fold(da.cp) : da.cp;
    uint32_t cb = db.valid ? Fold(db.cp) : db.cp;
    if (ca != cb) return ca < cb ? -1 : 1;
    i += da.len;
    j += db.len;
  }
  // When one text is a prefix of the other after folding, the longer one sorts after; the texts
  // are equal only when both end together.
  if (i < alen) return 1;
  if (j < blen) return -1;
  return 0;
}

// Clears out, then stores one folded char32_t per code point; invalid bytes are kept as their byte
// value.
void Utf8FoldInto(const char* text, size_t bytes, std::u32string& out) {
  out.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < bytes;) {
    Decoded d = Decode(p, bytes, i);
    out += static_cast<char32_t>(d.valid ? Fold(d.cp) : d.cp);
    i += d.len;
  }
}

// Counts every byte that is not a continuation byte. An invalid lead byte therefore counts as a
// character, and stray continuation bytes count as none.
size_t Utf8CharCount(const char* text, size_t bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  return count;
}

void AppendUtf8(std::string& out, uint32_t codePoint) { Encode(codePoint, out); }

std::wstring Utf8ToWide(const std::string& s) {
  std::wstring out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  for (size_t i = 0; i < s.size();) {
    Decoded d = Decode(p, s.size(), i);
    // Each code point, or invalid byte, becomes exactly one wchar_t; no surrogate pairs are
    // formed.
    out += static_cast<wchar_t>(d.cp);
    i += d.len;
  }
  return out;
}

std::string WideToUtf8(const std::wstring& s) {
  std::string out;
  // Each wchar_t is encoded as one code point. The round trip with Utf8ToWide restores valid UTF-8
  // exactly, but an invalid byte such as 0x80 comes back as C2 80.
  for (wchar_t c : s) Encode(static_cast<uint32_t>(c), out);
  return out;
}

std::string FormatV(const char* format, va_list args) {
  if (format == nullptr) return std::string();
  // Formats in the "C" locale, so %f always writes '.' as the decimal point.
  CLocaleScope scope;
  char stack[512];
  va_list copy;
  // The first pass uses a copy because vsnprintf consumes the va_list, and args is still needed
  // for a second pass.
  va_copy(copy, args);
  int n = vsnprintf(stack, sizeof stack, format, copy);
  va_end(copy);
  if (n < 0) return std::string();
  // n excludes the NUL, so output of up to 511 bytes comes straight from the stack buffer.
  if (static_cast<size_t>(n) < sizeof stack) return std::string(stack, n);
  // Otherwise n is the exact length. The second pass writes into a buffer one byte larger for the
  // NUL, which resize then drops.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  vsnprintf(&out[0], out.size(), format, args);
  out.resize(n);
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

double StrToDouble(const char* text, char** end) {
  if (text == nullptr) {
    if (end) *end = nullptr;
    return 0.0;
  }
  // strtod_l with the "C" locale reads '.' as the decimal point whatever the thread's locale.
  return strtod_l(text, end, CLocale());
}

double Atof(const char* text) { return StrToDouble(text, nullptr); }

// Parses base 10 only. A null text gives 0, and the long result is narrowed to int.
int Atoi(const char* text) { return text ? static_cast<int>(strtol(text, nullptr, 10)) : 0; }

}  // namespace kvx

namespace {
// The NUL test keeps strchr from matching the set's own terminator, which would otherwise put '\0'
// in every set.
bool InSet(const char* set, char ch) { return set && ch != '\0' && std::strchr(set, ch) != nullptr; }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

CString::CString(const char* s, int length) {
  // Copies at most length bytes and stops at an embedded NUL, so CString("ab\0cd", 5) holds "ab".
  if (s && length > 0) m_s.assign(s, strnlen(s, static_cast<size_t>(length)));
}

CString::CString(char ch, int repeat) {
  if (repeat > 0) m_s.assign(static_cast<size_t>(repeat), ch);
}

CString& CString::operator=(const char* s) {
  m_s = s ? s : "";
  return *this;
}

CString& CString::operator=(char ch) {
  m_s.assign(1, ch);
  return *this;
}

char CString::GetAt(int index) const {
  // An out-of-range read gives '\0'; an out-of-range write in SetAt is ignored.
  return index >= 0 && index < GetLength() ? m_s[index] : '\0';
}

void CString::SetAt(int index, char ch) {
  if (index >= 0 && index < GetLength()) m_s[index] = ch;
}

int CString::Compare(const char* s) const {
  // Compares byte by byte and normalises the result to -1, 0 or 1; null compares as empty.
  int r = std::strcmp(m_s.c_str(), s ? s : "");
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int CString::CompareNoCase(const char* s) const {
  if (s == nullptr) s = "";
  return kvx::Utf8CompareNoCase(m_s.data(), m_s.size(), s, std::strlen(s));
}

CString CString::Left(int count) const { return CString(m_s.substr(0, Clamp(count, 0, GetLength()))); }

CString CString::Right(int count) const {
  int n = Clamp(count, 0, GetLength());
  // Example: "hello".Right(3) takes the substring from 5 - 3 = 2, giving "llo". A count above the
  // length returns the whole text.
  return CString(m_s.substr(m_s.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  // first is clamped into the text, and count into what remains after it. Example: "hello".Mid(3,
  // 10) gives "lo", and a first past the end gives an empty string.
  first = Clamp(first, 0, GetLength());
  count = Clamp(count, 0, GetLength() - first);
  return CString(m_s.substr(first, count));
}

CString CString::SpanIncluding(const char* set) const {
  size_t n = 0;
  while (n < m_s.size() && InSet(set, m_s[n])) ++n;
  return CString(m_s.substr(0, n));
}

CString CString::SpanExcluding(const char* set) const {
  size_t n = 0;
  while (n < m_s.size() && !InSet(set, m_s[n])) ++n;
  return CString(m_s.substr(0, n));
}

int CString::Find(char ch, int start) const {
  // Unlike the substring Find, a start equal to the length fails here.
  if (start < 0 || start >= GetLength()) return -1;
  size_t p = m_s.find(ch, start);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
  // A start equal to the length is allowed, so an empty sub is found at the end.
  if (sub == nullptr || start < 0 || start > GetLength()) return -1;
  size_t p = m_s.find(sub, start);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char ch) const {
  size_t p = m_s.rfind(ch);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::FindOneOf(const char* set) const {
  if (set == nullptr || *set == '\0') return -1;
  size_t p = m_s.find_first_of(set);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

CString& CString::MakeUpper() {
  m_s = kvx::Utf8ToUpper(m_s);
  return *this;
}

CString& CString::MakeLower() {
  m_s = kvx::Utf8ToLower(m_s);
  return *this;
}

CString& CString::MakeReverse() {
  // Reverse by code points, so multi-byte letters stay whole.
  std::wstring w = kvx::Utf8ToWide(m_s);
  // Reverses by code point only when decoding and re-encoding gives back the same bytes. Text
  // containing invalid bytes is reversed byte by byte instead.
  if (kvx::WideToUtf8(w) == m_s) {
    std::wstring r(w.rbegin(), w.rend());
    m_s = kvx::WideToUtf8(r);
  } else {
    std::string r(m_s.rbegin(), m_s.rend());
    m_s = r;
  }
  return *this;
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }
CString& CString::TrimLeft() { return TrimLeft(" \t\r\n\v\f"); }
CString& CString::TrimRight() { return TrimRight(" \t\r\n\v\f"); }

CString& CString::TrimLeft(char ch) {
  // A one-character set; a ch of '\0' gives an empty set, which trims nothing.
  const char set[2] = {ch, '\0'};
  return TrimLeft(set);
}

CString& CString::TrimRight(char ch) {
  const char set[2] = {ch, '\0'};
  return TrimRight(set);
}

CString& CString::TrimLeft(const char* set) {
  size_t n = 0;
  while (n < m_s.size() && InSet(set, m_s[n])) ++n;
  m_s.erase(0, n);
  return *this;
}

CString& CString::TrimRight(const char* set) {
  size_t n = m_s.size();
  while (n > 0 && InSet(set, m_s[n - 1])) --n;
  m_s.resize(n);
  return *this;
}

int CString::Replace(char from, char to) {
  int count = 0;
  for (char& c : m_s) {
    if (c == from) {
      c = to;
      ++count;
    }
  }
  return count;
}

int CString::Replace(const char* from, const char* to) {
  if (from == nullptr || *from == '\0') return 0;
  std::string repl = to ? to : "";
  size_t flen = std::strlen(from);
  int count = 0;
  std::string out;
  size_t pos = 0;
  // Matches never overlap, because the search resumes after each whole match. Example: "aaa" with
  // "aa" replaced by "b" gives "ba".
  for (size_t hit; (hit = m_s.find(from, pos)) != std::string::npos; pos = hit + flen) {
    out.append(m_s, pos, hit - pos);
    out += repl;
    ++count;
  }
  // With no match, m_s is left untouched.
  if (count == 0) return 0;
  out.append(m_s, pos, std::string::npos);
  m_s.swap(out);
  return count;
}

int CString::Remove(char ch) {
  size_t before = m_s.size();
  m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
  return static_cast<int>(before - m_s.size());
}

int CString::Insert(int index, const char* s) {
  // The index is clamped, so a negative index inserts at the front and one past the end appends.
  // Returns the new length.
  m_s.insert(Clamp(index, 0, GetLength()), s ? s : "");
  return GetLength();
}

int CString::Insert(int index, char ch) {
  m_s.insert(m_s.begin() + Clamp(index, 0, GetLength()), ch);
  return GetLength();
}

int CString::Delete(int index, int count) {
  // std::string::erase stops at the end, so an overlong count deletes to the end.
  if (index >= 0 && index < GetLength() && count > 0) m_s.erase(index, count);
  return GetLength();
}

CString CString::Tokenize(const char* delimiters, int& start) const {
  // start == -1 marks that no tokens remain, so a caller's loop stops once it comes back.
  if (start < 0 || start >= GetLength()) {
    start = -1;
    return CString();
  }
  size_t from = start;
  while (from < m_s.size() && InSet(delimiters, m_s[from])) ++from;
  if (from >= m_s.size()) {
    start = -1;
    return CString();
  }
  size_t to = from;
  while (to < m_s.size() && !InSet(delimiters, m_s[to])) ++to;
  // The next search starts after the delimiter that ended this token. Example: "a,,b" from 0 gives
  // "a" with start 2. The next call skips the second comma and gives "b" with start 4, and the
  // call after that returns -1.
  start = static_cast<int>(to < m_s.size() ? to + 1 : to);
  return CString(m_s.substr(from, to - from));
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_s = kvx::FormatV(format, args);
  va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  m_s += kvx::FormatV(format, args);
  va_end(args);
}

void CString::FormatV(const char* format, va_list args) { m_s = kvx::FormatV(format, args); }

char* CString::GetBuffer(int minLength) {
  // Grows the string with NUL padding but never shrinks it.
  if (minLength > GetLength()) m_s.resize(minLength);
  return &m_s[0];
}

char* CString::GetBufferSetLength(int length) {
  m_s.resize(length < 0 ? 0 : length);
  return &m_s[0];
}

void CString::ReleaseBuffer(int newLength) {
  if (newLength < 0) {
    // A negative length means the caller wrote a NUL-terminated string, so the length is cut at
    // the first NUL.
    m_s.resize(std::strlen(m_s.c_str()));
  } else if (static_cast<size_t>(newLength) <= m_s.size()) {
    m_s.resize(newLength);
  }
}
