// The bases the setup registers against the product's copies of them:
// whether a file is a base of the product's kind, and bringing a base of an
// older schema up to the copy's schema. A base is the user's work:
// what it holds beyond the copy stays, no row of it is ever dropped, and
// what it lacks is added in one transaction, so a run killed midway leaves
// the base as it was and the next run adds it all.
#include <sqlite3.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/rootsway.h"
#include "data/sidefiles.h"
#include "harlen.h"
#include "win/path.h"
#include "win/windows.h"

namespace harlen {

namespace {

// How long the setup waits for a program that holds a base (a host of this
// or another user storing into it) before it gives up.
constexpr int kUpdateWaitMilliseconds = 5000;

// Every statement the setup runs on a base ends within this much of the
// processor's time. An honest base far larger than any in use is brought
// up to date well within it on a slow machine (one of 1,500,000 favourites
// each stored twice takes some 5 s of it here, all its statements
// together; bench/setup), while a trigger, a view or an index of a base's own that
// runs long (another user's, in a shared base) stops the run with words
// instead of holding it, however few of SQLite's steps it takes. The
// processor's time, not the clock's: a machine other programs keep busy
// makes an honest statement longer by the clock, not on the processor.
// KALVEX_SETUP_STATEMENT_SECONDS (a number of seconds, "0.5") may lower it
// (the tests do), never raise it.
constexpr double kStatementSeconds = 30;
// SQLite's steps between two looks at the clock: a step may take long (a
// function over a long text, a count of a large table).
constexpr int kStepsBetweenLooks = 100;
// How often, by the clock, the processor's time is asked (a system call);
// it never runs ahead of the clock.
constexpr long long kCpuLookNanoseconds = 50000000;

long long Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

double StatementSeconds() {
  const char* lowered = std::getenv("KALVEX_SETUP_STATEMENT_SECONDS");
  double seconds = 0;
  if (lowered != nullptr) {
    const char* end = lowered + std::strlen(lowered);
    if (std::from_chars(lowered, end, seconds).ptr != end) seconds = 0;
  }
  return seconds > 0 && seconds < kStatementSeconds ? seconds : kStatementSeconds;
}

// The bound in the log's words: "30", "0.5".
std::string SecondsText() {
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, StatementSeconds());
  return std::string(text, written.ptr);
}

// The statement the bound runs on now: its text, when it began (the
// clock's and this thread's processor time), and the triggers it ran.
struct Running {
  std::string sql;
  long long cpuStart = 0;
  long long lastLook = 0;  // by the coarse clock
  long long bound = 0;
  std::vector<std::string> triggers;
  bool spent = false;
};
thread_local Running t_running;

int LookAtTheTime(void*) {
  Running& running = t_running;
  const long long now = Nanoseconds(CLOCK_MONOTONIC_COARSE);
  if (now - running.lastLook < kCpuLookNanoseconds) return 0;
  running.lastLook = now;
  if (Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - running.cpuStart <= running.bound) return 0;
  running.spent = true;
  return 1;
}

// Notes each trigger a statement runs ("-- TRIGGER <name>"), once.
int NoteTrigger(unsigned kind, void*, void*, void* text) {
  const char* sql = static_cast<const char*>(text);
  if (kind != SQLITE_TRACE_STMT || sql == nullptr || std::strncmp(sql, "-- TRIGGER ", 11) != 0) return 0;
  std::vector<std::string>& triggers = t_running.triggers;
  const std::string name = sql + 11;
  if (std::find(triggers.begin(), triggers.end(), name) == triggers.end()) triggers.push_back(name);
  return 0;
}

// A new statement begins: its own time, and nothing it ran yet.
void StartStatement(const std::string& sql) {
  Running& running = t_running;
  running.sql = sql;
  running.triggers.clear();
  running.cpuStart = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
  running.lastLook = Nanoseconds(CLOCK_MONOTONIC_COARSE);
  running.bound = static_cast<long long>(StatementSeconds() * 1e9);
  running.spent = false;
}

// The triggers the statement ran, each with its table as the base's schema
// names it (read with no bound: the statement's time is spent).
std::string TriggerWords(sqlite3* db) {
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  std::string words;
  for (const std::string& name : t_running.triggers) {
    std::string table;
    sqlite3_stmt* of = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT tbl_name FROM sqlite_master WHERE type = 'trigger' AND name = ?", -1, &of,
                           nullptr) == SQLITE_OK &&
        sqlite3_bind_text(of, 1, name.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK && sqlite3_step(of) == SQLITE_ROW)
      table = reinterpret_cast<const char*>(sqlite3_column_text(of, 0));
    sqlite3_finalize(of);
    words += std::string(words.empty() ? "" : ", ") + name + (table.empty() ? "" : " таблицы " + table);
  }
  sqlite3_progress_handler(db, kStepsBetweenLooks, LookAtTheTime, nullptr);
  return words;
}

