#include <gtest/gtest.h>

#include <stdexcept>

#include "families.h"
#include "framework/uidriver.h"

using namespace DATA_TABLES;

template <class F>
class RangeFamilies : public ::testing::Test {};
TYPED_TEST_SUITE(RangeFamilies, Families, FamilyNames);

TYPED_TEST(RangeFamilies, WalkGoesByAscendingKeyAndEndsForGood) {
  typename TypeParam::Range range;
  for (UINT id : {3u, 1u, 2u}) {
    TcCell cell = MakeCell(id, 0, 0, id == 1 ? "a" : id == 2 ? "b" : "c");
    ASSERT_TRUE(range.AddCell(&cell));
  }
  EXPECT_EQ(WalkTexts(range), "abc");
  // Past the end the walk answers nothing more, however often it is asked.
  EXPECT_EQ(range.MoveNext(0), nullptr);
  EXPECT_EQ(range.MoveNext(0), nullptr);
  EXPECT_EQ(range.GetFirstKey(), 1u);
  EXPECT_EQ(range.GetCount(), 3u);

  // A cell without id gets the key after the last one.
  TcCell loose = MakeCell(0, 0, 0, "d");
  range.AddCell(&loose);
  EXPECT_EQ(range.Find(4)->GetText(), "d");
}

// A row keys its cells by column, so its keys have gaps: every key operation
// follows the keys stored, not the number of cells.
TYPED_TEST(RangeFamilies, KeyOperationsFollowTheStoredKeys) {
  typename TypeParam::Row row;
  for (UINT column : {5u, 2u}) {
    TcCell cell = MakeCell(0, column, 1, column == 2 ? "two" : "five");
    ASSERT_TRUE(row.AddCell(&cell));
  }
  EXPECT_EQ(row.GetFirstKey(), 2u);
  EXPECT_EQ(row.GetLastKey(), 5u);
  ASSERT_NE(row.MoveNext(2), nullptr);
  EXPECT_EQ(row.MoveNext(2)->GetText(), "five");
  EXPECT_EQ(row.GetCurrentKey(), 5u);
  EXPECT_EQ(row.MoveNext(5), nullptr);
  ASSERT_NE(row.MovePrev(5), nullptr);
  EXPECT_EQ(row.MovePrev(5)->GetText(), "two");
  EXPECT_EQ(WalkTexts(row), "twofive");
  EXPECT_FALSE(row.RemoveCell(6));  // above the last key
  EXPECT_TRUE(row.RemoveCell(5));
  EXPECT_EQ(row.GetCount(), 1u);
  EXPECT_EQ(row.Find(5), nullptr);
  EXPECT_EQ(row.GetLastKey(), 2u);
  EXPECT_EQ(WalkTexts(row), "two");
}

TYPED_TEST(RangeFamilies, AddCellsAndCopyRangeTakeEveryCellOfEitherFamily) {
  ExFamily::Row exRow;
  OrderedFamily::Row orderedRow;
  for (UINT column = 1; column <= 3; ++column) {
    TcCell cell = MakeCell(0, column, 1, column == 1 ? "a" : column == 2 ? "b" : "c");
    exRow.AddCell(&cell);
    orderedRow.AddCell(&cell);
  }
  for (IcRange* source : {static_cast<IcRange*>(&exRow), static_cast<IcRange*>(&orderedRow)}) {
    typename TypeParam::Row row;
    TcCell old = MakeCell(0, 9, 1, "z");
    row.AddCell(&old);
    row.CopyRange(source);
    EXPECT_EQ(WalkTexts(row), "abc");

    row.CopyRange(nullptr);  // keeps its cells
    row.CopyRange(&row);
    EXPECT_EQ(WalkTexts(row), "abc");

    typename TypeParam::Range range;
    EXPECT_TRUE(range.AddCells(source));
    EXPECT_EQ(WalkTexts(range), "abc");
  }
  typename TypeParam::Range range;
  TcCell plain = MakeCell(1, 1, 1, "p");
  EXPECT_FALSE(range.AddCells(&plain));
  EXPECT_FALSE(range.AddCells(nullptr));
  EXPECT_EQ(range.GetCount(), 0u);
}

