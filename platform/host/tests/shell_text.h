// What the tests that run the host program as a whole process share: a
// file's text, and a word quoted for the shell that runs it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kvx {
namespace host {
namespace testing {

inline std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace testing
}  // namespace host
}  // namespace kvx
