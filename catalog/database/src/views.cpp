// Control filling: the caller's combo boxes, lists and trees filled from the
// records an adapter reads. Item data always carries the whole 32-bit id.
#include <memory>

#include "adapters.h"
#include "framework/exceptions.h"
#include "operation.h"

namespace FxDataServices {

namespace {

// A combo item at `position` with the text and the id; the index inserted, -1 on failure.
int InsertComboItem(CComboBoxEx* combo, int position, const CString& text, int id, int indent) {
  // The struct is zero-initialised so unused fields stay cleared. iIndent only takes effect when
  // CBEIF_INDENT is in the mask, so the mask adds that flag only for a nonzero indent.
  COMBOBOXEXITEM item{};
  item.mask = CBEIF_TEXT | CBEIF_LPARAM | (indent != 0 ? CBEIF_INDENT : 0u);
  item.iItem = position;
  item.pszText = const_cast<char*>(text.GetString());
  item.iIndent = indent;
  item.lParam = static_cast<LPARAM>(id);
  int index = combo->InsertItem(&item);
  // The item data is set again after the insert, passing through DWORD. A negative id is kept as
  // its 32-bit pattern, zero-extended into the pointer-sized data.
  if (index >= 0) combo->SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(id)));
  return index;
}

// A tree item as the last child of `parent` for a group or an object record.
HTREEITEM InsertTreeItem(CTreeCtrl* tree, HTREEITEM parent, const TFxTreeRecord& record) {
  TVINSERTSTRUCT insert{};
  // A null parent means the item goes on the top level of the tree.
  insert.hParent = parent != nullptr ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<char*>(record.sName.GetString());
  insert.item.lParam = static_cast<LPARAM>(static_cast<DWORD>(record.nId));
  // A cChildren value of 1 gives the item an expand button before any child item exists under it.
  insert.item.cChildren = record.HasChildren() ? 1 : 0;
  HTREEITEM item = tree->InsertItem(&insert);
  if (item != nullptr) {
    // Ids above ObjectIdOffset get image 2 and everything else gets image 0, for both normal and
    // selected states.
    int image = record.nId > ObjectIdOffset ? 2 : 0;
    tree->SetItemImage(item, image, image);
  }
  return item;
}

void DeleteChildren(CTreeCtrl* tree, HTREEITEM parent) {
  // The next sibling is fetched before the delete, so the walk never asks a deleted item for its
  // sibling.
  for (HTREEITEM child = tree->GetChildItem(parent); child != nullptr;) {
    HTREEITEM next = tree->GetNextSiblingItem(child);
    tree->DeleteItem(child);
    child = next;
  }
}

}  // namespace

// The row comes with its item data: a list of many results is filled with
// one message per row.
void InsertListItem(CListCtrl* list, int position, const CString& text, int id, int image) {
  // A negative image leaves LVIF_IMAGE out of the mask, and 0 is passed in its place. The id goes
  // through DWORD into lParam.
  UINT mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0u);
  list->InsertItem(mask, position, text, 0, 0, image < 0 ? 0 : image, static_cast<LPARAM>(static_cast<DWORD>(id)));
}

FxObjectViewAdapter::~FxObjectViewAdapter() = default;

int FxObjectViewAdapter::LoadItems(CString dbKey, CComboBoxEx* combo, int groupId) {
  if (combo == nullptr) return -1;
  int last = -1;
  try {
    if (combo->GetCount() > 0) {
      Reported([&] { combo->ResetContent(); });
    }
    // Id and name are all the list shows, so that is all it reads.
    int position = 0;
    // The result is the index of the last inserted item. It is -1 when the group has no objects,
    // when the last insert failed, or when an exception was reported.
    for (const auto& [id, name] : FxDataAdapterX().ReadGroupObjectNames(dbKey, groupId))
      last = InsertComboItem(combo, position++, name, id, 0);
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return -1;
  }
  return last;
}

bool FxObjectViewAdapter::FillObjectsTree(CString dbKey, CTreeCtrl** treeRef, HTREEITEM parent) {
  if (treeRef == nullptr || *treeRef == nullptr) return false;
  CTreeCtrl* tree = *treeRef;
  try {
    int group = 0;
    // With no parent the whole tree is rebuilt from group 0. Otherwise the parent's item data is
    // taken as the group key, and only its children are replaced.
    if (parent == nullptr) {
      if (!tree->DeleteAllItems()) return false;
    } else {
      group = static_cast<int>(tree->GetItemData(parent));
      DeleteChildren(tree, parent);
    }
    FxDataAdapterX adapter;
    TFxTreeRecordList list;
    adapter.ReadGroupContents(dbKey, &list, group);
    TFxTreeRecord scratch;
    for (int i = 0; i < list.GetCount(); ++i) {
      // The scratch record is reused across iterations, so its children are cleared before each
      // record is read into it.
      scratch.ClearChildren();
      list.GetAt(i, &scratch);
      HTREEITEM item = InsertTreeItem(tree, parent, scratch);
      // Each item inserted gets its children one level down from the record just read, with no
      // further database read.
      if (item != nullptr) FillSubObjectsTree(&tree, item, &scratch);
    }
    return true;
  } catch (...) {
    return false;
  }
}

