// The removal: the profiles the setup made (after asking), the user's own
// values in the other profiles given back, the product's whole per-user
// registry configuration; once all of that is done, the databases, the
// module lines of the autoload list and the installation record. User
// drawings are never touched.
//
// What the removal still has to do once the configuration is gone (the
// files it deletes, the host whose autoload list it edits) is kept under the
// product's key, written in the same registry batch that takes the
// configuration away and deleted once the files are gone: a removal killed
// or failed in between is finished by the next one. Any local user can write
// that record in their hive, so it is followed only as far as it names the
// setup's own bases and hosts.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>

#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/path.h"
#include "win/runas/placed.h"
#include "win/windows.h"

namespace harlen {

namespace {

constexpr const char* kMakerKey = "Software\\DORVEK Software";
constexpr const char* kRemovalKey = "Software\\DORVEK Software\\KVX\\Removal";
// The most files the record may name, more than removals leave there: the
// three bases of an installation, and those of earlier installations
// elsewhere whose removals were cut off too.
constexpr DWORD kMostRecordedFiles = 30;

// What a removal leaves to the next one: "Host" and "File1", "File2", ...
struct Unfinished {
  std::vector<CString> files;
  CString host;
  std::vector<struct stat> checked;  // of each file, as ReadUnfinished found it
};

// A value of that record as it is stored.
struct RecordValue {
  CString name;
  DWORD type;
  std::string bytes;
  // A string as the setup writes it: REG_SZ, no zero byte in it.
  bool IsText() const { return type == REG_SZ && bytes.find('\0') == std::string::npos; }
  // "File<n>".
  bool IsFile() const {
    const std::string text = name.str();
    return text.size() > 4 && CString(text.substr(0, 4)).CompareNoCase("File") == 0 &&
           text.find_first_not_of("0123456789", 4) == std::string::npos;
  }
};

// The record's values; false when it holds more than a removal writes there
// (*count tells how many), and then none is read.
bool ReadRecordValues(std::vector<RecordValue>& values, DWORD* count) {
  *count = 0;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kRemovalKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  DWORD longestName = 0, largest = 0;
  bool read = RegQueryInfoKey(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, count, &longestName,
                              &largest, nullptr, nullptr) == ERROR_SUCCESS;
  read = read && *count <= kMostRecordedFiles + 1;
  std::vector<char> name(longestName + 1);
  std::vector<BYTE> data(largest + 1);
  for (DWORD index = 0; read && index < *count; ++index) {
    DWORD nameSize = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
    if (RegEnumValue(key, index, name.data(), &nameSize, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) break;
    values.push_back({CString(std::string(name.data(), nameSize)), type,
                      std::string(reinterpret_cast<const char*>(data.data()), size)});
  }
  RegCloseKey(key);
  return read;
}

// The bases the setup installs, each in its folder of the installation.
struct InstalledBase {
  const char* folder;
  const char* file;
};
constexpr InstalledBase kInstalledBases[] = {{"Data", "gbases.db"}, {"Data", "arm.db"}, {"UserData", "user.db"}};

// The base a path names as the setup names it, right in its "Data" or
// "UserData" folder and without ".." on the way; null for any other path. A path the user pointed elsewhere
// (the settings module's file page) may be any file of theirs.
const InstalledBase* InstalledPlace(const CString& path) {
  std::vector<std::string> names;
  if (!kvx::SplitPathNames(kvx::ToNativePath(path.str()), names) || names.size() < 2) return nullptr;
  for (const InstalledBase& base : kInstalledBases)
    if (names.back() == base.file && names[names.size() - 2] == base.folder) return &base;
  return nullptr;
}

enum class Entry { kBase, kGone, kOther };

// Whether a file on record is one of the bases the setup installs, where it
// installs it: in its place, reached from the root down through folders that
// are no links, the file no link, a file of the user whose hive holds the
// record (an administrator's removal on that user's root deletes nothing of
// another's), and a database of the product's tables. kGone: such a base
// that is no longer there; kOther: anything else, which the removal never
// deletes. A base gets the file's identity in *checked: only that file is
// deleted later.
Entry Classify(const CString& path, uid_t user, struct stat* checked) {
  const InstalledBase* base = InstalledPlace(path);
  if (base == nullptr) return Entry::kOther;
  const kvx::PlacedFile placed(path.str());
  if (placed.Outside()) return Entry::kOther;
  if (!placed.Opened()) return placed.Error() == ERROR_PATH_NOT_FOUND ? Entry::kGone : Entry::kOther;
  struct stat info;
  if (!placed.Stat(info)) return errno == ENOENT ? Entry::kGone : Entry::kOther;
  if (!S_ISREG(info.st_mode) || info.st_uid != user) return Entry::kOther;
  if (CheckDatabase(ProductFolder() + "DataRO\\" + base->file, CString(placed.ThroughFolder())) != ERROR_SUCCESS)
    return Entry::kOther;
  *checked = info;
  return Entry::kBase;
}

bool HoldsFile(const std::vector<CString>& files, const CString& file) {
  return std::any_of(files.begin(), files.end(), [&](const CString& each) { return SameFile(each, file); });
}

// What an earlier removal left to do. Only what the setup writes there is
// followed: a host it offers and bases it installs. Anything else (another
// file, a value of another type or name, a record longer than removals
// write) is named in *passedOver and goes with the record.
Unfinished ReadUnfinished(std::vector<CString>& passedOver) {
  Unfinished left;
  std::vector<RecordValue> values;
  DWORD count = 0;
  CString line;
  struct stat hive;
  const uid_t user = stat(kvx::GetHiveFilePath(HKEY_CURRENT_USER).c_str(), &hive) == 0 ? hive.st_uid : uid_t(-1);
  if (!ReadRecordValues(values, &count)) {
    line.Format("HKEY_CURRENT_USER\\%s: %u значений, больше, чем записывает программа настройки", kRemovalKey,
                static_cast<unsigned>(count));
    passedOver.push_back(line);
    return left;
  }
  for (const RecordValue& value : values) {
    const CString text(value.bytes);
    if (value.IsText() && value.name.CompareNoCase("Host") == 0 && IsTargetProgramName(text)) {
      left.host = text;
      continue;
    }
    if (value.IsText() && value.IsFile()) {
      struct stat checked;
      const Entry entry = Classify(text, user, &checked);
      if (entry == Entry::kGone) continue;
      if (entry == Entry::kBase) {
        if (!HoldsFile(left.files, text)) {
          left.files.push_back(text);
          left.checked.push_back(checked);
        }
        continue;
      }
    }
    if (value.IsText())
      line.Format("%s: %s", value.name.GetString(), text.GetString());
    else
      line.Format("%s: значение типа %u", value.name.GetString(), static_cast<unsigned>(value.type));
    passedOver.push_back(line);
  }
  return left;
}

// The product's key goes with everything below it, and what is left to do
// comes in its place; once nothing is, the maker's key goes too when nothing
// else of the maker (no key, no value) is in it.
DWORD ReplaceProductKey(const Unfinished& left) {
  FxRegistry registry;
  DWORD code = registry.DeleteKeyTree(kMakerKey, "KVX");
  if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND) return code;
  if (!left.files.empty() || !left.host.IsEmpty()) {
    FirstFailure failure;
    if (!left.host.IsEmpty()) failure.Add(registry.SetString(kRemovalKey, "Host", left.host, false));
    for (size_t i = 0; i < left.files.size(); ++i) {
      CString name;
      name.Format("File%u", static_cast<unsigned>(i + 1));
      failure.Add(registry.SetString(kRemovalKey, name, left.files[i], false));
    }
    return failure.Code();
  }
  if (registry.GetSubkeyCount(kMakerKey) == 0 && registry.GetValueCount(kMakerKey) == 0) {
    code = registry.DeleteKeyTree("Software", "DORVEK Software");
    if (code != ERROR_SUCCESS && code != ERROR_FILE_NOT_FOUND) return code;
  }
  return ERROR_SUCCESS;
}

bool HostKeyExists(const CString& host) {
  if (host.IsEmpty()) return false;
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, CString(kHostsKey) + "\\" + host, 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

// The host of the last installation: the last line of the record that names
// a host of this user (not a module line, the profile or the path of a list
// the setup made).
CString RecordedHost(const std::vector<std::string>& record) {
  for (auto it = record.rbegin(); it != record.rend(); ++it)
    if (IsTargetProgramName(CString(*it)) && HostKeyExists(CString(*it)))
      return CString(*it);
  return CString();
}

// "ОШИБКА <code>", and the system's words for the code beside it.
CString Failure(DWORD code) {
  CString text;
  text.Format("ОШИБКА %d", static_cast<int>(code));
  const std::string why = kvx::SystemErrorText(code);
  if (!why.empty()) text += CString(" (") + why.c_str() + ")";
  return text;
}

int AskAboutDatabase(CWnd* owner, const CString& text, UINT buttons) {
  return MessageBox(owner != nullptr ? owner->GetSafeHwnd() : nullptr, text, "Запрос удаления базы данных",
                    MB_ICONQUESTION | buttons);
}

// What the removal will do, settled with the user before anything changes.
struct Removal {
  std::vector<HostProfile> profiles;  // the profiles the setup made that go
  std::vector<CString> databases;     // the files that go
  std::vector<int> checked;           // of each: its identity in `earlier`, or -1 (no record named it)
  CString host;                       // "Application": the host when the record names none
  std::vector<CString> kept;          // the bases outside the root, never deleted, so never asked about
  std::vector<CString> passedOver;    // what the record of an earlier removal named that is not the setup's
  Unfinished earlier;                 // what that record named that is the setup's
};

Removal AskTheUser(CWnd* owner) {
  Removal removal;
  HWND window = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
  CString text;
  // Every question that deletes what the user made keeps it unless Yes is
  // answered: Enter, or a script without the answer, takes No. Only a
  // profile the setup made is offered for deletion (it holds the user's
  // settings since); the user's own profiles get their values back.
  for (const HostProfile& created : CreatedProfiles()) {
    text.Format("Удалить профиль пользователя %s ( %s )? \n ДА - Профиль будет удален, \n НЕТ - Будут удалены только "
                "настройки программы из профиля",
                created.profile.GetString(), created.host.GetString());
    if (MessageBox(window, text, "Запрос удаления профиля", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) == IDYES)
      removal.profiles.push_back(created);
  }
  FxSettings settings;
  removal.host = settings.GetString(FxSettings::kMakerKey, "Application", "", false);
  if (!IsTargetProgramName(removal.host)) removal.host = CString();
  const CString objects = settings.GetString(FxSettings::kModuleKey, "ARM", "", false);
  const CString symbols = settings.GetString(FxSettings::kModuleKey, "GBASES", "", false);
  const CString user = settings.GetString(FxSettings::kModuleKey, "USDB", "", false);
  // Only what the removal will delete is asked about: a base outside the
  // root stays whatever the answer and is named as kept, and a file that is
  // gone leaves nothing to delete.
  auto staying = [&removal](const CString& base) {
    if (kvx::PlacedFile(base.str()).Outside()) {
      removal.kept.push_back(base);
      return true;
    }
    return RegisteredBaseMissing(base);
  };
  if (!user.IsEmpty() && !staying(user)) {
    text.Format("Удалить базу объектов пользователя:< %s >? \n ДА - Удалить, \n НЕТ - Файл пользовательских объектов не будет удален",
                kvx::ToNativePath(user.str()).c_str());
    if (AskAboutDatabase(owner, text, MB_YESNO | MB_DEFBUTTON2) == IDYES) {
      removal.databases.push_back(user);
      removal.checked.push_back(-1);
    }
  }
  const struct {
    const CString& path;
    const char* file;
  } bases[] = {{objects, "arm.db"}, {symbols, "gbases.db"}};
  for (const auto& base : bases) {
    if (base.path.IsEmpty() || staying(base.path)) continue;
    const InstalledBase* place = InstalledPlace(base.path);
    if (place == nullptr || std::string(place->file) != base.file) {
      text.Format("Файл базы данных < %s > находится вне папок, в которые его установила программа настройки.\n"
                  "Удалить его? \n ДА - Удалить, \n НЕТ - Файл не будет удален",
                  kvx::ToNativePath(base.path.str()).c_str());
      if (AskAboutDatabase(owner, text, MB_YESNO | MB_DEFBUTTON2) != IDYES) continue;
    }
    removal.databases.push_back(base.path);
    removal.checked.push_back(-1);
  }
  // A removal cut off after its registry part left what it was still to
  // delete, answered for then; a file the configuration names again, in
  // whatever spelling (an installation since, the settings' file page), has
  // been asked about above and goes only on this removal's Yes.
  removal.earlier = ReadUnfinished(removal.passedOver);
  for (size_t i = 0; i < removal.earlier.files.size(); ++i) {
    const CString& file = removal.earlier.files[i];
    if (HoldsFile({user, objects, symbols}, file) || HoldsFile(removal.databases, file)) continue;
    removal.databases.push_back(file);
    removal.checked.push_back(static_cast<int>(i));
  }
  if (removal.host.IsEmpty()) removal.host = removal.earlier.host;
  return removal;
}

// Registry changes as one batch: what was done is saved once per hive at
// the end, up to a failure too, whose code (or the save's) is the answer.
DWORD InOneBatch(const std::function<DWORD()>& changes) {
  kvx::RegistryBatch batch;
  const DWORD code = kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, changes);
  const LONG saved = batch.Close();
  return code != ERROR_SUCCESS ? code : static_cast<DWORD>(saved);
}

// The registry part: the profiles that go, the product's menu out of every
// other, the user's values back, then the product's own key, with the files
// still to delete kept on record. Stops at the first failure, so that what
// was not done can be done by the next removal. *left gets the setup's
// values that are still in the profiles once the record was given back.
DWORD RemoveFromRegistry(const Removal& removal, std::vector<ProfileValue>* left) {
  return InOneBatch([&]() -> DWORD {
    FxRegistry registry;
    for (const HostProfile& profile : removal.profiles) {
      const DWORD code = registry.DeleteKeyTree(ProfilesKey(profile.host), profile.profile);
      if (code != ERROR_SUCCESS) return code;
    }
    // The menu is the product's wherever it stands, recorded or not.
    for (const HostProfile& profile : HostProfiles()) {
      const DWORD code = RemoveProductMenu(profile.host, profile.profile);
      if (code != ERROR_SUCCESS) return code;
    }
    const DWORD code = RestoreRecordedChanges();
    if (code != ERROR_SUCCESS) return code;
    *left = ProductValuesInProfiles();
    return ReplaceProductKey({removal.databases, removal.host, {}});
  });
}

}  // namespace

DWORD RemoveAutoLoad(const CString& installedHost, CString* failedFile) {
  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
    DWORD unread = ERROR_SUCCESS;
    const std::vector<std::string> record = ReadInstallRecord(&unread);
    CString host = RecordedHost(record);
    if (host.IsEmpty()) host = installedHost;
    FirstFailure failure;
    if (unread != ERROR_SUCCESS) {
      failure.Add(unread);
      if (failedFile != nullptr) *failedFile = InstallLogPath();
    }
    if (IsTargetProgramName(host)) {
      // Lines of this installation: those of the product folder and those the record holds.
      std::vector<std::string> ours;
      const CString product = ProductFolder();
      for (const char* module : {"Belvik.dll", "Quorin.dll"})
        if (!product.IsEmpty()) ours.push_back(AutoLoadLine(product, module).str());
      for (const std::string& line : record)
        if (!ModuleLineFolder(line).empty()) ours.push_back(line);

      const CString path = AutoLoadListPath(host);
      const bool made = std::find(record.begin(), record.end(), kvx::PathInRoot(path.str())) != record.end() ||
                        std::find(record.begin(), record.end(), path.str()) != record.end();
      // The list reached from the root down: a host folder or a list that is
      // a link names another's list, which stays as it is.
      const kvx::PlacedFile list(path.str());
      std::string text;
      DWORD read = ERROR_SUCCESS;
      if (list.Read(text, &read)) {
        // Each module line goes with the line end it brought: its own, or for
        // the last line the one before it. The user's lines stay byte for byte.
        std::string kept;
        bool removed = false;
        for (const std::string& line : SplitLinesWithEnds(text)) {
          if (std::find(ours.begin(), ours.end(), LineText(line)) == ours.end()) {
            kept += line;
            continue;
          }
          removed = true;
          if (line.back() != '\n') kept.erase(kept.size() - LineEndLength(kept));
        }
        // A list the setup made goes once nothing is left in it; the user's
        // own list stays, even an empty one.
        DWORD written = ERROR_SUCCESS;
        if (made && kept.empty()) {
          written = list.Delete();
          if (written == ERROR_FILE_NOT_FOUND) written = ERROR_SUCCESS;
        } else if (removed) {
          written = list.Replace(kept);
        }
        if (written != ERROR_SUCCESS) {
          failure.Add(written);
          if (failedFile != nullptr) *failedFile = path;
        }
      } else if (read != ERROR_FILE_NOT_FOUND && read != ERROR_PATH_NOT_FOUND) {
        failure.Add(read);
        if (failedFile != nullptr) *failedFile = path;
      }
    }
    // The record has been read back and goes, as the next installation starts
    // a new one; kept while the list still holds the lines it names.
    const CString recordPath = InstallLogPath();
    if (!recordPath.IsEmpty() && !failure.Failed()) {
      const DWORD deleted = kvx::PlacedFile(recordPath.str()).Delete();
      if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND && deleted != ERROR_PATH_NOT_FOUND) {
        failure.Add(deleted);
        if (failedFile != nullptr) *failedFile = recordPath;
      }
    }
    return failure.Code();
  });
}

