// The export frame: each export creates its adapter, calls one operation,
// deletes the adapter and returns; an exception of the kind it catches is
// reported and deleted and the export answers its neutral value. "All"
// exports catch every exception; "memory" exports only running out of memory,
// so that any other reaches the caller.
#include <memory>
#include <new>
#include <utility>

#include "FxDataService.h"
#include "adapters.h"
#include "framework/exceptions.h"
#include "orvana/orvana.h"

using namespace FxDataServices;
using GEOTYPE_DEFINITION::TGeoBlock;

TFxIndexMap* gInxs = nullptr;

namespace {

// An error of the database that an operation left unhandled is shown like
// every other: the caller gets the neutral value, never the error.
// A database held by another program ends the call at its first refusal
// (ExportCall).
template <class R, class F>
R CatchAll(R neutral, F&& body, CallKind kind = CallKind::kReads) {
  ExportCall call(kind);
  return kvx::GuardedValue(neutral, [&]() -> R {
    try {
      return body();
    } catch (const _com_error& e) {
      ReportProviderError(e);
      return neutral;
    }
  });
}

template <class R, class F>
R CatchMemory(R neutral, F&& body, CallKind kind = CallKind::kReads) {
  ExportCall call(kind);
  try {
    return body();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  } catch (const std::bad_alloc&) {
    CMemoryException().ReportError();
  } catch (const _com_error& e) {
    ReportProviderError(e);
  }
  return neutral;
}

// The same for an export that stores: every connection it opens is opened
// to store, so every failure on the way fails the run (ExportCall).
template <class R, class F>
R StoringAll(R neutral, F&& body) {
  return CatchAll(neutral, std::forward<F>(body), CallKind::kStores);
}

template <class R, class F>
R StoringMemory(R neutral, F&& body) {
  return CatchMemory(neutral, std::forward<F>(body), CallKind::kStores);
}

// The adapter of one call, deleted through its virtual destructor.
template <class A = FxDataAdapterX>
std::unique_ptr<A> Adapter() {
  return std::unique_ptr<A>(new A);
}

std::unique_ptr<FxObjectViewAdapter> ViewAdapter() { return std::unique_ptr<FxObjectViewAdapter>(new FxObjectViewAdapter); }

}  // namespace

// ---- Commands

ORVANA_API bool GetCommandDefine(CString dbKey, CString commandName, int objectId, ICmdPattern** definition) {
  return CatchAll(false, [&] {
    if (objectId != 0 && definition != nullptr && *definition != nullptr && (*definition)->GetObjectId() == 0) {
      (*definition)->SetObjectId(static_cast<DWORD>(objectId));
    }
    return Adapter()->ReadCommandDefinition(dbKey, commandName, definition);
  });
}

// ---- Freeing

// Frees a table handed out by GetDocument, cells and all; also exported as FreeCommandDef.
ORVANA_API void FreeDocMem(void* block) {
  CatchMemory(0, [&] {
    delete static_cast<DATA_TABLES::IcTable*>(block);
    return 0;
  });
}
ORVANA_API void FreeCommandDef(void* block) __attribute__((alias("FreeDocMem")));

ORVANA_API void FreeGeometryIndexes(TFxIndexMap* map) {
  CatchMemory(0, [&] {
    if (map == gInxs) gInxs = nullptr;
    delete map;
    return 0;
  });
}

ORVANA_API void FreeGeoBlock(TGeoBlock* block) {
  CatchMemory(0, [&] {
    delete block;
    return 0;
  });
}

// ---- Controls

ORVANA_API int LoadItems(CString dbKey, CComboBoxEx* combo, int groupId) {
  return CatchAll(-1, [&] { return ViewAdapter()->LoadItems(dbKey, combo, groupId); });
}

ORVANA_API void UpdateCurrentObjectViews(CString dbKey, CListCtrl* list, int objectId, int geometryOrder) {
  CatchAll(0, [&] {
    ViewAdapter()->UpdateCurrentObjectViews(dbKey, list, objectId, geometryOrder);
    return 0;
  });
}

