/*
 * Holds every window as a Window record in one process-wide table and delivers messages to it
 * synchronously. Dispatch hands each message to the attached CWnd's WindowProc when there is one,
 * else to the record's ControlImpl. CWnd::WindowProc tries OnWndMsg and the message maps,
 * reflecting WM_COMMAND, WM_NOTIFY and owner-draw messages to the sending control's object first,
 * then falls back to the ControlImpl. Posted input waits in a queue that PumpQueue drains through
 * PreTranslateMessage, and dirty windows are painted afterwards by PaintPendingWindows. Destroyed
 * records move to a graveyard that is emptied only when the outermost DispatchScope ends, so code
 * up the call stack never holds a freed record.
 */
#include "framework/wnd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <typeinfo>

#include "framework/ctrls.h"
#include "framework/dialog.h"
#include "framework/exceptions.h"
#include "framework/menu.h"
#include "framework/module.h"
#include "window_impl.h"

namespace kvx {
namespace {

// Input posted for later delivery, with the modifier bits given at posting; PumpQueue restores
// them before dispatch so GetKeyState answers as of that message.
struct QueuedMessage {
  MSG msg;
  UINT modifiers;
};

// One WindowProc call in progress on a CWnd; CWnd::Default finds the innermost frame for its
// object to repeat that message's arguments.
struct Frame {
  CWnd* wnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
};

// More messages than this between two user actions means handlers post to
// each other without end; the queue is dropped rather than looping for ever.
constexpr int kMaxQueuedMessages = 100000;

struct State {
  // Owns every live record; Find looks a handle up here by its numeric value.
  std::map<UINT_PTR, std::unique_ptr<Window>> windows;  // ascending keys: creation order
  // Records already destroyed but kept allocated until the outermost DispatchScope ends, so Window
  // pointers held by handlers further up the stack stay valid.
  std::vector<std::unique_ptr<Window>> graveyard;
  UINT_PTR nextKey = 0x100;
  // Nesting count of live DispatchScope objects.
  int depth = 0;
  HWND focus = nullptr;
  HWND active = nullptr;
  std::deque<QueuedMessage> queue;
  // Modifier bits and cursor of the input being handled; GetKeyState, GetCursorPos and
  // GetMessagePos read them.
  UINT modifiers = 0;
  POINT cursor{0, 0};
  // Stack of WindowProc calls in progress, innermost last.
  std::vector<Frame> frames;
};

// Never destroyed: windows that outlive static destruction must not run
// their destructors against a dead table.
State& S() {
  static State* state = new State;
  return *state;
}

// Scoped push of a Frame; the destructor pops it even when WindowProc leaves early, keeping the
// stack matched to the nesting of calls.
struct FramePush {
  FramePush(CWnd* w, UINT m, WPARAM wp, LPARAM lp) { S().frames.push_back({w, m, wp, lp}); }
  ~FramePush() { S().frames.pop_back(); }
};

// Offers the message to PreTranslateMessage of the target's object, then of each ancestor reached
// through child links, stopping at the first nonzero answer or at a handle with no record; windows
// without an attached object are passed over but the climb goes on.
bool WalkPreTranslate(MSG* msg) {
  for (HWND h = msg->hwnd; h;) {
    Window* w = Find(h);
    if (!w) break;
    // The next handle is read before the call, since a handler that destroys or reparents this
    // window clears or changes its parent link.
    HWND up = w->IsChild() && w->parent ? w->parent->Handle() : nullptr;
    if (CWnd* c = w->attached) {
      if (Guarded([&] { return static_cast<LRESULT>(c->PreTranslateMessage(msg)); })) return true;
    }
    h = up;
  }
  return false;
}

// TranslateMessage: the keys that also type a character.
WPARAM TranslatedChar(WPARAM key) {
  switch (key) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    default: return 0;
  }
}

// Dirty is cleared before WM_PAINT, so a paint handler that invalidates the window leaves it dirty
// for a later pass.
void PaintNow(HWND h) {
  if (Window* w = Find(h)) {
    w->dirty = false;
    Dispatch(h, WM_PAINT, 0, 0);
  }
}

struct ClassNameLess {
  bool operator()(const std::string& a, const std::string& b) const { return TextLess(a, b); }
};

// Returns a factory for a fresh default-constructed W owned through a CWnd pointer.
template <class W>
std::function<std::unique_ptr<CWnd>()> Wrapper() {
  return [] { return std::unique_ptr<CWnd>(new W); };
}

}  // namespace

// --- windows -----------------------------------------------------------------

Window::~Window() {
  // The wrapper's handle is cleared so it no longer names this record.
  if (wrapper) wrapper->m_hWnd = nullptr;
}

// Visible only if this window and every ancestor reached through child links have WS_VISIBLE; the
// climb stops at the first window that is not a child, so a hidden parent of a top-level window
// does not hide it.
bool Window::Visible() const {
  for (const Window* p = this; p; p = p->IsChild() ? p->parent : nullptr)
    if ((p->style & WS_VISIBLE) == 0) return false;
  return true;
}

// Sums rect origins up the chain of child windows: a top-level window at (100,50) with a child at
// (10,20) gives the child an origin of (110,70).
CPoint Window::ScreenOrigin() const {
  if (IsChild() && parent) return parent->ScreenOrigin() + rect.TopLeft();
  return rect.TopLeft();
}

ControlImpl::~ControlImpl() = default;

void ControlImpl::PaintOwnerDrawn(Window&, CDC&) {}

// Default behaviour for control kinds; kinds such as CommonControlImpl handle their own messages
// and pass the rest here.
LRESULT ControlImpl::Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SETTEXT:
      // A null text clears the window text.
      w.text = lp ? reinterpret_cast<const char*>(lp) : "";
      w.Invalidate();
      return TRUE;
    case WM_GETTEXT:
      return CopyText(w.text, reinterpret_cast<LPSTR>(lp), static_cast<int>(wp));
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w.text.size());
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wp);
      // A nonzero low word of lp asks for a repaint.
      if (LOWORD(lp)) w.Invalidate();
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w.font);
    case WM_SETICON: {
      // A nonzero wp selects the big icon slot; the previous icon is returned.
      HICON& slot = w.icons[wp ? 1 : 0];
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_PAINT: {
      // Painting binds CPaintDC to the window's CWnd; the base PaintOwnerDrawn draws nothing.
      CPaintDC dc(CWnd::FromHandle(w.Handle()));
      PaintOwnerDrawn(w, dc);
      return 0;
    }
    case WM_ERASEBKGND:
      // Nonzero reports the background as erased.
      return 1;
    case WM_CLOSE:
      DestroyWindowTree(w.Handle());
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are masked off before comparing with SC_CLOSE.
      if ((wp & 0xFFF0) == SC_CLOSE) Send(w, WM_CLOSE);
      return 0;
    case WM_RBUTTONUP: {
      // Turns the window-relative click into screen coordinates: with an origin of (110,70) and a
      // click at (5,5), WM_CONTEXTMENU carries (115,75).
      CPoint origin = w.ScreenOrigin();
      Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.Handle()),
           MAKELPARAM(GET_X_LPARAM(lp) + origin.x, GET_Y_LPARAM(lp) + origin.y));
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
      // What a child does not take goes to its parent.
      if (w.IsChild() && w.parent) return ::SendMessage(w.parent->Handle(), msg, wp, lp);
      return 0;
    default:
      return 0;
  }
}

