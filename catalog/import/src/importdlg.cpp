/*
 * Implements the import dialog and its helpers: a list control that tracks the selected parameter
 * row, an adapter that fills the group tree and the variant combo box from the catalog, a name
 * prompt, and the main dialog. Run stores the base key, the working block and the caller's
 * parameter list, then calls DoModal. OnInitDialog builds image lists, modes, columns and tips,
 * and then LoadData fills the controls from the block. The tree, variant and view handlers write
 * the user's choices straight into the working block, while parameter edits only set
 * m_bParamsChanged. OnOK validates the choices, copies the rows into the caller's list and ends
 * with IDOK.
 */
#include "importdlg.h"

#include <cctype>
#include <string>

#include "catalog/FxCatalogClient.h"
#include "dialogs/help.h"
#include "dialogs/layers.h"
#include "importrun.h"

using GEOTYPE_DEFINITION::IGeoBlock;

namespace {

// A name of blanks and control characters alone names nothing: the list
// and the tree would show an empty line for it.
bool NamesNothing(const CString& name) {
  // An empty name also returns true, because the loop never runs.
  for (const char* c = name.GetString(); *c != '\0'; ++c)
    if (!std::isspace(static_cast<unsigned char>(*c)) && !std::iscntrl(static_cast<unsigned char>(*c))) return false;
  return true;
}

// The six view buttons use consecutive ids from this one. OnView turns an id into a kind as id
// minus this plus one, so 23012 gives kind 3.
constexpr UINT kFirstView = 23010;
// The six view buttons, kinds 1 to 6: their letters and the views' names.
constexpr struct {
  const char* letter;
  const char* name;
} kViews[6] = {{"Ф", "Фронтальный вид"}, {"З", "Вид сзади"}, {"В", "Вид сверху"},
               {"Н", "Вид снизу"},       {"Л", "Вид слева"}, {"П", "Вид справа"}};
// What marks the button of a view the chosen variant already holds.
constexpr const char* kStoredMark = "•";
// Runs parallel to kPickKinds: PressPick hands the preview the kind at the same index, so button
// 23019 sets input kind 3.
constexpr UINT kPickButtons[3] = {23016, 23019, 23020};
constexpr int kPickKinds[3] = {2, 3, 4};
constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;
// What edit mode leaves to the user: the parameter rows, help and the two
// dialog buttons.
constexpr int kLockedInEditMode[] = {23006, 23001, 23008, 23025, 23010, 23011, 23012, 23013, 23014, 23015,
                                     23016, 23019, 23020, 23021, 23022, 23024, 23028, 23036};

// The new item's index, -1 when the combo box refused it.
int AppendComboItem(CComboBoxEx& combo, const CString& text, LPARAM data, int indent = 0) {
  // Using the current count as the position puts the new item last.
  return InsertComboItem(combo, combo.GetCount(), text.GetString(), data, -1, indent);
}

void Tell(CWnd* owner, const char* text, const char* caption) {
  owner->MessageBox(text, caption, MB_ICONERROR | MB_OK);
}

}  // namespace

CString ViewKindName(int kind) {
  // Kinds outside 1 to 6 get a numbered name, so kind 7 gives "Вид 7".
  return kind >= 1 && kind <= 6 ? CString(kViews[kind - 1].name) : CString(kvx::Format("Вид %d", kind).c_str());
}

// ---------------------------------------------------------------------------
// CEditListCtrl

BEGIN_MESSAGE_MAP(CEditListCtrl, CListCtrl)
  ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, &CEditListCtrl::OnItemChanged)
  ON_NOTIFY_REFLECT_EX(LVN_DELETEITEM, &CEditListCtrl::OnItemDeleted)
  ON_NOTIFY_REFLECT_EX(LVN_ITEMACTIVATE, &CEditListCtrl::OnItemActivate)
END_MESSAGE_MAP()

BOOL CEditListCtrl::OnItemChanged(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
  // Only a row that becomes selected updates the current row, column and data. Deselection notices
  // and list-wide notices with iItem -1 are ignored.
  if (nm->iItem >= 0 && (nm->uNewState & LVIS_SELECTED) != 0) {
    m_nCurrentRow = nm->iItem;
    m_nCurrentColumn = nm->iSubItem;
    m_nCurrentData = static_cast<DWORD_PTR>(nm->lParam);
  }
  // Returning FALSE lets the parent dialog receive the reflected notification as well.
  return FALSE;
}

BOOL CEditListCtrl::OnItemDeleted(NMHDR*, LRESULT* result) {
  *result = 0;
  // Any deletion moves the current row to the first row, whichever row was removed.
  m_nCurrentRow = 0;
  return FALSE;
}

BOOL CEditListCtrl::OnItemActivate(NMHDR*, LRESULT* result) {
  *result = 0;
  // Returning TRUE keeps item activation from reaching the parent dialog.
  return TRUE;
}

