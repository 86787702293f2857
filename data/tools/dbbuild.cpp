// Build-time tool: makes a database file from SQL scripts.
//
//   kvx_dbbuild <output.db> <script.sql>...
//
// The scripts run in the order given, in one transaction, into a new file
// beside the output; only a complete, checked database replaces the output,
// so a failed build never leaves a half-made file behind.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int Fail(const std::string& where, const std::string& message) {
  std::fprintf(stderr, "kvx_dbbuild: %s: %s\n", where.c_str(), message.c_str());
  return 1;
}

bool Exec(sqlite3* db, const std::string& sql, std::string& error) {
  char* message = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) error = message ? message : sqlite3_errstr(rc);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

// "ok" from the integrity check, or its first complaint.
std::string IntegrityOf(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  std::string result = "integrity check failed";
  if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  return result;
}

int Build(const std::string& temp, int count, char** scripts) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return Fail(temp, message);
  }
  std::string error;
  int status = 0;
  if (!Exec(db, "BEGIN", error)) status = Fail(temp, error);
  for (int i = 0; i < count && status == 0; ++i) {
    std::ifstream in(scripts[i], std::ios::binary);
    if (!in) {
      status = Fail(scripts[i], "cannot be read");
      break;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!Exec(db, text.str(), error)) status = Fail(scripts[i], error);
  }
  if (status == 0 && !Exec(db, "COMMIT", error)) status = Fail(temp, error);
  if (status == 0) {
    std::string integrity = IntegrityOf(db);
    if (integrity != "ok") status = Fail(temp, integrity);
  }
  if (sqlite3_close(db) != SQLITE_OK && status == 0) status = Fail(temp, "cannot be closed");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvx_dbbuild <output.db> <script.sql>...\n");
    return 2;
  }
  std::string output = argv[1];
  std::string temp = output + ".new";
  std::remove(temp.c_str());
  int status = Build(temp, argc - 2, argv + 2);
  if (status == 0 && std::rename(temp.c_str(), output.c_str()) != 0) status = Fail(output, "cannot be replaced");
  if (status != 0) std::remove(temp.c_str());
  return status;
}
