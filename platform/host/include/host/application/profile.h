// The host's installation and its profile, as the registry holds them:
// the installation folder ("Location", machine hive), the current profile
// (user hive) with its support-file search path ("SRCHPATH") and the
// template of new drawings ("QnewTemplate"), and the menus it loaded.
// docs/host-program.md describes the keys.
#pragma once

#include <string>
#include <vector>

#include "framework/types.h"

namespace kvx {
namespace host {

// The host's key under "Software\RUDodo" and its folder of per-user settings.
inline constexpr char kHostKeyName[] = "ZWCAD 2011";

// A path as the registry and the setup write it, with "\" between folders,
// in this system's form ("/").
KVX_PLATFORM_API std::string HostPath(const std::string& path);

// The installation folder ("Location" of "Software\RUDodo\ZWCAD 2011" in
// the machine hive), "" when it is not set.
KVX_PLATFORM_API std::string HostLocation();
// The current profile: the default value of the profiles key, "Default"
// when it is not set.
KVX_PLATFORM_API std::string CurrentProfile();
// A string of the current profile's "Config" key, "" when missing.
KVX_PLATFORM_API std::string ProfileConfigValue(const char* name);
// Where support files are looked for, in order: the entries of "SRCHPATH"
// (";" between them), then the installation folder.
KVX_PLATFORM_API std::vector<std::string> SupportSearchPath();
// A support file by name: an absolute path as it is, else the first folder
// of `folders` that holds it (the name compared without regard to case
// when no file has it exactly); "" when none does.
KVX_PLATFORM_API std::string FindSupportFile(const std::string& name, const std::vector<std::string>& folders);
// The file a new drawing starts from: the profile's "QnewTemplate" in the
// installation's "Template" folder or on the search path. "" with no error
// when the profile names none; "" with the reason when it cannot be found.
KVX_PLATFORM_API std::string NewDrawingTemplate(std::string& error);

// Writes what a system installer writes into the machine hive of the
// configuration root: "Location" (the host's installation folder,
// `<root>/Programs/ZWCAD 2011/`, made with its "Template" folder) and
// "rootfolder" under "Software\DORVEK Software\KVX" (the product folder,
// ending with a separator). False with the reason.
KVX_PLATFORM_API bool StageInstallation(const std::string& root, const std::string& productFolder,
                                        std::string& error);

}  // namespace host
}  // namespace kvx
