/*
 * Helpers shared by the symbol dialogs: running a dialog modally with exceptions reported, cutting
 * UTF-8 text by characters, selecting combo entries by item data and building 16-pixel image
 * lists. It also holds the owner-drawn two-column traits list and the line-type list filler.
 */
#include "controls.h"

#include <algorithm>
#include <vector>

#include "traits/TraitsLibrary.h"

INT_PTR DoModalReported(CDialog& dialog) {
  return kvx::GuardedValue<INT_PTR>(IDCANCEL, [&] { return dialog.DoModal(); });
}

CString LeftChars(const CString& text, int count) {
  std::wstring wide = kvx::Utf8ToWide(text.GetString());
  // Cutting the wide form counts whole characters rather than UTF-8 bytes, so a multibyte letter
  // is never split; a negative count gives empty text, and a count beyond the length gives the
  // whole text.
  return kvx::WideToUtf8(wide.substr(0, static_cast<size_t>(std::max(count, 0)))).c_str();
}

bool SelectByItemData(CComboBoxEx& combo, DWORD data) {
  for (int i = 0; i < combo.GetCount(); ++i)
    if (static_cast<DWORD>(combo.GetItemData(i)) == data) {
      combo.SetCurSel(i);
      return true;
    }
  return false;
}

void BuildImageList(CImageList& images, std::initializer_list<UINT> bitmaps) {
  images.Create(16, 16, ILC_COLOR24, 0, 6);
  for (UINT id : bitmaps) {
    CBitmap bitmap;
    bitmap.LoadBitmap(id);
    images.Add(&bitmap, static_cast<CBitmap*>(nullptr));
  }
}

// ---------------------------------------------------------------------------
// CClrListBox

BEGIN_MESSAGE_MAP(CClrListBox, CListCtrl)
  ON_WM_MEASUREITEM_REFLECT()
END_MESSAGE_MAP()

void CClrListBox::MeasureItem(LPMEASUREITEMSTRUCT mis) { mis->itemHeight = 50; }

void CClrListBox::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = CDC::FromHandle(dis->hDC);
  if (dc == nullptr) return;
  CRect r(dis->rcItem);
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF fore = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  dc->FillSolidRect(&r, back);
  if (dis->itemState & ODS_FOCUS) dc->DrawFocusRect(&r);
  const int row = static_cast<int>(dis->itemID);
  if (dis->itemID == static_cast<UINT>(-1)) return;
  const int w0 = GetColumnWidth(0);
  CString t0 = GetItemText(row, 0);
  CString t1 = GetItemText(row, 1);

  // In swatch mode 1, row 0 draws a filled, black-framed colour box between the name and the
  // value; the value starts a quarter of the second column's width in.
  if (row == 0 && m_swatchMode == 1) {
    COLORREF color = static_cast<COLORREF>(TraitsLibrary().GetColorFromDB(static_cast<int>(GetItemData(row))));
    const int w1 = GetColumnWidth(1);
    CRect swatch(r);
    swatch.DeflateRect(w0 + 7, 2);
    swatch.right = w0 + w1 / 4 - 5;
    dc->TextOut(r.left + 4, r.top + 2, t0);
    dc->TextOut(r.left + w0 + w1 / 4 + 2, r.top + 2, t1);
    CBrush brush(color);
    dc->FillRect(&swatch, &brush);
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&swatch, &black);
    return;
  }
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  const int c = std::max<int>(tm.tmAveCharWidth, 1);
  const COLORREF oldBack = dc->SetBkColor(back);
  const COLORREF oldText = dc->SetTextColor(fore);
  // A name wider than its column less two character widths is cut and ended with "..." — with
  // column 0 at 100 pixels and an average character of 6, it keeps (88 / 6) − 7 = 7 characters.
  if (w0 - 2 * c < dc->GetTextExtent(t0).cx) t0 = LeftChars(t0, (w0 - 2 * c) / c - 7) + "...";
  dc->TextOut(r.left + c, r.top + tm.tmExternalLeading, t0);
  dc->TextOut(r.left + w0 + c, r.top + tm.tmExternalLeading, t1);
  dc->SetBkColor(oldBack);
  dc->SetTextColor(oldText);
}

// ---------------------------------------------------------------------------
// FxUISysService

void FxUISysService::FillLinetypeCombo(GEOSPACE::IDrawingSpace* space, CComboBox* combo, CString selectName) {
  if (combo == nullptr) return;
  if (combo->GetCount() > 0) combo->ResetContent();
  const std::string wanted = kvx::Utf8Fold(selectName.GetString());
  std::vector<CString> names;
  ReadTableNames<ZcDbLinetypeTable>(space != nullptr ? space->GetDatabase() : nullptr, names);
  int selected = 0;
  for (const CString& name : names) {
    int index = combo->AddString(name);
    // Names compare after case folding; when several match, the last one added is selected.
    if (kvx::Utf8Fold(name.GetString()) == wanted) selected = index;
  }
  combo->SetCurSel(selected);
}
