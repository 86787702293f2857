#include "data/testing.h"

#include "data/ado.h"

#include <linux/capability.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kvx::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvx-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  m_path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(m_path, ignored);
}

namespace {

bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

OrdinaryUserPermissions::OrdinaryUserPermissions() {
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data, false) || (data[0].effective & (1u << CAP_DAC_OVERRIDE)) == 0) return;
  m_effective = data[0].effective;
  data[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
  if (!Capabilities(data, true)) throw std::runtime_error("cannot set aside the override of file permissions");
  m_lowered = true;
}

OrdinaryUserPermissions::~OrdinaryUserPermissions() {
  __user_cap_data_struct data[2] = {};
  if (!m_lowered || !Capabilities(data, false)) return;
  data[0].effective = m_effective;
  Capabilities(data, true);
}

void RunScript(const std::string& path, const std::string& script) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* error = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error);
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
    for (int i = 0; i < rs.FieldCount(); ++i) text += (i ? "|" : "") + rs.GetField(i).ToString().str();
  }
  return text;
}

}  // namespace kvx::testing
