// Tree views. Code expands and selects quietly (TVM_EXPAND, TVM_SELECTITEM
// send no expansion notifications); the user's expansions, clicks and label
// edits reach the parent as TVN_* and NM_* notifications.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "framework/ctrls.h"
#include "window_impl.h"

namespace kvx {
namespace {

// HitTest reports this flag when the point lies left of the button column of the row's item.
constexpr UINT kOnItemIndent = 0x0008;

// Siblings are linked both ways, so stepping to a neighbour, inserting at
// either end and deleting any item take the same time however many siblings
// there are: a group of many objects fills and empties in time linear in them.
struct Chain {
  // Ids start at 1, so 0 in either end means the chain is empty.
  UINT_PTR first = 0;
  UINT_PTR last = 0;
};

// A tree item, stored in m_nodes under its id; parent, previous and next hold ids, with 0 meaning
// none.
struct Node {
  UINT_PTR parent = 0;  // 0: a top-level item
  UINT_PTR previous = 0;
  UINT_PTR next = 0;
  Chain children;
  std::string text;
  int image = 0;
  int selectedImage = 0;
  // TVIS_* bits; Insert strips TVIS_SELECTED, and Select and EnsureVisible set bits directly
  // without any notification.
  UINT state = 0;
  LPARAM param = 0;
  int childrenMark = 0;  // cChildren: 1 or I_CHILDRENCALLBACK announce children not inserted yet
};

// A handle is the item's id cast to a pointer; ids come from a counter that only grows, so a
// deleted item's handle never names a later item.
HTREEITEM Handle(UINT_PTR id) { return reinterpret_cast<HTREEITEM>(id); }
UINT_PTR Id(HTREEITEM h) { return reinterpret_cast<UINT_PTR>(h); }

class TreeImpl : public CommonControlImpl {
 public:
  TreeImpl() : CommonControlImpl(TVN_KEYDOWN) {}
  // Every case reads lp as an item handle, even those where lp carries something else; only the
  // cases that need an item use it.
  LRESULT Proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) override {
    auto item = reinterpret_cast<HTREEITEM>(lp);
    switch (msg) {
      case TVM_INSERTITEM:
        return reinterpret_cast<LRESULT>(Insert(w, reinterpret_cast<const TVINSERTSTRUCT*>(lp)));
      case TVM_DELETEITEM:
        return Delete(w, item);
      case TVM_EXPAND:
        // Existence is checked first because Expand dereferences the node unchecked; notify is
        // false, so code expansion sends no TVN_ITEMEXPANDING, and the result is TRUE only when
        // the state actually changed.
        return Get(Id(item)) && Expand(w, Id(item), static_cast<UINT>(wp), false);
      case TVM_GETCOUNT:
        // Counts every item, collapsed subtrees included.
        return static_cast<LRESULT>(m_nodes.size());
      case TVM_GETNEXTITEM:
        return reinterpret_cast<LRESULT>(Handle(Next(Id(item), static_cast<UINT>(wp))));
      case TVM_SELECTITEM:
        // An unknown handle selects 0, which clears the selection. TVGN_FIRSTVISIBLE only scrolls,
        // and any other code does nothing, yet both still return TRUE.
        if (wp == TVGN_CARET) return Select(w, Get(Id(item)) ? Id(item) : 0, TVC_UNKNOWN);
        if (wp == TVGN_FIRSTVISIBLE) EnsureVisible(w, Id(item));
        return TRUE;
      case TVM_GETITEM:
        return GetItem(reinterpret_cast<TVITEM*>(lp));
      case TVM_SETITEM:
        return SetItem(w, reinterpret_cast<const TVITEM*>(lp));
      case TVM_SETIMAGELIST: {
        // wp indexes the two-slot m_images; any other value returns 0 and stores nothing.
        if (wp > 1) return 0;
        HIMAGELIST old = m_images[wp];
        m_images[wp] = reinterpret_cast<HIMAGELIST>(lp);
        w.Invalidate();
        return reinterpret_cast<LRESULT>(old);
      }
      case TVM_GETIMAGELIST:
        return wp <= 1 ? reinterpret_cast<LRESULT>(m_images[wp]) : 0;
      case TVM_EDITLABEL:
        return reinterpret_cast<LRESULT>(BeginEdit(w, Id(item)));
      case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(m_edit);
      case TVM_ENDEDITLABELNOW:
      case KVXM_ENDLABELEDIT:
        return EndEdit(w, wp != 0);
      case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
        return info ? reinterpret_cast<LRESULT>(Handle(HitTest(w, *info))) : 0;
      }
      case TVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lp);
        if (!rect) return FALSE;
        HTREEITEM target;  // the item travels in the rectangle, as the window system has it
        // The handle must be copied out before ItemRect overwrites the same rectangle with the
        // result.
        std::memcpy(&target, rect, sizeof target);
        return ItemRect(w, Id(target), wp != 0, *rect);
      }
      case TVM_ENSUREVISIBLE:
        return EnsureVisible(w, Id(item));
      case KVXM_USEREXPAND:
        // Same as TVM_EXPAND, but it goes through the path the user's own expansion takes: the
        // parent is asked first and told afterwards.
        return Get(Id(item)) && Expand(w, Id(item), static_cast<UINT>(wp), true);
      case WM_COMMAND:
        // The label editor losing the focus ends the edit, keeping its text.
        if (m_edit && reinterpret_cast<HWND>(lp) == m_edit && HIWORD(wp) == EN_KILLFOCUS) EndEdit(w, false);
        return 0;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
        // The clicks are consumed here and never reach the default processing.
        Click(w, msg, CPoint(GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        return 0;
      default:
        return CommonControlImpl::Proc(w, msg, wp, lp);
    }
  }

