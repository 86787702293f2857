// Groups, objects and favourites in the coded tables a210 (objects), a220
// (memberships; b0 = 1000000 marks a favourite) and a718 (the group tree).
#include <algorithm>
#include <cstring>
#include <memory>

#include "adapters.h"
#include "framework/exceptions.h"
#include "framework/quoting.h"
#include "lasting_keys.h"
#include "operation.h"
#include "references.h"
#include "shown_rows.h"

namespace FxDataServices {

namespace {

// The group ids of a group and of every group below it.
constexpr const char* kSubtree =
    "WITH RECURSIVE sub(ia) AS (SELECT ia FROM a718 WHERE ia = ?"
    " UNION SELECT a718.ia FROM a718 JOIN sub ON a718.ip = sub.ia WHERE a718.ia > 0 AND a718.ia < 1000000)"
    " SELECT ia FROM sub";

std::wstring Wide(const CString& text) { return kvx::Utf8ToWide(text.str()); }

}  // namespace

bool ReadObjectRecords(const CString& dbKey, TFxObjectRecordList* list, const Statement& query, const char* id,
                       const char* name, const char* viewKind, const char* viewName) {
  if (list == nullptr || !list->Clear()) return false;
  try {
    Operation op(dbKey);
    if (!op.IsOpen()) return false;
    return ForEachRow(op.Service(), query.sql, query.values, [&](const ADODB::Recordset& rs) {
      if (viewKind == nullptr) {
        list->Add(IntField(rs, id), Wide(TextField(rs, name)).c_str(), 0, nullptr);
      } else {
        list->Add(IntField(rs, id), Wide(TextField(rs, name)).c_str(), IntField(rs, viewKind),
                  Wide(TextField(rs, viewName)).c_str());
      }
    });
  } catch (...) {
    // The list keeps what was read.
  }
  return false;
}

namespace {

// The objects of a group (0: every object) in row order.
Statement GroupObjectsQuery(int groupId) {
  if (groupId == 0) return {"SELECT [a0], [a1], [a2]  FROM [a210]", {}};
  return {"SELECT [a0], [a1], [a2]  FROM [a210]  WHERE [a0] IN (SELECT [a0] FROM [a220] WHERE [b0] = ?)", {groupId}};
}

}  // namespace

void FxDataAdapterX::ReadGroupObjects(CString dbKey, TFxObjectRecordList* list, int groupId) {
  ReadObjectRecords(dbKey, list, GroupObjectsQuery(groupId), "a0", "a1");
}

std::vector<std::pair<int, CString>> FxDataAdapterX::ReadGroupObjectNames(const CString& dbKey, int groupId) {
  std::vector<std::pair<int, CString>> objects;
  try {
    Operation op(dbKey);
    if (!op.IsOpen()) return objects;
    ForEachRow(op.Service(), GroupObjectsQuery(groupId),
               [&](const ADODB::Recordset& rs) { objects.emplace_back(IntField(rs, "a0"), TextField(rs, "a1")); });
  } catch (...) {
    // What was read stays.
  }
  return objects;
}

namespace {

// The objects a group and the groups below it hold that nothing else of the
// tree holds, neither another group nor the top level (0); the favourites
// and a group no row is left of are no place of the tree: those objects the
// group's deletion would leave in no group.
constexpr const char* kGroupOwnObjects =
    "WITH RECURSIVE sub(ia) AS (SELECT ia FROM a718 WHERE ia = ?"
    " UNION SELECT a718.ia FROM a718 JOIN sub ON a718.ip = sub.ia WHERE a718.ia > 0 AND a718.ia < 1000000)"
    " SELECT a0, a1 FROM a210 WHERE a0 IN (SELECT a0 FROM a220 WHERE b0 IN (SELECT ia FROM sub))"
    " AND a0 NOT IN (SELECT a0 FROM a220 WHERE (b0 = 0 OR b0 IN (SELECT ia FROM a718))"
    " AND b0 NOT IN (SELECT ia FROM sub))"
    " ORDER BY a0";

}  // namespace

bool FxDataAdapterX::ReadGroupOwnObjects(const CString& dbKey, TFxObjectRecordList* list, int groupId) {
  if (list == nullptr || !list->Clear()) return false;
  if (groupId <= 0 || groupId >= FavoritesGroupId) return true;
  bool read = false;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    Guarded([&] {
      read = ForEachRow(op.Service(), kGroupOwnObjects, {groupId}, [&](const ADODB::Recordset& rs) {
        list->Add(IntField(rs, "a0"), Wide(TextField(rs, "a1")).c_str(), 0, nullptr);
      });
    });
  });
  return read;
}

