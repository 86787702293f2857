/*
 * Draws a catalog form (lines and text fields) in a static control and edits its texts in place.
 * FormPoint turns item points into logical units (kFormUnits per drawing unit, y upwards); FormBox
 * and FormExtent bound them; OnPaint maps that extent into the client with MM_ISOTROPIC, and
 * TextRects maps text rectangles to pixels at the same scale. A click hit-tests those rectangles,
 * empties the item's text and opens a CEditCell over it. Closing the editor sends kEditCellClosed
 * to the view, which writes the typed text back into the item. CDlgStamp edits a working copy that
 * OK copies back, while CDlgTextTable edits the block it is given.
 */
#include "titleblock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "format.h"
#include "objattributes.h"
#include "registry/FxSettings.h"
#include "smalldialogs.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItem;
using GEOTYPE_DEFINITION::IGeoItemCollection;
using GEOTYPE_DEFINITION::IGeoPoint;
using GEOTYPE_DEFINITION::IScopePointBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

bool IsFormLine(DWORD type) {
  return type == GEOTYPE_DEFINITION::GEO_ITEM_LINE || type == GEOTYPE_DEFINITION::GEO_ITEM_POLYLINE ||
         type == GEOTYPE_DEFINITION::GEO_ITEM_PREVIEW_POLYLINE;
}

namespace {

// GEO_ITEM_NONE counts as known, so SetBlock does not report it, though it is neither drawn nor
// placed.
bool IsFormItem(DWORD type) {
  return type == GEOTYPE_DEFINITION::GEO_ITEM_NONE || IsFormLine(type) || type == GEOTYPE_DEFINITION::GEO_ITEM_TEXT;
}

// Non-finite values become 0 and others are clamped to ±1e9, so the cast cannot overflow; the cast
// truncates toward zero, e.g. 12.97 gives 12 and -3.5 gives -3.
int ToUnits(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<int>(std::clamp(value, -1.0e9, 1.0e9));
}

// The characters a text takes: its reserved length or its text, whichever is
// longer; an empty field at least two, so that its field shows.
int TextChars(IGeoItem* item) {
  // E.g. a reserved length of 10 with text "abc" gives 10; an empty text with length 0 gives 2; a
  // reserved 10000 gives 4096.
  const int chars =
      std::max(item->GetTextLength(), static_cast<int>(kvx::Utf8CharCount(item->GetText().GetString())));
  // A reserved length from a damaged catalog row stays within reach.
  return std::clamp(chars, item->GetText().IsEmpty() ? 2 : 0, kMaxTextChars);
}

}  // namespace

// ---------------------------------------------------------------------------
// CEditCell

BEGIN_MESSAGE_MAP(CEditCell, CEdit)
  ON_WM_KEYDOWN()
  ON_WM_KILLFOCUS()
  ON_CONTROL_REFLECT_EX(EN_CHANGE, &CEditCell::OnTextChanged)
END_MESSAGE_MAP()

bool CEditCell::Open(CWnd* parent, DWORD itemId, const CRect& rect, const CString& text) {
  // A second Open while the window exists is refused; the view restores the item's text when this
  // returns false.
  if (parent == nullptr || m_hWnd != nullptr) return false;
  if (!Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, rect, parent, kEditCellId)) return false;
  SetFont(CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
  ShowWindow(SW_SHOW);
  m_nItemId = itemId;
  // Holds the text given here until Close overwrites it with the typed text; the view's OnDestroy
  // reads it as the original.
  m_strText = text;
  // Reset so that a close caused by a click elsewhere reports 0, not the key that ended the
  // previous edit.
  m_nLastKey = 0;
  SetWindowText(text);
  SetFocus();
  // Repainting now shows the emptied field behind the editor, since the view clears the item's
  // text before calling Open.
  parent->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  return true;
}

void CEditCell::Close() {
  // A focus change during the notification or DestroyWindow reaches OnKillFocus and so Close
  // again; the flag keeps the parent from being told twice.
  if (m_hWnd == nullptr || m_bClosing) return;
  m_bClosing = true;
  // Read while the window still exists, because the text is gone once it is destroyed.
  GetWindowText(m_strText);
  if (CWnd* parent = GetParent()) {
    NMEDITCELL note{};
    note.hdr.hwndFrom = m_hWnd;
    note.hdr.idFrom = kEditCellId;
    note.hdr.code = kEditCellClosed;
    note.itemId = m_nItemId;
    note.text = m_strText;
    note.lastKey = m_nLastKey;
    // Sent, not posted: the note lives on this stack, and the view writes the text into the item
    // before the window is destroyed.
    parent->SendMessage(WM_NOTIFY, kEditCellId, reinterpret_cast<LPARAM>(&note));
  }
  DestroyWindow();
  m_bClosing = false;
}

