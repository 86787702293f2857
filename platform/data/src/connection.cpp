#include <sys/stat.h>
#include <sys/statvfs.h>

#include <mutex>

#include "data/rootsway.h"
#include "data/sidefiles.h"
#include "internal.h"
#include "rootsway.h"
#include "win/path.h"

using kvx::data::Throw;
using kvx::data::ThrowEngine;

namespace ADODB {

namespace {

const char kSource[] = "ADODB.Connection";

[[noreturn]] void BadConnectionString(const CString& why) {
  Throw(AdoResult(adErrProviderNotFound), CString("Неверная строка подключения: ") + why + ".", kSource);
}

// "key=value;..." with keys compared without regard to case. A value in
// double or single quotes is taken whole, ";" and "=" included, a doubled
// quote standing for one quote. An unquoted value runs to the next ";", and a
// piece without "=" after it still belongs to it, so that a path with a
// semicolon written without quotes keeps naming its file.
CString DataSourceOf(const char* connectionString) {
  const std::string text(connectionString ? connectionString : "");
  const size_t n = text.size();
  struct Pair {
    CString key, value;
    bool quoted;
  };
  std::vector<Pair> pairs;
  auto blankAt = [&](size_t i) { return i < n && (text[i] == ' ' || text[i] == '\t'); };
  size_t at = 0;
  while (at < n) {
    size_t stop = text.find_first_of("=;", at);
    if (stop == std::string::npos || text[stop] == ';') {
      CString piece(text.substr(at, stop == std::string::npos ? std::string::npos : stop - at).c_str());
      if (!CString(piece).Trim().IsEmpty()) {
        if (pairs.empty() || pairs.back().quoted) BadConnectionString(CString("«") + piece + "»");
        pairs.back().value += CString(";") + piece;
      }
      if (stop == std::string::npos) break;
      at = stop + 1;
      continue;
    }
    CString key(text.substr(at, stop - at).c_str());
    key.Trim();
    size_t v = stop + 1;
    while (blankAt(v)) ++v;
    if (v < n && (text[v] == '"' || text[v] == '\'')) {
      const char quote = text[v];
      std::string value;
      size_t i = v + 1;
      bool closed = false;
      for (; i < n; ++i) {
        if (text[i] != quote) {
          value += text[i];
        } else if (i + 1 < n && text[i + 1] == quote) {
          value += quote;
          ++i;
        } else {
          closed = true;
          ++i;
          break;
        }
      }
      while (blankAt(i)) ++i;
      if (!closed || (i < n && text[i] != ';')) {
        BadConnectionString(CString("значение «") + key + "» в кавычках не закрыто или продолжено после них");
      }
      pairs.push_back({key, CString(value.c_str()), true});
      at = i + 1;
    } else {
      size_t end = text.find(';', v);
      CString value(text.substr(stop + 1, end == std::string::npos ? std::string::npos : end - stop - 1).c_str());
      pairs.push_back({key, value, false});
      at = end == std::string::npos ? n : end + 1;
    }
  }
  CString dataSource;
  bool hasSource = false;
  for (Pair& pair : pairs) {
    if (!pair.quoted) pair.value.Trim();
    if (pair.key.CompareNoCase("Provider") == 0) {
      if (pair.value.CompareNoCase(kJetProvider) != 0) {
        BadConnectionString(CString("поставщик «") + pair.value + "» не поддерживается");
      }
    } else if (pair.key.CompareNoCase("Data Source") == 0) {
      dataSource = pair.value;
      hasSource = true;
    }
  }
  if (!hasSource || dataSource.IsEmpty()) BadConnectionString("не задан источник данных (Data Source)");
  return dataSource;
}

// The file must exist as a regular file: opening never creates a database.
// The absolute path also keeps SQLite from reading the name as a URI. With
// root's rights it is reached only through a way no other user may change.
std::string ExistingFile(const CString& path, struct stat& st) {
  std::string refusal;
  const std::string resolved = kvx::data::ReachedBase(kvx::ToNativePath(path.GetString()), &refusal);
  if (!refusal.empty()) Throw(E_FAIL, CString("Не удалось открыть файл «") + path + "»: " + refusal + ".", kSource);
  if (resolved.empty() || stat(resolved.c_str(), &st) != 0) {
    Throw(E_FAIL, CString("Не удалось найти файл «") + path + "».", kSource);
  }
  if (!S_ISREG(st.st_mode)) Throw(E_FAIL, CString("«") + path + "» не является файлом базы данных.", kSource);
  return resolved;
}

// Finalizes the statements a connection keeps and closes it.
void CloseWithKept(sqlite3* db, KeptStatements& kept) {
  for (auto& each : kept) sqlite3_finalize(each.second.stmt);
  kept.clear();
  sqlite3_close_v2(db);
}

// What tells a file that nobody touched since it was last seen: the same
// file (device and inode, so not one renamed over it), of the same size,
// modification time, mode and change time (so not made read-only, nor given
// to another owner, however its contents stayed), reached through a mount
// that is still read-only or still writable. A folder mounted read-only
// over itself (a bind mount) leaves all the rest as it was, while a
// connection opened before still holds the file open for writing and only
// fails to make its journal beside it.
struct FileMark {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  mode_t mode = 0;
  timespec modified{};
  timespec changed{};
  bool readOnlyMount = false;

