// List views: report view with columns, items, sub-items, item data and
// states. Every change of an item's state, text, image or data is announced
// to the parent with LVN_ITEMCHANGING (which may refuse it) and
// LVN_ITEMCHANGED; a click selects and focuses the row under the mouse.
#include <algorithm>

#include "framework/ctrls.h"
#include "window_impl.h"

namespace kvx {
namespace {

// ListViewImpl keeps the list's columns and rows in two vectors, with each row's sub-item texts
// indexed by column, and answers the LVM_ messages by reading or editing them; CListCtrl and
// CHeaderCtrl at the end only wrap these messages. Changes to an existing item's text, image,
// data, indent or state pass through SetItem, SetState and ApplyState, which send
// LVN_ITEMCHANGING, let a nonzero answer refuse the change, then write the row and send
// LVN_ITEMCHANGED. Because a parent's handler can destroy the window or delete rows, the code
// rechecks Find on the saved handle and Valid on the index after a notification before touching
// the rows again. Geometry is computed, not stored: row i sits at the header height plus (i -
// m_top) row heights, and columns lie side by side by width, which ItemRect, SubItemRect, HitTest
// and Click share. The header is a separate child window created only in report view; HeaderImpl
// reads its item count from the list's columns.
struct Column {
  int fmt = LVCFMT_LEFT;
  // Width in pixels; columns lie left to right, so column c starts at the sum of the widths before
  // it.
  int cx = 0;
  std::string text;
};

struct Row {
  // One string per sub-item, sized at insert to the column count or at least one and grown by
  // SetItem; readers go through Text, which gives an empty string past the end.
  std::vector<std::string> texts;
  int image = 0;
  UINT state = 0;
  // Item data, carried in the lParam of the notifications about the row.
  LPARAM param = 0;
  int indent = 0;
};

constexpr int kAutosize = -1;
constexpr int kAutosizeUseHeader = -2;

class ListViewImpl : public CommonControlImpl {
 public:
  ListViewImpl() : CommonControlImpl(LVN_KEYDOWN) {}
  int ColumnCount() const { return static_cast<int>(m_cols.size()); }

  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    // Most messages carry an item or column index in wParam; going through INT_PTR keeps -1 as -1.
    int index = static_cast<int>(static_cast<INT_PTR>(wp));
    switch (msg) {
      case WM_CREATE:
        // The header exists only in report view without LVS_NOCOLUMNHEADER; without it
        // HeaderHeight is 0 and the rows start at the top edge.
        if (Report(w) && !(w.style & LVS_NOCOLUMNHEADER))
          m_header = CreateWindowInternal(WC_HEADER, "", WS_CHILD | WS_VISIBLE, 0, CRect(0, 0, w.rect.Width(), kHeaderHeight),
                                          w.Handle(), 0, nullptr, nullptr);
        return 0;
      case LVM_GETITEMCOUNT:
        return Count();
      case LVM_INSERTITEM:
        return Insert(w, reinterpret_cast<const LVITEM*>(lp));
      case LVM_SETITEM:
        return SetItem(w, reinterpret_cast<const LVITEM*>(lp));
      case LVM_GETITEM:
        return GetItem(reinterpret_cast<LVITEM*>(lp));
      case LVM_DELETEITEM:
        return Delete(w, index);
      case LVM_DELETEALLITEMS:
        return DeleteAll(w);
      case LVM_SETITEMSTATE: {
        auto* item = reinterpret_cast<const LVITEM*>(lp);
        if (!item) return FALSE;
        // Index -1 sets the state on every item through SetState, without ApplyState's exclusive
        // handling, and answers TRUE even if the parent refused some changes.
        if (index == -1) {
          for (int i = 0; i < Count(); ++i) SetState(w, i, item->state, item->stateMask);
          return TRUE;
        }
        return Valid(index) && ApplyState(w, index, item->state, item->stateMask);
      }
      case LVM_GETITEMSTATE:
        return Valid(index) ? Rows(index).state & static_cast<UINT>(lp) : 0;
      case LVM_GETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lp);
        if (!item || !Valid(index)) return 0;
        return CopyText(Text(index, item->iSubItem), item->pszText, item->cchTextMax);
      }
      case LVM_SETITEMTEXT: {
        auto* item = reinterpret_cast<LVITEM*>(lp);
        if (!item || !Valid(index)) return FALSE;
        // Rebuilt as an LVIF_TEXT change so setting text goes through SetItem and its
        // notifications.
        LVITEM change{LVIF_TEXT, index, item->iSubItem, 0, 0, item->pszText, 0, 0, 0, 0};
        return SetItem(w, &change);
      }
      case LVM_GETNEXTITEM:
        return NextItem(index, static_cast<UINT>(lp));
      case LVM_FINDITEM:
        return FindItem(index, reinterpret_cast<const LVFINDINFO*>(lp));
      case LVM_GETSELECTEDCOUNT:
        return std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return (r.state & LVIS_SELECTED) != 0; });
      case LVM_GETSELECTIONMARK:
        return m_mark;
      case LVM_SETSELECTIONMARK: {
        int old = m_mark;
        m_mark = static_cast<int>(lp);
        return old;
      }
      case LVM_INSERTCOLUMN:
        return InsertColumn(w, index, reinterpret_cast<const LVCOLUMN*>(lp));
      case LVM_DELETECOLUMN:
        if (index < 0 || index >= ColumnCount()) return FALSE;
        // Each row loses the text at that index, so later sub-items move left with their columns;
        // rows too short to have it are left alone.
        m_cols.erase(m_cols.begin() + index);
        for (Row& r : m_rows)
          if (static_cast<int>(r.texts.size()) > index) r.texts.erase(r.texts.begin() + index);
        w.Invalidate();
        return TRUE;
      case LVM_GETCOLUMN:
      case LVM_SETCOLUMN:
        return ColumnInfo(w, index, reinterpret_cast<LVCOLUMN*>(lp), msg == LVM_SETCOLUMN);
      case LVM_GETCOLUMNWIDTH:
        return index >= 0 && index < ColumnCount() ? m_cols[static_cast<size_t>(index)].cx : 0;
      case LVM_SETCOLUMNWIDTH:
        // The width is read as a signed low word so -1 and -2 arrive as the autosize codes.
        return SetColumnWidth(w, index, static_cast<int>(static_cast<short>(LOWORD(lp))));
      case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(m_header);
      case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = m_ex;
        // wParam 0 lets every bit change; otherwise only masked bits take lParam's values, e.g.
        // mask 0x4 with lParam 0 clears that bit and keeps the rest.
        DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        m_ex = (m_ex & ~mask) | (static_cast<DWORD>(lp) & mask);
        w.Invalidate();
        return old;
      }
      case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return m_ex;
      case LVM_SETIMAGELIST: {
        if (index < 0 || index > 2) return 0;
        HIMAGELIST old = m_images[index];
        m_images[index] = reinterpret_cast<HIMAGELIST>(lp);
        w.Invalidate();
        return reinterpret_cast<LRESULT>(old);
      }
      case LVM_GETIMAGELIST:
        return index >= 0 && index <= 2 ? reinterpret_cast<LRESULT>(m_images[index]) : 0;
      case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lp);
        // rect->left carries the LVIR_ code in, and the rectangle comes back in its place.
        if (!rect || !Valid(index)) return FALSE;
        *rect = ItemRect(w, index, static_cast<int>(rect->left));
        return TRUE;
      }
      case LVM_GETSUBITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lp);
        // For a sub-item, rect->top carries the sub-item and rect->left the code; with no columns
        // only sub-item 0 passes.
        if (!rect || !Valid(index) || rect->top < 0 || rect->top >= std::max(1, ColumnCount())) return FALSE;
        *rect = SubItemRect(w, index, static_cast<int>(rect->top), static_cast<int>(rect->left));
        return TRUE;
      }
      case LVM_HITTEST:
      case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
        if (!info) return -1;
        // The item index, or -1 on a miss, is both written into info and returned.
        HitTest(w, *info);
        return info->iItem;
      }
      case LVM_ENSUREVISIBLE:
        if (!Valid(index)) return FALSE;
        // Scrolls as little as needed: an item above the page becomes the top, one below it the
        // last row; e.g. top 0, 10 per page and index 15 give top 6.
        if (index < m_top)
          m_top = index;
        else if (index >= m_top + PerPage(w))
          m_top = index - PerPage(w) + 1;
        w.Invalidate();
        return TRUE;
      case LVM_SCROLL:
        return Scroll(w, static_cast<int>(lp));
      case LVM_GETTOPINDEX:
        return m_top;
      case LVM_GETCOUNTPERPAGE:
        return PerPage(w);
      case LVM_REDRAWITEMS:
        w.Invalidate();
        return TRUE;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        Click(w, msg, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), static_cast<UINT>(wp));
        return 0;
      case WM_RBUTTONDOWN: {
        // An unanswered NM_RCLICK becomes a context-menu request.
        HWND h = w.Handle();
        // Click answers the parent's reply to NM_RCLICK, and Find(h) makes sure the list still
        // exists.
        if (!Click(w, msg, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), static_cast<UINT>(wp)) && Find(h))
          RequestContextMenu(w);
        return 0;
      }
      case WM_NOTIFY: {
        // The header's notifications go on to the list's parent.
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        // Forwarding needs the header as sender, a child list and a parent not being destroyed.
        if (hdr && hdr->hwndFrom == m_header && m_header && w.IsChild() && w.parent && !w.parent->destroying)
          return ::SendMessage(w.parent->Handle(), WM_NOTIFY, wp, lp);
        return 0;
      }
      default:
        return CommonControlImpl::Proc(w, msg, wp, lp);
    }
  }

  void PaintOwnerDrawn(Window& w, CDC& dc) override {
    // Only owner-drawn report views draw rows this way.
    if (!(w.style & LVS_OWNERDRAWFIXED) || !Report(w)) return;
    bool focused = ::GetFocus() == w.Handle();
    // One row past the page is drawn so a partly shown last row is painted; e.g. top 5 with 10 per
    // page draws rows 5 to 15.
    for (int i = m_top; i < Count() && i < m_top + PerPage(w) + 1; ++i) {
      // ODS_FOCUS needs both the item's focus bit and keyboard focus on the list.
      UINT state = ((Rows(i).state & LVIS_SELECTED) ? ODS_SELECTED : 0) |
                   (focused && (Rows(i).state & LVIS_FOCUSED) ? ODS_FOCUS : 0);
      SendDrawItem(w, dc, ODT_LISTVIEW, static_cast<UINT>(i), state, ItemRect(w, i, LVIR_BOUNDS),
                   static_cast<UINT_PTR>(Rows(i).param));
    }
  }

 private:
  int Count() const { return static_cast<int>(m_rows.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  Row& Rows(int i) { return m_rows[static_cast<size_t>(i)]; }
  static bool Report(const Window& w) { return (w.style & LVS_TYPEMASK) == LVS_REPORT; }

  std::string Text(int i, int sub) {
    const auto& texts = Rows(i).texts;
    return sub >= 0 && sub < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(sub)] : std::string();
  }

  int RowHeight(Window& w) {
    // The row height is computed once and cached, 0 meaning not yet; owner-drawn lists ask
    // MeasureItemHeight, passing kRowHeight.
    if (!m_rowHeight)
      m_rowHeight = (w.style & LVS_OWNERDRAWFIXED) ? MeasureItemHeight(w, ODT_LISTVIEW, kRowHeight) : kRowHeight;
    return static_cast<int>(m_rowHeight);
  }
  int HeaderHeight() const { return m_header ? kHeaderHeight : 0; }
  // Whole rows below the header, at least one; e.g. a 200-pixel window, a 24-pixel header and
  // 16-pixel rows give 11.
  int PerPage(Window& w) { return std::max(1, (w.rect.Height() - HeaderHeight()) / RowHeight(w)); }
  int TotalWidth(const Window& w) const {
    if (m_cols.empty()) return w.rect.Width();
    int total = 0;
    for (const Column& c : m_cols) total += c.cx;
    return total;
  }

  CRect ItemRect(Window& w, int i, int code) {
    // Rows are placed relative to m_top, so rows above it get negative tops; e.g. top 3 puts row 5
    // two rows below the header.
    int top = HeaderHeight() + (i - m_top) * RowHeight(w);
    // A 16-pixel icon slot is reserved only when a small image list is set.
    int icon = m_images[LVSIL_SMALL] ? 16 : 0;
    int first = m_cols.empty() ? w.rect.Width() : m_cols.front().cx;
    switch (code) {
      case LVIR_ICON: return CRect(0, top, icon, top + RowHeight(w));
      case LVIR_LABEL: return CRect(icon, top, first, top + RowHeight(w));
      default: return CRect(0, top, TotalWidth(w), top + RowHeight(w));
    }
  }

  // Sub-item 0 with LVIR_BOUNDS is the whole row, as the window system has it.
  CRect SubItemRect(Window& w, int i, int sub, int code) {
    if (sub == 0) return ItemRect(w, i, code);
    CRect r = ItemRect(w, i, LVIR_BOUNDS);
    int left = 0;
    // The left edge is the sum of earlier widths: widths 100, 80 and 60 put sub-item 2 at 180 to
    // 240.
    for (int c = 0; c < sub; ++c) left += m_cols[static_cast<size_t>(c)].cx;
    r.left = left;
    r.right = left + m_cols[static_cast<size_t>(sub)].cx;
    return r;
  }

  void HitTest(Window& w, LVHITTESTINFO& info) {
    // Starts as a miss, which is what points outside the rows or past the last item leave.
    info.iItem = info.iSubItem = -1;
    info.flags = LVHT_NOWHERE;
    int y = info.pt.y - HeaderHeight();
    if (y < 0 || info.pt.x < 0 || info.pt.x >= TotalWidth(w)) return;
    // e.g. y 40 below the header with 16-pixel rows and top 3 gives row 5.
    int i = m_top + y / RowHeight(w);
    if (!Valid(i)) return;
    info.iItem = i;
    info.iSubItem = 0;
    info.flags = LVHT_ONITEMLABEL;
    int right = 0;
    // The sub-item is the first column whose right edge lies past x; with no columns it stays 0.
    for (int c = 0; c < ColumnCount(); ++c) {
      right += m_cols[static_cast<size_t>(c)].cx;
      if (info.pt.x < right) {
        info.iSubItem = c;
        break;
      }
    }
  }

  LRESULT Insert(Window& w, const LVITEM* item) {
    // A negative index is refused; an index past the end appends.
    if (!item || item->iItem < 0) return -1;
    int i = std::min(item->iItem, Count());
    Row row;
    row.texts.resize(std::max<size_t>(1, m_cols.size()));
    if ((item->mask & LVIF_TEXT) && item->pszText && item->pszText != LPSTR_TEXTCALLBACK) row.texts[0] = item->pszText;
    if (item->mask & LVIF_IMAGE) row.image = item->iImage;
    if (item->mask & LVIF_PARAM) row.param = item->lParam;
    if (item->mask & LVIF_INDENT) row.indent = item->iIndent;
    m_rows.insert(m_rows.begin() + i, std::move(row));
    // The mark moves with the row it pointed at, including one at the insertion index.
    if (m_mark >= i) ++m_mark;
    w.Invalidate();
    HWND h = w.Handle();
    // LVN_INSERTITEM goes out before any state is applied, so a requested selection follows as its
    // own announced change through ApplyState.
    NMLISTVIEW nm{{}, i, 0, 0, 0, 0, {0, 0}, Rows(i).param};
    NotifyParent(w, LVN_INSERTITEM, &nm.hdr);
    // State is applied only when some masked bit is set, and only if the list and row survived the
    // notification.
    if ((item->mask & LVIF_STATE) && (item->state & item->stateMask) && Find(h) && Valid(i))
      ApplyState(w, i, item->state, item->stateMask);
    return i;
  }

  // Text, image, data and indent in one announced change; state on its own.
  LRESULT SetItem(Window& w, const LVITEM* item) {
    // Answers TRUE even when the parent refuses the state part.
    if (!item || !Valid(item->iItem)) return FALSE;
    int i = item->iItem;
    HWND h = w.Handle();
    // Only these four fields form the first change; LVIF_STATE is left for ApplyState.
    UINT changed = item->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
    if (changed) {
      // The states are announced with a change of state only: a handler of
      // selections must not take a change of text for one.
      NMLISTVIEW nm{{}, i, item->iSubItem, 0, 0, changed, {0, 0}, Rows(i).param};
      // A nonzero answer refuses the change; the list or row vanishing during the notification
      // also ends it.
      if (NotifyParent(w, LVN_ITEMCHANGING, &nm.hdr) || !Find(h) || !Valid(i)) return FALSE;
      Row& row = Rows(i);
      if (changed & LVIF_TEXT) {
        // A negative sub-item leaves the row untouched and sends no LVN_ITEMCHANGED.
        if (item->iSubItem < 0) return FALSE;
        // Grows the texts so a sub-item past the current size can be set.
        if (row.texts.size() <= static_cast<size_t>(item->iSubItem)) row.texts.resize(static_cast<size_t>(item->iSubItem) + 1);
        row.texts[static_cast<size_t>(item->iSubItem)] =
            item->pszText && item->pszText != LPSTR_TEXTCALLBACK ? item->pszText : "";
      }
      if (changed & LVIF_IMAGE) row.image = item->iImage;
      if (changed & LVIF_PARAM) row.param = item->lParam;
      if (changed & LVIF_INDENT) row.indent = item->iIndent;
      w.Invalidate();
      // Refreshed so LVN_ITEMCHANGED carries the new data when LVIF_PARAM changed it.
      nm.lParam = row.param;
      NotifyParent(w, LVN_ITEMCHANGED, &nm.hdr);
    }
    if ((item->mask & LVIF_STATE) && Find(h) && Valid(i)) ApplyState(w, i, item->state, item->stateMask);
    return TRUE;
  }

  LRESULT GetItem(LVITEM* item) {
    if (!item || !Valid(item->iItem)) return FALSE;
    Row& row = Rows(item->iItem);
    if (item->mask & LVIF_TEXT) CopyText(Text(item->iItem, item->iSubItem), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_IMAGE) item->iImage = row.image;
    if (item->mask & LVIF_PARAM) item->lParam = row.param;
    if (item->mask & LVIF_STATE) item->state = row.state & item->stateMask;
    if (item->mask & LVIF_INDENT) item->iIndent = row.indent;
    return TRUE;
  }

  // One announced state change of one item; false when refused or gone.
  bool SetState(Window& w, int i, UINT state, UINT mask) {
    if (!Valid(i)) return false;
    UINT old = Rows(i).state;
    // e.g. old 0x3, mask 0x2 and state 0 give 0x1; bits outside the mask keep their old values.
    UINT next = (old & ~mask) | (state & mask);
    if (next == old) return true;
    HWND h = w.Handle();
    // The notification carries the new and the old state, so the parent can see which bits flip.
    NMLISTVIEW nm{{}, i, 0, next, old, LVIF_STATE, {0, 0}, Rows(i).param};
    if (NotifyParent(w, LVN_ITEMCHANGING, &nm.hdr) || !Find(h) || !Valid(i)) return false;
    Rows(i).state = next;
    w.Invalidate();
    NotifyParent(w, LVN_ITEMCHANGED, &nm.hdr);
    return true;
  }

  // Selecting in a single-selection list, or focusing, first takes the
  // selection or focus from the other items.
  bool ApplyState(Window& w, int i, UINT state, UINT mask) {
    // Exclusive bits: LVIS_SELECTED only when selecting in an LVS_SINGLESEL list, LVIS_FOCUSED
    // whenever focusing; e.g. a click in a multi-selection list moves only the focus and keeps
    // other selections.
    UINT exclusive = ((mask & state & LVIS_SELECTED) && (w.style & LVS_SINGLESEL) ? LVIS_SELECTED : 0) |
                     (mask & state & LVIS_FOCUSED);
    HWND h = w.Handle();
    if (exclusive) {
      // Stops if the window is destroyed; a refusal on another item leaves it as it was and the
      // loop goes on.
      for (int j = 0; j < Count() && Find(h); ++j)
        if (j != i && (Rows(j).state & exclusive)) SetState(w, j, 0, exclusive);
    }
    return Find(h) && SetState(w, i, state, mask);
  }

  LRESULT Delete(Window& w, int i) {
    if (!Valid(i)) return FALSE;
    HWND h = w.Handle();
    NMLISTVIEW nm{{}, i, 0, 0, 0, 0, {0, 0}, Rows(i).param};
    // LVN_DELETEITEM goes out while the row still exists, so the parent can read it; its answer
    // cannot stop the deletion.
    NotifyParent(w, LVN_DELETEITEM, &nm.hdr);
    if (!Find(h) || !Valid(i)) return FALSE;
    m_rows.erase(m_rows.begin() + i);
    // A mark on the deleted row is dropped, one after it moves up.
    if (m_mark == i)
      m_mark = -1;
    else if (m_mark > i)
      --m_mark;
    // Keeps the top on a real row, or 0 when the list is empty.
    m_top = std::max(0, std::min(m_top, Count() - 1));
    w.Invalidate();
    return TRUE;
  }

  // LVN_DELETEALLITEMS first; unless the parent answers TRUE, LVN_DELETEITEM for each item.
  LRESULT DeleteAll(Window& w) {
    HWND h = w.Handle();
    NMLISTVIEW nm{{}, -1, 0, 0, 0, 0, {0, 0}, 0};
    // A nonzero answer skips the per-item notifications.
    if (!NotifyParent(w, LVN_DELETEALLITEMS, &nm.hdr)) {
      for (int i = 0; i < Count() && Find(h); ++i) {
        NMLISTVIEW one{{}, i, 0, 0, 0, 0, {0, 0}, Rows(i).param};
        NotifyParent(w, LVN_DELETEITEM, &one.hdr);
      }
    }
    if (!Find(h)) return FALSE;
    m_rows.clear();
    m_mark = -1;
    m_top = 0;
    w.Invalidate();
    return TRUE;
  }

  LRESULT NextItem(int start, UINT flags) {
    // The search starts after start, or at 0 for -1; with both flags an item must be selected and
    // focused.
    for (int i = start < 0 ? 0 : start + 1; i < Count(); ++i) {
      UINT state = Rows(i).state;
      if ((flags & LVNI_SELECTED) && !(state & LVIS_SELECTED)) continue;
      if ((flags & LVNI_FOCUSED) && !(state & LVIS_FOCUSED)) continue;
      return i;
    }
    return -1;
  }

  LRESULT FindItem(int start, const LVFINDINFO* info) {
    if (!info) return -1;
    std::string text = info->psz ? info->psz : "";
    for (int i = start < 0 ? 0 : start + 1; i < Count(); ++i) {
      // LVFI_PARAM is tested first; string searches compare the text of sub-item 0, by prefix with
      // LVFI_PARTIAL.
      if ((info->flags & LVFI_PARAM) && Rows(i).param == info->lParam) return i;
      if ((info->flags & (LVFI_STRING | LVFI_PARTIAL)) &&
          ((info->flags & LVFI_PARTIAL) ? TextStartsWith(Text(i, 0), text) : TextEquals(Text(i, 0), text)))
        return i;
    }
    return -1;
  }

  LRESULT InsertColumn(Window& w, int index, const LVCOLUMN* column) {
    if (!column || index < 0) return -1;
    // An index past the end appends; the rows' texts are not touched, and Text returns empty for a
    // missing slot.
    int at = std::min(index, ColumnCount());
    Column c;
    if (column->mask & LVCF_FMT) c.fmt = column->fmt;
    if (column->mask & LVCF_WIDTH) c.cx = column->cx;
    if ((column->mask & LVCF_TEXT) && column->pszText) c.text = column->pszText;
    m_cols.insert(m_cols.begin() + at, c);
    w.Invalidate();
    return at;
  }

  LRESULT ColumnInfo(Window& w, int index, LVCOLUMN* column, bool set) {
    if (!column || index < 0 || index >= ColumnCount()) return FALSE;
    Column& c = m_cols[static_cast<size_t>(index)];
    if (set) {
      if (column->mask & LVCF_FMT) c.fmt = column->fmt;
      if ((column->mask & LVCF_TEXT) && column->pszText) c.text = column->pszText;
      // A width goes through SetColumnWidth and its result is returned, after format and text are
      // already stored.
      if (column->mask & LVCF_WIDTH) return SetColumnWidth(w, index, column->cx);
      w.Invalidate();
      return TRUE;
    }
    if (column->mask & LVCF_FMT) column->fmt = c.fmt;
    if (column->mask & LVCF_WIDTH) column->cx = c.cx;
    if (column->mask & LVCF_TEXT) CopyText(c.text, column->pszText, column->cchTextMax);
    if (column->mask & LVCF_SUBITEM) column->iSubItem = index;
    return TRUE;
  }

  // A width change reaches the parent as the header's HDN_ITEMCHANGING /
  // HDN_ITEMCHANGED (the header's id is 0).
  LRESULT SetColumnWidth(Window& w, int index, int cx) {
    if (index < 0 || index >= ColumnCount()) return FALSE;
    if (cx == kAutosize || cx == kAutosizeUseHeader) {
      // Autosize measures the cells of that column (and the header text with kAutosizeUseHeader)
      // and adds 12; e.g. a widest text of 88 gives 100.
      int widest = cx == kAutosizeUseHeader ? TextWidth(m_cols[static_cast<size_t>(index)].text) : 0;
      for (int i = 0; i < Count(); ++i) widest = std::max(widest, TextWidth(Text(i, index)));
      cx = widest + 12;
    }
    HWND h = w.Handle();
    HDITEM item{HDI_WIDTH, cx, nullptr, nullptr, 0, 0, 0, 0, 0};
    NMHEADER nm{{m_header, 0, HDN_ITEMCHANGING}, index, 0, &item};
    // The notification is addressed as coming from the header, which the WM_NOTIFY case above
    // forwards to the parent; a nonzero answer refuses the width, and without a header the width
    // is set with no notification.
    if (m_header && Send(w, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm))) return FALSE;
    if (!Find(h) || index >= ColumnCount()) return FALSE;
    m_cols[static_cast<size_t>(index)].cx = cx;
    w.Invalidate();
    nm.hdr.code = HDN_ITEMCHANGED;
    if (m_header) Send(w, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
    return TRUE;
  }

  LRESULT Scroll(Window& w, int dy) {
    HWND h = w.Handle();
    NMLVSCROLL nm{{}, 0, dy};
    NotifyParent(w, LVN_BEGINSCROLL, &nm.hdr);
    if (!Find(h)) return FALSE;
    // Pixels become whole rows, truncated toward zero; the top stays between 0 and Count minus
    // PerPage, e.g. 25 rows at 10 per page scroll no further than 15.
    int rows = dy / RowHeight(w);
    m_top = std::max(0, std::min(m_top + rows, std::max(0, Count() - PerPage(w))));
    w.Invalidate();
    NotifyParent(w, LVN_ENDSCROLL, &nm.hdr);
    return TRUE;
  }

  // A click selects and focuses the row under it (a click on no row clears
  // the selection), then NM_CLICK / NM_DBLCLK / NM_RCLICK and, when the
  // click activates, LVN_ITEMACTIVATE.
  // Answers the parent's answer to the NM_* notification.
  LRESULT Click(Window& w, UINT msg, CPoint point, UINT keys) {
    HWND h = w.Handle();
    // A nonzero return here keeps WM_RBUTTONDOWN from asking for a context menu.
    if (!w.Enabled()) return 1;
    ::SetFocus(h);
    if (!Find(h)) return 1;
    LVHITTESTINFO hit{point, 0, -1, -1};
    HitTest(w, hit);
    if (hit.iItem >= 0) {
      // Selecting and focusing through ApplyState takes the focus, and in a single-selection list
      // the selection, from other rows.
      ApplyState(w, hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      m_mark = hit.iItem;
    } else if (msg != WM_RBUTTONDOWN) {
      for (int j = 0; j < Count() && Find(h); ++j)
        if (Rows(j).state & LVIS_SELECTED) SetState(w, j, 0, LVIS_SELECTED);
    }
    if (!Find(h)) return 1;
    UINT code = msg == WM_LBUTTONDOWN ? NM_CLICK : msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RCLICK;
    LPARAM param = Valid(hit.iItem) ? Rows(hit.iItem).param : 0;
    NMITEMACTIVATE nm{{}, hit.iItem, hit.iSubItem, 0, 0, 0, point, param, keys};
    LRESULT answer = NotifyParent(w, code, &nm.hdr);
    // LVS_EX_ONECLICKACTIVATE makes a single click activate, otherwise a double click does; a
    // right click never does.
    bool oneClick = (m_ex & LVS_EX_ONECLICKACTIVATE) != 0;
    bool activates = (code == NM_CLICK && oneClick) || (code == NM_DBLCLK && !oneClick);
    if (activates && hit.iItem >= 0 && Find(h)) {
      NMITEMACTIVATE act{{}, hit.iItem, hit.iSubItem, 0, 0, 0, point, param, keys};
      NotifyParent(w, LVN_ITEMACTIVATE, &act.hdr);
    }
    return answer;
  }

  std::vector<Column> m_cols;
  std::vector<Row> m_rows;
  DWORD m_ex = 0;
  HIMAGELIST m_images[3] = {nullptr, nullptr, nullptr};
  // -1 when there is no selection mark; Insert and Delete keep it on its row.
  int m_mark = -1;
  int m_top = 0;
  UINT m_rowHeight = 0;
  HWND m_header = nullptr;
};

class HeaderImpl : public ControlImpl {
 public:
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == HDM_GETITEMCOUNT) {
      // The count comes from the parent list's columns; with any other parent it is 0.
      auto* list = w.parent ? dynamic_cast<ListViewImpl*>(w.parent->impl.get()) : nullptr;
      return list ? list->ColumnCount() : 0;
    }
    return ControlImpl::Proc(w, msg, wp, lp);
  }
};

}  // namespace

