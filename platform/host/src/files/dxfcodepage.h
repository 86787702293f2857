// The code pages texts of drawing files before release 2007 are written in,
// as their header names them ($DWGCODEPAGE): read and written through the
// system's converter (iconv).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvx {
namespace host {
namespace dxf {

// One code page: the characters of its bytes and the bytes of its
// characters, as the system's converter tells them. Built once, at the
// first use of its name in the run, into tables (the converter is not
// asked again, so no state carries from one text to the next); what the
// system cannot convert is no code page the host knows.
//
// Bytes below 128 are ASCII in every code page, as the format's escapes
// ("\U+"), the texts' control codes ("%%d") and the multiline texts'
// formatting ("\P") take them, whatever the converter makes of them (the
// won sign of JOHAB's 0x5C, code page 864's Arabic percent sign at 0x25).
// A code page of two-byte characters (932, 936, 949, 950, BIG5, GB2312,
// JOHAB) has its lead bytes above 127; the byte after a lead byte is the
// character's second whatever its value.
class CodePage {
 public:
  // The code page a $DWGCODEPAGE value names, letter case and blanks aside
  // ("ANSI_1251", "ANSI_932", "DOS866", "MACINTOSH", "BIG5", "ISO8859-5",
  // ...); null for a name the host does not know or a code page the system
  // cannot convert.
  static const CodePage* Named(std::string_view name);
  // The code page of a "\M+nXXXX" escape's n (1 932, 2 950, 3 949, 4 1361
  // JOHAB, 5 936); null for another n.
  static const CodePage* OfMultibyteEscape(int n);

  // Its name as $DWGCODEPAGE gives it ("ANSI_932").
  std::string_view name() const { return m_name; }
  // Appends the character of the bytes at `raw[i]` as UTF-8 and moves past
  // them; at bytes that are no character of it (a byte it leaves undefined,
  // a lead byte whose second byte makes none or that ends the text) appends
  // the first byte as a character of its own (ByteAsCharacter), moves past
  // it only and answers false.
  bool Decode(std::string_view raw, size_t& i, std::string& utf8) const;
  // The character of a two-byte code (lead byte, then the second); 0 when
  // it is none.
  uint32_t DoubleByte(unsigned code) const;
  // Appends the bytes of a character; false when the code page has none.
  bool Encode(uint32_t character, std::string& out) const;

  CodePage(std::string_view name, const char* charset) : m_name(name), m_charset(charset) {}

 private:
  friend struct CodePageTables;
  bool Build();
  std::string_view m_name;
  const char* m_charset;
  // The character of each byte; kLead for a lead byte, kNone for none.
  std::vector<uint32_t> m_single;
  // The characters of two-byte codes, by (lead - 128) * 256 + second.
  std::vector<uint32_t> m_double;
  // Its characters above 127 with their code (a byte, or a lead byte times
  // 256 and the second), by character.
  std::vector<std::pair<uint32_t, uint16_t>> m_bytes;
};

// A byte of a text that is no character of the file's encoding (a byte its
// code page leaves undefined, a lead byte that makes no character, a byte
// that is no UTF-8) is read as a character of its own: U+F0000 and the
// byte (U+F0080 to U+F00FF, of Unicode's supplementary private use area,
// which no code page maps and no drawing's text uses). So every text keeps
// its bytes whatever the run does with its record, and two texts (two
// names) of other bytes stay two: a save in the encoding the file was read
// in writes each such character as its byte again.
constexpr uint32_t kBytesAsCharacters = 0xF0000;
inline uint32_t ByteAsCharacter(unsigned char byte) { return kBytesAsCharacters + byte; }
inline bool IsByteAsCharacter(uint32_t cp) { return cp >= kBytesAsCharacters + 0x80 && cp <= kBytesAsCharacters + 0xFF; }

// The key by which a save knows a text as a file that named no code page
// spelt it (DrawingKept::textsAsSpelt): of the text as read, its
// characters as UTF-8.
inline uint64_t TextAsSpeltKey(std::string_view utf8) { return std::hash<std::string_view>{}(utf8); }

// The code page of the systems the host's users run: its saves name it
// where the drawing names none it knows, and the texts of a file that names
// none (before release 2007) are read in it, as a program on such a system
// reads them.
constexpr char kHostCodePage[] = "ANSI_1251";

// How the texts of a file are encoded: files before AC1021 in the code page
// of their header ($DWGCODEPAGE, `page`), or in the host's where it names
// none the host knows; later ones in UTF-8. Neither (no page: the system
// cannot convert it): ASCII, bytes above 127 no character.
struct Encoding {
  bool utf8 = false;
  const CodePage* page = nullptr;
  // How a text written in it writes a character that stands for a byte
  // (ByteAsCharacter): as any character (kCharacters: a drawing that read
  // no such byte, whose texts' characters are their own), as the byte (a
  // save in the encoding the file was read in: kBytes), or as U+FFFD (a
  // save in another encoding, where the byte would mean another character).
  enum Bytes : uint8_t { kCharacters, kBytes, kReplaced };
  Bytes bytes = kCharacters;
  static Encoding Utf8() { return Encoding{true, nullptr}; }
  static Encoding Of(const CodePage* page) { return Encoding{false, page}; }
  static Encoding OfHost() { return Of(CodePage::Named(kHostCodePage)); }
  bool operator==(const Encoding& other) const { return utf8 == other.utf8 && page == other.page; }
  bool operator!=(const Encoding& other) const { return !(*this == other); }
};

}  // namespace dxf
}  // namespace host
}  // namespace kvx
