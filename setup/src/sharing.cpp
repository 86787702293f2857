// Bases several users share. Every base the setup registers is one its
// user can write: the file, and its folder, where SQLite keeps the journal
// of each store beside the base; otherwise every store of theirs would fail.
// A folder an administrator made for a group to share is one with the
// setgid bit and the group's write, not writable by every user: what is
// made in it takes its group. There, and only for a user of that group, the
// folder the setup makes for the main bases, and the main bases it copies
// into it, get the group's write, so that each user of the group stores
// into them; elsewhere they stay their user's (0755, 0644). Every mode is
// set through the descriptor of what the setup made: the folder opened as
// it was made, the copy before its name is put in place. The user's base is
// never given to a group: it stays its user's own unless they give it away
// themselves. Root keeps bases only where no other user may change the way
// to them (data/rootsway.h), so root shares nothing.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "data/rootsway.h"
#include "harlen.h"
#include "win/path.h"
#include "win/runas/placed.h"
#include "win/runas/trusted.h"

namespace harlen {

namespace {

std::string Owners(const struct stat& info) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return "пользователя " + kvx::win::UserName(info.st_uid) + " и группы " + kvx::win::GroupName(info.st_gid) + ", права " + mode;
}

// The descriptor path of the base's folder (the file's path without its name).
std::string FolderOf(const kvx::PlacedFile& base) {
  const std::string through = base.ThroughFolder();
  return through.substr(0, through.rfind('/'));
}

}  // namespace

CString UnwritableBase(const kvx::PlacedFile& base, const CString& shown, bool usersBase, CString* advice) {
  struct stat file, folder;
  const std::string folderPath = FolderOf(base);
  if (!base.Stat(file) || stat(folderPath.c_str(), &folder) != 0) return CString();
  const std::string path = kvx::ToNativePath(shown.str());
  std::string why;
  // Asked of the kernel as the run's user: its modes, access lists,
  // read-only mounts and capabilities all count.
  if (faccessat(AT_FDCWD, base.ThroughFolder().c_str(), R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
    why = errno == EROFS ? "файловая система, в которой лежит файл, смонтирована только для чтения"
                         : "файл " + Owners(file);
  } else if (faccessat(AT_FDCWD, folderPath.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    const std::string name = path.substr(0, path.rfind('/'));
    why = (errno == EROFS ? "папка " + name + " лежит в файловой системе, смонтированной только для чтения"
                          : "в папку " + name + " (" + Owners(folder) + ") ему нельзя записывать") +
          ", а SQLite при каждой записи держит рядом с базой её журнал";
  }
  if (why.empty()) return CString();
  const std::string me = kvx::win::UserName(geteuid());
  if (usersBase && file.st_uid != geteuid()) {
    *advice = "У каждого пользователя своя база пользователя: укажите для неё папку, в которую можете записывать вы "
              "(по умолчанию \"Kalvex DIVO 1.0\" в ваших документах).";
    return CString("База пользователя " + path + " — база пользователя " + kvx::win::UserName(file.st_uid) +
                   ", пользователь " + me + " не может в неё записывать (" + why + ").");
  }
  if (usersBase) {
    *advice = "Дайте себе право записи в базу пользователя и в её папку или укажите для неё другую папку.";
    return CString("Пользователь " + me + " не может записывать в базу пользователя " + path + ": " + why + ".");
  }
  *advice = "Чтобы базы данных могли изменять несколько пользователей, администратор даёт им общую группу, а папке баз "
            "данных — эту группу и бит setgid: в такой папке программа настройки делает папку Data и базы в ней "
            "доступными группе для записи (docs/setup.md, \"Sharing bases between users\"). Либо укажите папку баз "
            "данных, в которую можете записывать вы.";
  return CString("Пользователь " + me + " не может записывать в базу данных " + path + ": " + why + ".");
}

bool SharedWithGroup(const struct stat& folder) {
  // Root shares nothing: a base another user may write is one root's
  // processes never open.
  if (geteuid() == 0 || (folder.st_mode & (S_ISGID | S_IWGRP)) != (S_ISGID | S_IWGRP) ||
      (folder.st_mode & S_IWOTH) != 0)
    return false;
  if (folder.st_gid == getegid()) return true;
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0 && getgroups(count, groups.data()) != count) return false;
  return std::find(groups.begin(), groups.end(), folder.st_gid) != groups.end();
}

void ShareMadeFolder(int made, const kvx::PlacedFile& placed) {
  struct stat parent;
  if (made < 0 || stat(FolderOf(placed).c_str(), &parent) != 0) return;
  // A folder made in a setgid folder is setgid itself, of that folder's
  // group; elsewhere it loses a setgid bit it took.
  if (fchmod(made, SharedWithGroup(parent) ? 02775 : 0755) != 0) {
    // Best effort: what is made in it is told apart by its own mode.
  }
}

int CopiedBaseMode(int folder) {
  struct stat info;
  return folder >= 0 && fstat(folder, &info) == 0 && SharedWithGroup(info) ? 0664 : 0644;
}

CString RootsFolderRefusal(const CString& folder, const char* below, CString* advice) {
  if (geteuid() != 0) return CString();
  const std::string shown = kvx::ToNativePath(folder.str());
  const std::string why = kvx::data::WayOthersMayChange(shown + "/" + below);
  if (why.empty()) return CString();
  *advice = "Программа настройки с правами root открывает базы, только если ни папку, ни ссылку на пути к ним не может "
            "изменить другой пользователь: укажите для баз папку пользователя root.";
  return CString("Папка баз данных " + shown + " не годится для программы настройки с правами root: " + why +
                 "; базы в ней не открыты и не зарегистрированы.");
}

CString RootsRefusal(const kvx::PlacedFile& base, const CString& shown, CString* advice) {
  struct stat file;
  if (geteuid() != 0 || !base.Stat(file) || !S_ISREG(file.st_mode)) return CString();
  std::string whose;
  if (file.st_uid != 0)
    whose = "база пользователя " + kvx::win::UserName(file.st_uid);
  else if ((file.st_mode & S_IWOTH) != 0)
    whose = "в неё может записывать любой пользователь";
  else if ((file.st_mode & S_IWGRP) != 0 && !kvx::win::RootsOwnGroup(file.st_gid))
    whose = "в неё может записывать группа " + kvx::win::GroupName(file.st_gid);
  else
    return CString();
  *advice = CString("Программа настройки с правами root не открывает базу, которую может изменить другой пользователь: "
                    "укажите для баз папку пользователя root или запустите программу настройки от имени " +
                    (file.st_uid != 0 ? "пользователя " + kvx::win::UserName(file.st_uid) : std::string("того пользователя")) +
                    ".");
  return CString("База данных " + kvx::ToNativePath(shown.str()) + " — " + whose + "; она не зарегистрирована.");
}

}  // namespace harlen
