// A root set up as the main job sets up its out/demo-root (scripts/run.sh):
// the product folder `cmake --install` makes, staged into the root as a
// system installer does; the host's first run; the setup program Harlen with
// the demo's answers (scripts/demo/setup.scr); the table editor registered
// with the product's kvx-reg. The test target defines KVX_BUILD_DIR and
// KVX_SOURCE_DIR, and builds the product (kvx_product) first.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kvx::test {

namespace demo_root {

inline std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace demo_root

// Makes the product folder `product` and sets up the root `root` (an empty
// folder, or none) from it; false, with what the failing step wrote in
// `output`, when a step failed.
inline bool MakeDemoRoot(const std::string& product, const std::string& root, std::string* output) {
  using demo_root::Quoted;
  std::filesystem::create_directories(root);
  const std::string host = Quoted(product + "/bin/kalvex-host"), at = " --root " + Quoted(root);
  const std::string steps[] = {
      "cmake --install " + Quoted(KVX_BUILD_DIR) + " --prefix " + Quoted(product),
      host + at + " --stage-install " + Quoted(product),
      host + at + " --script /dev/null",
      Quoted(product + "/bin/harlen") + at + " --script " + Quoted(KVX_SOURCE_DIR "/scripts/demo/setup.scr"),
      Quoted(product + "/bin/kvx-reg") + at + " 'Software\\DORVEK Software\\KVX\\modz11' SYMTBL.DLL sz " +
          Quoted(product + "/lib/libkvx_tableeditor.so"),
  };
  const std::string log = product + "-step.txt";
  for (const std::string& step : steps) {
    const int raw = std::system((step + " >" + Quoted(log) + " 2>&1 </dev/null").c_str());
    if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
      std::ifstream in(log);
      std::ostringstream text;
      text << step << "\n" << in.rdbuf();
      *output = text.str();
      return false;
    }
  }
  std::filesystem::remove(log);
  return true;
}

}  // namespace kvx::test
