/*
 * Exercises the framework's controls as children of a test Host window, driving them with
 * synthetic clicks, keys and characters and checking both their state and the notifications the
 * host records. Expected entries are built with Cmd and Ntf from a notification code and a control
 * id and compared with the host's events, while Only picks out the recorded entries matching a
 * given text. Through host.answer a test sees each NMHDR the host receives and returns its reply,
 * which lets it refuse changes or fill items on demand. Events from setup are cleared so each test
 * checks only its own sequence.
 */
#include <gtest/gtest.h>

#include "test_host.h"

namespace {

using kvx_test::Cmd;
using kvx_test::Host;
using kvx_test::Ntf;
using Events = std::vector<std::string>;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Packs x into the low word and y into the high word, the form mouse messages carry their point
// in.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

CString TextOf(const CWnd& w) {
  CString text;
  w.GetWindowText(text);
  return text;
}

// Each test gets a fresh Host as parent, and each control its own id so their events can be told
// apart.
class Controls : public kvx_test::ScriptedTest {
 protected:
  Host host;
};

TEST_F(Controls, ButtonClicksFollowTheButtonStyle) {
  // A three-state box cycles unchecked, checked, indeterminate, so two clicks end indeterminate
  // and three wrap back to unchecked; the non-automatic styles keep their state but still report
  // every click.
  struct Case {
    DWORD style;
    int clicks;
    int check;
  } cases[] = {
      {BS_AUTOCHECKBOX, 1, BST_CHECKED}, {BS_AUTOCHECKBOX, 2, BST_UNCHECKED}, {BS_AUTO3STATE, 2, BST_INDETERMINATE},
      {BS_AUTO3STATE, 3, BST_UNCHECKED}, {BS_CHECKBOX, 1, BST_UNCHECKED},     {BS_PUSHBUTTON, 1, BST_UNCHECKED},
  };
  // Incremented before each Create, so the buttons get ids 11, 12 and so on, and the BN_CLICKED
  // count for one id is that button's clicks alone.
  int id = 10;
  for (const Case& c : cases) {
    CButton b;
    ASSERT_TRUE(b.Create("b", kChild | c.style, CRect(0, 0, 20, 20), &host, ++id));
    for (int i = 0; i < c.clicks; ++i) b.SendMessage(BM_CLICK);
    EXPECT_EQ(b.GetCheck(), c.check) << c.style << " x" << c.clicks;
    EXPECT_EQ(host.Only(Cmd(BN_CLICKED, id)).size(), static_cast<size_t>(c.clicks));
  }
  CButton off;
  // A disabled button ignores the click: no state change and no notification.
  ASSERT_TRUE(off.Create("off", kChild | WS_DISABLED | BS_AUTOCHECKBOX, CRect(0, 0, 20, 20), &host, 99));
  off.SendMessage(BM_CLICK);
  EXPECT_EQ(off.GetCheck(), BST_UNCHECKED);
  EXPECT_TRUE(host.Only(Cmd(BN_CLICKED, 99)).empty());
}

TEST_F(Controls, AnAutoRadioButtonUnchecksTheOthersOfItsGroupOnly) {
  CButton r[4];
  // WS_GROUP starts a new group, so r[0] to r[2] form one group and r[3] a group of its own;
  // clicking r[1] unchecks r[0] but leaves r[3] checked.
  DWORD groups[4] = {WS_GROUP, 0, 0, WS_GROUP};
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(r[i].Create("r", kChild | BS_AUTORADIOBUTTON | groups[i], CRect(0, 0, 10, 10), &host, 20 + i));
  r[0].SetCheck(BST_CHECKED);
  r[3].SetCheck(BST_CHECKED);
  r[1].SendMessage(BM_CLICK);
  EXPECT_EQ(r[0].GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(r[1].GetCheck(), BST_CHECKED);
  EXPECT_EQ(r[3].GetCheck(), BST_CHECKED);
  // Returns the id of the checked button among ids 20 to 22, here that of r[1].
  EXPECT_EQ(host.GetCheckedRadioButton(20, 22), 21);
}

TEST_F(Controls, EditTextSetByCodeRaisesUpdateThenChange) {
  CEdit e;
  ASSERT_TRUE(e.Create(kChild, CRect(0, 0, 50, 20), &host, 30));
  e.SetWindowText("Отметка");
  EXPECT_EQ(host.events, (Events{Cmd(EN_UPDATE, 30), Cmd(EN_CHANGE, 30)}));
  // A text set by code also leaves the caret at the start.
  int start = -1, end = -1;
  e.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 0);
}

TEST_F(Controls, TypedCharactersAndKeysEditTheTextAtTheCaret) {
  // Each case sets a text and a selection, then sends its messages with an lParam of 1; a selEnd
  // of -1 reaches the end of the text. In "Жук" each letter takes two bytes, so byte 4 stands
  // after "Жу"; a Delete at 0 removes "Ж"; a second backspace on empty text does nothing;
  // ES_NUMBER drops "e" but keeps "2"; ES_UPPERCASE upper-cases only the typed letter; Escape,
  // like Enter, leaves the field unchanged.
  struct Case {
    const char* text;
    DWORD style;
    int selStart, selEnd;
    std::vector<std::pair<UINT, UINT>> input;  // (WM_CHAR or WM_KEYDOWN, code)
    const char* expected;
  } cases[] = {
      {"12", 0, 2, 2, {{WM_CHAR, 'a'}}, "12a"},
      {"12", 0, 0, -1, {{WM_CHAR, '7'}}, "7"},                      // typing replaces the selection
      {"Жук", 0, 4, 4, {{WM_CHAR, 8}}, "Жк"},  // positions are bytes; backspace takes a whole character
      {"Жук", 0, 0, 0, {{WM_KEYDOWN, VK_DELETE}}, "ук"},
      {"5", 0, 1, 1, {{WM_CHAR, 8}, {WM_CHAR, 8}}, ""},
      {"ab", 0, 2, 2, {{WM_KEYDOWN, VK_HOME}, {WM_CHAR, 'x'}}, "xab"},
      {"1", ES_NUMBER, 1, 1, {{WM_CHAR, 'e'}, {WM_CHAR, '2'}}, "12"},
      {"ж", ES_UPPERCASE, 2, 2, {{WM_CHAR, 0x44B}}, "жЫ"},
      {"ro", ES_READONLY, 2, 2, {{WM_CHAR, 'x'}}, "ro"},
      {"x", 0, 1, 1, {{WM_CHAR, 13}, {WM_CHAR, 27}}, "x"},          // a one-line field takes no Enter
  };
  int id = 40;
  for (const Case& c : cases) {
    CEdit e;
    ASSERT_TRUE(e.Create(kChild | c.style, CRect(0, 0, 50, 20), &host, ++id));
    e.SetWindowText(c.text);
    e.SetSel(c.selStart, c.selEnd);
    for (auto [msg, code] : c.input) e.SendMessage(msg, code, 1);
    EXPECT_EQ(TextOf(e), c.expected) << c.text;
  }
  CEdit limited;
  ASSERT_TRUE(limited.Create(kChild, CRect(0, 0, 50, 20), &host, 60));
  // With a limit of 2 the third character is refused, and EN_MAXTEXT is sent once.
  limited.LimitText(2);
  for (char ch : std::string("abc")) limited.SendMessage(WM_CHAR, static_cast<WPARAM>(ch));
  EXPECT_EQ(TextOf(limited), "ab");
  EXPECT_EQ(host.Only(Cmd(EN_MAXTEXT, 60)).size(), 1u);
}

// Refuses a character that leaves no number, as numeric fields do: the text
// before it comes back selected and the characters still waiting are dropped.
class NumberEdit : public CEdit {
 protected:
  // Lets CEdit insert the character first, then parses the whole new text with kvx::StrToDouble;
  // an empty text, or one with characters left after the number, counts as no number.
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags) {
    CString before = TextOf(*this);
    CEdit::OnChar(ch, repeat, flags);
    CString after = TextOf(*this);
    char* end = nullptr;
    kvx::StrToDouble(after, &end);
    if (after.IsEmpty() || *end) {
      // The old text comes back selected in full, so any later character would replace it; that is
      // why the WM_CHAR messages still queued for this window are removed unhandled.
      SetWindowText(before);
      SetSel(0, -1);
      MSG msg;
      while (PeekMessage(&msg, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
      }
    }
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NumberEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

TEST_F(Controls, AnEditSubclassSeesEachTypedCharacterFirst) {
  NumberEdit e;
  ASSERT_TRUE(e.Create(kChild, CRect(0, 0, 50, 20), &host, 70));
  e.SetWindowText("12");
  e.SetSel(2, 2);
  // Both characters are posted and sit in the queue together: "a" turns "12" into "12a", which is
  // refused, and the queued "5" is removed before it arrives; handled, it would have replaced the
  // selected "12" with "5".
  for (char ch : std::string("a5")) e.PostMessage(WM_CHAR, static_cast<WPARAM>(ch));
  kvx::PumpMessages();
  EXPECT_EQ(TextOf(e), "12");
  int start = -1, end = -1;
  e.GetSel(start, end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 2);
}

TEST_F(Controls, ComboListsFindTheirEntriesAndShowTheSelectedText) {
  CComboBox kinds;
  ASSERT_TRUE(kinds.Create(kChild | CBS_DROPDOWNLIST, CRect(0, 0, 80, 100), &host, 80));
  for (const char* s : {"Абрис", "Разрез", "Сечение", "Straße"}) kinds.AddString(s);
  // Matching ignores case for Cyrillic too, so "РАЗРЕЗ" finds "Разрез" at index 1.
  EXPECT_EQ(kinds.FindStringExact(-1, "РАЗРЕЗ"), 1);
  // Starting after index 1, entries 2 and 3 do not begin with "а", so the search comes round to 0,
  // whose "А" matches in either case.
  EXPECT_EQ(kinds.FindString(1, "а"), 0);  // the search wraps round after the start
  EXPECT_EQ(kinds.FindString(-1, "STRAẞ"), 3);  // (a letter longer in bytes than its other case)
  // SelectString matches a prefix, selects entry 2 and shows its text in the combo.
  EXPECT_EQ(kinds.SelectString(-1, "сеч"), 2);
  EXPECT_EQ(TextOf(kinds), "Сечение");
  kinds.SetWindowText("абрис");  // a drop-down list takes a text only as one of its entries
  EXPECT_EQ(kinds.GetCurSel(), 0);
  EXPECT_EQ(kinds.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("нет такого")), CB_ERR);
  // Index 7 lies past the four entries, so the selection is cleared and the text reads empty.
  kinds.SetCurSel(7);
  EXPECT_EQ(TextOf(kinds), "");
  EXPECT_TRUE(host.events.empty());  // code changes notify nobody
}

TEST_F(Controls, AnExtendedComboKeepsImagesAndEndsItsEditOnLeaving) {
  CComboBoxEx layers;
  ASSERT_TRUE(layers.Create(kChild | CBS_DROPDOWN, CRect(0, 0, 80, 100), &host, 90));
  CEdit other;
  ASSERT_TRUE(other.Create(kChild, CRect(0, 30, 50, 50), &host, 91));
  // Fields in order: mask, index -1 to append, text, no buffer size, image 2, selected image 3,
  // overlay, indent, and item data 401.
  COMBOBOXEXITEM item{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM, -1,
                      const_cast<LPSTR>("Слой 1"), 0, 2, 3, 0, 0, 401};
  EXPECT_EQ(layers.InsertItem(&item), 0);
  char buffer[32] = {};
  // The mask leaves out the selected image; "Слой 1" needs 10 bytes plus a terminator in the
  // 32-byte buffer.
  COMBOBOXEXITEM read{CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM, 0, buffer, sizeof buffer, 0, 0, 0, 0, 0};
  ASSERT_TRUE(layers.GetItem(&read));
  EXPECT_STREQ(buffer, "Слой 1");
  EXPECT_EQ(read.iImage, 2);
  EXPECT_EQ(read.lParam, 401);

  std::string ended;
  // Records the text each CBEN_ENDEDIT carries; a nonzero reply refuses that text.
  host.answer = [&](NMHDR* hdr) -> LRESULT {
    if (hdr->code != CBEN_ENDEDIT) return 0;
    ended = reinterpret_cast<NMCBEENDEDIT*>(hdr)->szText;
    return ended == "запрет";  // the owner refuses this text
  };
  // Each pass empties the field, types its word one UTF-16 character per WM_CHAR, and moves the
  // focus away, which ends the edit and sends CBEN_ENDEDIT.
  for (const char* typed : {"Новый", "запрет"}) {
    layers.SetWindowText("");
    layers.SetFocus();
    for (wchar_t ch : kvx::Utf8ToWide(typed)) layers.SendMessage(WM_CHAR, static_cast<WPARAM>(ch));
    other.SetFocus();
    EXPECT_EQ(ended, typed);
  }
  EXPECT_EQ(TextOf(layers), "");  // the refused text was taken back
  // One CBN_EDITCHANGE per typed character: 5 for "Новый" plus 6 for "запрет" make 11, and the
  // SetWindowText calls add none.
  EXPECT_EQ(host.Only(Cmd(CBN_EDITCHANGE, 90)).size(), 11u);
  EXPECT_EQ(host.Only(Ntf(CBEN_ENDEDIT, 90)).size(), 2u);
}

TEST_F(Controls, AListBoxClickSelectsTheRowUnderTheMouse) {
  CListBox records;
  ASSERT_TRUE(records.Create(kChild | LBS_NOTIFY, CRect(0, 0, 80, 100), &host, 100));
  for (const char* s : {"1", "2", "3"}) records.AddString(s);
  CRect second;
  records.GetItemRect(1, &second);
  // Rows are 17 pixels high and span the full 80-pixel width, so row 1 covers y 17 to 34.
  EXPECT_EQ(second, CRect(0, 17, 80, 34));
  // A press 1 pixel inside row 1 first focuses the list, then selects that row.
  records.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(second.left + 1, second.top + 1));
  EXPECT_EQ(records.GetCurSel(), 1);
  EXPECT_EQ(host.events, (Events{Cmd(LBN_SETFOCUS, 100), Cmd(LBN_SELCHANGE, 100)}));
  // y 18 also falls in row 1, so the double click lands on the selected row.
  records.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(1, 18));
  EXPECT_EQ(host.events.back(), Cmd(LBN_DBLCLK, 100));
}

