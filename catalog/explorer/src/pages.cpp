#include "pages.h"

#include "client.h"
#include "win/stores.h"

namespace {

constexpr DWORD kParamIdBase = GridMarkBase;  // new objects of the user base: + the group id

}  // namespace

bool FxObjectViewAdapter::FillTree(CString key, CTreeCtrl* tree, HTREEITEM parent) {
  return FillCatalogTree(std::move(key), tree, parent);
}

// ---------------------------------------------------------------------------
// CFxPropertyPage

BEGIN_MESSAGE_MAP(CFxPropertyPage, CPropertyPage)
END_MESSAGE_MAP()

void CFxPropertyPage::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  CPropertyPage::OnActivate(state, other, minimized);
}

BOOL CFxPropertyPage::PreTranslateMessage(MSG* msg) {
  return CPropertyPage::PreTranslateMessage(msg);
}

void CFxPropertyPage::AddTip(UINT id, const char* text) {
  if (CWnd* control = GetDlgItem(static_cast<int>(id))) m_tips.AddTool(control, text);
}

void CFxPropertyPage::InitTree(CTreeCtrl& tree) {
  m_images.Create(16, 16, ILC_COLOR24, 3, 0);
  for (UINT bitmap : {27195u, 27196u, 27197u}) {
    CBitmap picture;
    picture.LoadBitmap(bitmap);
    m_images.Add(&picture, static_cast<CBitmap*>(nullptr));
  }
  tree.SetImageList(&m_images, TVSIL_NORMAL);
}

void CFxPropertyPage::Choose(DWORD groupId, DWORD objectId) {
  if (m_pOwner == nullptr) return;
  m_pOwner->m_nGroupId = groupId;
  m_pOwner->m_nObjectId = objectId;
  if (objectId != 0 || groupId != 0) m_pOwner->m_bObjectInObjectsBase = IsObjectsBase();
  kvx::GuardedCall([&] { m_pOwner->ReloadObject(); });
}

void CFxPropertyPage::SelectBase() {
  gObjectsBase = IsObjectsBase();
  if (m_pOwner != nullptr) m_pOwner->SelectCatalogBase(IsObjectsBase());
}

BOOL CFxPropertyPage::OnSetActive() {
  SelectBase();
  return CPropertyPage::OnSetActive();
}

// ---------------------------------------------------------------------------
// CFxTreePage

BEGIN_MESSAGE_MAP(CFxTreePage, CFxPropertyPage)
  ON_NOTIFY(TVN_ITEMEXPANDING, 27020, &CFxTreePage::OnExpanding)
  ON_NOTIFY(TVN_SELCHANGED, 27020, &CFxTreePage::OnSelChanged)
  ON_NOTIFY(NM_DBLCLK, 27020, &CFxTreePage::OnDblClick)
  ON_NOTIFY(TVN_ITEMEXPANDING, 27131, &CFxTreePage::OnExpanding)
  ON_NOTIFY(TVN_SELCHANGED, 27131, &CFxTreePage::OnSelChanged)
  ON_NOTIFY(NM_DBLCLK, 27131, &CFxTreePage::OnDblClick)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

void CFxTreePage::DoDataExchange(CDataExchange* dx) {
  CFxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, m_nTreeId, m_tree);
}

void CFxTreePage::Refresh() { FxObjectViewAdapter().FillTree(CatalogBaseKey(m_bObjectsBase), &m_tree, nullptr); }

void CFxTreePage::OnActivate(UINT state, CWnd* other, BOOL minimized) {
  SelectBase();
  CFxPropertyPage::OnActivate(state, other, minimized);
}

void CFxTreePage::OnExpanding(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  auto* info = reinterpret_cast<NMTREEVIEW*>(hdr);
  HTREEITEM node = info->itemNew.hItem;
  if (node == nullptr || IsObjectNode(m_tree.GetItemData(node))) return;
  if (info->action == TVE_EXPAND) {
    FxObjectViewAdapter().FillTree(CatalogBaseKey(m_bObjectsBase), &m_tree, node);
    m_tree.SetItemImage(node, kOpenGroupImage, kOpenGroupImage);
  } else if (info->action == TVE_COLLAPSE) {
    m_tree.SetItemImage(node, kClosedGroupImage, kClosedGroupImage);
  }
}

