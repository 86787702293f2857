/*
 * Runs each table scenario against both families through typed tests, then pins the few places
 * where the Ex and ordered tables answer differently. The helpers build and read tables only
 * through the IcTable interface. Fill places named cells whose sizes follow from their place, Walk
 * reads every text through GetFirstCell and GetNextCell, and Rows lists the row numbers FindRow
 * knows. Tests compare those strings and lists, and since each text encodes a row and a column, a
 * mismatch shows where a cell ended up.
 */
#include <gtest/gtest.h>

#include "families.h"

using namespace DATA_TABLES;

namespace {

// Takes the column first but writes the row first: Name(2, 1) is "r1c2". Expected strings
// throughout follow that text, not the argument order.
CString Name(UINT column, UINT row) { return CString(kvx::Format("r%uc%u", row, column)); }

// Rows 1..rows, columns 1..columns, each cell named after its place; row r
// has height r, column c width 10 c.
void Fill(IcTable& table, UINT rows, UINT columns) {
  for (UINT row = 1; row <= rows; ++row) {
    for (UINT column = 1; column <= columns; ++column) {
      // ASSERT_TRUE inside a void helper returns only from Fill, so the calling test goes on with
      // a partly filled table while still being marked failed. For column 2, row 3 the cell gets x
      // and width 20 and y and height 3, which later checks of width 20 and row height 3 rely on.
      ASSERT_TRUE(table.AddCell(column, row, 10.0 * column, row, 10.0 * column, row, 0, 10, Name(column, row)));
    }
  }
}

// Every cell, row by row, as GetFirstCell and GetNextCell walk it.
std::string Walk(IcTable& table) {
  // Every name is followed by a space, so expected walks end in a space, and a table with no cells
  // walks to "".
  std::string names;
  for (IcCell* cell = table.GetFirstCell(); cell != nullptr; cell = table.GetNextCell(cell)) {
    names += cell->GetText().str() + " ";
  }
  return names;
}

std::vector<UINT> Rows(IcTable& table) {
  std::vector<UINT> rows;
  // Probes only rows 1 to 20, so a row above 20 would not appear; every scenario here stays below
  // that.
  for (UINT row = 1; row <= 20; ++row) {
    if (table.FindRow(row) != nullptr) rows.push_back(row);
  }
  return rows;
}

}  // namespace

template <class F>
class TableFamilies : public ::testing::Test {};
// FamilyNames tags each instantiation "Ex" or "Ordered", so a failure report names the family that
// broke.
TYPED_TEST_SUITE(TableFamilies, Families, FamilyNames);

TYPED_TEST(TableFamilies, NewTableIsEmpty) {
  typename TypeParam::Table table;
  EXPECT_TRUE(table.IsEmpty());
  EXPECT_EQ(table.GetRowCount() + table.GetColumnCount(), 0u);
  EXPECT_EQ(table.GetFirstCell(), nullptr);
  EXPECT_EQ(table.GetCellText({1, 1}), "");
  // A fresh table's default properties already carry value 10 in their third value, before
  // anything is set.
  EXPECT_EQ(table.GetDefaultProperties()->GetValue3(), 10);
  EXPECT_FALSE(table.GetFlag());
}