// Counts nesting; the destructor describes what the outermost scope does.
DispatchScope::DispatchScope() { ++S().depth; }

DispatchScope::~DispatchScope() {
  // Only the outermost scope frees dead records; the graveyard is swapped into a local first, so
  // the shared vector is already empty when any record's destructor runs.
  if (--S().depth == 0 && !S().graveyard.empty()) {
    std::vector<std::unique_ptr<Window>> dead;
    dead.swap(S().graveyard);
  }
}

// Unknown handles, including destroyed ones, give null.
Window* Find(HWND h) {
  auto it = S().windows.find(reinterpret_cast<UINT_PTR>(h));
  return it == S().windows.end() ? nullptr : it->second.get();
}

// True when root is h's window or one of its ancestors through parent links, whether or not the
// windows carry WS_CHILD.
bool InSubtree(HWND h, const Window* root) {
  for (Window* w = Find(h); w; w = w->parent)
    if (w == root) return true;
  return false;
}

// Goes through FromHandle, so an attached object's text handling applies; an unknown handle gives
// an empty text.
CString WindowText(HWND h) {
  CString text;
  if (CWnd* w = CWnd::FromHandle(h)) w->GetWindowText(text);
  return text;
}

LRESULT Guarded(const std::function<LRESULT()>& body) {
  return GuardedValue<LRESULT>(0, body);
}

// The scope keeps any record destroyed by the handler allocated until the outermost scope ends; an
// unknown handle yields 0.
LRESULT Dispatch(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  DispatchScope scope;
  Window* w = Find(h);
  if (!w) return 0;
  // An attached object takes the message through its WindowProc; otherwise the record's
  // ControlImpl handles it directly.
  if (CWnd* c = w->attached) return Guarded([&] { return c->WindowProc(msg, wp, lp); });
  return Guarded([&] { return w->impl->Proc(*w, msg, wp, lp); });
}

LRESULT Send(Window& w, UINT msg, WPARAM wp, LPARAM lp) { return Dispatch(w.Handle(), msg, wp, lp); }

// Both tables are allocated once and never freed, like S(). A name not in the table gets a plain
// ControlImpl and a plain CWnd wrapper.
const WindowClass& LookupWindowClass(const std::string& name) {
  static const auto* classes = new std::map<std::string, WindowClass, ClassNameLess>{
      {WC_DIALOG, {MakeDialogImpl, Wrapper<CWnd>()}},
      {WC_BUTTON, {MakeButtonImpl, Wrapper<CButton>()}},
      {WC_STATIC, {MakeStaticImpl, Wrapper<CStatic>()}},
      {WC_EDIT, {MakeEditImpl, Wrapper<CEdit>()}},
      {WC_COMBOBOX, {[] { return MakeComboImpl(false); }, Wrapper<CComboBox>()}},
      {WC_COMBOBOXEX, {[] { return MakeComboImpl(true); }, Wrapper<CComboBoxEx>()}},
      {WC_LISTBOX, {MakeListBoxImpl, Wrapper<CListBox>()}},
      {WC_LISTVIEW, {MakeListViewImpl, Wrapper<CListCtrl>()}},
      {WC_HEADER, {MakeHeaderImpl, Wrapper<CHeaderCtrl>()}},
      {WC_TREEVIEW, {MakeTreeImpl, Wrapper<CTreeCtrl>()}},
      {WC_TABCONTROL, {MakeTabImpl, Wrapper<CTabCtrl>()}},
      {UPDOWN_CLASS, {MakeUpDownImpl, Wrapper<CSpinButtonCtrl>()}},
      {PROGRESS_CLASS, {MakeProgressImpl, Wrapper<CProgressCtrl>()}},
      {TOOLTIPS_CLASS, {MakeToolTipImpl, Wrapper<CToolTipCtrl>()}},
  };
  static const auto* generic =
      new WindowClass{[] { return std::make_unique<ControlImpl>(); }, Wrapper<CWnd>()};
  auto it = classes->find(name);
  return it == classes->end() ? *generic : it->second;
}