// ---------------------------------------------------------------------------
// FxObjectViewAdapter

bool FxObjectViewAdapter::FillTree(CString dbKey, CTreeCtrl* tree, HTREEITEM parent) {
  // Unlike the other two adapter methods, this one catches no exception itself.
  return FillCatalogTree(std::move(dbKey), tree, parent);
}

bool FxObjectViewAdapter::InsertChildren(CTreeCtrl* tree, HTREEITEM item, const TFxTreeRecord& record) {
  // An exception from the catalog becomes the false result instead of escaping into a tree
  // handler.
  return kvx::GuardedValue(false, [&] {
    InsertCatalogChildren(tree, item, record);
    return true;
  });
}

bool FxObjectViewAdapter::FillSubtypes(CString dbKey, CComboBoxEx* combo, TFxIndexMap* map, int objectId) {
  return kvx::GuardedValue(false, [&] {
    // Both the combo box and the map are cleared first, so an object without variants leaves them
    // empty with nothing selected.
    combo->ResetContent();
    if (map != nullptr) map->RemoveAll();
    TFxTreeRecordList records;
    FxCatalogClient().GetObjectSubSizes(dbKey, &records, objectId);
    for (int i = 0; i < records.GetCount(); ++i) {
      TFxTreeRecord record;
      records.GetAt(i, &record);
      AppendComboItem(*combo, record.GetName(), record.GetId(), 1);
      // A null map is allowed; only the combo box is filled then.
      if (map != nullptr) map->SetAt(static_cast<DWORD>(record.GetId()), static_cast<DWORD>(record.GetValue()));
    }
    // Selecting the first variant lets TakeChosenVariant load it right after the fill.
    if (combo->GetCount() > 0) combo->SetCurSel(0);
    return true;
  });
}

// ---------------------------------------------------------------------------
// CDlgNewName

INT_PTR CDlgNewName::Run(CString& text) {
  // Clearing the field keeps a previous run's name out of the box; the caller's text changes only
  // on IDOK.
  m_strName.Empty();
  const INT_PTR answer = DoModal();
  if (answer == IDOK) text = m_strName;
  return answer;
}

void CDlgNewName::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, 23036, m_strName);
}

// ---------------------------------------------------------------------------
// CDlgImportObject

BEGIN_MESSAGE_MAP(CDlgImportObject, CDialog)
  ON_CBN_SELCHANGE(23006, &CDlgImportObject::OnModeChosen)
  ON_NOTIFY(TVN_ITEMEXPANDING, 23001, &CDlgImportObject::OnTreeExpanded)
  ON_NOTIFY(TVN_SELCHANGED, 23001, &CDlgImportObject::OnTreeSelected)
  ON_BN_CLICKED(23002, &CDlgImportObject::OnAddGroup)
  ON_BN_CLICKED(23003, &CDlgImportObject::OnDeleteGroup)
  ON_BN_CLICKED(23004, &CDlgImportObject::OnRenameGroup)
  ON_EN_CHANGE(23008, &CDlgImportObject::OnNameChanged)
  ON_CONTROL_RANGE(BN_CLICKED, 23010, 23015, &CDlgImportObject::OnView)
  ON_BN_CLICKED(23016, &CDlgImportObject::OnPickPositioning)
  ON_BN_CLICKED(23019, &CDlgImportObject::OnPickRotation)
  ON_BN_CLICKED(23020, &CDlgImportObject::OnPickLength)
  ON_STN_DBLCLK(23023, &CDlgImportObject::OnPreviewDoubleClick)
  ON_BN_CLICKED(23021, &CDlgImportObject::OnFixedProportions)
  ON_BN_CLICKED(23022, &CDlgImportObject::OnFreeProportions)
  ON_BN_CLICKED(23024, &CDlgImportObject::OnDimensions)
  ON_BN_CLICKED(23036, &CDlgImportObject::OnCenterLines)
  ON_CBN_SELCHANGE(23025, &CDlgImportObject::OnVariantChosen)
  ON_BN_CLICKED(23028, &CDlgImportObject::OnAddVariant)
  ON_BN_CLICKED(23032, &CDlgImportObject::OnAddParameter)
  ON_BN_CLICKED(23033, &CDlgImportObject::OnDeleteParameter)
  ON_NOTIFY(NM_DBLCLK, 23029, &CDlgImportObject::OnParamDoubleClick)
  ON_NOTIFY(LVN_ITEMCHANGING, 23029, &CDlgImportObject::OnParamChanging)
  ON_BN_CLICKED(23030, &CDlgImportObject::OnHelp)
  ON_WM_HELPINFO()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgImportObject::CDlgImportObject(CWnd* parent) : CDialog(23000, parent) {}

