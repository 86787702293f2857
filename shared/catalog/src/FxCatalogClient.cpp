/*
 * Sends each catalog operation to an export of the library named by the registry value "ORVDB",
 * through one KeptModule that every client object shares. Each wrapper runs inside m_module.Call
 * with a fallback value and looks its export up by name on every call. When the export is missing
 * it answers that same fallback. Exports that hand out a map or block have a matching free export.
 * KeepAndFree copies the result into the caller's object and gives it back even when copying
 * throws. ProviderReports words load failures.
 */
#include "catalog/FxCatalogClient.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// Orvana's exports as the client calls them.
using GetGroupByObjectFn = int (*)(CString, int);
using LoadItemsFn = int (*)(CString, CComboBoxEx*, int);
using FillIndexesGeoViewsFn = TFxIndexMap* (*)(CString, int, int);
using FillObjectsListFn = bool (*)(CString, CListCtrl*, int);
using FillSubObjectListFn = TFxIndexMap* (*)(CString, CComboBoxEx*, int);
using CreateAttributesFieldsFn = bool (*)(CString, CListCtrl*, int);
using FillListByTwoFn = void (*)(CString, CListCtrl*, int, int);
using FillLayersListFn = void (*)(CString, CListCtrl*);
using GetGeometryBlockFn = TGeoBlock* (*)(CString, int, int, int);
using FreeGeoBlockFn = void (*)(TGeoBlock*);
using FreeGeometryIndexesFn = void (*)(TFxIndexMap*);
using LoadTemplateItemsFn = void (*)(CString, CListCtrl*, CString);
using InsertGroupFn = int (*)(CString, CString, int);
using GetGroupOwnObjectsFn = bool (*)(CString, TFxObjectRecordList*, int);
using DeleteShownGroupFn = bool (*)(CString, int, CString, TFxObjectRecordList*, TFxObjectRecordList*);
using InsertShownGroupFn = int (*)(CString, CString, int, CString);
using UpdateShownGroupFn = bool (*)(CString, int, CString, CString);
using ShownObjectStepFn = int (*)(CString, int, CString);
using DeleteShownLayerFn = bool (*)(CString, int, CString);
using UpdateShownObjectLayerFn = bool (*)(CString, int, int, CString, CString);
using GetViewStampFn = bool (*)(CString, int, int, CString*);
using InsertShownGeoBlockFn = int (*)(CString, int, TGeoBlock*, CString, TFxFieldHeaderList*, TFxFieldHeaderList*, int,
                                      CString, CString);
using StoreShownParamsFn = bool (*)(CString, int, int, TFxFieldHeaderList*, TFxFieldHeaderList*, int);
using DeleteShownObjectFn = bool (*)(CString, int, CString, int);
using InsertLayerFn = bool (*)(CString, CString);
using GetObjectGroupsFn = void (*)(CString, TFxTreeRecordList*, int);
using ObjectTextFn = CString (*)(CString, int);
using GetObjectSubSizesFn = void (*)(CString, TFxTreeRecordList*, int);

// The loader's shared words, and the system's code when the library itself
// cannot be loaded.
class ProviderReports : public kvx::loader::LoadReports {
 public:
  // The system code is printed after a cast to a signed int and is followed by the loader's own
  // reason for that path.
  void LoadFailed(const CString& path, DWORD error) const override {
    AfxMessageBox(kvx::Format("Ошибка загрузки провайдера данных: код %d (%s)", static_cast<int>(error),
                              kvx::loader::LoadFailureReason(path).GetString())
                      .c_str(),
                  MB_ICONERROR);
  }
};

// Hands `keep` what Orvana returned and gives it back to Orvana with `free`,
// also when keeping it throws.
template <class T, class Free, class Keep>
void KeepAndFree(T* returned, Free free, Keep keep) {
  // free runs exactly once on either path, even when `returned` is null. An exception from keep is
  // rethrown only after the object has been given back, so nothing the library handed out is kept
  // past the call.
  try {
    keep(returned);
  } catch (...) {
    free(returned);
    throw;
  }
  free(returned);
}

}  // namespace

const kvx::loader::LoadReports& ProviderLoadReports() {
  // Built on first use and kept until the process exits. KeptCatalogLibrary asks for it before its
  // own static is built, so it is destroyed after the library object that points to it.
  static const ProviderReports reports;
  return reports;
}

