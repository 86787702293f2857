// The list of layer names that traits take their layer from.
#include <limits>

#include "rows/lasting_keys.h"
#include "rows/shown_words.h"
#include "session.h"
#include "statements.h"
#include "steps.h"
#include "traits/sylvor.h"

namespace sylvor {

using kvx::rows::LastingTable;

// A code is given once: another run may still list a layer this one
// deleted, and delete it or name it in a trait by its code; the code given
// again, that step would act on a layer its user never saw.
int InsertLayer(const CString& name) {
  Session db(Purpose::kStore);
  return InOneTransaction(db, [&] {
    SessionRows rows(db);
    const int code = kvx::rows::NextLastingKey(rows, LastingTable::kTraitLayers,
                                                   std::numeric_limits<int>::max());
    return code > 0 && db.Service().ExecuteSql(kLayerInsert, {code, name, name}) ? code : 0;
  });
}

void InsertListRow(CListCtrl* list, int position, const CString& text) {
  LVITEM item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = position;
  item.pszText = const_cast<char*>(text.GetString());
  item.lParam = static_cast<LPARAM>(position);
  int index = list->InsertItem(&item);
  if (index >= 0) list->SetItemData(index, static_cast<DWORD_PTR>(position));
}

namespace {

// A deletion records the codes given first: a base that kept no mark starts
// from the codes it holds.
bool DeleteLayers(Session& db, const char* sql, const Values& values) {
  SessionRows rows(db);
  return kvx::rows::KeepKeysHeld(rows, {LastingTable::kTraitLayers}) && db.Service().ExecuteSql(sql, values);
}

}  // namespace

}  // namespace sylvor

using namespace sylvor;

void FillLayersList(CListCtrl* list) {
  if (list == nullptr) return;
  Guard([&] {
    list->DeleteAllItems();
    Session db;
    db.ForEachRow(kLayerRowsQuery, {}, [&](const ADODB::Recordset& rs) {
      InsertListRow(list, IntField(rs, "lrCode"), TextField(rs, "lrName"));
    });
  });
}

void InsertLayerName(CString name) {
  Guard([&] { InsertLayer(name); });
}

void DeleteLayerName(CString name) {
  Guard([&] {
    Session db(Purpose::kStore);
    InOneTransaction(db, [&] { return DeleteLayers(db, kLayerDelete, {name}); });
  });
}

bool DeleteShownLayerName(int code, CString name) {
  return Guard(false, [&] {
    Session db(Purpose::kStore);
    return InOneTransaction(db, [&] {
      bool found = false, same = false;
      CString stored;
      if (!db.ForEachRow(kLayerShownQuery, {name, code}, [&](const ADODB::Recordset& rs) {
            found = true;
            stored = TextField(rs, "name");
            same = IntField(rs, "same") != 0;
          })) {
        return false;
      }
      SessionRows rows(db);
      return kvx::rows::NamedAsShown(rows, "Слой " + kvx::rows::Quoted(name), true, found, same, stored,
                                     "справочник прочитан заново") &&
             DeleteLayers(db, kLayerDeleteShown, {code});
    });
  });
}