void CFxTreePage::OnSelChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_tree.GetSelectedItem() != nullptr) ChooseSelection();
}

void CFxTreePage::ChooseSelection() {
  HTREEITEM node = m_tree.GetSelectedItem();
  const DWORD data = node != nullptr ? static_cast<DWORD>(m_tree.GetItemData(node)) : 0;
  if (IsObjectNode(data))
    Choose(0, data - ObjectIdOffset);
  else
    Choose(data, 0);
}

void CFxTreePage::DropSelection() { m_tree.SelectItem(nullptr); }

void CFxTreePage::OnDblClick(NMHDR*, LRESULT* result) {
  *result = 0;
  if (m_pOwner != nullptr && m_pOwner->m_nObjectId != 0) m_pOwner->SendMessage(WM_COMMAND, IDOK);
}

void CFxTreePage::OnDestroy() {
  m_images.DeleteImageList();
  CFxPropertyPage::OnDestroy();
}

// ---------------------------------------------------------------------------
// CPropPageExplore

BEGIN_MESSAGE_MAP(CPropPageExplore, CFxTreePage)
  ON_BN_CLICKED(27022, &CPropPageExplore::OnAddFavorite)
  ON_BN_CLICKED(27023, &CPropPageExplore::OnRemoveFavorite)
END_MESSAGE_MAP()

BOOL CPropPageExplore::OnInitDialog() {
  CFxTreePage::OnInitDialog();
  kvx::GuardedCall([&] {
    InitTree(m_tree);
    m_tips.Create(this);
    AddTip(27022, "Добавить в список \"избранное\"");
    AddTip(27023, "Удалить из списка \"избранное\"");
    gObjectsBase = true;
    Refresh();
  });
  return TRUE;
}

void CPropPageExplore::Refresh() {
  CFxTreePage::Refresh();
  // The favourites are members of a group that the catalog keeps no row
  // for: its node is added here and read like any group when it is opened.
  TFxTreeRecord favourites;
  favourites.SetId(FavoritesGroupId);
  favourites.SetName("Избранное");
  InsertCatalogNode(&m_tree, nullptr, favourites);
}

void CPropPageExplore::SetViewAdapter(FxObjViewAdapter* adapter) {
  m_pViewAdapter = adapter;
  if (adapter != nullptr) adapter->SetBaseKey(CatalogBaseKey(true));
}

DWORD CPropPageExplore::SelectedObject(HTREEITEM& node) {
  node = m_tree.GetSelectedItem();
  if (node == nullptr) return 0;
  const DWORD data = static_cast<DWORD>(m_tree.GetItemData(node));
  if (!IsObjectNode(data)) {
    MessageBox("Объект не выбран", "Сообщение", MB_ICONWARNING);
    return 0;
  }
  return data - ObjectIdOffset;
}

HTREEITEM CPropPageExplore::FavouritesNode() const {
  for (HTREEITEM node = m_tree.GetRootItem(); node != nullptr; node = m_tree.GetNextSiblingItem(node))
    if (m_tree.GetItemData(node) == static_cast<DWORD_PTR>(FavoritesGroupId)) return node;
  return nullptr;
}

// What the node showed may have changed: its level shows the base now,
// with the object still selected where it is still listed.
void CPropPageExplore::ReadLevelAgain(HTREEITEM node) {
  const DWORD_PTR object = m_tree.GetItemData(node);
  HTREEITEM parent = m_tree.GetParentItem(node);
  if (parent != nullptr)
    FxObjectViewAdapter().FillTree(CatalogBaseKey(true), &m_tree, parent);
  else
    Refresh();
  for (HTREEITEM child = parent != nullptr ? m_tree.GetChildItem(parent) : m_tree.GetRootItem(); child != nullptr;
       child = m_tree.GetNextSiblingItem(child)) {
    if (m_tree.GetItemData(child) != object) continue;
    m_tree.SelectItem(child);
    break;
  }
}

