// The data adapters: one interface of the 37 catalog operations and its two
// implementations over the two families of catalog tables, the coded tables
// (FxDataAdapterX: a210, a718, k212, ...) and the named tables (FxDataAdapter:
// defObj, ttGroup, defLayers, ...). An adapter holds no data: an export creates
// one, calls one operation and deletes it; every operation opens and closes
// its own connection. FxDataAdapterX derives from FxDataAdapter and inherits
// the operations it does not replace, which then run on the named tables.
// Operations call each other through the interface.
#pragma once

#include <functional>

#include "FxDataService.h"
#include "shown_rows.h"
#include "catalog/CmdPattern.h"
#include "catalog/records.h"
#include "framework/ctrls.h"
#include "geometry/block.h"
#include "tables/table.h"

namespace FxDataServices {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::IGeoItemTraits;
using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::IScopePointBlock;

// What a favourite step did: nothing (refused or failed, told), the step,
// or nothing because the object already was (added) or was not (removed)
// a favourite, which the caller tells in its own words.
enum class FavouriteStep { kFailed = 0, kDone = 1, kAlready = 2 };

// A grid of parameter rows to write: the rows as the dialog holds them (id
// 0: a parameter to add), and as it read them (`shown`), with the values of
// `shownSize` (0: the names alone).
struct ShownParamRows {
  const TFxFieldHeaderList* rows;
  const TFxFieldHeaderList* shown;
  int shownSize;
};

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

  // The block reading of the named tables, on its open service.
  bool ReadBlockScopePoints(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId);
  bool EvaluateScopeSizes(FxDataService* service, IScopePointBlock* points, int sizeRowId);
  bool ReadBlockCalcNodes(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId);
  bool ReadBlockItems(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId);
  bool ReadItemNodeLinks(FxDataService* service, GEOTYPE_DEFINITION::GeoPointRefMap* links, int commandId);
  CString ReadItemText(FxDataService* service, int commandId);
  bool ReadBlockLayer(FxDataService* service, IGeoBlock* block, int geometryId);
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
  // The objects of a group (0: all) as a list of them shows them: id and
  // name, in row order; what was read stays when a row fails.
  std::vector<std::pair<int, CString>> ReadGroupObjectNames(const CString& dbKey, int groupId);
  // The objects (id and name, by id) that the group and the groups below it
  // hold and no other group of the tree does: what its deletion would leave
  // in no group. False when they could not be read whole (its error shown).
  bool ReadGroupOwnObjects(const CString& dbKey, TFxObjectRecordList* list, int groupId);
  // Every group below the group, by key: its key, name and, as the record's
  // view kind, its parent's key. False when they could not be read whole.
  bool ReadGroupSubgroups(const CString& dbKey, TFxObjectRecordList* list, int groupId);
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
  // The object's command row unless it has one; `inserted` gets the key of
  // the row written (0 when none was).
  bool InsertCommandRow(FxDataService* service, int objectId, int* inserted = nullptr);
  // Groups and objects.
  int CreateObject(CString dbKey, CString name, CString designation, CString description, int groupId);
  void FillGroupObjectsList(CString dbKey, CListCtrl* list, int groupId);
  CString ReadObjectInfoDoc(CString dbKey, int objectId);
  // `shownParent`: the parent's name as its node showed it (none: the
  // parent need only be there).
  int InsertGroupRow(FxDataService* service, CString name, int parentId, const CString* shownParent = nullptr);
  // A new group under the parent as its node showed it.
  int InsertShownGroup(CString dbKey, CString name, const ShownGroup& parent);
  bool UpdateGroupRow(FxDataService* service, int groupId, CString name);
  bool DeleteGroupRow(FxDataService* service, int groupId);
  // The object's key is above every key given (lasting_keys.h) and `above`.
  int InsertObjectRows(FxDataService* service, CString name, CString designation, CString description,
                       int groupId, int above);
  // The object's one favourite row added (`add`) or taken; `shown`, when
  // given, is the object as the tree showed it, else an object added must
  // only be there.
  FavouriteStep FavouriteRowStep(FxDataService* service, const ShownObject* shown, int objectId, bool add);
  FavouriteStep AddShownFavourite(CString dbKey, const ShownObject& shown);
  FavouriteStep RemoveShownFavourite(CString dbKey, const ShownObject& shown);
  bool UpdateShownGroup(CString dbKey, const ShownGroup& shown, CString name);
  bool DeleteObjectRow(FxDataService* service, int objectId);
  bool DeleteObjectRows(FxDataService* service, const std::vector<int>& objects);
  // 1 when the base holds the object, 0 when not, -1 when it could not be read.
  int HoldsObject(const CString& dbKey, int objectId);
  // Deletes the object only while it is as the tree showed it.
  bool DeleteShownObject(CString dbKey, const ShownObject& shown);
  // Deletes the group as shown, the groups below it as its question read
  // them (ReadGroupSubgroups) and, in the same write, the objects its
  // question counted, while they are those that no other place of the tree
  // holds.
  bool DeleteShownGroup(CString dbKey, const ShownGroup& shown, const TFxObjectRecordList& counted,
                        const TFxObjectRecordList& subgroups);
  // Layers.
  bool UpdateObjectLayer(CString dbKey, int objectId, CString layerName);
  // The object tied to the layer a list showed, while it is as shown.
  bool UpdateShownObjectLayer(CString dbKey, int objectId, const ShownLayer& layer, const CString& shownLink);
  bool DeleteShownLayer(CString dbKey, const ShownLayer& shown);
  int InsertLayerRow(FxDataService* service, CString name);
  bool UpdateLayerRow(FxDataService* service, CString name, int layerId);
  bool DeleteLayerRow(FxDataService* service, int layerId);

