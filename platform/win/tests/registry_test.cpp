#include "win/registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "held_lock.h"
#include "save_checks.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

LONG Create(HKEY root, const char* path, HKEY* key, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
  return RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, key, disposition);
}

LONG PutDword(HKEY root, const char* path, const char* name, DWORD value) {
  HKEY key;
  LONG r = Create(root, path, &key, KEY_WRITE);
  if (r != ERROR_SUCCESS) return r;
  r = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
  return r;
}

LONG ReadDword(HKEY root, const char* path, const char* name, DWORD& value) {
  HKEY key;
  LONG r = RegOpenKeyExA(root, path, 0, KEY_READ, &key);
  if (r != ERROR_SUCCESS) return r;
  DWORD size = 4;
  r = RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return r;
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.push_back(name);
  }
  return names;
}

TEST(Registry, KeysAndValuesIgnoreCaseKeepItAndEnumerateStably) {
  TestRoot root;
  HKEY key;
  DWORD disposition = 0;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Kalvex\\", &key, KEY_ALL_ACCESS, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  for (const char* name : {"Zeta", "alpha", "Мир", "Beta"}) {
    HKEY sub;
    ASSERT_EQ(Create(key, name, &sub), ERROR_SUCCESS);
    RegCloseKey(sub);
  }
  for (const char* name : {"Second", "first", "Третий"}) {
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(name), std::strlen(name)),
              ERROR_SUCCESS);
  }
  // Another spelling reaches the same value and keeps the first spelling.
  ASSERT_EQ(RegSetValueExA(key, "SECOND", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 1), ERROR_SUCCESS);
  HKEY same;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "SOFTWARE\\KALVEX", &same, KEY_READ, &disposition), ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(same);

  const std::vector<std::string> keys = {"alpha", "Beta", "Zeta", "Мир"};
  const std::vector<std::string> values = {"Second", "first", "Третий"};
  EXPECT_EQ(SubkeyNames(key), keys);
  EXPECT_EQ(ValueNames(key), values);
  RegCloseKey(key);

  // The same order after the file is read afresh.
  kvx::ResetRegistry();
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\kalvex", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(SubkeyNames(key), keys);
  EXPECT_EQ(ValueNames(key), values);
  char data[8] = {};
  DWORD size = sizeof data;
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "second", nullptr, &type, reinterpret_cast<BYTE*>(data), &size), ERROR_SUCCESS);
  EXPECT_EQ(std::string(data, size), "2");
  EXPECT_EQ(type, REG_SZ);
  RegCloseKey(key);
}