// Why SQLite stopped: the bound, naming the statement and the triggers it
// ran, or SQLite's own words.
std::string Reason(sqlite3* db) {
  if (!t_running.spent) return sqlite3_errmsg(db);
  std::string sql = t_running.sql;
  if (sql.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(sql[cut]) & 0xC0) == 0x80) --cut;  // within a character
    sql = sql.substr(0, cut) + "…";
  }
  const std::string triggers = TriggerWords(db);
  return "оператор «" + sql + "» шёл дольше " + SecondsText() + " с процессорного времени" +
         (triggers.empty() ? std::string() : " (в нём выполнялись триггеры базы: " + triggers + ")") +
         "; база оставлена как была";
}

// One entry of a base's schema. A virtual table is "virtual"; the tables a
// virtual table keeps for itself and SQLite's own are none.
struct Entry {
  std::string type;  // "table", "virtual", "index", "view", "trigger"
  std::string name;
  std::string sql;
  std::string table;  // the table an index or a trigger is of
};

struct CloseBase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Base = std::unique_ptr<sqlite3, CloseBase>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

Statement Prepare(sqlite3* db, const std::string& sql) {
  StartStatement(sql);
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return nullptr;
  }
  return Statement(statement);
}

int Exec(sqlite3* db, const std::string& sql) {
  StartStatement(sql);
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

std::string Text(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// A name as SQL spells it whatever it holds.
std::string Quoted(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The file opened; ERROR_SUCCESS, or why it is no database SQLite can read
// (missing, a link to nothing, a folder, a FIFO, a text, a truncated copy),
// or one the data layer's guard refuses (ERROR_ACCESS_DENIED, its words in
// *refused).
DWORD OpenBase(const std::string& path, int flags, Base& base, std::string* refused = nullptr) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return ERROR_FILE_NOT_FOUND;
  // Only a regular file is opened: reading a FIFO would wait for a writer;
  // and SQLite opens the base and what lies beside it only through the data
  // layer's guard.
  if (!S_ISREG(info.st_mode)) return ERROR_INVALID_DATA;
  kvx::data::GuardSideFiles();
  kvx::data::TakeSideFileRefusal();  // none of an earlier call is this open's
  sqlite3* db = nullptr;
  int rc;
  {
    const kvx::data::OneWalkPerOpen once;
    rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  }
  base.reset(db);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kUpdateWaitMilliseconds);
    sqlite3_progress_handler(db, kStepsBetweenLooks, LookAtTheTime, nullptr);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, NoteTrigger, nullptr);
    return ERROR_SUCCESS;
  }
  const std::string words = kvx::data::TakeSideFileRefusal();
  if (refused != nullptr) *refused = words;
  return words.empty() ? ERROR_INVALID_DATA : ERROR_ACCESS_DENIED;
}

