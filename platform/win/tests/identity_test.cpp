// Whom a program acts as, settled from its root: each case runs in a child,
// since an identity once taken is for good.
#include "win/runas/identity.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "access_list.h"
#include "accounts.h"
#include "test_root.h"

namespace {

namespace fs = std::filesystem;
using kvx::test::TestRoot;

struct Settled {
  bool ran = false;   // the child reported
  bool settled = false;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string root;   // KALVEX_ROOT afterwards
  std::string script;  // what became of the script given: "read: ..." or "refused: ..."
  std::string error;
};

// A file of memory such as root's hand-over gives the run it starts, as
// descriptor kTokenAt: what follows its first line and the pid, whose
// owner, whether sealed, for which process (the program's pid plus this).
struct Token {
  std::string after;  // "<uid> <device> <inode>\n<root>"
  uid_t owner = 0;
  bool sealed = true;
  int otherProcess = 0;
};
constexpr int kTokenAt = 7;

void MakeToken(const Token& token) {
  const int fd = memfd_create("kalvex-run-handed-over", MFD_ALLOW_SEALING);
  const std::string text =
      "kalvex run handed over\n" + std::to_string(getpid() + token.otherProcess) + " " + token.after;
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      (token.sealed && fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) ||
      fchown(fd, token.owner, token.owner) != 0 || dup2(fd, kTokenAt) != kTokenAt)
    _exit(125);
}

