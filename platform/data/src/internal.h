// Inside the data layer: the state a connection shares with its commands, the
// one-statement wrapper over sqlite3_stmt, the guards every statement runs
// under (step budget, evaluation mode) and the mapping of SQLite failures onto
// the layer's result codes.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/ado.h"

namespace kvx::data {

// How many virtual-machine steps SQLite runs between two calls of the
// progress handler that counts them against the budget.
constexpr int kStepInterval = 1000;

// The one table an evaluation may read, and the first thing it was refused.
struct EvaluationGuard {
  CString table;
  std::string refusal;
  bool sawSelect = false;
  const char* text = nullptr;  // the statement being prepared
};

}  // namespace kvx::data

namespace ADODB {

// A statement done with and kept for the next command of the same text, with
// what was learnt of its columns' declared types (-1: not yet) and how often
// SQLite had prepared it again when that was learnt.
struct KeptStatement {
  sqlite3_stmt* stmt = nullptr;
  std::vector<signed char> kinds;
  int prepared = 0;
};

// Distinct statement texts a connection keeps prepared; past this a finished
// statement is finalized.
constexpr size_t kMostKeptStatements = 64;
// The kept statements of a connection, by their texts.
using KeptStatements = std::unordered_multimap<std::string, KeptStatement>;

struct ConnectionState;

// Whom the progress handler and the authorizer of one SQLite connection
// answer to: the state of the connection object that uses it now (none while
// it waits in the pool). It goes with the SQLite connection through the pool,
// so that the handlers are installed once: installing an authorizer expires
// every statement prepared on the connection.
struct GuardTarget {
  ConnectionState* state = nullptr;
};

struct ConnectionState {
  sqlite3* db = nullptr;
  std::unique_ptr<GuardTarget> target;
  // The targets of SQLite connections closed while this state lived: a
  // statement of a record set may still end on one of them.
  std::vector<std::unique_ptr<GuardTarget>> retired;
  // The path it was opened with, resolved: the pool keeps the connection for
  // the next open of that path, while the path still names its file.
  std::string file;
  int busyTimeoutMs = kDefaultBusyTimeoutMs;
  // What the connection is opened for (Connection::SetMode); one opened to
  // store has every failure on it noted as a failed store.
  ConnectModeEnum mode = adModeUnknown;
  // Steps of the running statement and the budget it runs under; in the
  // evaluation mode also the time it may take.
  long long steps = 0;
  long long budget = kStepBudget;
  bool budgetExceeded = false;
  int evaluationTimeLimitMs = kEvaluationTimeLimitMs;
  std::chrono::steady_clock::time_point deadline;
  bool timeExceeded = false;
  // Set while a statement runs in the evaluation mode.
  kvx::data::EvaluationGuard* guard = nullptr;
  // Statements prepared on this connection outside the evaluation mode, by
  // their texts: a command run again (a row of many written one by one) is
  // not prepared again. Finalized when the connection closes.
  KeptStatements kept;

  bool IsOpen() const { return db != nullptr; }
  bool Storing() const { return (mode & adModeWrite) != 0; }
  bool InTransaction() const { return db != nullptr && sqlite3_get_autocommit(db) == 0; }
};

}  // namespace ADODB

namespace kvx::data {

[[noreturn]] void Throw(HRESULT code, const CString& description, const char* source);
// The text of DB_E_TABLEINUSE: the file is held by another program.
CString BusyDescription(const CString& file);
// Throws the error of a failed SQLite call with its mapped code; its words
// name the connection's file.
[[noreturn]] void ThrowEngine(sqlite3* db, int rc);
// While it lives, the engine's failures on this thread leave the file out of
// their words: the caller's own words name it.
class FileNamedByCaller {
 public:
  FileNamedByCaller();
  ~FileNamedByCaller();
  FileNamedByCaller(const FileNamedByCaller&) = delete;
  FileNamedByCaller& operator=(const FileNamedByCaller&) = delete;

