// Accounts and groups as a test needs them, seen by one child process
// alone: copies of the machine's account and group files, changed, are
// mounted over the real ones in a mount namespace of the child's own, so
// that nothing of the machine changes and nothing else sees them.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace kvx::test {

struct Accounts {
  std::string passwd;  // lines added to the account file
  std::string group;   // lines that replace the group of their name, or are added
};

namespace accounts_detail {

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The group file with each of `lines` in place of the group of its name.
inline std::string Replaced(const std::string& file, const std::string& lines) {
  std::istringstream kept(file), added(lines);
  std::string text, line, taken;
  std::vector<std::string> replacing;
  for (std::string one; std::getline(added, one);) replacing.push_back(one);
  auto name = [](const std::string& entry) { return entry.substr(0, entry.find(':')); };
  while (std::getline(kept, line)) {
    bool replaced = false;
    for (const std::string& one : replacing) replaced = replaced || name(one) == name(line);
    if (!replaced) text += line + "\n";
  }
  for (const std::string& one : replacing) text += one + "\n";
  return text;
}

constexpr int kNoNamespace = 77;

}  // namespace accounts_detail

// Runs `body` in a child process that sees the accounts changed so, and
// answers what it returned; nothing when this system lets no such
// namespace be made (the test then skips). A child that fails otherwise
// answers why.
inline std::optional<std::string> WithAccounts(const Accounts& accounts, const std::function<std::string()>& body) {
  using namespace accounts_detail;
  char folder[] = "/tmp/kvx-accounts-XXXXXX";
  if (mkdtemp(folder) == nullptr) return "no folder for the accounts";
  const std::string passwd = std::string(folder) + "/passwd", group = std::string(folder) + "/group";
  std::ofstream(passwd) << Read("/etc/passwd") << accounts.passwd;
  std::ofstream(group) << Replaced(Read("/etc/group"), accounts.group);
  chmod(passwd.c_str(), 0644);
  chmod(group.c_str(), 0644);
  int pipes[2];
  if (pipe(pipes) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipes[0]);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
        mount(group.c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
      _exit(kNoNamespace);
    const std::string text = body();
    _exit(write(pipes[1], text.data(), text.size()) == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(pipes[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; child > 0 && (got = read(pipes[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(got));
  close(pipes[0]);
  int status = 0;
  const bool waited = child > 0 && waitpid(child, &status, 0) == child;
  unlink(passwd.c_str());
  unlink(group.c_str());
  rmdir(folder);
  if (!waited) return "the child was lost";
  if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) return std::nullopt;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child failed with status " + std::to_string(status);
  return text;
}

}  // namespace kvx::test
