// Combo boxes, extended combo boxes (items with images, one window for list
// and edit field) and list boxes.
#include <algorithm>
#include <cstring>

#include "framework/ctrls.h"
#include "window_impl.h"

namespace kvx {
namespace {

// One entry of a combo box, extended combo box or list box; the image and indent fields are set
// only through the CBEIF_ masks of an extended combo, and data holds the caller's value, which for
// an owner-drawn combo without CBS_HASSTRINGS is the item itself.
struct ListItem {
  std::string text;
  LPARAM data = 0;
  int image = 0;
  int selectedImage = 0;
  int overlay = 0;
  int indent = 0;
};

// The lookups both kinds of list share.
struct ItemList {
  // Kept in display order; every index a message carries indexes this vector directly.
  std::vector<ListItem> items;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }

  // Returns the position used, or -1. When sorted, index is ignored and the item goes after equal
  // texts: "b" into ["a","b","c"] lands at 2. Unsorted, a negative index or Count appends and
  // anything above Count fails. Sorted inserts assume the list is already ordered by TextLess.
  int Insert(int index, ListItem item, bool sorted) {
    if (sorted) {
      auto it = std::upper_bound(items.begin(), items.end(), item,
                                 [](const ListItem& a, const ListItem& b) { return TextLess(a.text, b.text); });
      index = static_cast<int>(it - items.begin());
    } else if (index < 0) {
      index = Count();
    } else if (index > Count()) {
      return -1;
    }
    items.insert(items.begin() + index, std::move(item));
    return index;
  }

  // Searches after `start`, wrapping round; -1 when nothing matches.
  int Find(int start, const char* text, bool exact) const {
    // A null text is searched as an empty string.
    std::string s = text ? text : "";
    int n = Count();
    // Each item is checked once, starting after start and wrapping: with 4 items and start 2 the
    // order is 3, 0, 1, 2; any negative start begins at 0, and an empty list returns -1 without
    // looping.
    for (int k = 1; k <= n; ++k) {
      int i = ((start < 0 ? -1 : start) + k) % n;
      const std::string& t = items[static_cast<size_t>(i)].text;
      if (exact ? TextEquals(t, s) : TextStartsWith(t, s)) return i;
    }
    return -1;
  }

