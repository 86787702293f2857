// The client of the catalog database library Orvana, compiled into the
// dialog libraries that reach the catalog (the explorer, the import dialogs,
// the settings module). The library is found by the registry value "ORVDB",
// loaded at the first call and kept while the dialog library is loaded
// (kvx::loader::KeptModule: a changed value loads the library it names now),
// and the export looked up by its name and called.
// A wrapper whose export is missing answers its default silently; a library
// that cannot be had is told to the user and the wrapper answers its default
// too. Each call is one database operation of Orvana on its own connection.
// Maps and blocks Orvana hands out are copied into the caller's and given
// back to Orvana within the same call.
#pragma once

#include "catalog/records.h"
#include "framework/framework.h"
#include "geometry/block.h"
#include "loader/RegisteredModule.h"

// Copies a map the catalog made into a map of the caller's: the caller's is
// emptied, then takes the source's pairs in the source's order.
void CopyIndexMap(TFxIndexMap& destination, const TFxIndexMap* source);

// The words the catalog's client libraries say when a library of theirs
// cannot be loaded: "Ошибка загрузки провайдера данных: код <system code>".
const kvx::loader::LoadReports& ProviderLoadReports();

class FxCatalogClient {
 public:
  FxCatalogClient();
  FxCatalogClient(const FxCatalogClient&) = delete;
  FxCatalogClient& operator=(const FxCatalogClient&) = delete;

  // Orvana by the registry value "ORVDB"; null, after telling the user, when
  // it cannot be had. Every wrapper asks for it so.
  HMODULE LoadModuleByRegistryValue();

  // Database keys: "ARM", "GBASES", "USDB", passed through unchanged.
  int GetGroupByObject(CString dbKey, int objectId);
  // The index of the last item inserted; -1 when nothing could be asked.
  int LoadItems(CString dbKey, CComboBoxEx* combo, int groupId);
  // The views (kind to view id) of a variant; an empty answer empties
  // `views`. False when they could not be read (no answer, the export
  // missing too): "none" is then no answer to rely on.
  bool FillIndexesGeoViews(CString dbKey, int objectId, int subtype, TFxIndexMap& views);
  void FillObjectsList(CString dbKey, CListCtrl* list, int groupId);
  // The variants (order to variant id); an empty answer leaves `subtypes` as it was.
  void FillSubObjectList(CString dbKey, CComboBoxEx* combo, int objectId, TFxIndexMap& subtypes);
  void CreateAttributesFields(CString dbKey, CListCtrl* list, int objectId);
  void FillAttributesFields(CString dbKey, CListCtrl* list, int objectId, int subtype);
  void FillDynamicAttributes(CString dbKey, CListCtrl* list, int objectId, int viewId);
  // The layers of that database into the list: text the layer's name, item
  // data its record key.
  void FillLayersList(CString dbKey, CListCtrl* list);
  // The geometry of a view for the block's object (its type); copied over the
  // block when the catalog has any, the block left alone otherwise.
  void GetGeometryBlock(GEOTYPE_DEFINITION::IGeoBlock* block, CString dbKey, int viewId, int subtype);
  // The steps of the lists and dialogs carry what their user was shown of
  // the row they act on; the catalog acts only while the row is so, and
  // otherwise tells what another program did to it and fails the store.
  // The object shown under that name made a favourite or no longer one: 1
  // done, 2 nothing to do (it already was, or was not, one), 0 not done.
  int AddShownFavorite(CString dbKey, int objectId, CString name);
  int RemoveShownFavorite(CString dbKey, int objectId, CString name);
  void LoadTemplateItems(CString dbKey, CListCtrl* list, CString pattern);
  // The new group's id; 0 when it was not stored.
  int InsertGroup(CString dbKey, CString name, int parentId);
  // The new group's id under the parent its node showed under that name
  // (0: the top level); 0 when it was not stored.
  int InsertShownGroup(CString dbKey, CString name, int parentId, CString parentName);
  bool UpdateShownGroup(CString dbKey, int groupId, CString shownName, CString name);
  // The objects that the group and its groups hold and no other place of
  // the tree does (which a group's deletion would leave in no group); false when
  // they could not be read, the export missing too.
  bool GetGroupOwnObjects(CString dbKey, int groupId, TFxObjectRecordList* objects);
  // Every group below the group (key, name; the parent's key as the
  // record's view kind); false when they could not be read.
  bool GetGroupSubgroups(CString dbKey, int groupId, TFxObjectRecordList* groups);
  // The object shown under that name in that group; the group shown under
  // that name with exactly the groups below and the objects its question
  // read.
  bool DeleteShownObject(CString dbKey, int objectId, CString name, int groupId);
  bool DeleteShownGroup(CString dbKey, int groupId, CString name, TFxObjectRecordList* counted,
                        TFxObjectRecordList* subgroups);
  // Adds a layer of that name (false when it was not stored).
  bool InsertLayer(CString dbKey, CString name);
  // Deletes the layer shown under that record key and name.
  bool DeleteShownLayer(CString dbKey, int layerId, CString name);
  void GetObjectGroups(CString dbKey, TFxTreeRecordList* records, int parentId);
  CString GetObjInfos(CString dbKey, int objectId);
  CString GetObjInfodoc(CString dbKey, int objectId);
  // The object tied to the layer shown under that record key and name, in
  // place of the layer of the name `shownLink` (empty: none) it was shown
  // tied to.
  bool UpdateShownObjectLayer(CString dbKey, int objectId, int layerId, CString layerName, CString shownLink);

  // The writers and the variant reading of the import dialogs.
  // The stamp of the size's view of that kind (empty: none) as a question
  // shows it; false when it could not be read, the export missing too.
  bool GetViewStamp(CString dbKey, int variantId, int viewKind, CString& stamp);
  // Stores the block as a new object of the group, or as a view of the
  // object and variant its type and subtype name (a new variant when the
  // subtype is 0), acting only on what the import showed: the object under
  // the block's caption, the view of the block's kind with that stamp; with
  // `rows`, the parameter rows as StoreShownParams writes them, in the same
  // write; a new object goes into the group only while it is named
  // `shownGroup`, as its node showed it; a refused view is named
  // `shownViewName`. The stored object's id, 0 when nothing was stored.
  int InsertShownGeoBlock(CString dbKey, int groupId, GEOTYPE_DEFINITION::TGeoBlock* block, CString shownView,
                          TFxFieldHeaderList* rows, TFxFieldHeaderList* shown, int shownVariant,
                          CString shownGroup, CString shownViewName);
  // One record per variant of the object: id, name, value.
  void GetObjectSubSizes(CString dbKey, TFxTreeRecordList* records, int objectId);
  // The grid's rows written for the variant (a row of id 0 adds its
  // parameter), each row the grid read as `shown` showed it (its values of
  // `shownVariant`); a shown row the grid no longer holds is deleted.
  bool StoreShownParams(CString dbKey, int objectId, int variantId, TFxFieldHeaderList* rows,
                        TFxFieldHeaderList* shown, int shownVariant);

 private:
  kvx::loader::KeptModule& m_module;
};