TEST(Registry, QueriesReportSizesAndLeaveBuffersAloneOnFailure) {
  TestRoot root;
  HKEY key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "A", &key), ERROR_SUCCESS);
  const BYTE six[] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(RegSetValueExA(key, "Six", 0, REG_BINARY, six, 6), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);

  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Six", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 6u);
  DWORD small = 0xAAAAAAAA;
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Six", nullptr, nullptr, reinterpret_cast<BYTE*>(&small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(small, 0xAAAAAAAAu);
  EXPECT_EQ(size, 6u);
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Empty", nullptr, nullptr, reinterpret_cast<BYTE*>(&small), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

  char name[4];
  DWORD nameSize = sizeof name;
  EXPECT_EQ(RegEnumValueA(key, 1, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumValueA(key, 2, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  DWORD subkeys = 9, values = 9, longestValue = 0;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                             &longestValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 0u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(longestValue, 6u);

  EXPECT_EQ(RegDeleteValueA(key, "six"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "six"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST(Registry, RefusesBadPathsHandlesAndRights) {
  TestRoot root;
  HKEY key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Nothing\\Here", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Create(HKEY_CURRENT_USER, "\\Lead", &key), ERROR_BAD_PATHNAME);
  EXPECT_EQ(Create(HKEY_CURRENT_USER, "A\\\\B", &key), ERROR_BAD_PATHNAME);
  EXPECT_EQ(Create(HKEY_CURRENT_USER, std::string(256, 'k').c_str(), &key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Create(HKEY_CURRENT_USER, "Line\nBreak", &key), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x1234)), ERROR_INVALID_HANDLE);
  // A closed handle stays invalid when its place goes to a new handle.
  HKEY closed, reused;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Stale", &closed), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Stale", 0, KEY_READ, &reused), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(closed, "v", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExA(reused, "v", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(reused), ERROR_SUCCESS);

  ASSERT_EQ(Create(HKEY_CURRENT_USER, "A\\B\\C", &key), ERROR_SUCCESS);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A", 0, KEY_READ, &key), ERROR_SUCCESS);
  const BYTE one = 1;
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_BINARY, &one, 1), ERROR_ACCESS_DENIED);
  HKEY sub;
  EXPECT_EQ(Create(key, "New", &sub), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExA(key, "bad\nname", 0, REG_BINARY, &one, 1), ERROR_INVALID_PARAMETER);
  // A key with subkeys is not deleted; the deepest first.
  EXPECT_EQ(RegDeleteKeyA(key, "B"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(key, "B\\C"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(key, "B\\C"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(key, ""), ERROR_INVALID_PARAMETER);
  RegCloseKey(key);

  // A handle whose key went away says so.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "A\\B", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "A\\B"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_BINARY, &one, 1), ERROR_KEY_DELETED);
  RegCloseKey(key);
}

TEST(Registry, WritesTheHiveFileInExportSyntax) {
  TestRoot root;
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\DORVEK Software\\KVX\\Params\\", "Roundz", 4), ERROR_SUCCESS);
  EXPECT_EQ(kvx::GetHiveFilePath(HKEY_CURRENT_USER), root.UserHive());
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()),
            "REGEDIT4\n"
            "\n[HKEY_CURRENT_USER\\Software]\n"
            "\n[HKEY_CURRENT_USER\\Software\\DORVEK Software]\n"
            "\n[HKEY_CURRENT_USER\\Software\\DORVEK Software\\KVX]\n"
            "\n[HKEY_CURRENT_USER\\Software\\DORVEK Software\\KVX\\Params]\n"
            "\"Roundz\"=dword:00000004\n");
  // The two hives are separate files.
  DWORD value = 7;
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, "Software\\DORVEK Software\\KVX\\Params", "Roundz", value),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(value, 7u);
}

TEST(Registry, MachineHiveIsReadOnlyWhereItsFileIs) {
  TestRoot root;
  TestRoot::WriteFile(root.MachineHive(),
                      "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\DORVEK Software\\KVX]\n\"rootfolder\"=\"/opt/kvx/\"\n");
  // No write bit for anybody: read-only even for root, as for a user who is no administrator.
  ASSERT_EQ(chmod(root.MachineHive().c_str(), 0444), 0);
  const std::string before = TestRoot::ReadFile(root.MachineHive());

  HKEY key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\DORVEK Software\\KVX", 0, KEY_SET_VALUE, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\DORVEK Software\\KVX", 0, KEY_READ | KEY_WRITE, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(PutDword(HKEY_LOCAL_MACHINE, "Software\\New", "v", 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(TestRoot::ReadFile(root.MachineHive()), before);

  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\DORVEK Software\\KVX", 0, KEY_READ, &key), ERROR_SUCCESS);
  char text[32] = {};
  DWORD size = sizeof text;
  EXPECT_EQ(RegQueryValueExA(key, "rootfolder", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(text, size), "/opt/kvx/");
  RegCloseKey(key);

  // The user's hive stays writable meanwhile.
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\New", "v", 1), ERROR_SUCCESS);

  // A hive whose file does not exist yet is as writable as its folder.
  const std::string folder = root.Path() + "/registry";
  ASSERT_EQ(chmod(root.MachineHive().c_str(), 0644), 0);
  ASSERT_EQ(unlink(root.MachineHive().c_str()), 0);
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  EXPECT_EQ(PutDword(HKEY_LOCAL_MACHINE, "Software\\New", "v", 1), ERROR_ACCESS_DENIED);
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  EXPECT_EQ(PutDword(HKEY_LOCAL_MACHINE, "Software\\New", "v", 1), ERROR_SUCCESS);
}

TEST(Registry, CorruptHiveIsReportedAndNeverOverwritten) {
  TestRoot root;
  const std::string corrupt =
      "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVX]\n\"Keep\"=dword:00000001\n\"Broken\"=dword:zz\n";
  TestRoot::WriteFile(root.UserHive(), corrupt);

  HKEY key;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\KVX", 0, KEY_READ, &key), ERROR_BADDB);
  const std::string error = kvx::GetHiveError(HKEY_CURRENT_USER);
  EXPECT_NE(error.find(root.UserHive() + ":5:"), std::string::npos) << error;
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\KVX", "New", 2), ERROR_BADDB);
  EXPECT_EQ(RegSetValueExA(HKEY_CURRENT_USER, "x", 0, REG_SZ, nullptr, 0), ERROR_BADDB);
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()), corrupt);

  // The other hive is unaffected, and a mended file is read again.
  EXPECT_EQ(PutDword(HKEY_LOCAL_MACHINE, "Software\\KVX", "v", 1), ERROR_SUCCESS);
  TestRoot::WriteFile(root.UserHive(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\KVX]\n\"Keep\"=dword:00000001\n");
  DWORD value = 0;
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\KVX", "Keep", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(kvx::GetHiveError(HKEY_CURRENT_USER), "");
}

// A hive is opened without waiting and read only when it is a regular file
// of at most 64 MiB: a FIFO at either hive's name, a folder, or a sparse file
// of a gigabyte fails at once with 1009 and is named, and is never written
// over. A file of exactly 64 MiB is read (and then does not parse).
TEST(Registry, AHiveThatIsNoRegularFileOrPastItsSizeIsRefusedAtOnceAndNamed) {
  TestRoot root;
  ASSERT_EQ(mkdir((root.Path() + "/registry").c_str(), 0755), 0);
  const auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
  const auto folder = [](const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); };
  const auto sized = [](off_t size) {
    return [size](const std::string& path) {
      TestRoot::WriteFile(path, "");
      ASSERT_EQ(truncate(path.c_str(), size), 0);
    };
  };
  const std::string tooLarge = ": the hive holds more than 64 MiB, more than any registry of the system's needs; it is not read";
  const struct {
    HKEY hive;
    std::string path;
    std::function<void(const std::string&)> make;
    std::string error;
  } cases[] = {
      {HKEY_CURRENT_USER, root.UserHive(), fifo, root.UserHive() + " is a FIFO, not a file that can be read"},
      {HKEY_LOCAL_MACHINE, root.MachineHive(), fifo, root.MachineHive() + " is a FIFO, not a file that can be read"},
      {HKEY_CURRENT_USER, root.UserHive(), folder, root.UserHive() + " is a folder, not a file that can be read"},
      {HKEY_CURRENT_USER, root.UserHive(), sized(off_t{1} << 30), root.UserHive() + tooLarge},
      {HKEY_LOCAL_MACHINE, root.MachineHive(), sized((off_t{64} << 20) + 1), root.MachineHive() + tooLarge},
      {HKEY_CURRENT_USER, root.UserHive(), sized(off_t{64} << 20),
       root.UserHive() + ":1: the file does not begin with the REGEDIT4 header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    std::filesystem::remove_all(c.path);
    c.make(c.path);
    const struct stat before = kvx::test::StatOf(c.path);
    kvx::ResetRegistry();
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(c.hive, "Software", 0, KEY_READ, &key), ERROR_BADDB);
    EXPECT_EQ(kvx::GetHiveError(c.hive), c.error);
    EXPECT_EQ(PutDword(c.hive, "Software\\KVX", "v", 1), ERROR_BADDB);
    const struct stat after = kvx::test::StatOf(c.path);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    std::filesystem::remove_all(c.path);
  }
}

// Waits for a child and tells whether it ended normally with status 0.
bool ChildSucceeded(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Registry, SeesWhatAnotherProcessWrote) {
  TestRoot root;
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Shared", "v", 1), ERROR_SUCCESS);
  DWORD value = 0;
  ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "Shared", "v", value), ERROR_SUCCESS);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) _exit(PutDword(HKEY_CURRENT_USER, "Shared", "v", 2) == ERROR_SUCCESS ? 0 : 1);
  ASSERT_TRUE(ChildSucceeded(pid));
  // Same size, same inode number possibly reused, same clock tick: still seen.
  ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "Shared", "v", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
}

