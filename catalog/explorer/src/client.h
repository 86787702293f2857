// The catalog as the explorer's dialogs reach it: the catalog database
// library ("ORVDB"), and beside it the import dialogs library ("OBJIN.DLL")
// and the drafting-traits library ("SYLDB"). Every call loads the library
// by its registry value, looks one export up, calls it and releases the
// library again (a library that was loaded before stays loaded), so each call
// is one database operation on its own connection. A missing export gives
// the default result without a word; a library that cannot be had is told.
#pragma once

#include "catalog/records.h"
#include "framework/framework.h"
#include "geometry/block.h"
#include "loader/RegisteredModule.h"

// Copies a map the catalog made into a map of the caller's: the caller's is
// emptied, then takes the source's pairs in the source's order.
void CopyIndexMap(TFxIndexMap& destination, const TFxIndexMap* source);

class FxCatalogClient {
 public:
  FxCatalogClient();
  // The catalog database library, loaded afresh; null after telling the user.
  HMODULE LoadModuleByRegistryValue() { return m_module.Load(); }

  int GetGroupByObject(CString key, int objectId);
  int LoadItems(CString key, CComboBoxEx* combo, int groupId);
  // The views (kind to view id) of a variant; an empty answer empties `views`.
  void FillIndexesGeoViews(CString key, int objectId, int subtype, TFxIndexMap& views);
  void FillObjectsList(CString key, CListCtrl* list, int groupId);
  // The variants (order to variant id); an empty answer leaves `subtypes` as it was.
  void FillSubObjectList(CString key, CComboBoxEx* combo, int objectId, TFxIndexMap& subtypes);
  void CreateAttributesFields(CString key, CListCtrl* list, int objectId);
  void FillAttributesFields(CString key, CListCtrl* list, int objectId, int subtype);
  void FillDynamicAttributes(CString key, CListCtrl* list, int objectId, int viewId);
  void FillLayersList(CString key, CListCtrl* list);
  // The geometry of a view for the block's object (its type); copied over the
  // block when the catalog has any, the block left alone otherwise.
  void GetGeometryBlock(GEOTYPE_DEFINITION::IGeoBlock* block, CString key, int viewId, int subtype);
  bool InsertToFavorites(CString key, int objectId);
  bool DeleteFromFavorites(CString key, int objectId);
  void LoadTemplateItems(CString key, CListCtrl* list, CString pattern);
  int InsertGroup(CString key, CString name, int parentId);
  bool UpdateGroup(CString key, CString name, int groupId);
  bool DeleteGroup(CString key, int groupId);
  bool DeleteObjectDb(CString key, int objectId);
  bool InsertLayer(CString key, CString name);
  bool DeleteLayer(CString key, int layerId);
  void GetObjectGroups(CString key, TFxTreeRecordList* records, int parentId);
  CString GetObjInfos(CString key, int objectId);
  CString GetObjInfodoc(CString key, int objectId);
  bool UpdateObjectLayer(CString key, int objectId, CString layerName);

 private:
  // Loads the library, hands `body` the library's holder, releases the
  // library; a class-library exception is reported and gives `neutral`.
  template <class R, class Body>
  R Call(R neutral, Body body);

  kvx::loader::RegisteredModule m_module;
};

class FxImportClient {
 public:
  FxImportClient();
  bool EditDbObject(CString key, HWND parent, GEOTYPE_DEFINITION::IGeoBlock* block);

 private:
  kvx::loader::RegisteredModule m_module;
};

class FxTraitsClient {
 public:
  FxTraitsClient();
  double GetObjAttribute(int objectId, int number);

 private:
  kvx::loader::RegisteredModule m_module;
};
