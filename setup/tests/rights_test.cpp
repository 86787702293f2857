// An administrator's run on a user's root, and the user's own files and
// locks: the run never keeps root's rights where the user can reach, never
// writes through a link, never takes root's group, knows its root however it
// is spelled, and takes locks that are the user's alone, waiting for them
// once.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <functional>
#include <ctime>

#include "data/ado.h"
#include "data/testing.h"
#include "fixture.h"
#include "held_lock.h"
#include "processes.h"
#include "access_list.h"
#include "win/runas/elfobject.h"
#include "win/windows.h"

namespace harlentest {
namespace {

using ::testing::HasSubstr;

constexpr uid_t kUser = 54321;

// Every entry below the folder given to the user (the folder too).
void GiveTree(const std::string& folder, uid_t uid, gid_t gid) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
  ASSERT_EQ(chown(folder.c_str(), uid, gid), 0);
}

// The entries below the folder that do not belong to the user (or that are
// of the group given).
std::vector<std::string> NotTheirs(const std::string& folder, uid_t uid, gid_t badGroup = gid_t(-1)) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) == 0 && (info.st_uid != uid || info.st_gid == badGroup))
      found.push_back(entry.path().string());
  }
  return found;
}

// A folder outside the root, gone with the test.
struct Scratch {
  Scratch() {
    path = (fs::temp_directory_path() / "kvxrights-XXXXXX").string();
    if (mkdtemp(&path[0]) == nullptr) path.clear();
    chmod(path.c_str(), 0755);
  }
  ~Scratch() {
    if (!path.empty()) fs::remove_all(path);
  }
  std::string path;
};

// The product installed into `work` (its folder "product"), readable by
// every user: the build's own may lie in a folder only its owner may enter.
// Empty when the installation failed (a failure of the test then).
std::string ProductIn(const Scratch& work) {
  const std::string product = work.path + "/product";
  const int status = RunProgram({"/bin/sh", "-c", "cmake --install \"$1\" --prefix \"$2\" && chmod -R a+rX \"$2\"",
                                 "sh", KVX_BUILD_DIR, product},
                                work.path + "/install.txt");
  EXPECT_EQ(status, 0) << TestRoot::ReadFile(work.path + "/install.txt");
  return status == 0 ? product : std::string();
}

class RightsTest : public SetupTest {
 protected:
  std::string Bases() const { return root.Path() + "/Documents/Kalvex DIVO 1.0"; }
};

