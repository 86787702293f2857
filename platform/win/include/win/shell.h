// The configuration root and the shell folders under it.
//
// With the environment variable KALVEX_ROOT set, everything lives in that one
// folder: the two hive files, the user's documents and the application data.
// Without it the user's hive and folders follow the XDG base directories and the
// local machine's hive lives in a machine folder (docs/registry.md lists them).
#pragma once

#include <string>

#include "framework/types.h"

#define MAX_PATH 260

#define CSIDL_PERSONAL 0x0005
#define CSIDL_APPDATA 0x001a

// Copies the folder into `path` (MAX_PATH bytes); creates it first when `create`
// is set. FALSE, with the last error set, when the folder is unknown, does not
// fit or cannot be created.
KVX_PLATFORM_API BOOL SHGetSpecialFolderPathA(HWND owner, char* path, int csidl, BOOL create);
inline BOOL SHGetSpecialFolderPath(HWND owner, char* path, int csidl, BOOL create) {
  return SHGetSpecialFolderPathA(owner, path, csidl, create);
}

namespace kvx {

struct ConfigLocations {
  std::string userHive;     // HKEY_CURRENT_USER
  std::string machineHive;  // HKEY_LOCAL_MACHINE
  std::string documents;    // CSIDL_PERSONAL
  std::string appData;      // CSIDL_APPDATA
};

// Where the configuration lives now, from the environment; empty entries when
// neither KALVEX_ROOT nor HOME (nor the XDG variables) say.
KVX_PLATFORM_API ConfigLocations GetConfigLocations();

}  // namespace kvx
