#include "treeedit.h"

#include "client.h"

#include <string>

bool gObjectsBase = true;

CString CatalogBaseKey(bool objectsBase) { return kvx::LoadResString(objectsBase ? 27046 : 27048); }

namespace {

void DeleteChildNodes(CTreeCtrl* tree, HTREEITEM node) {
  for (HTREEITEM child = tree->GetChildItem(node); child != nullptr; child = tree->GetChildItem(node))
    tree->DeleteItem(child);
}

}  // namespace

HTREEITEM InsertCatalogNode(CTreeCtrl* tree, HTREEITEM parent, const TFxTreeRecord& record) {
  TVINSERTSTRUCT insert{};
  insert.hParent = parent != nullptr ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  const DWORD id = static_cast<DWORD>(record.GetId());
  const CString name = record.GetName();
  insert.item.pszText = const_cast<char*>(name.GetString());
  insert.item.lParam = static_cast<LPARAM>(id);
  insert.item.iImage = insert.item.iSelectedImage = IsObjectNode(id) ? kObjectImage : kClosedGroupImage;
  // A group may hold more than the catalog told: it can be opened, and is
  // read when it is.
  insert.item.cChildren = record.HasChildren() || !IsObjectNode(id) ? 1 : 0;
  return tree->InsertItem(&insert);
}

void InsertCatalogChildren(CTreeCtrl* tree, HTREEITEM node, const TFxTreeRecord& record) {
  DeleteChildNodes(tree, node);
  for (const TFxTreeRecord* child : record.children) InsertCatalogNode(tree, node, *child);
}

bool FillCatalogTree(CString key, CTreeCtrl* tree, HTREEITEM parent) {
  return kvx::GuardedValue(false, [&] {
    DWORD parentId = 0;
    if (parent != nullptr) {
      parentId = static_cast<DWORD>(tree->GetItemData(parent));
      DeleteChildNodes(tree, parent);
    } else if (!tree->DeleteAllItems()) {
      return false;
    }
    TFxTreeRecordList records;
    FxCatalogClient().GetObjectGroups(key, &records, static_cast<int>(parentId));
    // The records are read where they are: a group's record may carry
    // thousands of objects.
    for (const TFxTreeRecord* record : records.records)
      if (HTREEITEM node = InsertCatalogNode(tree, parent, *record)) InsertCatalogChildren(tree, node, *record);
    return true;
  });
}

BEGIN_MESSAGE_MAP(CTreeCtrlEdit, CTreeCtrl)
  ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, &CTreeCtrlEdit::OnEndLabelEdit)
  ON_NOTIFY_REFLECT(NM_RCLICK, &CTreeCtrlEdit::OnRightClick)
  ON_WM_CONTEXTMENU()
  ON_COMMAND(32771, &CTreeCtrlEdit::OnMenuEdit)
  ON_COMMAND(32776, &CTreeCtrlEdit::OnMenuAddGroup)
  ON_COMMAND(32778, &CTreeCtrlEdit::OnMenuAddObject)
  ON_COMMAND(32775, &CTreeCtrlEdit::OnMenuDelete)
END_MESSAGE_MAP()

void CTreeCtrlEdit::AddGroup() {
  kvx::GuardedCall([&] {
    HTREEITEM selected = GetSelectedItem();
    HTREEITEM parent = selected;
    // Without a selection the group goes to the top, whatever the last call chose.
    m_nParentGroupId = selected != nullptr ? static_cast<DWORD>(GetItemData(selected)) : 0;
    if (IsObjectNode(m_nParentGroupId)) {
      // Beside a selected object: into the object's group.
      parent = GetParentItem(selected);
      m_nParentGroupId = parent != nullptr ? static_cast<DWORD>(GetItemData(parent)) : 0;
    }
    HTREEITEM node = InsertItem("Новая группа", 0, 0, parent != nullptr ? parent : TVI_ROOT, TVI_LAST);
    if (node == nullptr) return;
    SetItemData(node, 0);
    // A refused group (its parent renamed or deleted by another run) was
    // told once: no node stays for it, and no edit of its name asks again.
    if (!SaveItemLabel(node, CString())) {
      DeleteItem(node);
      if (parent != nullptr) FillCatalogTree(CatalogBaseKey(gObjectsBase), this, parent);
      return;
    }
    EnsureVisible(node);
    if (parent != nullptr) Expand(parent, TVE_EXPAND);
    SelectItem(node);
    CTreeCtrl::EditLabel(node);
  });
}

void CTreeCtrlEdit::EditLabel(HTREEITEM node) {
  if (node == nullptr) node = GetSelectedItem();
  if (node != nullptr) CTreeCtrl::EditLabel(node);
}

bool CTreeCtrlEdit::SaveItemLabel(HTREEITEM node, const CString& shown) {
  return kvx::GuardedValue(false, [&] {
    if (node == nullptr) return false;
    const DWORD data = static_cast<DWORD>(GetItemData(node));
    if (IsObjectNode(data)) return false;
    const CString key = CatalogBaseKey(gObjectsBase);
    const CString label = GetItemText(node);
    FxCatalogClient catalog;
    if (data != 0) return catalog.UpdateShownGroup(key, static_cast<int>(data), shown, label);
    // Filed under the parent as its node shows it: a parent another run
    // renamed since is not the group the user chose.
    HTREEITEM parent = GetParentItem(node);
    const CString parentName = parent != nullptr ? GetItemText(parent) : CString();
    const int id = catalog.InsertShownGroup(key, label, static_cast<int>(m_nParentGroupId), parentName);
    if (id == 0) return false;
    SetItemData(node, static_cast<DWORD_PTR>(id));
    return true;
  });
}

