// The road tests' way to the host program: the development configuration
// written into a scratch root folder, and a run of the host program on a
// script. The test target defines KVX_SOURCE_DIR and KVX_HOST_PROGRAM.
#pragma once

#include <cstdlib>
#include <string>

#include "test_root.h"

namespace kvx::test {

// Writes the development configuration of the build folder `build` into the
// root folder `root` (scripts/install-dev-config.sh); the script's exit status.
inline int InstallDevConfig(const std::string& build, const std::string& root) {
  const std::string command =
      std::string(KVX_SOURCE_DIR) + "/scripts/install-dev-config.sh " + build + " " + root + " >/dev/null";
  return std::system(command.c_str());
}

// Runs the host program with the root folder on the script file; its exit
// status, and what it wrote in `output` (with `errors`, its standard error
// there, apart).
inline int RunHostScript(const std::string& root, const std::string& script, const std::string& options,
                         std::string* output, std::string* errors = nullptr) {
  const std::string out = root + "/out.txt", err = root + "/err.txt";
  const std::string command = std::string(KVX_HOST_PROGRAM) + " --root " + root + " --script " + script + " " +
                              options + " >" + out + (errors != nullptr ? " 2>" + err : std::string(" 2>&1"));
  const int status = std::system(command.c_str());
  *output = TestRoot::ReadFile(out);
  if (errors != nullptr) *errors = TestRoot::ReadFile(err);
  return status;
}
inline int RunHostScript(const TestRoot& root, const std::string& script, const std::string& options,
                         std::string* output) {
  return RunHostScript(root.Path(), script, options, output);
}

}  // namespace kvx::test
