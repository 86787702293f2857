/*
 * Carries out one registry operation per call, each opening its key through OpenKey, which closes
 * it on every return path. Buffers come from Scratch, which turns std::bad_alloc into the
 * framework's memory exception. A tree copy runs in two passes: Survey reads every subkey name and
 * checks path lengths before anything is written, and only then does CopyLevel create keys and
 * copy values, subkeys before the values of their parent. Deletion empties a key depth first by
 * repeatedly taking its first subkey.
 */
#include "registry/FxRegistry.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// localMachine picks HKEY_LOCAL_MACHINE; every other call uses HKEY_CURRENT_USER.
HKEY Root(bool localMachine) { return localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// Scratch room for names of up to 254 bytes.
constexpr DWORD kShortName = 255;
// Room for any value name and its terminator.
constexpr DWORD kLongName = KVX_REG_MAX_VALUE_NAME + 1;
// Longest key path that a tree copy composes.
constexpr size_t kMaxCopyPath = 254;

// A key that is closed on every way out of the operation that opened it.
class OpenKey {
 public:
  OpenKey() = default;
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // Only a key that was opened, so one holding a non-null handle, is closed.
  ~OpenKey() {
    if (m_key) RegCloseKey(m_key);
  }
  DWORD Open(HKEY root, const char* path, REGSAM access) {
    return static_cast<DWORD>(RegOpenKeyExA(root, path, 0, access, &m_key));
  }
  // Opens for setting values, creating the key and its parents when missing.
  DWORD OpenForWriting(HKEY root, const char* path) {
    DWORD r = Open(root, path, KEY_SET_VALUE);
    // Only a missing key or path leads to creation; any other failure, such as denied access, is
    // returned as it is.
    if (r == ERROR_FILE_NOT_FOUND || r == ERROR_PATH_NOT_FOUND) {
      DWORD disposition = 0;
      // The created key is opened with KEY_WRITE; whether it was new or already there is not used.
      r = static_cast<DWORD>(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                             &m_key, &disposition));
    }
    return r;
  }
  // Lets an OpenKey stand wherever the registry calls take an HKEY.
  operator HKEY() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

// A scratch buffer; running out of memory raises the framework's exception.
std::vector<char> Scratch(size_t size) {
  try {
    // The vector is zero-filled, so a name buffer holds an empty string before any read.
    return std::vector<char>(size);
  } catch (const std::bad_alloc&) {
    // The framework call throws, so control never reaches the end of the function.
    AfxThrowMemoryException();
  }
}

BYTE* Bytes(std::vector<char>& buffer) { return reinterpret_cast<BYTE*>(buffer.data()); }

// Appends a name to a key path with exactly one backslash between them.
std::string Join(const std::string& path, const std::string& name) {
  if (path.empty()) return name;
  // Join("A\\", "b") and Join("A", "b") both give "A\\b"; an empty path gives the name alone.
  return path.back() == '\\' ? path + name : path + "\\" + name;
}

// A key path folded for comparison, without trailing backslashes.
std::string Normal(const char* path) {
  std::string folded = kvx::Utf8Fold(path);
  while (!folded.empty() && folded.back() == '\\') folded.pop_back();
  return folded;
}

bool IsInside(const std::string& inner, const std::string& outer) {
  // An empty outer is the hive's root and holds everything, and a path counts as inside itself.
  if (outer.empty() || inner == outer) return true;
  // The prefix must end at a backslash: "a\\bc" is not inside "a\\b", but "a\\b\\c" is.
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '\\';
}

// The subkey names of a source tree, read before the copy writes anything.
struct KeyNames {
  std::string name;
  std::vector<KeyNames> subkeys;
};

DWORD Survey(const std::string& source, const std::string& target, std::vector<KeyNames>& subkeys) {
  // Both composed paths are checked at every level, so a deep subkey whose target path would pass
  // 254 bytes stops the copy before any write.
  if (source.size() > kMaxCopyPath || target.size() > kMaxCopyPath) return ERROR_FILENAME_EXCED_RANGE;
  OpenKey key;
  DWORD r = key.Open(HKEY_CURRENT_USER, source.c_str(), KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS);
  if (r != ERROR_SUCCESS) return r;
  DWORD count = 0;
  r = static_cast<DWORD>(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr));
  if (r != ERROR_SUCCESS) return r;
  std::vector<char> name = Scratch(kShortName);
  // A subkey name longer than 254 bytes does not fit the buffer; its error ends the survey.
  for (DWORD i = 0; i < count; ++i) {
    DWORD size = kShortName;
    r = static_cast<DWORD>(RegEnumKeyExA(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr));
    if (r != ERROR_SUCCESS) return r;
    subkeys.push_back(KeyNames{name.data(), {}});
  }
  // All names of a level are read before recursing, so this key is closed only when its whole
  // subtree has been surveyed.
  for (KeyNames& child : subkeys) {
    r = Survey(Join(source, child.name), Join(target, child.name), child.subkeys);
    if (r != ERROR_SUCCESS) return r;
  }
  return ERROR_SUCCESS;
}

