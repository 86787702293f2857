#include "log/FxLogger.h"

#include <exception>

#include "log/FxSystemService.h"
#include "registry/FxSettings.h"
#include "win/files.h"
#include "win/shell.h"

namespace {

// Runs the body; true when an exception stopped it (the exception is gone).
template <class F>
bool Interrupted(F&& body) {
  try {
    body();
    return false;
  } catch (CException* e) {
    e->Delete();
  } catch (const std::exception&) {
  }
  return true;
}

// Closes a file handle that is still open when the entry is left.
class OpenFile {
 public:
  explicit OpenFile(HANDLE handle) : m_handle(handle) {}
  ~OpenFile() {
    if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  HANDLE Get() const { return m_handle; }
  bool Close() {
    HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != FALSE;
  }

 private:
  HANDLE m_handle;
};

}  // namespace

FxLogger::~FxLogger() = default;

bool FxLogger::Open(CString path, CString host) {
  return kvx::GuardedValue(false, [&] {
    HANDLE file = CreateFileA(path, GENERIC_ALL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      if (!CloseHandle(file)) {
        ReportFileError(GetLastError());
        return false;
      }
    } else {
      DWORD error = GetLastError();
      if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) {
        ReportFileError(error);
        return false;
      }
    }
    m_strFile = path;
    return WriteHeader(host);
  });
}

bool FxLogger::WriteHeader(CString host) {
  if (m_strFile.IsEmpty()) return false;
  CString date, time;
  if (Interrupted([&] {
        std::tm now = FxSystemService::Source().Now();
        date.Format("%02d/%02d/%02d", now.tm_mon + 1, now.tm_mday, now.tm_year % 100);
        time.Format("%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
      }))
    ReportFileError(GetLastError());
  if (Interrupted([&] {
        WriteLine(std::string(" <------ ") + " install of Kalvex for " + host.GetString() + "( DATE :  " +
                  date.GetString() + " TIME :  " + time.GetString() + " ) -----> ");
        WriteOsLine();
        WriteRightsLine();
      }))
    ReportFileError(GetLastError());
  return true;
}

bool FxLogger::WriteOsLine() {
  char text[FxSystemService::kOsTextSize] = "";
  FxSystemService().GetOsDisplayText(text);
  return WriteLine(std::string("Операционная система : ") + text);
}

bool FxLogger::WriteRightsLine() {
  if (Interrupted([&] {
        WriteLine(FxSystemService().IsAdministrator() ? "Права доступа: АДМИНИСТРАТОР" : "Права доступа: ПОЛЬЗОВАТЕЛЬ");
      }))
    ReportFileError(GetLastError());
  return true;
}

bool FxLogger::Write(CString text) {
  if (m_strFile.IsEmpty()) return false;
  return WriteLine(text.GetString());
}

bool FxLogger::WriteLine(std::string text) {
  if (m_strFile.IsEmpty()) return false;
  bool written = false;
  if (Interrupted([&] {
        OpenFile file(CreateFileA(m_strFile, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.Get() == INVALID_HANDLE_VALUE) {
          ReportFileError(GetLastError());
          return;
        }
        // One write of the line break and the text, at the end of the file.
        std::string entry = "\r\n" + text;
        DWORD done = 0;
        if (SetFilePointer(file.Get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER ||
            !WriteFile(file.Get(), entry.data(), static_cast<DWORD>(entry.size()), &done, nullptr)) {
          ReportFileError(GetLastError());
          return;
        }
        if (!FlushFileBuffers(file.Get())) ReportFileError(GetLastError());
        if (!file.Close()) ReportFileError(GetLastError());
        written = true;
      }))
    ReportFileError(GetLastError());
  return written;
}

void FxLogger::ReportFileError(DWORD code) {
  CString text;
  text.Format("Error on create log file: %d", static_cast<int>(code));
  AfxMessageBox(text, MB_OK);
}

CString GetLogFilePath(const CString& fileName) {
  // The documents folder always exists on a desktop; the sandbox makes it on demand.
  char documents[MAX_PATH] = "";
  const bool known = SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, TRUE) != FALSE;
  CString folder;
  if (known) {
    folder = CString(documents) + "\\Kalvex DIVO";
    if (CreateDirectoryA(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return folder + "\\" + fileName;
  }
  CString product = FxSettings().GetString(FxSettings::kMakerKey, "rootfolder", known ? folder : CString(), true);
  if (!product.IsEmpty() && product.Right(1) != "\\" && product.Right(1) != "/") product += "\\";
  return product + fileName;
}
