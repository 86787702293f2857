// Paths the setup builds, the product's library names on this platform, the
// installation record and the progress dialog.
#include <sys/stat.h>

#include <cctype>

#include "harlen.h"
#include "registry/FxSettings.h"
#include "win/path.h"
#include "win/windows.h"

namespace harlen {

CString ProductFolder() {
  return FxSettings().GetString(FxSettings::kMakerKey, "rootfolder", "", true);
}

CString ModuleFileName(const CString& windowsName) {
  std::string stem = windowsName.str();
  size_t dot = stem.rfind('.');
  if (dot != std::string::npos) stem.erase(dot);
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return CString("lib/lib" + stem + ".so");
}

CString AutoLoadLine(const CString& productFolder, const CString& windowsName) {
  CString line = productFolder + ModuleFileName(windowsName);
  line.Replace('\\', '/');
  return line;
}

namespace {
CString ShellFolder(int csidl) {
  char path[MAX_PATH] = {0};
  if (!SHGetSpecialFolderPath(nullptr, path, csidl, FALSE)) return CString();
  return CString(path);
}
}  // namespace

CString DocumentsFolder() { return ShellFolder(CSIDL_PERSONAL); }
CString AppDataFolder() { return ShellFolder(CSIDL_APPDATA); }

CString AutoLoadListPath(const CString& host) {
  CString appData = AppDataFolder();
  if (appData.IsEmpty()) return CString();
  CString path;
  path.Format("%s\\RUDodo\\%s\\AppAutoLoad.app", appData.GetString(), host.GetString());
  return path;
}

CString InstallLogPath() {
  CString documents = DocumentsFolder();
  if (documents.IsEmpty()) return CString();
  CString path;
  path.Format("%s\\%s\\install.log", documents.GetString(), kLogFolderName);
  return path;
}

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

std::string LineText(const std::string& line) {
  size_t size = line.size();
  if (size > 0 && line[size - 1] == '\n') --size;
  if (size > 0 && line[size - 1] == '\r') --size;
  return line.substr(0, size);
}

bool HoldsLine(const std::string& text, const std::string& line) {
  for (const std::string& each : SplitLinesWithEnds(text))
    if (LineText(each) == line) return true;
  return false;
}

bool ReadFileBytes(const CString& path, std::string& bytes, DWORD* code) {
  bytes.clear();
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (code != nullptr) *code = GetLastError();
    return false;
  }
  char buffer[4096];
  DWORD read = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) != FALSE) && read > 0) bytes.append(buffer, read);
  if (!ok && code != nullptr) *code = GetLastError();
  CloseHandle(file);
  return ok;
}

bool SameFile(const CString& first, const CString& second) {
  struct stat one, other;
  return stat(kvx::ToNativePath(first.str()).c_str(), &one) == 0 &&
         stat(kvx::ToNativePath(second.str()).c_str(), &other) == 0 && one.st_dev == other.st_dev &&
         one.st_ino == other.st_ino;
}

LONG TouchUserKey(const char* key) {
  HKEY handle = nullptr;
  LONG code = RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr);
  if (code == ERROR_SUCCESS) RegCloseKey(handle);
  return code == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : code;
}

bool WriteInstallLogLine(const CString& text) {
  CString path = InstallLogPath();
  if (path.IsEmpty()) return false;
  HANDLE file = CreateFile(path, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  CString message;
  if (file == INVALID_HANDLE_VALUE) {
    message.Format("Error on create log file: %d", static_cast<int>(GetLastError()));
    AfxMessageBox(message);
    return false;
  }
  const std::string line = text.str() + "\r\n";
  DWORD written = 0;
  bool ok = SetFilePointer(file, 0, nullptr, FILE_END) != INVALID_SET_FILE_POINTER &&
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
            written == line.size();
  DWORD code = ok ? 0 : GetLastError();
  if (!FlushFileBuffers(file) && code == 0) code = GetLastError();
  if (!CloseHandle(file) && code == 0) code = GetLastError();
  if (code != 0) {
    message.Format("Error on create log file: %d", static_cast<int>(code));
    AfxMessageBox(message);
  }
  return ok;
}

bool AppendInstallLog(FxLogger& log, const CString& text) {
  if (log.m_strFile.IsEmpty()) return false;
  return WriteInstallLogLine(text);
}

}  // namespace harlen

void CDlgSetupProgress::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1016, m_status);
  DDX_Control(dx, 1011, m_bar);
}

void CDlgSetupProgress::SetStatusText(const CString& text) {
  kvx::GuardedCall([&] {
    m_status.SetWindowText(text);
    Repaint();
  });
}

CString CDlgSetupProgress::StatusText() const {
  CString text;
  if (m_status.GetSafeHwnd() != nullptr) m_status.GetWindowText(text);
  return text;
}

void CDlgSetupProgress::Repaint() {
  Invalidate(TRUE);
  UpdateWindow();
}
