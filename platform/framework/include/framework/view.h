// Views: windows that draw a picture in OnDraw. A view is created on the
// heap as a child window (CWnd::Create with no class name) and frees itself
// when its window is destroyed, as views of the class library do.
#pragma once

#include "framework/gdi.h"
#include "framework/wnd.h"

class KVX_PLATFORM_API CView : public CWnd {
 public:
  // Called once by the view's owner after creation.
  virtual void OnInitialUpdate();
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnPrepareDC(CDC* dc);

 protected:
  afx_msg void OnPaint();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()
};

// A view over a picture larger than the window; without a screen the
// position stays where ScrollToPosition puts it.
class KVX_PLATFORM_API CScrollView : public CView {
 public:
  void SetScrollSizes(int mapMode, SIZE total, const SIZE& page = CSize(), const SIZE& line = CSize());
  CSize GetTotalSize() const { return m_total; }
  CPoint GetScrollPosition() const { return m_position; }
  void ScrollToPosition(POINT position);
  void OnPrepareDC(CDC* dc) override;

 protected:
  int m_nMapMode = MM_TEXT;
  CSize m_total;
  CPoint m_position;
};
