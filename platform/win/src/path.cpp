/*
 * Translates between paths spelled with the %KALVEX_ROOT% marker and backslashes, and native
 * slash-separated paths below the root named by the KALVEX_ROOT environment variable, which
 * ConfigurationRoot reads afresh on each call. ToNativePath expands the marker and turns
 * backslashes into slashes; PathInRoot respells a path lying below that root with the marker.
 */
#include "win/path.h"

#include <algorithm>
#include <cstdlib>

namespace kvx {

namespace {

constexpr char kRootMarker[] = "%KALVEX_ROOT%";
constexpr size_t kRootMarkerLength = sizeof kRootMarker - 1;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string ConfigurationRoot() {
  const char* value = std::getenv("KALVEX_ROOT");
  std::string root = value != nullptr ? value : "";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string ToNativePath(const std::string& path) {
  std::string native = path;
  // The marker counts only as the whole first name: "%KALVEX_ROOT%x" is left as it stands, and
  // with no root set the marker stays.
  if (native.compare(0, kRootMarkerLength, kRootMarker) == 0 &&
      (native.size() == kRootMarkerLength || IsSeparator(native[kRootMarkerLength]))) {
    const std::string root = ConfigurationRoot();
    if (!root.empty()) native.replace(0, kRootMarkerLength, root);
  }
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

std::string PathInRoot(const std::string& path) {
  const std::string root = ConfigurationRoot();
  if (root.empty() || root == "/") return path;
  const std::string native = ToNativePath(path);
  if (native.size() <= root.size() + 1 || native.compare(0, root.size(), root) != 0 || native[root.size()] != '/')
    return path;
  // The names after the root as the path spells them.
  if (path.compare(0, kRootMarkerLength, kRootMarker) == 0) return path;
  return kRootMarker + std::string("\\") + path.substr(root.size() + 1);
}

}  // namespace kvx
