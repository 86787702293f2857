/*
 * Shows a text document's form read-only in a dialog. CDlgDocument::OnInitDialog puts a
 * CFxScrollDocView inside placeholder control 27142. The view's SetBlock creates a CFxDocView page
 * sized by PageSize, and the page's SetBlock creates the CFxDocHeaderView child and makes the
 * scroll view take its scroll area from the page. Painting runs back down: the view's OnDraw calls
 * the page's Draw, which passes the DC to the header's DrawBlock. Without a page, a bitmap
 * resource is painted instead.
 */
#include "docviewer.h"

#include <algorithm>

#include "titleblock.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::IGeoItem;

namespace {

constexpr UINT kPageId = 27145;
constexpr UINT kHeaderId = 27146;

}  // namespace

// ---------------------------------------------------------------------------
// CFxDocHeaderView

void CFxDocHeaderView::DrawBlock(CDC* dc, IGeoBlock* block) {
  // The scale fields are set before any check, but m_pBlock changes only for a block that passes
  // all of them.
  const double scale = FxAppSettings().GetDocumentScale();
  m_dScaleX = m_dScaleY = scale;
  CRect box;
  if (dc == nullptr || block == nullptr || block->IsEmpty() || !FormBox(block, scale, box)) return;
  m_pBlock = block;
  // An extent of nothing along an axis gives no picture, not a division by zero.
  if (box.Width() <= 0 || box.Height() <= 0) return;
  // The header takes the form's extent as its size, and the mapping below points y upward. With
  // box left 100, top 200, width 500 and height 300, the form point (100, 200) lands at the
  // client's bottom-left and (600, 500) at its top-right.
  SetWindowPos(nullptr, 0, 0, box.Width(), box.Height(), SWP_NOMOVE | SWP_NOZORDER);
  CRect client;
  GetClientRect(&client);
  // RestoreDC at the end puts back the mapping, the text settings and the pen selected before
  // `grey`, so the DC keeps no object that dies with this scope.
  const int saved = dc->SaveDC();
  dc->SetMapMode(MM_ISOTROPIC);
  dc->SetWindowOrg(box.left, box.top);
  dc->SetWindowExt(box.Width(), box.Height());
  dc->SetViewportExt(client.Width(), -client.Height());
  dc->SetViewportOrg(client.left, client.bottom);
  CPen grey(PS_SOLID, 1, RGB(155, 155, 155));
  dc->SelectObject(&grey);
  CFont font;
  font.CreateFont(0, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                  DEFAULT_QUALITY, DEFAULT_PITCH, "GOST type A");
  const TEXTMETRIC metrics = kvx::FontMetrics(static_cast<HFONT>(font.m_hObject));
  ForEachFormItem(block, [&](IGeoItem* item) {
    CPoint at;
    if (IsFormLine(item->GetType())) {
      DrawFormLine(dc, block, item, scale);
    } else if (item->GetType() == GEOTYPE_DEFINITION::GEO_ITEM_TEXT && FormPoint(block, item, 1, scale, at)) {
      // In the y-up mapping this lowers the anchor by the font's descent, so that TA_BOTTOM
      // alignment puts the text's baseline back on the form point.
      at.y -= metrics.tmDescent;
      // An empty text gets a tinted field up to the font height instead. Its width is the text
      // length in average characters, with the length held between 0 and kMaxTextChars: 12
      // characters 7 units wide end 84 units right of the point.
      if (item->GetText().IsEmpty()) {
        CBrush fill(RGB(245, 245, 255));
        const CRect field(at.x + metrics.tmInternalLeading + 5, at.y + metrics.tmDescent,
                          at.x + std::clamp(item->GetTextLength(), 0, kMaxTextChars) * metrics.tmAveCharWidth, at.y + metrics.tmHeight);
        dc->FillRect(&field, &fill);
      } else {
        CFont* old = dc->SelectObject(&font);
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
        dc->TextOut(at.x, at.y, item->GetText());
        dc->SelectObject(old);
      }
    }
  });
  dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------
// CFxDocView

CFxDocView::~CFxDocView() { delete m_pHeader; }

// The header is created once, only after this window exists and only for a non-empty block. The
// scroll view parent then takes its scroll sizes from this page's window.
void CFxDocView::SetBlock(IGeoBlock* block) {
  m_pBlock = block;
  if (m_hWnd == nullptr || block == nullptr || block->IsEmpty()) return;
  if (m_pHeader == nullptr) {
    m_pHeader = new CFxDocHeaderView;
    m_pHeader->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kHeaderId);
  }
  if (auto* scroll = dynamic_cast<CFxScrollDocView*>(GetParent())) scroll->OnInitialUpdate();
}