// The schema in the order it was made, which is an order it can be made in
// again. SQLITE_OK, or what SQLite answered: a file that is no database it
// reads, a base another program holds past the wait.
int ReadSchema(sqlite3* db, std::vector<Entry>& entries) {
  entries.clear();
  std::map<std::string, std::string> kinds;  // table names by their kind: "shadow", "virtual"
  Statement list = Prepare(db, "SELECT name, type FROM pragma_table_list WHERE schema = 'main'");
  int step = SQLITE_DONE;
  while (list && (step = sqlite3_step(list.get())) == SQLITE_ROW) kinds[Text(list.get(), 0)] = Text(list.get(), 1);
  if (!list || step != SQLITE_DONE) return list ? step : sqlite3_errcode(db);
  Statement schema =
      Prepare(db, "SELECT type, name, sql, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                  "ORDER BY rowid");
  while (schema && (step = sqlite3_step(schema.get())) == SQLITE_ROW) {
    Entry entry{Text(schema.get(), 0), Text(schema.get(), 1), Text(schema.get(), 2), Text(schema.get(), 3)};
    if (entry.type == "table") {
      const std::string kind = kinds[entry.name];
      if (kind == "shadow") continue;
      if (kind == "virtual") entry.type = "virtual";
    }
    entries.push_back(entry);
  }
  return !schema ? sqlite3_errcode(db) : step == SQLITE_DONE ? SQLITE_OK : step;
}

const char* KindWord(const std::string& type) {
  if (type == "table") return "таблица";
  if (type == "virtual") return "виртуальная таблица";
  if (type == "index") return "индекс";
  if (type == "view") return "представление";
  return "триггер";
}

const Entry* Find(const std::vector<Entry>& entries, const std::string& name) {
  // Names compare as SQLite compares them: without regard to ASCII case.
  const std::string wanted = Lower(name);
  for (const Entry& entry : entries)
    if (Lower(entry.name) == wanted) return &entry;
  return nullptr;
}

bool ReadColumnNames(sqlite3* db, const std::string& table, std::vector<std::string>& names) {
  names.clear();
  Statement columns = Prepare(db, "SELECT name FROM pragma_table_info(?)");
  if (!columns || sqlite3_bind_text(columns.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT) != SQLITE_OK) return false;
  int step = SQLITE_DONE;
  while ((step = sqlite3_step(columns.get())) == SQLITE_ROW) names.push_back(Text(columns.get(), 0));
  return step == SQLITE_DONE;
}

// The definitions of the columns of a CREATE TABLE text as it stands in the
// schema, its comments left out: "c4 INTEGER NOT NULL DEFAULT 0". The
// table's own constraints are none.
std::vector<std::string> ColumnDefinitions(const std::string& sql) {
  std::vector<std::string> definitions;
  std::string current;
  int depth = 0;
  for (size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      if (depth == 1) current += ' ';
      continue;
    }
    if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? sql.size() : end + 1;
      if (depth == 1) current += ' ';
      continue;
    }
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      // A text or a quoted name runs to its closing quote; a doubled quote
      // stands for one inside it.
      const char close = c == '[' ? ']' : c;
      size_t end = i + 1;
      while (end < sql.size()) {
        if (sql[end] != close) {
          ++end;
        } else if (c != '[' && end + 1 < sql.size() && sql[end + 1] == close) {
          end += 2;
        } else {
          break;
        }
      }
      if (depth >= 1) current += sql.substr(i, end + 1 - i);
      i = end;
      continue;
    }
    if (c == '(' && ++depth == 1) continue;
    if (c == ')' && --depth == 0) break;
    if (depth == 1 && c == ',') {
      definitions.push_back(current);
      current.clear();
      continue;
    }
    if (depth >= 1) current += c;
  }
  definitions.push_back(current);
  std::vector<std::string> columns;
  for (std::string& definition : definitions) {
    const size_t first = definition.find_first_not_of(" \t\r\n");
    const size_t last = definition.find_last_not_of(" \t\r\n");
    if (first == std::string::npos) continue;
    definition = definition.substr(first, last + 1 - first);
    const std::string word = Lower(definition.substr(0, definition.find_first_of(" \t\r\n(")));
    if (word == "constraint" || word == "primary" || word == "unique" || word == "check" || word == "foreign") continue;
    columns.push_back(definition);
  }
  return columns;
}

