// Geometry of the named tables: the lists of views, scope points with their
// sizes, geometry commands and calculation nodes with their offsets, the
// block reading, and the single-row inserts. Sizes and offsets are texts
// (numbers or expressions over the object's value table, "B/2") that the
// database evaluates on one size row, in the evaluation mode: such a
// statement reads the value table and nothing else. A value table name is
// used only when it names a value table of the database (ValueTableOf).
//
// Nodes and the lists' scope points take x from DAxY and y from DAxX, and the
// list controls show y before x; the block reading's scope sizes take x from
// DAxX. The two orders belong together.
#include <memory>

#include "adapters.h"
#include "framework/exceptions.h"
#include "operation.h"
#include "references.h"

namespace FxDataServices {

using GEOTYPE_DEFINITION::GeoPointRefMap;
using GEOTYPE_DEFINITION::TScopePointBlock;

namespace {

// An evaluated offset: a number, 0 for NULL or a text that is none.
double Number(const ADODB::Recordset& rs, const char* name) {
  try {
    return rs.GetField(name).ToDouble();
  } catch (const _com_error&) {
    return 0.0;
  }
}

struct Offsets {
  double y = 0.0, x = 0.0, z = 0.0;  // DAxY, DAxX, DAxZ
};

// Evaluates the three texts on the size row of `table`; false when nothing
// was evaluated (no value table, a statement refused). No row gives 0, 0, 0;
// of several rows the last counts.
bool Evaluate(FxDataService& service, const CString& y, const CString& x, const CString& z, const CString& table,
              int sizeRowId, Offsets& out) {
  if (!IsValueTable(service, table)) return false;
  Statement query = FxQueryDataAdapter().OffsetValuesQuery(y, x, z, table, sizeRowId);
  Offsets result;
  bool evaluated = ForEachEvaluatedRow(service, query.sql, table, query.values, [&](const ADODB::Recordset& rs) {
    result.y = Number(rs, "DAxY");
    result.x = Number(rs, "DAxX");
    result.z = Number(rs, "DAxZ");
  });
  if (evaluated) out = result;
  return evaluated;
}

}  // namespace

// ---- Lists

void FxDataAdapter::ReadGeometryViews(CString dbKey, TFxObjectRecordList* list, int objectId, int variantOrder) {
  ReadObjectRecords(dbKey, list, FxQueryDataAdapter().GeometryViewsQuery(objectId, variantOrder), "GeoId", "ObjName",
                    "GeoViewId", "GeoView");
}

void FxDataAdapter::ReadScopePoints(CString dbKey, TFxPointRecordList* list, int geometryId, int sizeRowId) {
  if (list == nullptr || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    ForEachRow(op.Service(), FxQueryDataAdapter().ScopePointsQuery(geometryId), [&](const ADODB::Recordset& rs) {
      TFxPointRecord record;
      record.SetId(IntField(rs, "gscId"));
      record.SetOrder(IntField(rs, "gscOrd"));
      record.SetText1(TextField(rs, "attrinName"));
      ReadCalcScope(dbKey, &record, geometryId, sizeRowId);
      list->Add(&record);
    });
  });
}

void FxDataAdapter::ReadCalcScope(CString dbKey, TFxPointRecord* record, int geometryId, int sizeRowId) {
  if (record == nullptr) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    CString y, x, z, table;
    ForEachRow(op.Service(), FxQueryDataAdapter().CalcScopeQuery(record->GetId(), geometryId),
            [&](const ADODB::Recordset& rs) {
              y = TextField(rs, "DAxY");
              x = TextField(rs, "DAxX");
              z = TextField(rs, "DAxZ");
              table = TextField(rs, "ReferTable");
            });
    if (y.IsEmpty() || x.IsEmpty() || z.IsEmpty() || table.IsEmpty() || sizeRowId == 0) return;
    Offsets offsets;
    if (Evaluate(op.Service(), y, x, z, table, sizeRowId, offsets)) record->SetXYZ(offsets.y, offsets.x, offsets.z);
  });
}

