// Inside the data layer: the state a connection shares with its commands, the
// one-statement wrapper over sqlite3_stmt, and the mapping of SQLite failures
// onto the layer's result codes.
#pragma once

#include <sqlite3.h>

#include <vector>

#include "data/ado.h"

namespace ADODB {

struct ConnectionState {
  sqlite3* db = nullptr;
  int busyTimeoutMs = 5000;

  bool IsOpen() const { return db != nullptr; }
  bool InTransaction() const { return db != nullptr && sqlite3_get_autocommit(db) == 0; }
};

}  // namespace ADODB

namespace kvx::data {

[[noreturn]] void Throw(HRESULT code, const CString& description, const char* source);
// Throws the error of a failed SQLite call with its mapped code.
[[noreturn]] void ThrowEngine(sqlite3* db, int rc);
// Throws adErrObjectClosed unless the state is an open connection.
ADODB::ConnectionState& RequireOpen(const std::shared_ptr<ADODB::ConnectionState>& state, const char* source);

// Replaces NOCASE and LIKE with versions that fold Latin and Cyrillic letters
// and adds len().
void RegisterDialect(sqlite3* db);

// Exactly one prepared statement. Trailing text other than blanks, semicolons
// and comments is an error, as is a text without a statement.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool IsReadOnly() const { return sqlite3_stmt_readonly(m_stmt) != 0; }
  void Bind(const std::vector<ADODB::Parameter>& parameters);
  // One step: true when a row is ready, false when the statement is done.
  bool Step();
  int ColumnCount() const { return sqlite3_column_count(m_stmt); }
  const char* ColumnName(int i) const { return sqlite3_column_name(m_stmt, i); }
  _variant_t Column(int i) const;
  long Changes() const { return sqlite3_changes(m_db); }

 private:
  sqlite3* m_db;
  sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace kvx::data