// Whether a virtual table's rows are an index over a table of the base
// (an FTS table with its content elsewhere): such an index is built from
// that table's rows. Any other virtual table holds rows of its own, which
// a base that lacks it never had.
bool IndexesContent(const std::string& sql) {
  const std::string text = Lower(sql);
  const size_t content = text.find("content");
  if (text.find("using fts") == std::string::npos || content == std::string::npos) return false;
  size_t value = text.find('=', content);
  if (value == std::string::npos) return false;
  value = text.find_first_not_of(" \t\r\n", value + 1);
  return value != std::string::npos && text.compare(value, 2, "''") != 0 && text.compare(value, 2, "\"\"") != 0;
}

// How a row of a table goes into an index that keeps no content of its
// own (an FTS table with content=''): the one statement of the copy's
// AFTER INSERT trigger that fills it, its "new.<column>" made parameters.
// Run for every row the base holds, it builds the index as the trigger
// would have, had every row been added with the index there.
struct Filler {
  std::string table;
  std::string sql;
  std::vector<std::string> columns;  // the columns the parameters stand for, in their order
};

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool FillerOf(const std::vector<Entry>& wanted, const std::string& index, Filler& filler) {
  const std::string into = "insert into " + Lower(index);
  for (const Entry& trigger : wanted) {
    const std::string text = Lower(trigger.sql);
    if (trigger.type != "trigger" || text.find(" after insert on ") == std::string::npos) continue;
    const size_t begin = text.find(" begin");
    const size_t end = text.rfind("end");
    if (begin == std::string::npos || end == std::string::npos || end <= begin) continue;
    std::string body = trigger.sql.substr(begin + 6, end - begin - 6);
    const size_t first = body.find_first_not_of(" \t\r\n"), last = body.find_last_not_of(" \t\r\n;");
    if (first == std::string::npos) continue;
    body = body.substr(first, last + 1 - first);
    const std::string lowered = Lower(body);
    if (lowered.compare(0, into.size(), into) != 0 || IsNameCharacter(lowered[into.size()]) ||
        body.find(';') != std::string::npos)
      continue;
    filler = Filler{trigger.table, "", std::vector<std::string>()};
    for (size_t i = 0; i < body.size();) {
      const bool atNew = lowered.compare(i, 4, "new.") == 0 && (i == 0 || !IsNameCharacter(lowered[i - 1]));
      if (!atNew) {
        filler.sql += body[i++];
        continue;
      }
      size_t stop = i + 4;
      while (stop < body.size() && IsNameCharacter(body[stop])) ++stop;
      filler.columns.push_back(body.substr(i + 4, stop - i - 4));
      filler.sql += "?" + std::to_string(filler.columns.size());
      i = stop;
    }
    return true;
  }
  return false;
}

// Every row of the base's table through the filler: SQLITE_OK, or what SQLite answered.
int Fill(sqlite3* db, const Filler& filler, int& rows) {
  rows = 0;
  std::string columns;
  for (const std::string& column : filler.columns) columns += (columns.empty() ? "" : ", ") + Quoted(column);
  Statement read = Prepare(db, "SELECT " + (columns.empty() ? std::string("1") : columns) + " FROM main." +
                                   Quoted(filler.table));
  Statement write = read ? Prepare(db, filler.sql) : nullptr;
  if (!read || !write) return sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
  // The rows go in one by one, but as one statement: the bound holds for
  // them all (what the filler reads may be the base's own view).
  StartStatement(filler.sql);
  int step = SQLITE_DONE;
  while ((step = sqlite3_step(read.get())) == SQLITE_ROW) {
    for (size_t i = 0; i < filler.columns.size(); ++i)
      sqlite3_bind_value(write.get(), static_cast<int>(i) + 1, sqlite3_column_value(read.get(), static_cast<int>(i)));
    const int wrote = sqlite3_step(write.get());
    if (wrote != SQLITE_DONE) return wrote;
    sqlite3_reset(write.get());
    ++rows;
  }
  return step == SQLITE_DONE ? SQLITE_OK : step;
}

// One change the update makes: its statement, and the line that logs it.
struct Change {
  std::string sql;
  std::string logged;
  std::string copiedTable;  // a new table that takes the copy's rows
  std::string rebuilt;      // a new index over the base's rows, built from them
  std::string uniqueOf;     // the table a new unique index is of
  Filler filled;            // a new index without content, built from the base's rows by the filler
};

