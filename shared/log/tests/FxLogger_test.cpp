/*
 * Tests FxLogger on files under a TestRoot. A FixedSystemSource supplies the clock, the system and
 * the rights, so every header is known in advance. A scripted UI driver records each message box.
 * kHeader is the header that the source's defaults produce; each line is preceded by a CRLF, so
 * every log starts with one. The tests cover writing, reopening, failure reporting and the folder
 * that GetLogFilePath picks.
 */
#include "log/FxLogger.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fixed_source.h"
#include "framework/uidriver.h"
#include "registry/FxSettings.h"
#include "test_root.h"

namespace {

using kvx::test::FixedSystemSource;
using kvx::test::TestRoot;

// The source's default clock, Windows 7 Ultimate SP1 64-bit and user rights; the empty host leaves
// "for" directly before "( DATE".
const std::string kHeader =
    "\r\n <------  install of Kalvex for ( DATE :  03/05/24 TIME :  09:07:02 ) -----> "
    "\r\nОперационная система : Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 64-bit"
    "\r\nПрава доступа: ПОЛЬЗОВАТЕЛЬ";

class Logger : public ::testing::Test {
 protected:
  // m_driver is declared before m_scope, so it exists when the scope takes its address and is
  // destroyed after it.
  Logger() : m_scope(&m_driver) {}
  std::string Boxes() const {
    std::string texts;
    for (const auto& box : m_driver.Boxes()) texts += box.text + ";";
    return texts;
  }