  // Geometry read, on the reading's open service.
  bool UpdateEnumeration();
  bool ReadBlockScopePoints(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId);
  bool ReadBlockCalcNodes(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId);
  bool ReadBlockItems(FxDataService* service, IGeoBlock* block, int geometryId, int sizeRowId);
  bool ReadItemText(FxDataService* service, int itemKey, IGeoItem* item);
  bool ReadItemTextStyle(FxDataService* service, int itemKey, IGeoItemTraits* traits);
  bool ReadBlockObjectInfo(FxDataService* service, int objectId, IGeoBlock* block);

  // Geometry write: the whole block in one transaction of one connection.
  // With `shownView`, the store acts only on what the import showed: the
  // object of a new size under the block's caption, and the size's view of
  // the block's kind with that stamp (empty: none), which it replaces.
  // With `params`, the object's parameter rows go in the same transaction,
  // for the size stored.
  // With `shownGroup`, a new object goes into the group only while it is
  // there under that name, as the dialog's node showed it; `shownViewName`
  // names the view in a refusal as its question named it.
  int WriteGeometryBlock(CString dbKey, int groupId, IGeoBlock* block, const CString* shownView = nullptr,
                         const ShownParamRows* params = nullptr, const CString* shownGroup = nullptr,
                         const CString* shownViewName = nullptr);
  // The stamp of the size's view of a kind (ViewStamp); false when it could not be read.
  bool ReadViewStamp(const CString& dbKey, int sizeRowId, int viewKind, CString* stamp);
  int CreateVariant(CString dbKey, int objectId, int order, CString name);
  int InsertVariantRow(FxDataService* service, int objectId, int order, CString name);
  int NextVariantOrder(FxDataService* service, int objectId);
  // The view's row; a view the variant has already keeps its key, and loses
  // its geometry too when the geometry is written anew (`newGeometry`).
  int InsertViewRow(FxDataService* service, int variantId, short viewKind, bool newGeometry);
  bool DeleteViewGeometry(FxDataService* service, int geometryId);
  bool InsertScopePointRow(FxDataService* service, int geometryId, int orderKey, IGeoPoint* point);
  bool InsertCalcNodeRow(FxDataService* service, int geometryId, IGeoPoint* node, const TFxIndexMap* scopeKeys);
  bool InsertItemRow(FxDataService* service, int geometryId, int itemKey, IGeoItem* item);
  bool WriteItemTextRow(FxDataService* service, int itemKey, CString text);
  bool InsertItemStyleRow(FxDataService* service, int itemKey, IGeoItemTraits* traits);
  bool InsertItemNodeRow(FxDataService* service, int itemKey, int nodeKey, WORD order);
  int NextScopePointKey(FxDataService* service);
  int NextCalcNodeKey(FxDataService* service);
  int NextItemKey(FxDataService* service);

