// The configuration root and the shell folders under it, the Windows folder
// and the folder browser.
//
// With the environment variable KALVEX_ROOT set, everything lives in that one
// folder: the two hive files, the user's documents, the application data and
// the Windows folder.
// Without it the user's hive and folders follow the XDG base directories and the
// local machine's hive lives in a machine folder (docs/registry.md lists them).
#pragma once

#include <string>

#include "framework/types.h"
#include "win/base.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a

// Copies the folder into `path` (MAX_PATH bytes); creates it first when `create`
// is set. FALSE, with the last error set, when the folder is unknown, does not
// fit or cannot be created.
KVX_PLATFORM_API BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create);
inline BOOL SHGetSpecialFolderPath(HWND owner, char* path, int csidl, BOOL create) {
  return SHGetSpecialFolderPathA(owner, path, csidl, create);
}

// The Windows folder of the stand-in ($KALVEX_ROOT/Windows, else
// $XDG_DATA_HOME/kalvex/Windows), made when missing; programs started by the
// system run in it. The length without the terminator; when `size` is too
// small, the size needed with it and the buffer untouched; 0 on failure.
KVX_PLATFORM_API UINT GetWindowsDirectoryA(char* buffer, UINT size);
inline UINT GetWindowsDirectory(char* buffer, UINT size) { return GetWindowsDirectoryA(buffer, size); }

// The folder browser. The UI driver is asked for a folder (a chooser of kind
// "folder": "dlg choose "/path"" in a script, the "choose>" prompt at the
// console); the answer must name an existing folder, else the browser ends as
// cancelled. The result is an item list that names the folder; free it with
// CoTaskMemFree. The callback and the root are not used.
typedef struct _ITEMIDLIST ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef int (*BFFCALLBACK)(HWND, UINT, LPARAM, LPARAM);

#define BIF_RETURNONLYFSDIRS 0x00000001u
#define BIF_DONTGOBELOWDOMAIN 0x00000002u
#define BIF_EDITBOX 0x00000010u
#define BIF_VALIDATE 0x00000020u
#define BIF_NEWDIALOGSTYLE 0x00000040u
#define BIF_USENEWUI (BIF_NEWDIALOGSTYLE | BIF_EDITBOX)

struct BROWSEINFOA {
  HWND hwndOwner;
  LPCITEMIDLIST pidlRoot;
  char* pszDisplayName;  // MAX_PATH bytes: receives the folder's own name
  const char* lpszTitle;
  UINT ulFlags;
  BFFCALLBACK lpfn;
  LPARAM lParam;
  int iImage;
};
typedef BROWSEINFOA BROWSEINFO;
typedef BROWSEINFOA* LPBROWSEINFOA;

// Null when the user cancels.
KVX_PLATFORM_API LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);
// Copies the folder's path into `path` (MAX_PATH bytes); FALSE for a null
// list or a path that does not fit.
KVX_PLATFORM_API BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, char* path);
KVX_PLATFORM_API void CoTaskMemFree(void* memory);
inline LPITEMIDLIST SHBrowseForFolder(LPBROWSEINFOA info) { return SHBrowseForFolderA(info); }
inline BOOL SHGetPathFromIDList(LPCITEMIDLIST list, char* path) { return SHGetPathFromIDListA(list, path); }

namespace kvx {

struct ConfigLocations {
  std::string userHive;     // HKEY_CURRENT_USER
  std::string machineHive;  // HKEY_LOCAL_MACHINE
  std::string documents;    // CSIDL_PERSONAL
  std::string appData;      // CSIDL_APPDATA
  std::string windows;      // GetWindowsDirectory
};

// Where the configuration lives now, from the environment; empty entries when
// neither KALVEX_ROOT nor HOME (nor the XDG variables) say.
KVX_PLATFORM_API ConfigLocations GetConfigLocations();

}  // namespace kvx
