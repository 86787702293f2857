// Buttons (push, check, three-state, radio, group box, owner-drawn) and
// static controls (text, frames, bitmaps, icons).
#include <cstdlib>

#include "framework/ctrls.h"
#include "window_impl.h"

namespace kvx {
namespace {

// Centre of the client area; BM_CLICK uses it as the position of its synthetic press and release.
CPoint Center(const Window& w) { return w.Client().CenterPoint(); }

// Keeps each button's check state, pushed flag and image; the low bits of the window style
// (BS_TYPEMASK) choose the behaviour, so a BM_SETSTYLE can turn one kind of button into another at
// run time.
class ButtonImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case BM_GETCHECK:
        // Push buttons, group boxes and owner-drawn buttons report BST_UNCHECKED even when an
        // earlier BM_SETCHECK stored another value in m_check.
        return IsCheckable(w) ? m_check : BST_UNCHECKED;
      case BM_SETCHECK:
        // The value is stored as given, without clamping, so a 2 sent to a two-state check box is
        // kept and reported back by BM_GETCHECK.
        m_check = static_cast<int>(wp);
        w.Invalidate();
        return 0;
      case BM_GETSTATE:
        // No type filter here, unlike BM_GETCHECK: a checked button held down with the focus
        // returns BST_CHECKED | BST_PUSHED | BST_FOCUS.
        return m_check | (m_pushed ? BST_PUSHED : 0) | (::GetFocus() == w.Handle() ? BST_FOCUS : 0);
      case BM_SETSTATE:
        // Only the drawn pushed flag changes; no click runs and the parent is not notified.
        m_pushed = wp != 0;
        w.Invalidate();
        return 0;
      case BM_SETSTYLE:
        // The high word (window styles) is kept and only the low word (button type and button
        // styles) is replaced, so 0x50010000 with wParam BS_AUTOCHECKBOX becomes 0x50010003; the
        // redraw flag in lParam is not read and the button is always invalidated.
        w.style = (w.style & 0xFFFF0000u) | static_cast<DWORD>(wp & 0xFFFF);
        w.Invalidate();
        return 0;
      case BM_CLICK:
        // A disabled button ignores BM_CLICK; an enabled one gets a down/up pair, so the same path
        // as a real click runs (toggle, group uncheck, BN_CLICKED).
        if (w.Enabled()) {
          CPoint c = Center(w);
          Send(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
          Send(w, WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
        }
        return 0;
      case BM_SETIMAGE: {
        // The previous handle is returned to the caller; ButtonImpl never deletes either handle.
        HANDLE old = m_image;
        m_image = reinterpret_cast<HANDLE>(lp);
        m_imageType = static_cast<UINT>(wp);
        w.Invalidate();
        return reinterpret_cast<LRESULT>(old);
      }
      case BM_GETIMAGE:
        // The handle is returned only for the type it was stored with, so after an icon is set, a
        // request for IMAGE_BITMAP answers 0.
        return m_imageType == wp ? reinterpret_cast<LRESULT>(m_image) : 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // Group boxes and disabled buttons never become pushed, so their WM_LBUTTONUP finds
        // m_pushed false and no click follows.
        if (Type(w) == BS_GROUPBOX || !w.Enabled()) return 0;
        ::SetFocus(w.Handle());
        m_pushed = true;
        w.Invalidate();
        return 0;
      case WM_LBUTTONUP:
        // A release without a press on this button does nothing; m_pushed is cleared before Click
        // so a BN_CLICKED handler never sees the button still held.
        if (!m_pushed) return 0;
        m_pushed = false;
        w.Invalidate();
        Click(w);
        return 0;
      case WM_KEYDOWN:
        // Space reuses the mouse path with lParam 0; the mouse handlers never read the position.
        if (wp == VK_SPACE) Send(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        return 0;
      case WM_KEYUP:
        if (wp == VK_SPACE) Send(w, WM_LBUTTONUP, 0, 0);
        return 0;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        w.Invalidate();
        // The repaint always happens so the focus drawing updates, but the parent hears of the
        // change only with BS_NOTIFY.
        if (w.style & BS_NOTIFY) NotifyParent(w, msg == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        return 0;
      case WM_GETDLGCODE:
        return DialogCode(w);
      case WM_ENABLE:
        w.Invalidate();
        return 0;
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

  // Only BS_OWNERDRAW buttons ask the parent to paint the whole client area; a pushed, focused
  // button gets ODS_SELECTED | ODS_FOCUS, and ODS_DISABLED is never set here.
  void PaintOwnerDrawn(Window& w, CDC& dc) override {
    if (Type(w) != BS_OWNERDRAW) return;
    UINT state = (m_pushed ? ODS_SELECTED : 0) | (::GetFocus() == w.Handle() ? ODS_FOCUS : 0);
    SendDrawItem(w, dc, ODT_BUTTON, 0, state, w.Client(), 0);
  }

 private:
  static UINT Type(const Window& w) { return w.style & BS_TYPEMASK; }

  // The kinds whose m_check BM_GETCHECK reports.
  static bool IsCheckable(const Window& w) {
    switch (Type(w)) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_RADIOBUTTON:
      case BS_3STATE:
      case BS_AUTO3STATE:
      case BS_AUTORADIOBUTTON: return true;
      default: return false;
    }
  }

  // Tells the dialog manager whether this is the default push button, an ordinary push button, a
  // radio button for arrow moves, or a static group box.
  static LRESULT DialogCode(const Window& w) {
    switch (Type(w)) {
      case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      case BS_PUSHBUTTON:
      case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
      case BS_GROUPBOX: return DLGC_STATIC;
      default: return DLGC_BUTTON;
    }
  }

  // Runs after a completed press and release; auto kinds update m_check before BN_CLICKED so the
  // parent reads the new state, e.g. BS_AUTO3STATE cycles 0, 1, 2, 0, while manual check boxes and
  // radios only notify.
  void Click(Window& w) {
    switch (Type(w)) {
      case BS_AUTOCHECKBOX: m_check = m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
      case BS_AUTO3STATE: m_check = (m_check + 1) % 3; break;
      case BS_AUTORADIOBUTTON:
        m_check = BST_CHECKED;
        UncheckGroup(w);
        break;
      default: break;
    }
    NotifyParent(w, BN_CLICKED);
  }

  // The group runs from the last sibling with WS_GROUP up to this button to
  // the next sibling with WS_GROUP.
  static void UncheckGroup(Window& w) {
    // A button without a parent has no siblings to uncheck.
    if (!w.parent) return;
    std::vector<HWND> group;
    bool after = false;
    // A WS_GROUP sibling met before this button starts a new group and is itself collected; e.g.
    // children A (WS_GROUP), B, this, D, E (WS_GROUP) give the group A, B, D.
    for (Window* s : w.parent->children) {
      if (s == &w) {
        after = true;
        continue;
      }
      if (s->style & WS_GROUP) {
        if (after) break;
        group.clear();
      }
      // This button is skipped by the continue above, so only other auto radio buttons of the
      // button class are unchecked.
      if (TextEquals(s->className, WC_BUTTON) && Type(*s) == BS_AUTORADIOBUTTON) group.push_back(s->Handle());
    }
    // Handles are gathered first and messages are sent only after the walk, so no sibling's
    // handler runs while the children list is being iterated.
    for (HWND h : group) ::SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }

  // Normally BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE, but any value from BM_SETCHECK is
  // kept.
  int m_check = BST_UNCHECKED;
  // True between a press and its release on this button, or after BM_SETSTATE with non-zero
  // wParam.
  bool m_pushed = false;
  HANDLE m_image = nullptr;
  // Type given with the last BM_SETIMAGE; BM_GETIMAGE compares its wParam against it.
  UINT m_imageType = IMAGE_BITMAP;
};

// Holds the picture of a static control plus any bitmap it loaded itself from its window text,
// which it must free.
class StaticImpl : public ControlImpl {
 public:
  // Only the bitmap loaded from the window text is deleted; handles passed in by STM_SETIMAGE or
  // STM_SETICON, and icons loaded from the text, are left alone.
  ~StaticImpl() override {
    if (m_ownBitmap) ::DeleteObject(m_ownBitmap);
  }

  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_CREATE:
        LoadTemplateImage(w);
        return 0;
      case STM_SETIMAGE:
      case STM_SETICON: {
        HANDLE old = m_image;
        // STM_SETICON carries the handle in wParam and STM_SETIMAGE in lParam; the image type of
        // STM_SETIMAGE is not kept, so STM_GETIMAGE returns the handle whatever type is asked for.
        m_image = reinterpret_cast<HANDLE>(msg == STM_SETICON ? wp : lp);
        w.Invalidate();
        return reinterpret_cast<LRESULT>(old);
      }
      case STM_GETIMAGE:
      case STM_GETICON:
        return reinterpret_cast<LRESULT>(m_image);
      case WM_LBUTTONUP:
      case WM_LBUTTONDBLCLK:
        // Notifies only with SS_NOTIFY and while enabled: a release gives STN_CLICKED, a double
        // click STN_DBLCLK.
        if ((w.style & SS_NOTIFY) && w.Enabled()) NotifyParent(w, msg == WM_LBUTTONUP ? STN_CLICKED : STN_DBLCLK);
        return 0;
      case WM_GETDLGCODE:
        return DLGC_STATIC;
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

  void PaintOwnerDrawn(Window& w, CDC& dc) override {
    // Only SS_OWNERDRAW statics ask the parent to draw, with item state 0.
    if ((w.style & SS_TYPEMASK) == SS_OWNERDRAW) SendDrawItem(w, dc, ODT_STATIC, 0, 0, w.Client(), 0);
  }

 private:
  // A bitmap or icon static names its picture as "#<resource id>".
  void LoadTemplateImage(Window& w) {
    // With "#101" on an SS_BITMAP static, bitmap 101 is loaded; a lone "#" or text without a
    // leading '#' loads nothing.
    DWORD type = w.style & SS_TYPEMASK;
    if ((type != SS_BITMAP && type != SS_ICON) || w.text.size() < 2 || w.text[0] != '#') return;
    // strtoul stops at the first non-digit, so "#12ab" gives 12 and "#abc" gives 0.
    UINT id = static_cast<UINT>(std::strtoul(w.text.c_str() + 1, nullptr, 10));
    // The bitmap is also kept in m_ownBitmap, so the destructor deletes it even after a later
    // STM_SETIMAGE has replaced m_image.
    if (type == SS_BITMAP)
      m_image = m_ownBitmap = ::LoadBitmap(nullptr, MAKEINTRESOURCE(id));
    else
      m_image = ::LoadIcon(nullptr, MAKEINTRESOURCE(id));
  }

  HANDLE m_image = nullptr;
  // Set only by LoadTemplateImage; owned by this object.
  HBITMAP m_ownBitmap = nullptr;
};

}  // namespace

// Each call returns a fresh implementation with its own state.
std::unique_ptr<ControlImpl> MakeButtonImpl() { return std::make_unique<ButtonImpl>(); }
std::unique_ptr<ControlImpl> MakeStaticImpl() { return std::make_unique<StaticImpl>(); }

}  // namespace kvx

BOOL CButton::Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_BUTTON, caption, style, rect, parent, id);
}