// Copies one surveyed level: its subkeys depth first, then its values.
DWORD CopyLevel(const std::string& source, const std::string& target, const std::vector<KeyNames>& subkeys) {
  OpenKey from, to;
  DWORD r = from.Open(HKEY_CURRENT_USER, source.c_str(), KEY_QUERY_VALUE);
  if (r != ERROR_SUCCESS) return r;
  r = to.OpenForWriting(HKEY_CURRENT_USER, target.c_str());
  if (r != ERROR_SUCCESS) return r;
  DWORD values = 0;
  r = static_cast<DWORD>(RegQueryInfoKeyA(from, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                          nullptr, nullptr, nullptr, nullptr));
  if (r != ERROR_SUCCESS) return r;
  for (const KeyNames& child : subkeys) {
    r = CopyLevel(Join(source, child.name), Join(target, child.name), child.subkeys);
    if (r != ERROR_SUCCESS) return r;
  }
  std::vector<char> name = Scratch(kLongName);
  for (DWORD j = 0; j < values; ++j) {
    DWORD nameSize = kLongName;
    DWORD dataSize = 0;
    // The first call only learns the value's name and size, and the data is then read into a
    // buffer of exactly that size.
    r = static_cast<DWORD>(RegEnumValueA(from, j, name.data(), &nameSize, nullptr, nullptr, nullptr, &dataSize));
    if (r != ERROR_SUCCESS) return r;
    std::vector<char> data = Scratch(dataSize);
    DWORD type = 0;
    r = static_cast<DWORD>(RegQueryValueExA(from, name.data(), nullptr, &type, Bytes(data), &dataSize));
    if (r != ERROR_SUCCESS) return r;
    r = static_cast<DWORD>(RegSetValueExA(to, name.data(), 0, type, Bytes(data), dataSize));
    if (r != ERROR_SUCCESS) return r;
  }
  return ERROR_SUCCESS;
}

// Deletes child below an open parent, depth first.
DWORD DeleteTree(HKEY parent, const char* child) {
  {
    OpenKey key;
    DWORD r = key.Open(parent, child, KEY_READ | KEY_WRITE);
    if (r != ERROR_SUCCESS) return r;
    std::vector<char> name = Scratch(KVX_REG_MAX_KEY_NAME + 1);
    while (true) {
      DWORD size = KVX_REG_MAX_KEY_NAME + 1;
      // Index 0 each time: once the first subkey is deleted, the next one moves up to index 0.
      r = static_cast<DWORD>(RegEnumKeyExA(key, 0, name.data(), &size, nullptr, nullptr, nullptr, nullptr));
      if (r == ERROR_NO_MORE_ITEMS) break;
      // Any code other than success, for a failed enumeration or a failed deletion below, stops
      // the deletion and leaves the rest in place.
      if (r == ERROR_SUCCESS) r = DeleteTree(key, name.data());
      if (r != ERROR_SUCCESS) return r;
    }
  }
  return static_cast<DWORD>(RegDeleteKeyA(parent, child));
}

}  // namespace

