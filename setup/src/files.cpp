// The files the installation puts in place for the user: the three catalog
// databases (copied once, never over a file that is there, and brought up to
// the product's schema), the drawing template in the host's template folder,
// and the two plug-in modules on the host's autoload list.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/path.h"
#include "win/runas/placed.h"
#include "win/windows.h"

namespace harlen {

namespace {

// Registers the database's path under the module key and logs the line of
// the given format (with the path), or the error. A removal cut off before it
// deleted the file leaves it to this installation.
DWORD RegisterDatabase(const CString& target, const char* value, const char* okFormat, FxLogger& log) {
  // A base in the configuration root is named from the root, so that a copy
  // of the root works on its own bases.
  DWORD written =
      FxRegistry().SetString(FxSettings::kModuleKey, value, CString(kvx::PathInRoot(target.str())), false);
  if (written == ERROR_SUCCESS) written = ForgetRemovalOf(target);
  if (written != ERROR_SUCCESS) {
    LogFileError(log, target, written);
    return written;
  }
  CString line;
  line.Format(okFormat, target.GetString());
  log.Write(line);
  return ERROR_SUCCESS;
}

// Copies one database unless its target is there; registers the target's
// path under the module key either way, once the target proved a database
// of the product's kind that the user can write, brought up to the
// product's schema. A copy that fails leaves no file behind, so the next
// installation copies again instead of registering an empty file. The target
// is reached from the root down: a link on the way or in its place is
// refused and named. Why the user cannot write a base goes into *refused,
// and what to do into *advice once, as well as into the log.
DWORD InstallDatabaseFile(const CString& source, int folder, const char* name, const CString& target,
                          const char* value, bool usersBase, FxLogger& log, std::vector<CString>& refused,
                          std::vector<CString>& advice) {
  // Reached through the folder the run made or opened once, never by its path again.
  const kvx::PlacedFile placed(folder, name);
  DWORD code = placed.Opened() ? ERROR_SUCCESS : placed.Error();
  struct stat info {};
  bool there = code == ERROR_SUCCESS && placed.Stat(info);
  if (there && S_ISLNK(info.st_mode)) code = ERROR_ACCESS_DENIED;
  // What the user stored stays. An empty file holds no database: it is what
  // an installation killed while it copied left, and only that very file
  // goes before the copy.
  if (code == ERROR_SUCCESS && there && S_ISREG(info.st_mode) && info.st_size == 0) {
    code = placed.Delete(&info);
    there = false;
  }
  // The copy is put in place only where nothing is: whatever another user
  // put at the name meanwhile (in a folder they may write) is never
  // replaced. A main base gets its mode before its name is put in place.
  const bool copying = code == ERROR_SUCCESS && !there;
  struct stat copied {};
  if (copying) {
    code = placed.CopyFrom(source.str(), true, usersBase ? -1 : CopiedBaseMode(folder));
    struct stat product;
    // The copy as it stands at its name: a file exchanged in for it is not
    // deleted below.
    if (code == ERROR_SUCCESS &&
        !(placed.Stat(copied) && stat(kvx::ToNativePath(source.str()).c_str(), &product) == 0 &&
          S_ISREG(copied.st_mode) && copied.st_uid == geteuid() && copied.st_size == product.st_size))
      copied.st_ino = 0;
  }
  if (code == ERROR_SUCCESS) {
    // Told first: whatever it holds, root opens no base another user may
    // change, and every store of its user's would fail.
    CString todo;
    CString unwritable = RootsRefusal(placed, target, &todo);
    if (unwritable.IsEmpty()) unwritable = UnwritableBase(placed, target, usersBase, &todo);
    if (!unwritable.IsEmpty()) {
      log.Write(unwritable + " " + todo);
      refused.push_back(unwritable);
      if (std::find(advice.begin(), advice.end(), todo) == advice.end()) advice.push_back(todo);
      code = ERROR_ACCESS_DENIED;
    }
  }
  // Whatever else stands there stays too, unregistered.
  std::string refusal;
  if (code == ERROR_SUCCESS) code = CheckDatabase(source, CString(placed.ThroughFolder()), &refusal);
  if (!refusal.empty()) {
    // The guard names the files as SQLite reached them: through the folder's descriptor.
    const std::string through = placed.ThroughFolder(), path = kvx::ToNativePath(target.str());
    for (size_t at = refusal.find(through); at != std::string::npos; at = refusal.find(through, at + path.size()))
      refusal.replace(at, through.size(), path);
    log.Write(CString("Файл " + path + " не открыт: " + refusal + "."));
  }
  if (code != ERROR_SUCCESS) {
    if (copying && copied.st_ino != 0) placed.Delete(&copied);
    LogFileError(log, target, code);
    return code;
  }
  // A base of an older schema gets what the product's copy adds; the copy just
  // made is the product's own.
  if (there && placed.Stat(info)) {
    code = UpdateDatabase(source, placed.ThroughFolder(), info, target, log);
    if (code != ERROR_SUCCESS) return code;
  }
  return RegisterDatabase(target, value, there ? " Регистрация файла %s : ОК " : "Файл %s : создание - OK ", log);
}

// The list's own line end: that of its first line, CR LF for a list without one.
std::string LineEnd(const std::string& list) {
  const size_t end = list.find('\n');
  return end != std::string::npos && end > 0 && list[end - 1] == '\r' ? "\r\n"
         : end != std::string::npos                                  ? "\n"
                                                                      : "\r\n";
}

}  // namespace

DWORD InstallDatabases(const TSetupOptions& options, FxLogger& log, std::vector<CString>* told) {
  FirstFailure failure;
  std::vector<CString> refused, advice;
  bool ran = kvx::GuardedCall([&] {
    const CString product = ProductFolder();
    const CString main = options.GetMainDatabaseFolder(), user = options.GetUserDatabaseFolder();
    // Bases the user kept registered elsewhere stay as they are (registered.cpp).
    const bool installMain = !options.KeepsMainDatabases(), installUser = !options.KeepsUserDatabase();
    for (const char* value : {"GBASES", "ARM", "USDB"}) {
      const CString registered = FxSettings().GetString(FxSettings::kModuleKey, value, "", false);
      const bool installed = std::string(value) == "USDB" ? installUser : installMain;
      // A registered base whose file is gone is named, whatever the user
      // answered; kept so, the catalog cannot open it, and the step fails.
      if (RegisteredBaseMissing(registered)) {
        const std::string shown = kvx::ToNativePath(registered.str());
        CString line;
        line.Format(installed ? " ! Зарегистрированная база %s < %s > не найдена: вместо неё регистрируется база "
                                "папки, выбранной в настройке"
                              : " ! Зарегистрированная база %s < %s > не найдена и оставлена зарегистрированной: "
                                "каталог не сможет её открыть",
                    value, shown.c_str());
        log.Write(line);
        if (!installed) {
          refused.push_back(CString("Зарегистрированной базы < ") + shown.c_str() +
                            " > нет на месте. Верните её файл или запустите настройку ещё раз, укажите папку, "
                            "куда перенесены базы, и ответьте ДА на запрос замены.");
          failure.Add(ERROR_FILE_NOT_FOUND);
        }
        continue;
      }
      if (installed) continue;
      CString line;
      line.Format(" Оставлена зарегистрированная база %s : %s ", value, registered.GetString());
      log.Write(line);
    }
    if (product.IsEmpty() || (installMain && main.IsEmpty()) || (installUser && user.IsEmpty())) {
      failure.Add(ERROR_PATH_NOT_FOUND);
      return;
    }
    const LONG keyCode = TouchUserKey(FxSettings::kModuleKey);
    if (keyCode != ERROR_SUCCESS) {
      failure.Add(static_cast<DWORD>(keyCode));
      return;
    }
    // Each folder that cannot be made is named once with its own code (the
    // main and the user folder are often one); it fails only what goes into it.
    std::vector<CString> failedFolders;
    // With `opened`, the folder's descriptor, made or found (the caller closes it).
    auto makeFolder = [&](const CString& folder, bool shared, int* opened = nullptr) -> DWORD {
      // Reached from the root down, each folder on the way no link.
      const kvx::PlacedFile placed(folder.str());
      DWORD code = placed.MakeFolder(opened);
      if (code == ERROR_SUCCESS && shared) ShareMadeFolder(*opened, placed);
      if (code == ERROR_ALREADY_EXISTS && opened != nullptr) {
        *opened = placed.OpenFolder();
        code = *opened >= 0 ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
      }
      if (code == ERROR_SUCCESS || code == ERROR_ALREADY_EXISTS) return ERROR_SUCCESS;
      if (std::find(failedFolders.begin(), failedFolders.end(), folder) == failedFolders.end()) {
        LogFileError(log, folder, code);
        failedFolders.push_back(folder);
      }
      return code;
    };
    // Root's folder for bases is named before anything is made or copied
    // there, and looked at again once made (in a sticky folder every user
    // may write, another may have made it first).
    auto rootsFolder = [&](const CString& folder, const char* below) -> DWORD {
      CString todo;
      const CString refusal = RootsFolderRefusal(folder, below, &todo);
      if (refusal.IsEmpty()) return ERROR_SUCCESS;
      // Told once where both folders are one.
      if (std::find(refused.begin(), refused.end(), refusal) != refused.end()) return ERROR_ACCESS_DENIED;
      log.Write(refusal + " " + todo);
      refused.push_back(refusal);
      if (std::find(advice.begin(), advice.end(), todo) == advice.end()) advice.push_back(todo);
      LogFileError(log, folder, ERROR_ACCESS_DENIED);
      return ERROR_ACCESS_DENIED;
    };
    // The main databases and the user's base stand on their own: a user
    // folder that cannot be made leaves the catalog itself working.
    const CString data = main + "\\Data";
    int dataFolder = -1, userFolder = -1;
    DWORD code = installMain ? rootsFolder(main, "Data/gbases.db") : ERROR_SUCCESS;
    if (installMain && code == ERROR_SUCCESS) code = makeFolder(main, false);
    if (installMain && code == ERROR_SUCCESS) code = rootsFolder(main, "Data/gbases.db");
    if (installMain && code == ERROR_SUCCESS) code = makeFolder(data, true, &dataFolder);
    if (installMain && code == ERROR_SUCCESS) {
      failure.Add(InstallDatabaseFile(product + "DataRO\\gbases.db", dataFolder, "gbases.db", data + "\\gbases.db",
                                      "GBASES", false, log, refused, advice));
      failure.Add(InstallDatabaseFile(product + "DataRO\\arm.db", dataFolder, "arm.db", data + "\\arm.db", "ARM",
                                      false, log, refused, advice));
    }
    if (dataFolder >= 0) close(dataFolder);
    failure.Add(code);
    const CString userData = user + "\\UserData";
    code = installUser ? rootsFolder(user, "UserData/user.db") : ERROR_SUCCESS;
    if (installUser && code == ERROR_SUCCESS) code = makeFolder(user, false);
    if (installUser && code == ERROR_SUCCESS) code = rootsFolder(user, "UserData/user.db");
    if (installUser && code == ERROR_SUCCESS) code = makeFolder(userData, false, &userFolder);
    if (installUser && code == ERROR_SUCCESS)
      code = InstallDatabaseFile(product + "DataRO\\user.db", userFolder, "user.db", userData + "\\user.db", "USDB",
                                 true, log, refused, advice);
    if (userFolder >= 0) close(userFolder);
    failure.Add(code);
  });
  if (!ran) failure.Add(ERROR_GEN_FAILURE);
  if (told != nullptr) {
    told->insert(told->end(), refused.begin(), refused.end());
    told->insert(told->end(), advice.begin(), advice.end());
  }
  return failure.Code();
}

DWORD CopyTemplate(FxLogger& log, const CString& hostFolder) {
  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
    const CString source = ProductFolder() + "DrawSpace\\Template\\kvxspds.dwt";
    const CString target = hostFolder + "Template\\" + kTemplateName;
    CString line;
    // Without the host's folder the target would be a path relative to wherever the setup runs.
    const DWORD code = hostFolder.IsEmpty() ? ERROR_PATH_NOT_FOUND
                                            : kvx::PlacedFile(target.str()).CopyFrom(source.str(), true);
    if (code == ERROR_SUCCESS) {
      log.Write("Копирование файла шаблона: OK");
      return ERROR_SUCCESS;
    }
    // A template already there is the one the profile names: it stays as
    // it is (the user may have changed it), which is no failure.
    if (code == ERROR_FILE_EXISTS) {
      line.Format("Копирование файла шаблона: OK (файл < %s > уже есть, оставлен как есть)", target.GetString());
      log.Write(line);
      return ERROR_SUCCESS;
    }
    line.Format("! Копирование файла шаблона в < %s > : ОШИБКА %d", target.GetString(), static_cast<int>(code));
    log.Write(line);
    return code;
  });
}