// The user owns their root. While an administrator's run decides whom it
// acts as, the root is swapped for a link to an empty folder of root's, at
// each system call of that decision in turn, and back at the next call or
// once the decision is over: whatever it saw, the run gives up root's rights
// before it goes on (it is stopped there), and made nothing of root's in the
// root and nothing in root's folder.
TEST_F(RightsTest, ARootSwappedForALinkWhileTheRunDecidesNeverKeepsRootsRights) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  const std::string empty = work.path + "/empty", link = work.path + "/link";
  fs::create_directories(empty);
  fs::create_directory_symlink(empty, link);
  ASSERT_EQ(lchown(link.c_str(), kUser, kUser), 0);
  GiveTree(root.Path(), kUser, kUser);
  for (const char* which : {"installation", "removal"}) {
    SCOPED_TRACE(which);
    const bool removal = std::string(which) == "removal";
    const std::string script = work.path + "/" + which + ".scr";
    TestRoot::WriteFile(script, removal ? "msg yes\nmsg yes\n" : "dlg ok\n");
    std::vector<std::string> program = {KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", script};
    if (removal) program.push_back("/U");
    const TracedRun whole = RunWithStops(program, kDecisionBegins, {}, SYS_setresuid);
    if (!whole.traced) GTEST_SKIP() << "this system does not let a process trace its child";
    ASSERT_GT(whole.watchedAt, 0);
    // Only a call that looks up a name on the way to the root, or a path in
    // it, sees the swap; the last such call ends the decision's look.
    std::vector<std::string> way = {"registry"};
    for (const auto& name : fs::path(root.Path())) way.push_back(name.string());
    auto onTheWay = [&](const std::string& name) {
      return std::find(way.begin(), way.end(), name) != way.end() || name.rfind(root.Path(), 0) == 0;
    };
    long looked = 0;
    for (long at = 0; at <= whole.watchedAt; ++at)
      if (onTheWay(whole.names[static_cast<size_t>(at)]) && whole.names[static_cast<size_t>(at)] != "/") looked = at;
    for (long at = 0; at <= looked && !HasFailure(); ++at) {
      if (!onTheWay(whole.names[static_cast<size_t>(at)])) continue;
      auto swap = [&](pid_t) {
        ASSERT_EQ(renameat2(AT_FDCWD, root.Path().c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
      };
      for (const long back : {at + 1, std::max(at + 1, whole.watchedAt)}) {
        SCOPED_TRACE("swapped at system call " + std::to_string(at) + " and back at " + std::to_string(back));
        const TracedRun run =
            RunWithStops(program, kDecisionBegins, {{at, swap}, {back, swap}}, SYS_setresuid, true);
        if (!fs::is_symlink(link)) swap(0);  // a run that ended before it was swapped back
        EXPECT_GE(run.watchedAt, 0) << "the run kept root's rights";
        EXPECT_TRUE(fs::is_empty(empty));
        EXPECT_THAT(NotTheirs(root.Path(), kUser), ::testing::IsEmpty());
      }
    }
  }
}

// The setup's script, which root gave and only root may read, is read as
// the user whose root the run works on, as every file named to the run:
// refused, naming that user, before the run makes anything in the root.
TEST_F(RightsTest, TheScriptRootGaveIsReadAsTheUserWhoseRootTheRunWorksOn) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  GiveTree(root.Path(), kUser, kUser);
  const std::string before = TestRoot::ReadFile(root.UserHive());
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  ASSERT_EQ(chmod(work.path.c_str(), 0700), 0);
  const std::string output = work.path + "/output.txt", script = work.path + "/install.scr";
  TestRoot::WriteFile(script, "dlg ok\n");
  ASSERT_EQ(chmod(script.c_str(), 0600), 0);
  EXPECT_EQ(RunProgram({KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", script}, output), 2);
  const passwd* known = getpwuid(kUser);
  EXPECT_EQ(TestRoot::ReadFile(output), "harlen: cannot read the script " + script + ": Permission denied (the script "
                                        "is read as the user " + (known ? std::string(known->pw_name) + ", " : "") +
                                        "uid 54321, whose root the run works on: put it where that user may read it)\n");
  EXPECT_FALSE(fs::exists(Bases()));
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()), before);
}

// A root that does not exist yet, where another user puts a link or a file
// while the run makes it (the run is held at the call that makes it): the
// run makes nothing there, and says what stands there and whose it is.
TEST(ProgramIdentity, ARootTakenWhileItIsMadeIsNamedForWhatStandsThere) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  ASSERT_EQ(chmod(work.path.c_str(), 01777), 0);
  const std::string root = work.path + "/root", script = work.path + "/empty.scr", elsewhere = work.path + "/elsewhere",
                    output = work.path + "/output.txt";
  TestRoot::WriteFile(script, "");
  fs::create_directories(elsewhere);
  const std::vector<std::string> program = {KVX_HARLEN_PROGRAM, "--root", root, "--script", script};
  const TracedRun whole = RunWithStops(program, kDecisionBegins, {}, SYS_mkdirat);
  if (!whole.traced) GTEST_SKIP() << "this system does not let a process trace its child";
  ASSERT_GE(whole.watchedAt, 0);
  const struct {
    const char* what;
    std::function<void()> plant;
    std::string told;
  } cases[] = {
      {"a link", [&] { fs::create_directory_symlink(elsewhere, root); }, " is a link made meanwhile by user 54321"},
      {"a file", [&] { TestRoot::WriteFile(root, ""); }, " is no folder made meanwhile by user 54321"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root);
    const auto plant = [&](pid_t) {
      c.plant();
      ASSERT_EQ(lchown(root.c_str(), kUser, kUser), 0);
    };
    const TracedRun run = RunWithStops(program, kDecisionBegins, {{whole.watchedAt, plant}}, ~0ull, false, output);
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(TestRoot::ReadFile(output), HasSubstr("harlen: the configuration root " + root + " cannot be made: " +
                                                      root + c.told));
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

// The user's documents and application data hold links to another's files
// where the setup log, the installation record, the autoload list and the
// database folder go: nothing is written through them, and each is named.
TEST_F(RightsTest, LinksWhereTheSetupWritesAreNeverWrittenThroughAndAreNamed) {
  const Scratch theirs;
  ASSERT_FALSE(theirs.path.empty());
  for (const char* file : {"/record", "/list", "/log"}) TestRoot::WriteFile(theirs.path + file, "theirs");
  fs::create_directories(theirs.path + "/bases");
  const std::string logFolder = root.Path() + "/Documents/Kalvex DIVO";
  fs::create_symlink(theirs.path + "/record", logFolder + "/install.log");
  fs::create_symlink(theirs.path + "/list", AutoLoadPath());
  fs::create_directory_symlink(theirs.path + "/bases", Bases());
  TSetupOptions options = Options();
  options.SetMainDatabaseFolder(Bases().c_str());
  options.SetUserDatabaseFolder(Bases().c_str());
  EXPECT_FALSE(harlen::RunSetup(nullptr, options));
  const std::string log = LogText();
  EXPECT_THAT(log, HasSubstr("\r\nФайл " + Bases() + " : ОШИБКА 5 "));
  EXPECT_THAT(log, HasSubstr("\r\nФайл " + root.Path() + "/Documents\\Kalvex DIVO\\install.log : ОШИБКА 5 "));
  EXPECT_THAT(log, HasSubstr(">>> Ошибка открытия файла автозагрузки < " + root.Path() +
                             "/AppData\\RUDodo\\ZWCAD 2011\\AppAutoLoad.app > : ОШИБКА 5"));

  // The setup log itself a link: the closing box names it.
  fs::remove(LogPath());
  fs::create_symlink(theirs.path + "/log", LogPath());
  driver.ClearLog();
  EXPECT_FALSE(harlen::RunSetup(nullptr, options));
  ASSERT_FALSE(driver.Boxes().empty());
  EXPECT_THAT(driver.Boxes().back().text, HasSubstr("Журнал установки не записан (" + root.Path() +
                                                    "/Documents\\Kalvex DIVO\\HRLOG.txt)."));
  for (const char* file : {"/record", "/list", "/log"}) EXPECT_EQ(TestRoot::ReadFile(theirs.path + file), "theirs");
  EXPECT_TRUE(fs::is_empty(theirs.path + "/bases"));
}

// A user the system does not know, whose root is of root's group: the run
// takes a group that gives no rights, so what it makes is not of root's
// group, and a forged record cannot make it delete a base in a folder that
// only root's group may change.
TEST_F(RightsTest, AUserTheSystemDoesNotKnowNeverGetsRootsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kUnknown = 1234;
  const std::string locked = root.Path() + "/Locked/Data/arm.db";
  MakeDatabase(locked, "arm_rows");
  ASSERT_EQ(FxSettings().SetString("Software\\DORVEK Software\\KVX\\Removal", "File1", locked.c_str(), false), 0u);
  GiveTree(root.Path(), kUnknown, 0);
  ASSERT_EQ(chown((root.Path() + "/Locked/Data").c_str(), 0, 0), 0);
  ASSERT_EQ(chmod((root.Path() + "/Locked/Data").c_str(), 0775), 0);
  const Scratch work;
  const std::string output = work.path + "/output.txt";
  TestRoot::WriteFile(work.path + "/install.scr", "dlg ok\n");
  TestRoot::WriteFile(work.path + "/remove.scr", "msg yes\nmsg yes\n");
  ASSERT_EQ(RunProgram({KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", work.path + "/install.scr"}, output), 0)
      << TestRoot::ReadFile(output);
  EXPECT_THAT(NotTheirs(Bases(), kUnknown, 0), ::testing::IsEmpty());
  for (const std::string& made : {root.UserHive(), root.Path() + "/registry/setup.lock", Bases(), LogPath(),
                                  root.Path() + "/Documents/Kalvex DIVO/install.log"}) {
    struct stat info;
    ASSERT_EQ(lstat(made.c_str(), &info), 0) << made;
    EXPECT_NE(info.st_gid, 0u) << made;
  }
  EXPECT_EQ(RunProgram({KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", work.path + "/remove.scr", "/U"},
                       output),
            1);
  EXPECT_THAT(TestRoot::ReadFile(output), HasSubstr(locked + " : ОШИБКА 5"));
  EXPECT_TRUE(fs::exists(locked));
}

// Root runs the installation with a umask that leaves group write for a
// user the system does not know, whose group (the unprivileged one) others
// have too: nothing the run makes in the root is writable by a group or by
// others, and what it replaces keeps its mode.
TEST_F(RightsTest, WhatARunMakesForAUserNoGroupOrOtherMayWriteWhateverRootsUmask) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  GiveTree(root.Path(), kUser, kUser);
  std::set<std::string> before;
  for (const auto& entry : fs::recursive_directory_iterator(root.Path())) before.insert(entry.path().string());
  const Scratch work;
  const std::string output = work.path + "/output.txt";
  TestRoot::WriteFile(work.path + "/install.scr", "dlg ok\n");
  const mode_t umaskBefore = umask(002);
  const int status = RunProgram({KVX_HARLEN_PROGRAM, "--root", root.Path(), "--script", work.path + "/install.scr"},
                                output);
  umask(umaskBefore);
  ASSERT_EQ(status, 0) << TestRoot::ReadFile(output);
  std::vector<std::string> made, writable;
  for (const auto& entry : fs::recursive_directory_iterator(root.Path())) {
    struct stat info;
    ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
    if (before.count(entry.path().string()) == 0) made.push_back(entry.path().string());
    if (!S_ISLNK(info.st_mode) && (info.st_mode & 022) != 0) writable.push_back(entry.path().string());
  }
  for (const std::string& path : {Bases(), Bases() + "/Data", Bases() + "/Data/arm.db", LogPath(), AutoLoadPath(),
                                  root.Path() + "/Documents/Kalvex DIVO/install.log"})
    EXPECT_NE(std::find(made.begin(), made.end(), path), made.end()) << path << " was not made";
  EXPECT_THAT(writable, ::testing::IsEmpty());
}

// However the root is spelled, the removal knows the bases the
// installation put there as the root's: it deletes them, and ends complete.
// The switch stands after the program's options.
TEST_F(RightsTest, ARootIsTheSameRootHoweverItIsSpelled) {
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  const std::string base = work.path + "/root";
  fs::create_directories(work.path + "/x");
  fs::copy(root.Path(), base, fs::copy_options::recursive);
  TestRoot::WriteFile(work.path + "/install.scr", "dlg ok\n");
  TestRoot::WriteFile(work.path + "/remove.scr", "msg yes\nmsg yes\n");
  const std::string output = work.path + "/output.txt";
  // Runs the program from the work folder.
  auto run = [&](std::vector<std::string> args) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work.path.c_str()) != 0) _exit(126);
      ExecProgram(args, output);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string bases = base + "/Documents/Kalvex DIVO 1.0";
  for (const std::string& spelling :
       {std::string("./root"), std::string("root/."), std::string("x/../root"), work.path + "//root",
        work.path + "/./root"}) {
    SCOPED_TRACE(spelling);
    ASSERT_EQ(run({KVX_HARLEN_PROGRAM, "--root", base, "--script", work.path + "/install.scr"}), 0)
        << TestRoot::ReadFile(output);
    ASSERT_TRUE(fs::exists(bases + "/Data/arm.db"));
    EXPECT_EQ(run({KVX_HARLEN_PROGRAM, "--root", spelling, "--script", work.path + "/remove.scr", "/U"}), 0)
        << TestRoot::ReadFile(output);
    for (const char* file : {"/Data/arm.db", "/Data/gbases.db", "/UserData/user.db"})
      EXPECT_FALSE(fs::exists(bases + file)) << file;
    EXPECT_FALSE(fs::exists(base + "/Documents/Kalvex DIVO/install.log"));
  }
  // Any other word before the switch makes it an installation.
  EXPECT_EQ(run({KVX_HARLEN_PROGRAM, "--root", base, "--script", work.path + "/install.scr", "x", "/U"}), 0);
  EXPECT_TRUE(fs::exists(bases + "/Data/arm.db"));
}

// A user's hive, or the host's list of modules, that another user put in
// the user's root (while a folder was open to them) is not used by the
// user's own runs: it would name the libraries they load. The user runs the
// programs of a product folder of their reach, as a user's machine has it:
// the build's own may lie in a folder only its owner may enter.
TEST_F(RightsTest, AnotherUsersHiveOrModulesListIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs as other users";
  TestRoot::WriteFile(AutoLoadPath(), "");
  GiveTree(root.Path(), kUser, kUser);
  ASSERT_EQ(lchown(AutoLoadPath().c_str(), 1234, 1234), 0);
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  const std::string product = ProductIn(work);
  ASSERT_FALSE(product.empty());
  const std::string output = work.path + "/output.txt", script = work.path + "/install.scr";
  TestRoot::WriteFile(script, "dlg ok\n");
  const std::string asUser = "--reuid=" + std::to_string(kUser);
  const std::vector<std::string> user = {"/usr/bin/setpriv", asUser, "--regid=" + std::to_string(kUser), "--clear-groups"};
  auto run = [&](std::vector<std::string> program) {
    std::vector<std::string> args = user;
    args.insert(args.end(), program.begin(), program.end());
    return RunProgram(args, output);
  };
  EXPECT_EQ(run({product + "/bin/kalvex-host", "--root", root.Path(), "--script", "/dev/null"}), 1);
  EXPECT_THAT(TestRoot::ReadFile(output),
              HasSubstr("the autoload list " + AutoLoadPath() + " is not read, no module of it is loaded: " +
                        AutoLoadPath() + " is not taken: " + AutoLoadPath() + " belongs to user 1234"));
  ASSERT_EQ(lchown(root.UserHive().c_str(), 1234, 1234), 0);
  EXPECT_EQ(run({product + "/bin/harlen", "--root", root.Path(), "--script", script}), 1);
  EXPECT_THAT(TestRoot::ReadFile(output), HasSubstr("** Ошибка: Реестр пользователя не удалось прочитать: " +
                                                    root.UserHive() + ": it belongs to user 1234, not to user " +
                                                    std::to_string(kUser) + "."));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), "<missing>");
}

// The product folder is taken as a root is: an installation by root from a
// product folder a user could have written or named anything of refuses,
// and writes none of its modules into the autoload list.
TEST_F(RightsTest, AProductFolderAUserCouldChangeIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
  const std::string folder = product.substr(0, product.size() - 1), user = std::to_string(kUser);
  const Scratch elsewhere;
  ASSERT_FALSE(elsewhere.path.empty());
  const struct {
    const char* what;
    std::function<void()> make;
    std::string refusal;
  } cases[] = {
      {"the product folder is the user's", [&] { ASSERT_EQ(chown(folder.c_str(), kUser, kUser), 0); },
       folder + " is not taken: " + folder + " belongs to user " + user},
      {"a file in it is the user's",
       [&] { ASSERT_EQ(chown((product + "DataRO/arm.db").c_str(), kUser, kUser), 0); },
       product + "DataRO/arm.db is not taken: " + product + "DataRO/arm.db belongs to user " + user},
      {"a link of root's in it leads into the user's folder",
       [&] {
         ASSERT_EQ(chown(elsewhere.path.c_str(), kUser, kUser), 0);
         fs::create_directory_symlink(elsewhere.path, product + "Info");
       },
       product + "Info is not taken: " + elsewhere.path + " belongs to user " + user},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    driver.ClearLog();
    EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
    ASSERT_EQ(driver.Boxes().size(), 1u);
    EXPECT_THAT(driver.Boxes()[0].text, HasSubstr("Установка невозможна: папка продукта не принята (" + c.refusal + ")."));
    EXPECT_FALSE(fs::exists(AutoLoadPath()));
    EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), "<missing>");
    GiveTree(folder, 0, 0);
    fs::remove(product + "Info");
  }
  driver.ClearLog();
  EXPECT_TRUE(harlen::RunSetup(nullptr, Options()));
}

