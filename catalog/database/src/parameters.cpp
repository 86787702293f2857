// Object parameters and their values per size: the coded tables a196 (the
// parameters of an object), a622 (their names), a296t (text values per size)
// and a296d (numeric values per view), and the named defViewCols with the
// object's value table.
#include <set>
#include <string>
#include <vector>

#include "adapters.h"
#include "framework/exceptions.h"
#include "lasting_keys.h"
#include "operation.h"
#include "references.h"
#include "shown_rows.h"

namespace FxDataServices {

namespace {

std::wstring Wide(const CString& text) { return kvx::Utf8ToWide(text.str()); }

}  // namespace

// ---- Coded readings (parameters in the order stored, as every list of the
// library keeps the rows' order)

void FxDataAdapterX::ReadParameterHeaders(CString dbKey, TFxFieldHeaderList* list, int objectId) {
  if (list == nullptr || objectId == 0 || dbKey.IsEmpty() || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    TFxFieldHeader header;
    ForEachRow(op.Service(), " select a196.p0, p12 from a622, a196 where a622.p0=a196.p0 and p1=? order by a196.rowid", {objectId},
               [&](const ADODB::Recordset& rs) {
                 header.SetHeaderW(Wide(TextField(rs, "p12")).c_str());
                 header.SetId(static_cast<DWORD>(IntField(rs, "p0")));
                 list->Add(&header);
               });
  });
}

// Only the parameters that have a text value for the size are listed.
void FxDataAdapterX::ReadParameterValues(CString dbKey, TFxFieldHeaderList* list, int objectId, int sizeRowId) {
  if (list == nullptr || objectId == 0 || sizeRowId == 0 || dbKey.IsEmpty() || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    ForEachRow(op.Service(),
               " select a196.p0, p12, p22 from a622, a196, a296t where a622.p0=a196.p0 and p1 = ?"
               " and a296t.r0 = ? and a296t.[r1] = a196.[p0] order by a196.rowid",
               {objectId, sizeRowId}, [&](const ADODB::Recordset& rs) {
                 TFxFieldHeader header;
                 header.SetId(static_cast<DWORD>(IntField(rs, "p0")));
                 header.SetHeaderW(Wide(TextField(rs, "p12")).c_str());
                 header.SetValue(TextField(rs, "p22"));
                 list->Add(&header);
               });
  });
}

// The numeric values stored under a view (its geometry id), with their codes.
bool FxDataAdapterX::ReadNumericParameterValues(CString dbKey, TFxFieldHeaderList* list, int objectId, int viewId) {
  if (list == nullptr || objectId == 0 || viewId == 0 || dbKey.IsEmpty() || !list->Clear()) return false;
  bool read = false;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    ForEachRow(op.Service(),
               " select a196.p0 as p0, a622.p12 as p12, a296d.p22 as p22, a296d.p12 as pbp, a296d.p34 as pcr"
               " from a622, a196, a296d where a622.p0=a196.p0 and a196.p1 = ? and a296d.r0 = ?"
               " and a296d.[r1] = a196.[p0] order by a296d.rowid",
               {objectId, viewId}, [&](const ADODB::Recordset& rs) {
                 TFxFieldHeader header;
                 header.SetNumericValue(DoubleField(rs, "p22"));
                 header.SetHeaderW(Wide(TextField(rs, "p12")).c_str());
                 header.SetPbp(WordField(rs, "pbp"));
                 header.SetPcr(WordField(rs, "pcr"));
                 list->Add(&header);
                 read = true;
               });
  });
  return read;
}

// ---- Coded writers

// A new parameter of the object with its name (none for an empty name); 0
// when its key cannot be had or a row was refused.
int FxDataAdapterX::InsertParameterRows(FxDataService* service, int objectId, CString name) {
  if (service == nullptr || !service->IsConnected() || objectId == 0) return 0;
  // A key from GridMarkBase on would read as the mark of a grid row.
  int key = NextLastingKey(*service, LastingTable::kParameters, kLargestParameterKey);
  if (key <= 0) return 0;
  if (!service->ExecuteCommand("insert into a196 ([p0], [p1]) values(?, ?)", {key, objectId})) return 0;
  if (!name.IsEmpty() && !service->ExecuteCommand(" insert into a622 ([p0], [p12]) values(?, ?)", {key, name})) return 0;
  return key;
}

