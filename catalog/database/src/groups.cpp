// Groups, objects and favourites in the coded tables a210 (objects), a220
// (memberships; b0 = 1000000 marks a favourite) and a718 (the group tree).
#include <algorithm>
#include <cstring>

#include "adapters.h"
#include "framework/exceptions.h"
#include "operation.h"

namespace FxDataServices {

namespace {

// The group ids of a group and of every group below it.
constexpr const char* kSubtree =
    "WITH RECURSIVE sub(ia) AS (SELECT ia FROM a718 WHERE ia = ?"
    " UNION SELECT a718.ia FROM a718 JOIN sub ON a718.ip = sub.ia WHERE a718.ia > 0 AND a718.ia < 1000000)"
    " SELECT ia FROM sub";

// Reports a class-library exception of an operation's own work.
template <class F>
void Reported(F&& body) {
  try {
    body();
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
}

// Inserts a list row at `position` with the text, image 0 and the id as item
// data, all 32 bits of it.
void InsertObjectItem(CListCtrl* list, int position, const CString& text, int id) {
  int index = list->InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, position, text, 0, 0, 0, static_cast<LPARAM>(id));
  if (index >= 0) list->SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(id)));
}

std::wstring Wide(const CString& text) { return kvx::Utf8ToWide(text.str()); }

}  // namespace