  TestRoot m_root;
  FixedSystemSource m_source;
  kvx::ScriptedUiDriver m_driver;
  kvx::ScopedUiDriver m_scope;
};

TEST_F(Logger, EachEntryFollowsALineBreak) {
  const std::string path = m_root.Path() + "/DOLOG.txt";
  FxLogger log;
  // Before Open the path is empty, so Write returns false and no file is made.
  EXPECT_FALSE(log.Write("before open"));
  ASSERT_TRUE(log.Open(path.c_str(), ""));
  EXPECT_EQ(log.m_strFile, path.c_str());
  EXPECT_TRUE(log.Write("Парсинг команды: адрес ошибки 3: ОШИБКА 2"));
  // An empty line adds only the break, so the file ends with a CRLF.
  EXPECT_TRUE(log.WriteLine(""));
  EXPECT_EQ(TestRoot::ReadFile(path), kHeader + "\r\nПарсинг команды: адрес ошибки 3: ОШИБКА 2\r\n");
  EXPECT_EQ(Boxes(), "");
}

TEST_F(Logger, ReopeningAppendsANewHeaderAfterTheOldContent) {
  const std::string path = m_root.Path() + "/Kalvex DIVO/HRLOG.txt";
  TestRoot::WriteFile(path, "old entries");
  m_source.administrator = true;
  // tm_year counts from 1900 and only its last two digits are printed, so 100 prints as 00; tm_mon
  // 11 prints as 12.
  m_source.now.tm_year = 100;  // 2000: two digits of the year
  m_source.now.tm_mon = 11;
  m_source.now.tm_mday = 31;
  m_source.now.tm_hour = 23;
  FxLogger log;
  // The test expects the backslashed path to reach the file that is read back with slashes. The
  // old content stays, and the new header follows it directly.
  ASSERT_TRUE(log.Open((m_root.Path() + "\\Kalvex DIVO\\HRLOG.txt").c_str(), "ZWCAD 2011"));
  EXPECT_EQ(TestRoot::ReadFile(path),
            "old entries"
            "\r\n <------  install of Kalvex for ZWCAD 2011( DATE :  12/31/00 TIME :  23:07:02 ) -----> "
            "\r\nОперационная система : Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 64-bit"
            "\r\nПрава доступа: АДМИНИСТРАТОР");
}

TEST_F(Logger, AnUnknownSystemLeavesTheOsLineEmpty) {
  const std::string path = m_root.Path() + "/DOLOG.txt";
  // A refused version makes GetOsDisplayText return false and leaves the empty buffer, so the line
  // keeps only its label.
  m_source.refuses = true;
  FxLogger log;
  ASSERT_TRUE(log.Open(path.c_str(), ""));
  EXPECT_NE(TestRoot::ReadFile(path).find("\r\nОперационная система : \r\nПрава"), std::string::npos);
}

TEST_F(Logger, ALogThatCannotBeMadeStaysSilentAfterOneMessage) {
  FxLogger log;
  EXPECT_FALSE(log.Open((m_root.Path() + "\\missing\\DOLOG.txt").c_str(), ""));
  // One box shows the create's code and the system text. After that, the empty path stops each
  // call before it writes or shows anything.
  EXPECT_EQ(Boxes(), "Error on create log file: 3 (No such file or directory);");
  EXPECT_TRUE(log.m_strFile.IsEmpty());
  EXPECT_FALSE(log.Write("lost"));
  EXPECT_FALSE(log.WriteLine("lost"));
  EXPECT_FALSE(log.WriteHeader("host"));
  EXPECT_EQ(Boxes(), "Error on create log file: 3 (No such file or directory);");
}

TEST_F(Logger, AnEntryForAVanishedFileIsReported) {
  const std::string path = m_root.Path() + "/DOLOG.txt";
  FxLogger log;
  ASSERT_TRUE(log.Open(path.c_str(), ""));
  // The file vanishes after the header; the append must report the error rather than recreate the
  // file.
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_FALSE(log.Write("entry"));
  EXPECT_EQ(Boxes(), "Error on create log file: 2 (No such file or directory);");
  EXPECT_EQ(access(path.c_str(), F_OK), -1) << "an entry never creates the file";
  // The file is given up after its one message, and the failure kept.
  EXPECT_FALSE(log.Write("another entry"));
  EXPECT_EQ(Boxes(), "Error on create log file: 2 (No such file or directory);");
  EXPECT_TRUE(log.m_strFile.IsEmpty());
  // The first failure code is kept after the path has been emptied.
  EXPECT_EQ(log.m_failure, 2u);
}

// ---- where the log goes ----

TEST_F(Logger, TheLogLivesInKalvexDivoOfTheDocuments) {
  const std::string documents = m_root.Path() + "/Documents";
  // The first call makes the Kalvex DIVO folder, and the second finds it already there and uses
  // it.
  EXPECT_EQ(std::string(GetLogFilePath("DOLOG.txt")), documents + "\\Kalvex DIVO\\DOLOG.txt");
  struct stat st;
  EXPECT_EQ(stat((documents + "/Kalvex DIVO").c_str(), &st), 0);
  // An existing folder is used as it is.
  EXPECT_EQ(std::string(GetLogFilePath("HRLOG.txt")), documents + "\\Kalvex DIVO\\HRLOG.txt");

  FxLogger log;
  ASSERT_TRUE(log.Open(GetLogFilePath("DOLOG.txt"), ""));
  EXPECT_EQ(TestRoot::ReadFile(documents + "/Kalvex DIVO/DOLOG.txt"), kHeader);
}

TEST_F(Logger, WithoutDocumentsTheProductFolderHoldsTheLog) {
  // A file where the documents folder would be: the folder is unknown.
  TestRoot::WriteFile(m_root.Path() + "/Documents", "");
  const std::string product = m_root.Path() + "/Product";
  ASSERT_EQ(mkdir(product.c_str(), 0755), 0);
  // A separator goes between the folder and the name unless the setting already ends with a
  // backslash or a slash.
  struct Case {
    std::string rootFolder;
    std::string expected;
  } cases[] = {
      {product + "\\", product + "\\DOLOG.txt"},
      {product, product + "\\DOLOG.txt"},  // a separator is put between them
      {product + "/", product + "/DOLOG.txt"},
  };
  for (const Case& c : cases) {
    FxSettings().SetString(FxSettings::kMakerKey, "rootfolder", c.rootFolder.c_str(), true);
    EXPECT_EQ(std::string(GetLogFilePath("DOLOG.txt")), c.expected);
  }
  FxLogger log;
  ASSERT_TRUE(log.Open(GetLogFilePath("DOLOG.txt"), ""));
  EXPECT_EQ(TestRoot::ReadFile(product + "/DOLOG.txt"), kHeader);
}

TEST_F(Logger, AFolderThatCannotBeMadeFallsBackToTheProductFolder) {
  // Root ignores the folder's permissions, so the subfolder would be made.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  const std::string documents = m_root.Path() + "/Documents";
  // A read-only documents folder makes the subfolder fail. With no setting, the documents path is
  // the default and is returned anyway.
  ASSERT_EQ(mkdir(documents.c_str(), 0555), 0);
  // No product folder: the log folder's own text stands.
  EXPECT_EQ(std::string(GetLogFilePath("DOLOG.txt")), documents + "\\Kalvex DIVO\\DOLOG.txt");
  FxSettings().SetString(FxSettings::kMakerKey, "rootfolder", (m_root.Path() + "\\").c_str(), true);
  // Once the setting exists, the product folder replaces the documents path.
  EXPECT_EQ(std::string(GetLogFilePath("DOLOG.txt")), m_root.Path() + "\\DOLOG.txt");
}

}  // namespace
