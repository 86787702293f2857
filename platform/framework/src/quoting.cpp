#include "framework/quoting.h"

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
      default: out += u < 0x20 || u == 0x7F ? Format("\\x%02X", u) : std::string(1, c);
    }
  }
  return out;
}

std::string QuotedValue(const std::string& value) { return "\"" + EscapedValue(value) + "\""; }

std::string ShownMessage(const std::string& text, bool lineFeeds) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 0x20 && u != 0x7F) || (lineFeeds && c == '\n'))
      out += c;
    else
      out += EscapedValue(std::string(1, c));
  }
  return out;
}

}  // namespace kvx