int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL pressed) { SendMessage(BM_SETSTATE, pressed ? TRUE : FALSE); }
// Reads the low word of the window style directly, the same word BM_SETSTYLE replaces.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
// The redraw flag travels in lParam, which ButtonImpl does not read; it always invalidates.
void CButton::SetButtonStyle(UINT style, BOOL redraw) { SendMessage(BM_SETSTYLE, style, redraw); }

// Each image is tagged with its type, so GetIcon after SetBitmap returns null because of the type
// check in BM_GETIMAGE.
HICON CButton::SetIcon(HICON icon) {
  return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
}
HICON CButton::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON)); }
HBITMAP CButton::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CButton::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(BM_GETIMAGE, IMAGE_BITMAP)); }

// Draws nothing; CBitmapButton supplies its own drawing.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

// A reflected WM_DRAWITEM goes to DrawItem and counts as handled; every other message gets the
// base handling.
BOOL CButton::OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wp, lp, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
  return TRUE;
}

// All four bitmaps are freed first so pictures from an earlier call never linger.
BOOL CBitmapButton::LoadBitmaps(UINT normal, UINT selected, UINT focus, UINT disabled) {
  m_bitmap.DeleteObject();
  m_bitmapSel.DeleteObject();
  m_bitmapFocus.DeleteObject();
  m_bitmapDisabled.DeleteObject();
  // Only the normal picture is required: 0 or a failed load returns FALSE with all four empty;
  // failed optional loads are ignored and drawing falls back to the normal picture.
  if (!normal || !m_bitmap.LoadBitmap(normal)) return FALSE;
  if (selected) m_bitmapSel.LoadBitmap(selected);
  if (focus) m_bitmapFocus.LoadBitmap(focus);
  if (disabled) m_bitmapDisabled.LoadBitmap(disabled);
  Invalidate();
  return TRUE;
}