TEST(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  TestRoot root;
  const int kEach = 100;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      for (int i = 0; i < kEach; ++i) {
        std::string name = std::string(1, static_cast<char>('a' + c)) + std::to_string(i);
        if (PutDword(HKEY_CURRENT_USER, "Software\\Race", name.c_str(), i) != ERROR_SUCCESS) _exit(1);
      }
      _exit(0);
    }
  }
  ASSERT_TRUE(ChildSucceeded(children[0]));
  ASSERT_TRUE(ChildSucceeded(children[1]));
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kEach; ++i) {
      std::string name = std::string(1, static_cast<char>('a' + c)) + std::to_string(i);
      DWORD value = 0xFFFF;
      ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\Race", name.c_str(), value), ERROR_SUCCESS) << name;
      EXPECT_EQ(value, static_cast<DWORD>(i));
    }
  }
}

TEST(Registry, WriterKilledInALoopLeavesTheFileWhole) {
  TestRoot root;
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Kill", "Before", 1), ERROR_SUCCESS);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Large values make each write long, so the kill lands inside one.
    std::vector<BYTE> blob(256 * 1024, 0x5A);
    HKEY key;
    if (Create(HKEY_CURRENT_USER, "Software\\Kill", &key) != ERROR_SUCCESS) _exit(1);
    for (DWORD i = 0;; ++i) {
      std::string name = "n" + std::to_string(i);
      if (RegSetValueExA(key, name.c_str(), 0, REG_BINARY, blob.data(), blob.size()) != ERROR_SUCCESS) _exit(1);
      if (i == 2 && write(ready[1], "x", 1) != 1) _exit(1);
    }
  }
  close(ready[1]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  usleep(20000);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  kvx::ResetRegistry();
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kill", 0, KEY_READ, &key), ERROR_SUCCESS)
      << kvx::GetHiveError(HKEY_CURRENT_USER);
  // The values of before, and the child's values as a whole prefix n0 .. nk.
  std::vector<std::string> names = ValueNames(key);
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "Before");
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(names[i], "n" + std::to_string(i - 1));
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, names.back().c_str(), nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 256u * 1024u);
  RegCloseKey(key);
  // The dead writer's lock went with it, and the next write removes its file.
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Kill", "After", 2), ERROR_SUCCESS);
  EXPECT_TRUE(kvx::test::Leftovers(root.UserHive()).empty());
}

