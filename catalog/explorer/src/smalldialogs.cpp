/*
 * Implements the explorer's small modal dialogs and the checks needed before an object goes into a
 * drawing. CDialogScale turns two chosen or typed terms into a ratio. The ratio is kept only when
 * OK validates both terms and the object's largest size, from LargestScaledSize, stays finite at
 * that ratio. CDlgDefSzs copies five flags into check boxes and back, but only on OK. CDialogBook
 * lists and edits the layers of the base key it was run with through FxCatalogClient, reading the
 * list again after each change. CDialogCollection mirrors its owner's block collection and hands
 * selection, adding and removal back to that owner, while CPropertyEdit refuses keystrokes that
 * leave a non-number.
 */
#include "smalldialogs.h"

#include <algorithm>
#include <cmath>

#include "client.h"
#include "dialogs/layers.h"
#include "dialogs/numedit.h"
#include "dialogs/scales.h"
#include "framework/quoting.h"

using namespace GEOTYPE_DEFINITION;

namespace {

// Appends the texts in the given order as items 0, 1, 2 and so on, each with text only and no
// image.
void AddTexts(CComboBoxEx& combo, std::initializer_list<const char*> texts) {
  int index = 0;
  for (const char* text : texts) {
    COMBOBOXEXITEM item{};
    item.mask = CBEIF_TEXT;
    item.iItem = index++;
    item.pszText = const_cast<char*>(text);
    combo.InsertItem(&item);
  }
}

}  // namespace

// The reasons are tried in order, so with no object chosen only that reason is reported, even when
// the block is also missing. A null dialog still gets false, just without a message. The result is
// true only when an object is chosen and its block exists and is not empty.
bool CanPlace(CWnd* dialog, bool objectChosen, const GEOTYPE_DEFINITION::IGeoBlock* block) {
  const char* why = !objectChosen                       ? "Объект не выбран"
                    : block == nullptr || block->IsEmpty() ? "У объекта нет изображения для вставки в чертеж"
                                                           : nullptr;
  if (why == nullptr) return true;
  if (dialog != nullptr) dialog->MessageBox(why, "Сообщение", MB_ICONWARNING);
  return false;
}

// A point's offset from the insertion point is up to twice the largest
// coordinate, and a computed point adds its own coordinates on top of it.
double LargestScaledSize(const GEOTYPE_DEFINITION::IGeoBlock* block) {
  // Example: points at (-4, 2, 0) and (1, 1, 1) plus one item with text height 3 give largest 4
  // and a result of 12. A null block, or one with no points and no items, gives 0.
  if (block == nullptr) return 0.0;
  double largest = 0.0;
  // Scope points and computed points alike.
  auto takePoints = [&](const auto* points) {
    for (POSITION at = points->GetStartPosition(); at != points->GetEndPosition();) {
      DWORD key = 0;
      IGeoPoint* p = nullptr;
      points->GetNextAssoc(at, key, p);
      if (p != nullptr)
        for (double v : {p->GetX(), p->GetY(), p->GetZ()}) largest = std::max(largest, std::fabs(v));
    }
  };
  takePoints(block->GetScopePointBlock());
  takePoints(block->GetPointsBlock());
  IGeoItemCollection* items = block->GetItemCollection();
  for (POSITION at = items->GetStartPosition(); at != items->GetEndPosition();) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(at, key, item);
    if (item != nullptr) largest = std::max(largest, std::fabs(item->GetTraits()->GetTextHeight()));
  }
  return 3.0 * largest;
}

// ---------------------------------------------------------------------------
// CDialogScale

