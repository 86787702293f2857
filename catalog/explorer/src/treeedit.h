// The editable tree of catalog groups and objects: shows a base's groups and
// objects and lets the user rename, add and delete groups and delete
// objects; each change is written to the catalog at once. The base it writes
// to follows gObjectsBase: "ARM" while a page of the objects base is active,
// "USDB" while the user base's page is.
//
// Item data: a group node carries its group id, an object node its object
// id + ObjectIdOffset.
#pragma once

#include <string>

#include "catalog/records.h"
#include "framework/framework.h"

// True while a page of the objects base is active, false while the user
// base's page is.
extern bool gObjectsBase;

// The database key of a base: "ARM" for the objects base, "USDB" for the user base.
CString CatalogBaseKey(bool objectsBase);

inline bool IsObjectNode(DWORD_PTR data) { return data > static_cast<DWORD_PTR>(ObjectIdOffset); }

// Node images: a closed group, an open group, an object.
constexpr int kClosedGroupImage = 0;
constexpr int kOpenGroupImage = 1;
constexpr int kObjectImage = 2;

// One record's node at the end of the children of `parent` (the top when
// null): its name, its id as item data, the image of a group or an object. A
// group can always be opened: it is read when it is.
HTREEITEM InsertCatalogNode(CTreeCtrl* tree, HTREEITEM parent, const TFxTreeRecord& record);
// Replaces the children of `node` by one node per child record.
void InsertCatalogChildren(CTreeCtrl* tree, HTREEITEM node, const TFxTreeRecord& record);
// Replaces the children of `parent` (the whole tree when null) by the groups
// and objects of its group in the base of `key`, each with its own records.
bool FillCatalogTree(CString key, CTreeCtrl* tree, HTREEITEM parent);

class CTreeCtrlEdit : public CTreeCtrl {
 public:
  // Adds "Новая группа" below the selected group (beside a selected object,
  // at the top without a selection), stores it and starts editing its label.
  void AddGroup();
  // Starts editing the label of `node` (null: the selected node).
  void EditLabel(HTREEITEM node = nullptr);
  // Asks, then deletes the selected group from the catalog and the tree;
  // nothing without a selected group. The question names how many objects
  // only the group and its groups hold; they are deleted with it, on OK only.
  void DeleteSelectedGroup();
  // The same for the selected group or object.
  void DeleteSelectedItem();
  // Stores the node's label: a new group (item data 0) is inserted and gets
  // its id, a group is renamed while it is still named `shown`, as the node
  // showed it. An object's name is not the tree's to change: false.
  bool SaveItemLabel(HTREEITEM node, const CString& shown);
  // Deletes the node's object from the catalog while it is as the node
  // shows it; the node's level is read again when it is not. A group goes
  // only after its question (DeleteSelectedGroup): false.
  bool DeleteItemData(HTREEITEM node);

  DWORD m_nParentGroupId = 0;

 protected:
  afx_msg void OnEndLabelEdit(NMHDR* hdr, LRESULT* result);
  afx_msg void OnRightClick(NMHDR* hdr, LRESULT* result);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
  afx_msg void OnMenuEdit();
  afx_msg void OnMenuAddGroup();
  afx_msg void OnMenuAddObject();
  afx_msg void OnMenuDelete();
  DECLARE_MESSAGE_MAP()

 private:
  void DeleteSelected(bool groupsOnly);
  void DeleteGroupNode(HTREEITEM node, const std::string& label);
};
