/*
 * Checks the file calls of the Windows layer against the codes and effects Windows gives: creation
 * dispositions, GetLastError codes, reading, writing and seeking on one handle, share modes
 * between handles of one process, copies and their scratch files, folder searches, and TextFile's
 * CR LF line handling. Each test works in its own TestRoot folder. The calls under test get the
 * backslash path from W. The results are checked on the host path from P through TestRoot's
 * ReadFile and WriteFile, so a check never goes through the code it tests.
 */
#include "win/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "save_checks.h"
#include "test_root.h"
#include "win/textfile.h"

namespace {

using kvx::test::TestRoot;

// m_root gives each test a fresh folder. P and W name the same file in host form and native form.
class Files : public ::testing::Test {
 protected:
  std::string P(const std::string& name) const { return m_root.Path() + "/" + name; }
  // The same path the way the system builds it, with backslashes.
  std::string W(const std::string& name) const { return kvx::ToNativePath(m_root.Path()) + "\\" + name; }
  static std::string Read(const std::string& path) { return TestRoot::ReadFile(path); }
  static void Write(const std::string& path, const std::string& text) { TestRoot::WriteFile(path, text); }

  TestRoot m_root;
};

// CreateFileA with no security attributes, no template and normal attributes. Only access, sharing
// and disposition vary between callers.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
  return CreateFileA(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(Files, EachFailureAnswersItsWindowsCode) {
  Write(P("data/present.txt"), "x");
  struct Case {
    const char* what;
    std::function<BOOL()> call;
    DWORD code;
  };
  // Turns an open attempt into a case that returns TRUE and closes the handle if the open
  // succeeds. A case that opens by mistake then leaks no handle, and the EXPECT_FALSE below
  // reports it.
  auto failsToOpen = [](std::string path, DWORD disposition) {
    return [=] {
      HANDLE h = Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, disposition);
      if (h == INVALID_HANDLE_VALUE) return FALSE;
      CloseHandle(h);
      return TRUE;
    };
  };
  WIN32_FIND_DATAA found;
  // All search cases write into the one `found`. The pattern is captured by value because the
  // outer argument is gone by the time the case runs.
  auto findsNothing = [&](std::string pattern) {
    return [&, pattern] { return FindFirstFileA(pattern.c_str(), &found) == INVALID_HANDLE_VALUE ? FALSE : TRUE; };
  };
  const std::vector<Case> cases = {
      {"open a missing file", failsToOpen(W("data\\missing.txt"), OPEN_EXISTING), ERROR_FILE_NOT_FOUND},
      {"open in a missing folder", failsToOpen(W("nofolder\\missing.txt"), OPEN_EXISTING), ERROR_PATH_NOT_FOUND},
      {"create in a missing folder", failsToOpen(W("nofolder\\new.txt"), OPEN_ALWAYS), ERROR_PATH_NOT_FOUND},
      {"create a file that exists", failsToOpen(W("data\\present.txt"), CREATE_NEW), ERROR_FILE_EXISTS},
      {"open a folder as a file", failsToOpen(W("data"), OPEN_EXISTING), ERROR_ACCESS_DENIED},
      {"truncate a missing file", failsToOpen(W("data\\missing.txt"), TRUNCATE_EXISTING), ERROR_FILE_NOT_FOUND},
      {"make a folder that exists", [&] { return CreateDirectoryA(W("data").c_str(), nullptr); }, ERROR_ALREADY_EXISTS},
      {"make a folder in a missing one", [&] { return CreateDirectoryA(W("no\\deeper").c_str(), nullptr); },
       ERROR_PATH_NOT_FOUND},
      {"delete a missing file", [&] { return DeleteFileA(W("data\\missing.txt").c_str()); }, ERROR_FILE_NOT_FOUND},
      {"delete in a missing folder", [&] { return DeleteFileA(W("nofolder\\x.txt").c_str()); }, ERROR_PATH_NOT_FOUND},
      {"delete a folder", [&] { return DeleteFileA(W("data").c_str()); }, ERROR_ACCESS_DENIED},
      {"copy onto a file that exists", [&] { return CopyFileA(W("data\\present.txt").c_str(), W("data\\present.txt").c_str(), TRUE); },
       ERROR_FILE_EXISTS},
      {"copy a missing file", [&] { return CopyFileA(W("data\\missing.txt").c_str(), W("data\\copy.txt").c_str(), FALSE); },
       ERROR_FILE_NOT_FOUND},
      {"copy into a missing folder", [&] { return CopyFileA(W("data\\present.txt").c_str(), W("nofolder\\copy.txt").c_str(), FALSE); },
       ERROR_PATH_NOT_FOUND},
      {"copy a folder", [&] { return CopyFileA(W("data").c_str(), W("copy").c_str(), FALSE); }, ERROR_ACCESS_DENIED},
      {"copy over a folder", [&] { return CopyFileA(W("data\\present.txt").c_str(), W("data").c_str(), FALSE); },
       ERROR_ACCESS_DENIED},
      {"search a missing folder", findsNothing(W("nofolder\\*")), ERROR_PATH_NOT_FOUND},
      {"search for no match", findsNothing(W("data\\*.db")), ERROR_FILE_NOT_FOUND},
      {"close an unknown handle", [] { return CloseHandle(reinterpret_cast<HANDLE>(0x7)); }, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // Clearing the code first means the value checked below must come from this failing call, not
    // from an earlier case.
    SetLastError(0);
    EXPECT_FALSE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.code) << c.what;
  }
  // No failing case may touch the existing file, not even CREATE_NEW or the copy of the file onto
  // itself.
  EXPECT_EQ(Read(P("data/present.txt")), "x");
}

TEST_F(Files, OpenAlwaysAndCreateAlwaysTellWhetherTheFileWasThere) {
  const std::string path = W("log.txt");
  // The preset 99 must be replaced by ERROR_SUCCESS, because OPEN_ALWAYS on a file that did not
  // exist reports that it created one.
  SetLastError(99);
  HANDLE h = Open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "abc", 3, &n, nullptr));
  EXPECT_TRUE(CloseHandle(h));
  // Closing twice fails, because the first close retired the handle.
  EXPECT_FALSE(CloseHandle(h)) << "a closed handle stays closed";

  // When the file existed, OPEN_ALWAYS and CREATE_ALWAYS both succeed with ERROR_ALREADY_EXISTS.
  // Only CREATE_ALWAYS also cuts the file to zero bytes.
  h = Open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_ALWAYS);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(h);
  EXPECT_EQ(Read(P("log.txt")), "abc") << "OPEN_ALWAYS keeps the content";

  h = Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CloseHandle(h);
  EXPECT_EQ(Read(P("log.txt")), "") << "CREATE_ALWAYS empties the file";
}