TEST(Registry, WriterKilledInsideTheFileWriteChangesNothing) {
  TestRoot root;
  // A hive larger than the child may write: the kernel kills it inside its
  // write of the new file, holding the lock.
  std::vector<BYTE> blob(256 * 1024, 0xA5);
  HKEY key;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, "Software\\Kill", &key), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Before", 0, REG_BINARY, blob.data(), blob.size()), ERROR_SUCCESS);
  RegCloseKey(key);
  const std::string before = TestRoot::ReadFile(root.UserHive());

  ASSERT_TRUE(kvx::test::SaveKilledMidWrite([] { PutDword(HKEY_CURRENT_USER, "Software\\Kill", "Child", 5); },
                                            64 * 1024));
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()), before);
  EXPECT_EQ(kvx::test::Leftovers(root.UserHive()).size(), 1u);
  DWORD value = 0;
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\Kill", "Child", value), ERROR_FILE_NOT_FOUND);
  // The next write takes the dead writer's lock and removes its file.
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Kill", "After", 2), ERROR_SUCCESS);
  EXPECT_TRUE(kvx::test::Leftovers(root.UserHive()).empty());
  kvx::ResetRegistry();
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\Kill", "After", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 2u);
}

// Readers trust the shared counter only while it is even. A writer that dies
// after its rename leaves it odd: the reader must then look at the file.
TEST(Registry, ACounterLeftOddByADeadWriterMakesReadersLookAtTheFile) {
  TestRoot root;
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Shared", "v", 1), ERROR_SUCCESS);
  const std::string lock = root.UserHive() + ".lock";
  uint64_t counter = 0;
  int fd = open(lock.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pread(fd, &counter, sizeof counter, 0), static_cast<ssize_t>(sizeof counter));
  EXPECT_EQ(counter % 2, 0u);
  counter += 1;
  ASSERT_EQ(pwrite(fd, &counter, sizeof counter, 0), static_cast<ssize_t>(sizeof counter));
  close(fd);
  DWORD value = 0;
  ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "Shared", "v", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  // The dead writer's file, renamed into place by hand.
  TestRoot::WriteFile(root.UserHive(), "REGEDIT4\n\n[HKEY_CURRENT_USER\\Shared]\n\"v\"=dword:00000007\n");
  ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "Shared", "v", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 7u);
  // The next writer makes the counter even again.
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Shared", "w", 1), ERROR_SUCCESS);
  fd = open(lock.c_str(), O_RDONLY);
  ASSERT_EQ(pread(fd, &counter, sizeof counter, 0), static_cast<ssize_t>(sizeof counter));
  close(fd);
  EXPECT_EQ(counter % 2, 0u);
}