// A process with root's rights opens no base another user owns or may
// write, nor a file beside it another user put there: the data layer's
// guard refuses it at the open, with words that name the file and whose it
// is, for every opener (the host's connections and the setup alike). A base
// of root's that only root may write opens. The setup names the side file
// it was refused, as the user knows the base, not only its code.
TEST_F(RightsTest, RootsProcessOpensNoBaseOrSideFileAnotherUserMayChange) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
  constexpr gid_t kGroup = 54322;
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  const std::string base = work.path + "/objects.db", journal = base + "-journal", user = std::to_string(kUser);
  const std::string group = getgrgid(kGroup) != nullptr ? getgrgid(kGroup)->gr_name : std::to_string(kGroup);
  const std::string userName = getpwuid(kUser) != nullptr ? getpwuid(kUser)->pw_name : user;
  const struct {
    const char* what;
    uid_t uid;
    gid_t gid;
    mode_t mode;
    std::function<void()> beside;
    std::string words;  // "": it opens
  } cases[] = {
      {"root's, only root writes", 0, kGroup, 0644, [] {}, ""},
      {"another user's", kUser, 0, 0600, [] {}, "«" + base + "» — файл пользователя " + userName},
      {"root's, a group's to write", 0, kGroup, 0664, [] {}, "«" + base + "» — в файл может записывать группа " + group},
      {"root's, every user's to write", 0, 0, 0646, [] {}, "«" + base + "» — в файл может записывать любой пользователь"},
      {"root's, a journal beside it another user left", 0, 0, 0644,
       [&] {
         TestRoot::WriteFile(journal, std::string(4096, 'j'));
         ASSERT_EQ(chown(journal.c_str(), kUser, kUser), 0);
       },
       "«" + journal + "» — файл пользователя " + userName},
      {"root's, its journal another user's link to /etc/passwd", 0, 0, 0644,
       [&] {
         fs::create_symlink("/etc/passwd", journal);
         ASSERT_EQ(lchown(journal.c_str(), kUser, kUser), 0);
       },
       "«" + journal + "» — ссылка пользователя " + userName + ", а не обычный файл, и SQLite не открывает его"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(base);
    fs::remove(journal);
    kvx::testing::RunScript(base, "CREATE TABLE t (x); INSERT INTO t VALUES ('kept');");
    ASSERT_EQ(chown(base.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(chmod(base.c_str(), c.mode), 0);
    c.beside();
    const std::string before = TestRoot::ReadFile(base);
    std::string refused;
    try {
      ADODB::Connection connection;
      connection.Open(kvx::testing::JetConnectionString(base).c_str());
      ADODB::Recordset rows;
      rows.Open("SELECT x FROM t", connection);
      EXPECT_EQ(rows.GetField(0).ToString(), "kept");
    } catch (const _com_error& e) {
      refused = e.Description().str();
    }
    if (c.words.empty()) {
      EXPECT_EQ(refused, "");
    } else {
      const bool link = c.words.find("ссылка") != std::string::npos;
      EXPECT_THAT(refused, HasSubstr(c.words + (link ? ""
                                                     : ", а процесс с правами root не открывает базу данных и файлы "
                                                       "рядом с ней, которые может изменить другой пользователь: "
                                                       "запустите программу от имени того пользователя или укажите "
                                                       "базу в папке пользователя root")));
    }
    EXPECT_EQ(TestRoot::ReadFile(base), before);
  }
  EXPECT_EQ(fs::read_symlink(journal), "/etc/passwd");

  // The setup, on a base of root's whose journal is another user's link,
  // names the side file and whose link it is, and registers nothing.
  ASSERT_EQ(harlen::InstallDatabases(Options(), Log()), 0u);
  FxRegistry().DeleteKeyTree("Software\\DORVEK Software\\KVX", "modz11");
  const std::string gbases = root.Path() + "/Bases/Data/gbases.db";
  fs::create_symlink("/etc/passwd", gbases + "-journal");
  ASSERT_EQ(lchown((gbases + "-journal").c_str(), kUser, kUser), 0);
  const size_t logged = LogText().size();
  EXPECT_NE(harlen::InstallDatabases(Options(), Log()), 0u);
  EXPECT_THAT(LogText().substr(logged), HasSubstr("Файл " + gbases + " не открыт: «" + gbases +
                                                  "-journal» — ссылка пользователя " + userName + ", а не обычный файл"));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "GBASES"), "<missing>");
}