namespace {

// Returns null when the parent handle is unknown, when WS_CHILD is set without a parent, when
// attach is already bound, when WM_CREATE returns -1, or when a WM_CREATE handler destroyed the
// window.
HWND CreateWindowImpl(std::unique_ptr<ControlImpl> impl, const char* className, const char* text,
                      DWORD style, DWORD exStyle, const RECT& rect, HWND parentHandle, int id, CWnd* attach,
                      LPVOID param) {
  DispatchScope scope;
  Window* parent = nullptr;
  if (parentHandle && !(parent = Find(parentHandle))) return nullptr;
  if ((style & WS_CHILD) && !parent) return nullptr;
  if (attach && attach->m_hWnd) return nullptr;

  auto owned = std::make_unique<Window>();
  Window* w = owned.get();
  // Keys only increase, which keeps the table in creation order.
  w->key = S().nextKey++;
  w->className = className ? className : "";
  w->style = style;
  w->exStyle = exStyle;
  w->id = id;
  w->text = text ? text : "";
  w->rect = rect;
  w->parent = parent;
  // An explicit impl wins; otherwise the class name picks one.
  w->impl = impl ? std::move(impl) : LookupWindowClass(w->className).makeImpl();
  HWND h = w->Handle();
  // The record is in the table and its parent's children before any message, so handlers called
  // during creation can find it.
  S().windows[w->key] = std::move(owned);
  if (parent) parent->children.push_back(w);
  // The object is bound and PreSubclassWindow runs before WM_CREATE, so the object's own handlers
  // receive WM_CREATE.
  if (attach) {
    attach->m_hWnd = h;
    w->attached = attach;
    Guarded([&] {
      attach->PreSubclassWindow();
      return LRESULT(0);
    });
  }
  // A copy, so lpszName stays valid if a WM_CREATE handler changes the window text.
  std::string name = w->text;
  // Fields in CREATESTRUCT order: create params, no instance, the id as menu, parent, height,
  // width, y, x, style, name, class, extended style.
  CREATESTRUCT cs{param,         nullptr,      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                  parentHandle,  rect.bottom - rect.top,
                  rect.right - rect.left,       rect.top,
                  rect.left,     static_cast<LONG>(style),
                  name.c_str(),  className,    exStyle};
  if (Dispatch(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindowTree(h);
    return nullptr;
  }
  return Find(h) ? h : nullptr;
}

}  // namespace

HWND CreateWindowInternal(const char* className, const char* text, DWORD style, DWORD exStyle,
                          const RECT& rect, HWND parent, int id, CWnd* attach, LPVOID param) {
  return CreateWindowImpl(nullptr, className, text, style, exStyle, rect, parent, id, attach, param);
}

HWND CreateWindowWithImpl(std::unique_ptr<ControlImpl> impl, const char* className, DWORD style,
                          const RECT& rect, HWND parent, int id) {
  return CreateWindowImpl(std::move(impl), className, "", style, 0, rect, parent, id, nullptr, nullptr);
}

// Returns ModuleOf for the dynamic type of the first attached object found climbing parent links;
// null if there is none.
const void* WindowModule(HWND h) {
  for (Window* w = Find(h); w; w = w->parent)
    if (w->attached) return ModuleOf(&typeid(*w->attached));
  return nullptr;
}

// Destroys each live window whose attached object matches module by its dynamic type or its own
// address. Handles are collected first because destruction erases entries from the table being
// walked.
void DestroyModuleWindows(const void* module) {
  if (module == nullptr) return;
  DispatchScope scope;
  std::vector<HWND> doomed;
  for (const auto& [key, w] : S().windows) {
    const CWnd* c = w->attached;
    if (c != nullptr && !w->destroying && (ModuleOf(&typeid(*c)) == module || ModuleOf(c) == module))
      doomed.push_back(w->Handle());
  }
  // A window destroyed with its parent is gone when its turn comes.
  for (HWND h : doomed) DestroyWindowTree(h);
}

// Order: focus leaves the subtree, WM_DESTROY reaches the window before its children, WM_NCDESTROY
// after them, then the object is unbound and PostNcDestroy runs, the record is unlinked, its
// queued messages dropped and the record moved to the graveyard.
void DestroyWindowTree(HWND h) {
  DispatchScope scope;
  Window* w = Find(h);
  // The destroying flag makes repeated or re-entrant calls for the same window return at once.
  if (!w || w->destroying) return;
  // Focus anywhere in the subtree is cleared before WM_KILLFOCUS, so GetFocus is null while that
  // handler runs.
  if (S().focus && InSubtree(S().focus, w)) {
    HWND focus = S().focus;
    S().focus = nullptr;
    Dispatch(focus, WM_KILLFOCUS, 0, 0);
  }
  w->destroying = true;
  if (S().active == h) S().active = nullptr;
  Dispatch(h, WM_DESTROY, 0, 0);
  std::vector<HWND> kids;
  // Handles are copied because each child's destruction removes it from this vector.
  for (Window* c : w->children) kids.push_back(c->Handle());
  for (HWND k : kids) DestroyWindowTree(k);
  Dispatch(h, WM_NCDESTROY, 0, 0);
  if (CWnd* c = w->attached) {
    // Unbinding comes before PostNcDestroy, so an object that deletes itself there no longer has a
    // window pointing at it.
    w->attached = nullptr;
    c->m_hWnd = nullptr;
    Guarded([&] {
      c->PostNcDestroy();
      return LRESULT(0);
    });
  }
  if (w->wrapper) w->wrapper->m_hWnd = nullptr;
  if (w->parent) {
    auto& siblings = w->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    w->parent = nullptr;
  }
  auto& q = S().queue;
  // PeekMessage does not check for live windows, so messages left here would still be reported.
  q.erase(std::remove_if(q.begin(), q.end(), [h](const QueuedMessage& m) { return m.msg.hwnd == h; }), q.end());
  auto it = S().windows.find(w->key);
  // Moved, not freed: Window pointers held up the call stack stay valid until the outermost
  // DispatchScope ends.
  S().graveyard.push_back(std::move(it->second));
  S().windows.erase(it);
}

// Sent only by a child whose parent is linked and neither is being destroyed; the id goes in the
// low word of wp and the code in the high word.
void NotifyParent(Window& w, UINT code) {
  if (!w.IsChild() || !w.parent || w.destroying || w.parent->destroying) return;
  ::SendMessage(w.parent->Handle(), WM_COMMAND, MAKEWPARAM(w.id, code), reinterpret_cast<LPARAM>(w.Handle()));
}

// The header is filled even when nothing is sent, so the caller can still read it; 0 is returned
// in that case.
LRESULT NotifyParent(Window& w, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = w.Handle();
  hdr->idFrom = static_cast<UINT_PTR>(w.id);
  hdr->code = code;
  if (!w.IsChild() || !w.parent || w.destroying || w.parent->destroying) return 0;
  return ::SendMessage(w.parent->Handle(), WM_NOTIFY, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(hdr));
}

// Disabled windows get ODS_DISABLED added, and the action is always ODA_DRAWENTIRE.
void SendDrawItem(Window& w, CDC& dc, UINT type, UINT item, UINT state, const RECT& rect, UINT_PTR data) {
  if (!w.IsChild() || !w.parent || w.destroying) return;
  if (!w.Enabled()) state |= ODS_DISABLED;
  DRAWITEMSTRUCT dis{type, static_cast<UINT>(w.id), item, ODA_DRAWENTIRE, state, w.Handle(), dc.m_hDC, rect, data};
  ::SendMessage(w.parent->Handle(), WM_DRAWITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&dis));
}

// The parent sees the control's width and the fallback as starting height; if it writes 20 the
// result is 20, and if it writes 0 the fallback is returned.
UINT MeasureItemHeight(Window& w, UINT type, UINT fallback) {
  if (!w.IsChild() || !w.parent || w.destroying) return fallback;
  MEASUREITEMSTRUCT mis{type, static_cast<UINT>(w.id), 0, static_cast<UINT>(w.rect.Width()), fallback, 0};
  ::SendMessage(w.parent->Handle(), WM_MEASUREITEM, static_cast<WPARAM>(w.id), reinterpret_cast<LPARAM>(&mis));
  return mis.itemHeight ? mis.itemHeight : fallback;
}

LRESULT CommonControlImpl::Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_RBUTTONUP:
      // Swallowed, so these controls raise no WM_CONTEXTMENU from a right click as ControlImpl
      // does.
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      w.Invalidate();
      NMHDR hdr{};
      NotifyParent(w, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
      return 0;
    }
    case WM_KEYDOWN: {
      // The virtual key goes in wVKey with flags 0; m_keyNotification picks the code sent.
      NMLVKEYDOWN key{{}, static_cast<WORD>(wp), 0};
      NotifyParent(w, m_keyNotification, &key.hdr);
      return 0;
    }
    case WM_GETDLGCODE:
      // Asks the dialog to leave arrow and character keys to the control.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      return ControlImpl::Proc(w, msg, wp, lp);
  }
}

// Uses the cursor of the input being handled, which PumpQueue sets from the queued message.
void RequestContextMenu(Window& w) {
  POINT cursor;
  ::GetCursorPos(&cursor);
  Send(w, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(w.Handle()), MAKELPARAM(cursor.x, cursor.y));
}

// --- the queue and input --------------------------------------------------------

void SetInputState(UINT modifiers, POINT cursor) {
  S().modifiers = modifiers;
  S().cursor = cursor;
}

