// Running out of memory while an entry is written: the entry answers false
// and says so, the log keeps what it had, and the next entry is written.
// The program replaces the global allocator so that one chosen allocation
// fails; the test sweeps that choice over every allocation of an entry.
#include <gtest/gtest.h>

#include <string>

#include "fixed_source.h"
#include "framework/testing/failing_allocator.h"
#include "framework/uidriver.h"
#include "log/FxLogger.h"
#include "test_root.h"

using kvx::testing::g_allocationsBeforeFailure;

namespace {

TEST(LoggerOutOfMemory, AnEntryThatRunsOutAnswersFalseAndLosesNothing) {
  kvx::test::TestRoot root;
  kvx::test::FixedSystemSource source;
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope(&driver);
  const std::string path = root.Path() + "/DOLOG.txt";
  FxLogger log;
  ASSERT_TRUE(log.Open(path.c_str(), ""));
  const std::string before = kvx::test::TestRoot::ReadFile(path);
  // Longer than any short-string buffer, so the entry itself needs memory.
  const std::string entry(100, 'e');

  int failures = 0;
  for (long point = 0;; ++point) {
    driver.ClearLog();
    std::string text = entry;  // the argument's copy is the caller's allocation
    g_allocationsBeforeFailure = point;
    bool written = log.WriteLine(std::move(text));
    g_allocationsBeforeFailure = -1;
    const std::string now = kvx::test::TestRoot::ReadFile(path);
    if (written) {
      EXPECT_EQ(now, before + "\r\n" + entry);
      EXPECT_TRUE(driver.Boxes().empty());
      break;
    }
    ++failures;
    EXPECT_EQ(now, before) << "allocation " << point;
    ASSERT_FALSE(driver.Boxes().empty()) << "allocation " << point;
    EXPECT_EQ(driver.Boxes().back().text.find("Error on create log file: "), 0u);
    ASSERT_LT(point, 1000);
  }
  EXPECT_GT(failures, 0);
}

}  // namespace