namespace {

// Every group below a group: its key, its parent's key and its name.
constexpr const char* kSubgroupRows =
    "WITH RECURSIVE sub(ia) AS (SELECT ia FROM a718 WHERE ia = ?"
    " UNION SELECT a718.ia FROM a718 JOIN sub ON a718.ip = sub.ia WHERE a718.ia > 0 AND a718.ia < 1000000)"
    " SELECT a718.ia, a718.ip, a718.a1 FROM a718 JOIN sub ON a718.ia = sub.ia WHERE a718.ia <> ? ORDER BY a718.ia";

struct Subgroup {
  int key;
  int parent;
  CString name;
};

bool ReadSubgroups(FxDataService& service, int groupId, std::vector<Subgroup>& out) {
  out.clear();
  return ForEachRow(service, kSubgroupRows, {groupId, groupId}, [&](const ADODB::Recordset& rs) {
    out.push_back({IntField(rs, "ia"), IntField(rs, "ip"), TextField(rs, "a1")});
  });
}

}  // namespace

bool FxDataAdapterX::ReadGroupSubgroups(const CString& dbKey, TFxObjectRecordList* list, int groupId) {
  if (list == nullptr || !list->Clear()) return false;
  if (groupId <= 0 || groupId >= FavoritesGroupId) return true;
  bool read = false;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    Guarded([&] {
      std::vector<Subgroup> groups;
      read = ReadSubgroups(op.Service(), groupId, groups);
      for (const Subgroup& group : groups)
        list->Add(group.key, Wide(group.name).c_str(), group.parent, L"");
    });
  });
  return read;
}

int FxDataAdapterX::ReadObjectGroup(CString dbKey, int objectId) {
  if (objectId == 0) return 0;
  int group = 0;
  Reported([&] {
    Operation op(dbKey, true);
    if (!op.IsOpen()) return;
    bool first = true;
    Quietly([&] {
      ForEachRow(op.Service(), "select b0 from a220 where a0 = ?", {objectId}, [&](const ADODB::Recordset& rs) {
        if (first) group = IntField(rs, "b0");
        first = false;
      });
    });
  });
  return group;
}

namespace {

// A group's members as tree records: its subgroups, then its objects (id
// raised by the offset). Only id and name are read, and each record is made
// where it stays: a group may hold a hundred thousand objects.
constexpr const char* kSubgroups = "SELECT ia, a1 FROM [a718] WHERE ip =  ?";
constexpr const char* kMembers =
    " select [a210].a0, a1 from a210, a220 where [a210].a0 = [a220].a0 and [a220].b0 = ? ";

template <class Add>
void ReadMembers(FxDataService& service, const char* sql, int groupId, const char* id, int offset, Add&& add) {
  ForEachRow(service, sql, {groupId}, [&](const ADODB::Recordset& rs) {
    auto record = std::make_unique<TFxTreeRecord>();
    record->SetId(IntField(rs, id) + offset);
    record->SetName(TextField(rs, "a1"));
    add(std::move(record));
  });
}

// Appends the record to `records`, which then owns it.
void Adopt(std::vector<TFxTreeRecord*>& records, std::unique_ptr<TFxTreeRecord> record) {
  records.push_back(record.get());
  record.release();
}

}  // namespace

