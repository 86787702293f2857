/*
 * Runs the settings dialog, with a tree of entries that carry page codes and five pages made once
 * as children of the frame, of which at most one is shown and current. Picking an entry goes
 * through LeavePage, which saves or discards unsaved edits, before ShowPage presents the page for
 * the entry's code. The dialog's changed flag drives the Save button. SaveCurrent spots a failed
 * store by the registry failure counter and keeps the flag set, which LeavePage and OnCloseButton
 * then act on.
 */
#include "setupdlg.h"

#include "dialogs/help.h"
#include "host/application/edcommand.h"
#include "win/registry.h"

namespace {

// RDW_UPDATENOW paints at once, so the area of a page just hidden is cleared before the next one
// is shown.
constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

// The tree's images in the order of their indices.
constexpr UINT kTreeBitmaps[] = {12016, 12010, 12011, 12009, 12014, 12015, 12012, 12013, 12017};

// pageCode becomes the tree item's data and reaches ShowPage on selection; image indexes
// kTreeBitmaps.
struct TreeEntry {
  const char* text;
  int image;
  int pageCode;
};

// A top-level item gets item data 0, which ShowPage's switch passes over, so picking a branch only
// leaves the current page.
struct TreeBranch {
  const char* text;
  int image;
  std::initializer_list<TreeEntry> entries;
};

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSetup, CFxDialog)
  ON_NOTIFY(TVN_SELCHANGED, 12007, &CDlgSetup::OnTreeSelChanged)
  ON_BN_CLICKED(12006, &CDlgSetup::OnSave)
  ON_BN_CLICKED(8, &CDlgSetup::OnCloseButton)
  ON_BN_CLICKED(12045, &CDlgSetup::OnHelpButton)
  ON_WM_HELPINFO()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgSetup::CDlgSetup(CWnd* parent) : CFxDialog(12000, parent) {
  // "Сохранить" stores the page shown, and "Закрыть" does when asked to:
  // both take no refused value of a field.
  CheckFieldsOn(12006);
  CheckFieldsOn(8);
}

CDlgSetup::~CDlgSetup() = default;

std::array<CFxSettingsProPage*, 5> CDlgSetup::Pages() const {
  return {m_layers.get(), m_userInterface.get(), m_dimensions.get(), m_scaling.get(), m_files.get()};
}

INT_PTR CDlgSetup::RunModal(int objectId) {
  m_objectId = objectId;
  return DoModal();
}

// m_save has no window before DoDataExchange attaches it or after destruction, so then only the
// base flag is set.
void CDlgSetup::SetChanged(bool changed) {
  CFxDialog::SetChanged(changed);
  if (m_save.m_hWnd != nullptr) m_save.EnableWindow(changed ? TRUE : FALSE);
}

void CDlgSetup::DoDataExchange(CDataExchange* dx) {
  CFxDialog::DoDataExchange(dx);
  DDX_Control(dx, 12006, m_save);
  DDX_Control(dx, 12007, m_tree);
  DDX_Control(dx, 12009, m_frame);
}

BOOL CDlgSetup::OnInitDialog() {
  CFxDialog::OnInitDialog();
  CreatePages();
  BuildPageTree();
  // The pages' change handlers fired while they loaded their values.
  SetChanged(false);
  return TRUE;
}

void CDlgSetup::CreatePages() {
  m_images = std::make_unique<CImageList>();
  // Images are added in kTreeBitmaps order, so image 8 is bitmap 12017; black pixels become
  // transparent through the mask.
  m_images->Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 4);
  for (UINT id : kTreeBitmaps) {
    CBitmap bitmap;
    bitmap.LoadBitmap(id);
    m_images->Add(&bitmap, RGB(0, 0, 0));
  }
  m_tree.SetImageList(m_images.get(), TVSIL_NORMAL);

  m_layers = std::make_unique<CFxPageBooklrs>();
  m_userInterface = std::make_unique<CFxPageUicom>();
  m_dimensions = std::make_unique<CFxPageObjProps>();
  m_scaling = std::make_unique<CFxPageObjCommon>();
  m_files = std::make_unique<CFxPageFiles>();
  for (CFxSettingsProPage* page : Pages()) {
    page->SetOwner(this);
    // Each page is made from its template id inside the frame, then moved to the frame's top-left
    // corner with its size kept.
    page->Create(page->m_nIDHelp, &m_frame);
    page->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
}

void CDlgSetup::BuildPageTree() {
  const TreeBranch branches[] = {
      {"Общие настройки приложения", 0, {{"Интерфейс пользователя", 8, kUserInterface}, {"Файлы", 8, kFiles}}},
      {"Параметры объектов из базы данных",
       1,
       {{"Масштабирование обозначений размеров и символов", 4, kScaling},
        {"Размерные параметры для объектов", 4, kDimensions}}},
      {"Параметры символов и обозначений", 2, {{"Масштабирование обозначений размеров и символов", 4, kScaling}}},
      {"Справочник наименований слоев по умолчанию",
       3,
       {{"Справочник слоев для объектов из базы данных", 6, kObjectsLayers},
        {"Справочник слоев для обозначений", 7, kSymbolsLayers},
        {"Справочник слоев пользовательских объектов", 6, kUserLayers}}},
  };
  constexpr UINT kMask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
  for (const TreeBranch& branch : branches) {
    // The selected image equals the normal one, so an icon doesn't change on selection. The
    // scaling entry appears under two branches with one code and one page.
    HTREEITEM top = m_tree.InsertItem(kMask, branch.text, branch.image, branch.image, 0, 0, 0, TVI_ROOT, TVI_LAST);
    for (const TreeEntry& entry : branch.entries)
      m_tree.InsertItem(kMask, entry.text, entry.image, entry.image, 0, 0, entry.pageCode, top, TVI_LAST);
  }
}