// Whether the object is a favourite is read in the step that adds or takes
// it: a base held by another program stops the step, whatever the user
// answers, and a step another run made meanwhile is not made twice. An
// object the catalog refused as no longer what its node showed is told in
// the catalog's box alone; a step that failed otherwise is told here too.
void CPropPageExplore::OnAddFavorite() {
  HTREEITEM node = nullptr;
  const DWORD object = SelectedObject(node);
  if (object == 0) return;
  const CString key = CatalogBaseKey(true);
  const unsigned long since = kvx::GetStoreFailureCount();
  const int step = FxCatalogClient().AddShownFavorite(key, static_cast<int>(object), m_tree.GetItemText(node));
  if (step == 0) {
    if (!kvx::StoreFailuresToldSince(since)) MessageBox("Объект не добавлен", "Сообщение", MB_ICONWARNING);
    ReadLevelAgain(node);
    return;
  }
  // A favourite is listed once.
  if (step == 2) MessageBox("Объект уже в списке \"избранное\"", "Сообщение", MB_ICONWARNING);
  // An open favourites group shows it at once; a closed one reads it when opened.
  HTREEITEM favourites = FavouritesNode();
  if (favourites != nullptr && (m_tree.GetItemState(favourites, TVIS_EXPANDED) & TVIS_EXPANDED))
    FxObjectViewAdapter().FillTree(key, &m_tree, favourites);
}

void CPropPageExplore::OnRemoveFavorite() {
  HTREEITEM node = nullptr;
  const DWORD object = SelectedObject(node);
  if (object == 0) return;
  const CString key = CatalogBaseKey(true);
  const unsigned long since = kvx::GetStoreFailureCount();
  const int step = FxCatalogClient().RemoveShownFavorite(key, static_cast<int>(object), m_tree.GetItemText(node));
  if (step == 0) {
    if (!kvx::StoreFailuresToldSince(since))
      MessageBox("Объект не удален из избранного", "Сообщение", MB_ICONWARNING);
    ReadLevelAgain(node);
    return;
  }
  if (step == 2) MessageBox("Объект не входит в список \"избранное\"", "Сообщение", MB_ICONWARNING);
  // The object leaves the favourites only, whichever node it was removed
  // through: its nodes under "Избранное" go, where it is shown in its own group it stays.
  HTREEITEM favourites = FavouritesNode();
  for (HTREEITEM child = favourites != nullptr ? m_tree.GetChildItem(favourites) : nullptr; child != nullptr;) {
    HTREEITEM next = m_tree.GetNextSiblingItem(child);
    if (m_tree.GetItemData(child) == static_cast<DWORD_PTR>(object + ObjectIdOffset)) m_tree.DeleteItem(child);
    child = next;
  }
}

// ---------------------------------------------------------------------------
// CPropPageSearch

BEGIN_MESSAGE_MAP(CPropPageSearch, CFxPropertyPage)
  ON_BN_CLICKED(27012, &CPropPageSearch::OnSearch)
  ON_BN_CLICKED(27013, &CPropPageSearch::OnReset)
  ON_NOTIFY(LVN_ITEMCHANGED, 27016, &CPropPageSearch::OnItemChanged)
END_MESSAGE_MAP()

void CPropPageSearch::DoDataExchange(CDataExchange* dx) {
  CFxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, 27011, m_text);
  DDX_Control(dx, 27016, m_results);
}

BOOL CPropPageSearch::OnInitDialog() {
  CFxPropertyPage::OnInitDialog();
  kvx::GuardedCall([&] {
    m_text.SetWindowText("<наим.объекта/ГОСТ(ТУ)>");
    m_tips.Create(this);
    AddTip(27011, "Поиск по имени объекта или документу ГОСТ (ТУ)");
    AddTip(27012, "Начать поиск");
    AddTip(27013, "Сбросить параметры поиска");
  });
  return TRUE;
}

void CPropPageSearch::SetViewAdapter(FxObjViewAdapter* adapter) {
  m_pViewAdapter = adapter;
  if (adapter != nullptr) adapter->SetBaseKey(CatalogBaseKey(true));
}

void CPropPageSearch::OnSearch() {
  CString text;
  m_text.GetWindowText(text);
  // The catalog leaves its list as it was for an empty pattern; an empty
  // text asks for every object, which the provider's "%" matches.
  FxCatalogClient().LoadTemplateItems(CatalogBaseKey(true), &m_results, text.IsEmpty() ? CString("%") : text);
  SetDlgItemText(27018, kvx::Format("Найдено %d элементов", m_results.GetItemCount()).c_str());
}