  FileMark(const std::string& file, const struct stat& st)
      : device(st.st_dev), inode(st.st_ino), size(st.st_size), mode(st.st_mode), modified(st.st_mtim),
        changed(st.st_ctim) {
    struct statvfs mount;
    readOnlyMount = statvfs(file.c_str(), &mount) != 0 || (mount.f_flag & ST_RDONLY) != 0;
  }
  bool operator==(const FileMark& other) const {
    auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return device == other.device && inode == other.inode && size == other.size && mode == other.mode &&
           same(modified, other.modified) && same(changed, other.changed) && readOnlyMount == other.readOnlyMount;
  }
};

// Whether the path a connection was opened with still names the file SQLite
// holds open. SQLite asks the same before every write, and refuses to write
// into a file moved away from its path (its journal would lie beside another
// file).
bool StillAtItsPath(sqlite3* db) {
  int moved = 1;
  return sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved == 0;
}

// Closed connections kept for the next open of the same file, as the
// provider's session pooling keeps them: an open reads and parses the whole
// schema, and the catalog opens the same few files for every call it
// answers. A connection goes to the pool only when nothing runs on it (no
// transaction, no statement but the finished ones it keeps) and its path
// still names the file it has open; it is taken again only by an open of
// that same path, while the path still names that file and the file is
// untouched since the connection was closed; otherwise it is closed and the
// next open is a fresh one. So a connection never serves a path that now
// names another file (one renamed over it, or moved there from elsewhere),
// nor a file whose mode changed under it. Idle connections hold no lock.
class ConnectionPool {
 public:
  ~ConnectionPool() {
    for (Idle& idle : m_idle) Close(idle);
    s_gone = true;
  }
  // Once the pool is gone (the process ends), a connection closed later by
  // another static object is closed for good and an open is a fresh one.
  static bool Gone() { return s_gone; }

  // Moves an idle connection of the file at `file` (a real path), as the
  // file stands now, into the state: the one closed last; others of the
  // path, which the file's change since left behind, are closed.
  bool Take(const std::string& file, const FileMark& mark, ConnectionState& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (size_t i = m_idle.size(); i-- > 0;) {
      Idle& idle = m_idle[i];
      if (idle.file != file) continue;
      if (idle.mark == mark && StillAtItsPath(idle.db)) {
        state.file = idle.file;
        state.db = idle.db;
        state.kept = std::move(idle.kept);
        state.target = std::move(idle.target);
        m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      }
      Close(idle);
      m_idle.erase(m_idle.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return false;
  }

  // Closes the state's connection for good. Its handlers keep answering to
  // the state while a statement of a record set still ends on it.
  static void Drop(ConnectionState& state) {
    CloseWithKept(state.db, state.kept);
    state.db = nullptr;
    if (state.target) state.retired.push_back(std::move(state.target));
  }

  // Takes the state's connection, or closes it when it cannot be kept. The
  // mark is taken of the path before SQLite is asked whether the path still
  // names its file: a file put there in between fails the mark at the next
  // open, or SQLite's answer at the next take.
  void Give(ConnectionState& state) {
    struct stat st;
    if (state.file.empty() || !state.target || !Idle::Quiet(state.db, state.kept) ||
        stat(state.file.c_str(), &st) != 0 || !StillAtItsPath(state.db)) {
      Drop(state);
      return;
    }
    state.target->state = nullptr;
    Idle idle{state.file, FileMark(state.file, st), state.db, std::move(state.kept), std::move(state.target)};
    state.db = nullptr;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_idle.size() >= kMostIdle) {
      Close(m_idle.front());
      m_idle.erase(m_idle.begin());
    }
    m_idle.push_back(std::move(idle));
  }

 private:
  // Idle connections kept at most: the three catalog bases, each opened
  // again inside a call on it, and a few more.
  static constexpr size_t kMostIdle = 8;

  struct Idle {
    std::string file;
    FileMark mark;
    sqlite3* db;
    KeptStatements kept;
    std::unique_ptr<GuardTarget> target;

    // No transaction, no statement but the kept ones, which are reset, and
    // nothing of the session's own (temporary tables) for the next user.
    static bool Quiet(sqlite3* db, const KeptStatements& kept) {
      if (sqlite3_get_autocommit(db) == 0) return false;
      size_t statements = 0;
      for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s)) {
        if (sqlite3_stmt_busy(s)) return false;
        ++statements;
      }
      if (statements != kept.size()) return false;
      sqlite3_stmt* temporary = nullptr;
      bool none = sqlite3_prepare_v2(db, "SELECT 1 FROM temp.sqlite_master", -1, &temporary, nullptr) == SQLITE_OK &&
                  sqlite3_step(temporary) == SQLITE_DONE;
      sqlite3_finalize(temporary);
      return none;
    }
  };

