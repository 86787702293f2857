// Code is taken only from what no user other than the run's own or root
// could have written or named: each link of the way from "/", checked on
// what was opened, and the file loaded is the file checked.
#include "win/trusted.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "access_list.h"
#include "test_root.h"
#include "win/module.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 54321;

using kvx::test::GrantWrite;
using kvx::test::kAclGroup;
using kvx::test::kAclUser;

class Trusted : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "only root makes files of other users";
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    folder = root.Path() + "/mods";
    fs::create_directories(folder);
    module = folder + "/mod.so";
    fs::copy_file(KVX_TEST_MODULE, module);
  }
  // The library is not loaded, and the refusal names `part` and why.
  void ExpectRefused(const std::string& part, const std::string& why) {
    SetLastError(0);
    HMODULE handle = LoadLibraryA(module.c_str());
    EXPECT_EQ(handle, nullptr);
    if (handle != nullptr) FreeLibrary(handle);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(kvx::GetModuleErrorText(), module + " is not taken: " + part + why);
    struct stat info;
    if (lstat(module.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      EXPECT_EQ(dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    }
  }

  kvx::test::TestRoot root;
  std::string folder, module;
};

TEST_F(Trusted, AModuleAnotherUserCouldHaveWrittenOrNamedIsNotLoaded) {
  const std::string user = std::to_string(kUser), by = ", of user root, can be changed by ";
  const struct {
    const char* what;
    std::function<void()> make;
    std::string part, why;  // "" when it loads
  } cases[] = {
      {"root's module in root's folders", [] {}, "", ""},
      {"the user's module", [&] { ASSERT_EQ(chown(module.c_str(), kUser, kUser), 0); }, module,
       " belongs to user " + user},
      {"in the user's folder", [&] { ASSERT_EQ(chown(folder.c_str(), kUser, kUser), 0); }, folder,
       " belongs to user " + user},
      {"a module others may write", [&] { ASSERT_EQ(chmod(module.c_str(), 0757), 0); }, module, by + "every user"},
      {"a folder others may write", [&] { ASSERT_EQ(chmod(folder.c_str(), 0777), 0); }, folder, by + "every user"},
      {"a folder a group may write",
       [&] {
         ASSERT_EQ(chown(folder.c_str(), 0, 1234), 0);
         ASSERT_EQ(chmod(folder.c_str(), 0775), 0);
       },
       folder, by + "the members of group 1234"},
      // Sticky and open to all (a race could put anything there): only
      // entries of root's pass.
      {"root's module in a sticky folder open to all", [&] { ASSERT_EQ(chmod(folder.c_str(), 01777), 0); }, "", ""},
      {"the user's module in a sticky folder open to all",
       [&] {
         ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
         ASSERT_EQ(chown(module.c_str(), kUser, kUser), 0);
       },
       module, " belongs to user " + user},
      // Group root with group write reads as root's: the access list is what tells.
      {"an access list lets the user write the module",
       [&] { ASSERT_TRUE(GrantWrite(module, kAclUser, kUser)) << "no access lists here"; }, module,
       by + "user " + user + " through its access list"},
      {"an access list lets a group write the folder",
       [&] { ASSERT_TRUE(GrantWrite(folder, kAclGroup, 1234)) << "no access lists here"; }, folder,
       by + "the members of group 1234 through its access list"},
      {"the user's link in root's folder",
       [&] {
         fs::rename(module, folder + "/real.so");
         fs::create_symlink("real.so", module);
         ASSERT_EQ(lchown(module.c_str(), kUser, kUser), 0);
       },
       module + ", a link,", " belongs to user " + user},
      {"root's link to the user's module",
       [&] {
         fs::create_directories(root.Path() + "/user");
         fs::rename(module, root.Path() + "/user/mod.so");
         ASSERT_EQ(chown((root.Path() + "/user").c_str(), kUser, kUser), 0);
         fs::create_symlink("../user/mod.so", module);
       },
       root.Path() + "/user", " belongs to user " + user},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);
    fs::remove_all(root.Path() + "/user");
    fs::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    fs::copy_file(KVX_TEST_MODULE, module);
    ASSERT_EQ(chmod(module.c_str(), 0755), 0);
    c.make();
    if (!c.part.empty()) {
      ExpectRefused(c.part, c.why);
      continue;
    }
    HMODULE handle = LoadLibraryA(module.c_str());
    ASSERT_NE(handle, nullptr) << kvx::GetModuleErrorText();
    EXPECT_NE(GetProcAddress(handle, "kvx_testmod_answer"), nullptr);
    EXPECT_TRUE(FreeLibrary(handle));
  }
}

// A FIFO named as a module, or as a folder on its way, is refused at once.
TEST_F(Trusted, WhatIsNoFileIsRefusedWithoutWaiting) {
  fs::remove(module);
  ASSERT_EQ(mkfifo(module.c_str(), 0644), 0);
  ExpectRefused(module, " is no regular file");
  std::string error;
  EXPECT_EQ(kvx::OpenTrusted(module + "/below.so", kvx::TrustedOpen::kFile, &error), -1);
  EXPECT_EQ(error, module + "/below.so is not taken: " + module + " is no folder");
}

// Relative names are taken from the working folder, ".." back along the way
// opened: both reach the same checked file as its full name.
TEST_F(Trusted, RelativeNamesAndDotDotReachTheCheckedFile) {
  fs::create_directories(root.Path() + "/other");
  const std::string here = fs::current_path();
  ASSERT_EQ(chdir((root.Path() + "/other").c_str()), 0);
  HMODULE byFull = LoadLibraryA(module.c_str());
  ASSERT_NE(byFull, nullptr) << kvx::GetModuleErrorText();
  EXPECT_EQ(LoadLibraryA("../mods/./mod.so"), byFull) << kvx::GetModuleErrorText();
  EXPECT_EQ(LoadLibraryA("../other/../mods/mod.so"), byFull) << kvx::GetModuleErrorText();
  ASSERT_EQ(chown((root.Path() + "/other").c_str(), kUser, kUser), 0);
  // The way passes a folder of the user's, whatever ".." then undoes.
  EXPECT_EQ(LoadLibraryA("../other/../mods/mod.so"), nullptr);
  EXPECT_EQ(kvx::GetModuleErrorText(), "../other/../mods/mod.so is not taken: " + root.Path() +
                                           "/other belongs to user " + std::to_string(kUser));
  ASSERT_EQ(chdir(here.c_str()), 0);
  for (int i = 0; i < 3; ++i) FreeLibrary(byFull);
}

// A primary group counts as the user's own only when no other account has
// it as its primary group too (nobody, _apt and sync share "nogroup").
TEST(OwnGroup, APrimaryGroupOfOtherAccountsIsNotTheUsersOwn) {
  std::map<gid_t, std::vector<uid_t>> primary;
  setpwent();
  while (const passwd* account = getpwent()) primary[account->pw_gid].push_back(account->pw_uid);
  endpwent();
  bool shared = false;
  for (const auto& [gid, uids] : primary) {
    if (uids.size() < 2) continue;
    shared = true;
    for (uid_t uid : uids) EXPECT_FALSE(kvx::win::OwnGroup(uid, gid)) << "uid " << uid << " gid " << gid;
  }
  if (!shared) GTEST_SKIP() << "no two accounts share a primary group here";
}

}  // namespace