void CopyIndexMap(TFxIndexMap& destination, const TFxIndexMap* source) {
  // Emptied first, so a null or empty source leaves an empty destination. SetAt appends each new
  // key, so the walk order carries over: a source walked as 7→1 then 3→2 is walked in the copy as
  // 7 then 3.
  destination.RemoveAll();
  if (source == nullptr || source->IsEmpty()) return;
  DWORD key = 0;
  DWORD value = 0;
  for (POSITION p = source->GetStartPosition(); p != nullptr;) {
    source->GetNextAssoc(p, key, value);
    destination.SetAt(key, value);
  }
}

namespace {

// Orvana is called many times for one command (and for every object placed):
// it stays loaded while the deliverable that compiles this client is.
kvx::loader::KeptModule& KeptCatalogLibrary() {
  // One KeptModule serves every client in this deliverable. The language makes this static's
  // construction at the first client's construction thread-safe.
  static kvx::loader::KeptModule library("ORVDB", &ProviderLoadReports());
  return library;
}

}  // namespace

// A client holds only a reference, so every client object uses the same kept library and registry
// value.
FxCatalogClient::FxCatalogClient() : m_module(KeptCatalogLibrary()) {}

HMODULE FxCatalogClient::LoadModuleByRegistryValue() { return m_module.Load(); }

int FxCatalogClient::GetGroupByObject(CString dbKey, int objectId) {
  return m_module.Call(0, [&] {
    auto fn = m_module.Export<GetGroupByObjectFn>("GetGroupByObject");
    return fn ? fn(dbKey, objectId) : 0;
  });
}

int FxCatalogClient::LoadItems(CString dbKey, CComboBoxEx* combo, int groupId) {
  // -1 is both the fallback and the answer for a missing export, so it stays distinct from 0, the
  // index of a first item.
  return m_module.Call(-1, [&] {
    auto fn = m_module.Export<LoadItemsFn>("LoadItems");
    return fn ? fn(dbKey, combo, groupId) : -1;
  });
}

bool FxCatalogClient::FillIndexesGeoViews(CString dbKey, int objectId, int subtype, TFxIndexMap& views) {
  // Emptied before the call, so every false path leaves `views` empty. `answered` is set only
  // inside keep, after the copy. A null map therefore gives false, while an empty map gives true
  // with empty views. Both exports must exist or nothing is asked.
  views.RemoveAll();
  return m_module.Call(false, [&] {
    auto fill = m_module.Export<FillIndexesGeoViewsFn>("FillIndexesGeoViews");
    auto free = m_module.Export<FreeGeometryIndexesFn>("FreeGeometryIndexes");
    if (fill == nullptr || free == nullptr) return false;
    bool answered = false;
    KeepAndFree(fill(dbKey, objectId, subtype), free, [&](TFxIndexMap* map) {
      CopyIndexMap(views, map);
      answered = map != nullptr;
    });
    return answered;
  });
}

void FxCatalogClient::FillObjectsList(CString dbKey, CListCtrl* list, int groupId) {
  // The export's bool is not used; true only gives Call a value, and the wrapper returns nothing.
  m_module.Call(true, [&] {
    if (auto fn = m_module.Export<FillObjectsListFn>("FillObjectsList")) fn(dbKey, list, groupId);
    return true;
  });
}

void FxCatalogClient::FillSubObjectList(CString dbKey, CComboBoxEx* combo, int objectId, TFxIndexMap& subtypes) {
  m_module.Call(true, [&] {
    auto fill = m_module.Export<FillSubObjectListFn>("FillSubObjectList");
    auto free = m_module.Export<FreeGeometryIndexesFn>("FreeGeometryIndexes");
    // Unlike FillIndexesGeoViews, `subtypes` is not emptied first. A missing export, a null map or
    // an empty map leaves the caller's earlier variants in place. Only a non-empty answer replaces
    // them completely.
    if (fill == nullptr || free == nullptr) return true;
    KeepAndFree(fill(dbKey, combo, objectId), free, [&](TFxIndexMap* map) {
      if (map != nullptr && !map->IsEmpty()) CopyIndexMap(subtypes, map);
    });
    return true;
  });
}

void FxCatalogClient::CreateAttributesFields(CString dbKey, CListCtrl* list, int objectId) {
  m_module.Call(true, [&] {
    if (auto fn = m_module.Export<CreateAttributesFieldsFn>("CreateAttributesFields")) fn(dbKey, list, objectId);
    return true;
  });
}

