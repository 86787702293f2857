// Inside the headless window system. A window is a record in a table keyed
// by its handle; its window class supplies the default processing (what a
// control does on its own), and a CWnd object attached to it adds its message
// map on top. Handles are numbers, never addresses, so a stale handle finds
// nothing instead of freed memory.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/wnd.h"

namespace kvx {

class ControlImpl;

// Framework-private messages: user actions that have no mouse or key form here.
enum : UINT {
  KVXM_FIRST = 0x7F00,
  KVXM_USERSELECT = KVXM_FIRST,  // combo box: the user picks item wParam from the list
  KVXM_USEREXPAND,               // tree: the user expands (wParam TVE_*) item lParam
  KVXM_SPIN,                     // up-down: the user presses up (wParam 1) or down (0)
  KVXM_ENDLABELEDIT,             // label editor to its tree: wParam 1 cancels
  KVXM_GETTOOLTEXT,              // tooltip: hint of tool window wParam, into std::string* lParam
  KVXM_ENDEDIT,                  // the focused control: a storing command comes, end the edit as Enter would
};

struct Window {
  UINT_PTR key = 0;
  std::string className;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  std::string text;
  CRect rect;              // in the parent's client area, or on the screen for a top-level window
  Window* parent = nullptr;  // parent of a child window, owner of a popup
  std::vector<Window*> children;
  CWnd* attached = nullptr;
  std::unique_ptr<CWnd> wrapper;  // stand-in CWnd handed out while nothing is attached
  std::unique_ptr<ControlImpl> impl;
  HFONT font = nullptr;
  HICON icons[2] = {nullptr, nullptr};
  HWND owner = nullptr;  // SetOwner; the parent when not set
  std::unique_ptr<CMenu> systemMenu;
  bool dirty = true;
  bool destroying = false;
  std::vector<std::string> drawLog;

  ~Window();
  HWND Handle() const { return reinterpret_cast<HWND>(key); }
  bool IsChild() const { return (style & WS_CHILD) != 0; }
  bool Visible() const;  // this window and every parent visible
  bool Enabled() const { return (style & WS_DISABLED) == 0; }
  CRect Client() const { return CRect(0, 0, rect.Width(), rect.Height()); }
  CPoint ScreenOrigin() const;  // screen position of the client area's top-left corner
  void Invalidate() { dirty = true; }
};

// The default processing of a window class.
class ControlImpl {
 public:
  virtual ~ControlImpl();
  virtual LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp);
  // The WM_DRAWITEM records of an owner-drawn control, drawn into dc.
  virtual void PaintOwnerDrawn(Window& w, CDC& dc);
};

// Windows destroyed while messages are being handled stay in memory until
// the outermost scope ends, so code holding a Window& never sees freed
// memory. Every entry point that touches windows and sends messages opens one.
class DispatchScope {
 public:
  DispatchScope();
  ~DispatchScope();
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
};

// The live window of a handle, or null.
Window* Find(HWND h);
// Whether h is `root` or lies below it.
bool InSubtree(HWND h, const Window* root);
// The text of a window; empty for an unknown handle.
CString WindowText(HWND h);
// Sends a message; a class-library exception escaping a handler is reported
// and the message answers 0, as a window procedure of the class library does.
LRESULT Dispatch(HWND h, UINT msg, WPARAM wp, LPARAM lp);
HWND CreateWindowInternal(const char* className, const char* text, DWORD style, DWORD exStyle,
                          const RECT& rect, HWND parent, int id, CWnd* attach, LPVOID param);
// Creates a window whose default processing is `impl` instead of its class's own.
HWND CreateWindowWithImpl(std::unique_ptr<ControlImpl> impl, const char* className, DWORD style,
                          const RECT& rect, HWND parent, int id);
void DestroyWindowTree(HWND h);
// The module of the nearest window object at or above h (kvx::ModuleOf of its
// class); null when there is none.
const void* WindowModule(HWND h);

// Window classes: the default processing and the stand-in CWnd of each class name.
struct WindowClass {
  std::function<std::unique_ptr<ControlImpl>()> makeImpl;
  std::function<std::unique_ptr<CWnd>()> makeWrapper;
};
const WindowClass& LookupWindowClass(const std::string& name);

// Control factories (one source file per family).
std::unique_ptr<ControlImpl> MakeDialogImpl();
std::unique_ptr<ControlImpl> MakeButtonImpl();
std::unique_ptr<ControlImpl> MakeStaticImpl();
std::unique_ptr<ControlImpl> MakeEditImpl();
std::unique_ptr<ControlImpl> MakeLabelEditImpl();
std::unique_ptr<ControlImpl> MakeComboImpl(bool extended);
std::unique_ptr<ControlImpl> MakeListBoxImpl();
std::unique_ptr<ControlImpl> MakeListViewImpl();
std::unique_ptr<ControlImpl> MakeHeaderImpl();
std::unique_ptr<ControlImpl> MakeTreeImpl();
std::unique_ptr<ControlImpl> MakeTabImpl();
std::unique_ptr<ControlImpl> MakeUpDownImpl();
std::unique_ptr<ControlImpl> MakeProgressImpl();
std::unique_ptr<ControlImpl> MakeToolTipImpl();