class ListViews : public Controls {
 protected:
  // Every test starts from a single-selection report view with two 100-pixel centred columns and
  // three rows "А1" to "А3", whose second column holds 6000 to 6002.
  void SetUp() override {
    ASSERT_TRUE(list.Create(kChild | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 200, 100), &host, 110));
    list.InsertColumn(0, "Обозначение", LVCFMT_CENTER, 100);
    list.InsertColumn(1, "Шаг", LVCFMT_CENTER, 100);
    Fill();
  }
  void Fill() {
    for (int i = 0; i < 3; ++i) {
      list.InsertItem(i, kvx::Format("А%d", i + 1).c_str());
      list.SetItemText(i, 1, kvx::Format("%d", 6000 + i).c_str());
    }
    // Drops the insert notifications so each test sees only its own events.
    host.events.clear();
  }
  // Column 0 uses its label rectangle and other columns their full bounds; the centre of that
  // rectangle is returned.
  CPoint RowPoint(int row, int column = 0) {
    CRect r;
    list.GetSubItemRect(row, column, column ? LVIR_BOUNDS : LVIR_LABEL, r);
    return r.CenterPoint();
  }
  CListCtrl list;
};

TEST_F(ListViews, RowsHoldTextsDataAndStatesAndAnnounceTheirChanges) {
  EXPECT_EQ(list.InsertItem(99, "А4"), 3);  // beyond the end means at the end
  EXPECT_EQ(host.events, Events{Ntf(LVN_INSERTITEM, 110)});
  EXPECT_EQ(list.GetItemText(1, 1), "6001");
  // Column 5 does not exist, so its text reads empty.
  EXPECT_EQ(list.GetItemText(1, 5), "");
  host.events.clear();
  ASSERT_TRUE(list.SetItemData(2, 10000 + 7));
  EXPECT_EQ(list.GetItemData(2), 10007u);
  // changed 4 is LVIF_PARAM: only the item data changed, with states 0 before and after.
  EXPECT_EQ(host.events, (Events{Ntf(LVN_ITEMCHANGING, 110) + " item 2 state 0->0 changed 4",
                                 Ntf(LVN_ITEMCHANGED, 110) + " item 2 state 0->0 changed 4"}));
  // A change of text is no change of state, also on a selected row: its
  // states read 0, so a handler of selections does not take it for one.
  ASSERT_TRUE(list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  host.events.clear();
  ASSERT_TRUE(list.SetItemText(2, 1, "7"));
  // changed 1 is LVIF_TEXT.
  EXPECT_EQ(host.events, (Events{Ntf(LVN_ITEMCHANGING, 110) + " item 2 state 0->0 changed 1",
                                 Ntf(LVN_ITEMCHANGED, 110) + " item 2 state 0->0 changed 1"}));
  ASSERT_TRUE(list.SetItemState(2, 0, LVIS_SELECTED | LVIS_FOCUSED));
  // LVFI_PARAM searches by item data, here the 10007 set on row 2.
  LVFINDINFO find{LVFI_PARAM, nullptr, 10007, {0, 0}, 0};
  EXPECT_EQ(list.FindItem(&find), 2);
  CRect row;
  // Rows are 17 pixels high; row 1 spans 37 to 54, one row below row 0, which starts at 20.
  list.GetItemRect(1, &row, LVIR_BOUNDS);
  EXPECT_EQ(row, CRect(0, 37, 200, 54));  // under the column titles
}

TEST_F(ListViews, AClickSelectsOneRowAndActivatesItWithOneClickActivation) {
  // With LVS_EX_ONECLICKACTIVATE a single click is followed by LVN_ITEMACTIVATE after NM_CLICK.
  list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_ONECLICKACTIVATE);
  list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  host.events.clear();
  CPoint p = RowPoint(2, 1);
  list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(p.x, p.y));
  // State 3 is LVIS_SELECTED with LVIS_FOCUSED and changed 8 is LVIF_STATE: single selection first
  // takes both states from row 0, then gives them to row 2.
  EXPECT_EQ(host.events, (Events{Ntf(NM_SETFOCUS, 110),
                                 Ntf(LVN_ITEMCHANGING, 110) + " item 0 state 3->0 changed 8",
                                 Ntf(LVN_ITEMCHANGED, 110) + " item 0 state 3->0 changed 8",
                                 Ntf(LVN_ITEMCHANGING, 110) + " item 2 state 0->3 changed 8",
                                 Ntf(LVN_ITEMCHANGED, 110) + " item 2 state 0->3 changed 8", Ntf(NM_CLICK, 110),
                                 Ntf(LVN_ITEMACTIVATE, 110)}));
  EXPECT_EQ(list.GetSelectionMark(), 2);
  EXPECT_EQ(list.GetSelectedCount(), 1u);
  // The point to test, flags, and the item and subitem that the call fills in.
  LVHITTESTINFO hit{p, 0, -1, -1};
  EXPECT_EQ(list.SubItemHitTest(&hit), 2);
  EXPECT_EQ(hit.iSubItem, 1);
}

