/*
 * Turns SQLite results into _com_error exceptions whose descriptions name the base, and runs
 * statements for an ADO-style connection. Statement takes a prepared statement from the
 * connection's cache keyed by SQL text, or prepares one, and its destructor gives it back to that
 * cache. Bind, then repeated Step calls with Column reads, follow in that order. Any failure of a
 * write, or of a connection opened to store, is also reported through NoteStoreFailure. The
 * thread-local flag kept by FileNamedByCaller decides whether ThrowEngine names the file itself.
 */
#include <cctype>
#include <cstring>
#include <limits>

#include "data/sidefiles.h"
#include "framework/quoting.h"
#include "internal.h"
#include "win/stores.h"

namespace kvx::data {

// Every error path in this file ends here, so callers always see a _com_error carrying code, text
// and source.
void Throw(HRESULT code, const CString& description, const char* source) {
  throw _com_error(code, description, source);
}

namespace {

struct EngineError {
  HRESULT code;
  const char* lead;      // the words without a file
  const char* fileLead;  // the same words naming the file (%s)
};

// The fixed code of each SQLite result (primary codes; docs/data.md).
EngineError MapEngine(int rc) {
  // Only the primary code counts: extended codes keep it in their low byte, so
  // SQLITE_BUSY_SNAPSHOT (5 | 2<<8 = 517) masks to 5 and is reported as busy.
  switch (rc & 0xFF) {
    case SQLITE_ERROR:
      return {DB_E_ERRORSINCOMMAND, "Ошибка в инструкции SQL", "Ошибка в инструкции SQL к базе данных «%s»"};
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return {DB_SEC_E_PERMISSIONDENIED, "Нет доступа к базе данных", "Нет доступа к базе данных «%s»"};
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      // Both leads are null, so ThrowEngine must handle this code before it reads a lead.
      return {DB_E_TABLEINUSE, nullptr, nullptr};  // the text names the file: BusyDescription
    case SQLITE_NOMEM:
      return {E_OUTOFMEMORY, "Недостаточно памяти", "Недостаточно памяти для базы данных «%s»"};
    case SQLITE_CONSTRAINT:
      return {DB_E_INTEGRITYVIOLATION, "Нарушено ограничение целостности данных",
              "Нарушено ограничение целостности данных в базе данных «%s»"};
    case SQLITE_MISMATCH:
      return {DB_E_CANTCONVERTVALUE, "Несовпадение типов данных", "Несовпадение типов данных в базе данных «%s»"};
    case SQLITE_TOOBIG:
      return {DB_E_DATAOVERFLOW, "Значение слишком велико", "Значение слишком велико для базы данных «%s»"};
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return {E_FAIL, "Файл не является базой данных или повреждён", "Файл «%s» не является базой данных или повреждён"};
    default:
      return {E_FAIL, "Ошибка базы данных", "Ошибка базы данных «%s»"};
  }
}

// Set while an open reads the file's schema: the open's own words name the file.
thread_local bool t_fileNamedByCaller = false;

}  // namespace

CString BusyDescription(const CString& file) {
  return CString("База данных «") + file + "» используется другой программой. Повторите команду позже.";
}

// True when only whitespace, semicolons and comments follow the first statement: " ; -- done"
// passes, "; SELECT 2" does not.
bool IsBlankTail(const char* tail) {
  const char* p = tail;
  while (*p != '\0') {
    if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
      ++p;
    } else if (p[0] == '-' && p[1] == '-') {
      while (*p != '\0' && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      // An unclosed comment runs to the end of the text, as SQLite reads it.
      const char* end = std::strstr(p + 2, "*/");
      p = end ? end + 2 : p + std::strlen(p);
    } else {
      return false;
    }
  }
  return true;
}

void NoteWriteFailure(const std::string& file, const _com_error& error) {
  std::string why(error.Description().GetString());
  // The trailing period is dropped so that the note reads "file: why" without a stray full stop in
  // the middle.
  if (!why.empty() && why.back() == '.') why.pop_back();
  kvx::NoteStoreFailure((file.empty() ? std::string("?") : file) + ": " + why);
}

void NoteWriteFailure(sqlite3* db, const _com_error& error) {
  // The main database's file name is used; with no connection the note names "?".
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  NoteWriteFailure(std::string(file ? file : ""), error);
}

void NoteIfStoring(const ADODB::ConnectionState& state, const _com_error& error) {
  // Failures are noted only for a connection opened to store; an open connection is named by its
  // database, otherwise by the file it was meant to open.
  if (!state.Storing()) return;
  if (state.db != nullptr)
    NoteWriteFailure(state.db, error);
  else
    NoteWriteFailure(state.file, error);
}

// The outer value is saved so nested guards work: when an inner guard ends, the flag stays true
// until the outer one ends too.
FileNamedByCaller::FileNamedByCaller() : m_outer(t_fileNamedByCaller) { t_fileNamedByCaller = true; }

FileNamedByCaller::~FileNamedByCaller() { t_fileNamedByCaller = m_outer; }

void ThrowEngine(sqlite3* db, int rc) {
  // A file beside the base that SQLite may not open (data/sidefiles.h) is named.
  const std::string refused = TakeSideFileRefusal();
  if (!refused.empty()) Throw(DB_SEC_E_PERMISSIONDENIED, CString(refused) + ".", "SQLite");
  EngineError e = MapEngine(rc);
  const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
  if (e.code == DB_E_TABLEINUSE) Throw(e.code, BusyDescription(file && *file ? file : "?"), "SQLite");
  // Every failure names its base: a box that says a store failed tells
  // which of the three files would not take it.
  CString description = file && *file && !t_fileNamedByCaller
                            ? CString(kvx::Format(e.fileLead, kvx::EscapedValue(file).c_str()).c_str())
                            : CString(e.lead);
  // With a connection, SQLite's last message for it is appended; without one, only the generic
  // text of rc is.
  const char* detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (detail && *detail) description += CString(": ") + detail;
  Throw(e.code, description + ".", "SQLite");
}

ADODB::ConnectionState& RequireOpen(const std::shared_ptr<ADODB::ConnectionState>& state, const char* source) {
  if (!state || !state->IsOpen()) {
    Throw(ADODB::AdoResult(ADODB::adErrObjectClosed), "Операция не допускается, если объект закрыт.", source);
  }
  return *state;
}

Statement::Statement(ADODB::ConnectionState& state, const char* sql) : m_state(state), m_db(state.db) {
  StartBudget(state);
  const char* text = sql ? sql : "";
  // The cache serves only statements run without an evaluation guard; guarded text is always
  // prepared afresh and never kept.
  if (state.guard == nullptr) {
    auto kept = state.kept.find(text);
    if (kept != state.kept.end()) {
      // Extracting the node takes it out of the cache, so a second live Statement with the same
      // text prepares its own; the key moves into m_text for the destructor to put back.
      auto node = state.kept.extract(kept);
      m_stmt = node.mapped().stmt;
      m_kinds = std::move(node.mapped().kinds);
      m_prepared = node.mapped().prepared;
      m_text = std::move(node.key());
      m_keep = true;
      return;
    }
  }
  if (state.guard) {
    CheckEvaluationText(text);
    // The guard sees the text only while SQLite prepares it; it is cleared before any error is
    // examined.
    state.guard->text = text;
  }
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(m_db, text, -1, &m_stmt, &tail);
  if (state.guard) state.guard->text = nullptr;
  if (rc != SQLITE_OK) {
    try {
      // Causes are tried in order: a refusal by the authorizer, then text over the evaluation
      // limit, then SQLite's own code.
      ThrowIfRefused(state);
      ThrowIfTooLong(state, rc, std::strlen(text) > static_cast<size_t>(ADODB::kEvaluationSqlLimit));
      ThrowEngine(m_db, rc);
    } catch (const _com_error& e) {
      NoteIfStoring(state, e);
      throw;
    }
  }
  // SQLite prepares no statement for text that is empty or holds only blanks and comments; that
  // case is reported as a missing command.
  if (m_stmt == nullptr) Throw(DB_E_NOCOMMAND, "Не задан текст команды.", "SQLite");
  try {
    if (state.guard) CheckEvaluation(state, m_stmt, tail);
    // One statement per command: "SELECT 1; SELECT 2" is refused here instead of silently running
    // only its first part.
    if (!IsBlankTail(tail)) Throw(DB_E_ERRORSINCOMMAND, "Обнаружены символы после конца инструкции SQL.", "SQLite");
    if (state.guard == nullptr) {
      m_text = text;
      m_keep = true;
    }
  } catch (...) {
    // The destructor never runs for a constructor that throws, so the statement is finalized here.
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    throw;
  }
}

Statement::~Statement() {
  if (m_stmt == nullptr) return;
  // A statement is kept only if the connection still holds the same database it was prepared on
  // and the cache is below its limit; reset and cleared bindings let the next user start fresh.
  if (m_keep && m_state.db == m_db && m_state.kept.size() < ADODB::kMostKeptStatements) {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    try {
      m_state.kept.emplace(std::move(m_text), ADODB::KeptStatement{m_stmt, std::move(m_kinds), m_prepared});
      return;
    } catch (...) {
      // Not kept: finalized below.
    }
  }
  sqlite3_finalize(m_stmt);
}

namespace {

bool IsTextType(ADODB::DataTypeEnum type) {
  switch (type) {
    case ADODB::adBSTR:
    case ADODB::adChar:
    case ADODB::adWChar:
    case ADODB::adVarChar:
    case ADODB::adLongVarChar:
    case ADODB::adVarWChar:
    case ADODB::adLongVarWChar:
      return true;
    default:
      return false;
  }
}

// The value converted to the parameter's declared type; adEmpty keeps the
// value's own kind.
int BindOne(sqlite3_stmt* stmt, int index, const ADODB::Parameter& p) {
  const _variant_t& v = p.value;
  // Null and empty values bind as SQL NULL whatever type the parameter declares.
  if (v.IsNull() || v.vt() == VT_EMPTY) return sqlite3_bind_null(stmt, index);
  ADODB::DataTypeEnum type = p.type;
  // With no declared type, the value's kind decides: a VT_I4 value becomes adInteger and binds as
  // a 64-bit integer.
  if (type == ADODB::adEmpty) {
    switch (v.vt()) {
      case VT_R8: type = ADODB::adDouble; break;
      case VT_BSTR: type = ADODB::adVarWChar; break;
      case VT_BOOL: type = ADODB::adBoolean; break;
      default: type = ADODB::adInteger; break;
    }
  }
  if (IsTextType(type)) {
    CString text = v.ToString();
    // SQLITE_TRANSIENT makes SQLite copy the text, since the CString is gone once this function
    // returns.
    return sqlite3_bind_text(stmt, index, text.GetString(), text.GetLength(), SQLITE_TRANSIENT);
  }
  if (type == ADODB::adDouble || type == ADODB::adSingle) return sqlite3_bind_double(stmt, index, v.ToDouble());
  // True is stored as -1 and false as 0.
  if (type == ADODB::adBoolean) return sqlite3_bind_int(stmt, index, v.ToBool() ? -1 : 0);
  return sqlite3_bind_int64(stmt, index, v.ToInt64());
}

// "@Name", ":name" and "name" all name the same parameter.
bool SameName(const char* statementName, const CString& appended) {
  // The statement's name loses its first character, its prefix; the appended name loses one prefix
  // if it has one, so ":Name" and "@name" compare equal, case aside.
  const char* a = statementName + 1;
  const char* b = appended.GetString();
  if (*b == '@' || *b == ':' || *b == '$') ++b;
  return kvx::Utf8CompareNoCase(a, std::strlen(a), b, std::strlen(b)) == 0;
}

}  // namespace

void Statement::Bind(const std::vector<ADODB::Parameter>& parameters) {
  // One past the last index marks "no parameter found".
  const size_t none = parameters.size();
  std::vector<bool> used(parameters.size(), false);
  size_t positional = 0;  // the next appended parameter a "?" may take
  int count = sqlite3_bind_parameter_count(m_stmt);
  for (int index = 1; index <= count; ++index) {
    const char* name = sqlite3_bind_parameter_name(m_stmt, index);
    size_t found = none;
    if (name != nullptr) {
      // A named placeholder takes the first appended parameter with a matching name, even one
      // already taken by another placeholder.
      for (size_t i = 0; i < parameters.size() && found == none; ++i) {
        if (!parameters[i].name.IsEmpty() && SameName(name, parameters[i].name)) found = i;
      }
    } else {
      while (positional < parameters.size() && !parameters[positional].name.IsEmpty()) ++positional;
      if (positional < parameters.size()) found = positional++;
    }
    if (found == none) {
      Throw(DB_E_PARAMNOTOPTIONAL,
            CString("Не задано значение параметра ") + (name ? name : kvx::Format("%d", index).c_str()) + ".",
            "ADODB.Command");
    }
    used[found] = true;
    int rc = BindOne(m_stmt, index, parameters[found]);
    if (rc != SQLITE_OK) ThrowEngine(m_db, rc);
  }
  // Every appended parameter must be taken by some placeholder; an unused one fails the command.
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (!used[i]) {
      Throw(DB_E_ERRORSINCOMMAND, CString("Инструкция SQL не содержит параметра ") + parameters[i].name + ".",
            "ADODB.Command");
    }
  }
}

