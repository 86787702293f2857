// What the installation changed in the host's keys, kept under the maker key
// so that the removal gives the user's profiles back as they were:
//   KVX\Installed\Values\<nnnn>: one record per value the setup wrote, with
//     "Key" and "Name" (where), "Written" (what the setup wrote) and
//     "Original" (the value it replaced, its type and bytes; missing when the
//     setup added the value);
//   KVX\Installed\Keys: one DWORD per key that was missing, named by the
//     key's path: 1 a profile the setup copied, 0 a key of a profile
//     ("Config", "Menus") that is deleted again once nothing is left in it.
// A value keeps its record while it holds what the setup wrote: a second
// installation never takes the product's own values for the user's.
// Only records of what the setup writes count (a profile's template and
// search-path values, a host's current profile, a profile or its "Config"
// and "Menus" keys): a record naming any other key or value, as another
// program may leave there, never makes the removal write or delete it.
#include <algorithm>
#include <cstdlib>

#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/windows.h"

namespace harlen {

namespace {

constexpr const char* kValuesKey = "Software\\DORVEK Software\\KVX\\Installed\\Values";
constexpr const char* kKeysKey = "Software\\DORVEK Software\\KVX\\Installed\\Keys";
constexpr DWORD kCreatedProfile = 1;
constexpr DWORD kMissingKey = 0;

bool KeyThere(const CString& key) { return FxRegistry().KeyExists(key, false) == ERROR_SUCCESS; }

const ValueChange* FindChange(const std::vector<ValueChange>& changes, const CString& key, const CString& name) {
  for (const ValueChange& change : changes)
    if (change.key.CompareNoCase(key) == 0 && change.name.CompareNoCase(name) == 0) return &change;
  return nullptr;
}

// The names of a key's path.
std::vector<CString> KeyNames(const CString& key) {
  std::vector<CString> names;
  const std::string path = key.str();
  for (size_t start = 0; start <= path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    names.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// The host of a key below "Software\RUDodo\<host>" of a host the setup
// offers; "" for any other key.
CString HostOf(const CString& key) {
  const std::vector<CString> names = KeyNames(key);
  if (names.size() < 3 || (names[0] + "\\" + names[1]).CompareNoCase(kHostsKey) != 0 ||
      !IsTargetProgramName(names[2]))
    return CString();
  return names[2];
}

// "Software\RUDodo\<host>\Profiles\<profile>" and the name of the key
// below it ("" for the profile's own key) as host, profile and that name.
bool ParseProfileKey(const CString& key, HostProfile& found, CString* below = nullptr) {
  const std::vector<CString> names = KeyNames(key);
  if (HostOf(key).IsEmpty() || names.size() < 5 || names.size() > 6 || names[3].CompareNoCase("Profiles") != 0 ||
      names[4].IsEmpty())
    return false;
  found = {names[2], names[4]};
  if (below != nullptr) *below = names.size() == 6 ? names[5] : CString();
  return true;
}

// A value the installation writes: one of a profile's "Config", or a host's current profile.
bool IsSetupsValue(const CString& key, const CString& name) {
  HostProfile profile;
  CString below;
  if (ParseProfileKey(key, profile, &below)) return below.CompareNoCase("Config") == 0 && IsProfileValue(name);
  const CString host = HostOf(key);
  return !host.IsEmpty() && key.CompareNoCase(ProfilesKey(host)) == 0 && name.IsEmpty();
}

// A key the installation records as missing: a profile it copies, or a
// profile's "Config" or "Menus".
bool IsSetupsKey(const CString& key, DWORD kind) {
  HostProfile profile;
  CString below;
  if (!ParseProfileKey(key, profile, &below)) return false;
  if (kind == kCreatedProfile) return below.IsEmpty();
  return kind == kMissingKey && (below.CompareNoCase("Config") == 0 || below.CompareNoCase("Menus") == 0);
}

// Keeps each host and profile once, in the order first met.
void AddOnce(std::vector<HostProfile>& list, const HostProfile& item) {
  for (const HostProfile& each : list)
    if (each.host.CompareNoCase(item.host) == 0 && each.profile.CompareNoCase(item.profile) == 0) return;
  list.push_back(item);
}

struct KeyChange {
  CString key;
  DWORD kind;
};

std::vector<KeyChange> ReadKeyChanges() {
  std::vector<KeyChange> keys;
  FxRegistry registry;
  for (DWORD index = 0;; ++index) {
    BYTE* data = nullptr;
    std::vector<char> name(KVX_REG_MAX_VALUE_NAME + 1);
    DWORD type = 0, size = 0;
    const DWORD read = registry.EnumValueAt(kKeysKey, index, data, name.data(), type, size, false);
    DWORD kind = kMissingKey;
    if (read == ERROR_SUCCESS && data != nullptr && size >= 1) kind = data[0];
    std::free(data);
    if (read != ERROR_SUCCESS) break;
    if (type == REG_DWORD && IsSetupsKey(CString(name.data()), kind)) keys.push_back({CString(name.data()), kind});
  }
  return keys;
}

// The search path as it is now, without what the installation appended to
// the original; false when that text is no longer in it.
bool WithoutAppended(const ValueChange& change, const RawValue& current, std::string& rest) {
  const std::string original = change.original.present ? change.original.bytes : std::string();
  if (change.written.size() <= original.size() || change.written.compare(0, original.size(), original) != 0)
    return false;
  const std::string appended = change.written.substr(original.size());
  const size_t at = current.bytes.find(appended);
  if (at == std::string::npos) return false;
  rest = current.bytes;
  rest.erase(at, appended.size());
  return true;
}

// A value as a hive holds one: a type of the registry's (REG_NONE to
// REG_QWORD), a DWORD of four bytes, a QWORD of eight.
bool IsRecordable(const RawValue& value) {
  constexpr DWORD kDwordBigEndian = 5, kQword = 11;
  if (value.type == REG_DWORD || value.type == kDwordBigEndian) return value.bytes.size() == 4;
  if (value.type == kQword) return value.bytes.size() == 8;
  return value.type <= kQword;
}

// One recorded value given back: the original while the value holds what
// the setup wrote; a search path the user changed since loses only the
// product's folders; any other value the user changed stays theirs.
DWORD RestoreValue(const ValueChange& change) {
  // The installation records the user's value as it was, of whatever type
  // the user gave it: only an original no hive holds (no type of the
  // registry's, a number of the wrong size) is not written back. The value
  // then stays as the setup wrote it, and the removal names it.
  if (change.original.present && !IsRecordable(change.original)) return ERROR_SUCCESS;
  FxRegistry registry;
  const RawValue current = ReadRawValue(change.key, change.name);
  if (current.present && current.type == REG_SZ && current.bytes == change.written) {
    if (change.original.present) return WriteRawValue(change.key, change.name, change.original);
    return registry.DeleteValue(change.key, change.name);
  }
  std::string rest;
  if (!current.present || !IsSearchPathValue(change.name) || !WithoutAppended(change, current, rest))
    return ERROR_SUCCESS;
  if (rest.empty() && !change.original.present) return registry.DeleteValue(change.key, change.name);
  return WriteRawValue(change.key, change.name, {true, current.type, rest});
}

// A host's current profile that names no profile any more points at the one
// that was current before the installation, else "Default", else the first
// profile; "PreviousProfile" likewise.
DWORD RepairCurrentProfile(const CString& host, const std::vector<ValueChange>& changes) {
  const CString profiles = ProfilesKey(host);
  if (!KeyThere(profiles)) return ERROR_SUCCESS;
  FxSettings settings;
  const CString current = settings.GetString(profiles, "", "", false);
  const CString previous = settings.GetString(profiles, "PreviousProfile", "", false);
  const bool currentLost = !current.IsEmpty() && FindProfile(host, current).IsEmpty();
  const bool previousLost = !previous.IsEmpty() && FindProfile(host, previous).IsEmpty();
  if (!currentLost && !previousLost) return ERROR_SUCCESS;
  CString replacement = currentLost ? CString() : current;
  if (replacement.IsEmpty()) {
    const ValueChange* recorded = FindChange(changes, profiles, "");
    if (recorded != nullptr && recorded->original.present)
      replacement = FindProfile(host, CString(recorded->original.bytes));
  }
  if (replacement.IsEmpty()) replacement = FindProfile(host, "Default");
  if (replacement.IsEmpty()) {
    CStringArray names;
    if (FxRegistry().GetSubkeyNames(profiles, &names) && names.GetSize() > 0) replacement = names[0];
  }
  FxRegistry registry;
  FirstFailure failure;
  for (const char* name : {"", "PreviousProfile"}) {
    if (!(*name == '\0' ? currentLost : previousLost)) continue;
    failure.Add(replacement.IsEmpty() ? registry.DeleteValue(profiles, name)
                                      : registry.SetString(profiles, name, replacement, false));
  }
  return failure.Code();
}

}  // namespace

RawValue ReadRawValue(const CString& key, const CString& name) {
  RawValue value;
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return value;
  DWORD size = 0;
  if (RegQueryValueEx(handle, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    std::vector<BYTE> data(size);
    if (RegQueryValueEx(handle, name, nullptr, &value.type, data.data(), &size) == ERROR_SUCCESS) {
      value.bytes.assign(reinterpret_cast<const char*>(data.data()), size);
      value.present = true;
    }
  }
  RegCloseKey(handle);
  return value;
}

DWORD WriteRawValue(const CString& key, const CString& name, const RawValue& value) {
  return FxRegistry().SetValue(key, name, reinterpret_cast<const BYTE*>(value.bytes.data()),
                               static_cast<DWORD>(value.bytes.size()), value.type, false);
}

std::vector<ValueChange> ReadValueChanges() {
  std::vector<ValueChange> changes;
  CStringArray records;
  FxRegistry().GetSubkeyNames(kValuesKey, &records);
  FxSettings settings;
  for (INT_PTR i = 0; i < records.GetSize(); ++i) {
    ValueChange change;
    change.record = CString(kValuesKey) + "\\" + records[i];
    const RawValue key = ReadRawValue(change.record, "Key");
    const RawValue name = ReadRawValue(change.record, "Name");
    const RawValue written = ReadRawValue(change.record, "Written");
    // The setup writes each of them as a string.
    if (!key.present || !name.present || !written.present || key.type != REG_SZ || name.type != REG_SZ ||
        written.type != REG_SZ)
      continue;
    change.key = settings.GetString(change.record, "Key", "", false);
    change.name = settings.GetString(change.record, "Name", "", false);
    change.written = written.bytes;
    change.original = ReadRawValue(change.record, "Original");
    if (IsSetupsValue(change.key, change.name)) changes.push_back(change);
  }
  return changes;
}

DWORD SetRecordedString(const CString& key, const CString& name, const CString& text) {
  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
    FxRegistry registry;
    const RawValue current = ReadRawValue(key, name);
    const std::vector<ValueChange> changes = ReadValueChanges();
    const ValueChange* known = FindChange(changes, key, name);
    const bool setupsOwn = known != nullptr && current.present && current.type == REG_SZ &&
                           (current.bytes == text.str() || current.bytes == known->written);
    CString record = known != nullptr ? known->record : CString();
    if (record.IsEmpty()) record.Format("%s\\%04u", kValuesKey, static_cast<unsigned>(registry.GetSubkeyCount(kValuesKey)));
    FirstFailure failure;
    if (!setupsOwn) {
      // What stands there now is the user's: the removal gives it back.
      failure.Add(registry.SetString(record, "Key", key, false));
      failure.Add(registry.SetString(record, "Name", name, false));
      if (current.present)
        failure.Add(WriteRawValue(record, "Original", current));
      else if (known != nullptr && known->original.present)
        failure.Add(registry.DeleteValue(record, "Original"));
    }
    failure.Add(registry.SetString(record, "Written", text, false));
    if (failure.Failed()) return failure.Code();
    return registry.SetString(key, name, text, false);
  });
}

DWORD RepointRecordedString(const CString& key, const CString& name,
                            const std::function<std::string(const std::string&)>& repoint,
                            const std::function<std::string(const std::string&)>& original, bool* changed) {
  *changed = false;
  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
    const RawValue current = ReadRawValue(key, name);
    if (!current.present || current.type != REG_SZ) return ERROR_SUCCESS;
    // The host writes its strings with their closing zero.
    const std::string text = current.bytes.substr(0, current.bytes.find('\0'));
    const std::string now = repoint(text);
    if (now == text) return ERROR_SUCCESS;
    FxRegistry registry;
    const std::vector<ValueChange> changes = ReadValueChanges();
    const ValueChange* known = FindChange(changes, key, name);
    FirstFailure failure;
    if (known != nullptr) {
      // What the setup wrote is now written for this product: the removal
      // still tells the user's original and their later entries from it.
      failure.Add(registry.SetString(known->record, "Written", CString(repoint(known->written)), false));
    } else {
      CString record;
      record.Format("%s\\%04u", kValuesKey, static_cast<unsigned>(registry.GetSubkeyCount(kValuesKey)));
      failure.Add(registry.SetString(record, "Key", key, false));
      failure.Add(registry.SetString(record, "Name", name, false));
      const std::string users = original(text);
      if (!users.empty()) failure.Add(WriteRawValue(record, "Original", {true, REG_SZ, users}));
      failure.Add(registry.SetString(record, "Written", CString(now), false));
    }
    if (failure.Failed()) return failure.Code();
    const DWORD written = registry.SetString(key, name, CString(now), false);
    *changed = written == ERROR_SUCCESS;
    return written;
  });
}

