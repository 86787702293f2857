// A save into the file a run read replaces it only while it is still that
// file; whatever another program made of it meanwhile stays.
#include "win/asread.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "save_checks.h"
#include "test_root.h"
#include "win/safesave.h"

namespace {

using kvx::test::Leftovers;
using kvx::test::StatOf;
using kvx::test::TestRoot;

class AsRead : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return m_root.Path() + "/" + name; }
  // The file as a run that opened it now has read it.
  static kvx::FileAsRead Read(const std::string& path) {
    return kvx::FileAsReadOf(StatOf(path), TestRoot::ReadFile(path));
  }
  TestRoot m_root;
};

TEST_F(AsRead, AFileChangedSinceItWasReadIsNotReplaced) {
  const std::string file = Path("x.dxf");
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    const char* left;  // what the file holds afterwards; null: no file
  } cases[] = {
      {"saved by another run", [](const std::string& f) { ASSERT_TRUE(kvx::SaveFileSafely(f, std::string("B's"))); },
       "B's"},
      {"written in place, same size and time",
       [](const std::string& f) {
         const struct stat before = StatOf(f);
         TestRoot::WriteFile(f, "AAA's");
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
       },
       "AAA's"},
      {"touched", [](const std::string& f) { ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), nullptr, 0), 0); }, "old's"},
      {"grown", [](const std::string& f) { TestRoot::WriteFile(f, "old's and more"); }, "old's and more"},
      {"removed", [](const std::string& f) { ASSERT_EQ(unlink(f.c_str()), 0); }, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot::WriteFile(file, "old's");
    // A time in the past, so that a change now is a change of time.
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), past, 0), 0);
    const kvx::FileAsRead read = Read(file);
    c.change(file);
    kvx::ReplacesOnlyAsRead guard(file, read);
    const kvx::SafeSaveResult saved = kvx::SaveFileSafely(file, std::string("A's"));
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.error, ESTALE);
    EXPECT_EQ(saved.message.rfind("Cannot save \"" + file + "\": it ", 0), 0u) << saved.message;
    EXPECT_NE(saved.message.find("; it was not replaced."), std::string::npos) << saved.message;
    if (c.left != nullptr)
      EXPECT_EQ(TestRoot::ReadFile(file), c.left);
    else
      EXPECT_EQ(access(file.c_str(), F_OK), -1);
    EXPECT_TRUE(Leftovers(file).empty());
  }
}

// The file as read is replaced; a save to another file is not checked, and
// neither is one after the guard.
TEST_F(AsRead, TheFileAsReadIsReplacedAndOtherFilesAreNotChecked) {
  const std::string file = Path("x.dxf"), other = Path("y.dxf");
  TestRoot::WriteFile(file, "old");
  TestRoot::WriteFile(other, "y");
  {
    kvx::ReplacesOnlyAsRead guard(file, Read(file));
    ASSERT_TRUE(kvx::SaveFileSafely(other, std::string("new y")));
    ASSERT_TRUE(kvx::SaveFileSafely(file, std::string("new")));
  }
  EXPECT_EQ(TestRoot::ReadFile(file), "new");
  EXPECT_EQ(TestRoot::ReadFile(other), "new y");
  ASSERT_TRUE(kvx::SaveFileSafely(file, std::string("newer")));
  EXPECT_EQ(TestRoot::ReadFile(file), "newer");

  // Through a link to it: the same file.
  const std::string link = Path("link.dxf");
  ASSERT_EQ(symlink("x.dxf", link.c_str()), 0);
  const kvx::FileAsRead read = Read(file);
  ASSERT_TRUE(kvx::SaveFileSafely(file, std::string("B's")));
  kvx::ReplacesOnlyAsRead guard(link, read);
  EXPECT_FALSE(kvx::SaveFileSafely(file, std::string("A's")));
  EXPECT_EQ(TestRoot::ReadFile(file), "B's");
}

// Two runs that read the same file and save at the same moment: the one
// that checks second waits for the first one's rename, then finds the file
// replaced. Here the first run is another process holding the lock while it
// puts its file in place.
TEST_F(AsRead, ASaveWaitingForAnotherRunsSaveFindsTheFileReplaced) {
  const std::string file = Path("x.dxf"), theirs = Path("theirs");
  TestRoot::WriteFile(file, "old");
  TestRoot::WriteFile(theirs, "B's");
  const kvx::FileAsRead asRead = Read(file);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(file.c_str(), O_RDONLY);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    usleep(300 * 1000);
    _exit(rename(theirs.c_str(), file.c_str()) == 0 ? 0 : 1);
  }
  close(ready[1]);
  char mark = 0;
  ASSERT_EQ(read(ready[0], &mark, 1), 1);
  close(ready[0]);
  kvx::ReplacesOnlyAsRead guard(file, asRead);
  const kvx::SafeSaveResult saved = kvx::SaveFileSafely(file, std::string("A's"));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(TestRoot::ReadFile(file), "B's");
}

}  // namespace
