// Where a save of a path writes: the folder it lands in and the name there,
// found part by part through descriptors, as the kernel walks a path, with
// every symbolic link on the way checked before it is followed.
#pragma once

#include <sys/stat.h>

#include <string>

namespace kvx::win {

struct SavePlace {
  int folder = -1;        // the folder the file lands in, open for reading (the caller closes it)
  std::string name;       // the file's name in it
  std::string path;       // for messages: the path given, links at its end followed
  bool exists = false;    // an entry has the name
  struct stat entry = {};  // that entry (a link only when links at the end are not followed)
  int error = 0;          // on failure: the errno
  std::string message;    //   a sentence naming the file
  std::string reason;     //   and why, for a sentence of the caller's ("<path>: <reason>")
};

// Finds where a save of `target` lands. Each folder on the way is opened
// without following a link there. A link (on the way, or at the end when
// `followLastLink`) is followed, as often as the kernel would, only where the
// user (the process's file-system user) or root made it, or no other user
// may write its folder (the folder is the user's or root's, and neither its
// group nor everyone may write it). Anyone else who may write that folder
// could have put the link there to turn the save onto a file the user never
// named, so it is refused (EACCES, naming the link). This holds the kernel's
// rule for links in sticky folders such as /tmp (protected_symlinks, which a
// system may leave off) and goes further: in any folder others may write,
// another user's link is not followed, not even the folder owner's. In a
// process of root's that has not yet settled whom it acts as nothing is
// walked (EPERM): what is named to a run of root's for a user's root is
// reached as that user, once the run is theirs (win/runas/identity.h). False
// with `error` and `message` set on failure; nothing is left open then.
bool FindSavePlace(const std::string& target, bool followLastLink, SavePlace& place);

// "Cannot save "<path>": <the system's reason>."
std::string CannotSave(const std::string& path, int error);

}  // namespace kvx::win