TEST(Registry, HiveSavesFollowLinksAndKeepModeAndOwner) {
  TestRoot root;
  // The hive is a link to a file elsewhere: the file is replaced, the link stays.
  const std::string elsewhere = root.Path() + "/elsewhere";
  TestRoot::WriteFile(elsewhere + "/real.reg", "REGEDIT4\n");
  ASSERT_EQ(chmod((elsewhere + "/real.reg").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((root.Path() + "/registry").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../elsewhere/real.reg", root.UserHive().c_str()), 0);
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Linked", "v", 3), ERROR_SUCCESS);
  EXPECT_TRUE(S_ISLNK(kvx::test::StatOf(root.UserHive()).st_mode));
  EXPECT_NE(TestRoot::ReadFile(elsewhere + "/real.reg").find("\"v\"=dword:00000003"), std::string::npos);
  EXPECT_EQ(kvx::test::StatOf(elsewhere + "/real.reg").st_mode & 07777, 0600u);

  if (geteuid() != 0) GTEST_SKIP() << "owners are kept only by root, which can give files away";
  // Written by root, a user's hive stays the user's, and so does a new hive
  // and its lock in the user's folder.
  ASSERT_EQ(chown((elsewhere + "/real.reg").c_str(), 4321, 4322), 0);
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Linked", "v", 4), ERROR_SUCCESS);
  EXPECT_EQ(kvx::test::StatOf(elsewhere + "/real.reg").st_uid, 4321u);
  EXPECT_EQ(kvx::test::StatOf(elsewhere + "/real.reg").st_gid, 4322u);
  const std::string folder = root.Path() + "/registry";
  ASSERT_EQ(chown(folder.c_str(), 4323, 4324), 0);
  ASSERT_EQ(PutDword(HKEY_LOCAL_MACHINE, "New", "v", 1), ERROR_SUCCESS);
  for (const std::string& made : {root.MachineHive(), root.MachineHive() + ".lock"}) {
    SCOPED_TRACE(made);
    EXPECT_EQ(kvx::test::StatOf(made).st_uid, 4323u);
    EXPECT_EQ(kvx::test::StatOf(made).st_gid, 4324u);
  }
}

// flock needs no write access: whoever may open a lock file may hold it. The
// user's lock is theirs alone (0600) in a folder of theirs alone, made so
// when found wider but never given back an owner's bit the user took away;
// the machine hive's lock is its owner's alone too. A lock file that is a
// link, or that cannot be used, fails the write and is named.
TEST(Registry, LockFilesAreTheirOwnersAloneAndFailClosed) {
  TestRoot root;
  const std::string folder = root.Path() + "/registry", lock = root.UserHive() + ".lock";
  const std::string machineLock = root.MachineHive() + ".lock";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  TestRoot::WriteFile(lock, std::string(8, '\0'));
  TestRoot::WriteFile(machineLock, std::string(8, '\0'));
  ASSERT_EQ(chmod(lock.c_str(), 0644), 0);
  ASSERT_EQ(chmod(machineLock.c_str(), 0666), 0);
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "v", 1), ERROR_SUCCESS);
  ASSERT_EQ(PutDword(HKEY_LOCAL_MACHINE, "Software\\Own", "v", 1), ERROR_SUCCESS);
  EXPECT_EQ(kvx::test::StatOf(lock).st_mode & 07777, 0600u);
  EXPECT_EQ(kvx::test::StatOf(machineLock).st_mode & 07777, 0600u);
  EXPECT_EQ(kvx::test::StatOf(folder).st_mode & 07777, 0700u);

  // A folder the user made read-only stays so, for root too.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  kvx::ResetRegistry();
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "v", 2), ERROR_ACCESS_DENIED);
  EXPECT_EQ(kvx::test::StatOf(folder).st_mode & 07777, 0500u);
  EXPECT_NE(kvx::GetRegistryFailure().find(root.UserHive() + ": its folder may not be written"), std::string::npos)
      << kvx::GetRegistryFailure();
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);

  // A lock that is a link is neither followed nor taken: the write fails.
  const std::string elsewhere = root.Path() + "/elsewhere.txt";
  TestRoot::WriteFile(elsewhere, "not a lock");
  ASSERT_EQ(unlink(lock.c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), lock.c_str()), 0);
  kvx::ResetRegistry();
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "v", 3), ERROR_ACCESS_DENIED);
  EXPECT_EQ(kvx::GetRegistryFailure(), lock + " is a link: the change is not made");
  EXPECT_EQ(TestRoot::ReadFile(elsewhere), "not a lock");
  ASSERT_EQ(unlink(lock.c_str()), 0);
  // Nor is a folder, named as one (it has more than one name, as every folder has).
  ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
  kvx::ResetRegistry();
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "v", 3), ERROR_ACCESS_DENIED);
  EXPECT_EQ(kvx::GetRegistryFailure(), lock + " is a folder: the change is not made");
  ASSERT_EQ(rmdir(lock.c_str()), 0);
  DWORD value = 0;
  ASSERT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\Own", "v", value), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  // Nor is another name of a file: its bytes are not the registry's counter.
  ASSERT_EQ(link(elsewhere.c_str(), lock.c_str()), 0);
  kvx::ResetRegistry();
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "v", 4), ERROR_SUCCESS);
  EXPECT_EQ(TestRoot::ReadFile(elsewhere), "not a lock");
  EXPECT_EQ(kvx::test::StatOf(lock).st_nlink, 1u);

  if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  // Another local user cannot open the user's lock, so cannot hold it; one
  // they put there while they could, and hold, is taken away.
  ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
  timespec start, end;
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    if (setgroups(0, nullptr) != 0 || setresgid(1234, 1234, 1234) != 0 || setresuid(1234, 1234, 1234) != 0) _exit(2);
    if (open(lock.c_str(), O_RDONLY) >= 0 || errno != EACCES) _exit(3);
    if (chmod(folder.c_str(), 0700) == 0) _exit(4);
    _exit(0);
  }
  EXPECT_TRUE(ChildSucceeded(other));
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  {
    const kvx::test::HeldLock planted(lock, [&] {
      if (setgroups(0, nullptr) != 0 || setresgid(1234, 1234, 1234) != 0 || setresuid(1234, 1234, 1234) != 0)
        return -1;
      unlink(lock.c_str());
      return open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    });
    ASSERT_TRUE(planted.Held());
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    ASSERT_EQ(kvx::test::StatOf(lock).st_uid, 1234u);
    kvx::ResetRegistry();
    clock_gettime(CLOCK_MONOTONIC, &start);
    EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "w", 1), ERROR_SUCCESS);
    clock_gettime(CLOCK_MONOTONIC, &end);
  }
  EXPECT_LT(end.tv_sec - start.tv_sec, 5);
  EXPECT_EQ(kvx::test::StatOf(lock).st_uid, kvx::test::StatOf(folder).st_uid);
  EXPECT_EQ(kvx::test::StatOf(lock).st_mode & 07777, 0600u);
}