TEST_F(ListViews, TheParentCanRefuseAChange) {
  // A nonzero reply to LVN_ITEMCHANGING refuses the change; text changes pass through the same
  // notification, so both setters fail and row 1 keeps its state and text.
  host.answer = [](NMHDR* hdr) -> LRESULT { return hdr->code == LVN_ITEMCHANGING; };
  EXPECT_FALSE(list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(list.GetItemState(1, LVIS_SELECTED), 0u);
  EXPECT_FALSE(list.SetItemText(1, 0, "Б"));
  EXPECT_EQ(list.GetItemText(1, 0), "А2");
}

TEST_F(ListViews, DeletingAllRowsAnnouncesEachUnlessTheParentDeclines) {
  for (bool declineEach : {false, true}) {
    // A nonzero reply to LVN_DELETEALLITEMS spares the host one LVN_DELETEITEM per row; the rows
    // are removed either way, and Fill restores the three rows for the next pass.
    host.answer = [declineEach](NMHDR* hdr) -> LRESULT { return declineEach && hdr->code == LVN_DELETEALLITEMS; };
    host.events.clear();
    list.DeleteAllItems();
    EXPECT_EQ(host.Only(Ntf(LVN_DELETEITEM, 110)).size(), declineEach ? 0u : 3u);
    EXPECT_EQ(list.GetItemCount(), 0);
    Fill();
  }
}

TEST_F(ListViews, ColumnWidthsChangeThroughTheHeaderAndScrollingIsAnnounced) {
  ASSERT_NE(list.GetHeaderCtrl(), nullptr);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
  list.SetColumnWidth(1, 60);
  // The width change goes through the header, whose notifications carry id 0.
  EXPECT_EQ(host.events, (Events{Ntf(HDN_ITEMCHANGING, 0), Ntf(HDN_ITEMCHANGED, 0)}));
  EXPECT_EQ(list.GetColumnWidth(1), 60);
  host.events.clear();
  for (int i = 3; i < 10; ++i) list.InsertItem(i, "x");
  host.events.clear();
  // The 100-pixel view less the 20-pixel header leaves 80 pixels, which hold 4 whole 17-pixel rows
  // of the ten.
  EXPECT_EQ(list.GetCountPerPage(), 4);
  // Scrolling by two row heights, 34 pixels, brings row 2 to the top.
  list.Scroll(CSize(0, 2 * 17));
  EXPECT_EQ(list.GetTopIndex(), 2);
  EXPECT_EQ(host.events, (Events{Ntf(LVN_BEGINSCROLL, 110), Ntf(LVN_ENDSCROLL, 110)}));
}

class Trees : public Controls {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tree.Create(kChild | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_EDITLABELS, CRect(0, 0, 200, 160), &host,
                            120));
    // The group gets item data 7; the SetItem that follows sets its children count to 1 although
    // it has no child yet, so a user can expand it and the parent can fill it then.
    group = tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN, "Группа", 0, 0, 0, 0, 7, TVI_ROOT, TVI_LAST);
    TVITEM mark{TVIF_CHILDREN | TVIF_HANDLE, group, 0, 0, nullptr, 0, 0, 0, 1, 0};
    tree.SetItem(&mark);
    leaf = tree.InsertItem("Лист", TVI_ROOT, TVI_LAST);
    host.events.clear();
  }
  // A point 2 pixels into the item's text rectangle, at its vertical centre, which hit-tests as
  // the label.
  CPoint LabelPoint(HTREEITEM item) {
    CRect r;
    tree.GetItemRect(item, &r, TRUE);
    return CPoint(r.left + 2, r.CenterPoint().y);
  }
  CTreeCtrl tree;
  HTREEITEM group = nullptr;
  HTREEITEM leaf = nullptr;
};