std::unique_ptr<ControlImpl> MakeListViewImpl() { return std::make_unique<ListViewImpl>(); }
std::unique_ptr<ControlImpl> MakeHeaderImpl() { return std::make_unique<HeaderImpl>(); }

}  // namespace kvx

int CHeaderCtrl::GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_LISTVIEW, "", style, rect, parent, id);
}

int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }

int CListCtrl::InsertItem(const LVITEM* item) {
  return static_cast<int>(SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(item)));
}

int CListCtrl::InsertItem(int index, LPCTSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int index, LPCTSTR text, int image) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM param) {
  LVITEM item{mask, index, 0, state, stateMask, const_cast<LPSTR>(text), 0, image, param, 0};
  return InsertItem(&item);
}

BOOL CListCtrl::DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, kvx::IndexParam(index))); }
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }

BOOL CListCtrl::SetItem(const LVITEM* item) {
  return static_cast<BOOL>(SendMessage(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CListCtrl::GetItem(LVITEM* item) const {
  return static_cast<BOOL>(SendMessage(LVM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCTSTR text) {
  LVITEM item{LVIF_TEXT, index, subItem, 0, 0, const_cast<LPSTR>(text), 0, 0, 0, 0};
  return static_cast<BOOL>(SendMessage(LVM_SETITEMTEXT, kvx::IndexParam(index), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int index, int subItem) const {
  return kvx::GrowingText([&](LPSTR buffer, int size) { return GetItemText(index, subItem, buffer, size); });
}

int CListCtrl::GetItemText(int index, int subItem, LPTSTR buffer, int size) const {
  LVITEM item{LVIF_TEXT, index, subItem, 0, 0, buffer, size, 0, 0, 0};
  return static_cast<int>(SendMessage(LVM_GETITEMTEXT, kvx::IndexParam(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  LVITEM item{LVIF_PARAM, index, 0, 0, 0, nullptr, 0, 0, static_cast<LPARAM>(data), 0};
  return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEM item{LVIF_PARAM, index, 0, 0, 0, nullptr, 0, 0, 0, 0};
  return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEM item{LVIF_STATE, index, 0, state, mask, nullptr, 0, 0, 0, 0};
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, kvx::IndexParam(index), reinterpret_cast<LPARAM>(&item)));
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
  return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, kvx::IndexParam(index), mask));
}

int CListCtrl::GetNextItem(int start, int flags) const {
  return static_cast<int>(SendMessage(LVM_GETNEXTITEM, kvx::IndexParam(start), flags));
}

// A position is the selected index plus one, so that 0 (NULL) ends the walk.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // e.g. with items 2 and 5 selected the first position is 3; GetNextSelectedItem then returns 2
  // and moves to 6, then returns 5 and moves to 0.
  int first = GetNextItem(-1, LVNI_SELECTED);
  return reinterpret_cast<POSITION>(static_cast<INT_PTR>(first + 1));
}

int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int index = static_cast<int>(reinterpret_cast<INT_PTR>(pos)) - 1;
  pos = reinterpret_cast<POSITION>(static_cast<INT_PTR>(GetNextItem(index, LVNI_SELECTED) + 1));
  return index;
}

int CListCtrl::GetSelectionMark() const { return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK)); }
int CListCtrl::SetSelectionMark(int index) { return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, index)); }
UINT CListCtrl::GetSelectedCount() const { return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT)); }