BEGIN_MESSAGE_MAP(CDialogScale, CDialog)
  ON_CBN_SETFOCUS(27026, &CDialogScale::OnLeftFocus)
  ON_CBN_SETFOCUS(27028, &CDialogScale::OnRightFocus)
  ON_CBN_KILLFOCUS(27026, &CDialogScale::OnFocusLost)
  ON_CBN_KILLFOCUS(27028, &CDialogScale::OnFocusLost)
  ON_CBN_SELENDOK(27026, &CDialogScale::OnLeftChanged)
  ON_CBN_EDITCHANGE(27026, &CDialogScale::OnLeftChanged)
  ON_CBN_SELENDOK(27028, &CDialogScale::OnRightChanged)
  ON_CBN_EDITCHANGE(27028, &CDialogScale::OnRightChanged)
END_MESSAGE_MAP()

double CDialogScale::Run(double current, double largest) {
  m_dLargest = largest;
  // A scale under 1 is shown as 1 : n, where 100 / (current * 100) equals 1 / current. So 0.25
  // gives " 1: 4.0 " and 2.5 gives " 2.5 : 1 ".
  m_strCurrent = current < 1.0 ? kvx::Format(" 1: %.1f ", 100.0 / (current * 100.0)).c_str()
                               : kvx::Format(" %.1f : 1 ", current).c_str();
  m_dScale = current;
  // The modal result is not looked at, because m_dScale changes only in OnOK on valid terms.
  // Cancel therefore returns current unchanged.
  DoModal();
  return m_dScale;
}

void CDialogScale::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 27026, m_left);
  DDX_Control(dx, 27028, m_right);
}

BOOL CDialogScale::OnInitDialog() {
  CDialog::OnInitDialog();
  AddTexts(m_left, {"1", "2", "2.5", "4", "5", "10", "20", "40", "50", "100"});
  AddTexts(m_right, {"1", "2", "2.5", "4", "5", "10", "15", "20", "25", "40", "50", "75", "100", "200", "400", "500",
                     "800", "1000"});
  if (!m_strCurrent.IsEmpty()) SetDlgItemText(27024, m_strCurrent);
  return TRUE;
}

void CDialogScale::OnLeftFocus() { m_nFocus = 1; }
void CDialogScale::OnRightFocus() { m_nFocus = 2; }
void CDialogScale::OnFocusLost() { m_nFocus = 0; }
void CDialogScale::OnLeftChanged() { Changed(true); }
void CDialogScale::OnRightChanged() { Changed(false); }

// Editing one term resets the other to its first item, "1", so a pick builds a ratio against
// unity: with "2.5" on the left, choosing "100" on the right leaves 1 : 100. GetCurSel is -1 for
// typed text, so a typed other side is reset as well. With neither box focused nothing is reset,
// and the changed side's text is stored last.
void CDialogScale::Changed(bool left) {
  if (m_nFocus == 2 && m_left.GetCurSel() != 0) {
    m_left.SetCurSel(0);
    m_left.GetWindowText(m_strLeft);
  }
  if (m_nFocus == 1 && m_right.GetCurSel() != 0) {
    m_right.SetCurSel(0);
    m_right.GetWindowText(m_strRight);
  }
  if (left)
    m_left.GetWindowText(m_strLeft);
  else
    m_right.GetWindowText(m_strRight);
}

