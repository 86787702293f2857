// The check a save makes just before it puts its new file in place, while a
// ReplacesOnlyAsRead lives (win/asread.h).
#pragma once

#include <sys/stat.h>

#include <string>

namespace kvx::win {

// Whether the save may replace `name` in `folder` (`folderStat` its status):
// true when no ReplacesOnlyAsRead of this thread names that place, or when
// the file there is still the file it read. Then `held` is a descriptor of
// that file, locked, or -1; the caller closes it once its rename is done, so
// that another run of the system checking the same file waits for it and
// then finds the file replaced. False with `error` and `message` (naming
// `path`) when the file changed, is gone, or another program holds its lock.
bool StillAsRead(int folder, const struct stat& folderStat, const std::string& name, const std::string& path,
                 int& held, int& error, std::string& message);

}  // namespace kvx::win
