// Files reached from the configuration root down. The root is opened once
// (SettleRunIdentity, win/runas/identity.h) and every file below it is reached
// from that descriptor: each folder on the way is opened without following a
// link, and the file is looked at, read, written, replaced and deleted
// through the descriptor of its folder. So the file acted on is the file
// checked, a folder re-pointed between a check and the act leads nowhere
// else, and a link met on the way is never followed: the operation fails
// with 5 (ERROR_ACCESS_DENIED) and the caller names the file.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "framework/types.h"
#include "win/base.h"

namespace kvx {

// Keeps the descriptor of the root the run settled on and the canonical
// spelling KALVEX_ROOT holds from then on; the process owns the descriptor.
KVX_PLATFORM_API void KeepConfigurationRoot(int folder, const std::string& spelling);
// A path for the file calls that reaches a file of the kept root through its
// descriptor ("/proc/self/fd/<n>/..."), so the root's own name is never looked
// up again; any other path, and every path while no root is kept for the
// current KALVEX_ROOT, as it is.
KVX_PLATFORM_API std::string ThroughRoot(const std::string& path);

// The names of an absolute path without empty names and ".": false for a
// path that is not absolute or goes through "..".
KVX_PLATFORM_API bool SplitPathNames(const std::string& native, std::vector<std::string>& names);

// A file reached from the root down: KALVEX_ROOT when set and the path lies
// in it, else the home folder for a path below it, else "/". The base's own
// names are followed as the user gave them; every folder below it is opened
// without following a link, and with `makeFolders` made when missing (by
// root in another user's folder, for that folder's owner).
class KVX_PLATFORM_API PlacedFile {
 public:
  explicit PlacedFile(const std::string& path, bool makeFolders = false);
  // The name in the folder of the descriptor (which stays the caller's): a
  // folder the run made and keeps open is reached through it, never by its
  // path again.
  PlacedFile(int folder, const std::string& name);
  ~PlacedFile();
  PlacedFile(const PlacedFile&) = delete;
  PlacedFile& operator=(const PlacedFile&) = delete;

  bool Opened() const { return m_folder >= 0; }
  // Why the folder could not be reached: a link or a file on the way
  // (ERROR_ACCESS_DENIED, Linked()), a folder missing (ERROR_PATH_NOT_FOUND),
  // a path that is not absolute or goes through ".." (ERROR_BAD_PATHNAME).
  DWORD Error() const { return m_error; }
  bool Linked() const { return m_linked; }
  // With KALVEX_ROOT set, the path lies outside the root (reached from the
  // home folder or "/" all the same).
  bool Outside() const { return m_outside; }
  // Why an operation on it failed with `code`, to follow its path in a
  // message: ": a link on its way is not followed", " is a link; it is not
  // followed", ": a folder on its way is missing or no folder", else
  // ": error <code>".
  std::string Why(DWORD code) const;
  // The file itself, not what a link names.
  bool Stat(struct stat& info) const;
  // A path that reaches the file through the folder's descriptor.
  std::string ThroughFolder() const;

  // Deletes it (a file or a link, never a folder); with `checked`, only
  // while it is still that file. Refused while the file is open in this
  // process without leave to delete it.
  DWORD Delete(const struct stat* checked = nullptr) const;
  // A regular file that is no link: its bytes.
  bool Read(std::string& bytes, DWORD* code) const;
  // Replaced whole (or made), safely (win/safesave.h), its mode and owner
  // kept; a link in its place is refused.
  DWORD Replace(const std::string& bytes) const;
  // The bytes at the end of a regular file of one name (with `create` made
  // when missing, else ERROR_FILE_NOT_FOUND), flushed to the device.
  DWORD Append(const std::string& bytes, bool create) const;
  // An empty file made where nothing is: ERROR_SUCCESS; with `exclusive`
  // ERROR_FILE_EXISTS when anything has the name, else ERROR_SUCCESS for a
  // regular file there and ERROR_ACCESS_DENIED for anything else.
  DWORD Create(bool exclusive) const;
  // The path itself made a folder: ERROR_SUCCESS, ERROR_ALREADY_EXISTS when a
  // folder (no link) is there, ERROR_PATH_NOT_FOUND for a file in the way.
  // The folder made is opened at once and must be the run's own and empty:
  // one another user put in its name meanwhile (where they may rename) is
  // refused (ERROR_ACCESS_DENIED) and left as it is. With `made`, its
  // descriptor, for the caller to close (-1 unless ERROR_SUCCESS).
  DWORD MakeFolder(int* made = nullptr) const;
  // The folder of that name, no link: its descriptor for the caller to
  // close, or -1.
  int OpenFolder() const;
  // A copy of `source` (read by its name) put in place whole; with
  // `failIfExists` nothing there is replaced (ERROR_FILE_EXISTS, a link
  // there ERROR_ACCESS_DENIED as always). With a `mode` (0 to 0777) the copy
  // gets it before its name is put in place; else the source's.
  DWORD CopyFrom(const std::string& source, bool failIfExists, int mode = -1) const;

 private:
  // Gives what root made in another user's folder to that folder's owner.
  void GiveToFolderOwner(int fd) const;

  int m_folder = -1;
  std::string m_name;
  DWORD m_error = 0;
  bool m_linked = false;
  bool m_outside = false;
};

}  // namespace kvx