DWORD RecordCreatedProfile(const CString& host, const CString& profile) {
  return FxRegistry().SetDword(kKeysKey, ProfilesKey(host) + "\\" + profile, kCreatedProfile, false);
}

DWORD RecordMissingKey(const CString& key) {
  FxRegistry registry;
  if (KeyThere(key) || registry.ValueExists(kKeysKey, key, false) == ERROR_SUCCESS) return ERROR_SUCCESS;
  return registry.SetDword(kKeysKey, key, kMissingKey, false);
}

std::vector<HostProfile> CreatedProfiles() {
  std::vector<HostProfile> created;
  HostProfile found;
  for (const KeyChange& change : ReadKeyChanges())
    if (change.kind == kCreatedProfile && ParseProfileKey(change.key, found) && KeyThere(change.key))
      AddOnce(created, found);
  return created;
}

DWORD RestoreRecordedChanges() {
  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
    const std::vector<ValueChange> changes = ReadValueChanges();
    for (const ValueChange& change : changes) {
      // A value of a profile that was deleted went with it.
      if (!KeyThere(change.key)) continue;
      const DWORD code = RestoreValue(change);
      if (code != ERROR_SUCCESS) return code;
    }
    // Keys the installation found missing go again when they are empty,
    // the innermost first.
    std::vector<KeyChange> keys = ReadKeyChanges();
    std::stable_sort(keys.begin(), keys.end(),
                     [](const KeyChange& a, const KeyChange& b) { return a.key.GetLength() > b.key.GetLength(); });
    FxRegistry registry;
    for (const KeyChange& change : keys) {
      if (change.kind != kMissingKey || !KeyThere(change.key)) continue;
      if (registry.GetSubkeyCount(change.key) != 0 || registry.GetValueCount(change.key) != 0) continue;
      const int slash = change.key.ReverseFind('\\');
      const DWORD code = registry.DeleteKeyTree(change.key.Left(slash), change.key.Mid(slash + 1));
      if (code != ERROR_SUCCESS) return code;
    }
    // The current profile of every host the installations touched.
    std::vector<CString> hosts;
    auto addHost = [&hosts](const CString& key) {
      const CString host = HostOf(key);
      if (host.IsEmpty()) return;
      for (const CString& known : hosts)
        if (known.CompareNoCase(host) == 0) return;
      hosts.push_back(host);
    };
    for (const ValueChange& change : changes) addHost(change.key);
    for (const KeyChange& change : keys) addHost(change.key);
    for (const CString& host : hosts) {
      const DWORD code = RepairCurrentProfile(host, changes);
      if (code != ERROR_SUCCESS) return code;
    }
    return ERROR_SUCCESS;
  });
}

}  // namespace harlen
