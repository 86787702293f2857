// Windows without a screen. A window holds its text, style, enabled and
// visible state, position, parent and children; it answers messages through
// the message map of the CWnd attached to it and, for what the map leaves
// alone, through the default processing of its window class.
//
// Message maps are tables declared with DECLARE_MESSAGE_MAP in the class and
// filled in the source file:
//
//   BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//     ON_BN_CLICKED(IDC_SCALE, &CMyDlg::OnScale)
//     ON_EN_CHANGE(IDC_NAME, &CMyDlg::OnNameChange)
//     ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, &CMyDlg::OnItemChanged)
//     ON_WM_DESTROY()
//   END_MESSAGE_MAP()
//
// A map is searched from the most derived class to its bases; the first
// matching entry handles the message. A parent first reflects WM_COMMAND,
// WM_NOTIFY, WM_DRAWITEM and WM_MEASUREITEM to the control that sent them
// (ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT, ...); what the control does not
// take the parent's own map handles.
#pragma once

#include <functional>
#include <vector>

#include "framework/cstring.h"
#include "framework/module.h"
#include "framework/msgbox.h"
#include "framework/winmsg.h"

class CWnd;
class CDC;
class CFont;
class CMenu;
class CDataExchange;

#define afx_msg

namespace kvx {

// One entry of a message map: which message it takes and what it calls. The
// handler answers whether it handled the message and sets the result.
struct MessageMapEntry {
  UINT message;  // a window message, WM_COMMAND, WM_NOTIFY, or WM_REFLECT_BASE + one of them
  UINT code;     // notification code of WM_COMMAND / WM_NOTIFY entries
  UINT idFirst;  // control id range of WM_COMMAND / WM_NOTIFY entries
  UINT idLast;
  std::function<bool(CWnd*, WPARAM, LPARAM, LRESULT*)> handler;
};

struct MessageMap {
  const MessageMap* base;
  std::vector<MessageMapEntry> entries;
};

namespace msgmap {

template <class T, class B>
MessageMapEntry Command(UINT message, UINT code, UINT id1, UINT id2, void (B::*fn)()) {
  return {message, code, id1, id2, [fn](CWnd* w, WPARAM, LPARAM, LRESULT*) {
            (static_cast<T*>(w)->*fn)();
            return true;
          }};
}
template <class T, class B>
MessageMapEntry CommandEx(UINT message, UINT code, UINT id1, UINT id2, BOOL (B::*fn)()) {
  return {message, code, id1, id2,
          [fn](CWnd* w, WPARAM, LPARAM, LRESULT*) { return (static_cast<T*>(w)->*fn)() != FALSE; }};
}
template <class T, class B>
MessageMapEntry CommandRange(UINT code, UINT id1, UINT id2, void (B::*fn)(UINT)) {
  return {WM_COMMAND, code, id1, id2, [fn](CWnd* w, WPARAM wp, LPARAM, LRESULT*) {
            (static_cast<T*>(w)->*fn)(static_cast<UINT>(wp & 0xFFFF));
            return true;
          }};
}
template <class T, class B>
MessageMapEntry Notify(UINT message, UINT code, UINT id1, UINT id2, void (B::*fn)(NMHDR*, LRESULT*)) {
  return {message, code, id1, id2, [fn](CWnd* w, WPARAM, LPARAM lp, LRESULT* r) {
            (static_cast<T*>(w)->*fn)(reinterpret_cast<NMHDR*>(lp), r);
            return true;
          }};
}
template <class T, class B>
MessageMapEntry NotifyEx(UINT message, UINT code, UINT id1, UINT id2, BOOL (B::*fn)(NMHDR*, LRESULT*)) {
  return {message, code, id1, id2, [fn](CWnd* w, WPARAM, LPARAM lp, LRESULT* r) {
            return (static_cast<T*>(w)->*fn)(reinterpret_cast<NMHDR*>(lp), r) != FALSE;
          }};
}
template <class T, class B>
MessageMapEntry NotifyRange(UINT code, UINT id1, UINT id2, void (B::*fn)(UINT, NMHDR*, LRESULT*)) {
  return {WM_NOTIFY, code, id1, id2, [fn](CWnd* w, WPARAM, LPARAM lp, LRESULT* r) {
            NMHDR* h = reinterpret_cast<NMHDR*>(lp);
            (static_cast<T*>(w)->*fn)(static_cast<UINT>(h->idFrom), h, r);
            return true;
          }};
}
template <class T, class B>
MessageMapEntry Message(UINT message, LRESULT (B::*fn)(WPARAM, LPARAM)) {
  return {message, 0, 0, 0, [fn](CWnd* w, WPARAM wp, LPARAM lp, LRESULT* r) {
            *r = (static_cast<T*>(w)->*fn)(wp, lp);
            return true;
          }};
}
// A window message with its own argument unpacking (the ON_WM_* entries).
template <class T, class F>
MessageMapEntry WindowMessage(UINT message, F call) {
  return {message, 0, 0, 0, [call](CWnd* w, WPARAM wp, LPARAM lp, LRESULT* r) {
            *r = call(static_cast<T*>(w), wp, lp);
            return true;
          }};
}

}  // namespace msgmap
}  // namespace kvx