void FxDataAdapter::ReadGeometryCommands(CString dbKey, TFxTreeRecordList* list, int geometryId) {
  if (list == nullptr || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    TFxTreeRecord record;
    ForEachRow(op.Service(), FxQueryDataAdapter().GeometryItemsQuery(geometryId), [&](const ADODB::Recordset& rs) {
      record.SetId(IntField(rs, "ComId"));
      record.SetName(TextField(rs, "ComName"));
      record.SetKind(WordField(rs, "Order"));
      list->Add(&record);
    });
  });
}

void FxDataAdapter::ReadCalcNodes(CString dbKey, TFxPointRecordList* list, int geometryId, int sizeRowId,
                                  int objectId) {
  if (list == nullptr || !list->Clear()) return;
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    ForEachRow(op.Service(), FxQueryDataAdapter().CalcNodesQuery(geometryId, objectId), [&](const ADODB::Recordset& rs) {
      TFxPointRecord record;
      record.SetId(IntField(rs, "gcnId"));
      record.SetOrder(IntField(rs, "Order"));
      record.SetLink(WordField(rs, "ScopeLink"));
      record.SetText2(TextField(rs, "DAxY"));
      record.SetText3(TextField(rs, "DAxX"));
      record.SetText4(TextField(rs, "DAxZ"));
      record.SetText5(TextField(rs, "ReferTable"));
      EvaluateNodeOffsets(&op.Service(), &record, geometryId, sizeRowId);
      list->Add(&record);
    });
  });
}

void FxDataAdapter::EvaluateNodeOffsets(FxDataService* service, TFxPointRecord* record, int, int sizeRowId) {
  if (service == nullptr || record == nullptr || record->GetText5().IsEmpty()) return;
  Offsets offsets;
  if (Evaluate(*service, record->GetText2(), record->GetText3(), record->GetText4(), record->GetText5(), sizeRowId,
               offsets)) {
    record->SetXYZ(offsets.y, offsets.x, offsets.z);
  }
}

// ---- The block

bool FxDataAdapter::ReadGeometryBlock(CString dbKey, IGeoBlock* block, int geometryId, int sizeRowId) {
  if (block == nullptr || geometryId == 0 || sizeRowId == 0) return false;
  if (ConnectionStringOf(dbKey).IsEmpty()) return true;
  return ReadBlockOn(*this, dbKey, block, geometryId, sizeRowId,
                     [&](FxDataService* service) { ReadBlockLayer(service, block, geometryId); });
}

bool FxDataAdapter::ReadBlockScopePoints(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId) {
  if (service == nullptr || block == nullptr || geometryId == 0 || sizeRowId == 0) return false;
  TScopePointBlock points;
  ForEachRow(*service, FxQueryDataAdapter().ScopePointsQuery(geometryId), [&](const ADODB::Recordset& rs) {
    points.AddScopePoint(IntField(rs, "gscId"), static_cast<DWORD>(IntField(rs, "gscOrd")), WordField(rs, "gscATTRIN"),
                         0.0, 0.0, 0.0, WordField(rs, "gscLink"), WordField(rs, "gscArr"), IntField(rs, "gscAlt"),
                         IntField(rs, "gscSubsTo"));
  });
  if (points.IsEmpty()) return true;
  EvaluateScopeSizes(service, &points, sizeRowId);
  block->SetScopePoints(&points);
  return true;
}