CDlgImportObject::~CDlgImportObject() {
  // Destroys a window that is still open when the object goes, so the handle never outlives the
  // dialog.
  if (m_hWnd != nullptr) DestroyWindow();
}

INT_PTR CDlgImportObject::RunImport(CString dbKey, IGeoBlock* block, TFxFieldHeaderList* params) {
  return Run(std::move(dbKey), block, params, false);
}

INT_PTR CDlgImportObject::RunEdit(CString dbKey, IGeoBlock* block, TFxFieldHeaderList* params) {
  return Run(std::move(dbKey), block, params, true);
}

INT_PTR CDlgImportObject::Run(CString dbKey, IGeoBlock* block, TFxFieldHeaderList* params, bool editMode) {
  // The inputs must be stored before DoModal, because OnInitDialog and LoadData read them.
  m_strDbKey = std::move(dbKey);
  m_pWorkBlock = block;
  m_pParams = params;
  m_bEditMode = editMode;
  const INT_PTR answer = DoModal();
  // After OK with no parameter edits, the caller's list is emptied, so the caller receives no rows
  // to write.
  if (answer == IDOK && !m_bParamsChanged && m_pParams != nullptr) m_pParams->Clear();
  return answer;
}

void CDlgImportObject::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 23001, m_tree);
  DDX_Control(dx, 23006, m_modes);
  DDX_Control(dx, 23025, m_variants);
  DDX_Control(dx, 23008, m_name);
  DDX_Control(dx, 23029, m_params);
  DDX_Control(dx, 23037, m_editor);
  DDX_Control(dx, 23023, m_preview);
  // Binding by index keeps each array slot in step with its id: view i is kFirstView + i and pick
  // i is kPickButtons[i].
  for (int i = 0; i < 6; ++i) DDX_Control(dx, static_cast<int>(kFirstView) + i, m_views[i]);
  for (int i = 0; i < 3; ++i) DDX_Control(dx, static_cast<int>(kPickButtons[i]), m_picks[i]);
  DDX_Control(dx, 23021, m_proportions[0]);
  DDX_Control(dx, 23022, m_proportions[1]);
  DDX_Control(dx, 23024, m_dimensions);
  DDX_Control(dx, 23036, m_centerLines);
}

BOOL CDlgImportObject::OnInitDialog() {
  // The base call runs DoDataExchange, so every control member is bound before the guarded setup
  // uses it.
  CDialog::OnInitDialog();
  kvx::GuardedCall([&] {
    // Image list 0 serves mode 0 and list 1 serves mode 1; SelectMode swaps them.
    for (auto& images : m_pTreeImages) {
      images = std::make_unique<CImageList>();
      images->Create(16, 16, ILC_COLOR24, 3, 0);
    }
    m_pListImages = std::make_unique<CImageList>();
    m_pListImages->Create(16, 16, ILC_COLOR24, 1, 0);
    m_tree.SetImageList(m_pTreeImages[0].get(), TVSIL_NORMAL);
    m_params.SetImageList(m_pListImages.get(), LVSIL_SMALL);

    // Each mode item's data is its mode number, and OnModeChosen passes that data to SelectMode.
    // Edit mode offers mode 0 alone.
    if (m_bEditMode) {
      InsertComboItem(m_modes, 0, "Редактирование объекта", 0);
    } else {
      InsertComboItem(m_modes, 0, "Добавить новый объект", 0);
      InsertComboItem(m_modes, 1, "Добавить геометр. вид к объекту", 1);
    }
    CRect list;
    m_params.GetClientRect(&list);
    // The two columns split the width evenly; the in-place editor later covers half a row to
    // match.
    m_params.InsertColumn(0, "Параметр", LVCFMT_LEFT, list.Width() / 2);
    m_params.InsertColumn(1, "Значение", LVCFMT_LEFT, list.Width() / 2);
    m_params.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_FLATSB);
    m_pVariantMap = std::make_unique<TFxIndexMap>();
    // The export sets this flag before the dialog runs; when it is true, the caption is marked as
    // the system base.
    if (gImportObjectsBase) {
      CString caption;
      GetWindowText(caption);
      SetWindowText(caption + " !!! СИСТЕМНАЯ БАЗА ДАННЫХ !!! ");
    }
    if (m_bEditMode) {
      SetWindowText("Редактирование параметров объекта");
      // The group buttons are locked because edit mode loads no tree.
      for (int id : {23002, 23003, 23004}) GetDlgItem(id)->EnableWindow(FALSE);
    }
    m_preview.SetKindRedefinition(true);
    // The picks stay disabled until free proportions are chosen, and the editor stays hidden until
    // a row is double-clicked.
    EnablePicks(false);
    m_editor.ShowWindow(SW_HIDE);

    // The tip control is created before LoadData, because ShowStoredViews only updates tip text
    // once the control has a window.
    m_tips.Create(this);
    const struct {
      int id;
      const char* text;
    } tips[] = {{23002, "Добавить новую группу объектов"},
                {23004, "Переименовать выбранную группу объектов"},
                {23003, "Удалить выбранную группу объектов"},
                {23016, "Определить точку позиционирования объекта"},
                {23019, "Определить точку захвата для вращения объекта"},
                {23020, "Определить точку для вращения с указанием длины объекта"},
                {23021, "Отображать с фиксированными пропорциями"},
                {23022, "Не сохранять пропорции - отобразить точки захвата объекта"},
                {23024, "Отобразить/скрыть размеры объекта"},
                {23031, "Настройка приложения"},
                {23030, "Справочная система"},
                {23032, "Добавлить параметр для объекта"},
                {23033, "Удалить выбранный параметр объекта"},
                {23028, "Добавить подтип (размерность) для объекта"},
                {23036, "Отобразить/скрыть центральные линии объекта"}};
    for (int i = 0; i < 6; ++i) m_tips.AddTool(&m_views[i], kViews[i].name);
    for (const auto& tip : tips) m_tips.AddTool(GetDlgItem(tip.id), tip.text);
    // LoadData runs last, after every control is set up.
    LoadData();
  });
  return TRUE;
}

