// CString: the class-library string. Text is UTF-8; lengths and positions are
// in bytes. Case-insensitive comparisons fold letters by Unicode's case
// folding, case changes follow its mappings (below). Format and the number
// helpers always use the "C" locale.
#pragma once

#include <cstdarg>
#include <functional>
#include <string>

#include "framework/types.h"

class KVX_PLATFORM_API CString {
 public:
  CString() = default;
  CString(const char* s) : m_s(s ? s : "") {}
  CString(const char* s, int length);
  CString(const std::string& s) : m_s(s) {}
  CString(std::string&& s) : m_s(std::move(s)) {}
  explicit CString(char ch, int repeat = 1);
  CString(const CString&) = default;
  CString(CString&&) noexcept = default;
  CString& operator=(const CString&) = default;
  CString& operator=(CString&&) noexcept = default;
  CString& operator=(const char* s);
  CString& operator=(char ch);

  int GetLength() const { return static_cast<int>(m_s.size()); }
  bool IsEmpty() const { return m_s.empty(); }
  void Empty() { m_s.clear(); }
  const char* GetString() const { return m_s.c_str(); }
  operator const char*() const { return m_s.c_str(); }
  const std::string& str() const { return m_s; }
  std::string& str() { return m_s; }

  // Out-of-range positions read as '\0' and writes to them are ignored.
  char GetAt(int index) const;
  void SetAt(int index, char ch);
  char operator[](int index) const { return GetAt(index); }

  CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
  CString& operator+=(const char* s) { if (s) m_s += s; return *this; }
  CString& operator+=(char ch) { m_s += ch; return *this; }
  void Append(const char* s) { *this += s; }
  void AppendChar(char ch) { m_s += ch; }

  int Compare(const char* s) const;
  int CompareNoCase(const char* s) const;

  // Slices clamp their arguments to the string, as the class library does.
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;
  CString SpanIncluding(const char* set) const;
  CString SpanExcluding(const char* set) const;

  // Searches return -1 when nothing is found.
  int Find(char ch, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(const char* set) const;

  CString& MakeUpper();
  CString& MakeLower();
  CString& MakeReverse();
  CString& Trim();
  CString& Trim(char ch);
  CString& Trim(const char* set);
  CString& TrimLeft();
  CString& TrimLeft(char ch);
  CString& TrimLeft(const char* set);
  CString& TrimRight();
  CString& TrimRight(char ch);
  CString& TrimRight(const char* set);

  int Replace(char from, char to);
  int Replace(const char* from, const char* to);
  int Remove(char ch);
  int Insert(int index, const char* s);
  int Insert(int index, char ch);
  int Delete(int index, int count = 1);
  // Next token after `start`, skipping leading delimiters; at the end returns
  // an empty string and sets `start` to -1.
  CString Tokenize(const char* delimiters, int& start) const;

  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);

  // Raw buffer access for code that fills a string through a C call.
  char* GetBuffer(int minLength = 0);
  char* GetBufferSetLength(int length);
  void ReleaseBuffer(int newLength = -1);

  friend bool operator==(const CString& a, const CString& b) { return a.m_s == b.m_s; }
  friend bool operator==(const CString& a, const char* b) { return a.m_s == (b ? b : ""); }
  friend bool operator==(const char* a, const CString& b) { return b == a; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_s < b.m_s; }
  friend bool operator>(const CString& a, const CString& b) { return b.m_s < a.m_s; }
  friend bool operator<=(const CString& a, const CString& b) { return !(b < a); }
  friend bool operator>=(const CString& a, const CString& b) { return !(a < b); }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_s + b.m_s); }
  friend CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
  friend CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
  friend CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
  friend CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }

 private:
  std::string m_s;
};

template <>
struct std::hash<CString> {
  size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.str()); }
};

namespace kvx {

// Letter case, from Unicode's data (tables written at build time through
// ICU), for every script alike.
// Names compare by the fold: Unicode's simple case folding (statuses C and
// S of CaseFolding.txt), one code point for one, so that "ŁĄKA", "Łąka"
// and "łąka" are one name, and so are "ß" and "ẞ". The Turkish dotted
// capital İ and dotless small ı fold to themselves and I to i, as in every
// other language: the Turkish pairs İ/i and I/ı are two letters each to
// the fold. Case changes are the simple mappings (UnicodeData.txt): "ß"
// stays itself in capitals, İ is i in small letters. Code points beyond
// Unicode map to themselves.
KVX_PLATFORM_API uint32_t FoldCodePoint(uint32_t cp);
KVX_PLATFORM_API uint32_t ToLowerCodePoint(uint32_t cp);
KVX_PLATFORM_API uint32_t ToUpperCodePoint(uint32_t cp);

// UTF-8 text folded (the key two names that compare equal share), and its
// case changes. Invalid bytes pass through.
KVX_PLATFORM_API std::string Utf8Fold(const std::string& s);
KVX_PLATFORM_API std::string Utf8ToLower(const std::string& s);
KVX_PLATFORM_API std::string Utf8ToUpper(const std::string& s);
// Three-way comparison of UTF-8 texts by their folded code points.
KVX_PLATFORM_API int Utf8CompareNoCase(const char* a, size_t alen, const char* b, size_t blen);
// The folded code points of UTF-8 text into `out`, whose storage is reused
// (a caller folding row after row allocates nothing once it has grown). An
// invalid byte stands as its own value, unfolded. The same as UTF-8 (what
// Utf8Fold answers): an invalid byte stands as itself; false where the text
// is no UTF-8 of unique encodings (a stray or missing continuation byte, an
// overlong form), whose folded bytes may then match where its characters
// do not.
KVX_PLATFORM_API void Utf8FoldInto(const char* text, size_t bytes, std::u32string& out);
KVX_PLATFORM_API bool Utf8FoldInto(const char* text, size_t bytes, std::string& out);

// Characters (code points) of UTF-8 text: every byte that does not continue a sequence.
KVX_PLATFORM_API size_t Utf8CharCount(const char* text, size_t bytes);
inline size_t Utf8CharCount(const std::string& s) { return Utf8CharCount(s.data(), s.size()); }

// UTF-8 <-> UTF-32 wide strings, for values kept as wide strings.
KVX_PLATFORM_API std::wstring Utf8ToWide(const std::string& s);
// Appends one character (a code point) as UTF-8.
KVX_PLATFORM_API void AppendUtf8(std::string& out, uint32_t codePoint);
KVX_PLATFORM_API std::string WideToUtf8(const std::wstring& s);

// printf-style formatting in the "C" locale, whatever the process locale is.
KVX_PLATFORM_API std::string FormatV(const char* format, va_list args);
KVX_PLATFORM_API std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Number parsing in the "C" locale, with the behaviour of strtod / atof.
KVX_PLATFORM_API double StrToDouble(const char* text, char** end = nullptr);
KVX_PLATFORM_API double Atof(const char* text);
KVX_PLATFORM_API int Atoi(const char* text);

}  // namespace kvx
