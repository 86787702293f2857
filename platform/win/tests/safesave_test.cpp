#include "win/safesave.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "save_checks.h"
#include "test_root.h"
#include "win/registry.h"

namespace {

// While not 0, the flush of a folder fails with this error, as a device that
// fails under the file system makes it fail; every other flush is the system's.
std::atomic<int> g_folderFlushError{0};

}  // namespace

// Stands in for the system's fsync in this test program and the libraries it loads.
extern "C" int fsync(int fd) {
  struct stat st;
  const int injected = g_folderFlushError.load();
  if (injected != 0 && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = injected;
    return -1;
  }
  using Flush = int (*)(int);
  static const Flush system = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "fsync"));
  return system(fd);
}

namespace {

using kvx::test::GonePid;
using kvx::test::Leftovers;
using kvx::test::StatOf;
using kvx::test::TestRoot;

class SafeSave : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return m_root.Path() + "/" + name; }
  TestRoot m_root;
};

TEST_F(SafeSave, ReplacesTheFileALinkNamesAndNeverWritesThroughPlantedLinks) {
  const std::string real = Path("real.dxf"), link = Path("link.dxf"), chain = Path("chain.dxf");
  TestRoot::WriteFile(real, "old");
  ASSERT_EQ(symlink("real.dxf", link.c_str()), 0);
  ASSERT_EQ(symlink(link.c_str(), chain.c_str()), 0);
  // Links planted where a save might put its temporary file, pointing at files
  // that must stay as they are.
  const std::string victim = Path("victim");
  TestRoot::WriteFile(victim, "victim");
  const std::string fixedName = real + ".kvxtmp";
  const std::string liveName = Path(".real.dxf.kvxtmp." + std::to_string(getpid()) + ".0000000000000000");
  const std::string goneName = Path(".real.dxf.kvxtmp." + std::to_string(GonePid()) + ".0000000000000000");
  for (const std::string& planted : {fixedName, liveName, goneName}) ASSERT_EQ(symlink("victim", planted.c_str()), 0);

  ASSERT_TRUE(kvx::SaveFileSafely(chain, std::string("new")));
  EXPECT_EQ(TestRoot::ReadFile(real), "new");
  EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(chain).st_mode));
  EXPECT_EQ(TestRoot::ReadFile(victim), "victim");
  // The dead save's link is gone; the one whose process lives is left alone.
  EXPECT_TRUE(S_ISLNK(StatOf(fixedName).st_mode));
  EXPECT_TRUE(S_ISLNK(StatOf(liveName).st_mode));
  EXPECT_EQ(access(goneName.c_str(), F_OK), -1);
  EXPECT_EQ(Leftovers(real).size(), 1u);

  // A dangling link makes the file it names.
  const std::string dangling = Path("dangling.dxf");
  ASSERT_EQ(symlink("made.dxf", dangling.c_str()), 0);
  ASSERT_TRUE(kvx::SaveFileSafely(dangling, std::string("made")));
  EXPECT_EQ(TestRoot::ReadFile(Path("made.dxf")), "made");
  EXPECT_TRUE(S_ISLNK(StatOf(dangling).st_mode));
}