 private:
  bool m_outer;
};
// Throws adErrObjectClosed unless the state is an open connection.
ADODB::ConnectionState& RequireOpen(const std::shared_ptr<ADODB::ConnectionState>& state, const char* source);

// Replaces NOCASE and LIKE with versions that fold Latin and Cyrillic letters
// and adds len().
void RegisterDialect(sqlite3* db);

// Installs the step counter and the evaluation authorizer on an open
// connection, or points those of a pooled one at this state.
void InstallGuards(ADODB::ConnectionState& state);
// Starts the step count of a new statement under the connection's budget (the
// evaluation budget while a guard is set).
void StartBudget(ADODB::ConnectionState& state);
// The evaluation mode for the statements run while it lives (an empty table
// means none), with the connection's length limits lowered to the mode's.
class EvaluationScope {
 public:
  EvaluationScope(ADODB::ConnectionState& state, const CString& table);
  ~EvaluationScope();
  EvaluationScope(const EvaluationScope&) = delete;
  EvaluationScope& operator=(const EvaluationScope&) = delete;

 private:
  ADODB::ConnectionState& m_state;
  EvaluationGuard m_guard;
  bool m_active;
  int m_savedLimits[2] = {};  // the connection's own length limits
};
// Throws the refusal an evaluation met (DB_SEC_E_PERMISSIONDENIED) when it met one.
void ThrowIfRefused(const ADODB::ConnectionState& state);
// In the evaluation mode, refuses a text or statement longer than the mode's
// limits (SQLITE_TOOBIG): `statement` when the statement's text is the one.
void ThrowIfTooLong(const ADODB::ConnectionState& state, int rc, bool statement);
// Checks the text of a statement against the evaluation mode before it is
// prepared: no WITH clause and no nested SELECT.
void CheckEvaluationText(const char* sql);
// Checks a prepared statement against the evaluation mode: one SELECT that
// reads only, with nothing but blanks, semicolons and comments after it.
void CheckEvaluation(const ADODB::ConnectionState& state, sqlite3_stmt* stmt, const char* tail);
// True when the text holds only blanks, semicolons and comments.
bool IsBlankTail(const char* tail);
// Counts a write that failed on the connection's file as a failed store
// (win/stores.h), naming the file and why.
void NoteWriteFailure(sqlite3* db, const _com_error& error);
void NoteWriteFailure(const std::string& file, const _com_error& error);
// The same for any failure on a connection opened to store.
void NoteIfStoring(const ADODB::ConnectionState& state, const _com_error& error);

// Exactly one prepared statement. Trailing text other than blanks, semicolons
// and comments is an error, as is a text without a statement. Outside the
// evaluation mode the statement is taken from the connection's kept ones when
// one of the same text is there, and given back to them, reset and its
// values cleared, when it ends.
class Statement {
 public:
  Statement(ADODB::ConnectionState& state, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool IsReadOnly() const { return sqlite3_stmt_readonly(m_stmt) != 0; }
  void Bind(const std::vector<ADODB::Parameter>& parameters);
  // One step: true when a row is ready, false when the statement is done.
  bool Step();
  // The columns as the statement runs: a kept statement may be prepared
  // anew by its first step, so ask after it.
  int ColumnCount() const { return sqlite3_column_count(m_stmt); }
  const char* ColumnName(int i) const { return sqlite3_column_name(m_stmt, i); }
  _variant_t Column(int i) const;
  long Changes() const { return sqlite3_changes(m_db); }

 private:
  [[noreturn]] void ThrowStepFailure(int rc);
  ADODB::ConnectionState& m_state;
  sqlite3* m_db;
  sqlite3_stmt* m_stmt = nullptr;
  bool m_keep = false;
  std::string m_text;
  mutable std::vector<signed char> m_kinds;
  int m_prepared = 0;
};

}  // namespace kvx::data
