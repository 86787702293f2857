// Layers: the names of k212 (coded) and defLayers (named), and the layer of
// an object (a222).
#include "adapters.h"
#include "framework/exceptions.h"
#include "lasting_keys.h"
#include "operation.h"
#include "references.h"
#include "shown_rows.h"

namespace FxDataServices {

namespace {

// Reads "SELECT <id>, <name> ..." into the list as layer records.
void ReadLayerList(const CString& dbKey, TFxTreeRecordList* list, const char* sql, const char* id, const char* name) {
  if (list == nullptr || !list->Clear()) return;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    TFxTreeRecord work;
    Quietly([&] {
      ForEachRow(op.Service(), sql, {}, [&](const ADODB::Recordset& rs) {
        work.SetId(IntField(rs, id));
        work.SetName(TextField(rs, name));
        list->Add(&work);
      });
    });
  });
}

}  // namespace

// ---- Coded

void FxDataAdapterX::ReadLayers(CString dbKey, TFxTreeRecordList* list) {
  ReadLayerList(dbKey, list, " SELECT [kt0], [kt1] FROM [k212] ", "kt0", "kt1");
}

// The next key read and the row written in one transaction (or in the one
// the caller began): another run adding a layer at once takes the key after,
// and no layer takes the key of one deleted, which another run may still
// show.
int FxDataAdapterX::InsertLayerRow(FxDataService* service, CString name) {
  if (service == nullptr || !service->IsConnected() || name.IsEmpty()) return 0;
  int key = 0;
  Quietly([&] {
    Transaction transaction(*service);
    int next = NextLastingKey(*service, LastingTable::kLayers);
    if (next <= 0 || !service->ExecuteCommand("insert into k212 ( kt0, kt1) values ( ?, ? )", {next, name})) return;
    transaction.Commit();
    key = next;
  });
  return key;
}

bool FxDataAdapterX::UpdateLayerRow(FxDataService* service, CString name, int layerId) {
  return InOneTransaction(*service, [&](FxDataService& s) {
    return StandsOn(s, {{RowKind::kLayer, layerId}}, "слой не переименован") &&
           s.ExecuteCommand(" update k212 set kt1 = ? where kt0 = ? ", {name, layerId});
  });
}

// A layer goes with the links of objects to it, in one transaction.
bool FxDataAdapterX::DeleteLayerRow(FxDataService* service, int layerId) {
  return InOneTransaction(*service, [&](FxDataService& s) {
    return KeepKeysHeld(s, {LastingTable::kLayers}) &&
           RunInTransaction(s, {{" delete from a222 where r1 = ? ", {layerId}},
                                {" delete from k212 where kt0 = ? ", {layerId}}});
  });
}

bool FxDataAdapterX::InsertLayer(CString dbKey, CString name) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& s) { return InsertLayerRow(&s, name) != 0; });
}

bool FxDataAdapterX::DeleteLayer(CString dbKey, int layerId) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& s) { return DeleteLayerRow(&s, layerId); });
}

// Both lists of layers (the book and the settings page) read themselves
// again after a step of theirs.
bool FxDataAdapterX::DeleteShownLayer(CString dbKey, const ShownLayer& shown) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& service) {
    return InOneTransaction(service, [&](FxDataService& s) {
      return StillAsShown(s, shown, "справочник прочитан заново") && DeleteLayerRow(&s, shown.key);
    });
  });
}

bool FxDataAdapterX::UpdateLayer(CString dbKey, int layerId, CString name) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& s) { return UpdateLayerRow(&s, name, layerId); });
}

namespace {

// The object's one link set to the layer.
bool LinkObjectToLayer(FxDataService& s, int objectId, int layerId) {
  bool linked = false;
  if (!ForEachRow(s, "SELECT r1 FROM a222 WHERE r0 = ?", {objectId}, [&](const ADODB::Recordset&) { linked = true; }))
    return false;
  return linked ? s.ExecuteCommand("UPDATE a222 SET r1 = ? WHERE r0 = ?", {layerId, objectId})
                : s.ExecuteCommand("INSERT INTO a222 ([r0], [r1]) VALUES(?, ?)", {objectId, layerId});
}

}  // namespace

