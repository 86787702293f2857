/*
 * Holds a table as rows of cells plus one entry cell per column, which records the column's width
 * and header text. Cells are stored only in the rows, which are keyed by number in m_rows;
 * m_columns holds the entries. Each operation that stores cells adds an entry, through
 * EnsureColumn or EnsureColumnsOf, for any column those cells use that has none. The operations
 * that build rows or columns do so on temporaries inside detail::Guarded, so a failure is reported
 * and answered as false. A row class whose kOrdered is false gives no backward walk but is the
 * only one that drops columns on shrinking.
 */
#include "tables/table.h"

#include "support.h"

namespace DATA_TABLES {

namespace {

// The row and column numbers of any table, ascending. Both table classes
// answer from their maps; a table of another class is asked for 1 to its count.
std::vector<UINT> RowNumbersOf(IcTable* table) {
  // The two table classes answer their own key lists, gaps kept: rows {1,4} stay {1,4}, while a
  // foreign table with a count of 2 is asked for rows 1 and 2.
  if (auto* ex = dynamic_cast<TcTableEx*>(table)) return ex->RowNumbers();
  if (auto* ordered = dynamic_cast<TcTable*>(table)) return ordered->RowNumbers();
  std::vector<UINT> numbers;
  for (UINT k = 1, n = table->GetRowCount(); k <= n; ++k) numbers.push_back(k);
  return numbers;
}

std::vector<UINT> ColumnNumbersOf(IcTable* table) {
  if (auto* ex = dynamic_cast<TcTableEx*>(table)) return ex->ColumnNumbers();
  if (auto* ordered = dynamic_cast<TcTable*>(table)) return ordered->ColumnNumbers();
  std::vector<UINT> numbers;
  for (UINT k = 1, n = table->GetColumnCount(); k <= n; ++k) numbers.push_back(k);
  return numbers;
}

// Map iteration follows key order, so the numbers come out ascending.
template <class Map>
std::vector<UINT> KeysOf(const Map& map) {
  std::vector<UINT> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) keys.push_back(entry.first);
  return keys;
}

// An entry is a bare cell whose id and column are both the column number.
std::unique_ptr<TcCell> NewEntry(UINT column, double width) {
  auto entry = std::make_unique<TcCell>();
  entry->SetColumn(column);
  entry->SetId(column);
  entry->SetWidth(width);
  return entry;
}

}  // namespace

template <class Row, class Column>
Row* TcTableOf<Row, Column>::RowAt(UINT row) const {
  auto it = m_rows.find(row);
  return it == m_rows.end() ? nullptr : it->second.get();
}

template <class Row, class Column>
TcCell* TcTableOf<Row, Column>::EntryAt(UINT column) const {
  auto it = m_columns.find(column);
  return it == m_columns.end() ? nullptr : it->second.get();
}

template <class Row, class Column>
void TcTableOf<Row, Column>::EnsureColumn(UINT column, double width) {
  // An existing entry keeps its width; only a missing one takes the width given. Column 0 never
  // gets an entry.
  if (column != 0 && EntryAt(column) == nullptr) m_columns[column] = NewEntry(column, width);
}

template <class Row, class Column>
void TcTableOf<Row, Column>::EnsureColumnsOf(const Row& row) {
  for (const auto& entry : row.Cells()) EnsureColumn(entry.second->GetColumn(), entry.second->GetWidth());
}

template <class Row, class Column>
std::vector<UINT> TcTableOf<Row, Column>::RowNumbers() const {
  return KeysOf(m_rows);
}

template <class Row, class Column>
std::vector<UINT> TcTableOf<Row, Column>::ColumnNumbers() const {
  return KeysOf(m_columns);
}

// ---- cells ----

template <class Row, class Column>
bool TcTableOf<Row, Column>::AddCell(UINT column, UINT row, double x, double y, double width,
                                     double height, int value2, int value3, CString text) {
  // The stack cell only carries the values; AddCellObject stores a copy of it.
  return detail::Guarded(false, [&] {
    TcCell cell;
    cell.SetColumnRow(column, row);
    cell.SetBounds(x, y, width, height);
    cell.GetProperties()->SetValue2(value2);
    cell.GetProperties()->SetValue3(value3);
    cell.SetText(text);
    return AddCellObject(&cell);
  });
}

