// Every statement the library sends. The texts are fixed: each "?" takes a
// bound value, in order, so no number or name can change what a statement
// does.
#pragma once

namespace sylvor {

// Default axes.
constexpr const char* kAxisQuery = "SELECT objSubty, axN, axDX, axDY, axDZ FROM [deflAxis] WHERE [objID] = ?";
constexpr const char* kAxisTable = " [deflAxis] ";
constexpr const char* kAxisCondition = " objID = ? ";
constexpr const char* kAxisInsert =
    " INSERT INTO [deflAxis] ([objID], [objSubty], [axN], [axDX], [axDY], [axDZ]) VALUES ( ?, ?, ?, ?, ?, ?)";

// Traits and parameters.
constexpr const char* kAttributeValuesQuery =
    "SELECT [avNum], [avValue] FROM [defsAttribs] WHERE [objID] = ? ORDER BY [avNum] ASC";
// Left joins: a reference to a missing row leaves that one trait at its
// default (its columns read NULL) and keeps the others.
constexpr const char* kTraitsQuery =
    "SELECT rnClrs.[clrID], rnClrs.[clrIx], rnClrs.[clrR], rnClrs.[clrG], rnClrs.[clrB], rnClrs.[clrName],"
    "[mlines].[lnID] as [mlineID], [mlines].[lnName] as [mline], [tlines].[lnID] as [tlineID],"
    "[tlines].[lnName] as [tline],[mWght].[lwgID] as [mWghtID], [mWght].[lwgName] as [mWght],"
    " [mWght].[lwgCode] as [mWghtCode], [tWght].[lwgID] as [tWghtID], [tWght].[lwgName] as [tWght],"
    " [tWght].[lwgCode] as [tWghtCode], rnTxtStyles.[txsCode], rnTxtStyles.[txsName],rnLayer.[lrCode],"
    " rnLayer.[lrName], [tr].[objClr] as [refClr], [tr].[objMline] as [refMline], [tr].[objTline] as [refTline],"
    " [tr].[objTxt] as [refTxt], [tr].[objLrn] as [refLrn], [tr].[MLW] as [refMLW], [tr].[TLW] as [refTLW]"
    " FROM [defsTraits] as [tr]"
    " LEFT JOIN [rnClrs] ON rnClrs.[clrID] = [tr].[objClr]"
    " LEFT JOIN [rnLines] as [mlines] ON [mlines].[lnID] = [tr].[objMline]"
    " LEFT JOIN [rnLines] as [tlines] ON [tlines].[lnID] = [tr].[objTline]"
    " LEFT JOIN [rnTxtStyles] ON rnTxtStyles.[txsCode] = [tr].[objTxt]"
    " LEFT JOIN [rnLayer] ON rnLayer.[lrCode] = [tr].[objLrn]"
    " LEFT JOIN [lnWght] as [mWght] ON [mWght].[lwgID] = [tr].[MLW]"
    " LEFT JOIN [lnWght] as [tWght] ON [tWght].[lwgID] = [tr].[TLW]"
    " WHERE [tr].[objID] = ?;";
// A parameter as a dialog showed it: its heading, whether that is the
// heading shown, and its value.
constexpr const char* kParamShownQuery =
    "SELECT [avHead], [avHead] = ? AS [same], [avValue] FROM [defsAttribs] WHERE [objID] = ? AND [avNum] = ?";
constexpr const char* kParamUpdate = " UPDATE [defsAttribs] SET [avValue] = ? WHERE [objID] = ? AND [avNum] = ?";
// Each trait written is the one the traits hold; a trait without an id (0)
// keeps the stored one, so that a dialog writes only the traits its user
// changed and another run's change of any other trait stands.
constexpr const char* kTraitsUpdate =
    " UPDATE [defsTraits] SET [objLrn] = coalesce(nullif(?, 0), [objLrn]),"
    "[objClr] = coalesce(nullif(?, 0), [objClr]),[objMline] = coalesce(nullif(?, 0), [objMline]),"
    "[objTline] = coalesce(nullif(?, 0), [objTline]),[objTxt] = coalesce(nullif(?, 0), [objTxt]),"
    "[MLW] = coalesce(nullif(?, 0), [MLW]),[TLW] = coalesce(nullif(?, 0), [TLW]) WHERE [objID] = ?;";
constexpr const char* kParamValueQuery = "SELECT avValue FROM defsAttribs WHERE objID = ? AND avNum = ? ";
constexpr const char* kObjectColorQuery = "SELECT objColor FROM defsTraits WHERE objID = ? ";
constexpr const char* kParamHeadsQuery = "SELECT avHead, avNum FROM defsAttribs WHERE objID = ?";
constexpr const char* kColorByIndexLookup = " SELECT [clrID], [clrName] FROM rnClrs WHERE [clrIx] = ?";
constexpr const char* kLineTypeLookup = " SELECT [lnID], [lnName] FROM rnLines WHERE [lnName] = ?";
constexpr const char* kWeightLookup = " SELECT [lwgID], [lwgName] FROM lnWght WHERE [lwgCode] = ?";
constexpr const char* kLayerLookup = " SELECT [lrCode], [lrName] FROM rnLayer WHERE [lrName] = ?";
// The row a trait chose, as its list showed it: its name, and whether that is
// the name shown (as the base compares names), by its key. The layer's is
// kLayerShownQuery.
constexpr const char* kColorShownQuery =
    "SELECT [clrName] AS [name], [clrName] = ? AS [same] FROM rnClrs WHERE [clrID] = ?";
constexpr const char* kLineTypeShownQuery =
    "SELECT [lnName] AS [name], [lnName] = ? AS [same] FROM rnLines WHERE [lnID] = ?";
constexpr const char* kTextStyleShownQuery =
    "SELECT [txsName] AS [name], [txsName] = ? AS [same] FROM rnTxtStyles WHERE [txsCode] = ?";
constexpr const char* kWeightShownQuery =
    "SELECT [lwgName] AS [name], [lwgName] = ? AS [same] FROM lnWght WHERE [lwgID] = ?";

// Colours and line types.
constexpr const char* kColorByIdQuery = "SELECT clrR, clrG, clrB FROM rnClrs WHERE clrID = ? ";
constexpr const char* kColorByIndexQuery = "SELECT clrR, clrG, clrB FROM rnClrs WHERE clrIx = ? ";
constexpr const char* kColorIdQuery = "SELECT clrID AS CID FROM rnClrs WHERE clrIx=?";
constexpr const char* kColorUpdate = "UPDATE rnClrs SET [clrName] = ?, [clrR] = ?, [clrG]=?, [clrB]=? WHERE clrID=?";
constexpr const char* kColorInsert = "INSERT INTO rnClrs ([clrIx], [clrName], [clrR], [clrG], [clrB]) VALUES (?,?,?,?,?)";
constexpr const char* kColorMaxQuery = "SELECT MAX(clrID) as CID FROM rnClrs ";
constexpr const char* kLineTypeIdQuery = "SELECT lnID AS LID FROM rnLines WHERE lnName=?";
constexpr const char* kLineTypeInsert = "INSERT INTO rnLines ([lnName], [lnColor], [lnWght]) VALUES (?,0,2)";
constexpr const char* kLineTypeMaxQuery = "SELECT MAX(lnID) as LID FROM rnLines ";
constexpr const char* kColorsList = "SELECT clrID, clrIx, clrName, clrR, clrG, clrB FROM rnClrs;";
constexpr const char* kLineTypesList = "SELECT lnID, lnName FROM rnLines;";
constexpr const char* kWeightsList = "SELECT lwgID, lwgName, WgtAPI FROM lnWght;";
constexpr const char* kTextStylesList = "SELECT txsCode, txsName FROM rnTxtStyles;";
constexpr const char* kLayersList = "SELECT lrCode, lrName FROM rnLayer;";

// Layer names.
constexpr const char* kLayerRowsQuery = "SELECT [lrCode], [lrName], [lrDesc] FROM [rnLayer] ";
constexpr const char* kLayerInsert =
    "INSERT INTO [rnLayer] ([lrCode], [lrName], [lrDesc], [lrColor], [lnCode], [lrOffDisp]) \tVALUES(?, ?, ?, 1, 0, 0)";
constexpr const char* kLayerDelete = "DELETE FROM [rnLayer] WHERE [lrName] = ?";
// The layer of a code as a list showed it: its name, and whether that is the
// name shown (as the base compares names).
constexpr const char* kLayerShownQuery =
    "SELECT [lrName] AS [name], [lrName] = ? AS [same] FROM [rnLayer] WHERE [lrCode] = ?";
constexpr const char* kLayerDeleteShown = "DELETE FROM [rnLayer] WHERE [lrCode] = ?";

}  // namespace sylvor

namespace FxDataServices {

// The three per-object SELECT texts; the object id is their one bound value.
class FxQueryDataAdapter {
 public:
  virtual ~FxQueryDataAdapter() = default;
  const char* AxisQuery() const { return sylvor::kAxisQuery; }
  const char* AttributeValuesQuery() const { return sylvor::kAttributeValuesQuery; }
  const char* TraitsQuery() const { return sylvor::kTraitsQuery; }
};

}  // namespace FxDataServices
