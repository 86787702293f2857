// The host's installation folder and its current profile, read from the
// registry; the support-file search; the staging of a sandbox installation.
#include "host/application/profile.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "internal.h"
#include "host/runtime/hostio.h"
#include "win/path.h"
#include "win/runas/placed.h"
#include "win/product.h"
#include "win/registry.h"

namespace fs = std::filesystem;

namespace kvx {
namespace host {

namespace {

const std::string kHostKey = std::string("Software\\RUDodo\\") + kHostKeyName;
const std::string kProfilesKey = kHostKey + "\\Profiles";
const char kProductKey[] = "Software\\DORVEK Software\\KVX";

std::string ReadString(HKEY root, const std::string& key, const char* name) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(root, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS) return std::string();
  std::string value;
  DWORD type = 0, size = 0;
  if (RegQueryValueEx(handle, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ && size > 0) {
    value.resize(size);
    if (RegQueryValueEx(handle, name, nullptr, &type, reinterpret_cast<BYTE*>(&value[0]), &size) == ERROR_SUCCESS)
      value.resize(std::min<size_t>(size, value.find('\0') == std::string::npos ? size : value.find('\0')));
    else
      value.clear();
  }
  RegCloseKey(handle);
  return value;
}

bool WriteString(HKEY root, const std::string& key, const char* name, const std::string& value, std::string& error) {
  HKEY handle = nullptr;
  LONG code = RegCreateKeyEx(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (code == ERROR_SUCCESS) {
    code = RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size()));
    RegCloseKey(handle);
  }
  if (code != ERROR_SUCCESS) error = kvx::Format("cannot write %s\\%s (code %d)", key.c_str(), name, code);
  return code == ERROR_SUCCESS;
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

std::string HostPath(const std::string& path) {
  std::string mapped = path;
  std::replace(mapped.begin(), mapped.end(), '\\', '/');
  return mapped;
}

// A folder in the root is stored as the root names it ("%KALVEX_ROOT%\...");
// one an earlier staging stored whole is read as it is.
std::string HostLocation() { return ToNativePath(ReadString(HKEY_LOCAL_MACHINE, kHostKey, "Location")); }

std::string CurrentProfile() {
  std::string profile = ReadString(HKEY_CURRENT_USER, kProfilesKey, nullptr);
  return profile.empty() ? std::string("Default") : profile;
}

std::string ProfileConfigValue(const char* name) {
  return ReadString(HKEY_CURRENT_USER, kProfilesKey + "\\" + CurrentProfile() + "\\Config", name);
}

std::vector<std::string> SupportSearchPath() {
  std::vector<std::string> folders;
  std::string path = ProfileConfigValue("SRCHPATH");
  size_t start = 0;
  for (;;) {
    size_t end = path.find(';', start);
    std::string entry = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t first = entry.find_first_not_of(" \t"), last = entry.find_last_not_of(" \t");
    if (first != std::string::npos) folders.push_back(HostPath(entry.substr(first, last - first + 1)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string location = HostLocation();
  if (!location.empty()) folders.push_back(location);
  return folders;
}

std::string FindSupportFile(const std::string& name, const std::vector<std::string>& folders) {
  if (name.empty()) return std::string();
  std::string wanted = HostPath(name);
  std::error_code ec;
  if (fs::path(wanted).is_absolute()) return fs::is_regular_file(wanted, ec) ? wanted : std::string();
  for (const std::string& folder : folders) {
    fs::path exact = fs::path(folder) / wanted;
    if (fs::is_regular_file(exact, ec)) return exact.string();
  }
  // Names on the host's own system compare without regard to case.
  if (wanted.find('/') != std::string::npos) return std::string();
  for (const std::string& folder : folders) {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::string file = it->path().filename().string();
      if (SameName(file, wanted) && fs::is_regular_file(it->path(), ec)) return it->path().string();
    }
    ec.clear();
  }
  return std::string();
}

std::string NewDrawingTemplate(std::string& error) {
  std::string name = ProfileConfigValue("QnewTemplate");
  if (name.empty()) return std::string();
  std::vector<std::string> folders;
  std::string location = HostLocation();
  if (!location.empty()) folders.push_back(WithSeparator(location) + "Template");
  for (const std::string& folder : SupportSearchPath()) folders.push_back(folder);
  std::string found = FindSupportFile(name, folders);
  if (found.empty())
    error = "the template " + QuotedValue(name) + " of the profile " + QuotedValue(CurrentProfile()) +
            " is neither in the host's Template folder nor on its search path";
  return found;
}

bool StageInstallation(const std::string& root, const std::string& productFolder, std::string& error) {
  std::error_code ec;
  // Run by root for a user's root, the staging acts as that user, and so
  // do the setup and the host after it: a product that user cannot reach
  // (inside a folder of root's of mode 0700) would look empty to them.
  if (const std::string barring = FolderBarringProduct(productFolder); !barring.empty()) {
    error = "user " + std::to_string(geteuid()) + ", as whom the run acts for the root, cannot reach the product " +
            "folder " + QuotedValue(productFolder) + ": they may not enter the folder " + QuotedValue(barring) +
            "; nothing was staged";
    return false;
  }
  if (!fs::is_directory(productFolder, ec)) {
    error = "the product folder " + QuotedValue(productFolder) + " is not a folder; nothing was staged";
    return false;
  }
  // The setup installs from it: a folder that lacks the product would be
  // named as one, and the setup would then half-install from it.
  const std::vector<std::string> missing = MissingFromProduct(productFolder);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& file : missing) names += (names.empty() ? "" : ", ") + file;
    error = "the folder " + QuotedValue(productFolder) + " holds no product of Kalvex (the folder `cmake --install` " +
            "makes, README.md): it lacks " + names + "; nothing was staged";
    return false;
  }
  fs::path location = (fs::absolute(root, ec) / "Programs" / kHostKeyName).lexically_normal();
  // Made from the root down (the root the run settled on), as the setup
  // makes its folders: a link below the root is never followed.
  const std::string templates = ConfigurationRoot() + "/Programs/" + kHostKeyName + "/Template";
  const PlacedFile placed(templates, true);
  const DWORD made = placed.MakeFolder();
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
    error = "the installation folder is not made: " + (location / "Template").string() + placed.Why(made);
    return false;
  }
  std::string product = WithSeparator(fs::absolute(productFolder, ec).lexically_normal().string());
  // Named from the root, as the setup names the bases: a root copied with
  // `cp -a` or moved works on its own installation folder.
  const std::string stored = ConfigurationRoot().empty()
                                 ? WithSeparator(location.string())
                                 : PathInRoot(ConfigurationRoot() + "\\Programs\\" + kHostKeyName + "\\");
  return WriteString(HKEY_LOCAL_MACHINE, kHostKey, "Location", stored, error) &&
         WriteString(HKEY_LOCAL_MACHINE, kProductKey, "rootfolder", product, error);
}

}  // namespace host
}  // namespace kvx