 private:
  // Returns nullptr for 0 and for ids already deleted; the pointer stays valid until that item is
  // erased, since erasing other entries leaves it alone.
  Node* Get(UINT_PTR id) {
    auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : &it->second;
  }
  // Parent 0 means the top-level chain; callers pass 0 or an id present in m_nodes.
  Chain& Siblings(UINT_PTR parent) { return parent ? m_nodes[parent].children : m_roots; }
  // An item counts as having children when any are inserted or when its childrenMark announces
  // some.
  bool HasChildren(const Node& n) const { return n.children.first != 0 || n.childrenMark != 0; }

  // Puts `id` among its parent's children after `after` (0: first).
  void Link(UINT_PTR id, UINT_PTR after) {
    // The node must already be in m_nodes with its parent set, because that picks the chain it
    // joins.
    Node& n = m_nodes[id];
    Chain& chain = Siblings(n.parent);
    n.previous = after;
    // The next two lines patch the neighbours, or the chain's ends where there is none. Example:
    // with chain A,B, Link(X, A) gives X.previous=A, X.next=B, A.next=X, B.previous=X; with an
    // empty chain, Link(X, 0) makes X both first and last.
    n.next = after ? m_nodes[after].next : chain.first;
    (after ? m_nodes[after].next : chain.first) = id;
    (n.next ? m_nodes[n.next].previous : chain.last) = id;
  }

  // Mirrors Link: a missing neighbour means the item was at an end, so the chain's first or last
  // moves instead.
  void Unlink(UINT_PTR id) {
    Node& n = m_nodes[id];
    Chain& chain = Siblings(n.parent);
    (n.previous ? m_nodes[n.previous].next : chain.first) = n.next;
    (n.next ? m_nodes[n.next].previous : chain.last) = n.previous;
    // The parent is kept; only the sibling links are cleared.
    n.previous = n.next = 0;
  }

  // Builds the TVITEM sent with notifications. For 0 or a deleted id only the handle and mask are
  // filled, with state 0 and null text. pszText points into the node's string, so it is valid only
  // while that text is unchanged.
  TVITEM Describe(UINT_PTR id) {
    Node* n = Get(id);
    TVITEM item{TVIF_HANDLE | TVIF_PARAM | TVIF_STATE | TVIF_TEXT, Handle(id), 0, 0, nullptr, 0, 0, 0, 0, 0};
    if (n) {
      item.state = n->state;
      item.pszText = const_cast<LPSTR>(n->text.c_str());
      item.lParam = n->param;
    }
    return item;
  }