// Resizes to the normal bitmap, keeping position and Z order; nothing happens when no normal
// bitmap is loaded.
void CBitmapButton::SizeToContent() {
  BITMAP info{};
  if (m_bitmap.GetBitmap(&info) && info.bmWidth > 0 && info.bmHeight > 0)
    SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
}

// The pressed picture wins over the focused one, which wins over the disabled one.
void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  // A null struct or a failed FromHandle means nothing is drawn.
  CDC* dc = dis ? CDC::FromHandle(dis->hDC) : nullptr;
  if (!dc) return;
  CBitmap* picture = &m_bitmap;
  // Each state picture counts only when loaded; e.g. pressed with no selected bitmap but a focus
  // bitmap loaded draws the focus bitmap.
  if ((dis->itemState & ODS_SELECTED) && m_bitmapSel.m_hObject)
    picture = &m_bitmapSel;
  else if ((dis->itemState & ODS_FOCUS) && m_bitmapFocus.m_hObject)
    picture = &m_bitmapFocus;
  else if ((dis->itemState & ODS_DISABLED) && m_bitmapDisabled.m_hObject)
    picture = &m_bitmapDisabled;
  // The picture is copied 1:1 from its top-left corner into the item rectangle through a
  // compatible memory DC, without stretching.
  CDC memory;
  memory.CreateCompatibleDC(dc);
  CBitmap* old = memory.SelectObject(picture);
  CRect r(dis->rcItem);
  dc->BitBlt(r.left, r.top, r.Width(), r.Height(), &memory, 0, 0, SRCCOPY);
  // The original bitmap is put back before the memory DC goes away, so the picture is not left
  // selected in it.
  if (old) memory.SelectObject(old);
}

BOOL CStatic::Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_STATIC, text, style, rect, parent, id);
}

// StaticImpl does not keep the IMAGE_BITMAP type, so GetBitmap and GetIcon read the same handle.
HBITMAP CStatic::SetBitmap(HBITMAP bitmap) {
  return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
}
HBITMAP CStatic::GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
// The icon travels in wParam, where StaticImpl looks for it on STM_SETICON.
HICON CStatic::SetIcon(HICON icon) {
  return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon)));
}
HICON CStatic::GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }

void CStatic::DrawItem(LPDRAWITEMSTRUCT) {}

// A reflected WM_DRAWITEM goes to DrawItem and counts as handled; everything else gets the base
// handling.
BOOL CStatic::OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wp, lp, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
  return TRUE;
}