int CListCtrl::FindItem(LVFINDINFO* info, int start) const {
  return static_cast<int>(SendMessage(LVM_FINDITEM, kvx::IndexParam(start), reinterpret_cast<LPARAM>(info)));
}

int CListCtrl::InsertColumn(int index, const LVCOLUMN* column) {
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, kvx::IndexParam(index), reinterpret_cast<LPARAM>(column)));
}

int CListCtrl::InsertColumn(int index, LPCTSTR heading, int format, int width, int subItem) {
  // A width of -1 leaves LVCF_WIDTH unset, so the column starts at width 0.
  LVCOLUMN column{LVCF_TEXT | LVCF_FMT, format, 0, const_cast<LPSTR>(heading), 0, subItem, 0, 0};
  if (width != -1) {
    column.mask |= LVCF_WIDTH;
    column.cx = width;
  }
  return InsertColumn(index, &column);
}

BOOL CListCtrl::DeleteColumn(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, kvx::IndexParam(index))); }

BOOL CListCtrl::GetColumn(int index, LVCOLUMN* column) const {
  return static_cast<BOOL>(SendMessage(LVM_GETCOLUMN, kvx::IndexParam(index), reinterpret_cast<LPARAM>(column)));
}

BOOL CListCtrl::SetColumn(int index, const LVCOLUMN* column) {
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMN, kvx::IndexParam(index), reinterpret_cast<LPARAM>(column)));
}