// The changes that bring the base up to the copy, or why it cannot be.
bool PlanChanges(sqlite3* product, sqlite3* base, std::vector<Change>& changes, std::string& why) {
  changes.clear();
  std::vector<Entry> wanted, held;
  if (ReadSchema(product, wanted) != SQLITE_OK) {
    why = "копию продукта не удалось прочитать";
    return false;
  }
  if (ReadSchema(base, held) != SQLITE_OK) {
    why = "схему базы не удалось прочитать";
    return false;
  }
  // Columns first: an index of the copy may be over a column the base lacks.
  for (const Entry& table : wanted) {
    const Entry* own = Find(held, table.name);
    if (table.type != "table" || own == nullptr || own->type != "table") continue;
    std::vector<std::string> names, present;
    const std::vector<std::string> definitions = ColumnDefinitions(table.sql);
    if (!ReadColumnNames(product, table.name, names) || !ReadColumnNames(base, own->name, present)) {
      why = "столбцы таблицы " + table.name + " не удалось прочитать";
      return false;
    }
    if (definitions.size() != names.size()) {
      why = "столбцы таблицы " + table.name + " копии продукта не удалось прочитать";
      return false;
    }
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string name = Lower(names[i]);
      if (std::any_of(present.begin(), present.end(), [&](const std::string& p) { return Lower(p) == name; }))
        continue;
      changes.push_back({"ALTER TABLE " + Quoted(own->name) + " ADD COLUMN " + definitions[i],
                         "добавлен столбец " + table.name + "." + names[i], "", "", "", Filler{}});
    }
  }
  for (const Entry& entry : wanted) {
    const Entry* own = Find(held, entry.name);
    if (own != nullptr) {
      if (own->type == entry.type) continue;
      why = entry.name + " в базе — " + KindWord(own->type) + ", а в копии продукта — " + KindWord(entry.type);
      return false;
    }
    Change change{entry.sql, "", "", "", "", Filler{}};
    if (entry.type == "table") {
      change.logged = "добавлена таблица " + entry.name;
      change.copiedTable = entry.name;
    } else if (entry.type == "virtual") {
      // An index of its own rows (content='') is built by the trigger that
      // keeps it; any other virtual table holds rows the base never had.
      if (!IndexesContent(entry.sql) && !FillerOf(wanted, entry.name, change.filled)) {
        why = "таблицу " + entry.name + " нельзя построить по строкам базы";
        return false;
      }
      change.logged = "добавлен индекс " + entry.name + ", построенный по строкам базы";
      if (change.filled.sql.empty()) change.rebuilt = entry.name;
    } else if (entry.type == "index") {
      change.logged = "добавлен индекс " + entry.name;
      if (Lower(entry.sql).rfind("create unique", 0) == 0) change.uniqueOf = entry.table;
    } else if (entry.type == "view") {
      change.logged = "добавлено представление " + entry.name;
    } else if (entry.type == "trigger") {
      change.logged = "добавлен триггер " + entry.name;
    } else {
      continue;
    }
    changes.push_back(change);
  }
  return true;
}