// A failed fill deletes the new map and answers null.
ORVANA_API TFxIndexMap* FillIndexesGeoViews(CString dbKey, int objectId, int variantId) {
  std::unique_ptr<TFxIndexMap> map;
  return CatchAll<TFxIndexMap*>(nullptr, [&] {
    map.reset(new TFxIndexMap);
    if (!ViewAdapter()->FillIndexesGeoViews(dbKey, objectId, variantId, map.get())) return static_cast<TFxIndexMap*>(nullptr);
    return map.release();
  });
}

ORVANA_API void UpdateScopePointsView(CString dbKey, CListCtrl* list, int geometryId, int sizeRowId) {
  CatchAll(0, [&] {
    ViewAdapter()->UpdateScopePointsView(dbKey, list, geometryId, sizeRowId);
    return 0;
  });
}

ORVANA_API void UpdateCurrentGeometryCommands(CString dbKey, CListCtrl* list, int geometryId) {
  CatchAll(0, [&] {
    ViewAdapter()->UpdateCurrentGeometryCommands(dbKey, list, geometryId);
    return 0;
  });
}

ORVANA_API void UpdateCurrentPointsView(CString dbKey, CListCtrl* list, int geometryId, int sizeRowId, int objectId) {
  CatchAll(0, [&] {
    ViewAdapter()->UpdateCurrentPointsView(dbKey, list, geometryId, sizeRowId, objectId);
    return 0;
  });
}

ORVANA_API bool FillObjectsTree(CString dbKey, CTreeCtrl* tree, HTREEITEM parent) {
  return CatchAll(false, [&] { return ViewAdapter()->FillObjectsTree(dbKey, &tree, parent); });
}

ORVANA_API bool FillSubObjectsTree(CString, CTreeCtrl* tree, HTREEITEM parent, TFxTreeRecord* record) {
  return CatchAll(false, [&] { return ViewAdapter()->FillSubObjectsTree(&tree, parent, record); });
}

ORVANA_API bool FillObjectsList(CString dbKey, CListCtrl* list, int groupId) {
  return CatchAll(false, [&] { return ViewAdapter()->FillObjectsList(dbKey, list, groupId); });
}

// The new map is the caller's whatever the fill gave.
ORVANA_API TFxIndexMap* FillSubObjectList(CString dbKey, CComboBoxEx* combo, int objectId) {
  TFxIndexMap* map = nullptr;
  CatchAll<TFxIndexMap*>(nullptr, [&] {
    map = new TFxIndexMap;
    gInxs = map;
    ViewAdapter()->FillSubObjectList(dbKey, combo, map, objectId);
    return map;
  });
  return map;
}

ORVANA_API void FillSubObjectListCtrl(CString dbKey, CListCtrl* list, TFxIndexMap* map, int objectId) {
  CatchAll(0, [&] {
    std::unique_ptr<TFxIndexMap> filled(ViewAdapter()->FillSubObjectListCtrl(dbKey, list, objectId));
    if (map != nullptr && filled && !filled->IsEmpty()) {
      map->RemoveAll();
      for (const auto& entry : filled->entries) map->SetAt(entry.first, entry.second);
    }
    return 0;
  });
}

ORVANA_API bool CreateAttributesFields(CString dbKey, CListCtrl* grid, int objectId) {
  return CatchAll(false, [&] { return ViewAdapter()->CreateAttributesFields(dbKey, grid, objectId); });
}

// Without values for the size the grid lists the parameter names.
ORVANA_API void FillAttributesFields(CString dbKey, CListCtrl* grid, int objectId, int sizeRowId) {
  CatchAll(0, [&] {
    auto adapter = ViewAdapter();
    if (!adapter->FillAttributesFields(dbKey, grid, objectId, sizeRowId) && !StoppedByLock()) {
      adapter->CreateAttributesFields(dbKey, grid, objectId);
    }
    return 0;
  });
}

