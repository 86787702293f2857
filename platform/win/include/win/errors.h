// Win32 result codes and the thread's last error, as the system's code uses them.
#pragma once

#include "framework/types.h"

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
// A file that is there but is not what it should be (not a database).
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_GEN_FAILURE 31L
// The file is open elsewhere in this process with a share mode that excludes
// the access asked for.
#define ERROR_SHARING_VIOLATION 32L
// A lock another process holds past the wait for it.
#define ERROR_LOCK_VIOLATION 33L
// CREATE_NEW and CopyFile(..., TRUE) on a file that exists.
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_PATHNAME 161L
// CreateDirectory on a folder that exists; OPEN_ALWAYS and CREATE_ALWAYS
// leave it as the last error when the file was there.
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
// A hive file that cannot be parsed.
#define ERROR_BADDB 1009L
#define ERROR_REGISTRY_IO_FAILED 1016L
#define ERROR_KEY_DELETED 1018L

// The calling thread's last error code, set by the module, shell, file and
// process calls.
KVX_PLATFORM_API DWORD GetLastError();
KVX_PLATFORM_API void SetLastError(DWORD code);

#include <string>

namespace kvx {
// What a code above means, in this system's own words ("No such file or
// directory", "Permission denied", "No space left on device"): the codes are
// another system's numbers, and a message that shows one shows this beside
// it. "" for a code none of the calls answers.
KVX_PLATFORM_API std::string SystemErrorText(DWORD code);
// The words a message shows for a code: SystemErrorText, or "error <code>"
// for a code without words.
KVX_PLATFORM_API std::string ErrorWords(DWORD code);
}  // namespace kvx
