#include "log/FxLogger.h"

#include <exception>
#include <string>

#include "log/FxSystemService.h"
#include "registry/FxSettings.h"
#include "win/files.h"
#include "win/path.h"
#include "win/runas/placed.h"
#include "win/shell.h"
#include "win/stores.h"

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

}  // namespace

FxLogger::~FxLogger() = default;

bool FxLogger::Open(CString path, CString host) {
  return kvx::GuardedValue(false, [&] {
    // Reached from the root down: a link on the way or in the log's place is
    // refused, never written through.
    const DWORD error = kvx::PlacedFile(path.str()).Create(false);
    if (error != ERROR_SUCCESS) {
      GiveUp(path, error);
      return false;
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
        // One write of the line break and the text, at the end of the file,
        // reached from the root down and flushed.
        const DWORD error = kvx::PlacedFile(m_strFile.str()).Append("\r\n" + text, false);
        if (error != ERROR_SUCCESS) {
          // A file that cannot be written is given up after one message:
          // the entries after it would fail alike.
          GiveUp(m_strFile, error);
          return;
        }
        written = true;
      }))
    ReportFileError(GetLastError());
  return written;
}

void FxLogger::GiveUp(CString path, DWORD code) {
  if (m_failure == 0) m_failure = code;
  m_strFile.Empty();
  ReportFileError(code);
  // A log that could not be written is a store that failed: the run that
  // kept it fails (win/stores.h).
  kvx::NoteStoreFailure(kvx::ToNativePath(path.str()) + ": the log could not be written (error " +
                        std::to_string(code) + ")");
}

void FxLogger::ReportFileError(DWORD code) {
  // The code is another system's number: the system's words go beside it.
  const std::string why = kvx::SystemErrorText(code);
  CString text;
  text.Format("Error on create log file: %d", static_cast<int>(code));
  if (!why.empty()) text.AppendFormat(" (%s)", why.c_str());
  AfxMessageBox(text, MB_OK);
}

CString GetLogFilePath(const CString& fileName) {
  // The documents folder always exists on a desktop; the sandbox makes it on demand.
  char documents[MAX_PATH] = "";
  const bool known = SHGetSpecialFolderPathA(nullptr, documents, CSIDL_PERSONAL, TRUE) != FALSE;
  CString folder;
  if (known) {
    folder = CString(documents) + "\\Kalvex DIVO";
    const DWORD made = kvx::PlacedFile(folder.str()).MakeFolder();
    if (made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) return folder + "\\" + fileName;
  }
  CString product = FxSettings().GetString(FxSettings::kMakerKey, "rootfolder", known ? folder : CString(), true);
  if (!product.IsEmpty() && product.Right(1) != "\\" && product.Right(1) != "/") product += "\\";
  return product + fileName;
}
