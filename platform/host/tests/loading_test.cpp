// Run by root, the host program loads no module that another user could
// have written or named, however the module is reached: the application
// data, links of root's into the user's files, a list of root's naming the
// user's module (plainly, by "..", through a link), a list another user may
// write by its access list. The module records the identity it was loaded
// under: a record of a user's module is the fault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "access_list.h"
#include "shell_text.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kUser = 54321;

using kvx::host::testing::Quote;
using kvx::host::testing::Read;

class Loading : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root runs the host for a user's files";
    std::string pattern = "/tmp/kvx-loading-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    // The user's own module and application data, and root's module.
    user = base / "user";
    fs::create_directories(user / "data" / "RUDodo" / "ZWCAD 2011");
    fs::copy_file(KVX_RECORDER, user / "mod.so");
    fs::create_directories(base / "rootmods");
    fs::copy_file(KVX_RECORDER, base / "rootmods" / "mod.so");
    ASSERT_EQ(chmod((base / "rootmods" / "mod.so").c_str(), 0755), 0);
    fs::create_directories(base / "records");
    ASSERT_EQ(chmod((base / "records").c_str(), 0777), 0);
    fs::create_directories(base / "root" / "AppData" / "RUDodo" / "ZWCAD 2011");
    fs::create_directories(base / "home");
    for (const auto& entry : fs::recursive_directory_iterator(user))
      ASSERT_EQ(lchown(entry.path().c_str(), kUser, kUser), 0);
    ASSERT_EQ(lchown(user.c_str(), kUser, kUser), 0);
  }
  void TearDown() override {
    if (!base.empty()) fs::remove_all(base);
  }

  fs::path List() const { return base / "root" / "AppData" / "RUDodo" / "ZWCAD 2011" / "AppAutoLoad.app"; }
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

  // Runs the host as root with `environment` before it; its status, and
  // its messages and its output in *err.
  int Run(const std::string& environment, const std::vector<std::string>& args, std::string* err,
          const std::string& script = "/dev/null") {
    std::string command = "env -u KALVEX_ROOT HOME=" + Quote((base / "home").string()) +
                          " XDG_CONFIG_HOME=" + Quote((base / "home" / ".config").string()) +
                          " KVX_RECORD=" + Quote((base / "records" / "record").string()) + " " + environment + " " +
                          Quote(KVX_HOST_PROGRAM);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " --script " + Quote(script) + " >" + Quote((base / "out").string()) + " 2>" + Quote((base / "err").string()) +
               " </dev/null";
    const int raw = std::system(command.c_str());
    *err = Read(base / "err") + Read(base / "out");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  std::string Record() const { return Read(base / "records" / "record"); }

  fs::path base, user;
};

