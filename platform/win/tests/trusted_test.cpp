// Code is taken only from what no user other than the run's own or root
// could have written or named: each link of the way from "/", checked on
// what was opened, and the file loaded is the file checked.
#include "win/runas/trusted.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "access_list.h"
#include "accounts.h"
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

// A FIFO named as a module, or as a folder on its way, is refused at once;
// asked whether it is loaded, the answer comes at once too (in a child, so
// that a wait ends with it).
TEST_F(Trusted, WhatIsNoFileIsRefusedWithoutWaiting) {
  fs::remove(module);
  ASSERT_EQ(mkfifo(module.c_str(), 0644), 0);
  ExpectRefused(module, " is no regular file");
  const pid_t child = fork();
  if (child == 0) {
    alarm(10);
    _exit(GetModuleHandleA(module.c_str()) == nullptr && GetLastError() == ERROR_MOD_NOT_FOUND ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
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

// The objects mapped in this process now.
std::set<std::string> Mapped() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        static_cast<std::set<std::string>*>(data)->insert(info->dlpi_name);
        return 0;
      },
      &names);
  return names;
}

// Writes `to` over the name `from` of the object's string table (every
// string that is `from` whole), zeros after it.
void Rename(const std::string& file, const std::string& from, const std::string& to) {
  ASSERT_LE(to.size(), from.size()) << to;
  std::string bytes = kvx::test::TestRoot::ReadFile(file);
  size_t renamed = 0;
  for (size_t at = bytes.find(from + '\0'); at != std::string::npos; at = bytes.find(from + '\0', at + 1)) {
    if (at > 0 && bytes[at - 1] != '\0') continue;
    bytes.replace(at, from.size(), to + std::string(from.size() - to.size(), '\0'));
    ++renamed;
  }
  ASSERT_GT(renamed, 0u) << from;
  kvx::test::TestRoot::WriteFile(file, bytes);
}