// A user names entries of a folder of theirs so that root's glob there
// puts the arguments of a run handed over first: the marker, what the
// hand-over's arguments once were (or a descriptor's number), and a root of
// theirs. Root runs each program on them with a root-only file open as
// descriptor 3 and a secret in its environment; a user runs them too (the
// product's programs, which the user may reach). Each run is refused at
// once, says why, and nothing of it runs: the user's root stays empty.
TEST_F(RightsTest, TheArgumentsOfAHandOverGivenByHandAreRefusedByEveryProgram) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs as other users";
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  const std::string product = ProductIn(work);
  ASSERT_FALSE(product.empty());
  const std::string marker = "--kvx-run-handed-over";
  const std::string asRoot = "the arguments look like those of a run handed over to a user (" + marker +
                             "), but no run was handed over: nothing is run\n",
                    asUser = "the arguments begin with " + marker +
                             ", which only a run root hands over to a user is started with: this run was not\n";
  const std::string user = std::to_string(kUser);
  const std::vector<std::string> asTheUser = {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user,
                                              "--clear-groups"};
  const struct {
    std::string entries[2];
    bool root;
  } cases[] = {
      {{marker, user + " 0 0 3"}, true},
      {{marker, "3"}, true},
      {{marker, "3"}, false},
  };
  const std::string output = work.path + "/output.txt";
  for (const auto& c : cases) {
    const std::string folder = work.path + "/glob";
    fs::remove_all(folder);
    fs::create_directories(folder + "/r");
    for (const std::string& entry : c.entries) TestRoot::WriteFile(folder + "/" + entry, "");
    GiveTree(folder, kUser, kUser);
    for (const char* name : {"harlen", "kalvex-host", "kvx-reg"}) {
      const std::string program = product + "/bin/" + name;
      SCOPED_TRACE(program + (c.root ? " as root on " : " as the user on ") + c.entries[1]);
      std::vector<std::string> args = c.root ? std::vector<std::string>() : asTheUser;
      args.insert(args.end(), {"/bin/sh", "-c", "cd \"$1\" && exec 3<\"$2\" && SECRET_OF_ROOT=s3cret exec \"$3\" *",
                               "sh", folder, c.root ? "/etc/shadow" : "/dev/null", program});
      EXPECT_EQ(RunProgram(args, output), 1);
      EXPECT_EQ(TestRoot::ReadFile(output), name + (": " + (c.root ? asRoot : asUser)));
      EXPECT_TRUE(fs::is_empty(folder + "/r"));
    }
  }
}