void CDialogScale::OnOK() {
  CString left, right;
  m_left.GetWindowText(left);
  m_right.GetWindowText(right);
  // Without a value on a side there is no ratio: the scale stays as it was.
  if (!left.IsEmpty() && !right.IsEmpty()) {
    // Each side is a number from kMinScaleTerm to kMaxScaleTerm, as in the
    // symbols' scale dialog, so that the ratio lies from 1 : 1000000 to
    // 1000000 : 1; otherwise the dialog stays.
    double terms[2] = {};
    // Left is checked before right. The first side that CheckNumberText rejects, shown by a
    // nonzero code, is reported through NumberMessage and gets focus, and the dialog stays open.
    for (int side = 0; side < 2; ++side) {
      const int check = CheckNumberText(side == 0 ? left : right, kMinScaleTerm, kMaxScaleTerm, &terms[side]);
      if (check == 0) continue;
      MessageBox(NumberMessage(check, kMinScaleTerm, kMaxScaleTerm), "Масштаб", MB_ICONEXCLAMATION);
      (side == 0 ? m_left : m_right).SetFocus();
      return;
    }
    const double scale = terms[0] / terms[1];
    // m_dLargest comes from Run. For example, a ratio of 1000000 times a largest size of 1e303
    // overflows to infinity, so that ratio is refused.
    if (!std::isfinite(scale * m_dLargest)) {
      MessageBox(kvx::Format("Масштаб %s : %s не подходит: размеры объекта в нём не являются конечными числами.",
                             kvx::EscapedValue(left.str()).c_str(), kvx::EscapedValue(right.str()).c_str())
                     .c_str(),
                 "Сообщение", MB_ICONWARNING);
      return;
    }
    m_dScale = scale;
  }
  // This line is also reached when a side was empty, so OK then closes the dialog with the scale
  // unchanged.
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------
// CDlgDefSzs

void CDlgDefSzs::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // Check boxes 27150 to 27154 map to m_nChecks[0] to m_nChecks[4], in the order Run lists d1 to
  // d4 and then join.
  for (int i = 0; i < 5; ++i) DDX_Check(dx, 27150 + i, m_nChecks[i]);
}

bool CDlgDefSzs::Run(bool& d1, bool& d2, bool& d3, bool& d4, bool& join, CWnd* parent) {
  bool* flags[5] = {&d1, &d2, &d3, &d4, &join};
  for (int i = 0; i < 5; ++i) m_nChecks[i] = *flags[i] ? 1 : 0;
  if (parent != nullptr) m_pParentWnd = parent;
  // Cancel returns false and leaves all five flags as they came in.
  if (DoModal() != IDOK) return false;
  for (int i = 0; i < 5; ++i) *flags[i] = m_nChecks[i] != 0;
  return true;
}

// ---------------------------------------------------------------------------
// CDialogNewObject

void CDialogNewObject::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, 27087, m_strName);
  // The name typed here becomes a layer name of the book.
  DDV_NewLayerName(dx, 27087, m_strName);
}

// ---------------------------------------------------------------------------
// CDialogBook

BEGIN_MESSAGE_MAP(CDialogBook, CDialog)
  ON_NOTIFY(LVN_ITEMCHANGED, 27110, &CDialogBook::OnRowChanged)
  ON_BN_CLICKED(27111, &CDialogBook::OnAdd)
  ON_BN_CLICKED(27112, &CDialogBook::OnDelete)
END_MESSAGE_MAP()

int CDialogBook::Run(CString baseKey) {
  m_strBaseKey = std::move(baseKey);
  return static_cast<int>(DoModal());
}

void CDialogBook::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 27110, m_list);
  DDX_Check(dx, 27155, m_bSaveDefault);
}

BOOL CDialogBook::OnInitDialog() {
  CDialog::OnInitDialog();
  kvx::GuardedCall([&] {
    m_list.DeleteAllItems();
    // Columns left from an earlier fill are removed until DeleteColumn(0) fails. Exactly one
    // column, as wide as the list, then holds the layer names.
    while (m_list.DeleteColumn(0)) {
    }
    CRect area;
    m_list.GetClientRect(&area);
    m_list.InsertColumn(0, "Наименование слоя", LVCFMT_LEFT, area.Width());
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
    FxCatalogClient().FillLayersList(m_strBaseKey, &m_list);
  });
  return TRUE;
}

// No row is chosen in the list read again.
void CDialogBook::Refill() {
  m_list.DeleteAllItems();
  m_strLayer.Empty();
  m_nLayerId = 0;
  FxCatalogClient().FillLayersList(m_strBaseKey, &m_list);
}