  // Returns null for a null request or an unknown parent, without inserting anything.
  HTREEITEM Insert(Window& w, const TVINSERTSTRUCT* in) {
    if (!in) return nullptr;
    // TVI_ROOT and a null parent both mean top level.
    UINT_PTR parent = (in->hParent == TVI_ROOT || !in->hParent) ? 0 : Id(in->hParent);
    if (parent && !Get(parent)) return nullptr;
    Node n;
    n.parent = parent;
    const TVITEM& it = in->item;
    // A callback text pointer is not stored; the label stays empty.
    if ((it.mask & TVIF_TEXT) && it.pszText && it.pszText != LPSTR_TEXTCALLBACK) n.text = it.pszText;
    if (it.mask & TVIF_IMAGE) n.image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE) n.selectedImage = it.iSelectedImage;
    // Only bits in both state and stateMask are taken, and never TVIS_SELECTED, so a new item
    // never starts out selected behind m_sel's back.
    if (it.mask & TVIF_STATE) n.state = it.state & it.stateMask & ~static_cast<UINT>(TVIS_SELECTED);
    if (it.mask & TVIF_PARAM) n.param = it.lParam;
    if (it.mask & TVIF_CHILDREN) n.childrenMark = it.cChildren;
    UINT_PTR id = m_next++;
    // The reference survives the insertion into m_nodes below, because unordered_map insertion
    // keeps references to elements valid. With no hInsertAfter match, the item is appended after
    // the last sibling.
    const Chain& siblings = Siblings(parent);
    UINT_PTR after = siblings.last;
    if (in->hInsertAfter == TVI_FIRST) {
      after = 0;
    } else if (in->hInsertAfter == TVI_SORT) {
      // After the last sibling whose text does not sort above the new one.
      after = 0;
      // Walks siblings in order and stops at the first whose text sorts above the new text.
      // Example: inserting "c" among "a","c" gives after = the existing "c", so equal labels keep
      // insertion order; inserting "b" stops at "c", giving after = "a".
      for (UINT_PTR s = siblings.first; s && !TextLess(n.text, m_nodes[s].text); s = m_nodes[s].next) after = s;
    } else if (in->hInsertAfter && in->hInsertAfter != TVI_LAST) {
      Node* given = Get(Id(in->hInsertAfter));
      // An unknown handle, or an item under another parent, leaves after at the last sibling, so
      // the item is appended.
      if (given && given->parent == parent) after = Id(in->hInsertAfter);
    }
    // Stored before Link, since Link reads the node from m_nodes.
    m_nodes[id] = std::move(n);
    Link(id, after);
    w.Invalidate();
    return Handle(id);
  }

  // Preorder: the item, then its children's subtrees in sibling order; recursion depth equals the
  // tree's depth.
  void Collect(UINT_PTR id, std::vector<UINT_PTR>& out) {
    out.push_back(id);
    if (Node* n = Get(id))
      for (UINT_PTR c = n->children.first; c; c = m_nodes[c].next) Collect(c, out);
  }

  // TVN_DELETEITEM for the item and everything below it, then they are gone.
  LRESULT Delete(Window& w, HTREEITEM item) {
    std::vector<UINT_PTR> doomed;
    // TVI_ROOT or a null handle deletes every top-level subtree, and so every item.
    if (item == TVI_ROOT || !item) {
      for (UINT_PTR r = m_roots.first; r; r = m_nodes[r].next) Collect(r, doomed);
    } else if (Get(Id(item))) {
      Collect(Id(item), doomed);
    } else {
      // An unknown handle sends no notification.
      return FALSE;
    }
    // The parent's handlers may destroy this window, so each later step re-checks the handle with
    // Find.
    HWND h = w.Handle();
    // A label editor on a doomed item is cancelled first, so it never outlives its item.
    if (m_editing && std::find(doomed.begin(), doomed.end(), m_editing) != doomed.end()) EndEdit(w, true);
    for (UINT_PTR id : doomed) {
      // Skips items the parent deleted from inside an earlier TVN_DELETEITEM, and stops notifying
      // once the window is gone.
      if (!Find(h) || !Get(id)) continue;
      NMTREEVIEW nm{};
      nm.itemOld = Describe(id);
      // Parents are notified before their children, while all doomed items still exist and can be
      // queried.
      NotifyParent(w, TVN_DELETEITEM, &nm.hdr);
    }
    // If a handler destroyed the window, the nodes are left as they are.
    if (!Find(h)) return FALSE;
    // An item below one already gone goes with it, without unlinking.
    for (UINT_PTR id : doomed) {
      Node* n = Get(id);
      if (!n) continue;
      // Preorder means a parent is erased before its children, so a child whose parent is already
      // gone is not unlinked from a chain that no longer exists.
      if (!n->parent || Get(n->parent)) Unlink(id);
      // The selection is dropped without TVN_SELCHANGED.
      if (m_sel == id) m_sel = 0;
      m_nodes.erase(id);
    }
    w.Invalidate();
    return TRUE;
  }

  // Expansion by the user (notify) asks the parent first with TVN_ITEMEXPANDING,
  // which may fill the item's children or refuse; an item without children
  // and without the mark that it has some does not expand.
  bool Expand(Window& w, UINT_PTR id, UINT code, bool notify) {
    Node* n = Get(id);
    bool expanded = (n->state & TVIS_EXPANDED) != 0;
    // TVE_TOGGLE, or any other code, flips the state; for example, a collapsed item with
    // TVE_EXPAND gives want = true.
    bool want = code == TVE_EXPAND ? true : code == TVE_COLLAPSE ? false : !expanded;
    // No change means no notifications and a false result.
    if (want == expanded) return false;
    HWND h = w.Handle();
    NMTREEVIEW nm{};
    nm.action = want ? TVE_EXPAND : TVE_COLLAPSE;
    if (notify) {
      // Only the user's expansion requires children or the mark; quiet expansion can mark a leaf
      // as expanded.
      if (!HasChildren(*n)) return false;
      nm.itemNew = Describe(id);
      // A nonzero answer refuses. The handler may delete the item or destroy the window, so the
      // node is looked up again before use.
      if (NotifyParent(w, TVN_ITEMEXPANDING, &nm.hdr) || !Find(h) || !(n = Get(id))) return false;
    }
    if (want)
      n->state |= TVIS_EXPANDED;
    else
      n->state &= ~static_cast<UINT>(TVIS_EXPANDED);
    w.Invalidate();
    if (notify) {
      // Described again so the notification carries the new TVIS_EXPANDED state.
      nm.itemNew = Describe(id);
      NotifyParent(w, TVN_ITEMEXPANDED, &nm.hdr);
    }
    return true;
  }

  // id 0 clears the selection; the parent may veto the change through TVN_SELCHANGING.
  LRESULT Select(Window& w, UINT_PTR id, UINT action) {
    // Reselecting the current item succeeds with no notifications.
    if (id == m_sel) return TRUE;
    HWND h = w.Handle();
    NMTREEVIEW nm{};
    nm.action = action;
    nm.itemOld = Describe(m_sel);
    nm.itemNew = Describe(id);
    if (NotifyParent(w, TVN_SELCHANGING, &nm.hdr) || !Find(h)) return FALSE;
    // The target may have been deleted by the TVN_SELCHANGING handler.
    if (id && !Get(id)) return FALSE;
    if (Node* old = Get(m_sel)) old->state &= ~static_cast<UINT>(TVIS_SELECTED);
    m_sel = id;
    if (Node* n = Get(id)) {
      n->state |= TVIS_SELECTED;
      // Collapsed ancestors are opened quietly so the selected item is in Visible.
      for (Node* p = Get(n->parent); p; p = Get(p->parent)) p->state |= TVIS_EXPANDED;
    }
    w.Invalidate();
    // The old item is described again after the change; if it was deleted meanwhile, or there was
    // none, this gives the bare handle.
    nm.itemOld = Describe(nm.itemOld.hItem ? Id(nm.itemOld.hItem) : 0);
    nm.itemNew = Describe(id);
    NotifyParent(w, TVN_SELCHANGED, &nm.hdr);
    return TRUE;
  }

  UINT_PTR Next(UINT_PTR id, UINT code) {
    Node* n = Get(id);
    switch (code) {
      case TVGN_ROOT:
      // The item in row m_top of the visible list, or 0 if m_top lies past its end.
      case TVGN_FIRSTVISIBLE: {
        if (code == TVGN_ROOT) return m_roots.first;
        std::vector<UINT_PTR> visible = Visible();
        return m_top < static_cast<int>(visible.size()) ? visible[static_cast<size_t>(m_top)] : 0;
      }
      case TVGN_CARET: return m_sel;
      case TVGN_PARENT: return n ? n->parent : 0;
      case TVGN_CHILD:
        // With no item, TVGN_CHILD gives the first top-level item.
        if (!id) return m_roots.first;
        return n ? n->children.first : 0;
      case TVGN_NEXT: return n ? n->next : 0;
      case TVGN_PREVIOUS: return n ? n->previous : 0;
      // Rebuilds the visible list on every call, so stepping through n visible items costs n times
      // their count.
      case TVGN_NEXTVISIBLE:
      case TVGN_PREVIOUSVISIBLE: {
        std::vector<UINT_PTR> visible = Visible();
        auto it = std::find(visible.begin(), visible.end(), id);
        if (it == visible.end()) return 0;
        if (code == TVGN_NEXTVISIBLE) return it + 1 < visible.end() ? *(it + 1) : 0;
        return it != visible.begin() ? *(it - 1) : 0;
      }
      default: return 0;
    }
  }

  // Fills only the fields named in mask; returns FALSE for a null request or an unknown item.
  LRESULT GetItem(TVITEM* item) {
    Node* n = item ? Get(Id(item->hItem)) : nullptr;
    if (!n) return FALSE;
    // Copies into the caller's buffer, whose size is given by cchTextMax.
    if (item->mask & TVIF_TEXT) CopyText(n->text, item->pszText, item->cchTextMax);
    if (item->mask & TVIF_IMAGE) item->iImage = n->image;
    if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selectedImage;
    // A zero stateMask returns every bit.
    if (item->mask & TVIF_STATE) item->state = n->state & (item->stateMask ? item->stateMask : 0xFFFFFFFFu);
    if (item->mask & TVIF_PARAM) item->lParam = n->param;
    // A set childrenMark is returned as is (it may be I_CHILDRENCALLBACK); otherwise the result is
    // 1 or 0 depending on whether any children are inserted.
    if (item->mask & TVIF_CHILDREN) item->cChildren = n->childrenMark ? n->childrenMark : n->children.first != 0;
    return TRUE;
  }

  // Changes only the fields named in mask; there are no notifications, even when expansion bits
  // change.
  LRESULT SetItem(Window& w, const TVITEM* item) {
    Node* n = item ? Get(Id(item->hItem)) : nullptr;
    if (!n) return FALSE;
    // A null text clears the label; a callback pointer leaves the label as it was.
    if ((item->mask & TVIF_TEXT) && item->pszText != LPSTR_TEXTCALLBACK) n->text = item->pszText ? item->pszText : "";
    if (item->mask & TVIF_IMAGE) n->image = item->iImage;
    if (item->mask & TVIF_SELECTEDIMAGE) n->selectedImage = item->iSelectedImage;
    // Only stateMask bits change. Example: state 0x02, stateMask 0x20 and given state 0x20 give
    // 0x22.
    if (item->mask & TVIF_STATE) n->state = (n->state & ~item->stateMask) | (item->state & item->stateMask);
    if (item->mask & TVIF_PARAM) n->param = item->lParam;
    if (item->mask & TVIF_CHILDREN) n->childrenMark = item->cChildren;
    w.Invalidate();
    return TRUE;
  }

  // The items a reader sees: top-level items and the children of expanded items.
  std::vector<UINT_PTR> Visible() {
    std::vector<UINT_PTR> out;
    std::vector<UINT_PTR> stack;
    // Roots are pushed last to first, so the first root is popped first and the result is
    // preorder. Example: root A expanded with children A1, A2, then root B, gives A, A1, A2, B.
    for (UINT_PTR r = m_roots.last; r; r = m_nodes[r].previous) stack.push_back(r);
    while (!stack.empty()) {
      UINT_PTR id = stack.back();
      stack.pop_back();
      out.push_back(id);
      Node& n = m_nodes[id];
      // A collapsed item hides its whole subtree, even descendants marked as expanded.
      if (n.state & TVIS_EXPANDED)
        for (UINT_PTR c = n.children.last; c; c = m_nodes[c].previous) stack.push_back(c);
    }
    return out;
  }

  // Counts ancestors, so a top-level item is level 0.
  int Level(UINT_PTR id) {
    int level = 0;
    for (Node* n = Get(id); n && n->parent; n = Get(n->parent)) ++level;
    return level;
  }

  int Indent(const Window& w, UINT_PTR id) {
    // Example: a level-2 item is 3 * kTreeIndent in with TVS_LINESATROOT and 2 * kTreeIndent
    // without it.
    return (Level(id) + ((w.style & TVS_LINESATROOT) ? 1 : 0)) * kTreeIndent;
  }

  // At least 1, so a window shorter than a row still counts as one row.
  int PerPage(const Window& w) const { return std::max(1, w.rect.Height() / kTreeRowHeight); }

  bool ItemRect(Window& w, UINT_PTR id, bool textOnly, RECT& rect) {
    std::vector<UINT_PTR> visible = Visible();
    auto it = std::find(visible.begin(), visible.end(), id);
    // False for items under a collapsed ancestor; rect is then left untouched.
    if (it == visible.end()) return false;
    // Rows scrolled above m_top give a negative top. Example: row 5 with m_top 2 gives 3 *
    // kTreeRowHeight.
    int top = (static_cast<int>(it - visible.begin()) - m_top) * kTreeRowHeight;
    if (!textOnly) {
      rect = CRect(0, top, w.rect.Width(), top + kTreeRowHeight);
      return true;
    }
    // When a normal image list is set, 16 pixels are left for the icon before the text.
    int left = Indent(w, id) + (m_images[TVSIL_NORMAL] ? 16 : 0);
    rect = CRect(left, top, left + TextWidth(m_nodes[id].text) + 4, top + kTreeRowHeight);
    return true;
  }

  UINT_PTR HitTest(Window& w, TVHITTESTINFO& info) {
    info.hItem = nullptr;
    info.flags = TVHT_NOWHERE;
    std::vector<UINT_PTR> visible = Visible();
    // Integer division truncates toward zero, so y = -5 would map to row m_top; the negative case
    // is refused explicitly below.
    int row = m_top + info.pt.y / kTreeRowHeight;
    // Above the first row or below the last one: TVHT_NOWHERE, no item.
    if (info.pt.y < 0 || row >= static_cast<int>(visible.size())) return 0;
    UINT_PTR id = visible[static_cast<size_t>(row)];
    int indent = Indent(w, id);
    info.hItem = Handle(id);
    // The label zone runs from the indent to the row's right edge, the button zone is one
    // kTreeIndent to the left of it, and anything further left is the indent. The item handle is
    // set in all three cases.
    if (info.pt.x >= indent)
      info.flags = TVHT_ONITEMLABEL;
    else if (info.pt.x >= indent - kTreeIndent)
      info.flags = TVHT_ONITEMBUTTON;
    else
      info.flags = kOnItemIndent;
    return id;
  }

  LRESULT EnsureVisible(Window& w, UINT_PTR id) {
    Node* n = Get(id);
    if (!n) return FALSE;
    bool expanded = false;
    for (Node* p = Get(n->parent); p; p = Get(p->parent)) {
      // Records whether any ancestor had to be opened; ancestors are opened quietly, without
      // notifications.
      expanded = expanded || !(p->state & TVIS_EXPANDED);
      p->state |= TVIS_EXPANDED;
    }
    std::vector<UINT_PTR> visible = Visible();
    // The item is found, since every ancestor is now expanded.
    int row = static_cast<int>(std::find(visible.begin(), visible.end(), id) - visible.begin());
    bool scrolled = false;
    if (row < m_top) {
      m_top = row;
      scrolled = true;
    } else if (row >= m_top + PerPage(w)) {
      // Scrolls just far enough that the item becomes the last row. Example: row 12, m_top 0, 10
      // rows per page gives m_top 3, showing rows 3 to 12.
      m_top = row - PerPage(w) + 1;
      scrolled = true;
    }
    w.Invalidate();
    // TRUE only when it scrolled without having to expand anything.
    return scrolled && !expanded;
  }

  // Returns the editor window, or null when the item is unknown, the parent refuses, or the editor
  // cannot be created.
  HWND BeginEdit(Window& w, UINT_PTR id) {
    if (!Get(id)) return nullptr;
    HWND h = w.Handle();
    // An edit already in progress ends keeping its text.
    if (m_edit) EndEdit(w, false);
    ::SetFocus(h);
    NMTVDISPINFO nm{};
    nm.item = Describe(id);
    // A nonzero answer to TVN_BEGINLABELEDIT cancels. The handler may destroy the tree or delete
    // the item.
    if (NotifyParent(w, TVN_BEGINLABELEDIT, &nm.hdr) || !Find(h) || !Get(id)) return nullptr;
    RECT rect{};
    // The editor covers the label's text rectangle; for an item that is not visible, the rectangle
    // stays empty.
    ItemRect(w, id, true, rect);
    HWND edit = CreateWindowWithImpl(MakeLabelEditImpl(), WC_EDIT, WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                     rect, h, 0);
    if (!edit) return nullptr;
    ::SetWindowText(edit, m_nodes[id].text.c_str());
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    m_edit = edit;
    // Recorded only once the editor exists. Moving the focus away later comes back through
    // WM_COMMAND as EN_KILLFOCUS and ends the edit.
    m_editing = id;
    ::SetFocus(edit);
    return edit;
  }

  // TVN_ENDLABELEDIT carries the new text (none when cancelled); the parent
  // answers TRUE to have the item take it.
  LRESULT EndEdit(Window& w, bool cancel) {
    if (!m_edit) return FALSE;
    HWND edit = m_edit;
    UINT_PTR id = m_editing;
    // Cleared before anything that can re-enter: the SetFocus below makes the editor lose the
    // focus, which calls EndEdit again, and that call then finds no editor and returns FALSE
    // instead of notifying twice.
    m_edit = nullptr;
    m_editing = 0;
    // Read while the editor still exists, since it is destroyed after the notification.
    CString text = WindowText(edit);
    HWND h = w.Handle();
    // The focus returns to the tree only if the editor held it.
    if (::GetFocus() == edit) ::SetFocus(h);
    NMTVDISPINFO nm{};
    nm.item = Describe(id);
    nm.item.pszText = cancel ? nullptr : const_cast<LPSTR>(text.GetString());
    LRESULT accept = NotifyParent(w, TVN_ENDLABELEDIT, &nm.hdr);
    // The item takes the text only if the window survived, the parent answered nonzero, the edit
    // was not cancelled and the item still exists.
    if (Find(h) && accept && !cancel)
      if (Node* n = Get(id)) n->text = text.GetString();
    ::DestroyWindow(edit);
    if (Find(h)) w.Invalidate();
    // TRUE whenever an edit was in progress, whether or not its text was taken.
    return TRUE;
  }

  // Left click: the button expands, the label selects; NM_CLICK after.
  // Double click: NM_DBLCLK, and unless the parent answers, expand or collapse.
  // Right click: NM_RCLICK, and unless the parent answers, a context-menu request.
  void Click(Window& w, UINT msg, CPoint point) {
    HWND h = w.Handle();
    // A disabled tree ignores clicks, focus included.
    if (!w.Enabled()) return;
    ::SetFocus(h);
    // Taking the focus can run handlers that destroy the window.
    if (!Find(h)) return;
    TVHITTESTINFO hit{point, 0, nullptr};
    UINT_PTR id = HitTest(w, hit);
    NMHDR hdr{};
    if (msg == WM_LBUTTONDOWN) {
      // A press on the indent zone, or below the last row, neither expands nor selects, but
      // NM_CLICK is still sent.
      if (id && hit.flags == TVHT_ONITEMBUTTON)
        Expand(w, id, TVE_TOGGLE, true);
      else if (id && hit.flags == TVHT_ONITEMLABEL)
        Select(w, id, TVC_BYMOUSE);
      if (Find(h)) NotifyParent(w, NM_CLICK, &hdr);
    } else if (msg == WM_LBUTTONDBLCLK) {
      // A nonzero answer to NM_DBLCLK keeps the item as it is; otherwise any double click on a
      // row, label included, toggles it through the user path.
      if (!NotifyParent(w, NM_DBLCLK, &hdr) && id && Find(h) && Get(id)) Expand(w, id, TVE_TOGGLE, true);
    } else if (!NotifyParent(w, NM_RCLICK, &hdr) && Find(h)) {
      RequestContextMenu(w);
    }
  }

  // Every item, keyed by id, whatever its depth.
  std::unordered_map<UINT_PTR, Node> m_nodes;
  Chain m_roots;
  // The next id to hand out; it starts at 1 so 0 can mean none.
  UINT_PTR m_next = 1;
  // The selected item, or 0 when nothing is selected.
  UINT_PTR m_sel = 0;
  // Indexed by TVM_SETIMAGELIST's wp; only the TVSIL_NORMAL slot affects layout.
  HIMAGELIST m_images[2] = {nullptr, nullptr};
  // m_edit and m_editing are set together by BeginEdit and cleared together by EndEdit.
  HWND m_edit = nullptr;
  UINT_PTR m_editing = 0;
  // Index in the visible list of the first shown row; it is moved only by EnsureVisible.
  int m_top = 0;
};

}  // namespace

