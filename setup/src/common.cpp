// Paths the setup builds, the product's library names on this platform, the
// installation record and the progress dialog.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "framework/quoting.h"
#include "harlen.h"
#include "registry/FxSettings.h"
#include "win/path.h"
#include "win/product.h"
#include "win/runas/placed.h"
#include "win/windows.h"

namespace harlen {

CString ProductFolder() {
  return FxSettings().GetString(FxSettings::kMakerKey, "rootfolder", "", true);
}

// Only the last dot and what follows it go, and the rest is lower-cased: "Belvik.dll" gives
// "lib/libbelvik.so", "a.b.dll" gives "lib/liba.b.so", and a name without a dot is kept whole.
CString ModuleFileName(const CString& windowsName) {
  std::string stem = windowsName.str();
  size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.erase(dot);
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return CString("lib/lib" + stem + ".so");
}

// The two parts are joined with no separator, so the folder must end in one: "/opt/p/" and
// "Belvik.dll" give "/opt/p/lib/libbelvik.so". Backslashes become slashes so that the line matches
// the record lines that ModuleLineFolder and EarlierProductFolders compare.
CString AutoLoadLine(const CString& productFolder, const CString& windowsName) {
  CString line = productFolder + ModuleFileName(windowsName);
  line.Replace('\\', '/');
  return line;
}

namespace {
// Answers an empty string when the shell cannot name the folder; every caller here checks IsEmpty
// before building a path on it.
CString ShellFolder(int csidl) {
  char path[MAX_PATH] = {0};
  if (!SHGetSpecialFolderPath(nullptr, path, csidl, FALSE)) return CString();
  return CString(path);
}
}  // namespace

CString DocumentsFolder() { return ShellFolder(CSIDL_PERSONAL); }
CString AppDataFolder() { return ShellFolder(CSIDL_APPDATA); }

// Empty when the application data folder is unknown, so callers never get a path relative to the
// working folder.
CString AutoLoadListPath(const CString& host) {
  CString appData = AppDataFolder();
  if (appData.IsEmpty()) return CString();
  CString path;
  path.Format("%s\\RUDodo\\%s\\AppAutoLoad.app", appData.GetString(), host.GetString());
  return path;
}

CString HostFirstRunStep() {
  const std::string root = kvx::ConfigurationRoot();
  return CString("Настройки программы проектирования создаёт её первый запуск для этого пользователя") +
         (root.empty() ? "" : " и этой корневой папки") + ": " + kvx::HostFirstRunCommand(root).c_str() +
         " (README.md, \"A user's own root\"). Затем запустите мастер настройки ещё раз.";
}

// A named product folder means only the host's first run is missing; otherwise both earlier steps
// are listed in their order.
CString HostNotFound() {
  const CString found = "Установка программы проектирования для пользователя не найдена! ";
  if (!ProductFolder().IsEmpty()) return found + HostFirstRunStep();
  // Both steps before the setup are missing: named at once, in their order.
  const std::string root = kvx::ConfigurationRoot();
  return found + "Для " + (root.empty() ? "этого пользователя" : "этой корневой папки") +
         " не выполнены два шага, которые предшествуют настройке, по порядку (README.md, \"A user's own root\"):\n"
         "1. установка программы не подготовлена: реестр компьютера не называет папку продукта (\"rootfolder\"); "
         "её записывает установщик" +
         (root.empty() ? CString() : CString(": ") + kvx::StagingCommand(root).c_str()) +
         ";\n2. настройки программы проектирования создаёт её первый запуск для этого пользователя" +
         (root.empty() ? "" : " и этой корневой папки") + ": " + kvx::HostFirstRunCommand(root).c_str() +
         ".\nЗатем запустите мастер настройки ещё раз.";
}

// Checks the documents folder first, then its log folder, and answers for the first that is a
// symbolic link. A path that cannot be examined, or one that is no link, is passed over; an empty
// answer means neither is a link.
CString LinkedDocuments() {
  const CString documents = DocumentsFolder();
  if (documents.IsEmpty()) return CString();
  const std::string folder = kvx::ToNativePath(documents.str());
  for (const std::string& path : {folder, folder + "/" + kLogFolderName}) {
    struct stat entry;
    if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode)) continue;
    std::string target(PATH_MAX, '\0');
    // readlink writes no terminating zero, so the string is cut to the length it returns; a
    // failure (-1) leaves the target empty.
    const ssize_t length = readlink(path.c_str(), target.data(), target.size());
    target.resize(length > 0 ? static_cast<size_t>(length) : 0);
    const bool documentsLinked = path == folder;
    return CString("Установка невозможна: ") + (documentsLinked ? "папка документов " : "папка журналов ") +
           kvx::QuotedValue(path).c_str() + " — ссылка на " + kvx::QuotedValue(target).c_str() +
           ". Программа настройки не пишет через ссылки, а в этой папке её журнал (HRLOG.txt) и запись об установке" +
           (documentsLinked ? ", по умолчанию и базы данных" : "") +
           ". Замените ссылку папкой и запустите мастер настройки ещё раз.";
  }
  return CString();
}

CString InstallLogPath() {
  CString documents = DocumentsFolder();
  if (documents.IsEmpty()) return CString();
  CString path;
  path.Format("%s\\%s\\install.log", documents.GetString(), kLogFolderName);
  return path;
}

