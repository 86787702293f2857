#include "client.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// The words of the catalog and import libraries: the shared ones, and the
// system's code when the library does not load.
class ProviderReports : public kvx::loader::LoadReports {
 public:
  void LoadFailed(const CString&, DWORD error) const override {
    AfxMessageBox(kvx::Format("Ошибка загрузки провайдера данных: код %d", static_cast<int>(error)).c_str(),
                  MB_ICONERROR);
  }
};

const kvx::loader::LoadReports& Provider() {
  static const ProviderReports reports;
  return reports;
}

// The catalog library's exports as this client calls them.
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
using ObjectFlagFn = bool (*)(CString, int);
using LoadTemplateItemsFn = void (*)(CString, CListCtrl*, CString);
using InsertGroupFn = int (*)(CString, CString, int);
using UpdateGroupFn = bool (*)(CString, CString, int);
using InsertLayerFn = bool (*)(CString, CString);
using GetObjectGroupsFn = void (*)(CString, TFxTreeRecordList*, int);
using ObjectTextFn = CString (*)(CString, int);
using UpdateObjectLayerFn = bool (*)(CString, int, CString);
using EditDbObjectFn = bool (*)(CString, HWND, IGeoBlock*);
using GetObjAttributeFn = double (*)(int, int);

// Runs `body` with the library loaded, releases it after; a class-library
// exception is reported and gives `neutral`.
template <class R, class Body>
R WithModule(kvx::loader::RegisteredModule& module, R neutral, Body body) {
  R result = neutral;
  try {
    if (module.Load() != nullptr) result = body(module);
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    result = neutral;
  }
  module.Release();
  return result;
}

}  // namespace

void CopyIndexMap(TFxIndexMap& destination, const TFxIndexMap* source) {
  destination.RemoveAll();
  if (source == nullptr || source->IsEmpty()) return;
  DWORD key = 0;
  DWORD value = 0;
  for (POSITION p = source->GetStartPosition(); p != nullptr;) {
    source->GetNextAssoc(p, key, value);
    destination.SetAt(key, value);
  }
}

FxCatalogClient::FxCatalogClient() : m_module("ORVDB", &Provider()) {}

template <class R, class Body>
R FxCatalogClient::Call(R neutral, Body body) {
  return WithModule(m_module, neutral, body);
}

int FxCatalogClient::GetGroupByObject(CString key, int objectId) {
  return Call(0, [&](auto& m) {
    auto fn = m.template Export<GetGroupByObjectFn>("GetGroupByObject");
    return fn ? fn(key, objectId) : 0;
  });
}

int FxCatalogClient::LoadItems(CString key, CComboBoxEx* combo, int groupId) {
  return Call(-1, [&](auto& m) {
    auto fn = m.template Export<LoadItemsFn>("LoadItems");
    return fn ? fn(key, combo, groupId) : -1;
  });
}

void FxCatalogClient::FillIndexesGeoViews(CString key, int objectId, int subtype, TFxIndexMap& views) {
  Call(0, [&](auto& m) {
    auto fill = m.template Export<FillIndexesGeoViewsFn>("FillIndexesGeoViews");
    auto free = m.template Export<FreeGeometryIndexesFn>("FreeGeometryIndexes");
    if (fill == nullptr || free == nullptr) return 0;
    TFxIndexMap* map = fill(key, objectId, subtype);
    try {
      CopyIndexMap(views, map);
    } catch (...) {
      free(map);
      throw;
    }
    free(map);
    return 0;
  });
}

void FxCatalogClient::FillObjectsList(CString key, CListCtrl* list, int groupId) {
  Call(0, [&](auto& m) {
    if (auto fn = m.template Export<FillObjectsListFn>("FillObjectsList")) fn(key, list, groupId);
    return 0;
  });
}

void FxCatalogClient::FillSubObjectList(CString key, CComboBoxEx* combo, int objectId, TFxIndexMap& subtypes) {
  Call(0, [&](auto& m) {
    auto fill = m.template Export<FillSubObjectListFn>("FillSubObjectList");
    auto free = m.template Export<FreeGeometryIndexesFn>("FreeGeometryIndexes");
    if (fill == nullptr || free == nullptr) return 0;
    TFxIndexMap* map = fill(key, combo, objectId);
    try {
      if (map != nullptr && !map->IsEmpty()) CopyIndexMap(subtypes, map);
    } catch (...) {
      free(map);
      throw;
    }
    free(map);
    return 0;
  });
}

void FxCatalogClient::CreateAttributesFields(CString key, CListCtrl* list, int objectId) {
  Call(0, [&](auto& m) {
    if (auto fn = m.template Export<CreateAttributesFieldsFn>("CreateAttributesFields")) fn(key, list, objectId);
    return 0;
  });
}

void FxCatalogClient::FillAttributesFields(CString key, CListCtrl* list, int objectId, int subtype) {
  Call(0, [&](auto& m) {
    if (auto fn = m.template Export<FillListByTwoFn>("FillAttributesFields")) fn(key, list, objectId, subtype);
    return 0;
  });
}

void FxCatalogClient::FillDynamicAttributes(CString key, CListCtrl* list, int objectId, int viewId) {
  Call(0, [&](auto& m) {
    if (auto fn = m.template Export<FillListByTwoFn>("FillDynamicAttributes")) fn(key, list, objectId, viewId);
    return 0;
  });
}