TEST_F(SafeSave, KeepsThePermissionBitsAndRefusesReadOnlyFiles) {
  const struct {
    mode_t mode;
    bool saved;
  } kCases[] = {{0600, true}, {0640, true}, {0755, true}, {0444, false}, {0400, false}, {0555, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    const std::string file = Path("drawing.dxf");
    TestRoot::WriteFile(file, "old");
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    const kvx::SafeSaveResult result = kvx::SaveFileSafely(file, std::string("new"));
    EXPECT_EQ(static_cast<bool>(result), c.saved);
    EXPECT_EQ(TestRoot::ReadFile(file), c.saved ? "new" : "old");
    EXPECT_EQ(StatOf(file).st_mode & 07777, c.mode);
    if (!c.saved) {
      EXPECT_EQ(result.error, EACCES);
      EXPECT_EQ(result.message, "\"" + file + "\" is read-only; it was not replaced.");
    }
    EXPECT_TRUE(Leftovers(file).empty());
    chmod(file.c_str(), 0600);
    unlink(file.c_str());
  }
}

TEST_F(SafeSave, RefusesAFileTheUserMayNotWriteInAWritableFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
  const std::string folder = Path("shared");
  ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  const std::string file = folder + "/drawing.dxf";
  TestRoot::WriteFile(file, "old");
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(chmod(m_root.Path().c_str(), 0755), 0);
  EXPECT_TRUE(kvx::test::AsUser(65534, 65534, [&] {
    const kvx::SafeSaveResult result = kvx::SaveFileSafely(file, std::string("new"));
    return !result && result.error == EACCES &&
           result.message == "You may not write \"" + file + "\"; it was not replaced.";
  }));
  EXPECT_EQ(TestRoot::ReadFile(file), "old");
  EXPECT_TRUE(Leftovers(file).empty());
}

// A link that anyone else who may write its folder could have put there
// (in a sticky folder such as /tmp, in a 0777 or group-writable folder, in
// another user's folder) is followed only when it is the user's own: at the
// end of the path or on the way, dangling or not. The check before a save
// refuses it in the same words; nothing it points at is written or made.
TEST_F(SafeSave, AnotherUsersLinkInAFolderOthersMayWriteIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of other users";
  constexpr uid_t kOther = 1234;
  ASSERT_EQ(chmod(m_root.Path().c_str(), 0755), 0);
  const std::string victims = Path("victims");
  ASSERT_EQ(mkdir(victims.c_str(), 0700), 0);
  const struct {
    const char* what;
    mode_t mode;  // of the link's folder
    uid_t folderOwner, linkOwner;
    bool onTheWay, dangling, followed;
  } cases[] = {
      {"sticky, another's link", 01777, 0, kOther, false, false, false},
      {"sticky, another's dangling link", 01777, 0, kOther, false, true, false},
      {"sticky, another's folder link", 01777, 0, kOther, true, false, false},
      {"0777, another's link", 0777, 0, kOther, false, false, false},
      {"0777, another's dangling link", 0777, 0, kOther, false, true, false},
      {"0777, another's dangling folder link", 0777, 0, kOther, true, true, false},
      {"group-writable, another's link", 0775, 0, kOther, false, false, false},
      {"another's folder, their link", 0755, kOther, kOther, false, false, false},
      {"another's folder, their folder link", 0755, kOther, kOther, true, false, false},
      {"sticky, the user's link", 01777, 0, 0, false, false, true},
      {"0777, the user's dangling folder link", 0777, 0, 0, true, true, true},
      {"the user's folder, another's link", 0755, 0, kOther, false, false, true},
      {"the user's folder, another's dangling folder link", 0755, 0, kOther, true, true, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = Path("folder" + std::to_string(++n)), number = std::to_string(n);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    // What the link leads to: a root-only file, or a name where nothing is yet.
    const std::string reached = victims + "/x" + number + ".dxf";
    if (!c.dangling) {
      TestRoot::WriteFile(reached, "root only");
      ASSERT_EQ(chmod(reached.c_str(), 0600), 0);
    }
    const std::string link = folder + (c.onTheWay ? "/sub" : "/x.dxf");
    const std::string target = c.onTheWay ? link + "/x" + number + ".dxf" : link;
    ASSERT_EQ(symlink(c.onTheWay ? victims.c_str() : reached.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

    const kvx::SafeSaveResult checked = kvx::CheckSaveTarget(target);
    const kvx::SafeSaveResult saved = kvx::SaveFileSafely(target, std::string("new"));
    if (c.followed) {
      EXPECT_TRUE(checked) << checked.message;
      EXPECT_TRUE(saved) << saved.message;
      EXPECT_EQ(TestRoot::ReadFile(reached), "new");
      continue;
    }
    const std::string refusal = "Cannot save \"" + target + "\": " + (c.onTheWay ? "\"" + link + "\"" : "it") +
                                " is another user's link in a folder others may write; it was not followed.";
    for (const kvx::SafeSaveResult& result : {checked, saved}) {
      EXPECT_EQ(result.error, EACCES);
      EXPECT_EQ(result.message, refusal);
    }
    if (c.dangling) {
      EXPECT_EQ(access(reached.c_str(), F_OK), -1);
    } else {
      EXPECT_EQ(TestRoot::ReadFile(reached), "root only");
    }
    EXPECT_TRUE(S_ISLNK(StatOf(link).st_mode));
    EXPECT_TRUE(Leftovers(folder + "/x.dxf").empty());
    EXPECT_TRUE(Leftovers(reached).empty());
  }

  // Another user running: root's links are followed, as the kernel follows
  // them, and so are paths through /proc/self; a third user's link is not,
  // nor that of the owner of a sticky folder that is not root's. Their own
  // dangling link makes their file.
  const std::string sticky = Path("sticky"), theirs = Path("theirs"), open = Path("open");
  for (const std::string& folder : {sticky, theirs, open}) {
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), folder == open ? 0777 : 01777), 0);
  }
  ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
  const struct {
    std::string link, to;
    uid_t owner;
  } links[] = {{sticky + "/root.dxf", open + "/by-root.dxf", 0},
               {sticky + "/other.dxf", open + "/by-other.dxf", kOther},
               {theirs + "/owner.dxf", open + "/by-owner.dxf", kOther}};
  for (const auto& l : links) {
    ASSERT_EQ(symlink(l.to.c_str(), l.link.c_str()), 0);
    ASSERT_EQ(lchown(l.link.c_str(), l.owner, l.owner), 0);
  }
  EXPECT_TRUE(kvx::test::AsUser(65534, 65534, [&] {
    const int folder = ::open(open.c_str(), O_RDONLY | O_DIRECTORY);
    return kvx::SaveFileSafely(sticky + "/root.dxf", std::string("new")) &&
           kvx::SaveFileSafely(sticky + "/other.dxf", std::string("new")).error == EACCES &&
           kvx::SaveFileSafely(theirs + "/owner.dxf", std::string("new")).error == EACCES &&
           symlink((open + "/theirs.dxf").c_str(), (sticky + "/own.dxf").c_str()) == 0 &&
           kvx::SaveFileSafely(sticky + "/own.dxf", std::string("new")) &&
           kvx::SaveFileSafely("/proc/self/fd/" + std::to_string(folder) + "/through-proc.dxf", std::string("new"));
  }));
  for (const char* made : {"/by-root.dxf", "/theirs.dxf", "/through-proc.dxf"}) {
    EXPECT_EQ(TestRoot::ReadFile(open + made), "new") << made;
    EXPECT_EQ(StatOf(open + made).st_uid, 65534u) << made;
  }
  EXPECT_EQ(access((open + "/by-other.dxf").c_str(), F_OK), -1);
  EXPECT_EQ(access((open + "/by-owner.dxf").c_str(), F_OK), -1);
}

TEST_F(SafeSave, KeepsTheOwnerWhenRunAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can save another user's file";
  const std::string file = Path("drawing.dxf");
  TestRoot::WriteFile(file, "old");
  ASSERT_EQ(chown(file.c_str(), 4321, 4322), 0);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(kvx::SaveFileSafely(file, std::string("new")));
  EXPECT_EQ(StatOf(file).st_uid, 4321u);
  EXPECT_EQ(StatOf(file).st_gid, 4322u);
  EXPECT_EQ(StatOf(file).st_mode & 07777, 0640u);

  // A new file in a user's folder belongs to that user.
  const std::string folder = Path("home");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(chown(folder.c_str(), 4323, 4324), 0);
  ASSERT_TRUE(kvx::SaveFileSafely(folder + "/new.dxf", std::string("new")));
  EXPECT_EQ(StatOf(folder + "/new.dxf").st_uid, 4323u);
  EXPECT_EQ(StatOf(folder + "/new.dxf").st_gid, 4324u);
}

TEST_F(SafeSave, FailedAndKilledSavesLeaveTheFileAndTheNextSaveClearsUp) {
  const std::string file = Path("drawing.dxf");
  TestRoot::WriteFile(file, "old");
  const std::string big(64 * 1024, 'x');
  ASSERT_TRUE(kvx::test::SaveKilledMidWrite([&] { kvx::SaveFileSafely(file, big); }));
  EXPECT_EQ(TestRoot::ReadFile(file), "old");
  EXPECT_EQ(Leftovers(file).size(), 1u);

  // A writer that fails leaves nothing behind; the dead save's file is gone.
  const kvx::SafeSaveResult failed = kvx::SaveFileSafely(file, [](int) {
    errno = ENOSPC;
    return false;
  });
  EXPECT_EQ(failed.error, ENOSPC);
  EXPECT_EQ(failed.message, "Cannot save \"" + file + "\": " + std::strerror(ENOSPC) + ".");
  EXPECT_EQ(TestRoot::ReadFile(file), "old");
  EXPECT_TRUE(Leftovers(file).empty());

  ASSERT_TRUE(kvx::SaveFileSafely(file, big));
  EXPECT_EQ(TestRoot::ReadFile(file), big);

  // A save left to the system's write-back fails and replaces the same way.
  const kvx::SafeSaveResult unflushed = kvx::SaveFileSafely(
      file,
      [](int) {
        errno = ENOSPC;
        return false;
      },
      kvx::SaveFlush::kBySystem);
  EXPECT_EQ(unflushed.error, ENOSPC);
  EXPECT_EQ(TestRoot::ReadFile(file), big);
  ASSERT_TRUE(kvx::SaveFileSafely(file, [](int fd) { return kvx::WriteAll(fd, "new", 3); }, kvx::SaveFlush::kBySystem));
  EXPECT_EQ(TestRoot::ReadFile(file), "new");
  EXPECT_TRUE(Leftovers(file).empty());
}

// A write past the file-size limit (ulimit -f) fails with its reason, as a
// full disk does: the program is not killed in the middle of a save, the
// file stays as it was and no temporary file is left. Here the registry's
// save, through kvx-reg; the drawings' and the setup's have tests of their own.
TEST_F(SafeSave, AWritePastTheFileSizeLimitFailsAndLeavesTheFile) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Kept", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueEx(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("old"), 3), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string hive = TestRoot::ReadFile(m_root.UserHive());
  const std::string big(64 * 1024, 'x');
  const kvx::test::LimitedRun run =
      kvx::test::RunWithFileSizeLimit({KVX_REG_PROGRAM, "Software\\Kept", "v", "sz", big}, 16 * 1024);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "kvx-reg: Software\\Kept\\v: " + m_root.UserHive() + ": File too large\n");
  EXPECT_EQ(TestRoot::ReadFile(m_root.UserHive()), hive);
  EXPECT_TRUE(Leftovers(m_root.UserHive()).empty());
}