// The sizes of every scope point with an input kind: the numbers written in
// the texts for an object without a value table ("null"), else the texts
// evaluated on the size row.
bool FxDataAdapter::EvaluateScopeSizes(FxDataService* service, IScopePointBlock* points, int sizeRowId) {
  if (service == nullptr || points == nullptr) return false;
  for (POSITION pos = points->GetStartPosition(); pos != nullptr;) {
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    points->GetNextAssoc(pos, key, point);
    if (point == nullptr || point->GetInputType() == 0) continue;
    CString y, x, z, table;
    bool numbers = false;
    ForEachRow(*service, FxQueryDataAdapter().CalcScopeQuery(point->GetId(), 0), [&](const ADODB::Recordset& rs) {
      if (TextField(rs, "ReferTable") == "null") {
        point->SetXYZ(LeadingNumber(TextField(rs, "DAxX")), LeadingNumber(TextField(rs, "DAxY")),
                      LeadingNumber(TextField(rs, "DAxZ")));
        numbers = true;
      } else {
        y = TextField(rs, "DAxY");
        x = TextField(rs, "DAxX");
        z = TextField(rs, "DAxZ");
        table = TextField(rs, "ReferTable");
      }
    });
    if (numbers || y.IsEmpty() || x.IsEmpty() || z.IsEmpty() || table.IsEmpty() || sizeRowId == 0) continue;
    Offsets offsets;
    if (Evaluate(*service, y, x, z, table, sizeRowId, offsets)) point->SetXYZ(offsets.x, offsets.y, offsets.z);
  }
  return true;
}

bool FxDataAdapter::ReadBlockCalcNodes(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId) {
  if (service == nullptr || block == nullptr) return false;
  ForEachRow(*service, FxQueryDataAdapter().CalcNodesQuery(geometryId, 0), [&](const ADODB::Recordset& rs) {
    TFxPointRecord record;
    record.SetId(IntField(rs, "gcnId"));
    record.SetOrder(IntField(rs, "Order"));
    record.SetLink(WordField(rs, "ScopeLink"));
    record.SetDirection(WordField(rs, "ScopeDirect"));
    CString table = TextField(rs, "ReferTable");
    if (table == "null") {
      record.SetXYZ(LeadingNumber(TextField(rs, "DAxY")), LeadingNumber(TextField(rs, "DAxX")),
                    LeadingNumber(TextField(rs, "DAxZ")));
    } else {
      record.SetText2(TextField(rs, "DAxY"));
      record.SetText3(TextField(rs, "DAxX"));
      record.SetText4(TextField(rs, "DAxZ"));
      record.SetText5(table);
      EvaluateNodeOffsets(service, &record, geometryId, sizeRowId);
    }
    block->GetPointsBlock()->SetPoint(static_cast<DWORD>(record.GetOrder()), record.GetLink(), record.GetDirection(),
                                      record.GetX(), record.GetY(), record.GetZ());
  });
  return true;
}

bool FxDataAdapter::ReadBlockItems(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId) {
  if (service == nullptr || block == nullptr || geometryId == 0 || sizeRowId == 0) return false;
  GeoPointRefMap links;
  ForEachRow(*service, FxQueryDataAdapter().GeometryItemsQuery(geometryId), [&](const ADODB::Recordset& rs) {
    int command = IntField(rs, "ComId");
    DWORD type = WordField(rs, "ComType");
    ReadItemNodeLinks(service, &links, command);
    CString text = type == GEOTYPE_DEFINITION::GEO_ITEM_TEXT ? ReadItemText(service, command) : CString();
    block->AddItem(type, WordField(rs, "Order"), &links, text, WordField(rs, "gtmSUBID"));
  });
  return true;
}

bool FxDataAdapter::ReadItemNodeLinks(FxDataService* service, GeoPointRefMap* links, int commandId) {
  if (service == nullptr || links == nullptr) return false;
  links->RemoveAll();
  ForEachRow(*service, FxQueryDataAdapter().ItemNodeLinksQuery(commandId), [&](const ADODB::Recordset& rs) {
    links->SetAt(static_cast<DWORD>(IntField(rs, "itOrder")), static_cast<DWORD>(IntField(rs, "pntOrder")));
  });
  return true;
}

CString FxDataAdapter::ReadItemText(FxDataService* service, int commandId) {
  CString text;
  if (service == nullptr) return text;
  bool first = true;
  ForEachRow(*service, FxQueryDataAdapter().ItemTextQuery(commandId), [&](const ADODB::Recordset& rs) {
    if (first) text = TextField(rs, "gtmTxt");
    first = false;
  });
  return text;
}