TEST_F(Trees, AUserExpansionAsksTheParentWhichMayFillTheItemFirst) {
  // Inserts the first child only while the group is still empty, as a lazy fill does, and replies
  // 0 so the expansion goes ahead.
  host.answer = [this](NMHDR* hdr) -> LRESULT {
    if (hdr->code == TVN_ITEMEXPANDING && tree.GetChildItem(group) == nullptr)
      tree.InsertItem("Объект", group, TVI_LAST);
    return 0;
  };
  CPoint p = LabelPoint(group);
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(p.x, p.y));
  EXPECT_EQ(host.events, (Events{Ntf(NM_SETFOCUS, 120), Ntf(NM_DBLCLK, 120), Ntf(TVN_ITEMEXPANDING, 120),
                                 Ntf(TVN_ITEMEXPANDED, 120)}));
  HTREEITEM child = tree.GetChildItem(group);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(tree.GetItemText(child), "Объект");
  // The child inserted during TVN_ITEMEXPANDING already shows directly below its group.
  EXPECT_EQ(tree.GetNextVisibleItem(group), child);
  EXPECT_TRUE(tree.GetItemState(group, TVIS_EXPANDED));
  // Code expands quietly; a leaf without the children mark does not expand for the user.
  host.events.clear();
  tree.Expand(group, TVE_COLLAPSE);
  p = LabelPoint(leaf);
  tree.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(p.x, p.y));
  // Only NM_DBLCLK arrives: no NM_SETFOCUS, as the tree already has the focus, and no expansion of
  // the leaf.
  EXPECT_EQ(host.events, Events{Ntf(NM_DBLCLK, 120)});
}

