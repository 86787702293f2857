/*
 * Reads and writes the program's settings through fixed key and value names: numbers and texts
 * under the parameters key, root folder, module paths, profile name, user folders, and the host's
 * profile subkeys. Most operations build a fresh FxRegistry inside Guarded, so an exception gives
 * a neutral result instead of escaping. Host paths are composed by HostKey, then ProfilesKey, then
 * ProfileKey. Profile names are checked with IsProfileName before any path is built. Deleting a
 * profile also repoints the current and previous profile values kept on the profiles key.
 */
#include "registry/FxSettings.h"

#include "registry/FxRegistry.h"
#include "win/errors.h"

namespace {

// The root folder is read from the machine hive, while the profile name and application are read
// from the user hive; the last two names are values on the profiles key.
const char kRootFolder[] = "rootfolder";
const char kProfileName[] = "ProfileName";
const char kApplication[] = "Application";
const char kDefaultProfile[] = "Default";
const char kPreviousProfile[] = "PreviousProfile";

// Runs the registry work of one operation; any exception (in practice running
// out of memory) ends it quietly with the operation's neutral result.
template <class R, class Body>
R Guarded(R neutral, Body&& body) {
  try {
    return body();
  } catch (CException* e) {
    // MFC exceptions are thrown by pointer, and the catcher must release them with Delete.
    e->Delete();
  } catch (...) {
  }
  return neutral;
}

// Only GetDword, SetDword and SetString use this substitution. GetString passes an empty key
// through unchanged, so it reads at the hive's root.
CString OrParams(const CString& key) { return key.IsEmpty() ? CString(FxSettings::kParamsKey) : key; }

CString HostKey(const CString& host) {
  CString key;
  // The key ends in a backslash, so ProfilesKey appends "Profiles" with no separator. For host "H"
  // the chain gives ...\H\Profiles, and ProfileKey then adds "\name".
  key.Format("Software\\RUDodo\\%s\\", host.GetString());
  return key;
}

CString ProfilesKey(const CString& host) { return HostKey(host) + "Profiles"; }

CString ProfileKey(const CString& host, const CString& profile) { return ProfilesKey(host) + "\\" + profile; }

// An empty name would address the profiles key itself, and a backslash
// another key below it.
bool IsProfileName(const CString& profile) { return !profile.IsEmpty() && profile.Find('\\') < 0; }

// Returns 0 for a missing value, for a stored empty value and for an exception, so a caller cannot
// tell these apart.
DWORD SizeOf(const CString& key, const char* valueName, bool localMachine) {
  return Guarded<DWORD>(0, [&] { return FxRegistry().GetValueSize(key, valueName, localMachine); });
}

DWORD UserFolderSize(const char* valueName) {
  try {
    return FxRegistry().GetValueSize(FxSettings::kUserFolderKey, valueName, false);
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return GetLastError();
}

}  // namespace

// The result is seeded with the default because a failed FxRegistry read leaves the variable
// unchanged. A missing value therefore yields the default, while stored empty text yields empty
// text.
CString FxSettings::GetString(CString key, CString valueName, CString defaultValue, bool localMachine) {
  return Guarded(defaultValue, [&] {
    CString text = defaultValue;
    FxRegistry().GetString(key, valueName, text, localMachine);
    return text;
  });
}

// Returns 0 for a missing value, for data longer than four bytes such as the text "1.000", and for
// an exception, so 0 also stands for "not found".
DWORD FxSettings::GetDword(CString key, CString valueName) {
  return Guarded<DWORD>(0, [&] {
    DWORD value = 0;
    FxRegistry().GetDword(OrParams(key), valueName, value, false);
    return value;
  });
}

// With an empty value name the method returns before any registry call, so no key is created. The
// write's result is discarded.
void FxSettings::SetDword(CString key, CString valueName, DWORD data) {
  if (valueName.IsEmpty()) return;
  Guarded<DWORD>(0, [&] { return FxRegistry().SetDword(OrParams(key), valueName, data, false); });
}

// Unlike SetDword, an empty value name is passed on and writes the key's unnamed value. Returns
// the registry's result, or ERROR_OUTOFMEMORY when an exception ended the write.
DWORD FxSettings::SetString(CString key, CString valueName, CString data, bool localMachine) {
  return Guarded<DWORD>(ERROR_OUTOFMEMORY,
                        [&] { return FxRegistry().SetString(OrParams(key), valueName, data, localMachine); });
}

DWORD FxSettings::GetRootFolderSize() { return SizeOf(kMakerKey, kRootFolder, true); }

CString FxSettings::GetRootFolder(CString& folder) {
  // The neutral copy is taken before the read, so an exception returns folder's prior contents. On
  // success folder itself is overwritten and returned. A rootfolder value in the user hive is
  // never consulted.
  return Guarded(CString(folder), [&] {
    FxRegistry().GetString(kMakerKey, kRootFolder, folder, true);
    return folder;
  });
}

CString FxSettings::GetRootFolder(const CString& defaultValue) {
  CString folder = defaultValue;
  return GetRootFolder(folder);
}

// Only a stored 1 counts: 2, a missing value or text all give false.
bool FxSettings::IsAutoload() { return GetDword(kMakerKey, "Autoload") == 1; }

DWORD FxSettings::GetModulePathSize(CString valueName) { return SizeOf(kModuleKey, valueName, false); }

bool FxSettings::GetModulePath(CString valueName, CString& path) {
  return Guarded(false, [&] {
    DWORD r = FxRegistry().GetString(kModuleKey, valueName, path, false);
    // A stored empty path counts as absent. On failure, path keeps whatever the caller put in.
    return r == ERROR_SUCCESS && !path.IsEmpty();
  });
}

// The setup program records the host program as "Application" of the maker
// key; these three use the same value, so reader and writer agree.
DWORD FxSettings::GetApplicationSize() { return SizeOf(kMakerKey, kApplication, false); }

CString FxSettings::GetApplication(CString defaultValue) {
  return GetString(kMakerKey, kApplication, defaultValue, false);
}

void FxSettings::SetApplication(CString name) { SetString(kMakerKey, kApplication, name, false); }

DWORD FxSettings::GetProfileNameSize() { return SizeOf(kMakerKey, kProfileName, false); }

bool FxSettings::GetProfileName(CString& name) {
  // The read's return code is ignored. With nothing stored, a name the caller passed in still
  // yields true.
  return Guarded(false, [&] {
    FxRegistry().GetString(kMakerKey, kProfileName, name, false);
    return !name.IsEmpty();
  });
}

bool FxSettings::SetProfileName(CString name) {
  return Guarded(false, [&] { return FxRegistry().SetString(kMakerKey, kProfileName, name, false) == 0; });
}

// On an exception the user folder's size queries report the thread's last
// system error instead of 0.
DWORD FxSettings::GetSaveFolderSize() { return UserFolderSize("SaveFolder"); }

DWORD FxSettings::GetAutoSaveSize() { return UserFolderSize("AutoSave"); }

CString FxSettings::GetSaveFolder(CString defaultValue) {
  return GetString(kUserFolderKey, "SaveFolder", defaultValue, false);
}

CString FxSettings::GetAutoSaveFolder(CString defaultValue) {
  return GetString(kUserFolderKey, "AutoSave", defaultValue, false);
}

void FxSettings::SetUserFolder(bool saveFolder, CString path) {
  SetString(kUserFolderKey, saveFolder ? "SaveFolder" : "AutoSave", path, false);
}

DWORD FxSettings::GetHostLocationSize(CString host) { return SizeOf(HostKey(host), "Location", true); }

CString FxSettings::GetHostLocation(CString host, CString defaultValue) {
  return GetString(HostKey(host), "Location", defaultValue, true);
}

DWORD FxSettings::GetHostProfileCount(CString host) {
  // Gives 0 when the profiles key is missing.
  return Guarded<DWORD>(0, [&] { return FxRegistry().GetSubkeyCount(ProfilesKey(host)); });
}

bool FxSettings::GetHostProfiles(CString host, CStringArray& names) {
  // Appends to names rather than replacing them. The result is false for a missing key and for a
  // key without subkeys.
  return Guarded(false, [&] { return FxRegistry().GetSubkeyNames(ProfilesKey(host), &names); });
}

// The empty value name addresses the profiles key's unnamed value, which holds the current
// profile's name.
DWORD FxSettings::GetCurrentProfileSize(CString host) { return SizeOf(ProfilesKey(host), "", false); }

CString FxSettings::GetCurrentProfile(CString host, CString defaultValue) {
  return GetString(ProfilesKey(host), "", defaultValue, false);
}

CString FxSettings::GetHostProfileAt(CString host, DWORD index, CString buffer) {
  // Returns buffer when the index is past the end or the key is missing. An exception gives an
  // empty string instead.
  return Guarded(CString(), [&] { return FxRegistry().GetSubkeyName(ProfilesKey(host), index, buffer); });
}

DWORD FxSettings::GetMenuItemCount(CString host, CString profile) {
  if (!IsProfileName(profile)) return 0;
  return GetDword(ProfileKey(host, profile) + "\\Menu", "nMenuItems");
}

bool FxSettings::SetCurrentProfile(CString host, CString profile) {
  return Guarded(false, [&] { return FxRegistry().SetString(ProfilesKey(host), "", profile, false) == 0; });
}

// Both names are checked, so neither can reach the profiles key itself or a key nested in a
// profile. CopyKey merges into an existing target. WorkspaceSecurity is then removed from the
// target only, and the result of that removal is ignored.
bool FxSettings::CopyHostProfile(CString host, CString from, CString to) {
  if (!IsProfileName(from) || !IsProfileName(to)) return false;
  return Guarded(false, [&] {
    FxRegistry registry;
    CString target = ProfileKey(host, to);
    if (registry.CopyKey(ProfileKey(host, from), target) != ERROR_SUCCESS) return false;
    registry.DeleteValue(target, "WorkspaceSecurity");
    return true;
  });
}

// If the key tree cannot be deleted, nothing else changes. Names compare with case, so a current
// "alpha" stays put when "Alpha" is deleted.
bool FxSettings::DeleteHostProfile(CString host, CString profile) {
  if (!IsProfileName(profile)) return false;
  return Guarded(false, [&] {
    CString profiles = ProfilesKey(host);
    if (FxRegistry().DeleteKeyTree(profiles, profile) != ERROR_SUCCESS) return false;
    CString previous = GetString(profiles, kPreviousProfile, "", false);
    CString current = GetString(profiles, "", "", false);
    // Deleting Alpha: current Alpha with previous Beta gives current Beta and previous Beta.
    // Current and previous both Alpha gives Default for both. Current Beta with previous Alpha
    // keeps current Beta and sets previous to Default.
    if (current == profile) {
      // With no other previous profile to fall back on, "Default" becomes current.
      bool previousUsable = previous != profile && !previous.IsEmpty();
      SetString(profiles, "", previousUsable ? previous : CString(kDefaultProfile), false);
      if (previous == profile) SetString(profiles, kPreviousProfile, kDefaultProfile, false);
    } else if (previous == profile) {
      SetString(profiles, kPreviousProfile, kDefaultProfile, false);
    }
    return true;
  });
}