ORVANA_API void FillDynamicAttributes(CString dbKey, CListCtrl* grid, int objectId, int viewId) {
  CatchAll(0, [&] {
    ViewAdapter()->FillDynamicAttributes(dbKey, grid, objectId, viewId);
    return 0;
  });
}

ORVANA_API void FillLayersList(CString dbKey, CListCtrl* list) {
  CatchAll(0, [&] {
    ViewAdapter()->FillLayersList(dbKey, list);
    return 0;
  });
}

ORVANA_API void FillLayersComboList(CString dbKey, CComboBoxEx* combo) {
  CatchAll(0, [&] {
    ViewAdapter()->FillLayersComboList(dbKey, combo);
    return 0;
  });
}

// ---- Documents

// The table whether or not a cell was read; null only when it could not be made.
ORVANA_API DATA_TABLES::TcTableEx* GetDocument(CString dbKey, int documentId) {
  ExportCall call;
  DATA_TABLES::TcTableEx* table =
      CatchMemory<DATA_TABLES::TcTableEx*>(nullptr, [&] { return new DATA_TABLES::TcTableEx; });
  if (table == nullptr) return nullptr;
  CatchAll(0, [&] {
    FxDocDataAdapter adapter;
    adapter.ReadDocument(dbKey, documentId, table);
    return 0;
  });
  return table;
}

// Documents are only read: nothing is written or deleted. Also exported as
// DeleteDocument.
ORVANA_API bool WriteDocument(CString, int, DATA_TABLES::IcTable*) { return false; }
ORVANA_API bool DeleteDocument(CString, int, DATA_TABLES::IcTable*) __attribute__((alias("WriteDocument")));

// ---- Groups, objects and favourites

ORVANA_API void LoadTemplateItems(CString dbKey, CListCtrl* list, CString pattern) {
  CatchAll(0, [&] {
    Adapter()->FindObjects(dbKey, list, pattern);
    return 0;
  });
}

ORVANA_API void GetObjectsByTemplate(CString dbKey, CListCtrl* list, CString pattern) {
  CatchMemory(0, [&] {
    Adapter()->FindObjects(dbKey, list, pattern);
    return 0;
  });
}

ORVANA_API int GetGroupByObject(CString dbKey, int objectId) {
  return CatchAll(0, [&] { return Adapter()->ReadObjectGroup(dbKey, objectId); });
}

ORVANA_API void GetGeoObjects(CString dbKey, TFxObjectRecordList* out, int groupId) {
  CatchMemory(0, [&] {
    Adapter()->ReadGroupObjects(dbKey, out, groupId);
    return 0;
  });
}

ORVANA_API void GetObjectGroups(CString dbKey, TFxTreeRecordList* out, int parentGroupId) {
  CatchMemory(0, [&] {
    Adapter()->ReadGroupContents(dbKey, out, parentGroupId);
    return 0;
  });
}

ORVANA_API CString GetObjInfos(CString dbKey, int objectId) {
  if (dbKey.IsEmpty() || objectId == 0) return CString();
  return CatchAll(CString(), [&] { return Adapter()->ReadObjectInfo(dbKey, objectId); });
}

ORVANA_API CString GetObjInfodoc(CString dbKey, int objectId) {
  if (dbKey.IsEmpty() || objectId == 0) return CString();
  return CatchAll(CString(), [&] { return Adapter()->ReadObjectInfoDoc(dbKey, objectId); });
}

ORVANA_API int AddShownFavorite(CString dbKey, int objectId, CString name) {
  return StoringMemory(0, [&] { return static_cast<int>(Adapter()->AddShownFavourite(dbKey, {objectId, name})); });
}

ORVANA_API int RemoveShownFavorite(CString dbKey, int objectId, CString name) {
  return StoringMemory(0, [&] { return static_cast<int>(Adapter()->RemoveShownFavourite(dbKey, {objectId, name})); });
}

ORVANA_API bool InsertToFavorites(CString dbKey, int objectId) {
  return StoringMemory(false, [&] { return Adapter()->AddToFavorites(dbKey, objectId); });
}

