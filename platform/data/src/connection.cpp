#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "internal.h"
#include "win/path.h"

using kvx::data::Throw;
using kvx::data::ThrowEngine;

namespace ADODB {

namespace {

const char kSource[] = "ADODB.Connection";

[[noreturn]] void BadConnectionString(const CString& why) {
  Throw(AdoResult(adErrProviderNotFound), CString("Неверная строка подключения: ") + why + ".", kSource);
}

CString Unquoted(CString value) {
  value.Trim();
  if (value.GetLength() >= 2 && value[0] == '"' && value[value.GetLength() - 1] == '"') {
    value = value.Mid(1, value.GetLength() - 2);
  }
  return value;
}

// "key=value;..." with keys compared without regard to case. A piece without
// '=' belongs to the value before it, so a path may hold a semicolon.
CString DataSourceOf(const char* connectionString) {
  CString text(connectionString ? connectionString : "");
  std::vector<std::pair<CString, CString>> pairs;
  int start = 0;
  while (start <= text.GetLength()) {
    int end = text.Find(';', start);
    if (end < 0) end = text.GetLength();
    CString piece = text.Mid(start, end - start);
    bool blank = CString(piece).Trim().IsEmpty();
    int eq = piece.Find('=');
    if (eq >= 0) {
      CString key = piece.Left(eq);
      pairs.emplace_back(key.Trim(), piece.Mid(eq + 1));
    } else if (!blank && !pairs.empty()) {
      pairs.back().second += CString(";") + piece;
    } else if (!blank) {
      BadConnectionString(CString("«") + piece + "»");
    }
    start = end + 1;
  }
  CString dataSource;
  bool hasSource = false;
  for (auto& [key, value] : pairs) {
    if (key.CompareNoCase("Provider") == 0) {
      if (Unquoted(value).CompareNoCase(kJetProvider) != 0) {
        BadConnectionString(CString("поставщик «") + Unquoted(value) + "» не поддерживается");
      }
    } else if (key.CompareNoCase("Data Source") == 0) {
      dataSource = Unquoted(value);
      hasSource = true;
    }
  }
  if (!hasSource || dataSource.IsEmpty()) BadConnectionString("не задан источник данных (Data Source)");
  return dataSource;
}

// The file must exist as a regular file: opening never creates a database.
// The absolute path also keeps SQLite from reading the name as a URI.
std::string ExistingFile(const CString& path) {
  char resolved[PATH_MAX];
  struct stat st;
  if (realpath(kvx::ToNativePath(path.GetString()).c_str(), resolved) == nullptr || stat(resolved, &st) != 0) {
    Throw(E_FAIL, CString("Не удалось найти файл «") + path + "».", kSource);
  }
  if (!S_ISREG(st.st_mode)) Throw(E_FAIL, CString("«") + path + "» не является файлом базы данных.", kSource);
  return resolved;
}

void Exec(ConnectionState& state, const char* sql) {
  kvx::data::StartBudget(state);
  int rc = sqlite3_exec(state.db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowEngine(state.db, rc);
}

void CloseState(ConnectionState& state) {
  kvx::data::FinalizeKept(state);
  if (state.InTransaction()) sqlite3_exec(state.db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(state.db);
  state.db = nullptr;
}

}  // namespace

Connection::Connection() : m_state(std::make_shared<ConnectionState>()) {}

Connection::~Connection() {
  if (m_state->IsOpen()) CloseState(*m_state);
}

void Connection::Open(const char* connectionString, const char*, const char*, long) {
  if (m_state->IsOpen()) Throw(AdoResult(adErrObjectOpen), "Операция не допускается, если объект открыт.", kSource);
  CString path = DataSourceOf(connectionString);
  std::string file = ExistingFile(path);

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    CString detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    Throw(E_FAIL, CString("Не удалось открыть файл «") + path + "»: " + detail + ".", kSource);
  }
  m_state->db = db;
  try {
    sqlite3_busy_timeout(db, m_state->busyTimeoutMs);
    kvx::data::RegisterDialect(db);
    kvx::data::InstallGuards(*m_state);
    // SQLite reads the file lazily: read its schema now, so that a file that
    // is no database fails here and not at the first statement.
    kvx::data::Statement probe(*m_state, "SELECT count(*) FROM sqlite_master");
    probe.Step();
  } catch (const _com_error& e) {
    CloseState(*m_state);
    // A file another program holds is no damaged file: it says so, once.
    if (e.Error() == DB_E_TABLEINUSE) Throw(e.Error(), kvx::data::BusyDescription(path), kSource);
    if (e.Error() == E_FAIL) {
      Throw(E_FAIL, CString("Нераспознанный формат базы данных «") + path + "»: " + e.Description(), kSource);
    }
    Throw(e.Error(), CString("Не удалось открыть базу данных «") + path + "»: " + e.Description(), kSource);
  }
}

void Connection::Close() {
  kvx::data::RequireOpen(m_state, kSource);
  CloseState(*m_state);
}

ObjectStateEnum Connection::State() const { return m_state->IsOpen() ? adStateOpen : adStateClosed; }

long Connection::BeginTrans() {
  ConnectionState& state = kvx::data::RequireOpen(m_state, kSource);
  if (state.InTransaction()) Throw(XACT_E_XTIONEXISTS, "Транзакция уже начата.", kSource);
  Exec(state, "BEGIN");
  return 1;
}

void Connection::CommitTrans() {
  ConnectionState& state = kvx::data::RequireOpen(m_state, kSource);
  if (!state.InTransaction()) Throw(XACT_E_NOTRANSACTION, "Нет активной транзакции.", kSource);
  Exec(state, "COMMIT");
}

void Connection::RollbackTrans() {
  ConnectionState& state = kvx::data::RequireOpen(m_state, kSource);
  if (!state.InTransaction()) Throw(XACT_E_NOTRANSACTION, "Нет активной транзакции.", kSource);
  Exec(state, "ROLLBACK");
}

long Connection::Execute(const char* sql) {
  Command command;
  command.SetActiveConnection(*this);
  command.SetCommandText(sql);
  return command.Execute();
}

void Connection::SetBusyTimeout(int milliseconds) {
  m_state->busyTimeoutMs = milliseconds < 0 ? 0 : milliseconds;
  if (m_state->IsOpen()) sqlite3_busy_timeout(m_state->db, m_state->busyTimeoutMs);
}

void Connection::SetEvaluationTimeLimit(int milliseconds) {
  m_state->evaluationTimeLimitMs = milliseconds < 0 ? 0 : milliseconds;
}

void Command::AppendParameter(const char* name, DataTypeEnum type, ParameterDirectionEnum direction, long size,
                              const _variant_t& value) {
  if (direction != adParamInput) {
    Throw(AdoResult(adErrFeatureNotAvailable), "Поддерживаются только входные параметры.", "ADODB.Command");
  }
  m_parameters.push_back(Parameter{CString(name ? name : ""), type, size, value});
}

long Command::Execute() {
  ConnectionState& state = kvx::data::RequireOpen(m_connection, "ADODB.Command");
  kvx::data::EvaluationScope scope(state, m_evaluationTable);
  kvx::data::Statement statement(state, m_text);
  statement.Bind(m_parameters);
  while (statement.Step()) {
  }
  return statement.IsReadOnly() ? 0 : statement.Changes();
}

}  // namespace ADODB