// Loading a module maps the libraries it needs: each is looked for as the
// loader would look for it, and mapped only when it passes the same check
// as the module, the very file checked; one the loader would find nowhere
// fails the load without a refusal.
TEST_F(Trusted, ALibraryAModuleNeedsIsMappedOnlyWhenItPassesTheCheck) {
  const std::string needs = folder + "/needs.so", name = fs::path(KVX_TEST_DEP).filename().string();
  const std::string dep = folder + "/" + name, user = root.Path() + "/user", other = root.Path() + "/other";
  const std::string here = fs::current_path(), theirs = std::to_string(kUser);
  auto as = [&](const std::string& needed) { return " (" + needs + " needs it as " + needed + ")"; };
  const struct {
    const char* what;
    std::function<void()> make;
    std::string refusal;  // the whole error; "" when it loads
    std::string mapped = "";  // the library's file mapped when it loads
    DWORD code = ERROR_ACCESS_DENIED;
  } cases[] = {
      {"root's library beside it", [] {}, "", dep},
      {"the user's library", [&] { ASSERT_EQ(chown(dep.c_str(), kUser, kUser), 0); },
       dep + " is not taken: " + dep + " belongs to user " + theirs + as(name)},
      {"a library a group may write",
       [&] {
         ASSERT_EQ(chown(dep.c_str(), 0, 1234), 0);
         ASSERT_EQ(chmod(dep.c_str(), 0775), 0);
       },
       dep + " is not taken: " + dep + ", of user root, can be changed by the members of group 1234" + as(name)},
      {"a library the user may write by its access list",
       [&] { ASSERT_TRUE(GrantWrite(dep, kAclUser, kUser)) << "no access lists here"; },
       dep + " is not taken: " + dep + ", of user root, can be changed by user " + theirs + " through its access list" +
           as(name)},
      {"a link of the user's to root's library",
       [&] {
         fs::rename(dep, other + "/" + name);
         fs::create_symlink(other + "/" + name, dep);
         ASSERT_EQ(lchown(dep.c_str(), kUser, kUser), 0);
       },
       dep + " is not taken: " + dep + ", a link, belongs to user " + theirs + as(name)},
      {"no library anywhere the loader looks", [&] { fs::remove(dep); },
       needs + " needs " + name + ", which is in none of the folders the loader looks in", "", ERROR_MOD_NOT_FOUND},
      {"a library under the name that calls itself otherwise",
       [&] { fs::copy_file(KVX_TEST_MODULE, dep, fs::copy_options::overwrite_existing); },
       dep + " is not taken: it calls itself \"\", not by the name it is needed by" + as(name)},
      {"a library of the user's named by its path",
       [&] { Rename(needs, name, user + "/d.so"); },
       user + "/d.so is not taken: " + user + " belongs to user " + theirs + as(user + "/d.so")},
      {"a library of root's named by its path", [&] { Rename(needs, name, other + "/d.so"); }, "", other + "/d.so"},
      {"a library named by a path from the working folder, the user's",
       [&] {
         Rename(needs, name, "./d.so");
         ASSERT_EQ(chdir(user.c_str()), 0);
       },
       "./d.so is not taken: " + user + " belongs to user " + theirs + as("./d.so")},
      {"a run path of the working folder, the user's, that holds the library",
       [&] {
         Rename(needs, "$ORIGIN", ".");
         fs::rename(dep, user + "/" + name);
         ASSERT_EQ(chdir(user.c_str()), 0);
       },
       "./" + name + " is not taken: " + user + " belongs to user " + theirs + as(name)},
      // Root's own LD_LIBRARY_PATH is looked in first, its folders checked.
      {"LD_LIBRARY_PATH names a folder of the user's", [&] { setenv("LD_LIBRARY_PATH", user.c_str(), 1); },
       user + "/" + name + " is not taken: " + user + " belongs to user " + theirs + as(name)},
      // As the loader does, what is no whole library of this machine is passed over.
      {"a cut library where the loader looks first",
       [&] {
         setenv("LD_LIBRARY_PATH", other.c_str(), 1);
         const std::string whole = kvx::test::TestRoot::ReadFile(KVX_TEST_DEP);
         kvx::test::TestRoot::WriteFile(other + "/" + name, whole.substr(0, 200));
       },
       "", dep},
      {"LD_LIBRARY_PATH names a folder of root's that holds it",
       [&] {
         setenv("LD_LIBRARY_PATH", ("/nowhere::" + other).c_str(), 1);
         fs::rename(dep, other + "/" + name);
         fs::create_directories(root.Path() + "/cwd");
         ASSERT_EQ(chdir((root.Path() + "/cwd").c_str()), 0);
       },
       "", other + "/" + name},
  };
  // A refusal names a user, and the first lookup of a name maps the system's
  // account modules for the rest of the process: mapped now, they are no
  // part of what a load maps, whichever test ran before in this process.
  getpwuid(kUser);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& made : {folder, user, other, root.Path() + "/cwd"}) fs::remove_all(made);
    for (const std::string& made : {folder, user, other}) fs::create_directories(made);
    for (const std::string& made : {folder, other}) ASSERT_EQ(chmod(made.c_str(), 0755), 0);
    fs::copy_file(KVX_TEST_NEEDS, needs);
    fs::copy_file(KVX_TEST_DEP, dep);
    fs::copy_file(KVX_TEST_DEP, user + "/d.so");
    fs::copy_file(KVX_TEST_DEP, other + "/d.so");
    ASSERT_EQ(chown(user.c_str(), kUser, kUser), 0);
    ASSERT_EQ(chown((user + "/d.so").c_str(), kUser, kUser), 0);
    unsetenv("KVX_TESTDEP_LOADED");
    const std::set<std::string> before = Mapped();
    c.make();
    SetLastError(0);
    HMODULE handle = LoadLibraryA(needs.c_str());
    const std::string error = kvx::GetModuleErrorText();
    const DWORD code = GetLastError();
    const std::set<std::string> mapped = Mapped();
    unsetenv("LD_LIBRARY_PATH");
    ASSERT_EQ(chdir(here.c_str()), 0);
    if (c.refusal.empty()) {
      ASSERT_NE(handle, nullptr) << error;
      auto answer = reinterpret_cast<int (*)()>(GetProcAddress(handle, "kvx_testneeds_answer"));
      ASSERT_NE(answer, nullptr);
      EXPECT_EQ(answer(), 42);
      EXPECT_EQ(mapped.count(c.mapped), 1u);
      EXPECT_TRUE(FreeLibrary(handle));
      EXPECT_EQ(Mapped(), before);
      continue;
    }
    EXPECT_EQ(handle, nullptr);
    if (handle != nullptr) FreeLibrary(handle);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(error, c.refusal);
    EXPECT_EQ(mapped, before);
    EXPECT_EQ(std::getenv("KVX_TESTDEP_LOADED"), nullptr);
  }
}