// Each piece keeps its '\n'. A last line without one is kept, and no empty piece follows a final
// newline: "a\r\nb" gives {"a\r\n", "b"}, "a\n" gives {"a\n"}, and empty text gives no lines.
std::vector<std::string> SplitLinesWithEnds(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// Strips at most one '\n' and then one '\r': "a\r\n" and "a\r" both give "a".
std::string LineText(const std::string& line) {
  size_t size = line.size();
  if (size > 0 && line[size - 1] == '\n') --size;
  if (size > 0 && line[size - 1] == '\r') --size;
  return line.substr(0, size);
}

// Gives 2 for a trailing CR LF, 1 for a bare LF and 0 for none; it is used to drop the end of the
// last kept line.
size_t LineEndLength(const std::string& text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) return 2;
  return !text.empty() && text.back() == '\n' ? 1 : 0;
}

// Only a whole line without its end matches, so "x.so.old" never counts as "x.so".
bool HoldsLine(const std::string& text, const std::string& line) {
  for (const std::string& each : SplitLinesWithEnds(text))
    if (LineText(each) == line) return true;
  return false;
}

// Compares device and inode, so two spellings of one file match. The answer is false if either
// path cannot be examined.
bool SameFile(const CString& first, const CString& second) {
  struct stat one, other;
  return stat(kvx::ToNativePath(first.str()).c_str(), &one) == 0 &&
         stat(kvx::ToNativePath(second.str()).c_str(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

// Creates the key or opens an existing one, closing the handle at once. A return of
// ERROR_ALREADY_EXISTS counts as success.
LONG TouchUserKey(const char* key) {
  HKEY handle = nullptr;
  LONG code = RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (code == ERROR_SUCCESS) RegCloseKey(handle);
  return code == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : code;
}

void LogFileError(FxLogger& log, const CString& path, DWORD code) {
  CString line;
  line.Format("Файл %s : ОШИБКА %d ", path.GetString(), static_cast<int>(code));
  log.Write(line);
}

namespace {
// Whether this run showed the record's failure already: the lines after it
// fail alike, and each is in the log.
bool g_recordFailureShown = false;
}  // namespace

// Clears the flag so that a new run reports its first record failure again; RunSetup calls this
// before its steps.
void NewRecordRun() { g_recordFailureShown = false; }

// Appends the text with CR LF. Every failure is logged with its path, but only the first in a run
// goes to ReportFileError.
DWORD WriteInstallLogLine(FxLogger& log, const CString& text) {
  const CString path = InstallLogPath();
  // Reached from the root down: a link on the way, or in the record's
  // place, is refused and named, never written through.
  const DWORD code = path.IsEmpty() ? ERROR_PATH_NOT_FOUND : kvx::PlacedFile(path.str()).Append(text.str() + "\r\n", true);
  if (code == ERROR_SUCCESS) return code;
  // std::exchange sets the flag and returns its earlier value, so only the first failure is
  // reported.
  if (!std::exchange(g_recordFailureShown, true)) log.ReportFileError(code);
  LogFileError(log, path, code);
  return code;
}

DWORD AppendInstallLog(FxLogger& log, const CString& text) {
  // A logger opened with no file writes no record either, and that counts as success.
  if (log.m_strFile.IsEmpty()) return ERROR_SUCCESS;
  return WriteInstallLogLine(log, text);
}

// A missing file or folder means no record yet and leaves *code at success. Any other read error
// is left in *code, with no lines returned. The lines come back without their ends.
std::vector<std::string> ReadInstallRecord(DWORD* code) {
  std::vector<std::string> lines;
  *code = ERROR_SUCCESS;
  const CString path = InstallLogPath();
  if (path.IsEmpty()) return lines;
  std::string text;
  if (!kvx::PlacedFile(path.str()).Read(text, code)) {
    if (*code == ERROR_FILE_NOT_FOUND || *code == ERROR_PATH_NOT_FOUND) *code = ERROR_SUCCESS;
    return lines;
  }
  for (const std::string& line : SplitLinesWithEnds(text)) lines.push_back(LineText(line));
  return lines;
}

// "/opt/p/lib/libbelvik.so" ends with "/lib/libbelvik.so", so the answer is "/opt/p/" with its
// slash kept. Any other line gives an empty string.
std::string ModuleLineFolder(const std::string& line) {
  for (const char* module : {"Belvik.dll", "Quorin.dll"}) {
    const std::string file = "/" + ModuleFileName(module).str();
    if (line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0)
      return line.substr(0, line.size() - file.size() + 1);
  }
  return std::string();
}

// Returns the distinct absolute folders in record order, leaving out the current one.
std::vector<std::string> EarlierProductFolders(const std::vector<std::string>& record, const CString& product) {
  // The folder as the module lines spell it.
  const std::string now = ModuleLineFolder(AutoLoadLine(product, "Belvik.dll").str());
  std::vector<std::string> folders;
  for (const std::string& line : record) {
    const std::string folder = ModuleLineFolder(line);
    // Only a full path names a folder: a relative one would be taken from
    // wherever the host runs.
    if (folder.empty() || folder[0] != '/' || folder == now) continue;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

}  // namespace harlen

// The base exchange runs first; the status text and progress bar controls are then bound by their
// dialog IDs.
void CDlgSetupProgress::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1016, m_status);
  DDX_Control(dx, 1011, m_bar);
}

// The repaint shows the new text before the next step's work starts.
void CDlgSetupProgress::SetStatusText(const CString& text) {
  kvx::GuardedCall([&] {
    m_status.SetWindowText(text);
    Repaint();
  });
}

// Empty while the control has no window, for example before Create or after DestroyWindow.
CString CDlgSetupProgress::StatusText() const {
  CString text;
  if (m_status.GetSafeHwnd() != nullptr) m_status.GetWindowText(text);
  return text;
}

void CDlgSetupProgress::Repaint() {
  // Invalidate(TRUE) also erases the background; UpdateWindow then paints at once rather than
  // waiting for the message loop.
  Invalidate(TRUE);
  UpdateWindow();
}