// The name under which the host needs the system's libedit: the loader
// looks for it in the product's lib/ first.
std::string EditLibraryName(const std::string& host) {
  const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  kvx::win::DynamicSection dynamic;
  std::string error;
  const bool read = fd >= 0 && kvx::win::ReadDynamicSection(fd, &dynamic, &error);
  if (fd >= 0) close(fd);
  for (const std::string& needed : read ? dynamic.needed : std::vector<std::string>())
    if (needed.rfind("libedit.so", 0) == 0) return needed;
  ADD_FAILURE() << host << " needs no libedit: " << error;
  return "libedit.so";
}

// Root's programs load the product's own programs and libraries before
// anything of theirs runs, from the folders the program's run path names
// (root's LD_* variables are not handed on), looking in lib/'s glibc-hwcaps
// folders first. Where another user may add or replace a name in them (a
// sticky folder they may write too), or change an entry of them or a
// folder above them, root's start warns at once, before the user has put
// anything there, and no run is handed to a user: the run on the user's
// root is refused by every program, its root unchanged. Once the user has
// planted a library where the host looks for libedit, it runs in root's
// own image (the loader maps it before anything of the program runs), but
// no image is started for the user, where it would run as root before the
// program takes the user's identity. The product is root's again
// afterwards: no warning, and the run is the user's.
TEST_F(RightsTest, ProductFoldersAnotherUserMayChangeAreNamedAtEachStartAndHandNoRunOver) {
  if (geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  std::string product = ProductIn(work);
  ASSERT_FALSE(product.empty());
  const std::string users = work.path + "/users", output = work.path + "/output.txt", user = std::to_string(kUser);
  const std::string sound = work.path + "/sound", sticky = work.path + "/sticky", records = work.path + "/records";
  const std::string lib = product + "/lib", library = lib + "/libkvx_win.so", hwcaps = lib + "/glibc-hwcaps/x86-64-v2";
  const std::string edit = EditLibraryName(product + "/bin/kalvex-host");
  const std::vector<std::string> asTheUser = {"/usr/bin/setpriv", "--reuid=" + user, "--regid=" + user,
                                              "--clear-groups"};
  // The user's library, where they may read it: the build may lie in a
  // folder only its owner may enter.
  const std::string planted = work.path + "/planted.so";
  fs::copy_file(KVX_PLANTED_EDIT, planted);
  for (const std::string& folder : {users, records, sticky}) fs::create_directories(folder);
  GiveTree(users, kUser, kUser);
  fs::permissions(records, fs::perms::all);
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  const std::string userIs = " belongs to user " + user, everyone = ", of user root, can be changed by every user";
  const struct {
    const char* what;
    std::function<void()> make;
    std::string why;      // the product's folder, then why
    std::string plant = "";   // where the user may put a library the host looks for; "" for none
    std::string loader = "";  // root's LD_LIBRARY_PATH
  } cases[] = {
      {"lib/ is the user's", [&] { ASSERT_EQ(chown(lib.c_str(), kUser, kUser), 0); },
       lib + " may be changed by another user than root (" + lib + " is not taken: " + lib + userIs + ")",
       lib + "/" + edit},
      {"a library every user may write",
       [&] { fs::permissions(library, fs::perms::others_write, fs::perm_options::add); },
       lib + " may be changed by another user than root (" + library + " is not taken: " + library + everyone + ")"},
      {"the folder above bin/ and lib/ is the user's", [&] { ASSERT_EQ(chown(product.c_str(), kUser, kUser), 0); },
       product + "/bin may be changed by another user than root (" + product + "/bin is not taken: " + product +
           userIs + ")"},
      {"lib/ is 1777", [&] { fs::permissions(lib, fs::perms::all | fs::perms::sticky_bit); },
       lib + " may be changed by another user than root (" + lib + " is not taken: " + lib + everyone +
           ", who may add names to it)",
       lib + "/" + edit},
      {"lib/ is 1775, of a group a user is in",
       [&] {
         ASSERT_EQ(chown(lib.c_str(), 0, kUser), 0);
         ASSERT_EQ(chmod(lib.c_str(), 01775), 0);
       },
       lib + " may be changed by another user than root (" + lib + " is not taken: " + lib +
           ", of user root, can be changed by the members of group " + user + ", who may add names to it)",
       lib + "/" + edit},
      {"a glibc-hwcaps folder the loader searches is 1777",
       [&] {
         fs::create_directories(hwcaps);
         fs::permissions(hwcaps, fs::perms::all | fs::perms::sticky_bit);
       },
       lib + " may be changed by another user than root (" + hwcaps + " is not taken: " + hwcaps + everyone +
           ", who may add names to it)",
       hwcaps + "/" + edit},
      {"a link of root's in lib/ leads to a missing file in a sticky folder",
       [&] { fs::create_symlink(sticky + "/" + edit, lib + "/" + edit); },
       lib + " may be changed by another user than root (" + lib + "/" + edit + " is not taken: " + lib + "/" +
           edit + ", a link, leads to no file that exists)",
       sticky + "/" + edit},
      {"an access list lets a user write lib/",
       [&] { ASSERT_TRUE(kvx::test::GrantWrite(lib, kvx::test::kAclUser, kUser)) << "no access lists here"; },
       lib + " may be changed by another user than root (" + lib + " is not taken: " + lib +
           ", of user root, can be changed by user " + user + " through its access list)",
       lib + "/" + edit},
      {"root's LD_LIBRARY_PATH names a sound copy, and the product's lib/ is the user's",
       [&] {
         ASSERT_EQ(RunProgram({"/bin/cp", "-a", product, sound}, output), 0);
         ASSERT_EQ(chown(lib.c_str(), kUser, kUser), 0);
       },
       lib + " may be changed by another user than root (" + lib + " is not taken: " + lib + userIs + ")",
       lib + "/" + edit, sound + "/lib"},
  };
  auto asRoot = [&](const std::string& loader, const std::string& record, std::vector<std::string> program) {
    std::vector<std::string> args = {"/usr/bin/env"};
    if (!loader.empty()) args.push_back("LD_LIBRARY_PATH=" + loader);
    if (!record.empty()) args.push_back("KVX_RECORD=" + record);
    args.insert(args.end(), program.begin(), program.end());
    return RunProgram(args, output);
  };
  const std::string script = work.path + "/install.scr";
  TestRoot::WriteFile(script, "dlg ok\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const std::string warning = ": warning: the product's folder " + c.why +
                                ": what runs from it runs as root, and no run is handed to a user from it\n";
    EXPECT_EQ(asRoot(c.loader, "", {product + "/bin/kalvex-host", "--root", root.Path(), "--script", "/dev/null"}), 0);
    EXPECT_THAT(TestRoot::ReadFile(output), HasSubstr("kalvex-host" + warning));
    const struct {
      const char* name;
      std::vector<std::string> args;
    } programs[] = {
        {"kalvex-host", {"--root", users, "--script", "/dev/null"}},
        {"harlen", {"--root", users, "--script", script}},
        {"kvx-reg", {"--root", users, "Software\\Kalvex", "Planted", "sz", "yes"}},
    };
    for (const auto& program : programs) {
      SCOPED_TRACE(program.name);
      std::vector<std::string> run = {product + "/bin/" + program.name};
      run.insert(run.end(), program.args.begin(), program.args.end());
      EXPECT_EQ(asRoot(c.loader, "", run), 1);
      EXPECT_EQ(TestRoot::ReadFile(output), program.name + warning + program.name + ": cannot act as " + user +
                                                ", whose root it is: the product's folder " + c.why +
                                                ": no run is handed to a user from it\n");
      EXPECT_TRUE(fs::is_empty(users));
    }
    if (!c.plant.empty()) {
      std::vector<std::string> plant = asTheUser;
      plant.insert(plant.end(), {"/bin/cp", planted, c.plant});
      ASSERT_EQ(RunProgram(plant, output), 0) << TestRoot::ReadFile(output);
      const std::string record = records + "/record";
      EXPECT_EQ(asRoot(c.loader, record, {product + "/bin/kalvex-host", "--root", users, "--script", "/dev/null"}), 1);
      EXPECT_THAT(TestRoot::ReadFile(output), HasSubstr("kalvex-host: cannot act as " + user));
      EXPECT_TRUE(fs::is_empty(users));
      EXPECT_EQ(TestRoot::ReadFile(record), "uid 0 euid 0 started\n");
      fs::remove(record);
      fs::remove(c.plant);
    }
    fs::remove_all(product);
    fs::remove_all(sound);
    product = ProductIn(work);
    ASSERT_FALSE(product.empty());
  }
  EXPECT_EQ(RunProgram({product + "/bin/kalvex-host", "--root", users, "--script", "/dev/null"}, output), 0);
  EXPECT_EQ(TestRoot::ReadFile(output).find("warning"), std::string::npos) << TestRoot::ReadFile(output);
  EXPECT_FALSE(fs::is_empty(users));
}

// Some services start their children with standard descriptors closed.
// Root's run of each program with any of them closed is handed over all the
// same (the token of the run does not take a standard descriptor's place):
// it runs as the user on the user's root, ends well, and what it made there
// is the user's.
TEST_F(RightsTest, ARunWithClosedStandardDescriptorsIsHandedOverByEveryProgram) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  const std::string product = ProductIn(work);
  ASSERT_FALSE(product.empty());
  const std::string output = work.path + "/output.txt", script = work.path + "/install.scr";
  TestRoot::WriteFile(script, "dlg ok\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string made;  // in the user's root
  } programs[] = {
      {"kalvex-host", {"--script", "/dev/null"}, "registry/user.reg"},
      {"harlen", {"--script", script}, "Documents/Kalvex DIVO 1.0/Data/arm.db"},
      {"kvx-reg", {"Software\\Kalvex", "Closed", "sz", "yes"}, "registry/user.reg"},
  };
  const char* closings[] = {"<&-", ">&-", "2>&-", "<&- >&-", "<&- 2>&-", ">&- 2>&-", "<&- >&- 2>&-"};
  int made = 0;
  for (const auto& program : programs) {
    for (const char* closing : closings) {
      SCOPED_TRACE(std::string(program.name) + " " + closing);
      const std::string users = work.path + "/users" + std::to_string(++made);
      fs::create_directories(users);
      GiveTree(users, kUser, kUser);
      const std::string host = product + "/bin/kalvex-host";
      // The setup needs the host set up for the user first.
      if (std::string(program.name) == "harlen") {
        ASSERT_EQ(RunProgram({host, "--root", users, "--stage-install", product}, output), 0);
        ASSERT_EQ(RunProgram({host, "--root", users, "--script", "/dev/null"}, output), 0);
      }
      std::vector<std::string> run = {"/bin/sh", "-c", std::string("exec \"$@\" ") + closing, "sh",
                                      product + "/bin/" + program.name, "--root", users};
      run.insert(run.end(), program.args.begin(), program.args.end());
      EXPECT_EQ(RunProgram(run, output), 0) << TestRoot::ReadFile(output);
      EXPECT_TRUE(fs::exists(users + "/" + program.made));
      EXPECT_THAT(NotTheirs(users, kUser), ::testing::IsEmpty());
    }
  }
}