void FxDataAdapterX::ReadGroupContents(CString dbKey, TFxTreeRecordList* list, int parentGroupId) {
  if (list == nullptr || dbKey.IsEmpty() || !list->Clear()) return;
  Reported([&] {
    Operation op(dbKey, true);
    if (!op.IsOpen()) return;
    Quietly([&] {
      ReadMembers(op.Service(), kSubgroups, parentGroupId, "ia", 0, [&](std::unique_ptr<TFxTreeRecord> group) {
        ReadGroupContentsOn(group.get(), &op.Service());
        Adopt(list->records, std::move(group));
      });
      ReadMembers(op.Service(), kMembers, parentGroupId, "a0", ObjectIdOffset,
                  [&](std::unique_ptr<TFxTreeRecord> object) { Adopt(list->records, std::move(object)); });
    });
  });
}

void FxDataAdapterX::ReadGroupContentsOn(TFxTreeRecord* parent, FxDataService* service) {
  if (parent == nullptr || service == nullptr) return;
  if (parent->HasChildren() && !parent->ClearChildren()) return;
  auto adopt = [&](std::unique_ptr<TFxTreeRecord> child) { Adopt(parent->children, std::move(child)); };
  ReadMembers(*service, kSubgroups, parent->GetId(), "ia", 0, adopt);
  ReadMembers(*service, kMembers, parent->GetId(), "a0", ObjectIdOffset, adopt);
}

CString FxDataAdapterX::ReadObjectInfo(CString dbKey, int objectId) {
  if (dbKey.IsEmpty() || objectId == 0) return CString();
  CString designation, description;
  bool reported = false;
  try {
    Operation op(dbKey);
    if (op.IsOpen()) {
      bool first = true;
      Quietly([&] {
        ForEachRow(op.Service(), "SELECT a2, a3 FROM a210 WHERE a0 = ? ", {objectId}, [&](const ADODB::Recordset& rs) {
          if (first) {
            designation = TextField(rs, "a2");
            description = TextField(rs, "a3");
          }
          first = false;
        });
      });
    }
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    reported = true;
  }
  if (reported) return CString();
  return designation + " : " + description;
}

CString FxDataAdapterX::ReadObjectInfoDoc(CString dbKey, int objectId) {
  if (dbKey.IsEmpty() || objectId == 0) return CString();
  CString page;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    bool first = true;
    Quietly([&] {
      ForEachRow(op.Service(), "SELECT a4 FROM a210 WHERE a0 = ? ", {objectId}, [&](const ADODB::Recordset& rs) {
        if (first) page = TextField(rs, "a4");
        first = false;
      });
    });
  });
  return page;
}

void FxDataAdapterX::FillGroupObjectsList(CString dbKey, CListCtrl* list, int groupId) {
  if (list == nullptr) return;
  list->DeleteAllItems();
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    int row = 0;
    Quietly([&] {
      ForEachRow(op.Service(),
                 "SELECT [a210].a0 , [a210].a1 FROM [a210], [a220] WHERE [a210].a0 = [a220].a0 AND [a220].[b0] = ?",
                 {groupId}, [&](const ADODB::Recordset& rs) {
                   InsertListItem(list, row++, TextField(rs, "a1"), IntField(rs, "a0"), 0);
                 });
    });
  });
}

// ---- Writers

