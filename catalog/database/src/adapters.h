// The data adapters: one interface of the 37 catalog operations and its two
// implementations over the two families of catalog tables, the coded tables
// (FxDataAdapterX: a210, a718, k212, ...) and the named tables (FxDataAdapter:
// defObj, ttGroup, defLayers, ...). An adapter holds no data: an export creates
// one, calls one operation and deletes it; every operation opens and closes
// its own connection. FxDataAdapterX derives from FxDataAdapter and inherits
// the operations it does not replace, which then run on the named tables.
// Operations call each other through the interface.
#pragma once

#include "FxDataService.h"
#include "catalog/CmdPattern.h"
#include "catalog/records.h"
#include "framework/ctrls.h"
#include "geometry/block.h"

namespace FxDataServices {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoPoint;

class IFxDataAdapter {
 public:
  virtual bool ReadCommandDefinition(CString dbKey, CString commandName, ICmdPattern** definition) = 0;
  virtual void ReadGroupObjects(CString dbKey, TFxObjectRecordList* list, int groupId) = 0;
  virtual void ReadGeometryViews(CString dbKey, TFxObjectRecordList* list, int objectId, int geometry) = 0;
  virtual void ReadScopePoints(CString dbKey, TFxPointRecordList* list, int geometryId, int sizeRowId) = 0;
  virtual void ReadCalcScope(CString dbKey, TFxPointRecord* record, int geometryId, int sizeRowId) = 0;
  virtual void ReadGeometryCommands(CString dbKey, TFxTreeRecordList* list, int geometryId) = 0;
  virtual void ReadCalcNodes(CString dbKey, TFxPointRecordList* list, int geometryId, int sizeRowId,
                             int objectId) = 0;
  virtual void EvaluateNodeOffsets(FxDataService* service, TFxPointRecord* record, int geometryId,
                                   int sizeRowId) = 0;
  virtual bool ReadGeometryBlock(CString dbKey, IGeoBlock* block, int geometryId, int sizeRowId) = 0;
  virtual int ReadObjectGroup(CString dbKey, int objectId) = 0;
  virtual void FindObjects(CString dbKey, CListCtrl* list, CString pattern) = 0;
  virtual int ReadMetaGroups(CString dbKey, CComboBoxEx* combo) = 0;
  virtual void ReadGroupContents(CString dbKey, TFxTreeRecordList* list, int parentGroupId) = 0;
  virtual void ReadGroupContentsOn(TFxTreeRecord* parent, FxDataService* service) = 0;
  virtual void ReadGeometryVariants(CString dbKey, TFxTreeRecordList* list, int objectId) = 0;
  virtual void ReadParameterHeaders(CString dbKey, TFxFieldHeaderList* list, int objectId) = 0;
  virtual void ReadParameterValues(CString dbKey, TFxFieldHeaderList* list, int objectId, int sizeRowId) = 0;
  virtual bool ReadVariantIndexes(CString dbKey, TFxIndexMap* map, int objectId) = 0;
  virtual CString ReadObjectInfo(CString dbKey, int objectId) = 0;
  virtual void ReadLayers(CString dbKey, TFxTreeRecordList* list) = 0;
  virtual bool AddToFavorites(CString dbKey, int objectId) = 0;
  virtual bool RemoveFromFavorites(CString dbKey, int objectId) = 0;
  virtual int InsertGroup(CString dbKey, CString name, int parentGroupId) = 0;
  virtual bool DeleteGroup(CString dbKey, int groupId) = 0;
  virtual bool UpdateGroup(CString dbKey, CString name, int groupId) = 0;
  virtual int InsertObject(CString dbKey, CString name, int groupId) = 0;
  virtual bool DeleteObject(CString dbKey, int objectId) = 0;
  virtual bool InsertLayer(CString dbKey, CString name) = 0;
  virtual bool DeleteLayer(CString dbKey, int layerId) = 0;
  virtual bool UpdateLayer(CString dbKey, int layerId, CString name) = 0;
  virtual int InsertGeometryView(CString dbKey, int owner, int order, int viewKind) = 0;
  virtual int InsertScopePointFrom(CString dbKey, int geometryId, WORD order, WORD arr, IGeoPoint* point) = 0;
  virtual int InsertScopePoint(CString dbKey, int geometryId, WORD kind, WORD link, WORD order, WORD arr,
                               double dx, double dy, double dz) = 0;
  virtual bool InsertUserMessage(CString dbKey, int scopePointId, CString text) = 0;
  virtual int InsertCalcNode(CString dbKey, int geometryId, WORD order, WORD scopeOrder, double dx, double dy,
                             double dz) = 0;
  virtual int InsertGeometryCommand(CString dbKey, int geometryId, WORD order, WORD type) = 0;
  virtual bool InsertCommandNodeLink(CString dbKey, int itemId, WORD order, int geometryId, int nodeOrder) = 0;