void CEditCell::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  const bool moves = key == VK_PRIOR || key == VK_NEXT || key == VK_LEFT || key == VK_RIGHT || key == VK_UP ||
                     key == VK_DOWN;
  // The high bit of GetKeyState is set while Ctrl is held down.
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // These keys end the edit: the key is recorded, and moving the focus to the parent makes
  // OnKillFocus close the editor. The key never reaches the edit, so arrows do not move the caret.
  if (moves || (control && (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE))) {
    m_nLastKey = static_cast<int>(key);
    if (CWnd* parent = GetParent()) parent->SetFocus();
    return;
  }
  CEdit::OnKeyDown(key, repeat, flags);
}

void CEditCell::OnKillFocus(CWnd* next) {
  CEdit::OnKillFocus(next);
  Close();
}

// Width is characters times the average width plus two widest characters of margin, e.g. 5 chars
// at 7 px with a widest of 14 gives 63 px. SWP_NOMOVE keeps the position, so the converted
// rectangle only supplies the height. Returning FALSE lets the parent see EN_CHANGE too.
BOOL CEditCell::OnTextChanged() {
  // The editor grows with its text and keeps its place and height.
  CString text;
  GetWindowText(text);
  const TEXTMETRIC metrics = kvx::FontMetrics(GetFont() != nullptr ? static_cast<HFONT>(GetFont()->m_hObject) : nullptr);
  const int width = static_cast<int>(kvx::Utf8CharCount(text.GetString())) * metrics.tmAveCharWidth +
                    2 * metrics.tmMaxCharWidth;
  CRect area;
  GetWindowRect(&area);
  if (CWnd* parent = GetParent()) parent->ScreenToClient(&area);
  SetWindowPos(nullptr, area.left, area.top, width, area.Height(), SWP_NOZORDER | SWP_NOMOVE);
  return FALSE;
}

// ---------------------------------------------------------------------------
// CFxStampView

BEGIN_MESSAGE_MAP(CFxStampView, CStatic)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_KEYDOWN()
  ON_WM_SYSCHAR()
  ON_NOTIFY(kEditCellClosed, kEditCellId, &CFxStampView::OnEditClosed)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CFxStampView::CFxStampView() {
  m_strFontFace = FxSettings().GetString(FxSettings::kParamsKey, "DocUIFont", "", false);
}

CFxStampView::~CFxStampView() = default;

void CFxStampView::SetBlock(IGeoBlock* block) {
  m_pBlock = block;
  // Rectangles of the previous block are stale.
  m_mapTextRects.clear();
  if (m_pBlock == nullptr) return;
  // Told once here, never from painting: a box from a paint handler would
  // come back with every repaint.
  bool unknown = false;
  ForEachFormItem(m_pBlock, [&](IGeoItem* item) { unknown = unknown || !IsFormItem(item->GetType()); });
  if (unknown)
    ::MessageBox(m_hWnd, "Не определен тип геометрического объекта", "Ошибка в геометрии", MB_ICONERROR);
  // CDlgStamp::Run calls this before DoModal, when the control has no window yet.
  if (m_hWnd != nullptr) Invalidate();
}

// Key 0 means the item has no point at that index, which ends the loops that count up from 1. E.g.
// point (3.2, 1.0) with scope offset (10, 0) at factor 10 gives (132, 10).
bool FormPoint(IGeoBlock* block, IGeoItem* item, DWORD index, double factor, CPoint& at) {
  const DWORD key = GEOTYPE_DEFINITION::LookupPointRef(item->GetPointRefs(), index);
  IGeoPoint* point = key != 0 ? block->GetPointsBlock()->GetPoint(key) : nullptr;
  if (point == nullptr) return false;
  double x = 0.0, y = 0.0;
  GEOTYPE_DEFINITION::AddScopeLinks(block->GetScopePointBlock(), point->GetLink(), x, y);
  at = CPoint(ToUnits((point->GetX() + x) * factor), ToUnits((point->GetY() + y) * factor));
  return true;
}