void CDlgImportObject::LoadData() {
  // Edit mode loads no tree: the block itself names the object.
  if (!m_bEditMode) FxObjectViewAdapter().FillTree(m_strDbKey, &m_tree, nullptr);
  if (m_pWorkBlock != nullptr) {
    m_preview.SetGeoBlock(m_pWorkBlock);
    // Outside edit mode, mode 0 forgets the block's object and variant: only
    // edit mode comes here with a stored object.
    SelectMode(0);
    // The third int holds the view kind; 0 or an out-of-range value leaves every view button up.
    PressView(m_pWorkBlock->GetIntValue3());
    m_name.SetWindowText(Identity()->GetCaption());
    const int type = static_cast<int>(m_pWorkBlock->GetType());
    const int subtype = static_cast<int>(m_pWorkBlock->GetSubtype());
    // Rows load only when the block names both an object and a variant. Outside edit mode
    // SelectMode(0) has just zeroed both, so only edit mode loads rows here.
    if (type != 0 && subtype != 0) {
      FxCatalogClient().FillAttributesFields(m_strDbKey, &m_params, type, subtype);
      RememberShownRows(subtype);
    }
    // In edit mode the variant's name from the comment becomes the only combo item, with the
    // subtype as its data.
    if (m_bEditMode && !Identity()->GetComment().IsEmpty())
      AppendComboItem(m_variants, Identity()->GetComment(), static_cast<LPARAM>(subtype));
  }
  if (m_variants.GetCount() > 0) m_variants.SetCurSel(0);
  // Rows read from the catalog count as unchanged.
  m_bParamsChanged = false;
  if (m_bEditMode)
    for (int id : kLockedInEditMode) GetDlgItem(id)->EnableWindow(FALSE);
  // The caller's list receives the rows as loaded.
  CollectParameters();
  ShowStoredViews();
}

void CDlgImportObject::SelectMode(int mode) {
  m_nMode = mode;
  m_modes.SetCurSel(mode);
  // Mode 1 takes the name from the chosen object's node, so the name field is locked.
  if (mode == 1) {
    m_name.EnableWindow(FALSE);
    m_tree.SetImageList(m_pTreeImages[1].get(), TVSIL_NORMAL);
  } else {
    m_name.EnableWindow(TRUE);
    // Outside edit mode, mode 0 drops the object and variant the block named; the variant list is
    // cleared in either case.
    if (!m_bEditMode && m_pWorkBlock != nullptr) ForgetObject();
    m_variants.ResetContent();
    if (m_pVariantMap) m_pVariantMap->RemoveAll();
    m_tree.SetImageList(m_pTreeImages[0].get(), TVSIL_NORMAL);
  }
  // Redrawing at once makes the swapped images show.
  m_tree.RedrawWindow(nullptr, nullptr, kRedrawNow);
  ShowStoredViews();
}

