// Files the programs read (a hive, the autoload list, a menu): opened
// without ever waiting and read only when they are regular files. Opening a
// FIFO for reading waits for a writer, and reading one waits for its data,
// so a FIFO another user put at such a name would stop a run for good; a
// device or a socket is no file either, and a folder holds no text. The
// answer is the descriptor of the file that was checked, never a name
// looked up again.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

#include "win/base.h"

namespace kvx {

// Whether a link at the file's own name is followed (a hive may be one,
// win/registry.h) or refused. Links on the way to it are the caller's
// concern (win/runas/placed.h reaches files without following any).
enum class LinkAtName { kFollowed, kRefused };

// Opens `path` for reading, close-on-exec, without waiting (the descriptor
// blocks again once it is known to be a regular file). -1 with errno set
// and *problem naming the file and why: ENOENT missing, ELOOP a link that
// is refused, EISDIR a folder, EINVAL a FIFO, device or socket, or the open's
// own errno. `info` receives the file's status. The messages name the file
// `shown` when it is given (the name the user knows for a path that goes
// through a descriptor, win/runas/placed.h), else `path`.
KVX_PLATFORM_API int OpenFileToRead(const std::string& path, LinkAtName links, std::string* problem,
                                    struct stat* info = nullptr, const std::string& shown = std::string());

// What stands at `path`, reached as a save's target is (win/safesave.h): a
// link on the way or at its name is followed only where the process's user
// or root made it, or no other user may write its folder, so that a run of
// root's never reads what another user's link names. The answer is a place
// only (O_PATH, close-on-exec: nothing is opened, not even a device or a
// FIFO), with `info` its status; -1 with errno set and *why, which follows
// the file's name in a message ("it is another user's link in a folder
// others may write; it was not followed", "No such file or directory").
// A process of root's that has not yet settled whom it acts as reaches
// nothing so (EPERM): a run for a user's root reads as that user, once it
// is theirs (win/runas/identity.h). OpenPlaced opens such a place to read,
// without waiting.
KVX_PLATFORM_API int FindToRead(const std::string& path, std::string* why, struct stat* info);
KVX_PLATFORM_API int OpenPlaced(int place);

// The reason a file named to the run (a script, a drawing) could not be
// reached or opened, `why` for `error`: in a run root handed to a user, the
// kernel's refusal is followed by whom it was read as ("Permission denied
// (the script is read as the user alice, uid 1000, whose root the run works
// on: put it where that user may read it)", `what` being "the script").
KVX_PLATFORM_API std::string ReadAsTheRunsUser(const std::string& why, int error, const std::string& what);

// "<shown> is a FIFO, not a file that can be read" (a folder, a device, a
// socket): what the messages of this header say of what is no regular file.
KVX_PLATFORM_API std::string NotAFileToRead(const std::string& shown, mode_t mode);

// The rest of a file OpenFileToRead opened (`info` its status), at most
// `limit` bytes, read into a buffer of the file's own size: false with errno
// set and *problem naming `path` (EFBIG for a larger file, which is not read
// at all, or one that grew past the limit while it was read).
KVX_PLATFORM_API bool ReadOpenFile(int fd, const struct stat& info, size_t limit, const std::string& path,
                                   std::string& bytes, std::string* problem);

// The whole of a regular file of at most `limit` bytes, read into a buffer
// of its own size: false with errno set and *problem naming the file (EFBIG
// for a larger file, which is not read at all).
KVX_PLATFORM_API bool ReadFileWhole(const std::string& path, size_t limit, LinkAtName links, std::string& bytes,
                                    std::string* problem, struct stat* info = nullptr);

}  // namespace kvx