TYPED_TEST(RangeFamilies, RowKeysCellsByColumnAndLendsThemItsPlace) {
  typename TypeParam::Row row;
  TcCell first = MakeCell(0, 2, 4, "b");
  first.SetBounds(5, 6, 10, 3);
  ASSERT_TRUE(row.AddCell(&first));
  // The first cell gives the row its number, x, y and height.
  EXPECT_EQ(row.GetRow(), 4u);
  EXPECT_EQ(row.GetX(), 5);
  EXPECT_EQ(row.GetY(), 6);
  EXPECT_EQ(row.GetHeight(), 3);

  TcCell second = MakeCell(0, 1, 0, "a");
  second.SetBounds(0, 99, 10, 0);
  row.AddCell(&second);
  IcCell* stored = row.Find(1);  // keyed by its column, not by arrival
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetText(), "a");
  EXPECT_EQ(stored->GetRow(), 4u);
  EXPECT_EQ(stored->GetY(), 6);
  EXPECT_EQ(stored->GetHeight(), 3);
  EXPECT_EQ(row.Find(2)->GetText(), "b");

  TcCell noPlace = MakeCell(0, 0, 0, "c");  // neither id nor column: the next key
  row.AddCell(&noPlace);
  EXPECT_EQ(row.Find(3)->GetColumn(), 3u);

  row.SetHeight(7.5);
  row.SetRow(8);
  row.SetText("ignored");
  row.SetColumn(5);
  EXPECT_EQ(row.GetText(), "");
  EXPECT_EQ(row.GetColumn(), 0u);
  for (UINT key = 1; key <= 3; ++key) {
    EXPECT_EQ(row.Find(key)->GetHeight(), 7.5);
    EXPECT_EQ(row.Find(key)->GetRow(), 8u);
  }
}

TYPED_TEST(RangeFamilies, ColumnGivesItsNumberAndXAndKeysByRow) {
  typename TypeParam::Column column;
  column.SetColumn(2);
  column.SetX(40);
  column.SetWidth(25);
  TcCell byRow = MakeCell(0, 9, 3, "r3");
  byRow.SetBounds(1, 1, 0, 5);
  TcCell withId = MakeCell(7, 9, 2, "id7");
  withId.SetBounds(1, 1, 12, 5);
  column.AddCell(&byRow);
  column.AddCell(&withId);
  ASSERT_NE(column.Find(3), nullptr);
  ASSERT_NE(column.Find(7), nullptr);
  EXPECT_EQ(column.Find(3)->GetColumn(), 2u);
  EXPECT_EQ(column.Find(3)->GetX(), 40);
  EXPECT_EQ(column.Find(3)->GetWidth(), 25);
  EXPECT_EQ(column.Find(7)->GetWidth(), 12);
  EXPECT_EQ(column.GetRow(), 0u);
  EXPECT_EQ(column.GetText(), "");
  column.SetColumn(6);
  EXPECT_EQ(column.Find(7)->GetColumn(), 6u);
}

TYPED_TEST(RangeFamilies, ReportsAFailingSourceAndStoresNothing) {
  struct BrokenIndexCell : TcCell {
    TcCellIndex* GetIndex() override { throw std::runtime_error("bad index"); }
  } broken;
  kvx::ScriptedUiDriver ui;
  kvx::ScopedUiDriver scope(&ui);
  typename TypeParam::Range range;
  EXPECT_FALSE(range.AddCell(&broken));
  EXPECT_EQ(range.GetCount(), 0u);
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].text, "bad index");
  EXPECT_EQ(ui.Boxes()[0].caption, "error");
  EXPECT_EQ(ui.Boxes()[0].Icon(), MB_ICONERROR);
  EXPECT_EQ(ui.Boxes()[0].owner, nullptr);
}

