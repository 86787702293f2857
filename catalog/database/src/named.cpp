// Groups, objects and favourites of the named tables: defObj (objects),
// refGrpObj (memberships; ttID 1000000 marks a favourite), ttGroup (the group
// tree) and defMetaGroup (a flat list). Nothing in the system calls these
// but the meta groups and the variant map, which the coded adapter inherits.
#include <algorithm>
#include <cstring>

#include "adapters.h"
#include "framework/exceptions.h"
#include "operation.h"
#include "references.h"

namespace FxDataServices {

namespace {

// The group ids of a group and of every group below it.
constexpr const char* kSubtree =
    "WITH RECURSIVE sub(id) AS (SELECT ID FROM ttGroup WHERE ID = ?"
    " UNION SELECT ttGroup.ID FROM ttGroup JOIN sub ON ttGroup.ttPID = sub.id WHERE ttGroup.ID > 1"
    " AND ttGroup.ID < 1000000)"
    " SELECT id FROM sub";

constexpr const char* kObjects =
    "SELECT [dobID] as [ObjId], [dobExtId], [dobName] as [ObjName], [dobSpecId], [dobReferTable] "
    " FROM [defObj] as [defObj], [refGrpObj] as [refGrpObj] "
    "  WHERE [refGrpObj].[objID] = [defObj].[dobID] AND [refGrpObj].[ttID] = ? ";
constexpr const char* kGroups = "SELECT [ttGroup].[ID] as [ObjId], [ttGroup].[ttGroupHead] as [ObjName] FROM [ttGroup]"
                                " WHERE [ttGroup].[ttPID] = ?";

// A writer of the named tables: nothing without a connection string (and
// nothing shown), else writer(service) on its own connection.
template <class R, class F>
R NamedWrite(const CString& dbKey, R failed, F&& writer) {
  if (ConnectionStringOf(dbKey).IsEmpty()) return failed;
  return OnOwnConnection(dbKey, failed, writer);
}

// An object id in the form groups and objects share a list in; 0 when it is none.
int PlainObjectId(int offsetId) {
  if (static_cast<unsigned>(offsetId) < static_cast<unsigned>(ObjectIdOffset)) return 0;
  return offsetId - ObjectIdOffset;
}

}  // namespace

FxDataAdapter::~FxDataAdapter() = default;
FxDataAdapterX::~FxDataAdapterX() = default;

// The named tables keep no group of an object to look up.
int FxDataAdapter::ReadObjectGroup(CString, int) { return 0; }

void FxDataAdapter::ReadGroupObjects(CString dbKey, TFxObjectRecordList* list, int groupId) {
  CString sql = "SELECT [dobId] as [ObjId], [dobName] as [ObjName], [dobSpecId] as [Spec]  FROM [defObj]";
  if (groupId == 0) {
    ReadObjectRecords(dbKey, list, {sql, {}}, "ObjId", "ObjName");
  } else {
    ReadObjectRecords(dbKey, list, {sql + "  WHERE [dobId] IN (SELECT [objId] FROM [refGrpObj] WHERE [ttID] = ?)", {groupId}},
                      "ObjId", "ObjName");
  }
}

// The name search of the named tables: the name only.
void FxDataAdapter::FindObjects(CString dbKey, CListCtrl* list, CString pattern) {
  if (pattern.IsEmpty() || list == nullptr) return;
  Reported([&] { list->DeleteAllItems(); });
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    int row = 0;
    ForEachRow(op.Service(), "SELECT [dobID] as [ObjID], [dobName] as [ObjName] FROM [defObj] WHERE [dobName] like ?",
               {"%" + pattern + "%"}, [&](const ADODB::Recordset& rs) {
                 InsertListItem(list, row++, TextField(rs, "ObjName"), IntField(rs, "ObjID"), 0);
               });
  });
}