// The object is tied to the layer of that name, which is made when missing.
// Without a layer (an empty name, or a failed look-up or insert) nothing is
// written: an object is never tied to a layer that does not exist. A store
// like its neighbours: its own connection (opened to store inside the
// storing export), the layer found or made and the link in one transaction,
// at one state of the file.
bool FxDataAdapterX::UpdateObjectLayer(CString dbKey, int objectId, CString layerName) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& service) {
    return InOneTransaction(service, [&](FxDataService& s) {
      int layerId = 0;
      bool found = false;
      if (!ForEachRow(s, "SELECT kt0 FROM k212 WHERE kt1 = ?", {layerName}, [&](const ADODB::Recordset& rs) {
            layerId = IntField(rs, "kt0");
            found = true;
          })) {
        return false;
      }
      if (!found) layerId = InsertLayerRow(&s, layerName);
      return layerId != 0 && StandsOn(s, {{RowKind::kObject, objectId}}, "слой объекта не записан") &&
             LinkObjectToLayer(s, objectId, layerId);
    });
  });
}

// The layer the book showed, as it showed it: one another run deleted or
// renamed since is no layer the user chose. And the link it replaces, as
// the dialog showed it: one another run set since is not the user's to
// replace.
bool FxDataAdapterX::UpdateShownObjectLayer(CString dbKey, int objectId, const ShownLayer& layer,
                                            const CString& shownLink) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& service) {
    return InOneTransaction(service, [&](FxDataService& s) {
      return StandsOn(s, {{RowKind::kObject, objectId}}, "слой объекта не записан") &&
             StillAsShown(s, layer, "слой объекта не записан") &&
             StillAsShown(s, ShownLink{objectId, shownLink}, "слой объекта не записан") &&
             LinkObjectToLayer(s, objectId, layer.key);
    });
  });
}

// ---- Named

void FxDataAdapter::ReadLayers(CString dbKey, TFxTreeRecordList* list) {
  ReadLayerList(dbKey, list, " SELECT [lrId], [lrName] FROM [defLayers] ", "lrId", "lrName");
}

bool FxDataAdapter::InsertLayer(CString dbKey, CString name) {
  bool result = false;
  Reported([&] {
    if (ConnectionStringOf(dbKey).IsEmpty()) return;
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    result = InOneTransaction(op.Service(), [&](FxDataService& s) {
      int key = NextKey(s, " SELECT (MAX([lrId]) + 1) AS ObjID FROM [defLayers] ");
      return key > 0 && s.ExecuteSql(" INSERT INTO [defLayers] ([lrId], [lrName]) VALUES (?, ?) ", {key, name});
    });
  });
  return result;
}

bool FxDataAdapter::DeleteLayer(CString dbKey, int layerId) {
  if (layerId == 0 || dbKey.IsEmpty()) return false;
  bool result = false;
  Reported([&] {
    if (ConnectionStringOf(dbKey).IsEmpty()) return;
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    result = RunInTransaction(op.Service(), {{" DELETE FROM [refObjLayer] WHERE [lrId] = ? ", {layerId}},
                                             {" DELETE FROM [defLayers] WHERE [lrId] = ? ", {layerId}}});
  });
  return result;
}

bool FxDataAdapter::UpdateLayer(CString dbKey, int layerId, CString name) {
  bool result = false;
  Reported([&] {
    if (ConnectionStringOf(dbKey).IsEmpty()) return;
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    result = InOneTransaction(op.Service(), [&](FxDataService& s) {
      return StandsOn(s, {{RowKind::kNamedLayer, layerId}}, "слой не переименован") &&
             s.ExecuteSql(" UPDATE [defLayers] SET [lrName] = ? WHERE [lrId] = ? ", {name, layerId});
    });
  });
  return result;
}

}  // namespace FxDataServices
