// Starting processes. The one program the system starts is the help viewer,
// with the command line "hh.exe <help file>::<topic>.html"; CreateProcess
// takes exactly that form apart (help file and topic, see win/help.h) and
// hands it to the help request of the UI driver. Anything else is refused
// with the last error 87: another program, an application name, no topic,
// control characters or the shell's metacharacters ; | & $ ` < > " '.
// No text of the line ever reaches a shell: the page is opened with an
// argument vector.
#pragma once

#include "framework/types.h"
#include "framework/wintypes.h"
#include "win/errors.h"
#include "win/files.h"

// Creation flags (accepted; the viewer never has a console).
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define CREATE_DEFAULT_ERROR_MODE 0x04000000u

struct STARTUPINFOA {
  DWORD cb;
  char* lpReserved;
  char* lpDesktop;
  char* lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};
typedef STARTUPINFOA STARTUPINFO;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// TRUE when the help request was made. hProcess and hThread are handles for
// CloseHandle; dwProcessId is the opener's process id, 0 when the UI driver
// opened nothing. The current directory, when given, is the opener's working
// folder. Handles are never inherited; the environment is the process's own.
KVX_PLATFORM_API BOOL CreateProcessA(const char* applicationName, char* commandLine,
                                     LPSECURITY_ATTRIBUTES processAttributes,
                                     LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                     DWORD creationFlags, void* environment, const char* currentDirectory,
                                     STARTUPINFOA* startupInfo, PROCESS_INFORMATION* processInformation);
inline BOOL CreateProcess(const char* a, char* c, LPSECURITY_ATTRIBUTES pa, LPSECURITY_ATTRIBUTES ta, BOOL i,
                          DWORD f, void* e, const char* d, STARTUPINFOA* s, PROCESS_INFORMATION* p) {
  return CreateProcessA(a, c, pa, ta, i, f, e, d, s, p);
}