TEST_F(Trees, AClickSelectsAndARightClickAsksForAMenuWithoutSelecting) {
  CPoint p = LabelPoint(leaf);
  tree.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(p.x, p.y));
  EXPECT_EQ(tree.GetSelectedItem(), leaf);
  EXPECT_EQ(host.Only("ntf"), (Events{Ntf(NM_SETFOCUS, 120), Ntf(TVN_SELCHANGING, 120), Ntf(TVN_SELCHANGED, 120),
                                      Ntf(NM_CLICK, 120)}));
  host.events.clear();
  p = LabelPoint(group);
  // A right click on the group leaves the selection on the leaf and reports only NM_RCLICK.
  tree.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(p.x, p.y));
  EXPECT_EQ(tree.GetSelectedItem(), leaf);
  EXPECT_EQ(host.events, Events{Ntf(NM_RCLICK, 120)});
  UINT flags = 0;
  // The same point that asked for the menu hit-tests to the group's label.
  EXPECT_EQ(tree.HitTest(p, &flags), group);
  EXPECT_EQ(flags, TVHT_ONITEMLABEL);
}

TEST_F(Trees, ALabelEditEndsWithEnterEscapeOrLeavingAndTheParentDecides) {
  // Escape cancels: the parent still hears TVN_ENDLABELEDIT, but with a null text, and the label
  // stays "Лист"; leaving the editor commits as Enter does; a reply of FALSE refuses the new text.
  struct Case {
    UINT key;  // 0: the focus leaves
    LRESULT accept;
    const char* expected;
    bool textGiven;
  } cases[] = {{VK_RETURN, TRUE, "Новое", true}, {VK_ESCAPE, TRUE, "Лист", false},
               {0, TRUE, "Новое", true},         {VK_RETURN, FALSE, "Лист", true}};
  CEdit elsewhere;
  ASSERT_TRUE(elsewhere.Create(kChild, CRect(0, 170, 50, 190), &host, 121));
  for (const Case& c : cases) {
    bool gotText = false;
    host.answer = [&](NMHDR* hdr) -> LRESULT {
      if (hdr->code != TVN_ENDLABELEDIT) return 0;
      gotText = reinterpret_cast<NMTVDISPINFO*>(hdr)->item.pszText != nullptr;
      return c.accept;
    };
    // Restores the label each pass, so every case starts from "Лист".
    tree.SetItemText(leaf, "Лист");
    CEdit* editor = tree.EditLabel(leaf);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(TextOf(*editor), "Лист");
    EXPECT_EQ(GetFocus(), editor->m_hWnd);
    editor->SetWindowText("Новое");
    if (c.key)
      editor->SendMessage(WM_KEYDOWN, c.key, 1);
    else
      elsewhere.SetFocus();
    // However the edit ended, the editor is gone afterwards.
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    EXPECT_EQ(gotText, c.textGiven);
    EXPECT_EQ(tree.GetItemText(leaf), c.expected) << c.key;
  }
}