ORVANA_API bool DeleteFromFavorites(CString dbKey, int objectId) {
  return StoringMemory(false, [&] { return Adapter()->RemoveFromFavorites(dbKey, objectId); });
}

ORVANA_API int InsertGroup(CString dbKey, CString name, int parentId) {
  return StoringMemory(0, [&] { return Adapter()->InsertGroup(dbKey, name, parentId); });
}

ORVANA_API bool DeleteGroup(CString dbKey, int groupId) {
  return StoringMemory(false, [&] { return Adapter()->DeleteGroup(dbKey, groupId); });
}

// Read as the first step of a group's deletion: its connection is opened to
// store, so a base that cannot be read fails the deletion the user asked for
// as any store that failed does.
ORVANA_API bool GetGroupOwnObjects(CString dbKey, TFxObjectRecordList* out, int groupId) {
  return StoringMemory(false, [&] { return Adapter()->ReadGroupOwnObjects(dbKey, out, groupId); });
}

// Read with GetGroupOwnObjects as the question of a group's deletion is
// asked: the groups below that the deletion takes.
ORVANA_API bool GetGroupSubgroups(CString dbKey, TFxObjectRecordList* out, int groupId) {
  return StoringMemory(false, [&] { return Adapter()->ReadGroupSubgroups(dbKey, out, groupId); });
}

ORVANA_API int InsertShownGroup(CString dbKey, CString name, int parentId, CString parentName) {
  return StoringMemory(0, [&] { return Adapter()->InsertShownGroup(dbKey, name, {parentId, parentName}); });
}

ORVANA_API bool UpdateGroup(CString dbKey, CString name, int groupId) {
  return StoringMemory(false, [&] { return Adapter()->UpdateGroup(dbKey, name, groupId); });
}

ORVANA_API bool UpdateShownGroup(CString dbKey, int groupId, CString shownName, CString name) {
  return StoringMemory(false, [&] { return Adapter()->UpdateShownGroup(dbKey, {groupId, shownName}, name); });
}

ORVANA_API int InsertObjectName(CString dbKey, CString name, CString designation, CString description,
                                int groupId) {
  return StoringMemory(0, [&] { return Adapter()->CreateObject(dbKey, name, designation, description, groupId); });
}

ORVANA_API bool DeleteObjectDb(CString dbKey, int objectId) {
  return StoringAll(false, [&] { return Adapter()->DeleteObject(dbKey, objectId); });
}

// Quiet: the catalog module asks it of a placed object before it edits it,
// and a base it cannot ask is no answer.
ORVANA_API int ObjectInCatalog(CString dbKey, int objectId) {
  if (dbKey.IsEmpty() || objectId <= 0) return -1;
  return CatchAll(-1, [&] { return Adapter()->HoldsObject(dbKey, objectId); });
}

ORVANA_API bool DeleteShownObject(CString dbKey, int objectId, CString name, int groupId) {
  return StoringAll(false, [&] { return Adapter()->DeleteShownObject(dbKey, {objectId, name, groupId}); });
}

ORVANA_API bool DeleteShownGroup(CString dbKey, int groupId, CString name, TFxObjectRecordList* counted,
                                 TFxObjectRecordList* subgroups) {
  if (counted == nullptr || subgroups == nullptr) return false;
  return StoringAll(false,
                    [&] { return Adapter()->DeleteShownGroup(dbKey, {groupId, name}, *counted, *subgroups); });
}

ORVANA_API int LoadGroups(CString dbKey, CComboBoxEx* combo) {
  return CatchAll(0, [&] { return Adapter()->ReadMetaGroups(dbKey, combo); });
}

ORVANA_API int GetMetaGroups(CString dbKey, CComboBoxEx* combo) {
  return CatchMemory(0, [&] { return Adapter()->ReadMetaGroups(dbKey, combo); });
}