std::unique_ptr<ControlImpl> MakeTreeImpl() { return std::make_unique<TreeImpl>(); }

}  // namespace kvx

namespace {
LPARAM Item(HTREEITEM item) { return reinterpret_cast<LPARAM>(item); }
}  // namespace

BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_TREEVIEW, "", style, rect, parent, id);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT insert) {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(insert)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM after) {
  // Insert copies the text into the node, so the caller's string need not outlive the call.
  TVINSERTSTRUCT insert{parent, after,
                        TVITEM{mask, nullptr, state, stateMask, const_cast<LPSTR>(text), 0, image, selectedImage, 0, param}};
  return InsertItem(&insert);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, Item(item))); }
// TVI_ROOT makes Delete remove every top-level subtree, with TVN_DELETEITEM for each item.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }
// A quiet expansion: the parent gets no TVN_ITEMEXPANDING or TVN_ITEMEXPANDED.
BOOL CTreeCtrl::Expand(HTREEITEM item, UINT code) { return static_cast<BOOL>(SendMessage(TVM_EXPAND, code, Item(item))); }
UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM item, UINT code) const {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, Item(item)));
}

// A null item clears the selection, with the usual TVN_SELCHANGING and TVN_SELCHANGED.
BOOL CTreeCtrl::SelectItem(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, Item(item))); }

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEM info{TVIF_CHILDREN | TVIF_HANDLE, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
  // True also for an item that only carries a childrenMark.
  return GetItem(&info) && info.cChildren != 0;
}