void CDialogBook::OnRowChanged(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  auto* info = reinterpret_cast<NMLISTVIEW*>(hdr);
  // iItem is -1 for a change made to all rows at once. Otherwise that row's text and item data
  // become the chosen layer.
  if (info->iItem < 0) return;
  m_nRow = info->iItem;
  m_strLayer = m_list.GetItemText(info->iItem, 0);
  m_nLayerId = static_cast<int>(m_list.GetItemData(info->iItem));
}

void CDialogBook::OnAdd() {
  // The new-object dialog asks for the name, and its data exchange checks the text as a new layer
  // name before OK closes it.
  CDialogNewObject name(this);
  if (name.DoModal() != IDOK) return;
  // The book adds to the base it was opened for.
  FxCatalogClient().InsertLayer(m_strBaseKey, name.m_strName);
  Refill();
}

void CDialogBook::OnDelete() {
  // The selected row, the first one included.
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return;
  const CString layer = m_list.GetItemText(row, 0);
  // Only OK deletes: an unanswered question keeps the user's layer.
  if (MessageBox(kvx::Format(" Удалить слой '%s' из справочника?", kvx::EscapedValue(layer.str()).c_str()).c_str(),
                 "Подтверждение", MB_ICONQUESTION | MB_OKCANCEL | MB_DEFBUTTON2) != IDOK)
    return;
  const int id = static_cast<int>(m_list.GetItemData(row));
  // A row whose item data is 0 carries no layer id, so nothing is deleted.
  if (id == 0) return;
  // The layer the row shows, while it is so: another run may have deleted
  // or renamed it since the list was read (the catalog says so).
  FxCatalogClient().DeleteShownLayer(m_strBaseKey, id, layer);
  Refill();
}

// ---------------------------------------------------------------------------
// CDialogCollection

BEGIN_MESSAGE_MAP(CDialogCollection, CDialog)
  ON_NOTIFY(LVN_ITEMCHANGED, 27104, &CDialogCollection::OnRowChanged)
  ON_BN_CLICKED(27107, &CDialogCollection::OnAdd)
  ON_BN_CLICKED(27108, &CDialogCollection::OnRemove)
END_MESSAGE_MAP()

void CDialogCollection::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 27104, m_list);
}

BOOL CDialogCollection::OnInitDialog() {
  CDialog::OnInitDialog();
  kvx::GuardedCall([&] {
    CRect area;
    m_list.GetClientRect(&area);
    m_list.InsertColumn(0, "", LVCFMT_LEFT, 35);
    m_list.InsertColumn(1, "Наименование", LVCFMT_LEFT, area.Width() - 35);
    m_list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_INFOTIP);
    Refresh();
  });
  return TRUE;
}

void CDialogCollection::SetCollection(FxObjectDialog* owner) {
  m_pOwner = owner;
  if (owner != nullptr && owner->m_pCollection != nullptr) m_pCollection = owner->m_pCollection;
  Refresh();
}

void CDialogCollection::Refresh() {
  // Before the dialog window exists there is no list to fill; OnInitDialog calls Refresh again
  // once it does.
  if (m_hWnd == nullptr) return;
  m_bRefreshing = true;
  kvx::GuardedCall([&] {
    const int count = m_pCollection != nullptr ? static_cast<int>(m_pCollection->m_blocks.GetCount()) : 0;
    // Removing is disabled when exactly one block is counted, so the last block cannot be removed
    // from here. With none or several blocks the button is enabled.
    GetDlgItem(27108)->EnableWindow(count == 1 ? FALSE : TRUE);
    m_list.DeleteAllItems();
    if (m_pCollection == nullptr) return;
    int row = 0;
    DWORD id = 0;
    GEOTYPE_DEFINITION::TGeoBlock* block = nullptr;
    for (POSITION p = m_pCollection->m_blocks.GetStartPosition(); p != nullptr;) {
      m_pCollection->m_blocks.GetNextAssoc(p, id, block);
      // The entry under key 0 is left out of the rows but still counts above. For example, keys 0
      // and 5 give a count of 2, so the button is enabled, yet only one row is listed.
      if (id == 0) continue;
      m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, row, kvx::Format("%lu", static_cast<unsigned long>(id)).c_str(), 0,
                        0, 0, static_cast<LPARAM>(id));
      CString name;
      // The block's comment is shown, or its caption when the comment is empty. A null block gives
      // an empty name.
      if (block != nullptr) {
        name = block->GetExtData()->GetComment();
        if (name.IsEmpty()) name = block->GetExtData()->GetCaption();
      }
      m_list.SetItemText(row, 1, name);
      ++row;
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  });
  m_bRefreshing = false;
}