// An object goes only while it is what the node shows (its name, in the
// group of the node above it): another run may have deleted it, or changed
// it, since the tree was read. Then the catalog says what changed and keeps
// everything, and the node's group is read again.
bool CTreeCtrlEdit::DeleteItemData(HTREEITEM node) {
  return kvx::GuardedValue(false, [&] {
    if (node == nullptr) return false;
    const DWORD data = static_cast<DWORD>(GetItemData(node));
    if (!IsObjectNode(data)) return false;
    const CString key = CatalogBaseKey(gObjectsBase);
    HTREEITEM parent = GetParentItem(node);
    const int group = parent != nullptr ? static_cast<int>(GetItemData(parent)) : 0;
    if (FxCatalogClient().DeleteShownObject(key, static_cast<int>(data - ObjectIdOffset), GetItemText(node), group))
      return true;
    FillCatalogTree(key, this, parent);
    return false;
  });
}

namespace {

// Only OK deletes: an unanswered question keeps what the user made.
bool Confirmed(CWnd* owner, const std::string& question) {
  return owner->MessageBox(question.c_str(), "Подтверждение", MB_ICONQUESTION | MB_OKCANCEL | MB_DEFBUTTON2) == IDOK;
}

}  // namespace

void CTreeCtrlEdit::DeleteSelected(bool groupsOnly) {
  kvx::GuardedCall([&] {
    HTREEITEM node = GetSelectedItem();
    if (node == nullptr) return;
    const bool object = IsObjectNode(GetItemData(node));
    if (object && groupsOnly) return;
    const std::string label = GetItemText(node).str();
    if (object) {
      if (Confirmed(this, kvx::Format("Удалить объект <%s>?", label.c_str())) && DeleteItemData(node))
        DeleteItem(node);
      return;
    }
    DeleteGroupNode(node, label);
  });
}

// A group's deletion takes the objects that no other place of the tree
// holds, which no page would reach again, with it, in one write; the
// question names how many. Without knowing what the group holds nothing is
// asked or deleted. Another run may change the group while the question is
// open: the catalog then deletes nothing and says what changed, and the
// group's level shows what the base holds now; the user may ask again.
void CTreeCtrlEdit::DeleteGroupNode(HTREEITEM node, const std::string& label) {
  const CString key = CatalogBaseKey(gObjectsBase);
  const int group = static_cast<int>(GetItemData(node));
  FxCatalogClient catalog;
  TFxObjectRecordList objects, subgroups;
  // What the question shows is what the deletion takes: the groups below as
  // read now, and the objects counted.
  if (!catalog.GetGroupOwnObjects(key, group, &objects) || !catalog.GetGroupSubgroups(key, group, &subgroups)) {
    MessageBox(kvx::Format("Группа <%s> не удалена: не удалось прочитать, какие объекты в ней.", label.c_str()).c_str(),
               "Ошибка", MB_ICONERROR | MB_OK);
    return;
  }
  const int count = objects.GetCount();
  const std::string question =
      count == 0 ? kvx::Format("Удалить группу <%s>?", label.c_str())
                 : kvx::Format("Удалить группу <%s>? Вместе с ней будут удалены объекты, которые есть только в ней "
                               "и в ее подгруппах: %d.",
                               label.c_str(), count);
  if (!Confirmed(this, question)) return;
  if (catalog.DeleteShownGroup(key, group, label.c_str(), &objects, &subgroups))
    DeleteItem(node);
  else
    FillCatalogTree(key, this, GetParentItem(node));
}

void CTreeCtrlEdit::DeleteSelectedGroup() { DeleteSelected(true); }

void CTreeCtrlEdit::DeleteSelectedItem() { DeleteSelected(false); }

void CTreeCtrlEdit::OnEndLabelEdit(NMHDR* hdr, LRESULT* result) {
  *result = FALSE;
  auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
  HTREEITEM node = info->item.hItem;
  // Cancelled, or an object's label: nothing is stored and the label stays.
  if (info->item.pszText == nullptr || node == nullptr || IsObjectNode(GetItemData(node))) return;
  kvx::GuardedCall([&] {
    const CString before = GetItemText(node);
    const bool stored = GetItemData(node) != 0;
    SetItemText(node, info->item.pszText);
    if (SaveItemLabel(node, before)) {
      *result = TRUE;
    } else if (stored) {
      // The catalog kept its name, which another run may have changed: the
      // level shows what the base holds now.
      SetItemText(node, before);
      FillCatalogTree(CatalogBaseKey(gObjectsBase), this, GetParentItem(node));
    }
  });
}

void CTreeCtrlEdit::OnRightClick(NMHDR*, LRESULT* result) {
  CPoint point;
  GetCursorPos(&point);
  SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(point.x, point.y));
  *result = 1;
}

void CTreeCtrlEdit::OnContextMenu(CWnd*, CPoint point) {
  kvx::GuardedCall([&] {
    CPoint client = point;
    ScreenToClient(&client);
    if (HitTest(client) == nullptr) return;
    CMenu menu;
    if (!menu.LoadMenu(27167)) return;
    if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
  });
}

void CTreeCtrlEdit::OnMenuEdit() { EditLabel(nullptr); }
void CTreeCtrlEdit::OnMenuAddGroup() { AddGroup(); }
void CTreeCtrlEdit::OnMenuAddObject() {}
void CTreeCtrlEdit::OnMenuDelete() { DeleteSelectedItem(); }
