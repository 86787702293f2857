#include "host/geometry/textmetric.h"

#include <cstring>

#include "host/runtime/zcstring.h"

namespace kvx {
namespace host {

int Utf8CodePointCount(const char* text) {
  return text == nullptr ? 0 : static_cast<int>(Utf8CharCount(text, std::strlen(text)));
}

double TextWidth(const char* text, double height, double widthFactor) {
  return Utf8CodePointCount(text) * kTextAdvance * height * widthFactor;
}

}  // namespace host
}  // namespace kvx