void FxCatalogClient::FillAttributesFields(CString dbKey, CListCtrl* list, int objectId, int subtype) {
  m_module.Call(true, [&] {
    if (auto fn = m_module.Export<FillListByTwoFn>("FillAttributesFields")) fn(dbKey, list, objectId, subtype);
    return true;
  });
}

void FxCatalogClient::FillDynamicAttributes(CString dbKey, CListCtrl* list, int objectId, int viewId) {
  m_module.Call(true, [&] {
    if (auto fn = m_module.Export<FillListByTwoFn>("FillDynamicAttributes")) fn(dbKey, list, objectId, viewId);
    return true;
  });
}

void FxCatalogClient::FillLayersList(CString dbKey, CListCtrl* list) {
  m_module.Call(true, [&] {
    if (auto fill = m_module.Export<FillLayersListFn>("FillLayersList")) fill(dbKey, list);
    return true;
  });
}

void FxCatalogClient::GetGeometryBlock(IGeoBlock* block, CString dbKey, int viewId, int subtype) {
  // A null block returns before anything reaches Call.
  if (block == nullptr) return;
  m_module.Call(true, [&] {
    auto get = m_module.Export<GetGeometryBlockFn>("GetGeometryBlock");
    auto free = m_module.Export<FreeGeoBlockFn>("FreeGeoBlock");
    if (get == nullptr || free == nullptr) return true;
    // The block's own type goes as the fourth argument, so the geometry read matches that type. A
    // null or empty answer leaves the block as it was, and the answer is freed either way.
    KeepAndFree(get(dbKey, viewId, subtype, static_cast<int>(block->GetType())), free, [&](TGeoBlock* read) {
      if (read != nullptr && !read->IsEmpty()) block->CopyFrom(read);
    });
    return true;
  });
}

int FxCatalogClient::AddShownFavorite(CString dbKey, int objectId, CString name) {
  // 0 is both "not done" and the answer when the export is missing; 1 and 2 can come only from the
  // export.
  return m_module.Call(0, [&] {
    auto fn = m_module.Export<ShownObjectStepFn>("AddShownFavorite");
    return fn ? fn(dbKey, objectId, name) : 0;
  });
}

int FxCatalogClient::RemoveShownFavorite(CString dbKey, int objectId, CString name) {
  return m_module.Call(0, [&] {
    auto fn = m_module.Export<ShownObjectStepFn>("RemoveShownFavorite");
    return fn ? fn(dbKey, objectId, name) : 0;
  });
}

void FxCatalogClient::LoadTemplateItems(CString dbKey, CListCtrl* list, CString pattern) {
  m_module.Call(true, [&] {
    if (auto fn = m_module.Export<LoadTemplateItemsFn>("LoadTemplateItems")) fn(dbKey, list, pattern);
    return true;
  });
}

int FxCatalogClient::InsertGroup(CString dbKey, CString name, int parentId) {
  return m_module.Call(0, [&] {
    auto fn = m_module.Export<InsertGroupFn>("InsertGroup");
    return fn ? fn(dbKey, name, parentId) : 0;
  });
}

int FxCatalogClient::InsertShownGroup(CString dbKey, CString name, int parentId, CString parentName) {
  return m_module.Call(0, [&] {
    auto fn = m_module.Export<InsertShownGroupFn>("InsertShownGroup");
    return fn ? fn(dbKey, name, parentId, parentName) : 0;
  });
}

bool FxCatalogClient::GetGroupSubgroups(CString dbKey, int groupId, TFxObjectRecordList* groups) {
  return m_module.Call(false, [&] {
    // This reuses GetGroupOwnObjects's pointer type because both exports take the same arguments.
    // The library takes the list before the group id, the reverse of this wrapper's order.
    auto fn = m_module.Export<GetGroupOwnObjectsFn>("GetGroupSubgroups");
    return fn != nullptr && fn(dbKey, groups, groupId);
  });
}

bool FxCatalogClient::UpdateShownGroup(CString dbKey, int groupId, CString shownName, CString name) {
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<UpdateShownGroupFn>("UpdateShownGroup");
    return fn != nullptr && fn(dbKey, groupId, shownName, name);
  });
}

bool FxCatalogClient::GetGroupOwnObjects(CString dbKey, int groupId, TFxObjectRecordList* objects) {
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<GetGroupOwnObjectsFn>("GetGroupOwnObjects");
    return fn != nullptr && fn(dbKey, objects, groupId);
  });
}

