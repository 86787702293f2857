/*
 * Keeps the items of a combo box and a list control in memory and answers window messages for them
 * through each class's Dispatch. Dispatch reads wParam as an item index and lParam as a string, a
 * value or an LVITEM pointer, then routes to the matching method. ComboBoxData holds entries of
 * text and a data word, plus one selected index that inserts and deletes shift so it keeps naming
 * the same entry. ListCtrlData holds items with one text per subitem plus data, state and image,
 * and its convenience setters all go through SetItem. Text leaves both classes through CopyOut,
 * which truncates to the caller's capacity.
 */
#include "framework/controldata.h"

#include <algorithm>
#include <cstring>

namespace kvx {

namespace {

// Copies `text` into a caller's buffer of `capacity` bytes (NUL included);
// returns the bytes copied without the NUL.
int CopyOut(const CString& text, char* buffer, int capacity) {
  // With a null buffer, or no room even for the NUL, nothing is copied and the result is 0.
  if (buffer == nullptr || capacity <= 0) return 0;
  // Example: text "abcdef" with capacity 4 gives n = min(6, 3) = 3, so the buffer holds "abc" plus
  // the NUL and 3 is returned.
  int n = std::min(text.GetLength(), capacity - 1);
  std::memcpy(buffer, text.GetString(), n);
  buffer[n] = '\0';
  return n;
}

}  // namespace

ComboBoxData::~ComboBoxData() = default;

LRESULT ComboBoxData::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // For the index messages wParam is the item index; CB_ADDSTRING and CB_RESETCONTENT ignore it.
  int index = static_cast<int>(wParam);
  switch (message) {
    case CB_ADDSTRING:
      return AddString(reinterpret_cast<const char*>(lParam));
    case CB_INSERTSTRING:
      return InsertString(index, reinterpret_cast<const char*>(lParam));
    case CB_DELETESTRING:
      return DeleteString(index);
    case CB_RESETCONTENT:
      ResetContent();
      return 0;
    case CB_GETCOUNT:
      return GetCount();
    case CB_GETCURSEL:
      return GetCurSel();
    case CB_SETCURSEL:
      return SetCurSel(index);
    case CB_GETITEMDATA:
      return static_cast<LRESULT>(GetItemData(index));
    case CB_SETITEMDATA:
      return SetItemData(index, static_cast<DWORD_PTR>(lParam));
    case CB_GETLBTEXTLEN:
      return Valid(index) ? m_entries[index].text.GetLength() : CB_ERR;
    case CB_GETLBTEXT: {
      // The caller's buffer is as large as CB_GETLBTEXTLEN said, plus the NUL.
      if (!Valid(index)) return CB_ERR;
      const CString& text = m_entries[index].text;
      return CopyOut(text, reinterpret_cast<char*>(lParam), text.GetLength() + 1);
    }
    // Unknown messages answer 0, not CB_ERR.
    default:
      return 0;
  }
}

int ComboBoxData::AddString(const char* text) {
  int index = GetCount();
  // A sorted box places the new text after every entry that compares less or equal without case,
  // so equal texts keep insertion order. This relies on m_entries already being in that order.
  // Example: entries "apple", "Pear" with new text "banana" give index 1.
  if (m_sorted) {
    CString value(text);
    auto at = std::upper_bound(m_entries.begin(), m_entries.end(), value, [](const CString& v, const Entry& e) {
      return v.CompareNoCase(e.text) < 0;
    });
    index = static_cast<int>(at - m_entries.begin());
  }
  return InsertString(index, text);
}

int ComboBoxData::InsertString(int index, const char* text) {
  // -1 means append, and an index equal to the count also appends; anything past the end fails
  // with CB_ERR.
  if (index == -1) index = GetCount();
  if (index < 0 || index > GetCount()) return CB_ERR;
  m_entries.insert(m_entries.begin() + index, Entry{CString(text), 0});
  // The selection follows the entry it named. A selection of -1 stays -1, because index is never
  // negative at this point.
  if (m_selection >= index) ++m_selection;
  return index;
}

int ComboBoxData::DeleteString(int index) {
  if (!Valid(index)) return CB_ERR;
  m_entries.erase(m_entries.begin() + index);
  // Deleting the selected entry clears the selection. Deleting one before it moves the selection
  // down by one. The result is the remaining count.
  if (m_selection == index) {
    m_selection = -1;
  } else if (m_selection > index) {
    --m_selection;
  }
  return GetCount();
}

void ComboBoxData::ResetContent() {
  m_entries.clear();
  m_selection = -1;
}

int ComboBoxData::SetCurSel(int index) {
  // An invalid index, including -1, clears the selection and returns CB_ERR.
  m_selection = Valid(index) ? index : -1;
  return Valid(index) ? index : CB_ERR;
}

DWORD_PTR ComboBoxData::GetItemData(int index) const {
  return Valid(index) ? m_entries[index].data : static_cast<DWORD_PTR>(CB_ERR);
}

int ComboBoxData::SetItemData(int index, DWORD_PTR data) {
  if (!Valid(index)) return CB_ERR;
  m_entries[index].data = data;
  return 0;
}