 protected:
  ~IFxDataAdapter() = default;
};

// The named tables.
class FxDataAdapter : public IFxDataAdapter {
 public:
  bool ReadCommandDefinition(CString dbKey, CString commandName, ICmdPattern** definition) override;
  void ReadGroupObjects(CString dbKey, TFxObjectRecordList* list, int groupId) override;
  void ReadGeometryViews(CString dbKey, TFxObjectRecordList* list, int objectId, int geometry) override;
  void ReadScopePoints(CString dbKey, TFxPointRecordList* list, int geometryId, int sizeRowId) override;
  void ReadCalcScope(CString dbKey, TFxPointRecord* record, int geometryId, int sizeRowId) override;
  void ReadGeometryCommands(CString dbKey, TFxTreeRecordList* list, int geometryId) override;
  void ReadCalcNodes(CString dbKey, TFxPointRecordList* list, int geometryId, int sizeRowId, int objectId) override;
  void EvaluateNodeOffsets(FxDataService* service, TFxPointRecord* record, int geometryId, int sizeRowId) override;
  bool ReadGeometryBlock(CString dbKey, IGeoBlock* block, int geometryId, int sizeRowId) override;
  int ReadObjectGroup(CString dbKey, int objectId) override;
  void FindObjects(CString dbKey, CListCtrl* list, CString pattern) override;
  int ReadMetaGroups(CString dbKey, CComboBoxEx* combo) override;
  void ReadGroupContents(CString dbKey, TFxTreeRecordList* list, int parentGroupId) override;
  void ReadGroupContentsOn(TFxTreeRecord* parent, FxDataService* service) override;
  void ReadGeometryVariants(CString dbKey, TFxTreeRecordList* list, int objectId) override;
  void ReadParameterHeaders(CString dbKey, TFxFieldHeaderList* list, int objectId) override;
  void ReadParameterValues(CString dbKey, TFxFieldHeaderList* list, int objectId, int sizeRowId) override;
  bool ReadVariantIndexes(CString dbKey, TFxIndexMap* map, int objectId) override;
  CString ReadObjectInfo(CString dbKey, int objectId) override;
  void ReadLayers(CString dbKey, TFxTreeRecordList* list) override;
  bool AddToFavorites(CString dbKey, int objectId) override;
  bool RemoveFromFavorites(CString dbKey, int objectId) override;
  int InsertGroup(CString dbKey, CString name, int parentGroupId) override;
  bool DeleteGroup(CString dbKey, int groupId) override;
  bool UpdateGroup(CString dbKey, CString name, int groupId) override;
  int InsertObject(CString dbKey, CString name, int groupId) override;
  bool DeleteObject(CString dbKey, int objectId) override;
  bool InsertLayer(CString dbKey, CString name) override;
  bool DeleteLayer(CString dbKey, int layerId) override;
  bool UpdateLayer(CString dbKey, int layerId, CString name) override;
  int InsertGeometryView(CString dbKey, int owner, int order, int viewKind) override;
  int InsertScopePointFrom(CString dbKey, int geometryId, WORD order, WORD arr, IGeoPoint* point) override;
  int InsertScopePoint(CString dbKey, int geometryId, WORD kind, WORD link, WORD order, WORD arr, double dx,
                       double dy, double dz) override;
  bool InsertUserMessage(CString dbKey, int scopePointId, CString text) override;
  int InsertCalcNode(CString dbKey, int geometryId, WORD order, WORD scopeOrder, double dx, double dy,
                     double dz) override;
  int InsertGeometryCommand(CString dbKey, int geometryId, WORD order, WORD type) override;
  bool InsertCommandNodeLink(CString dbKey, int itemId, WORD order, int geometryId, int nodeOrder) override;
  virtual ~FxDataAdapter();
};

// The coded tables.
class FxDataAdapterX : public FxDataAdapter {
 public:
  bool ReadCommandDefinition(CString dbKey, CString commandName, ICmdPattern** definition) override;
  void ReadGroupObjects(CString dbKey, TFxObjectRecordList* list, int groupId) override;
  void ReadGeometryViews(CString dbKey, TFxObjectRecordList* list, int objectId, int variantId) override;
  void ReadScopePoints(CString dbKey, TFxPointRecordList* list, int geometryId, int sizeRowId) override;
  void ReadCalcNodes(CString dbKey, TFxPointRecordList* list, int geometryId, int sizeRowId, int objectId) override;
  bool ReadGeometryBlock(CString dbKey, IGeoBlock* block, int geometryId, int sizeRowId) override;
  int ReadObjectGroup(CString dbKey, int objectId) override;
  void FindObjects(CString dbKey, CListCtrl* list, CString pattern) override;
  void ReadGroupContents(CString dbKey, TFxTreeRecordList* list, int parentGroupId) override;
  void ReadGroupContentsOn(TFxTreeRecord* parent, FxDataService* service) override;
  void ReadGeometryVariants(CString dbKey, TFxTreeRecordList* list, int objectId) override;
  void ReadParameterHeaders(CString dbKey, TFxFieldHeaderList* list, int objectId) override;
  void ReadParameterValues(CString dbKey, TFxFieldHeaderList* list, int objectId, int sizeRowId) override;
  CString ReadObjectInfo(CString dbKey, int objectId) override;
  void ReadLayers(CString dbKey, TFxTreeRecordList* list) override;
  bool AddToFavorites(CString dbKey, int objectId) override;
  bool RemoveFromFavorites(CString dbKey, int objectId) override;
  int InsertGroup(CString dbKey, CString name, int parentGroupId) override;
  bool DeleteGroup(CString dbKey, int groupId) override;
  bool UpdateGroup(CString dbKey, CString name, int groupId) override;
  bool DeleteObject(CString dbKey, int objectId) override;
  bool InsertLayer(CString dbKey, CString name) override;
  bool DeleteLayer(CString dbKey, int layerId) override;
  bool UpdateLayer(CString dbKey, int layerId, CString name) override;
  int InsertGeometryView(CString dbKey, int variantId, int order, int viewKind) override;
  int InsertScopePoint(CString dbKey, int geometryId, WORD kind, WORD link, WORD order, WORD arr, double dx,
                       double dy, double dz) override;
  int InsertCalcNode(CString dbKey, int geometryId, WORD order, WORD scopeOrder, double dx, double dy,
                     double dz) override;
  int InsertGeometryCommand(CString dbKey, int geometryId, WORD order, WORD type) override;
  bool InsertCommandNodeLink(CString dbKey, int itemId, WORD order, int geometryId, int nodeOrder) override;
  ~FxDataAdapterX() override;

