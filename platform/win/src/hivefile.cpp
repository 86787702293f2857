/*
 * Holds one registry hive as a tree of keys, each with values kept in creation order and subkeys
 * ordered by folded name. ParseHive reads REGEDIT4 text line by line with a Parser, which tracks
 * its position, the current line number and the current key, and creates keys and sets values as
 * each line arrives. WriteHive writes the header and then walks the tree depth-first. It spells
 * each value in the form the parser reads back: quoted text, dword: or hex lists.
 */
#include "hivefile.h"

#include <algorithm>
#include <string_view>

#include "framework/cstring.h"

namespace kvx::reg {

// For "Software" the result is "software". At the first byte at or above 0x80, the partly folded
// copy is dropped and the whole original name is handed to Utf8Fold.
std::string Fold(const std::string& name) {
  // Most names are ASCII: folded here without decoding UTF-8.
  std::string folded(name);
  for (char& c : folded) {
    if (static_cast<unsigned char>(c) >= 0x80) return kvx::Utf8Fold(name);
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

Key* Key::Child(const std::string& folded) const {
  auto it = subkeys.find(folded);
  return it == subkeys.end() ? nullptr : it->second.get();
}

Key& Key::MakeChild(const std::string& name) {
  // operator[] inserts an empty slot for a new folded name; an existing child keeps the spelling
  // it was first created with.
  std::unique_ptr<Key>& slot = subkeys[Fold(name)];
  if (!slot) {
    slot = std::make_unique<Key>();
    slot->name = name;
  }
  return *slot;
}

const Value* Key::FindValue(const std::string& folded) const {
  auto it = m_index.find(folded);
  // The pointer refers into m_values, so a later SetValue that appends, or any DeleteValue, can
  // invalidate it.
  return it == m_index.end() ? nullptr : &m_values[it->second];
}

void Key::SetValue(const std::string& name, DWORD type, std::vector<BYTE> data) {
  std::string folded = Fold(name);
  auto it = m_index.find(folded);
  if (it != m_index.end()) {
    m_values[it->second].type = type;
    m_values[it->second].data = std::move(data);
    return;
  }
  // A new value is indexed at the position it is about to take at the end of m_values.
  m_index.emplace(std::move(folded), m_values.size());
  m_values.push_back(Value{name, type, std::move(data)});
}

bool Key::DeleteValue(const std::string& folded) {
  auto it = m_index.find(folded);
  if (it == m_index.end()) return false;
  // Erasing shifts every later value down by one, so the whole index is rebuilt from the remaining
  // names instead of being patched.
  m_values.erase(m_values.begin() + it->second);
  m_index.clear();
  for (size_t i = 0; i < m_values.size(); ++i) m_index.emplace(Fold(m_values[i].name), i);
  return true;
}

namespace {

const char kHeader[] = "REGEDIT4";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// The parser looks at the hive's text through views: a hive costs its text
// and its tree, never a copy of its lines.
std::string_view TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsSpace(s[n - 1])) --n;
  return s.substr(0, n);
}

std::string_view TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  return s.substr(i);
}

bool RestIsBlank(std::string_view s, size_t pos) {
  for (size_t i = pos; i < s.size(); ++i)
    if (!IsSpace(s[i])) return false;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(std::string_view s, size_t& pos, std::string& out, std::string& reason) {
  out.clear();
  // For the input "a\"b" the loop appends a, then the escaped quote, then b, and stops after the
  // closing quote; out becomes a"b.
  for (++pos; pos < s.size();) {
    // The plain run up to the next quote or backslash goes over whole.
    const size_t special = std::min(s.find_first_of("\"\\", pos), s.size());
    out.append(s.data() + pos, special - pos);
    pos = special;
    if (pos >= s.size()) break;
    if (s[pos] == '"') {
      ++pos;
      return true;
    }
    // A backslash as the last character, or followed by anything other than a backslash or a
    // quote, fails.
    if (pos + 1 >= s.size() || (s[pos + 1] != '\\' && s[pos + 1] != '"')) {
      reason = "unknown escape in a quoted text (only \\\\ and \\\" are allowed)";
      return false;
    }
    out += s[pos + 1];
    pos += 2;
  }
  reason = "quoted text without its closing quote";
  return false;
}

bool ParseHexBytes(std::string_view list, std::vector<BYTE>& out, std::string& reason) {
  out.clear();
  std::string_view rest = TrimRight(TrimLeft(list));
  if (rest.empty()) return true;
  // A single trailing comma is dropped, so "01,02," gives two bytes; an empty list gives zero
  // bytes.
  if (rest.back() == ',') rest.remove_suffix(1);
  size_t start = 0;
  while (true) {
    size_t comma = rest.find(',', start);
    std::string_view token = TrimRight(TrimLeft(rest.substr(start, comma - start)));
    // A one-digit token is a byte with a zero high digit ("f" is 0x0f). An empty token, as between
    // ",,", or a token of three or more characters fails.
    int hi = token.size() == 2 ? HexDigit(token[0]) : (token.size() == 1 ? 0 : -1);
    int lo = token.empty() ? -1 : HexDigit(token.back());
    if (hi < 0 || lo < 0) {
      reason = "\"" + std::string(token) + "\" is no hexadecimal byte";
      return false;
    }
    out.push_back(static_cast<BYTE>(hi * 16 + lo));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

class Parser {
 public:
  Parser(const std::string& text, const std::string& rootName, Key& root, ParseError& error)
      : m_rootName(rootName), m_root(root), m_error(error), m_text(text) {
    // A leading UTF-8 byte order mark is skipped. m_text only views the caller's text, so that
    // text must outlive the parser.
    m_pos = m_text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  }

  bool Run() {
    bool headerSeen = false;
    for (m_at = 0; m_pos != kEnd; ++m_at) {
      std::string_view line = TrimRight(TrimLeft(LineAt(m_pos, m_pos)));
      // Blank and ';' lines are skipped even before the header, so an empty text, or one holding
      // only comments, parses as an empty hive.
      if (line.empty() || line[0] == ';') continue;
      if (!headerSeen) {
        // The header must match exactly, after trimming; a lowercase "regedit4" fails.
        if (line != kHeader) return Fail("the file does not begin with the REGEDIT4 header");
        headerSeen = true;
      } else if (line[0] == '[') {
        if (!KeyLine(line)) return false;
      } else if (line[0] == '"' || line[0] == '@') {
        if (!ValueLine(line)) return false;
      } else {
        return Fail("a line that is neither a [key] nor a \"name\"=value");
      }
    }
    return true;
  }

 private:
  static constexpr size_t kEnd = std::string_view::npos;

  // The line that begins at `pos`, without its line end; `next` becomes
  // where the next one begins, kEnd after the last (a text ending in a line
  // break ends in an empty line).
  std::string_view LineAt(size_t pos, size_t& next) const {
    const size_t end = m_text.find('\n', pos);
    next = end == kEnd ? kEnd : end + 1;
    std::string_view line = m_text.substr(pos, end == kEnd ? kEnd : end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }

  bool Fail(const std::string& reason) {
    m_error.line = static_cast<int>(m_at) + 1;
    m_error.reason = reason;
    return false;
  }

  bool KeyLine(std::string_view line) {
    if (line.back() != ']') return Fail("a key line without its closing ]");
    std::string_view path = line.substr(1, line.size() - 2);
    if (!path.empty() && path[0] == '-') return Fail("key deletions are not supported in a hive file");
    size_t slash = path.find('\\');
    // For "[HKEY_CURRENT_USER\Software\X]" the first part is compared with the root name
    // regardless of case, then Software and X are created or found in turn. The root name alone
    // selects the root.
    std::string_view first = path.substr(0, slash);
    if (kvx::Utf8CompareNoCase(first.data(), first.size(), m_rootName.data(), m_rootName.size()) != 0)
      return Fail("the key does not lie under " + m_rootName);
    m_key = &m_root;
    while (slash != std::string_view::npos) {
      size_t next = path.find('\\', slash + 1);
      std::string_view name = path.substr(slash + 1, next == std::string_view::npos ? std::string_view::npos : next - slash - 1);
      if (name.empty()) return Fail("an empty key name in the path");
      m_key = &m_key->MakeChild(std::string(name));
      slash = next;
    }
    return true;
  }

  bool ValueLine(std::string_view line) {
    if (m_key == nullptr) return Fail("a value before the first [key] line");
    std::string name, reason;
    size_t pos = 0;
    // "@" stands for the default value, which keeps an empty name.
    if (line[0] == '@') {
      pos = 1;
    } else if (!ReadQuoted(line, pos, name, reason)) {
      return Fail(reason);
    }
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    if (pos >= line.size() || line[pos] != '=') return Fail("a value name without =");
    std::string_view data = TrimLeft(line.substr(pos + 1));
    DWORD type = 0;
    std::vector<BYTE> bytes;
    if (!data.empty() && data[0] == '"') {
      std::string text;
      size_t at = 0;
      if (!ReadQuoted(data, at, text, reason)) return Fail(reason);
      if (!RestIsBlank(data, at)) return Fail("text after the closing quote");
      type = 1;  // REG_SZ
      bytes.assign(text.begin(), text.end());
    } else if (data.compare(0, 6, "dword:") == 0) {
      std::string_view digits = data.substr(6);
      if (digits.empty() || digits.size() > 8) return Fail("a dword needs one to eight hexadecimal digits");
      DWORD v = 0;
      for (char c : digits) {
        if (HexDigit(c) < 0) return Fail("a dword needs one to eight hexadecimal digits");
        v = v * 16 + static_cast<DWORD>(HexDigit(c));
      }
      type = 4;  // REG_DWORD
      // The number is stored little-endian: dword:00000102 becomes the bytes 02 01 00 00.
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
    } else if (data.compare(0, 3, "hex") == 0) {
      if (!HexValue(data, type, bytes)) return false;
    } else if (data == "-") {
      return Fail("value deletions are not supported in a hive file");
    } else {
      return Fail("a value that is neither \"text\", dword: nor hex:");
    }
    m_key->SetValue(name, type, std::move(bytes));
    return true;
  }

  // hex:01,02 (binary) or hex(N):... (type N, hexadecimal); a trailing
  // backslash continues the list on the next line.
  bool HexValue(std::string_view data, DWORD& type, std::vector<BYTE>& bytes) {
    size_t colon = data.find(':');
    if (colon == std::string_view::npos) return Fail("hex data without :");
    std::string_view tag = data.substr(0, colon);
    if (tag == "hex") {
      type = 3;  // REG_BINARY
    } else {
      // Between "hex(" and ")" there must be one to eight hexadecimal digits, which is what the
      // lengths 6 to 13 allow; "hex(7)" gives type 7.
      if (tag.size() < 6 || tag.compare(0, 4, "hex(") != 0 || tag.back() != ')' || tag.size() > 13)
        return Fail("a hex type must read hex(N)");
      type = 0;
      for (size_t i = 4; i + 1 < tag.size(); ++i) {
        if (HexDigit(tag[i]) < 0) return Fail("a hex type must read hex(N)");
        type = type * 16 + static_cast<DWORD>(HexDigit(tag[i]));
      }
    }
    std::string list(TrimRight(data.substr(colon + 1)));
    // "hex:01,\" followed by a line "02" yields "01,02". Moving m_pos and m_at past the absorbed
    // line keeps Run from reading it again and keeps later error line numbers right.
    while (!list.empty() && list.back() == '\\') {
      list.pop_back();
      size_t after = kEnd;
      std::string_view next = m_pos != kEnd ? TrimRight(TrimLeft(LineAt(m_pos, after))) : std::string_view();
      if (next.empty()) return Fail("a continued hex list has no next line");
      list += next;
      m_pos = after;
      ++m_at;
    }
    std::string reason;
    if (!ParseHexBytes(list, bytes, reason)) return Fail(reason);
    return true;
  }

  const std::string& m_rootName;
  Key& m_root;
  ParseError& m_error;
  std::string_view m_text;
  size_t m_pos = 0;  // where the next line begins, kEnd past the last
  size_t m_at = 0;   // the line looked at, from 0
  Key* m_key = nullptr;
};

std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    // Only backslash and quote are escaped, which are exactly the two escapes ReadQuoted accepts,
    // so names and text round-trip.
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Text that a quoted string carries as it is: valid UTF-8 without NUL or line breaks.
bool IsPlainText(const std::vector<BYTE>& data) {
  size_t i = 0;
  while (i < data.size()) {
    BYTE c = data[i];
    if (c == 0 || c == '\n' || c == '\r') return false;
    // The length comes from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx
    // is 4. Any other lead byte, or a following byte outside 10xxxxxx, rejects the data.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > data.size()) return false;
    for (size_t k = 1; k < len; ++k)
      if ((data[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

void WriteValue(const Value& v, std::string& out) {
  out += v.name.empty() ? std::string("@") : Quote(v.name);
  out += '=';
  // Text that is not plain goes out as hex(1); for example, "ab" with a terminating NUL is written
  // hex(1):61,62,00.
  if (v.type == 1 && IsPlainText(v.data)) {
    out += Quote(std::string(v.data.begin(), v.data.end()));
  } else if (v.type == 4 && v.data.size() == 4) {
    // The four bytes are reassembled little-endian, the inverse of the parser's dword branch. Any
    // other size falls through to hex(4).
    DWORD d = v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (static_cast<DWORD>(v.data[3]) << 24);
    out += kvx::Format("dword:%08x", d);
  } else {
    out += v.type == 3 ? std::string("hex:") : kvx::Format("hex(%x):", v.type);
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < v.data.size(); ++i) {
      if (i) out += ',';
      out += kDigits[v.data[i] >> 4];
      out += kDigits[v.data[i] & 15];
    }
  }
  out += '\n';
}

void WriteKey(const Key& key, const std::string& path, bool isRoot, std::string& out) {
  // The root's section is written only when it has values, while every subkey gets a section, even
  // an empty one. Each section is preceded by a blank line.
  if (!isRoot || !key.Values().empty()) {
    out += "\n[" + path + "]\n";
    for (const Value& v : key.Values()) WriteValue(v, out);
  }
  // Subkeys come out in folded-name order, and their paths use each key's spelled name.
  for (const auto& [folded, child] : key.subkeys) WriteKey(*child, path + "\\" + child->name, false, out);
}

}  // namespace

bool ParseHive(const std::string& text, const std::string& rootName, Key& root, ParseError& error) {
  return Parser(text, rootName, root, error).Run();
}

std::string WriteHive(const Key& root, const std::string& rootName) {
  std::string out = kHeader;
  out += '\n';
  WriteKey(root, rootName, true, out);
  return out;
}

}  // namespace kvx::reg
