// What a failed store (win/stores.h) fails: the command during which it
// failed that no command run inside it failed for it, or the run when it
// ends; through any nesting of commands, and the host program's status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "shell_text.h"
#include "test_root.h"
#include "win/stores.h"

namespace {

namespace fs = std::filesystem;
using kvx::host::testing::Quote;

// The test plug-in's "tpsteps" runs the steps of its answer: "store:W" a
// store named W fails, "fail:W" the command tells the host it failed for W,
// "ask" asks for a mark ("^C" cancels the command there), "regen" runs REGEN
// inside it, "(...)" runs those steps as a command inside it.
struct Row {
  const char* what;
  std::vector<std::string> lines;  // the script after its first line, "tpsteps"
  std::string outside;             // a store the module's entry failed, outside every command
  // What each command that fails says, where: "<line>: Command TPSTEPS
  // failed: ...", "<line>" standing for the script's place.
  std::vector<std::string> failures;
  std::string untold;  // what fails the run as it ends, no command having failed for it
  int status;
};

const Row kRows[] = {
    {"nothing fails", {"ask (ask) regen", "x", "y"}, "", {}, "", 0},
    // A nested command that finds no store failed of its own fails nothing,
    // and leaves the outer command's failed store to it.
    {"depth 1: before the nested command", {"store:A regen"}, "", {"<2>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"depth 1: inside the nested command", {"(store:A)"}, "", {"<2>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"depth 1: after the nested command", {"regen store:A"}, "", {"<2>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"depth 2: before the innermost command", {"(store:A regen)"}, "", {"<2>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"depth 2: inside the innermost command", {"((store:A))"}, "", {"<2>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"depth 2: after the innermost command", {"((ask) store:A)", "x"}, "", {"<3>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"depth 2: the outermost's, before both", {"store:A ((regen))"}, "", {"<2>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    // Each command fails for its own, in the words of its own.
    {"the outer's before and the nested one's", {"store:A (store:B ask) ask", "x", "y"}, "",
     {"<3>: Command TPSTEPS failed: a store was not made: B", "<4>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"the nested one's and the outer's after", {"(store:A ask) store:B ask", "x", "y"}, "",
     {"<3>: Command TPSTEPS failed: a store was not made: A", "<4>: Command TPSTEPS failed: a store was not made: B"}, "", 1},
    // A command that fails for a reason of its own fails in its words, for
    // the stores that failed in it too; not for those of the command
    // around it.
    {"a nested command failing for its own", {"(store:A fail:W ask) ask", "x", "y"}, "",
     {"<3>: Command TPSTEPS failed: W"}, "", 1},
    {"the outer's store, a nested command failing for its own", {"store:A (fail:W ask) ask", "x", "y"}, "",
     {"<3>: Command TPSTEPS failed: W", "<4>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"a command failing for its own", {"store:A fail:W ask", "x"}, "", {"<3>: Command TPSTEPS failed: W"}, "", 1},
    // Outside every command: no command fails for it, the run does.
    {"outside every command", {"(ask) ask", "x", "y"}, "O", {}, "a store was not made: O", 1},
    {"outside every command and in one", {"store:A regen"}, "O", {"<2>: Command TPSTEPS failed: a store was not made: A"},
     "a store was not made: O", 1},
    // Cancelled, a command still fails for what it stored.
    {"a cancelled command", {"store:A ask", "^C"}, "", {"<3>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"a cancelled nested command", {"(store:A ask) ask", "^C", "y"}, "",
     {"<3>: Command TPSTEPS failed: a store was not made: A"}, "", 1},
    {"a cancelled command, nothing failed", {"(ask) ask", "^C", "^C"}, "", {}, "", 0},
};

std::string Placed(std::string text, const std::string& script) {
  for (size_t at; (at = text.find('<')) != std::string::npos;) {
    const size_t end = text.find('>', at);
    text.replace(at, end - at + 1, script + ":" + text.substr(at + 1, end - at - 1));
  }
  return text;
}

// In a session, each row's lines: the failures of its commands, and what
// fails the run as it ends.
TEST(StoreFrame, EachCommandFailsForTheStoresNoCommandInsideItFailedFor) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    kvx::QueueLineSource input;
    kvx::host::SessionOptions options;
    options.name = "s.scr";
    kvx::host::Session session(input, options);
    const unsigned long since = kvx::GetStoreFailureCount();
    if (!row.outside.empty()) setenv("KVX_TEST_PLUGIN_STORE_FAILS", row.outside.c_str(), 1);
    const bool loaded = session.LoadModule(KVX_TEST_PLUGIN);
    unsetenv("KVX_TEST_PLUGIN_STORE_FAILS");
    ASSERT_TRUE(loaded);
    input.Push("tpsteps");
    for (const std::string& line : row.lines) input.Push(line);
    session.Run();
    std::vector<std::string> failures;
    for (const std::string& failure : row.failures) failures.push_back(Placed(failure, "s.scr"));
    EXPECT_EQ(session.Failures(), failures) << session.Transcript();
    EXPECT_EQ(session.UntoldStoreFailure(since), row.untold);
    EXPECT_EQ(session.UntoldStoreFailure(since), "");  // told once
  }
}

// At the terminal a command fails no line, so none fails for a store: the
// stores that failed in commands, nested or not, fail the run as it ends.
TEST(StoreFrame, AtTheTerminalTheStoresThatFailedInCommandsFailTheRunAsItEnds) {
  kvx::QueueLineSource input;
  kvx::host::SessionOptions options;
  options.script = false;
  kvx::host::Session session(input, options);
  const unsigned long since = kvx::GetStoreFailureCount();
  ASSERT_TRUE(session.LoadModule(KVX_TEST_PLUGIN));
  for (const char* line : {"tpsteps", "store:A regen", "tpsteps", "(store:B)", "tpsteps", "ask"}) input.Push(line);
  session.Run();
  EXPECT_EQ(session.UntoldStoreFailure(since), "a store was not made: B");
  input.Push("x");
  session.Run();
  EXPECT_EQ(session.UntoldStoreFailure(since), "");
}

// The host program on each row's script: its status, and the failure its
// line on standard error names first.
TEST(StoreFrame, TheProgramsStatusIsOneForEveryFailedStoreThroughAnyNesting) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    kvx::test::TestRoot root;
    const std::string folder = root.Path() + "/AppData/RUDodo/ZWCAD 2011";
    fs::create_directories(folder);
    std::ofstream(folder + "/AppAutoLoad.app") << KVX_TEST_PLUGIN << "\r\n";
    const std::string script = root.Path() + "/s.scr", err = root.Path() + "/err";
    std::ofstream lines(script);
    lines << "tpsteps\n";
    for (const std::string& line : row.lines) lines << line << "\n";
    lines.close();
    const std::string env = row.outside.empty() ? "" : "KVX_TEST_PLUGIN_STORE_FAILS=" + Quote(row.outside) + " ";
    const int raw = std::system((env + Quote(KVX_HOST_PROGRAM) + " --root " + Quote(root.Path()) + " --script " +
                                 Quote(script) + " >/dev/null 2>" + Quote(err) + " </dev/null")
                                    .c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), row.status);
    std::string first;
    size_t count = row.failures.size() + (row.untold.empty() ? 0 : 1);
    if (!row.failures.empty())
      first = Placed(row.failures.front(), script);
    else
      first = row.untold;
    const std::string expected =
        count == 0 ? std::string()
                   : "kalvex-host: " + first + (count > 1 ? " (and " + std::to_string(count - 1) + " more)" : "") + "\n";
    EXPECT_EQ(kvx::test::TestRoot::ReadFile(err), expected);
  }
}

}  // namespace
