/*
 * Keeps, for each value a dialog reads, a snapshot of how it stood in HKEY_CURRENT_USER, in
 * m_loaded under a slot built from key and name, and reads and writes through FxRegistry. Each
 * write first rereads the value and compares it with the snapshot and with what is about to be
 * written, and notes an overwrite only when both differ. A value is compared only if GetString or
 * GetDword recorded it first, or an earlier write of this object succeeded. TakeOverwritten drains
 * the notes, and Clear drops snapshots and notes together.
 */
#include "registry/FxLoadedValues.h"

#include <cstring>

#include "registry/FxRegistry.h"
#include "win/errors.h"

namespace {

constexpr DWORD kDwordSize = 4;

}  // namespace

void FxLoadedValues::Clear() {
  m_loaded.clear();
  m_overwritten.clear();
}

// Names compare without case, as the registry compares them; a trailing
// backslash of the key names the same key.
std::string FxLoadedValues::Slot(const CString& key, const CString& name) {
  // Keys that differ only by case or trailing backslashes share one slot, so ("Software\\X\\",
  // "Size") and ("Software\\x", "Size") name the same entry.
  std::string path = kvx::Utf8Fold(key.GetString());
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path + '\n' + kvx::Utf8Fold(name.GetString());
}

FxLoadedValues::Stored FxLoadedValues::Read(const CString& key, const CString& name) {
  Stored stored;
  stored.present = FxRegistry().GetValue(key, name, stored.type, stored.data, false) == ERROR_SUCCESS;
  // Data is cleared for a missing value so every missing snapshot looks alike.
  if (!stored.present) stored.data.clear();
  return stored;
}

// As the dialogs show them: a number as its decimal digits, any other value
// as its text up to the first zero byte.
CString FxLoadedValues::Text(const Stored& stored) {
  if (!stored.present) return CString();
  // Only REG_DWORD data of exactly four bytes reads as a number.
  if (stored.type == REG_DWORD && stored.data.size() == kDwordSize) {
    DWORD value = 0;
    // Bytes are taken from the last down: 2C 01 00 00 gives 0x12C, shown as "300".
    for (size_t i = kDwordSize; i-- > 0;) value = value << 8 | static_cast<unsigned char>(stored.data[i]);
    return kvx::Format("%u", value).c_str();
  }
  return CString(std::string(stored.data.c_str(), strnlen(stored.data.c_str(), stored.data.size())));
}

CString FxLoadedValues::GetString(const CString& key, const CString& name, const CString& defaultValue) {
  const Stored stored = Read(key, name);
  // Every load replaces the slot's snapshot, a missing value included, so a later write compares
  // with "missing".
  m_loaded[Slot(key, name)] = stored;
  return stored.present ? Text(stored) : defaultValue;
}

DWORD FxLoadedValues::GetDword(const CString& key, const CString& name) {
  const Stored stored = Read(key, name);
  m_loaded[Slot(key, name)] = stored;
  // Up to four bytes, as FxSettings reads a number; longer data reads as 0.
  if (!stored.present || stored.data.size() > kDwordSize) return 0;
  DWORD value = 0;
  // Shorter data is accepted too: the two bytes 2C 01 read as 300.
  for (size_t i = stored.data.size(); i-- > 0;) value = value << 8 | static_cast<unsigned char>(stored.data[i]);
  return value;
}

bool FxLoadedValues::IsStored(const CString& key, const CString& name) const {
  const auto loaded = m_loaded.find(Slot(key, name));
  return loaded != m_loaded.end() && loaded->second.present;
}

DWORD FxLoadedValues::SetString(const CString& key, const CString& name, const CString& text) {
  // The text's bytes without a terminator, as FxRegistry::SetString stores it.
  return Write(key, name, Stored{true, REG_SZ, std::string(text.GetString(), static_cast<size_t>(text.GetLength()))});
}

DWORD FxLoadedValues::SetDword(const CString& key, const CString& name, DWORD value) {
  std::string data(kDwordSize, '\0');
  for (size_t i = 0; i < kDwordSize; ++i) data[i] = static_cast<char>(value >> (8 * i) & 0xFF);
  return Write(key, name, Stored{true, REG_DWORD, data});
}

DWORD FxLoadedValues::Write(const CString& key, const CString& name, const Stored& value) {
  const std::string slot = Slot(key, name);
  const auto loaded = m_loaded.find(slot);
  // A value never loaded has nothing to compare with.
  const Stored now = loaded != m_loaded.end() ? Read(key, name) : Stored();
  // Loaded "5", another run stored "7", this run writes "9": noted as ("7", "9"); had the other
  // run stored "9" or left "5", nothing is noted.
  const bool overwrites = loaded != m_loaded.end() && !(now == loaded->second) && !(now == value);
  const DWORD code = FxRegistry().SetValue(key, name, reinterpret_cast<const BYTE*>(value.data.data()),
                                           static_cast<DWORD>(value.data.size()), value.type, false);
  // A failed write notes nothing and keeps the old snapshot, so the next save compares with the
  // first load.
  if (code != ERROR_SUCCESS) return code;
  if (overwrites) m_overwritten.push_back({name, Text(now), Text(value)});
  // A value never loaded is kept from now on, so a later write of it is compared.
  m_loaded[slot] = value;
  return code;
}

std::vector<FxLoadedValues::Overwritten> FxLoadedValues::TakeOverwritten() {
  std::vector<Overwritten> taken;
  // Swapping leaves m_overwritten empty, so each note is handed out once.
  taken.swap(m_overwritten);
  return taken;
}