template <class Row, class Column>
bool TcTableOf<Row, Column>::AddCellObject(IcCell* cell) {
  // A cell needs both numbers, and 0 in either is refused; its own index decides where it goes.
  if (cell == nullptr || cell->GetColumn() == 0 || cell->GetRow() == 0) return false;
  return PutCell(*cell->GetIndex(), cell);
}

template <class Row, class Column>
bool TcTableOf<Row, Column>::PutCell(const TcCellIndex& index, IcCell* cell) {
  if (cell == nullptr || index.column == 0 || index.row == 0) return false;
  return detail::Guarded(false, [&] {
    // The copy carries the index asked for, whether the row is new or not.
    TcCell copy;
    copy.CopyFrom(cell);
    copy.SetId(cell->GetId());
    copy.SetIndex(index);
    copy.SetPosition(*cell->GetPosition());
    // A missing row is built aside and inserted only after its AddCell succeeds, so a refused cell
    // leaves no empty row behind.
    Row* row = RowAt(index.row);
    std::unique_ptr<Row> created;
    if (row == nullptr) {
      created = std::make_unique<Row>();
      row = created.get();
    }
    if (!row->AddCell(&copy)) return false;
    if (created != nullptr) m_rows[index.row] = std::move(created);
    // The column gets an entry, with this cell's width, if it had none.
    EnsureColumn(index.column, copy.GetWidth());
    return true;
  });
}

template <class Row, class Column>
bool TcTableOf<Row, Column>::AddRowCells(IcRange* range) {
  if (range == nullptr) return false;
  return detail::Guarded(false, [&] {
    Row temp;
    temp.CopyRange(range);
    // A copy without a row number takes one above LastRowNumber(), so after row 4 it becomes row
    // 5.
    if (temp.GetRow() == 0) temp.SetRow(LastRowNumber() + 1);
    // Each cell is placed by its own index through AddCellObject, so a cell with a column or row
    // of 0 is skipped.
    detail::ForEachCell(&temp, [this](IcCell* cell) { AddCellObject(cell); });
    return true;
  });
}

template <class Row, class Column>
IcCell* TcTableOf<Row, Column>::GetCell(TcCellIndex index) {
  Row* row = RowAt(index.row);
  return row == nullptr ? nullptr : row->Find(index.column);
}

template <class Row, class Column>
CString TcTableOf<Row, Column>::GetCellText(TcCellIndex index) {
  IcCell* cell = GetCell(index);
  return cell == nullptr ? CString() : cell->GetText();
}

template <class Row, class Column>
void TcTableOf<Row, Column>::SetCellText(TcCellIndex index, CString text) {
  if (IcCell* cell = GetCell(index)) cell->SetText(text);
}

// ---- walking the cells: row by row, each row in ascending column order ----

template <class Row, class Column>
IcCell* TcTableOf<Row, Column>::GetFirstCell() {
  for (const auto& row : m_rows) {
    // Rows are visited in ascending number and empty rows are skipped, so a table of only empty
    // rows answers null.
    if (!row.second->IsEmpty()) return GetCell({row.second->GetFirstKey(), row.first});
  }
  return nullptr;
}

template <class Row, class Column>
IcCell* TcTableOf<Row, Column>::GetLastCell() {
  // A row class whose kOrdered is false gives no backward walk: null here and in GetPrevCell.
  if (!Row::kOrdered) return nullptr;
  for (auto row = m_rows.rbegin(); row != m_rows.rend(); ++row) {
    if (!row->second->IsEmpty()) return GetCell({row->second->GetLastKey(), row->first});
  }
  return nullptr;
}

template <class Row, class Column>
IcCell* TcTableOf<Row, Column>::GetNextCell(IcCell* cell) {
  // The position is read from the cell's own column and row, so any cell carrying those numbers
  // will do, not only one held here.
  if (cell == nullptr || cell->GetColumn() == 0 || cell->GetRow() == 0) return nullptr;
  auto rowIt = m_rows.find(cell->GetRow());
  if (rowIt == m_rows.end()) return nullptr;
  // The next key of the row: columns may have gaps.
  const TcCellMap& cells = rowIt->second->Cells();
  auto next = cells.upper_bound(cell->GetColumn());
  // With rows 1:{1,3}, 2:{} and 4:{2}: after (1,1) comes (3,1), and after (3,1) row 2 is skipped
  // and (2,4) follows.
  if (next != cells.end()) return GetCell({next->first, rowIt->first});
  // Else the first cell of the next row that holds cells.
  for (++rowIt; rowIt != m_rows.end(); ++rowIt) {
    if (!rowIt->second->Cells().empty()) return GetCell({rowIt->second->GetFirstKey(), rowIt->first});
  }
  return nullptr;
}