bool CDlgSetup::AskToSave() {
  return MessageBox("Данные не сохранены. Сохранить?", "Сохранение настроек", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

void CDlgSetup::LeavePage() {
  // Suppose Roundz was edited and "Файлы" picked. OK saves, and a failed save sets the flag again,
  // so the page reloads what is stored. Cancel leaves the flag set, and the page reloads too.
  if (IsChanged() && m_current != nullptr) {
    if (AskToSave()) SaveCurrent();
    // Discarded, or refused by the page: it shows what is stored again.
    if (IsChanged()) m_current->Reload(m_objectId);
    // Cleared after the reload, whose change handlers mark the page again.
    SetChanged(false);
  }
  for (CFxSettingsProPage* page : Pages())
    if (page != nullptr) page->ShowWindow(SW_HIDE);
  m_frame.RedrawWindow(nullptr, nullptr, kRedrawNow);
  // With no current page, Save does nothing until a page is presented.
  m_current = nullptr;
  RedrawWindow(nullptr, nullptr, kRedrawNow);
}

void CDlgSetup::Present(CFxSettingsProPage* page) {
  page->ShowWindow(SW_SHOW);
  page->EnableWindow(TRUE);
  m_current = page;
}

void CDlgSetup::ShowPage(int pageCode) {
  LeavePage();
  switch (pageCode) {
    case kUserInterface:
      Present(m_userInterface.get());
      break;
    case kFiles:
      Present(m_files.get());
      break;
    case kObjectsLayers:
    case kSymbolsLayers:
    case kUserLayers:
      Present(m_layers.get());
      // The three layer entries share one page; the offset picks the list (kUserLayers: 203 - 201
      // = 2).
      m_layers->Reload(pageCode - kObjectsLayers);
      break;
    case kScaling:
      // The values loaded when the dialog opened or at the last save or discard.
      Present(m_scaling.get());
      break;
    case kDimensions:
      Present(m_dimensions.get());
      // The dimension page rereads the base on every showing, with 900 passed as its argument.
      m_dimensions->Reload(kDimensions);
      break;
    default:
      break;  // a top-level entry shows no page
  }
}

void CDlgSetup::OnTreeSelChanged(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  const auto* nm = reinterpret_cast<const NMTREEVIEW*>(hdr);
  // The new item's data is the page code set in BuildPageTree.
  ShowPage(static_cast<int>(m_tree.GetItemData(nm->itemNew.hItem)));
}

void CDlgSetup::SaveCurrent() {
  // Comparing the count before and after Save ignores any earlier failure, so 3 before and 4 after
  // means this save failed.
  const unsigned failures = kvx::GetRegistryFailureCount();
  m_current->Save();
  if (kvx::GetRegistryFailureCount() == failures) return;
  const std::string why = kvx::GetRegistryFailure();
  MessageBox(("Настройки не сохранены: " + why + ".").c_str(), "Сохранение настроек", MB_ICONERROR | MB_OK);
  // Keeps Save enabled and makes LeavePage reload, and OnCloseButton stay open.
  SetChanged(true);
  kvx::host::FailCommand(("the settings were not stored: " + why).c_str());
}

void CDlgSetup::OnSave() {
  if (m_current != nullptr) SaveCurrent();
}

void CDlgSetup::OnCloseButton() {
  // Cancel at the question closes without saving, and an unchanged page closes directly.
  if (IsChanged() && m_current != nullptr && AskToSave()) {
    SaveCurrent();
    // The page refused what it holds (it has said why): it stays open.
    if (IsChanged()) return;
  }
  SendMessage(WM_CLOSE);
}

void CDlgSetup::ShowHelp() { ShowHelpTopic(m_hWnd, "Application.chm::settings.html", 0, 0); }

void CDlgSetup::OnHelpButton() { ShowHelp(); }

BOOL CDlgSetup::OnHelpInfo(HELPINFO*) {
  ShowHelp();
  // TRUE marks F1 as handled here.
  return TRUE;
}

void CDlgSetup::OnDestroy() {
  CFxDialog::OnDestroy();
  // Cleared first so that nothing points at a page about to be destroyed; Pages() then yields
  // nulls after the resets, which the loops skip.
  m_current = nullptr;
  for (CFxSettingsProPage* page : Pages())
    if (page != nullptr) page->DestroyWindow();
  m_layers.reset();
  m_userInterface.reset();
  m_dimensions.reset();
  m_scaling.reset();
  m_files.reset();
  if (m_images) m_images->DeleteImageList();
  m_images.reset();
}
