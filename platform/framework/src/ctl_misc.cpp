// Tab strips, up-down (spin) buttons, progress bars and tooltips.
#include <algorithm>

#include "framework/ctrls.h"
#include "framework/resources.h"
#include "window_impl.h"

namespace kvx {
namespace {

struct Tab {
  std::string text;
  int image = -1;
  LPARAM param = 0;
};

// Keeps the tabs in a vector and the selected index in m_sel, where -1 means none. Tab rectangles
// are recomputed from text widths on each hit test rather than stored.
class TabImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    // wp goes through INT_PTR so that a negative index stays negative and fails the range checks
    // below.
    int index = static_cast<int>(static_cast<INT_PTR>(wp));
    auto* item = reinterpret_cast<TCITEM*>(lp);
    switch (msg) {
      case TCM_INSERTITEM: {
        if (!item || index < 0) return -1;
        // An index past the end appends the tab.
        int at = std::min(index, Count());
        m_tabs.insert(m_tabs.begin() + at, Tab{});
        Assign(at, *item);
        // An insert into an empty strip, or any insert while nothing is selected, selects tab 0.
        // Otherwise a tab inserted at or before the selection shifts it, so the same tab stays
        // selected: with selection 2, an insert at 1 gives selection 3.
        if (m_sel == -1)
          m_sel = 0;
        else if (at <= m_sel)
          ++m_sel;
        w.Invalidate();
        return at;
      }
      case TCM_DELETEITEM:
        if (!Valid(index)) return FALSE;
        m_tabs.erase(m_tabs.begin() + index);
        // Deleting the selected tab leaves no selection. Deleting a tab before it moves the index
        // down, so the index still names the same tab.
        if (index == m_sel)
          m_sel = -1;
        else if (index < m_sel)
          --m_sel;
        w.Invalidate();
        return TRUE;
      case TCM_DELETEALLITEMS:
        m_tabs.clear();
        m_sel = -1;
        w.Invalidate();
        return TRUE;
      case TCM_GETITEMCOUNT:
        return Count();
      case TCM_GETCURSEL:
        return m_sel;
      case TCM_SETCURSEL: {
        // Returns the previous selection, or -1 for an out-of-range index without changing
        // anything. No TCN notifications are sent here; only clicks send them.
        if (!Valid(index)) return -1;
        int old = m_sel;
        m_sel = index;
        w.Invalidate();
        return old;
      }
      case TCM_GETITEM: {
        if (!item || !Valid(index)) return FALSE;
        const Tab& t = m_tabs[static_cast<size_t>(index)];
        // Only the fields named in the mask are written; the rest of the caller's TCITEM is left
        // as it was.
        if (item->mask & TCIF_TEXT) CopyText(t.text, item->pszText, item->cchTextMax);
        if (item->mask & TCIF_IMAGE) item->iImage = t.image;
        if (item->mask & TCIF_PARAM) item->lParam = t.param;
        return TRUE;
      }
      case TCM_SETITEM:
        if (!item || !Valid(index)) return FALSE;
        Assign(index, *item);
        w.Invalidate();
        return TRUE;
      case TCM_GETITEMRECT:
        if (!Valid(index) || !lp) return FALSE;
        *reinterpret_cast<RECT*>(lp) = TabRect(index);
        return TRUE;
      case TCM_ADJUSTRECT: {
        auto* rect = reinterpret_cast<RECT*>(lp);
        if (!rect) return 0;
        // A nonzero wp turns a display area into the whole control's rectangle by growing it; zero
        // shrinks the other way. With wp 0, (0,0,200,100) becomes left 2, right 198, bottom 98 and
        // top kHeaderHeight + 2.
        int sign = wp ? -1 : 1;
        rect->top += sign * (kHeaderHeight + 2);
        rect->left += sign * 2;
        rect->right -= sign * 2;
        rect->bottom -= sign * 2;
        return 0;
      }
      case WM_LBUTTONDOWN:
        Click(w, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        return 0;
      case WM_GETDLGCODE:
        // Asks the dialog manager to pass arrow keys to the control instead of using them for
        // navigation.
        return DLGC_WANTARROWS;
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

 private:
  int Count() const { return static_cast<int>(m_tabs.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }

  void Assign(int index, const TCITEM& item) {
    Tab& t = m_tabs[static_cast<size_t>(index)];
    // The text is copied into the tab's own string. A null pointer or LPSTR_TEXTCALLBACK keeps the
    // previous text, which is empty for a new tab.
    if ((item.mask & TCIF_TEXT) && item.pszText && item.pszText != LPSTR_TEXTCALLBACK) t.text = item.pszText;
    if (item.mask & TCIF_IMAGE) t.image = item.iImage;
    if (item.mask & TCIF_PARAM) t.param = item.lParam;
  }

  CRect TabRect(int index) const {
    int left = 0;
    // Tabs sit side by side from x 0, each as wide as its text plus 12. If the first two texts
    // measure 30 and 40, tab 1 spans 42 to 94.
    for (int i = 0; i < index; ++i) left += TextWidth(m_tabs[static_cast<size_t>(i)].text) + 12;
    return CRect(left, 0, left + TextWidth(m_tabs[static_cast<size_t>(index)].text) + 12, kHeaderHeight);
  }

  // A click on another tab: TCN_SELCHANGING (TRUE keeps the current tab), then TCN_SELCHANGE.
  void Click(Window& w, CPoint point) {
    HWND h = w.Handle();
    // A disabled strip ignores the click. Focus moves before the hit test, so a click on the
    // current tab or on empty space still focuses the control.
    if (!w.Enabled()) return;
    ::SetFocus(h);
    if (!Find(h)) return;
    for (int i = 0; i < Count(); ++i) {
      if (!TabRect(i).PtInRect(point) || i == m_sel) continue;
      NMHDR hdr{};
      // The parent's TCN_SELCHANGING handler runs before anything changes, and a nonzero return
      // vetoes the switch. Find and Valid are checked again because that handler may have changed
      // the control or its tabs.
      if (NotifyParent(w, TCN_SELCHANGING, &hdr) || !Find(h) || !Valid(i)) return;
      m_sel = i;
      w.Invalidate();
      // TCN_SELCHANGE is sent only after m_sel is set, so a handler that calls GetCurSel sees the
      // new tab.
      NotifyParent(w, TCN_SELCHANGE, &hdr);
      return;
    }
  }

  std::vector<Tab> m_tabs;
  int m_sel = -1;
};

// Holds a range whose ends may come in either order, a position clamped inside it, and an optional
// buddy window that shows the position as text when UDS_SETBUDDYINT is set.
class UpDownImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_CREATE:
        // With UDS_AUTOBUDDY, the parent's second-to-last child becomes the buddy; the size check
        // makes sure that entry exists.
        if ((w.style & UDS_AUTOBUDDY) && w.parent && w.parent->children.size() > 1)
          m_buddy = w.parent->children[w.parent->children.size() - 2]->Handle();
        return 0;
      case UDM_SETRANGE:
        // The 16-bit form carries upper in the low word and lower in the high word, each
        // sign-extended through short. CSpinButtonCtrl::SetRange packs them in that order.
        m_upper = static_cast<short>(LOWORD(lp));
        m_lower = static_cast<short>(HIWORD(lp));
        return 0;
      case UDM_GETRANGE:
        return MAKELONG(m_upper, m_lower);
      case UDM_SETRANGE32:
        m_lower = static_cast<int>(static_cast<INT_PTR>(wp));
        m_upper = static_cast<int>(lp);
        return 0;
      case UDM_GETRANGE32:
        if (wp) *reinterpret_cast<int*>(wp) = m_lower;
        if (lp) *reinterpret_cast<int*>(lp) = m_upper;
        return 0;
      case UDM_SETPOS:
      case UDM_SETPOS32: {
        int old = m_pos;
        // Both forms return the previous position; the 16-bit form sign-extends the low word of
        // lp.
        SetPos(w, msg == UDM_SETPOS ? static_cast<short>(LOWORD(lp)) : static_cast<int>(lp));
        return old;
      }
      case UDM_GETPOS:
        // The 16-bit getter puts the position in the low word and leaves the high word zero.
        return MAKELONG(m_pos, 0);
      case UDM_GETPOS32:
        return m_pos;
      case UDM_SETBUDDY: {
        HWND old = m_buddy;
        m_buddy = reinterpret_cast<HWND>(wp);
        return reinterpret_cast<LRESULT>(old);
      }
      case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(m_buddy);
      case KVXM_SPIN:
        Spin(w, wp != 0);
        return 0;
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

 private:
  void SetPos(Window& w, int pos) {
    // Clamps into the range whichever order its ends are in: with the default 100..0, 150 becomes
    // 100 and -5 becomes 0.
    m_pos = std::max(std::min(m_lower, m_upper), std::min(pos, std::max(m_lower, m_upper)));
    w.Invalidate();
    // The buddy's text is rewritten in decimal on each position change, including a clamped one.
    if ((w.style & UDS_SETBUDDYINT) && Find(m_buddy)) ::SetWindowText(m_buddy, Format("%d", m_pos).c_str());
  }

  // The up arrow moves towards the upper end of the range (which may be the
  // smaller number: the default range runs from 100 down to 0).
  void Spin(Window& w, bool up) {
    if (!w.Enabled()) return;
    HWND h = w.Handle();
    // The delta is +1 when the requested direction agrees with the way the range runs. With the
    // default range (lower 100, upper 0), up gives -1.
    int delta = (up == (m_upper >= m_lower)) ? 1 : -1;
    NMUPDOWN nm{{}, m_pos, delta};
    // The parent gets the current position and the proposed delta in NMUPDOWN. It may change
    // iDelta, or return nonzero to cancel; the step uses iDelta as it comes back.
    if (NotifyParent(w, UDN_DELTAPOS, &nm.hdr) || !Find(h)) return;
    int lo = std::min(m_lower, m_upper), hi = std::max(m_lower, m_upper);
    int next = m_pos + nm.iDelta;
    // Wrapping jumps to the opposite end rather than taking a remainder: in 0..10, position 10
    // plus 1 gives 0, and 0 minus 1 gives 10. Without UDS_WRAP, SetPos clamps instead.
    if (w.style & UDS_WRAP) next = next > hi ? lo : next < lo ? hi : next;
    SetPos(w, next);
    // When the control is a child and its parent is not being destroyed, the parent gets
    // WM_VSCROLL with SB_THUMBPOSITION and the new position in the high word of wParam.
    if (w.IsChild() && w.parent && !w.parent->destroying)
      ::SendMessage(w.parent->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, m_pos), reinterpret_cast<LPARAM>(h));
  }

  int m_lower = 100;
  int m_upper = 0;
  int m_pos = 0;
  HWND m_buddy = nullptr;
};

class ProgressImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    // Read before the switch so the setters can return the position from before the message.
    int old = m_pos;
    switch (msg) {
      case PBM_SETRANGE:
      case PBM_SETRANGE32: {
        // Returns the old range with the low end in the low word, then clamps the current position
        // into the new range at once.
        LRESULT previous = MAKELONG(m_low, m_high);
        // The 16-bit form reads words of lp without sign extension, so its ends lie in 0 to 65535.
        m_low = msg == PBM_SETRANGE ? LOWORD(lp) : static_cast<int>(static_cast<INT_PTR>(wp));
        m_high = msg == PBM_SETRANGE ? HIWORD(lp) : static_cast<int>(lp);
        SetPos(w, m_pos);
        return previous;
      }
      case PBM_GETRANGE:
        // A nonzero wp asks for the low end and zero for the high end; CProgressCtrl::GetRange
        // sends both.
        return wp ? m_low : m_high;
      case PBM_SETPOS:
        SetPos(w, static_cast<int>(static_cast<INT_PTR>(wp)));
        return old;
      case PBM_DELTAPOS:
        SetPos(w, m_pos + static_cast<int>(static_cast<INT_PTR>(wp)));
        return old;
      case PBM_SETSTEP: {
        int previous = m_step;
        m_step = static_cast<int>(static_cast<INT_PTR>(wp));
        return previous;
      }
      // With range 0..100 and step 10, position 90 steps to 100, but 95 would pass 100 and so goes
      // back to 0 rather than stopping at 100.
      case PBM_STEPIT:
        // Past the end the bar starts again from the beginning.
        SetPos(w, m_pos + m_step > m_high ? m_low : m_pos + m_step);
        return old;
      case PBM_GETPOS:
        return m_pos;
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

 private:
  void SetPos(Window& w, int pos) {
    m_pos = std::max(m_low, std::min(pos, m_high));
    w.Invalidate();
  }

  int m_low = 0;
  int m_high = 100;
  int m_pos = 0;
  int m_step = 10;
};

// One registered tool, keyed by the pair of window and id.
struct Tool {
  HWND wnd;
  UINT_PTR id;
  std::string text;
};

// Stores tools as window, id and text, with no two entries sharing a key. Activation, relayed
// mouse events and delay times are accepted and ignored.
class ToolTipImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    auto* info = reinterpret_cast<const TOOLINFO*>(lp);
    switch (msg) {
      case TTM_ADDTOOL:
        if (!info) return FALSE;
        // Removing any tool with the same key first makes a repeated add replace the text instead
        // of adding a second entry.
        Remove(*info);
        m_tools.push_back({ToolWindow(*info), ToolId(*info), TextOf(*info)});
        return TRUE;
      case TTM_DELTOOL:
        if (info) Remove(*info);
        return 0;
      case TTM_UPDATETIPTEXT:
        if (!info) return 0;
        // Replaces the text of the tool with the matching key; an unknown key changes nothing.
        for (Tool& t : m_tools)
          if (t.wnd == ToolWindow(*info) && t.id == ToolId(*info)) t.text = TextOf(*info);
        return 0;
      case TTM_ACTIVATE:
      case TTM_RELAYEVENT:
      case TTM_SETDELAYTIME:
        return 0;
      case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(m_tools.size());
      case TTM_SETMAXTIPWIDTH: {
        int old = m_maxWidth;
        m_maxWidth = static_cast<int>(lp);
        return old;
      }
      case KVXM_GETTOOLTEXT:
        for (const Tool& t : m_tools) {
          // Matches on the window in wp alone, whatever the id, and uses the first such tool. If
          // lp is given, it points to a std::string that receives the text.
          if (t.wnd != reinterpret_cast<HWND>(wp)) continue;
          if (lp) *reinterpret_cast<std::string*>(lp) = t.text;
          return TRUE;
        }
        return FALSE;
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

 private:
  // A tool named by its window (TTF_IDISHWND) or by an id within a window.
  static HWND ToolWindow(const TOOLINFO& info) {
    // With TTF_IDISHWND the tool's window is the handle in uId, and ToolId takes its id as 0. A
    // window tool and an id-0 tool on the same window therefore share one key.
    return (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info.uId) : info.hwnd;
  }
  static UINT_PTR ToolId(const TOOLINFO& info) { return (info.uFlags & TTF_IDISHWND) ? 0 : info.uId; }

  // A text given by resource id is the string of the tool window's module.
  static std::string TextOf(const TOOLINFO& info) {
    LPCSTR text = info.lpszText;
    // A null or callback text is stored as an empty string.
    if (!text || text == LPSTR_TEXTCALLBACK) return std::string();
    if (IS_INTRESOURCE(text))
      return LoadResString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), WindowModule(ToolWindow(info))).str();
    return text;
  }