// A new group's key is above every key a row names as a group, its own or a
// parent's or a membership's, and above every key a group was ever given: a
// group deleted by another program while this one still shows it or stores
// into it must never pass its key to a new group. The favourites group is
// no group of the tree: no group takes its key.
//
// Under a parent its user was shown (`shownParent`), the group is made only
// while the parent is there under the name its node showed: a group another
// run renamed is no longer the group the user chose.
int FxDataAdapterX::InsertGroupRow(FxDataService* service, CString name, int parentId, const CString* shownParent) {
  if (service == nullptr || !service->IsConnected() || name.IsEmpty()) return 0;
  int key = 0;
  Quietly([&] {
    Transaction transaction(*service);
    const char* unwritten = "группа не записана";
    if (shownParent != nullptr && parentId != 0 && parentId != FavoritesGroupId &&
        !StillAsShown(*service, ShownGroup{parentId, *shownParent}, unwritten)) {
      return;
    }
    if (!StandsOn(*service, {{RowKind::kGroup, parentId}}, unwritten)) return;
    const int next = NextLastingKey(*service, LastingTable::kGroups, FavoritesGroupId - 1);
    if (next <= 0 ||
        !service->ExecuteCommand(" insert into a718 (ia, ip, a1) values( ?, ?, ? ) ", {next, parentId, name})) {
      return;
    }
    transaction.Commit();
    key = next;
  });
  return key;
}

bool FxDataAdapterX::UpdateGroupRow(FxDataService* service, int groupId, CString name) {
  return InOneTransaction(*service, [&](FxDataService& s) {
    return StandsOn(s, {{RowKind::kGroup, groupId}}, "группа не переименована") &&
           s.ExecuteCommand(" update a718 set  a1 = ? where ia = ? ", {name, groupId});
  });
}

// A group goes with the groups below it and with every membership in them;
// the objects stay in the catalog.
bool FxDataAdapterX::DeleteGroupRow(FxDataService* service, int groupId) {
  std::vector<Statement> statements;
  if (groupId > 0 && groupId < FavoritesGroupId) {
    bool read = false;
    Quietly([&] {
      read = ForEachRow(*service, kSubtree, {groupId}, [&](const ADODB::Recordset& rs) {
        int group = IntField(rs, "ia");
        statements.push_back({" delete from a220 where b0 = ? ", {group}});
        statements.push_back({" delete from a718 where ia = ? ", {group}});
      });
    });
    if (!read) return false;
  } else {
    statements.push_back({" delete from a718 where ia = ? ", {groupId}});
  }
  return InOneTransaction(*service, [&](FxDataService& s) {
    return KeepKeysHeld(s, {LastingTable::kGroups}) && RunInTransaction(s, statements);
  });
}

int FxDataAdapterX::InsertObjectRows(FxDataService* service, CString name, CString designation,
                                     CString description, int groupId, int above) {
  if (service == nullptr || !service->IsConnected() || name.IsEmpty()) return 0;
  int key = 0;
  Quietly([&] {
    Transaction transaction(*service);
    if (!StandsOn(*service, {{RowKind::kGroup, groupId}}, "объект не записан")) return;
    const int next = NextLastingKey(*service, LastingTable::kObjects, kLargestObjectKey, above);
    if (next <= 0 ||
        !service->ExecuteCommand(" insert into a210 (a0, a1, a2, a3) values( ?, ?, ? ,?) ",
                                 {next, name, designation, description}) ||
        !service->ExecuteCommand(" insert into a220 (a0, b0) values( ?, ? ) ", {next, groupId})) {
      return;
    }
    transaction.Commit();
    key = next;
  });
  return key;
}

namespace {

// Whether the object is a favourite, read in the writer's transaction.
bool IsFavourite(FxDataService& s, int objectId, bool& favourite) {
  favourite = false;
  return ForEachRow(s, "SELECT 1 FROM a220 WHERE a0 = ? AND b0 = ?", {objectId, FavoritesGroupId},
                    [&](const ADODB::Recordset&) { favourite = true; });
}

}  // namespace