// Group root counts as root's only while it is root's alone: with a second
// account in it, or one whose primary group it is, a module group root may
// write is refused, as is a product folder that holds it. The accounts are
// changed for a child alone.
TEST_F(Trusted, GroupRootIsRootsOnlyWhileNoOtherAccountIsInIt) {
  ASSERT_EQ(chmod(module.c_str(), 0664), 0);
  const std::string second = "kvxsecond:x:" + std::to_string(kUser), shell = "::/nonexistent:/usr/sbin/nologin\n";
  const std::string refusal =
      module + " is not taken: " + module + ", of user root, can be changed by the members of group root";
  const struct {
    const char* what;
    kvx::test::Accounts accounts;
    std::string refusal;  // "" when it loads
  } cases[] = {
      {"root alone in it", {"", "root:x:0:"}, ""},
      {"a second member", {second + ":" + std::to_string(kUser) + shell, "root:x:0:kvxsecond"}, refusal},
      {"an account whose primary group it is", {second + ":0" + shell, "root:x:0:"}, refusal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> answer = kvx::test::WithAccounts(c.accounts, [&] {
      HMODULE handle = LoadLibraryA(module.c_str());
      std::string told = handle != nullptr ? std::string() : kvx::GetModuleErrorText();
      std::string tree;
      kvx::TreeTrusted(folder, &tree);
      return told + "\n" + tree;
    });
    if (!answer) GTEST_SKIP() << "no mount namespace of a child's own here";
    EXPECT_EQ(*answer, c.refusal + "\n" + c.refusal);
  }
}

// A folder the loader searches for code by name is taken only where no
// other user may add a name to it: a sticky folder they may write, a link
// to nothing (whose name they may make) or to a file in such a folder, and
// a link to a folder that holds a file of theirs are refused there, though
// a module's folder or a root takes them. The folders above (a test's
// temporary folder, in /tmp) are passed by their names as any way is. Links
// that lead back into the folder end the walk.
TEST_F(Trusted, AFolderTheLoaderSearchesIsTakenOnlyWhereNoOtherUserMayAddAName) {
  const std::string sticky = root.Path() + "/sticky", other = root.Path() + "/other";
  fs::create_directories(sticky);
  fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
  kvx::test::TestRoot::WriteFile(sticky + "/lib.so", "");
  fs::create_directories(other);
  kvx::test::TestRoot::WriteFile(other + "/lib.so", "");
  ASSERT_EQ(chown((other + "/lib.so").c_str(), kUser, kUser), 0);
  int made = 0;
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;  // in the folder
    std::string refusal;                           // "@" for the folder; "" where it passes
  } cases[] = {
      {"a sticky folder every user may write",
       [](const std::string& in) {
         fs::create_directories(in + "/hwcaps");
         fs::permissions(in + "/hwcaps", fs::perms::all | fs::perms::sticky_bit);
       },
       "@/hwcaps is not taken: @/hwcaps, of user root, can be changed by every user, who may add names to it"},
      {"a link to nothing", [](const std::string& in) { fs::create_symlink(in + "/missing.so", in + "/lib.so"); },
       "@/lib.so is not taken: @/lib.so, a link, leads to no file that exists"},
      {"a link to a file in a sticky folder",
       [&](const std::string& in) { fs::create_symlink(sticky + "/lib.so", in + "/lib.so"); },
       "@/lib.so is not taken: " + sticky + ", of user root, can be changed by every user, who may add names to it"},
      {"a link to a folder that holds a user's file",
       [&](const std::string& in) { fs::create_directory_symlink(other, in + "/hwcaps"); },
       other + "/lib.so is not taken: " + other + "/lib.so belongs to user " + std::to_string(kUser)},
      {"links that lead back into the folder",
       [](const std::string& in) {
         fs::create_directory_symlink(".", in + "/a");
         fs::create_directory_symlink(in, in + "/b");
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string searched = root.Path() + "/searched" + std::to_string(++made);
    fs::create_directories(searched);
    c.make(searched);
    std::string tree, error;
    EXPECT_TRUE(kvx::TreeTrusted(searched, &tree)) << tree;
    std::string refusal = c.refusal;
    for (size_t at; (at = refusal.find('@')) != std::string::npos;) refusal.replace(at, 1, searched);
    EXPECT_EQ(kvx::SearchedTreeTrusted(searched, &error), refusal.empty());
    EXPECT_EQ(error, refusal);
  }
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
