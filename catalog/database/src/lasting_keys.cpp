#include "lasting_keys.h"

#include <string>

#include "references.h"

namespace FxDataServices {

bool ServiceRows::Read(const char* sql, const Values& values,
                       const std::function<void(const ADODB::Recordset&)>& row) {
  return ForEachRow(m_service, sql, values, row);
}

bool ServiceRows::Write(const char* sql, const Values& values) { return m_service.ExecuteCommand(sql, values); }

std::string ServiceRows::File() { return FileOf(m_service); }

bool ServiceRows::Refuse(const std::string& text) { return RefuseStore(m_service, text); }

bool ServiceRows::BringUpToDate() { return FxDataServices::BringUpToDate(m_service); }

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
  ServiceRows rows(service);
  if (!marks && !kvx::rows::CreateMarks(rows)) return false;
  // A base may hold an object's favourite twice (added twice before one
  // was kept per object): it stays a favourite, once.
  return favourites ||
         (service.ExecuteCommand("DELETE FROM a220 WHERE b0 = 1000000 AND rowid NOT IN"
                                 " (SELECT min(rowid) FROM a220 WHERE b0 = 1000000 GROUP BY a0)") &&
          service.ExecuteCommand("CREATE UNIQUE INDEX a220_favourite ON a220 (a0) WHERE b0 = 1000000"));
}

int NextLastingKey(FxDataService& service, LastingTable table, int largest, int above) {
  ServiceRows rows(service);
  return kvx::rows::NextLastingKey(rows, table, largest, above);
}

bool KeepKeyGiven(FxDataService& service, LastingTable table, int key) {
  ServiceRows rows(service);
  return kvx::rows::KeepKeyGiven(rows, table, key);
}

bool KeepKeysHeld(FxDataService& service, std::initializer_list<LastingTable> tables) {
  ServiceRows rows(service);
  return kvx::rows::KeepKeysHeld(rows, tables);
}

}  // namespace FxDataServices