bool FxCatalogClient::DeleteShownObject(CString dbKey, int objectId, CString name, int groupId) {
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<DeleteShownObjectFn>("DeleteShownObject");
    return fn != nullptr && fn(dbKey, objectId, name, groupId);
  });
}

bool FxCatalogClient::DeleteShownGroup(CString dbKey, int groupId, CString name, TFxObjectRecordList* counted,
                                       TFxObjectRecordList* subgroups) {
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<DeleteShownGroupFn>("DeleteShownGroup");
    return fn != nullptr && fn(dbKey, groupId, name, counted, subgroups);
  });
}

bool FxCatalogClient::InsertLayer(CString dbKey, CString name) {
  return m_module.Call(false, [&] {
    auto insert = m_module.Export<InsertLayerFn>("InsertLayer");
    return insert != nullptr && insert(dbKey, name);
  });
}

bool FxCatalogClient::DeleteShownLayer(CString dbKey, int layerId, CString name) {
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<DeleteShownLayerFn>("DeleteShownLayer");
    return fn != nullptr && fn(dbKey, layerId, name);
  });
}

// The caller's list goes to the export as it is; this wrapper does not clear it first.
void FxCatalogClient::GetObjectGroups(CString dbKey, TFxTreeRecordList* records, int parentId) {
  m_module.Call(true, [&] {
    if (auto fn = m_module.Export<GetObjectGroupsFn>("GetObjectGroups")) fn(dbKey, records, parentId);
    return true;
  });
}

CString FxCatalogClient::GetObjInfos(CString dbKey, int objectId) {
  // An empty text is both the fallback and the answer for a missing export, so an object without
  // text looks the same as an export that cannot be reached.
  return m_module.Call(CString(), [&] {
    auto fn = m_module.Export<ObjectTextFn>("GetObjInfos");
    return fn ? fn(dbKey, objectId) : CString();
  });
}

CString FxCatalogClient::GetObjInfodoc(CString dbKey, int objectId) {
  return m_module.Call(CString(), [&] {
    auto fn = m_module.Export<ObjectTextFn>("GetObjInfodoc");
    return fn ? fn(dbKey, objectId) : CString();
  });
}

bool FxCatalogClient::UpdateShownObjectLayer(CString dbKey, int objectId, int layerId, CString layerName,
                                            CString shownLink) {
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<UpdateShownObjectLayerFn>("UpdateShownObjectLayer");
    return fn != nullptr && fn(dbKey, objectId, layerId, layerName, shownLink);
  });
}

bool FxCatalogClient::GetViewStamp(CString dbKey, int variantId, int viewKind, CString& stamp) {
  // Emptied first, so a false answer never leaves an earlier stamp. The export writes through the
  // address of the caller's CString.
  stamp.Empty();
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<GetViewStampFn>("GetViewStamp");
    return fn != nullptr && fn(dbKey, variantId, viewKind, &stamp);
  });
}

int FxCatalogClient::InsertShownGeoBlock(CString dbKey, int groupId, TGeoBlock* block, CString shownView,
                                         TFxFieldHeaderList* rows, TFxFieldHeaderList* shown, int shownVariant,
                                         CString shownGroup, CString shownViewName) {
  // 0 is both the fallback and "nothing stored", so a missing export reads as a refused store.
  // Every argument is passed on unchanged.
  return m_module.Call(0, [&] {
    auto fn = m_module.Export<InsertShownGeoBlockFn>("InsertShownGeoBlock");
    return fn ? fn(dbKey, groupId, block, shownView, rows, shown, shownVariant, shownGroup, shownViewName) : 0;
  });
}

void FxCatalogClient::GetObjectSubSizes(CString dbKey, TFxTreeRecordList* records, int objectId) {
  m_module.Call(true, [&] {
    if (auto fn = m_module.Export<GetObjectSubSizesFn>("GetObjectSubSizes")) fn(dbKey, records, objectId);
    return true;
  });
}

bool FxCatalogClient::StoreShownParams(CString dbKey, int objectId, int variantId, TFxFieldHeaderList* rows,
                                       TFxFieldHeaderList* shown, int shownVariant) {
  // False from a missing export reads the same as a refused store. Both grid lists go to the
  // export by pointer, and this wrapper does not touch them.
  return m_module.Call(false, [&] {
    auto fn = m_module.Export<StoreShownParamsFn>("StoreShownParams");
    return fn != nullptr && fn(dbKey, objectId, variantId, rows, shown, shownVariant);
  });
}
