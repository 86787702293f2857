// Safe replacement of a file: exclusive temporary file beside the target,
// mode and owner kept, write rights checked, stale temporaries of killed saves
// removed. See win/safesave.h.
#include "win/safesave.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "fsutil.h"
#include "tempfiles.h"

namespace kvx {

namespace {

// Marks the temporary files of one target: ".<name>.kvxtmp.<pid>.<random>".
constexpr char kTempTag[] = ".kvxtmp.";
// More links in a row than this is a loop, as the kernel counts.
constexpr int kMostLinks = 40;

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

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string CannotSave(const std::string& path, int error) {
  return "Cannot save " + Quoted(path) + ": " + std::strerror(error) + ".";
}

// The file a path names once symbolic links of the path itself are followed
// (the folders on the way are followed by the kernel). A dangling link names
// the file it would create.
bool FollowLinks(const std::string& path, std::string& resolved, int& error) {
  resolved = path;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat st;
    if (lstat(resolved.c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) return true;  // the folder open says which
      error = errno;
      return false;
    }
    if (!S_ISLNK(st.st_mode)) return true;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    ssize_t n = readlink(resolved.c_str(), &link[0], link.size());
    if (n < 0) {
      error = errno;
      return false;
    }
    link.resize(static_cast<size_t>(n));
    if (link.empty()) {
      error = ENOENT;
      return false;
    }
    resolved = link[0] == '/' ? link : win::ParentFolder(resolved) + "/" + link;
  }
  error = ELOOP;
  return false;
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
  // After the owner, which may clear the set-id bits.
  return fchmod(fd, old.st_mode & 07777) == 0;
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
// file beside it.
struct Prepared {
  std::string path;  // the file replaced, links followed
  std::string name;  // its name in its folder
  bool exists = false;
  struct stat old;   // the replaced file, when it exists
  int folder = -1;
  struct stat folderStat;
  std::string temporary;
  int fd = -1;
};

// Everything a save does before it writes: follows the links of `target`,
// refuses a file it may not replace, opens the folder and makes the
// temporary file there. On failure nothing is left open or made.
SafeSaveResult Prepare(const std::string& target, Prepared& p) {
  if (target.empty()) return Failure(EINVAL, "Cannot save a file without a name.");
  int error = 0;
  if (t_newFilesOnly) {
    // Not even a link is followed: whatever has the name stays as it is.
    p.path = target;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return Failure(EEXIST, Quoted(target) + " exists; it was not replaced.");
    if (errno != ENOENT && errno != ENOTDIR) return Failure(errno, CannotSave(target, errno));
  } else if (t_linksRefused) {
    // The rename below replaces a link put there meanwhile; it never writes through one.
    p.path = target;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return Failure(ELOOP, Quoted(target) + " is a link; it was not replaced.");
  } else if (!FollowLinks(target, p.path, error)) {
    return Failure(error, CannotSave(target, error));
  }
  const std::string& path = p.path;
  const std::string folderPath = win::ParentFolder(path);
  p.name = win::FileName(path);
  if (p.name.empty() || p.name == "." || p.name == "..") return Failure(EISDIR, CannotSave(target, EISDIR));

  // A new file only: nothing had the name, and whatever takes it meanwhile
  // (a link planted there) is neither followed nor replaced when the file is
  // linked in.
  p.exists = !t_newFilesOnly && stat(path.c_str(), &p.old) == 0;
  if (!p.exists && !t_newFilesOnly && errno != ENOENT && errno != ENOTDIR)
    return Failure(errno, CannotSave(path, errno));
  if (p.exists && S_ISDIR(p.old.st_mode)) return Failure(EISDIR, Quoted(path) + " is a folder; it was not replaced.");
  if (p.exists && !S_ISREG(p.old.st_mode))
    return Failure(EINVAL, Quoted(path) + " is not a regular file; it was not replaced.");
  // A file without any write bit stays as it is, also for root; otherwise the
  // process's own right to write it counts, not only the folder's.
  if (p.exists && (p.old.st_mode & 0222) == 0)
    return Failure(EACCES, Quoted(path) + " is read-only; it was not replaced.");
  if (p.exists && access(path.c_str(), W_OK) != 0)
    return Failure(EACCES, "You may not write " + Quoted(path) + "; it was not replaced.");

  p.folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (p.folder < 0) {
    error = errno;
    if (error == ENOENT || error == ENOTDIR)
      return Failure(error, "Cannot save " + Quoted(path) + ": its folder " + Quoted(folderPath) +
                                (error == ENOENT ? " does not exist." : " is no folder."));
    return Failure(error, CannotSave(path, error));
  }
  if (fstat(p.folder, &p.folderStat) != 0) {
    error = errno;
    close(std::exchange(p.folder, -1));
    return Failure(error, CannotSave(path, error));
  }
  p.fd = win::CreateTemporaryBeside(p.folder, p.name, kTempTag, p.temporary);
  if (p.fd < 0) {
    error = errno;
    close(std::exchange(p.folder, -1));
    return Failure(error, "Cannot save " + Quoted(path) + ": no new file can be made in its folder (" +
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
  Prepared p;
  SafeSaveResult prepared = Prepare(target, p);
  if (!prepared) return prepared;
  close(p.fd);
  unlinkat(p.folder, p.temporary.c_str(), 0);
  close(p.folder);
  return SafeSaveResult();
}

SafeSaveResult SaveFileSafely(const std::string& target, const FileContentWriter& write, SaveFlush flush) {
  Prepared p;
  SafeSaveResult prepared = Prepare(target, p);
  if (!prepared) return prepared;
  const bool toDevice = flush == SaveFlush::kToDevice;
  errno = 0;
  bool ok = TakeOverModeAndOwner(p.fd, p.exists, p.old, p.folderStat) && write(p.fd) && (!toDevice || Fsync(p.fd));
  int error = errno;
  if (close(p.fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  bool taken = false;  // an entry took the new file's name meanwhile
  if (ok && !LinkIn(p)) {
    ok = false;
    error = errno;
    taken = error == EEXIST;
  }
  if (!ok) {
    unlinkat(p.folder, p.temporary.c_str(), 0);
    close(p.folder);
    if (taken)
      return Failure(EEXIST, "Cannot save " + Quoted(p.path) + ": a file of that name was made meanwhile; " +
                                 "it was not replaced.");
    return Failure(error, CannotSave(p.path, error != 0 ? error : EIO));
  }
  if (toDevice) Fsync(p.folder);
  close(p.folder);
  return SafeSaveResult();
}

SafeSaveResult SaveFileSafely(const std::string& target, const std::string& contents) {
  return SaveFileSafely(target, [&](int fd) { return WriteAll(fd, contents.data(), contents.size()); });
}

}  // namespace kvx
