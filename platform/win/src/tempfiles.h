// Temporary files written beside a file they will replace: the saves of
// SaveFileSafely and the copies of CopyFile. Each is named
// ".<name><tag><pid>.<random>", created exclusively and locked while it is
// written, so that a later writer of the same file can tell one left by a
// killed process from one still being written.
#pragma once

#include <string>

namespace kvx::win {

// The start of the names of the temporary files of the file `name` (a name
// without folder) for one kind of writer (`tag`, such as ".kvxtmp.").
std::string TemporaryPrefix(const std::string& name, const char* tag);
// Removes the temporary files of `prefix` in the open folder whose process is
// gone and whose lock is free.
void RemoveStaleTemporaries(int folder, const std::string& prefix);
// Creates and locks a temporary file of a fresh name starting with `prefix` in
// the open folder; never opens an existing entry. The descriptor, or -1 with
// errno set; `name` gets the file's name.
int CreateTemporary(int folder, const std::string& prefix, std::string& name);

}  // namespace kvx::win
