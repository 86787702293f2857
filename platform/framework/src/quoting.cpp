/*
 * Makes text safe to show or embed. EscapedValue and QuotedValue write C-style escapes for control
 * bytes, quotes and backslashes. QuotedWord also keeps well-formed visible UTF-8 but hex-escapes
 * stray bytes and invisible characters. ShownMessage escapes only control bytes. PutXmlText writes
 * XML character data. Both UTF-8 decoders refuse overlong forms, surrogates and code points above
 * 0x10FFFF.
 */
#include "framework/quoting.h"

#include <algorithm>
#include <cstdint>

#include "framework/cstring.h"

namespace kvx {

std::string EscapedValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      // Other control bytes and DEL become hex, for example 0x1B gives \x1B; bytes from 0x80 up
      // pass unchanged.
      default: out += u < 0x20 || u == 0x7F ? Format("\\x%02X", u) : std::string(1, c);
    }
  }
  return out;
}

std::string QuotedValue(const std::string& value) { return "\"" + EscapedValue(value) + "\""; }

namespace {

// The length of the UTF-8 character at `at`, 0 for a byte that starts none.
size_t CharacterAt(const std::string& text, size_t at, unsigned& code) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  // 110xxxxx leads 2 bytes, 1110xxxx 3 and 11110xxx 4; a continuation byte or 0xF8 and up leads
  // none.
  size_t length = first < 0x80 ? 1 : (first >> 5) == 0x6 ? 2 : (first >> 4) == 0xE ? 3 : (first >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4.
  code = length == 1 ? first : first & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  static const unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  // Overlong forms decode below the least value for their length, for example C0 80 gives 0 <
  // 0x80, and are refused.
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

// Characters that show nothing where they stand.
bool Invisible(unsigned code) {
  return (code >= 0x80 && code <= 0xA0) || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x2064) || code == 0xFEFF;
}

}  // namespace

std::string QuotedWord(const std::string& word) {
  std::string out = "\"";
  for (size_t at = 0; at < word.size();) {
    unsigned code = 0;
    const size_t length = CharacterAt(word, at, code);
    // Length 1 is ASCII, escaped as by EscapedValue; a stray byte is hex-escaped alone and
    // decoding resumes at the next byte. Every byte of an invisible character is escaped, so
    // U+200B shows as \xE2\x80\x8B.
    if (length <= 1 || Invisible(code)) {
      const size_t bytes = length == 0 ? 1 : length;
      for (size_t i = 0; i < bytes; ++i) {
        const auto u = static_cast<unsigned char>(word[at + i]);
        out += u >= 0x80 ? Format("\\x%02X", u) : EscapedValue(std::string(1, word[at + i]));
      }
      at += bytes;
    } else {
      out.append(word, at, length);
      at += length;
    }
  }
  return out + "\"";
}

std::string ShownMessage(const std::string& text, bool lineFeeds) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up stay raw here, unlike in QuotedWord.
    if ((u >= 0x20 && u != 0x7F) || (lineFeeds && c == '\n'))
      out += c;
    else
      out += EscapedValue(std::string(1, c));
  }
  return out;
}

namespace {
// The length of the UTF-8 character at the start of `text`, and its code
// point; 0 where the bytes are none.
size_t Utf8Char(std::string_view text, uint32_t& cp) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = b(0);
  // Lead bytes C0, C1 and F5 up are refused outright, since they can only start overlong or
  // out-of-range forms.
  size_t n = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
  if (n == 0 || n > text.size()) return 0;
  cp = n == 1 ? lead : lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}
}  // namespace

// Writes without bounds and adds no terminator, so the buffer needs room for up to 6 bytes per
// input byte ('"' becomes &quot;). The result is the end of what was written.
char* PutXmlText(char* at, std::string_view text) {
  const auto put = [&](const char* s) {
    while (*s) *at++ = *s++;
  };
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    const size_t n = Utf8Char(text.substr(i), cp);
    if (n == 0) {
      // Each undecodable byte is replaced on its own, and decoding resumes at the next byte.
      put("\xEF\xBF\xBD");
      ++i;
      continue;
    }
    switch (cp) {
      case '&': put("&amp;"); break;
      case '<': put("&lt;"); break;
      case '>': put("&gt;"); break;
      case '"': put("&quot;"); break;
      default:
        // Other control characters, U+FFFE and U+FFFF are dropped; everything else is copied as
        // its original bytes.
        if ((cp >= 0x20 || cp == '\t' || cp == '\n' || cp == '\r') && cp != 0xFFFE && cp != 0xFFFF)
          at = std::copy(text.begin() + i, text.begin() + i + n, at);
        break;
    }
    i += n;
  }
  return at;
}

}  // namespace kvx
