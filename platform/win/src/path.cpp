#include "win/path.h"

#include <algorithm>

namespace kvx {

std::string ToNativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

}  // namespace kvx