// The rename reaches the device with its folder's flush: a flush that fails
// fails the save as the file's own does, and so fails a registry change.
// A file system that cannot flush a folder at all (EINVAL) fails nothing,
// nor does a save the system writes back in its own time.
TEST_F(SafeSave, AFolderFlushThatFailsFailsTheSave) {
  const std::string file = Path("drawing.dxf");
  TestRoot::WriteFile(file, "old");
  const auto write = [](int fd) { return kvx::WriteAll(fd, "new", 3); };
  g_folderFlushError = EIO;
  const kvx::SafeSaveResult failed = kvx::SaveFileSafely(file, write);
  const kvx::SafeSaveResult unflushed = kvx::SaveFileSafely(file, write, kvx::SaveFlush::kBySystem);
  HKEY key = nullptr;
  const LONG registry =
      RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Flushed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  g_folderFlushError = EINVAL;
  const kvx::SafeSaveResult unflushable = kvx::SaveFileSafely(file, write);
  g_folderFlushError = 0;
  EXPECT_EQ(failed.error, EIO);
  EXPECT_EQ(failed.message, "Cannot save \"" + file + "\": " + std::strerror(EIO) + ".");
  EXPECT_TRUE(unflushed) << unflushed.message;
  EXPECT_TRUE(unflushable) << unflushable.message;
  EXPECT_TRUE(Leftovers(file).empty());
  EXPECT_EQ(registry, ERROR_REGISTRY_IO_FAILED);
  EXPECT_NE(kvx::GetRegistryFailure().find(m_root.UserHive() + ": "), std::string::npos) << kvx::GetRegistryFailure();
}

