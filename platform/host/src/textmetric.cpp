/*
 * Estimates text width as UTF-8 code points times a fixed advance, height and width factor.
 */
#include "host/textmetric.h"

#include "host/zcstring.h"

namespace kvx {
namespace host {

int Utf8CodePointCount(const char* text) {
  int count = 0;
  if (text == nullptr) return 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if ((*p & 0xC0) != 0x80) ++count;
  return count;
}

double TextWidth(const char* text, double height, double widthFactor) {
  return Utf8CodePointCount(text) * kTextAdvance * height * widthFactor;
}

}  // namespace host
}  // namespace kvx
