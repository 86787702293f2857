// The controls. Each class is a thin CWnd over a window of its class: its
// operations send the control's messages, so a derived class can see and
// change them in its message map, and code that has only a handle can drive
// the control the same way (SendMessage with CB_*, LVM_*, ...).
#pragma once

#include "framework/gdi.h"
#include "framework/wnd.h"

class KVX_PLATFORM_API CButton : public CWnd {
 public:
  using CWnd::Create;
  // The using-declaration keeps CWnd's own Create overloads callable; without it this overload
  // would hide them, as a derived declaration hides every base overload of the same name.
  BOOL Create(LPCTSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
  int GetCheck() const;
  // Takes the same three values that GetCheck answers.
  void SetCheck(int check);
  UINT GetState() const;
  // Shows the button pressed (TRUE) or released.
  void SetState(BOOL pressed);
  UINT GetButtonStyle() const;
  // With redraw FALSE the style changes without a repaint, so the caller must invalidate the
  // button later to see it.
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);
  // Answers the icon the button showed before, or null when it had none.
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  // Answers the bitmap the button showed before.
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  // Owner-drawn buttons (BS_OWNERDRAW) draw here.
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  // CWnd's hook for messages about this button that its parent receives, so that the button's own
  // class can handle them.
  BOOL OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

// An owner-drawn button showing one of four bitmaps by its state.
class KVX_PLATFORM_API CBitmapButton : public CButton {
 public:
  // The four ids are resources in the order of the four bitmap members below; the last three
  // default to 0, so a button can be given only its normal image.
  BOOL LoadBitmaps(UINT normal, UINT selected = 0, UINT focus = 0, UINT disabled = 0);
  void SizeToContent();
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

