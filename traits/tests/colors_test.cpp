// Colours, line types and the trait combo boxes.
#include "fixture.h"

namespace {

// Each test of this fixture starts from the rows of kLookups: colours 1, 2 and 40000, two line
// types, three weights, two text styles, layers 1 and 7, and object 801.
class ColorsTest : public SylvorTest {
 protected:
  // This runs after SylvorTest's constructor has built the schema and named the base in GBASES, so
  // the rows go into the base the library opens.
  ColorsTest() { Seed(kLookups); }
};

}  // namespace

TEST_F(ColorsTest, ColoursReadAsRgbWithRedInTheLowByte) {
  // Colour 2 is stored as red 255, 0, 0 and reads 0x0000FF, with red in the low byte. Green 0,
  // 255, 0 reads 0x00FF00. An id or an index that no row carries reads 0.
  EXPECT_EQ(GetColorFromDB(2), 0x0000FF);
  EXPECT_EQ(GetColorFromDB(40000), 0x00FF00);
  EXPECT_EQ(GetColorFromDbByIx(256), 0xFFFFFF);
  EXPECT_EQ(GetColorFromDB(0), 0);
  EXPECT_EQ(GetColorFromDbByIx(77), 0);
}

TEST_F(ColorsTest, AppendColorDbInsertsOnceAndThenUpdatesTheSameRow) {
  // No row has index 5, so it gets id 40001, one past the largest, 40000. An empty name becomes
  // "Цвет 5".
  int id = AppendColorDb(5, "", 255, 0, 0);
  EXPECT_EQ(id, 40001);
  EXPECT_EQ(Rows("SELECT clrIx, clrName, clrR, clrG, clrB FROM rnClrs WHERE clrID = 40001"), "5|Цвет 5|255|0|0");
  EXPECT_EQ(AppendColorDb(5, "Алый", 200, 10, 20), id);
  EXPECT_EQ(Rows("SELECT clrName, clrR, clrG, clrB FROM rnClrs WHERE clrIx = 5"), "Алый|200|10|20");
  EXPECT_EQ(AppendColorDb(6, kInjected, 1, 2, 3), 40002);
  EXPECT_EQ(AppendColorDb(5, kInjected, 9, 9, 9), id);  // updates that one row only
  EXPECT_EQ(Rows("SELECT clrID, clrName FROM rnClrs ORDER BY clrID"),
            std::string("1|ПоСлою; 2|Красный; 40000|Зелёный; 40001|") + kInjected + "; 40002|" + kInjected);
}

TEST_F(ColorsTest, AppendLineTypeDbFindsWithoutRegardToCaseOrInserts) {
  // The search ignores case, for Cyrillic too, so "осевая" finds "ОСЕВАЯ". A new name, even an
  // empty one, gets the next id with colour 0 and weight 2.
  EXPECT_EQ(AppendLineTypeDb("CONTINUOUS"), 1);
  EXPECT_EQ(AppendLineTypeDb("осевая"), 2);
  EXPECT_EQ(AppendLineTypeDb(kInjected), 3);
  EXPECT_EQ(AppendLineTypeDb(kInjected), 3);
  EXPECT_EQ(AppendLineTypeDb(""), 4);
  EXPECT_EQ(Rows("SELECT lnID, lnName, lnColor, lnWght FROM rnLines WHERE lnID > 2"),
            std::string("3|") + kInjected + "|0|2; 4||0|2");
}

TEST_F(ColorsTest, FillComboBoxListsAKindAndSelectsTheId) {
  CColorPickerCB combo;
  MakeCombo(combo);
  // Kind 0 lists the three colours and then "Другой цвет..." with data 1000. Id 40000 is selected,
  // at entry 2.
  EXPECT_TRUE(FillComboBox(0, 40000, &combo));
  ASSERT_EQ(combo.GetCount(), 4);
  EXPECT_EQ(Entry(combo, 2), "Зелёный");
  EXPECT_EQ(static_cast<int>(combo.GetItemData(2)), 40000);  // the whole id
  EXPECT_EQ(combo.GetCurSel(), 2);
  EXPECT_EQ(Entry(combo, 3), "Другой цвет...");
  EXPECT_EQ(combo.GetItemData(3), 1000u);
  ASSERT_EQ(combo.m_colors.GetSize(), 4);
  EXPECT_EQ(combo.GetEntryColor(1), RGB(255, 0, 0));
  EXPECT_EQ(combo.GetEntryColor(3), RGB(0, 128, 128));
  EXPECT_EQ(combo.GetContentKind(), CColorPickerCB::kColors);

  // Kind 4 lists the three weights and clears the colour list. Id 6 is at entry 1.
  EXPECT_TRUE(FillComboBox(4, 6, &combo));
  ASSERT_EQ(combo.GetCount(), 3);
  EXPECT_EQ(combo.m_colors.GetSize(), 0);
  EXPECT_EQ(combo.GetEntryWeight(2), 2);
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(combo.GetContentKind(), CColorPickerCB::kWeights);

  EXPECT_TRUE(FillComboBox(5, 99, &combo));  // an id no row carries: no selection
  EXPECT_EQ(combo.GetCount(), 2);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.GetContentKind(), CColorPickerCB::kPlainText);

  // An unknown kind empties the two lists and leaves the entries.
  combo.m_colors.Add(1);
  EXPECT_TRUE(FillComboBox(7, 1, &combo));
  EXPECT_EQ(combo.GetCount(), 2);
  EXPECT_EQ(combo.m_colors.GetSize(), 0);

  // A kind without rows leaves the combo empty and its content kind as it was.
  Seed("DELETE FROM rnLayer;");
  // Kind 6 reads rnLayer, whose rows were just deleted.
  EXPECT_TRUE(FillComboBox(6, 1, &combo));
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetContentKind(), CColorPickerCB::kPlainText);
  EXPECT_TRUE(FillComboBox(0, 1, nullptr));
}