// Siblings walked both ways, as texts: "a b c | c b a".
std::string Walk(CTreeCtrl& tree, HTREEITEM parent) {
  // Walking back from the last child checks that the previous-sibling links agree with the
  // next-sibling ones; a null parent walks the top level.
  std::string forward, backward;
  HTREEITEM last = nullptr;
  for (HTREEITEM i = tree.GetChildItem(parent); i != nullptr; i = tree.GetNextSiblingItem(i)) {
    forward += (forward.empty() ? "" : " ") + std::string(tree.GetItemText(i).GetString());
    last = i;
  }
  for (HTREEITEM i = last; i != nullptr; i = tree.GetPrevSiblingItem(i))
    backward += (backward.empty() ? "" : " ") + std::string(tree.GetItemText(i).GetString());
  return forward + " | " + backward;
}

TEST_F(Trees, SiblingsKeepTheirOrderThroughInsertsAndDeletesAnywhere) {
  // Build order: c; a first gives a c; e last gives a c e; b after a gives a b c e; d sorted lands
  // before e; z goes to the end.
  HTREEITEM c = tree.InsertItem("c", group, TVI_LAST);
  HTREEITEM a = tree.InsertItem("a", group, TVI_FIRST);
  HTREEITEM e = tree.InsertItem("e", group, TVI_LAST);
  tree.InsertItem("b", group, a);        // after a given sibling
  tree.InsertItem("d", group, TVI_SORT);  // before the first that sorts above it
  tree.InsertItem("z", group, leaf);     // after an item of another parent: at the end
  EXPECT_EQ(Walk(tree, group), "a b c d e z | z e d c b a");
  HTREEITEM below = tree.InsertItem("c1", c, TVI_LAST);
  tree.InsertItem("c2", c, TVI_LAST);
  EXPECT_EQ(tree.GetParentItem(below), c);

  host.events.clear();
  tree.DeleteItem(c);  // the middle, with its children
  // Three TVN_DELETEITEM: one for c and one for each of its two children.
  EXPECT_EQ(host.events, (Events{Ntf(TVN_DELETEITEM, 120), Ntf(TVN_DELETEITEM, 120), Ntf(TVN_DELETEITEM, 120)}));
  EXPECT_EQ(tree.GetItemText(below), "");  // gone with its parent
  tree.DeleteItem(a);                      // the first
  // The sibling after e is z.
  tree.DeleteItem(tree.GetNextSiblingItem(e));  // the last
  EXPECT_EQ(Walk(tree, group), "b d e | e d b");
  EXPECT_EQ(tree.GetCount(), 5u);  // the group, the leaf and three children

  // Emptied one child at a time from the front, as a refill does; the
  // level then takes new children again at both ends.
  for (HTREEITEM child = tree.GetChildItem(group); child != nullptr; child = tree.GetChildItem(group))
    tree.DeleteItem(child);
  EXPECT_EQ(Walk(tree, group), " | ");
  tree.InsertItem("y", group, TVI_LAST);
  tree.InsertItem("x", group, TVI_FIRST);
  // An emptied level takes children at both ends again.
  EXPECT_EQ(Walk(tree, group), "x y | y x");
  EXPECT_EQ(Walk(tree, nullptr), "Группа Лист | Лист Группа");
  // Deleting the group also removes x and y, leaving only the leaf.
  tree.DeleteItem(group);  // a top-level item
  EXPECT_EQ(Walk(tree, nullptr), "Лист | Лист");
  EXPECT_EQ(tree.GetCount(), 1u);
}