// One value per size and parameter: replaced when there is one, else added.
bool FxDataAdapterX::WriteParameterValueRow(FxDataService* service, int paramId, int sizeRowId, CString value) {
  if (service == nullptr || !service->IsConnected() || paramId == 0 || sizeRowId == 0) return false;
  int count = 0;
  if (!ForEachRow(*service, "select count(*) as rn from a296t where r0 = ? and r1 = ?", {sizeRowId, paramId},
                  [&](const ADODB::Recordset& rs) { count = IntField(rs, "rn"); })) {
    return false;
  }
  if (count > 0) {
    return service->ExecuteCommand("update a296t set p22 = ? where r0 = ? and r1 = ?", {value, sizeRowId, paramId});
  }
  return service->ExecuteCommand("insert into a296t (r0,r1,p22) values(?, ?, ?)", {sizeRowId, paramId, value});
}

// A parameter goes with its name and its values.
bool FxDataAdapterX::DeleteParameterRow(FxDataService* service, int paramId) {
  if (service == nullptr || !service->IsConnected() || !KeepKeysHeld(*service, {LastingTable::kParameters}))
    return false;
  for (const char* sql : {" delete from a296t where r1 = ? ", " delete from a296d where r1 = ? ",
                          " delete from a622 where p0 = ? ", " delete from a196 where p0 = ? "}) {
    if (!service->ExecuteCommand(sql, {paramId})) return false;
  }
  return true;
}

namespace {

// Runs writer(service) in one transaction on the key's database: committed
// when it answers true, rolled back otherwise.
template <class F>
bool WriteAll(const CString& dbKey, F&& writer) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& service) { return InOneTransaction(service, writer); });
}

}  // namespace

bool FxDataAdapterX::InsertObjectParam(CString dbKey, int objectId, int sizeRowId, CString name, CString value) {
  return WriteAll(dbKey, [&](FxDataService& service) {
    if (!OwnerExists(service, static_cast<DWORD>(objectId), static_cast<DWORD>(sizeRowId), "параметр не записан")) {
      return false;
    }
    int key = InsertParameterRows(&service, objectId, name);
    return key != 0 && WriteParameterValueRow(&service, key, sizeRowId, value);
  });
}

// Every header writes its value for the size, a header without an id (0)
// first its parameter; headers of grid rows of numeric values (ids from
// 0x0FFFFFFF on) are passed over. True when at least one value was written
// and every write succeeded; a failure leaves nothing of the call. The
// object and size must be in the base: the parameters follow the geometry
// of a store in a call of their own, and a file replaced in between must not
// take parameters of an object it does not hold.
bool FxDataAdapterX::InsertObjectParams(CString dbKey, int objectId, int sizeRowId, TFxFieldHeaderList* headers) {
  if (headers == nullptr || headers->GetCount() == 0) return false;
  return WriteAll(dbKey, [&](FxDataService& service) {
    if (!OwnerExists(service, static_cast<DWORD>(objectId), static_cast<DWORD>(sizeRowId), "параметры не записаны")) {
      return false;
    }
    int written = 0;
    for (const auto& entry : headers->headers) {
      const TFxFieldHeader* header = entry.second;
      DWORD id = header->GetId();
      if (id >= GridMarkBase) continue;
      if (id == 0) id = static_cast<DWORD>(InsertParameterRows(&service, objectId, header->GetHeader()));
      if (id == 0 || !WriteParameterValueRow(&service, static_cast<int>(id), sizeRowId, header->GetValue())) {
        return false;
      }
      ++written;
    }
    return written > 0;
  });
}

bool FxDataAdapterX::UpdateObjectParam(CString dbKey, int paramId, int sizeRowId, CString value) {
  return WriteAll(dbKey, [&](FxDataService& service) {
    return StandsOn(service, {{RowKind::kParameter, paramId}, {RowKind::kSize, sizeRowId}}, "значение не записано") &&
           WriteParameterValueRow(&service, paramId, sizeRowId, value);
  });
}

bool FxDataAdapterX::DeleteObjectParam(CString dbKey, int paramId) {
  return WriteAll(dbKey, [&](FxDataService& service) { return DeleteParameterRow(&service, paramId); });
}

// The grid's rows as the dialog holds them, checked against the rows as it
// read them (`shown`, the values of `shownSize`): every row the dialog read
// and writes back or deletes must be as it read it, the rows the user left
// alone too, since they are written all the same. A shown row the dialog no
// longer holds is deleted; a row without an id adds its parameter.
bool FxDataAdapterX::WriteShownParamRows(FxDataService& service, int objectId, int sizeRowId,
                                         const ShownParamRows& params) {
  const char* tail = "параметры не записаны";
  std::set<DWORD> kept, read;
  for (const auto& entry : params.rows->headers) kept.insert(entry.second->GetId());
  for (const auto& entry : params.shown->headers) {
    const TFxFieldHeader* row = entry.second;
    const DWORD id = row->GetId();
    if (id == 0 || id >= GridMarkBase) continue;
    read.insert(id);
    if (!StillAsShown(service,
                      ShownParameter{static_cast<int>(id), objectId, row->GetHeader(), params.shownSize,
                                     row->GetValue()},
                      tail) ||
        (kept.count(id) == 0 && !DeleteParameterRow(&service, static_cast<int>(id)))) {
      return false;
    }
  }
  for (const auto& entry : params.rows->headers) {
    const TFxFieldHeader* row = entry.second;
    DWORD id = row->GetId();
    if (id >= GridMarkBase) continue;
    if (id != 0 && read.count(id) == 0 && !StandsOn(service, {{RowKind::kParameter, static_cast<int>(id)}}, tail))
      return false;
    if (id == 0) id = static_cast<DWORD>(InsertParameterRows(&service, objectId, row->GetHeader()));
    if (id == 0 || !WriteParameterValueRow(&service, static_cast<int>(id), sizeRowId, row->GetValue())) return false;
  }
  return true;
}