TEST_F(Files, ReadWriteSeekAndFlushMoveBytesWhereTheyAreAsked) {
  // CREATE_NEW with share mode 0 gives a new file that only this handle may use.
  HANDLE h = Open(W("f.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // Overwrite in the middle, then append at the end.
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
  // Writing "ab" at offset 2 leaves the pointer at 4, so moving -3 lands on 1. The overwrite did
  // not lengthen the file, so its end is still 10, and the three appended bytes make 13.
  EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_CURRENT), 1u);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), 10u);
  EXPECT_TRUE(WriteFile(h, "\r\nZ", 3, &n, nullptr));
  EXPECT_TRUE(FlushFileBuffers(h));
  DWORD high = 7;
  // high is preset to 7 so the test sees it cleared for a file this small.
  EXPECT_EQ(GetFileSize(h, &high), 13u);
  EXPECT_EQ(high, 0u);

  // Before the start of the file: refused, the pointer stays.
  EXPECT_EQ(SetFilePointer(h, -14, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  // Moving -14 from the end of 13 bytes would reach offset -1, so the seek is refused with this
  // code.
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  // The refused seek left the pointer alone. Moving -4 from the end lands on 9, so the read gets
  // the last four bytes, "9\r\nZ", with CR LF stored exactly as written.
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 9u);
  char buffer[16] = {};
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "9\r\nZ");
  EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &n, nullptr)) << "the end of the file is no error";
  EXPECT_EQ(n, 0u);
  // Cutting at 5 keeps "01ab4": the first five bytes of "0123456789" with "ab" written over
  // offsets 2 and 3.
  EXPECT_EQ(SetFilePointer(h, 5, nullptr, FILE_BEGIN), 5u);
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(Read(P("f.bin")), "01ab4");

  // A handle only reads or only writes what it was opened for.
  h = Open(W("f.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Flushing needs write access just as writing does.
  EXPECT_FALSE(FlushFileBuffers(h));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = Open(W("f.bin"), GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(h, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

TEST_F(Files, ShareModesHoldBetweenTheHandlesOfTheProcess) {
  Write(P("shared.txt"), "s");
  const std::string path = W("shared.txt");
  // The log's writer: shared for writing only.
  HANDLE writer = Open(path, GENERIC_WRITE, FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The open handle shares writing, so a second writer that itself shares reading and writing gets
  // in.
  HANDLE second = Open(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  EXPECT_NE(second, INVALID_HANDLE_VALUE) << "writing is shared";
  CloseHandle(second);
  EXPECT_EQ(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE)
      << "reading is not";
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // The writer already holds write access, so a new handle must share writing. Sharing only
  // reading is not enough.
  EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE)
      << "the new handle must share what the open one does";
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  // The refused CREATE_ALWAYS is turned away before it can empty the file.
  EXPECT_EQ(Open(path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read(P("shared.txt")), "s") << "a refused CREATE_ALWAYS empties nothing";
  // The writer did not share deleting, so deleting the file fails. The copy of the file onto
  // itself fails as well, because it would read a file whose reading is not shared.
  EXPECT_FALSE(DeleteFileA(path.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(CopyFileA(W("shared.txt").c_str(), path.c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(writer);

  // A handle that shares deleting lets DeleteFileA succeed while it is still open.
  HANDLE reader = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_TRUE(DeleteFileA(path.c_str())) << "shared for deleting";
  CloseHandle(reader);
}

TEST_F(Files, CopyKeepsOrReplacesTheTargetAsAsked) {
  Write(P("src/gbases.db"), "fresh");
  Write(P("dst/gbases.db"), "user data");
  // With failIfExists TRUE, an existing target stays as it was. With FALSE it is replaced, and a
  // new target is made either way.
  EXPECT_FALSE(CopyFileA(W("src\\gbases.db").c_str(), W("dst\\gbases.db").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Read(P("dst/gbases.db")), "user data");
  EXPECT_TRUE(CopyFileA(W("src\\gbases.db").c_str(), W("dst\\gbases.db").c_str(), FALSE));
  EXPECT_EQ(Read(P("dst/gbases.db")), "fresh");
  EXPECT_TRUE(CopyFileA(W("src\\gbases.db").c_str(), W("dst\\arm.db").c_str(), TRUE));
  EXPECT_EQ(Read(P("dst/arm.db")), "fresh");
  // Nothing of the copies' scratch files stays behind.
  WIN32_FIND_DATAA data;
  // After the three copies, a search for ".kvx*" in the target folder must find nothing.
  HANDLE search = FindFirstFileA(W("dst\\.kvx*").c_str(), &data);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
}

TEST_F(Files, CopyRemovesWhatKilledCopiesToTheSameTargetLeftAndNothingElse) {
  Write(P("src/gbases.db"), "fresh");
  Write(P("victim"), "victim");
  // Leftover names follow ".<target>.kvx-copy.<pid>.<8 digits>". The pid decides each file's fate:
  // the one from GonePid must be removed, while getppid() is the runner's live parent, so its file
  // must stay.
  const std::string gone = P("dst/.gbases.db.kvx-copy." + std::to_string(kvx::test::GonePid()) + ".00000000");
  const std::string live = P("dst/.gbases.db.kvx-copy." + std::to_string(getppid()) + ".00000000");
  const std::string other = P("dst/.arm.db.kvx-copy." + std::to_string(kvx::test::GonePid()) + ".00000000");
  const std::string goneLink = P("dst/.gbases.db.kvx-copy." + std::to_string(kvx::test::GonePid()) + ".11111111");
  for (const std::string& leftover : {gone, live, other}) Write(leftover, "half a copy");
  // The leftover slot named "11111111" holds a link to `victim`. Removing it must unlink the link
  // and leave the file it points to intact.
  ASSERT_EQ(symlink(P("victim").c_str(), goneLink.c_str()), 0);

  // Both failIfExists values clean up. The first pass creates dst/gbases.db and removes the dead
  // leftovers, and the second pass overwrites the target with the live and other leftovers still
  // in place.
  for (BOOL failIfExists : {TRUE, FALSE}) {
    SCOPED_TRACE(failIfExists);
    ASSERT_TRUE(CopyFileA(W("src\\gbases.db").c_str(), W("dst\\gbases.db").c_str(), failIfExists));
    EXPECT_EQ(Read(P("dst/gbases.db")), "fresh");
    EXPECT_EQ(access(gone.c_str(), F_OK), -1) << "a dead copy's leftover is removed";
    EXPECT_EQ(access(goneLink.c_str(), F_OK), -1);
    EXPECT_EQ(Read(P("victim")), "victim") << "a leftover link is removed, not followed";
    EXPECT_EQ(Read(live), "half a copy") << "a copy whose process lives is left alone";
    EXPECT_EQ(Read(other), "half a copy") << "another target's leftovers are not this copy's business";
  }
}

TEST_F(Files, SearchListsTheFolderItselfThenTheMatchesInOrder) {
  Write(P("prof/b.txt"), "12345");
  Write(P("prof/a.txt"), "");
  Write(P("prof/a.dwt"), "");
  ASSERT_TRUE(CreateDirectoryA(W("prof\\Config").c_str(), nullptr));
  // Collects the names one search returns. A "/" marks folders, and b.txt also gets its size, so
  // one vector checks names, types and the size field. The run must end with ERROR_NO_MORE_FILES.
  auto names = [&](const std::string& pattern) {
    std::vector<std::string> found;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(W(pattern).c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return found;
    do {
      std::string name = data.cFileName;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) name += "/";
      if (name == "b.txt") name += ":" + std::to_string(data.nFileSizeLow);
      found.push_back(name);
    } while (FindNextFileA(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return found;
  };
  using V = std::vector<std::string>;
  // "." and ".." come first, then the matches in the order shown, with upper-case "Config" before
  // the lower-case names.
  EXPECT_EQ(names("prof\\*"), (V{"./", "../", "Config/", "a.dwt", "a.txt", "b.txt:5"}));
  // "*.*" also matches names without a dot, so it lists the same entries as "*".
  EXPECT_EQ(names("prof\\*.*"), names("prof\\*"));
  EXPECT_EQ(names("prof\\*.txt"), (V{"a.txt", "b.txt:5"}));
  EXPECT_EQ(names("prof\\?.dwt"), (V{"a.dwt"}));
  EXPECT_EQ(names("prof\\a*t"), (V{"a.dwt", "a.txt"}));
  // A pattern without wildcards finds just that entry, provided the letter case matches.
  EXPECT_EQ(names("prof\\Config"), (V{"Config/"}));
  EXPECT_EQ(names("prof\\config"), V{}) << "letter case counts as the file system has it";
  // An empty folder still answers with its own entries: it exists.
  ASSERT_TRUE(CreateDirectoryA(W("empty").c_str(), nullptr));
  // An empty folder still yields "." and "..", so the search does not fail.
  EXPECT_EQ(names("empty\\*"), (V{"./", "../"}));
}

// ---- text files ----

TEST_F(Files, TextLinesEndWithCrLfOnDiskAndNotInMemory) {
  // WriteString writes each "\n" as CR LF and adds no line break after the last line. The UTF-8
  // bytes pass through unchanged.
  kvx::TextFile out;
  ASSERT_TRUE(out.Open(W("list.app"), kvx::TextFile::kWrite));
  EXPECT_TRUE(out.WriteString("C:/Prod/Belvik.dll\nЗапись\n\nlast"));
  EXPECT_TRUE(out.Flush());
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(Read(P("list.app")), "C:/Prod/Belvik.dll\r\nЗапись\r\n\r\nlast");

  // A lone LF ends a line too; the last line needs no line break.
  Write(P("mixed.txt"), "one\r\ntwo\nthree\r\n\r\nfour");
  kvx::TextFile in;
  ASSERT_TRUE(in.Open(W("mixed.txt"), kvx::TextFile::kRead));
  std::vector<std::string> lines;
  // ReadLine returns false only once no line is left. Both CR LF and a lone LF end a line, and the
  // empty line between them is kept.
  for (std::string line; in.ReadLine(line);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three", "", "four"}));
  EXPECT_FALSE(in.WriteString("x")) << "opened for reading only";

  kvx::TextFile missing;
  EXPECT_FALSE(missing.Open(W("nofolder\\x.txt"), kvx::TextFile::kRead));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // kReadWrite opens only an existing file. Unlike kAppend below, it does not create one.
  EXPECT_FALSE(missing.Open(W("x.txt"), kvx::TextFile::kReadWrite));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(Files, LinesAreReadUpTo259Characters) {
  const std::string exact(259, 'a');
  std::string cyrillic;
  // "Я" takes two bytes in UTF-8, so these 300 characters are 600 bytes. The 259-character limit
  // then keeps 518 bytes.
  for (int i = 0; i < 300; ++i) cyrillic += "Я";
  Write(P("long.txt"), exact + "\r\n" + exact + "b\r\n" + cyrillic + "\r\nnext");
  kvx::TextFile in;
  ASSERT_TRUE(in.Open(P("long.txt"), kvx::TextFile::kRead));
  std::string line;
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, exact);
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, exact) << "the 260th character is cut";
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line.size(), 259u * 2) << "characters are counted, not bytes";
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, "next") << "the rest of a long line is passed over";
  EXPECT_FALSE(in.ReadLine(line));

  // Open on a TextFile that is already open starts it again from the top of the file.
  ASSERT_TRUE(in.Open(P("long.txt"), kvx::TextFile::kRead));
  in.ReadLine(line);
  // A limit of 0 lifts the cap, so the 260-character line comes back whole.
  ASSERT_TRUE(in.ReadLine(line, 0));
  EXPECT_EQ(line, exact + "b") << "a reader may take the whole line";
}

TEST_F(Files, ReadWriteAndAppendContinueWhereTheFileEnds) {
  Write(P("rec.log"), "ZWCAD 2011\r\nUserVIDU\r\n");
  kvx::TextFile file;
  ASSERT_TRUE(file.Open(W("rec.log"), kvx::TextFile::kReadWrite));
  std::string line;
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "ZWCAD 2011");
  // Writing after a read goes where the reader stands, not where it read ahead to.
  EXPECT_TRUE(file.WriteString("Other\n"));
  EXPECT_TRUE(file.Close());
  // The write goes at offset 12, just after "ZWCAD 2011\r\n". Its seven bytes "Other\r\n" cover
  // "UserVID" and leave "U\r\n" of the old line.
  EXPECT_EQ(Read(P("rec.log")), "ZWCAD 2011\r\nOther\r\nU\r\n");

  // kAppend writes after the current end, and its "\n" also becomes CR LF.
  ASSERT_TRUE(file.Open(W("rec.log"), kvx::TextFile::kAppend));
  EXPECT_TRUE(file.WriteString("/opt/kalvex/Belvik.dll\n"));
  file.Close();
  EXPECT_EQ(Read(P("rec.log")), "ZWCAD 2011\r\nOther\r\nU\r\n/opt/kalvex/Belvik.dll\r\n");

  ASSERT_TRUE(file.Open(W("rec.log"), kvx::TextFile::kReadWrite));
  // After every line has been read, Truncate leaves the file empty, so the following write is all
  // the file holds.
  while (file.ReadLine(line)) {
  }
  EXPECT_TRUE(file.Truncate());
  EXPECT_TRUE(file.WriteString("only"));
  file.Close();
  EXPECT_EQ(Read(P("rec.log")), "only");

  ASSERT_TRUE(file.Open(W("new.log"), kvx::TextFile::kAppend)) << "append creates a missing file";
  file.WriteString("A\nB\n");
  file.Close();
  EXPECT_EQ(Read(P("new.log")), "A\r\nB\r\n");
}

TEST_F(Files, ReplaceWritesTheWholeTextOrLeavesTheOldFile) {
  const std::string longLine(400, 'x');
  Write(P("list.app"), "old\r\n");
  // Mode 0640 is set so the test can check that Replace keeps the permission bits of the file it
  // replaces.
  ASSERT_EQ(chmod(P("list.app").c_str(), 0640), 0);
  // The 400-character line shows that Replace has no 259-character limit: only reading cuts lines.
  ASSERT_TRUE(kvx::TextFile::Replace(W("list.app"), "Запись\n" + longLine + "\n\nlast"));
  EXPECT_EQ(Read(P("list.app")), "Запись\r\n" + longLine + "\r\n\r\nlast") << "lines are written whole, with CR LF";
  EXPECT_EQ(kvx::test::StatOf(P("list.app")).st_mode & 07777, 0640u);

  ASSERT_TRUE(kvx::TextFile::Replace(W("made.app"), "new")) << "a missing file is made";
  EXPECT_EQ(Read(P("made.app")), "new");
  // Replacing with an empty text leaves an empty file that still exists.
  ASSERT_TRUE(kvx::TextFile::Replace(W("made.app"), ""));
  EXPECT_EQ(Read(P("made.app")), "");

  // A link in the file's place: the file it names is replaced, the link stays.
  ASSERT_EQ(symlink("list.app", P("link.app").c_str()), 0);
  // Replacing through a link writes list.app, the file it names, and leaves link.app a link.
  ASSERT_TRUE(kvx::TextFile::Replace(W("link.app"), "through"));
  EXPECT_EQ(Read(P("list.app")), "through");
  EXPECT_TRUE(S_ISLNK(kvx::test::StatOf(P("link.app")).st_mode));

  ASSERT_EQ(chmod(P("list.app").c_str(), 0444), 0);
  // The file is read-only, so Replace is refused with ERROR_ACCESS_DENIED even though the folder
  // is writable, and the old text stays.
  EXPECT_FALSE(kvx::TextFile::Replace(W("list.app"), "lost"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read(P("list.app")), "through");
  // The mode is restored so the steps below can replace the file again.
  ASSERT_EQ(chmod(P("list.app").c_str(), 0644), 0);
  EXPECT_FALSE(kvx::TextFile::Replace(W("nofolder\\x.app"), "x"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // Killed in the middle of writing: the old list is still whole.
  const std::string big(64 * 1024, 'y');
  // A 64 KiB text makes the write long enough to be cut off partway. The old content must still be
  // whole afterwards.
  ASSERT_TRUE(kvx::test::SaveKilledMidWrite([&] { kvx::TextFile::Replace(W("list.app"), big); }));
  EXPECT_EQ(Read(P("list.app")), "through");
  ASSERT_TRUE(kvx::TextFile::Replace(W("list.app"), "next"));
  // The next successful Replace must also clear the scratch file that the killed one left.
  EXPECT_TRUE(kvx::test::Leftovers(P("list.app")).empty()) << "the next replacement clears the killed one's file";
}

}  // namespace