// Root names a root through a link of a user's: the run is the link
// owner's, who may lead it anywhere, and root is told so first. Led to a
// folder of root's, it can make nothing there; led to the user's own, it
// makes the user's root there.
TEST_F(RightsTest, ARootReachedThroughAUsersLinkIsTheirRunAndRootIsToldSo) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  const std::string product = ProductIn(work);
  ASSERT_FALSE(product.empty());
  const std::string output = work.path + "/output.txt", link = work.path + "/link", user = std::to_string(kUser);
  const struct {
    const char* what;
    uid_t owner;  // of the folder the link leads to
    int status;
  } cases[] = {{"to a folder of root's", 0, 1}, {"to the user's own folder", kUser, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = work.path + "/folder" + std::to_string(c.owner);
    fs::create_directories(folder);
    ASSERT_EQ(chown(folder.c_str(), c.owner, c.owner), 0);
    fs::remove(link);
    fs::create_directory_symlink(folder, link);
    ASSERT_EQ(lchown(link.c_str(), kUser, kUser), 0);
    EXPECT_EQ(RunProgram({product + "/bin/kalvex-host", "--root", link, "--script", "/dev/null"}, output), c.status);
    const std::string told = TestRoot::ReadFile(output);
    EXPECT_EQ(told.rfind("kalvex-host: the run is user " + user + "'s: the configuration root " + link +
                             " is reached through " + link + ", a link of theirs, which they may lead anywhere\n",
                         0),
              0u)
        << told;
    EXPECT_EQ(fs::is_empty(folder), c.owner == 0) << told;
    EXPECT_THAT(NotTheirs(folder, c.owner), ::testing::IsEmpty());
  }
}

