/*
 * CView paints by preparing the device context and calling OnDraw. CScrollView shifts the viewport
 * origin by its scroll position.
 */
#include "framework/view.h"

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CView::OnInitialUpdate() { Invalidate(); }

void CView::OnPrepareDC(CDC*) {}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

// A view deletes itself after its last message, so it must live on the heap.
void CView::PostNcDestroy() { delete this; }

void CScrollView::SetScrollSizes(int mapMode, SIZE total, const SIZE&, const SIZE&) {
  m_nMapMode = mapMode;
  m_total = total;
  Invalidate();
}

void CScrollView::ScrollToPosition(POINT position) {
  m_position = position;
  Invalidate();
}

void CScrollView::OnPrepareDC(CDC* dc) {
  if (!dc) return;
  dc->SetMapMode(m_nMapMode);
  dc->SetViewportOrg(-m_position.x, -m_position.y);
}