// A writer waits for a lock held elsewhere only so long, once in a run: every
// later change of that run fails at once. Its message names the process
// that holds the lock now, also when the one that took it has ended and
// handed it on.
TEST(Registry, AWriterWaitsForAHeldLockOncePerRunAndNamesItsHolder) {
  TestRoot root;
  const std::string lock = root.UserHive() + ".lock";
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "v", 1), ERROR_SUCCESS);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t taker = fork();
  ASSERT_GE(taker, 0);
  if (taker == 0) {
    const int fd = open(lock.c_str(), O_RDWR);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    // The one that took the lock ends; its child holds it on.
    const pid_t heir = fork();
    if (heir == 0) {
      const pid_t me = getpid();
      if (write(ready[1], &me, sizeof me) != sizeof me) _exit(1);
      pause();
    }
    _exit(heir > 0 ? 0 : 1);
  }
  ASSERT_TRUE(ChildSucceeded(taker));
  pid_t heir = 0;
  ASSERT_EQ(read(ready[0], &heir, sizeof heir), static_cast<ssize_t>(sizeof heir));
  const std::string said = root.Path() + "/stderr.txt";
  const int saved = dup(2), out = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(out, 2);
  timespec start, waited, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const LONG first = PutDword(HKEY_CURRENT_USER, "Software\\Own", "w", 2);
  clock_gettime(CLOCK_MONOTONIC, &waited);
  const LONG second = PutDword(HKEY_CURRENT_USER, "Software\\Own", "x", 3);
  clock_gettime(CLOCK_MONOTONIC, &end);
  dup2(saved, 2);
  close(saved);
  close(out);
  kill(heir, SIGKILL);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(first, ERROR_LOCK_VIOLATION);
  EXPECT_EQ(second, ERROR_LOCK_VIOLATION);
  EXPECT_GE(waited.tv_sec - start.tv_sec, 9);
  EXPECT_LE(waited.tv_sec - start.tv_sec, 30);
  EXPECT_LT(end.tv_sec - waited.tv_sec, 2);
  const std::string holder = lock + " is held by process " + std::to_string(heir) + " (";
  EXPECT_NE(TestRoot::ReadFile(said).find(holder), std::string::npos) << TestRoot::ReadFile(said);
  EXPECT_EQ(TestRoot::ReadFile(said).find("process " + std::to_string(taker)), std::string::npos);
  EXPECT_EQ(kvx::GetRegistryFailureCount(), 2u);
  EXPECT_EQ(kvx::GetRegistryFailure().rfind(holder, 0), 0u) << kvx::GetRegistryFailure();
  // The holder gone, the next run writes.
  const int probe = open(lock.c_str(), O_RDONLY);
  for (int i = 0; i < 500 && flock(probe, LOCK_EX | LOCK_NB) != 0; ++i) usleep(10000);
  close(probe);
  kvx::ResetRegistry();
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "w", 2), ERROR_SUCCESS);
}

}  // namespace