#define DECLARE_MESSAGE_MAP()                              \
 protected:                                                \
  static const ::kvx::MessageMap* GetThisMessageMap();    \
  const ::kvx::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                              \
  const ::kvx::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const ::kvx::MessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                           \
    using TheBaseClass = baseClass;                                                        \
    static const ::kvx::MessageMap messageMap{TheBaseClass::GetThisMessageMap(), {
#define END_MESSAGE_MAP() \
  }};                     \
  return &messageMap;     \
  }

// Commands and control notifications (WM_COMMAND).
#define ON_COMMAND(id, fn) ::kvx::msgmap::Command<ThisClass>(WM_COMMAND, 0, id, id, fn),
#define ON_COMMAND_RANGE(id1, id2, fn) ::kvx::msgmap::CommandRange<ThisClass>(0, id1, id2, fn),
#define ON_CONTROL(code, id, fn) ::kvx::msgmap::Command<ThisClass>(WM_COMMAND, code, id, id, fn),
#define ON_CONTROL_RANGE(code, id1, id2, fn) ::kvx::msgmap::CommandRange<ThisClass>(code, id1, id2, fn),
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)

// Notifications (WM_NOTIFY): fn(NMHDR* header, LRESULT* result).
#define ON_NOTIFY(code, id, fn) ::kvx::msgmap::Notify<ThisClass>(WM_NOTIFY, code, id, id, fn),
#define ON_NOTIFY_RANGE(code, id1, id2, fn) ::kvx::msgmap::NotifyRange<ThisClass>(code, id1, id2, fn),

// Reflected to the control that sent them. The _EX forms return BOOL: FALSE
// lets the parent handle the notification as well.
#define ON_CONTROL_REFLECT(code, fn) \
  ::kvx::msgmap::Command<ThisClass>(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFFFFFF, fn),
#define ON_CONTROL_REFLECT_EX(code, fn) \
  ::kvx::msgmap::CommandEx<ThisClass>(WM_REFLECT_BASE + WM_COMMAND, code, 0, 0xFFFFFFFF, fn),
#define ON_NOTIFY_REFLECT(code, fn) \
  ::kvx::msgmap::Notify<ThisClass>(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFFFFFF, fn),
#define ON_NOTIFY_REFLECT_EX(code, fn) \
  ::kvx::msgmap::NotifyEx<ThisClass>(WM_REFLECT_BASE + WM_NOTIFY, code, 0, 0xFFFFFFFF, fn),