BOOL CTreeCtrl::GetItem(TVITEM* item) const {
  return static_cast<BOOL>(SendMessage(TVM_GETITEM, 0, reinterpret_cast<LPARAM>(item)));
}

BOOL CTreeCtrl::SetItem(TVITEM* item) {
  return static_cast<BOOL>(SendMessage(TVM_SETITEM, 0, reinterpret_cast<LPARAM>(item)));
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const {
  // A label is as long as it was set: a group's name goes to the catalog whole.
  return kvx::GrowingText([&](LPSTR buffer, int size) {
    TVITEM info{TVIF_TEXT | TVIF_HANDLE, item, 0, 0, buffer, size, 0, 0, 0, 0};
    // The length returned is the label's length in the buffer, or 0 when the item is unknown.
    return GetItem(&info) ? static_cast<int>(std::strlen(buffer)) : 0;
  });
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCTSTR text) {
  TVITEM info{TVIF_TEXT | TVIF_HANDLE, item, 0, 0, const_cast<LPSTR>(text), 0, 0, 0, 0, 0};
  // A null text clears the label.
  return SetItem(&info);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEM info{TVIF_PARAM | TVIF_HANDLE, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
  // An unknown item gives 0, the same as a stored 0.
  return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEM info{TVIF_PARAM | TVIF_HANDLE, item, 0, 0, nullptr, 0, 0, 0, 0, static_cast<LPARAM>(data)};
  return SetItem(&info);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEM info{TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE, item, 0, 0, nullptr, 0, 0, 0, 0, 0};
  // On failure, image and selectedImage are left unchanged.
  if (!GetItem(&info)) return FALSE;
  image = info.iImage;
  selectedImage = info.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEM info{TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE, item, 0, 0, nullptr, 0, image, selectedImage, 0, 0};
  return SetItem(&info);
}

UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  TVITEM info{TVIF_STATE | TVIF_HANDLE, item, 0, mask, nullptr, 0, 0, 0, 0, 0};
  // A zero mask returns every state bit.
  return GetItem(&info) ? info.state : 0;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  TVITEM info{TVIF_STATE | TVIF_HANDLE, item, state, mask, nullptr, 0, 0, 0, 0, 0};
  // Only the bits in mask change.
  return SetItem(&info);
}

CImageList* CTreeCtrl::SetImageList(CImageList* images, int which) {
  // which selects one of the two slots; any other value leaves the lists unchanged.
  LRESULT old = SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(which),
                            reinterpret_cast<LPARAM>(images ? images->m_hImageList : nullptr));
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(old));
}

CImageList* CTreeCtrl::GetImageList(int which) const {
  return CImageList::FromHandle(reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(which))));
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM item) {
  return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TVM_EDITLABEL, 0, Item(item)))));
}

CEdit* CTreeCtrl::GetEditControl() const {
  return static_cast<CEdit*>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL))));
}

BOOL CTreeCtrl::EndEditLabelNow(BOOL cancel) { return static_cast<BOOL>(SendMessage(TVM_ENDEDITLABELNOW, cancel)); }

HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TVHITTESTINFO info{point, 0, nullptr};
  HTREEITEM item = HitTest(&info);
  if (flags) *flags = info.flags;
  return item;
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* info) const {
  return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  if (!rect) return FALSE;
  // TVM_GETITEMRECT takes the item in the rectangle's first bytes and overwrites the rectangle
  // with the result.
  std::memcpy(rect, &item, sizeof item);
  return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM item) { return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, Item(item))); }
