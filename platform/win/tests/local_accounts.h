// Local users and a group made for a test (useradd, groupadd), each named
// with the test's process number so that no account of the system's is
// touched, and deleted again with the test; their files go with the
// folders they are in. Only root makes them.
#pragma once

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kvx::test {

class LocalAccounts {
 public:
  ~LocalAccounts() {
    for (const std::string& user : m_users) std::system(("userdel " + user + " >/dev/null 2>&1").c_str());
    for (const std::string& group : m_groups) std::system(("groupdel " + group + " >/dev/null 2>&1").c_str());
  }
  // A new user whose home is `home`: its name, "" when none can be made.
  std::string User(const char* letter, const std::string& home) {
    const std::string name = std::string("kvx") + letter + std::to_string(getpid());
    if (std::system(("useradd -M -d '" + home + "' -s /bin/sh " + name + " >/dev/null 2>&1").c_str()) != 0) return "";
    m_users.push_back(name);
    std::filesystem::create_directories(home);
    const passwd* entry = getpwnam(name.c_str());
    if (entry == nullptr || chown(home.c_str(), entry->pw_uid, entry->pw_gid) != 0) return "";
    return name;
  }
  // The name of a group the test's commands make, deleted with the test.
  std::string Group() {
    m_groups.push_back("kvxg" + std::to_string(getpid()));
    return m_groups.back();
  }

 private:
  std::vector<std::string> m_users, m_groups;
};

}  // namespace kvx::test