// Settles the identity for the root spelled so, from the folder `here`, in
// a program of its own (a run handed to a user starts anew as that user's
// process), and tells what it became; `before` goes before the program's
// arguments and `after` after them (a script to read), and a `user` other
// than root starts it, with a root-only file open as descriptor 3 and,
// where given, a token as kTokenAt.
Settled SettleIn(const std::string& here, const std::string& spelling, const std::vector<std::string>& before = {},
                 uid_t user = 0, const Token* token = nullptr, const std::vector<std::string>& after = {}) {
  int report[2];
  Settled result;
  if (pipe(report) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    dup2(report[1], STDOUT_FILENO);
    // Without the terminal the tests may run at: the run would leave it for
    // one of its own.
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, STDIN_FILENO);
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) ioctl(terminal, TIOCNOTTY);
    close_range(3, ~0U, 0);
    if (dup2(open("/etc/shadow", O_RDONLY), 3) != 3) _exit(125);
    if (token != nullptr) MakeToken(*token);
    const std::string as = std::to_string(user);
    std::vector<const char*> argv = {"identityprobe"};
    if (user != 0) argv.insert(argv.end(), {"--as", as.c_str()});
    for (const std::string& argument : before) argv.push_back(argument.c_str());
    argv.push_back(here.c_str());
    argv.push_back(spelling.c_str());
    for (const std::string& argument : after) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    execv(KVX_IDENTITY_PROBE, const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(report[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::istringstream in(text);
  int count = 0;
  if (!(in >> result.settled >> result.uid >> result.gid >> count)) return result;
  result.groups.resize(static_cast<size_t>(count));
  for (gid_t& group : result.groups) in >> group;
  in.ignore(1, '\n');
  std::getline(in, result.root);
  std::getline(in, result.script);
  std::getline(in, result.error, '\0');
  result.ran = true;
  return result;
}

// However the root is spelled, the run works on one folder, named one way.
TEST(Identity, ARootIsOneFolderHoweverItIsSpelled) {
  TestRoot base;
  const std::string root = base.Path() + "/root";
  fs::create_directories(root);
  fs::create_directories(base.Path() + "/x");
  for (const std::string& spelling :
       {std::string("./root"), std::string("root/."), std::string("x/../root"), base.Path() + "//root",
        base.Path() + "/./root/", root}) {
    SCOPED_TRACE(spelling);
    const Settled settled = SettleIn(base.Path(), spelling);
    ASSERT_TRUE(settled.ran);
    EXPECT_TRUE(settled.settled) << settled.error;
    EXPECT_EQ(settled.root, root);
    EXPECT_EQ(settled.uid, geteuid());
  }
}

// Run by root, a program stays root only where no other user may change the
// way to the root, the root or its registry; where one user may, it is that
// user, with their own group or one that gives no rights, never root's;
// where more may, it refuses and says what to run.
TEST(Identity, RootActsAsTheOneUserWhoMayChangeItsRootOrRefuses) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kUnknown = 54321, kOther = 1234, kNobody = 65534;
  const group* nogroup = getgrnam("nogroup");
  const gid_t unprivileged = nogroup != nullptr ? nogroup->gr_gid : 65534;
  TestRoot base;
  ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
  const std::string home = base.Path() + "/home", root = home + "/root", empty = base.Path() + "/empty";
  std::string deepest = root;  // the first folder below the levels the walk looks at
  for (int level = 0; level < 64; ++level) deepest += "/d";
  auto own = [](const std::string& path, uid_t uid, gid_t gid = 0) { ASSERT_EQ(lchown(path.c_str(), uid, gid), 0); };
  const struct {
    const char* what;
    std::function<void()> make;
    bool settled;
    uid_t uid;
    gid_t gid;
    std::string refusal;  // in the error
  } cases[] = {
      {"everything root's", [] {}, true, 0, 0, ""},
      {"a root of a user the system does not know", [&] { own(root, kUnknown); }, true, kUnknown, unprivileged, ""},
      {"a root of nobody", [&] { own(root, kNobody); }, true, kNobody, unprivileged, ""},
      {"a root of root's in a user's folder", [&] { own(home, kUnknown); }, true, kUnknown, unprivileged, ""},
      {"a registry of a user's in a root of root's",
       [&] {
         fs::create_directories(root + "/registry");
         own(root + "/registry", kUnknown);
       },
       true, kUnknown, unprivileged, ""},
      {"a list of a user's deep in a root of root's",
       [&] {
         TestRoot::WriteFile(root + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app", "/home/user/evil.so\n");
         own(root + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app", kUnknown);
       },
       true, kUnknown, unprivileged, ""},
      {"a list anyone may write in a root of root's",
       [&] {
         TestRoot::WriteFile(root + "/AppData/AppAutoLoad.app", "");
         fs::permissions(root + "/AppData/AppAutoLoad.app", fs::perms::others_write, fs::perm_options::add);
       },
       false, 0, 0, "can be changed by every user"},
      // A file's sticky bit keeps nobody out.
      {"a sticky list anyone may write in a root of root's",
       [&] {
         TestRoot::WriteFile(root + "/AppData/AppAutoLoad.app", "");
         ASSERT_EQ(chmod((root + "/AppData/AppAutoLoad.app").c_str(), 01666), 0);
       },
       false, 0, 0, "can be changed by every user"},
      {"the root a link of root's in a folder of root's",
       [&] {
         fs::rename(root, empty);
         fs::create_directory_symlink(empty, root);
       },
       true, 0, 0, ""},
      {"the root a user's link to a folder of root's",
       [&] {
         own(home, kUnknown);
         fs::rename(root, empty);
         fs::create_directory_symlink(empty, root);
         own(root, kUnknown);
       },
       true, kUnknown, unprivileged, ""},
      {"a root of one user in a folder of another",
       [&] {
         own(home, kOther);
         own(root, kUnknown);
       },
       false, 0, 0, "can be changed by users " + std::to_string(kOther) + " and " + std::to_string(kUnknown)},
      {"a root every user may change", [&] { fs::permissions(root, fs::perms::all); }, false, 0, 0,
       "can be changed by every user"},
      // Named by the file every user may change, not by the user's root it lies in.
      {"a lock file every user may write in a user's root",
       [&] {
         own(root, kUnknown);
         TestRoot::WriteFile(root + "/registry/user.reg.lock", "");
         fs::permissions(root + "/registry/user.reg.lock", fs::perms::others_write, fs::perm_options::add);
       },
       false, 0, 0, "can be changed by every user (" + root + "/registry/user.reg.lock)"},
      {"a root a group may change",
       [&] {
         own(root, 0, kOther);
         fs::permissions(root, fs::perms::group_write, fs::perm_options::add);
       },
       false, 0, 0, "can be changed by the members of group"},
      // nobody's primary group is also that of _apt and sync.
      {"a root of nobody's that its shared primary group may change",
       [&] {
         own(root, kNobody, unprivileged);
         fs::permissions(root, fs::perms::group_write, fs::perm_options::add);
       },
       false, 0, 0, "can be changed by the members of group"},
      // Group root with group write reads as root's: the access list tells.
      {"a list of root's a user may write by its access list",
       [&] {
         TestRoot::WriteFile(root + "/AppData/AppAutoLoad.app", "");
         ASSERT_TRUE(kvx::test::GrantWrite(root + "/AppData/AppAutoLoad.app", kvx::test::kAclUser, kUnknown));
       },
       true, kUnknown, unprivileged, ""},
      {"a folder of root's a group may write by its access list",
       [&] {
         fs::create_directories(root + "/AppData");
         ASSERT_TRUE(kvx::test::GrantWrite(root + "/AppData", kvx::test::kAclGroup, kOther));
       },
       false, 0, 0, "can be changed by the members of group"},
      {"a folder of a user's deeper than the walk looks",
       [&] {
         std::string deep = root;
         for (int level = 0; level < 66; ++level) deep += "/d";
         fs::create_directories(deep);
         own(deep, kUnknown);
       },
       false, 0, 0, "holds folders deeper than the 64 levels looked at (" + deepest + ")"},
      // Named by the folder too deep, not by the user's root that holds it.
      {"a root of a user's with folders deeper than the walk looks",
       [&] {
         fs::create_directories(deepest + "/d");
         own(root, kUnknown);
       },
       false, 0, 0, "holds folders deeper than the 64 levels looked at (" + deepest + ")"},
      {"a root that is a FIFO",
       [&] {
         fs::remove(root);
         ASSERT_EQ(mkfifo(root.c_str(), 0600), 0);
       },
       false, 0, 0, "cannot be opened: it is no folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home);
    fs::remove_all(empty);
    fs::create_directories(root);
    fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    c.make();
    const Settled settled = SettleIn("/", root);
    ASSERT_TRUE(settled.ran);
    EXPECT_EQ(settled.settled, c.settled) << settled.error;
    if (!c.settled) {
      EXPECT_NE(settled.error.find("the configuration root " + root + " " + c.refusal), std::string::npos)
          << settled.error;
      if (c.refusal.rfind("can be changed", 0) == 0) {
        EXPECT_NE(settled.error.find("run the program as the user whose root it is"), std::string::npos);
      }
      continue;
    }
    EXPECT_EQ(settled.uid, c.uid);
    EXPECT_EQ(settled.gid, c.gid);
    if (c.uid == 0) continue;
    for (gid_t group : settled.groups) EXPECT_NE(group, 0u) << "a user the system does not know is in root's group";
    EXPECT_EQ(settled.root, fs::is_symlink(root) ? empty : root);
  }
}

// A program that cannot start anew as the user (one that never called
// kvx::StartRun, as this test program) hands no run to a user: the run
// refuses and stays as it was, root's.
TEST(Identity, AProgramThatCannotStartAnewHandsNoRunToAUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  TestRoot base;
  const std::string root = base.Path() + "/root";
  fs::create_directories(root);
  ASSERT_EQ(chown(root.c_str(), 54321, 54321), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const int none = open("/dev/null", O_RDONLY);
    dup2(none, STDIN_FILENO);
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) ioctl(terminal, TIOCNOTTY);
    std::string error;
    const bool settled = setenv("KALVEX_ROOT", root.c_str(), 1) == 0 && kvx::SettleRunIdentity(&error);
    const std::string text = std::to_string(settled) + " " + std::to_string(geteuid()) + " " + error;
    _exit(write(report[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(report[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(text, "0 0 cannot act as 54321, whose root it is: the program cannot start anew as another user (it does "
                  "not call kvx::StartRun)");
}

// Only root's own hand-over starts a run handed over: the arguments it
// starts the run with, given by hand, are refused in root's process (a glob
// of root's may put them first) and in a user's, with whatever descriptor
// they name; so is a token of the wrong owner, unsealed or for another
// process. A token as root's hand-over makes it gives no one anything more:
// never root's identity, never another user's to a user, never a root other
// than the folder the run was decided on.
TEST(Identity, OnlyRootsOwnHandOverStartsARunHandedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  TestRoot base;
  ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
  const std::string root = base.Path() + "/root", other = base.Path() + "/other";
  fs::create_directories(root);
  fs::create_directories(other);
  ASSERT_EQ(chown(root.c_str(), 54321, 54321), 0);
  struct stat folder;
  ASSERT_EQ(stat(root.c_str(), &folder), 0);
  const std::string decided = std::to_string(folder.st_dev) + " " + std::to_string(folder.st_ino);
  ASSERT_EQ(stat(other.c_str(), &folder), 0);
  const std::string elsewhere = std::to_string(folder.st_dev) + " " + std::to_string(folder.st_ino);
  const std::string marker = "--kvx-run-handed-over", at = std::to_string(kTokenAt);
  const std::string asRoot = "the arguments look like those of a run handed over to a user (" + marker +
                             "), but no run was handed over: nothing is run",
                    asUser = "the arguments begin with " + marker +
                             ", which only a run root hands over to a user is started with: this run was not";
  const Token sound{"54321 " + decided + "\n" + root};
  auto changed = [&](std::function<void(Token&)> change) {
    Token token = sound;
    change(token);
    return token;
  };
  const struct {
    const char* what;
    std::vector<std::string> before;
    std::optional<Token> token;
    uid_t user;
    bool settled;
    uid_t uid;
    std::string error;
  } cases[] = {
      {"by hand, naming root's descriptor", {marker, "3"}, std::nullopt, 0, false, 0, asRoot},
      {"by hand, as the arguments once were", {marker, "54321 " + decided + " 3", root}, std::nullopt, 0, false, 0,
       asRoot},
      {"by hand, alone", {marker}, std::nullopt, 0, false, 0, asRoot},
      {"by hand, in a user's run", {marker, "3"}, std::nullopt, 1234, false, 1234, asUser},
      {"a token of a user's", {marker, at}, changed([](Token& t) { t.owner = 54321; }), 0, false, 0, asRoot},
      {"a token not sealed", {marker, at}, changed([](Token& t) { t.sealed = false; }), 0, false, 0, asRoot},
      {"a token for another process", {marker, at}, changed([](Token& t) { t.otherProcess = 1; }), 0, false, 0,
       asRoot},
      {"a token not understood", {marker, at}, changed([&](Token& t) { t.after = "54321 " + decided + " 3\n" + root; }),
       0, false, 0, asRoot},
      {"handed to root", {marker, at}, changed([&](Token& t) { t.after = "0 " + decided + "\n" + root; }), 0, false,
       0, "a run is handed over to a user, not to root"},
      {"a user's for another user", {marker, at}, sound, 1234, false, 1234,
       "this run was handed over to user 54321, not to this one"},
      {"the root's name now another folder", {marker, at},
       changed([&](Token& t) { t.after = "54321 " + elsewhere + "\n" + root; }), 0, false, 54321,
       "the configuration root " + root + " is no longer the folder the run was decided on"},
      {"as decided", {marker, at}, sound, 0, true, 54321, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Settled settled = SettleIn("/", "/", c.before, c.user, c.token ? &*c.token : nullptr);
    ASSERT_TRUE(settled.ran);
    EXPECT_EQ(settled.settled, c.settled) << settled.error;
    EXPECT_EQ(settled.uid, c.uid);
    if (c.error.empty()) {
      EXPECT_EQ(settled.error, "");
      EXPECT_EQ(settled.root, root);
    } else {
      EXPECT_EQ(settled.error.rfind(c.error, 0), 0u) << settled.error;
    }
  }
}

// docs/setup.md's shared folder (2775, a group's, not sticky) holds a
// private file of member D's; member C moves it into a folder of C's own as
// setup.scr, and root reads it as a program of the product reads the
// script of a run for C's root. The run reads it as C: refused, in the
// host's words, and nothing of it reaches the run. So is any file C may not
// reach (C's link to it, one in a folder of root's, a relative name in
// root's working folder), while C's own is read. Before a run of root's
// settled whom it acts as, it reaches no file named to it at all, on C's
// root or root's own. The accounts change for a child alone.
TEST(Identity, ARunOfRootsReadsTheScriptAMemberMovedInAsTheUserWhoseRootItWorksOn) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kC = 54331, kD = 54332;
  constexpr gid_t kGroup = 54333;
  TestRoot base;
  ASSERT_EQ(chmod(base.Path().c_str(), 0755), 0);
  const std::string shared = base.Path() + "/shared", theirs = base.Path() + "/c", userRoot = base.Path() + "/c-root",
                    roots = base.Path() + "/roots", ownRoot = base.Path() + "/r";
  for (const std::string& folder : {shared, theirs, userRoot, roots, ownRoot}) fs::create_directories(folder);
  ASSERT_EQ(chown(shared.c_str(), 0, kGroup), 0);
  ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
  for (const std::string& folder : {theirs, userRoot}) ASSERT_EQ(chown(folder.c_str(), kC, kC), 0);
  ASSERT_EQ(chmod(roots.c_str(), 0700), 0);
  const std::string secret = "dlg click 1015\ndlg choose \"" + base.Path() + "/d-secret\"\n; D's own line\n";
  const std::string privateFile = shared + "/private.txt", moved = theirs + "/setup.scr";
  TestRoot::WriteFile(privateFile, secret);
  ASSERT_EQ(chown(privateFile.c_str(), kD, kGroup), 0);
  ASSERT_EQ(chmod(privateFile.c_str(), 0600), 0);
  TestRoot::WriteFile(roots + "/plain.scr", "dlg ok\n");
  ASSERT_EQ(chmod((roots + "/plain.scr").c_str(), 0644), 0);
  // C, a member of the group, moves it.
  const pid_t member = fork();
  if (member == 0) {
    const gid_t groups[] = {kGroup};
    if (setgroups(1, groups) != 0 || setresgid(kC, kC, kC) != 0 || setresuid(kC, kC, kC) != 0) _exit(2);
    if (rename(privateFile.c_str(), moved.c_str()) != 0 || symlink(moved.c_str(), (theirs + "/link.scr").c_str()) != 0)
      _exit(1);
    std::ofstream(theirs + "/own.scr") << "dlg ok\n";
    _exit(0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(member, &status, 0), member);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the member could not move the file";

  const std::string asC = "refused: Permission denied (the script is read as the user kvxc, uid 54331, whose root the "
                          "run works on: put it where that user may read it)",
                    unsettled = "refused: it is not reached before the run has settled whom it acts as (a run of "
                                "root's reaches the files named to it as the user whose root it works on)";
  const struct {
    const char* what;
    std::string here, root;
    std::vector<std::string> script;
    bool settled;
    uid_t uid;
    std::string told;
  } cases[] = {
      {"the file the member moved in", "/", userRoot, {moved}, true, kC, asC},
      {"the user's link to it", "/", userRoot, {theirs + "/link.scr"}, true, kC, asC},
      {"in a folder only root may enter", "/", userRoot, {roots + "/plain.scr"}, true, kC, asC},
      {"named from root's working folder", roots, userRoot, {"plain.scr"}, true, kC, asC},
      {"the user's own", "/", userRoot, {theirs + "/own.scr"}, true, kC, "read: dlg ok\\n"},
      {"read before the run settled", "/", userRoot, {moved, "early"}, false, 0, unsettled},
      {"root's own root, read before the run settled", "/", ownRoot, {roots + "/plain.scr", "early"}, false, 0,
       unsettled},
      {"root's own root", "/", ownRoot, {roots + "/plain.scr"}, true, 0, "read: dlg ok\\n"},
  };
  const kvx::test::Accounts accounts = {"kvxc:x:54331:54331::/nonexistent:/usr/sbin/nologin\n"
                                        "kvxd:x:54332:54332::/nonexistent:/usr/sbin/nologin\n",
                                        "kvxg:x:54333:kvxc,kvxd"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> answer = kvx::test::WithAccounts(accounts, [&] {
      const Settled settled = SettleIn(c.here, c.root, {}, 0, nullptr, c.script);
      return std::string(settled.ran ? "ran " : "") + (settled.settled ? "settled " : "") +
             std::to_string(settled.uid) + "\n" + settled.script + "\n" + settled.error;
    });
    if (!answer) GTEST_SKIP() << "no mount namespace of a child's own here";
    EXPECT_EQ(*answer, std::string("ran ") + (c.settled ? "settled " : "") + std::to_string(c.uid) + "\n" + c.told +
                           "\n");
    EXPECT_EQ(answer->find("d-secret"), std::string::npos);
    EXPECT_EQ(answer->find("D's own"), std::string::npos);
  }
  EXPECT_EQ(TestRoot::ReadFile(moved), secret);
}

// Group root counts as root's only while no other account is in it: with
// a second member, a root of root's that group root may write is one that
// account may change, and the run refuses; a sticky folder open to all on
// the way (as /tmp) still lets it stay root. The accounts change for a
// child alone.
TEST(Identity, ARootGroupRootMayWriteIsRootsOnlyWhileNoOtherAccountIsInIt) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  TestRoot base;
  ASSERT_EQ(chmod(base.Path().c_str(), 01777), 0);
  const std::string root = base.Path() + "/root";
  fs::create_directories(root + "/AppData");
  ASSERT_EQ(chmod((root + "/AppData").c_str(), 0775), 0);
  for (const std::string& members : {std::string(), std::string("kvxsecond")}) {
    SCOPED_TRACE("group root: " + members);
    const kvx::test::Accounts accounts = {"kvxsecond:x:54321:54321::/nonexistent:/usr/sbin/nologin\n",
                                          "root:x:0:" + members};
    const std::optional<std::string> answer = kvx::test::WithAccounts(accounts, [&] {
      const Settled settled = SettleIn("/", root);
      return std::string(settled.ran ? "ran " : "") + (settled.settled ? "settled " : "") +
             std::to_string(settled.uid) + " " + settled.error;
    });
    if (!answer) GTEST_SKIP() << "no mount namespace of a child's own here";
    if (members.empty()) {
      EXPECT_EQ(*answer, "ran settled 0 ");
    } else {
      EXPECT_EQ(answer->rfind("ran 0 ", 0), 0u) << *answer;
      EXPECT_NE(answer->find("the configuration root " + root + " can be changed by the members of group root"),
                std::string::npos)
          << *answer;
    }
  }
}

// A root that does not exist yet is made from the folder above it as the
// walk opened it: in a folder open to all (as /tmp), whatever another user
// puts there meanwhile is never taken as root's. Each try sets a user on
// the watch for the run's first look into that folder, to make the root
// there the moment it comes.
TEST(Identity, AMissingRootIsMadeFromItsFolderAndNeverTakenFromAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only root acts for another user";
  constexpr uid_t kUnknown = 54321;
  TestRoot base;
  ASSERT_EQ(chmod(base.Path().c_str(), 01777), 0);
  const std::string root = base.Path() + "/root";
  const Settled made = SettleIn("/", root);
  ASSERT_TRUE(made.ran);
  ASSERT_TRUE(made.settled) << made.error;
  EXPECT_EQ(made.uid, 0u);
  EXPECT_EQ(made.root, root);
  struct stat info;
  ASSERT_EQ(lstat(root.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_uid, 0u);
  const Settled below = SettleIn("/", base.Path() + "/missing/root");
  EXPECT_FALSE(below.settled);
  EXPECT_NE(below.error.find("cannot be made: its folder " + base.Path() + "/missing cannot be opened"),
            std::string::npos)
      << below.error;
  int outcomes[3] = {};  // the user's run, refused, root's own
  for (int attempt = 0; attempt < 12; ++attempt) {
    fs::remove_all(root);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t user = fork();
    if (user == 0) {
      close(ready[0]);
      const int watch = inotify_init1(IN_CLOEXEC);
      const bool set = setresgid(kUnknown, kUnknown, kUnknown) == 0 && setresuid(kUnknown, kUnknown, kUnknown) == 0 &&
                       watch >= 0 && inotify_add_watch(watch, base.Path().c_str(), IN_OPEN) >= 0;
      const char mark = set ? '1' : '0';
      if (write(ready[1], &mark, 1) != 1 || !set) _exit(1);
      char event[sizeof(inotify_event) + 256];
      if (read(watch, event, sizeof event) > 0) mkdir(root.c_str(), 0755);
      _exit(0);
    }
    close(ready[1]);
    char mark = '0';
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    close(ready[0]);
    ASSERT_EQ(mark, '1');
    const Settled settled = SettleIn("/", root);
    // The user's process may have waited for an event that never came.
    kill(user, SIGKILL);
    waitpid(user, nullptr, 0);
    ASSERT_TRUE(settled.ran);
    ASSERT_EQ(lstat(root.c_str(), &info), 0);
    if (!settled.settled) {
      EXPECT_NE(settled.error.find(root + " was made meanwhile by user 54321"), std::string::npos) << settled.error;
      ++outcomes[1];
    } else if (settled.uid == 0) {
      EXPECT_EQ(info.st_uid, 0u) << "root's run took the user's folder as its root";
      ++outcomes[2];
    } else {
      EXPECT_EQ(settled.uid, kUnknown);
      EXPECT_EQ(info.st_uid, kUnknown);
      ++outcomes[0];
    }
  }
  RecordProperty("outcomes", std::to_string(outcomes[0]) + " " + std::to_string(outcomes[1]) + " " +
                                 std::to_string(outcomes[2]));
}

}  // namespace