bool Statement::Step() {
  int rc = sqlite3_step(m_stmt);
  // A kept statement that SQLite prepared again (the schema changed since)
  // may have other columns: what was learnt of them is forgotten.
  const int prepared = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
  // m_prepared was saved when the statement was kept, so a change in the reprepare count reveals a
  // schema change since then.
  if (prepared != m_prepared) {
    m_prepared = prepared;
    m_kinds.clear();
  }
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // A write that failed is a store that failed, whatever its caller shows;
  // so is any statement of a connection opened to store.
  if (!IsReadOnly() || m_state.Storing()) {
    try {
      ThrowStepFailure(rc);
    } catch (const _com_error& e) {
      NoteWriteFailure(m_db, e);
      throw;
    }
  }
  ThrowStepFailure(rc);
}

void Statement::ThrowStepFailure(int rc) {
  // An interrupt is blamed on the time limit first, then on the step budget; otherwise the
  // authorizer, the length check and the engine's code are tried in turn.
  if ((rc & 0xFF) == SQLITE_INTERRUPT && m_state.timeExceeded) {
    Throw(DB_E_ABORTLIMITREACHED,
          kvx::Format("Выполнение выражения из базы данных остановлено: оно вычисляется дольше %d мс.",
                      m_state.evaluationTimeLimitMs),
          "SQLite");
  }
  if ((rc & 0xFF) == SQLITE_INTERRUPT && m_state.budgetExceeded) {
    Throw(DB_E_ABORTLIMITREACHED,
          kvx::Format("Выполнение инструкции SQL остановлено: превышен предел в %lld шагов.", m_state.budget),
          "SQLite");
  }
  ThrowIfRefused(m_state);  // a statement prepared again while it runs meets the authorizer again
  ThrowIfTooLong(m_state, rc, false);
  ThrowEngine(m_db, rc);
}

