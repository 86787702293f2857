// The explorer's three tab pages: "База элементов" (the group tree of the
// objects base "ARM" with the favourites), "Поиск" (the objects base by
// text) and "Типовые решения" (the editable group tree of the user base
// "USDB"). A page tells its owner, the explorer or the object properties
// dialog, what the user picks and which base is current.
#pragma once

#include "framework/framework.h"
#include "objdialog.h"
#include "treeedit.h"
#include "viewadapter.h"

// Fills a tree from the catalog, one level at a time.
class FxObjectViewAdapter {
 public:
  virtual ~FxObjectViewAdapter() = default;
  // Replaces the children of `parent` (the whole tree when null) by the
  // groups and objects of its group: groups carry their id, objects their
  // id + ObjectIdOffset; images 0 for a group, 2 for an object.
  bool FillTree(CString key, CTreeCtrl* tree, HTREEITEM parent);
};

class CFxPropertyPage : public CPropertyPage {
 public:
  explicit CFxPropertyPage(UINT templateId) : CPropertyPage(templateId) {}

  virtual void Refresh() {}
  virtual void SetViewAdapter(FxObjViewAdapter* adapter) { m_pViewAdapter = adapter; }
  virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
  // The base this page shows, for the choices it hands its owner.
  virtual bool IsObjectsBase() const { return true; }
  // The page becomes the current one: its base becomes the current base.
  BOOL OnSetActive() override;
  // The page is shown again: what it has selected is chosen anew, or nothing
  // when it has nothing selected, so that the owner shows and returns what
  // the page shows.
  virtual void ChooseSelection() { Choose(0, 0); }
  // The page is shown again beside an owner that keeps its own object: its
  // selection goes without a choice, so that picking any node, the one
  // selected before too, is a choice again.
  virtual void DropSelection() {}

  void Attach(FxObjectDialog* owner, FxObjViewAdapter* adapter) {
    m_pOwner = owner;
    SetViewAdapter(adapter);
  }
  void Detach() {
    m_pOwner = nullptr;
    m_pViewAdapter = nullptr;
  }
  FxObjectDialog* GetOwnerDialog() const { return m_pOwner; }

  FxObjectDialog* m_pOwner = nullptr;
  FxObjViewAdapter* m_pViewAdapter = nullptr;

 protected:
  BOOL PreTranslateMessage(MSG* msg) override;
  // The owner shows what the user picked.
  void Choose(DWORD groupId, DWORD objectId);
  // Tells the owner which base is current.
  void SelectBase();
  void InitTree(CTreeCtrl& tree);
  void AddTip(UINT id, const char* text);

  CToolTipCtrl m_tips;
  CImageList m_images;
  DECLARE_MESSAGE_MAP()
};

// A page whose tree shows the groups and objects of one base; the explorer's
// page of the objects base and the user base's page.
class CFxTreePage : public CFxPropertyPage {
 public:
  CFxTreePage(UINT templateId, int treeId, bool objectsBase)
      : CFxPropertyPage(templateId), m_nTreeId(treeId), m_bObjectsBase(objectsBase) {}
  void Refresh() override;
  void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
  bool IsObjectsBase() const override { return m_bObjectsBase; }
  void ChooseSelection() override;
  void DropSelection() override;
  CTreeCtrlEdit m_tree;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnExpanding(NMHDR* hdr, LRESULT* result);
  afx_msg void OnSelChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnDblClick(NMHDR* hdr, LRESULT* result);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nTreeId;
  bool m_bObjectsBase;
};

class CPropPageExplore : public CFxTreePage {
 public:
  CPropPageExplore() : CFxTreePage(106, 27020, true) {}
  void Refresh() override;
  void SetViewAdapter(FxObjViewAdapter* adapter) override;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnAddFavorite();
  afx_msg void OnRemoveFavorite();
  DECLARE_MESSAGE_MAP()

 private:
  // The selected object, after telling the user when a group is selected; 0 for none.
  DWORD SelectedObject(HTREEITEM& node);
  // The top node "Избранное"; null before the tree is filled.
  HTREEITEM FavouritesNode() const;
  // The node's level read again from the base.
  void ReadLevelAgain(HTREEITEM node);
};

class CPropPageSearch : public CFxPropertyPage {
 public:
  CPropPageSearch() : CFxPropertyPage(27003) {}
  void SetViewAdapter(FxObjViewAdapter* adapter) override;
  void ChooseSelection() override;
  void DropSelection() override;
  CComboBox m_text;
  CListCtrl m_results;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSearch();
  afx_msg void OnReset();
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};

class CPropPageRepository : public CFxTreePage {
 public:
  CPropPageRepository() : CFxTreePage(27168, 27131, false) {}

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnAddGroup();
  afx_msg void OnRenameGroup();
  afx_msg void OnDeleteGroup();
  afx_msg void OnNewObject();
  afx_msg void OnDeleteItem();
  DECLARE_MESSAGE_MAP()
};