CString ComboBoxData::GetLBText(int index) const { return Valid(index) ? m_entries[index].text : CString(); }

ListCtrlData::~ListCtrlData() = default;

LRESULT ListCtrlData::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  // lParam is read as an LVITEM pointer for every message; the messages that take no item never
  // dereference it.
  auto* item = reinterpret_cast<LVITEM*>(lParam);
  int index = static_cast<int>(wParam);
  switch (message) {
    case LVM_INSERTITEM:
      // A null item fails, with -1 for an insert and 0 for the bool calls.
      return item ? InsertItem(*item) : -1;
    case LVM_SETITEM:
      return item && SetItem(*item);
    case LVM_GETITEM:
      return item && GetItem(*item);
    case LVM_DELETEITEM:
      return DeleteItem(index);
    case LVM_DELETEALLITEMS:
      return DeleteAllItems();
    case LVM_GETITEMCOUNT:
      return GetItemCount();
    case LVM_SETITEMTEXT:
      return item && SetItemText(index, item->iSubItem, item->pszText);
    case LVM_GETITEMTEXT:
      return item && Valid(index) ? CopyOut(GetItemText(index, item->iSubItem), item->pszText, item->cchTextMax) : 0;
    default:
      return 0;
  }
}

int ListCtrlData::InsertItem(const LVITEM& item) {
  // A negative position fails, and a position past the end is clamped to the count, which appends.
  // The new item starts with one empty text and zeroed fields. SetItem then applies the caller's
  // fields to subitem 0, whatever iSubItem said.
  if (item.iItem < 0) return -1;
  int index = std::min(item.iItem, GetItemCount());
  m_items.insert(m_items.begin() + index, Item{{CString()}, 0, 0, 0});
  LVITEM at = item;
  at.iItem = index;
  at.iSubItem = 0;
  SetItem(at);
  return index;
}

int ListCtrlData::InsertItem(int index, const char* text) {
  LVITEM item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  return InsertItem(item);
}

bool ListCtrlData::SetItem(const LVITEM& item) {
  if (!Valid(item.iItem) || item.iSubItem < 0) return false;
  Item& target = m_items[item.iItem];
  if (item.mask & LVIF_TEXT) {
    // Text for a subitem beyond the existing ones grows the text list, filling gaps with empty
    // strings. Example: subitem 3 on an item with one text gives four texts.
    if (static_cast<size_t>(item.iSubItem) >= target.texts.size()) target.texts.resize(item.iSubItem + 1);
    target.texts[item.iSubItem] = CString(item.pszText);
  }
  // Data, state and image belong to the item and are set only through subitem 0. A subitem call
  // carrying those flags still returns true.
  if (item.iSubItem != 0) return true;
  if (item.mask & LVIF_PARAM) target.data = static_cast<DWORD_PTR>(item.lParam);
  // Only the bits in stateMask change. Example: state 0101, stateMask 0011 and item.state 0010
  // give 0110.
  if (item.mask & LVIF_STATE) target.state = (target.state & ~item.stateMask) | (item.state & item.stateMask);
  if (item.mask & LVIF_IMAGE) target.image = item.iImage;
  return true;
}

bool ListCtrlData::GetItem(LVITEM& item) const {
  if (!Valid(item.iItem) || item.iSubItem < 0) return false;
  const Item& source = m_items[item.iItem];
  // Text comes from the requested subitem, and a subitem that never got text reads as empty. The
  // other fields always come from the item. Only the state bits asked for in stateMask are
  // returned.
  if (item.mask & LVIF_TEXT) CopyOut(GetItemText(item.iItem, item.iSubItem), item.pszText, item.cchTextMax);
  if (item.mask & LVIF_PARAM) item.lParam = static_cast<LPARAM>(source.data);
  if (item.mask & LVIF_STATE) item.state = source.state & item.stateMask;
  if (item.mask & LVIF_IMAGE) item.iImage = source.image;
  return true;
}

bool ListCtrlData::SetItemText(int index, int subItem, const char* text) {
  LVITEM item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.iSubItem = subItem;
  item.pszText = const_cast<char*>(text);
  return SetItem(item);
}

CString ListCtrlData::GetItemText(int index, int subItem) const {
  if (!Valid(index) || subItem < 0) return CString();
  const std::vector<CString>& texts = m_items[index].texts;
  return static_cast<size_t>(subItem) < texts.size() ? texts[subItem] : CString();
}

bool ListCtrlData::SetItemData(int index, DWORD_PTR data) {
  LVITEM item{};
  item.mask = LVIF_PARAM;
  item.iItem = index;
  item.lParam = static_cast<LPARAM>(data);
  return SetItem(item);
}

// Missing items read as 0.
DWORD_PTR ListCtrlData::GetItemData(int index) const { return Valid(index) ? m_items[index].data : 0; }

bool ListCtrlData::DeleteItem(int index) {
  if (!Valid(index)) return false;
  m_items.erase(m_items.begin() + index);
  return true;
}

bool ListCtrlData::DeleteAllItems() {
  m_items.clear();
  return true;
}

}  // namespace kvx