// One level below the record: its children's own children appear when the
// tree is filled again from one of them.
bool FxObjectViewAdapter::FillSubObjectsTree(CTreeCtrl** treeRef, HTREEITEM parent, TFxTreeRecord* record) {
  if (record == nullptr || treeRef == nullptr || *treeRef == nullptr) return false;
  CTreeCtrl* tree = *treeRef;
  try {
    // With a null parent nothing is deleted, and the children are inserted at the root.
    if (parent != nullptr) DeleteChildren(tree, parent);
    TFxTreeRecord scratch;
    for (int i = 0; i < record->GetChildCount(); ++i) {
      scratch.ClearChildren();
      record->GetChildAt(i, &scratch);
      InsertTreeItem(tree, parent, scratch);
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool FxObjectViewAdapter::FillObjectsList(CString dbKey, CListCtrl* list, int groupId) {
  if (list == nullptr) return false;
  try {
    FxDataAdapterX adapter;
    adapter.FillGroupObjectsList(dbKey, list, groupId);
    return true;
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return false;
  }
}

namespace {

// Reads the layers and calls add(position, layer) for each, from `start` on.
template <class F>
void AppendLayers(const CString& dbKey, int start, F&& add) {
  TFxTreeRecordList layers;
  // The read and the insert loop run as separate Reported calls, so the loop still runs over
  // whatever the read left in layers.
  Reported([&] { FxDataAdapterX().ReadLayers(dbKey, &layers); });
  Reported([&] {
    TFxTreeRecord scratch;
    for (int i = 0; i < layers.GetCount(); ++i) {
      layers.GetAt(i, &scratch);
      add(start + i, scratch);
    }
  });
}

}  // namespace

void FxObjectViewAdapter::FillLayersList(CString dbKey, CListCtrl* list) {
  if (list == nullptr) return;
  // Positions start after the rows the list already holds, so layers are appended, not replaced.
  // Image -1 leaves the rows without an image.
  AppendLayers(dbKey, list->GetItemCount(), [&](int position, const TFxTreeRecord& layer) {
    InsertListItem(list, position, layer.sName, layer.nId, -1);
  });
}

void FxObjectViewAdapter::FillLayersComboList(CString dbKey, CComboBoxEx* combo) {
  if (combo == nullptr) return;
  // Combo positions also continue after the existing items, and each layer is indented one level.
  AppendLayers(dbKey, combo->GetCount(), [&](int position, const TFxTreeRecord& layer) {
    InsertComboItem(combo, position, layer.sName, layer.nId, 1);
  });
}

// ---- Views, points, commands, variants and parameters

namespace {

// A list row's column `column` set to `text`.
void SetColumn(CListCtrl* list, int row, int column, const CString& text) {
  // A failed insert gives -1, and its text is then skipped rather than written to another row.
  if (row >= 0) list->SetItemText(row, column, text);
}

// Inserts a list row as InsertListItem does; the index inserted, -1 on failure.
int InsertRow(CListCtrl* list, int position, const CString& text, DWORD data, int image) {
  int index = list->InsertItem(LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE, position, text, 0, 0, image,
                               static_cast<LPARAM>(data));
  // SetItemData after the insert stores the full 32-bit value again, as InsertComboItem does for
  // combos.
  if (index >= 0) list->SetItemData(index, static_cast<DWORD_PTR>(data));
  return index;
}

// Lists scope points or calculation nodes: order, then the text or the link,
// then y before x, then z.
void FillPoints(CListCtrl* list, const TFxPointRecordList& points, bool nodes) {
  TFxPointRecord scratch;
  for (int i = 0; i < points.GetCount(); ++i) {
    points.GetAt(i, &scratch);
    // Item data is the point's id, and rows are placed in list order. Column 1 shows the link for
    // calculation nodes and the text for scope points.
    int row = InsertRow(list, i, scratch.FormatOrder(), static_cast<DWORD>(scratch.GetId()), -1);
    SetColumn(list, row, 1, nodes ? scratch.FormatLink() : scratch.GetText1());
    SetColumn(list, row, 2, scratch.FormatY());
    SetColumn(list, row, 3, scratch.FormatX());
    SetColumn(list, row, 4, scratch.FormatZ());
  }
}

}  // namespace

void FxObjectViewAdapter::UpdateCurrentObjectViews(CString dbKey, CListCtrl* list, int objectId, int geometryOrder) {
  if (list == nullptr) return;
  try {
    // The list is cleared before the zero check, so objectId 0 leaves it empty.
    if (list->GetItemCount() > 0) list->DeleteAllItems();
    if (objectId == 0) return;
    TFxObjectRecordList views;
    FxDataAdapter().ReadGeometryViews(dbKey, &views, objectId, geometryOrder);
    TFxObjectRecord scratch;
    for (int i = 0; i < views.GetCount(); ++i) {
      views.GetAt(i, &scratch);
      // The unchecked box of a list with check boxes is state image 1.
      LVITEM item{};
      item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_INDENT | LVIF_PARAM;
      item.iItem = i;
      item.pszText = const_cast<char*>(scratch.sViewName.GetString());
      // Each row uses the image at its own index in the image list.
      item.iImage = i;
      // State image 1 is shifted into bits 12 to 15, the bits that the 0xF000 mask selects.
      item.state = 1u << 12;
      item.stateMask = 0xF000u;
      item.lParam = static_cast<LPARAM>(static_cast<DWORD>(scratch.GetId()));
      int index = list->InsertItem(&item);
      if (index >= 0) list->SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(scratch.GetId())));
    }
    views.Clear();
  } catch (...) {
  }
}

bool FxObjectViewAdapter::FillIndexesGeoViews(CString dbKey, int objectId, int variantId, TFxIndexMap* map) {
  if (map == nullptr) return false;
  try {
    map->RemoveAll();
    // objectId 0 leaves the map emptied and answers true, as there are no views to index.
    if (objectId == 0) return true;
    TFxObjectRecordList views;
    const bool read = ReadObjectRecords(dbKey, &views, FxQueryDataAdapter().GeometryViewsQueryX(objectId, variantId),
                                        "o0", "a1", "kg0", "kg1");
    TFxObjectRecord scratch;
    for (int i = 0; i < views.GetCount(); ++i) {
      views.GetAt(i, &scratch);
      // Maps each view kind to the id of a view of that kind.
      map->SetAt(static_cast<DWORD>(scratch.GetViewKind()), static_cast<DWORD>(scratch.GetId()));
    }
    views.Clear();
    // True when the read succeeded, even if it returned no views. An exception answers false.
    return read;
  } catch (...) {
  }
  return false;
}

void FxObjectViewAdapter::UpdateScopePointsView(CString dbKey, CListCtrl* list, int geometryId, int sizeRowId) {
  if (list == nullptr) return;
  try {
    list->DeleteAllItems();
    // geometryId 0 leaves the list empty without a read.
    if (geometryId == 0) return;
    TFxPointRecordList points;
    FxDataAdapter().ReadScopePoints(dbKey, &points, geometryId, sizeRowId);
    FillPoints(list, points, false);
    points.Clear();
  } catch (...) {
  }
}

void FxObjectViewAdapter::UpdateCurrentPointsView(CString dbKey, CListCtrl* list, int geometryId, int sizeRowId,
                                                  int objectId) {
  if (list == nullptr) return;
  try {
    list->DeleteAllItems();
    if (geometryId == 0) return;
    TFxPointRecordList nodes;
    FxDataAdapter().ReadCalcNodes(dbKey, &nodes, geometryId, sizeRowId, objectId);
    FillPoints(list, nodes, true);
    nodes.Clear();
  } catch (...) {
  }
}

void FxObjectViewAdapter::UpdateCurrentGeometryCommands(CString dbKey, CListCtrl* list, int geometryId) {
  if (list == nullptr) return;
  try {
    if (list->GetItemCount() > 0) list->DeleteAllItems();
    if (geometryId == 0) return;
    TFxTreeRecordList commands;
    FxDataAdapter().ReadGeometryCommands(dbKey, &commands, geometryId);
    TFxTreeRecord scratch;
    for (int i = 0; i < commands.GetCount(); ++i) {
      commands.GetAt(i, &scratch);
      int row = InsertRow(list, i, scratch.FormatKind(), static_cast<DWORD>(scratch.GetId()), -1);
      SetColumn(list, row, 1, scratch.GetName());
    }
    commands.Clear();
  } catch (...) {
  }
}

bool FxObjectViewAdapter::FillSubObjectList(CString dbKey, CComboBoxEx* combo, TFxIndexMap* map, int objectId) {
  // objectId 0 answers false without touching the combo or the map. A null map only skips the
  // index.
  if (combo == nullptr || objectId == 0) return false;
  try {
    if (combo->GetCount() > 0) combo->ResetContent();
    if (map != nullptr) map->RemoveAll();
    TFxTreeRecordList variants;
    FxDataAdapterX().ReadGeometryVariants(dbKey, &variants, objectId);
    TFxTreeRecord scratch;
    for (int i = 0; i < variants.GetCount(); ++i) {
      variants.GetAt(i, &scratch);
      InsertComboItem(combo, i, scratch.GetName(), scratch.GetId(), 1);
      // The map goes from a variant's value to its id, in step with the combo items.
      if (map != nullptr) map->SetAt(static_cast<DWORD>(scratch.GetValue()), static_cast<DWORD>(scratch.GetId()));
    }
    variants.Clear();
    return true;
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return false;
  }
}

TFxIndexMap* FxObjectViewAdapter::FillSubObjectListCtrl(CString dbKey, CListCtrl* list, int objectId) {
  // The map is handed to the caller through release on every path. It is empty when list is null
  // or objectId is 0. If an exception other than a CException escapes, unique_ptr frees it.
  std::unique_ptr<TFxIndexMap> map(new TFxIndexMap);
  if (list == nullptr) return map.release();
  try {
    if (list->GetItemCount() > 0) list->DeleteAllItems();
    if (objectId == 0) return map.release();
    TFxTreeRecordList variants;
    FxDataAdapterX().ReadGeometryVariants(dbKey, &variants, objectId);
    TFxTreeRecord scratch;
    for (int i = 0; i < variants.GetCount(); ++i) {
      variants.GetAt(i, &scratch);
      InsertListItem(list, i, scratch.GetName(), scratch.GetId(), -1);
      map->SetAt(static_cast<DWORD>(scratch.GetValue()), static_cast<DWORD>(scratch.GetId()));
    }
    variants.Clear();
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
  return map.release();
}

namespace {

// Empties a grid; false when that failed.
bool ClearGrid(CListCtrl* grid) { return grid->GetItemCount() == 0 || grid->DeleteAllItems(); }

}  // namespace

bool FxObjectViewAdapter::CreateAttributesFields(CString dbKey, CListCtrl* grid, int objectId) {
  if (grid == nullptr) return false;
  try {
    // objectId 0 answers false after the grid has been cleared.
    if (!ClearGrid(grid) || objectId == 0) return false;
    TFxFieldHeaderList headers;
    FxDataAdapterX().ReadParameterHeaders(dbKey, &headers, objectId);
    for (const auto& entry : headers.headers) {
      // Rows are appended in the header list's iteration order, each with its header id as item
      // data and image 1.
      InsertRow(grid, grid->GetItemCount(), entry.second->GetHeader(), entry.second->GetId(), 1);
    }
    return true;
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return false;
  }
}

bool FxObjectViewAdapter::FillAttributesFields(CString dbKey, CListCtrl* grid, int objectId, int sizeRowId) {
  if (grid == nullptr) return false;
  try {
    // Either key at 0 answers false with the grid left empty.
    if (!ClearGrid(grid) || objectId == 0 || sizeRowId == 0) return false;
    TFxFieldHeaderList headers;
    FxDataAdapterX().ReadParameterValues(dbKey, &headers, objectId, sizeRowId);
    for (const auto& entry : headers.headers) {
      int row = InsertRow(grid, grid->GetItemCount(), entry.second->GetHeader(), entry.second->GetId(), 0);
      SetColumn(grid, row, 1, entry.second->GetValue());
    }
    // False when no value row was added.
    return grid->GetItemCount() > 0;
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return false;
  }
}

// The numeric values stored under a view, after the grid's parameter rows.
// The rows of an earlier call (item data from 0x0FFFFFFF on, never a
// parameter id) go first, so rows never pile up; each row gets a mark of its
// own above 0x0FFFFFFF, its place among the view's values, so two rows never
// share one.
bool FxObjectViewAdapter::FillDynamicAttributes(CString dbKey, CListCtrl* grid, int objectId, int viewId) {
  if (grid == nullptr || objectId == 0 || viewId == 0) return false;
  try {
    // The index advances only when a row stays, since deleting shifts the next row into position
    // i.
    for (int i = 0; i < grid->GetItemCount();) {
      if (static_cast<DWORD>(grid->GetItemData(i)) >= GridMarkBase) {
        grid->DeleteItem(i);
      } else {
        ++i;
      }
    }
    TFxFieldHeaderList values;
    FxDataAdapterX().ReadNumericParameterValues(dbKey, &values, objectId, viewId);
    // Pre-increment, so the first row gets GridMarkBase + 1 and the second + 2. Every mark
    // therefore passes the >= GridMarkBase test on the next call.
    DWORD mark = GridMarkBase;
    for (const auto& entry : values.headers) {
      const TFxFieldHeader* value = entry.second;
      int row = InsertRow(grid, grid->GetItemCount(), value->GetHeader(), ++mark, 1);
      SetColumn(grid, row, 0, value->GetHeader());
      // Formatted with %f, six decimals: 2.5 shows as 2.500000.
      SetColumn(grid, row, 1, kvx::Format("%f", value->GetNumericValue()));
    }
    return grid->GetItemCount() > 0;
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
    return false;
  }
}

}  // namespace FxDataServices