void FxCatalogClient::FillLayersList(CString key, CListCtrl* list) {
  Call(0, [&](auto& m) {
    if (auto fn = m.template Export<FillLayersListFn>("FillLayersList")) fn(key, list);
    return 0;
  });
}

void FxCatalogClient::GetGeometryBlock(IGeoBlock* block, CString key, int viewId, int subtype) {
  if (block == nullptr) return;
  Call(0, [&](auto& m) {
    auto get = m.template Export<GetGeometryBlockFn>("GetGeometryBlock");
    auto free = m.template Export<FreeGeoBlockFn>("FreeGeoBlock");
    if (get == nullptr || free == nullptr) return 0;
    TGeoBlock* read = get(key, viewId, subtype, static_cast<int>(block->GetType()));
    try {
      if (read != nullptr && !read->IsEmpty()) block->CopyFrom(read);
    } catch (...) {
      free(read);
      throw;
    }
    free(read);
    return 0;
  });
}

bool FxCatalogClient::InsertToFavorites(CString key, int objectId) {
  return Call(false, [&](auto& m) {
    auto fn = m.template Export<ObjectFlagFn>("InsertToFavorites");
    return fn ? fn(key, objectId) : false;
  });
}

bool FxCatalogClient::DeleteFromFavorites(CString key, int objectId) {
  return Call(false, [&](auto& m) {
    auto fn = m.template Export<ObjectFlagFn>("DeleteFromFavorites");
    return fn ? fn(key, objectId) : false;
  });
}

void FxCatalogClient::LoadTemplateItems(CString key, CListCtrl* list, CString pattern) {
  Call(0, [&](auto& m) {
    if (auto fn = m.template Export<LoadTemplateItemsFn>("LoadTemplateItems")) fn(key, list, pattern);
    return 0;
  });
}

int FxCatalogClient::InsertGroup(CString key, CString name, int parentId) {
  return Call(0, [&](auto& m) {
    auto fn = m.template Export<InsertGroupFn>("InsertGroup");
    return fn ? fn(key, name, parentId) : 0;
  });
}

bool FxCatalogClient::UpdateGroup(CString key, CString name, int groupId) {
  return Call(false, [&](auto& m) {
    auto fn = m.template Export<UpdateGroupFn>("UpdateGroup");
    return fn ? fn(key, name, groupId) : false;
  });
}

bool FxCatalogClient::DeleteGroup(CString key, int groupId) {
  return Call(false, [&](auto& m) {
    auto fn = m.template Export<ObjectFlagFn>("DeleteGroup");
    return fn ? fn(key, groupId) : false;
  });
}

bool FxCatalogClient::DeleteObjectDb(CString key, int objectId) {
  return Call(false, [&](auto& m) {
    auto fn = m.template Export<ObjectFlagFn>("DeleteObjectDb");
    return fn ? fn(key, objectId) : false;
  });
}

bool FxCatalogClient::InsertLayer(CString key, CString name) {
  return Call(false, [&](auto& m) {
    auto fn = m.template Export<InsertLayerFn>("InsertLayer");
    return fn ? fn(key, name) : false;
  });
}

bool FxCatalogClient::DeleteLayer(CString key, int layerId) {
  return Call(false, [&](auto& m) {
    auto fn = m.template Export<ObjectFlagFn>("DeleteLayer");
    return fn ? fn(key, layerId) : false;
  });
}

void FxCatalogClient::GetObjectGroups(CString key, TFxTreeRecordList* records, int parentId) {
  Call(0, [&](auto& m) {
    if (auto fn = m.template Export<GetObjectGroupsFn>("GetObjectGroups")) fn(key, records, parentId);
    return 0;
  });
}

CString FxCatalogClient::GetObjInfos(CString key, int objectId) {
  return Call(CString(), [&](auto& m) {
    auto fn = m.template Export<ObjectTextFn>("GetObjInfos");
    return fn ? fn(key, objectId) : CString();
  });
}

CString FxCatalogClient::GetObjInfodoc(CString key, int objectId) {
  return Call(CString(), [&](auto& m) {
    auto fn = m.template Export<ObjectTextFn>("GetObjInfodoc");
    return fn ? fn(key, objectId) : CString();
  });
}

bool FxCatalogClient::UpdateObjectLayer(CString key, int objectId, CString layerName) {
  return Call(false, [&](auto& m) {
    auto fn = m.template Export<UpdateObjectLayerFn>("UpdateObjectLayer");
    return fn ? fn(key, objectId, layerName) : false;
  });
}

FxImportClient::FxImportClient() : m_module("OBJIN.DLL", &Provider()) {}

bool FxImportClient::EditDbObject(CString key, HWND parent, IGeoBlock* block) {
  return WithModule(m_module, false, [&](auto& m) {
    auto fn = m.template Export<EditDbObjectFn>("EditDbObject");
    return fn ? fn(key, parent, block) : false;
  });
}

FxTraitsClient::FxTraitsClient() : m_module("SYLDB") {}

double FxTraitsClient::GetObjAttribute(int objectId, int number) {
  return WithModule(m_module, 0.0, [&](auto& m) {
    auto fn = m.template Export<GetObjAttributeFn>("GetObjAttribute");
    return fn ? fn(objectId, number) : 0.0;
  });
}