// The copy's rows of a table into the new table of the same name.
bool CopyRows(sqlite3* product, sqlite3* base, const std::string& table, int& rows) {
  rows = 0;
  Statement read = Prepare(product, "SELECT * FROM " + Quoted(table));
  if (!read) return false;
  const int columns = sqlite3_column_count(read.get());
  std::string places;
  for (int i = 0; i < columns; ++i) places += i == 0 ? "?" : ", ?";
  Statement write = Prepare(base, "INSERT INTO main." + Quoted(table) + " VALUES (" + places + ")");
  if (!write) return false;
  // One statement for the bound, as the filler's rows are.
  StartStatement(sqlite3_sql(write.get()));
  int step = SQLITE_DONE;
  while ((step = sqlite3_step(read.get())) == SQLITE_ROW) {
    for (int i = 0; i < columns; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
    if (sqlite3_step(write.get()) != SQLITE_DONE) return false;
    sqlite3_reset(write.get());
    ++rows;
  }
  return step == SQLITE_DONE;
}

// A unique index the base's rows break only where a row stands twice, alike
// in every column (a favourite added twice before an object was one once):
// the repeats go, which loses nothing the base told. Rows that differ stay,
// and the index is refused. SQLITE_OK once it is made, with the repeats
// taken counted in `dropped`.
int MakeUniqueIndex(sqlite3* db, const Change& change, int& dropped) {
  dropped = 0;
  int rc = Exec(db, change.sql);
  if ((rc & 0xFF) != SQLITE_CONSTRAINT || change.uniqueOf.empty()) return rc;
  std::vector<std::string> columns;
  if (!ReadColumnNames(db, change.uniqueOf, columns) || columns.empty()) return rc;
  std::string all;
  for (const std::string& column : columns) all += (all.empty() ? "" : ", ") + Quoted(column);
  const std::string table = Quoted(change.uniqueOf);
  const std::string repeats = "DELETE FROM " + table + " WHERE rowid NOT IN (SELECT min(rowid) FROM " + table +
                              " GROUP BY " + all + ")";
  const int deleted = Exec(db, repeats);
  if (deleted != SQLITE_OK) return deleted == SQLITE_INTERRUPT ? deleted : rc;
  dropped = sqlite3_changes(db);
  return Exec(db, change.sql);
}

// The code the step fails with for what SQLite answered.
DWORD CodeOf(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK:
      return ERROR_SUCCESS;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ERROR_LOCK_VIOLATION;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
      return ERROR_DISK_FULL;
    default:
      return ERROR_INVALID_DATA;
  }
}

}  // namespace

// A database is of the product's kind when SQLite reads it and it holds most
// of the tables of the product's copy: a base of an older schema lacks
// only what the copy adds, a database of another kind holds none of them.
DWORD CheckDatabase(const CString& source, const CString& target, std::string* why) {
  Base product, base;
  std::vector<Entry> wanted, held;
  DWORD code = OpenBase(kvx::ToNativePath(source.str()), SQLITE_OPEN_READONLY, product);
  if (code == ERROR_SUCCESS && ReadSchema(product.get(), wanted) != SQLITE_OK) code = ERROR_INVALID_DATA;
  // Opened to write where its user may: a store cut off (a run killed, a
  // machine that lost power) leaves its journal beside the base, which only
  // a connection that may write plays back before the base can be read.
  std::string refused;
  if (code == ERROR_SUCCESS) code = OpenBase(kvx::ToNativePath(target.str()), SQLITE_OPEN_READWRITE, base, &refused);
  // A base another program holds is no other kind of file.
  if (code == ERROR_SUCCESS) {
    code = CodeOf(ReadSchema(base.get(), held));
    // A side file the guard refused (a link, another user's journal) is named.
    refused = kvx::data::TakeSideFileRefusal();
  }
  if (why != nullptr) *why = refused;
  size_t tables = 0, shared = 0;
  for (const Entry& entry : wanted) {
    if (entry.type != "table" && entry.type != "virtual") continue;
    ++tables;
    const Entry* own = Find(held, entry.name);
    if (own != nullptr && own->type == entry.type) ++shared;
  }
  if (code == ERROR_SUCCESS && (tables == 0 || 2 * shared <= tables)) code = ERROR_INVALID_DATA;
  return code;
}