template <class Row, class Column>
IcCell* TcTableOf<Row, Column>::GetPrevCell(IcCell* cell) {
  if (!Row::kOrdered || cell == nullptr || cell->GetColumn() == 0 || cell->GetRow() == 0) return nullptr;
  auto rowIt = m_rows.find(cell->GetRow());
  if (rowIt == m_rows.end()) return nullptr;
  const TcCellMap& cells = rowIt->second->Cells();
  // lower_bound and one step back give the key strictly below the column. In the rows above, the
  // cell before (2,4) is (3,1), the last cell of the nearest non-empty row below.
  auto at = cells.lower_bound(cell->GetColumn());
  if (at != cells.begin()) return GetCell({std::prev(at)->first, rowIt->first});
  while (rowIt != m_rows.begin()) {
    --rowIt;
    if (!rowIt->second->Cells().empty()) return GetCell({rowIt->second->GetLastKey(), rowIt->first});
  }
  return nullptr;
}

// ---- rows ----

template <class Row, class Column>
bool TcTableOf<Row, Column>::AddRow(IcRange* model) {
  return detail::Guarded(false, [&] {
    // Rows are numbered above the last, never into a gap.
    UINT number = LastRowNumber() + 1;
    if (number == 0) return false;  // no number left above the last row
    auto row = std::make_unique<Row>();
    // With no model the new row copies the last row, so rows {1,2} plus AddRow(nullptr) make row 3
    // from row 2. An empty table with no model gets an empty row.
    if (model == nullptr && !m_rows.empty()) model = m_rows.rbegin()->second.get();
    if (model != nullptr) row->CopyRange(model);
    row->SetRow(number);
    row->SetId(number);
    // Copied cells may use columns with no entry yet; they get one here.
    EnsureColumnsOf(*row);
    m_rows[number] = std::move(row);
    return true;
  });
}

template <class Row, class Column>
bool TcTableOf<Row, Column>::DeleteRow(UINT row) {
  // Rows above the deleted one keep their numbers.
  if (m_rows.empty() || row == 0 || row > LastRowNumber()) return false;
  m_rows.erase(row);
  return true;
}

// Grows through AddRow and shrinks by erasing the highest numbers until at most count rows are
// held: rows {1,2,5} cut to 2 lose row 5.
template <class Row, class Column>
void TcTableOf<Row, Column>::SetRowCount(UINT count) {
  // New rows copy the last one; surplus rows go from the last one down.
  for (UINT have = GetRowCount(); have < count; ++have) {
    if (!AddRow(nullptr)) break;
  }
  while (m_rows.size() > count) m_rows.erase(std::prev(m_rows.end()));
}

template <class Row, class Column>
double TcTableOf<Row, Column>::GetRowHeight(UINT row) {
  Row* found = RowAt(row);
  return found == nullptr ? 0.0 : found->GetHeight();
}

template <class Row, class Column>
void TcTableOf<Row, Column>::SetRowHeight(UINT row, double height) {
  if (Row* found = RowAt(row)) found->SetHeight(height);
}

// ---- column entries ----

template <class Row, class Column>
IcRange* TcTableOf<Row, Column>::FindColumn(UINT column) {
  // The entry cell is answered as the column's range. A row class whose kOrdered is false answers
  // null while the table has no rows, even if entries exist.
  if (!Row::kOrdered && m_rows.empty()) return nullptr;
  return EntryAt(column);
}

template <class Row, class Column>
bool TcTableOf<Row, Column>::AddColumn(IcRange* model) {
  return detail::Guarded(false, [&] {
    UINT number = LastColumnNumber() + 1;
    // Columns are numbered above the last, never into a gap.
    if (number == 0) return false;
    Column temp;
    // The model's cells are copied into a temporary column given the new number, and then each is
    // placed by its own index through AddCellObject.
    if (model != nullptr) temp.CopyRange(model);
    temp.SetColumn(number);
    temp.SetId(number);
    std::unique_ptr<TcCell> entry = NewEntry(number, temp.GetWidth());
    entry->SetText(temp.GetText());
    // The entry goes in before the cells, so PutCell's EnsureColumn keeps this width rather than a
    // cell's.
    m_columns[number] = std::move(entry);
    detail::ForEachCell(&temp, [this](IcCell* cell) { AddCellObject(cell); });
    return true;
  });
}