// Refuses unknown windows; the message gets time 0 and the current cursor as its point, with
// modifiers from the caller.
BOOL PostInput(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT modifiers) {
  if (!Find(h)) return FALSE;
  S().queue.push_back({MSG{h, msg, wp, lp, 0, S().cursor}, modifiers});
  return TRUE;
}

// Delivers queued messages one at a time until the queue is empty or *stop is true, checked before
// each. Returns how many were taken for live windows, including those PreTranslateMessage
// consumed.
int PumpQueue(const bool* stop) {
  int count = 0;
  while (!(stop && *stop) && !S().queue.empty()) {
    QueuedMessage q = S().queue.front();
    S().queue.pop_front();
    // Messages for windows destroyed after posting are dropped without counting.
    if (!Find(q.msg.hwnd)) continue;
    if (++count > kMaxQueuedMessages) {
      S().queue.clear();
      CSimpleException("Сообщения окон не кончаются: очередь очищена.").ReportError();
      break;
    }
    DispatchScope scope;
    // GetKeyState and GetCursorPos now answer as of this message.
    SetInputState(q.modifiers, q.msg.pt);
    MSG msg = q.msg;
    // A nonzero answer from the target or an ancestor consumes the message.
    if (WalkPreTranslate(&msg)) continue;
    if (msg.message == WM_KEYDOWN) {
      // The WM_CHAR goes to the front, so it is delivered right after its WM_KEYDOWN and before
      // anything queued earlier.
      if (WPARAM ch = TranslatedChar(msg.wParam))
        S().queue.push_front({MSG{msg.hwnd, WM_CHAR, ch, msg.lParam, 0, msg.pt}, q.modifiers});
    }
    Dispatch(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  }
  return count;
}

// Drains the queue, then paints what became dirty; returns the message count.
int PumpMessages() {
  int count = PumpQueue(nullptr);
  PaintPendingWindows();
  return count;
}

// --- painting --------------------------------------------------------------------

void PaintPendingWindows() {
  // Up to three rounds, since painting may dirty other windows; a round that finds none ends
  // early. Handles are gathered before painting because paint handlers may create or destroy
  // windows.
  DispatchScope scope;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<HWND> todo;
    for (auto& entry : S().windows) {
      Window& w = *entry.second;
      if (w.dirty && !w.destroying && w.Visible()) todo.push_back(w.Handle());
    }
    if (todo.empty()) return;
    for (HWND h : todo) {
      Window* w = Find(h);
      // Re-checked: an earlier paint this round may have destroyed the window or painted it.
      if (w && w->dirty) PaintNow(h);
    }
  }
}

void AppendDrawLog(HWND h, const std::string& line) {
  if (Window* w = Find(h)) w->drawLog.push_back(line);
}

// Returns a copy of the log, empty for an unknown handle; nothing is cleared.
std::vector<std::string> GetDrawLog(HWND h) {
  Window* w = Find(h);
  return w ? w->drawLog : std::vector<std::string>();
}

// Paints now, dirty or not and visible or not, then returns the log.
std::vector<std::string> PaintWindow(HWND h) {
  PaintNow(h);
  return GetDrawLog(h);
}

// --- lookups ---------------------------------------------------------------------

HWND FindControl(HWND dialog, int id, const std::function<bool(HWND)>& accept) {
  // Searches descendants level by level, nearest first, for the id and the optional accept filter.
  // The first visible match wins, else the first hidden one found, else null; windows being
  // destroyed are skipped along with their subtrees.
  Window* root = Find(dialog);
  if (!root) return nullptr;
  HWND hidden = nullptr;
  std::vector<Window*> level = root->children;
  while (!level.empty()) {
    std::vector<Window*> next;
    for (Window* w : level) {
      if (w->destroying) continue;
      if (w->id == id && (!accept || accept(w->Handle()))) {
        if (w->Visible()) return w->Handle();
        if (!hidden) hidden = w->Handle();
      }
      next.insert(next.end(), w->children.begin(), w->children.end());
    }
    level.swap(next);
  }
  return hidden;
}

std::string GetClassName(HWND h) {
  Window* w = Find(h);
  return w ? w->className : std::string();
}

// --- text ------------------------------------------------------------------------

size_t CharStart(const std::string& s, size_t pos) {
  // Backs up over UTF-8 continuation bytes (10xxxxxx). For "aé", bytes 61 C3 A9, position 2 gives
  // 1; any position at or past the end gives the length.
  if (pos >= s.size()) return s.size();
  while (pos > 0 && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) --pos;
  return pos;
}

// From 3 in "aé", CharStart(s, 2) gives 1.
size_t PrevCharStart(const std::string& s, size_t pos) { return pos == 0 ? 0 : CharStart(s, pos - 1); }

