// Files reached from the root down: a link on the way, or in the file's
// place, is never followed by any operation; what root makes in a user's
// folder is that user's.
#include "win/runas/placed.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>

#include "save_checks.h"
#include "test_root.h"
#include "win/errors.h"

namespace {

namespace fs = std::filesystem;
using kvx::PlacedFile;
using kvx::test::TestRoot;

TEST(PlacedFile, ALinkOnTheWayOrInTheFilesPlaceIsNeverFollowed) {
  TestRoot root;
  // "real" holds the file that must stay untouched; "source" is what the copy operations read
  // from.
  const std::string real = root.Path() + "/real", source = root.Path() + "/source";
  TestRoot::WriteFile(real + "/file", "theirs");
  TestRoot::WriteFile(source, "mine");
  fs::create_directories(root.Path() + "/dir");
  // dir/linked is a folder link, so dir/linked/file has a link on the way; dir/file is itself a
  // link to the same file.
  fs::create_directory_symlink(real, root.Path() + "/dir/linked");
  fs::create_symlink(real + "/file", root.Path() + "/dir/file");
  // Each operation is brought to one form: the error code it gives, or 0 when it succeeds.
  const struct {
    const char* what;
    std::function<DWORD(const PlacedFile&)> act;
  } operations[] = {
      {"read",
       [](const PlacedFile& file) {
         std::string bytes;
         DWORD code = 0;
         // Read reports failure through its code, so a success is turned into 0 here.
         return file.Read(bytes, &code) ? DWORD{0} : code;
       }},
      {"replace", [](const PlacedFile& file) { return file.Replace("mine"); }},
      {"append", [](const PlacedFile& file) { return file.Append("mine", true); }},
      {"create", [](const PlacedFile& file) { return file.Create(false); }},
      {"copy", [&](const PlacedFile& file) { return file.CopyFrom(source, false); }},
      {"copy where none is", [&](const PlacedFile& file) { return file.CopyFrom(source, true); }},
      {"make a folder", [](const PlacedFile& file) { return file.MakeFolder(); }},
  };
  // Both paths end at real/file, and every operation must be refused on both with
  // ERROR_ACCESS_DENIED.
  for (const std::string& path : {root.Path() + "/dir/linked/file", root.Path() + "/dir/file"}) {
    for (const auto& operation : operations) {
      SCOPED_TRACE(path + ": " + operation.what);
      const PlacedFile file(path);
      EXPECT_EQ(operation.act(file), static_cast<DWORD>(ERROR_ACCESS_DENIED));
      // After each attempt, the target keeps its bytes, the link is still a link, and real holds
      // only its one file. So nothing was written, replaced or made through either link.
      EXPECT_EQ(TestRoot::ReadFile(real + "/file"), "theirs");
      EXPECT_TRUE(fs::is_symlink(root.Path() + "/dir/file"));
      EXPECT_EQ(std::distance(fs::directory_iterator(real), fs::directory_iterator()), 1);
    }
  }
  // Linked is true for a path that has a link on the way.
  EXPECT_TRUE(PlacedFile(root.Path() + "/dir/linked/file").Linked());
  // Deleting through the folder link is refused as well.
  EXPECT_EQ(PlacedFile(root.Path() + "/dir/linked/file").Delete(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(TestRoot::ReadFile(real + "/file"), "theirs");
  // Taking a link away touches nothing it names.
  EXPECT_EQ(PlacedFile(root.Path() + "/dir/file").Delete(), 0u);
  EXPECT_EQ(TestRoot::ReadFile(real + "/file"), "theirs");
}

// The root is one folder however KALVEX_ROOT spells it; a path elsewhere is
// outside it.
TEST(PlacedFile, APathIsInsideTheRootHoweverTheRootIsSpelled) {
  TestRoot root;
  TestRoot::WriteFile(root.Path() + "/Data/base.db", "base");
  // Three spellings of one folder: with a trailing "/./", with a doubled slash, and plain.
  for (const std::string& spelling : {root.Path() + "/./", root.Path() + "//", root.Path()}) {
    SCOPED_TRACE(spelling);
    setenv("KALVEX_ROOT", spelling.c_str(), 1);
    const PlacedFile inside(root.Path() + "/Data/base.db");
    EXPECT_FALSE(inside.Outside());
    std::string bytes;
    DWORD code = 0;
    EXPECT_TRUE(inside.Read(bytes, &code));
    // Whatever the spelling, a path under the system's temporary folder counts as outside.
    EXPECT_TRUE(PlacedFile(fs::temp_directory_path().string() + "/elsewhere").Outside());
  }
  // KALVEX_ROOT goes back to the plain path, so later tests in this process do not see the last
  // spelling.
  setenv("KALVEX_ROOT", root.Path().c_str(), 1);
}

// Run by root in a folder of a user's, what is made there is the user's.
TEST(PlacedFile, WhatRootMakesInAUsersFolderIsTheUsers) {
  // Giving a file to another owner takes root.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  TestRoot root;
  const std::string folder = root.Path() + "/Documents", source = root.Path() + "/source";
  TestRoot::WriteFile(source, "mine");
  fs::create_directories(folder);
  // The folder gets owner 4321 and group 4322. These are bare numbers, which chown accepts whether
  // or not an account has them.
  ASSERT_EQ(chown(folder.c_str(), 4321, 4322), 0);
  EXPECT_EQ(PlacedFile(folder + "/log.txt").Append("entry", true), 0u);
  EXPECT_EQ(PlacedFile(folder + "/list.app").Replace("line"), 0u);
  EXPECT_EQ(PlacedFile(folder + "/copy.db").CopyFrom(source, true), 0u);
  EXPECT_EQ(PlacedFile(folder + "/Data").MakeFolder(), 0u);
  // Made and Made/deep do not exist yet; the check below expects both to be made along the way.
  EXPECT_EQ(PlacedFile(folder + "/Made/deep/file", true).Create(true), 0u);
  // Every file made and every folder made on the way must take the folder's owner and group.
  for (const char* made : {"/log.txt", "/list.app", "/copy.db", "/Data", "/Made", "/Made/deep", "/Made/deep/file"}) {
    SCOPED_TRACE(made);
    EXPECT_EQ(kvx::test::StatOf(folder + made).st_uid, 4321u);
    EXPECT_EQ(kvx::test::StatOf(folder + made).st_gid, 4322u);
  }
}

}  // namespace