void CDialogCollection::OnRowChanged(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  auto* info = reinterpret_cast<NMLISTVIEW*>(hdr);
  if (info->iItem < 0 || m_pCollection == nullptr || m_bRefreshing) return;
  // Only a row the user selects: the owner's reload refreshes this list, and
  // the rows that refresh writes must not reload the owner again.
  const bool selected = (info->uChanged & LVIF_STATE) && (info->uNewState & LVIS_SELECTED) &&
                        !(info->uOldState & LVIS_SELECTED);
  if (!selected) return;
  // After the collection's current id changes, the owner reloads from that block. A row whose id
  // is 0 is ignored.
  const DWORD id = static_cast<DWORD>(m_list.GetItemData(info->iItem));
  if (id == 0) return;
  m_pCollection->SetCurrentId(id);
  if (m_pOwner != nullptr) m_pOwner->ReloadFromBlock();
}

void CDialogCollection::OnAdd() {
  if (m_pOwner != nullptr) m_pOwner->AddCollectionBlock();
}

void CDialogCollection::OnRemove() {
  if (m_pOwner != nullptr) m_pOwner->RemoveCollectionBlock();
}

// ---------------------------------------------------------------------------
// CDlgAbout

BOOL CDlgAbout::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(::LoadIcon(nullptr, MAKEINTRESOURCE(27188)), TRUE);
  return TRUE;
}

// ---------------------------------------------------------------------------
// CPropertyEdit

BEGIN_MESSAGE_MAP(CPropertyEdit, CEdit)
  ON_WM_CHAR()
  ON_CONTROL_REFLECT_EX(EN_CHANGE, &CPropertyEdit::OnTextChanged)
END_MESSAGE_MAP()

bool CPropertyEdit::IsNumberText(const CString& text) { return CheckNumberText(text, -HUGE_VAL, HUGE_VAL) == 0; }

void CPropertyEdit::OnChar(UINT ch, UINT, UINT) {
  // Spaces are refused outright, before the edit sees them.
  if (ch == ' ') return;
  CString kept;
  GetWindowText(kept);
  // The edit applies the key first, so the check below sees the whole resulting text; for example,
  // "12" followed by "x" gives "12x".
  Default();
  CString typed;
  GetWindowText(typed);
  m_bValid = IsNumberText(typed);
  if (m_bValid) {
    // The change was told while the character went in, before it was checked.
    m_dValue = kvx::StrToDouble(typed.GetString(), nullptr);
    return;
  }
  // A rejected key restores the text from before it and selects all of it, so the next keystroke
  // replaces it.
  SetWindowText(kept);
  SetSel(0, -1);
  MSG pending;
  // Characters already queued for this edit are dropped, so keys typed ahead after a rejected one
  // are not applied to the restored text.
  while (PeekMessage(&pending, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
  }
}

// The value follows a text change only while the last typed key left a number. Returning FALSE
// lets the parent dialog also receive EN_CHANGE.
BOOL CPropertyEdit::OnTextChanged() {
  if (m_bValid) {
    CString text;
    GetWindowText(text);
    m_dValue = kvx::StrToDouble(text.GetString(), nullptr);
  }
  return FALSE;
}