namespace {

struct FileStamp {
  ino_t ino = 0;
  std::string text;
  bool operator==(const FileStamp& o) const { return ino == o.ino && text == o.text; }
};

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return {st.st_ino, TestRoot::ReadFile(path)};
}

}  // namespace

TEST(Registry, ABatchSavesEachChangedHiveOnceAndHoldsOtherWritersMeanwhile) {
  TestRoot root;
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\Own", "Mine", 1), ERROR_SUCCESS);
  const FileStamp before = StampOf(root.UserHive());
  pid_t writer = -1;
  {
    kvx::RegistryBatch batch;
    ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\KVX", "A", 1), ERROR_SUCCESS);
    ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\KVX\\Deeper", "B", 2), ERROR_SUCCESS);
    HKEY own;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Own", 0, KEY_ALL_ACCESS, &own), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(own, "Mine"), ERROR_SUCCESS);
    // A handle opened before a change still finds its key.
    EXPECT_EQ(ValueNames(own), std::vector<std::string>{});
    RegCloseKey(own);
    // This process reads the changes at once; the file is not written yet.
    DWORD value = 0;
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\KVX\\Deeper", "B", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(StampOf(root.UserHive()), before);
    // Another process still reads the file as it was, and its write waits.
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
      kvx::ResetRegistry();  // a process of its own, not a copy of this one's batch
      DWORD mine = 0;
      _exit(ReadDword(HKEY_CURRENT_USER, "Software\\Own", "Mine", mine) == ERROR_SUCCESS && mine == 1 ? 0 : 1);
    }
    EXPECT_TRUE(ChildSucceeded(reader));
    writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      kvx::ResetRegistry();
      _exit(PutDword(HKEY_CURRENT_USER, "Software\\KVX", "C", 3) == ERROR_SUCCESS ? 0 : 1);
    }
    usleep(200000);
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, WNOHANG), 0);  // still waiting for the lock
    // The other hive is in the batch too, with its own lock.
    ASSERT_EQ(PutDword(HKEY_LOCAL_MACHINE, "Software\\KVX", "M", 4), ERROR_SUCCESS);
    EXPECT_EQ(batch.Close(), ERROR_SUCCESS);
  }
  ASSERT_TRUE(ChildSucceeded(writer));
  const std::string text = TestRoot::ReadFile(root.UserHive());
  EXPECT_NE(text.find("\"A\"=dword:00000001"), std::string::npos) << text;
  EXPECT_NE(text.find("\"B\"=dword:00000002"), std::string::npos) << text;
  EXPECT_NE(text.find("\"C\"=dword:00000003"), std::string::npos) << text;
  EXPECT_EQ(text.find("Mine"), std::string::npos) << text;
  EXPECT_NE(TestRoot::ReadFile(root.MachineHive()).find("\"M\"=dword:00000004"), std::string::npos);
  EXPECT_TRUE(kvx::test::Leftovers(root.UserHive()).empty());

  // A batch that changed nothing leaves the file alone.
  const FileStamp now = StampOf(root.UserHive());
  {
    kvx::RegistryBatch batch;
    DWORD value = 0;
    EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\KVX", "A", value), ERROR_SUCCESS);
    EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\KVX", "A", 1), ERROR_SUCCESS);
  }
  EXPECT_EQ(StampOf(root.UserHive()).text, now.text);
}