// From 1 in "aé" it steps past C3 and the continuation A9 and returns 3.
size_t NextCharStart(const std::string& s, size_t pos) {
  if (pos >= s.size()) return s.size();
  ++pos;
  while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

// The code point is narrowed to one wchar_t before conversion.
std::string EncodeChar(UINT cp) { return WideToUtf8(std::wstring(1, static_cast<wchar_t>(cp))); }

// Copies at most size - 1 bytes plus a terminator and returns the bytes copied. For "éx" (C3 A9
// 78) and size 2, CharStart backs up to 0 and only the terminator is written; with size 10 all
// three bytes are copied.
int CopyText(const std::string& text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // A cut text ends on a character boundary.
  size_t n = CharStart(text, static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// Sizes go 256, 1024, 4096 and so on until the text fits with room to spare or the size reaches 1
// << 24. For a 300-byte text and a getter that cuts like CopyText, 256 returns 252 to 255 and the
// loop goes on; 1024 returns 300, below 1020, and that is the result.
CString GrowingText(const std::function<int(LPSTR buffer, int size)>& get) {
  // A text cut on a character boundary leaves fewer than four bytes unused.
  for (int size = 256;; size *= 4) {
    std::string buffer(static_cast<size_t>(size), '\0');
    int n = get(buffer.data(), size);
    if (n < size - 4 || size >= (1 << 24)) {
      // A negative count from get gives an empty text.
      buffer.resize(static_cast<size_t>(std::max(n, 0)));
      return CString(std::move(buffer));
    }
  }
}

bool TextLess(const std::string& a, const std::string& b) {
  return Utf8CompareNoCase(a.data(), a.size(), b.data(), b.size()) < 0;
}

bool TextEquals(const std::string& a, const std::string& b) {
  return Utf8CompareNoCase(a.data(), a.size(), b.data(), b.size()) == 0;
}

// By folded characters: a letter and its other case may differ in length ("ẞ", "ß").
bool TextStartsWith(const std::string& text, const std::string& prefix) {
  std::u32string folded, start;
  Utf8FoldInto(text.data(), text.size(), folded);
  Utf8FoldInto(prefix.data(), prefix.size(), start);
  // A prefix longer than the folded text compares unequal.
  return folded.compare(0, start.size(), start) == 0;
}

// Utf8CharCount times 7: a count of 5 gives 35.
int TextWidth(const std::string& text) { return static_cast<int>(Utf8CharCount(text)) * 7; }

}  // namespace kvx

using kvx::Find;
using kvx::Window;

// --- the window system's functions ------------------------------------------------

LRESULT SendMessage(HWND h, UINT message, WPARAM wp, LPARAM lp) { return kvx::Dispatch(h, message, wp, lp); }

// Posts with the modifier state of the input being handled, so the message later replays the same
// keys.
BOOL PostMessage(HWND h, UINT message, WPARAM wp, LPARAM lp) {
  return kvx::PostInput(h, message, wp, lp, kvx::S().modifiers);
}

// A null h matches any window and first and last both 0 match any message; the first match in
// queue order is copied out if msg is non-null and removed only with PM_REMOVE.
BOOL PeekMessage(LPMSG msg, HWND h, UINT first, UINT last, UINT remove) {
  auto& q = kvx::S().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    const MSG& m = it->msg;
    if (h && m.hwnd != h) continue;
    if ((first || last) && (m.message < first || m.message > last)) continue;
    if (msg) *msg = m;
    if (remove & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL IsWindow(HWND h) { return Find(h) != nullptr; }

HWND GetFocus() { return kvx::S().focus; }

// While the window losing the focus handles WM_KILLFOCUS, GetFocus already names the new one.
HWND SetFocus(HWND h) {
  kvx::DispatchScope scope;
  // An unknown target fails with null; a null target clears the focus.
  if (h && !Find(h)) return nullptr;
  HWND old = kvx::S().focus;
  // Setting the current focus again sends nothing.
  if (old == h) return old;
  kvx::S().focus = h;
  if (old && Find(old)) kvx::Dispatch(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h), 0);
  // WM_SETFOCUS goes only if the WM_KILLFOCUS handler did not move the focus elsewhere.
  if (h && kvx::S().focus == h) kvx::Dispatch(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  return old;
}

HWND GetParent(HWND h) {
  Window* w = Find(h);
  return w && w->parent ? w->parent->Handle() : nullptr;
}

// Looks only at direct children with WS_CHILD that are not being destroyed, in the children list's
// order; FindControl searches deeper.
HWND GetDlgItem(HWND dialog, int id) {
  Window* w = Find(dialog);
  if (!w) return nullptr;
  for (Window* c : w->children)
    if (c->id == id && !c->destroying && c->IsChild()) return c->Handle();
  return nullptr;
}

BOOL IsWindowVisible(HWND h) {
  Window* w = Find(h);
  return w && w->Visible();
}

BOOL IsWindowEnabled(HWND h) {
  Window* w = Find(h);
  return w && w->Enabled();
}

// Disabling the window that has the focus takes the focus away.
BOOL EnableWindow(HWND h, BOOL enable) {
  kvx::DispatchScope scope;
  Window* w = Find(h);
  if (!w) return FALSE;
  // Returns the previous disabled state; a call that changes nothing returns it without sending
  // WM_ENABLE.
  bool wasDisabled = !w->Enabled();
  if (wasDisabled == !enable) return wasDisabled;
  if (enable)
    w->style &= ~WS_DISABLED;
  else
    w->style |= WS_DISABLED;
  w->Invalidate();
  // Focus is dropped before WM_ENABLE, so its handler already sees it gone.
  if (!enable && kvx::S().focus == h) SetFocus(nullptr);
  kvx::Dispatch(h, WM_ENABLE, enable ? TRUE : FALSE, 0);
  return wasDisabled;
}

// Every cmd other than SW_HIDE shows. Returns the previous WS_VISIBLE state; a child's parent is
// invalidated too, since the area the child covers changed.
BOOL ShowWindow(HWND h, int cmd) {
  kvx::DispatchScope scope;
  Window* w = Find(h);
  if (!w) return FALSE;
  bool was = (w->style & WS_VISIBLE) != 0;
  bool show = cmd != SW_HIDE;
  if (was != show) {
    if (show)
      w->style |= WS_VISIBLE;
    else
      w->style &= ~WS_VISIBLE;
    w->Invalidate();
    if (w->IsChild() && w->parent) w->parent->Invalidate();
    kvx::Dispatch(h, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  }
  return was;
}

// FALSE only for an unknown handle; a window already being destroyed returns TRUE without a second
// teardown.
BOOL DestroyWindow(HWND h) {
  if (!Find(h)) return FALSE;
  kvx::DestroyWindowTree(h);
  return TRUE;
}

BOOL SetWindowText(HWND h, LPCSTR text) { return static_cast<BOOL>(SendMessage(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text))); }

int GetWindowText(HWND h, LPSTR buffer, int size) {
  return static_cast<int>(SendMessage(h, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

BOOL GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = kvx::S().cursor;
  return TRUE;
}

DWORD GetMessagePos() {
  POINT p = kvx::S().cursor;
  return static_cast<DWORD>(MAKELONG(p.x, p.y));
}

// Only Ctrl, Shift and Alt are tracked; a pressed key reports the high bit (-32768), anything else
// 0, and toggle state is never reported.
short GetKeyState(int key) {
  UINT mods = kvx::S().modifiers;
  bool down = false;
  switch (key) {
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL: down = (mods & kvx::kModCtrl) != 0; break;
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT: down = (mods & kvx::kModShift) != 0; break;
    case VK_MENU: down = (mods & kvx::kModAlt) != 0; break;
    default: break;
  }
  return down ? static_cast<short>(-32768) : 0;
}

// Fixed colours; unlisted indexes give black.
COLORREF GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(240, 240, 240);
    case COLOR_GRAYTEXT: return RGB(109, 109, 109);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_INACTIVECAPTIONTEXT: return RGB(67, 78, 84);
    default: return RGB(0, 0, 0);
  }
}

// Fixed metrics; unlisted indexes give 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1280;
    case SM_CYSCREEN: return 1024;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

// --- CWnd ------------------------------------------------------------------------

CWnd::CWnd() = default;

CWnd::~CWnd() {
  if (!m_hWnd) return;
  Window* w = Find(m_hWnd);
  HWND h = m_hWnd;
  m_hWnd = nullptr;
  // Teardown happens only while this object is still bound; m_hWnd was cleared first, so handlers
  // reached during it find no window through this object.
  if (w && w->attached == this) {
    // The object goes first, so the window dies with its class's processing only.
    w->attached = nullptr;
    kvx::DestroyWindowTree(h);
  }
}

// Prefers the attached object. Otherwise a wrapper of the class registered for the window's class
// name is made once and kept on the record, so repeated calls return the same pointer.
CWnd* CWnd::FromHandle(HWND h) {
  Window* w = Find(h);
  if (!w) return nullptr;
  if (w->attached) return w->attached;
  if (!w->wrapper) {
    w->wrapper = kvx::LookupWindowClass(w->className).makeWrapper();
    w->wrapper->m_hWnd = h;
  }
  return w->wrapper.get();
}

// Attached objects only, never wrappers; ReflectChildNotify depends on this.
CWnd* CWnd::FromHandlePermanent(HWND h) {
  Window* w = Find(h);
  return w ? w->attached : nullptr;
}

// Fails if the window already has an object or this object already has a window; PreSubclassWindow
// is not called here.
BOOL CWnd::Attach(HWND h) {
  Window* w = Find(h);
  if (!w || w->attached || m_hWnd) return FALSE;
  w->attached = this;
  m_hWnd = h;
  return TRUE;
}

// Returns the old handle even when another object is bound; that binding is left alone.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  Window* w = Find(h);
  if (w && w->attached == this) w->attached = nullptr;
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND h) {
  if (!Attach(h)) return FALSE;
  PreSubclassWindow();
  return TRUE;
}

// Fails when parent is null or has no direct child with the id.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  HWND h = parent ? ::GetDlgItem(parent->m_hWnd, static_cast<int>(id)) : nullptr;
  return h ? SubclassWindow(h) : FALSE;
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CreateEx(0, className, windowName, style, rect, parent, id);
}

// Passes this as the object to bind, so m_hWnd is set and PreSubclassWindow runs before WM_CREATE.
BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
  HWND h = kvx::CreateWindowInternal(className, windowName, style, exStyle, rect, parent ? parent->m_hWnd : nullptr,
                                     static_cast<int>(id), this, param);
  return h != nullptr;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT CWnd::SendMessage(UINT message, WPARAM wp, LPARAM lp) const { return ::SendMessage(m_hWnd, message, wp, lp); }

BOOL CWnd::PostMessage(UINT message, WPARAM wp, LPARAM lp) const { return ::PostMessage(m_hWnd, message, wp, lp); }

// Repeats the current message of the innermost WindowProc call on this object through
// DefWindowProc; outside such a call it returns 0.
LRESULT CWnd::Default() {
  auto& frames = kvx::S().frames;
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (it->wnd == this) return DefWindowProc(it->msg, it->wp, it->lp);
  return 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wp, LPARAM lp) {
  kvx::FramePush frame(this, message, wp, lp);
  HWND h = m_hWnd;
  LRESULT result = 0;
  if (OnWndMsg(message, wp, lp, &result)) return result;
  // A handler may have deleted this object; reach the default processing by handle.
  Window* w = Find(h);
  if (!w) return 0;
  // Still bound: the virtual DefWindowProc runs; if the object was detached meanwhile, the
  // record's ControlImpl is called directly.
  if (w->attached == this) return DefWindowProc(message, wp, lp);
  return w->impl->Proc(*w, message, wp, lp);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wp, LPARAM lp) {
  Window* w = Find(m_hWnd);
  return w ? w->impl->Proc(*w, message, wp, lp) : 0;
}

// WM_COMMAND and WM_NOTIFY go through OnCommand and OnNotify; owner-draw messages for controls are
// reflected and answer TRUE when taken. Everything else, reflected messages included, is matched
// against the map with code and id taken from wp or the NMHDR.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  LRESULT r = 0;
  switch (message) {
    case WM_COMMAND:
      if (!OnCommand(wp, lp)) return FALSE;
      *result = 0;
      return TRUE;
    case WM_NOTIFY:
      if (!OnNotify(wp, lp, &r)) return FALSE;
      *result = r;
      return TRUE;
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lp);
      if (dis && dis->CtlType != ODT_MENU && ReflectChildNotify(dis->hwndItem, message, wp, lp, &r)) {
        *result = TRUE;
        return TRUE;
      }
      break;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<LPMEASUREITEMSTRUCT>(lp);
      HWND child = mis && mis->CtlType != ODT_MENU ? ::GetDlgItem(m_hWnd, static_cast<int>(mis->CtlID)) : nullptr;
      if (child && ReflectChildNotify(child, message, wp, lp, &r)) {
        *result = TRUE;
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  UINT code = 0, id = 0;
  // Reflected messages keep their offset but are decoded like their base message.
  UINT base = message >= WM_REFLECT_BASE ? message - WM_REFLECT_BASE : message;
  if (base == WM_COMMAND) {
    code = HIWORD(wp);
    id = LOWORD(wp);
  } else if (base == WM_NOTIFY && lp) {
    code = reinterpret_cast<NMHDR*>(lp)->code;
    id = static_cast<UINT>(reinterpret_cast<NMHDR*>(lp)->idFrom);
  }
  if (!DispatchMap(message, code, id, wp, lp, &r)) return FALSE;
  *result = r;
  return TRUE;
}

// Walks maps from this class to its bases. The first entry matching the message, for commands the
// low word of code, for notifies the whole code, and holding id in its range decides: its
// handler's answer is returned and no later entry is tried. An entry for ids 100 to 105 takes id
// 103.
BOOL CWnd::DispatchMap(UINT message, UINT code, UINT id, WPARAM wp, LPARAM lp, LRESULT* result) {
  UINT base = message >= WM_REFLECT_BASE ? message - WM_REFLECT_BASE : message;
  for (const kvx::MessageMap* map = GetMessageMap(); map; map = map->base) {
    for (const kvx::MessageMapEntry& e : map->entries) {
      if (e.message != message) continue;
      if (base == WM_COMMAND && LOWORD(e.code) != LOWORD(code)) continue;
      if (base == WM_NOTIFY && e.code != code) continue;
      if ((base == WM_COMMAND || base == WM_NOTIFY) && (id < e.idFirst || id > e.idLast)) continue;
      LRESULT r = 0;
      bool handled = e.handler(this, wp, lp, &r);
      if (result) *result = r;
      return handled;
    }
  }
  return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wp, LPARAM lp) {
  HWND control = reinterpret_cast<HWND>(lp);
  // lp names the sending control; if its object handles the reflected command, dispatch ends there
  // with no result passed back.
  if (control && control != m_hWnd && ReflectChildNotify(control, WM_COMMAND, wp, lp, nullptr)) return TRUE;
  LRESULT r = 0;
  return DispatchMap(WM_COMMAND, HIWORD(wp), LOWORD(wp), wp, lp, &r);
}

BOOL CWnd::OnNotify(WPARAM wp, LPARAM lp, LRESULT* result) {
  auto* hdr = reinterpret_cast<NMHDR*>(lp);
  // A null header is not handled.
  if (!hdr) return FALSE;
  if (hdr->hwndFrom && hdr->hwndFrom != m_hWnd && ReflectChildNotify(hdr->hwndFrom, WM_NOTIFY, wp, lp, result))
    return TRUE;
  return DispatchMap(WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom), wp, lp, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  LRESULT r = 0;
  // Runs this control's own dispatch with the message offset by WM_REFLECT_BASE, so only its
  // reflected map entries can take it.
  if (!OnWndMsg(WM_REFLECT_BASE + message, wp, lp, &r)) return FALSE;
  if (result) *result = r;
  return TRUE;
}

BOOL CWnd::ReflectChildNotify(HWND child, UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  CWnd* c = FromHandlePermanent(child);
  // A child without an attached object cannot take reflected messages.
  if (!c) return FALSE;
  LRESULT r = 0;
  BOOL handled = c->OnChildNotify(message, wp, lp, &r);
  if (handled && result) *result = r;
  return handled;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}
void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE only when DoDataExchange returns normally; other CException types are reported, then
// deleted.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
    return TRUE;
  } catch (CUserException* e) {
    e->Delete();  // the failing exchange has told the user already
  } catch (CException* e) {
    e->ReportError();
    e->Delete();
  }
  return FALSE;
}