namespace {

// The module of the product a line of the record names for an earlier
// product folder ("Belvik.dll", "Quorin.dll"); null for any other line.
const char* EarlierModuleLine(const std::string& line, const std::vector<std::string>& earlier) {
  for (const std::string& folder : earlier)
    for (const char* module : {"Belvik.dll", "Quorin.dll"})
      if (line == AutoLoadLine(CString(folder), module).str()) return module;
  return nullptr;
}

// The modules the list names as the host reads it (a line without its
// blanks, a relative one from the list's folder) that are files of the
// product's two modules (by their names) but not this product's own: each
// with whether its file is missing.
struct ForeignModule {
  std::string line;
  bool missing;
};
std::vector<ForeignModule> ForeignModules(const std::string& list, const std::string& listPath, const CString& product) {
  std::vector<ForeignModule> found;
  const std::string folder = listPath.substr(0, listPath.rfind('/') + 1);
  bool first = true;
  for (const std::string& each : SplitLinesWithEnds(list)) {
    std::string line = LineText(each);
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    first = false;
    const size_t begin = line.find_first_not_of(" \t\r"), end = line.find_last_not_of(" \t\r");
    if (begin == std::string::npos) continue;
    line = line.substr(begin, end - begin + 1);
    for (const char* module : {"Belvik.dll", "Quorin.dll"}) {
      const std::string name = ModuleFileName(module).str();
      const std::string file = name.substr(name.rfind('/') + 1);
      if (line != file && (line.size() <= file.size() || line.compare(line.size() - file.size() - 1, std::string::npos,
                                                                      "/" + file) != 0))
        continue;
      const std::string path = line[0] == '/' ? line : folder + line;
      if (SameFile(CString(path), product + ModuleFileName(module))) continue;
      struct stat info;
      found.push_back({line, stat(path.c_str(), &info) != 0});
    }
  }
  return found;
}

}  // namespace

