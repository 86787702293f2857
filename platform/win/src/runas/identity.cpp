// Whom a program acts as, decided from the root opened once (win/runas/identity.h).
#include "win/runas/identity.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <vector>

#include "fsutil.h"
#include "handover.h"
#include "win/path.h"
#include "win/runas/placed.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/runas/trusted.h"

namespace kvx {

namespace {

// Who besides root may change the folders on the way to the root.
struct Changers {
  std::set<uid_t> users;    // owners of a folder or of a link met
  std::set<gid_t> groups;   // groups other than root's own (win::RootsOwnGroup) that may write a folder
  bool everyone = false;    // a folder anyone may change (no sticky bit)
  std::string where;        // the first such folder
  std::string everyoneWhere;  // the first folder or file every user may change
  size_t entries = 0;       // looked at in the root
  bool tooDeep = false;     // a folder below the depth looked at
  std::string deepWhere;    // the first such folder
  std::string linkWhere;    // the first link of another user's met on the way to the root
  uid_t linkOwner = 0;      // its owner
};

// Folders deeper than this below the root are not looked at: such a root is
// not decided on.
constexpr int kDeepest = 64;

// More entries than this in a root (a root of "/" holds the whole system)
// are not looked at one by one: such a root is not decided on.
constexpr size_t kMostEntries = 500000;

std::string FolderName(int fd) {
  char name[4096];
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), name, sizeof name - 1);
  return n > 0 ? std::string(name, static_cast<size_t>(n)) : std::string();
}

// In a sticky folder those who may write it only add entries of their own,
// each of which is looked at; a file's sticky bit means nothing.
bool Sticky(const struct stat& info) { return S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0; }
// Whether the members of its group may change it: a group of root's that
// other accounts are in counts as theirs.
bool GroupMayChange(const struct stat& info) {
  return (info.st_mode & S_IWGRP) != 0 && !Sticky(info) && !win::RootsOwnGroup(info.st_gid);
}
bool EveryoneMayChange(const struct stat& info) { return (info.st_mode & S_IWOTH) != 0 && !Sticky(info); }

bool OpenToOthers(const struct stat& info) { return GroupMayChange(info) || EveryoneMayChange(info); }

// Who an access list lets change the object besides its owner: they count
// as its owner does.
void NoteAccessList(const std::string& path, Changers& changers) {
  std::vector<uid_t> users;
  std::vector<gid_t> groups;
  if (!win::AccessListWriters(path, &users, &groups)) changers.everyone = true;
  for (uid_t uid : users)
    if (uid != 0) changers.users.insert(uid);
  for (gid_t gid : groups)
    if (!win::RootsOwnGroup(gid)) changers.groups.insert(gid);
  if ((!users.empty() || !groups.empty()) && changers.where.empty()) changers.where = path;
}

void Note(int fd, Changers& changers, const struct stat* known = nullptr) {
  struct stat folder;
  if (known != nullptr) folder = *known;
  else if (fstat(fd, &folder) != 0) return;
  NoteAccessList("/proc/self/fd/" + std::to_string(fd), changers);
  if (changers.where.rfind("/proc/self/fd/", 0) == 0) changers.where = FolderName(fd);
  if (folder.st_uid != 0) changers.users.insert(folder.st_uid);
  if (GroupMayChange(folder)) changers.groups.insert(folder.st_gid);
  if (EveryoneMayChange(folder)) {
    changers.everyone = true;
    if (changers.everyoneWhere.empty()) changers.everyoneWhere = FolderName(fd);
  }
  if ((folder.st_uid != 0 || OpenToOthers(folder)) && changers.where.empty()) changers.where = FolderName(fd);
}