TEST(Registry, ABatchWhoseSaveFailsLeavesTheFileAndReadsItAgain) {
  TestRoot root;
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\KVX", "Kept", 1), ERROR_SUCCESS);
  const std::string before = TestRoot::ReadFile(root.UserHive());
  kvx::RegistryBatch batch;
  ASSERT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\KVX", "Lost", 2), ERROR_SUCCESS);
  // The file turns read-only before the batch ends: its save is refused.
  ASSERT_EQ(chmod(root.UserHive().c_str(), 0444), 0);
  EXPECT_EQ(batch.Close(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(TestRoot::ReadFile(root.UserHive()), before);
  DWORD value = 0;
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\KVX", "Lost", value), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ReadDword(HKEY_CURRENT_USER, "Software\\KVX", "Kept", value), ERROR_SUCCESS);
  // A change that cannot be made answers at once, as outside a batch.
  kvx::RegistryBatch again;
  EXPECT_EQ(PutDword(HKEY_CURRENT_USER, "Software\\KVX", "Other", 3), ERROR_ACCESS_DENIED);
  EXPECT_EQ(again.Close(), ERROR_SUCCESS);
  ASSERT_EQ(chmod(root.UserHive().c_str(), 0644), 0);
}

// kvx-reg takes its root as every program of the product does: --root DIR,
// which names the root over KALVEX_ROOT, a root that is no folder refused as
// a wrong option; its usage names both.
TEST(KvxReg, TakesItsRootByOptionAsEveryProgramDoes) {
  TestRoot set;  // KALVEX_ROOT names it
  const std::string given = set.Path() + "/given", file = set.Path() + "/file";
  std::filesystem::create_directories(given);
  TestRoot::WriteFile(file, "");
  const auto run = [](std::vector<std::string> args) {
    args.insert(args.begin(), KVX_REG_PROGRAM);
    return kvx::test::RunPrepared(args, [] { return true; });
  };
  kvx::test::LimitedRun r = run({"--root", given, "Software\\Own", "v", "sz", "--text"});
  EXPECT_EQ(r.status, 0) << r.output;
  r = run({"--root", given, "--machine", "Software\\Own", "m", "dword", "7"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(TestRoot::ReadFile(given + "/registry/user.reg").find("\"v\"=\"--text\""), std::string::npos);
  EXPECT_NE(TestRoot::ReadFile(given + "/registry/machine.reg").find("\"m\"=dword:00000007"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(set.UserHive()));

  r = run({"--root", file, "Software\\Own", "v", "sz", "x"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("kvx-reg: --root " + file + " is not a folder"), std::string::npos) << r.output;
  for (const std::vector<std::string>& wrong :
       {std::vector<std::string>{}, {"--root"}, {"--bogus", "Software\\Own", "v", "sz", "x"}}) {
    r = run(wrong);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find("usage: kvx-reg [--root DIR] [--machine] KEY NAME sz TEXT"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("KALVEX_ROOT"), std::string::npos) << r.output;
  }
}
