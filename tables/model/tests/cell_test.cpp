/*
 * Checks single cells and their parts with table-driven gtest cases. The cases cover border
 * setters clamping to their ranges, which properties a copy takes, when a cell counts as empty,
 * the integer rectangle of a cell's double bounds, and SetRect. They also cover CopyFrom across a
 * throwing source, Reset, and a cell answering as a one-cell range.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>

#include "tables/model.h"

using namespace DATA_TABLES;

TEST(CellBorder, KeepsStyleAndWeightInRange) {
  struct Case {
    int value, style, weight;
  } cases[] = {{0, 0, 0}, {2, 2, 2}, {3, 3, 0}, {4, 4, 0}, {5, 0, 0}, {-1, 0, 0}, {INT_MIN, 0, 0}};
  for (const Case& c : cases) {
    TcCellBorder border;
    border.SetStyle(c.value);
    border.SetWeight(c.value);
    EXPECT_EQ(border.GetStyle(), c.style) << c.value;
    EXPECT_EQ(border.GetWeight(), c.weight) << c.value;
  }
}

TEST(CellProperties, CopyFromLeavesValue1AndCopiesTheRest) {
  TcCellProperties fresh;
  // A fresh Value3 is 10, and Value1, Value2 and the first border's style are expected to sum to
  // 0.
  EXPECT_EQ(fresh.GetValue3(), 10);
  EXPECT_EQ(fresh.GetValue1() + fresh.GetValue2() + fresh.GetBorder1()->GetStyle(), 0);

  TcCellProperties source;
  source.SetValue1(7);
  source.SetValue2(3);
  source.SetValue3(12);
  source.SetText("Шапка");
  source.SetFlag(true);
  source.GetBorder4()->SetStyle(4);
  source.GetBorder4()->SetWeight(2);

  TcCellProperties target;
  target.CopyFrom(source);
  // CopyFrom takes borders, text, Value2, Value3 and the flag but not Value1, which the copy
  // constructor does take.
  EXPECT_EQ(target.GetValue1(), 0);
  EXPECT_EQ(target.GetValue2(), 3);
  EXPECT_EQ(target.GetValue3(), 12);
  EXPECT_EQ(target.GetText(), "Шапка");
  EXPECT_TRUE(target.GetFlag());
  EXPECT_EQ(target.GetBorder4()->GetStyle(), 4);
  EXPECT_EQ(target.GetBorder4()->GetWeight(), 2);

  TcCellProperties copied(source);  // copy construction takes Value1 too
  EXPECT_EQ(copied.GetValue1(), 7);
}

TEST(Cell, IsEmptyUntilPlacedSizedAndWritten) {
  struct Case {
    const char* name;
    UINT column, row;
    double width, height;
    const char* text;
    bool empty;
  } cases[] = {
      {"complete", 1, 1, 10, 5, "a", false}, {"no column", 0, 1, 10, 5, "a", true},
      {"no row", 1, 0, 10, 5, "a", true},    {"no width", 1, 1, 0, 5, "a", true},
      {"no height", 1, 1, 10, 0, "a", true}, {"no text", 1, 1, 10, 5, "", true},
  };
  // A default cell has no column, row, size or text, so it is empty.
  EXPECT_TRUE(TcCell().IsEmpty());
  for (const Case& c : cases) {
    TcCell cell;
    cell.SetColumnRow(c.column, c.row);
    // Each case drops one of the five things IsEmpty requires, and any one missing makes the cell
    // empty.
    cell.SetBounds(0, 0, c.width, c.height);
    cell.SetText(c.text);
    EXPECT_EQ(cell.IsEmpty(), c.empty) << c.name;
  }
}

TEST(Cell, RectangleTruncatesTowardZeroAndSaturates) {
  // Top is y plus height and bottom is y. In the first case left is trunc(1.7)=1, top
  // trunc(0.5)=0, right trunc(4.3)=4 and bottom trunc(-0.5)=0; the second truncates -1.5 to -1,
  // not -2. With a NaN x, left and right read 0.
  struct Case {
    double x, y, width, height;
    TcCellRect rect;
  } cases[] = {
      {1.7, -0.5, 2.6, 1.0, {1, 0, 4, 0}},
      {-1.7, -2.5, 0.2, 1.0, {-1, -1, -1, -2}},
      {1e12, -1e12, 0, 0, {INT_MAX, INT_MIN, INT_MAX, INT_MIN}},
      {NAN, 0, 1, 1, {0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    TcCell cell;
    cell.SetBounds(c.x, c.y, c.width, c.height);
    TcCellRect r = cell.GetRect();
    EXPECT_EQ(r.left, c.rect.left) << c.x;
    EXPECT_EQ(r.top, c.rect.top) << c.x;
    EXPECT_EQ(r.right, c.rect.right) << c.x;
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.x;
  }
}

TEST(Cell, SetRectTakesLowerLeftCornerAndAbsoluteSize) {
  TcCell cell;
  // Left 10, top 20, right 4, bottom 5: x is the left and y the bottom, with width |4-10|=6 and
  // height |5-20|=15.
  cell.SetRect(10, 20, 4, 5);
  EXPECT_EQ(cell.GetX(), 10);
  EXPECT_EQ(cell.GetY(), 5);
  EXPECT_EQ(cell.GetWidth(), 6);
  EXPECT_EQ(cell.GetHeight(), 15);
  cell.SetRect(INT_MIN, INT_MAX, INT_MAX, INT_MIN);  // the difference does not fit an int
  // INT_MAX minus INT_MIN is 4294967295, which a double holds exactly.
  EXPECT_EQ(cell.GetWidth(), 4294967295.0);
  EXPECT_EQ(cell.GetHeight(), 4294967295.0);
}

namespace {
// A source cell whose text cannot be read.
class BrokenTextCell : public TcCell {
 public:
  // Throws a standard exception, not a class-library one, so CopyFrom's catch-all is the branch
  // that keeps the target.
  CString GetText() const override { throw std::runtime_error("no text"); }
};
}  // namespace

TEST(Cell, CopyFromCopiesContentButNotPlaceAndSurvivesAFailingSource) {
  TcCell source;
  source.SetId(9);
  source.SetColumnRow(3, 4);
  source.SetBounds(1, 2, 30, 8);
  source.SetExtra1(1.5);
  source.SetExtra4(4.5);
  source.SetText("x");
  source.GetProperties()->SetValue2(5);
  source.SetFlag1(true);
  source.SetFlag2(true);

  TcCell target;
  target.SetId(1);
  target.SetColumnRow(1, 1);
  target.CopyFrom(&source);
  // CopyFrom takes size, extras, text, properties and Flag1, while the id, column, position and
  // Flag2 checked below keep the target's values.
  EXPECT_EQ(target.GetWidth(), 30);
  EXPECT_EQ(target.GetHeight(), 8);
  EXPECT_EQ(target.GetExtra1(), 1.5);
  EXPECT_EQ(target.GetExtra4(), 4.5);
  EXPECT_EQ(target.GetText(), "x");
  EXPECT_EQ(target.GetProperties()->GetValue2(), 5);
  EXPECT_TRUE(target.GetFlag1());
  EXPECT_EQ(target.GetId(), 1u);
  EXPECT_EQ(target.GetColumn(), 1u);
  EXPECT_EQ(target.GetX(), 0);
  EXPECT_FALSE(target.GetFlag2());

  BrokenTextCell broken;
  broken.SetWidth(7);
  TcCell partial;
  partial.CopyFrom(&broken);  // stops at the text, keeps what it copied
  EXPECT_EQ(partial.GetWidth(), 7);
  // A null source returns at once and leaves the width as it was.
  partial.CopyFrom(nullptr);
  EXPECT_EQ(partial.GetWidth(), 7);
}

TEST(Cell, ResetKeepsTextAndProperties) {
  TcCell cell;
  cell.SetColumnRow(2, 2);
  cell.SetBounds(1, 1, 5, 5);
  cell.SetText("a");
  cell.GetProperties()->SetValue2(4);
  // Reset zeroes numbers, position, size, extras and flags but leaves text and properties, so the
  // cell turns empty through its zero column and size.
  cell.Reset();
  EXPECT_EQ(cell.GetText(), "a");
  EXPECT_EQ(cell.GetProperties()->GetValue2(), 4);
  EXPECT_EQ(cell.GetColumn(), 0u);
  EXPECT_EQ(cell.GetWidth(), 0);
  EXPECT_TRUE(cell.IsEmpty());

  CString storage;
  // GetTextInto fills the storage and answers the same pointer.
  EXPECT_EQ(cell.GetTextInto(&storage), &storage);
  EXPECT_EQ(storage, "a");
}

TEST(Cell, AnswersAsARangeOfItself) {
  TcCell cell;
  cell.SetId(4);
  cell.SetColumn(6);
  // A lone cell is expected to count 1 and answer false to MoveFirst, so ForEachCell visits
  // nothing in it. Find and MoveNext answer the cell itself whatever the key, first and last key
  // are its column (6), its current key is its id (4), and it refuses to add or remove cells.
  EXPECT_EQ(cell.GetCount(), 1u);
  EXPECT_FALSE(cell.MoveFirst());
  EXPECT_EQ(cell.Find(7), &cell);
  EXPECT_EQ(cell.MoveNext(0), &cell);
  EXPECT_EQ(cell.GetFirstKey(), 6u);
  EXPECT_EQ(cell.GetLastKey(), 6u);
  EXPECT_EQ(cell.GetCurrentKey(), 4u);
  TcCell other;
  EXPECT_FALSE(cell.AddCell(&other));
  EXPECT_FALSE(cell.RemoveCell(4));
}
