/*
 * Checks, before a store writes, that each row it names is still in the database. Every row kind
 * maps to a message pattern and a query that counts rows holding the key. StandsOn runs those
 * queries in the order the caller lists the rows and stops at the first count of zero. That
 * refusal goes through Missing to RefuseStore, which shows an error box and notes the failure
 * under the database file's name. Both refusal paths answer false, so a store can return their
 * result directly.
 */
#include "references.h"

#include "catalog/records.h"
#include "framework/msgbox.h"
#include "operation.h"
#include "win/stores.h"

namespace FxDataServices {

namespace {

struct KindText {
  const char* what;  // "<noun> %d <verb>"
  const char* sql;   // one number: how many rows hold the key
  bool rootStands;   // 0 and the favourites group stand without a row
};

// Every enumerator has its own case. The fallback after the switch, a query that always counts 0
// with rootStands false, only serves a value outside the enum, and such a row is then always
// reported missing.
KindText TextOf(RowKind kind) {
  switch (kind) {
    case RowKind::kGroup:
      return {"Группа %d не найдена", "SELECT count(*) FROM a718 WHERE ia = ?", true};
    case RowKind::kObject:
      return {"Объект %d не найден", "SELECT count(*) FROM a210 WHERE a0 = ?", false};
    case RowKind::kSize:
      return {"Подтип %d не найден", "SELECT count(*) FROM a192 WHERE s0 = ?", false};
    case RowKind::kView:
      return {"Вид %d не найден", "SELECT count(*) FROM a5720 WHERE o0 = ?", false};
    case RowKind::kItem:
      return {"Элемент %d не найден", "SELECT count(*) FROM a0920 WHERE it0 = ?", false};
    case RowKind::kLayer:
      return {"Слой %d не найден", "SELECT count(*) FROM k212 WHERE kt0 = ?", false};
    case RowKind::kParameter:
      return {"Параметр %d не найден", "SELECT count(*) FROM a196 WHERE p0 = ?", false};
    case RowKind::kNamedGroup:
      return {"Группа %d не найдена", "SELECT count(*) FROM [ttGroup] WHERE [ID] = ?", true};
    case RowKind::kNamedObject:
      return {"Объект %d не найден", "SELECT count(*) FROM [defObj] WHERE [dobID] = ?", false};
    case RowKind::kNamedView:
      return {"Вид %d не найден", "SELECT count(*) FROM [defObjGeo] WHERE [gitID] = ?", false};
    case RowKind::kNamedScopePoint:
      return {"Точка области %d не найдена", "SELECT count(*) FROM [gitScPoints] WHERE [gscID] = ?", false};
    case RowKind::kNamedItem:
      return {"Элемент %d не найден", "SELECT count(*) FROM [gitItems] WHERE [gtmID] = ?", false};
    case RowKind::kNamedLayer:
      return {"Слой %d не найден", "SELECT count(*) FROM [defLayers] WHERE [lrId] = ?", false};
  }
  return {"Запись %d не найдена", "SELECT 0", false};
}

}  // namespace

std::string FileOf(FxDataService& service) {
  const CString source = service.Source();
  // An empty source is named "?", so neither the refusal message nor the note ever shows a blank
  // file name.
  return source.IsEmpty() ? std::string("?") : source.str();
}

bool RefuseStore(FxDataService& service, const std::string& text) {
  MessageBox(nullptr, text.c_str(), "Ошибка", MB_OK | MB_ICONERROR);
  // MessageBox blocks until the user closes it, so the note is written after the box is dismissed.
  // The note is prefixed with the file name even when the text itself does not carry it.
  kvx::NoteToldStoreFailure(FileOf(service) + ": " + text);
  return false;
}

bool Missing(FxDataService& service, const std::string& what, const char* unwritten) {
  return RefuseStore(service, what + " в базе данных «" + FileOf(service) + "»: " + unwritten + ".");
}

bool StandsOn(FxDataService& service, std::initializer_list<RowRef> rows, const char* unwritten) {
  for (const RowRef& row : rows) {
    const KindText text = TextOf(row.kind);
    // A kGroup or kNamedGroup row with key 0 or FavoritesGroupId is skipped without any query. A
    // kObject row with key 0 is still counted.
    if (text.rootStands && (row.key == 0 || row.key == FavoritesGroupId)) continue;
    int count = 0;
    // A statement that fails to run ends the check with false, and no Missing box is shown from
    // here. The count stays 0 only when no row comes back.
    if (!ForEachRow(service, text.sql, {row.key}, [&](const ADODB::Recordset& rs) { count = IntField(rs, 0); }))
      return false;
    // Stops at the first missing row. Example: for {kGroup 5, kObject 7} with group 5 gone, the
    // refusal names group 5 and the object is never queried.
    if (count == 0) return Missing(service, kvx::Format(text.what, row.key), unwritten);
  }
  return true;
}

}  // namespace FxDataServices
