// The script examples of the docs. A block fenced as ```script is a whole
// script: it runs as written through the host program with the real modules
// and dialogs, on a root as the README's main job leaves it (the demo
// scripts run on it, which store defaults of their own) and on a new drawing,
// and no line of it fails, the second time as the first. The other examples
// say what they leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host_program.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

struct Example {
  std::string where;  // file:line of its fence
  std::string script;
};

// The whole scripts of the Markdown files of a folder, in file order.
std::vector<Example> ScriptExamples(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".md") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<Example> found;
  for (const auto& file : files) {
    std::istringstream lines(TestRoot::ReadFile(file.string()));
    bool fenced = false, script = false;
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (line.rfind("```", 0) == 0) {
        script = !fenced && line == "```script";
        fenced = !fenced;
        if (script) found.push_back({file.filename().string() + ":" + std::to_string(number), ""});
        continue;
      }
      if (script) found.back().script += line + "\n";
    }
  }
  return found;
}

TEST(DocsExamples, EveryWholeScriptOfTheDocsRunsAsWritten) {
  const std::vector<Example> examples = ScriptExamples(KVX_SOURCE_DIR "/docs");
  // The catalog road's example is one of them.
  ASSERT_TRUE(std::any_of(examples.begin(), examples.end(), [](const Example& e) {
    return e.script.find("menu \"Kalvex/Обозреватель каталога\"") != std::string::npos;
  }));
  TestRoot root;
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, root.Path()), 0);
  // The main job's runs (scripts/run.sh): the demo scripts one after another
  // on one drawing.
  const std::string demo = root.Path() + "/demo.dxf";
  std::string output;
  for (const char* script : {"symbols", "catalog", "catalog-edit", "sheet", "sheet-edit"}) {
    const std::string open = std::filesystem::exists(demo) ? "--open " + demo + " " : std::string();
    ASSERT_EQ(kvx::test::RunHostScript(root, KVX_SOURCE_DIR "/scripts/demo/" + std::string(script) + ".scr",
                                       open + "--save " + demo, &output),
              0)
        << script << "\n" << output;
  }
  const std::string script = root.Path() + "/example.scr", drawing = root.Path() + "/example";
  for (const Example& example : examples) {
    SCOPED_TRACE(example.where);
    TestRoot::WriteFile(script, example.script);
    for (const char* run : {"first run", "second run"}) {
      EXPECT_EQ(
          kvx::test::RunHostScript(root, script, "--save " + drawing + ".dxf --svg " + drawing + ".svg", &output), 0)
          << run << "\n" << example.script << "\n" << output;
    }
  }
}

}  // namespace
