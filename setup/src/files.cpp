// The files the installation puts in place for the user: the three catalog
// databases (copied once, never over a file that is there), the drawing
// template in the host's template folder, and the two plug-in modules on the
// host's autoload list.
#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/textfile.h"
#include "win/windows.h"

namespace harlen {

namespace {

bool MadeOrThere(const CString& folder) {
  return CreateDirectory(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void LogFileError(FxLogger& log, const CString& path, DWORD code) {
  CString line;
  line.Format("Файл %s : ОШИБКА %d ", path.GetString(), static_cast<int>(code));
  log.Write(line);
}

// Whether the file is there and holds no byte.
bool IsEmptyFile(const CString& path) {
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  CloseHandle(file);
  return low == 0 && high == 0;
}

// Registers the database's path under the module key and logs the line of
// the given format (with the path), or the error.
bool RegisterDatabase(const CString& target, const char* value, const char* okFormat, FxLogger& log) {
  DWORD written = FxRegistry().SetString(FxSettings::kModuleKey, value, target, false);
  if (written != ERROR_SUCCESS) {
    LogFileError(log, target, written);
    return false;
  }
  CString line;
  line.Format(okFormat, target.GetString());
  log.Write(line);
  return true;
}

// Copies one database unless its target is there; registers the target's
// path under the module key either way. A copy that fails leaves no file
// behind, so the next installation copies again instead of registering an
// empty file.
bool InstallDatabaseFile(const CString& source, const CString& target, const char* value, FxLogger& log) {
  HANDLE reserved = CreateFile(target, GENERIC_ALL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (reserved == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      LogFileError(log, target, code);
      return false;
    }
    // What the user stored stays. An empty file holds no database: it is the
    // reservation of an installation killed while it copied, copied over now.
    if (!IsEmptyFile(target)) return RegisterDatabase(target, value, " Регистрация файла %s : ОК ", log);
  }
  if ((reserved != INVALID_HANDLE_VALUE && !CloseHandle(reserved)) || !CopyFile(source, target, FALSE)) {
    DWORD code = GetLastError();
    DeleteFile(target);
    LogFileError(log, target, code);
    return false;
  }
  return RegisterDatabase(target, value, "Файл %s : создание - OK ", log);
}


}  // namespace

bool InstallDatabases(const TSetupOptions& options, FxLogger& log) {
  bool complete = true;
  bool ran = kvx::GuardedCall([&] {
    const CString product = ProductFolder();
    const CString main = options.GetMainDatabaseFolder(), user = options.GetUserDatabaseFolder();
    if (product.IsEmpty() || main.IsEmpty() || user.IsEmpty()) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      complete = false;
      return;
    }
    CreateDirectory(main, nullptr);
    bool userThere = MadeOrThere(user);
    DWORD userCode = GetLastError();
    const CString data = main + "\\Data";
    bool dataThere = userThere && MadeOrThere(data);
    DWORD dataCode = GetLastError();
    if (TouchUserKey(FxSettings::kModuleKey) != ERROR_SUCCESS) {
      complete = false;
      return;
    }
    if (userThere && dataThere) {
      complete &= InstallDatabaseFile(product + "DataRO\\gbases.db", data + "\\gbases.db", "GBASES", log);
      complete &= InstallDatabaseFile(product + "DataRO\\arm.db", data + "\\arm.db", "ARM", log);
    } else {
      LogFileError(log, userThere ? data : user, userThere ? dataCode : userCode);
      complete = false;
    }
    const CString userData = user + "\\UserData";
    if (!MadeOrThere(userData)) {
      LogFileError(log, userData, GetLastError());
      complete = false;
      return;
    }
    complete &= InstallDatabaseFile(product + "DataRO\\user.db", userData + "\\user.db", "USDB", log);
  });
  return ran && complete;
}

bool CopyTemplate(FxLogger& log, const CString& hostFolder) {
  return kvx::GuardedValue(false, [&] {
    const CString source = ProductFolder() + "DrawSpace\\Template\\kvxspds.dwt";
    const CString target = hostFolder + "Template\\" + kTemplateName;
    CString line;
    // Without the host's folder the target would be a path relative to wherever the setup runs.
    if (hostFolder.IsEmpty()) {
      line.Format("! Копирование файла шаблона в < %s > : ОШИБКА %d", target.GetString(), static_cast<int>(ERROR_PATH_NOT_FOUND));
      log.Write(line);
      return false;
    }
    if (CopyFile(source, target, TRUE)) {
      log.Write("Копирование файла шаблона: OK");
      return true;
    }
    DWORD code = GetLastError();
    line.Format("! Копирование файла шаблона в < %s > : ОШИБКА %d", target.GetString(), static_cast<int>(code));
    log.Write(line);
    // A template already there is the one the profile names: it stays as it is.
    return code == ERROR_FILE_EXISTS;
  });
}

bool RegisterAutoLoad(const CString& host, FxLogger& log) {
  const CString path = AutoLoadListPath(host);
  if (path.IsEmpty()) return false;
  const CString product = ProductFolder();
  CString line;
  if (product.IsEmpty()) {
    line.Format("Добавление библиотек в автозагрузку : ОШИБКА %d", static_cast<int>(ERROR_FILE_NOT_FOUND));
    log.Write(line);
    return false;
  }
  // Whole lines, however long: a line cut short and written back would be lost.
  std::string text;
  bool exists = false;
  {
    kvx::TextFile list;
    exists = list.Open(path.str(), kvx::TextFile::kRead);
    if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) {
      line.Format(">>> Ошибка открытия файла автозагрузки < %s > : ОШИБКА %d", path.GetString(),
                  static_cast<int>(GetLastError()));
      log.Write(line);
      return false;
    }
    std::string read;
    while (exists && list.ReadLine(read, 0)) {
      text += read;
      if (!text.empty()) text += '\n';
    }
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();

  return kvx::GuardedValue(false, [&] {
    for (const char* module : {"Belvik.dll", "Quorin.dll"}) {
      const std::string wanted = AutoLoadLine(product, module).str();
      bool present = false;
      // Only a whole line counts: ".../libbelvik.so.old" is another file.
      for (const std::string& existing : SplitLines(text)) present = present || existing == wanted;
      if (!present) text += (text.empty() ? "" : "\n") + wanted;
      WriteInstallLogLine(wanted);
    }
    // Replaced as a whole: a crash mid-write leaves the old list, not a short one.
    if (!kvx::TextFile::Replace(path.str(), text)) {
      line.Format(">>> Ошибка записи файла автозагрузки < %s > : ОШИБКА %d", path.GetString(),
                  static_cast<int>(GetLastError()));
      log.Write(line);
      return false;
    }
    if (!exists) {
      line.Format("Создание файла автозагрузки < %s > : OK", path.GetString());
      log.Write(line);
    }
    log.Write("Добавление библиотек в автозагрузку : OK");
    return true;
  });
}

}  // namespace harlen
