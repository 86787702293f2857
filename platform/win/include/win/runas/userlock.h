// Lock files that are their user's alone: the registry's writers' locks
// ("<hive>.lock") and the setup's "setup.lock". flock needs no write access,
// so whoever may open a lock file may hold it for ever. A lock file is
// therefore its user's alone: it belongs to the owner of its folder and is
// 0600 (group and other bits taken away when found wider, owner bits never
// added). One that another user put there (while the folder was open to
// them) is replaced, never honoured; one that is a link, or that cannot be
// opened or replaced, refuses the lock and is named: a lock fails closed.
#pragma once

#include <string>

#include "win/base.h"

namespace kvx {

// Opens (makes) the lock file `path`; its folder is reached by its name (the
// run's root, ThroughRoot), folder by folder, a link on the way followed only
// where a save would follow it (win/safesave.h): the process's user's or
// root's, or in a folder no other user may write. With `privateFolder` the folder loses its group
// and other bits too (the user hive's folder), as far as the process may
// change it. -1 with *problem naming the file and why.
KVX_PLATFORM_API int OpenUserLock(const std::string& path, bool privateFolder, std::string* problem);

enum class UserLockWait { kTaken, kHeld, kFailed };
// Takes the exclusive flock of a lock file from OpenUserLock, waiting at
// most `milliseconds`. Taken is the file the path names once it is held (a
// lock file replaced meanwhile is opened again, so *fd may change). kHeld:
// another process still holds it; kFailed: *problem says why.
KVX_PLATFORM_API UserLockWait TakeUserLock(int* fd, const std::string& path, bool privateFolder, int milliseconds,
                                           std::string* problem);

// Who holds a flock on the open file now, as "process <pid> (<name>) of user
// <uid>" (each such process, also one that took it over from the process
// that took it, which may be gone); "another process" when none can be told.
KVX_PLATFORM_API std::string LockHolders(int fd);

}  // namespace kvx
