// The shared controls: what the colour picker and the traits list draw, and
// the drawing's line types in a list.
#include <algorithm>

#include "controls.h"
#include "fixture.h"
#include "traits/colorpicker.h"

namespace {

// A top-level window for controls outside a dialog.
struct Parent : CWnd {
  // The popup window is created in the constructor, so each test gets a real window for its
  // controls to paint into.
  Parent() { CreateEx(0, "TamselTestParent", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }
};

// rfind with position 0 matches only at the start, so this counts log lines that begin with the
// prefix.
size_t Count(const std::vector<std::string>& log, const std::string& prefix) {
  return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(ColorPicker, DrawsBlackSwatchesAndNothingBeforeItIsFilled) {
  Parent parent;
  CColorPickerCB picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                            CRect(0, 0, 120, 200), &parent, 12013));
  for (const char* name : {"Чёрный", "Красный"}) picker.AddString(name);
  std::vector<std::string> log = kvx::PaintWindow(picker.m_hWnd);
  // The picker has two strings but no content kind yet, so no text is drawn.
  EXPECT_EQ(Count(log, "TextOut"), 0u);  // content kind 0: nothing

  // One colour is added per string, in the same order as the strings.
  picker.m_colors.Add(RGB(0, 0, 0));
  picker.m_colors.Add(RGB(255, 0, 0));
  picker.SetContentKind(CColorPickerCB::kColors);
  log = kvx::PaintWindow(picker.m_hWnd);
  // Each of the two entries draws its text and a frame; the black swatch is found by the fill
  // colour it uses.
  EXPECT_EQ(Count(log, "TextOut"), 2u);
  EXPECT_EQ(Count(log, "FrameRect"), 2u);
  auto blackSwatch = [](const std::string& l) {
    return l.rfind("FillRect", 0) == 0 && l.find("#000000") != std::string::npos;
  };
  EXPECT_NE(std::find_if(log.begin(), log.end(), blackSwatch), log.end());

  // Only one weight exists for two strings, so only the first entry draws its line and its text.
  picker.m_weights.Add(3);
  picker.SetContentKind(CColorPickerCB::kWeights);
  log = kvx::PaintWindow(picker.m_hWnd);
  EXPECT_EQ(Count(log, "LineTo"), 1u);  // only the entry that has a weight
  EXPECT_EQ(Count(log, "TextOut"), 1u);
}

TEST(TraitsList, CutsLongNamesByCharacters) {
  Parent parent;
  CClrListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED, CRect(0, 0, 200, 200), &parent,
                          12104));
  list.InsertColumn(0, "Параметр", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Значение", LVCFMT_LEFT, 100);
  // The first name is wider than its 100-pixel column and is cut to "Наиме..."; "Цвет" fits and is
  // drawn whole.
  list.InsertItem(0, "Наименьшая длина полки");
  list.SetItemText(0, 1, "12");
  list.InsertItem(1, "Цвет");
  std::vector<std::string> log = kvx::PaintWindow(list.m_hWnd);
  // Rows of 50 pixels under the 20 of the titles; the text starts one average character in.
  EXPECT_NE(std::find(log.begin(), log.end(), "TextOut 7 20 \"Наиме...\""), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "TextOut 7 70 \"Цвет\""), log.end());
}

TEST_F(TamselTest, LineTypeListSelectsByNameInAnyCase) {
  Parent parent;
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 100, 100), &parent, 1));
  const struct {
    const char* name;
    const char* selected;
  } cases[] = {{"continuous", "Continuous"}, {"BYLAYER", "ByLayer"}, {"", "ByBlock"}, {"OSEVAYA", "ByBlock"}};
  for (const auto& c : cases) {
    // The count stays at 3 for every case, so each fill replaces the earlier entries. An empty or
    // unknown name selects "ByBlock", and matching ignores case.
    FxUISysService().FillLinetypeCombo(&m_space, &combo, c.name);
    EXPECT_EQ(combo.GetCount(), 3);
    CString text;
    combo.GetLBText(combo.GetCurSel(), text);
    EXPECT_STREQ(text, c.selected) << c.name;
  }
}

}  // namespace