  // Commands.
  bool CreateCommandRow(CString dbKey, int objectId);
  bool InsertCommandRow(FxDataService* service, int objectId);
  // Groups and objects.
  int CreateObject(CString dbKey, CString name, CString specification, CString description, int groupId);
  void FillGroupObjectsList(CString dbKey, CListCtrl* list, int groupId);
  CString ReadObjectInfoDoc(CString dbKey, int objectId);
  int InsertGroupRow(FxDataService* service, CString name, int parentId);
  bool UpdateGroupRow(FxDataService* service, int groupId, CString name);
  bool DeleteGroupRow(FxDataService* service, int groupId);
  int InsertObjectRows(FxDataService* service, CString name, CString specification, CString description,
                       int groupId);
  bool InsertMembershipRow(FxDataService* service, int objectId, int groupId);
  bool DeleteMembershipRow(FxDataService* service, int objectId, int groupId);
  bool DeleteObjectRow(FxDataService* service, int objectId);
  // Layers.
  bool UpdateObjectLayer(CString dbKey, int objectId, CString layerName);
  int InsertLayerRow(FxDataService* service, CString name);
  bool UpdateLayerRow(FxDataService* service, CString name, int layerId);
  bool DeleteLayerRow(FxDataService* service, int layerId);
};

class FxDocDataAdapter : public FxDataAdapterX {
 public:
  ~FxDocDataAdapter() override;
};

// Fills the caller's controls from what an adapter reads.
class FxObjectViewAdapter {
 public:
  virtual ~FxObjectViewAdapter();

  int LoadItems(CString dbKey, CComboBoxEx* combo, int groupId);
  bool FillObjectsTree(CString dbKey, CTreeCtrl** tree, HTREEITEM parent);
  bool FillSubObjectsTree(CTreeCtrl** tree, HTREEITEM parent, TFxTreeRecord* record);
  bool FillObjectsList(CString dbKey, CListCtrl* list, int groupId);
  void FillLayersList(CString dbKey, CListCtrl* list);
  void FillLayersComboList(CString dbKey, CComboBoxEx* combo);
};

// Inserts a list row at `position` with the text, the image (-1: none) and the
// id as item data, all 32 bits of it.
void InsertListItem(CListCtrl* list, int position, const CString& text, int id, int image);

// The command file of an object's database: its command rows live in the
// user base for "USDB" (letter case counts) and in the base of settings and
// symbols for every other key.
CString CommandDatabaseOf(const CString& dbKey);

}  // namespace FxDataServices
