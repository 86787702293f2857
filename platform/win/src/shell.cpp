/*
 * Maps Windows shell folder calls onto POSIX paths. GetConfigLocations works out every location on
 * each call, either all below KALVEX_ROOT or from HOME and the XDG variables.
 * SHGetSpecialFolderPathA and GetWindowsDirectoryA copy one of those locations out and create it
 * with MakeFolders. SHBrowseForFolderA asks the UI driver for a folder and checks the answer. Its
 * item list is a malloc'd, null-terminated path that SHGetPathFromIDListA copies out and
 * CoTaskMemFree releases with free.
 */
#include "win/shell.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/quoting.h"
#include "framework/uidriver.h"
#include "fsutil.h"
#include "win/errors.h"
#include "win/path.h"

namespace {

// An unset variable and an empty one both give "", so callers treat them alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// An XDG variable counts only with an absolute path; otherwise the fallback
// below the home folder applies.
std::string XdgFolder(const char* variable, const std::string& home, const char* fallback) {
  std::string v = Env(variable);
  if (!v.empty() && v[0] == '/') return v;
  // With HOME=/home/u and the variable unset or relative, the result is "/home/u/.config"; with no
  // HOME it is empty, and callers leave that location empty.
  return home.empty() ? std::string() : home + "/" + fallback;
}

}  // namespace

namespace kvx {

namespace win {

// "/a/b" gives "/a", "/a" gives "/", and "a" gives ".".
std::string ParentFolder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "/a/b" gives "b"; a path ending in "/" gives "".
std::string FileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  // The search starts at 1 so a leading "/" yields no empty prefix: "/x/y" makes "/x", then
  // "/x/y". EEXIST is accepted because it also covers an existing non-folder, which the final stat
  // rejects.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace win

ConfigLocations GetConfigLocations() {
  ConfigLocations where;
  std::string root = Env("KALVEX_ROOT");
  // Trailing slashes go, except a lone "/": KALVEX_ROOT=/r/ gives "/r/registry/user.reg".
  if (!root.empty()) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    where.userHive = root + "/registry/user.reg";
    where.machineHive = root + "/registry/machine.reg";
    where.documents = root + "/Documents";
    where.appData = root + "/AppData";
    where.windows = root + "/Windows";
    // With a root set, HOME and the XDG variables are not consulted at all.
    return where;
  }
  std::string home = Env("HOME");
  std::string config = XdgFolder("XDG_CONFIG_HOME", home, ".config");
  // userHive stays empty when neither HOME nor an absolute XDG_CONFIG_HOME exists; machineHive is
  // always set.
  if (!config.empty()) where.userHive = config + "/kalvex/user.reg";
  where.machineHive = "/etc/kalvex/machine.reg";
  where.documents = XdgFolder("XDG_DOCUMENTS_DIR", home, "Documents");
  where.appData = XdgFolder("XDG_DATA_HOME", home, ".local/share");
  if (!where.appData.empty()) where.windows = where.appData + "/kalvex/Windows";
  return where;
}

}  // namespace kvx

// Only CSIDL_PERSONAL and CSIDL_APPDATA are mapped; any other csidl leaves the folder empty and
// fails with ERROR_FILE_NOT_FOUND.
BOOL SHGetSpecialFolderPathA(HWND /*owner*/, char* path, int csidl, BOOL create) {
  kvx::ConfigLocations where = kvx::GetConfigLocations();
  std::string folder;
  if (csidl == CSIDL_PERSONAL) folder = where.documents;
  if (csidl == CSIDL_APPDATA) folder = where.appData;
  if (path == nullptr || folder.empty() || folder.size() >= MAX_PATH) {
    SetLastError(folder.size() >= MAX_PATH ? ERROR_FILENAME_EXCED_RANGE : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // Any failure to create is reported as ERROR_ACCESS_DENIED, whatever errno was.
  if (create && !kvx::win::MakeFolders(folder)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  return TRUE;
}

// The folder is created even by a sizing call with a null buffer. For a 30-byte path and size 30
// it returns 31, the size needed with the terminator; for size 31 it copies and returns 30.
UINT GetWindowsDirectoryA(char* buffer, UINT size) {
  std::string folder = kvx::GetConfigLocations().windows;
  if (folder.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return 0;
  }
  if (!kvx::win::MakeFolders(folder)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (buffer == nullptr || folder.size() >= size) return static_cast<UINT>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

// An item list of the folder browser holds the folder's path, terminated.
LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
  if (info == nullptr) return nullptr;
  kvx::ChoiceRequest request;
  request.kind = "folder";
  request.title = info->lpszTitle ? info->lpszTitle : "";
  auto folderOf = [](const std::string& answer) {
    std::string folder = kvx::ToNativePath(answer);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  };
  // As the dialog refuses a name that is no folder: nothing is chosen, and
  // the answer that named it failed.
  auto refusal = [&folderOf](const std::string& answer) -> std::string {
    const std::string folder = folderOf(answer);
    struct stat st;
    // The refusal is handed to the driver so that it can ask again, and it is checked once more
    // below.
    if (folder.empty() || folder[0] != '/') return kvx::QuotedValue(answer) + " is no absolute path of a folder";
    if (stat(folder.c_str(), &st) != 0) return kvx::QuotedValue(folder) + ": " + std::strerror(errno);
    return S_ISDIR(st.st_mode) ? std::string() : kvx::QuotedValue(folder) + " is no folder";
  };
  request.refusal = refusal;
  std::string answer;
  if (!kvx::GetUiDriver()->AskChoice(request, answer)) return nullptr;
  const std::string folder = folderOf(answer);
  if (const std::string why = refusal(answer); !why.empty()) {
    // A driver that asks no refusal (the default one) is refused here.
    std::fprintf(stderr, "[folder] %s -> cancel\n", kvx::ShownMessage(why).c_str());
    return nullptr;
  }
  if (info->pszDisplayName) {
    size_t slash = folder.find_last_of('/');
    // The display name is the last component, or "/" for the root; snprintf cuts it to MAX_PATH-1
    // bytes.
    std::string name = folder.size() == 1 ? folder : folder.substr(slash + 1);
    std::snprintf(info->pszDisplayName, MAX_PATH, "%s", name.c_str());
  }
  // Released through CoTaskMemFree, which calls free to match this malloc.
  char* list = static_cast<char*>(std::malloc(folder.size() + 1));
  if (list == nullptr) return nullptr;
  std::memcpy(list, folder.c_str(), folder.size() + 1);
  return reinterpret_cast<LPITEMIDLIST>(list);
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, char* path) {
  if (list == nullptr || path == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const char* folder = reinterpret_cast<const char*>(list);
  size_t length = std::strlen(folder);
  // The path buffer is taken to hold MAX_PATH bytes, so a longer path is refused rather than
  // copied.
  if (length >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  std::memcpy(path, folder, length + 1);
  return TRUE;
}

void CoTaskMemFree(void* memory) { std::free(memory); }
