/*
 * Test helpers for the data tests. TempDir makes a fresh folder under the system temporary path
 * and removes it with everything inside when destroyed. OrdinaryUserPermissions drops the
 * capability to override file permissions for its lifetime. AfterReadOnlyMount forks a child that
 * calls before, bind-mounts the folder read-only over itself, calls after and pipes that text back
 * to the parent. The remaining functions run an SQLite script, read a whole file, and render query
 * rows through the ADO layer as text.
 */
#include "data/testing.h"

#include "data/ado.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvx::testing {

TempDir::TempDir() {
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer that
  // pattern.data() gives.
  std::string pattern = (std::filesystem::temp_directory_path() / "kvx-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::filesystem::remove_all(m_path, ignored);
}

namespace {

// With pid 0 this reads or sets the calling thread's capabilities; version 3 splits each set over
// two 32-bit words, and CAP_DAC_OVERRIDE lies in data[0].
bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

OrdinaryUserPermissions::OrdinaryUserPermissions() {
  __user_cap_data_struct data[2] = {};
  // If the sets cannot be read or the override is not held, m_lowered stays false and the
  // destructor restores nothing.
  if (!Capabilities(data, false) || (data[0].effective & (1u << CAP_DAC_OVERRIDE)) == 0) return;
  m_effective = data[0].effective;
  data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
  if (!Capabilities(data, true)) throw std::runtime_error("cannot set aside the override of file permissions");
  m_lowered = true;
}

OrdinaryUserPermissions::~OrdinaryUserPermissions() {
  __user_cap_data_struct data[2] = {};
  // The current sets are read again so that only the effective word is put back.
  if (!m_lowered || !Capabilities(data, false)) return;
  data[0].effective = m_effective;
  Capabilities(data, true);
}

namespace {

bool WriteText(const std::string& path, const std::string& text) {
  int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  // A short write counts as failure, and the close result is checked as well.
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written;
}

// A mount namespace of the calling (single-threaded) process: the system's
// own when the process may make one, else one inside a user namespace in
// which the caller is root.
bool OwnMountNamespace() {
  if (unshare(CLONE_NEWNS) == 0) return true;
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  // setgroups must be denied before an unprivileged process may write gid_map; each map makes id 0
  // inside stand for the caller's one id outside.
  return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteText("/proc/self/setgroups", "deny") &&
         WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
         WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

// The child's exit code for "no mount possible", which the parent turns into nullopt.
constexpr int kNoMount = 77;

}  // namespace

std::optional<std::string> AfterReadOnlyMount(const std::string& folder, const std::function<void()>& before,
                                              const std::function<std::string()>& after) {
  int pipes[2];
  if (pipe(pipes) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) {
    close(pipes[0]);
    close(pipes[1]);
    return "no child";
  }
  if (child == 0) {
    close(pipes[0]);
    // Marking every mount private keeps the later bind mount from reaching the parent's namespace.
    if (!OwnMountNamespace() || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNoMount);
    std::string text;
    try {
      before();
      // A read-only bind takes two steps: bind the folder onto itself, then remount that bind
      // read-only.
      if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
          mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        _exit(kNoMount);
      }
      text = after();
    } catch (...) {
      // _exit skips destructors and atexit handlers of the forked copy of the test process.
      _exit(1);
    }
    _exit(write(pipes[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  // The parent closes its write end so that read returns 0 once the child exits.
  close(pipes[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = read(pipes[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(got));
  close(pipes[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return "the child was lost";
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoMount) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed with status " + std::to_string(status);
  return text;
}

void RunScript(const std::string& path, const std::string& script) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* error = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
  // The SQLite message is preferred; db is null only when opening ran out of memory.
  std::string message = error ? error : (db ? sqlite3_errmsg(db) : "out of memory");
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error(path + ": " + message);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string JetConnectionString(const std::string& path) {
  return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";";
}

std::string Rows(const std::string& path, const std::string& sql) {
  ADODB::Connection c;
  c.Open(JetConnectionString(path).c_str());
  ADODB::Recordset rs;
  rs.Open(sql.c_str(), c);
  std::string text;
  for (; !rs.IsEOF(); rs.MoveNext()) {
    if (!text.empty()) text += "; ";
    // Rows are joined by "; " and fields by "|", so codes 30 and 40 in two rows give "30; 40".
    for (int i = 0; i < rs.FieldCount(); ++i) text += (i ? "|" : "") + rs.GetField(i).ToString().str();
  }
  return text;
}

}  // namespace kvx::testing
