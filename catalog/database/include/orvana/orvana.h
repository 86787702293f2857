// The exports of the catalog database library (liborvana.so, registry value
// "ORVDB"). Callers load the library, look an export up by its name and call
// it. Every export but the freeing ones takes a database key first ("GBASES",
// "ARM" or "USDB": the registry value naming the database file), opens its own
// connection to that file and closes it before it returns. Lists and controls
// belong to the caller and are filled in place; blocks, maps and tables that
// the library hands out go back to its freeing exports.
#pragma once

#include "catalog/CmdPattern.h"
#include "catalog/records.h"
#include "framework/ctrls.h"
#include "framework/cstring.h"
#include "geometry/block.h"
#include "tables/table.h"

#define ORVANA_API extern "C" __attribute__((visibility("default")))

// The map made by the last FillSubObjectList; cleared when that map is freed.
ORVANA_API TFxIndexMap* gInxs;

// Commands.
ORVANA_API bool GetCommandDefine(CString dbKey, CString commandName, int objectId, ICmdPattern** definition);

// Freeing.
ORVANA_API void FreeCommandDef(void* block);
ORVANA_API void FreeDocMem(void* block);
ORVANA_API void FreeGeometryIndexes(TFxIndexMap* map);
ORVANA_API void FreeGeoBlock(GEOTYPE_DEFINITION::TGeoBlock* block);

// Controls.
ORVANA_API int LoadItems(CString dbKey, CComboBoxEx* combo, int groupId);
ORVANA_API void UpdateCurrentObjectViews(CString dbKey, CListCtrl* list, int objectId, int geometryOrder);
ORVANA_API TFxIndexMap* FillIndexesGeoViews(CString dbKey, int objectId, int variantId);
ORVANA_API void UpdateScopePointsView(CString dbKey, CListCtrl* list, int geometryId, int sizeRowId);
ORVANA_API void UpdateCurrentGeometryCommands(CString dbKey, CListCtrl* list, int geometryId);
ORVANA_API void UpdateCurrentPointsView(CString dbKey, CListCtrl* list, int geometryId, int sizeRowId, int objectId);
ORVANA_API bool FillObjectsTree(CString dbKey, CTreeCtrl* tree, HTREEITEM parent);
ORVANA_API bool FillSubObjectsTree(CString dbKey, CTreeCtrl* tree, HTREEITEM parent, TFxTreeRecord* record);
ORVANA_API bool FillObjectsList(CString dbKey, CListCtrl* list, int groupId);
ORVANA_API TFxIndexMap* FillSubObjectList(CString dbKey, CComboBoxEx* combo, int objectId);
ORVANA_API void FillSubObjectListCtrl(CString dbKey, CListCtrl* list, TFxIndexMap* map, int objectId);
ORVANA_API bool CreateAttributesFields(CString dbKey, CListCtrl* grid, int objectId);
ORVANA_API void FillAttributesFields(CString dbKey, CListCtrl* grid, int objectId, int sizeRowId);
ORVANA_API void FillDynamicAttributes(CString dbKey, CListCtrl* grid, int objectId, int viewId);
ORVANA_API void FillLayersList(CString dbKey, CListCtrl* list);
ORVANA_API void FillLayersComboList(CString dbKey, CComboBoxEx* combo);

// Documents.
ORVANA_API DATA_TABLES::TcTableEx* GetDocument(CString dbKey, int documentId);
ORVANA_API bool WriteDocument(CString dbKey, int documentId, DATA_TABLES::IcTable* table);
ORVANA_API bool DeleteDocument(CString dbKey, int documentId, DATA_TABLES::IcTable* table);

// Groups, objects and favourites.
ORVANA_API void LoadTemplateItems(CString dbKey, CListCtrl* list, CString pattern);
ORVANA_API void GetObjectsByTemplate(CString dbKey, CListCtrl* list, CString pattern);
ORVANA_API int GetGroupByObject(CString dbKey, int objectId);
ORVANA_API void GetGeoObjects(CString dbKey, TFxObjectRecordList* out, int groupId);
ORVANA_API void GetObjectGroups(CString dbKey, TFxTreeRecordList* out, int parentGroupId);
ORVANA_API CString GetObjInfos(CString dbKey, int objectId);
ORVANA_API CString GetObjInfodoc(CString dbKey, int objectId);
ORVANA_API bool InsertToFavorites(CString dbKey, int objectId);
ORVANA_API bool DeleteFromFavorites(CString dbKey, int objectId);
ORVANA_API int InsertGroup(CString dbKey, CString name, int parentId);
ORVANA_API bool DeleteGroup(CString dbKey, int groupId);
// The objects the group and the groups below it hold and no other group of
// the tree does, which DeleteGroup would leave in no group; false when they
// could not be read (the deletion that asks is then a failed store).
ORVANA_API bool GetGroupOwnObjects(CString dbKey, TFxObjectRecordList* out, int groupId);
// Every group below the group (key, name, and the parent's key as the
// record's view kind), read as its deletion's question is asked; false when
// they could not be read.
ORVANA_API bool GetGroupSubgroups(CString dbKey, TFxObjectRecordList* out, int groupId);
ORVANA_API bool UpdateGroup(CString dbKey, CString name, int groupId);
ORVANA_API int InsertObjectName(CString dbKey, CString name, CString designation, CString description, int groupId);
ORVANA_API bool DeleteObjectDb(CString dbKey, int objectId);
// 1 when the base holds the object, 0 when it does not, -1 when it could not
// be asked; quiet but for a base that does not open.
ORVANA_API int ObjectInCatalog(CString dbKey, int objectId);
// The steps of a list or a dialog carry what their user was shown of the
// row they act on (its name, the value shown, the objects counted), and act
// only while the row is so. Otherwise nothing is written, a box names the
// row and what another program did to it, and the run's store fails.
//
// Deletes the object shown under that name, listed in that group (0: the
// top level).
ORVANA_API bool DeleteShownObject(CString dbKey, int objectId, CString name, int groupId);
// Deletes the group shown under that name with the groups below it as its
// question read them (GetGroupSubgroups: each key, parent and name) and, in
// one write, the objects its question counted (GetGroupOwnObjects), while
// all of that is as read.
ORVANA_API bool DeleteShownGroup(CString dbKey, int groupId, CString name, TFxObjectRecordList* counted,
                                 TFxObjectRecordList* subgroups);