  // Writes the text and its terminator, so the buffer must hold size()+1 bytes; returns the length
  // without the terminator, only the length when buffer is null, and -1 for a bad index.
  LRESULT Text(int index, LPARAM buffer) const {
    if (!Valid(index)) return -1;
    const std::string& t = items[static_cast<size_t>(index)].text;
    if (buffer) std::memcpy(reinterpret_cast<char*>(buffer), t.c_str(), t.size() + 1);
    return static_cast<LRESULT>(t.size());
  }
};

// Serves both plain combos and extended ones (m_extended): entries live in m_list, m_sel is the
// selection or -1, the window text is the shown text, and m_field tracks caret, selection and
// limit of the edit field; only the extended kind ignores CBS_SORT and reports CBEN_ENDEDIT.
class ComboImpl : public ControlImpl {
 public:
  explicit ComboImpl(bool extended) : m_extended(extended) {}

  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    // wParam is read as a signed index, so a -1 sent as a WPARAM arrives as -1.
    int index = static_cast<int>(static_cast<INT_PTR>(wp));
    switch (msg) {
      case CB_ADDSTRING:
        // CBS_SORT is honoured for plain combos only; extended ones always append.
        return Insert(w, -1, lp, (w.style & CBS_SORT) && !m_extended);
      case CB_INSERTSTRING:
        return Insert(w, index, lp, false);
      case CB_DELETESTRING:
        if (!m_list.Valid(index)) return CB_ERR;
        m_list.items.erase(m_list.items.begin() + index);
        // Deleting the selected entry clears the selection and shown text; deleting one before it
        // shifts m_sel so the same entry stays selected (selection 3, delete 1 gives 2). The reply
        // is the remaining count.
        if (index == m_sel)
          SetSel(w, -1);
        else if (index < m_sel)
          --m_sel;
        w.Invalidate();
        return m_list.Count();
      case CB_RESETCONTENT:
        m_list.items.clear();
        m_sel = -1;
        // The shown text is cleared too, even typed edit text.
        w.text.clear();
        w.Invalidate();
        return 0;
      case CB_GETCOUNT:
        return m_list.Count();
      case CB_GETCURSEL:
        return m_sel;
      case CB_SETCURSEL:
        // -1 or an index out of range clears the selection.
        SetSel(w, m_list.Valid(index) ? index : -1);
        return m_list.Valid(index) ? index : CB_ERR;
      case CB_GETLBTEXT:
        // The caller's buffer must hold the text length plus one.
        return m_list.Text(index, lp);
      case CB_GETLBTEXTLEN:
        return m_list.Valid(index) ? static_cast<LRESULT>(m_list.items[static_cast<size_t>(index)].text.size()) : CB_ERR;
      case CB_GETITEMDATA:
        return m_list.Valid(index) ? m_list.items[static_cast<size_t>(index)].data : CB_ERR;
      case CB_SETITEMDATA:
        if (!m_list.Valid(index)) return CB_ERR;
        m_list.items[static_cast<size_t>(index)].data = lp;
        return 0;
      case CB_FINDSTRING:
      case CB_FINDSTRINGEXACT:
        return m_list.Find(index, reinterpret_cast<const char*>(lp), msg == CB_FINDSTRINGEXACT);
      case CB_SELECTSTRING: {
        // Always a prefix search; on a miss the selection stays as it was.
        int found = m_list.Find(index, reinterpret_cast<const char*>(lp), false);
        if (found >= 0) SetSel(w, found);
        return found;
      }
      case CB_SHOWDROPDOWN:
        // Only a real change notifies, so repeated calls with the same state are silent; the reply
        // is always TRUE.
        if (m_dropped != (wp != 0)) {
          m_dropped = wp != 0;
          NotifyParent(w, m_dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
        }
        return TRUE;
      case CB_GETDROPPEDSTATE:
        return m_dropped;
      case CB_LIMITTEXT:
        // Zero asks for no practical limit and stores the largest value this code uses.
        m_field.limit = wp ? static_cast<UINT>(wp) : 0x7FFFFFFEu;
        return TRUE;
      case CB_GETEDITSEL:
        // The optional DWORD outputs get full positions, while the reply packs each clamped to 16
        // bits: selStart 70000 comes back as 0xFFFF.
        if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(m_field.selStart);
        if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(m_field.selEnd);
        return MAKELONG(std::min<size_t>(m_field.selStart, 0xFFFF), std::min<size_t>(m_field.selEnd, 0xFFFF));
      case CB_SETEDITSEL:
        // A drop-down list has no edit field and refuses; the short casts turn 0xFFFF into -1
        // before TextField::SetSel sees it.
        if (!HasEdit(w)) return CB_ERR;
        m_field.SetSel(w.text, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
        return TRUE;
      case CB_SETITEMHEIGHT:
        // The full lParam is stored and the index in wParam is unused, so one height serves every
        // row; storing 0 makes ItemHeight measure again.
        m_itemHeight = static_cast<UINT>(lp);
        w.Invalidate();
        return 0;
      case CB_GETITEMHEIGHT:
        return ItemHeight(w);
      case CBEM_INSERTITEM:
        return InsertEx(w, reinterpret_cast<const COMBOBOXEXITEM*>(lp));
      case CBEM_SETITEM:
        return SetEx(w, reinterpret_cast<const COMBOBOXEXITEM*>(lp));
      case CBEM_GETITEM:
        return GetEx(reinterpret_cast<COMBOBOXEXITEM*>(lp));
      case CBEM_SETIMAGELIST: {
        HIMAGELIST old = m_images;
        m_images = reinterpret_cast<HIMAGELIST>(lp);
        w.Invalidate();
        return reinterpret_cast<LRESULT>(old);
      }
      case CBEM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(m_images);
      case CBEM_HASEDITCHANGED:
        return m_editChanged;
      case CBEM_SETEXTENDEDSTYLE: {
        DWORD old = m_exStyle;
        // A zero mask means every bit: old 0x3, mask 0x1, lParam 0 gives 0x2; the previous styles
        // are returned.
        DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        m_exStyle = (m_exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
        return old;
      }
      case CBEM_GETEXTENDEDSTYLE:
        return m_exStyle;
      case KVXM_USERSELECT:
        // Plays a user pick of entry index from the list; see UserSelect.
        UserSelect(w, index);
        return 0;
      case WM_SETTEXT:
        // With an edit field any text is accepted and the caret goes to 0; a drop-down list needs
        // an exact match, which becomes the selection, and otherwise answers CB_ERR with the text
        // unchanged.
        if (HasEdit(w)) {
          w.text = lp ? reinterpret_cast<const char*>(lp) : "";
          m_field.selStart = m_field.selEnd = 0;
          w.Invalidate();
          return TRUE;
        } else {
          int found = m_list.Find(-1, reinterpret_cast<const char*>(lp), true);
          if (found < 0) return CB_ERR;
          SetSel(w, found);
          return TRUE;
        }
      case WM_CHAR:
      case WM_KEYDOWN:
        // Only when the field reports a change are both notifications sent, update before change;
        // m_editChanged then stays set until the next focus gain or the end of an edit.
        if (HasEdit(w) && (msg == WM_CHAR ? m_field.TypeChar(w.text, static_cast<UINT>(wp), 0)
                                          : m_field.KeyDown(w.text, static_cast<UINT>(wp), 0))) {
          m_editChanged = true;
          w.Invalidate();
          NotifyParent(w, CBN_EDITUPDATE);
          NotifyParent(w, CBN_EDITCHANGE);
        }
        return 0;
      case WM_LBUTTONDOWN:
        if (!w.Enabled()) return 0;
        ::SetFocus(w.Handle());
        // A click focuses the control and moves the caret to the end; it does not open the list.
        m_field.CaretToEnd(w.text);
        return 0;
      case WM_SETFOCUS:
        // The snapshot lets EndEdit put the text back if the owner refuses, and clearing the flag
        // makes CBEM_HASEDITCHANGED report only changes since this focus gain.
        m_textAtFocus = w.text;
        m_editChanged = false;
        w.Invalidate();
        NotifyParent(w, CBN_SETFOCUS);
        return 0;
      case WM_KILLFOCUS:
        w.Invalidate();
        // The edit ends before CBN_KILLFOCUS, so the parent already sees the final text.
        if (m_extended && HasEdit(w)) EndEdit(w, CBENF_KILLFOCUS);
        NotifyParent(w, CBN_KILLFOCUS);
        return 0;
      case KVXM_ENDEDIT:
        // A storing command while the focus is here: the edit ends as Enter ends it.
        if (m_extended && HasEdit(w)) EndEdit(w, CBENF_RETURN);
        return 0;
      case WM_GETDLGCODE:
        // DLGC_HASSETSEL is claimed only with an edit field, whose text may then be selected by
        // the dialog manager.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | (HasEdit(w) ? DLGC_HASSETSEL : 0);
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

  void PaintOwnerDrawn(Window& w, CDC& dc) override {
    // Asks the parent to draw the selection field first (item m_sel, which is all ones as UINT
    // when nothing is selected), then each entry one row lower: with height 16, field 0-16, entry
    // 0 at 16-32, entry 1 at 32-48; the field is marked selected and focused only with the focus.
    if (!(w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE))) return;
    UINT h = ItemHeight(w);
    int width = w.rect.Width();
    bool focused = ::GetFocus() == w.Handle();
    // The selection field first, then every entry as the open list shows it.
    SendDrawItem(w, dc, ODT_COMBOBOX, static_cast<UINT>(m_sel),
                 ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0), CRect(0, 0, width, static_cast<int>(h)),
                 m_list.Valid(m_sel) ? m_list.items[static_cast<size_t>(m_sel)].data : 0);
    for (int i = 0; i < m_list.Count(); ++i) {
      int top = static_cast<int>(h) * (i + 1);
      SendDrawItem(w, dc, ODT_COMBOBOX, static_cast<UINT>(i), i == m_sel ? ODS_SELECTED : 0,
                   CRect(0, top, width, top + static_cast<int>(h)), m_list.items[static_cast<size_t>(i)].data);
    }
  }

 private:
  // The low two style bits give the combo kind; every kind but CBS_DROPDOWNLIST has an edit field.
  static bool HasEdit(const Window& w) { return (w.style & 3) != CBS_DROPDOWNLIST; }

  UINT ItemHeight(Window& w) {
    // Worked out once and cached: owner-drawn combos ask the parent through MeasureItemHeight,
    // passing 16, others use 16; CB_SETITEMHEIGHT overrides the cache.
    if (!m_itemHeight)
      m_itemHeight = (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) ? MeasureItemHeight(w, ODT_COMBOBOX, 16) : 16;
    return m_itemHeight;
  }

  LRESULT Insert(Window& w, int index, LPARAM lp, bool sorted) {
    ListItem item;
    // An owner-drawn combo without CBS_HASSTRINGS keeps lParam as data and leaves the text empty.
    bool dataOnly = (w.style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) && !(w.style & CBS_HASSTRINGS);
    if (dataOnly)
      item.data = lp;
    else
      item.text = lp ? reinterpret_cast<const char*>(lp) : "";
    int at = m_list.Insert(index, std::move(item), sorted);
    if (at < 0) return CB_ERR;
    // An insert at or before the selection shifts it up (selection 2, insert at 2 gives 3); with
    // no selection (-1) nothing moves.
    if (at <= m_sel) ++m_sel;
    w.Invalidate();
    return at;
  }

  LRESULT InsertEx(Window& w, const COMBOBOXEXITEM* in) {
    if (!in) return -1;
    // An empty entry is placed first, then filled from a copy whose iItem is the real position, so
    // an iItem of -1 appends here instead of meaning the selection as it does in SetEx.
    int at = m_list.Insert(static_cast<int>(in->iItem), ListItem{}, false);
    if (at < 0) return -1;
    if (at <= m_sel) ++m_sel;
    COMBOBOXEXITEM copy = *in;
    copy.iItem = at;
    SetEx(w, &copy);
    return at;
  }

  LRESULT SetEx(Window& w, const COMBOBOXEXITEM* in) {
    if (!in) return FALSE;
    // An iItem of -1 targets the current selection and fails when there is none.
    int index = in->iItem == -1 ? m_sel : static_cast<int>(in->iItem);
    if (!m_list.Valid(index)) return FALSE;
    ListItem& item = m_list.items[static_cast<size_t>(index)];
    // LPSTR_TEXTCALLBACK leaves the text unchanged; a null pointer empties it.
    if ((in->mask & CBEIF_TEXT) && in->pszText != LPSTR_TEXTCALLBACK) item.text = in->pszText ? in->pszText : "";
    if (in->mask & CBEIF_IMAGE) item.image = in->iImage;
    if (in->mask & CBEIF_SELECTEDIMAGE) item.selectedImage = in->iSelectedImage;
    if (in->mask & CBEIF_OVERLAY) item.overlay = in->iOverlay;
    if (in->mask & CBEIF_INDENT) item.indent = in->iIndent;
    if (in->mask & CBEIF_LPARAM) item.data = in->lParam;
    // A drop-down list shows the selected entry's text, so editing that entry refreshes it; an
    // edit field keeps what was typed.
    if (index == m_sel && !HasEdit(w)) w.text = item.text;
    w.Invalidate();
    return TRUE;
  }

  LRESULT GetEx(COMBOBOXEXITEM* out) const {
    if (!out) return FALSE;
    int index = out->iItem == -1 ? m_sel : static_cast<int>(out->iItem);
    if (!m_list.Valid(index)) return FALSE;
    const ListItem& item = m_list.items[static_cast<size_t>(index)];
    // Only fields named in the mask are written; text is copied bounded by cchTextMax.
    if (out->mask & CBEIF_TEXT) CopyText(item.text, out->pszText, out->cchTextMax);
    if (out->mask & CBEIF_IMAGE) out->iImage = item.image;
    if (out->mask & CBEIF_SELECTEDIMAGE) out->iSelectedImage = item.selectedImage;
    if (out->mask & CBEIF_OVERLAY) out->iOverlay = item.overlay;
    if (out->mask & CBEIF_INDENT) out->iIndent = item.indent;
    if (out->mask & CBEIF_LPARAM) out->lParam = item.data;
    return TRUE;
  }

  // The shown text follows the selection (the edit field too, as a choice from the list does).
  void SetSel(Window& w, int index) {
    // Any invalid index, -1 included, leaves no selection and empty text; the caret then moves to
    // the end.
    m_sel = index;
    w.text = m_list.Valid(index) ? m_list.items[static_cast<size_t>(index)].text : std::string();
    m_field.CaretToEnd(w.text);
    w.Invalidate();
  }

  // The user opens the list and picks an entry.
  void UserSelect(Window& w, int index) {
    // Notifies in order CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP, with the selection
    // set before CBN_SELCHANGE. The handle is taken first and Find(h) is rechecked after each
    // notification; when it fails the method returns without touching w again. An invalid index
    // sends nothing.
    HWND h = w.Handle();
    if (!m_list.Valid(index)) return;
    m_dropped = true;
    NotifyParent(w, CBN_DROPDOWN);
    if (!Find(h)) return;
    SetSel(w, index);
    for (UINT code : {CBN_SELCHANGE, CBN_SELENDOK}) {
      NotifyParent(w, code);
      if (!Find(h)) return;
    }
    m_dropped = false;
    NotifyParent(w, CBN_CLOSEUP);
  }

  // The edit field of an extended combo box loses the focus: its owner may
  // take the text (or refuse it by answering non-zero, which restores the text).
  void EndEdit(Window& w, int why) {
    // The owner gets the changed flag, the selection, the text cut to CBEMAXSTRLEN and why
    // (CBENF_KILLFOCUS or CBENF_RETURN); a non-zero answer restores the text saved at focus gain,
    // and either way the changed flag is cleared.
    NMCBEENDEDIT info{};
    info.fChanged = m_editChanged;
    info.iNewSelection = m_sel;
    CopyText(w.text, info.szText, CBEMAXSTRLEN);
    info.iWhy = why;
    if (NotifyParent(w, CBEN_ENDEDIT, &info.hdr) != 0) w.text = m_textAtFocus;
    m_editChanged = false;
  }

  bool m_extended;
  ItemList m_list;
  // -1 when nothing is selected; inserts and deletes keep it on the same entry.
  int m_sel = -1;
  TextField m_field;
  // Set by CB_SHOWDROPDOWN and during UserSelect.
  bool m_dropped = false;
  bool m_editChanged = false;
  // Text at the last focus gain; EndEdit restores it when the owner refuses an edit.
  std::string m_textAtFocus;
  // 0 until measured or set.
  UINT m_itemHeight = 0;
  // Only stored and handed back; this class never frees it.
  HIMAGELIST m_images = nullptr;
  DWORD m_exStyle = 0;
};

// A single-selection list: entries in m_list, the selection in m_sel (-1 for none), the first
// visible row in m_top and an optional row height.
class ListBoxImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    int index = static_cast<int>(static_cast<INT_PTR>(wp));
    switch (msg) {
      case LB_ADDSTRING:
      case LB_INSERTSTRING: {
        ListItem item;
        item.text = lp ? reinterpret_cast<const char*>(lp) : "";
        // LB_ADDSTRING appends, or sorts under LBS_SORT; LB_INSERTSTRING never sorts; only text is
        // stored, with no data-only path as in the combo.
        int at = m_list.Insert(msg == LB_ADDSTRING ? -1 : index, std::move(item),
                               msg == LB_ADDSTRING && (w.style & LBS_SORT));
        if (at < 0) return LB_ERR;
        if (at <= m_sel) ++m_sel;
        w.Invalidate();
        return at;
      }
      case LB_DELETESTRING:
        if (!m_list.Valid(index)) return LB_ERR;
        m_list.items.erase(m_list.items.begin() + index);
        // No shown text exists here, so only the index is cleared.
        if (index == m_sel)
          m_sel = -1;
        else if (index < m_sel)
          --m_sel;
        w.Invalidate();
        return m_list.Count();
      case LB_RESETCONTENT:
        m_list.items.clear();
        m_sel = -1;
        // The top row goes back to 0 along with the entries.
        m_top = 0;
        w.Invalidate();
        return 0;
      case LB_GETCOUNT:
        return m_list.Count();
      case LB_GETCURSEL:
        return m_sel;
      case LB_SETCURSEL:
        // -1 clears the selection and answers -1; any other invalid index answers LB_ERR and
        // changes nothing.
        if (index != -1 && !m_list.Valid(index)) return LB_ERR;
        m_sel = index;
        w.Invalidate();
        return index;
      case LB_GETTEXT:
        return m_list.Text(index, lp);
      case LB_GETTEXTLEN:
        return m_list.Valid(index) ? static_cast<LRESULT>(m_list.items[static_cast<size_t>(index)].text.size()) : LB_ERR;
      case LB_GETITEMDATA:
        return m_list.Valid(index) ? m_list.items[static_cast<size_t>(index)].data : LB_ERR;
      case LB_SETITEMDATA:
        if (!m_list.Valid(index)) return LB_ERR;
        m_list.items[static_cast<size_t>(index)].data = lp;
        return 0;
      case LB_FINDSTRING:
      case LB_FINDSTRINGEXACT:
        return m_list.Find(index, reinterpret_cast<const char*>(lp), msg == LB_FINDSTRINGEXACT);
      case LB_SELECTSTRING: {
        int found = m_list.Find(index, reinterpret_cast<const char*>(lp), false);
        // Repaints even when nothing matched.
        if (found >= 0) m_sel = found;
        w.Invalidate();
        return found;
      }
      case LB_GETITEMRECT: {
        if (!m_list.Valid(index) || !lp) return LB_ERR;
        int h = static_cast<int>(ItemHeight());
        *reinterpret_cast<RECT*>(lp) = CRect(0, (index - m_top) * h, w.rect.Width(), (index - m_top + 1) * h);
        return 0;
      }
      case LB_SETITEMHEIGHT:
        // Only the low word is kept and the index is unused; 0 falls back to kRowHeight.
        m_itemHeight = static_cast<UINT>(LOWORD(lp));
        w.Invalidate();
        return 0;
      case LB_GETITEMHEIGHT:
        return ItemHeight();
      case LB_GETTOPINDEX:
        return m_top;
      case LB_SETTOPINDEX:
        // The top row must be an existing entry.
        if (!m_list.Valid(index)) return LB_ERR;
        m_top = index;
        w.Invalidate();
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // Only the y position is used; x is ignored.
        Click(w, GET_Y_LPARAM(lp), msg == WM_LBUTTONDBLCLK);
        return 0;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        w.Invalidate();
        NotifyParent(w, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
        return 0;
      case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
      default:
        return ControlImpl::Proc(w, msg, wp, lp);
    }
  }

 private:
  UINT ItemHeight() const { return m_itemHeight ? m_itemHeight : kRowHeight; }

  // The row is m_top + y / height: top 2, height 16, y 40 gives row 4; a click below the last
  // entry changes nothing. The selection changes whatever the style, but LBN_SELCHANGE (only on a
  // change) and LBN_DBLCLK (even on the same row) need LBS_NOTIFY.
  void Click(Window& w, int y, bool twice) {
    HWND h = w.Handle();
    if (!w.Enabled()) return;
    ::SetFocus(h);
    // After SetFocus the handle is rechecked, and the click ends if Find(h) fails.
    if (!Find(h)) return;
    int index = m_top + y / static_cast<int>(ItemHeight());
    if (!m_list.Valid(index)) return;
    bool changed = index != m_sel;
    m_sel = index;
    w.Invalidate();
    if (!(w.style & LBS_NOTIFY)) return;
    if (changed) NotifyParent(w, LBN_SELCHANGE);
    if (twice && Find(h)) NotifyParent(w, LBN_DBLCLK);
  }

  ItemList m_list;
  int m_sel = -1;
  int m_top = 0;
  UINT m_itemHeight = 0;
};

}  // namespace

// Each call returns a fresh implementation with its own state.
std::unique_ptr<ControlImpl> MakeComboImpl(bool extended) { return std::make_unique<ComboImpl>(extended); }
std::unique_ptr<ControlImpl> MakeListBoxImpl() { return std::make_unique<ListBoxImpl>(); }

// Asks for the length first and returns an empty string when it is negative (e.g. a bad index);
// the buffer gets one extra byte for the terminator the text message writes, then is trimmed back
// to length.
CString ItemText(HWND h, UINT lengthMsg, UINT textMsg, int index) {
  auto length = ::SendMessage(h, lengthMsg, static_cast<WPARAM>(index), 0);
  if (length < 0) return CString();
  std::string buffer(static_cast<size_t>(length) + 1, '\0');
  ::SendMessage(h, textMsg, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(static_cast<size_t>(length));
  return CString(std::move(buffer));
}

}  // namespace kvx

namespace {

// Passes a string pointer as the LPARAM of a list message.
LPARAM Text(LPCTSTR text) { return reinterpret_cast<LPARAM>(text); }

}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_COMBOBOX, "", style, rect, parent, id);
}