DWORD FxRegistry::SetValue(CString key, CString valueName, const BYTE* data, DWORD size, DWORD type,
                           bool localMachine) {
  OpenKey k;
  // Missing keys are created with their parents, so a write to a new path can succeed.
  DWORD r = k.OpenForWriting(Root(localMachine), key);
  if (r != ERROR_SUCCESS) return r;
  return static_cast<DWORD>(RegSetValueExA(k, valueName, 0, type, data, size));
}

DWORD FxRegistry::SetString(CString key, CString valueName, CString text, bool localMachine) {
  return SetValue(key, valueName, reinterpret_cast<const BYTE*>(text.GetString()),
                  static_cast<DWORD>(text.GetLength()), REG_SZ, localMachine);
}

DWORD FxRegistry::SetDword(CString key, CString valueName, DWORD value, bool localMachine) {
  // 0x12345678 is stored as the bytes 78 56 34 12.
  const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                        static_cast<BYTE>(value >> 24)};
  return SetValue(key, valueName, data, 4, REG_DWORD, localMachine);
}

DWORD FxRegistry::SetWideString(CString key, CString valueName, const wchar_t* text, bool localMachine) {
  // The text as UTF-16 code units, least significant byte first.
  std::vector<BYTE> data;
  // A null text gives no data, so an empty REG_BINARY value is written.
  for (const wchar_t* p = text; p && *p; ++p) {
    // A unit of 0x10000 or above is split into a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
    // which gives D83D and DE00.
    uint32_t cp = static_cast<uint32_t>(*p);
    uint16_t units[2] = {static_cast<uint16_t>(cp), 0};
    int count = 1;
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      units[0] = static_cast<uint16_t>(0xD800 + (cp >> 10));
      units[1] = static_cast<uint16_t>(0xDC00 + (cp & 0x3FF));
      count = 2;
    }
    for (int i = 0; i < count; ++i) {
      data.push_back(static_cast<BYTE>(units[i]));
      data.push_back(static_cast<BYTE>(units[i] >> 8));
    }
  }
  return SetValue(key, valueName, data.data(), static_cast<DWORD>(data.size()), REG_BINARY, localMachine);
}