void CDlgImportObject::ShowStoredViews() {
  // Emptying the map first means edit mode, a new object or a new variant (subtype 0) marks no
  // button.
  m_storedViews.RemoveAll();
  if (!m_bEditMode && m_pWorkBlock != nullptr && m_pWorkBlock->GetType() != 0 && m_pWorkBlock->GetSubtype() != 0) {
    FxCatalogClient().FillIndexesGeoViews(m_strDbKey, static_cast<int>(m_pWorkBlock->GetType()),
                                          static_cast<int>(m_pWorkBlock->GetSubtype()), m_storedViews);
  }
  for (int i = 0; i < 6; ++i) {
    DWORD view = 0;
    // Kind k is looked up under key k, so a stored kind 3 makes the third button show its letter
    // followed by the mark.
    const bool stored = m_storedViews.Lookup(static_cast<DWORD>(i + 1), view);
    m_views[i].SetWindowText(stored ? (std::string(kViews[i].letter) + kStoredMark).c_str() : kViews[i].letter);
    // Tip texts are skipped while the tip control has no window.
    if (m_tips.m_hWnd != nullptr) {
      m_tips.UpdateTipText(
          stored ? (std::string(kViews[i].name) + " (хранится в базе данных: сохранение заменит его)").c_str()
                 : kViews[i].name,
          &m_views[i]);
    }
  }
}

void CDlgImportObject::ForgetObject() {
  m_pWorkBlock->SetType(0);
  // A variant or a parameter id left behind would send the new object's
  // values into the object chosen before.
  m_pWorkBlock->SetSubtype(0);
  Identity()->SetComment(CString());
  // Every row's id becomes 0, the mark of a row with no stored parameter. The texts stay, but the
  // rows no longer point at the old object's parameters.
  for (int row = 0; row < m_params.GetItemCount(); ++row) m_params.SetItemData(row, 0);
  m_shownParams.Clear();
  m_nShownVariant = 0;
}

void CDlgImportObject::RememberShownRows(int variant) {
  // The snapshot is rebuilt from the list as it reads now, taking ids from item data.
  m_shownParams.Clear();
  for (int row = 0; row < m_params.GetItemCount(); ++row) {
    TFxFieldHeader header;
    header.SetHeader(m_params.GetItemText(row, 0));
    header.SetValue(m_params.GetItemText(row, 1));
    header.SetId(static_cast<DWORD>(m_params.GetItemData(row)));
    m_shownParams.Add(&header);
  }
  m_nShownVariant = variant;
}

void CDlgImportObject::OnModeChosen() {
  kvx::GuardedCall([&] {
    const int chosen = m_modes.GetCurSel();
    // The item data, not the index, carries the mode; -1 (no selection) is ignored.
    if (chosen >= 0) SelectMode(static_cast<int>(m_modes.GetItemData(chosen)));
  });
}

void CDlgImportObject::OnTreeExpanded(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  kvx::GuardedCall([&] {
    auto* info = reinterpret_cast<NMTREEVIEW*>(hdr);
    HTREEITEM node = info->itemNew.hItem;
    // Only group nodes refill and change icon; object nodes are left alone.
    if (node == nullptr || IsObjectNode(m_tree.GetItemData(node))) return;
    if (info->action == TVE_EXPAND) {
      // A group's children are reread from the catalog on every expansion.
      FxObjectViewAdapter().FillTree(m_strDbKey, &m_tree, node);
      m_tree.SetItemImage(node, kOpenGroupImage, kOpenGroupImage);
    } else if (info->action == TVE_COLLAPSE) {
      m_tree.SetItemImage(node, kClosedGroupImage, kClosedGroupImage);
    }
  });
}

void CDlgImportObject::OnTreeSelected(NMHDR*, LRESULT* result) {
  *result = 0;
  kvx::GuardedCall([&] {
    HTREEITEM node = m_tree.GetSelectedItem();
    if (node == nullptr || m_pWorkBlock == nullptr) return;
    const DWORD data = static_cast<DWORD>(m_tree.GetItemData(node));
    // For a group node, its data becomes the chosen group in value B and its text is remembered.
    // The object and variant are dropped, so data 7 shows "Группа объектов #7".
    if (!IsObjectNode(data)) {
      Identity()->SetValueB(data);
      m_strShownGroup = m_tree.GetItemText(node);
      m_pWorkBlock->SetType(0);
      m_pWorkBlock->SetSubtype(0);
      SetDlgItemText(23035, kvx::Format("Группа объектов #%d", static_cast<int>(data)).c_str());
      ShowStoredViews();
      return;
    }
    // Outside mode 1, picking an object selects its parent group instead, which raises a new
    // selection change for that group.
    if (m_nMode != 1) {
      // A new object goes into a group: the object's own group is chosen.
      if (HTREEITEM parent = m_tree.GetParentItem(node)) m_tree.SelectItem(parent);
      return;
    }
    // Object node data holds the id plus ObjectIdOffset, so data ObjectIdOffset + 12 gives object
    // 12.
    const int objectId = static_cast<int>(data - ObjectIdOffset);
    m_name.SetWindowText(m_tree.GetItemText(node));
    // The block now names the object with no variant until one is taken.
    m_pWorkBlock->SetType(static_cast<DWORD>(objectId));
    m_pWorkBlock->SetSubtype(0);
    Identity()->SetComment(CString());
    FxObjectViewAdapter().FillSubtypes(m_strDbKey, &m_variants, m_pVariantMap.get(), objectId);
    // The rows show the chosen variant's values, so that a save after another
    // change writes them back as they were, never empty.
    if (!TakeChosenVariant()) {
      FxCatalogClient().CreateAttributesFields(m_strDbKey, &m_params, objectId);
      RememberShownRows(0);
    }
    // The rows are the object's as stored: nothing is changed yet.
    m_bParamsChanged = false;
    ShowStoredViews();
  });
}

