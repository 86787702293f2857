// The guard of the files SQLite opens (data/sidefiles.h). It replaces the
// "open" system call of SQLite's Unix file layer (sqlite3_vfs's
// xSetSystemCall): every file that layer opens, the journal of a hot-journal
// check, the write-ahead log and its shared memory included, passes here.
// A shim VFS would see only what reaches xOpen, not the shared memory file
// the layer opens itself, and a look before SQLite's own open would leave
// a moment to swap the file; here the open is the guard's.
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
#include "win/runas/trusted.h"

namespace kvx {
namespace data {

namespace {

using OpenCall = int (*)(const char*, int, int);

OpenCall g_open = nullptr;  // the layer's own open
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

// Never waits at the open; a side file must be a regular file of that name,
// and nothing SQLite opens may be a FIFO, whose reads would wait too.
int GuardedOpen(const char* path, int flags, int mode) {
  const bool side = path != nullptr && IsSideFile(path);
  const int fd = g_open(path, flags | O_NONBLOCK | (side ? O_NOFOLLOW : 0), mode);
  if (fd < 0) {
    struct stat link;
    if (side && errno == ELOOP)
      return Refuse(path,
                    lstat(path, &link) == 0 ? "ссылка пользователя " + win::UserName(link.st_uid) : std::string("ссылка"),
                    EACCES);
    return fd;
  }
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

}  // namespace

void GuardSideFiles() {
  static std::once_flag once;
  std::call_once(once, [] {
    sqlite3_vfs* layer = sqlite3_vfs_find("unix");
    if (layer == nullptr || layer->iVersion < 3 || layer->xGetSystemCall == nullptr) return;
    g_open = reinterpret_cast<OpenCall>(layer->xGetSystemCall(layer, "open"));
    if (g_open != nullptr)
      layer->xSetSystemCall(layer, "open", reinterpret_cast<sqlite3_syscall_ptr>(&GuardedOpen));
  });
}

std::string TakeSideFileRefusal() { return std::exchange(t_refusal, std::string()); }

}  // namespace data
}  // namespace kvx
