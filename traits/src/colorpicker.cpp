/*
 * Draws an owner-drawn combo box whose entries appear as colour swatches, line weights or plain
 * text, chosen by m_contentKind. Entry i takes its colour from m_colors[i] or its width from
 * m_weights[i], and these arrays are filled alongside the strings. Initialise runs both when an
 * existing window is subclassed and when the control creates its own window.
 */
#include "traits/colorpicker.h"

BEGIN_MESSAGE_MAP(CColorPickerCB, CComboBox)
  ON_WM_CREATE()
END_MESSAGE_MAP()

void CColorPickerCB::Initialise() {
  if (m_initialised == 0) m_initialised = 1;
  // Index 3 is the fourth entry. With three entries or fewer, the selection is left as it is.
  if (GetCount() > 3) SetCurSel(3);
}

void CColorPickerCB::PreSubclassWindow() {
  Initialise();
  CComboBox::PreSubclassWindow();
}

int CColorPickerCB::OnCreate(LPCREATESTRUCT cs) {
  int result = CComboBox::OnCreate(cs);
  Initialise();
  return result;
}

void CColorPickerCB::DrawItem(LPDRAWITEMSTRUCT dis) {
  CDC* dc = CDC::FromHandle(dis->hDC);
  if (dc == nullptr) return;
  const CRect r(dis->rcItem);
  const int w = r.Width();
  const int index = static_cast<int>(dis->itemID);
  // An itemID of -1 means no entry is being drawn, for example the edit part of an empty box, so
  // no text is read.
  const bool real = dis->itemID != static_cast<UINT>(-1);
  const bool selected = (dis->itemState & ODS_SELECTED) != 0;
  const bool focused = (dis->itemState & ODS_FOCUS) != 0;
  const bool disabled = (dis->itemState & ODS_DISABLED) != 0;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  // Selected text takes the bitwise inverse of the window text colour, masked to 24 bits; black
  // 0x000000 gives white 0xFFFFFF.
  const COLORREF fore = selected ? ~GetSysColor(COLOR_WINDOWTEXT) & 0xFFFFFF : GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF oldText = dc->GetTextColor();
  const COLORREF oldBack = dc->GetBkColor();
  CString text;
  if (real) GetLBText(index, text);

  // The background of the entry; kinds 2 and 3 then draw in the entry's colours.
  auto background = [&](bool entryColours) {
    dc->FillSolidRect(&r, back);
    if (entryColours) {
      dc->SetTextColor(fore);
      dc->SetBkColor(back);
    } else {
      dc->SetTextColor(oldText);
      dc->SetBkColor(oldBack);
    }
    if (focused) dc->DrawFocusRect(&r);
  };
  // A disabled entry only takes the inactive text colour.
  auto label = [&](int x, int y) {
    if (disabled) {
      dc->SetTextColor(GetSysColor(COLOR_INACTIVECAPTIONTEXT));
      return false;
    }
    dc->SetBkMode(TRANSPARENT);
    dc->TextOut(x, y, text);
    return true;
  };

  switch (m_contentKind) {
    case kColors: {
      // An index outside m_colors draws nothing, not even the background; this includes -1 for a
      // missing entry.
      if (index < 0 || index >= m_colors.GetSize()) break;
      background(false);
      CRect swatch(r);
      swatch.DeflateRect(2, 2);
      // The swatch's right edge is a quarter of the width, counted without r.left. For a width of
      // 200 the swatch ends at 50 and the text starts at r.left + 54.
      swatch.right = w / 4;
      // A disabled entry draws no text and no swatch, only the background.
      if (label(r.left + w / 4 + 4, r.top + 2)) {
        CBrush brush(GetEntryColor(index));
        dc->FillRect(&swatch, &brush);
        dc->FrameRect(&swatch, CBrush::FromHandle(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))));
      }
      break;
    }
    case kWeights: {
      // For a width of 200, s is 95: the line runs from line.left + 5 to x = 95, and the text
      // starts at r.left + 100.
      const int s = w / 2 - 5;
      background(true);
      if (!real || index >= m_weights.GetSize()) break;
      CRect line(r);
      line.DeflateRect(2, 2);
      if (label(r.left + s + 5, r.top + 2)) {
        // The pen width is the entry's weight, so the sample line is as thick as the weight it
        // stands for.
        CPen pen(PS_SOLID, GetEntryWeight(index), RGB(0, 0, 0));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(line.left + 5, line.top + 5);
        dc->LineTo(s, line.top + 5);
        dc->SelectObject(old);
      }
      break;
    }
    case kPlainText:
      background(true);
      if (real) label(r.left + 4, r.top + 2);
      break;
    default:
      break;
  }
  // The text and background colours are restored whatever case ran. The background mode set by
  // label is not restored.
  dc->SetTextColor(oldText);
  dc->SetBkColor(oldBack);
}