void CDlgImportObject::OnAddGroup() { m_tree.AddGroup(); }
void CDlgImportObject::OnDeleteGroup() { m_tree.DeleteSelectedGroup(); }
void CDlgImportObject::OnRenameGroup() { m_tree.EditLabel(nullptr); }

void CDlgImportObject::OnNameChanged() {
  if (m_pWorkBlock == nullptr) return;
  CString text;
  m_name.GetWindowText(text);
  // Each edit updates the block's caption, which OnOK checks in mode 0.
  Identity()->SetCaption(text);
}

void CDlgImportObject::PressView(int kind) {
  // At most one button stays pressed; a kind outside 1 to 6 presses none.
  for (int i = 0; i < 6; ++i) m_views[i].SetState(i + 1 == kind ? TRUE : FALSE);
}

void CDlgImportObject::OnView(UINT id) {
  if (m_pWorkBlock == nullptr) return;
  // Button 23010 gives kind 1 and 23015 gives kind 6.
  const int kind = static_cast<int>(id - kFirstView) + 1;
  m_pWorkBlock->SetIntValue3(kind);
  PressView(kind);
}

void CDlgImportObject::EnablePicks(bool enable) {
  for (auto& pick : m_picks) pick.EnableWindow(enable ? TRUE : FALSE);
}

void CDlgImportObject::PressPick(UINT pressed) {
  for (int i = 0; i < 3; ++i) {
    // Only the matching button stays pressed; its kind goes to the preview together with point
    // picking.
    const bool on = kPickButtons[i] == pressed;
    m_picks[i].SetState(on ? TRUE : FALSE);
    if (on) {
      m_preview.SetInputKind(kPickKinds[i]);
      m_preview.SetPickPoint(true);
    }
  }
}

void CDlgImportObject::OnPickPositioning() { PressPick(23016); }
void CDlgImportObject::OnPickRotation() { PressPick(23019); }
void CDlgImportObject::OnPickLength() { PressPick(23020); }

void CDlgImportObject::OnPreviewDoubleClick() {
  // Releases every pick button; the preview's input kind is left as it was.
  for (auto& pick : m_picks) pick.SetState(FALSE);
}

void CDlgImportObject::OnFixedProportions() {
  m_proportions[0].SetState(TRUE);
  m_proportions[1].SetState(FALSE);
  m_preview.SetFixedProportions(true);
  // Fixed proportions leave no point to pick, so the picks are disabled; free proportions enable
  // them.
  EnablePicks(false);
}

void CDlgImportObject::OnFreeProportions() {
  m_proportions[0].SetState(FALSE);
  m_proportions[1].SetState(TRUE);
  m_preview.SetFixedProportions(false);
  EnablePicks(true);
}

void CDlgImportObject::OnDimensions() {
  m_bDimensions = !m_bDimensions;
  if (m_bDimensions) {
    // The proportion setting is saved so that leaving dimensions mode restores it. If proportions
    // were free before, the picks come back enabled.
    m_bSavedFixed = m_preview.IsFixedProportions();
    for (auto& button : m_proportions) button.EnableWindow(FALSE);
    EnablePicks(false);
    m_preview.SetShowDimensions(true);
  } else {
    for (auto& button : m_proportions) button.EnableWindow(TRUE);
    EnablePicks(!m_bSavedFixed);
    m_preview.SetShowDimensions(false);
    m_preview.SetFixedProportions(m_bSavedFixed);
  }
  // The dimensions button never stays pressed; m_bDimensions holds the state.
  m_dimensions.SetState(FALSE);
}

void CDlgImportObject::OnCenterLines() { m_preview.SetCenterLines(!m_preview.HasCenterLines()); }

void CDlgImportObject::OnVariantChosen() {
  kvx::GuardedCall([&] {
    if (m_pWorkBlock == nullptr) return;
    TakeChosenVariant();
    ShowStoredViews();
  });
}