int FxDataAdapter::ReadMetaGroups(CString dbKey, CComboBoxEx* combo) {
  if (combo == nullptr) return 0;
  int count = 0;
  try {
    if (combo->GetCount() > 0) combo->ResetContent();
    Operation op(dbKey);
    if (!op.IsOpen()) return 0;
    ForEachRow(op.Service(), "SELECT [ID] as [GrpID],[GrpName],[GrpDesc] FROM [defMetaGroup]", {},
               [&](const ADODB::Recordset& rs) {
                 CString name = TextField(rs, "GrpName");
                 COMBOBOXEXITEM item{};
                 item.mask = CBEIF_TEXT;
                 item.iItem = count++;
                 item.pszText = const_cast<char*>(name.GetString());
                 int index = combo->InsertItem(&item);
                 if (index != -1) combo->SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(IntField(rs, "GrpID"))));
               });
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return -1;
  } catch (const _com_error& e) {
    ReportProviderError(e);
  }
  return count;
}

void FxDataAdapter::ReadGroupContents(CString dbKey, TFxTreeRecordList* list, int parentGroupId) {
  if (list == nullptr || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    TFxTreeRecord work;
    ForEachRow(op.Service(), kGroups, {parentGroupId}, [&](const ADODB::Recordset& rs) {
      work.SetId(IntField(rs, "ObjId"));
      work.SetName(TextField(rs, "ObjName"));
      ReadGroupContentsOn(&work, &op.Service());
      list->Add(&work);
    });
    if (parentGroupId == 0) return;  // the top level lists groups only
    work.ClearChildren();
    ForEachRow(op.Service(), kObjects, {parentGroupId}, [&](const ADODB::Recordset& rs) {
      work.SetId(IntField(rs, "ObjId") + ObjectIdOffset);
      work.SetName(TextField(rs, "ObjName"));
      list->Add(&work);
    });
  });
}

void FxDataAdapter::ReadGroupContentsOn(TFxTreeRecord* parent, FxDataService* service) {
  if (parent == nullptr || service == nullptr) return;
  if (parent->HasChildren() && !parent->ClearChildren()) return;
  TFxTreeRecord work;
  ForEachRow(*service, kGroups, {parent->GetId()}, [&](const ADODB::Recordset& rs) {
    work.SetId(IntField(rs, "ObjId"));
    work.SetName(TextField(rs, "ObjName"));
    parent->AddChild(&work);
  });
  ForEachRow(*service, kObjects, {parent->GetId()}, [&](const ADODB::Recordset& rs) {
    work.SetId(IntField(rs, "ObjId") + ObjectIdOffset);
    work.SetName(TextField(rs, "ObjName"));
    parent->AddChild(&work);
  });
}

// Variant order -> geometry id; false when the connection or the statement failed.
bool FxDataAdapter::ReadVariantIndexes(CString dbKey, TFxIndexMap* map, int objectId) {
  if (map == nullptr) return false;
  map->RemoveAll();
  bool read = false;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    read = ForEachRow(op.Service(), " SELECT [ObjId], [gitGITOR],[gitID],[gitView] FROM [defObjGeo] WHERE [ObjId] = ? ",
                      {objectId}, [&](const ADODB::Recordset& rs) {
                        map->SetAt(static_cast<DWORD>(IntField(rs, "gitGITOR")), static_cast<DWORD>(IntField(rs, "gitID")));
                      });
  });
  return read;
}

CString FxDataAdapter::ReadObjectInfo(CString dbKey, int objectId) {
  if (dbKey.IsEmpty() || objectId == 0) return CString();
  CString designation, description;
  bool failed = false;
  try {
    Operation op(dbKey);
    bool first = true;
    if (op.IsOpen()) {
      ForEachRow(op.Service(), "SELECT dobSpecId as [Spec], dobDesc as [Desc] FROM defObj WHERE dobID = ? ", {objectId},
                 [&](const ADODB::Recordset& rs) {
                   if (first) {
                     designation = TextField(rs, "Spec");
                     description = TextField(rs, "Desc");
                   }
                   first = false;
                 });
    }
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    failed = true;
  }
  return failed ? CString() : designation + " : " + description;
}

