// Test support shared by the tests of the database layer and of the libraries
// built on it: a temporary folder and databases made from SQL scripts.
#pragma once

#include <string>

namespace kvx::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Creates (or extends) the database file `path` by running `script`, which
// may hold several statements. Throws std::runtime_error on failure.
void RunScript(const std::string& path, const std::string& script);
// The whole text of a file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<path>;"
std::string JetConnectionString(const std::string& path);
// The rows of a statement on the database file, read through the data layer:
// columns joined by "|", rows by "; ".
std::string Rows(const std::string& path, const std::string& sql);

}  // namespace kvx::testing
