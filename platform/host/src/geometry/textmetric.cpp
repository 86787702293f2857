/*
 * Counts UTF-8 code points, expands %% control codes into drawn text, and estimates width as code
 * points times a fixed advance, the height and the width factor.
 */
#include "host/geometry/textmetric.h"

#include <cstring>

#include "host/runtime/zcstring.h"

namespace kvx {
namespace host {

int Utf8CodePointCount(const char* text) {
  return text == nullptr ? 0 : static_cast<int>(Utf8CharCount(text, std::strlen(text)));
}

std::string DrawnText(const char* text) {
  std::string drawn;
  if (text == nullptr) return drawn;
  for (const char* p = text; *p != '\0';) {
    // A lone %, or a %% at the end, is copied as it is; %%u, %%o and %%k vanish. An unknown code
    // keeps its first % and looks again from the second, so "%%x" stays "%%x".
    if (p[0] != '%' || p[1] != '%' || p[2] == '\0') {
      drawn += *p++;
      continue;
    }
    switch (p[2]) {
      case 'd': case 'D': drawn += "\u00B0"; break;
      case 'p': case 'P': drawn += "\u00B1"; break;
      case 'c': case 'C': drawn += "\u2300"; break;
      case '%': drawn += '%'; break;
      case 'u': case 'U': case 'o': case 'O': case 'k': case 'K': break;
      default:
        drawn += *p++;  // "%%" of no code: as it stands
        continue;
    }
    p += 3;
  }
  return drawn;
}

double TextWidth(const char* text, double height, double widthFactor) {
  return Utf8CodePointCount(text) * kTextAdvance * height * widthFactor;
}

}  // namespace host
}  // namespace kvx