  static void Close(Idle& idle) {
    CloseWithKept(idle.db, idle.kept);
    idle.db = nullptr;
  }

  static inline bool s_gone = false;
  std::mutex m_mutex;
  std::vector<Idle> m_idle;
};

ConnectionPool& Pool() {
  static ConnectionPool pool;
  return pool;
}

void Exec(ConnectionState& state, const char* sql) {
  kvx::data::StartBudget(state);
  int rc = sqlite3_exec(state.db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowEngine(state.db, rc);
}

// Closes the connection; one that can serve the next open of its file goes
// back to the pool.
void CloseState(ConnectionState& state) {
  if (state.InTransaction()) sqlite3_exec(state.db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (ConnectionPool::Gone())
    ConnectionPool::Drop(state);
  else
    Pool().Give(state);
}

}  // namespace

CString FileConnectionString(const char* path) {
  CString quoted;
  for (const char* c = path ? path : ""; *c != '\0'; ++c) {
    if (*c == '"') quoted += '"';
    quoted += *c;
  }
  return CString("Provider=") + kJetProvider + ";Data Source=\"" + quoted + "\";";
}

Connection::Connection() : m_state(std::make_shared<ConnectionState>()) {}

Connection::~Connection() {
  if (m_state->IsOpen()) CloseState(*m_state);
}

void Connection::Open(const char* connectionString, const char*, const char*, long) {
  if (m_state->IsOpen()) Throw(AdoResult(adErrObjectOpen), "Операция не допускается, если объект открыт.", kSource);
  // The open's own reads are no store of their own: a failure is noted once, here.
  const ConnectModeEnum mode = m_state->mode;
  m_state->mode = adModeUnknown;
  try {
    OpenFile(connectionString);
    m_state->mode = mode;
  } catch (const _com_error& e) {
    m_state->mode = mode;
    // A store whose base cannot be opened (held, missing, no database) failed.
    if (m_state->Storing()) {
      CString path;
      try {
        path = DataSourceOf(connectionString);
      } catch (const _com_error&) {
        // The connection string names no file: the note names none.
      }
      kvx::data::NoteWriteFailure(path.str(), e);
    }
    throw;
  }
}

void Connection::OpenFile(const char* connectionString) {
  CString path = DataSourceOf(connectionString);
  struct stat st;
  const kvx::data::OneWalkPerOpen once;
  // A pooled connection serves only the path it was opened with, resolved
  // as it is now.
  const std::string file = ExistingFile(path, st);
  const bool fresh = ConnectionPool::Gone() || !Pool().Take(file, FileMark(file, st), *m_state);
  if (fresh) {
    kvx::data::GuardSideFiles();
    kvx::data::TakeSideFileRefusal();  // none of an earlier call is this open's
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
      const std::string refused = kvx::data::TakeSideFileRefusal();
      CString detail = !refused.empty() ? CString(refused) : CString(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
      sqlite3_close_v2(db);
      Throw(E_FAIL, CString("Не удалось открыть файл «") + path + "»: " + detail + ".", kSource);
    }
    m_state->db = db;
    m_state->file = file;
  }
  try {
    const kvx::data::FileNamedByCaller named;  // the words below name it
    if (fresh) kvx::data::RegisterDialect(m_state->db);
    sqlite3_busy_timeout(m_state->db, m_state->busyTimeoutMs);
    kvx::data::InstallGuards(*m_state);
    // SQLite reads the file lazily: read its schema now, so that a file that
    // is no database fails here and not at the first statement (and a file
    // another program holds says so here, pooled connection or not).
    kvx::data::Statement probe(*m_state, "SELECT count(*) FROM sqlite_master");
    probe.Step();
  } catch (const _com_error& e) {
    ConnectionPool::Drop(*m_state);  // a connection that failed to open is not pooled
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
  try {
    Exec(state, state.Storing() ? "BEGIN IMMEDIATE" : "BEGIN");
  } catch (const _com_error& e) {
    kvx::data::NoteIfStoring(state, e);
    throw;
  }
  return 1;
}

void Connection::CommitTrans() {
  ConnectionState& state = kvx::data::RequireOpen(m_state, kSource);
  if (!state.InTransaction()) Throw(XACT_E_NOTRANSACTION, "Нет активной транзакции.", kSource);
  try {
    Exec(state, "COMMIT");
  } catch (const _com_error& e) {
    kvx::data::NoteWriteFailure(state.db, e);
    throw;
  }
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

void Connection::SetMode(ConnectModeEnum mode) { m_state->mode = mode; }

ConnectModeEnum Connection::GetMode() const { return m_state->mode; }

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