#define ON_CBN_SELENDOK_REFLECT(fn) ON_CONTROL_REFLECT(CBN_SELENDOK, fn)
#define ON_CBN_SELCHANGE_REFLECT(fn) ON_CONTROL_REFLECT(CBN_SELCHANGE, fn)
#define ON_EN_CHANGE_REFLECT(fn) ON_CONTROL_REFLECT(EN_CHANGE, fn)
#define ON_WM_MEASUREITEM_REFLECT()                                                         \
  ::kvx::msgmap::WindowMessage<ThisClass>(WM_REFLECT_BASE + WM_MEASUREITEM,                        \
                                   [](ThisClass* s, WPARAM, LPARAM lp) -> LRESULT {         \
                                     s->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lp)); \
                                     return TRUE;                                           \
                                   }),

// Any message: fn(WPARAM, LPARAM) -> LRESULT.
#define ON_MESSAGE(msg, fn) ::kvx::msgmap::Message<ThisClass>(msg, fn),

// Window messages with their arguments unpacked.
#define KVX_ON_WM(msg, call) \
  ::kvx::msgmap::WindowMessage<ThisClass>(msg, [](ThisClass* s, WPARAM wp, LPARAM lp) -> LRESULT { call; }),
#define ON_WM_CREATE() KVX_ON_WM(WM_CREATE, (void)wp; return s->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lp)))
#define ON_WM_DESTROY() KVX_ON_WM(WM_DESTROY, (void)wp; (void)lp; s->OnDestroy(); return 0)
#define ON_WM_NCDESTROY() KVX_ON_WM(WM_NCDESTROY, (void)wp; (void)lp; s->OnNcDestroy(); return 0)
#define ON_WM_CLOSE() KVX_ON_WM(WM_CLOSE, (void)wp; (void)lp; s->OnClose(); return 0)
#define ON_WM_PAINT() KVX_ON_WM(WM_PAINT, (void)wp; (void)lp; s->OnPaint(); return 0)
#define ON_WM_ERASEBKGND() \
  KVX_ON_WM(WM_ERASEBKGND, (void)lp; return s->OnEraseBkgnd(::CDC::FromHandle(reinterpret_cast<HDC>(wp))))
#define ON_WM_SIZE() \
  KVX_ON_WM(WM_SIZE, s->OnSize(static_cast<UINT>(wp), GET_X_LPARAM(lp), GET_Y_LPARAM(lp)); return 0)
#define ON_WM_SHOWWINDOW() \
  KVX_ON_WM(WM_SHOWWINDOW, s->OnShowWindow(static_cast<BOOL>(wp), static_cast<UINT>(lp)); return 0)
#define ON_WM_ACTIVATE()                                                                     \
  KVX_ON_WM(WM_ACTIVATE, s->OnActivate(LOWORD(wp), ::CWnd::FromHandle(reinterpret_cast<HWND>(lp)), \
                                       HIWORD(wp) != 0);                                     \
            return 0)
#define ON_WM_SETFOCUS() \
  KVX_ON_WM(WM_SETFOCUS, (void)lp; s->OnSetFocus(::CWnd::FromHandle(reinterpret_cast<HWND>(wp))); return 0)
#define ON_WM_KILLFOCUS() \
  KVX_ON_WM(WM_KILLFOCUS, (void)lp; s->OnKillFocus(::CWnd::FromHandle(reinterpret_cast<HWND>(wp))); return 0)
#define ON_WM_CHAR() \
  KVX_ON_WM(WM_CHAR, s->OnChar(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return 0)
#define ON_WM_SYSCHAR() \
  KVX_ON_WM(WM_SYSCHAR, s->OnSysChar(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return 0)
#define ON_WM_KEYDOWN() \
  KVX_ON_WM(WM_KEYDOWN, s->OnKeyDown(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return 0)
#define ON_WM_KEYUP() KVX_ON_WM(WM_KEYUP, s->OnKeyUp(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return 0)
#define KVX_ON_MOUSE(msg, fn) \
  KVX_ON_WM(msg, s->fn(static_cast<UINT>(wp), CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp))); return 0)
#define ON_WM_MOUSEMOVE() KVX_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() KVX_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() KVX_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() KVX_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() KVX_ON_MOUSE(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() KVX_ON_MOUSE(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_CONTEXTMENU()                                                                    \
  KVX_ON_WM(WM_CONTEXTMENU, s->OnContextMenu(::CWnd::FromHandle(reinterpret_cast<HWND>(wp)), \
                                             CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));      \
            return 0)
