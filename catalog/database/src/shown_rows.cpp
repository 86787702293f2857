/*
 * Re-reads, inside the writer's transaction, the rows a user was shown, and refuses the write when
 * one was deleted, renamed or otherwise changed since. Each StillAsShown overload reads its row
 * with one statement and compares what it finds with the Shown value. On a mismatch it builds a
 * row label and a change word for NamedAsShown or RefuseChanged, which wrap ServiceRows around the
 * service and answer false after telling the user. A false from a failed read means the statement
 * did not run. ViewStamp is exported, so the stamp kept in ShownView and the one checked here come
 * from the same statement.
 */
#include "shown_rows.h"

#include "catalog/records.h"
#include "framework/quoting.h"
#include "lasting_keys.h"
#include "operation.h"
#include "references.h"

namespace FxDataServices {

bool RefuseChanged(FxDataService& service, const std::string& row, const std::string& change,
                   const std::string& detail, const char* tail) {
  ServiceRows rows(service);
  return kvx::rows::RefuseChanged(rows, row, change, detail, tail);
}

namespace {

// The one read of the row: `found` false when it is not there.
template <class F>
bool ReadRow(FxDataService& service, const char* sql, const Values& values, bool& found, F&& take) {
  // Reset before the read, so a true left in the caller's variable cannot survive a query that
  // returns no row.
  found = false;
  return ForEachRow(service, sql, values, [&](const ADODB::Recordset& rs) {
    found = true;
    take(rs);
  });
}

// Deleted, or under another name: `male` picks the words' form.
bool NamedAsShown(FxDataService& service, const std::string& row, bool male, bool found, const CString& stored,
                  const CString& shown, const char* tail) {
  ServiceRows rows(service);
  return kvx::rows::NamedAsShown(rows, row, male, found, stored == shown, stored, tail);
}

// A row whose name is all that was shown of it, read by `sql` (its name, by key).
bool NameAsShown(FxDataService& service, const char* sql, int key, const std::string& row, bool male,
                 const CString& shown, const char* tail) {
  bool found = false;
  CString name;
  // A failed statement answers false before any comparison. An absent row reaches NamedAsShown
  // with found false and an empty name.
  if (!ReadRow(service, sql, {key}, found, [&](const ADODB::Recordset& rs) { name = TextField(rs, 0); })) return false;
  return NamedAsShown(service, row, male, found, name, shown, tail);
}

}  // namespace

bool StillAsShown(FxDataService& service, const ShownLayer& shown, const char* tail) {
  return NameAsShown(service, "SELECT kt1 FROM k212 WHERE kt0 = ?", shown.key, "Слой " + Quoted(shown.name), true,
                     shown.name, tail);
}

// The link read as the dialogs read it (a link to no layer shows none; of
// links written twice by hand the last one read shows).
bool StillAsShown(FxDataService& service, const ShownLink& shown, const char* tail) {
  CString layer;
  // Ordered by rowid and assigned on every row, so the last link read wins, as the dialogs show
  // it. The inner join drops a link whose layer is gone, leaving layer empty just as for no link.
  if (!ForEachRow(service, "SELECT kt1 FROM a222 JOIN k212 ON kt0 = r1 WHERE r0 = ? ORDER BY a222.rowid", {shown.object},
                  [&](const ADODB::Recordset& rs) { layer = TextField(rs, 0); })) {
    return false;
  }
  // Both empty, no link then and none now, counts as unchanged.
  if (layer == shown.layer) return true;
  const std::string now = layer.IsEmpty() ? std::string("не задан") : Quoted(layer);
  const std::string was = shown.layer.IsEmpty() ? std::string("не был задан") : "был " + Quoted(shown.layer);
  return RefuseChanged(service, kvx::Format("Слой объекта %d", shown.object), "изменен",
                       ": теперь " + now + ", а " + was, tail);
}

bool StillAsShown(FxDataService& service, const ShownGroup& shown, const char* tail) {
  return NameAsShown(service, "SELECT a1 FROM a718 WHERE ia = ?", shown.key, "Группа " + Quoted(shown.name), false,
                     shown.name, tail);
}

bool StillAsShown(FxDataService& service, const ShownObject& shown, const char* tail) {
  bool found = false, listed = false;
  CString name;
  // The `? < 0` test makes membership true for kAnyGroup. Otherwise the EXISTS asks a220 whether
  // the object is still in the shown group. The group is bound twice because each placeholder
  // takes its own value.
  if (!ReadRow(service,
               "SELECT a1, ? < 0 OR EXISTS (SELECT 1 FROM a220 WHERE a220.a0 = a210.a0 AND b0 = ?) FROM a210"
               " WHERE a0 = ?",
               {shown.group, shown.group, shown.key}, found, [&](const ADODB::Recordset& rs) {
                 name = TextField(rs, 0);
                 listed = IntField(rs, 1) != 0;
               })) {
    return false;
  }
  const std::string row = kvx::Format("Объект %d ", shown.key) + Quoted(shown.name);
  // The name is checked before membership, so a deleted or renamed object is reported as such even
  // if it also left its group.
  if (!NamedAsShown(service, row, true, found, name, shown.name, tail)) return false;
  if (listed) return true;
  // Picks the words for the place: 0 is the top level, FavoritesGroupId the favourites, and any
  // other key is named by number.
  return RefuseChanged(service, row, "убран",
                       shown.group == 0                  ? std::string(" с верхнего уровня дерева")
                       : shown.group == FavoritesGroupId ? std::string(" из избранного")
                                                         : kvx::Format(" из группы %d", shown.group),
                       tail);
}

bool StillAsShown(FxDataService& service, const ShownParameter& shown, const char* tail) {
  bool found = false;
  CString name, value;
  // The name comes from a622 and the value from a296t for the shown size. Because p1 must equal
  // the shown object, a parameter moved to another object is read as not found.
  if (!ReadRow(service,
               "SELECT (SELECT p12 FROM a622 WHERE a622.p0 = a196.p0),"
               " (SELECT p22 FROM a296t WHERE r0 = ? AND r1 = a196.p0) FROM a196 WHERE p0 = ? AND p1 = ?",
               {shown.size, shown.key, shown.object}, found, [&](const ADODB::Recordset& rs) {
                 name = TextField(rs, 0);
                 value = TextField(rs, 1);
               })) {
    return false;
  }
  const std::string row = "Параметр " + Quoted(shown.name) + kvx::Format(" объекта %d", shown.object);
  if (!NamedAsShown(service, row, true, found, name, shown.name, tail)) return false;
  // Size 0 means only the name was shown, so the value is not compared.
  if (shown.size == 0 || value == shown.value) return true;
  return RefuseChanged(service, row, "изменен",
                       kvx::Format(": его значение для подтипа %d теперь ", shown.size) + Quoted(value) +
                           ", а было " + Quoted(shown.value),
                       tail);
}

CString ViewStamp(FxDataService& service, int size, int kind, bool* read) {
  CString stamp;
  // The stamp is the view key, then count:max for scope points, nodes and items. Example: view 12
  // with 3 points (max 40), no nodes and 5 items (max 77) gives 12/3:40/0:0/5:77, since coalesce
  // turns an empty max into 0. With no view row the stamp stays empty.
  const bool ok = ForEachRow(
      service,
      "SELECT o0 || '/' || (SELECT count(*) || ':' || coalesce(max(sp0), 0) FROM a1916 WHERE sp01 = o0)"
      " || '/' || (SELECT count(*) || ':' || coalesce(max(pp0), 0) FROM a0716 WHERE pp01 = o0)"
      " || '/' || (SELECT count(*) || ':' || coalesce(max(it0), 0) FROM a0920 WHERE it01 = o0)"
      " FROM a5720 WHERE s0 = ? AND kg0 = ?",
      {size, kind}, [&](const ADODB::Recordset& rs) { stamp = TextField(rs, 0); });
  // An empty stamp alone cannot tell a missing view from a failed read; `read` reports whether the
  // statement ran.
  if (read != nullptr) *read = ok;
  return stamp;
}

bool StillAsShown(FxDataService& service, const ShownView& shown, const char* tail) {
  bool read = false;
  const CString stamp = ViewStamp(service, shown.size, shown.kind, &read);
  if (!read) return false;
  if (stamp == shown.stamp) return true;
  std::string row = kvx::EscapedValue(shown.name.str());
  // With no name shown, the row is labelled with the kind's name from k720, or the kind number
  // when k720 has none, followed by the size key.
  if (row.empty()) {
    CString kindName;
    ForEachRow(service, "SELECT kg1 FROM k720 WHERE kg0 = ?", {shown.kind},
               [&](const ADODB::Recordset& rs) { kindName = TextField(rs, 0); });
    if (kindName.IsEmpty()) kindName = kvx::Format("Вид %d", shown.kind).c_str();
    row = kvx::EscapedValue(kindName.str()) + kvx::Format(" подтипа %d", shown.size);
  }
  // An empty shown stamp means no view existed then, so one was saved since. An empty current
  // stamp means the view was deleted. Otherwise it was replaced.
  const char* change = shown.stamp.IsEmpty() ? "сохранен" : stamp.IsEmpty() ? "удален" : "заменен";
  return RefuseChanged(service, row, change, "", tail);
}

}  // namespace FxDataServices