TYPED_TEST(TableFamilies, CellsAreFoundByTheirColumnAndWalkedInOrder) {
  typename TypeParam::Table table;
  // Columns go in as 3, 1, 2, yet the walk yields them by column number. The seventh argument, 2,
  // is read back below as the cell's second property value.
  for (UINT column : {3u, 1u, 2u}) table.AddCell(column, 1, 0, 0, 5, 5, 2, 11, Name(column, 1));
  table.AddCell(2, 2, 0, 0, 5, 5, 0, 10, Name(2, 2));
  for (UINT column = 1; column <= 3; ++column) EXPECT_EQ(table.GetCellText({column, 1}), Name(column, 1));
  EXPECT_EQ(table.GetCell({2, 1})->GetProperties()->GetValue2(), 2);
  // Counts only columns that hold cells: three here, until PutCell brings a fourth.
  EXPECT_EQ(table.GetColumnCount(), 3u);  // the columns that hold cells
  EXPECT_EQ(table.GetRowCount(), 2u);
  EXPECT_EQ(Walk(table), "r1c1 r1c2 r1c3 r2c2 ");
  EXPECT_EQ(table.GetCell({2, 5}), nullptr);

  TcCell noRow = MakeCell(0, 1, 0, "x");
  TcCell noColumn = MakeCell(0, 0, 1, "x");
  // A cell lacking a row or a column number is refused, and so is a null cell.
  EXPECT_FALSE(table.AddCellObject(&noRow));
  EXPECT_FALSE(table.AddCellObject(&noColumn));
  EXPECT_FALSE(table.AddCellObject(nullptr));

  // A cell put at another place than its own lands at that place.
  TcCell moved = MakeCell(0, 1, 1, "moved");
  // The target place wins over the cell's own column 1 and row 1: the stored cell answers row 2,
  // and column 4 now counts.
  EXPECT_TRUE(table.PutCell({4, 2}, &moved));
  EXPECT_EQ(table.GetCellText({4, 2}), "moved");
  EXPECT_EQ(table.GetCell({4, 2})->GetRow(), 2u);
  EXPECT_EQ(table.GetColumnCount(), 4u);
}

// Rows without cells are passed over wherever they stand, the first and the
// last included, so whoever reads a table through the walk reads every text.
TYPED_TEST(TableFamilies, WalkPassesOverRowsWithoutCells) {
  typename TypeParam::Table table;
  // AddRow on an empty table makes row 1 with no cells.
  ASSERT_TRUE(table.AddRow(nullptr));  // row 1, no cell
  table.AddCell(2, 2, 0, 0, 5, 5, 0, 10, Name(2, 2));
  table.AddCell(1, 3, 0, 0, 5, 5, 0, 10, Name(1, 3));
  // The new row 4 copies row 3, whose one cell is then removed, so the table has empty rows both
  // before and after its filled ones.
  ASSERT_TRUE(table.AddRow(nullptr));  // row 4: a copy of row 3
  table.FindRow(4)->RemoveCell(1);
  ASSERT_EQ(Rows(table), (std::vector<UINT>{1, 2, 3, 4}));
  EXPECT_EQ(Walk(table), "r2c2 r3c1 ");
  // The backward walk is checked only for families whose rows declare kOrdered; the Ex table
  // answers no last cell.
  if (TypeParam::Row::kOrdered) {
    std::string back;
    for (IcCell* cell = table.GetLastCell(); cell != nullptr; cell = table.GetPrevCell(cell)) {
      back += cell->GetText().str() + " ";
    }
    EXPECT_EQ(back, "r3c1 r2c2 ");
  }
}

TYPED_TEST(TableFamilies, RowCountsAddCopiesOfTheLastRowAndDropFromTheTop) {
  struct Case {
    std::vector<UINT> rows;  // rows filled, before the call
    UINT count;
    std::vector<UINT> after;
  } cases[] = {
      {{1, 2}, 5, {1, 2, 3, 4, 5}},
      {{1, 2, 3}, 1, {1}},
      {{1, 2, 5}, 2, {1, 2}},
      {{1, 3}, 3, {1, 3, 4}},
      {{}, 2, {1, 2}},
  };
  for (const Case& c : cases) {
    typename TypeParam::Table table;
    for (UINT row : c.rows) table.AddCell(1, row, 0, 0, 5, 5, 0, 10, Name(1, row));
    table.SetRowCount(c.count);
    EXPECT_EQ(table.GetRowCount(), c.count);
    EXPECT_EQ(Rows(table), c.after);
    // Added rows copy the last row, renumbered.
    if (!c.rows.empty() && c.count > c.rows.size()) {
      UINT last = c.after.back();
      EXPECT_EQ(table.GetCellText({1, last}), Name(1, c.rows.back()));
      ASSERT_NE(table.GetCell({1, last}), nullptr);
      EXPECT_EQ(table.GetCell({1, last})->GetRow(), last);
    }
  }
}