#define ON_WM_HELPINFO() \
  KVX_ON_WM(WM_HELP, (void)wp; return s->OnHelpInfo(reinterpret_cast<HELPINFO*>(lp)))
#define ON_WM_SYSCOMMAND() KVX_ON_WM(WM_SYSCOMMAND, s->OnSysCommand(static_cast<UINT>(wp), lp); return 0)
#define ON_WM_DRAWITEM() \
  KVX_ON_WM(WM_DRAWITEM, s->OnDrawItem(static_cast<int>(wp), reinterpret_cast<LPDRAWITEMSTRUCT>(lp)); return TRUE)
#define ON_WM_MEASUREITEM()                                                                  \
  KVX_ON_WM(WM_MEASUREITEM,                                                                  \
            s->OnMeasureItem(static_cast<int>(wp), reinterpret_cast<LPMEASUREITEMSTRUCT>(lp)); \
            return TRUE)
#define ON_WM_VSCROLL()                                                                       \
  KVX_ON_WM(WM_VSCROLL, s->OnVScroll(LOWORD(wp), static_cast<short>(HIWORD(wp)),             \
                                     ::CWnd::FromHandle(reinterpret_cast<HWND>(lp)));         \
            return 0)
#define ON_WM_GETDLGCODE() KVX_ON_WM(WM_GETDLGCODE, (void)wp; (void)lp; return s->OnGetDlgCode())

class KVX_PLATFORM_API CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object attached to a window, else a stand-in of the window's class
  // that lives as long as the window; null for an unknown handle.
  static CWnd* FromHandle(HWND h);
  // Only the attached object.
  static CWnd* FromHandlePermanent(HWND h);
  BOOL Attach(HWND h);
  HWND Detach();
  // Attach and let the class set itself up (PreSubclassWindow).
  BOOL SubclassWindow(HWND h);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow() { return Detach(); }

  virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                      UINT id);
  virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                        CWnd* parent, UINT id, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wp = 0, LPARAM lp = 0) const;
  BOOL PostMessage(UINT message, WPARAM wp = 0, LPARAM lp = 0) const;
  // The default processing of the message being handled.
  LRESULT Default();
  virtual LRESULT WindowProc(UINT message, WPARAM wp, LPARAM lp);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wp, LPARAM lp);
  virtual BOOL OnWndMsg(UINT message, WPARAM wp, LPARAM lp, LRESULT* result);
  virtual BOOL OnCommand(WPARAM wp, LPARAM lp);
  virtual BOOL OnNotify(WPARAM wp, LPARAM lp, LRESULT* result);
  // A notification the parent reflects back to this control.
  virtual BOOL OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result);
  // Sees every queued message for this window or its children before it is dispatched.
  virtual BOOL PreTranslateMessage(MSG* msg);
  virtual void PreSubclassWindow();
  // After the window is gone and the object detached.
  virtual void PostNcDestroy();
  virtual void DoDataExchange(CDataExchange* dx);
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // State.
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int id);
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  void SetWindowText(LPCTSTR text);
  int GetWindowText(LPTSTR buffer, int size) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int cmd);
  BOOL IsWindowVisible() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* parent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner);
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT cmd) const;
  BOOL IsChild(const CWnd* wnd) const;
  CWnd* GetDlgItem(int id) const;
  void SetDlgItemText(int id, LPCTSTR text);
  int GetDlgItemText(int id, CString& text) const;
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  void CheckRadioButton(int firstId, int lastId, int checkId);
  int GetCheckedRadioButton(int firstId, int lastId) const;
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;

  // Geometry, in pixels.
  void GetWindowRect(LPRECT rect) const;
  void GetClientRect(LPRECT rect) const;
  void ClientToScreen(LPPOINT point) const;
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const;
  void ScreenToClient(LPRECT rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);

  // Painting: every DC on the window writes into its draw log (kvx::GetDrawLog).
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(LPCRECT rect = nullptr, void* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;
  HICON SetIcon(HICON icon, BOOL big);
  HICON GetIcon(BOOL big) const;
  CMenu* GetSystemMenu(BOOL revert);

  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

  // Default handlers of the ON_WM_* entries: the window class's processing.
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSysChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnSysCommand(UINT id, LPARAM lp);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT dis);
  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT mis);
  afx_msg void OnVScroll(UINT code, UINT pos, CWnd* bar);
  afx_msg UINT OnGetDlgCode();

 protected:
  static const kvx::MessageMap* GetThisMessageMap();
  virtual const kvx::MessageMap* GetMessageMap() const;
  // Hands a notification back to the control that sent it.
  static BOOL ReflectChildNotify(HWND child, UINT message, WPARAM wp, LPARAM lp, LRESULT* result);

 private:
  BOOL DispatchMap(UINT message, UINT code, UINT id, WPARAM wp, LPARAM lp, LRESULT* result);
};