DWORD FxRegistry::GetValueSize(CString key, CString valueName, bool localMachine) {
  OpenKey k;
  if (k.Open(Root(localMachine), key, KEY_READ) != ERROR_SUCCESS) return 0;
  DWORD size = 0;
  // A query without a buffer reports only the size.
  if (RegQueryValueExA(k, valueName, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return 0;
  return size;
}

DWORD FxRegistry::GetValueSizeAt(CString key, const DWORD& index, DWORD& size, bool localMachine) {
  OpenKey k;
  DWORD r = k.Open(Root(localMachine), key, KEY_READ);
  if (r != ERROR_SUCCESS) return r;
  std::vector<char> name = Scratch(kLongName);
  DWORD nameSize = kLongName;
  DWORD dataSize = 0;
  r = static_cast<DWORD>(RegEnumValueA(k, index, name.data(), &nameSize, nullptr, nullptr, nullptr, &dataSize));
  // size is changed only on success.
  if (r == ERROR_SUCCESS) size = dataSize;
  return r;
}

DWORD FxRegistry::KeyExists(CString key, bool localMachine) {
  OpenKey k;
  // ERROR_SUCCESS means the key exists; any other code is the open's failure.
  return k.Open(Root(localMachine), key, KEY_READ);
}

DWORD FxRegistry::ValueExists(CString key, CString valueName, bool localMachine) {
  OpenKey k;
  DWORD r = k.Open(Root(localMachine), key, KEY_READ);
  if (r != ERROR_SUCCESS) return r;
  DWORD size = 0;
  return static_cast<DWORD>(RegQueryValueExA(k, valueName, nullptr, nullptr, nullptr, &size));
}

DWORD FxRegistry::GetString(CString key, CString valueName, CString& text, bool localMachine) {
  DWORD type = 0;
  std::string data;
  DWORD r = GetValue(key, valueName, type, data, localMachine);
  if (r != ERROR_SUCCESS) return r;
  // Reading stops at the first zero byte within the data, so "ab\0cd" gives "ab" and data without
  // a terminator is still bounded.
  text = data.empty() ? CString() : CString(std::string(data.data(), strnlen(data.data(), data.size())));
  return ERROR_SUCCESS;
}

DWORD FxRegistry::GetDword(CString key, CString valueName, DWORD& value, bool localMachine) {
  OpenKey k;
  DWORD r = k.Open(Root(localMachine), key, KEY_READ);
  if (r != ERROR_SUCCESS) return r;
  DWORD size = sizeof value;
  return static_cast<DWORD>(
      RegQueryValueExA(k, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size));
}

DWORD FxRegistry::GetValue(CString key, CString valueName, DWORD& type, std::string& data, bool localMachine) {
  OpenKey k;
  DWORD r = k.Open(Root(localMachine), key, KEY_READ);
  if (r != ERROR_SUCCESS) return r;
  DWORD size = 0;
  // The first query gets the size and the second reads the data.
  r = static_cast<DWORD>(RegQueryValueExA(k, valueName, nullptr, nullptr, nullptr, &size));
  if (r != ERROR_SUCCESS) return r;
  // Exactly the size just reported: a value that grew since gives ERROR_MORE_DATA.
  std::vector<char> bytes = Scratch(size);
  DWORD kind = 0;
  r = static_cast<DWORD>(RegQueryValueExA(k, valueName, nullptr, &kind, Bytes(bytes), &size));
  if (r != ERROR_SUCCESS) return r;
  // type and data change only once both queries have succeeded.
  type = kind;
  data.assign(bytes.data(), size);
  return ERROR_SUCCESS;
}

DWORD FxRegistry::GetBinary(CString key, CString valueName, void* buffer, DWORD bufferSize, bool localMachine) {
  if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
  OpenKey k;
  DWORD r = k.Open(Root(localMachine), key, KEY_READ);
  if (r != ERROR_SUCCESS) return r;
  // A local copy is used, so the caller's bufferSize is never changed.
  DWORD size = bufferSize;
  return static_cast<DWORD>(RegQueryValueExA(k, valueName, nullptr, nullptr, static_cast<BYTE*>(buffer), &size));
}

DWORD FxRegistry::EnumValueAt(const char* key, DWORD index, BYTE*& data, char* name, DWORD& type, DWORD& size,
                              bool localMachine) {
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  OpenKey k;
  DWORD r = k.Open(Root(localMachine), key, KEY_READ);
  if (r != ERROR_SUCCESS) return r;
  std::vector<char> scratch = Scratch(kShortName);
  DWORD nameSize = kShortName;
  DWORD valueType = 0;
  DWORD dataSize = 0;
  r = static_cast<DWORD>(
      RegEnumValueA(k, index, scratch.data(), &nameSize, nullptr, &valueType, nullptr, &dataSize));
  if (r != ERROR_SUCCESS) return r;
  // The buffer holds at most 254 bytes and a terminator, and is copied into the caller's 255
  // bytes.
  std::strcpy(name, scratch.data());
  type = valueType;
  size = dataSize;
  // An empty value still gets a block of its own, so the caller always frees one.
  void* block = std::realloc(data, dataSize ? dataSize : 1);
  // If realloc fails, the caller's block is still valid and still theirs to free.
  if (block == nullptr) return ERROR_OUTOFMEMORY;
  data = static_cast<BYTE*>(block);
  // The data is read by name into the resized block, whose size comes from the enumeration.
  return static_cast<DWORD>(RegQueryValueExA(k, name, nullptr, nullptr, data, &dataSize));
}

DWORD FxRegistry::GetSubkeyCount(CString key) {
  OpenKey k;
  // A failure returns 0, the same as a key with no subkeys.
  if (k.Open(HKEY_CURRENT_USER, key, KEY_READ) != ERROR_SUCCESS) return 0;
  DWORD count = 0;
  if (RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr) != ERROR_SUCCESS)
    return 0;
  return count;
}

DWORD FxRegistry::GetValueCount(CString key) {
  OpenKey k;
  DWORD r = k.Open(HKEY_CURRENT_USER, key, KEY_READ);
  if (r != ERROR_SUCCESS) return r;
  DWORD count = 0;
  r = static_cast<DWORD>(RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr,
                                          nullptr, nullptr, nullptr));
  return r == ERROR_SUCCESS ? count : r;
}