  // Parameters and their values per size.
  bool ReadNumericParameterValues(CString dbKey, TFxFieldHeaderList* list, int objectId, int viewId);
  bool InsertObjectParam(CString dbKey, int objectId, int sizeRowId, CString name, CString value);
  bool InsertObjectParams(CString dbKey, int objectId, int sizeRowId, TFxFieldHeaderList* headers);
  bool UpdateObjectParam(CString dbKey, int paramId, int sizeRowId, CString value);
  bool DeleteObjectParam(CString dbKey, int paramId);
  int InsertParameterRows(FxDataService* service, int objectId, CString name);
  bool WriteParameterValueRow(FxDataService* service, int paramId, int sizeRowId, CString value);
  bool DeleteParameterRow(FxDataService* service, int paramId);
  bool StoreShownParams(CString dbKey, int objectId, int sizeRowId, const ShownParamRows& params);
  bool WriteShownParamRows(FxDataService& service, int objectId, int sizeRowId, const ShownParamRows& params);
};

class FxDocDataAdapter : public FxDataAdapterX {
 public:
  ~FxDocDataAdapter() override;
  // Reads the cells of a document into the table; true when it holds a cell.
  bool ReadDocument(CString dbKey, int documentId, DATA_TABLES::IcTable* table);
};

// The statements of the geometry readings, each with its bound values. The
// coded builders end in X. The named ones that evaluate offsets take the
// object's value table, already checked (ValueTableOf).
class FxQueryDataAdapter {
 public:
  virtual ~FxQueryDataAdapter();

  Statement ScopePointsQueryX(int geometryId);
  Statement CalcNodesQueryX(int geometryId, int itemKey);
  // The items with their point links: a row per link, ordered by item and index.
  Statement GeometryItemsQueryX(int geometryId);
  Statement ItemTextQueryX(int itemKey);
  Statement ObjectLayerQueryX(int objectId);
  Statement GeometryViewsQueryX(int objectId, int variantId);

  Statement GeometryViewsQuery(int objectId, int variantOrder);
  Statement ScopePointsQuery(int geometryId);
  Statement CalcScopeQuery(int scopePointId, int geometryId);
  // " SELECT (y) as DAxY, (x) as DAxX, (z) as DAxZ FROM <table> WHERE sizeId = ?",
  // to be run in the evaluation mode on that table; empty without a table.
  Statement OffsetValuesQuery(CString dAxY, CString dAxX, CString dAxZ, CString table, int sizeRowId);
  Statement CalcNodesQuery(int geometryId, int objectId);
  Statement GeometryItemsQuery(int geometryId);
  Statement ItemNodeLinksQuery(int commandId);
  Statement ItemTextQuery(int commandId);
  Statement ObjectLayerQuery(int geometryId);
  // The size row's cells of the columns the headers name, from the list's
  // value table; empty for an empty list or a list without a table.
  Statement ParameterValuesQuery(const TFxFieldHeaderList* list, int sizeRowId);
};

