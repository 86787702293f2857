// The references of a drawing file that name what it does not hold, read
// from the text apart from the host's reader: for the tests and the fuzz
// target, which check that a save names only what it holds.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kvx {
namespace host {
namespace testing {

// The handles of a file's records (their first group 5, a dimension
// style's 105), and each group of a handle's kind (320-369, 390-399,
// 480-481, 1005) whose value is a handle other than 0 that none of them
// has, as "KIND HANDLE: CODE VALUE" (the record naming it: its kind and
// handle).
struct FileHandles {
  std::set<uint64_t> held;
  std::vector<std::string> dangling;
};

inline FileHandles HandlesOf(std::string_view text) {
  struct Reference {
    std::string record;
    int code;
    std::string value;
  };
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
  };
  auto handle = [](std::string_view s, uint64_t& value) {
    if (s.empty() || s.size() > 16) return false;
    value = 0;
    for (char c : s) {
      int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<uint64_t>(digit);
    }
    return true;
  };
  std::set<uint64_t> held;
  std::vector<Reference> references;
  std::string kind, own;
  bool header = false, named = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;
    std::string_view codeLine = trim(text.substr(at, end - at));
    at = end + 1;
    end = text.find('\n', at);
    std::string_view value = trim(text.substr(at, (end == std::string_view::npos ? text.size() : end) - at));
    at = end == std::string_view::npos ? text.size() : end + 1;
    int code = std::atoi(std::string(codeLine).c_str());
    if (code == 0 && value == "EOF") break;  // (what follows the end mark is no part of the drawing)
    if (code == 0) {
      kind = value, own.clear(), named = false;
      continue;
    }
    if (kind == "SECTION" && !named) {  // its name: the header's variables are its groups
      header = code == 2 && value == "HEADER";
      named = true;
      continue;
    }
    uint64_t number = 0;
    if (kind != "SECTION" && !named && (kind == "DIMSTYLE" ? code == 105 : code == 5) && handle(value, number)) {
      held.insert(number);
      own = value, named = true;
      continue;
    }
    bool reference = (code >= 320 && code <= 369) || (code >= 390 && code <= 399) || code == 480 || code == 481 ||
                     code == 1005;
    if (reference && handle(value, number) && number != 0)
      references.push_back({header ? "HEADER" : kind + " " + own, code, std::string(value)});
  }
  FileHandles file;
  for (const Reference& r : references) {
    uint64_t number = 0;
    handle(r.value, number);
    if (!held.count(number)) file.dangling.push_back(r.record + ": " + std::to_string(r.code) + " " + r.value);
  }
  file.held = std::move(held);
  return file;
}

inline std::vector<std::string> DanglingReferences(std::string_view text) { return HandlesOf(text).dangling; }

}  // namespace testing
}  // namespace host
}  // namespace kvx
