// Replacing a file safely. Every file the system rewrites (drawings and their
// pictures, registry hives, logs, copied databases) is written through
// SaveFileSafely, so that a save never writes where a planted link points,
// never leaves half a file, keeps the file's mode and owner, and refuses a file
// the user may not write. docs/architecture.md ("Saving files") gives the rules.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "framework/types.h"

namespace kvx {

// Writes the new contents into the open temporary file. Answers false, with
// errno set, when it cannot; the save then fails and the target is untouched.
using FileContentWriter = std::function<bool(int fd)>;

// How long a save waits for its file to reach the disk. kToDevice: the file
// and its folder are flushed to the device before the save answers, so the
// new contents outlive a power cut from then on. kBySystem: the system
// writes them back in its own time; for a file that is made again from other
// data at any time (a drawing's picture), which after a power cut soon after
// its save may be missing or empty. Either way a save that stops half way
// leaves the previous file whole.
enum class SaveFlush { kToDevice, kBySystem };

struct SafeSaveResult {
  int error = 0;        // 0, or the errno of the failure (EACCES for a refused file); errno too on return
  std::string message;  // a sentence for the user naming the file; empty on success
  explicit operator bool() const { return error == 0; }
};

// Replaces `target` with what `write` puts into a new file:
// - a symbolic link as target is followed, and the file it names is replaced;
//   the path is walked part by part through descriptors, and a link on the
//   way or at the end is followed only where the user or root made it or no
//   other user may write its folder; another user's link in a folder such as
//   /tmp, or in any folder others may write, is refused (EACCES), since it
//   could turn the save onto a file the user never named;
// - the new contents go to a fresh temporary file created exclusively beside
//   that file (".<name>.kvxtmp.<pid>.<random>", never opened when any entry of
//   that name exists), flushed, renamed over the target, and the folder flushed
//   (the two flushes as `flush` asks; either failing fails the save, the
//   folder's unless its file system cannot flush a folder at all, EINVAL); a target that did not exist is linked
//   in only while nothing has its name: an entry made meanwhile is never
//   replaced (EEXIST);
// - the target's permission bits (never a set-user-id or set-group-id bit)
//   and owner are kept (a process running as root
//   gives the new file the replaced file's owner, or for a new file the folder's
//   owner); a new file gets 0666 less the umask;
// - a target without any write bit, or one the process may not write, is
//   refused (EACCES) and left as it is, as is anything but a regular file;
// - temporary files of the same target left by saves whose process is gone
//   are removed first.
KVX_PLATFORM_API SafeSaveResult SaveFileSafely(const std::string& target, const FileContentWriter& write,
                                               SaveFlush flush = SaveFlush::kToDevice);
KVX_PLATFORM_API SafeSaveResult SaveFileSafely(const std::string& target, const std::string& contents);

// Whether SaveFileSafely could replace `target` now: the same refusals, with
// the same messages, and its folder must exist and take a new file (a
// temporary file is made there and removed). Nothing else changes.
KVX_PLATFORM_API SafeSaveResult CheckSaveTarget(const std::string& target);

// While one lives, the saves of its thread make new files only, as a file
// that must replace nothing does (the drawing written elsewhere when its save
// failed): a link as target is not followed, a target that names anything
// (a file, a folder, a link, dangling or not) fails with EEXIST, and the new
// file is linked in only while nothing has its name.
class KVX_PLATFORM_API NewFilesOnly {
 public:
  NewFilesOnly();
  ~NewFilesOnly();
  NewFilesOnly(const NewFilesOnly&) = delete;
  NewFilesOnly& operator=(const NewFilesOnly&) = delete;

 private:
  bool m_outer;
};

// Where a save of `target` would write now, found as a save that replaces
// finds it (links checked and followed as it follows them): the folder's
// device and inode and the name in it, and the file that has the name when
// there is one. Two paths that give the same folder and name name the same
// file however they are spelled (through "..", links, bind mounts), also
// while it does not exist yet.
struct SaveTargetPlace {
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  std::string name;
  bool exists = false;
  dev_t device = 0;  // of the file, when it exists
  ino_t inode = 0;
};
KVX_PLATFORM_API SafeSaveResult LocateSaveTarget(const std::string& target, SaveTargetPlace& place);

// Makes a write past the process's file-size limit (ulimit -f) fail with
// EFBIG, which a save reports like any failed write, instead of the signal
// SIGXFSZ killing the process in the middle of it. Every program of the
// system that writes files calls it first.
KVX_PLATFORM_API void LetWritesFailPastTheSizeLimit();

// While one lives, the saves of its thread refuse a target that is a link
// (ELOOP) instead of following it, as a file reached from the root down
// must (win/runas/placed.h); the new file is renamed over the name, so a link put
// there meanwhile is replaced, never written through.
class KVX_PLATFORM_API LinkedTargetsRefused {
 public:
  LinkedTargetsRefused();
  ~LinkedTargetsRefused();
  LinkedTargetsRefused(const LinkedTargetsRefused&) = delete;
  LinkedTargetsRefused& operator=(const LinkedTargetsRefused&) = delete;

 private:
  bool m_outer;
};

// Writes all of `size` bytes to a file descriptor, retrying short writes;
// false with errno set on failure.
KVX_PLATFORM_API bool WriteAll(int fd, const void* data, size_t size);

}  // namespace kvx
