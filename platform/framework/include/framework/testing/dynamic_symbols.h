// For tests that check what a deliverable exports: the names in a shared
// library's dynamic symbol table that the library defines itself.
#pragma once

#include <cstdio>
#include <set>
#include <string>

namespace kvx::testing {

inline std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  FILE* nm = popen(("nm -D --defined-only '" + library + "'").c_str(), "r");
  if (nm == nullptr) return names;
  char address[64], kind[8], name[512];
  while (std::fscanf(nm, "%63s %7s %511s", address, kind, name) == 3) names.insert(name);
  pclose(nm);
  return names;
}

}  // namespace kvx::testing