int CComboBox::GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
int CComboBox::GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
// -1 clears the selection and the shown text.
int CComboBox::SetCurSel(int index) { return static_cast<int>(SendMessage(CB_SETCURSEL, kvx::IndexParam(index))); }
int CComboBox::AddString(LPCTSTR text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, Text(text))); }
int CComboBox::InsertString(int index, LPCTSTR text) {
  return static_cast<int>(SendMessage(CB_INSERTSTRING, kvx::IndexParam(index), Text(text)));
}
// The unsigned index goes out as wParam and ComboImpl reads it back as signed.
int CComboBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(CB_DELETESTRING, index)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetLBText(int index, LPTSTR buffer) const {
  return static_cast<int>(SendMessage(CB_GETLBTEXT, kvx::IndexParam(index), reinterpret_cast<LPARAM>(buffer)));
}
// Sizes its own buffer through ItemText, unlike the LPTSTR overload.
void CComboBox::GetLBText(int index, CString& text) const {
  text = kvx::ItemText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, index);
}
int CComboBox::GetLBTextLen(int index) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, kvx::IndexParam(index))); }
DWORD_PTR CComboBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, kvx::IndexParam(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(SendMessage(CB_SETITEMDATA, kvx::IndexParam(index), static_cast<LPARAM>(data)));
}
int CComboBox::FindString(int startAfter, LPCTSTR prefix) const {
  return static_cast<int>(SendMessage(CB_FINDSTRING, kvx::IndexParam(startAfter), Text(prefix)));
}
int CComboBox::FindStringExact(int startAfter, LPCTSTR text) const {
  return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, kvx::IndexParam(startAfter), Text(text)));
}
int CComboBox::SelectString(int startAfter, LPCTSTR prefix) {
  return static_cast<int>(SendMessage(CB_SELECTSTRING, kvx::IndexParam(startAfter), Text(prefix)));
}
void CComboBox::ShowDropDown(BOOL show) { SendMessage(CB_SHOWDROPDOWN, show); }
BOOL CComboBox::GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
BOOL CComboBox::LimitText(int chars) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, kvx::IndexParam(chars))); }
// No output pointers are passed, so only the packed 16-bit positions come back.
DWORD CComboBox::GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
// Both positions are packed into 16 bits each, so -1 travels as 0xFFFF and ComboImpl reads it back
// as -1.
BOOL CComboBox::SetEditSel(int start, int end) {
  return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end)));
}
// ComboImpl ignores the index; one height applies to every row.
int CComboBox::SetItemHeight(int index, UINT height) {
  return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, kvx::IndexParam(index), height));
}
int CComboBox::GetItemHeight(int index) const { return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, kvx::IndexParam(index))); }
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