TEST_F(Loading, RootLoadsNoModuleAnotherUserCouldHaveWrittenOrNamed) {
  const std::string root = (base / "root").string(), mod = (user / "mod.so").string();
  const std::string userIs = "belongs to user " + std::to_string(kUser);
  const struct {
    const char* what;
    std::function<void()> make;
    std::string environment;  // else --root
    std::string refusal;      // in the messages
    std::string record = "";  // the identities the user's module was loaded under
  } cases[] = {
      {"the application data of XDG_DATA_HOME is the user's",
       [&] { Write(user / "data" / "RUDodo" / "ZWCAD 2011" / "AppAutoLoad.app", mod + "\n"); },
       "XDG_DATA_HOME=" + Quote((user / "data").string()),
       "The folder of the host's settings cannot be made: " + (user / "data" / "RUDodo" / "ZWCAD 2011").string() +
           " is not taken: " + user.string() + " " + userIs + "; no modules are loaded."},
      {"root's link AppData leads to the user's application data",
       [&] {
         Write(user / "data" / "RUDodo" / "ZWCAD 2011" / "AppAutoLoad.app", mod + "\n");
         fs::remove_all(base / "root" / "AppData");
         fs::create_directory_symlink(user / "data", base / "root" / "AppData");
       },
       "", user.string() + " " + userIs},
      {"root's list names the user's module", [&] { Write(List(), mod + "\n"); }, "",
       mod + " is not taken: " + user.string() + " " + userIs},
      {"root's list names it by a relative path through \"..\"",
       [&] { Write(List(), "../../../../user/./mod.so\n"); }, "", user.string() + " " + userIs},
      {"root's list names it through a link of root's in root's folder",
       [&] {
         fs::create_directory_symlink(user, base / "rootmods" / "linked");
         Write(List(), (base / "rootmods" / "linked" / "mod.so").string() + "\n");
       },
       "", user.string() + " " + userIs},
      {"root's module through a link of the user's in root's folder",
       [&] {
         fs::create_symlink(base / "rootmods" / "mod.so", base / "rootmods" / "planted.so");
         ASSERT_EQ(lchown((base / "rootmods" / "planted.so").c_str(), kUser, kUser), 0);
         Write(List(), (base / "rootmods" / "planted.so").string() + "\n");
       },
       "", (base / "rootmods" / "planted.so").string() + ", a link, " + userIs},
      // The user may change the list: the run is theirs, never root's.
      {"root's list that the user may write by its access list",
       [&] {
         Write(List(), mod + "\n");
         ASSERT_TRUE(kvx::test::GrantWrite(List().string(), kvx::test::kAclUser, kUser)) << "the file system keeps no access lists";
       },
       "", "", "uid 54321 euid 54321\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(base / "root");
    fs::remove(user / "data" / "RUDodo" / "ZWCAD 2011" / "AppAutoLoad.app");
    fs::remove(base / "rootmods" / "linked");
    fs::remove(base / "rootmods" / "planted.so");
    fs::remove(base / "records" / "record");
    fs::create_directories(List().parent_path());
    c.make();
    std::string err;
    const int status =
        c.environment.empty() ? Run("", {"--root", root}, &err) : Run(c.environment, {}, &err);
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
    EXPECT_EQ(Record(), c.record);
  }
  // Root's own module in root's folders is loaded, as root.
  fs::remove_all(base / "root");
  fs::remove(base / "records" / "record");
  fs::create_directories(List().parent_path());
  Write(List(), (base / "rootmods" / "mod.so").string() + "\n");
  std::string err;
  EXPECT_EQ(Run("", {"--root", root}, &err), 1) << err;  // it has no entry point
  EXPECT_NE(err.find("it exports no zcrxEntryPoint"), std::string::npos) << err;
  EXPECT_EQ(Record(), "uid 0 euid 0\n");
}

// A menu's items type commands into the run, under the names of Kalvex's
// own: root's run loads no menu file another user could have written or
// named, neither by MENULOAD nor when its profile remembers one from
// before, and remembers none it refused.
TEST_F(Loading, RootLoadsNoMenuFileAnotherUserCouldHaveWrittenOrNamed) {
  const std::string root = (base / "root").string(), hive = root + "/registry/user.reg";
  const fs::path theirs = user / "menu.mns", ours = base / "menus" / "menu.mns", script = base / "menu.scr";
  const std::string menu = "***MENUGROUP=KVXEX\n***POP1\n[Kalvex]\n[Настройка]REGEN\n";
  Write(theirs, menu);
  ASSERT_EQ(lchown(theirs.c_str(), kUser, kUser), 0);
  fs::create_directories(ours.parent_path());
  Write(ours, menu);
  std::string err;
  Write(script, "MENULOAD " + theirs.string() + "\nmenu \"Kalvex/Настройка\"\n");
  EXPECT_EQ(Run("", {"--root", root}, &err, script.string()), 1);
  EXPECT_NE(err.find("The menu file \"" + theirs.string() + "\" was not loaded: " + theirs.string() +
                     " is not taken: " + user.string() + " belongs to user " + std::to_string(kUser) + "."),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("Regenerating model."), std::string::npos) << err;
  EXPECT_EQ(Read(hive).find("menu.mns"), std::string::npos);

  // Root's own menu is loaded and remembered; once a user may write its
  // folder, the next run does not load it again.
  Write(script, "MENULOAD " + ours.string() + "\nmenu \"Kalvex/Настройка\"\n");
  EXPECT_EQ(Run("", {"--root", root}, &err, script.string()), 0) << err;
  EXPECT_NE(err.find("Regenerating model."), std::string::npos) << err;
  EXPECT_NE(Read(hive).find(ours.string()), std::string::npos);
  ASSERT_EQ(chown(ours.parent_path().c_str(), kUser, kUser), 0);
  Write(script, "menu \"Kalvex/Настройка\"\n");
  EXPECT_EQ(Run("", {"--root", root}, &err, script.string()), 1);
  EXPECT_NE(err.find("The menu file \"" + ours.string() + "\" was not loaded: " + ours.string() + " is not taken: " +
                     ours.parent_path().string() + " belongs to user " + std::to_string(kUser) + "."),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("Regenerating model."), std::string::npos) << err;
}

}  // namespace