// One transaction: all of it or nothing.
bool FxDataAdapterX::StoreShownParams(CString dbKey, int objectId, int sizeRowId, const ShownParamRows& params) {
  return WriteAll(dbKey, [&](FxDataService& service) {
    return OwnerExists(service, static_cast<DWORD>(objectId), static_cast<DWORD>(sizeRowId), "параметры не записаны") &&
           WriteShownParamRows(service, objectId, sizeRowId, params);
  });
}

// ---- Named readings: the columns of defViewCols and the object's value table

void FxDataAdapter::ReadParameterHeaders(CString dbKey, TFxFieldHeaderList* list, int objectId) {
  if (list == nullptr || objectId == 0 || dbKey.IsEmpty() || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    CString table = ValueTableOf(op.Service(), objectId);
    list->SetTableName(table);
    if (table.IsEmpty()) return;
    TFxFieldHeader header;
    ForEachRow(op.Service(), " select [Field_name] as [Field], [Column_name] as [Header] FROM defViewCols WHERE objId = ?",
               {objectId}, [&](const ADODB::Recordset& rs) {
                 header.SetFieldW(Wide(TextField(rs, "Field")).c_str());
                 header.SetHeaderW(Wide(TextField(rs, "Header")).c_str());
                 list->Add(&header);
               });
  });
}

// Fills the values of the headers already read, from the size row of the
// list's value table. The column names come from rows: only the names of the
// table's own columns are read (a header naming no column keeps its value),
// and the statement runs in the evaluation mode on that table only.
void FxDataAdapter::ReadParameterValues(CString dbKey, TFxFieldHeaderList* list, int, int sizeRowId) {
  if (list == nullptr || list->IsEmpty() || list->GetTableName().IsEmpty()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen() || !IsValueTable(op.Service(), list->GetTableName())) return;
    std::set<std::string> columns;
    ForEachRow(op.Service(), "SELECT name FROM pragma_table_info(?)", {list->GetTableName()},
               [&](const ADODB::Recordset& rs) { columns.insert(kvx::Utf8ToLower(TextField(rs, "name").str())); });
    TFxFieldHeaderList readable;
    readable.SetTableName(list->GetTableName());
    std::vector<int> places;
    for (const auto& entry : list->headers) {
      if (columns.count(kvx::Utf8ToLower(entry.second->GetField().str())) == 0) continue;
      readable.Add(entry.second);
      places.push_back(entry.first);
    }
    Statement query = FxQueryDataAdapter().ParameterValuesQuery(&readable, sizeRowId);
    if (query.sql.IsEmpty()) return;
    bool first = true;
    ForEachEvaluatedRow(op.Service(), query.sql, list->GetTableName(), query.values, [&](const ADODB::Recordset& rs) {
      if (!first) return;
      first = false;
      for (size_t i = 0; i < places.size(); ++i) {
        list->SetValueAt(places[i], rs.GetField(static_cast<int>(i)).ToString());
      }
    });
  });
}

// The sizes of a named object: the rows of its value table.
void FxDataAdapter::ReadGeometryVariants(CString dbKey, TFxTreeRecordList* list, int objectId) {
  if (list == nullptr || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    CString table = ValueTableOf(op.Service(), objectId);
    if (table.IsEmpty()) return;
    TFxTreeRecord record;
    ForEachEvaluatedRow(op.Service(),
                        " SELECT [Fld1] as [ObjName] , [sizeId] as [SizeId], [esGOrd] as [GITOR] FROM " +
                            QuotedName(table),
                        table, {}, [&](const ADODB::Recordset& rs) {
                          record.SetName(TextField(rs, "ObjName"));
                          record.SetId(IntField(rs, "SizeId"));
                          record.SetValue(IntField(rs, "GITOR"));
                          list->Add(&record);
                        });
  });
}

}  // namespace FxDataServices
