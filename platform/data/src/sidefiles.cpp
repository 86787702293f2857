// The guard of the files SQLite opens (data/sidefiles.h). It replaces the
// "open" system call of SQLite's Unix file layer (sqlite3_vfs's
// xSetSystemCall): every file that layer opens, the journal of a hot-journal
// check, the write-ahead log and its shared memory included, passes here.
// A shim VFS would see only what reaches xOpen, not the shared memory file
// the layer opens itself, and a look before SQLite's own open would leave
// a moment to swap the file; here the open is the guard's. Only how the
// layer names a base (xFullPathname, which resolves links) is replaced
// through a copy of the layer made SQLite's default, so that with root's
// rights no link is resolved but through the checked way.
#include "data/sidefiles.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "framework/quoting.h"
#include "rootsway.h"
#include "win/runas/trusted.h"

namespace kvx {
namespace data {

namespace {

using OpenCall = int (*)(const char*, int, int);
using UnlinkCall = int (*)(const char*);
using FullPathnameCall = int (*)(sqlite3_vfs*, const char*, int, char*);

OpenCall g_open = nullptr;  // the layer's own open
UnlinkCall g_unlink = nullptr;
sqlite3_vfs* g_layer = nullptr;
FullPathnameCall g_fullPathname = nullptr;  // the layer's own naming of a base
// The Unix layer as it is but for how it names a base: SQLite's default.
sqlite3_vfs g_guarded;
thread_local std::string t_refusal;

bool EndsWith(const char* path, const char* tail) {
  const size_t length = std::strlen(path), size = std::strlen(tail);
  return length >= size && std::strcmp(path + length - size, tail) == 0;
}

bool IsSideFile(const char* path) {
  return EndsWith(path, "-journal") || EndsWith(path, "-wal") || EndsWith(path, "-shm");
}

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISDIR(mode)) return "папка";
  if (S_ISSOCK(mode)) return "сокет";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "устройство";
  return "не обычный файл";
}

int Refuse(const char* path, const std::string& kind, int error) {
  t_refusal = "«" + EscapedValue(path) + "» — " + kind +
              ", а не обычный файл, и SQLite не открывает его: пока он там, база данных рядом с ним не открывается";
  errno = error;
  return -1;
}

// Who besides root may change a regular file: "" when nobody. Its owner, a
// group other than root's with the write right, every user, or an access
// list beyond the mode (read as one that may give the right to anyone).
std::string OthersWhoMayWrite(int fd, const struct stat& info) {
  if (info.st_uid != 0) return "файл пользователя " + win::UserName(info.st_uid);
  if ((info.st_mode & S_IWOTH) != 0) return "в файл может записывать любой пользователь";
  if ((info.st_mode & S_IWGRP) != 0 && !win::RootsOwnGroup(info.st_gid))
    return "в файл может записывать группа " + win::GroupName(info.st_gid);
  if (fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0)
    return "у файла есть список доступа, который может дать запись другим пользователям";
  return "";
}

// Looks at what was opened: refuses a FIFO, anything but a regular file at
// a side file's name, and with root's rights a file another user may change.
int Checked(int fd, const char* path, int flags, bool side) {
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  if (S_ISFIFO(info.st_mode) || (side && !S_ISREG(info.st_mode))) {
    close(fd);
    return Refuse(path, KindOf(info.st_mode), EACCES);
  }
  // With root's rights no file another user may change is opened: a
  // trigger or a view of theirs would run with root's rights, and a journal
  // of theirs would be played back into a base of root's.
  if (S_ISREG(info.st_mode) && geteuid() == 0) {
    const std::string others = OthersWhoMayWrite(fd, info);
    if (!others.empty()) {
      close(fd);
      t_refusal = "«" + EscapedValue(path) + "» — " + others +
                  ", а процесс с правами root не открывает базу данных и файлы рядом с ней, которые может изменить "
                  "другой пользователь: запустите программу от имени того пользователя или укажите базу в папке "
                  "пользователя root";
      errno = EACCES;
      return -1;
    }
  }
  if ((flags & O_NONBLOCK) == 0) {
    const int status = fcntl(fd, F_GETFL);
    if (status != -1) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  }
  return fd;
}

// With root's rights the file is opened through the descriptor of its
// folder, reached from "/" with every folder and link on the way checked
// (data/rootsway.h), never following a link at its own name: the name
// SQLite opens is the one GuardedFullPathname reached, links resolved.
int RootsOpen(const char* path, int flags, int mode, bool side) {
  std::string reached;
  const int folder = OpenRootsFolderOf(path, false, &reached, &t_refusal);
  if (folder < 0) return -1;
  const std::string name = reached.substr(reached.rfind('/') + 1);
  const int fd = openat(folder, name.c_str(), flags | O_NONBLOCK | O_NOFOLLOW, mode);
  struct stat link;
  if (fd < 0 && errno == ELOOP) {
    const bool named = fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0;
    close(folder);
    const std::string whose = named ? "ссылка пользователя " + win::UserName(link.st_uid) : std::string("ссылка");
    if (side) return Refuse(path, whose, EACCES);
    t_refusal = "«" + EscapedValue(path) + "» — " + whose +
                ", поставленная на место базы данных после того, как путь к ней был проверен; процесс с правами root "
                "не открывает базу данных через ссылку, которую не проверил";
    errno = EACCES;
    return -1;
  }
  const int failure = errno;
  close(folder);
  errno = failure;
  return fd;
}

// Never waits at the open; a side file must be a regular file of that name,
// and nothing SQLite opens may be a FIFO, whose reads would wait too.
int GuardedOpen(const char* path, int flags, int mode) {
  const bool side = path != nullptr && IsSideFile(path);
  if (path != nullptr && geteuid() == 0) {
    const int fd = RootsOpen(path, flags, mode, side);
    if (fd < 0) return fd;
    return Checked(fd, path, flags, side);
  }
  const int fd = g_open(path, flags | O_NONBLOCK | (side ? O_NOFOLLOW : 0), mode);
  if (fd < 0) {
    struct stat link;
    if (side && errno == ELOOP)
      return Refuse(path,
                    lstat(path, &link) == 0 ? "ссылка пользователя " + win::UserName(link.st_uid) : std::string("ссылка"),
                    EACCES);
    return fd;
  }
  return Checked(fd, path, flags, side);
}

// SQLite deletes a journal by its name when a store ends. With root's
// rights it is deleted only through the checked way too.
int GuardedUnlink(const char* path) {
  if (geteuid() != 0) return g_unlink(path);
  std::string reached;
  const int folder = OpenRootsFolderOf(path, false, &reached, &t_refusal);
  if (folder < 0) return -1;
  const int done = unlinkat(folder, reached.substr(reached.rfind('/') + 1).c_str(), 0);
  const int failure = errno;
  close(folder);
  errno = failure;
  return done;
}

// SQLite names a base by its full path, every link on it resolved, and
// opens the base and the files beside it by that name. With root's rights
// the links are resolved only through the checked way: a link another user
// may change, or one in a folder they may change, is refused here, before
// its target is ever named.
int GuardedFullPathname(sqlite3_vfs*, const char* path, int size, char* out) {
  if (geteuid() != 0) return g_fullPathname(g_layer, path, size, out);
  std::string reached;
  const int folder = OpenRootsFolderOf(path, true, &reached, &t_refusal);
  if (folder < 0) return SQLITE_CANTOPEN;
  close(folder);
  if (reached.size() >= static_cast<size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, reached.c_str(), reached.size() + 1);
  return SQLITE_OK;
}

}  // namespace

void GuardSideFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* layer = sqlite3_vfs_find("unix");
    if (layer == nullptr || layer->iVersion < 3 || layer->xGetSystemCall == nullptr) return;
    g_open = reinterpret_cast<OpenCall>(layer->xGetSystemCall(layer, "open"));
    g_unlink = reinterpret_cast<UnlinkCall>(layer->xGetSystemCall(layer, "unlink"));
    if (g_open == nullptr || g_unlink == nullptr) return;
    layer->xSetSystemCall(layer, "open", reinterpret_cast<sqlite3_syscall_ptr>(&GuardedOpen));
    layer->xSetSystemCall(layer, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&GuardedUnlink));
    g_layer = layer;
    g_fullPathname = layer->xFullPathname;
    g_guarded = *layer;
    g_guarded.pNext = nullptr;
    g_guarded.zName = "kvx-guarded";
    g_guarded.xFullPathname = &GuardedFullPathname;
    sqlite3_vfs_register(&g_guarded, 1);
  });
}

std::string TakeSideFileRefusal() { return std::exchange(t_refusal, std::string()); }

}  // namespace data
}  // namespace kvx
