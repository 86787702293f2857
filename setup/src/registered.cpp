// What an earlier installation registered, read back for the one running
// now: the database folders and the profile the dialog starts from, and the
// bases that the folders chosen now would register in place of the ones the
// user works with, which the installation asks about first.
#include <filesystem>

#include "harlen.h"
#include "registry/FxSettings.h"
#include "win/path.h"
#include "win/windows.h"

namespace harlen {

namespace {

// The bases the installation registers below each folder the dialog names.
struct Base {
  const char* value;
  const char* below;  // what the installation puts behind the folder
  bool user;          // below the user folder, else the main one
};
constexpr Base kBases[] = {{"GBASES", "\\Data\\gbases.db", false},
                           {"ARM", "\\Data\\arm.db", false},
                           {"USDB", "\\UserData\\user.db", true}};

// Whether the two spellings name one file: the same file where both exist,
// else the same path once both are spelled the system's way.
bool SameBase(const CString& registered, const CString& target) {
  if (SameFile(registered, target)) return true;
  namespace fs = std::filesystem;
  return fs::path(kvx::ToNativePath(registered.str())).lexically_normal() ==
         fs::path(kvx::ToNativePath(target.str())).lexically_normal();
}

// The registered bases (as the registry names them) that the main folder
// (or the user folder) of the options would register other files in place of.
std::vector<CString> ReplacedBases(const TSetupOptions& options, bool user) {
  std::vector<CString> replaced;
  FxSettings settings;
  for (const Base& base : kBases) {
    if (base.user != user) continue;
    const CString registered = settings.GetString(FxSettings::kModuleKey, base.value, "", false);
    const CString folder = user ? options.GetUserDatabaseFolder() : options.GetMainDatabaseFolder();
    if (!registered.IsEmpty() && !SameBase(registered, folder + base.below)) replaced.push_back(registered);
  }
  return replaced;
}

}  // namespace

CString RegisteredFolder(const char* value) {
  for (const Base& base : kBases) {
    if (std::string(base.value) != value) continue;
    const std::string registered = FxSettings().GetString(FxSettings::kModuleKey, value, "", false).str();
    const std::string below = base.below;
    // Only a base where the installation puts one names its folder; one the
    // settings pointed elsewhere, or by a relative name, has none the dialog
    // could show.
    if (registered.size() <= below.size() ||
        kvx::ToNativePath(registered.substr(registered.size() - below.size())) != kvx::ToNativePath(below))
      return CString();
    std::string folder = registered.substr(0, registered.size() - below.size());
    // A folder in the configuration root is shown as the root spells it:
    // OK registers the same text again (win/path.h).
    const std::string root = kvx::ConfigurationRoot();
    const std::string marker = "%KALVEX_ROOT%";
    if (!root.empty() && folder.compare(0, marker.size(), marker) == 0) {
      if (folder.size() == marker.size())
        folder = root;
      else if (folder[marker.size()] == '\\' || folder[marker.size()] == '/')
        folder = root + "/" + folder.substr(marker.size() + 1);
    }
    // A relative name would be taken from wherever the setup runs.
    if (kvx::ToNativePath(folder).rfind('/', 0) != 0) return CString();
    return CString(folder);
  }
  return CString();
}

CString RegisteredProfile(const CString& host) {
  FxSettings settings;
  // A root an installation never set up starts from the new profile.
  if (settings.GetString(FxSettings::kParamsKey, "Profile", "", false).IsEmpty()) return CString();
  return FindProfile(host, settings.GetString(ProfilesKey(host), "", "", false));
}

void KeepRegisteredBases(HWND owner, TSetupOptions& options) {
  for (const bool user : {false, true}) {
    const std::vector<CString> replaced = ReplacedBases(options, user);
    if (replaced.empty()) continue;
    CString text = user ? "База объектов пользователя уже зарегистрирована:" : "Основные базы данных уже зарегистрированы:";
    for (const CString& base : replaced) text += CString("\n< ") + kvx::ToNativePath(base.str()).c_str() + " >";
    const CString folder = user ? options.GetUserDatabaseFolder() : options.GetMainDatabaseFolder();
    text += CString(user ? "\nЗарегистрировать вместо неё базу в папке " : "\nЗарегистрировать вместо них базы в папке ") +
            "< " + kvx::ToNativePath(folder.str()).c_str() + " >? Каталог будет работать с " +
            (user ? "базой этой папки: объекты зарегистрированной базы" : "базами этой папки: объекты зарегистрированных баз") +
            " в нём видны не будут.\n ДА - Зарегистрировать " + (user ? "базу" : "базы") + " в новой папке, \n НЕТ - Оставить " +
            (user ? "зарегистрированную базу" : "зарегистрированные базы");
    // What the user stored stays reachable unless Yes is answered.
    const bool keep =
        MessageBox(owner, text, "Запрос замены базы данных", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES;
    if (user)
      options.KeepUserDatabase(keep);
    else
      options.KeepMainDatabases(keep);
  }
}

}  // namespace harlen
