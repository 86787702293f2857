#include "lasting_keys.h"

#include <algorithm>
#include <string>

#include "catalog/records.h"
#include "references.h"

namespace FxDataServices {

namespace {

struct TableOf {
  const char* name;  // as the refusals name it
  const char* held;  // one number: the largest key the table holds, 0 for none
};

// For groups every key a row names as a group (its own, a parent's, a
// membership's), below the favourites group.
TableOf Table(LastingTable table) {
  switch (table) {
    case LastingTable::kObjects:
      return {"a210", "SELECT coalesce(max(a0), 0) FROM a210"};
    case LastingTable::kGroups:
      return {"a718", "SELECT coalesce(max(k), 0) FROM (SELECT max(ia) AS k FROM a718 WHERE ia < 1000000"
                      " UNION ALL SELECT max(ip) FROM a718 WHERE ip < 1000000"
                      " UNION ALL SELECT max(b0) FROM a220 WHERE b0 < 1000000)"};
    case LastingTable::kSizes:
      return {"a192", "SELECT coalesce(max(s0), 0) FROM a192"};
    case LastingTable::kViews:
      return {"a5720", "SELECT coalesce(max(o0), 0) FROM a5720"};
    case LastingTable::kScopePoints:
      return {"a1916", "SELECT coalesce(max(sp0), 0) FROM a1916"};
    case LastingTable::kNodes:
      return {"a0716", "SELECT coalesce(max(pp0), 0) FROM a0716"};
    case LastingTable::kItems:
      return {"a0920", "SELECT coalesce(max(it0), 0) FROM a0920"};
    case LastingTable::kParameters:
      return {"a196", "SELECT coalesce(max(p0), 0) FROM a196"};
    case LastingTable::kLayers:
      return {"k212", "SELECT coalesce(max(kt0), 0) FROM k212"};
  }
  return {"?", "SELECT 0"};
}

// The mark of the table into `mark` (0 without one). False when it cannot be
// read, and when it is no whole number (a hand-edited base): no key can be
// given above a mark that is not one, and a guess could give a key another
// run still shows. That is refused as a store is.
bool ReadMark(FxDataService& service, LastingTable table, long long& mark) {
  mark = 0;
  CString kind, text;
  if (!ForEachRow(service, "SELECT kl, typeof(kl), CAST(kl AS TEXT) FROM a000 WHERE kt = ?",
                  {static_cast<int>(table)}, [&](const ADODB::Recordset& rs) {
                    kind = TextField(rs, 1);
                    text = TextField(rs, 2);
                    if (kind == "integer") mark = rs.GetField(0).ToInt64();
                  })) {
    return false;
  }
  if (kind.IsEmpty() || kind == "integer") return true;
  return RefuseStore(service, kvx::Format("Наибольший номер, выданный таблице %s, записан в таблице a000 базы данных "
                                          "«%s» не числом («%s»): новая запись не добавлена.",
                                          Table(table).name, FileOf(service).c_str(), text.GetString()));
}

bool ReadHeld(FxDataService& service, LastingTable table, long long& held) {
  held = 0;
  return ForEachRow(service, Table(table).held, {},
                    [&](const ADODB::Recordset& rs) { held = rs.GetField(0).ToInt64(); });
}

}  // namespace

bool BringUpToDate(FxDataService& service) {
  bool marks = false, favourites = false;
  if (!ForEachRow(service, "SELECT name FROM sqlite_master WHERE name IN ('a000', 'a220_favourite')", {},
                  [&](const ADODB::Recordset& rs) {
                    const CString name = TextField(rs, 0);
                    marks = marks || name == "a000";
                    favourites = favourites || name == "a220_favourite";
                  })) {
    return false;
  }
  if (!marks && !(service.ExecuteCommand("CREATE TABLE a000 (kt INTEGER NOT NULL, kl INTEGER NOT NULL)") &&
                  service.ExecuteCommand("CREATE UNIQUE INDEX a000_key ON a000 (kt)"))) {
    return false;
  }
  // A base may hold an object's favourite twice (added twice before one
  // was kept per object): it stays a favourite, once.
  return favourites ||
         (service.ExecuteCommand("DELETE FROM a220 WHERE b0 = 1000000 AND rowid NOT IN"
                                 " (SELECT min(rowid) FROM a220 WHERE b0 = 1000000 GROUP BY a0)") &&
          service.ExecuteCommand("CREATE UNIQUE INDEX a220_favourite ON a220 (a0) WHERE b0 = 1000000"));
}

int NextLastingKey(FxDataService& service, LastingTable table, int largest, int above) {
  long long mark = 0, held = 0;
  if (!BringUpToDate(service) || !ReadMark(service, table, mark) || !ReadHeld(service, table, held)) return 0;
  const long long key = std::max({mark, held, static_cast<long long>(above), 0LL}) + 1;
  if (key > largest) {
    RefuseStore(service, kvx::Format("Новая запись не добавлена: её номер превысил бы %d, наибольший номер, который "
                                     "она может получить.",
                                     largest));
    return 0;
  }
  return KeepKeyGiven(service, table, static_cast<int>(key)) ? static_cast<int>(key) : 0;
}

// Never lower: a run of keys that took none records nothing new.
bool KeepKeyGiven(FxDataService& service, LastingTable table, int key) {
  return service.ExecuteCommand(
      "INSERT OR REPLACE INTO a000 (kt, kl) VALUES (?, max(?, coalesce((SELECT kl FROM a000 WHERE kt = ?), 0)))",
      {static_cast<int>(table), key, static_cast<int>(table)});
}

bool KeepKeysHeld(FxDataService& service, std::initializer_list<LastingTable> tables) {
  if (!BringUpToDate(service)) return false;
  for (LastingTable table : tables) {
    long long mark = 0, held = 0;
    bool number = true;
    if (!ForEachRow(service, "SELECT kl, typeof(kl) = 'integer' FROM a000 WHERE kt = ?", {static_cast<int>(table)},
                    [&](const ADODB::Recordset& rs) {
                      number = IntField(rs, 1) != 0;
                      if (number) mark = rs.GetField(0).ToInt64();
                    }) ||
        !ReadHeld(service, table, held)) {
      return false;
    }
    // A mark that is no number stays for the next store to refuse: a
    // deletion gives no key.
    if (number && held > mark && !KeepKeyGiven(service, table, static_cast<int>(held))) return false;
  }
  return true;
}

}  // namespace FxDataServices
