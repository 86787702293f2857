// Build-time tool: makes a database file from SQL scripts.
//
//   kvx_dbbuild <output.db> <script.sql>...
//
// The scripts run in the order given, in one transaction, into a new file
// beside the output; only a complete, checked database replaces the output,
// so a failed build never leaves a half-made file behind. The check covers
// SQLite's integrity and the schema conventions of data/README.md:
//
//   - a text column is declared COLLATE NOCASE (the built-in name, which the
//     sqlite3 shell knows; the data layer folds Latin and Cyrillic there);
//   - no index orders by NOCASE (the shell and the layer fold differently, so
//     such an index would be out of order for one of them);
//   - a key is INTEGER NOT NULL with a UNIQUE index; the one PRIMARY KEY is
//     INTEGER PRIMARY KEY AUTOINCREMENT, for a key the database makes;
//   - every column of a UNIQUE index is NOT NULL.
#include <sqlite3.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The rows of a statement with one text parameter, each row's columns as texts.
std::vector<std::vector<std::string>> Rows(sqlite3* db, const char* sql, const std::string& argument) {
  std::vector<std::vector<std::string>> rows;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return rows;
  sqlite3_bind_text(stmt, 1, argument.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(stmt);
  return rows;
}

// SQLite's rule for a declared type: INT first, then CHAR, CLOB or TEXT.
bool IsTextType(std::string type) {
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (type.find("INT") != std::string::npos) return false;
  return type.find("CHAR") != std::string::npos || type.find("CLOB") != std::string::npos ||
         type.find("TEXT") != std::string::npos;
}

// Every breach of the schema conventions, one line each.
std::vector<std::string> ConventionBreaches(sqlite3* db) {
  std::vector<std::string> breaches;
  // Ordinary tables only: a virtual table (the search index) and the shadow
  // tables SQLite keeps for it follow SQLite's own layout, not ours.
  auto tables = Rows(db,
                     "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name",
                     "");
  for (const auto& t : tables) {
    const std::string& table = t[0];
    for (const auto& c : Rows(db, "SELECT name, type FROM pragma_table_info(?1)", table)) {
      const std::string where = table + "." + c[0];
      const char* type = nullptr;
      const char* collation = nullptr;
      int notNull = 0, primaryKey = 0, autoIncrement = 0;
      if (sqlite3_table_column_metadata(db, "main", table.c_str(), c[0].c_str(), &type, &collation, &notNull,
                                        &primaryKey, &autoIncrement) != SQLITE_OK) {
        breaches.push_back(where + ": " + sqlite3_errmsg(db));
        continue;
      }
      if (IsTextType(c[1]) && (collation == nullptr || strcasecmp(collation, "NOCASE") != 0)) {
        breaches.push_back(where + ": a text column must be declared COLLATE NOCASE");
      }
      if (primaryKey && !autoIncrement) {
        breaches.push_back(where +
                           ": a key must be INTEGER NOT NULL with a UNIQUE index (PRIMARY KEY only as INTEGER "
                           "PRIMARY KEY AUTOINCREMENT, for a key the database makes)");
      }
    }
    for (const auto& index : Rows(db, "SELECT name, \"unique\" FROM pragma_index_list(?1)", table)) {
      bool unique = index[1] == "1";
      for (const auto& column : Rows(db, "SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key = 1", index[0])) {
        const std::string where = table + "." + (column[0].empty() ? "(expression)" : column[0]);
        if (strcasecmp(column[1].c_str(), "NOCASE") == 0) {
          breaches.push_back(where + ": index " + index[0] + " orders by NOCASE: no text column may be indexed");
        }
        int notNull = 0;
        if (unique && (column[0].empty() ||
                       sqlite3_table_column_metadata(db, "main", table.c_str(), column[0].c_str(), nullptr, nullptr,
                                                     &notNull, nullptr, nullptr) != SQLITE_OK ||
                       !notNull)) {
          breaches.push_back(where + ": every column of the unique index " + index[0] + " must be NOT NULL");
        }
      }
    }
  }
  return breaches;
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
  if (status == 0) {
    for (const std::string& breach : ConventionBreaches(db)) status = Fail("schema", breach);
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