DWORD ForgetRemovalOf(const CString& database) {
  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
    std::vector<RecordValue> values;
    DWORD count = 0;
    // A record longer than removals write is left to the removal, which names it.
    if (!ReadRecordValues(values, &count)) return ERROR_SUCCESS;
    FxRegistry registry;
    bool forgotten = false;
    for (const RecordValue& value : values) {
      if (!value.IsText() || !value.IsFile() || !SameFile(CString(value.bytes), database)) continue;
      const DWORD code = registry.DeleteValue(kRemovalKey, value.name);
      if (code != ERROR_SUCCESS) return code;
      forgotten = true;
    }
    if (!forgotten || registry.GetValueCount(kRemovalKey) != 0 || registry.GetSubkeyCount(kRemovalKey) != 0)
      return ERROR_SUCCESS;
    return registry.DeleteKeyTree("Software\\DORVEK Software\\KVX", "Removal");
  });
}

bool RunUninstall() {
  // Two removals, or a removal and an installation, at once would change
  // the same keys and files under each other: a second run leaves the work
  // to the first and says so. The kernel drops the lock of a run that is killed.
  const SetupLock lock(SetupLock::kRemoval, 0);
  if (lock.Refused()) {
    MessageBox(nullptr, lock.Refusal(SetupLock::kRemoval), "Удаление настроек", MB_ICONERROR | MB_OK);
    return false;
  }
  CDlgSetupProgress progress(nullptr);
  if (!progress.Create(130, nullptr)) return false;
  bool complete = false;
  kvx::GuardedCall([&] {
    progress.Bar().SetRange(0, 40);
    progress.Bar().SetPos(10);
    progress.SetWindowText("Удаление настроек");
    progress.ShowWindow(SW_SHOW);
    // A hive that cannot be read tells neither what was installed nor where
    // the product is: nothing is taken for missing, nothing is removed.
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      const std::string unread = kvx::GetHiveError(hive);
      if (unread.empty()) continue;
      CString text;
      text.Format("Настройки не удалены: реестр не удалось прочитать: %s.\n"
                  "Базы данных, список автозагрузки и журнал установки остались на месте.",
                  unread.c_str());
      MessageBox(progress.GetSafeHwnd(), text, "Удаление настроек", MB_ICONERROR | MB_OK);
      return;
    }
    const Removal removal = AskTheUser(&progress);
    progress.Bar().SetPos(20);
    HWND window = progress.GetSafeHwnd();
    CString text;
    // The registry first: files are deleted only once nothing names them.
    std::vector<ProfileValue> values;
    const unsigned registryFailures = kvx::GetRegistryFailureCount();
    const DWORD code = RemoveFromRegistry(removal, &values);
    if (code != ERROR_SUCCESS) {
      const CString why = kvx::GetRegistryFailureCount() != registryFailures ? " " + CString(kvx::GetRegistryFailure()) + "." : CString();
      text.Format("Настройки не удалены: реестр не удалось изменить (%s).%s\n"
                  "Базы данных, список автозагрузки и журнал установки остались на месте.",
                  Failure(code).GetString(), why.GetString());
      MessageBox(window, text, "Удаление настроек", MB_ICONERROR | MB_OK);
      return;
    }
    progress.Bar().SetPos(30);
    CString failed;
    // What could not be done stays on record for the next removal.
    Unfinished left;
    std::vector<CString> outside = removal.kept;
    for (size_t i = 0; i < removal.databases.size(); ++i) {
      const CString& database = removal.databases[i];
      // Reached from the root down, and only the file that was checked.
      const kvx::PlacedFile placed(database.str());
      if (placed.Outside()) {
        outside.push_back(database);
        continue;
      }
      const DWORD deleted =
          placed.Delete(removal.checked[i] < 0 ? nullptr : &removal.earlier.checked[removal.checked[i]]);
      if (deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND || deleted == ERROR_PATH_NOT_FOUND) continue;
      failed += "\n" + CString(kvx::ToNativePath(database.str())) + " : " + Failure(deleted);
      left.files.push_back(database);
    }
    CString file;
    const DWORD listed = RemoveAutoLoad(removal.host, &file);
    if (listed != ERROR_SUCCESS) {
      failed += "\n" + CString(kvx::ToNativePath(file.str())) + " : " + Failure(listed);
      left.host = removal.host;
    }
    const DWORD closed = InOneBatch([&] { return ReplaceProductKey(left); });
    if (closed != ERROR_SUCCESS)
      failed += CString("\nHKEY_CURRENT_USER\\") + kRemovalKey + " : " + Failure(closed);
    progress.Bar().SetPos(40);
    // One box says what was not done, a part each.
    std::vector<CString> parts;
    if (!failed.IsEmpty()) parts.push_back("не удалось удалить файлы:" + failed);
    // Bases the user chose outside the root (a folder beside it, one users
    // share) are theirs and other roots' as well: kept, and named, which is
    // no failure of the removal.
    CString kept;
    if (!outside.empty()) {
      kept = "базы данных вне корневой папки, для которой запущено удаление, оставлены на месте:";
      for (const CString& file : outside) kept += "\n" + CString(kvx::ToNativePath(file.str()));
    }
    if (!values.empty()) {
      // Nothing tells what they held before: the user gives them back.
      CString part = "не удалось вернуть прежние значения профилей, они остались такими, как их записала программа "
                     "настройки:";
      for (const ProfileValue& value : values)
        part.AppendFormat("\nПрофиль %s ( %s ): %s", value.profile.profile.GetString(), value.profile.host.GetString(),
                          value.name.GetString());
      parts.push_back(part);
    }
    if (!removal.passedOver.empty()) {
      CString part = "запись незавершённого удаления называла не то, что установила программа настройки; это не "
                     "тронуто и вычеркнуто из записи:";
      for (const CString& entry : removal.passedOver) part += "\n" + entry;
      parts.push_back(part);
    }
    if (parts.empty()) {
      complete = true;
      if (!kept.IsEmpty())
        MessageBox(window, "Настройки удалены; " + kept, "Удаление настроек", MB_ICONINFORMATION | MB_OK);
      return;
    }
    text = "Настройки удалены, но";
    for (size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? " " : "\nи ") + parts[i];
    if (!kept.IsEmpty()) text += "\n(" + kept + ")";
    MessageBox(window, text, "Удаление настроек", MB_ICONWARNING | MB_OK);
  });
  progress.DestroyWindow();
  return complete;
}

}  // namespace harlen
