/*
 * Runs the catalog explorer dialog. Three tab pages are built in the constructor and get their
 * windows in OnInitDialog. Each is attached to this dialog, or to the host while docked, and to
 * the one view adapter that drives the preview and the six projection buttons. ReloadObject
 * refreshes the variants, parameters, information line and preview for m_nObjectId under the
 * adapter's base key. RunModal shows the full layout, ShowSidePanel and HideSidePanel dock and
 * undock the narrow one, and OnDestroy detaches the page and empties the adapter before freeing
 * both.
 */
#include "explore.h"

#include "client.h"
#include "dialogs/settings.h"
#include "help.h"
#include "smalldialogs.h"

namespace {

// The toolbar, in the order of m_buttons.
constexpr int kToolbar[9] = {IDOK, IDCANCEL, 27006, 27008, 27009, 27002, 27013, 27005, 27012};
// The controls that show the chosen object and are enabled together.
constexpr int kObjectControls[] = {27009, 27003, 27067, 27068, 27069, 27070, 27071, 27072, 27004,
                                   27007, 27125, 27124, 27123, 27127, 27126, 27002};
// The right-hand panel, shown only in the full layout.
constexpr int kRightPanel[] = {27003, 27067, 27068, 27069, 27070, 27071, 27072, 27004, 27007,
                               27125, 27124, 27123, 27127, 27126, 27002, 27005};
constexpr const char* kTabs[3] = {"База элементов", "Поиск", "Типовые решения"};

}  // namespace

// The six projection buttons, 27067 to 27072, share OnView, which turns an id into a projection
// number: 27069 gives 3.
BEGIN_MESSAGE_MAP(CDialogExplore, FxObjectDialog)
  ON_CBN_SELENDOK(27123, &CDialogExplore::OnSubtypeChosen)
  ON_CONTROL_RANGE(BN_CLICKED, 27067, 27072, &CDialogExplore::OnView)
  ON_BN_CLICKED(27006, &CDialogExplore::OnRefresh)
  ON_BN_CLICKED(27002, &CDialogExplore::OnDocument)
  ON_BN_CLICKED(27008, &CDialogExplore::OnSettings)
  ON_BN_CLICKED(27005, &CDialogExplore::OnAbout)
  ON_BN_CLICKED(27013, &CDialogExplore::OnHelp)
  ON_BN_CLICKED(27012, &CDialogExplore::OnEditInCatalog)
  ON_BN_CLICKED(27009, &CDialogExplore::OnNothing)
  ON_WM_HELPINFO()
  ON_NOTIFY(TCN_SELCHANGING, 27000, &CDialogExplore::OnTabChanging)
  ON_NOTIFY(TCN_SELCHANGE, 27000, &CDialogExplore::OnTabChanged)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDialogExplore::CDialogExplore(CWnd* parent) : FxObjectDialog(27001, parent) {
  m_pages[0] = std::make_unique<CPropPageExplore>();
  m_pages[1] = std::make_unique<CPropPageSearch>();
  m_pages[2] = std::make_unique<CPropPageRepository>();
}

// A docked explorer is a modeless window made by ShowSidePanel and only hidden on undocking.
// Destroying it here runs OnDestroy.
CDialogExplore::~CDialogExplore() {
  if (m_hWnd != nullptr) DestroyWindow();
}

// GetCurSel answers -1 when no tab is selected; that, like any index past 2, gives null.
CFxPropertyPage* CDialogExplore::GetPage(int index) const {
  return index >= 0 && index < 3 ? m_pages[index].get() : nullptr;
}

// The full layout is forced before the dialog is built. objectsBase is written even on cancel, but
// the id is returned only on OK.
DWORD CDialogExplore::RunModal(bool& objectsBase) {
  m_bFullLayout = true;
  const bool ok = DoModal() == IDOK;
  objectsBase = m_bObjectInObjectsBase;
  return ok ? m_nObjectId : 0;
}

