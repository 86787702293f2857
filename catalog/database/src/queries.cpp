// The statements of the geometry readings of both table families. Values are
// bound; the texts that come from database rows (offset expressions, column
// names, the value table's name) are run in the evaluation mode, which lets
// them read that one table and nothing else.
#include "adapters.h"
#include "framework/cstring.h"
#include "operation.h"

namespace FxDataServices {

// Defaulted: destroying the query adapter releases only its members.
FxQueryDataAdapter::~FxQueryDataAdapter() = default;

// ---- Coded tables

Statement FxQueryDataAdapter::ScopePointsQueryX(int geometryId) {
  // One row per scope point of the geometry, with its k199 row joined on ki0; points whose ki0 has
  // no k199 row are left out. The order is by sp0, since sp01 is fixed by the bound key.
  return {" SELECT [sp0],[sp01],[sp1],[sp2],[sp3],[a1916].[ki0],[ki1], [spo], [spa],[spl], [sps], [spx], [spxo] "
          " FROM [a1916] , [k199] "
          " WHERE [sp01] = ? AND [k199].[ki0] = [a1916].[ki0] "
          " ORDER BY  [sp01], [sp0] ",
          {geometryId}};
}

// The readers of a view's nodes and items take their fields by place: keep
// the columns in this order.
Statement FxQueryDataAdapter::CalcNodesQueryX(int geometryId, int itemKey) {
  Statement query{"SELECT [pp0], [pp01], [sp0], [spd], [pp1],  [pp2], [pp3], [spxo]    FROM [a0716]    WHERE [pp01] = ? ",
                  {geometryId}};
  // An item key of 0 reads every node of the geometry; another narrows them to the nodes a2907
  // links to that item (r0 the item, r1 the node). The values are pushed in placeholder order:
  // geometryId, then itemKey.
  if (itemKey != 0) {
    query.sql += " AND [pp0] IN (SELECT [r1] FROM [a2907] WHERE [r0] = ?)";
    query.values.push_back(itemKey);
  }
  return query;
}

Statement FxQueryDataAdapter::GeometryItemsQueryX(int geometryId) {
  // The inner join drops items whose kt0 has no k920 row; the left join keeps items without links,
  // with null r3 and r1, and otherwise gives one row per link, so the rows of one item are
  // consecutive, its links in r3 order, ties by rowid.
  return {"SELECT [a0920].[it0], [it01], [a0920].[kt0], [kt1], [itx], [itl], [itc], [itw], [a2907].[r3], [a2907].[r1] "
          " FROM [a0920] INNER JOIN [k920] as [k920] ON ([a0920].[kt0] = [k920].[kt0]) "
          " LEFT JOIN [a2907] ON ([a2907].[r0] = [a0920].[it0]) "
          " WHERE [it01] = ? ORDER BY [it01], [a0920].[it0], [a2907].[r3], [a2907].rowid ",
          {geometryId}};
}

Statement FxQueryDataAdapter::ItemTextQueryX(int itemKey) {
  return {"SELECT [ite], [itz] FROM [a0920e] WHERE [it0] = ?", {itemKey}};
}

Statement FxQueryDataAdapter::ObjectLayerQueryX(int objectId) {
  // An object with no a222 row, or whose a222.r1 matches no k212 kt0, gives no row.
  return {"SELECT a1, a2, a3, kt1 FROM a210, k212, a222 WHERE kt0=[a222].[r1] AND [a222].[r0] = [a210].[a0] "
          "AND [a210].[a0] = ? ",
          {objectId}};
}

// Only the variant is bound; the first argument is not used.
Statement FxQueryDataAdapter::GeometryViewsQueryX(int, int variantId) {
  return {" SELECT  [a5720].[o0], [a192].[a1], [a5720].[kg0] as [kg0], [k720].[kg1] "
          " FROM [a192], [a5720] , [k720] "
          " WHERE [a192].[s0] = ? AND [a5720].[s0] = [a192].[s0] AND [k720].[kg0] = [a5720].[kg0] ",
          {variantId}};
}

// ---- Named tables

Statement FxQueryDataAdapter::GeometryViewsQuery(int objectId, int variantOrder) {
  // The placeholders take objectId, then variantOrder; the geometry must belong to that object.
  return {" SELECT [git].[gitID] as [GeoId], [defObj].[dobName] as [ObjName], [git].[gitView] as [GeoViewId],"
          " [vw].[gviewName] as [GeoView] , [defObj].[dobReferTable] as [ReferTable]"
          " FROM [defObj] as [defObj], [defObjGeo] AS [git]  "
          "  INNER JOIN [gitViewType] AS [vw] ON ([vw].[gviewID] = [git].[gitView])"
          " WHERE [defObj].[dobId] = ? AND [git].[gitGITOR] = ? AND [git].[objId] = [defObj].[dobId]",
          {objectId, variantOrder}};
}

Statement FxQueryDataAdapter::ScopePointsQuery(int geometryId) {
  return {" SELECT [sc].[gscId],[sc].[gscOrd],[sc].[gscATTRIN],[atr].[attrinName], [sc].[gscLink], [sc].[gscArr],"
          "[defObj].[dobReferTable] as [ReferTable],[sc].[gscAlt], [sc].[gscSubsTo]"
          "   FROM [defObj] as [defObj], [defObjGeo] AS [git] , [gitScPoints] AS [sc] , [gitAttrin] AS [atr]"
          "   WHERE [git].[gitId] = ? AND [git].[ObjId] = [defObj].[dobId] "
          " AND [sc].[gscGIT] = [git].[gitId] AND [atr].[atrinId] = [sc].[gscATTRIN]"
          " ORDER BY  [git].[gitID], [sc].[gscOrd]",
          {geometryId}};
}

Statement FxQueryDataAdapter::CalcScopeQuery(int scopePointId, int geometryId) {
  Statement query{"SELECT [gcsNode] as [BasePoint], [gcsDHt] as [DAxY], [gcsDWd] as [DAxX], [gcsDTh] as [DAxZ] ,"
                  " [defObj].[dobReferTable] as [ReferTable]"
                  "  FROM [gitCalcScope] , [gitScPoints] ,  [defObjGeo] , [defObj]"
                  "  WHERE [gitScPoints].[gscID] = [gcsNode] AND [gitScPoints].[gscGIT] = [defObjGeo].[gitID]"
                  " AND [defObj].[dobID] = [defObjGeo].[objID]",
                  {}};
  // A scope point wins over a geometry: (5, 9) binds only 5, while (0, 9) binds 9.
  if (scopePointId != 0) {
    query.sql += "  AND [gcsNode] = ?";
    query.values.push_back(scopePointId);
  } else if (geometryId != 0) {
    query.sql += " AND [gitScPoints].[gscGIT] = ? ";
    query.values.push_back(geometryId);
  } else {
    return {};  // no scope point and no geometry: nothing is meant
  }
  return query;
}

Statement FxQueryDataAdapter::OffsetValuesQuery(CString dAxY, CString dAxX, CString dAxZ, CString table,
                                                 int sizeRowId) {
  // Without a table there is nothing to read from, so the statement is empty.
  if (table.IsEmpty()) return {};
  CString sql;
  // The three expression texts go in as they stand, unquoted, since they are expressions over the
  // table's columns; only the table name is quoted and only the size is bound. The result row has
  // DAxY, DAxX and DAxZ in that order.
  sql.Format("SELECT  (%s) as DAxY, (%s) as DAxX, (%s) as DAxZ  FROM %s WHERE sizeId = ? ", dAxY.GetString(),
             dAxX.GetString(), dAxZ.GetString(), QuotedName(table).GetString());
  return {sql, {sizeRowId}};
}

Statement FxQueryDataAdapter::CalcNodesQuery(int geometryId, int objectId) {
  Statement query{"SELECT [gcnId], [gcnGID], [gcnOrd] AS [Order], [gitScPoints].[gscOrd]  AS [ScopeLink],"
                  " [gcnDirect] AS [ScopeDirect], [gcnDaY] AS [DAxY],  [gcnDaX] AS [DAxX], [gcnDaZ] AS [DAxZ],"
                  " [defObj].[dobReferTable] as [ReferTable]"
                  "   FROM [gitCalcNodes], [defObjGeo], [defObj], [gitScPoints] "
                  "   WHERE [gitCalcNodes].[gcnGID] = [defObjGeo].[gitID] AND [defObjGeo].[objID] = [defObj].[dobID]"
                  " AND [defObjGeo].[gitID] = ? AND [gitScPoints].[gscID] = [gcnScope]",
                  {geometryId}};
  // An objectId of 0 leaves the geometry as the only filter.
  if (objectId != 0) {
    query.sql += " AND [defObj].[dobID] = ?";
    query.values.push_back(objectId);
  }
  return query;
}

Statement FxQueryDataAdapter::GeometryItemsQuery(int geometryId) {
  // Ordered by gtmID first, so the geometry and order columns only separate rows of equal gtmID.
  return {"SELECT   [gtmID] as [ComId], [gtmItemN] as [Order], [gtmType] as [ComType],"
          " [gitItType].[gittDesc] as [ComName], [gtmGID], [gtmSUBID]"
          " FROM [gitItems] INNER JOIN [gitItType] as [gitItType] ON ([gitItems].[gtmType] = [gitItType].[gittId])"
          " WHERE [gtmGID] = ? ORDER BY [gtmID], [gtmGID],[gtmItemN]",
          {geometryId}};
}

Statement FxQueryDataAdapter::ItemNodeLinksQuery(int commandId) {
  // The node is given by its order within the geometry (gcnOrd), not by its id, and the rows come
  // in link order.
  return {"SELECT grinOrder as itOrder, gcnOrd as pntOrder FROM [grefItemNode] , [gitCalcNodes]"
          "  WHERE [gitCalcNodes].[gcnId] = [grefItemNode].[grinNode] AND [grefItemNode].[grinItem] = ?"
          " ORDER BY grinOrder",
          {commandId}};
}

Statement FxQueryDataAdapter::ItemTextQuery(int commandId) {
  return {"SELECT [gtmTxt] FROM [gitItText] WHERE [gtmID] = ?", {commandId}};
}

Statement FxQueryDataAdapter::ObjectLayerQuery(int geometryId) {
  return {"SELECT [lrName], [dobName] as [ObjName], [gitSubC] as [SubCount]"
          " FROM [defLayers], [refObjLayer], [defObj], [defObjGeo]"
          " WHERE [defObjGeo].[gitID] = ? AND [defLayers].[lrId]=[refObjLayer].lrId"
          " AND [refObjLayer].[objId] = [defObjGeo].[objID] AND [dobID] = [refObjLayer].[objId]",
          {geometryId}};
}

Statement FxQueryDataAdapter::ParameterValuesQuery(const TFxFieldHeaderList* list, int sizeRowId) {
  // A null or empty list, or one without a value table, gives an empty statement.
  if (list == nullptr || list->IsEmpty() || list->GetTableName().IsEmpty()) return {};
  CString columns;
  for (const auto& entry : list->headers) {
    // Columns follow the list's iteration order, so field i of a result row belongs to the i-th
    // header: fields A and B give a leading space, then "A", "B".
    columns += (columns.IsEmpty() ? " " : ", ") + QuotedName(entry.second->GetField());
  }
  CString sql;
  sql.Format("SELECT %s FROM %s WHERE sizeId = ?", columns.GetString(), QuotedName(list->GetTableName()).GetString());
  return {sql, {sizeRowId}};
}

// ---- Value tables

CString QuotedName(const CString& name) {
  CString quoted(name);
  // Embedded double quotes are doubled and the whole is wrapped in double quotes, as SQL quotes an
  // identifier: my"t becomes "my""t".
  quoted.Replace("\"", "\"\"");
  return "\"" + quoted + "\"";
}

double LeadingNumber(const CString& text) { return kvx::StrToDouble(text.GetString()); }

bool IsValueTable(FxDataService& service, const CString& name) {
  // An empty name or the text null is refused before any query runs.
  if (name.IsEmpty() || name == "null") return false;
  bool table = false;
  // Table names are matched ignoring case.
  ForEachRow(service, "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", {name},
             [&](const ADODB::Recordset&) { table = true; });
  if (!table) return false;
  int columns = 0;
  // The three column names are compared in lower case, and all three must be present.
  ForEachRow(service,
             "SELECT name FROM pragma_table_info(?) WHERE lower(name) IN ('fld1', 'sizeid', 'esgord')",
             {name}, [&](const ADODB::Recordset&) { ++columns; });
  return columns == 3;
}

CString ValueTableOf(FxDataService& service, int objectId) {
  CString name;
  // If several rows come back, the last one's name is kept. With none, or a failed query, the name
  // stays empty and IsValueTable refuses it, so the answer is empty.
  ForEachRow(service, "SELECT dobReferTable FROM [defObj] WHERE [dobID] = ?", {objectId},
             [&](const ADODB::Recordset& rs) { name = TextField(rs, "dobReferTable"); });
  return IsValueTable(service, name) ? name : CString();
}

}  // namespace FxDataServices