// An object is a favourite once: a second row would list it twice. Whether
// it is one is read in the step's own transaction, so a base another
// program holds stops the whole step.
FavouriteStep FxDataAdapterX::FavouriteRowStep(FxDataService* service, const ShownObject* shown, int objectId,
                                               bool add) {
  FavouriteStep step = FavouriteStep::kFailed;
  InOneTransaction(*service, [&](FxDataService& s) {
    bool favourite = false;
    if (!BringUpToDate(s) ||
        (shown != nullptr && !StillAsShown(s, *shown, "дерево прочитано заново")) ||
        (shown == nullptr && add && !StandsOn(s, {{RowKind::kObject, objectId}}, "объект не добавлен в избранное")) ||
        !IsFavourite(s, objectId, favourite)) {
      return false;
    }
    if (favourite == add) {
      step = FavouriteStep::kAlready;
      return false;
    }
    if (!(add ? s.ExecuteCommand(" insert into a220 (a0, b0)  values( ?, ? ) ", {objectId, FavoritesGroupId})
              : s.ExecuteCommand(" delete from a220 where  b0 = ? and a0 = ? ", {FavoritesGroupId, objectId}))) {
      return false;
    }
    step = FavouriteStep::kDone;
    return true;
  });
  return step;
}

bool FxDataAdapterX::DeleteObjectRow(FxDataService* service, int objectId) {
  return DeleteObjectRows(service, {objectId});
}

// An object goes with everything that hangs on it: memberships and
// favourites, its layer link, its variants with their views, scope points,
// nodes, items, texts and item points, and its parameters with their values.
// The keys of all those rows stay given, recorded once for every object.
bool FxDataAdapterX::DeleteObjectRows(FxDataService* service, const std::vector<int>& objects) {
  static const char* const kDependents[] = {
      " delete from a220 where a0 = ? ",
      " delete from a222 where r0 = ? ",
      " delete from a296t where r1 in (select p0 from a196 where p1 = ?)"
      " or r0 in (select s0 from a192 where a0 = ?) ",
      " delete from a296d where r1 in (select p0 from a196 where p1 = ?)"
      " or r0 in (select o0 from a5720 where s0 in (select s0 from a192 where a0 = ?)) ",
      " delete from a622 where p0 in (select p0 from a196 where p1 = ?) ",
      " delete from a196 where p1 = ? ",
      " delete from a0920e where it0 in (select it0 from a0920 where it01 in"
      " (select o0 from a5720 where s0 in (select s0 from a192 where a0 = ?))) ",
      " delete from a0922e where it0 in (select it0 from a0920 where it01 in"
      " (select o0 from a5720 where s0 in (select s0 from a192 where a0 = ?))) ",
      " delete from a2907 where r0 in (select it0 from a0920 where it01 in"
      " (select o0 from a5720 where s0 in (select s0 from a192 where a0 = ?))) ",
      " delete from a0920 where it01 in (select o0 from a5720 where s0 in (select s0 from a192 where a0 = ?)) ",
      " delete from a0716 where pp01 in (select o0 from a5720 where s0 in (select s0 from a192 where a0 = ?)) ",
      " delete from a1916 where sp01 in (select o0 from a5720 where s0 in (select s0 from a192 where a0 = ?)) ",
      " delete from a5720 where s0 in (select s0 from a192 where a0 = ?) ",
      " delete from a192 where a0 = ? ",
      " delete from a210 where a0 = ? ",
  };
  std::vector<Statement> statements;
  for (int objectId : objects) {
    for (const char* sql : kDependents) {
      // Every "?" of a statement stands for the object.
      statements.push_back({sql, Values(static_cast<size_t>(std::count(sql, sql + std::strlen(sql), '?')),
                                        _variant_t(objectId))});
    }
  }
  return InOneTransaction(*service, [&](FxDataService& s) {
    return KeepKeysHeld(s, {LastingTable::kObjects, LastingTable::kSizes, LastingTable::kViews,
                            LastingTable::kScopePoints, LastingTable::kNodes, LastingTable::kItems,
                            LastingTable::kParameters}) &&
           RunInTransaction(s, statements);
  });
}