TYPED_TEST(TableFamilies, DeletedRowLeavesTheOthersReachable) {
  typename TypeParam::Table table;
  Fill(table, 3, 2);
  // Row 0 and row 4, beyond the three filled, are refused.
  EXPECT_FALSE(table.DeleteRow(0));
  EXPECT_FALSE(table.DeleteRow(4));
  EXPECT_TRUE(table.DeleteRow(2));
  EXPECT_EQ(table.GetRowCount(), 2u);
  // Deleting row 2 renumbers nothing: row 3 keeps its number, height and texts.
  EXPECT_EQ(table.GetRowHeight(3), 3.0);
  EXPECT_EQ(table.GetCellText({2, 3}), "r3c2");
  EXPECT_EQ(Walk(table), "r1c1 r1c2 r3c1 r3c2 ");
  EXPECT_EQ(table.GetColumnCount(), 2u);

  // A new row goes after the highest number, 4, not into the gap at 2, and copies row 3.
  EXPECT_TRUE(table.AddRow(nullptr));  // row 4, a copy of row 3
  EXPECT_EQ(Rows(table), (std::vector<UINT>{1, 3, 4}));
  EXPECT_EQ(table.GetCellText({1, 4}), "r3c1");
  EXPECT_EQ(table.GetCellText({1, 3}), "r3c1");

  typename TypeParam::Table empty;
  EXPECT_TRUE(empty.AddRow(nullptr));
  EXPECT_EQ(Rows(empty), (std::vector<UINT>{1}));
  EXPECT_TRUE(empty.FindRow(1)->IsEmpty());
}

TYPED_TEST(TableFamilies, RowCellsWithoutANumberBecomeTheNextRow) {
  TcRangeEx cells;
  for (UINT column = 1; column <= 2; ++column) {
    TcCell cell = MakeCell(column, column, 0, Name(column, 0));
    cell.SetBounds(0, 0, 5, 5);
    cells.AddCell(&cell);
  }
  typename TypeParam::Table table;
  EXPECT_TRUE(table.AddRowCells(&cells));
  EXPECT_EQ(table.GetCellText({2, 1}), "r0c2");
  // Fill adds its cell to the existing row 1 and makes row 2; deleting row 1 leaves only row 2.
  Fill(table, 2, 1);
  table.DeleteRow(1);
  // The cells' row 0 is replaced by one past the highest row, 3, and each stored cell answers that
  // row.
  EXPECT_TRUE(table.AddRowCells(&cells));  // after the last row (2), not onto it
  EXPECT_EQ(Rows(table), (std::vector<UINT>{2, 3}));
  EXPECT_EQ(table.GetCellText({1, 3}), "r0c1");
  EXPECT_EQ(table.GetCell({1, 3})->GetRow(), 3u);
  EXPECT_FALSE(table.AddRowCells(nullptr));
}

TYPED_TEST(TableFamilies, CopyFromTakesRowsAndColumnsOfEitherFamily) {
  ExFamily::Table exSource;
  OrderedFamily::Table orderedSource;
  for (IcTable* source : {static_cast<IcTable*>(&exSource), static_cast<IcTable*>(&orderedSource)}) {
    Fill(*source, 3, 2);
    source->DeleteRow(2);
    source->SetColumnText(2, "Масса");
    source->SetFlag(true);

    typename TypeParam::Table target;
    Fill(target, 5, 5);
    // The target's five by five cells give way to the source's rows 1 and 3 and two columns, with
    // widths and column texts; only its defaults and flag stay.
    EXPECT_TRUE(target.CopyFrom(source));
    EXPECT_EQ(Rows(target), (std::vector<UINT>{1, 3}));
    EXPECT_EQ(Walk(target), "r1c1 r1c2 r3c1 r3c2 ");
    EXPECT_EQ(target.GetCell({2, 3})->GetWidth(), 20.0);
    EXPECT_EQ(target.GetRowHeight(3), 3.0);
    EXPECT_EQ(target.GetColumnCount(), 2u);
    EXPECT_EQ(target.GetColumnText(2), "Масса");
    EXPECT_EQ(target.GetColumnWidth(2), 20.0);
    EXPECT_FALSE(target.GetFlag());  // defaults and flag stay the target's

    // Changing the source afterwards leaves the copy alone.
    source->SetCellText({1, 1}, "changed");
    // The copy holds its own cells, so editing the source afterwards leaves the copied text as it
    // was.
    EXPECT_EQ(target.GetCellText({1, 1}), "r1c1");
  }

  typename TypeParam::Table target;
  Fill(target, 1, 1);
  typename TypeParam::Table empty;
  // An empty or null source answers false; copying a table onto itself answers true and changes
  // nothing.
  EXPECT_FALSE(target.CopyFrom(&empty));
  EXPECT_FALSE(target.CopyFrom(nullptr));
  EXPECT_TRUE(target.CopyFrom(&target));
  EXPECT_EQ(Walk(target), "r1c1 ");
}

