// The way to a base, with root's rights. A process of root's opens a base
// and the files beside it only where no other user can change the path to
// them: every folder on it is root's and no other user may write it (but
// that in a sticky folder they only add names of their own), no link on it
// is another user's, and no access list gives another user or group the
// write (win/runas/trusted.h, as root runs code). Otherwise a user who may
// rename entries in a folder on the way (a group's shared folder, say)
// would put a folder of links in its place, and root's programs would open
// whatever the links lead to with root's rights. The data layer's guard
// (data/sidefiles.h) walks the way so at every open, and opens the file
// through the descriptor of the last folder it checked.
#pragma once

#include <string>

#include "framework/types.h"

namespace kvx {
namespace data {

// With root's rights (effective user 0): what on the way to `path` (its
// folders and links, not the last name itself) another user may change,
// in words that name it: "в папке «/srv/kalvex» (пользователя root и
// группы kalvex, права 2775) может переименовывать и заменять файлы группа
// kalvex", "«/srv/kalvex/Data» — ссылка пользователя alice". "" when
// nothing does, when a name on the way is missing (what root makes there is
// root's), or without root's rights.
KVX_PLATFORM_API std::string WayOthersMayChange(const std::string& path);

// While it lives, one open of a base on this thread walks the way to it
// once: SQLite's naming of the base and the open that follows take, by its
// descriptor, the folder the first walk reached and checked, where they ask
// for the name that walk reached. Made around one open only (the data
// layer's Open, the setup's); every later open of a file beside the base
// walks its way anew.
class KVX_PLATFORM_API OneWalkPerOpen {
 public:
  OneWalkPerOpen();
  ~OneWalkPerOpen();
  OneWalkPerOpen(const OneWalkPerOpen&) = delete;
  OneWalkPerOpen& operator=(const OneWalkPerOpen&) = delete;
};

}  // namespace data
}  // namespace kvx