bool FxDataAdapter::ReadBlockLayer(FxDataService* service, IGeoBlock* block, int geometryId) {
  if (service == nullptr || block == nullptr || geometryId == 0) return false;
  ForEachRow(*service, FxQueryDataAdapter().ObjectLayerQuery(geometryId), [&](const ADODB::Recordset& rs) {
    block->SetShortValue(WordField(rs, "SubCount"));
    CString layer = TextField(rs, "lrName");
    if (!layer.IsEmpty()) block->GetTraits()->SetLayerName(layer);
  });
  return true;
}

// ---- Single-row inserts

namespace {

// A writer of the named tables on its own connection, in one transaction:
// writer(service) answers the key or 0, and only a key is committed.
template <class F>
int InsertNamed(const CString& dbKey, F&& writer) {
  if (ConnectionStringOf(dbKey).IsEmpty()) return 0;
  return OnOwnConnection(dbKey, 0, [&](FxDataService& s) {
    int key = 0;
    Quietly([&] {
      Transaction transaction(s);
      int written = writer(s);
      if (written <= 0) return;
      transaction.Commit();
      key = written;
    });
    return key;
  });
}

// True when a row of `table` holds `key` in `column` (names fixed by the caller).
bool Written(FxDataService& s, const char* sql, int key) {
  int count = 0;
  ForEachRow(s, sql, {key}, [&](const ADODB::Recordset& rs) { count = rs.GetField(0).ToInt32(); });
  return count > 0;
}

}  // namespace

int FxDataAdapter::InsertGeometryView(CString dbKey, int objectId, int variantOrder, int viewKind) {
  return InsertNamed(dbKey, [&](FxDataService& s) {
    if (!StandsOn(s, {{RowKind::kNamedObject, objectId}}, "вид не записан")) return 0;
    int key = NextKey(s, " SELECT (MAX([gitID]) + 1) AS [GeoId] FROM [defObjGeo] ");
    if (key <= 0) return 0;
    return s.ExecuteSql(" INSERT INTO [defObjGeo] ([objID], [gitGITOR], [gitID], [gitView], [gitTyp], [gitSubC])"
                        " VALUES (?, ?, ?, ?, 2, 1) ",
                        {objectId, variantOrder, key, viewKind})
               ? key
               : 0;
  });
}

// The scope point and its extents (height dy, width dx, thickness dz as
// numbers written with six decimals), both or neither.
int FxDataAdapter::InsertScopePoint(CString dbKey, int geometryId, WORD kind, WORD link, WORD order, WORD arr,
                                    double dx, double dy, double dz) {
  return InsertNamed(dbKey, [&](FxDataService& s) {
    if (!StandsOn(s, {{RowKind::kNamedView, geometryId}}, "точка области не записана")) return 0;
    int key = NextKey(s, " SELECT (MAX([gscID]) + 1) AS [ScopeId] FROM [gitScPoints] ");
    if (key <= 0) return 0;
    if (!s.ExecuteSql(" INSERT INTO [gitScPoints] ([gscID], [gscGIT], [gscATTRIN], [gscLink], [gscOrd], [gscArr])"
                      " VALUES (?, ?, ?, ?, ?, ?) ",
                      {key, geometryId, static_cast<int>(kind), static_cast<int>(link), static_cast<int>(order),
                       static_cast<int>(arr)})) {
      return 0;
    }
    // An empty table starts at 1.
    return s.ExecuteSql(" INSERT INTO [gitCalcScope] ([gcsId], [gcsNode], [gcsOrd], [gcsDHt], [gcsDWd], [gcsDTh])"
                        " SELECT coalesce(MAX([gcsId]), 0) + 1 AS [gcsId], ?, 1, ?, ?, ? FROM [gitCalcScope] ",
                        {key, kvx::Format("%f", dy), kvx::Format("%f", dx), kvx::Format("%f", dz)})
               ? key
               : 0;
  });
}