TYPED_TEST(TableFamilies, ColumnTextsWidthsAndDeletion) {
  typename TypeParam::Table table;
  Fill(table, 2, 3);
  table.SetColumnText(2, "B");
  table.SetRowText(1, "row");
  EXPECT_EQ(table.GetColumnText(2), "B");
  // Row texts are not kept: setting one and reading it back gives an empty text.
  EXPECT_EQ(table.GetRowText(1), "");

  table.SetColumnWidth(2, 30.0);
  EXPECT_EQ(table.GetColumnWidth(2), 30.0);
  // A column width is pushed to every cell of that column, row 1 and row 2 alike; an unknown
  // column answers width 0.
  EXPECT_EQ(table.GetCell({2, 1})->GetWidth(), 30.0);
  EXPECT_EQ(table.GetCell({2, 2})->GetWidth(), 30.0);
  EXPECT_EQ(table.GetColumnWidth(9), 0.0);

  table.SetColumnCount(5);  // new entries take the last entry's width
  EXPECT_EQ(table.GetColumnCount(), 5u);
  // The 30 here comes from column 3, whose width Fill set to 10 times 3, not from the width just
  // set on column 2.
  EXPECT_EQ(table.GetColumnWidth(5), 30.0);

  table.SetRowHeight(2, 7.0);
  EXPECT_EQ(table.GetCell({3, 2})->GetHeight(), 7.0);

  // Deleting answers false, yet the entry and the column's cells are gone,
  // also when the column number is above a row's number of cells.
  EXPECT_FALSE(table.DeleteColumn(1));
  // After column 1 goes, each row holds two cells, so column 3 lies above that count; its cells
  // still go. Five entries minus two leave three.
  EXPECT_FALSE(table.DeleteColumn(3));
  EXPECT_EQ(table.GetColumnText(1), "");
  EXPECT_EQ(Walk(table), "r1c2 r2c2 ");
  EXPECT_EQ(table.GetColumnCount(), 3u);
}

TEST(TableEx, AnswersNoLastOrPreviousCellAndShrinksColumns) {
  TcTableEx table;
  table.AddColumn(nullptr);
  // After AddColumn with no rows, FindColumn answers null while GetColumn still answers a column.
  EXPECT_EQ(table.FindColumn(1), nullptr);  // no row yet
  EXPECT_NE(table.GetColumn(1), nullptr);
  Fill(table, 2, 3);
  EXPECT_EQ(table.GetLastCell(), nullptr);
  EXPECT_EQ(table.GetPrevCell(table.GetCell({2, 2})), nullptr);
  // Cutting the count to one drops the cells of columns 2 and 3 from every row.
  table.SetColumnCount(1);
  EXPECT_EQ(table.GetColumnCount(), 1u);
  EXPECT_EQ(Walk(table), "r1c1 r2c1 ");
}

TEST(TableOrdered, WalksBackwardsAndKeepsColumns) {
  TcTable table;
  table.AddColumn(nullptr);
  EXPECT_NE(table.FindColumn(1), nullptr);
  Fill(table, 2, 4);
  EXPECT_EQ(table.GetLastCell()->GetText(), "r2c4");
  // Stepping back from the first cell of row 2 crosses to the last cell of row 1; stepping back
  // from the table's first cell answers null.
  EXPECT_EQ(table.GetPrevCell(table.GetCell({1, 2}))->GetText(), "r1c4");
  EXPECT_EQ(table.GetPrevCell(table.GetCell({3, 2}))->GetText(), "r2c2");
  EXPECT_EQ(table.GetPrevCell(table.GetCell({1, 1})), nullptr);
  table.SetColumnCount(1);
  // Setting a smaller column count leaves the ordered table's four columns in place.
  EXPECT_EQ(table.GetColumnCount(), 4u);
}
