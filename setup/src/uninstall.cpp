// The uninstallation: the product's host profile (or only its settings in
// the profile), the databases, the module lines of the autoload list and the
// installation record, then the product's whole per-user registry
// configuration. User drawings are never touched.
#include "harlen.h"
#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "win/textfile.h"
#include "win/windows.h"

namespace harlen {

namespace {

bool HostKeyExists(const CString& host) {
  if (host.IsEmpty()) return false;
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, CString(kHostsKey) + "\\" + host, 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

bool IsModuleLine(const std::string& line) {
  for (const char* module : {"Belvik.dll", "Quorin.dll"}) {
    const std::string file = "/" + ModuleFileName(module).str();
    if (line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0) return true;
  }
  return false;
}

// The installation record's lines; every installation appends its target
// program, its profile and its two module lines.
std::vector<std::string> ReadRecord() {
  std::vector<std::string> lines;
  kvx::TextFile record;
  if (!record.Open(InstallLogPath().str(), kvx::TextFile::kRead)) return lines;
  std::string line;
  while (record.ReadLine(line, 0)) lines.push_back(line);
  return lines;
}

// The host of the last installation: the last line of the record, other than
// a module line, that names a host of this user.
CString RecordedHost(const std::vector<std::string>& record) {
  for (auto it = record.rbegin(); it != record.rend(); ++it)
    if (!IsModuleLine(*it) && HostKeyExists(CString(*it))) return CString(*it);
  return CString();
}

// A database file where the installation puts it: "...\Data\gbases.db",
// "...\Data\arm.db", "...\UserData\user.db". A path the user pointed
// elsewhere (the settings module's file page) may be any file of theirs.
bool IsInstalledDatabase(const CString& path, const char* folder, const char* file) {
  std::string native = path.str();
  for (char& c : native)
    if (c == '\\') c = '/';
  const std::string tail = std::string("/") + folder + "/" + file;
  return native.size() > tail.size() && native.compare(native.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

void RemoveProfile(CWnd* owner) {
  FxSettings settings;
  const CString profile = settings.GetString(FxSettings::kParamsKey, "Profile", "", false);
  const CString host = settings.GetString(FxSettings::kMakerKey, "Application", "", false);
  if (profile.IsEmpty() || host.IsEmpty()) return;
  CString text;
  text.Format("Удалить профиль пользователя %s ( %s )? \n ДА - Профиль будет удален, \n НЕТ - Будут удалены только настройки программы из профиля",
              profile.GetString(), host.GetString());
  int answer = MessageBox(owner != nullptr ? owner->GetSafeHwnd() : nullptr, text, "Запрос удаления профиля",
                          MB_ICONQUESTION | MB_YESNO);
  if (answer == IDYES)
    settings.DeleteHostProfile(host, profile);
  else
    RemoveProfileSettings(host, profile);
}

void RemoveDatabases(CWnd* owner) {
  FxSettings settings;
  HWND window = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
  const CString objects = settings.GetString(FxSettings::kModuleKey, "ARM", "", false);
  const CString symbols = settings.GetString(FxSettings::kModuleKey, "GBASES", "", false);
  const CString user = settings.GetString(FxSettings::kModuleKey, "USDB", "", false);
  CString text;
  if (!user.IsEmpty()) {
    text.Format("Удалить базу объектов пользователя:< %s >? \n ДА - Удалить, \n НЕТ - Файл пользовательских объектов не будет удален",
                user.GetString());
    if (MessageBox(window, text, "Запрос удаления базы данных", MB_ICONQUESTION | MB_YESNO) == IDYES)
      DeleteFile(user);
  }
  const struct {
    const CString& path;
    const char* file;
  } bases[] = {{objects, "arm.db"}, {symbols, "gbases.db"}};
  for (const auto& base : bases) {
    if (base.path.IsEmpty()) continue;
    if (!IsInstalledDatabase(base.path, "Data", base.file)) {
      text.Format("Файл базы данных < %s > находится вне папок, в которые его установила программа настройки.\n"
                  "Удалить его? \n ДА - Удалить, \n НЕТ - Файл не будет удален",
                  base.path.GetString());
      if (MessageBox(window, text, "Запрос удаления базы данных", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
        continue;
    }
    DeleteFile(base.path);
  }
}

void RemoveAutoLoad() {
  const std::vector<std::string> record = ReadRecord();
  CString host = RecordedHost(record);
  if (host.IsEmpty()) host = FxSettings().GetString(FxSettings::kMakerKey, "Application", "", false);
  // The record has been read back: it is emptied, as the next installation starts a new one.
  if (!record.empty()) kvx::TextFile::Replace(InstallLogPath().str(), "");
  if (host.IsEmpty()) return;

  // Lines of this installation: those of the product folder and those the record holds.
  std::vector<std::string> ours;
  const CString product = ProductFolder();
  for (const char* module : {"Belvik.dll", "Quorin.dll"})
    if (!product.IsEmpty()) ours.push_back(AutoLoadLine(product, module).str());
  for (const std::string& line : record)
    if (IsModuleLine(line)) ours.push_back(line);

  const CString path = AutoLoadListPath(host);
  std::vector<std::string> kept;
  {
    kvx::TextFile list;
    if (!list.Open(path.str(), kvx::TextFile::kRead)) return;
    std::string line;
    bool removed = false;
    while (list.ReadLine(line, 0)) {
      bool module = false;
      for (const std::string& own : ours) module = module || line == own;
      if (module) {
        removed = true;
        continue;
      }
      if (kept.empty() && line.empty()) continue;
      kept.push_back(line);
    }
    if (!removed) return;  // nothing of ours: the list stays as the user has it
  }
  while (!kept.empty() && kept.back().empty()) kept.pop_back();
  std::string text;
  for (size_t i = 0; i < kept.size(); ++i) text += (i > 0 ? "\n" : "") + kept[i];
  kvx::TextFile::Replace(path.str(), text);
}

void RunUninstall() {
  CDlgSetupProgress progress(nullptr);
  if (!progress.Create(130, nullptr)) return;
  kvx::GuardedCall([&] {
    progress.Bar().SetRange(0, 40);
    progress.Bar().SetPos(10);
    progress.SetWindowText("Удаление настроек");
    progress.ShowWindow(SW_SHOW);
    RemoveProfile(&progress);
    progress.Bar().SetPos(20);
    progress.Bar().SetPos(30);
    RemoveDatabases(&progress);
    RemoveAutoLoad();
    progress.Bar().SetPos(40);
    FxRegistry registry;
    registry.DeleteKeyTree("Software\\DORVEK Software", "KVX");
    // The maker's key goes too once nothing else of the maker is in it.
    if (registry.GetSubkeyCount("Software\\DORVEK Software") == 0 &&
        registry.GetValueCount("Software\\DORVEK Software") == 0)
      registry.DeleteKeyTree("Software", "DORVEK Software");
  });
  progress.DestroyWindow();
}

}  // namespace harlen