bool CFxDocView::Draw(CDC* dc) {
  if (m_pBlock == nullptr || m_pBlock->IsEmpty() || m_pHeader == nullptr) return false;
  m_pHeader->DrawBlock(dc, m_pBlock);
  return true;
}

// ---------------------------------------------------------------------------
// CFxScrollDocView

CFxScrollDocView::~CFxScrollDocView() { delete m_pPage; }

CSize CFxScrollDocView::PageSize(IGeoBlock* block) {
  CRect box;
  if (!FormBox(block, FxAppSettings().GetDocumentScale(), box)) return CSize(0, 0);
  return CSize(box.Width(), box.Height());
}

// The page is created once, hidden and sized by the first block; later blocks reuse that size.
void CFxScrollDocView::SetBlock(IGeoBlock* block) {
  m_pBlock = block;
  if (block == nullptr) return;
  if (m_pPage == nullptr) {
    const CSize size = PageSize(block);
    m_pPage = new CFxDocView;
    m_pPage->Create("", WS_CHILD, CRect(0, 0, size.cx, size.cy), this, kPageId);
  }
  m_pPage->SetBlock(block);
}

// Without a page window the scroll area is a fixed 1250 by 850. Otherwise it is the page's size,
// which is zero when PageSize found no box.
void CFxScrollDocView::OnInitialUpdate() {
  CSize total(1250, 850);
  if (m_pPage != nullptr && m_pPage->m_hWnd != nullptr) {
    CRect page;
    m_pPage->GetWindowRect(&page);
    total = CSize(page.Width(), page.Height());
  }
  SetScrollSizes(MM_TEXT, total);
}

void CFxScrollDocView::OnDraw(CDC* dc) {
  kvx::GuardedCall([&] {
    if (m_pPage != nullptr) {
      m_pPage->Draw(dc);
      return;
    }
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap picture;
    picture.LoadBitmap(27174);
    CBitmap* old = memory.SelectObject(&picture);
    dc->BitBlt(0, 0, 1000, 750, &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
  });
}

// ---------------------------------------------------------------------------
// CDlgDocument

BEGIN_MESSAGE_MAP(CDlgDocument, CDialog)
  ON_WM_SIZE()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

int CDlgDocument::Run(IGeoBlock* block) {
  m_pBlock = block;
  return static_cast<int>(DoModal());
}

BOOL CDlgDocument::OnInitDialog() {
  CDialog::OnInitDialog();
  kvx::GuardedCall([&] {
    if (m_pBlock != nullptr && !m_pBlock->GetExtData()->GetCaption().IsEmpty())
      SetWindowText(m_pBlock->GetExtData()->GetCaption());
    CWnd* placeholder = GetDlgItem(27142);
    if (m_pView == nullptr && placeholder != nullptr) {
      CRect area;
      placeholder->GetClientRect(&area);
      m_pView = new CFxScrollDocView;
      if (!m_pView->Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | WS_VSCROLL, area,
                           placeholder, 27173)) {
        delete m_pView;
        m_pView = nullptr;
        return;
      }
      // SetBlock must come first, because OnInitialUpdate reads the page window that SetBlock
      // creates.
      m_pView->SetBlock(m_pBlock);
      m_pView->OnInitialUpdate();
    }
  });
  return TRUE;
}

void CDlgDocument::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  const int width = cx - GetSystemMetrics(SM_CXBORDER) - GetSystemMetrics(SM_CXDLGFRAME);
  const int height = cy - GetSystemMetrics(SM_CXBORDER) - GetSystemMetrics(SM_CXDLGFRAME) -
                     GetSystemMetrics(SM_CYCAPTION);
  if (CWnd* placeholder = GetDlgItem(27142)) placeholder->MoveWindow(0, 0, std::max(0, width), std::max(0, height));
  // OnSize can arrive before OnInitDialog creates the view, or after its creation failed, so both
  // checks are needed.
  if (m_pView != nullptr && m_pView->m_hWnd != nullptr) m_pView->MoveWindow(0, 0, std::max(0, width), std::max(0, height));
}

// Clearing the pointer keeps OnSize and GetView away from the view once its window is gone.
void CDlgDocument::OnDestroy() {
  // The view frees itself with its window.
  m_pView = nullptr;
  CDialog::OnDestroy();
}