const kvx::MessageMap* CWnd::GetThisMessageMap() {
  // An empty map with no base ends every chain.
  static const kvx::MessageMap map{nullptr, {}};
  return &map;
}

const kvx::MessageMap* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

int CWnd::GetDlgCtrlID() const {
  Window* w = Find(m_hWnd);
  return w ? w->id : 0;
}

int CWnd::SetDlgCtrlID(int id) {
  Window* w = Find(m_hWnd);
  if (!w) return 0;
  int old = w->id;
  w->id = id;
  return old;
}

DWORD CWnd::GetStyle() const {
  Window* w = Find(m_hWnd);
  return w ? w->style : 0;
}

DWORD CWnd::GetExStyle() const {
  Window* w = Find(m_hWnd);
  return w ? w->exStyle : 0;
}

namespace {
bool Modify(DWORD& bits, DWORD remove, DWORD add) {
  // Bits 0110 with remove 0010 and add 1000 become 1100; the result reports whether anything
  // changed.
  DWORD next = (bits & ~remove) | add;
  if (next == bits) return false;
  bits = next;
  return true;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
  Window* w = Find(m_hWnd);
  if (!w || !Modify(w->style, remove, add)) return FALSE;
  // A change repaints the window; ModifyStyleEx below does not.
  w->Invalidate();
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
  Window* w = Find(m_hWnd);
  return w && Modify(w->exStyle, remove, add);
}

void CWnd::SetWindowText(LPCTSTR text) { ::SetWindowText(m_hWnd, text); }

int CWnd::GetWindowText(LPTSTR buffer, int size) const { return ::GetWindowText(m_hWnd, buffer, size); }

void CWnd::GetWindowText(CString& text) const {
  // The length is asked first and one byte added for the terminator; the string is then cut to
  // what was actually copied.
  int length = GetWindowTextLength();
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  int copied = ::GetWindowText(m_hWnd, buffer.data(), length + 1);
  buffer.resize(static_cast<size_t>(std::max(copied, 0)));
  text = CString(std::move(buffer));
}

int CWnd::GetWindowTextLength() const { return static_cast<int>(SendMessage(WM_GETTEXTLENGTH)); }

BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

CWnd* CWnd::SetActiveWindow() {
  // Records this window as active if it exists and returns the previous one; no activation
  // messages are sent.
  HWND old = kvx::S().active;
  if (Find(m_hWnd)) kvx::S().active = m_hWnd;
  return FromHandle(old);
}

CWnd* CWnd::GetActiveWindow() { return FromHandle(kvx::S().active); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::SetParent(CWnd* parent) {
  Window* w = Find(m_hWnd);
  Window* p = parent ? Find(parent->m_hWnd) : nullptr;
  // Refuses an unknown window or parent, itself as parent, or a parent inside its own subtree,
  // which would make a cycle. A null parent leaves it parentless; the style is untouched.
  if (!w || (parent && !p) || w == p || (p && kvx::InSubtree(p->Handle(), w))) return nullptr;
  Window* old = w->parent;
  if (old) {
    auto& siblings = old->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
  }
  w->parent = p;
  if (p) p->children.push_back(w);
  w->Invalidate();
  return old ? FromHandle(old->Handle()) : nullptr;
}

CWnd* CWnd::GetOwner() const {
  Window* w = Find(m_hWnd);
  if (!w) return nullptr;
  // An explicit owner wins, else the parent.
  return FromHandle(w->owner ? w->owner : (w->parent ? w->parent->Handle() : nullptr));
}

void CWnd::SetOwner(CWnd* owner) {
  if (Window* w = Find(m_hWnd)) w->owner = owner ? owner->m_hWnd : nullptr;
}

CWnd* CWnd::GetTopLevelParent() const {
  Window* w = Find(m_hWnd);
  while (w && w->IsChild() && w->parent) w = w->parent;
  return w ? FromHandle(w->Handle()) : nullptr;
}

CWnd* CWnd::GetWindow(UINT cmd) const {
  Window* w = Find(m_hWnd);
  if (!w) return nullptr;
  // Sibling order is the parent's children list; sibling commands on a window with no parent give
  // null.
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : FromHandle(w->children.front()->Handle());
  if (cmd == GW_OWNER) return GetOwner();
  if (!w->parent) return nullptr;
  const auto& siblings = w->parent->children;
  auto it = std::find(siblings.begin(), siblings.end(), w);
  switch (cmd) {
    case GW_HWNDFIRST: return FromHandle(siblings.front()->Handle());
    case GW_HWNDLAST: return FromHandle(siblings.back()->Handle());
    case GW_HWNDNEXT: return it + 1 < siblings.end() ? FromHandle((*(it + 1))->Handle()) : nullptr;
    case GW_HWNDPREV: return it != siblings.begin() ? FromHandle((*(it - 1))->Handle()) : nullptr;
    default: return nullptr;
  }
}

BOOL CWnd::IsChild(const CWnd* wnd) const {
  Window* self = Find(m_hWnd);
  if (!self || !wnd) return FALSE;
  // Direct and indirect descendants count; a non-child window in between ends the search.
  for (Window* w = Find(wnd->m_hWnd); w && w->IsChild(); w = w->parent)
    if (w->parent == self) return TRUE;
  return FALSE;
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

void CWnd::SetDlgItemText(int id, LPCTSTR text) { ::SetWindowText(::GetDlgItem(m_hWnd, id), text); }

int CWnd::GetDlgItemText(int id, CString& text) const {
  text = kvx::WindowText(::GetDlgItem(m_hWnd, id));
  return text.GetLength();
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
  CString text;
  GetDlgItemText(id, text);
  // Accepts only a nonempty trimmed text parsed whole in base 10: " 42 " gives 42, "42x" gives 0
  // with translated FALSE. Negative signed values come back as their UINT bit pattern.
  text.Trim();
  char* end = nullptr;
  long long value = isSigned ? std::strtoll(text, &end, 10) : static_cast<long long>(std::strtoull(text, &end, 10));
  bool ok = !text.IsEmpty() && end && *end == '\0';
  if (translated) *translated = ok;
  return ok ? static_cast<UINT>(value) : 0;
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
  // Signed output reinterprets value as int, so 0xFFFFFFFF is written as -1.
  SetDlgItemText(id, isSigned ? kvx::Format("%d", static_cast<int>(value)).c_str()
                              : kvx::Format("%u", value).c_str());
}

void CWnd::CheckDlgButton(int id, UINT check) { ::SendMessage(::GetDlgItem(m_hWnd, id), BM_SETCHECK, check, 0); }

UINT CWnd::IsDlgButtonChecked(int id) const {
  return static_cast<UINT>(::SendMessage(::GetDlgItem(m_hWnd, id), BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int firstId, int lastId, int checkId) {
  // Sets every id in the inclusive range, checking only checkId.
  for (int id = firstId; id <= lastId; ++id) CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

int CWnd::GetCheckedRadioButton(int firstId, int lastId) const {
  // The first checked id in range wins; 0 when none.
  for (int id = firstId; id <= lastId; ++id)
    if (IsDlgButtonChecked(id) == BST_CHECKED) return id;
  return 0;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
  Window* self = Find(m_hWnd);
  if (!self) return nullptr;
  std::vector<Window*> stops;
  // Stops are direct children with WS_CHILD, WS_TABSTOP, their own WS_VISIBLE and enabled, in list
  // order.
  for (Window* c : self->children)
    if (c->IsChild() && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE) && c->Enabled()) stops.push_back(c);
  if (stops.empty()) return nullptr;
  Window* current = control ? Find(control->m_hWnd) : nullptr;
  auto it = std::find(stops.begin(), stops.end(), current);
  size_t n = stops.size();
  // The search wraps: with three stops, next from the last gives the first and previous from the
  // first gives the last; a control not among the stops starts at the first, or the last when
  // previous.
  size_t index = it == stops.end() ? (previous ? n - 1 : 0)
                                   : (previous ? (it - stops.begin() + n - 1) % n : (it - stops.begin() + 1) % n);
  return FromHandle(stops[index]->Handle());
}

void CWnd::GetWindowRect(LPRECT rect) const {
  Window* w = Find(m_hWnd);
  if (!rect) return;
  if (!w) {
    *rect = CRect();
    return;
  }
  CRect r = w->rect;
  // A child's rect is relative to its parent, so the parent's screen origin is added.
  if (w->IsChild() && w->parent) r.OffsetRect(w->parent->ScreenOrigin());
  *rect = r;
}

void CWnd::GetClientRect(LPRECT rect) const {
  Window* w = Find(m_hWnd);
  if (rect) *rect = w ? w->Client() : CRect();
}

namespace {
// Moves a point or rectangle by the screen position of a window's client area (sign 1) or back (-1).
template <class Shape>
void Shift(HWND h, Shape* shape, int sign) {
  Window* w = Find(h);
  if (!w || !shape) return;
  CPoint o = w->ScreenOrigin();
  CRect r(shape->left, shape->top, shape->right, shape->bottom);
  r.OffsetRect(sign * o.x, sign * o.y);
  *shape = r;
}
void Shift(HWND h, POINT* point, int sign) {
  // The point overload goes through a RECT so one offset routine serves both shapes.
  RECT r{point ? point->x : 0, point ? point->y : 0, 0, 0};
  Shift(h, point ? &r : nullptr, sign);
  if (point) *point = POINT{r.left, r.top};
}
}  // namespace

void CWnd::ClientToScreen(LPPOINT point) const { Shift(m_hWnd, point, 1); }
void CWnd::ClientToScreen(LPRECT rect) const { Shift(m_hWnd, rect, 1); }
void CWnd::ScreenToClient(LPPOINT point) const { Shift(m_hWnd, point, -1); }
void CWnd::ScreenToClient(LPRECT rect) const { Shift(m_hWnd, rect, -1); }

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER | (repaint ? 0 : SWP_NOREDRAW));
}

void CWnd::MoveWindow(LPCRECT rect, BOOL repaint) {
  if (rect) MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
}

// The insert-after window is ignored; WM_SIZE goes only when the size changes, and the show or
// hide flags apply after the move.
BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
  kvx::DispatchScope scope;
  Window* w = Find(m_hWnd);
  if (!w) return FALSE;
  CRect r = w->rect;
  if (!(flags & SWP_NOMOVE)) r.MoveToXY(x, y);
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  bool resized = r.Size() != w->rect.Size();
  w->rect = r;
  w->Invalidate();
  if (w->IsChild() && w->parent) w->parent->Invalidate();
  if (resized) kvx::Dispatch(m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(r.Width(), r.Height()));
  if (flags & SWP_SHOWWINDOW) ShowWindow(SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}

// The erase flag is ignored; InvalidateRect likewise ignores its rectangle and marks the whole
// window.
void CWnd::Invalidate(BOOL) {
  if (Window* w = Find(m_hWnd)) w->Invalidate();
}

void CWnd::InvalidateRect(LPCRECT, BOOL erase) { Invalidate(erase); }

void CWnd::UpdateWindow() {
  Window* w = Find(m_hWnd);
  // Paints immediately only a window that is dirty and visible.
  if (w && w->dirty && w->Visible()) kvx::PaintNow(m_hWnd);
}

BOOL CWnd::RedrawWindow(LPCRECT, void*, UINT flags) {
  kvx::DispatchScope scope;
  Window* w = Find(m_hWnd);
  if (!w) return FALSE;
  // Rectangle and region are ignored; RDW_ALLCHILDREN adds direct children only.
  std::vector<HWND> windows{m_hWnd};
  if (flags & RDW_ALLCHILDREN)
    for (Window* c : w->children) windows.push_back(c->Handle());
  for (HWND h : windows) {
    Window* x = Find(h);
    if (!x) continue;
    if (flags & RDW_INVALIDATE) x->Invalidate();
    if ((flags & RDW_UPDATENOW) && x->dirty && x->Visible()) kvx::PaintNow(h);
  }
  return TRUE;
}

// Allocates a CClientDC per call and ReleaseDC deletes it, so every GetDC needs a matching
// ReleaseDC.
CDC* CWnd::GetDC() { return new CClientDC(this); }

int CWnd::ReleaseDC(CDC* dc) {
  delete dc;
  return 1;
}

void CWnd::SetFont(CFont* font, BOOL redraw) {
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font ? font->m_hObject : nullptr), redraw);
}

CFont* CWnd::GetFont() const {
  auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  // Falls back to the stock DEFAULT_GUI_FONT when the window has none.
  return CFont::FromHandle(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
}

HICON CWnd::SetIcon(HICON icon, BOOL big) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big ? 1 : 0, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const {
  Window* w = Find(m_hWnd);
  // Reads the slot directly instead of sending a message.
  return w ? w->icons[big ? 1 : 0] : nullptr;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) {
  Window* w = Find(m_hWnd);
  if (!w) return nullptr;
  // Built on first use with one close command; revert rebuilds it and returns null.
  if (revert || !w->systemMenu) {
    w->systemMenu = std::make_unique<CMenu>();
    w->systemMenu->CreatePopupMenu();
    w->systemMenu->AppendMenu(MF_STRING, SC_CLOSE, "Закрыть");
  }
  return revert ? nullptr : w->systemMenu.get();
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) { return ::MessageBox(m_hWnd, text, caption, type); }

// Each handler below repeats the current message through Default, so it reaches DefWindowProc.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnHelpInfo(HELPINFO*) { return static_cast<BOOL>(Default()); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
