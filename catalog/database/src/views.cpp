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
  COMBOBOXEXITEM item{};
  item.mask = CBEIF_TEXT | CBEIF_LPARAM | (indent != 0 ? CBEIF_INDENT : 0u);
  item.iItem = position;
  item.pszText = const_cast<char*>(text.GetString());
  item.iIndent = indent;
  item.lParam = static_cast<LPARAM>(id);
  int index = combo->InsertItem(&item);
  if (index >= 0) combo->SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(id)));
  return index;
}

// A tree item as the last child of `parent` for a group or an object record.
HTREEITEM InsertTreeItem(CTreeCtrl* tree, HTREEITEM parent, const TFxTreeRecord& record) {
  TVINSERTSTRUCT insert{};
  insert.hParent = parent != nullptr ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
  insert.item.pszText = const_cast<char*>(record.sName.GetString());
  insert.item.lParam = static_cast<LPARAM>(static_cast<DWORD>(record.nId));
  insert.item.cChildren = record.HasChildren() ? 1 : 0;
  HTREEITEM item = tree->InsertItem(&insert);
  if (item != nullptr) {
    int image = record.nId > ObjectIdOffset ? 2 : 0;
    tree->SetItemImage(item, image, image);
  }
  return item;
}

void DeleteChildren(CTreeCtrl* tree, HTREEITEM parent) {
  for (HTREEITEM child = tree->GetChildItem(parent); child != nullptr;) {
    HTREEITEM next = tree->GetNextSiblingItem(child);
    tree->DeleteItem(child);
    child = next;
  }
}

}  // namespace

void InsertListItem(CListCtrl* list, int position, const CString& text, int id, int image) {
  UINT mask = LVIF_TEXT | LVIF_PARAM | (image >= 0 ? LVIF_IMAGE : 0u);
  int index = list->InsertItem(mask, position, text, 0, 0, image < 0 ? 0 : image, static_cast<LPARAM>(id));
  if (index >= 0) list->SetItemData(index, static_cast<DWORD_PTR>(static_cast<DWORD>(id)));
}

FxObjectViewAdapter::~FxObjectViewAdapter() = default;

int FxObjectViewAdapter::LoadItems(CString dbKey, CComboBoxEx* combo, int groupId) {
  if (combo == nullptr) return -1;
  int last = -1;
  try {
    if (combo->GetCount() > 0) {
      Reported([&] { combo->ResetContent(); });
    }
    std::unique_ptr<FxDataAdapterX> adapter(new FxDataAdapterX);
    TFxObjectRecordList list;
    adapter->ReadGroupObjects(dbKey, &list, groupId);
    TFxObjectRecord scratch;
    for (int i = 0; i < list.GetCount(); ++i) {
      list.GetAt(i, &scratch);
      last = InsertComboItem(combo, i, scratch.sName, scratch.nId, 0);
    }
    list.Clear();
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
      scratch.ClearChildren();
      list.GetAt(i, &scratch);
      HTREEITEM item = InsertTreeItem(tree, parent, scratch);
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
  AppendLayers(dbKey, list->GetItemCount(), [&](int position, const TFxTreeRecord& layer) {
    InsertListItem(list, position, layer.sName, layer.nId, -1);
  });
}

void FxObjectViewAdapter::FillLayersComboList(CString dbKey, CComboBoxEx* combo) {
  if (combo == nullptr) return;
  AppendLayers(dbKey, combo->GetCount(), [&](int position, const TFxTreeRecord& layer) {
    InsertComboItem(combo, position, layer.sName, layer.nId, 1);
  });
}

}  // namespace FxDataServices