// ---- Own-connection writers

bool FxDataAdapterX::AddToFavorites(CString dbKey, int objectId) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& s) {
    return FavouriteRowStep(&s, nullptr, objectId, true) != FavouriteStep::kFailed;
  });
}

bool FxDataAdapterX::RemoveFromFavorites(CString dbKey, int objectId) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& s) {
    return FavouriteRowStep(&s, nullptr, objectId, false) != FavouriteStep::kFailed;
  });
}

FavouriteStep FxDataAdapterX::AddShownFavourite(CString dbKey, const ShownObject& shown) {
  return OnOwnConnection(dbKey, FavouriteStep::kFailed,
                         [&](FxDataService& s) { return FavouriteRowStep(&s, &shown, shown.key, true); });
}

FavouriteStep FxDataAdapterX::RemoveShownFavourite(CString dbKey, const ShownObject& shown) {
  return OnOwnConnection(dbKey, FavouriteStep::kFailed,
                         [&](FxDataService& s) { return FavouriteRowStep(&s, &shown, shown.key, false); });
}

int FxDataAdapterX::InsertGroup(CString dbKey, CString name, int parentGroupId) {
  return OnOwnConnection(dbKey, 0, [&](FxDataService& s) { return InsertGroupRow(&s, name, parentGroupId); });
}

int FxDataAdapterX::InsertShownGroup(CString dbKey, CString name, const ShownGroup& parent) {
  return OnOwnConnection(dbKey, 0, [&](FxDataService& s) { return InsertGroupRow(&s, name, parent.key, &parent.name); });
}

bool FxDataAdapterX::DeleteGroup(CString dbKey, int groupId) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& s) { return DeleteGroupRow(&s, groupId); });
}

bool FxDataAdapterX::UpdateGroup(CString dbKey, CString name, int groupId) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& s) { return UpdateGroupRow(&s, groupId, name); });
}

// The tree reads the node's level again after a refusal.
bool FxDataAdapterX::UpdateShownGroup(CString dbKey, const ShownGroup& shown, CString name) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& service) {
    return InOneTransaction(service, [&](FxDataService& s) {
      return StillAsShown(s, shown, "дерево прочитано заново") &&
             s.ExecuteCommand(" update a718 set  a1 = ? where ia = ? ", {name, shown.key});
    });
  });
}

int FxDataAdapterX::CreateObject(CString dbKey, CString name, CString designation, CString description,
                                 int groupId) {
  return OnOwnConnection(dbKey, 0, [&](FxDataService& s) {
    int named = LargestObjectOfCommands(dbKey, s);
    return named < 0 ? 0 : InsertObjectRows(&s, name, designation, description, groupId, named);
  });
}

// The command row that a store wrote for the object lies in the command
// file of its key, another database: a deletion that cannot take it keeps
// the object, and the object's rows commit before the row goes, so that no
// object stays without its command (CommitBeforeCommandFile). Every other
// row naming the id stays (TakeBackStoredCommandRows). An object that is not
// there leaves the command file alone.
bool FxDataAdapterX::DeleteObject(CString dbKey, int objectId) {
  bool result = false;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    FxDataService& service = op.Service();
    Quietly([&] {
      bool existed = false;
      if (!ForEachRow(service, "SELECT a0 FROM a210 WHERE a0 = ?", {objectId},
                      [&](const ADODB::Recordset&) { existed = true; })) {
        return;
      }
      Transaction transaction(service);
      if (!DeleteObjectRow(&service, objectId)) return;
      if (!existed || objectId == 0) {
        transaction.Commit();
        result = true;
        return;
      }
      result = CommitBeforeCommandFile(dbKey, service, transaction,
                                       [&](FxDataService& s) { return TakeBackStoredCommandRows(s, objectId); });
    });
  });
  return result;
}

