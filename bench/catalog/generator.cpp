/*
 * Builds a benchmark catalog by copying a seed database and running one embedded SQL script
 * against the copy. MakeCatalog walks the script one statement at a time and binds each named
 * parameter from its own arguments. Check turns any failing SQLite result into a
 * std::runtime_error after closing the connection. The script runs in one transaction: groups go
 * into a718, objects into a210, and each object's group into a220.
 */
#include "generator.h"

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace kvx::bench {

namespace {

// Object ids start above the starter catalog's; group ids too.
constexpr const char* kScript = R"(
BEGIN;
CREATE TEMP TABLE kind (k INTEGER PRIMARY KEY, name TEXT, spec TEXT);
INSERT INTO kind (k, name, spec) VALUES
  (0, 'Двутавр', 'ГОСТ 8239-89'), (1, 'Швеллер', 'ГОСТ 8240-97'), (2, 'Уголок равнополочный', 'ГОСТ 8509-93'),
  (3, 'Труба профильная', 'ГОСТ 30245-2003'), (4, 'Плита перекрытия ПК', 'серия 1.141-1'),
  (5, 'Перемычка брусковая', 'ГОСТ 948-2016'), (6, 'Колонна К', 'серия 1.020-1'), (7, 'Ригель Р', 'серия 1.020-1'),
  (8, 'Beam IPE', 'EN 10365'), (9, 'Column HEB', 'EN 10365'), (10, 'Блок ФБС', 'ГОСТ 13579-2018'),
  (11, 'Лестничный марш ЛМ', 'серия 1.151.1-7'), (12, 'Anchor bolt M', 'DIN 529'), (13, 'Ферма ФС', 'серия 1.460.3-14');
WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g WHERE i < :groups)
INSERT INTO a718 (ia, ip, a1)
  SELECT 1000 + i, CASE WHEN i <= :top THEN 0 ELSE 1000 + 1 + (i % :top) END,
         (SELECT name FROM kind WHERE k = i % 14) || ', группа ' || i FROM g;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :objects)
INSERT INTO a210 (a0, a1, a2, a3, a4)
  SELECT 1000 + i, k.name || ' ' || (i / 14) || '-' || (i % 37),
         k.spec || ', поз. ' || i, 'Изделие номер ' || i, ''
    FROM n JOIN kind k ON k.k = i % 14;
INSERT INTO a220 (a0, b0)
  SELECT a0, 1000 + :top + 1 + ((a0 - 1000) % (:groups - :top)) FROM a210 WHERE a0 > 1000;
COMMIT;
)";

// SQLITE_DONE and SQLITE_ROW count as success, so the result of sqlite3_step can pass through the
// same check as open, prepare and close.
void Check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
    std::string message = std::string(what) + ": " + sqlite3_errmsg(db);
    sqlite3_close(db);
    throw std::runtime_error(message);
  }
}

}  // namespace

void MakeCatalog(const std::string& seed, const std::string& path, int objects, int groups) {
  std::filesystem::copy_file(seed, path, std::filesystem::copy_options::overwrite_existing);
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(path.c_str(), &db), path.c_str());
  // A tenth of the groups sit at the top level, and at least one does. For groups = 2, top = 1 and
  // groups - top = 1, so every object lands in group 1000 + 1 + 1 + 0 = 1002.
  const int top = groups / 10 > 0 ? groups / 10 : 1;
  const char* tail = kScript;
  while (tail && *tail) {
    sqlite3_stmt* stmt = nullptr;
    // prepare_v2 moves tail past the statement it compiled. When only whitespace is left it
    // returns no statement, and that ends the loop.
    Check(db, sqlite3_prepare_v2(db, tail, -1, &stmt, &tail), "prepare");
    if (!stmt) break;
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
      std::string name = sqlite3_bind_parameter_name(stmt, i);
      // Any parameter other than :objects and :groups takes top.
      sqlite3_bind_int(stmt, i, name == ":objects" ? objects : name == ":groups" ? groups : top);
    }
    int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    Check(db, rc, "step");
  }
  Check(db, sqlite3_close(db), "close");
}

}  // namespace kvx::bench