// ---- Writers

bool FxDataAdapter::AddToFavorites(CString dbKey, int objectId) {
  int object = PlainObjectId(objectId);
  if (dbKey.IsEmpty() || object == 0) return false;
  return NamedWrite(dbKey, false, [&](FxDataService& service) {
    return InOneTransaction(service, [&](FxDataService& s) {
      return StandsOn(s, {{RowKind::kNamedObject, object}}, "объект не добавлен в избранное") &&
             s.ExecuteSql(" INSERT INTO [refGrpObj] ([ttID], [objID]) VALUES (?, ?) ", {FavoritesGroupId, object});
    });
  });
}

bool FxDataAdapter::RemoveFromFavorites(CString dbKey, int objectId) {
  int object = PlainObjectId(objectId);
  if (dbKey.IsEmpty() || object == 0) return false;
  return NamedWrite(dbKey, false, [&](FxDataService& s) {
    return s.Delete("[ttID] = ? AND [objID] = ?", "  [refGrpObj] ", {FavoritesGroupId, object});
  });
}

// A new group's key is the largest a row names as a group (its own, a
// parent's, a membership's) below the favourites group plus one, and never
// the favourites group itself; its parent is there when it is written.
int FxDataAdapter::InsertGroup(CString dbKey, CString name, int parentGroupId) {
  return NamedWrite(dbKey, 0, [&](FxDataService& service) {
    int key = 0;
    const bool written = InOneTransaction(service, [&](FxDataService& s) {
      if (!StandsOn(s, {{RowKind::kNamedGroup, parentGroupId}}, "группа не записана")) return false;
      key = NextKey(s,
                    " SELECT MAX(k) + 1 AS [GroupId] FROM (SELECT MAX([ID]) AS k FROM [ttGroup] WHERE [ID] < ?"
                    " UNION ALL SELECT MAX([ttPID]) FROM [ttGroup] WHERE [ttPID] < ?"
                    " UNION ALL SELECT MAX([ttID]) FROM [refGrpObj] WHERE [ttID] < ?)",
                    {FavoritesGroupId, FavoritesGroupId, FavoritesGroupId}, FavoritesGroupId - 1);
      return key > 0 && s.ExecuteSql(" INSERT INTO [ttGroup] ([ID], [ttGroupHead], [ttPID]) VALUES (?, ?, ?) ",
                                     {key, name, parentGroupId});
    });
    return written ? key : 0;
  });
}

// A group goes with the groups below it and with the memberships in them;
// groups 0 and 1 and the favourites are never deleted.
bool FxDataAdapter::DeleteGroup(CString dbKey, int groupId) {
  if (static_cast<unsigned>(groupId) <= 1 || static_cast<unsigned>(groupId) >= static_cast<unsigned>(FavoritesGroupId)) {
    return false;
  }
  return NamedWrite(dbKey, false, [&](FxDataService& s) {
    std::vector<Statement> statements;
    bool read = false;
    Quietly([&] {
      read = ForEachRow(s, kSubtree, {groupId}, [&](const ADODB::Recordset& rs) {
        int group = IntField(rs, "id");
        statements.push_back({" DELETE FROM refGrpObj WHERE [ttID] = ?", {group}});
        statements.push_back({" DELETE FROM ttGroup WHERE [ID] = ?", {group}});
      });
    });
    return read && RunInTransaction(s, statements);
  });
}

bool FxDataAdapter::UpdateGroup(CString dbKey, CString name, int groupId) {
  if (name.IsEmpty()) return false;
  return NamedWrite(dbKey, false, [&](FxDataService& service) {
    return InOneTransaction(service, [&](FxDataService& s) {
      return StandsOn(s, {{RowKind::kNamedGroup, groupId}}, "группа не переименована") &&
             s.ExecuteSql(" UPDATE ttGroup SET [ttGroupHead] = ? WHERE [ID] = ? ", {name, groupId});
    });
  });
}