bool FormBox(IGeoBlock* block, double factor, CRect& box) {
  if (block == nullptr) return false;
  // The box around the scope points and the points of the lines and texts:
  // a form whose scope points have no extent (a title block has only its
  // base point) still shows its lines and fields.
  int left = INT_MAX, bottom = INT_MAX, right = INT_MIN, top = INT_MIN;
  auto take = [&](const CPoint& p) {
    left = std::min(left, static_cast<int>(p.x));
    right = std::max(right, static_cast<int>(p.x));
    bottom = std::min(bottom, static_cast<int>(p.y));
    top = std::max(top, static_cast<int>(p.y));
  };
  IScopePointBlock* scope = block->GetScopePointBlock();
  DWORD key = 0;
  IGeoPoint* point = nullptr;
  // Each scope point is placed by its links alone, starting from 0, 0.
  for (POSITION p = scope->GetStartPosition(); p != scope->GetEndPosition();) {
    scope->GetNextAssoc(p, key, point);
    if (point == nullptr) continue;
    double x = 0.0, y = 0.0;
    GEOTYPE_DEFINITION::AddScopeLinks(scope, key, x, y);
    take(CPoint(ToUnits(x * factor), ToUnits(y * factor)));
  }
  ForEachFormItem(block, [&](IGeoItem* item) {
    if (!IsFormLine(item->GetType()) && item->GetType() != GEOTYPE_DEFINITION::GEO_ITEM_TEXT) return;
    CPoint at;
    for (DWORD i = 1; FormPoint(block, item, i, factor, at); ++i) take(at);
  });
  if (left > right || bottom > top) return false;
  box = CRect(left, bottom, right, top);
  return true;
}

// Points are gathered until the first missing index.
void DrawFormLine(CDC* dc, IGeoBlock* block, IGeoItem* item, double factor) {
  std::vector<POINT> points;
  CPoint at;
  for (DWORD i = 1; FormPoint(block, item, i, factor, at); ++i) points.push_back(at);
  if (points.size() >= 2) dc->Polyline(points.data(), static_cast<int>(points.size()));
}

bool CFxStampView::PointOf(IGeoItem* item, DWORD index, CPoint& at) const {
  return FormPoint(m_pBlock, item, index, kFormUnits, at);
}

// Text rectangles reach past their anchor points, so they widen the box. E.g. a box x 0..1800, y
// 0..500 gives left 0, bottom 0, width 1800, height 500.
bool CFxStampView::FormExtent(Extent& extent) const {
  CRect box;
  if (!FormBox(m_pBlock, kFormUnits, box)) return false;
  ForEachFormItem(m_pBlock, [&](IGeoItem* item) {
    TextPlace place;
    if (item->GetType() != GEOTYPE_DEFINITION::GEO_ITEM_TEXT || !PlaceText(item, place)) return;
    box.left = std::min(box.left, place.rect.left);
    box.right = std::max(box.right, place.rect.right);
    box.top = std::min(box.top, place.rect.top);
    box.bottom = std::max(box.bottom, place.rect.bottom);
  });
  extent.left = box.left;
  extent.bottom = box.top;
  extent.width = box.right - box.left;
  extent.height = box.bottom - box.top;
  // Nothing to fit along an axis: no picture rather than a division by zero.
  return extent.width > 0 && extent.height > 0;
}

bool CFxStampView::PlaceText(IGeoItem* item, TextPlace& place) const {
  CPoint p1, p2;
  if (!PointOf(item, 1, p1)) return false;
  if (!PointOf(item, 2, p2)) p2 = p1;
  const double height = item->GetTraits()->GetTextHeight();
  // Text height 0 or less falls back to 2.5, i.e. 25 logical units, and never goes below 1.
  place.height = std::max(1, ToUnits((height > 0.0 ? height : 2.5) * kFormUnits));
  CFont font;
  font.CreateFont(place.height, 0, 0, 0, FW_MEDIUM, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                  CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_strFontFace);
  const TEXTMETRIC metrics = kvx::FontMetrics(static_cast<HFONT>(font.m_hObject));
  place.charWidth = std::max<int>(1, metrics.tmAveCharWidth);
  // Lowering both points by the descent puts the baseline on the point under TA_BOTTOM alignment.
  p1.y -= metrics.tmDescent;
  p2.y -= metrics.tmDescent;
  const int length = TextChars(item) * place.charWidth;
  // The hit rectangle is where the text is drawn.
  int left = p1.x;
  switch (item->GetTraits()->GetTextHorizontalMode()) {
    // Centred on the second point; the rectangle spans the length around p2.x at p2's height.
    case 1:
      place.align = TA_CENTER | TA_BOTTOM;
      place.anchor = p2;
      left = p2.x - length / 2;
      p1.y = p2.y;
      break;
    // Right-aligned: the text ends one length right of p1, so the rectangle still starts at p1.x.
    case 2:
      place.align = TA_RIGHT | TA_BOTTOM;
      place.anchor = CPoint(p1.x + length, p1.y);
      break;
    default:
      place.align = TA_LEFT | TA_BOTTOM;
      place.anchor = p1;
      break;
  }
  place.empty = item->GetText().IsEmpty();
  // An empty field starts one character width in. E.g. height 25, char width 12, 10 chars, p1
  // (100, 200), descent 5 gives left 100, right 220, y 195 to 220.
  place.rect = CRect(left + (place.empty ? place.charWidth : 0), p1.y, left + length, p1.y + place.height);
  return true;
}