bool CDlgImportObject::TakeChosenVariant() {
  const int chosen = m_variants.GetCurSel();
  // No selection changes nothing in the block.
  if (chosen < 0) return false;
  CString text;
  m_variants.GetLBText(chosen, text);
  const DWORD variant = static_cast<DWORD>(m_variants.GetItemData(chosen));
  // The subtype and comment follow the selection even for a new variant with data 0.
  m_pWorkBlock->SetSubtype(variant);
  Identity()->SetComment(text);
  // A new variant (0) or a missing object keeps the current rows, as OnAddVariant's items do.
  if (variant == 0 || m_pWorkBlock->GetType() == 0) return false;
  FxCatalogClient().FillAttributesFields(m_strDbKey, &m_params, static_cast<int>(m_pWorkBlock->GetType()),
                                         static_cast<int>(variant));
  RememberShownRows(static_cast<int>(variant));
  // Freshly read rows count as unchanged.
  m_bParamsChanged = false;
  return true;
}

void CDlgImportObject::OnAddVariant() {
  kvx::GuardedCall([&] {
    CString name;
    // Cancel, a name of blanks alone, or a missing block ends here with nothing added.
    if (CDlgNewName(this).Run(name) != IDOK || NamesNothing(name) || m_pWorkBlock == nullptr) return;
    // Data 0 marks the variant as new.
    const int index = AppendComboItem(m_variants, name, 0);
    if (index < 0) {
      // A refused insert reports the system error code.
      Tell(this, kvx::Format("Код ошибки: %d", static_cast<int>(GetLastError())).c_str(), "Ошибка");
      return;
    }
    m_variants.SetCurSel(index);
    // Subtype 0 with the typed name in the comment marks a new variant; the rows keep their
    // current texts.
    m_pWorkBlock->SetSubtype(0);
    Identity()->SetComment(name);
    ShowStoredViews();
  });
}

void CDlgImportObject::OnAddParameter() {
  kvx::GuardedCall([&] {
    const int rows = m_params.GetItemCount();
    // The default name uses the count before insertion, so with 3 rows the new one is
    // "Параметр№3".
    const int row = m_params.InsertItem(rows, kvx::Format("Параметр№%d", rows).c_str());
    // Id 0 marks a row that has no stored parameter yet.
    if (row >= 0) m_params.SetItemData(row, 0);
    m_bParamsChanged = true;
  });
}

void CDlgImportObject::OnDeleteParameter() {
  kvx::GuardedCall([&] {
    // The editor is hidden without a commit, so text typed into it is lost.
    if (m_editor.IsWindowVisible()) m_editor.ShowWindow(SW_HIDE);
    // The current row comes from the list's selection tracking and goes back to 0 after any
    // deletion.
    const int row = m_params.m_nCurrentRow;
    if (row < 0 || row >= m_params.GetItemCount()) return;
    // A stored parameter goes from the database too, when the dialog is saved.
    m_params.DeleteItem(row);
    m_bParamsChanged = true;
  });
}

void CDlgImportObject::OnParamDoubleClick(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  kvx::GuardedCall([&] {
    const auto* nm = reinterpret_cast<const NMITEMACTIVATE*>(hdr);
    // The editor moves on: what was typed into it stays in its cell.
    CommitEditor();
    if (nm->iItem < 0 || nm->iItem >= m_params.GetItemCount()) return;
    m_editRow = nm->iItem;
    // Any column past 0 edits the value column.
    m_editColumn = nm->iSubItem == 0 ? 0 : 1;
    m_params.m_nCurrentColumn = m_editColumn;
    CRect row;
    m_params.GetItemRect(m_editRow, &row, LVIR_BOUNDS);
    const int half = row.Width() / 2;
    // Making the list the parent puts the editor in the list's client coordinates, the same ones
    // GetItemRect returns.
    m_editor.SetParent(&m_params);
    // The editor covers the left half of the row for names and the right half for values.
    m_editor.SetWindowPos(nullptr, m_editColumn == 0 ? row.left : row.left + half, row.top, half, row.Height(),
                          SWP_NOZORDER | SWP_SHOWWINDOW);
    m_editor.SetWindowText(m_params.GetItemText(m_editRow, m_editColumn));
  });
}

void CDlgImportObject::CommitEditor() {
  if (!m_editor.IsWindowVisible()) return;
  // Hidden first: writing the cell changes the list's items again.
  m_editor.ShowWindow(SW_HIDE);
  // When the row was deleted meanwhile, the typed text is dropped.
  if (m_editRow < 0 || m_editRow >= m_params.GetItemCount()) return;
  CString text;
  m_editor.GetWindowText(text);
  // Laying the editor over a cell is no change; only another text is.
  if (text == m_params.GetItemText(m_editRow, m_editColumn)) return;
  m_params.SetItemText(m_editRow, m_editColumn, text);
  m_bParamsChanged = true;
}

void CDlgImportObject::OnParamChanging(NMHDR*, LRESULT* result) {
  *result = 0;
  // Before the list changes an item, the open editor's text goes into its cell.
  kvx::GuardedCall([&] { CommitEditor(); });
}

