// Code, and the files that name code, are taken only from what no user
// other than the run's own (its effective user) or root could have written
// or named. Every program loads its modules through LoadTrustedLibrary, so
// the check holds whatever the identity step decided.
//
// A file is reached from "/" (a relative path from the working folder),
// each name opened without following a link, and each folder on the way,
// each link and the file itself is checked on the descriptor opened: it
// belongs to the run's user or root; its group may write it only when that
// group is root's own or the run's user's own (win::RootsOwnGroup,
// win::OwnGroup); nobody else may write it, save that a folder a group or
// anyone may write is taken when it is sticky (then only entries of the
// run's user or root pass in it); and no access list entry lets another
// user or group write it. A link is followed from where it stands, its
// target checked in the same way.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "win/base.h"

namespace kvx {

enum class TrustedOpen {
  kFile,        // a regular file, opened to read without blocking
  kFolder,      // a folder
  kMakeFolder,  // a folder, its missing folders made from the folder above, each the run's own
  kAny,         // whatever stands there (a file that is not regular too), opened as a place only (O_PATH)
  // The folder the path's last name stands in, opened as a place (O_PATH),
  // for the caller to open that name in through the descriptor: that name
  // is not looked at (it may be missing).
  kFolderOfName,
  // As kFolderOfName, but a link at the last name is checked and followed
  // as one on the way: the folder of what it leads to.
  kFolderOfTarget,
};

// What another user may change, where a walk of OpenTrusted refused it.
struct TrustedFault {
  enum class By {
    kNobody,          // nothing refused for that
    kOwner,           // it is another user's (`id`)
    kEveryone,        // every user may write it
    kGroup,           // its group (`id`) may write it
    kListUser,        // its access list lets a user (`id`) write it
    kListGroup,       // its access list lets a group (`id`) write it
    kUnreadableList,  // its access list is too long to be read: anyone's
  };
  By by = By::kNobody;
  unsigned id = 0;
  std::string at;  // the name the walk reached it by
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  // with the kind of file
};

// The descriptor (close-on-exec) of what `path` names, or -1 with errno set
// and *error: empty for a file that does not exist (ENOENT) at the end of a
// sound way, else a sentence naming the file, and the link of its chain that
// fails with its owner. *reached, when given, gets the name the walk
// reached it by, with no link or ".." in it (for kFolderOfName and
// kFolderOfTarget, the folder's with the last name). *fault, when given,
// gets what another user may change where that refused the way.
KVX_PLATFORM_API int OpenTrusted(const std::string& path, TrustedOpen kind, std::string* error,
                                 std::string* reached = nullptr, TrustedFault* fault = nullptr);

// Loads the library of `path` (dlopen, RTLD_NOW | RTLD_LOCAL) only when
// OpenTrusted passes it, by the name the check reached, and only when every
// library its loading maps passes it too: each library it needs (and they
// need) that is not loaded yet is looked for as the loader looks for it,
// checked and loaded by its checked name before the module, so that the
// loader maps nothing unchecked. A library it names by a path, or that
// calls itself by another name than it is needed by, is held to the same.
// nullptr with *error; *refused tells a refusal of the check from a load
// that failed (a library needed that is nowhere the loader looks).
KVX_PLATFORM_API void* LoadTrustedLibrary(const std::string& path, std::string* error, bool* refused);

// Whether the folder of `path` passes OpenTrusted as a whole, as a root of
// the run does: the way to it, and every entry below it (each link's
// target too) to a depth of 64, deeper ones refused. False with *error.
KVX_PLATFORM_API bool TreeTrusted(const std::string& path, std::string* error);

// Whether the folder of `path` may hold code that the loader looks for by
// name in it, where a name another user adds would be taken: as TreeTrusted,
// and besides neither it nor a folder below it is one a group or another
// user may write, sticky or not, and every link below it leads to something
// that exists, in such a folder (a folder it leads to is checked whole, as
// the loader looks in it too). The folders on the way to it are taken as
// OpenTrusted takes them: in a sticky one no other user may replace the
// name the way goes on by. False with *error; *reached, when given, gets
// the name the walk reached the folder by.
KVX_PLATFORM_API bool SearchedTreeTrusted(const std::string& path, std::string* error, std::string* reached = nullptr);

// Whether the hives, whose values name modules, pass OpenTrusted (a hive
// that does not exist names nothing); false with *error naming the one that
// does not.
KVX_PLATFORM_API bool HivesTrusted(std::string* error);

namespace win {
// Whether the group is root's (0) and root's alone: no account but root in
// it, none but root's with it as its primary group. Only then may it write
// what root runs.
KVX_PLATFORM_API bool RootsOwnGroup(gid_t gid);
// A group only the user may be in: their primary group, with no other
// member and no other account whose primary group it is.
KVX_PLATFORM_API bool OwnGroup(uid_t uid, gid_t gid);
// The user's name, else their number.
KVX_PLATFORM_API std::string UserName(uid_t uid);
// The group's name, else its number.
KVX_PLATFORM_API std::string GroupName(gid_t gid);
// The users and groups the access list of the object at `path` (a
// /proc/self/fd name serves) lets write it, past its mask; none for an
// object without one. False for a list that cannot be read: take it as
// open to every user.
KVX_PLATFORM_API bool AccessListWriters(const std::string& path, std::vector<uid_t>* users,
                                        std::vector<gid_t>* groups);
}  // namespace win

}  // namespace kvx
