// What code is taken from, checked link by link from "/" (win/runas/trusted.h).
#include "win/runas/trusted.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

#include "fsutil.h"
#include "win/shell.h"

namespace kvx {

namespace win {

bool OwnGroup(uid_t uid, gid_t gid) {
  const passwd* account = getpwuid(uid);
  if (account == nullptr || account->pw_gid != gid) return false;
  const std::string name = account->pw_name;
  const group* members = getgrgid(gid);
  if (members == nullptr) return false;
  for (char** member = members->gr_mem; *member != nullptr; ++member)
    if (name != *member) return false;
  // Accounts whose primary group it is are in it without being listed.
  bool alone = true;
  setpwent();
  while (const passwd* other = getpwent())
    if (other->pw_gid == gid && other->pw_uid != uid) alone = false;
  endpwent();
  return alone;
}

bool RootsOwnGroup(gid_t gid) { return gid == 0 && OwnGroup(0, 0); }

std::string UserName(uid_t uid) {
  const passwd* account = getpwuid(uid);
  return account != nullptr ? account->pw_name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  const group* named = getgrgid(gid);
  return named != nullptr ? named->gr_name : std::to_string(gid);
}

bool AccessListWriters(const std::string& path, std::vector<uid_t>* users, std::vector<gid_t>* groups) {
  // The kernel's form: a version, then entries of a tag, the rights and an id.
  unsigned char list[8192];
  const ssize_t size = getxattr(path.c_str(), "system.posix_acl_access", list, sizeof list);
  if (size < 0) return errno != ERANGE;
  auto word = [&](size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | list[at + static_cast<size_t>(i)];
    return value;
  };
  constexpr uint32_t kUser = 0x02, kGroup = 0x08, kMask = 0x10, kWrite = 0x02;
  uint32_t mask = 7;
  for (size_t at = 4; at + 8 <= static_cast<size_t>(size); at += 8)
    if (word(at, 2) == kMask) mask = word(at + 2, 2);
  for (size_t at = 4; at + 8 <= static_cast<size_t>(size); at += 8) {
    if ((word(at + 2, 2) & mask & kWrite) == 0) continue;
    if (word(at, 2) == kUser) users->push_back(word(at + 4, 4));
    if (word(at, 2) == kGroup) groups->push_back(word(at + 4, 4));
  }
  return true;
}

}  // namespace win

namespace {

std::string Fd(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool TrustedUser(uid_t uid, uid_t run) { return uid == 0 || uid == run; }
bool TrustedGroup(gid_t gid, uid_t run) { return win::RootsOwnGroup(gid) || (run != 0 && win::OwnGroup(run, gid)); }

// Who besides the run's user and root could have changed what `fd` is, to
// follow its name. In a folder the loader searches (`searched`) a name
// another user adds is one it may take: a sticky folder they may write is
// open to them there.
TrustedFault Judge(int fd, const struct stat& info, uid_t run, bool searched = false) {
  using By = TrustedFault::By;
  TrustedFault fault;
  auto by = [&](By who, unsigned id) {
    fault.by = who;
    fault.id = id;
    return fault;
  };
  if (!TrustedUser(info.st_uid, run)) return by(By::kOwner, info.st_uid);
  if (S_ISLNK(info.st_mode)) return fault;
  // Elsewhere, in a sticky folder those who may write it only add entries
  // of their own, and each entry is checked.
  const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
  if ((info.st_mode & S_IWOTH) != 0 && (!sticky || searched)) return by(By::kEveryone, 0);
  if ((info.st_mode & S_IWGRP) != 0 && (!sticky || searched) && !TrustedGroup(info.st_gid, run))
    return by(By::kGroup, info.st_gid);
  // An access list's entries for named users and groups write only what
  // its mask lets them, and the mode's group bits are that mask: without
  // the group's write in the mode no entry gives another the write.
  if ((info.st_mode & S_IWGRP) == 0) return fault;
  std::vector<uid_t> users;
  std::vector<gid_t> groups;
  if (!win::AccessListWriters(Fd(fd), &users, &groups)) return by(By::kUnreadableList, 0);
  for (uid_t uid : users)
    if (!TrustedUser(uid, run)) return by(By::kListUser, uid);
  for (gid_t gid : groups)
    if (!TrustedGroup(gid, run)) return by(By::kListGroup, gid);
  return fault;
}

// The judgement of what `info` tells of in words; "" when nobody else could.
std::string Words(const TrustedFault& fault, const struct stat& info) {
  using By = TrustedFault::By;
  if (fault.by == By::kNobody) return std::string();
  if (fault.by == By::kOwner) return " belongs to user " + win::UserName(fault.id);
  const std::string owned = ", of user " + win::UserName(info.st_uid) + ", can be changed by ";
  const bool sticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0;
  const std::string adding = sticky ? ", who may add names to it" : "";
  switch (fault.by) {
    case By::kEveryone:
      return owned + "every user" + adding;
    case By::kGroup:
      return owned + "the members of group " + win::GroupName(fault.id) + adding;
    case By::kUnreadableList:
      return owned + "whoever its overlong access list names";
    case By::kListUser:
      return owned + "user " + win::UserName(fault.id) + " through its access list";
    default:
      return owned + "the members of group " + win::GroupName(fault.id) + " through its access list";
  }
}

std::string Untrusted(int fd, const struct stat& info, uid_t run, bool searched = false) {
  return Words(Judge(fd, info, run, searched), info);
}

// The fault of what `info` tells of, reached as `at`, for OpenTrusted's caller.
void Tell(TrustedFault* fault, TrustedFault judged, const std::string& at, const struct stat& info) {
  if (fault == nullptr) return;
  *fault = std::move(judged);
  fault->at = at;
  fault->owner = info.st_uid;
  fault->group = info.st_gid;
  fault->mode = info.st_mode;
}

// The folders opened so far, each with its name: ".." goes back to the
// folder the way came from, which was checked.
struct Way {
  std::vector<std::pair<int, std::string>> folders;
  ~Way() {
    for (auto& folder : folders) close(folder.first);
  }
  int Top() const { return folders.back().first; }
  std::string Below(const std::string& name) const {
    return folders.size() == 1 ? "/" + name : folders.back().second + "/" + name;
  }
  void Reset() {
    while (folders.size() > 1) Pop();
  }
  void Pop() {
    close(folders.back().first);
    folders.pop_back();
  }
};

void Split(const std::string& path, std::vector<std::string>& names) {
  std::vector<std::string> more;
  for (size_t at = 0; at <= path.size();) {
    const size_t end = std::min(path.find('/', at), path.size());
    if (end > at) more.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  names.insert(names.begin(), more.begin(), more.end());
}

int Refuse(std::string* error, const std::string& path, const std::string& why, int code = EACCES) {
  *error = path + " is not taken: " + why;
  errno = code;
  return -1;
}

}  // namespace

int OpenTrusted(const std::string& path, TrustedOpen kind, std::string* error, std::string* reached,
                TrustedFault* fault) {
  error->clear();
  if (fault != nullptr) *fault = TrustedFault();
  const bool ofFolder = kind == TrustedOpen::kFolderOfName || kind == TrustedOpen::kFolderOfTarget;
  std::string absolute = path;
  if (absolute.empty() || absolute[0] != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return Refuse(error, path, "the working folder has no name", errno);
    absolute = std::string(here) + "/" + path;
  }
  const uid_t run = geteuid();
  Way way;
  way.folders.emplace_back(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "");
  struct stat info;
  if (way.Top() < 0 || fstat(way.Top(), &info) != 0) return Refuse(error, path, "\"/\" cannot be opened", errno);
  if (TrustedFault judged = Judge(way.Top(), info, run); judged.by != TrustedFault::By::kNobody) {
    const std::string why = Words(judged, info);
    Tell(fault, std::move(judged), "/", info);
    return Refuse(error, path, "/" + why);
  }
  std::vector<std::string> names;
  Split(absolute, names);
  bool made = false;
  for (int links = 0; !names.empty();) {
    const std::string name = names.front();
    names.erase(names.begin());
    if (name == ".") continue;
    if (name == "..") {
      if (way.folders.size() > 1) way.Pop();
      continue;
    }
    const std::string shown = way.Below(name);
    // The folder of the last name, handed out as it was checked: its entry
    // is the caller's to open (and to judge) through it.
    const bool last = names.empty();
    auto folderOfLast = [&] {
      const int folder = way.Top();
      if (reached != nullptr) *reached = shown;
      way.folders.pop_back();
      return folder;
    };
    if (last && kind == TrustedOpen::kFolderOfName) return folderOfLast();
    int next = openat(way.Top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0 && errno == ENOENT && last && kind == TrustedOpen::kFolderOfTarget) return folderOfLast();
    if (next < 0 && errno == ENOENT && kind == TrustedOpen::kMakeFolder) {
      // Made from the folder opened, never by name; whoever was first keeps it.
      made = mkdirat(way.Top(), name.c_str(), 0777) == 0;
      next = openat(way.Top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    if (next < 0) {
      if (errno == ENOENT) return -1;
      return Refuse(error, path, shown + " cannot be opened: " + std::strerror(errno), errno);
    }
    if (fstat(next, &info) != 0) {
      const int failure = errno;
      close(next);
      return Refuse(error, path, shown + " cannot be looked at: " + std::strerror(failure), failure);
    }
    if (last && kind == TrustedOpen::kFolderOfTarget && !S_ISLNK(info.st_mode)) {
      close(next);
      return folderOfLast();
    }
    TrustedFault judged = Judge(next, info, run);
    std::string why = Words(judged, info);
    if (why.empty() && made && info.st_uid != run) {
      why = " was made meanwhile by user " + win::UserName(info.st_uid);
      judged.by = TrustedFault::By::kOwner;
      judged.id = info.st_uid;
    }
    made = false;
    if (!why.empty()) {
      Tell(fault, std::move(judged), shown, info);
      close(next);
      return Refuse(error, path, shown + (S_ISLNK(info.st_mode) ? ", a link," : "") + why);
    }
    if (S_ISLNK(info.st_mode)) {
      std::string target(4096, '\0');
      const ssize_t n = ++links <= 40 ? readlinkat(next, "", &target[0], target.size()) : -1;
      close(next);
      if (n <= 0) return Refuse(error, path, shown + " leads through too many links", ELOOP);
      target.resize(static_cast<size_t>(n));
      if (target[0] == '/') way.Reset();
      Split(target, names);
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      way.folders.emplace_back(next, shown);
      continue;
    }
    if (names.empty() && reached != nullptr) *reached = shown;
    if (names.empty() && kind == TrustedOpen::kAny) return next;
    if (!names.empty() || kind != TrustedOpen::kFile || !S_ISREG(info.st_mode)) {
      close(next);
      if (!names.empty()) return Refuse(error, path, shown + " is no folder", ENOTDIR);
      return Refuse(error, path, shown + (kind == TrustedOpen::kFile ? " is no regular file" : " is no folder"),
                    kind == TrustedOpen::kFile ? EINVAL : ENOTDIR);
    }
    // Opened to read through the checked descriptor's own name: the very
    // file checked, never another put under its name since.
    const int file = open(Fd(next).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int failure = errno;
    close(next);
    if (file < 0) return Refuse(error, path, shown + " cannot be opened: " + std::strerror(failure), failure);
    return file;
  }
  if (kind == TrustedOpen::kFile || ofFolder)
    return Refuse(error, path, way.folders.back().second + " is a folder", EISDIR);
  const int folder = way.Top();
  if (reached != nullptr) *reached = way.folders.size() == 1 ? "/" : way.folders.back().second;
  way.folders.pop_back();
  return folder;
}

namespace {

constexpr int kDeepest = 64;

// A walk of a tree: how strictly it takes folders (Untrusted's `searched`),
// and the folders it has looked at, each once however many links lead to it.
struct Tree {
  bool searched = false;
  std::set<std::pair<dev_t, ino_t>> seen;
};

bool EntriesTrusted(int folder, const std::string& path, int depth, Tree& tree, std::string* error);

// Whether the folder open at `fd` (O_PATH) is looked at for the first time in
// the walk; then its entries are, below `shown`.
bool FolderTrusted(int fd, const struct stat& info, const std::string& shown, int depth, Tree& tree,
                   std::string* error) {
  if (!tree.seen.emplace(info.st_dev, info.st_ino).second) return true;
  const int opened = open(Fd(fd).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (opened < 0) {
    *error = shown + " cannot be read: " + std::strerror(errno);
    return false;
  }
  const bool sound = EntriesTrusted(opened, shown, depth, tree, error);
  close(opened);
  return sound;
}

// Where a link below a searched folder leads: something that exists, in a
// folder no other user may add a name to (else the name it leads to is
// theirs to make once it is gone), and a folder checked whole, as the loader
// looks in it as in the folder the link stands in.
bool TargetTrusted(const std::string& link, int depth, Tree& tree, std::string* error) {
  std::string reached;
  const int target = OpenTrusted(link, TrustedOpen::kAny, error, &reached);
  if (target < 0) {
    if (error->empty()) *error = link + " is not taken: " + link + ", a link, leads to no file that exists";
    return false;
  }
  struct stat info, holder;
  bool sound = fstat(target, &info) == 0;
  if (!sound) *error = reached + " cannot be looked at: " + std::strerror(errno);
  if (sound && reached != "/") {
    const std::string folder = win::ParentFolder(reached);
    const int above = OpenTrusted(folder, TrustedOpen::kFolder, error);
    sound = above >= 0 && fstat(above, &holder) == 0;
    if (!sound && error->empty()) *error = folder + " cannot be looked at: " + std::strerror(errno);
    if (const std::string why = sound ? Untrusted(above, holder, geteuid(), true) : std::string(); !why.empty()) {
      *error = link + " is not taken: " + folder + why;
      sound = false;
    }
    if (above >= 0) close(above);
  }
  if (sound && S_ISDIR(info.st_mode)) {
    if (const std::string why = Untrusted(target, info, geteuid(), true); !why.empty()) {
      *error = link + " is not taken: " + reached + why;
      sound = false;
    } else {
      sound = FolderTrusted(target, info, reached, depth + 1, tree, error);
    }
  }
  close(target);
  return sound;
}

// Every entry below the folder, as OpenTrusted checks the way to it.
bool EntriesTrusted(int folder, const std::string& path, int depth, Tree& tree, std::string* error) {
  if (depth >= kDeepest) {
    *error = path + " is not taken: it lies deeper than the " + std::to_string(kDeepest) + " levels looked at";
    return false;
  }
  DIR* entries = fdopendir(fcntl(folder, F_DUPFD_CLOEXEC, 0));
  if (entries == nullptr) {
    *error = path + " cannot be read: " + std::strerror(errno);
    return false;
  }
  const uid_t run = geteuid();
  bool sound = true;
  while (const dirent* entry = readdir(entries)) {
    const std::string name = entry->d_name, below = path + "/" + name;
    if (name == "." || name == "..") continue;
    const int fd = openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
      *error = below + " cannot be looked at: " + std::strerror(errno);
      if (fd >= 0) close(fd);
      sound = false;
      break;
    }
    const std::string why = Untrusted(fd, info, run, tree.searched);
    if (!why.empty()) {
      *error = below + " is not taken: " + below + (S_ISLNK(info.st_mode) ? ", a link," : "") + why;
      sound = false;
    } else if (S_ISLNK(info.st_mode) && tree.searched) {
      sound = TargetTrusted(below, depth, tree, error);
    } else if (S_ISLNK(info.st_mode)) {
      // Where a link leads is checked from "/" as the loader would follow it.
      const int target = OpenTrusted(below, TrustedOpen::kAny, error);
      if (target >= 0) close(target);
      sound = target >= 0 || error->empty();
    } else if (S_ISDIR(info.st_mode)) {
      sound = FolderTrusted(fd, info, below, depth + 1, tree, error);
    }
    close(fd);
    if (!sound) break;
  }
  closedir(entries);
  return sound;
}

bool WholeTreeTrusted(const std::string& path, bool searched, std::string* error, std::string* reached) {
  const int top = OpenTrusted(path, TrustedOpen::kFolder, error, reached);
  if (top < 0) {
    if (error->empty()) *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string shown = path;
  while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
  Tree tree;
  tree.searched = searched;
  struct stat info;
  bool sound = fstat(top, &info) == 0;
  if (!sound) *error = shown + " cannot be looked at: " + std::strerror(errno);
  // The way to it passed as any way does (in a sticky folder on it no other
  // user may replace the name the way goes on by); a searched folder itself
  // may not be one others add names to.
  if (const std::string why = sound && searched ? Untrusted(top, info, geteuid(), true) : std::string();
      !why.empty()) {
    *error = shown + " is not taken: " + shown + why;
    sound = false;
  }
  sound = sound && FolderTrusted(top, info, shown, 0, tree, error);
  close(top);
  return sound;
}

}  // namespace

bool TreeTrusted(const std::string& path, std::string* error) { return WholeTreeTrusted(path, false, error, nullptr); }

bool SearchedTreeTrusted(const std::string& path, std::string* error, std::string* reached) {
  return WholeTreeTrusted(path, true, error, reached);
}

bool HivesTrusted(std::string* error) {
  const ConfigLocations locations = GetConfigLocations();
  for (const std::string& hive : {locations.userHive, locations.machineHive}) {
    if (hive.empty()) continue;
    const int fd = OpenTrusted(hive, TrustedOpen::kFile, error);
    if (fd >= 0) close(fd);
    if (fd < 0 && !error->empty()) return false;
  }
  error->clear();
  return true;
}

}  // namespace kvx