int CListCtrl::GetColumnWidth(int index) const { return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, kvx::IndexParam(index))); }

BOOL CListCtrl::SetColumnWidth(int index, int width) {
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, kvx::IndexParam(index), MAKELPARAM(width, 0)));
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  return static_cast<CHeaderCtrl*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER))));
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style));
}

DWORD CListCtrl::GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }

CImageList* CListCtrl::SetImageList(CImageList* images, int which) {
  LRESULT old = SendMessage(LVM_SETIMAGELIST, kvx::IndexParam(which), reinterpret_cast<LPARAM>(images ? images->m_hImageList : nullptr));
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(old));
}

CImageList* CListCtrl::GetImageList(int which) const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, kvx::IndexParam(which))));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // The LVIR_ code travels in rect->left, as LVM_GETITEMRECT reads it.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, kvx::IndexParam(index), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int index, int subItem, int code, CRect& rect) const {
  // The code goes in left and the sub-item in top, as LVM_GETSUBITEMRECT reads them.
  rect.left = code;
  rect.top = subItem;
  return static_cast<BOOL>(SendMessage(LVM_GETSUBITEMRECT, kvx::IndexParam(index), reinterpret_cast<LPARAM>(&rect)));
}

int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  LVHITTESTINFO info{point, 0, -1, -1};
  int index = HitTest(&info);
  if (flags) *flags = info.flags;
  return index;
}

int CListCtrl::HitTest(LVHITTESTINFO* info) const {
  return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO* info) {
  return static_cast<int>(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOk) {
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, kvx::IndexParam(index), partialOk));
}

int CListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() const { return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)); }
// The list scrolls by size.cy pixels, rounded toward zero to whole rows.
BOOL CListCtrl::Scroll(CSize size) { return static_cast<BOOL>(SendMessage(LVM_SCROLL, kvx::IndexParam(size.cx), size.cy)); }
BOOL CListCtrl::RedrawItems(int first, int last) {
  return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, kvx::IndexParam(first), last));
}

void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CListCtrl::OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) {
  // WM_DRAWITEM goes to DrawItem, which does nothing in this class, and counts as handled.
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wp, lp, result);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lp));
  return TRUE;
}