// A setup log the user made read-only cannot be written by the user's run:
// the installation fails with status 1, tells the log's failure once and
// names the log in its closing box; the log stays as it was.
TEST_F(RightsTest, AReadOnlySetupLogOfTheUsersFailsTheInstallation) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs as other users";
  TestRoot::WriteFile(LogPath(), "kept");
  GiveTree(root.Path(), kUser, kUser);
  ASSERT_EQ(chmod(LogPath().c_str(), 0444), 0);
  const Scratch work;
  ASSERT_FALSE(work.path.empty());
  const std::string product = ProductIn(work);
  ASSERT_FALSE(product.empty());
  const std::string output = work.path + "/output.txt", script = work.path + "/install.scr";
  TestRoot::WriteFile(script, "dlg ok\n");
  EXPECT_EQ(RunProgram({"/usr/bin/setpriv", "--reuid=" + std::to_string(kUser), "--regid=" + std::to_string(kUser),
                        "--clear-groups", product + "/bin/harlen", "--root", root.Path(), "--script", script},
                       output),
            1);
  const std::string told = TestRoot::ReadFile(output);
  EXPECT_EQ(told.find("Error on create log file: 5"), told.rfind("Error on create log file: 5")) << told;
  EXPECT_THAT(told, HasSubstr("Error on create log file: 5"));
  EXPECT_THAT(told, HasSubstr("Журнал установки не записан (" + root.Path() + "/Documents\\Kalvex DIVO\\HRLOG.txt)."));
  EXPECT_EQ(TestRoot::ReadFile(LogPath()), "kept");
}