void CDialogExplore::DoDataExchange(CDataExchange* dx) {
  FxObjectDialog::DoDataExchange(dx);
  DDX_Control(dx, 27000, m_tab);
  DDX_Control(dx, 27123, m_subtypes);
  DDX_Control(dx, 27003, m_params);
  DDX_Control(dx, 27007, m_preview);
}

BOOL CDialogExplore::OnInitDialog() {
  FxObjectDialog::OnInitDialog();
  kvx::GuardedCall([&] {
    // 1. Toolbar and projection buttons: normal, pressed, focused, disabled pictures.
    for (int i = 0; i < 9; ++i) {
      m_buttons[i].SubclassDlgItem(static_cast<UINT>(kToolbar[i]), this);
      // Each button has four consecutive pictures, starting at 27200 plus four per index, so
      // button 2 uses 27208 to 27211. The projection buttons do the same from 27240.
      const UINT picture = 27200 + 4 * static_cast<UINT>(i);
      m_buttons[i].LoadBitmaps(picture, picture + 1, picture + 2, picture + 3);
    }
    for (int i = 0; i < 6; ++i) {
      m_views[i].SubclassDlgItem(static_cast<UINT>(27067 + i), this);
      const UINT picture = 27240 + 4 * static_cast<UINT>(i);
      m_views[i].LoadBitmaps(picture, picture + 1, picture + 2, picture + 3);
    }
    // OK stays off until ReloadObject sees an object, and the document button stays off until
    // EnableObjectControls turns it on.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    GetDlgItem(27002)->EnableWindow(FALSE);
    CRect list;
    m_params.GetWindowRect(&list);
    m_params.InsertColumn(0, "Параметр", LVCFMT_LEFT, list.Width() / 2);
    m_params.InsertColumn(1, "Значение", LVCFMT_LEFT, list.Width() / 2);
    m_preview.SetPatternBitmap(27190);

    // 2. The view adapter drives the preview and the six projections.
    m_pViewAdapter = std::make_unique<FxObjViewAdapter>();
    m_pViewAdapter->SetPreview(&m_preview);
    CWnd* views[7] = {&m_views[0], &m_views[1], &m_views[2], &m_views[3], &m_views[4], &m_views[5], nullptr};
    m_pViewAdapter->SetViewButtons(views);

    // 3.
    EnableObjectControls(false);
    m_tips.Create(this);
    const struct {
      int id;
      const char* text;
    } tips[] = {{27002, "Справочная система"}, {27006, "Обновить экран"}, {27067, "Фронтальный вид"},
                {27068, "Вид сзади"},          {27069, "Вид сверху"},     {27070, "Вид снизу"},
                {27071, "Вид слева"},          {27072, "Вид справа"}};
    for (const auto& tip : tips) m_tips.AddTool(GetDlgItem(tip.id), tip.text);

    // 4. The pages, centred across the tab control's client area and set on its bottom.
    CRect client;
    m_tab.GetClientRect(&client);
    // AdjustRect(FALSE) shrinks the client rectangle to the display area without the tab strip.
    m_tab.AdjustRect(FALSE, &client);
    static const UINT kTemplates[3] = {106, 27003, 27168};
    for (int i = 0; i < 3; ++i) {
      m_tab.InsertItem(TCIF_TEXT | TCIF_PARAM, i, kTabs[i], 0, reinterpret_cast<LPARAM>(m_pages[i].get()));
      m_pages[i]->Create(kTemplates[i], &m_tab);
      CRect page;
      m_pages[i]->GetClientRect(&page);
      // Each page is centred horizontally and set above the bottom by the frame height. With a
      // display area starting at x 4 and 400 wide, a 360-wide page starts at x 24.
      m_pages[i]->SetWindowPos(nullptr, client.left + (client.Width() - page.Width()) / 2,
                               client.bottom - page.Height() - GetSystemMetrics(SM_CYFRAME), 0, 0,
                               SWP_NOSIZE | SWP_NOZORDER);
      m_pages[i]->ShowWindow(i == 0 ? SW_SHOW : SW_HIDE);
    }
    m_tab.SetCurSel(0);
    m_pages[0]->EnableWindow(TRUE);
    // Only the first page is attached at the start; EnterPage attaches the others as the tabs
    // change.
    m_pages[0]->Attach(this, m_pViewAdapter.get());

    // 5, 6.
    m_pHostDialog = nullptr;
    // This runs after the pages exist, with m_bFullLayout already chosen by RunModal or
    // ShowSidePanel.
    ArrangeLayout();
  });
  return TRUE;
}