// The window system's functions on handles.
KVX_PLATFORM_API LRESULT SendMessage(HWND h, UINT message, WPARAM wp = 0, LPARAM lp = 0);
KVX_PLATFORM_API BOOL PostMessage(HWND h, UINT message, WPARAM wp = 0, LPARAM lp = 0);
// Takes (PM_REMOVE) or looks at the first queued message of window h (any window
// when null) within [first, last] (all when both are 0).
KVX_PLATFORM_API BOOL PeekMessage(LPMSG msg, HWND h, UINT first, UINT last, UINT remove);
KVX_PLATFORM_API BOOL IsWindow(HWND h);
KVX_PLATFORM_API HWND GetFocus();
KVX_PLATFORM_API HWND SetFocus(HWND h);
KVX_PLATFORM_API HWND GetParent(HWND h);
KVX_PLATFORM_API HWND GetDlgItem(HWND dialog, int id);
KVX_PLATFORM_API BOOL IsWindowVisible(HWND h);
KVX_PLATFORM_API BOOL IsWindowEnabled(HWND h);
KVX_PLATFORM_API BOOL EnableWindow(HWND h, BOOL enable);
KVX_PLATFORM_API BOOL ShowWindow(HWND h, int cmd);
KVX_PLATFORM_API BOOL DestroyWindow(HWND h);
KVX_PLATFORM_API BOOL SetWindowText(HWND h, LPCSTR text);
KVX_PLATFORM_API int GetWindowText(HWND h, LPSTR buffer, int size);
KVX_PLATFORM_API BOOL GetCursorPos(LPPOINT point);
// The cursor position of the message being handled, screen coordinates packed as MAKELONG(x, y).
KVX_PLATFORM_API DWORD GetMessagePos();
// Negative while the key is held (only Ctrl, Shift and Alt are tracked).
KVX_PLATFORM_API short GetKeyState(int key);
KVX_PLATFORM_API COLORREF GetSysColor(int index);
KVX_PLATFORM_API int GetSystemMetrics(int index);

namespace kvx {

// The drawing calls made on a window since its last paint began, one per line.
KVX_PLATFORM_API std::vector<std::string> GetDrawLog(HWND h);
// Paints the window now (WM_PAINT) and returns its draw log.
KVX_PLATFORM_API std::vector<std::string> PaintWindow(HWND h);
// Dispatches the posted messages of every window, for code that runs outside
// a modal dialog. Returns how many were dispatched.
KVX_PLATFORM_API int PumpMessages();
// Finds a window of the dialog: the first visible one with this id, searching
// the dialog's own controls first and then child windows level by level;
// hidden windows are found only when no visible one has the id. With
// `accept`, only windows it accepts count.
KVX_PLATFORM_API HWND FindControl(HWND dialog, int id, const std::function<bool(HWND)>& accept = nullptr);
// The class name a window was created with.
KVX_PLATFORM_API std::string GetClassName(HWND h);

}  // namespace kvx