namespace {

enum class DeclaredKind { Other, Short, YesNo, Real };

// The declared type of a table column decides the width of an integer and
// tells yes/no fields apart; computed columns have none.
DeclaredKind KindOf(const char* declared) {
  if (declared == nullptr) return DeclaredKind::Other;
  std::string t = kvx::Utf8ToUpper(declared);
  auto has = [&t](const char* word) { return t.find(word) != std::string::npos; };
  // Matching is by substring in this order: "INT2" gives Short, "BOOLEAN" gives YesNo, "FLOAT"
  // gives Real through "FLOA", and "INTEGER" or "BIGINT" gives Other.
  if (has("SMALLINT") || has("SHORT") || has("INT2")) return DeclaredKind::Short;
  if (has("BIT") || has("YESNO") || has("BOOL") || has("LOGICAL")) return DeclaredKind::YesNo;
  if (has("REAL") || has("FLOA") || has("DOUB") || has("SINGLE") || has("CURRENCY")) return DeclaredKind::Real;
  return DeclaredKind::Other;
}

}  // namespace

_variant_t Statement::Column(int i) const {
  switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
      return _variant_t::Null();
    case SQLITE_FLOAT:
      return _variant_t(sqlite3_column_double(m_stmt, i));
    case SQLITE_INTEGER: {
      sqlite3_int64 value = sqlite3_column_int64(m_stmt, i);
      // The declared type is looked at once per column of the statement.
      if (m_kinds.empty()) m_kinds.assign(static_cast<size_t>(ColumnCount()), -1);
      signed char& kind = m_kinds[static_cast<size_t>(i)];
      if (kind < 0) kind = static_cast<signed char>(KindOf(sqlite3_column_decltype(m_stmt, i)));
      switch (static_cast<DeclaredKind>(kind)) {
        case DeclaredKind::YesNo:
          return _variant_t(value != 0);
        case DeclaredKind::Real:
          return _variant_t(static_cast<double>(value));
        case DeclaredKind::Short:
          // A short column holding a value outside the int16 range falls through to the 32-bit and
          // double cases.
          if (value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max()) {
            return _variant_t(static_cast<int16_t>(value));
          }
          break;
        case DeclaredKind::Other:
          break;
      }
      // For example, 3000000000 exceeds int32 and comes back as the double 3e9.
      if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max()) {
        return _variant_t(static_cast<int32_t>(value));
      }
      // Wider than any integer field the modules know: kept exactly as far as a double can.
      return _variant_t(static_cast<double>(value));
    }
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
      // TEXT and BLOB both land here; the length comes from the byte count, read after the text,
      // so embedded NUL bytes are kept.
      return _variant_t(std::string(text ? text : "", sqlite3_column_bytes(m_stmt, i)));
    }
  }
}

}  // namespace kvx::data
