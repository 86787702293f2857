#include "objprops.h"

#include <cfloat>
#include <vector>

#include "traits/TraitsLibrary.h"

using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// The scheme pictures: parameter 1, parameter 2, and every other case.
constexpr UINT kSchemeFirst = 12029;
constexpr UINT kSchemeSecond = 12030;
constexpr UINT kSchemeOther = 12031;

constexpr UINT kRedrawNow = RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW;

// The object of the dimension parameters of catalog objects: the offset of
// their overall dimensions and the extension of their centre lines, which
// the catalog takes as lengths only.
constexpr int kCatalogDimensions = 900;

// A parameter's value as the base keeps it and the page shows it loaded.
CString Stored(double value) { return kvx::Format("%f", value).c_str(); }

}  // namespace

BEGIN_MESSAGE_MAP(CFxPageObjProps, CFxSettingsProPage)
  ON_NOTIFY(LVN_ITEMCHANGED, 12018, &CFxPageObjProps::OnItemChanged)
  ON_NOTIFY(NM_KILLFOCUS, 12018, &CFxPageObjProps::OnListKillFocus)
  ON_EN_KILLFOCUS(12031, &CFxPageObjProps::OnEditorKillFocus)
  ON_EN_CHANGE(12031, &CFxPageObjProps::OnEditorChanged)
END_MESSAGE_MAP()

CFxPageObjProps::CFxPageObjProps() : CFxSettingsProPage(12018) {}

CFxPageObjProps::~CFxPageObjProps() = default;

void CFxPageObjProps::DoDataExchange(CDataExchange* dx) {
  CFxSettingsProPage::DoDataExchange(dx);
  DDX_Control(dx, 12017, m_group);
  DDX_Control(dx, 12018, m_list);
  DDX_Control(dx, 12020, m_picture);
  DDX_Control(dx, 12031, m_editor);
}

void CFxPageObjProps::Initialize() {
  kvx::GuardedCall([&] {
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    CRect client;
    m_list.GetClientRect(&client);
    m_list.InsertColumn(0, "Параметр", LVCFMT_LEFT, client.Width() / 2);
    m_list.InsertColumn(1, "Значение", LVCFMT_CENTER, client.Width() / 2);
    m_block = std::make_unique<TGeoBlock>();
    m_scheme = std::make_unique<CBitmap>();
    if (m_editor.IsWindowVisible()) m_editor.ShowWindow(SW_HIDE);
  });
}

void CFxPageObjProps::Release() {
  CFxSettingsProPage::Release();
  m_block.reset();
  m_scheme.reset();
}

void CFxPageObjProps::LoadParameters(int objectId) {
  kvx::GuardedCall([&] {
    if (!m_block) return;
    // Rows are about to be replaced: an editor over one of them, and what was
    // typed into it, go.
    if (m_editor.IsWindowVisible()) m_editor.ShowWindow(SW_HIDE);
    m_editChanged = false;
    m_editingRow = -1;
    m_objectId = objectId;
    SetBounds(objectId);
    m_block->SetType(static_cast<DWORD>(objectId));
    TraitsLibrary traits;
    traits.FillParamRecs(objectId, &m_list);
    // A failed read keeps the parameters of the previous load.
    traits.LoadDefaults(m_block.get());
    m_loaded.clear();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
      const DWORD number = static_cast<DWORD>(m_list.GetItemData(row));
      m_loaded[number] = Stored(m_block->GetParam(number));
      m_list.SetItemText(row, 1, m_loaded[number]);
    }
    RedrawWindow(nullptr, nullptr, kRedrawNow);
  });
}

void CFxPageObjProps::SetBounds(int objectId) {
  m_editor.m_lower = objectId == kCatalogDimensions ? static_cast<float>(kMinLength) : -FLT_MAX;
  m_editor.m_upper = FLT_MAX;
}

