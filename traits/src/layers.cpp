// The list of layer names that traits take their layer from.
#include "session.h"
#include "statements.h"
#include "steps.h"
#include "traits/sylvor.h"

namespace sylvor {

int InsertLayer(const CString& name) {
  Session db(Purpose::kStore);
  return InOneTransaction(db, [&] {
    int code = 1;  // also when the table yields no row, or a null maximum
    if (!db.ForEachRow(kLayerMaxQuery, {}, [&](const ADODB::Recordset& rs) { code = IntField(rs, "NID") + 1; })) {
      return 0;
    }
    return db.Service().ExecuteSql(kLayerInsert, {code, name, name}) ? code : 0;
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
    if (db.IsOpen()) db.Service().ExecuteSql(kLayerDelete, {name});
  });
}
