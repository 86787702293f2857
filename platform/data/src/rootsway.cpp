// The way to a base with root's rights (data/rootsway.h): walked as root
// takes code (win/runas/trusted.h), told in the data layer's words.
#include "data/rootsway.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "framework/quoting.h"
#include "rootsway.h"
#include "win/runas/trusted.h"

namespace kvx {
namespace data {

namespace {

using By = TrustedFault::By;

// What another user may change on the way, as a clause.
std::string Words(const TrustedFault& fault) {
  const std::string at = "«" + EscapedValue(fault.at) + "»";
  // When another user owns a folder, link or file on the way, the clause names its kind, taken
  // from the mode, and its owner.
  if (fault.by == By::kOwner) {
    const char* kind = S_ISLNK(fault.mode) ? "ссылка" : S_ISDIR(fault.mode) ? "папка" : "файл";
    return at + " — " + kind + " пользователя " + win::UserName(fault.id);
  }
  // A folder whose access list is too long to read is treated as one that may grant writing to
  // anyone.
  if (fault.by == By::kUnreadableList)
    return "у папки " + at + " список доступа слишком длинный, чтобы его прочитать: он может дать запись в неё кому "
                             "угодно";
  char mode[8];
  // Only the permission bits are printed, as four octal digits: mode 040777 gives "0777", and a
  // sticky 041777 gives "1777".
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(fault.mode & 07777));
  std::string who;
  // Each remaining fault kind names who may change the folder; for a kind none of these tests
  // matches, who stays empty.
  if (fault.by == By::kEveryone) who = "любой пользователь";
  if (fault.by == By::kGroup) who = "группа " + win::GroupName(fault.id);
  if (fault.by == By::kListUser) who = "пользователь " + win::UserName(fault.id) + " по её списку доступа";
  if (fault.by == By::kListGroup) who = "группа " + win::GroupName(fault.id) + " по её списку доступа";
  return "в папке " + at + " (пользователя " + win::UserName(fault.owner) + " и группы " +
         win::GroupName(fault.group) + ", права " + mode + ") может переименовывать и заменять файлы " + who;
}

// The folder one open's walk reached, while a OneWalkPerOpen lives: the
// name reached (no link, "." or ".." in it) and its folder's descriptor.
struct Walked {
  bool open = false;
  std::string name;
  int folder = -1;
  void Forget() {
    if (folder >= 0) close(folder);
    folder = -1;
    name.clear();
  }
};
// Each thread keeps its own walk, so threads never see or close one another's cached descriptor.
thread_local Walked t_walked;

}  // namespace

// The cache works only while such an object lives on this thread; the destructor closes the cached
// descriptor and turns caching off.
OneWalkPerOpen::OneWalkPerOpen() { t_walked.open = true; }

OneWalkPerOpen::~OneWalkPerOpen() {
  t_walked.Forget();
  t_walked.open = false;
}

int OpenRootsFolderOf(const std::string& path, bool followLast, std::string* reached, std::string* refusal) {
  Walked& walked = t_walked;
  // A later call whose path is exactly the name an earlier walk reached skips the walk and gets a
  // duplicate of the cached descriptor, which the caller may close.
  if (walked.open && walked.folder >= 0 && path == walked.name) {
    *reached = walked.name;
    return fcntl(walked.folder, F_DUPFD_CLOEXEC, 0);
  }
  std::string error;
  TrustedFault fault;
  const int folder = OpenTrusted(path, followLast ? TrustedOpen::kFolderOfTarget : TrustedOpen::kFolderOfName, &error,
                                 reached, &fault);
  if (folder >= 0 && walked.open) {
    walked.Forget();
    walked.name = *reached;
    // The cache holds its own close-on-exec duplicate, so closing the returned descriptor leaves
    // the cached one open.
    walked.folder = fcntl(folder, F_DUPFD_CLOEXEC, 0);
  }
  // Only a fault attributed to another user writes *refusal; other failures leave it untouched.
  if (folder < 0 && fault.by != By::kNobody) {
    *refusal = "путь к «" + EscapedValue(path) + "» может изменить другой пользователь: " + Words(fault) +
               "; процесс с правами root открывает базу данных и файлы рядом с ней, только если ни папку, ни ссылку "
               "на пути к ним не может изменить другой пользователь: укажите для баз папку пользователя root";
    errno = EACCES;
  }
  return folder;
}

std::string ReachedBase(const std::string& path, std::string* refusal) {
  // Without root's rights no checked walk is made: realpath resolves every link, and failure gives
  // "".
  if (geteuid() != 0) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
  }
  std::string reached;
  const int folder = OpenRootsFolderOf(path, true, &reached, refusal);
  if (folder < 0) return std::string();
  // Only the reached name is wanted, so the descriptor is closed at once.
  close(folder);
  return reached;
}

std::string WayOthersMayChange(const std::string& path) {
  // Without root's rights nothing is reported, as nobody's changes are guarded against.
  if (geteuid() != 0) return std::string();
  std::string error;
  TrustedFault fault;
  const int folder = OpenTrusted(path, TrustedOpen::kFolderOfName, &error, nullptr, &fault);
  if (folder >= 0) close(folder);
  // The open's error text is ignored; only the fault decides, and "" means nobody else may change
  // the way.
  return fault.by == By::kNobody ? std::string() : Words(fault);
}

}  // namespace data
}  // namespace kvx