TEST_F(SafeSave, RefusesWhatIsNoRegularFile) {
  const std::string folder = Path("folder.dxf"), fifo = Path("fifo.dxf");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  EXPECT_EQ(kvx::SaveFileSafely(folder, std::string("x")).error, EISDIR);
  const kvx::SafeSaveResult result = kvx::SaveFileSafely(fifo, std::string("x"));
  EXPECT_EQ(result.message, "\"" + fifo + "\" is not a regular file; it was not replaced.");
  EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
  EXPECT_EQ(kvx::SaveFileSafely(Path("missing/x.dxf"), std::string("x")).error, ENOENT);
  EXPECT_EQ(kvx::SaveFileSafely("", std::string("x")).error, EINVAL);
}

// The check before a save refuses what the save would refuse, in the same
// words, and changes nothing: no file made, none replaced.
TEST_F(SafeSave, TheCheckBeforeASaveRefusesWhatTheSaveWouldRefuse) {
  const std::string readOnly = Path("read-only.dxf"), plain = Path("plain.dxf"), folder = Path("folder.dxf");
  TestRoot::WriteFile(readOnly, "kept");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  TestRoot::WriteFile(plain, "kept");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(symlink("new-by-link.dxf", Path("dangling.dxf").c_str()), 0);
  const struct {
    std::string target;
    int error;
    std::string message;
  } cases[] = {
      {Path("missing/x.dxf"), ENOENT,
       "Cannot save \"" + Path("missing/x.dxf") + "\": its folder \"" + Path("missing") + "\" does not exist."},
      {plain + "/x.dxf", ENOTDIR, "Cannot save \"" + plain + "/x.dxf\": its folder \"" + plain + "\" is no folder."},
      {readOnly, EACCES, "\"" + readOnly + "\" is read-only; it was not replaced."},
      {folder, EISDIR, "\"" + folder + "\" is a folder; it was not replaced."},
      {"", EINVAL, "Cannot save a file without a name."},
      {plain, 0, ""},
      {Path("new.dxf"), 0, ""},
      {Path("dangling.dxf"), 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const kvx::SafeSaveResult checked = kvx::CheckSaveTarget(c.target);
    EXPECT_EQ(checked.error, c.error);
    EXPECT_EQ(checked.message, c.message);
    if (c.error == 0) continue;
    const kvx::SafeSaveResult saved = kvx::SaveFileSafely(c.target, std::string("x"));
    EXPECT_EQ(saved.error, c.error);
    EXPECT_EQ(saved.message, c.message);
  }
  EXPECT_EQ(TestRoot::ReadFile(readOnly), "kept");
  EXPECT_EQ(TestRoot::ReadFile(plain), "kept");
  EXPECT_EQ(access(Path("new.dxf").c_str(), F_OK), -1);
  EXPECT_EQ(access(Path("new-by-link.dxf").c_str(), F_OK), -1);
  EXPECT_TRUE(Leftovers(plain).empty());
  EXPECT_TRUE(Leftovers(Path("new.dxf")).empty());
}

// A new file is made only where nothing has its name, also when an entry
// appears while it is written: another user's file or a planted link there is
// neither replaced nor followed. With NewFilesOnly not even a link that is
// there from the start is followed, dangling or not.
TEST_F(SafeSave, ANewFileReplacesNothingThatAppearsAndNewFilesOnlyFollowNoLink) {
  const std::string precious = Path("precious.txt");
  TestRoot::WriteFile(precious, "precious");
  enum Planted { kNone, kLink, kDanglingLink, kFile };
  const struct {
    const char* what;
    bool newFilesOnly;
    Planted before, during;  // at the target before the save, and while it writes
    int error;
  } cases[] = {
      {"a link planted while writing", false, kNone, kLink, EEXIST},
      {"a file made while writing", false, kNone, kFile, EEXIST},
      {"only new: a link planted while writing", true, kNone, kLink, EEXIST},
      {"only new: a link there before", true, kLink, kNone, EEXIST},
      {"only new: a dangling link there before", true, kDanglingLink, kNone, EEXIST},
      {"only new: a file there before", true, kFile, kNone, EEXIST},
      {"only new: nothing there", true, kNone, kNone, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = Path("x" + std::to_string(++n) + ".unsaved.dxf");
    const auto plant = [&](Planted what) {
      if (what == kLink) {
        ASSERT_EQ(symlink(precious.c_str(), target.c_str()), 0);
      } else if (what == kDanglingLink) {
        ASSERT_EQ(symlink(Path("made-by-link.dxf").c_str(), target.c_str()), 0);
      } else if (what == kFile) {
        TestRoot::WriteFile(target, "theirs");
      }
    };
    plant(c.before);
    kvx::SafeSaveResult saved;
    {
      std::optional<kvx::NewFilesOnly> only;
      if (c.newFilesOnly) only.emplace();
      saved = kvx::SaveFileSafely(target, [&](int fd) {
        plant(c.during);
        return kvx::WriteAll(fd, "drawing", 7);
      });
    }
    EXPECT_EQ(saved.error, c.error) << saved.message;
    EXPECT_EQ(TestRoot::ReadFile(precious), "precious");
    EXPECT_EQ(access(Path("made-by-link.dxf").c_str(), F_OK), -1);
    EXPECT_TRUE(Leftovers(target).empty());
    const Planted there = c.before != kNone ? c.before : c.during;
    if (there == kNone) {
      EXPECT_EQ(TestRoot::ReadFile(target), "drawing");
    } else if (there == kFile) {
      EXPECT_EQ(TestRoot::ReadFile(target), "theirs");
    } else {
      EXPECT_TRUE(S_ISLNK(StatOf(target).st_mode));
    }
  }
  // Outside the scope a link is followed again, as for any save.
  const std::string link = Path("link.dxf");
  ASSERT_EQ(symlink("followed.dxf", link.c_str()), 0);
  EXPECT_TRUE(kvx::SaveFileSafely(link, std::string("made")));
  EXPECT_EQ(TestRoot::ReadFile(Path("followed.dxf")), "made");
}

}  // namespace
