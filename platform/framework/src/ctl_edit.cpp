// Edit controls. Text set by code (WM_SETTEXT) raises EN_UPDATE and
// EN_CHANGE just as typing does; typed characters arrive as WM_CHAR, so a
// derived class can look at each one before the control takes it.
#include <algorithm>

#include "framework/ctrls.h"
#include "window_impl.h"

namespace kvx {

// TextField edits text owned by its caller in place, around a selection (selStart, selEnd) and a
// byte limit. Typing, Delete, EM_REPLACESEL and WM_CLEAR all end in Replace, which clamps the
// selection, refuses an edit past the limit by setting overflow, and leaves the caret after the
// new text. EditImpl feeds window messages into TextField together with the window's text and
// style, then passes the result to Edited. Edited sends EN_MAXTEXT on overflow and, on a real
// change, sets the modified flag and calls Changed for EN_UPDATE then EN_CHANGE. LabelEditImpl
// turns Enter and Escape into a request to its parent to end a label edit, and the CEdit methods
// only send these messages.
bool TextField::Replace(std::string& text, const std::string& with) {
  overflow = false;
  // Clamping keeps both ends inside the text and the end not before the start: with selStart 4 and
  // selEnd 2 on ten bytes, start and end are both 4, so a reversed selection acts as an empty one.
  size_t start = std::min(selStart, text.size());
  size_t end = std::min(std::max(selEnd, start), text.size());
  // Checks the length the edit would leave: for "abc" with an empty selection and limit 5,
  // inserting "de" gives 5 and passes, while "def" gives 6, sets overflow and leaves the text as
  // it was.
  if (text.size() - (end - start) + with.size() > limit) {
    overflow = true;
    return false;
  }
  if (start == end && with.empty()) return false;
  text.replace(start, end - start, with);
  selStart = selEnd = start + with.size();
  return true;
}

bool TextField::TypeChar(std::string& text, UINT ch, DWORD style) {
  if (style & ES_READONLY) return false;
  // Backspace (8) with no selection first widens the selection back to PrevCharStart, so Replace
  // removes that character; at the start there is nothing to remove.
  if (ch == 8) {
    if (selStart == selEnd) {
      if (selStart == 0) return false;
      selStart = PrevCharStart(text, selStart);
    }
    return Replace(text, "");
  }
  // Carriage return inserts a CR LF pair in a multi-line control and is dropped in a single-line
  // one.
  if (ch == 13) return (style & ES_MULTILINE) ? Replace(text, "\r\n") : false;
  if (ch < 32 || ch == 127) return false;
  if ((style & ES_NUMBER) && (ch < '0' || ch > '9')) return false;
  std::string typed = EncodeChar(ch);
  if (style & ES_UPPERCASE) typed = Utf8ToUpper(typed);
  if (style & ES_LOWERCASE) typed = Utf8ToLower(typed);
  return Replace(text, typed);
}

// Only Delete edits; the movement keys return false, so EditImpl raises no change notification for
// them.
bool TextField::KeyDown(std::string& text, UINT key, DWORD style) {
  switch (key) {
    case VK_DELETE:
      if (style & ES_READONLY) return false;
      if (selStart == selEnd) {
        if (selEnd >= text.size()) return false;
        selEnd = NextCharStart(text, selEnd);
      }
      return Replace(text, "");
    // With a selection, Left collapses it to its start and Right to its end without stepping
    // further.
    case VK_LEFT: selStart = selEnd = selStart == selEnd ? PrevCharStart(text, selStart) : selStart; return false;
    case VK_RIGHT: selStart = selEnd = selStart == selEnd ? NextCharStart(text, selEnd) : selEnd; return false;
    case VK_HOME: selStart = selEnd = 0; return false;
    case VK_END: selStart = selEnd = text.size(); return false;
    default: return false;
  }
}

void TextField::SetSel(const std::string& text, int start, int end) {
  if (start == -1) {
    selStart = selEnd = std::min(selEnd, text.size());
    return;
  }
  // A negative position is taken as text.size() before CharStart sees it, so end -1 reaches the
  // end of the text.
  auto clamp = [&text](int pos) { return CharStart(text, pos < 0 ? text.size() : static_cast<size_t>(pos)); };
  selStart = clamp(start);
  selEnd = clamp(end);
  if (selStart > selEnd) std::swap(selStart, selEnd);
}

namespace {

class EditImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_SETTEXT:
        w.text = lp ? reinterpret_cast<const char*>(lp) : "";
        // Text set by code puts the caret at 0 and clears the modified flag, yet Changed still
        // announces it.
        m_field.selStart = m_field.selEnd = 0;
        m_modified = false;
        Changed(w);
        return TRUE;
      case WM_CHAR:
        Edited(w, m_field.TypeChar(w.text, static_cast<UINT>(wp), w.style));
        return 0;
      case WM_KEYDOWN:
        Edited(w, m_field.KeyDown(w.text, static_cast<UINT>(wp), w.style));
        return 0;
      case EM_GETSEL:
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(m_field.selStart);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(m_field.selEnd);
        // The return value packs both offsets into 16-bit halves, each clamped to 0xFFFF; the out
        // pointers get the full offsets.
        return MAKELONG(std::min<size_t>(m_field.selStart, 0xFFFF), std::min<size_t>(m_field.selEnd, 0xFFFF));
      case EM_SETSEL:
        m_field.SetSel(w.text, static_cast<int>(static_cast<INT_PTR>(wp)), static_cast<int>(lp));
        return 0;
      case EM_REPLACESEL:
        if (!(w.style & ES_READONLY))
          Edited(w, m_field.Replace(w.text, lp ? reinterpret_cast<const char*>(lp) : ""));
        return 0;
      case WM_CLEAR:
        if (!(w.style & ES_READONLY)) Edited(w, m_field.Replace(w.text, ""));
        return 0;
      case EM_SCROLLCARET:
        return TRUE;
      case EM_LIMITTEXT:
        m_field.limit = wp ? static_cast<UINT>(wp) : 0x7FFFFFFEu;
        return 0;
      case EM_GETLIMITTEXT:
        return m_field.limit;
      case EM_SETREADONLY:
        if (wp)
          w.style |= ES_READONLY;
        else
          w.style &= ~ES_READONLY;
        return TRUE;
      case EM_GETMODIFY:
        return m_modified;
      case EM_SETMODIFY:
        m_modified = wp != 0;
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // There is no text layout to hit: a click puts the caret after the text.
        if (!w.Enabled()) return 0;
        ::SetFocus(w.Handle());
        m_field.CaretToEnd(w.text);
        return 0;
      case WM_SETFOCUS:
        w.Invalidate();
        NotifyParent(w, EN_SETFOCUS);
        return 0;
      case WM_KILLFOCUS:
        w.Invalidate();
        NotifyParent(w, EN_KILLFOCUS);
        return 0;
      case WM_GETDLGCODE:
        // With ES_WANTRETURN in a multi-line control, DLGC_WANTALLKEYS asks for every key so Enter
        // can reach WM_CHAR as a line break.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS |
               ((w.style & ES_MULTILINE) && (w.style & ES_WANTRETURN) ? DLGC_WANTALLKEYS : 0);
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