// The map once made, whatever the reading gave.
ORVANA_API TFxIndexMap* GetSubObjectIndxs(CString dbKey, int objectId) {
  TFxIndexMap* map = nullptr;
  CatchAll<TFxIndexMap*>(nullptr, [&] {
    map = new TFxIndexMap;
    Adapter()->ReadVariantIndexes(dbKey, map, objectId);
    return map;
  });
  return map;
}

ORVANA_API bool GetObjectSubtypeIxs(CString dbKey, TFxIndexMap* map, int objectId) {
  return CatchMemory(false, [&] { return Adapter()->ReadVariantIndexes(dbKey, map, objectId); });
}

// ---- Geometry

// The block of the object and size as read, handed out when anything was
// read; a new empty block otherwise. The reading sets nothing that a copy of
// the block would not carry, so the block itself is handed out: a copy would
// cost a second item of every item (a view may have many).
ORVANA_API TGeoBlock* GetGeometryBlock(CString dbKey, int geometryId, int sizeRowId, int objectId) {
  TGeoBlock* result = nullptr;
  CatchAll<TGeoBlock*>(nullptr, [&] {
    result = new TGeoBlock;  // handed out, empty, should the reading fail
    std::unique_ptr<TGeoBlock> block(new TGeoBlock);
    block->SetType(static_cast<DWORD>(objectId));
    block->SetSubtype(static_cast<DWORD>(sizeRowId));
    Adapter()->ReadGeometryBlock(dbKey, block.get(), geometryId, sizeRowId);
    if (!block->IsEmpty()) {
      delete result;
      result = block.release();
    }
    return result;
  });
  return result;
}

ORVANA_API void GetGeoViews(CString dbKey, TFxObjectRecordList* out, int objectId, int variantId) {
  CatchMemory(0, [&] {
    Adapter()->ReadGeometryViews(dbKey, out, objectId, variantId);
    return 0;
  });
}

ORVANA_API void GetScopePoints(CString dbKey, TFxPointRecordList* out, int geometryId, int sizeRowId) {
  CatchMemory(0, [&] {
    Adapter()->ReadScopePoints(dbKey, out, geometryId, sizeRowId);
    return 0;
  });
}

ORVANA_API void GetObjectSubSizes(CString dbKey, TFxTreeRecordList* out, int objectId) {
  CatchMemory(0, [&] {
    Adapter()->ReadGeometryVariants(dbKey, out, objectId);
    return 0;
  });
}

ORVANA_API bool UpdateEnumeration() {
  return StoringAll(false, [&] { return Adapter()->UpdateEnumeration(); });
}

ORVANA_API void GetGeoPoints(CString dbKey, TFxPointRecordList* out, int geometryId, int sizeRowId, int objectId) {
  CatchMemory(0, [&] {
    Adapter<FxDataAdapter>()->ReadCalcNodes(dbKey, out, geometryId, sizeRowId, objectId);
    return 0;
  });
}

// The commands of the named tables, which the coded adapter inherits.
ORVANA_API void GetObjectGeoCommands(CString dbKey, TFxTreeRecordList* out, int geometryId) {
  CatchMemory(0, [&] {
    Adapter()->ReadGeometryCommands(dbKey, out, geometryId);
    return 0;
  });
}

// An empty block is refused with the writer's message and writes nothing.
ORVANA_API int InsertGeoBlock(CString dbKey, int groupId, TGeoBlock* block) {
  return StoringAll(0, [&] { return Adapter()->WriteGeometryBlock(dbKey, groupId, block); });
}

// Read as the first step of a view's store: its connection is opened to
// store, so a base that cannot be read fails the store the user asked for.
ORVANA_API bool GetViewStamp(CString dbKey, int sizeRowId, int viewKind, CString* stamp) {
  return StoringAll(false, [&] { return Adapter()->ReadViewStamp(dbKey, sizeRowId, viewKind, stamp); });
}