void CFxPageObjProps::SaveParameters() {
  kvx::GuardedCall([&] {
    // What the editor still holds is the row's first.
    if (m_editor.IsWindowVisible() && m_editChanged && !CommitEditor(true)) return;
    std::vector<ShownParameter> rows;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
      // A row that holds no value the editor takes (one the base held, or
      // shown so) stores nothing of the page: it stays open over that row.
      double value = 0.0;
      const int check = CheckNumberText(m_list.GetItemText(row, 1), m_editor.m_lower, m_editor.m_upper, &value);
      if (check != 0) {
        MessageBox(RowNumberMessage(check, m_editor.m_lower, m_editor.m_upper, m_list.GetItemText(row, 0)),
                   "Размерные параметры", MB_ICONERROR | MB_OK);
        m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
      }
      // Only what the user changed is written, each row over the value the
      // page read: what another run stored in any other row stands, and a
      // row another run changed since stores nothing of the save.
      const DWORD number = static_cast<DWORD>(m_list.GetItemData(row));
      if (Stored(value) == m_loaded[number]) continue;
      rows.push_back({static_cast<int>(number), m_list.GetItemText(row, 0), kvx::Atof(m_loaded[number]), value});
    }
    const int stored = rows.empty() ? kShownStored : TraitsLibrary().UpdateShownParameters(m_objectId, rows);
    // Another run changed what the page showed (the library has said what):
    // the page shows the base as it is now. A store that failed otherwise is
    // tried again by the next save.
    if (stored == kShownChanged) LoadParameters(m_objectId);
    if (stored == kShownStored)
      for (const ShownParameter& row : rows) m_loaded[static_cast<DWORD>(row.number)] = Stored(row.value);
    SetChanged(false);
  });
}

void CFxPageObjProps::ShowScheme(UINT bitmapId) {
  if (!m_scheme) return;
  m_scheme->DeleteObject();
  m_scheme->LoadBitmap(bitmapId);
  m_picture.SetBitmap(*m_scheme);
  m_picture.RedrawWindow(nullptr, nullptr, kRedrawNow);
}

bool CFxPageObjProps::CommitEditor(bool tell) {
  if (m_editingRow < 0 || m_editingRow >= m_list.GetItemCount()) return true;
  CString text;
  m_editor.GetWindowText(text);
  if (text == m_list.GetItemText(m_editingRow, 1)) return true;
  const int check = m_editor.CheckValue();
  if (check != 0) {
    if (tell) AfxMessageBox(NumberMessage(check, m_editor.m_lower, m_editor.m_upper), MB_ICONEXCLAMATION);
    return false;
  }
  m_list.SetItemText(m_editingRow, 1, text);
  SetChanged(true);
  return true;
}

void CFxPageObjProps::PlaceEditor(int row) {
  m_editingRow = row;
  m_editor.m_name = m_list.GetItemText(row, 0);
  const DWORD parameter = static_cast<DWORD>(m_list.GetItemData(row));
  ShowScheme(parameter == 1 ? kSchemeFirst : parameter == 2 ? kSchemeSecond : kSchemeOther);
  CRect bounds;
  m_list.GetItemRect(row, &bounds, LVIR_BOUNDS);
  m_editor.SetParent(&m_list);
  m_editor.SetWindowPos(nullptr, bounds.left + bounds.Width() / 2, bounds.top, bounds.Width() / 2, bounds.Height(),
                        SWP_NOZORDER | SWP_SHOWWINDOW);
  m_editor.SetWindowText(m_list.GetItemText(row, 1));
  // Laying the editor over the row is no edit of the value.
  m_editChanged = false;
}

void CFxPageObjProps::OnItemChanged(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  const auto* nm = reinterpret_cast<const NMLISTVIEW*>(hdr);
  if (m_editor.IsWindowVisible()) {
    if (m_editChanged) {
      CommitEditor(true);
      m_editChanged = false;
    }
    m_editor.ShowWindow(SW_HIDE);
  }
  if (nm->uNewState == (LVIS_SELECTED | LVIS_FOCUSED) && nm->iItem >= 0) PlaceEditor(nm->iItem);
}

void CFxPageObjProps::OnListKillFocus(NMHDR*, LRESULT* result) {
  *result = 0;
  ShowScheme(kSchemeOther);
}

void CFxPageObjProps::OnEditorKillFocus() {
  if (!m_editor.IsWindowVisible() || !m_editChanged) return;
  // Left for a button that stores: the check of the fields judges what the
  // editor holds as typed, and keeps the page open over it when it refuses.
  if (kvx::IsCheckingButton(::GetFocus()) && m_editor.CheckValue() != 0) return;
  m_editor.ShowWindow(SW_HIDE);
  CommitEditor(false);
}

void CFxPageObjProps::OnEditorChanged() { m_editChanged = true; }