TEST_F(Controls, TabsAskBeforeAClickChangesThePage) {
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(kChild, CRect(0, 0, 300, 200), &host, 130));
  tabs.InsertItem(0, "База элементов");
  tabs.InsertItem(1, "Поиск");
  EXPECT_EQ(tabs.GetCurSel(), 0);
  CRect second;
  tabs.GetItemRect(1, &second);
  // The first pass refuses TCN_SELCHANGING, so the page stays 0 and that is the only event; the
  // second lets it through, the selection moves to 1 and a second notification follows.
  for (LRESULT refuse : {TRUE, FALSE}) {
    host.answer = [refuse](NMHDR* hdr) -> LRESULT { return hdr->code == TCN_SELCHANGING ? refuse : 0; };
    host.events.clear();
    tabs.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(second.CenterPoint().x, second.CenterPoint().y));
    EXPECT_EQ(tabs.GetCurSel(), refuse ? 0 : 1);
    EXPECT_EQ(host.events.size(), refuse ? 1u : 2u);
  }
  CRect page(0, 0, 300, 200);
  tabs.AdjustRect(FALSE, &page);
  // The display area loses 2 pixels on the left, right and bottom and 22 at the top, where the tab
  // row sits.
  EXPECT_EQ(page, CRect(2, 22, 298, 198));
}

TEST_F(Controls, ProgressBarsClampAndStartOverAfterTheEnd) {
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(kChild, CRect(0, 0, 100, 10), &host, 140));
  bar.SetRange32(0, 25);
  bar.SetStep(10);
  // SetPos returns the old position 0 and clamps 40 to the upper bound 25.
  EXPECT_EQ(bar.SetPos(40), 0);
  EXPECT_EQ(bar.GetPos(), 25);
  bar.SetPos(20);
  // 20 plus the step 10 gives 30, past 25, so the position starts over at the lower bound 0.
  bar.StepIt();
  EXPECT_EQ(bar.GetPos(), 0);
  int low = -1, high = -1;
  bar.GetRange(low, high);
  EXPECT_EQ(high, 25);
}

