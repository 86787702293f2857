// FxLogger: a log file appended to entry by entry and never truncated (the
// catalog module's command log "DOLOG.txt", the setup log "HRLOG.txt").
// Each entry is CR LF followed by its text, UTF-8 as given; so the file
// begins with a line break and its last line has none. The file is opened and
// closed for every entry, so what was written survives a crash of the host.
// Details: docs/logs.md.
#pragma once

#include <string>

#include "framework/framework.h"

class FxLogger {
 public:
  FxLogger() {}
  virtual ~FxLogger();

  // Makes sure the file exists, remembers its path and writes the header:
  // " <------  install of Kalvex for <host>( DATE :  MM/DD/YY TIME :  HH:MM:SS ) -----> ",
  // the operating system and the access rights. False when the file can be
  // neither created nor found (after the message "Error on create log file: %d").
  bool Open(CString path, CString host);
  bool WriteHeader(CString host);
  bool WriteOsLine();
  bool WriteRightsLine();
  // Appends one entry; false while the logger has no file.
  bool Write(CString text);
  // Appends one entry; false while the logger has no file, when the file
  // cannot be opened or written, or when an exception stopped the entry.
  // A file that cannot be opened or written is reported once and given up:
  // the logger then has no file, as after a failed Open.
  bool WriteLine(std::string text);
  // The message box "Error on create log file: %d" with the code, and the
  // system's words for it beside it ("Error on create log file: 2 (No such
  // file or directory)").
  void ReportFileError(DWORD code);
  // The file that could not be made or written is given up: its code is
  // kept, the box comes, and the failure counts as a failed store of the
  // run (kvx::NoteStoreFailure), naming the file.
  void GiveUp(CString path, DWORD code);

  // The log file's path; empty until Open found or made the file, and
  // again once the file could not be written.
  CString m_strFile;
  // The code of the first failure to make or write the file; 0 while none.
  DWORD m_failure = 0;
};

// Where a log of the system goes: "<documents>\Kalvex DIVO\<name>", the folder
// made when missing. When the documents folder is unknown or the log folder
// can be neither made nor found, the product folder ("rootfolder" of the
// local machine's maker key) joined with the name; a product folder without a
// closing separator gets "\" between them.
CString GetLogFilePath(const CString& fileName);