// Notifications to the parent window.
void NotifyParent(Window& w, UINT code);                // WM_COMMAND
LRESULT NotifyParent(Window& w, UINT code, NMHDR* hdr);  // WM_NOTIFY; fills the header
LRESULT Send(Window& w, UINT msg, WPARAM wp = 0, LPARAM lp = 0);

// Owner drawing: one WM_DRAWITEM record to the parent, which reflects it to
// the control's DrawItem. A disabled control adds ODS_DISABLED.
void SendDrawItem(Window& w, CDC& dc, UINT type, UINT item, UINT state, const RECT& rect, UINT_PTR data);
// Owner-drawn items ask their parent for their height (WM_MEASUREITEM) once,
// when first needed; answers `fallback` when nobody sets it.
UINT MeasureItemHeight(Window& w, UINT type, UINT fallback);

// What list views and trees do alike: focus changes reach the parent as
// NM_SETFOCUS / NM_KILLFOCUS, a key as the class's key notification; the right
// button's release is theirs, since the press already asked for a menu.
class CommonControlImpl : public ControlImpl {
 public:
  explicit CommonControlImpl(UINT keyNotification) : m_keyNotification(keyNotification) {}
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  UINT m_keyNotification;
};

// An unanswered right click becomes a context-menu request at the cursor.
void RequestContextMenu(Window& w);

// Text of entry `index` of a list or combo box, read with its length and text
// messages (LB_GETTEXTLEN / LB_GETTEXT, CB_GETLBTEXTLEN / CB_GETLBTEXT).
CString ItemText(HWND h, UINT lengthMsg, UINT textMsg, int index);

// A signed index as the WPARAM of a control message.
inline WPARAM IndexParam(int index) { return static_cast<WPARAM>(static_cast<INT_PTR>(index)); }

// Painting: sends WM_PAINT to every visible window marked for repainting.
void PaintPendingWindows();
void AppendDrawLog(HWND h, const std::string& line);

// Text of the window system: UTF-8, positions in bytes on character boundaries.
// The start of the character that holds byte pos; the end for pos past the text.
size_t CharStart(const std::string& s, size_t pos);
size_t PrevCharStart(const std::string& s, size_t pos);
size_t NextCharStart(const std::string& s, size_t pos);
std::string EncodeChar(UINT cp);
int CopyText(const std::string& text, LPSTR buffer, int size);  // WM_GETTEXT-style copy
// A text whose length cannot be asked for: `get` copies it into a buffer of
// `size` bytes (as CopyText) and answers the bytes written; the buffer grows
// until the whole text fits.
CString GrowingText(const std::function<int(LPSTR buffer, int size)>& get);
bool TextLess(const std::string& a, const std::string& b);      // sorted lists: case-folded order
bool TextEquals(const std::string& a, const std::string& b);    // case-insensitive
bool TextStartsWith(const std::string& text, const std::string& prefix);

// Text and selection of an edit field: edit controls and the edit field of
// combo boxes. Style bits are those of edit controls (ES_*).
struct TextField {
  size_t selStart = 0;
  size_t selEnd = 0;
  UINT limit = 30000;  // bytes
  bool overflow = false;  // the last change was refused by the limit

  // Each returns whether the text changed.
  bool TypeChar(std::string& text, UINT ch, DWORD style);
  bool KeyDown(std::string& text, UINT key, DWORD style);
  bool Replace(std::string& text, const std::string& with);
  // start -1 removes the selection; end -1 runs to the end.
  void SetSel(const std::string& text, int start, int end);
  void CaretToEnd(const std::string& text) { selStart = selEnd = text.size(); }
};

// Layout constants of the headless controls.
constexpr int kRowHeight = 17;      // list view and list box rows
constexpr int kHeaderHeight = 20;   // list view column titles, tab strip
constexpr int kTreeRowHeight = 16;
constexpr int kTreeIndent = 19;
int TextWidth(const std::string& text);  // in the default font

// Key state and the cursor as the current input message left them.
void SetInputState(UINT modifiers, POINT cursor);
enum : UINT { kModCtrl = 1, kModShift = 2, kModAlt = 4 };

// Posting with the modifiers that were held.
BOOL PostInput(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT modifiers);
// Processes posted messages until the queue is empty or *stop turns true;
// returns how many were dispatched.
int PumpQueue(const bool* stop);
// Runs a handler the way the window system runs message handlers: a
// class-library exception is reported and deleted, and the answer is 0.
LRESULT Guarded(const std::function<LRESULT()>& body);

}  // namespace kvx
