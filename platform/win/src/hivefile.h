// The in-memory tree of one hive and its text form (registry-export syntax).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/types.h"

namespace kvx::reg {

// Names compare case-insensitively: keys and values are found by their folded name.
std::string Fold(const std::string& name);

struct Value {
  std::string name;  // as first written
  DWORD type = 0;
  std::vector<BYTE> data;
};

struct Key {
  std::string name;  // as first created
  // Ordered by folded name, which is the stable enumeration order of subkeys.
  std::map<std::string, std::unique_ptr<Key>> subkeys;

  Key* Child(const std::string& folded) const;
  // The child of that name, created when missing.
  Key& MakeChild(const std::string& name);
  // Values keep their creation order.
  const std::vector<Value>& Values() const { return m_values; }
  const Value* FindValue(const std::string& folded) const;
  // Replaces the data and type of a value of that name (keeping the name's
  // spelling) or appends a new value.
  void SetValue(const std::string& name, DWORD type, std::vector<BYTE> data);
  bool DeleteValue(const std::string& folded);

 private:
  std::vector<Value> m_values;
  std::unordered_map<std::string, size_t> m_index;  // folded name -> position
};

struct ParseError {
  int line = 0;  // 1-based
  std::string reason;
};

// Parses a hive file's text whose keys must all lie under `rootName` (e.g.
// HKEY_CURRENT_USER). An empty text is an empty hive. False with `error` set
// when the text is not a hive file; `root` is then unusable.
bool ParseHive(const std::string& text, const std::string& rootName, Key& root, ParseError& error);
std::string WriteHive(const Key& root, const std::string& rootName);

}  // namespace kvx::reg