bool FxDataAdapter::InsertUserMessage(CString dbKey, int scopePointId, CString text) {
  return InsertNamed(dbKey, [&](FxDataService& s) {
           if (!StandsOn(s, {{RowKind::kNamedScopePoint, scopePointId}}, "сообщение не записано")) return 0;
           int key = NextKey(s, " SELECT (MAX([umId]) + 1) AS [RecId] FROM [defUserMessage]  ");
           if (key <= 0) return 0;
           return s.ExecuteSql(" INSERT INTO [defUserMessage] ([umId], [umString]) VALUES (?, ?) ", {key, text}) &&
                          s.ExecuteSql(" INSERT INTO [refPntMessage] ([scId], [umId]) VALUES (?, ?)  ",
                                       {scopePointId, key})
                      ? key
                      : 0;
         }) != 0;
}

// A node of the geometry measured from its scope point of that order; 0
// when the geometry has no such scope point (no row is written).
int FxDataAdapter::InsertCalcNode(CString dbKey, int geometryId, WORD order, WORD scopeOrder, double dx, double dy,
                                  double dz) {
  return InsertNamed(dbKey, [&](FxDataService& s) {
    if (!StandsOn(s, {{RowKind::kNamedView, geometryId}}, "узел не записан")) return 0;
    int key = NextKey(s, "SELECT (MAX([gcnId]) + 1) AS [RecId] FROM [gitCalcNodes]");
    if (key <= 0) return 0;
    if (!s.ExecuteSql(" INSERT INTO [gitCalcNodes] ([gcnId], [gcnGID], [gcnOrd], [gcnScope], [gcnDaX], [gcnDaY], [gcnDaZ])"
                      " select ? as gcnId, ? as gcnGID, ? as gcnOrd, gscId as gcnScope, ? as dX, ? as dY, ? as dZ"
                      " from [gitScPoints] where gscGIT = ? and gscOrd = ? ",
                      {key, geometryId, static_cast<int>(order), kvx::Format("%f", dx), kvx::Format("%f", dy),
                       kvx::Format("%f", dz), geometryId, static_cast<int>(scopeOrder)})) {
      return 0;
    }
    return Written(s, "SELECT count(*) FROM gitCalcNodes WHERE gcnId = ?", key) ? key : 0;
  });
}

int FxDataAdapter::InsertGeometryCommand(CString dbKey, int geometryId, WORD order, WORD type) {
  return InsertNamed(dbKey, [&](FxDataService& s) {
    if (!StandsOn(s, {{RowKind::kNamedView, geometryId}}, "элемент не записан")) return 0;
    int key = NextKey(s, " SELECT (MAX([gtmID]) + 1) AS [RecId] FROM [gitItems] ");
    if (key <= 0) return 0;
    return s.ExecuteSql("INSERT INTO [gitItems] ([gtmID], [gtmItemN], [gtmType], [gtmGID]) VALUES (?, ?, ?, ?)",
                        {key, static_cast<int>(order), static_cast<int>(type), geometryId})
               ? key
               : 0;
  });
}

// One link to every node of the geometry with that order.
bool FxDataAdapter::InsertCommandNodeLink(CString dbKey, int itemId, WORD order, int geometryId, int nodeOrder) {
  if (ConnectionStringOf(dbKey).IsEmpty()) return false;
  return OnOwnConnection(dbKey, false, [&](FxDataService& service) {
    return InOneTransaction(service, [&](FxDataService& s) {
      return StandsOn(s, {{RowKind::kNamedItem, itemId}}, "связь элемента с узлом не записана") &&
             s.ExecuteSql("INSERT INTO [grefItemNode] ([grinItem], [grinNode], [grinOrder])"
                          " SELECT ?, gcnId, ? FROM [gitCalcNodes] WHERE gcnGID = ? AND gcnOrd = ?",
                          {itemId, static_cast<int>(order), geometryId, nodeOrder});
    });
  });
}

// The one implementation: the point's kind, link and place go to this
// object's InsertScopePoint.
int FxDataAdapter::InsertScopePointFrom(CString dbKey, int geometryId, WORD order, WORD arr, IGeoPoint* point) {
  return InsertScopePoint(dbKey, geometryId, static_cast<WORD>(point->GetInputType()), point->GetLink(), order, arr,
                          point->GetX(), point->GetY(), point->GetZ());
}

}  // namespace FxDataServices