// The object and its membership, both or neither.
int FxDataAdapter::InsertObject(CString dbKey, CString name, int groupId) {
  if (groupId == 0) return 0;
  return NamedWrite(dbKey, 0, [&](FxDataService& s) {
    int key = 0;
    Quietly([&] {
      Transaction transaction(s);
      if (!StandsOn(s, {{RowKind::kNamedGroup, groupId}}, "объект не записан")) return;
      int next = NextKey(s, " SELECT (MAX([dobID]) + 1) AS [ObjID] FROM [defObj] ", {}, kLargestNamedObjectKey);
      if (next <= 0) return;
      if (!s.ExecuteSql(" INSERT INTO [defObj] ([dobID], [dobName],[dobReferTable]) VALUES (?, ?,'null' ) ", {next, name}) ||
          !s.ExecuteSql(" INSERT INTO [refGrpObj] ([ttID], [objID]) VALUES ( ?, ?) ", {groupId, next})) {
        return;
      }
      transaction.Commit();
      key = next;
    });
    return key;
  });
}

// An object goes with what hangs on it (memberships, its layer link, its
// parameter columns, its geometry rows) and with its value table when that is
// a value table no other object names; all in one transaction, so a failed
// drop keeps the object.
bool FxDataAdapter::DeleteObject(CString dbKey, int objectId) {
  if (objectId == 0) return false;
  return NamedWrite(dbKey, false, [&](FxDataService& s) {
    static const char* const kDependents[] = {
        " DELETE FROM refGrpObj WHERE objID = ? ",
        " DELETE FROM refObjLayer WHERE objId = ? ",
        " DELETE FROM defViewCols WHERE objId = ? ",
        " DELETE FROM refPntMessage WHERE scId IN (SELECT gscID FROM gitScPoints WHERE gscGIT IN"
        " (SELECT gitID FROM defObjGeo WHERE objID = ?)) ",
        " DELETE FROM gitCalcScope WHERE gcsNode IN (SELECT gscID FROM gitScPoints WHERE gscGIT IN"
        " (SELECT gitID FROM defObjGeo WHERE objID = ?)) ",
        " DELETE FROM grefItemNode WHERE grinItem IN (SELECT gtmID FROM gitItems WHERE gtmGID IN"
        " (SELECT gitID FROM defObjGeo WHERE objID = ?)) ",
        " DELETE FROM gitItText WHERE gtmID IN (SELECT gtmID FROM gitItems WHERE gtmGID IN"
        " (SELECT gitID FROM defObjGeo WHERE objID = ?)) ",
        " DELETE FROM gitItems WHERE gtmGID IN (SELECT gitID FROM defObjGeo WHERE objID = ?) ",
        " DELETE FROM gitCalcNodes WHERE gcnGID IN (SELECT gitID FROM defObjGeo WHERE objID = ?) ",
        " DELETE FROM gitScPoints WHERE gscGIT IN (SELECT gitID FROM defObjGeo WHERE objID = ?) ",
        " DELETE FROM defObjGeo WHERE objID = ? ",
        "DELETE FROM [defObj] WHERE [dobID] = ?",
    };
    bool done = false;
    Quietly([&] {
      CString table = ValueTableOf(s, objectId);
      int sharers = 0;
      if (!table.IsEmpty() &&
          !ForEachRow(s, "SELECT count(*) AS n FROM defObj WHERE dobID <> ? AND dobReferTable = ?", {objectId, table},
                      [&](const ADODB::Recordset& rs) { sharers = IntField(rs, "n"); })) {
        return;
      }
      Transaction transaction(s);
      if (!table.IsEmpty() && sharers == 0 && !s.ExecuteSql("DROP TABLE " + QuotedName(table))) return;
      for (const char* sql : kDependents) {
        Values values(static_cast<size_t>(std::count(sql, sql + std::strlen(sql), '?')), _variant_t(objectId));
        if (!s.ExecuteSql(sql, values)) return;
      }
      transaction.Commit();
      done = true;
    });
    return done;
  });
}

}  // namespace FxDataServices
