// FxSettings: typed access to the system's configuration in the registry and
// to the host program's profiles. Every operation turns a failure into a
// neutral result (0, false or the caller's default) and keeps no state:
// values are read at the moment of use, so a change made by one module is seen
// by the next call in any other.
#pragma once

#include "framework/framework.h"

class FxSettings {
 public:
  // Keys of the configuration, relative to the hive's root.
  static constexpr const char* kMakerKey = "Software\\DORVEK Software\\KVX\\";
  static constexpr const char* kParamsKey = "Software\\DORVEK Software\\KVX\\Params\\";
  static constexpr const char* kModuleKey = "Software\\DORVEK Software\\KVX\\modz11\\";
  static constexpr const char* kUserFolderKey = "Software\\DORVEK Software\\Morvane\\UserFolder\\";

  FxSettings() {}
  ~FxSettings() {}

  // General operations. GetString uses key as given; the other three take an
  // empty key for the parameters key. localMachine chooses HKEY_LOCAL_MACHINE.
  CString GetString(CString key, CString valueName, CString defaultValue, bool localMachine);
  DWORD GetDword(CString key, CString valueName);
  // Writes nothing for an empty value name.
  void SetDword(CString key, CString valueName, DWORD data);
  // An empty value name writes the key's unnamed value. Returns the registry's code.
  DWORD SetString(CString key, CString valueName, CString data, bool localMachine);

  // "rootfolder" of the maker key in HKEY_LOCAL_MACHINE: the product folder.
  DWORD GetRootFolderSize();
  // Reads into folder (unchanged when missing) and returns a copy of it.
  CString GetRootFolder(CString& folder);
  // The product folder, or defaultValue when missing.
  CString GetRootFolder(const CString& defaultValue);
  bool IsAutoload();
  // Paths of the libraries and databases under the module key.
  DWORD GetModulePathSize(CString valueName);
  bool GetModulePath(CString valueName, CString& path);
  // The host program the product was set up for ("Application" of the maker key).
  DWORD GetApplicationSize();
  CString GetApplication(CString defaultValue);
  void SetApplication(CString name);
  DWORD GetProfileNameSize();
  bool GetProfileName(CString& name);
  bool SetProfileName(CString name);
  DWORD GetSaveFolderSize();
  DWORD GetAutoSaveSize();
  CString GetSaveFolder(CString defaultValue);
  CString GetAutoSaveFolder(CString defaultValue);
  void SetUserFolder(bool saveFolder, CString path);

  // The host program's installation and profiles; host is its key name under
  // "Software\RUDodo". A profile name must be non-empty and hold no backslash,
  // or the operations that build its key refuse it.
  DWORD GetHostLocationSize(CString host);
  CString GetHostLocation(CString host, CString defaultValue);
  DWORD GetHostProfileCount(CString host);
  // Appends the profiles' names to names; false when there are none or a step fails.
  bool GetHostProfiles(CString host, CStringArray& names);
  DWORD GetCurrentProfileSize(CString host);
  CString GetCurrentProfile(CString host, CString defaultValue);
  CString GetHostProfileAt(CString host, DWORD index, CString buffer);
  DWORD GetMenuItemCount(CString host, CString profile);
  bool SetCurrentProfile(CString host, CString profile);
  // Copies the whole profile from into to (merging into an existing one),
  // then drops the copy's "WorkspaceSecurity".
  bool CopyHostProfile(CString host, CString from, CString to);
  // Deletes the profile and points the current and previous profile
  // elsewhere when they named it ("Default" where nothing else is at hand).
  bool DeleteHostProfile(CString host, CString profile);
};
