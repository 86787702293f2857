// A scratch configuration root for registry tests: KALVEX_ROOT points at a new
// temporary folder for the lifetime of the object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "win/registry.h"

namespace kvx::test {

class TestRoot {
 public:
  TestRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvxreg-XXXXXX").string();
    m_path = mkdtemp(&pattern[0]);
    setenv("KALVEX_ROOT", m_path.c_str(), 1);
    kvx::ResetRegistry();
  }
  ~TestRoot() {
    // Give write rights back first, so that read-only test folders go too.
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(m_path, ec))
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
    unsetenv("KALVEX_ROOT");
    kvx::ResetRegistry();
  }
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const std::string& Path() const { return m_path; }
  std::string UserHive() const { return m_path + "/registry/user.reg"; }
  std::string MachineHive() const { return m_path + "/registry/machine.reg"; }

  static void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

 private:
  std::string m_path;
};

}  // namespace kvx::test
