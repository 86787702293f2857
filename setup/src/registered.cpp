// What an earlier installation registered, read back for the one running
// now: the database folders and the profile the dialog starts from, and the
// bases that the folders chosen now would register in place of the ones the
// user works with, which the installation asks about first.
#include <sys/stat.h>

#include <cerrno>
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

// A registered base the folder chosen now would not register as it is: one
// that names another file, or one whose file is gone (the installation would
// make a fresh, empty base in its place).
struct Replaced {
  CString registered;  // as the registry names it
  bool missing;
  bool elsewhere;  // the folder chosen would register another file
};

// The registered bases that the main folder (or the user folder) of the
// options would register other files in place of.
std::vector<Replaced> ReplacedBases(const TSetupOptions& options, bool user) {
  std::vector<Replaced> replaced;
  FxSettings settings;
  for (const Base& base : kBases) {
    if (base.user != user) continue;
    const CString registered = settings.GetString(FxSettings::kModuleKey, base.value, "", false);
    if (registered.IsEmpty()) continue;
    const CString folder = user ? options.GetUserDatabaseFolder() : options.GetMainDatabaseFolder();
    const bool missing = RegisteredBaseMissing(registered);
    const bool elsewhere = !SameBase(registered, folder + base.below);
    if (missing || elsewhere) replaced.push_back({registered, missing, elsewhere});
  }
  return replaced;
}

}  // namespace

bool RegisteredBaseMissing(const CString& registered) {
  // A relative name leads wherever the setup runs: there is no file to look for.
  const std::string path = kvx::ToNativePath(registered.str());
  if (path.empty() || path[0] != '/') return false;
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) return false;
  // A folder the user may not enter hides the file, but does not lose it.
  return errno == ENOENT || errno == ENOTDIR;
}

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
    const std::vector<Replaced> replaced = ReplacedBases(options, user);
    if (replaced.empty()) continue;
    const CString folder = user ? options.GetUserDatabaseFolder() : options.GetMainDatabaseFolder();
    const CString shownFolder = CString("< ") + kvx::ToNativePath(folder.str()).c_str() + " >";
    bool elsewhere = false, missing = false;
    for (const Replaced& base : replaced) {
      elsewhere |= base.elsewhere;
      missing |= base.missing;
    }
    CString text = user ? "База объектов пользователя уже зарегистрирована:" : "Основные базы данных уже зарегистрированы:";
    for (const Replaced& base : replaced)
      text += CString("\n< ") + kvx::ToNativePath(base.registered.str()).c_str() + " >" +
              (base.missing ? " - файла нет (перенесён или удалён)" : "");
    if (elsewhere) {
      text += CString(user ? "\nЗарегистрировать вместо неё базу в папке " : "\nЗарегистрировать вместо них базы в папке ") +
              shownFolder + "? Каталог будет работать с " +
              (user ? "базой этой папки: объекты зарегистрированной базы" : "базами этой папки: объекты зарегистрированных баз") +
              " в нём видны не будут.";
    } else {
      // The folder chosen is the registered one, its files gone: Yes makes
      // fresh, empty bases there; whoever moved them names their new folder.
      text += CString(user ? "\nСоздать новую пустую базу в папке " : "\nСоздать новые пустые базы в папке ") + shownFolder +
              "? Объекты, сохранённые в " + (user ? "прежней базе" : "прежних базах") +
              ", в каталоге видны не будут. Если базы перенесены, укажите в настройке их новую папку.";
    }
    text += CString("\n ДА - ") + (elsewhere ? "Зарегистрировать " : "Создать ") + (user ? "базу" : "базы") +
            (elsewhere ? " в новой папке" : " заново") + ", \n НЕТ - Оставить " +
            (user ? "зарегистрированную базу" : "зарегистрированные базы");
    // A base kept without its file cannot be worked with: the run then fails, naming it.
    if (missing) text += " (настройка завершится с ошибкой: " + CString(user ? "её файла нет)" : "файлов нет)");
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
