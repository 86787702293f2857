// The words of the Windows codes the stand-ins answer (win/errors.h): the
// system's own words for the error each stands for where it has one.
#include <cerrno>
#include <cstring>

#include "win/errors.h"

namespace kvx {

// Maps a Windows code to the C library's words for the errno it stands for, or to this file's own
// words for codes with no such errno. Any other code gives an empty string, and ErrorWords relies
// on that.
std::string SystemErrorText(DWORD code) {
  switch (code) {
    // Both not-found codes share ENOENT's words, as the two exists codes share EEXIST's and the
    // two I/O codes share EIO's.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return std::strerror(ENOENT);
    case ERROR_TOO_MANY_OPEN_FILES: return std::strerror(EMFILE);
    case ERROR_ACCESS_DENIED: return std::strerror(EACCES);
    case ERROR_INVALID_HANDLE: return std::strerror(EBADF);
    case ERROR_INVALID_DATA: return "not the file it should be";
    case ERROR_OUTOFMEMORY: return std::strerror(ENOMEM);
    case ERROR_GEN_FAILURE:
    case ERROR_REGISTRY_IO_FAILED: return std::strerror(EIO);
    case ERROR_SHARING_VIOLATION: return "open in this program without leave to share it";
    case ERROR_LOCK_VIOLATION: return "another process holds its lock";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return std::strerror(EEXIST);
    case ERROR_INVALID_PARAMETER: return std::strerror(EINVAL);
    case ERROR_DISK_FULL: return std::strerror(ENOSPC);
    case ERROR_MOD_NOT_FOUND: return "no such library, or a library it needs is missing";
    case ERROR_PROC_NOT_FOUND: return "no such function in the library";
    case ERROR_BAD_PATHNAME: return "a path that is not absolute or goes through \"..\"";
    case ERROR_BAD_EXE_FORMAT: return "no library";
    case ERROR_FILENAME_EXCED_RANGE: return std::strerror(ENAMETOOLONG);
    case ERROR_BADDB: return "a registry file that does not parse";
  }
  return std::string();
}

// Never empty: a code SystemErrorText does not know becomes "error <code>", so 1234 gives "error
// 1234".
std::string ErrorWords(DWORD code) {
  const std::string words = SystemErrorText(code);
  return words.empty() ? "error " + std::to_string(code) : words;
}

}  // namespace kvx