// The smaller ratio fits both axes, as MM_ISOTROPIC does in OnPaint, e.g. client 400×200 and
// extent 1800×500 give min(0.222, 0.4) = 0.222. FormExtent guarantees a nonzero divisor.
double CFxStampView::PixelFactor(const Extent& extent) const {
  CRect client;
  GetClientRect(&client);
  return std::min(static_cast<double>(client.Width()) / extent.width,
                  static_cast<double>(client.Height()) / extent.height);
}

// Rebuilt on every call, so it follows the current client size; origin is the extent's lower-left
// corner at the client's bottom-left.
const std::map<DWORD, CRect>& CFxStampView::TextRects() {
  m_mapTextRects.clear();
  Extent extent;
  if (m_hWnd == nullptr || !FormExtent(extent)) return m_mapTextRects;
  const double s = PixelFactor(extent);
  ForEachFormItem(m_pBlock, [&](IGeoItem* item) {
    TextPlace place;
    if (item->GetType() != GEOTYPE_DEFINITION::GEO_ITEM_TEXT || !PlaceText(item, place)) return;
    auto px = [&](int value, int origin) { return static_cast<int>((value - origin) * s); };
    // top: the upper edge (the larger y), bottom: the lower edge.
    m_mapTextRects[item->GetId()] = CRect(px(place.rect.left, extent.left), px(place.rect.bottom, extent.bottom),
                                          px(place.rect.right, extent.left), px(place.rect.top, extent.bottom));
  });
  return m_mapTextRects;
}

bool CFxStampView::TextPoint(DWORD itemId, CPoint& at) {
  const auto& rects = TextRects();
  auto found = rects.find(itemId);
  if (found == rects.end()) return false;
  CRect client;
  GetClientRect(&client);
  const CRect& r = found->second;
  // Flips the middle back to downward y, e.g. client height 200 and middle 60 give y 140.
  at = CPoint((r.left + r.right) / 2, client.Height() - (r.top + r.bottom) / 2);
  return true;
}

void CFxStampView::OnPaint() {
  CPaintDC dc(this);
  kvx::GuardedCall([&] {
    CRect client;
    GetClientRect(&client);
    CBrush background(m_crBackground);
    CBrush* oldBrush = dc.SelectObject(&background);
    dc.Rectangle(&client);
    dc.SelectObject(oldBrush);
    Extent extent;
    // With no extent only the background is painted.
    if (!FormExtent(extent)) return;
    // Window origin at the extent's lower-left corner and a negative viewport height make y run
    // upwards from the client's bottom edge.
    dc.SetMapMode(MM_ISOTROPIC);
    dc.SetWindowOrg(extent.left, extent.bottom);
    dc.SetWindowExt(extent.width, extent.height);
    dc.SetViewportExt(client.Width(), -client.Height());
    dc.SetViewportOrg(client.left, client.bottom);
    CPen grey(PS_SOLID, 1, RGB(155, 155, 155));
    CPen* oldPen = dc.SelectObject(&grey);
    ForEachFormItem(m_pBlock, [&](IGeoItem* item) {
      if (IsFormLine(item->GetType())) {
        DrawFormLine(&dc, m_pBlock, item, kFormUnits);
      } else if (item->GetType() == GEOTYPE_DEFINITION::GEO_ITEM_TEXT) {
        TextPlace place;
        if (PlaceText(item, place)) DrawText(&dc, item, place);
      }
    });
    dc.SelectObject(oldPen);
  });
}

