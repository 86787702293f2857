#include "lasting_keys.h"

#include "operation.h"

namespace FxDataServices {

namespace {

// A base made before the marks were kept has no table for them; it gets one
// in the transaction of its first store, as the catalog schema makes it.
bool HasMarks(FxDataService& service) {
  bool found = false;
  if (!ForEachRow(service, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'a000'", {},
                  [&](const ADODB::Recordset&) { found = true; })) {
    return false;
  }
  return found || (service.ExecuteCommand("CREATE TABLE a000 (kt INTEGER NOT NULL, kl INTEGER NOT NULL)") &&
                   service.ExecuteCommand("CREATE UNIQUE INDEX a000_key ON a000 (kt)"));
}

// The largest key a table holds: for groups every key a row names as a
// group (its own, a parent's, a membership's), below the favourites group.
const char* HeldKeys(LastingTable table) {
  return table == LastingTable::kObjects
             ? "SELECT coalesce(max(a0), 0) FROM a210"
             : "SELECT coalesce(max(k), 0) FROM (SELECT max(ia) AS k FROM a718 WHERE ia < 1000000"
               " UNION ALL SELECT max(ip) FROM a718 WHERE ip < 1000000"
               " UNION ALL SELECT max(b0) FROM a220 WHERE b0 < 1000000)";
}

}  // namespace

int LargestKeyGiven(FxDataService& service, LastingTable table) {
  if (!HasMarks(service)) return -1;
  int largest = 0;
  if (!ForEachRow(service, "SELECT kl FROM a000 WHERE kt = ?", {static_cast<int>(table)},
                  [&](const ADODB::Recordset& rs) { largest = IntField(rs, 0); })) {
    return -1;
  }
  return largest;
}

bool KeepKeyGiven(FxDataService& service, LastingTable table, int key) {
  const int given = LargestKeyGiven(service, table);
  if (given < 0) return false;
  if (key <= given) return true;
  return service.ExecuteCommand("INSERT OR REPLACE INTO a000 (kt, kl) VALUES (?, ?)", {static_cast<int>(table), key});
}

bool KeepKeysHeld(FxDataService& service, LastingTable table) {
  int held = 0;
  if (!ForEachRow(service, HeldKeys(table), {}, [&](const ADODB::Recordset& rs) { held = IntField(rs, 0); }))
    return false;
  return KeepKeyGiven(service, table, held);
}

}  // namespace FxDataServices
