// The import dialog "Добавление объекта в базу данных": how a geometry block
// taken from the drawing goes into a catalog base (a new object of a group,
// or a new view of a stored object), or, in edit mode, the parameters of a
// stored object. It edits the working block and the parameter list the run
// hands it and writes nothing itself; only its group tree writes group
// changes at once.
//
// The working block carries the dialog's choices: the group in the extended
// data's value B, the object in the type, the variant in the subtype (0: a
// new one), the object's name in the caption, the variant's name in the
// comment, the view kind (1 to 6) in the third int.
#pragma once

#include <memory>
#include <vector>

#include "catalog/records.h"
#include "dialogs/editorhost.h"
#include "framework/framework.h"
#include "geometry/block.h"
#include "preview/PreviewControl.h"
#include "treeedit.h"

// The name of a view kind (1 to 6) as the dialog's view buttons name it:
// "Фронтальный вид", "Вид сзади", "Вид сверху", "Вид снизу", "Вид слева",
// "Вид справа".
CString ViewKindName(int kind);

// The parameter rows: column 0 the name, column 1 the value text, item data
// the parameter id (0 for a row that has no parameter stored yet). Holds the
// in-place editor as its child and hands the editor's notifications to the dialog.
class CEditListCtrl : public CEditorHost<CListCtrl> {
 public:
  int m_nCurrentRow = 0;
  int m_nCurrentColumn = 0;
  DWORD_PTR m_nCurrentData = 0;

 protected:
  afx_msg BOOL OnItemChanged(NMHDR* hdr, LRESULT* result);
  afx_msg BOOL OnItemDeleted(NMHDR* hdr, LRESULT* result);
  afx_msg BOOL OnItemActivate(NMHDR* hdr, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};

// Fills the group tree and the variant list from the catalog.
class FxObjectViewAdapter {
 public:
  virtual ~FxObjectViewAdapter() = default;
  // Replaces the children of `parent` (the whole tree when null) by the
  // groups and objects of its group.
  bool FillTree(CString dbKey, CTreeCtrl* tree, HTREEITEM parent);
  // Replaces the children of `item` by the record's children.
  bool InsertChildren(CTreeCtrl* tree, HTREEITEM item, const TFxTreeRecord& record);
  // The object's variants into the combo box (text the name, data the id)
  // and the map (id to value); the first one selected.
  bool FillSubtypes(CString dbKey, CComboBoxEx* combo, TFxIndexMap* map, int objectId);
};

// "Новый подтип": the name of a new variant.
class CDlgNewName : public CDialog {
 public:
  explicit CDlgNewName(CWnd* parent = nullptr) : CDialog(23054, parent) {}
  // The modal result; on "Сохранить" the typed name goes to `text`.
  INT_PTR Run(CString& text);

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CString m_strName;
};

class CDlgImportObject : public CDialog {
 public:
  explicit CDlgImportObject(CWnd* parent = nullptr);
  ~CDlgImportObject() override;

  INT_PTR RunImport(CString dbKey, GEOTYPE_DEFINITION::IGeoBlock* block, TFxFieldHeaderList* params);
  INT_PTR RunEdit(CString dbKey, GEOTYPE_DEFINITION::IGeoBlock* block, TFxFieldHeaderList* params);
  bool IsParamsChanged() const { return m_bParamsChanged; }
  // The parameter rows as the dialog last read them from the catalog (id,
  // name, value) and the variant whose values they showed (0: the names
  // alone): the writes act on the parameters only while they are so, and a
  // row read that the dialog no longer holds was deleted by the user.
  TFxFieldHeaderList& ShownParams() { return m_shownParams; }
  int ShownVariant() const { return m_nShownVariant; }
  // The name of the group chosen for a new object, as its node showed it.
  const CString& ShownGroup() const { return m_strShownGroup; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) override;
  void OnOK() override;
  afx_msg void OnModeChosen();
  afx_msg void OnTreeExpanded(NMHDR* hdr, LRESULT* result);
  afx_msg void OnTreeSelected(NMHDR* hdr, LRESULT* result);
  afx_msg void OnAddGroup();
  afx_msg void OnDeleteGroup();
  afx_msg void OnRenameGroup();
  afx_msg void OnNameChanged();
  afx_msg void OnView(UINT id);
  afx_msg void OnPickPositioning();
  afx_msg void OnPickRotation();
  afx_msg void OnPickLength();
  afx_msg void OnPreviewDoubleClick();
  afx_msg void OnFixedProportions();
  afx_msg void OnFreeProportions();
  afx_msg void OnDimensions();
  afx_msg void OnCenterLines();
  afx_msg void OnVariantChosen();
  afx_msg void OnAddVariant();
  afx_msg void OnAddParameter();
  afx_msg void OnDeleteParameter();
  afx_msg void OnParamDoubleClick(NMHDR* hdr, LRESULT* result);
  afx_msg void OnParamChanging(NMHDR* hdr, LRESULT* result);
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  INT_PTR Run(CString dbKey, GEOTYPE_DEFINITION::IGeoBlock* block, TFxFieldHeaderList* params, bool editMode);
  void LoadData();
  void SelectMode(int mode);
  // Forgets the object the block named: its type, its variant and what the
  // parameter rows knew of its parameters.
  void ForgetObject();
  // The rows as read from the catalog, with the values of `variant`.
  void RememberShownRows(int variant);
  // The chosen variant into the block (subtype and comment) and, for a stored
  // variant of a stored object, its values into the parameter rows; true when
  // the rows were refilled.
  bool TakeChosenVariant();
  void PressView(int kind);
  // Marks the buttons of the views the chosen stored variant already holds
  // (their letter followed by "•", and their hint says so), which a save of
  // that view would replace; none for a new object or a new variant.
  void ShowStoredViews();
  void PressPick(UINT pressed);
  void EnablePicks(bool enable);
  // Writes the in-place editor's text into its cell and hides it; a change
  // only when the text differs from the cell's.
  void CommitEditor();
  void CollectParameters();
  bool IsTreeEditing();
  EXTEND_DEFINITION::IExtData* Identity() const { return m_pWorkBlock->GetExtData(); }

  CString m_strDbKey;
  GEOTYPE_DEFINITION::IGeoBlock* m_pWorkBlock = nullptr;
  TFxFieldHeaderList* m_pParams = nullptr;
  bool m_bEditMode = false;
  bool m_bParamsChanged = false;
  TFxFieldHeaderList m_shownParams;
  int m_nShownVariant = 0;
  CString m_strShownGroup;
  int m_nMode = 0;
  bool m_bDimensions = false;
  bool m_bSavedFixed = true;
  std::unique_ptr<TFxIndexMap> m_pVariantMap;
  TFxIndexMap m_storedViews;  // view kind to view id, of the chosen variant
  std::unique_ptr<CImageList> m_pTreeImages[2];
  std::unique_ptr<CImageList> m_pListImages;

  CTreeCtrlEdit m_tree;
  CComboBoxEx m_modes;
  CComboBoxEx m_variants;
  CEdit m_name;
  CEditListCtrl m_params;
  CEdit m_editor;
  CFxPreviewControl m_preview{PreviewVariant::kFull};
  CButton m_views[6];
  CButton m_picks[3];
  CButton m_proportions[2];
  CButton m_dimensions;
  CButton m_centerLines;
  CToolTipCtrl m_tips;
  int m_editRow = -1;
  int m_editColumn = 0;
};
