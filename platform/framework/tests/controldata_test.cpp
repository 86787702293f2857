/*
 * Drives a combo box and a report list control, each made without a parent, mostly through raw
 * messages. Entries, item data, selection and texts are stored and read back, together with the
 * return codes for bad indexes, byte-counted UTF-8 lengths, truncation and sorted order.
 */
#include <gtest/gtest.h>

#include "framework/ctrls.h"

namespace {

// Passes a text pointer as a message's LPARAM.
LPARAM Text(const char* s) { return reinterpret_cast<LPARAM>(s); }

CString Entry(const CComboBox& combo, int index) {
  CString text;
  combo.GetLBText(index, text);
  return text;
}

}  // namespace

TEST(ComboBoxData, EntriesDataAndSelectionThroughMessages) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_POPUP | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), nullptr, 0));
  // Index 0 into an empty list gives 0, a WPARAM of -1 appends as index 1, and index 5 lies past
  // the count of 2 and fails.
  EXPECT_EQ(combo.SendMessage(CB_INSERTSTRING, 0, Text("Синий")), 0);
  EXPECT_EQ(combo.SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(-1), Text("Красный")), 1);
  EXPECT_EQ(combo.SendMessage(CB_INSERTSTRING, 5, Text("beyond")), CB_ERR);
  EXPECT_EQ(combo.SendMessage(CB_ADDSTRING, 0, Text("Белый")), 2);
  EXPECT_EQ(combo.SendMessage(CB_GETCOUNT, 0, 0), 3);

  // Ids keep all their bits, negative ones included.
  const int ids[] = {40000, 0x7FFFFFFF, -5};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(combo.SendMessage(CB_SETITEMDATA, i, static_cast<LPARAM>(ids[i])), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int>(combo.SendMessage(CB_GETITEMDATA, i, 0)), ids[i]);
  // Index 3 equals the count, so no entry is there.
  EXPECT_EQ(combo.SendMessage(CB_SETITEMDATA, 3, 1), CB_ERR);

  EXPECT_EQ(combo.SendMessage(CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 2, 0), 2);
  combo.InsertString(0, "Жёлтый");  // the selected entry moves down with its text
  EXPECT_EQ(Entry(combo, combo.GetCurSel()), "Белый");
  // Lengths count bytes: six Cyrillic letters at two UTF-8 bytes each make 12, which with its
  // terminator fits the 16-byte buffer.
  EXPECT_EQ(combo.SendMessage(CB_GETLBTEXTLEN, 0, 0), 12);
  char buffer[16];
  EXPECT_EQ(combo.SendMessage(CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 12);
  EXPECT_STREQ(buffer, "Жёлтый");
  // The list is now Жёлтый, Синий, Красный, Белый; deleting index 3 returns the 3 entries left and
  // drops the selection, which was on that entry.
  EXPECT_EQ(combo.SendMessage(CB_DELETESTRING, 3, 0), 3);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 1, 0), 1);
  // An index past the end fails and also clears the selection set just before.
  EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), -1);
  combo.SetCurSel(0);
  combo.SendMessage(CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetCurSel(), -1);

  CComboBox sorted;
  // Latin names sort before Cyrillic ones, and case is ignored: "осевая" precedes "ОСНОВНАЯ"
  // because е comes before н, though a plain byte order would put the upper-case word first.
  ASSERT_TRUE(sorted.Create(WS_POPUP | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 100), nullptr, 0));
  for (const char* name : {"осевая", "CENTER", "Continuous", "ОСНОВНАЯ", "dashed"}) sorted.AddString(name);
  const char* expected[] = {"CENTER", "Continuous", "dashed", "осевая", "ОСНОВНАЯ"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Entry(sorted, i), expected[i]);
}

TEST(ListCtrlData, ItemsTextsAndDataThroughMessages) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_POPUP | LVS_REPORT, CRect(0, 0, 200, 100), nullptr, 0));
  // Positions beyond the count append: rows 3, 1, 2 arrive in that order.
  struct Row {
    const char* head;
    int position;
  } rows[] = {{"Третий", 3}, {"Первый", 1}, {"Второй", 2}};
  for (const Row& row : rows) {
    LVITEM item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row.position;
    item.pszText = const_cast<char*>(row.head);
    item.lParam = 70000;
    list.SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(list.SendMessage(LVM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(list.GetItemText(0, 0), "Третий");
  EXPECT_EQ(list.GetItemText(1, 0), "Первый");
  EXPECT_EQ(list.GetItemText(2, 0), "Второй");
  EXPECT_EQ(list.GetItemData(1), 70000u);

  LVITEM negative{};
  negative.iItem = -1;
  EXPECT_EQ(list.SendMessage(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&negative)), -1);

  EXPECT_TRUE(list.SetItemData(2, static_cast<DWORD_PTR>(-7)));
  EXPECT_EQ(static_cast<int>(list.GetItemData(2)), -7);
  // Column 1 was never inserted, yet setting its text on row 2 succeeds.
  EXPECT_TRUE(list.SetItemText(2, 1, "12.500"));
  char buffer[4];
  LVITEM get{};
  get.iSubItem = 1;
  get.pszText = buffer;
  get.cchTextMax = sizeof buffer;
  // cchTextMax 4 leaves room for three characters and the terminator, so "12.500" comes back cut
  // to "12." and the call returns 3.
  EXPECT_EQ(list.SendMessage(LVM_GETITEMTEXT, 2, reinterpret_cast<LPARAM>(&get)), 3);
  EXPECT_STREQ(buffer, "12.");
  EXPECT_EQ(list.GetItemText(2, 4), "");
  // Only rows 0 to 2 exist.
  EXPECT_FALSE(list.SetItemText(3, 0, "nothing there"));

  // Deleting row 0 moves "Первый" up to index 0.
  EXPECT_EQ(list.SendMessage(LVM_DELETEITEM, 0, 0), 1);
  EXPECT_EQ(list.GetItemText(0, 0), "Первый");
  EXPECT_EQ(list.SendMessage(LVM_DELETEALLITEMS, 0, 0), 1);
  EXPECT_EQ(list.GetItemCount(), 0);
}