// The Ex family steps from key to key; past the last key the current key
// stands beyond it.
TEST(RangeEx, StepsFromKeyToKey) {
  TcRangeEx range;
  EXPECT_TRUE(range.MoveFirst());
  EXPECT_EQ(range.MoveNext(0), nullptr);
  for (UINT id = 1; id <= 3; ++id) {
    TcCell cell = MakeCell(id, 0, 0, id == 1 ? "a" : id == 2 ? "b" : "c");
    range.AddCell(&cell);
  }
  EXPECT_EQ(range.MoveNext(2)->GetText(), "c");
  EXPECT_EQ(range.GetCurrentKey(), 3u);
  EXPECT_EQ(range.MoveNext(3), nullptr);
  EXPECT_EQ(range.GetCurrentKey(), 4u);
  EXPECT_EQ(range.MovePrev(1)->GetText(), "a");
  EXPECT_EQ(range.MovePrev(3)->GetText(), "b");
  EXPECT_EQ(range.Find(0), nullptr);

  TcCell replacement = MakeCell(2, 0, 0, "B");  // the same id replaces
  range.AddCell(&replacement);
  EXPECT_EQ(range.Find(2)->GetText(), "B");

  EXPECT_TRUE(range.RemoveCell(3));
  TcCell five = MakeCell(5, 0, 0), nine = MakeCell(9, 0, 0);
  range.AddCell(&five);
  range.AddCell(&nine);
  EXPECT_EQ(range.GetLastKey(), 9u);
  EXPECT_EQ(range.MoveNext(2)->GetId(), 5u);
  EXPECT_EQ(range.MovePrev(9)->GetId(), 5u);
  EXPECT_FALSE(range.RemoveCell(10));  // refused: above the last key
  EXPECT_FALSE(range.RemoveCell(3));   // nothing under 3
  EXPECT_TRUE(range.RemoveCell(9));
  EXPECT_TRUE(range.RemoveAllCells());
  EXPECT_TRUE(range.IsEmpty());
}

// The ordered family walks with an iterator, also backwards.
TEST(RangeOrdered, IteratorStepsBothWays) {
  TcRange range;
  for (UINT id : {5u, 9u, 2u}) {
    TcCell cell = MakeCell(id, 0, 0, id == 2 ? "2" : id == 5 ? "5" : "9");
    range.AddCell(&cell);
  }
  EXPECT_EQ(range.MoveNext(5)->GetText(), "9");
  EXPECT_EQ(range.MoveNext(9), nullptr);
  EXPECT_EQ(range.MovePrev(2)->GetText(), "2");  // the first cell answers itself
  EXPECT_EQ(range.MovePrev(9)->GetText(), "5");
  EXPECT_TRUE(range.MoveLast());
  EXPECT_EQ(range.GetCurrent()->GetText(), "9");
  EXPECT_EQ(range.GetFirstKey(), 2u);
  EXPECT_EQ(range.GetLastKey(), 9u);

  EXPECT_EQ(range.Find(4), nullptr);
  EXPECT_EQ(range.GetCurrentKey(), 0u);
  EXPECT_EQ(range.MovePrev(0)->GetText(), "9");  // from the end back to the last

  TcCell again = MakeCell(5, 0, 0, "new");  // the same id keeps the earlier cell
  EXPECT_TRUE(range.AddCell(&again));
  EXPECT_EQ(range.Find(5)->GetText(), "5");

  EXPECT_TRUE(range.RemoveCell(3));    // nothing under 3: true, nothing removed
  EXPECT_FALSE(range.RemoveCell(10));  // above the last key
  EXPECT_EQ(range.GetCount(), 3u);
  range.Find(2);
  EXPECT_TRUE(range.RemoveCell(2));
  EXPECT_EQ(range.GetCurrent(), nullptr);  // removed under the iterator: at the end
  EXPECT_TRUE(range.Clear());
  EXPECT_EQ(range.GetCount(), 0u);
}

// A column of the Ex family gives a cell without row its key as row; the
// ordered column leaves the row as it came and keys by the larger of id and row.
TEST(ColumnFamilies, DifferOnTheRowOfACellWithoutOne) {
  TcCell cell = MakeCell(0, 0, 0, "x");
  TcCell high = MakeCell(2, 0, 7, "y");
  TcColumnEx ex;
  TcColumn ordered;
  ex.AddCell(&cell);
  ordered.AddCell(&cell);
  EXPECT_EQ(ex.Find(1)->GetRow(), 1u);
  EXPECT_EQ(ordered.Find(1)->GetRow(), 0u);
  ex.AddCell(&high);
  ordered.AddCell(&high);
  EXPECT_EQ(ex.Find(2)->GetText(), "y");
  EXPECT_EQ(ordered.Find(7)->GetText(), "y");
}
