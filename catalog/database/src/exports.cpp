// The export frame: each export creates its adapter, calls one operation,
// deletes the adapter and returns; an exception of the kind it catches is
// reported and deleted and the export answers its neutral value. "All"
// exports catch every exception; "memory" exports only running out of memory,
// so that any other reaches the caller.
#include <memory>
#include <new>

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
template <class R, class F>
R CatchAll(R neutral, F&& body) {
  return kvx::GuardedValue(neutral, [&]() -> R {
    try {
      return body();
    } catch (const _com_error& e) {
      ShowProviderError(e);
      return neutral;
    }
  });
}

template <class R, class F>
R CatchMemory(R neutral, F&& body) {
  try {
    return body();
  } catch (CMemoryException* e) {
    e->ReportError();
    e->Delete();
  } catch (const std::bad_alloc&) {
    CMemoryException().ReportError();
  } catch (const _com_error& e) {
    ShowProviderError(e);
  }
  return neutral;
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

ORVANA_API void UpdateCurrentObjectViews(CString, CListCtrl*, int, int) {}

ORVANA_API TFxIndexMap* FillIndexesGeoViews(CString, int, int) {
  return CatchAll<TFxIndexMap*>(nullptr, [&] { return new TFxIndexMap; });
}

ORVANA_API void UpdateScopePointsView(CString, CListCtrl*, int, int) {}
ORVANA_API void UpdateCurrentGeometryCommands(CString, CListCtrl*, int) {}
ORVANA_API void UpdateCurrentPointsView(CString, CListCtrl*, int, int, int) {}

ORVANA_API bool FillObjectsTree(CString dbKey, CTreeCtrl* tree, HTREEITEM parent) {
  return CatchAll(false, [&] { return ViewAdapter()->FillObjectsTree(dbKey, &tree, parent); });
}

ORVANA_API bool FillSubObjectsTree(CString, CTreeCtrl* tree, HTREEITEM parent, TFxTreeRecord* record) {
  return CatchAll(false, [&] { return ViewAdapter()->FillSubObjectsTree(&tree, parent, record); });
}

ORVANA_API bool FillObjectsList(CString dbKey, CListCtrl* list, int groupId) {
  return CatchAll(false, [&] { return ViewAdapter()->FillObjectsList(dbKey, list, groupId); });
}

ORVANA_API TFxIndexMap* FillSubObjectList(CString, CComboBoxEx*, int) {
  return CatchAll<TFxIndexMap*>(nullptr, [&] {
    gInxs = new TFxIndexMap;
    return gInxs;
  });
}

ORVANA_API void FillSubObjectListCtrl(CString, CListCtrl*, TFxIndexMap*, int) {}
ORVANA_API bool CreateAttributesFields(CString, CListCtrl*, int) { return false; }
ORVANA_API void FillAttributesFields(CString, CListCtrl*, int, int) {}
ORVANA_API void FillDynamicAttributes(CString, CListCtrl*, int, int) {}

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

ORVANA_API DATA_TABLES::TcTableEx* GetDocument(CString, int) {
  return CatchMemory<DATA_TABLES::TcTableEx*>(nullptr, [&] { return new DATA_TABLES::TcTableEx; });
}

// Documents are read only; also exported as DeleteDocument.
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

ORVANA_API bool InsertToFavorites(CString dbKey, int objectId) {
  return CatchMemory(false, [&] { return Adapter()->AddToFavorites(dbKey, objectId); });
}

ORVANA_API bool DeleteFromFavorites(CString dbKey, int objectId) {
  return CatchMemory(false, [&] { return Adapter()->RemoveFromFavorites(dbKey, objectId); });
}

ORVANA_API int InsertGroup(CString dbKey, CString name, int parentId) {
  return CatchMemory(0, [&] { return Adapter()->InsertGroup(dbKey, name, parentId); });
}

ORVANA_API bool DeleteGroup(CString dbKey, int groupId) {
  return CatchMemory(false, [&] { return Adapter()->DeleteGroup(dbKey, groupId); });
}

ORVANA_API bool UpdateGroup(CString dbKey, CString name, int groupId) {
  return CatchMemory(false, [&] { return Adapter()->UpdateGroup(dbKey, name, groupId); });
}

ORVANA_API int InsertObjectName(CString dbKey, CString name, CString specification, CString description,
                                int groupId) {
  return CatchMemory(0, [&] { return Adapter()->CreateObject(dbKey, name, specification, description, groupId); });
}

ORVANA_API bool DeleteObjectDb(CString dbKey, int objectId) {
  return CatchAll(false, [&] { return Adapter()->DeleteObject(dbKey, objectId); });
}

ORVANA_API int LoadGroups(CString, CComboBoxEx*) { return 0; }
ORVANA_API int GetMetaGroups(CString, CComboBoxEx*) { return 0; }

ORVANA_API TFxIndexMap* GetSubObjectIndxs(CString, int) {
  return CatchAll<TFxIndexMap*>(nullptr, [&] { return new TFxIndexMap; });
}

ORVANA_API bool GetObjectSubtypeIxs(CString, TFxIndexMap*, int) { return false; }

// ---- Geometry

ORVANA_API TGeoBlock* GetGeometryBlock(CString, int, int sizeRowId, int objectId) {
  return CatchAll<TGeoBlock*>(nullptr, [&] {
    TGeoBlock* block = new TGeoBlock;
    block->SetType(static_cast<DWORD>(objectId));
    block->SetSubtype(static_cast<DWORD>(sizeRowId));
    return block;
  });
}

ORVANA_API void GetGeoViews(CString, TFxObjectRecordList*, int, int) {}
ORVANA_API void GetScopePoints(CString, TFxPointRecordList*, int, int) {}
ORVANA_API void GetObjectSubSizes(CString, TFxTreeRecordList*, int) {}
ORVANA_API bool UpdateEnumeration() { return false; }
ORVANA_API void GetGeoPoints(CString, TFxPointRecordList*, int, int, int) {}
ORVANA_API void GetObjectGeoCommands(CString, TFxTreeRecordList*, int) {}
ORVANA_API int InsertGeoBlock(CString, int, TGeoBlock*) { return 0; }

// ---- Parameters

ORVANA_API void GetObjectAttributesFields(CString, TFxFieldHeaderList*, int) {}
ORVANA_API void GetObjectAttributes(CString, TFxFieldHeaderList*, int, int) {}
ORVANA_API bool InsertObjectParam(CString, int, int, CString, CString) { return false; }
ORVANA_API bool InsertObjectParams(CString, int, int, TFxFieldHeaderList*) { return false; }
ORVANA_API bool UpdateObjectParam(CString, int, int, CString) { return false; }
ORVANA_API bool DeleteObjectParam(CString, int) { return false; }

// ---- Layers

ORVANA_API void GetLayersView(CString dbKey, TFxTreeRecordList* out) {
  CatchMemory(0, [&] {
    Adapter<FxDataAdapter>()->ReadLayers(dbKey, out);
    return 0;
  });
}

ORVANA_API bool InsertLayer(CString dbKey, CString name) {
  return CatchMemory(false, [&] { return Adapter()->InsertLayer(dbKey, name); });
}

ORVANA_API bool DeleteLayer(CString dbKey, int layerId) {
  return CatchMemory(false, [&] { return Adapter()->DeleteLayer(dbKey, layerId); });
}

ORVANA_API bool UpdateLayer(CString dbKey, int layerId, CString name) {
  return CatchMemory(false, [&] { return Adapter()->UpdateLayer(dbKey, layerId, name); });
}

ORVANA_API bool UpdateObjectLayer(CString dbKey, int objectId, CString layerName) {
  return CatchMemory(false, [&] { return Adapter()->UpdateObjectLayer(dbKey, objectId, layerName); });
}