int FxDataAdapterX::HoldsObject(const CString& dbKey, int objectId) {
  int held = -1;
  Reported([&] {
    Operation op(dbKey, true);
    if (!op.IsOpen()) return;
    Quietly([&] {
      int tables = 0;
      ForEachRow(op.Service(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'a210'", {},
                 [&](const ADODB::Recordset& rs) { tables = IntField(rs, 0); });
      if (tables == 0) return;
      ForEachRow(op.Service(), "SELECT count(*) FROM a210 WHERE a0 = ?", {objectId},
                 [&](const ADODB::Recordset& rs) { held = IntField(rs, 0) > 0 ? 1 : 0; });
    });
  });
  return held;
}

// The tree reads the node's level again after a refusal.
bool FxDataAdapterX::DeleteShownObject(CString dbKey, const ShownObject& shown) {
  bool result = false;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    FxDataService& service = op.Service();
    Quietly([&] {
      Transaction transaction(service);
      if (!StillAsShown(service, shown, "дерево прочитано заново") || !DeleteObjectRow(&service, shown.key)) return;
      result = CommitBeforeCommandFile(dbKey, service, transaction,
                                       [&](FxDataService& s) { return TakeBackStoredCommandRows(s, shown.key); });
    });
  });
  return result;
}

namespace {

// The names of the objects of `list` whose ids `other` lacks, "«a», «b»".
std::string NamesNotIn(const std::vector<std::pair<int, CString>>& list,
                       const std::vector<std::pair<int, CString>>& other) {
  std::string names;
  for (const auto& object : list) {
    if (std::any_of(other.begin(), other.end(), [&](const auto& o) { return o.first == object.first; })) continue;
    names += (names.empty() ? "" : ", ") + Quoted(object.second);
  }
  return names;
}

void Append(std::string& text, const char* separator, const std::string& part) {
  if (!part.empty()) text += (text.empty() ? "" : separator) + part;
}

// What another run did to the groups below since the question read them,
// "добавлены: «a»; удалены: «b»; перенесены из нее: «c»; переименованы: «d»
// в «e»; перенесены: «f»"; empty when they are as shown. `held` answers
// whether the base still holds a group the subtree lost (false also when
// that could not be read: the deletion then fails anyway).
template <class Held>
std::string SubgroupChanges(const std::vector<Subgroup>& shown, const std::vector<Subgroup>& now, Held&& held) {
  std::string added, gone, out, renamed, moved;
  for (const Subgroup& group : now) {
    if (std::none_of(shown.begin(), shown.end(), [&](const Subgroup& s) { return s.key == group.key; }))
      Append(added, ", ", Quoted(group.name));
  }
  for (const Subgroup& group : shown) {
    auto it = std::find_if(now.begin(), now.end(), [&](const Subgroup& s) { return s.key == group.key; });
    if (it == now.end()) {
      Append(held(group.key) ? out : gone, ", ", Quoted(group.name));
      continue;
    }
    if (it->name != group.name) Append(renamed, ", ", Quoted(group.name) + " в " + Quoted(it->name));
    if (it->parent != group.parent) Append(moved, ", ", Quoted(group.name));
  }
  std::string changes;
  if (!added.empty()) Append(changes, "; ", "добавлены: " + added);
  if (!gone.empty()) Append(changes, "; ", "удалены: " + gone);
  if (!out.empty()) Append(changes, "; ", "перенесены из нее: " + out);
  if (!renamed.empty()) Append(changes, "; ", "переименованы: " + renamed);
  if (!moved.empty()) Append(changes, "; ", "перенесены: " + moved);
  return changes;
}

}  // namespace

