// The data side of combo boxes and list views: entries, texts, item data and
// the selection, reached through member functions or through the window
// messages that the class library sends for them (CB_..., LVM_...). A window
// class of a control derives from these and hands its CB_ / LVM_ messages to
// Dispatch.
//
// Item data is pointer-wide: a 32-bit id stored with SetItemData comes back
// whole (no 16-bit cut), negative ids included.
#pragma once

#include <vector>

#include "framework/cstring.h"
#include "framework/types.h"

#ifndef CB_ERR
#define CB_ERR (-1)
#endif
#ifndef CB_ADDSTRING
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#endif

#ifndef LVM_FIRST
#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEM (LVM_FIRST + 5)
#define LVM_SETITEM (LVM_FIRST + 6)
#define LVM_INSERTITEM (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETITEMTEXT (LVM_FIRST + 45)
#define LVM_SETITEMTEXT (LVM_FIRST + 46)
#endif
#ifndef LVIF_TEXT
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#endif

#ifndef KVX_HAVE_LVITEM
#define KVX_HAVE_LVITEM
// One item (or sub-item) of a list view, as LVM_INSERTITEM, LVM_SETITEM,
// LVM_GETITEM and the text messages take it.
struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
typedef LVITEM* LPLVITEM;
#endif

namespace kvx {

// Entries of a combo box (or of its list), each with a text and item data,
// and the selected entry (-1 for none).
class KVX_PLATFORM_API ComboBoxData {
 public:
  virtual ~ComboBoxData();

  // CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT,
  // CB_GETCOUNT, CB_GETCURSEL, CB_SETCURSEL, CB_GETITEMDATA, CB_SETITEMDATA,
  // CB_GETLBTEXT, CB_GETLBTEXTLEN; any other message gives 0.
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  // A sorted box (CBS_SORT) puts each added entry in order, without regard to case.
  void SetSorted(bool sorted) { m_sorted = sorted; }

  int AddString(const char* text);
  // At `index`, or at the end for -1; CB_ERR beyond the end.
  int InsertString(int index, const char* text);
  // The count left, or CB_ERR.
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  int GetCurSel() const { return m_selection; }
  // Selects the entry; -1 or an index out of range clears the selection and gives CB_ERR.
  int SetCurSel(int index);
  // CB_ERR for an index out of range.
  DWORD_PTR GetItemData(int index) const;
  int SetItemData(int index, DWORD_PTR data);
  // Empty for an index out of range.
  CString GetLBText(int index) const;

 private:
  struct Entry {
    CString text;
    DWORD_PTR data = 0;
  };
  bool Valid(int index) const { return index >= 0 && index < GetCount(); }

  std::vector<Entry> m_entries;
  int m_selection = -1;
  bool m_sorted = false;
};

// Items of a report list view: per item the texts of its columns (sub-item 0
// is the item's own text), item data, state and image.
class KVX_PLATFORM_API ListCtrlData {
 public:
  virtual ~ListCtrlData();

  // LVM_INSERTITEM, LVM_SETITEM, LVM_GETITEM, LVM_DELETEITEM,
  // LVM_DELETEALLITEMS, LVM_GETITEMCOUNT, LVM_SETITEMTEXT, LVM_GETITEMTEXT;
  // any other message gives 0.
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  // Inserts at item.iItem; a position beyond the count appends. Returns the
  // new item's index, -1 for a negative position.
  int InsertItem(const LVITEM& item);
  int InsertItem(int index, const char* text);
  // Sets what item.mask names on item.iItem (texts on item.iSubItem).
  bool SetItem(const LVITEM& item);
  // Fills what item.mask names; the text is copied into item.pszText
  // (at most item.cchTextMax bytes with the NUL).
  bool GetItem(LVITEM& item) const;
  bool SetItemText(int index, int subItem, const char* text);
  CString GetItemText(int index, int subItem) const;
  bool SetItemData(int index, DWORD_PTR data);
  // 0 for an index out of range.
  DWORD_PTR GetItemData(int index) const;
  int GetItemCount() const { return static_cast<int>(m_items.size()); }
  bool DeleteItem(int index);
  bool DeleteAllItems();

 private:
  struct Item {
    std::vector<CString> texts;
    DWORD_PTR data = 0;
    UINT state = 0;
    int image = 0;
  };
  bool Valid(int index) const { return index >= 0 && index < GetItemCount(); }

  std::vector<Item> m_items;
};

}  // namespace kvx
