// Every program the product folder installs answers each way of asking for
// help alike: its usage on the standard output, status 0, nothing made in
// the root. The programs are those of the installed bin/ folder, so that a
// program added to the product is held to it too.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_root.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using kvx::test::TestRoot;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

TEST(ProductPrograms, EveryProgramAnswersEveryHelpSwitchWithItsUsageAndStatusZero) {
  TestRoot place;
  const std::string product = place.Path() + "/product", root = place.Path() + "/root";
  fs::create_directories(root);
  ASSERT_EQ(std::system(("cmake --install " + Quoted(KVX_BUILD_DIR) + " --prefix " + Quoted(product) + " >" +
                         Quoted(place.Path() + "/install.txt") + " 2>&1")
                            .c_str()),
            0)
      << TestRoot::ReadFile(place.Path() + "/install.txt");
  std::vector<std::string> programs;
  for (const auto& entry : fs::directory_iterator(product + "/bin")) programs.push_back(entry.path().filename());
  ASSERT_THAT(programs, ::testing::IsSupersetOf({"kalvex-host", "harlen", "kvx-reg"}));
  const std::string out = place.Path() + "/out.txt", err = place.Path() + "/err.txt";
  for (const std::string& program : programs) {
    for (const char* help : {"--help", "-h", "-?", "/?"}) {
      SCOPED_TRACE(program + " " + help);
      const int raw = std::system(("KALVEX_ROOT=" + Quoted(root) + " " + Quoted(product + "/bin/" + program) + " " +
                                   Quoted(help) + " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null")
                                      .c_str());
      ASSERT_TRUE(WIFEXITED(raw));
      EXPECT_EQ(WEXITSTATUS(raw), 0);
      const std::string usage = TestRoot::ReadFile(out);
      EXPECT_EQ(usage.find("sage: " + program + " "), 1u) << usage;  // "usage:" or "Usage:", first
      EXPECT_THAT(usage, HasSubstr("--help, -h, -?, /?"));
      EXPECT_EQ(TestRoot::ReadFile(err), "");
      EXPECT_TRUE(fs::is_empty(root)) << "help made something in the root";
    }
  }
}

}  // namespace