void CPropPageSearch::OnReset() {
  m_text.SetWindowText("<введите строку поиска>");
  m_results.DeleteAllItems();
  SetDlgItemText(27018, "Нет элементов");
  Choose(0, 0);
}

void CPropPageSearch::ChooseSelection() {
  const int row = m_results.GetNextItem(-1, LVNI_SELECTED);
  Choose(0, row >= 0 ? static_cast<DWORD>(m_results.GetItemData(row)) : 0);
}

void CPropPageSearch::DropSelection() {
  for (int row = m_results.GetNextItem(-1, LVNI_SELECTED); row >= 0; row = m_results.GetNextItem(row, LVNI_SELECTED))
    m_results.SetItemState(row, 0, LVIS_SELECTED);
}

void CPropPageSearch::OnItemChanged(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  auto* info = reinterpret_cast<NMLISTVIEW*>(hdr);
  // The row the user chose; rows filled in or taken out choose nothing.
  if (info->iItem < 0 || !(info->uChanged & LVIF_STATE) || !(info->uNewState & LVIS_SELECTED) ||
      (info->uOldState & LVIS_SELECTED))
    return;
  Choose(0, static_cast<DWORD>(m_results.GetItemData(info->iItem)));
}

// ---------------------------------------------------------------------------
// CPropPageRepository

BEGIN_MESSAGE_MAP(CPropPageRepository, CFxTreePage)
  ON_BN_CLICKED(27082, &CPropPageRepository::OnAddGroup)
  ON_BN_CLICKED(27086, &CPropPageRepository::OnRenameGroup)
  ON_BN_CLICKED(27083, &CPropPageRepository::OnDeleteGroup)
  ON_BN_CLICKED(27084, &CPropPageRepository::OnNewObject)
  ON_BN_CLICKED(27085, &CPropPageRepository::OnDeleteItem)
END_MESSAGE_MAP()

BOOL CPropPageRepository::OnInitDialog() {
  CFxTreePage::OnInitDialog();
  kvx::GuardedCall([&] {
    InitTree(m_tree);
    m_tips.Create(this);
    AddTip(27082, "Добавить новую группу объектов");
    AddTip(27086, "Переименовать группу");
    AddTip(27083, "Удалить выбранную группу");
    AddTip(27084, "Добавить новый объект");
    AddTip(27087, "Изменить выбранный объект");
    AddTip(27085, "Удалить выбранный объект");
    AddTip(27010, "Добавить в список \"избранное\"");
    AddTip(27011, "Удалить из списка \"избранное\"");
    Refresh();
  });
  return TRUE;
}

void CPropPageRepository::OnAddGroup() { m_tree.AddGroup(); }
void CPropPageRepository::OnRenameGroup() { m_tree.EditLabel(nullptr); }
void CPropPageRepository::OnDeleteGroup() { m_tree.DeleteSelectedGroup(); }
void CPropPageRepository::OnDeleteItem() { m_tree.DeleteSelectedItem(); }

void CPropPageRepository::OnNewObject() {
  if (m_pOwner == nullptr) return;
  // A request to add a new object to the chosen group of the user base: the
  // group id above ParamIdBase. The group is the one selected in this
  // page's tree: the owner may still hold a group chosen in the objects
  // base's page, which the user base does not have. Without a chosen group
  // the object would land in a group the user did not choose, so the user
  // is asked to choose one.
  HTREEITEM node = m_tree.GetSelectedItem();
  const DWORD group = node != nullptr ? static_cast<DWORD>(m_tree.GetItemData(node)) : 0;
  if (group == 0 || IsObjectNode(group)) {
    MessageBox("Группа не выбрана", "Сообщение", MB_ICONWARNING);
    return;
  }
  m_pOwner->m_nGroupId = group;
  m_pOwner->m_nObjectId = kParamIdBase + group;
  m_pOwner->m_bObjectInObjectsBase = false;
  m_pOwner->SendMessage(WM_COMMAND, IDOK);
}
