// Files, the Windows way: handles from CreateFile, reads and writes, the file
// pointer, copies, folders and searches, each failure answered with the last
// error code a Windows program looks for (docs/files.md has the table).
//
// Paths go through kvx::ToNativePath ("\" becomes "/"). Share modes hold
// between the handles of this process: a file opened without FILE_SHARE_WRITE
// cannot be opened for writing again until that handle is closed (error 32).
// Other processes are not held back; the system runs as one process.
// Only regular files open as files: a folder, a device or a pipe answers 5.
#pragma once

#include "framework/types.h"
#include "framework/wintypes.h"
#include "win/base.h"
#include "win/errors.h"
#include "win/path.h"

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

// Access rights.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_ALL 0x10000000u

// Share modes.
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// Dispositions.
#define CREATE_NEW 1u         // fails with 80 when the file exists
#define CREATE_ALWAYS 2u      // empties an existing file (last error 183)
#define OPEN_EXISTING 3u      // fails with 2, or 3 when the folder is missing
#define OPEN_ALWAYS 4u        // creates a missing file; 183 when it existed
#define TRUNCATE_EXISTING 5u  // empties an existing file

// Attributes.
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

// Move methods of SetFilePointer.
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;

// INVALID_HANDLE_VALUE on failure. The attributes and the template are not used.
KVX_PLATFORM_API HANDLE CreateFileA(const char* path, DWORD access, DWORD shareMode,
                                    LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                    HANDLE templateFile);
// Reads up to `size` bytes; at the end of the file TRUE with 0 bytes read.
// The overlapped argument must be null.
KVX_PLATFORM_API BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* read, void* overlapped);
KVX_PLATFORM_API BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written,
                                void* overlapped);
// The new position's low 32 bits (the high ones into *high when given);
// INVALID_SET_FILE_POINTER with the last error on failure, 131 before the start.
KVX_PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method);
KVX_PLATFORM_API DWORD GetFileSize(HANDLE file, DWORD* high);
// Ends the file at the file pointer.
KVX_PLATFORM_API BOOL SetEndOfFile(HANDLE file);
// Writes the file's data through to the disk; needs write access.
KVX_PLATFORM_API BOOL FlushFileBuffers(HANDLE file);
// Closes a file, search or process handle; 6 for an unknown one.
KVX_PLATFORM_API BOOL CloseHandle(HANDLE handle);

// Copies a regular file. With failIfExists an existing target is kept and the
// answer is 80; otherwise the target is replaced. The copy is written beside
// the target and moved into place, so a failed copy leaves the target as it was.
KVX_PLATFORM_API BOOL CopyFileA(const char* from, const char* to, BOOL failIfExists);
namespace kvx {
// The same copy, given the mode `mode` through its descriptor before its
// name is put in place: whoever may rename in the folder gets no moment to
// have another file take the mode.
KVX_PLATFORM_API BOOL CopyFileWithMode(const char* from, const char* to, BOOL failIfExists, unsigned mode);
}  // namespace kvx
// 183 when the folder exists, 3 when its parent is missing.
KVX_PLATFORM_API BOOL CreateDirectoryA(const char* path, LPSECURITY_ATTRIBUTES security);
// 2 for a missing file, 5 for a folder, 32 while this process holds it open
// without FILE_SHARE_DELETE.
KVX_PLATFORM_API BOOL DeleteFileA(const char* path);

// Searches a folder for names that match the last part of `pattern` ("*" any
// run of characters, "?" one character, "*.*" everything). A folder's own
// entries "." and ".." come first, then the names in byte order. 3 when the
// folder is missing, 2 when nothing matches.
KVX_PLATFORM_API HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data);
// FALSE with 18 after the last name.
KVX_PLATFORM_API BOOL FindNextFileA(HANDLE search, WIN32_FIND_DATAA* data);
KVX_PLATFORM_API BOOL FindClose(HANDLE search);

inline HANDLE CreateFile(const char* p, DWORD a, DWORD s, LPSECURITY_ATTRIBUTES sa, DWORD d, DWORD f,
                         HANDLE t) {
  return CreateFileA(p, a, s, sa, d, f, t);
}
inline BOOL CopyFile(const char* from, const char* to, BOOL failIfExists) {
  return CopyFileA(from, to, failIfExists);
}
inline BOOL CreateDirectory(const char* path, LPSECURITY_ATTRIBUTES sa) { return CreateDirectoryA(path, sa); }
inline BOOL DeleteFile(const char* path) { return DeleteFileA(path); }
inline HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATAA* data) { return FindFirstFileA(pattern, data); }
inline BOOL FindNextFile(HANDLE search, WIN32_FIND_DATAA* data) { return FindNextFileA(search, data); }