// The group goes with exactly the subtree its question showed: every group
// below with its key, parent and name, and the objects only it and the
// groups below it hold, all read again in the deletion's transaction.
// Where another run changed any of it (added, renamed, moved or deleted a
// group below, filed an object into it or elsewhere, deleted one), nothing
// is deleted: nothing of another run's is ever deleted unasked, and no
// object is left in no group.
bool FxDataAdapterX::DeleteShownGroup(CString dbKey, const ShownGroup& shown, const TFxObjectRecordList& counted,
                                      const TFxObjectRecordList& subgroups) {
  if (shown.key <= 0 || shown.key >= FavoritesGroupId) return false;
  std::vector<std::pair<int, CString>> asked, own;
  TFxObjectRecord record;
  for (int i = 0; i < counted.GetCount(); ++i) {
    counted.GetAt(i, &record);
    asked.emplace_back(record.GetId(), record.GetName());
  }
  std::vector<Subgroup> shownGroups, groups;
  for (int i = 0; i < subgroups.GetCount(); ++i) {
    subgroups.GetAt(i, &record);
    shownGroups.push_back({record.GetId(), record.GetViewKind(), record.GetName()});
  }
  const char* tail = "группа не удалена, дерево прочитано заново";
  bool result = false;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    FxDataService& service = op.Service();
    Quietly([&] {
      Transaction transaction(service);
      if (!StillAsShown(service, shown, tail) || !ReadSubgroups(service, shown.key, groups) ||
          !ForEachRow(service, kGroupOwnObjects, {shown.key}, [&](const ADODB::Recordset& rs) {
            own.emplace_back(IntField(rs, "a0"), TextField(rs, "a1"));
          })) {
        return;
      }
      std::string detail;
      bool read = true;
      const std::string subgroupChanges = SubgroupChanges(shownGroups, groups, [&](int key) {
        bool held = false;
        read = ForEachRow(service, "SELECT 1 FROM a718 WHERE ia = ?", {key},
                          [&](const ADODB::Recordset&) { held = true; }) && read;
        return held;
      });
      if (!read) return;
      if (!subgroupChanges.empty()) detail = "ее подгруппы не те, что были (" + subgroupChanges + ")";
      const std::string added = NamesNotIn(own, asked);
      // A counted object no longer only in it is either deleted or filed
      // elsewhere too: the box says which.
      std::vector<std::pair<int, CString>> deleted, elsewhere;
      for (const auto& object : asked) {
        if (std::any_of(own.begin(), own.end(), [&](const auto& o) { return o.first == object.first; })) continue;
        bool held = false;
        if (!ForEachRow(service, "SELECT 1 FROM a210 WHERE a0 = ?", {object.first},
                        [&](const ADODB::Recordset&) { held = true; })) {
          return;
        }
        (held ? elsewhere : deleted).push_back(object);
      }
      if (!added.empty() || !deleted.empty() || !elsewhere.empty()) {
        std::string objects;
        Append(objects, "; ", added.empty() ? std::string() : "добавлены: " + added);
        Append(objects, "; ", deleted.empty() ? std::string() : "удалены: " + NamesNotIn(deleted, {}));
        Append(objects, "; ", elsewhere.empty() ? std::string() : "больше не только в ней: " + NamesNotIn(elsewhere, {}));
        Append(detail, "; ",
               kvx::Format("объектов, которые есть только в ней и в ее подгруппах, теперь %d, а не %d (",
                           static_cast<int>(own.size()), static_cast<int>(asked.size())) +
                   objects + ")");
      }
      if (!detail.empty()) {
        RefuseChanged(service, "Группа " + Quoted(shown.name), "изменена", ", пока шел вопрос: " + detail, tail);
        return;
      }
      std::vector<int> ids;
      for (const auto& object : own) ids.push_back(object.first);
      if (!DeleteObjectRows(&service, ids) || !DeleteGroupRow(&service, shown.key)) return;
      result = CommitBeforeCommandFile(dbKey, service, transaction, [&](FxDataService& s) {
        for (const auto& object : own)
          if (!TakeBackStoredCommandRows(s, object.first)) return false;
        return true;
      });
    });
  });
  return result;
}

}  // namespace FxDataServices