  // Public, so code can replace an image directly; the other three cover the selected, focused and
  // disabled states.
  CBitmap m_bitmap;
  CBitmap m_bitmapSel;
  CBitmap m_bitmapFocus;
  CBitmap m_bitmapDisabled;
};

// Positions are byte offsets in the UTF-8 text, on character boundaries.
class KVX_PLATFORM_API CEdit : public CWnd {
 public:
  using CWnd::Create;
  // No text is taken here; set it afterwards through the window text.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // start -1 removes the selection; end -1 runs to the end of the text.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  // The DWORD packs the start in its low word and the end in its high word: start 3, end 7 is
  // 0x00070003, so offsets above 0xFFFF cannot be given this way.
  void SetSel(DWORD selection, BOOL noScroll = FALSE);
  // Packed like SetSel's DWORD; use the int& overload for offsets that do not fit in a word.
  DWORD GetSel() const;
  void GetSel(int& start, int& end) const;
  // With no selection the text goes in at the caret; with canUndo FALSE the replacement cannot be
  // undone.
  void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
  void Clear();
  // 0 asks for the control's default limit.
  void LimitText(int chars = 0);
  void SetLimitText(UINT chars);
  UINT GetLimitText() const;
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  // TRUE once the text has changed since the flag was last cleared.
  BOOL GetModify() const;
  // Call with FALSE after storing the text, so that a later GetModify reports only edits made
  // after that.
  void SetModify(BOOL modified = TRUE);
};

class KVX_PLATFORM_API CStatic : public CWnd {
 public:
  using CWnd::Create;
  // A label created without an id gets the default, so code that must find it later should pass
  // its own.
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  // Answers the bitmap the control showed before.
  HBITMAP SetBitmap(HBITMAP bitmap);
  HBITMAP GetBitmap() const;
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
  // Owner-drawn statics draw here.
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  BOOL OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

class KVX_PLATFORM_API CComboBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCount() const;
  int GetCurSel() const;
  // -1 clears the selection.
  int SetCurSel(int index);
  // Answers the index where the string landed, which is not the last one in a sorted box.
  int AddString(LPCTSTR text);
  // Index -1 appends; the string goes at the given index even in a sorted box.
  int InsertString(int index, LPCTSTR text);
  // Answers the number of items that remain.
  int DeleteString(UINT index);
  void ResetContent();
  // The buffer must hold GetLBTextLen(index) characters plus the terminating NUL.
  int GetLBText(int index, LPTSTR buffer) const;
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  // The pointer only travels through the item's DWORD_PTR slot, so the box never owns or frees it;
  // the caller frees it before DeleteString or ResetContent.
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
  // startAfter -1 searches from the first item and the search wraps round; the match is a
  // case-insensitive prefix: with "Red" and "Rose", FindString(-1, "ro") answers 1.
  int FindString(int startAfter, LPCTSTR prefix) const;
  int FindStringExact(int startAfter, LPCTSTR text) const;
  // Selects what FindString would find; without a match the selection stays as it was.
  int SelectString(int startAfter, LPCTSTR prefix);
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  BOOL LimitText(int chars);
  // Packed as CEdit::GetSel's DWORD: start in the low word, end in the high word.
  DWORD GetEditSel() const;
  BOOL SetEditSel(int start, int end);
  // Index -1 sets the height of the selection field rather than of the list items.
  int SetItemHeight(int index, UINT height);
  int GetItemHeight(int index) const;
  // Owner-drawn combo boxes draw and measure here.
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  // Asked for each item's height when the items of an owner-drawn box differ in height.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT mis);
  BOOL OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

// A combo box whose items carry images and an indent. Its list and edit
// field are one window here: GetComboBoxCtrl is the control itself and
// GetEditCtrl is null.
class KVX_PLATFORM_API CComboBoxEx : public CComboBox {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The item's iItem gives the position; the answer is the index it went to.
  int InsertItem(const COMBOBOXEXITEM* item);
  int DeleteItem(int index);
  BOOL GetItem(COMBOBOXEXITEM* item) const;
  BOOL SetItem(const COMBOBOXEXITEM* item);
  CImageList* SetImageList(CImageList* images);
  CImageList* GetImageList() const;
  // Callers must test for null before using the edit field.
  CEdit* GetEditCtrl() const { return nullptr; }
  // Answers the same window, so combo box calls made through it act on this control.
  CComboBox* GetComboBoxCtrl() { return this; }
  BOOL HasEditChanged() const;
  // Only the bits set in mask change; answers the previous extended style.
  DWORD SetExtendedStyle(DWORD mask, DWORD style);
  DWORD GetExtendedStyle() const;
};

class KVX_PLATFORM_API CListBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int AddString(LPCTSTR text);
  int InsertString(int index, LPCTSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetText(int index, LPTSTR buffer) const;
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const;
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  int FindString(int startAfter, LPCTSTR prefix) const;
  int FindStringExact(int startAfter, LPCTSTR text) const;
  int SelectString(int startAfter, LPCTSTR prefix);
  // Fails for an index outside the list.
  int GetItemRect(int index, LPRECT rect) const;
  int GetItemHeight(int index) const;
  int SetItemHeight(int index, UINT height);
  // The first item shown at the top of the list.
  int GetTopIndex() const;
  int SetTopIndex(int index);
};

// The column titles of a report list (its id is 0).
class KVX_PLATFORM_API CHeaderCtrl : public CWnd {
 public:
  // The number of columns of the report list.
  int GetItemCount() const;
};

class KVX_PLATFORM_API CListCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const;
  int InsertItem(const LVITEM* item);
  // Answers the index the item went to, or -1 on failure.
  int InsertItem(int index, LPCTSTR text);
  int InsertItem(int index, LPCTSTR text, int image);
  // mask names which of the following fields are used.
  int InsertItem(UINT mask, int index, LPCTSTR text, UINT state, UINT stateMask, int image, LPARAM param);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  BOOL SetItem(const LVITEM* item);
  BOOL GetItem(LVITEM* item) const;
  BOOL SetItemText(int index, int subItem, LPCTSTR text);
  CString GetItemText(int index, int subItem) const;
  // Answers the characters copied; longer text is cut to fit size with the NUL.
  int GetItemText(int index, int subItem, LPTSTR buffer, int size) const;
  BOOL SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  // Only the bits in mask change; index -1 applies to every item.
  BOOL SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const;
  // start -1 searches from the first item; flags such as LVNI_SELECTED choose what matches.
  int GetNextItem(int start, int flags) const;
  // A null position means nothing is selected.
  POSITION GetFirstSelectedItemPosition() const;
  // Answers an index and advances pos, which is null after the last selected item, so loop while
  // pos is non-null.
  int GetNextSelectedItem(POSITION& pos) const;
  int GetSelectionMark() const;
  int SetSelectionMark(int index);
  UINT GetSelectedCount() const;
  int FindItem(LVFINDINFO* info, int start = -1) const;

  int InsertColumn(int index, const LVCOLUMN* column);
  int InsertColumn(int index, LPCTSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int index);
  BOOL GetColumn(int index, LVCOLUMN* column) const;
  BOOL SetColumn(int index, const LVCOLUMN* column);
  int GetColumnWidth(int index) const;
  // LVSCW_AUTOSIZE fits the contents and LVSCW_AUTOSIZE_USEHEADER also fits the heading.
  BOOL SetColumnWidth(int index, int width);
  // The header child that holds the column titles.
  CHeaderCtrl* GetHeaderCtrl() const;

  // Answers the previous extended style.
  DWORD SetExtendedStyle(DWORD style);
  DWORD GetExtendedStyle() const;
  // which is LVSIL_NORMAL, LVSIL_SMALL or LVSIL_STATE; answers the list set before for that slot.
  CImageList* SetImageList(CImageList* images, int which);
  CImageList* GetImageList(int which) const;