// An empty field is a dotted frame over a light fill instead of text.
void CFxStampView::DrawText(CDC* dc, IGeoItem* item, const TextPlace& place) {
  if (place.empty) {
    CPen frame(PS_DOT, 1, m_crEmptyFrame);
    CBrush fill(m_crEmptyFill);
    CPen* oldPen = dc->SelectObject(&frame);
    CBrush* oldBrush = dc->SelectObject(&fill);
    dc->Rectangle(place.rect.left, place.rect.top, place.rect.right, place.rect.bottom);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    return;
  }
  CFont font;
  // Width three quarters of the measured average narrows the drawn text.
  font.CreateFont(place.height, place.charWidth * 3 / 4, 0, 0, FW_MEDIUM, 0, 0, 0, DEFAULT_CHARSET,
                  OUT_CHARACTER_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, m_strFontFace);
  CFont* oldFont = dc->SelectObject(&font);
  dc->SetTextColor(m_crText);
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextAlign(place.align);
  dc->TextOut(place.anchor.x, place.anchor.y, item->GetText());
  dc->SelectObject(oldFont);
}

void CFxStampView::OnLButtonDown(UINT, CPoint point) {
  kvx::GuardedCall([&] {
    if (m_pBlock == nullptr) return;
    CRect client;
    GetClientRect(&client);
    // Flipped to y upwards, to compare with TextRects.
    const CPoint at(point.x, client.Height() - point.y);
    // A click while editing first ends the open edit (which commits it).
    if (m_pEditor && m_pEditor->IsOpen()) {
      m_pEditor->Close();
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    DWORD hit = 0;
    CRect rect;
    // The first rectangle containing the point wins, in ascending item id order.
    for (const auto& [id, r] : TextRects())
      if (at.x >= r.left && at.x <= r.right && at.y >= r.bottom && at.y <= r.top) {
        hit = id;
        rect = r;
        break;
      }
    if (hit == 0) return;
    IGeoItem* item = m_pBlock->GetItemCollection()->GetItem(hit);
    if (item == nullptr) return;
    CClientDC dc(this);
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    CRect window;
    GetWindowRect(&window);
    CRect editor;
    // Half a character left of the field; the upper edge (rect.top in y-up pixels) is flipped back
    // to downward y, and the height follows the client DC's font.
    editor.left = rect.left - metrics.tmAveCharWidth / 2;
    editor.top = window.Height() - rect.top;
    editor.bottom = editor.top + metrics.tmHeight;
    editor.right = rect.right;
    const CString text = item->GetText();
    // One editor is created and reused for every edit.
    if (!m_pEditor) m_pEditor = std::make_unique<CEditCell>();
    m_nEditItem = hit;
    m_bEditing = true;
    // The form shows the empty field behind the editor.
    item->SetText("");
    if (!m_pEditor->Open(this, hit, editor, text)) {
      item->SetText(text);
      m_bEditing = false;
    }
  });
}

void CFxStampView::EndEdit() {
  if (m_pEditor && m_pEditor->IsOpen()) m_pEditor->Close();
}

// Called synchronously from CEditCell::Close, before the editor's window is destroyed.
void CFxStampView::OnEditClosed(NMHDR* hdr, LRESULT* result) {
  *result = 0;
  const auto* note = reinterpret_cast<NMEDITCELL*>(hdr);
  if (m_pBlock != nullptr)
    if (IGeoItem* item = m_pBlock->GetItemCollection()->GetItem(note->itemId)) item->SetText(note->text);
  m_bEditing = false;
  if (m_hWnd != nullptr) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CFxStampView::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // While an edit is open, Tab, Enter and Escape are swallowed here.
  if (m_bEditing && (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE)) return;
  CStatic::OnKeyDown(key, repeat, flags);
}

void CFxStampView::OnSysChar(UINT ch, UINT repeat, UINT flags) {
  if (m_bEditing && (ch == VK_TAB || ch == VK_RETURN || ch == VK_ESCAPE)) return;
  CStatic::OnSysChar(ch, repeat, flags);
}

void CFxStampView::OnDestroy() {
  // An editor still open when the dialog ends (cancelled) gives the item its
  // text back: nothing is lost, nothing typed is kept. OK commits first.
  if (m_pEditor && m_pEditor->IsOpen()) {
    // Close has not run, so this is still the text given to Open.
    const CString original = m_pEditor->m_strText;
    m_pEditor->DestroyWindow();
    if (IGeoItem* item = m_pBlock != nullptr ? m_pBlock->GetItemCollection()->GetItem(m_nEditItem) : nullptr)
      item->SetText(original);
  }
  m_pEditor.reset();
  m_bEditing = false;
  CStatic::OnDestroy();
}

// ---------------------------------------------------------------------------
// CFxFormDialog

void CFxFormDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  // Subclasses the dialog's static control with the form view.
  DDX_Control(dx, static_cast<int>(m_nViewId), m_view);
}

