// Safe replacement of a file: exclusive temporary file beside the target,
// mode and owner kept, write rights checked, links checked before they are
// followed, stale temporaries of killed saves removed. See win/safesave.h.
#include "win/safesave.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "framework/quoting.h"
#include "asread.h"
#include "runas/saveplace.h"
#include "tempfiles.h"

namespace kvx {

namespace {

// Marks the temporary files of one target: ".<name>.kvxtmp.<pid>.<random>".
constexpr char kTempTag[] = ".kvxtmp.";
// Whether the saves of this thread make new files only (NewFilesOnly).
thread_local bool t_newFilesOnly = false;
// Whether the saves of this thread refuse a target that is a link (LinkedTargetsRefused).
thread_local bool t_linksRefused = false;

SafeSaveResult Failure(int error, const std::string& message) {
  SafeSaveResult result;
  result.error = error != 0 ? error : EIO;
  result.message = message;
  errno = result.error;
  return result;
}

bool Fsync(int fd) {
  while (fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Gives the new file the replaced file's owner and permission bits; a new file
// keeps the 0666 less the umask it was created with and, written by root, gets
// the folder's owner. The owner is taken over as far as the file system
// allows (root can; a member of the file's group keeps the group).
bool TakeOverModeAndOwner(int fd, bool exists, const struct stat& old, const struct stat& folder) {
  const bool root = geteuid() == 0;
  if (!exists) {
    if (root && fchown(fd, folder.st_uid, folder.st_gid) != 0) errno = 0;
    return true;
  }
  if (root) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
  } else if (old.st_gid != getegid() && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    errno = 0;
  }
  // After the owner. Never a set-id bit: new contents never run with the
  // rights of the replaced file's owner, as a write by another would clear them.
  return fchmod(fd, old.st_mode & 0777) == 0;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// A save under way: the file it replaces, its folder and the fresh temporary
// file beside it. However the save ends (a refusal, a failed write, an
// exception its writer throws, out of memory half way through), what it
// opened is closed and a temporary file that did not take the target's name
// is removed: a failed save leaves nothing beside its target.
struct Prepared {
  Prepared() = default;
  Prepared(const Prepared&) = delete;
  Prepared& operator=(const Prepared&) = delete;
  ~Prepared() {
    const int error = errno;  // the save's own, for its caller
    if (fd >= 0) close(fd);
    if (folder >= 0 && !temporary.empty()) unlinkat(folder, temporary.c_str(), 0);
    if (folder >= 0) close(folder);
    errno = error;
  }
  std::string path;  // the file replaced, links followed (for messages)
  std::string name;  // its name in its folder
  bool exists = false;
  struct stat old;   // the replaced file, when it exists
  int folder = -1;
  struct stat folderStat;
  std::string temporary;  // while it exists under this name
  int fd = -1;
};

// Everything a save does before it writes: finds the folder the file lands
// in and the name there (win::FindSavePlace, links checked before they are
// followed), refuses a file it may not replace and makes the temporary file
// in that folder. Whatever is decided is decided on the entries found so,
// through the folder's descriptor. On failure `p` holds what it opened, which
// goes with it.
SafeSaveResult Prepare(const std::string& target, Prepared& p) {
  win::SavePlace place;
  // Making new files only, not even a link at the name is followed:
  // whatever has the name stays as it is; a file reached from the root down
  // refuses a link at its name (LinkedTargetsRefused).
  if (!win::FindSavePlace(target, !t_newFilesOnly && !t_linksRefused, place))
    return Failure(place.error, place.message);
  p.folder = place.folder;
  p.path = place.path;
  p.name = place.name;
  p.exists = place.exists;
  p.old = place.entry;
  // The rename below replaces a link put there meanwhile; it never writes through one.
  if (t_linksRefused && p.exists && S_ISLNK(p.old.st_mode))
    return Failure(ELOOP, QuotedValue(target) + " is a link; it was not replaced.");
  const std::string& path = p.path;
  if (t_newFilesOnly && p.exists) return Failure(EEXIST, QuotedValue(target) + " exists; it was not replaced.");
  if (p.exists && S_ISDIR(p.old.st_mode))
    return Failure(EISDIR, QuotedValue(path) + " is a folder; it was not replaced.");
  if (p.exists && !S_ISREG(p.old.st_mode))
    return Failure(EINVAL, QuotedValue(path) + " is not a regular file; it was not replaced.");
  // A file without any write bit stays as it is, also for root; otherwise the
  // process's own right to write it counts, not only the folder's.
  if (p.exists && (p.old.st_mode & 0222) == 0)
    return Failure(EACCES, QuotedValue(path) + " is read-only; it was not replaced.");
  if (p.exists && faccessat(p.folder, p.name.c_str(), W_OK, AT_SYMLINK_NOFOLLOW) != 0)
    return Failure(EACCES, "You may not write " + QuotedValue(path) + "; it was not replaced.");
  if (fstat(p.folder, &p.folderStat) != 0) return Failure(errno, win::CannotSave(path, errno));
  p.fd = win::CreateTemporaryBeside(p.folder, p.name, kTempTag, p.temporary);
  if (p.fd < 0) {
    const int error = errno;
    return Failure(error, "Cannot save " + QuotedValue(path) + ": no new file can be made in its folder (" +
                              std::strerror(error) + ").");
  }
  return SafeSaveResult();
}

// Puts the written temporary file in place. A file that did not exist is
// linked in only while nothing has its name, so that an entry made meanwhile
// (another user's file, a planted link) is never replaced; EEXIST then.
bool LinkIn(const Prepared& p) {
  if (p.exists) return renameat(p.folder, p.temporary.c_str(), p.folder, p.name.c_str()) == 0;
  if (renameat2(p.folder, p.temporary.c_str(), p.folder, p.name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the exclusive rename: a second link, made only
  // where no entry is, then the temporary name removed.
  if (linkat(p.folder, p.temporary.c_str(), p.folder, p.name.c_str(), 0) != 0) return false;
  unlinkat(p.folder, p.temporary.c_str(), 0);
  return true;
}

}  // namespace

NewFilesOnly::NewFilesOnly() : m_outer(std::exchange(t_newFilesOnly, true)) {}
NewFilesOnly::~NewFilesOnly() { t_newFilesOnly = m_outer; }

LinkedTargetsRefused::LinkedTargetsRefused() : m_outer(std::exchange(t_linksRefused, true)) {}
LinkedTargetsRefused::~LinkedTargetsRefused() { t_linksRefused = m_outer; }

SafeSaveResult CheckSaveTarget(const std::string& target) {
  Prepared p;  // the temporary file made goes with it
  return Prepare(target, p);
}

SafeSaveResult LocateSaveTarget(const std::string& target, SaveTargetPlace& place) {
  win::SavePlace found;
  if (!win::FindSavePlace(target, true, found)) return Failure(found.error, found.message);
  struct stat folder;
  const bool known = fstat(found.folder, &folder) == 0;
  const int error = errno;
  close(found.folder);
  if (!known) return Failure(error, win::CannotSave(found.path, error));
  place.folderDevice = folder.st_dev;
  place.folderInode = folder.st_ino;
  place.name = found.name;
  place.exists = found.exists;
  place.device = found.entry.st_dev;
  place.inode = found.entry.st_ino;
  return SafeSaveResult();
}

void LetWritesFailPastTheSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

SafeSaveResult SaveFileSafely(const std::string& target, const FileContentWriter& write, SaveFlush flush) {
  Prepared p;
  SafeSaveResult prepared = Prepare(target, p);
  if (!prepared) return prepared;
  const bool toDevice = flush == SaveFlush::kToDevice;
  errno = 0;
  bool ok = TakeOverModeAndOwner(p.fd, p.exists, p.old, p.folderStat) && write(p.fd) && (!toDevice || Fsync(p.fd));
  int error = errno;
  if (close(std::exchange(p.fd, -1)) != 0 && ok) {
    ok = false;
    error = errno;
  }
  bool taken = false;  // an entry took the new file's name meanwhile
  // A file the run read is replaced only while it is still that file
  // (win/asread.h); the check holds its lock until the rename is done.
  int held = -1;
  std::string changed;
  if (ok && !win::StillAsRead(p.folder, p.folderStat, p.name, p.path, held, error, changed)) ok = false;
  if (ok && !LinkIn(p)) {
    ok = false;
    error = errno;
    taken = error == EEXIST;
  }
  if (held >= 0) close(held);
  if (ok) p.temporary.clear();  // it is the target now
  if (!ok) {
    if (!changed.empty()) return Failure(error, changed);
    if (taken)
      return Failure(EEXIST, "Cannot save " + QuotedValue(p.path) + ": a file of that name was made meanwhile; " +
                                 "it was not replaced.");
    return Failure(error, win::CannotSave(p.path, error != 0 ? error : EIO));
  }
  // The rename reaches the device only with its folder: a folder that
  // cannot be flushed fails the save as the file's own flush does (the new
  // contents are in place, but would not outlive a power cut). A file
  // system that cannot flush a folder (EINVAL) has nothing more to do.
  if (toDevice && !Fsync(p.folder) && errno != EINVAL) {
    const int error = errno;
    return Failure(error, win::CannotSave(p.path, error));
  }
  return SafeSaveResult();
}

SafeSaveResult SaveFileSafely(const std::string& target, const std::string& contents) {
  return SaveFileSafely(target, [&](int fd) { return WriteAll(fd, contents.data(), contents.size()); });
}

}  // namespace kvx