// Whoever owns an entry below the folder, or may write one (a folder or
// file open to others), may change what the run reads and writes there:
// every entry is noted, links as links, never followed.
void NoteTree(int folder, Changers& changers, int depth) {
  if (depth >= kDeepest) {
    if (!changers.tooDeep) changers.deepWhere = FolderName(folder);
    changers.tooDeep = true;
    return;
  }
  DIR* entries = fdopendir(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (entries == nullptr) return;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A folder is looked at once, on what was opened; anything else (or a
    // folder swapped meanwhile for a link or a file) where it stands.
    struct stat info;
    const int below = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN
                          ? openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
                          : -1;
    if (below >= 0 ? fstat(below, &info) != 0 : fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (below >= 0) close(below);
      continue;
    }
    // Once more than one other may change it, nothing more is to be decided.
    if (++changers.entries > kMostEntries || changers.everyone || changers.users.size() > 1 || changers.tooDeep) {
      if (below >= 0) close(below);
      break;
    }
    if (below >= 0) {
      Note(below, changers, &info);
      NoteTree(below, changers, depth + 1);
      close(below);
      continue;
    }
    // A folder that cannot be opened holds nothing the run could reach.
    if (S_ISDIR(info.st_mode)) continue;
    if (!S_ISLNK(info.st_mode)) NoteAccessList("/proc/self/fd/" + std::to_string(folder) + "/" + name, changers);
    if (changers.where.rfind("/proc/self/fd/", 0) == 0) changers.where = FolderName(folder) + "/" + name;
    const bool open = !S_ISLNK(info.st_mode) && OpenToOthers(info);
    if (info.st_uid != 0) changers.users.insert(info.st_uid);
    if (open && EveryoneMayChange(info)) {
      changers.everyone = true;
      if (changers.everyoneWhere.empty()) changers.everyoneWhere = FolderName(folder) + "/" + name;
    }
    if (open && GroupMayChange(info)) changers.groups.insert(info.st_gid);
    if ((info.st_uid != 0 || open) && changers.where.empty()) changers.where = FolderName(folder) + "/" + name;
  }
  closedir(entries);
}

// The folder the names lead to from `start` (which the walk owns), as root
// reaches it: each folder opened without following a link and noted. A link
// is followed only where no other user could have put it: a link of root's
// in a folder of root's that no other user may change. -1 with errno set
// where the way ends: missing (ENOENT), or at a link another user could
// have put there (ELOOP; its owner is noted).
int Walk(int start, std::deque<std::string> names, Changers& changers) {
  int fd = start;
  Note(fd, changers);
  for (int links = 0; fd >= 0 && !names.empty();) {
    const std::string name = names.front();
    names.pop_front();
    if (name.empty() || name == ".") continue;
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int error = errno;
    struct stat link, folder;
    if (next < 0 && (error == ELOOP || error == ENOTDIR)) {
      // A link, a file, or an entry swapped meanwhile: whoever owns what
      // stands there now may have put it there.
      const bool there = fstatat(fd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0;
      const bool trusted = there && S_ISLNK(link.st_mode) && link.st_uid == 0 && fstat(fd, &folder) == 0 &&
                           folder.st_uid == 0 && !OpenToOthers(folder);
      std::string target(4096, '\0');
      const ssize_t n = trusted && ++links <= 40 ? readlinkat(fd, name.c_str(), &target[0], target.size()) : -1;
      if (n <= 0) {
        if (there && link.st_uid != 0) changers.users.insert(link.st_uid);
        if (there && S_ISLNK(link.st_mode) && link.st_uid != 0 && changers.linkWhere.empty()) {
          const std::string above = FolderName(fd);
          changers.linkWhere = (above == "/" ? std::string() : above) + "/" + name;
          changers.linkOwner = link.st_uid;
        }
        if (changers.where.empty()) changers.where = FolderName(fd) + "/" + name;
        close(fd);
        // What is no link (a file, a FIFO) is no folder either.
        errno = there && !S_ISLNK(link.st_mode) ? ENOTDIR : ELOOP;
        return -1;
      }
      target.resize(static_cast<size_t>(n));
      std::deque<std::string> more;
      for (size_t at = 0; at <= target.size();) {
        const size_t end = std::min(target.find('/', at), target.size());
        more.push_back(target.substr(at, end - at));
        at = end + 1;
      }
      names.insert(names.begin(), more.begin(), more.end());
      if (target[0] == '/') next = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      else next = fcntl(fd, F_DUPFD_CLOEXEC, 0);
      error = errno;
    }
    close(fd);
    fd = next;
    errno = error;
    if (fd >= 0) Note(fd, changers);
  }
  return fd;
}

std::deque<std::string> Names(const std::string& path) {
  std::deque<std::string> names;
  for (size_t at = 1; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

int WalkFromTop(const std::string& path, Changers& changers) {
  if (path.empty() || path[0] != '/') {
    errno = ENOENT;
    return -1;
  }
  return Walk(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC), Names(path), changers);
}

using win::OwnGroup;
using win::UserName;

// Who else may change the root, in words; "" when one user alone (or none) may.
std::string OthersWho(const Changers& changers) {
  if (changers.everyone) return "every user";
  if (changers.entries > kMostEntries)
    return "whoever owns one of its more than " + std::to_string(kMostEntries) + " entries";
  if (changers.users.size() > 1) {
    std::string who = "users";
    for (uid_t uid : changers.users) who += (uid == *changers.users.begin() ? " " : " and ") + UserName(uid);
    return who;
  }
  for (gid_t gid : changers.groups) {
    if (changers.users.size() == 1 && OwnGroup(*changers.users.begin(), gid)) continue;
    const group* named = getgrgid(gid);
    return "the members of group " + (named != nullptr ? std::string(named->gr_name) : std::to_string(gid));
  }
  return std::string();
}

// A root that does not exist yet, made from the folder above it as a walk
// opens it, never by name: what stands
// there afterwards must be the run's own, as a user may have been first in
// a folder open to all. The root opened, or -1 with *error.
int MakeRoot(std::string root, std::string* error) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  const std::string above = win::ParentFolder(root), name = win::FileName(root);
  if (name.empty() || name == "." || name == ".." || above == root) {
    *error = "it names no folder to make";
    return -1;
  }
  Changers ignored;
  const int parent = WalkFromTop(above, ignored);
  if (parent < 0) {
    *error = "its folder " + above + " cannot be opened: " + std::strerror(errno);
    return -1;
  }
  const bool made = mkdirat(parent, name.c_str(), 0777) == 0;
  const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int failure = errno;
  // What stands there instead of a folder: a link (which the kernel calls
  // no folder here), a file, a FIFO.
  struct stat entry;
  const bool other = folder < 0 && (failure == ENOTDIR || failure == ELOOP) &&
                     fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
  close(parent);
  struct stat info;
  if (folder < 0 || fstat(folder, &info) != 0) {
    *error = root + (other ? std::string(S_ISLNK(entry.st_mode) ? " is a link" : " is no folder") +
                                 " made meanwhile by user " + UserName(entry.st_uid)
                           : " " + std::string(std::strerror(failure)));
    if (folder >= 0) close(folder);
    return -1;
  }
  if (info.st_uid != geteuid()) {
    *error = root + (made ? " was taken" : " was made meanwhile") + " by user " + UserName(info.st_uid);
    close(folder);
    return -1;
  }
  return folder;
}

}  // namespace

namespace {

// The run root handed to this user works on the root root's run decided
// on, opened as the user: the folder the decision looked at, or, where
// there was none yet, made as the user. -1 with *error, or errno ENOENT
// for a root to make.
int OpenHandedRoot(const HandedRoot& handed, std::string* error) {
  const int folder = open(handed.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int failure = errno;
  struct stat info;
  if (folder >= 0 && handed.inode != 0 &&
      (fstat(folder, &info) != 0 || info.st_dev != handed.device || info.st_ino != handed.inode)) {
    close(folder);
    *error = "the configuration root " + handed.path + " is no longer the folder the run was decided on: it was "
             "changed meanwhile";
    errno = EXDEV;
    return -1;
  }
  if (folder < 0 && (failure != ENOENT || handed.inode != 0)) {
    *error = "the configuration root " + handed.path + " cannot be opened as its user: " + std::strerror(failure);
    errno = failure;
    return -1;
  }
  errno = failure;
  return folder;
}

}  // namespace

bool SettleRunIdentity(std::string* error) {
  std::string root = ConfigurationRoot();
  if (!root.empty() && root[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) root = std::string(here) + "/" + root;
  }
  int folder = -1;
  if (const HandedRoot* handed = HandedOverRoot()) {
    root = handed->path;
    if (!root.empty()) {
      folder = OpenHandedRoot(*handed, error);
      if (folder < 0 && errno != ENOENT) return false;
    }
  } else if (geteuid() == 0) {
    // What a run of root's makes, for root or for a user, no group and no
    // other user may write, whatever umask root runs with.
    umask(umask(0) | 022);
    Changers changers;
    int unreached = 0;
    if (!root.empty()) {
      folder = WalkFromTop(root, changers);
      if (folder < 0 && errno != ENOENT) unreached = errno;
      // Everything in the root: the run reads its hives, its modules' list
      // and its documents there, and writes there.
      if (folder >= 0) NoteTree(folder, changers, 0);
    } else {
      // The home folder's way, and the folder of the user's hive whole.
      const char* home = std::getenv("HOME");
      const int reached = WalkFromTop(home != nullptr ? home : "", changers);
      if (reached >= 0) close(reached);
      const int hives = WalkFromTop(win::ParentFolder(GetConfigLocations().userHive), changers);
      if (hives >= 0) {
        NoteTree(hives, changers, 0);
        close(hives);
      }
    }
    if (changers.tooDeep) {
      if (folder >= 0) close(folder);
      *error = "the configuration root " + (root.empty() ? std::string("of HOME") : root) + " holds folders deeper than the " +
               std::to_string(kDeepest) + " levels looked at (" + changers.deepWhere + "): it is not decided on";
      return false;
    }
    const std::string others = OthersWho(changers);
    if (!others.empty()) {
      if (folder >= 0) close(folder);
      *error = "the configuration root " + (root.empty() ? std::string("of HOME") : root) + " can be changed by " +
               others + " (" + (changers.everyone ? changers.everyoneWhere : changers.where) + "): run the program as the user whose root it is (runuser -u USER -- ...)";
      return false;
    }
    if (changers.users.empty()) {
      // Root's own root is only ever the folder its walk opened.
      if (unreached != 0) {
        *error = "the configuration root " + root + " cannot be opened: " +
                 (unreached == ENOTDIR ? std::string("it is no folder") : std::strerror(unreached));
        return false;
      }
      errno = folder < 0 ? ENOENT : 0;
    } else {
      // The run is the user's: it starts anew as theirs, on the folder
      // decided on (or, where there is none yet, the one to make).
      HandedRoot handed;
      handed.path = root;
      struct stat info;
      if (folder >= 0 && fstat(folder, &info) == 0) {
        const std::string canonical = FolderName(folder);
        if (!canonical.empty() && canonical[0] == '/') handed.path = canonical;
        handed.device = info.st_dev;
        handed.inode = info.st_ino;
      }
      if (folder >= 0) close(folder);
      const uid_t user = *changers.users.begin();
      // Root named a root of root's, perhaps, and the user led the way there:
      // root is told whose run it is.
      const std::string told = changers.linkWhere.empty() || changers.linkOwner != user
                                   ? std::string()
                                   : "the run is user " + UserName(user) + "'s: the configuration root " + root +
                                         " is reached through " + changers.linkWhere +
                                         ", a link of theirs, which they may lead anywhere";
      HandOver(user, handed, told, error);
      *error = "cannot act as " + UserName(user) + ", whose root it is: " + *error;
      return false;
    }
  } else if (!root.empty()) {
    folder = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Another user's root holds what only that user may change (the hives,
    // the bases): said once, in words, before anything tries and fails.
    struct stat info;
    if (folder >= 0 && fstat(folder, &info) == 0 && info.st_uid != geteuid()) {
      close(folder);
      *error = "the configuration root " + root + " belongs to user " + UserName(info.st_uid) + ", not to user " +
               UserName(geteuid()) + ", who runs the program: run it as the user whose root it is (runuser -u USER -- "
               "...), or as root, which acts as that user";
      return false;
    }
  }
  if (folder < 0 && !root.empty() && errno == ENOENT) {
    folder = MakeRoot(root, error);
    if (folder < 0) {
      *error = "the configuration root " + root + " cannot be made: " + *error;
      return false;
    }
  }
  if (folder >= 0) {
    const std::string canonical = FolderName(folder);
    if (canonical.empty() || canonical[0] != '/') {
      close(folder);
    } else {
      setenv("KALVEX_ROOT", canonical.c_str(), 1);
      KeepConfigurationRoot(folder, canonical);
    }
  }
  ResetRegistry();
  NoteRunSettled();
  return true;
}

}  // namespace kvx