TEST_F(Controls, ToolTipsRememberTheHintOfEachTool) {
  // Registers string 12101 so that a tool added by that number finds its hint.
  kvx::ResourceRegistration strings({}, {}, {{12101, "Параметры объекта"}});
  CButton scale, props;
  ASSERT_TRUE(scale.Create("1 : 1", kChild, CRect(0, 0, 40, 20), &host, 150));
  ASSERT_TRUE(props.Create("", kChild, CRect(50, 0, 90, 20), &host, 151));
  CToolTipCtrl tips;
  ASSERT_TRUE(tips.Create(&host));
  tips.AddTool(&scale, "Коэффициент масштабирования объекта");
  // This tool takes its hint by resource number rather than as text.
  tips.AddTool(&props, 12101u);
  tips.Activate(TRUE);
  EXPECT_EQ(tips.GetToolCount(), 2);
  CString hint;
  tips.GetText(hint, &props);
  EXPECT_EQ(hint, "Параметры объекта");
  tips.GetText(hint, &scale);
  EXPECT_EQ(hint, "Коэффициент масштабирования объекта");
  // Activating alone does not show the tip window.
  EXPECT_FALSE(tips.IsWindowVisible());
}


// Passes a text pointer as a message's LPARAM.
LPARAM Text(const char* s) { return reinterpret_cast<LPARAM>(s); }

// Reads the list text of one entry.
CString Entry(const CComboBox& combo, int index) {
  CString text;
  combo.GetLBText(index, text);
  return text;
}

TEST(ComboBoxData, EntriesDataAndSelectionThroughMessages) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_POPUP | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), nullptr, 0));
  // Index 0 into an empty list gives 0, -1 appends at 1, and index 5 lies past the count of 2 and
  // fails.
  EXPECT_EQ(combo.SendMessage(CB_INSERTSTRING, 0, Text("Синий")), 0);
  EXPECT_EQ(combo.SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(-1), Text("Красный")), 1);
  EXPECT_EQ(combo.SendMessage(CB_INSERTSTRING, 5, Text("beyond")), CB_ERR);
  EXPECT_EQ(combo.SendMessage(CB_ADDSTRING, 0, Text("Белый")), 2);
  EXPECT_EQ(combo.SendMessage(CB_GETCOUNT, 0, 0), 3);

  // Ids keep all their bits, negative ones included.
  const int ids[] = {40000, 0x7FFFFFFF, -5};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(combo.SendMessage(CB_SETITEMDATA, i, static_cast<LPARAM>(ids[i])), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int>(combo.SendMessage(CB_GETITEMDATA, i, 0)), ids[i]);
  EXPECT_EQ(combo.SendMessage(CB_SETITEMDATA, 3, 1), CB_ERR);

  EXPECT_EQ(combo.SendMessage(CB_GETCURSEL, 0, 0), CB_ERR);
  EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 2, 0), 2);
  combo.InsertString(0, "Жёлтый");  // the selected entry moves down with its text
  EXPECT_EQ(Entry(combo, combo.GetCurSel()), "Белый");
  // Six two-byte Cyrillic letters make 12 bytes.
  EXPECT_EQ(combo.SendMessage(CB_GETLBTEXTLEN, 0, 0), 12);
  char buffer[16];
  EXPECT_EQ(combo.SendMessage(CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 12);
  EXPECT_STREQ(buffer, "Жёлтый");
  // Deleting the selected entry at index 3 returns the 3 entries left and clears the selection.
  EXPECT_EQ(combo.SendMessage(CB_DELETESTRING, 3, 0), 3);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 1, 0), 1);
  // An index past the end fails and clears the selection set just before.
  EXPECT_EQ(combo.SendMessage(CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), -1);
  combo.SetCurSel(0);
  combo.SendMessage(CB_RESETCONTENT, 0, 0);
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetCurSel(), -1);

  CComboBox sorted;
  ASSERT_TRUE(sorted.Create(WS_POPUP | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 100), nullptr, 0));
  // Latin names come first; "осевая" precedes "ОСНОВНАЯ" as case is ignored and е comes before н.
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
    // Positions 3, 1 and 2 into counts 0, 1 and 2 land at rows 0, 1 and 2.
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
  EXPECT_TRUE(list.SetItemText(2, 1, "12.500"));
  char buffer[4];
  LVITEM get{};
  get.iSubItem = 1;
  get.pszText = buffer;
  get.cchTextMax = sizeof buffer;
  // Four bytes of buffer hold "12." and its terminator, so the call returns 3.
  EXPECT_EQ(list.SendMessage(LVM_GETITEMTEXT, 2, reinterpret_cast<LPARAM>(&get)), 3);
  EXPECT_STREQ(buffer, "12.");
  EXPECT_EQ(list.GetItemText(2, 4), "");
  EXPECT_FALSE(list.SetItemText(3, 0, "nothing there"));

  // Deleting row 0 moves "Первый" up to index 0.
  EXPECT_EQ(list.SendMessage(LVM_DELETEITEM, 0, 0), 1);
  EXPECT_EQ(list.GetItemText(0, 0), "Первый");
  EXPECT_EQ(list.SendMessage(LVM_DELETEALLITEMS, 0, 0), 1);
  EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