template <class Row, class Column>
bool TcTableOf<Row, Column>::DeleteColumn(UINT column) {
  // The entry goes, along with the cell keyed by that column in each row; higher columns keep
  // their numbers.
  if (m_rows.empty() || m_columns.empty()) return false;
  m_columns.erase(column);
  for (const auto& row : m_rows) row.second->ReleaseCell(column);
  return false;
}

template <class Row, class Column>
void TcTableOf<Row, Column>::SetColumnCount(UINT count) {
  UINT have = GetColumnCount();
  if (have < count) {
    detail::Guarded(false, [&] {
      // Each new entry takes the width of the last one.
      Column temp;
      // The last entry, read as a range, is the template. k only counts the columns still to add,
      // because AddColumn numbers each one above the last.
      if (!m_columns.empty()) temp.CopyRange(FindColumn(LastColumnNumber()));
      for (UINT k = have + 1; k <= count && k != 0; ++k) {
        temp.SetColumn(k);
        if (!AddColumn(&temp)) break;
      }
      return true;
    });
  } else if (have > count && !Row::kOrdered) {
    // Each column numbered above count is deleted, both its entry and its cells.
    for (UINT column : ColumnNumbers()) {
      if (column > count) DeleteColumn(column);
    }
  }
}

template <class Row, class Column>
CString TcTableOf<Row, Column>::GetColumnText(UINT column) {
  TcCell* entry = EntryAt(column);
  return entry == nullptr ? CString() : entry->GetText();
}

template <class Row, class Column>
void TcTableOf<Row, Column>::SetColumnText(UINT column, CString text) {
  if (TcCell* entry = EntryAt(column)) entry->SetTextCopy(text);
}

template <class Row, class Column>
double TcTableOf<Row, Column>::GetColumnWidth(UINT column) {
  TcCell* entry = EntryAt(column);
  return entry == nullptr ? 0.0 : entry->GetWidth();
}

template <class Row, class Column>
void TcTableOf<Row, Column>::SetColumnWidth(UINT column, double width) {
  // Only columns 1 to LastColumnNumber() are taken. The width goes to that column's cell in every
  // row and to its entry.
  if (column == 0 || column > LastColumnNumber()) return;
  for (const auto& row : m_rows) {
    if (IcCell* cell = row.second->Find(column)) cell->SetWidth(width);
  }
  if (TcCell* entry = EntryAt(column)) entry->SetWidth(width);
}

// ---- the whole table ----

template <class Row, class Column>
void TcTableOf<Row, Column>::Clear() {
  m_rows.clear();
  m_columns.clear();
}

template <class Row, class Column>
bool TcTableOf<Row, Column>::CopyFrom(IcTable* source) {
  // A null or empty source answers false and leaves this table unchanged, while copying onto
  // itself answers true and does nothing.
  if (source == nullptr || source->IsEmpty()) return false;
  if (source == this) return true;
  return detail::Guarded(false, [&] {
    // Built aside and swapped in, so a failure leaves this table as it was.
    RowMap rows;
    // Row numbers that FindRow cannot answer are skipped, and each copy gets the source's number
    // as row and id.
    for (UINT number : RowNumbersOf(source)) {
      IcRange* from = source->FindRow(number);
      if (from == nullptr) continue;
      auto row = std::make_unique<Row>();
      row->CopyRange(from);
      row->SetRow(number);
      row->SetId(number);
      rows[number] = std::move(row);
    }
    EntryMap columns;
    for (UINT number : ColumnNumbersOf(source)) {
      // Each entry takes only width and text from the source column's range; the cells arrive
      // through the rows.
      IcRange* from = source->GetColumn(number);
      if (from == nullptr) continue;
      std::unique_ptr<TcCell> entry = NewEntry(number, from->GetWidth());
      entry->SetText(from->GetText());
      columns[number] = std::move(entry);
    }
    // Swapping hands the old rows and entries to the locals, which free them when the lambda
    // returns.
    m_rows.swap(rows);
    m_columns.swap(columns);
    // Adds entries for columns that copied cells use but the source's columns lacked.
    for (const auto& row : m_rows) EnsureColumnsOf(*row.second);
    return true;
  });
}

template class TcTableOf<TcRowEx, TcColumnEx>;
template class TcTableOf<TcRow, TcColumn>;

}  // namespace DATA_TABLES