ORVANA_API int InsertShownGeoBlock(CString dbKey, int groupId, TGeoBlock* block, CString shownView,
                                   TFxFieldHeaderList* rows, TFxFieldHeaderList* shown, int shownSize,
                                   CString shownGroup, CString shownViewName) {
  if (rows != nullptr && shown == nullptr) return 0;
  const ShownParamRows params{rows, shown, shownSize};
  return StoringAll(0, [&] {
    return Adapter()->WriteGeometryBlock(dbKey, groupId, block, &shownView, rows != nullptr ? &params : nullptr,
                                         &shownGroup, &shownViewName);
  });
}

// ---- Parameters

ORVANA_API void GetObjectAttributesFields(CString dbKey, TFxFieldHeaderList* out, int objectId) {
  CatchMemory(0, [&] {
    Adapter()->ReadParameterHeaders(dbKey, out, objectId);
    return 0;
  });
}

ORVANA_API void GetObjectAttributes(CString dbKey, TFxFieldHeaderList* out, int objectId, int sizeRowId) {
  CatchMemory(0, [&] {
    Adapter()->ReadParameterValues(dbKey, out, objectId, sizeRowId);
    return 0;
  });
}

ORVANA_API bool InsertObjectParam(CString dbKey, int objectId, int sizeRowId, CString name, CString value) {
  return StoringAll(false, [&] { return Adapter()->InsertObjectParam(dbKey, objectId, sizeRowId, name, value); });
}

ORVANA_API bool InsertObjectParams(CString dbKey, int objectId, int sizeRowId, TFxFieldHeaderList* params) {
  return StoringAll(false, [&] { return Adapter()->InsertObjectParams(dbKey, objectId, sizeRowId, params); });
}

// The size comes before the parameter here, after it in the adapter.
ORVANA_API bool UpdateObjectParam(CString dbKey, int sizeRowId, int paramId, CString value) {
  return StoringAll(false, [&] { return Adapter()->UpdateObjectParam(dbKey, paramId, sizeRowId, value); });
}

ORVANA_API bool DeleteObjectParam(CString dbKey, int paramId) {
  return StoringAll(false, [&] { return Adapter()->DeleteObjectParam(dbKey, paramId); });
}

ORVANA_API bool StoreShownParams(CString dbKey, int objectId, int sizeRowId, TFxFieldHeaderList* rows,
                                 TFxFieldHeaderList* shown, int shownSize) {
  if (rows == nullptr || shown == nullptr) return false;
  return StoringAll(false, [&] {
    return Adapter()->StoreShownParams(dbKey, objectId, sizeRowId, {rows, shown, shownSize});
  });
}

// ---- Layers

ORVANA_API void GetLayersView(CString dbKey, TFxTreeRecordList* out) {
  CatchMemory(0, [&] {
    Adapter<FxDataAdapter>()->ReadLayers(dbKey, out);
    return 0;
  });
}

ORVANA_API bool InsertLayer(CString dbKey, CString name) {
  return StoringMemory(false, [&] { return Adapter()->InsertLayer(dbKey, name); });
}

ORVANA_API bool DeleteLayer(CString dbKey, int layerId) {
  return StoringMemory(false, [&] { return Adapter()->DeleteLayer(dbKey, layerId); });
}

ORVANA_API bool DeleteShownLayer(CString dbKey, int layerId, CString name) {
  return StoringMemory(false, [&] { return Adapter()->DeleteShownLayer(dbKey, {layerId, name}); });
}

ORVANA_API bool UpdateLayer(CString dbKey, int layerId, CString name) {
  return StoringMemory(false, [&] { return Adapter()->UpdateLayer(dbKey, layerId, name); });
}

ORVANA_API bool UpdateObjectLayer(CString dbKey, int objectId, CString layerName) {
  return StoringMemory(false, [&] { return Adapter()->UpdateObjectLayer(dbKey, objectId, layerName); });
}

ORVANA_API bool UpdateShownObjectLayer(CString dbKey, int objectId, int layerId, CString layerName,
                                       CString shownLink) {
  return StoringMemory(false, [&] {
    return Adapter()->UpdateShownObjectLayer(dbKey, objectId, {layerId, layerName}, shownLink);
  });
}