void CDlgImportObject::CollectParameters() {
  if (m_pParams == nullptr) return;
  // The rows replace the caller's list in order, each with its id from item data (0 for a new
  // one).
  m_pParams->Clear();
  for (int row = 0; row < m_params.GetItemCount(); ++row) {
    TFxFieldHeader header;
    header.SetHeader(m_params.GetItemText(row, 0));
    header.SetValue(m_params.GetItemText(row, 1));
    header.dwId = static_cast<DWORD>(m_params.GetItemData(row));
    m_pParams->Add(&header);
  }
}

bool CDlgImportObject::IsTreeEditing() { return m_tree.GetEditControl() != nullptr; }

void CDlgImportObject::OnOK() {
  kvx::GuardedCall([&] {
    if (m_pWorkBlock == nullptr) return;
    CommitEditor();
    if (!m_bEditMode) {
      // OK is ignored while a group label is being edited.
      if (IsTreeEditing()) return;
      // The checks run in order, and the first one that fails keeps the dialog open. Mode 0 needs
      // a name and a group, mode 1 needs an object, and both need a view kind; edit mode skips
      // them all.
      if (m_nMode == 0 && NamesNothing(Identity()->GetCaption())) {
        MessageBox("Не указано имя нового объекта", "Предупреждение", MB_ICONERROR | MB_OK);
        return;
      }
      if (m_nMode == 0 && Identity()->GetValueB() == 0) {
        MessageBox("Не выбрана группа для объекта. Выберите группу.", "Сообщение", MB_ICONERROR | MB_OK);
        return;
      }
      if (m_nMode == 1 && m_pWorkBlock->GetType() == 0) {
        MessageBox("Не выбран объект для сохранения", "Предупреждение", MB_ICONERROR | MB_OK);
        return;
      }
      if (m_pWorkBlock->GetIntValue3() == 0) {
        MessageBox("Не выбран геометрический вид", "Предупреждение", MB_ICONERROR | MB_OK);
        return;
      }
    }
    // Row names are checked only when the rows changed.
    if (m_bParamsChanged) {
      // A parameter is stored by its name: a row without one cannot be.
      for (int row = 0; row < m_params.GetItemCount(); ++row) {
        if (NamesNothing(m_params.GetItemText(row, 0))) {
          MessageBox("Не указано имя параметра", "Предупреждение", MB_ICONERROR | MB_OK);
          return;
        }
      }
      CollectParameters();
    }
    // The group a new object is filed under as its node reads now, a name
    // the user just typed for it included.
    if (HTREEITEM node = m_tree.GetSelectedItem()) {
      const DWORD data = static_cast<DWORD>(m_tree.GetItemData(node));
      // The name is refreshed only while the selected node is still the chosen group.
      if (!IsObjectNode(data) && data == Identity()->GetValueB()) m_strShownGroup = m_tree.GetItemText(node);
    }
    EndDialog(IDOK);
  });
}

BOOL CDlgImportObject::PreTranslateMessage(MSG* msg) {
  // The tips receive the dialog's messages so they can show on hover.
  if (m_tips.m_hWnd != nullptr) m_tips.RelayEvent(msg);
  return CDialog::PreTranslateMessage(msg);
}

BOOL CDlgImportObject::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
  // Only the two preview codes sent with the dialog's own handle as sender are taken here; every
  // other notification goes to the base class.
  if (hdr != nullptr && hdr->hwndFrom == m_hWnd && (hdr->code == kPreviewMouseMove || hdr->code == kPreviewKindChanged)) {
    const auto* info = reinterpret_cast<const FXPREVIEWNOTIFY*>(hdr);
    CWnd* position = GetDlgItem(23038);
    // The position label is written only while it is visible.
    if (hdr->code == kPreviewMouseMove && position != nullptr && position->IsWindowVisible()) {
      position->SetWindowText(kvx::Format(" x= %d : y= %d", info->value1, info->value2).c_str());
      position->RedrawWindow(nullptr, nullptr, kRedrawNow);
    }
    *result = 0;
    // Both codes are consumed, a kind change with no further action.
    return TRUE;
  }
  return CDialog::OnNotify(wp, lp, result);
}

void CDlgImportObject::OnHelp() { ShowHelpTopic(m_hWnd, "Application.chm::userdb.html", 0, 0); }

BOOL CDlgImportObject::OnHelpInfo(HELPINFO*) {
  // F1 opens the same help topic as the help button.
  OnHelp();
  return TRUE;
}

void CDlgImportObject::OnDestroy() {
  // The owned image lists and the variant map are freed, and the preview releases the block,
  // before the window goes.
  m_pTreeImages[0].reset();
  m_pTreeImages[1].reset();
  m_preview.ResetGeoBlock();
  m_pVariantMap.reset();
  CDialog::OnDestroy();
}
