// Temporary files written beside a file they will replace: the saves of
// SaveFileSafely and the copies of CopyFile. Each is named
// ".<name><tag><pid>.<random>", created exclusively and locked while it is
// written, so that a later writer of the same file can tell one left by a
// killed process from one still being written.
#pragma once

#include <string>

namespace kvx::win {

// Creates and locks a fresh temporary file for the file `name` (a name
// without folder) in the open folder, for one kind of writer (`tag`, such as
// ".kvxtmp."); never opens an existing entry. The temporary files of the same
// file and tag whose process is gone and whose lock is free are removed
// first. The descriptor, or -1 with errno set; `temporary` gets the file's
// name.
int CreateTemporaryBeside(int folder, const std::string& name, const char* tag, std::string& temporary);

}  // namespace kvx::win