void FxDataAdapterX::ReadGroupObjects(CString dbKey, TFxObjectRecordList* list, int groupId) {
  if (list == nullptr || !list->Clear()) return;
  CString sql = "SELECT [a0], [a1], [a2]  FROM [a210]";
  Values values;
  if (groupId != 0) {
    sql += "  WHERE [a0] IN (SELECT [a0] FROM [a220] WHERE [b0] = ?)";
    values.push_back(groupId);
  }
  try {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    ForEachRow(op.Service(), sql, values, [&](const ADODB::Recordset& rs) {
      list->Add(IntField(rs, "a0"), Wide(TextField(rs, "a1")).c_str(), 0, nullptr);
    });
  } catch (...) {
    // The list keeps what was read.
  }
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

void FxDataAdapterX::ReadGroupContents(CString dbKey, TFxTreeRecordList* list, int parentGroupId) {
  if (list == nullptr || dbKey.IsEmpty() || !list->Clear()) return;
  Reported([&] {
    Operation op(dbKey, true);
    if (!op.IsOpen()) return;
    Quietly([&] {
      TFxTreeRecord work;
      ForEachRow(op.Service(), "SELECT ia, a1, ip FROM [a718] WHERE ip =  ?", {parentGroupId},
                 [&](const ADODB::Recordset& rs) {
                   work.SetId(IntField(rs, "ia"));
                   work.SetName(TextField(rs, "a1"));
                   ReadGroupContentsOn(&work, &op.Service());
                   list->Add(&work);
                 });
      work.ClearChildren();
      ForEachRow(op.Service(),
                 " select [a210].a0, a1, a2, a3 from a210, a220 where [a210].a0 = [a220].a0 and [a220].b0 = ? ",
                 {parentGroupId}, [&](const ADODB::Recordset& rs) {
                   work.SetId(IntField(rs, "a0") + ObjectIdOffset);
                   work.SetName(TextField(rs, "a1"));
                   list->Add(&work);
                 });
    });
  });
}

void FxDataAdapterX::ReadGroupContentsOn(TFxTreeRecord* parent, FxDataService* service) {
  if (parent == nullptr || service == nullptr) return;
  if (parent->HasChildren() && !parent->ClearChildren()) return;
  TFxTreeRecord work;
  ForEachRow(*service, "SELECT ia, a1, ip FROM [a718] WHERE ip =  ?", {parent->GetId()},
             [&](const ADODB::Recordset& rs) {
               work.SetId(IntField(rs, "ia"));
               work.SetName(TextField(rs, "a1"));
               parent->AddChild(&work);
             });
  ForEachRow(*service,
             " select [a210].a0, a1, a2, a3 from a210, a220 where [a210].a0 = [a220].a0 and [a220].b0 = ? ",
             {parent->GetId()}, [&](const ADODB::Recordset& rs) {
               work.SetId(IntField(rs, "a0") + ObjectIdOffset);
               work.SetName(TextField(rs, "a1"));
               parent->AddChild(&work);
             });
}

CString FxDataAdapterX::ReadObjectInfo(CString dbKey, int objectId) {
  if (dbKey.IsEmpty() || objectId == 0) return CString();
  CString specification, description;
  bool reported = false;
  try {
    Operation op(dbKey);
    if (op.IsOpen()) {
      bool first = true;
      Quietly([&] {
        ForEachRow(op.Service(), "SELECT a2, a3 FROM a210 WHERE a0 = ? ", {objectId}, [&](const ADODB::Recordset& rs) {
          if (first) {
            specification = TextField(rs, "a2");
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
  return specification + " : " + description;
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
                   InsertObjectItem(list, row++, TextField(rs, "a1"), IntField(rs, "a0"));
                 });
    });
  });
}

// ---- Writers

int FxDataAdapterX::InsertGroupRow(FxDataService* service, CString name, int parentId) {
  if (service == nullptr || !service->IsConnected() || name.IsEmpty()) return 0;
  int key = 0;
  Quietly([&] {
    Transaction transaction(*service);
    int next = 0;
    if (!ForEachRow(*service, "select max(ia)+1 as rn from a718 where ia<?", {FavoritesGroupId},
                    [&](const ADODB::Recordset& rs) { next = rs.GetField("rn").IsNull() ? 1 : IntField(rs, "rn"); })) {
      return;
    }
    // The favourites group is no group of the tree: no group takes its key.
    if (next <= 0 || next >= FavoritesGroupId) return;
    if (!service->ExecuteCommand(" insert into a718 (ia, ip, a1) values( ?, ?, ? ) ", {next, parentId, name})) return;
    transaction.Commit();
    key = next;
  });
  return key;
}

bool FxDataAdapterX::UpdateGroupRow(FxDataService* service, int groupId, CString name) {
  bool done = false;
  Quietly([&] {
    Transaction transaction(*service);
    if (!service->ExecuteCommand(" update a718 set  a1 = ? where ia = ? ", {name, groupId})) return;
    transaction.Commit();
    done = true;
  });
  return done;
}

// A group goes with the groups below it and with every membership in them;
// the objects stay in the catalog.
bool FxDataAdapterX::DeleteGroupRow(FxDataService* service, int groupId) {
  bool done = false;
  Quietly([&] {
    Transaction transaction(*service);
    if (groupId > 0 && groupId < FavoritesGroupId) {
      std::vector<int> groups;
      if (!ForEachRow(*service, kSubtree, {groupId},
                      [&](const ADODB::Recordset& rs) { groups.push_back(IntField(rs, "ia")); })) {
        return;
      }
      for (int group : groups) {
        if (!service->ExecuteCommand(" delete from a220 where b0 = ? ", {group}) ||
            !service->ExecuteCommand(" delete from a718 where ia = ? ", {group})) {
          return;
        }
      }
    } else if (!service->ExecuteCommand(" delete from a718 where ia = ? ", {groupId})) {
      return;
    }
    transaction.Commit();
    done = true;
  });
  return done;
}

int FxDataAdapterX::InsertObjectRows(FxDataService* service, CString name, CString specification,
                                     CString description, int groupId) {
  if (service == nullptr || !service->IsConnected() || name.IsEmpty()) return 0;
  int key = 0;
  Quietly([&] {
    Transaction transaction(*service);
    int next = 0;
    if (!ForEachRow(*service, " select max(a0)+1 as rn from a210 ", {},
                    [&](const ADODB::Recordset& rs) { next = rs.GetField("rn").IsNull() ? 1 : IntField(rs, "rn"); })) {
      return;
    }
    if (next <= 0) return;
    if (!service->ExecuteCommand(" insert into a210 (a0, a1, a2, a3) values( ?, ?, ? ,?) ",
                                 {next, name, specification, description}) ||
        !service->ExecuteCommand(" insert into a220 (a0, b0) values( ?, ? ) ", {next, groupId})) {
      return;
    }
    transaction.Commit();
    key = next;
  });
  return key;
}

bool FxDataAdapterX::InsertMembershipRow(FxDataService* service, int objectId, int groupId) {
  bool done = false;
  Quietly([&] {
    Transaction transaction(*service);
    if (!service->ExecuteCommand(" insert into a220 (a0, b0)  values( ?, ? ) ", {objectId, groupId})) return;
    transaction.Commit();
    done = true;
  });
  return done;
}

bool FxDataAdapterX::DeleteMembershipRow(FxDataService* service, int objectId, int groupId) {
  bool done = false;
  Quietly([&] {
    Transaction transaction(*service);
    if (!service->ExecuteCommand(" delete from a220 where  b0 = ? and a0 = ? ", {groupId, objectId})) return;
    transaction.Commit();
    done = true;
  });
  return done;
}

// An object goes with everything that hangs on it: memberships and
// favourites, its layer link, its variants with their views, scope points,
// nodes, items, texts and item points, and its parameters with their values.
bool FxDataAdapterX::DeleteObjectRow(FxDataService* service, int objectId) {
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
  bool done = false;
  Quietly([&] {
    Transaction transaction(*service);
    for (const char* sql : kDependents) {
      // Every "?" of a statement stands for the object.
      Values values(static_cast<size_t>(std::count(sql, sql + std::strlen(sql), '?')), _variant_t(objectId));
      if (!service->ExecuteCommand(sql, values)) return;
    }
    transaction.Commit();
    done = true;
  });
  return done;
}

// ---- Own-connection writers

bool FxDataAdapterX::AddToFavorites(CString dbKey, int objectId) {
  bool result = false;
  Reported([&] {
    Operation op(dbKey);
    if (op.IsOpen()) result = InsertMembershipRow(&op.Service(), objectId, FavoritesGroupId);
  });
  return result;
}

bool FxDataAdapterX::RemoveFromFavorites(CString dbKey, int objectId) {
  bool result = false;
  Reported([&] {
    Operation op(dbKey);
    if (op.IsOpen()) result = DeleteMembershipRow(&op.Service(), objectId, FavoritesGroupId);
  });
  return result;
}

int FxDataAdapterX::InsertGroup(CString dbKey, CString name, int parentGroupId) {
  int result = 0;
  Reported([&] {
    Operation op(dbKey);
    if (op.IsOpen()) result = InsertGroupRow(&op.Service(), name, parentGroupId);
  });
  return result;
}

bool FxDataAdapterX::DeleteGroup(CString dbKey, int groupId) {
  bool result = false;
  Reported([&] {
    Operation op(dbKey);
    if (op.IsOpen()) result = DeleteGroupRow(&op.Service(), groupId);
  });
  return result;
}

bool FxDataAdapterX::UpdateGroup(CString dbKey, CString name, int groupId) {
  bool result = false;
  Reported([&] {
    Operation op(dbKey);
    if (op.IsOpen()) result = UpdateGroupRow(&op.Service(), groupId, name);
  });
  return result;
}

int FxDataAdapterX::CreateObject(CString dbKey, CString name, CString specification, CString description,
                                 int groupId) {
  int result = 0;
  Reported([&] {
    Operation op(dbKey);
    if (op.IsOpen()) result = InsertObjectRows(&op.Service(), name, specification, description, groupId);
  });
  return result;
}

// The object's command row lies in another file (the command database of the
// key): it goes after the object's rows, so that a new object under the same
// key never runs the old command. Its failure has been shown.
bool FxDataAdapterX::DeleteObject(CString dbKey, int objectId) {
  bool result = false;
  bool existed = false;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    Quietly([&] {
      ForEachRow(op.Service(), "SELECT a0 FROM a210 WHERE a0 = ?", {objectId},
                 [&](const ADODB::Recordset&) { existed = true; });
    });
    result = DeleteObjectRow(&op.Service(), objectId);
  });
  if (result && existed && objectId != 0) {
    Reported([&] {
      Operation commands(CommandDatabaseOf(dbKey));
      if (commands.IsOpen()) commands.Service().ExecuteCommand(" delete from c000 where c4 = ? ", {objectId});
    });
  }
  return result;
}

}  // namespace FxDataServices