DWORD UpdateDatabase(const CString& source, const std::string& target, const struct stat& checked,
                     const CString& shown, FxLogger& log) {
  Base product, base;
  DWORD code = OpenBase(kvx::ToNativePath(source.str()), SQLITE_OPEN_READONLY, product);
  std::string why;
  if (code == ERROR_SUCCESS) code = OpenBase(target, SQLITE_OPEN_READWRITE, base, &why);
  std::vector<Change> changes;
  if (code == ERROR_SUCCESS && !PlanChanges(product.get(), base.get(), changes, why)) {
    const std::string refused = kvx::data::TakeSideFileRefusal();
    if (!refused.empty()) why = refused;
    code = refused.empty() ? ERROR_INVALID_DATA : ERROR_ACCESS_DENIED;
  }
  if (code == ERROR_SUCCESS && changes.empty()) return ERROR_SUCCESS;
  if (code == ERROR_SUCCESS) {
    // The file SQLite opened must be the one checked: a link put in its
    // place meanwhile is not written through.
    const char* opened = sqlite3_db_filename(base.get(), "main");
    struct stat info;
    if (opened == nullptr || lstat(opened, &info) != 0 || !S_ISREG(info.st_mode) || info.st_dev != checked.st_dev ||
        info.st_ino != checked.st_ino)
      code = ERROR_ACCESS_DENIED;
  }
  std::vector<std::string> done;
  if (code == ERROR_SUCCESS) {
    sqlite3* db = base.get();
    // Planned again inside the transaction: another run (a host's first
    // store, a setup of another user) may have added some of it meanwhile.
    int rc = Exec(db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK && !PlanChanges(product.get(), db, changes, why)) rc = SQLITE_ERROR;
    for (const Change& change : changes) {
      if (rc != SQLITE_OK) break;
      int dropped = 0;
      rc = MakeUniqueIndex(db, change, dropped);
      std::string line = change.logged;
      if (dropped > 0) line += " (убраны повторы строк таблицы " + change.uniqueOf + ": " + std::to_string(dropped) + ")";
      if (rc == SQLITE_OK && !change.copiedTable.empty()) {
        int rows = 0;
        if (!CopyRows(product.get(), db, change.copiedTable, rows)) rc = sqlite3_errcode(db);
        line += " (строк копии продукта: " + std::to_string(rows) + ")";
      }
      if (rc == SQLITE_OK && !change.rebuilt.empty()) {
        const std::string rebuild =
            "INSERT INTO " + Quoted(change.rebuilt) + " (" + Quoted(change.rebuilt) + ") VALUES ('rebuild')";
        rc = Exec(db, rebuild);
      }
      if (rc == SQLITE_OK)
        done.push_back(line);
      else
        why = change.logged + " не удалось: " + Reason(db);
    }
    // Indexes without content are filled once everything they read is there
    // (a view over the base's rows, a table of the copy's).
    for (const Change& change : changes) {
      if (rc != SQLITE_OK || change.filled.sql.empty()) continue;
      int rows = 0;
      rc = Fill(db, change.filled, rows);
      if (rc != SQLITE_OK) why = change.logged + " не удалось: " + Reason(db);
      for (std::string& line : done)
        if (line == change.logged) line += " (строк базы: " + std::to_string(rows) + ")";
    }
    if (rc == SQLITE_OK) {
      rc = Exec(db, "COMMIT");
      if (rc != SQLITE_OK) why = std::string("изменения не удалось сохранить: ") + sqlite3_errmsg(db);
    }
    if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
      why = "базу держит другая программа (программа проектирования этого или другого пользователя); повторите "
            "установку, когда та закончит работу с базой";
    else if (rc != SQLITE_OK && why.empty())
      why = Reason(db);
    const std::string refused = kvx::data::TakeSideFileRefusal();
    if (rc != SQLITE_OK && !refused.empty()) why = refused;
    if (rc != SQLITE_OK) {
      if (sqlite3_get_autocommit(db) == 0) Exec(db, "ROLLBACK");
      code = CodeOf(rc);
    }
  }
  CString line;
  // The guard names the files as SQLite reached them: through the folder's descriptor.
  const std::string path = kvx::ToNativePath(shown.str());
  for (size_t at = why.find(target); !target.empty() && at != std::string::npos; at = why.find(target, at + path.size()))
    why.replace(at, target.size(), path);
  if (code != ERROR_SUCCESS) {
    if (!why.empty()) {
      line.Format("Файл %s : не приведён к версии продукта, ничего не изменено: %s", shown.GetString(), why.c_str());
      log.Write(line);
    }
    LogFileError(log, shown, code);
    return code;
  }
  for (const std::string& each : done) {
    line.Format("Файл %s : обновление - %s", shown.GetString(), each.c_str());
    log.Write(line);
  }
  return ERROR_SUCCESS;
}

}  // namespace harlen