DWORD RegisterAutoLoad(const CString& host, FxLogger& log, std::vector<CString>* told) {
  const CString path = AutoLoadListPath(host);
  if (path.IsEmpty()) return ERROR_PATH_NOT_FOUND;
  const CString product = ProductFolder();
  CString line;
  if (product.IsEmpty()) {
    line.Format("Добавление библиотек в автозагрузку : ОШИБКА %d", static_cast<int>(ERROR_FILE_NOT_FOUND));
    log.Write(line);
    return ERROR_FILE_NOT_FOUND;
  }
  // The list as the user has it, byte for byte: their lines keep their line
  // ends, however long the lines are; the modules' lines are added behind.
  // Reached from the root down: a link on the way or in its place is refused.
  const kvx::PlacedFile list(path.str());
  std::string text;
  DWORD code = ERROR_SUCCESS;
  const bool exists = list.Read(text, &code);
  if (!exists && code != ERROR_FILE_NOT_FOUND) {
    line.Format(">>> Ошибка открытия файла автозагрузки < %s > : ОШИБКА %d", path.GetString(), static_cast<int>(code));
    log.Write(line);
    return code;
  }

  DWORD unread = ERROR_SUCCESS;
  const std::vector<std::string> record = ReadInstallRecord(&unread);

  return kvx::GuardedValue<DWORD>(ERROR_GEN_FAILURE, [&]() -> DWORD {
    // A record that cannot be written fails the step; the list is still
    // written, so that the product loads (the removal knows its lines).
    FirstFailure recorded;
    if (unread != ERROR_SUCCESS) {
      LogFileError(log, InstallLogPath(), unread);
      recorded.Add(unread);
    }
    const std::string eol = LineEnd(text);
    bool changed = false;
    // The lines an earlier installation put there for another product
    // folder (the product moved, or installed from another folder since):
    // each gives its place to this product's line of its module, or goes
    // where that line stands already, with the line end it brought (for a
    // last line the one before it). The host would load the modules of
    // both, or fail on the missing ones.
    const std::vector<std::string> earlier = EarlierProductFolders(record, product);
    if (!earlier.empty()) {
      std::string kept;
      for (const std::string& each : SplitLinesWithEnds(text)) {
        const std::string old = LineText(each);
        const char* module = EarlierModuleLine(old, earlier);
        if (module == nullptr) {
          kept += each;
          continue;
        }
        const std::string wanted = AutoLoadLine(product, module).str();
        changed = true;
        if (!HoldsLine(kept, wanted) && !HoldsLine(text, wanted)) {
          kept += wanted + each.substr(old.size());
          line.Format(" Строка автозагрузки прежней папки продукта < %s > заменена строкой < %s >", old.c_str(),
                      wanted.c_str());
        } else {
          if (each.back() != '\n') kept.erase(kept.size() - LineEndLength(kept));
          line.Format(" Строка автозагрузки прежней папки продукта < %s > удалена: строка < %s > уже в списке",
                      old.c_str(), wanted.c_str());
        }
        log.Write(line);
      }
      text = kept;
    }
    for (const char* module : {"Belvik.dll", "Quorin.dll"}) {
      const std::string wanted = AutoLoadLine(product, module).str();
      // Only a whole line counts: ".../libbelvik.so.old" is another file.
      if (!HoldsLine(text, wanted)) {
        // A list whose last line has its line end gets ours with one too;
        // the removal takes each line with the line end it brought.
        if (!text.empty() && text.back() == '\n')
          text += wanted + eol;
        else
          text += (text.empty() ? "" : eol) + wanted;
        changed = true;
      }
      recorded.Add(WriteInstallLogLine(log, wanted));
    }
    // The record names the list the setup makes, so that the removal takes
    // away the file too once nothing of the user's is in it; named before
    // the list is there, so that no list the setup made is left unnamed.
    if (!exists) recorded.Add(WriteInstallLogLine(log, CString(kvx::PathInRoot(path.str()))));
    // Replaced as a whole: a crash mid-write leaves the old list, not a short one.
    const DWORD failed = changed || !exists ? list.Replace(text) : ERROR_SUCCESS;
    if (failed != ERROR_SUCCESS) {
      line.Format(">>> Ошибка записи файла автозагрузки < %s > : ОШИБКА %d", path.GetString(), static_cast<int>(failed));
      log.Write(line);
      return failed;
    }
    if (!exists) {
      line.Format("Создание файла автозагрузки < %s > : OK", path.GetString());
      log.Write(line);
    }
    log.Write("Добавление библиотек в автозагрузку : OK");
    // A line of the user's (none an installation recorded) that names the
    // product's modules elsewhere stays theirs, but the host would fail on
    // it or load two products: the step fails, naming it.
    FirstFailure foreign;
    for (const ForeignModule& module : ForeignModules(text, kvx::ToNativePath(path.str()), product)) {
      const CString shown(module.line);
      line.Format(">>> Список автозагрузки называет модуль < %s >, %s: строки нет в записи об установке (install.log), "
                  "она оставлена",
                  module.line.c_str(), module.missing ? "которого нет" : "другой папки продукта");
      log.Write(line);
      if (told != nullptr)
        told->push_back("Список автозагрузки < " + CString(kvx::ToNativePath(path.str())) + " > называет модуль < " +
                        shown + " >" + (module.missing ? ", которого нет" : " другой папки продукта") +
                        ". Эту строку не записывала программа настройки, она оставлена: удалите её из списка, иначе " +
                        host + (module.missing ? " не сможет её загрузить при каждом запуске."
                                               : " загрузит модули двух продуктов и не запустится."));
      foreign.Add(module.missing ? ERROR_FILE_NOT_FOUND : ERROR_ALREADY_EXISTS);
    }
    return recorded.Failed() ? recorded.Code() : foreign.Code();
  });
}

}  // namespace harlen