// A new group under the parent its node showed under that name (0 and any
// name: the top level); its key, 0 when refused or failed (told).
ORVANA_API int InsertShownGroup(CString dbKey, CString name, int parentId, CString parentName);
ORVANA_API bool UpdateShownGroup(CString dbKey, int groupId, CString shownName, CString name);
// The object shown under that name made a favourite, or no longer one: 1
// done, 2 nothing to do (it already was, or was not, a favourite), 0 not
// done (refused or failed, told).
ORVANA_API int AddShownFavorite(CString dbKey, int objectId, CString name);
ORVANA_API int RemoveShownFavorite(CString dbKey, int objectId, CString name);
ORVANA_API int LoadGroups(CString dbKey, CComboBoxEx* combo);
ORVANA_API int GetMetaGroups(CString dbKey, CComboBoxEx* combo);
ORVANA_API TFxIndexMap* GetSubObjectIndxs(CString dbKey, int objectId);
ORVANA_API bool GetObjectSubtypeIxs(CString dbKey, TFxIndexMap* map, int objectId);

// Geometry.
ORVANA_API GEOTYPE_DEFINITION::TGeoBlock* GetGeometryBlock(CString dbKey, int geometryId, int sizeRowId, int objectId);
ORVANA_API void GetGeoViews(CString dbKey, TFxObjectRecordList* out, int objectId, int variantId);
ORVANA_API void GetScopePoints(CString dbKey, TFxPointRecordList* out, int geometryId, int sizeRowId);
ORVANA_API void GetObjectSubSizes(CString dbKey, TFxTreeRecordList* out, int objectId);
ORVANA_API bool UpdateEnumeration();
ORVANA_API void GetGeoPoints(CString dbKey, TFxPointRecordList* out, int geometryId, int sizeRowId, int objectId);
ORVANA_API void GetObjectGeoCommands(CString dbKey, TFxTreeRecordList* out, int geometryId);
ORVANA_API int InsertGeoBlock(CString dbKey, int groupId, GEOTYPE_DEFINITION::TGeoBlock* block);
// The stamp of the geometry of the size's view of that kind, empty when it
// has none; false when it could not be read (a failed store).
ORVANA_API bool GetViewStamp(CString dbKey, int sizeRowId, int viewKind, CString* stamp);
// InsertGeoBlock of what the import showed: the object shown under the
// block's caption, and the view of the block's kind as its stamp showed it
// (empty: none), which it replaces; with `rows`, the object's parameter rows
// for the size stored, as StoreShownParams writes them, in the same write.
// A new object goes into the group only while it is there under
// `shownGroup`, the name its node showed; a refused view is named
// `shownViewName`, as its question named it (empty: by the catalog's name
// of the kind).
ORVANA_API int InsertShownGeoBlock(CString dbKey, int groupId, GEOTYPE_DEFINITION::TGeoBlock* block,
                                   CString shownView, TFxFieldHeaderList* rows, TFxFieldHeaderList* shown,
                                   int shownSize, CString shownGroup, CString shownViewName);

// Parameters.
ORVANA_API void GetObjectAttributesFields(CString dbKey, TFxFieldHeaderList* out, int objectId);
ORVANA_API void GetObjectAttributes(CString dbKey, TFxFieldHeaderList* out, int objectId, int sizeRowId);
ORVANA_API bool InsertObjectParam(CString dbKey, int objectId, int sizeRowId, CString name, CString value);
ORVANA_API bool InsertObjectParams(CString dbKey, int objectId, int sizeRowId, TFxFieldHeaderList* params);
ORVANA_API bool UpdateObjectParam(CString dbKey, int sizeRowId, int paramId, CString value);
ORVANA_API bool DeleteObjectParam(CString dbKey, int paramId);
// The grid's rows (a row of id 0 adds its parameter) written for the size,
// each row the grid read checked against `shown` (its name, and its value
// for `shownSize`); a shown row the grid no longer holds is deleted.
ORVANA_API bool StoreShownParams(CString dbKey, int objectId, int sizeRowId, TFxFieldHeaderList* rows,
                                 TFxFieldHeaderList* shown, int shownSize);

// Layers.
ORVANA_API void GetLayersView(CString dbKey, TFxTreeRecordList* out);
ORVANA_API bool InsertLayer(CString dbKey, CString name);
ORVANA_API bool DeleteLayer(CString dbKey, int layerId);
ORVANA_API bool DeleteShownLayer(CString dbKey, int layerId, CString name);
ORVANA_API bool UpdateLayer(CString dbKey, int layerId, CString name);
ORVANA_API bool UpdateObjectLayer(CString dbKey, int objectId, CString layerName);
// The object tied to the layer shown under that key and name, while it is
// tied to the layer of the name `shownLink` (empty: to none), as the dialog
// showed it.
ORVANA_API bool UpdateShownObjectLayer(CString dbKey, int objectId, int layerId, CString layerName,
                                       CString shownLink);