// The value table of a named object: the text of its dobReferTable when that
// names a table of the database that has the columns of a value table (Fld1,
// sizeId, esGOrd); empty otherwise ("null", empty, missing, or a table of
// another kind), and then nothing may be read from or dropped by that name.
CString ValueTableOf(FxDataService& service, int objectId);
bool IsValueTable(FxDataService& service, const CString& name);
// A table name for a statement text: between double quotes, a quote doubled.
CString QuotedName(const CString& name);
// The number written at the start of a text ("12.5 мм" gives 12.5), 0 without one.
double LeadingNumber(const CString& text);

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
  void UpdateCurrentObjectViews(CString dbKey, CListCtrl* list, int objectId, int geometryOrder);
  // The variant's views, kind to view id; false when they could not be read
  // whole (its error shown), so that no caller takes "none" for an answer.
  bool FillIndexesGeoViews(CString dbKey, int objectId, int variantId, TFxIndexMap* map);
  void UpdateScopePointsView(CString dbKey, CListCtrl* list, int geometryId, int sizeRowId);
  void UpdateCurrentGeometryCommands(CString dbKey, CListCtrl* list, int geometryId);
  void UpdateCurrentPointsView(CString dbKey, CListCtrl* list, int geometryId, int sizeRowId, int objectId);
  bool FillSubObjectList(CString dbKey, CComboBoxEx* combo, TFxIndexMap* map, int objectId);
  TFxIndexMap* FillSubObjectListCtrl(CString dbKey, CListCtrl* list, int objectId);
  bool CreateAttributesFields(CString dbKey, CListCtrl* grid, int objectId);
  bool FillAttributesFields(CString dbKey, CListCtrl* grid, int objectId, int sizeRowId);
  bool FillDynamicAttributes(CString dbKey, CListCtrl* grid, int objectId, int viewId);
};

// Reads the records of a statement's rows into the list (emptied first): the
// id and name of the columns named, and the view kind and name when their
// columns are named; what was read stays when a row fails. True when every
// row was read.
bool ReadObjectRecords(const CString& dbKey, TFxObjectRecordList* list, const Statement& query, const char* id,
                       const char* name, const char* viewKind = nullptr, const char* viewName = nullptr);

// Inserts a list row at `position` with the text, the image (-1: none) and the
// id as item data, all 32 bits of it.
void InsertListItem(CListCtrl* list, int position, const CString& text, int id, int image);

// The command file of an object's database: its command rows live in the
// user base for "USDB" (letter case counts) and in the base of settings and
// symbols for every other key.
CString CommandDatabaseOf(const CString& dbKey);

// Takes back, in an open command file, the command rows that a store wrote
// for the object: those of exactly the form InsertCommandRow writes for its
// id, while the command file's own base holds no object of that id. Every
// other row naming the object stays.
bool TakeBackStoredCommandRows(FxDataService& commands, int objectId);

// The largest object of the coded tables (1 to 0xFFFFFF) that a row of the
// key's command file names, 0 when none does; -1 when the file cannot be
// read (its error has been shown) and when a row names 0xFFFFFF itself, so
// that no new object can be given an id: the message names that row and its
// file. `base` is the open connection of the key's own file, read when the
// command rows lie there.
int LargestObjectOfCommands(const CString& dbKey, FxDataService& base);

class Transaction;
// Commits a write that spans a base and the command file of its key as one:
// `transaction`, begun on `base`, holds the base's rows; `commands` writes
// the command rows (true when it did). In the base's own file they join its
// transaction. In another file they are committed first on a connection of
// their own, and when the base then cannot commit, `undo` takes them back.
// True when everything was committed; otherwise nothing of it stays (the
// base's transaction is left to roll back) and the failure has been told.
bool CommitWithCommandFile(const CString& dbKey, FxDataService& base, Transaction& transaction,
                           const std::function<bool(FxDataService&)>& commands,
                           const std::function<bool(FxDataService&)>& undo);

// The same for a deletion, whose command rows go last: `commands` runs in a
// transaction of the command file, the base commits, then the command file.
// A base that cannot commit takes the command rows back with it (false); a
// command file that cannot commit after it keeps its rows, which name an id
// no new object takes, and the deletion stands (true).
bool CommitBeforeCommandFile(const CString& dbKey, FxDataService& base, Transaction& transaction,
                             const std::function<bool(FxDataService&)>& commands);

// Called, when set, once a deletion's base has committed and before its
// command file commits: a test stops the process there to cut the deletion
// at that moment rather than race it. Nothing sets it in the library.
extern void (*BetweenDeletionCommits)();

}  // namespace FxDataServices
