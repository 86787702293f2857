// Geometry write into the coded tables: a geometry block stored as an object,
// a variant of it or a view of a variant, with its scope points, calculation
// nodes and items in one transaction of one connection, and the object's
// command row in its command file, all or nothing. The single-row inserts of
// the adapter interface over the coded tables live here too.
#include <memory>

#include "adapters.h"
#include "framework/exceptions.h"
#include "framework/msgbox.h"
#include "geometry/block.h"
#include "lasting_keys.h"
#include "operation.h"
#include "references.h"
#include "shown_rows.h"

namespace FxDataServices {

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::TGeoItem;
using GEOTYPE_DEFINITION::TGeoPoint;

namespace {

constexpr const char* kBadBlock = "Неверный набор входных параметров для функции записи геометрии";

void ShowBadBlock() { MessageBox(nullptr, kBadBlock, "Ошибка", MB_OK | MB_ICONERROR); }

// The value a key map holds for `key`, 0 when none.
DWORD Lookup(const TFxIndexMap* map, DWORD key) {
  DWORD value = 0;
  if (map != nullptr && !map->Lookup(key, value)) value = 0;
  return value;
}

// A text that holds "XX" (in any case, as LIKE compares) is a field to fill in.
bool IsPlaceholder(const CString& text) { return kvx::Utf8ToLower(text.str()).find("xx") != std::string::npos; }

}  // namespace

// ---- The writer

int FxDataAdapterX::WriteGeometryBlock(CString dbKey, int groupId, IGeoBlock* block, const CString* shownView,
                                       const ShownParamRows* params, const CString* shownGroup,
                                       const CString* shownViewName) {
  if (block == nullptr || block->IsEmpty()) {
    ShowBadBlock();
    return 0;
  }
  EXTEND_DEFINITION::IExtData* identity = block->GetExtData();
  CString caption = identity->GetCaption();
  CString comment = identity->GetComment();
  DWORD type = identity->GetType();
  DWORD subtype = identity->GetSubtype();
  CString variantName = comment.IsEmpty() ? caption : comment;
  bool newObject = !caption.IsEmpty() && type == 0;
  bool newVariant = !caption.IsEmpty() && type != 0 && subtype == 0;
  // A view of no kind (1 to 6) cannot be stored either.
  int viewKind = block->GetIntValue3();
  if ((!newObject && !newVariant && (type == 0 || subtype == 0)) || viewKind < 1 || viewKind > 6) {
    ShowBadBlock();
    return 0;
  }

  int objectId = 0, variantId = 0;
  Reported([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    FxDataService* service = &op.Service();
    Quietly([&] {
      Transaction transaction(*service);
      const char* unwritten = "геометрия не записана";
      // What the import showed: the object chosen under its name, and the
      // view its size holds of that kind as the question showed it.
      if (shownView != nullptr && !newObject &&
          !StillAsShown(*service, ShownObject{static_cast<int>(type), caption}, unwritten)) {
        return;
      }
      if (!newObject && !OwnerExists(*service, type, newVariant ? 0 : subtype, unwritten)) return;
      if (shownView != nullptr && !newObject && !newVariant &&
          !StillAsShown(*service,
                        ShownView{static_cast<int>(subtype), viewKind, *shownView,
                                  shownViewName != nullptr ? *shownViewName : CString()},
                        unwritten)) {
        return;
      }
      // A new object goes into the group its node showed, under that name
      // (no name: no node showed one, and the group need only be there).
      if (newObject && shownGroup != nullptr && !shownGroup->IsEmpty() && groupId != 0 &&
          !StillAsShown(*service, ShownGroup{groupId, *shownGroup}, unwritten)) {
        return;
      }
      int object = static_cast<int>(type);
      if (newObject) {
        int named = LargestObjectOfCommands(dbKey, *service);
        if (named < 0) return;
        object = InsertObjectRows(service, caption, "", "", groupId, named);
      }
      if (object <= 0) return;
      int variant = newObject || newVariant ? InsertVariantRow(service, object, 0, variantName) : static_cast<int>(subtype);
      if (variant <= 0) return;
      int geometryId = InsertViewRow(service, variant, static_cast<short>(viewKind), true);
      if (geometryId <= 0) return;

      // Scope points under new keys, remembered by their order keys.
      TFxIndexMap scopeKeys, nodeKeys;
      int next = NextScopePointKey(service);
      if (next <= 0) return;
      IScopePointBlock* scope = block->GetScopePointBlock();
      for (POSITION pos = scope->GetStartPosition(); pos != nullptr;) {
        DWORD order = 0;
        IGeoPoint* point = nullptr;
        scope->GetNextAssoc(pos, order, point);
        if (point == nullptr) continue;
        point->SetId(next);
        if (!InsertScopePointRow(service, geometryId, static_cast<int>(order), point)) return;
        scopeKeys.SetAt(order, static_cast<DWORD>(next++));
      }
      if (!KeepKeyGiven(*service, LastingTable::kScopePoints, next - 1)) return;
      // Calculation nodes, tied to the new keys of their scope points.
      next = NextCalcNodeKey(service);
      if (next <= 0) return;
      GEOTYPE_DEFINITION::IGeoPointsBlock* nodes = block->GetPointsBlock();
      for (POSITION pos = nodes->GetStartPosition(); pos != nullptr;) {
        DWORD key = 0;
        IGeoPoint* node = nullptr;
        nodes->GetNextAssoc(pos, key, node);
        if (node == nullptr) continue;
        node->SetId(next);
        if (!InsertCalcNodeRow(service, geometryId, node, &scopeKeys)) return;
        nodeKeys.SetAt(key, static_cast<DWORD>(next++));
      }
      if (!KeepKeyGiven(*service, LastingTable::kNodes, next - 1)) return;
      // Items with their texts, styles and points; the block's item ids stay.
      next = NextItemKey(service);
      if (next <= 0) return;
      GEOTYPE_DEFINITION::IGeoItemCollection* items = block->GetItemCollection();
      for (POSITION pos = items->GetStartPosition(); pos != nullptr;) {
        DWORD id = 0;
        IGeoItem* item = nullptr;
        items->GetNextAssoc(pos, id, item);
        int key = next++;
        if (item == nullptr) continue;
        if (!InsertItemRow(service, geometryId, key, item)) return;
        GeoPointRefMap* refs = item->GetPointRefs();
        for (POSITION ref = refs->GetStartPosition(); ref != nullptr;) {
          DWORD index = 0, pointKey = 0;
          refs->GetNextAssoc(ref, index, pointKey);
          int nodeKey = static_cast<int>(Lookup(&nodeKeys, pointKey));
          // A point without a node has no row to refer to.
          if (nodeKey != 0 && !InsertItemNodeRow(service, key, nodeKey, static_cast<WORD>(index))) return;
        }
      }
      if (!KeepKeyGiven(*service, LastingTable::kItems, next - 1)) return;
      if (params != nullptr && !WriteShownParamRows(*service, object, variant, *params)) return;
      // The object's command row (in its command file) goes with it: an
      // object without one could never be placed. A new object's id is one
      // that no row names (LargestObjectOfCommands), so its row is its own.
      int commandRow = 0;
      if (!CommitWithCommandFile(
              dbKey, *service, transaction, [&](FxDataService& s) { return InsertCommandRow(&s, object, &commandRow); },
              [&](FxDataService& s) {
                return commandRow == 0 || s.ExecuteCommand("DELETE FROM c000 WHERE c0 = ?", {commandRow});
              })) {
        return;
      }
      objectId = object;
      variantId = variant;
    });
  });
  if (objectId <= 0) return 0;
  if (block->GetType() == 0) block->SetType(static_cast<DWORD>(objectId));
  if (block->GetSubtype() == 0) block->SetSubtype(static_cast<DWORD>(variantId));
  return objectId;
}

bool FxDataAdapterX::ReadViewStamp(const CString& dbKey, int sizeRowId, int viewKind, CString* stamp) {
  if (stamp == nullptr) return false;
  stamp->Empty();
  bool read = false;
  Reported([&] {
    Operation op(dbKey);
    if (op.IsOpen()) Guarded([&] { *stamp = ViewStamp(op.Service(), sizeRowId, viewKind, &read); });
  });
  return read;
}

int FxDataAdapterX::CreateVariant(CString dbKey, int objectId, int, CString name) {
  return OnOwnConnection(dbKey, 0, [&](FxDataService& s) { return InsertVariantRow(&s, objectId, 0, name); });
}

// ---- Row writers on an open service

int FxDataAdapterX::NextVariantOrder(FxDataService* service, int objectId) {
  return NextKey(*service, "SELECT count(*)+1 as rn FROM a192 WHERE a0 = ?", {objectId});
}

int FxDataAdapterX::InsertVariantRow(FxDataService* service, int objectId, int order, CString name) {
  if (service == nullptr || !service->IsConnected() || objectId == 0 || name.IsEmpty()) return 0;
  int key = 0;
  Quietly([&] {
    Transaction transaction(*service);
    if (!StandsOn(*service, {{RowKind::kObject, objectId}}, "подтип не записан")) return;
    int place = order != 0 ? order : NextVariantOrder(service, objectId);
    int next = place > 0 ? NextLastingKey(*service, LastingTable::kSizes) : 0;
    if (place <= 0 || next <= 0) return;
    if (!service->ExecuteCommand(" INSERT INTO a192 (s0, a0, a01, a1) VALUES (?, ?, ?, ?) ", {next, objectId, place, name})) {
      return;
    }
    transaction.Commit();
    key = next;
  });
  return key;
}

// A view already stored for the variant keeps its key; its old geometry goes
// only when the new geometry replaces it.
int FxDataAdapterX::InsertViewRow(FxDataService* service, int variantId, short viewKind, bool newGeometry) {
  if (service == nullptr || !service->IsConnected() || variantId == 0 || viewKind < 1 || viewKind > 6) return 0;
  int key = 0;
  Quietly([&] {
    Transaction transaction(*service);
    if (!StandsOn(*service, {{RowKind::kSize, variantId}}, "вид не записан")) return;
    int existing = 0;
    if (!ForEachRow(*service, "SELECT [o0] as [rn] FROM [a5720] WHERE [s0]=? AND [kg0]=?", {variantId, viewKind},
                    [&](const ADODB::Recordset& rs) { existing = IntField(rs, "rn"); })) {
      return;
    }
    int next = existing;
    if (existing != 0) {
      if ((newGeometry && !DeleteViewGeometry(service, existing)) ||
          !service->ExecuteCommand("DELETE FROM [a5720] WHERE [s0]=? AND [kg0]=?", {variantId, viewKind})) {
        return;
      }
    } else {
      next = NextLastingKey(*service, LastingTable::kViews);
    }
    if (next <= 0) return;
    if (!service->ExecuteCommand("insert into a5720 (o0, s0, kg0) values (?, ?, ?)", {next, variantId, viewKind})) return;
    transaction.Commit();
    key = next;
  });
  return key;
}

// The keys of the rows that go stay given: a view's stamp is made of them.
bool FxDataAdapterX::DeleteViewGeometry(FxDataService* service, int geometryId) {
  if (!KeepKeysHeld(*service, {LastingTable::kScopePoints, LastingTable::kNodes, LastingTable::kItems})) return false;
  static const char* const kRows[] = {
      "DELETE FROM a0920e WHERE it0 IN (SELECT it0 FROM a0920 WHERE it01 = ?)",
      "DELETE FROM a0922e WHERE it0 IN (SELECT it0 FROM a0920 WHERE it01 = ?)",
      "DELETE FROM a2907 WHERE r0 IN (SELECT it0 FROM a0920 WHERE it01 = ?)",
      "DELETE FROM a0920 WHERE it01 = ?",
      "DELETE FROM a0716 WHERE pp01 = ?",
      "DELETE FROM a1916 WHERE sp01 = ?",
  };
  for (const char* sql : kRows) {
    if (!service->ExecuteCommand(sql, {geometryId})) return false;
  }
  return true;
}

int FxDataAdapterX::NextScopePointKey(FxDataService* service) {
  return NextLastingKey(*service, LastingTable::kScopePoints);
}

int FxDataAdapterX::NextCalcNodeKey(FxDataService* service) { return NextLastingKey(*service, LastingTable::kNodes); }

int FxDataAdapterX::NextItemKey(FxDataService* service) { return NextLastingKey(*service, LastingTable::kItems); }

bool FxDataAdapterX::InsertScopePointRow(FxDataService* service, int geometryId, int orderKey, IGeoPoint* point) {
  if (service == nullptr || !service->IsConnected() || geometryId == 0 || point == nullptr) return false;
  return service->ExecuteCommand(
      "insert into a1916 ([sp0], [sp01], [ki0], [sp1], [sp2], [sp3], [spa], [spd], [spl], [sps], [spo], [spx], [spxo])"
      " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
      {point->GetId(), geometryId, point->GetInputType(), point->GetX(), point->GetY(), point->GetZ(),
       static_cast<int>(point->GetArr()), static_cast<int>(point->GetDirection()), point->GetAlt(),
       point->GetSubsTo(), orderKey, static_cast<int>(point->GetLink())});
}

bool FxDataAdapterX::InsertCalcNodeRow(FxDataService* service, int geometryId, IGeoPoint* node,
                                       const TFxIndexMap* scopeKeys) {
  if (service == nullptr || !service->IsConnected() || geometryId == 0 || node == nullptr) return false;
  DWORD scopePoint = Lookup(scopeKeys, node->GetLink());
  if (scopePoint == 0) scopePoint = node->GetLink();
  return service->ExecuteCommand(
      "insert into a0716 ([pp0], [pp01], [sp0], [pp1], [pp2], [pp3], [spd], [spxo]) values (?, ?, ?, ?, ?, ?, ?, ?)",
      {node->GetId(), geometryId, static_cast<int>(scopePoint), node->GetX(), node->GetY(), node->GetZ(),
       static_cast<int>(node->GetDirection()), static_cast<int>(node->GetLink())});
}

// Colour and line weight are stored as they are: -1 (by layer) reads back -1.
bool FxDataAdapterX::InsertItemRow(FxDataService* service, int geometryId, int itemKey, IGeoItem* item) {
  if (service == nullptr || !service->IsConnected() || geometryId == 0 || itemKey == 0 || item == nullptr) return false;
  IGeoItemTraits* traits = item->GetTraits();
  if (!service->ExecuteCommand(
          "insert into a0920 ([it0], [it01], [kt0], [itx], [itc], [itl], [itw]) values (?, ?, ?, ?, ?, ?, ?)",
          {itemKey, geometryId, static_cast<int>(item->GetType()), static_cast<int>(item->GetFlag()),
           traits->GetColorIndex(), traits->GetMainLineTypeName(), traits->GetMainLineWeight()})) {
    return false;
  }
  if (item->GetType() != GEOTYPE_DEFINITION::GEO_ITEM_TEXT) return true;
  return WriteItemTextRow(service, itemKey, item->GetText()) && InsertItemStyleRow(service, itemKey, traits);
}

// A field to fill in ("XX" in its text) is stored empty, with the length of
// the text that held it as the characters reserved.
bool FxDataAdapterX::WriteItemTextRow(FxDataService* service, int itemKey, CString text) {
  if (service == nullptr || !service->IsConnected() || itemKey == 0) return false;
  int count = 0;
  if (!ForEachRow(*service, "SELECT count(*) as rn FROM a0920e WHERE it0 = ?", {itemKey},
                  [&](const ADODB::Recordset& rs) { count = IntField(rs, "rn"); })) {
    return false;
  }
  int length = static_cast<int>(kvx::Utf8CharCount(text.str()));
  bool placeholder = IsPlaceholder(text);
  CString stored = placeholder ? CString() : text;
  if (count > 0) {
    return placeholder ? service->ExecuteCommand("update a0920e set ite = '', itz = ? where it0 = ?", {length, itemKey})
                       : service->ExecuteCommand("update a0920e set ite = ? where it0 = ?", {stored, itemKey});
  }
  return service->ExecuteCommand("insert into a0920e (it0, ite, itz) values (?, ?, ?)", {itemKey, stored, length});
}

bool FxDataAdapterX::InsertItemStyleRow(FxDataService* service, int itemKey, IGeoItemTraits* traits) {
  if (service == nullptr || !service->IsConnected() || itemKey == 0 || traits == nullptr) return false;
  return service->ExecuteCommand(
      "insert into a0922e ([it0], [ts], [th], [tob], [tr], [twf], [vmd], [hmd]) values (?, ?, ?, ?, ?, ?, ?, ?)",
      {itemKey, traits->GetTextStyleName(), traits->GetTextHeight(), traits->GetTextOblique(),
       traits->GetTextRotation(), traits->GetTextWidthFactor(), traits->GetTextVerticalMode(),
       traits->GetTextHorizontalMode()});
}

bool FxDataAdapterX::InsertItemNodeRow(FxDataService* service, int itemKey, int nodeKey, WORD order) {
  if (service == nullptr || !service->IsConnected() || itemKey == 0 || nodeKey == 0) return false;
  int index = order;
  if (index == 0) index = NextKey(*service, "select count(*)+1 as rn from a2907 where r0 = ? ", {itemKey});
  if (index <= 0) return false;
  return service->ExecuteCommand(" insert into a2907 (r0, r1, r3) values (?, ?, ?) ", {itemKey, nodeKey, index});
}

// ---- Single-row inserts of the adapter interface

int FxDataAdapterX::InsertGeometryView(CString dbKey, int variantId, int, int viewKind) {
  return OnOwnConnection(dbKey, 0, [&](FxDataService& s) {
    return InsertViewRow(&s, variantId, static_cast<short>(viewKind), false);
  });
}

int FxDataAdapterX::InsertScopePoint(CString, int, WORD, WORD, WORD, WORD, double, double, double) { return 0; }

// The node's link names its scope point by order key; it is stored as the
// scope point too, as no key map is at hand. The key drawn is the answer,
// 0 when the row was not written.
int FxDataAdapterX::InsertCalcNode(CString dbKey, int geometryId, WORD, WORD scopeOrder, double dx, double dy,
                                   double dz) {
  return OnOwnConnection(dbKey, 0, [&](FxDataService& service) {
    int key = 0;
    const bool written = InOneTransaction(service, [&](FxDataService& s) {
      if (!StandsOn(s, {{RowKind::kView, geometryId}}, "узел не записан")) return false;
      TGeoPoint node(dx, dy, dz, scopeOrder, 0);
      key = NextCalcNodeKey(&s);
      if (key <= 0) return false;
      node.SetId(key);
      return InsertCalcNodeRow(&s, geometryId, &node, nullptr);
    });
    return written ? key : 0;
  });
}

int FxDataAdapterX::InsertGeometryCommand(CString dbKey, int geometryId, WORD, WORD type) {
  return OnOwnConnection(dbKey, 0, [&](FxDataService& s) {
    int key = 0;
    Quietly([&] {
      Transaction transaction(s);
      if (!StandsOn(s, {{RowKind::kView, geometryId}}, "элемент не записан")) return;
      TGeoItem item;
      item.SetType(type);
      int next = NextItemKey(&s);
      if (next <= 0 || !InsertItemRow(&s, geometryId, next, &item)) return;
      transaction.Commit();
      key = next;
    });
    return key;
  });
}

bool FxDataAdapterX::InsertCommandNodeLink(CString dbKey, int itemId, WORD order, int, int nodeOrder) {
  return OnOwnConnection(dbKey, false, [&](FxDataService& service) {
    return InOneTransaction(service, [&](FxDataService& s) {
      return StandsOn(s, {{RowKind::kItem, itemId}}, "точка элемента не записана") &&
             InsertItemNodeRow(&s, itemId, nodeOrder, order);
    });
  });
}

}  // namespace FxDataServices