// Each right-panel control is shown or hidden by the layout. The narrow layout also shrinks the
// window by the parameter list's width, so an 800-wide window with a 300-wide list becomes 500
// wide.
void CDialogExplore::ArrangeLayout() {
  for (int id : kRightPanel)
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(m_bFullLayout ? SW_SHOW : SW_HIDE);
  if (m_bFullLayout) return;
  CRect list;
  m_params.GetWindowRect(&list);
  CRect window;
  GetWindowRect(&window);
  SetWindowPos(nullptr, 0, 0, window.Width() - list.Width(), window.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

// Hidden controls are skipped, so in the narrow layout the right panel keeps its state. The
// document button 27002 is one of these controls.
void CDialogExplore::EnableObjectControls(bool enable) {
  for (int id : kObjectControls) {
    CWnd* control = GetDlgItem(id);
    if (control != nullptr && (control->GetStyle() & WS_VISIBLE)) control->EnableWindow(enable ? TRUE : FALSE);
  }
}

void CDialogExplore::ClearDisplay() {
  SetDlgItemText(27126, "");
  m_params.DeleteAllItems();
  m_subtypes.ResetContent();
}

// With nothing selected, GetCurSel is negative and the answer is 0.
DWORD CDialogExplore::ChosenSubtype() const {
  const int chosen = m_subtypes.GetCurSel();
  return chosen >= 0 ? static_cast<DWORD>(m_subtypes.GetItemData(chosen)) : 0;
}

// Writes the combo box's text as the block's comment and the chosen variant into its extended
// data. Without a block it does nothing.
void CDialogExplore::MarkBlock() {
  GEOTYPE_DEFINITION::IGeoBlock* block = m_pViewAdapter ? m_pViewAdapter->GetBlock() : nullptr;
  if (block == nullptr) return;
  CString text;
  m_subtypes.GetWindowText(text);
  block->GetExtData()->SetComment(text);
  block->GetExtData()->SetSubtype(ChosenSubtype());
}

void CDialogExplore::ReloadObject() {
  kvx::GuardedCall([&] {
    GetDlgItem(IDOK)->EnableWindow(m_nObjectId != 0 ? TRUE : FALSE);
    ClearDisplay();
    // With no object, the display stays empty, the object controls stay off and the adapter is
    // reset.
    if (m_nObjectId == 0) {
      EnableObjectControls(false);
      if (m_pViewAdapter) m_pViewAdapter->Reset();
      return;
    }
    EnableObjectControls(true);
    const int object = static_cast<int>(m_nObjectId);
    // Variants, parameters and the information line are filled only in the full layout, while the
    // preview below is updated in both layouts.
    if (m_bFullLayout && m_pViewAdapter) {
      const CString key = m_pViewAdapter->GetBaseKey();
      FxCatalogClient catalog;
      // The variants are this object's alone: none from the object shown before.
      m_pViewAdapter->m_mapSubtypes.RemoveAll();
      catalog.FillSubObjectList(key, &m_subtypes, object, m_pViewAdapter->m_mapSubtypes);
      // The first variant is selected before the parameters are read, because FillAttributesFields
      // takes ChosenSubtype. With no variants the combo box is disabled and the parameters are
      // read for variant 0.
      if (m_subtypes.GetCount() > 0)
        m_subtypes.SetCurSel(0);
      else
        m_subtypes.EnableWindow(FALSE);
      catalog.FillAttributesFields(key, &m_params, object, static_cast<int>(ChosenSubtype()));
      m_params.EnableWindow(m_params.GetItemCount() > 0 ? TRUE : FALSE);
      SetDlgItemText(27126, catalog.GetObjInfos(key, object));
    }
    if (m_pViewAdapter) {
      m_preview.SetFixedProportions(true);
      // The adapter switches to the new object before MarkBlock, so the marks go onto that
      // object's block.
      m_pViewAdapter->SetObjectId(m_nObjectId);
      MarkBlock();
    }
  });
}

void CDialogExplore::SelectCatalogBase(bool objectsBase) {
  if (m_pViewAdapter) m_pViewAdapter->SetBaseKey(CatalogBaseKey(objectsBase));
}

void CDialogExplore::OnSubtypeChosen() {
  kvx::GuardedCall([&] {
    if (m_nObjectId == 0 || !m_pViewAdapter) return;
    const DWORD subtype = ChosenSubtype();
    m_pViewAdapter->SelectSubtype(subtype);
    // Only the parameters are reloaded for the new variant; the variant list and the information
    // line stay.
    m_params.DeleteAllItems();
    FxCatalogClient().FillAttributesFields(m_pViewAdapter->GetBaseKey(), &m_params, static_cast<int>(m_nObjectId),
                                           static_cast<int>(subtype));
    MarkBlock();
  });
}

void CDialogExplore::OnView(UINT id) {
  if (m_pViewAdapter) m_pViewAdapter->SelectViewIfReady(static_cast<int>(id) - 27066);
}

void CDialogExplore::OnRefresh() {
  const int current = m_tab.GetCurSel();
  if (CFxPropertyPage* page = GetPage(current)) page->Refresh();
}

void CDialogExplore::OnDocument() {
  if (m_nObjectId != 0) ShowObjectDocument(m_nObjectId);
}

void CDialogExplore::OnSettings() {
  CWnd* parent = GetParent();
  OpenSettingsDialog(parent != nullptr ? parent->m_hWnd : nullptr);
}

void CDialogExplore::OnAbout() {
  CDlgAbout about(nullptr);
  about.DoModal();
}

void CDialogExplore::OnHelp() { ShowHelpTopic(m_hWnd, "Application.chm::dbbrowser.html", 0, 0); }

BOOL CDialogExplore::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

void CDialogExplore::OnEditInCatalog() {
  kvx::GuardedCall([&] {
    GEOTYPE_DEFINITION::IGeoBlock* block = m_pViewAdapter ? m_pViewAdapter->GetBlock() : nullptr;
    if (block == nullptr) return;
    // The block is marked first, so the editor receives its current comment and variant.
    MarkBlock();
    FxImportClient().EditDbObject(m_pViewAdapter->GetBaseKey(), m_hWnd, block);
  });
}

// Button 27009 is mapped here, so a click on it does nothing.
void CDialogExplore::OnNothing() {}

// The page is left disabled, hidden and detached; an index with no page, such as -1, is ignored.
void CDialogExplore::LeavePage(int index) {
  CFxPropertyPage* page = GetPage(index);
  if (page == nullptr) return;
  page->EnableWindow(FALSE);
  page->ShowWindow(SW_HIDE);
  page->Detach();
}

void CDialogExplore::EnterPage(int index) {
  CFxPropertyPage* page = GetPage(index);
  if (page == nullptr) return;
  page->ShowWindow(SW_SHOW);
  // While docked, pages attach to the host dialog so that choices reach it; otherwise they attach
  // to this dialog.
  page->Attach(m_pHostDialog != nullptr ? m_pHostDialog : this, m_pViewAdapter.get());
  page->OnSetActive();
  page->EnableWindow(TRUE);
  // What the page shows is what the explorer shows and OK returns. Docked,
  // the object properties keep the object they show: a tab click is no
  // choice of an object, and the page's stale selection goes instead.
  if (m_pHostDialog != nullptr)
    page->DropSelection();
  else
    page->ChooseSelection();
}

// This runs before the tab changes, so GetCurSel still names the page being left, and a zero
// result lets the change go ahead. The display stays cleared until the new page chooses again.
void CDialogExplore::OnTabChanging(NMHDR*, LRESULT* result) {
  *result = 0;
  kvx::GuardedCall([&] {
    LeavePage(m_tab.GetCurSel());
    EnableObjectControls(false);
    ClearDisplay();
  });
}

void CDialogExplore::OnTabChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  kvx::GuardedCall([&] { EnterPage(m_tab.GetCurSel()); });
}

bool CDialogExplore::ShowSidePanel(FxObjectDialog* host) {
  return kvx::GuardedValue(false, [&] {
    if (host == nullptr) return false;
    // The narrow layout is set before Create, because Create runs OnInitDialog, whose
    // ArrangeLayout reads it.
    m_bFullLayout = false;
    if (m_hWnd == nullptr && !Create(27001, host)) return false;
    // While docked the dialog cannot end itself; HideSidePanel turns these buttons back on.
    for (int id : {27009, IDOK, IDCANCEL}) GetDlgItem(id)->EnableWindow(FALSE);
    EnableNewObject(false);
    // The host is stored before any page is entered, so that EnterPage attaches pages to it.
    m_pHostDialog = host;
    CRect hostRect, own;
    host->GetWindowRect(&hostRect);
    GetWindowRect(&own);
    // The window's right edge meets the host's left edge and the two centres line up vertically. A
    // 300 by 500 window beside a host with left 600 and centre y 400 goes to (300, 150).
    SetWindowPos(nullptr, hostRect.left - own.Width(), hostRect.CenterPoint().y - own.Height() / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ShowWindow(SW_SHOW);
    if (CFxPropertyPage* page = GetPage(m_tab.GetCurSel())) page->Attach(host, m_pViewAdapter.get());
    return true;
  });
}

// A new object of the user base is a catalog command of its own, which the
// explorer starts by ending with its request; the object properties dialog
// beside which it is docked would place the object it shows instead.
void CDialogExplore::EnableNewObject(bool enable) {
  CFxPropertyPage* repository = GetPage(2);
  CWnd* button = repository != nullptr && repository->m_hWnd != nullptr ? repository->GetDlgItem(27084) : nullptr;
  if (button != nullptr) button->EnableWindow(enable ? TRUE : FALSE);
}

// Undocking brings the buttons and the new-object button back and detaches the page from the host.
// The window is only hidden and is kept for the next docking.
void CDialogExplore::HideSidePanel() {
  kvx::GuardedCall([&] {
    m_pHostDialog = nullptr;
    for (int id : {27009, IDOK, IDCANCEL}) GetDlgItem(id)->EnableWindow(TRUE);
    EnableNewObject(true);
    if (CFxPropertyPage* page = GetPage(m_tab.GetCurSel())) page->Detach();
    ShowWindow(SW_HIDE);
  });
}

void CDialogExplore::OnDestroy() {
  kvx::GuardedCall([&] {
    // The page is detached before the pages are freed. The adapter drops the preview and
    // projection buttons, which are members of this dialog, and empties its maps before it is
    // freed.
    LeavePage(m_tab.GetCurSel());
    for (auto& page : m_pages) page.reset();
    m_preview.ResetGeoBlock();
    if (m_pViewAdapter) {
      m_pViewAdapter->ForgetPreview();
      m_pViewAdapter->ForgetViewButtons();
      m_pViewAdapter->m_mapViews.RemoveAll();
      m_pViewAdapter->m_mapSubtypes.RemoveAll();
      m_pViewAdapter.reset();
    }
  });
  FxObjectDialog::OnDestroy();
}
