// The guards every statement runs under: the step budget (SQLite's progress
// handler), and the evaluation mode for statements built from texts that come
// from database rows, enforced by an authorizer and by checks of the prepared
// statement. A refusal is recorded with what was refused, so that the error
// names it rather than SQLite's "not authorized".
#include <strings.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "internal.h"

namespace kvx::data {

namespace {

const char kSource[] = "ADODB.Recordset";

// Pure functions of numbers and short texts. Nothing here reads or writes a
// file, loads code, makes a text much longer than its arguments or depends on
// anything but its arguments, and none works longer than in proportion to its
// texts: trim with a set of characters, instr, like and glob, whose work grows
// with the product of two texts, are left out.
const char* const kEvaluationFunctions[] = {
    "abs",     "acos",  "acosh", "asin",  "asinh",  "atan",      "atan2", "atanh", "avg",    "ceil",
    "ceiling", "coalesce", "cos", "cosh", "count",  "degrees",   "exp",   "floor", "ifnull", "iif",
    "len",     "length", "ln",   "log",   "log10",  "log2",      "lower", "max",   "min",    "mod",
    "nullif",  "pi",    "pow",   "power", "radians", "round",    "sign",  "sin",   "sinh",   "sqrt",
    "substr",  "substring", "sum", "tan", "tanh",   "total",     "trunc", "typeof", "upper",
};

// The limits of the evaluation mode, and the connection's own to go back to.
constexpr struct {
  int id;
  int value;
} kEvaluationLimits[] = {
    {SQLITE_LIMIT_LENGTH, ADODB::kEvaluationTextLimit},
    {SQLITE_LIMIT_SQL_LENGTH, ADODB::kEvaluationSqlLimit},
};

bool IsEvaluationFunction(const char* name) {
  for (const char* allowed : kEvaluationFunctions) {
    if (strcasecmp(name, allowed) == 0) return true;
  }
  return false;
}

CString Quoted(const char* name) { return CString("«") + (name ? name : "") + "»"; }

int Progress(void* context) {
  auto* state = static_cast<ADODB::GuardTarget*>(context)->state;
  if (state == nullptr) return 0;
  state->steps += kStepInterval;
  if (state->guard != nullptr && std::chrono::steady_clock::now() > state->deadline) {
    state->timeExceeded = true;
    return 1;
  }
  if (state->steps <= state->budget) return 0;
  state->budgetExceeded = true;
  return 1;
}

// Calls word(start, length, next) for each word of the first statement of
// the text, outside quotes, bracketed names and comments, before the first
// semicolon; `next` is the first character after the word that is no blank.
// A bracketed or quoted name counts as a word when `names` is set.
template <class F>
void ForEachWord(const char* text, bool names, F&& word) {
  const char* end = text + std::strlen(text);
  auto closeAt = [&](const char* p, char close) {
    for (++p; p < end; ++p) {
      if (*p == close) {
        if ((close == '\'' || close == '"') && p + 1 < end && p[1] == close) {
          ++p;  // a doubled quote stays inside
          continue;
        }
        return p + 1;
      }
    }
    return end;
  };
  auto isWordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || (static_cast<unsigned char>(c) & 0x80);
  };
  auto nextAfter = [&](const char* p) {
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p < end ? *p : '\0';
  };
  const char* p = text;
  while (p < end) {
    char c = *p;
    if (c == ';') {
      break;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char* start = p;
      p = closeAt(p, c == '[' ? ']' : c);
      if (names && c != '\'' && p - start >= 2) word(start + 1, static_cast<size_t>(p - start - 2), nextAfter(p));
    } else if (c == '-' && p + 1 < end && p[1] == '-') {
      while (p < end && *p != '\n') ++p;
    } else if (c == '/' && p + 1 < end && p[1] == '*') {
      const char* close = std::strstr(p + 2, "*/");
      p = close && close < end ? close + 2 : end;
    } else if (isWordChar(c)) {
      const char* start = p;
      while (p < end && isWordChar(*p)) ++p;
      word(start, static_cast<size_t>(p - start), nextAfter(p));
    } else {
      ++p;
    }
  }
}

// How often `word` stands as a keyword in the first statement of the text.
int KeywordCount(const char* text, const char* keyword) {
  size_t length = std::strlen(keyword);
  int count = 0;
  ForEachWord(text, false, [&](const char* start, size_t size, char) {
    if (size == length && strncasecmp(start, keyword, length) == 0) ++count;
  });
  return count;
}

// The table-valued functions and virtual tables the engine has are no table
// an expression may read. SQLite sets one up before its authorizer sees the
// read, so the first refusal is a write to its schema table: the refusal
// names the function from the text instead.
CString TableFunctionRefusal(const char* text) {
  std::string name;
  ForEachWord(text ? text : "", true, [&](const char* start, size_t size, char next) {
    std::string word(start, size);
    if (name.empty() && next == '(' && !IsEvaluationFunction(word.c_str()) &&
        sqlite3_keyword_check(start, static_cast<int>(size)) == 0) {
      name = word;
    }
  });
  return name.empty() ? CString("табличная функция или виртуальная таблица")
                      : CString("табличная функция ") + Quoted(name.c_str());
}

bool IsSchemaTable(const char* name) {
  for (const char* schema : {"sqlite_master", "sqlite_schema", "sqlite_temp_master", "sqlite_temp_schema"}) {
    if (name != nullptr && strcasecmp(name, schema) == 0) return true;
  }
  return false;
}

CString Refusal(const EvaluationGuard& guard, int action, const char* a, const char* b, const char* database) {
  switch (action) {
    case SQLITE_READ: {
      CString what = CString("чтение таблицы ") + Quoted(a);
      if (database && std::strcmp(database, "main") != 0) what += CString(" базы ") + Quoted(database);
      return what + "; разрешено читать только таблицу " + Quoted(guard.table.GetString());
    }
    case SQLITE_FUNCTION:
      return CString("функция ") + Quoted(b);
    case SQLITE_RECURSIVE:
      return "рекурсивный запрос";
    case SQLITE_ATTACH:
      return CString("подключение файла базы данных ") + Quoted(a);
    case SQLITE_DETACH:
      return CString("отключение базы данных ") + Quoted(a);
    case SQLITE_PRAGMA:
      return CString("инструкция PRAGMA ") + Quoted(a);
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      if (IsSchemaTable(a) && guard.sawSelect) return TableFunctionRefusal(guard.text);
      return CString("запись в таблицу ") + Quoted(a);
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return "управление транзакцией";
    default:
      return kvx::Format("изменение базы данных (действие %d", action) + (a ? CString(", ") + Quoted(a) : CString()) +
             ")";
  }
}

bool Allowed(EvaluationGuard& guard, int action, const char* a, const char* b, const char* database) {
  switch (action) {
    case SQLITE_SELECT:
      guard.sawSelect = true;
      return true;
    case SQLITE_READ: {
      // A read of no column (count(*)) comes without the database's name.
      bool mainDatabase = database == nullptr || std::strcmp(database, "main") == 0;
      const char* wanted = guard.table.GetString();
      return mainDatabase && a != nullptr &&
             kvx::Utf8CompareNoCase(a, std::strlen(a), wanted, std::strlen(wanted)) == 0;
    }
    case SQLITE_FUNCTION:
      return b != nullptr && IsEvaluationFunction(b);
    default:
      return false;
  }
}

int Authorize(void* context, int action, const char* a, const char* b, const char* database, const char*) {
  auto* state = static_cast<ADODB::GuardTarget*>(context)->state;
  EvaluationGuard* guard = state != nullptr ? state->guard : nullptr;
  if (guard == nullptr) return SQLITE_OK;
  if (Allowed(*guard, action, a, b, database)) return SQLITE_OK;
  if (guard->refusal.empty()) guard->refusal = Refusal(*guard, action, a, b, database).str();
  return SQLITE_DENY;
}

// upper() and lower() fold the ASCII letters, as the engine's own do, into a
// text exactly as long as their argument: the engine's own ask for a byte
// more, so that the evaluation mode's length limit refused to fold a text of
// that very length.
template <bool kUpper>
void FoldAscii(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (text == nullptr) return;  // NULL folds to NULL
  const int size = sqlite3_value_bytes(argv[0]);
  if (size > sqlite3_limit(sqlite3_context_db_handle(ctx), SQLITE_LIMIT_LENGTH, -1)) {
    sqlite3_result_error_toobig(ctx);
    return;
  }
  std::string folded(text, static_cast<size_t>(size));
  for (char& c : folded) {
    if (kUpper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!kUpper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  sqlite3_result_text64(ctx, folded.data(), folded.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

[[noreturn]] void Refuse(const CString& what) {
  Throw(DB_SEC_E_PERMISSIONDENIED, CString("Выражение из базы данных отклонено: ") + what + ".", kSource);
}

}  // namespace

void InstallGuards(ADODB::ConnectionState& state) {
  if (state.target) {
    state.target->state = &state;
    return;
  }
  state.target = std::make_unique<ADODB::GuardTarget>();
  state.target->state = &state;
  sqlite3_progress_handler(state.db, kStepInterval, Progress, state.target.get());
  int rc = sqlite3_set_authorizer(state.db, Authorize, state.target.get());
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(state.db, "upper", 1, flags, nullptr, FoldAscii<true>, nullptr, nullptr,
                                    nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(state.db, "lower", 1, flags, nullptr, FoldAscii<false>, nullptr, nullptr,
                                    nullptr);
  if (rc != SQLITE_OK) ThrowEngine(state.db, rc);
}

void StartBudget(ADODB::ConnectionState& state) {
  state.steps = 0;
  state.budgetExceeded = false;
  state.timeExceeded = false;
  state.budget = state.guard ? ADODB::kEvaluationStepBudget : ADODB::kStepBudget;
  if (state.guard) {
    state.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(state.evaluationTimeLimitMs);
  }
}

EvaluationScope::EvaluationScope(ADODB::ConnectionState& state, const CString& table)
    : m_state(state), m_active(!table.IsEmpty()) {
  if (!m_active) return;
  m_guard.table = table;
  m_state.guard = &m_guard;
  static_assert(sizeof m_savedLimits / sizeof m_savedLimits[0] == std::size(kEvaluationLimits));
  for (size_t i = 0; i < std::size(kEvaluationLimits); ++i) {
    m_savedLimits[i] = sqlite3_limit(m_state.db, kEvaluationLimits[i].id, kEvaluationLimits[i].value);
  }
}

EvaluationScope::~EvaluationScope() {
  if (!m_active) return;
  m_state.guard = nullptr;
  for (size_t i = 0; i < std::size(kEvaluationLimits); ++i) {
    sqlite3_limit(m_state.db, kEvaluationLimits[i].id, m_savedLimits[i]);
  }
}

void ThrowIfRefused(const ADODB::ConnectionState& state) {
  if (state.guard && !state.guard->refusal.empty()) Refuse(state.guard->refusal.c_str());
}

void ThrowIfTooLong(const ADODB::ConnectionState& state, int rc, bool statement) {
  if (state.guard == nullptr || (rc & 0xFF) != SQLITE_TOOBIG) return;
  if (statement) Refuse(kvx::Format("инструкция SQL длиннее %d байт", ADODB::kEvaluationSqlLimit));
  Refuse(kvx::Format("текст длиннее %d байт", ADODB::kEvaluationTextLimit));
}

void CheckEvaluationText(const char* sql) {
  // A PRAGMA table (pragma_table_info, pragma_function_list ...) may stand
  // without parentheses; its name says what it is.
  ForEachWord(sql, true, [](const char* start, size_t size, char) {
    if (size > 7 && strncasecmp(start, "pragma_", 7) == 0) {
      Refuse(CString("табличная функция PRAGMA ") + Quoted(std::string(start, size).c_str()));
    }
  });
  if (KeywordCount(sql, "RECURSIVE") > 0) Refuse("рекурсивный запрос (WITH RECURSIVE)");
  if (KeywordCount(sql, "WITH") > 0) Refuse("табличное выражение WITH");
  // One SELECT over the row is all an expression needs; a nested one could
  // also make SQLite's query flattener copy an expression beyond measure
  // before the statement takes its first step.
  if (KeywordCount(sql, "SELECT") > 1) Refuse("вложенный запрос SELECT");
}

void CheckEvaluation(const ADODB::ConnectionState& state, sqlite3_stmt* stmt, const char* tail) {
  if (!IsBlankTail(tail)) Refuse("в тексте больше одной инструкции SQL");
  if (sqlite3_stmt_isexplain(stmt) != 0) Refuse("инструкция EXPLAIN");
  if (sqlite3_stmt_readonly(stmt) == 0 || !state.guard->sawSelect) Refuse("инструкция, отличная от SELECT");
}

}  // namespace kvx::data

namespace ADODB {

void Recordset::OpenEvaluation(const char* sql, Connection& connection, const char* table) {
  ConnectionState& state = kvx::data::RequireOpen(connection.m_state, "ADODB.Recordset");
  if (table == nullptr || *table == '\0') kvx::data::Refuse("не названа таблица, которую оно читает");
  Load(&state, sql, nullptr, table);
}

}  // namespace ADODB