// Drawing and measuring an owner-drawn list are the control's own business.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  // The result pointer is left untouched for the two reflected messages, which always count as
  // handled.
  if (message == WM_DRAWITEM)
    DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
  else if (message == WM_MEASUREITEM)
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lp));
  else
    return CWnd::OnChildNotify(message, wp, lp, result);
  return TRUE;
}

BOOL CComboBoxEx::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_COMBOBOXEX, "", style, rect, parent, id);
}

int CComboBoxEx::InsertItem(const COMBOBOXEXITEM* item) {
  return static_cast<int>(SendMessage(CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item)));
}
int CComboBoxEx::DeleteItem(int index) { return static_cast<int>(SendMessage(CBEM_DELETEITEM, kvx::IndexParam(index))); }
BOOL CComboBoxEx::GetItem(COMBOBOXEXITEM* item) const {
  return static_cast<BOOL>(SendMessage(CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
}
BOOL CComboBoxEx::SetItem(const COMBOBOXEXITEM* item) {
  return static_cast<BOOL>(SendMessage(CBEM_SETITEM, 0, reinterpret_cast<LPARAM>(item)));
}
CImageList* CComboBoxEx::SetImageList(CImageList* images) {
  // A null image list is sent as a null handle; the previous handle comes back wrapped by
  // FromHandle.
  LRESULT old = SendMessage(CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->m_hImageList : nullptr));
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(old));
}
CImageList* CComboBoxEx::GetImageList() const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(CBEM_GETIMAGELIST)));
}
BOOL CComboBoxEx::HasEditChanged() const { return static_cast<BOOL>(SendMessage(CBEM_HASEDITCHANGED)); }
// A zero mask applies every bit of style; the previous styles are returned.
DWORD CComboBoxEx::SetExtendedStyle(DWORD mask, DWORD style) {
  return static_cast<DWORD>(SendMessage(CBEM_SETEXTENDEDSTYLE, mask, style));
}
DWORD CComboBoxEx::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(CBEM_GETEXTENDEDSTYLE)); }

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_LISTBOX, "", style, rect, parent, id);
}