  void Remove(const TOOLINFO& info) {
    HWND wnd = ToolWindow(info);
    UINT_PTR id = ToolId(info);
    // Erases every entry with the key; finding none is not an error.
    m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(), [&](const Tool& t) { return t.wnd == wnd && t.id == id; }),
                  m_tools.end());
  }

  std::vector<Tool> m_tools;
  int m_maxWidth = -1;
};

}  // namespace

// Each factory call returns a new implementation with default state, owned by the caller.
std::unique_ptr<ControlImpl> MakeTabImpl() { return std::make_unique<TabImpl>(); }
std::unique_ptr<ControlImpl> MakeUpDownImpl() { return std::make_unique<UpDownImpl>(); }
std::unique_ptr<ControlImpl> MakeProgressImpl() { return std::make_unique<ProgressImpl>(); }
std::unique_ptr<ControlImpl> MakeToolTipImpl() { return std::make_unique<ToolTipImpl>(); }

}  // namespace kvx

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_TABCONTROL, "", style, rect, parent, id);
}

LONG CTabCtrl::InsertItem(int index, TCITEM* item) {
  return static_cast<LONG>(SendMessage(TCM_INSERTITEM, kvx::IndexParam(index), reinterpret_cast<LPARAM>(item)));
}
// The image argument -1 is ignored because the mask names only the text, so the tab keeps its
// default image of -1.
LONG CTabCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(TCIF_TEXT, index, text, -1, 0); }
LONG CTabCtrl::InsertItem(int index, LPCTSTR text, int image) {
  return InsertItem(TCIF_TEXT | TCIF_IMAGE, index, text, image, 0);
}
LONG CTabCtrl::InsertItem(UINT mask, int index, LPCTSTR text, int image, LPARAM param) {
  // Fields in TCITEM order: mask, state, state mask, text, text buffer size, image, param. The
  // control only reads the text through this pointer.
  TCITEM item{mask, 0, 0, const_cast<LPSTR>(text), 0, image, param};
  return InsertItem(index, &item);
}
BOOL CTabCtrl::DeleteItem(int index) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, kvx::IndexParam(index))); }
BOOL CTabCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
int CTabCtrl::GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
int CTabCtrl::GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
int CTabCtrl::SetCurSel(int index) { return static_cast<int>(SendMessage(TCM_SETCURSEL, kvx::IndexParam(index))); }
BOOL CTabCtrl::GetItem(int index, TCITEM* item) const {
  return static_cast<BOOL>(SendMessage(TCM_GETITEM, kvx::IndexParam(index), reinterpret_cast<LPARAM>(item)));
}
BOOL CTabCtrl::SetItem(int index, TCITEM* item) {
  return static_cast<BOOL>(SendMessage(TCM_SETITEM, kvx::IndexParam(index), reinterpret_cast<LPARAM>(item)));
}
BOOL CTabCtrl::GetItemRect(int index, LPRECT rect) const {
  return static_cast<BOOL>(SendMessage(TCM_GETITEMRECT, kvx::IndexParam(index), reinterpret_cast<LPARAM>(rect)));
}
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }

BOOL CSpinButtonCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(UPDOWN_CLASS, "", style, rect, parent, id);
}
// Upper goes in the low word and lower in the high word, matching how UDM_SETRANGE unpacks them.
void CSpinButtonCtrl::SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower)); }
void CSpinButtonCtrl::SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, kvx::IndexParam(lower), upper); }
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  // The 32-bit query also serves after a 16-bit SetRange, since both forms store into the same
  // ints.
  SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
}
int CSpinButtonCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, pos)); }
int CSpinButtonCtrl::GetPos() const { return static_cast<int>(SendMessage(UDM_GETPOS32)); }
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // A null buddy clears the buddy; the previous one comes back through FromHandle.
  return CWnd::FromHandle(reinterpret_cast<HWND>(
      SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const {
  return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY)));
}

BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(PROGRESS_CLASS, "", style, rect, parent, id);
}
// Unlike the spin button, the low end goes in the low word here.
void CProgressCtrl::SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
void CProgressCtrl::SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, kvx::IndexParam(lower), upper); }
void CProgressCtrl::GetRange(int& lower, int& upper) const {
  lower = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE));
  upper = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE));
}
int CProgressCtrl::SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, kvx::IndexParam(pos))); }
int CProgressCtrl::GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
int CProgressCtrl::OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, kvx::IndexParam(delta))); }
int CProgressCtrl::SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, kvx::IndexParam(step))); }
// Returns the position from before the step.
int CProgressCtrl::StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }

BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  // Creates a topmost popup with an empty rectangle and id 0.
  return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | style, CRect(), parent, 0);
}

namespace {
// A tool without a rectangle and id is the window itself.
TOOLINFO MakeTool(CWnd* wnd, LPCTSTR text, LPCRECT rect, UINT_PTR id) {
  // Field order: size, flags, window, id, rectangle, instance, text, param.
  TOOLINFO info{sizeof(TOOLINFO), 0, nullptr, 0, RECT{0, 0, 0, 0}, nullptr, const_cast<LPSTR>(text), 0};
  // With no rectangle and an id of 0, the tool is the window itself, and TTF_IDISHWND puts its
  // handle in uId. Otherwise the window and id name the tool, with an optional rectangle.
  if (!rect && id == 0) {
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.uId = reinterpret_cast<UINT_PTR>(wnd ? wnd->m_hWnd : nullptr);
  } else {
    info.hwnd = wnd ? wnd->m_hWnd : nullptr;
    info.uId = id;
    if (rect) info.rect = *rect;
  }
  return info;
}
}  // namespace

BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCTSTR text, LPCRECT rect, UINT_PTR id) {
  // A null window is refused before any message is sent.
  if (!wnd) return FALSE;
  TOOLINFO info = MakeTool(wnd, text, rect, id);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&info)));
}
BOOL CToolTipCtrl::AddTool(CWnd* wnd, UINT textId, LPCRECT rect, UINT_PTR id) {
  // MAKEINTRESOURCE marks the value as an id, so the control's TextOf loads the string from the
  // tool window's module.
  return AddTool(wnd, MAKEINTRESOURCE(textId), rect, id);
}
void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  // Builds the key as AddTool does. The rectangle is not part of the key, so the same window and
  // id find the tool.
  TOOLINFO info = MakeTool(wnd, nullptr, nullptr, id);
  SendMessage(TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&info));
}
void CToolTipCtrl::Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate); }
void CToolTipCtrl::RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
int CToolTipCtrl::GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
void CToolTipCtrl::UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id) {
  // Uses the same key rules as DelTool. A text made with MAKEINTRESOURCE is loaded from resources,
  // as on add.
  TOOLINFO info = MakeTool(wnd, text, nullptr, id);
  SendMessage(TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&info));
}
// The id is not used: the text comes from the first tool registered for the window, and is empty
// if there is none.
void CToolTipCtrl::GetText(CString& text, CWnd* wnd, UINT_PTR) const {
  std::string out;
  SendMessage(kvx::KVXM_GETTOOLTEXT, reinterpret_cast<WPARAM>(wnd ? wnd->m_hWnd : nullptr), reinterpret_cast<LPARAM>(&out));
  text = CString(out);
}
void CToolTipCtrl::SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, 0, static_cast<LPARAM>(delay)); }
// Returns the previous width, which is -1 until the width is first set.
int CToolTipCtrl::SetMaxTipWidth(int width) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