  // Rectangles in the list's client area (row 0 lies under the column titles).
  BOOL GetItemRect(int index, LPRECT rect, UINT code) const;
  // Sub-item 0 stands for the whole item.
  BOOL GetSubItemRect(int index, int subItem, int code, CRect& rect) const;
  // Answers -1 over no item; flags says which part of the item was hit.
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  int HitTest(LVHITTESTINFO* info) const;
  int SubItemHitTest(LVHITTESTINFO* info);
  // With partialOk TRUE a partly visible item counts as visible and the list does not scroll.
  BOOL EnsureVisible(int index, BOOL partialOk);
  int GetTopIndex() const;
  // Counts only rows that are shown whole.
  int GetCountPerPage() const;
  // Scrolls by size.cy pixels (whole rows), with LVN_BEGINSCROLL / LVN_ENDSCROLL.
  BOOL Scroll(CSize size);
  // first and last are inclusive; the items repaint on the next paint, so call UpdateWindow to see
  // them at once.
  BOOL RedrawItems(int first, int last);
  // Owner-drawn report lists (LVS_OWNERDRAWFIXED) draw here.
  virtual void DrawItem(LPDRAWITEMSTRUCT dis);
  BOOL OnChildNotify(UINT message, WPARAM wp, LPARAM lp, LRESULT* result) override;
};

class KVX_PLATFORM_API CTreeCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  HTREEITEM InsertItem(LPTVINSERTSTRUCT insert);
  // With the defaults the item goes last among the top-level items.
  HTREEITEM InsertItem(LPCTSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCTSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(UINT mask, LPCTSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                       LPARAM param, HTREEITEM parent, HTREEITEM after);
  // Also removes every descendant of the item.
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  // Expands or collapses without notifying the parent, as code does.
  BOOL Expand(HTREEITEM item, UINT code);
  UINT GetCount() const;
  // Each inline navigation helper below is this call with a fixed TVGN_ code.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  // Walks items in display order, skipping the children of collapsed items; null after the last
  // one.
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  // Null clears the selection.
  BOOL SelectItem(HTREEITEM item);
  BOOL ItemHasChildren(HTREEITEM item) const;
  BOOL GetItem(TVITEM* item) const;
  BOOL SetItem(TVITEM* item);
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCTSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  // Only the bits in mask are reported.
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  CImageList* SetImageList(CImageList* images, int which);
  CImageList* GetImageList(int which) const;
  // Opens the in-place label editor (TVN_BEGINLABELEDIT may refuse).
  CEdit* EditLabel(HTREEITEM item);
  // Null when no label is being edited.
  CEdit* GetEditControl() const;
  // cancel TRUE throws away the typed text.
  BOOL EndEditLabelNow(BOOL cancel);
  HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO* info) const;
  // With textOnly TRUE only the label's rectangle, otherwise the whole row.
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  // Expands collapsed ancestors and scrolls as needed.
  BOOL EnsureVisible(HTREEITEM item);
};

class KVX_PLATFORM_API CTabCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Answers the index of the new tab, or -1 on failure.
  LONG InsertItem(int index, TCITEM* item);
  LONG InsertItem(int index, LPCTSTR text);
  LONG InsertItem(int index, LPCTSTR text, int image);
  LONG InsertItem(UINT mask, int index, LPCTSTR text, int image, LPARAM param);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  // Selects without notifying, as code does.
  int SetCurSel(int index);
  BOOL GetItem(int index, TCITEM* item) const;
  BOOL SetItem(int index, TCITEM* item);
  BOOL GetItemRect(int index, LPRECT rect) const;
  // Display area of the pages from the control's window rectangle, or back.
  void AdjustRect(BOOL larger, LPRECT rect);
};

class KVX_PLATFORM_API CSpinButtonCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // A lower bound above the upper one reverses which arrow raises the value.
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Both answer ints, so the two names give the same range.
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  int SetPos(int pos);
  int GetPos() const;
  // SetPos32 and GetPos32 share one position with SetPos and GetPos.
  int SetPos32(int pos) { return SetPos(pos); }
  int GetPos32() const { return GetPos(); }
  // Answers the previous buddy.
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
};

class KVX_PLATFORM_API CProgressCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Answers the previous position.
  int SetPos(int pos);
  int GetPos() const;
  // Moves by delta from the current position and answers the previous position.
  int OffsetPos(int delta);
  // Answers the previous step.
  int SetStep(int step);
  int StepIt();
};

// Hints shown over controls. Without a screen they are only remembered; the
// console driver shows a control's hint beside it.
class KVX_PLATFORM_API CToolTipCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(CWnd* parent, DWORD style = 0);
  // LPSTR_TEXTCALLBACK asks for the text when the hint is needed; a null rect stands for the whole
  // window, and id tells apart several tools on one window.
  BOOL AddTool(CWnd* wnd, LPCTSTR text = LPSTR_TEXTCALLBACK, LPCRECT rect = nullptr, UINT_PTR id = 0);
  BOOL AddTool(CWnd* wnd, UINT textId, LPCRECT rect = nullptr, UINT_PTR id = 0);
  // The pair of window and id names the tool, as in AddTool.
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void Activate(BOOL activate);
  void RelayEvent(LPMSG msg);
  int GetToolCount() const;
  // The tool is named by the same window and id pair as in AddTool.
  void UpdateTipText(LPCTSTR text, CWnd* wnd, UINT_PTR id = 0);
  void GetText(CString& text, CWnd* wnd, UINT_PTR id = 0) const;
  void SetDelayTime(UINT delay);
  int SetMaxTipWidth(int width);
};
