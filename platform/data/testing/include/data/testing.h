// Test support shared by the tests of the database layer and of the libraries
// built on it: a temporary folder and databases made from SQL scripts.
#pragma once

#include <functional>
#include <optional>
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

// While it lives, the file permissions hold for this thread as they hold for
// an ordinary user: the superuser's override of them (CAP_DAC_OVERRIDE) is
// set aside, so that a file of mode 0444 cannot be opened for writing. A
// user that has no override is left as it is.
class OrdinaryUserPermissions {
 public:
  OrdinaryUserPermissions();
  ~OrdinaryUserPermissions();
  OrdinaryUserPermissions(const OrdinaryUserPermissions&) = delete;
  OrdinaryUserPermissions& operator=(const OrdinaryUserPermissions&) = delete;

 private:
  unsigned m_effective = 0;  // the first word of the effective set it found
  bool m_lowered = false;
};

// Runs `before`, then `after` in a child process of a mount namespace of its
// own, in which `folder` is mounted read-only over itself between the two
// (as `mount --bind -o ro` leaves it: the same files, their connections
// opened before still holding them for writing); nothing outside the child
// sees the mount. The answer is the text `after` gave, or nothing when this
// system lets no such mount be made (the test then skips). A child that
// fails otherwise answers with what went wrong.
std::optional<std::string> AfterReadOnlyMount(const std::string& folder, const std::function<void()>& before,
                                              const std::function<std::string()>& after);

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