int CListBox::GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
int CListBox::GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
// -1 clears the selection and is returned as the answer.
int CListBox::SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, kvx::IndexParam(index))); }
int CListBox::AddString(LPCTSTR text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, Text(text))); }
int CListBox::InsertString(int index, LPCTSTR text) {
  return static_cast<int>(SendMessage(LB_INSERTSTRING, kvx::IndexParam(index), Text(text)));
}
int CListBox::DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }
int CListBox::GetText(int index, LPTSTR buffer) const {
  return static_cast<int>(SendMessage(LB_GETTEXT, kvx::IndexParam(index), reinterpret_cast<LPARAM>(buffer)));
}
void CListBox::GetText(int index, CString& text) const {
  text = kvx::ItemText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, index);
}
int CListBox::GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, kvx::IndexParam(index))); }
DWORD_PTR CListBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, kvx::IndexParam(index)));
}
int CListBox::SetItemData(int index, DWORD_PTR data) {
  return static_cast<int>(SendMessage(LB_SETITEMDATA, kvx::IndexParam(index), static_cast<LPARAM>(data)));
}
int CListBox::FindString(int startAfter, LPCTSTR prefix) const {
  return static_cast<int>(SendMessage(LB_FINDSTRING, kvx::IndexParam(startAfter), Text(prefix)));
}
int CListBox::FindStringExact(int startAfter, LPCTSTR text) const {
  return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, kvx::IndexParam(startAfter), Text(text)));
}
int CListBox::SelectString(int startAfter, LPCTSTR prefix) {
  return static_cast<int>(SendMessage(LB_SELECTSTRING, kvx::IndexParam(startAfter), Text(prefix)));
}
// The rectangle is relative to the top index, so rows scrolled above it have negative coordinates.
int CListBox::GetItemRect(int index, LPRECT rect) const {
  return static_cast<int>(SendMessage(LB_GETITEMRECT, kvx::IndexParam(index), reinterpret_cast<LPARAM>(rect)));
}
// ListBoxImpl ignores the index; one height serves every row.
int CListBox::GetItemHeight(int index) const { return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, kvx::IndexParam(index))); }
// Only the low 16 bits of height are kept, and 0 restores the default row height.
int CListBox::SetItemHeight(int index, UINT height) {
  return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, kvx::IndexParam(index), height));
}
int CListBox::GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
// Fails with LB_ERR unless index names an existing entry.
int CListBox::SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, kvx::IndexParam(index))); }