bool CFxFormDialog::SetBlock(IGeoBlock* block) {
  if (block == nullptr || block->IsEmpty()) return false;
  // The scale is taken before the view shows the block.
  m_dScale = block->GetScale();
  m_view.SetBlock(block);
  return true;
}

BOOL CFxFormDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  ShowScale();
  return TRUE;
}

void CFxFormDialog::ShowScale() { SetDlgItemText(static_cast<int>(m_nScaleButton), ScaleText(m_dScale)); }

void CFxFormDialog::OnScale() {
  kvx::GuardedCall([&] {
    CDialogScale scale(this);
    // Run returns the current scale on cancel, so m_dScale is unchanged then.
    m_dScale = scale.Run(m_dScale);
    ShowScale();
  });
}

// ---------------------------------------------------------------------------
// CDlgStamp

BEGIN_MESSAGE_MAP(CDlgStamp, CFxFormDialog)
  ON_BN_CLICKED(27140, &CDlgStamp::OnScale)
END_MESSAGE_MAP()

int CDlgStamp::Run(IGeoBlock* block, bool lockScale) {
  m_bLockScale = lockScale;
  if (block == nullptr) return 2;
  // Edits go into this copy, so cancel leaves `block` untouched. The copy dies when Run returns,
  // hence the view's pointer is cleared below.
  auto copy = std::make_unique<TGeoBlock>();
  copy->CopyFrom(block);
  if (!SetBlock(copy.get())) return 2;
  const int result = static_cast<int>(DoModal());
  if (result == IDOK) {
    block->CopyFrom(copy.get());
    // The scale is written only when it is not locked and has changed.
    if (!m_bLockScale && block->GetScale() != m_dScale) block->SetScale(m_dScale);
  }
  m_view.SetBlock(nullptr);
  return result;
}

BOOL CDlgStamp::OnInitDialog() {
  CFxFormDialog::OnInitDialog();
  if (m_bLockScale)
    if (CWnd* scale = GetDlgItem(27140)) scale->EnableWindow(FALSE);
  return TRUE;
}

void CDlgStamp::OnOK() {
  // Enter in the middle of an edit does not close the dialog.
  if (m_view.IsEditing()) return;
  CFxFormDialog::OnOK();
}

// ---------------------------------------------------------------------------
// CDlgTextTable

BEGIN_MESSAGE_MAP(CDlgTextTable, CFxFormDialog)
  ON_BN_CLICKED(27139, &CDlgTextTable::OnScale)
END_MESSAGE_MAP()

int CDlgTextTable::Run(IGeoBlock* block) {
  // Edits land in `block` itself: texts from edits already closed stay even on cancel; only the
  // scale is withheld.
  if (!SetBlock(block)) return 2;
  const int result = static_cast<int>(DoModal());
  if (result == IDOK && block->GetScale() != m_dScale) block->SetScale(m_dScale);
  m_view.SetBlock(nullptr);
  return result;
}

BOOL CDlgTextTable::OnInitDialog() {
  CFxFormDialog::OnInitDialog();
  // Subclassing turns the dialog's OK and Cancel into bitmap buttons loaded from resources.
  m_ok.SubclassDlgItem(IDOK, this);
  m_cancel.SubclassDlgItem(IDCANCEL, this);
  m_ok.LoadBitmaps(27176);
  m_cancel.LoadBitmaps(27177);
  return TRUE;
}

void CDlgTextTable::OnOK() {
  // The cell being edited keeps what was typed: its text was taken out of
  // the item when the edit began.
  m_view.EndEdit();
  CFxFormDialog::OnOK();
}

// ---------------------------------------------------------------------------
// FxObjectAdapter

int FxObjectAdapter::RunStamp(IGeoBlock* block) {
  // Stays 2 when the dialog is stopped before Run returns.
  int result = 2;
  kvx::GuardedCall([&] {
    CDlgStamp dialog;
    result = dialog.Run(block, false);
  });
  return result;
}

int FxObjectAdapter::RunTextDocument(IGeoBlock* block) {
  int result = 2;
  kvx::GuardedCall([&] {
    CDlgTextTable dialog;
    result = dialog.Run(block);
  });
  return result;
}