// The setup's lock fails closed: a lock file that is a link refuses the
// installation and the removal, which change nothing and name it. One that
// another user put there, and holds, is taken away.
TEST_F(RightsTest, ASetupLockThatIsALinkRefusesTheRunAndAnotherUsersIsTakenAway) {
  const std::string lock = root.Path() + "/registry/setup.lock", elsewhere = root.Path() + "/elsewhere";
  TestRoot::WriteFile(elsewhere, "");
  fs::create_symlink(elsewhere, lock);
  EXPECT_FALSE(harlen::RunSetup(nullptr, Options()));
  EXPECT_EQ(harlen::RunHarlen("/U"), 1);
  ASSERT_EQ(driver.Boxes().size(), 2u);
  for (const kvx::MessageBoxRequest& box : driver.Boxes())
    EXPECT_EQ(box.text, "Программа настройки ничего не изменила: её блокировку нельзя взять (" + lock + " is a link).");
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), "<missing>");
  EXPECT_FALSE(fs::exists(root.Path() + "/Documents/Kalvex DIVO 1.0"));
  EXPECT_EQ(TestRoot::ReadFile(elsewhere), "");

  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  fs::remove(lock);
  {
    const kvx::test::HeldLock planted(lock, [&] {
      const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
      return fd >= 0 && fchown(fd, 1234, 1234) == 0 && write(fd, "1 removal\n", 10) == 10 ? fd : -1;
    });
    ASSERT_TRUE(planted.Held());
    driver.ClearLog();
    EXPECT_TRUE(harlen::RunSetup(nullptr, Options()));
  }
  EXPECT_EQ(fs::status(lock).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  struct stat info;
  ASSERT_EQ(lstat(lock.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);
}

// Under a lock of the registry that a process of the user's own holds, the
// installation waits for it once, then every write fails at once: it ends
// incomplete, and its box names the holder.
TEST_F(RightsTest, AnInstallationUnderAHeldRegistryLockWaitsOnceAndSaysWhy) {
  ASSERT_EQ(FxSettings().SetString(kProfiles, "", "Default", false), 0u);
  const kvx::test::HeldLock holder(root.UserHive() + ".lock");
  ASSERT_TRUE(holder.Held());
  const std::string said = root.Path() + "/stderr.txt";
  const int saved = dup(2), out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 2);
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const bool complete = harlen::RunSetup(nullptr, Options());
  clock_gettime(CLOCK_MONOTONIC, &end);
  dup2(saved, 2);
  close(saved);
  close(out);
  EXPECT_FALSE(complete);
  // It waited, and once: every later write says that this run waited.
  EXPECT_GE(end.tv_sec - start.tv_sec, 9);
  const std::string told = TestRoot::ReadFile(said), waited = " for more than 10 s: ";
  const size_t first = told.find(waited);
  EXPECT_NE(first, std::string::npos) << told;
  EXPECT_EQ(told.find(waited, first + 1), std::string::npos) << told;
  EXPECT_NE(told.find(", as when this run waited for it: "), std::string::npos) << told;
  ASSERT_FALSE(driver.Boxes().empty());
  EXPECT_THAT(driver.Boxes().back().text,
              HasSubstr("Реестр не удалось изменить: " + root.UserHive() + ".lock is held by process " +
                        std::to_string(holder.Pid()) + " ("));
  EXPECT_EQ(UserString(FxSettings::kModuleKey, "ARM"), "<missing>");
}

}  // namespace
}  // namespace harlentest