bool FxRegistry::GetSubkeyNames(CString key, CStringArray* names) {
  DWORD count = GetSubkeyCount(key);
  // The subkeys are counted through a separate open of the same key before they are read.
  if (count == 0 || names == nullptr) return false;
  OpenKey k;
  if (k.Open(HKEY_CURRENT_USER, key, KEY_READ) != ERROR_SUCCESS) return false;
  std::vector<char> name = Scratch(KVX_REG_MAX_KEY_NAME + 1);
  for (DWORD i = 0; i < count; ++i) {
    DWORD size = KVX_REG_MAX_KEY_NAME + 1;
    if (RegEnumKeyExA(k, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return false;
    // Names are appended to what names already holds, and names added before a failed step stay
    // there.
    names->Add(name.data());
  }
  return true;
}

char* FxRegistry::GetSubkeyNameAt(const char* key, DWORD index, char* buffer) {
  if (buffer == nullptr) return nullptr;
  OpenKey k;
  // Only enumeration rights are needed here; the caller's buffer must hold 255 bytes.
  if (k.Open(HKEY_CURRENT_USER, key, KEY_ENUMERATE_SUB_KEYS) != ERROR_SUCCESS) return nullptr;
  std::vector<char> scratch = Scratch(kShortName);
  DWORD size = kShortName;
  if (RegEnumKeyExA(k, index, scratch.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return nullptr;
  std::strcpy(buffer, scratch.data());
  return buffer;
}

CString FxRegistry::GetSubkeyName(CString key, DWORD index, CString name) {
  OpenKey k;
  // The key is opened for writing too, so a key that is readable only returns name.
  if (k.Open(HKEY_CURRENT_USER, key, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return name;
  try {
    std::vector<char> scratch = Scratch(KVX_REG_MAX_KEY_NAME + 1);
    DWORD size = KVX_REG_MAX_KEY_NAME + 1;
    if (RegEnumKeyExA(k, index, scratch.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return name;
    return CString(scratch.data());
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
  return name;
}

DWORD FxRegistry::CopyKey(const char* source, const char* target) {
  // The checks run in order (null, nesting, then the survey), and all of them finish before
  // CopyLevel writes anything.
  if (source == nullptr || target == nullptr) return ERROR_INVALID_PARAMETER;
  // A target inside the source would meet its own copy at every level.
  if (IsInside(Normal(target), Normal(source))) return ERROR_INVALID_PARAMETER;
  std::vector<KeyNames> subkeys;
  DWORD r = Survey(source, target, subkeys);
  if (r != ERROR_SUCCESS) return r;
  return CopyLevel(source, target, subkeys);
}

DWORD FxRegistry::DeleteValue(const char* key, const char* valueName) {
  OpenKey k;
  // Setting-value access is enough to delete a value.
  DWORD r = k.Open(HKEY_CURRENT_USER, key, KEY_SET_VALUE);
  if (r != ERROR_SUCCESS) return r;
  return static_cast<DWORD>(RegDeleteValueA(k, valueName));
}

DWORD FxRegistry::DeleteKeyTree(CString parent, CString child) {
  // An empty child would stand for parent itself: its subkeys would all go
  // before the deletion of parent failed.
  if (child.IsEmpty()) return ERROR_INVALID_PARAMETER;
  OpenKey k;
  DWORD r = k.Open(HKEY_CURRENT_USER, parent, KEY_READ | KEY_WRITE);
  if (r != ERROR_SUCCESS) return r;
  // The parent stays open while the subtree below it is deleted.
  return DeleteTree(k, child);
}