 private:
  void Edited(Window& w, bool changed) {
    // EN_MAXTEXT goes out even though the refused edit changed nothing.
    if (m_field.overflow) NotifyParent(w, EN_MAXTEXT);
    if (!changed) return;
    m_modified = true;
    Changed(w);
  }

  static void Changed(Window& w) {
    w.Invalidate();
    NotifyParent(w, EN_UPDATE);
    NotifyParent(w, EN_CHANGE);
  }

  TextField m_field;
  bool m_modified = false;
};

// The in-place label editor of a tree: Enter ends the edit, Escape cancels it.
class LabelEditImpl : public EditImpl {
 public:
  // Enter and Escape are taken twice: WM_KEYDOWN asks the parent to end the edit, with wParam TRUE
  // for Escape, and the matching WM_CHAR (13 or 27) is dropped so no line break is typed.
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    switch (msg) {
      case WM_GETDLGCODE:
        return EditImpl::Proc(w, msg, wp, lp) | DLGC_WANTALLKEYS;
      case WM_KEYDOWN:
        if ((wp == VK_RETURN || wp == VK_ESCAPE) && w.parent) {
          ::SendMessage(w.parent->Handle(), KVXM_ENDLABELEDIT, wp == VK_ESCAPE, 0);
          return 0;
        }
        return EditImpl::Proc(w, msg, wp, lp);
      case WM_CHAR:
        if (wp == 13 || wp == 27) return 0;
        return EditImpl::Proc(w, msg, wp, lp);
      case KVXM_ENDEDIT:
        if (w.parent) ::SendMessage(w.parent->Handle(), KVXM_ENDLABELEDIT, 0, 0);
        return 0;
      default:
        return EditImpl::Proc(w, msg, wp, lp);
    }
  }
};

}  // namespace

std::unique_ptr<ControlImpl> MakeEditImpl() { return std::make_unique<EditImpl>(); }
std::unique_ptr<ControlImpl> MakeLabelEditImpl() { return std::make_unique<LabelEditImpl>(); }

}  // namespace kvx

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_EDIT, "", style, rect, parent, id);
}

void CEdit::SetSel(int start, int end, BOOL) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(start)), end);
}

// Each half is read as a signed short, so a word of 0xFFFF becomes -1, which SetSel takes as the
// end of the text.
void CEdit::SetSel(DWORD selection, BOOL noScroll) {
  SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), noScroll);
}

DWORD CEdit::GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }

void CEdit::GetSel(int& start, int& end) const {
  DWORD s = 0, e = 0;
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

void CEdit::ReplaceSel(LPCTSTR text, BOOL canUndo) {
  SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}

void CEdit::Clear() { SendMessage(WM_CLEAR); }
void CEdit::LimitText(int chars) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(chars)); }
void CEdit::SetLimitText(UINT chars) { SendMessage(EM_SETLIMITTEXT, chars); }
UINT CEdit::GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
BOOL CEdit::SetReadOnly(BOOL readOnly) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
BOOL CEdit::GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
void CEdit::SetModify(BOOL modified) { SendMessage(EM_SETMODIFY, modified); }
