// Operations whose tables are read and written by the next stage of the
// library (the named groups and objects, geometry, parameters and
// documents). Until then each answers its neutral result and touches nothing.
#include "adapters.h"

namespace FxDataServices {

// Defaulted: destroying an adapter releases only its members.
FxDataAdapter::~FxDataAdapter() = default;
FxDataAdapterX::~FxDataAdapterX() = default;
FxDocDataAdapter::~FxDocDataAdapter() = default;

// These readings leave the object they are given as it was, neither cleared nor filled, and open
// no connection.
void FxDataAdapter::ReadGroupObjects(CString, TFxObjectRecordList*, int) {}
void FxDataAdapter::ReadGeometryViews(CString, TFxObjectRecordList*, int, int) {}
void FxDataAdapter::ReadScopePoints(CString, TFxPointRecordList*, int, int) {}
void FxDataAdapter::ReadCalcScope(CString, TFxPointRecord*, int, int) {}
void FxDataAdapter::ReadGeometryCommands(CString, TFxTreeRecordList*, int) {}
void FxDataAdapter::ReadCalcNodes(CString, TFxPointRecordList*, int, int, int) {}
void FxDataAdapter::EvaluateNodeOffsets(FxDataService*, TFxPointRecord*, int, int) {}
// false: no block was read, and the block is left as passed.
bool FxDataAdapter::ReadGeometryBlock(CString, IGeoBlock*, int, int) { return false; }
// 0 for the group, the same no-key answer the writers below give.
int FxDataAdapter::ReadObjectGroup(CString, int) { return 0; }
void FxDataAdapter::FindObjects(CString, CListCtrl*, CString) {}
int FxDataAdapter::ReadMetaGroups(CString, CComboBoxEx*) { return 0; }
void FxDataAdapter::ReadGroupContents(CString, TFxTreeRecordList*, int) {}
void FxDataAdapter::ReadGroupContentsOn(TFxTreeRecord*, FxDataService*) {}
void FxDataAdapter::ReadGeometryVariants(CString, TFxTreeRecordList*, int) {}
void FxDataAdapter::ReadParameterHeaders(CString, TFxFieldHeaderList*, int) {}
void FxDataAdapter::ReadParameterValues(CString, TFxFieldHeaderList*, int, int) {}
// Unlike the other readings, this one empties the map it is given, when there is one, and answers
// true, so a caller sees an empty but successful result.
bool FxDataAdapter::ReadVariantIndexes(CString, TFxIndexMap* map, int) {
  if (map != nullptr) map->RemoveAll();
  return true;
}
// An empty text: there is no information to show.
CString FxDataAdapter::ReadObjectInfo(CString, int) { return CString(); }
// Neither favorites change stores anything; false tells the caller so.
bool FxDataAdapter::AddToFavorites(CString, int) { return false; }
bool FxDataAdapter::RemoveFromFavorites(CString, int) { return false; }
// Writers answer 0 where they would return a new key and false where they report success: nothing
// is written.
int FxDataAdapter::InsertGroup(CString, CString, int) { return 0; }
bool FxDataAdapter::DeleteGroup(CString, int) { return false; }
bool FxDataAdapter::UpdateGroup(CString, CString, int) { return false; }
int FxDataAdapter::InsertObject(CString, CString, int) { return 0; }
bool FxDataAdapter::DeleteObject(CString, int) { return false; }
int FxDataAdapter::InsertGeometryView(CString, int, int, int) { return 0; }
int FxDataAdapter::InsertScopePoint(CString, int, WORD, WORD, WORD, WORD, double, double, double) { return 0; }
bool FxDataAdapter::InsertUserMessage(CString, int, CString) { return false; }
int FxDataAdapter::InsertCalcNode(CString, int, WORD, WORD, double, double, double) { return 0; }
int FxDataAdapter::InsertGeometryCommand(CString, int, WORD, WORD) { return 0; }
bool FxDataAdapter::InsertCommandNodeLink(CString, int, WORD, int, int) { return false; }

// The one implementation: the point's kind, link and place go to this
// object's InsertScopePoint.
int FxDataAdapter::InsertScopePointFrom(CString dbKey, int geometryId, WORD order, WORD arr, IGeoPoint* point) {
  // The point's input type is narrowed to WORD and passed with its link ahead of order and arr,
  // then the three coordinates, following InsertScopePoint's argument order.
  return InsertScopePoint(dbKey, geometryId, static_cast<WORD>(point->GetInputType()), point->GetLink(), order, arr,
                          point->GetX(), point->GetY(), point->GetZ());
}

// The coded-table adapter gives the same neutral answers as the named one.
void FxDataAdapterX::ReadGeometryViews(CString, TFxObjectRecordList*, int, int) {}
void FxDataAdapterX::ReadScopePoints(CString, TFxPointRecordList*, int, int) {}
// The coded tables keep no node expressions: the list stays as it was.
void FxDataAdapterX::ReadCalcNodes(CString, TFxPointRecordList*, int, int, int) {}
// false: the block stays as passed.
bool FxDataAdapterX::ReadGeometryBlock(CString, IGeoBlock*, int, int) { return false; }
void FxDataAdapterX::ReadGeometryVariants(CString, TFxTreeRecordList*, int) {}
void FxDataAdapterX::ReadParameterHeaders(CString, TFxFieldHeaderList*, int) {}
void FxDataAdapterX::ReadParameterValues(CString, TFxFieldHeaderList*, int, int) {}
// 0: there is no view key to return.
int FxDataAdapterX::InsertGeometryView(CString, int, int, int) { return 0; }
// Scope points of the coded tables are written with their geometry only.
int FxDataAdapterX::InsertScopePoint(CString, int, WORD, WORD, WORD, WORD, double, double, double) { return 0; }
// As with the named tables, no node, command or link is written, and 0 or false says so.
int FxDataAdapterX::InsertCalcNode(CString, int, WORD, WORD, double, double, double) { return 0; }
int FxDataAdapterX::InsertGeometryCommand(CString, int, WORD, WORD) { return 0; }
bool FxDataAdapterX::InsertCommandNodeLink(CString, int, WORD, int, int) { return false; }

}  // namespace FxDataServices
