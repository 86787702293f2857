/*
 * Keeps a range's cells in a map from key to an owned copy, ordered by key, and gives two families
 * different ways to walk it. TcRangeBase owns the storage: lookups, neighbour searches, copying
 * foreign cells in and storing them by id. The Ex family walks with a pending next key and a
 * current key, while the ordered family keeps one key and an on-cell flag. TcRowOf and TcColumnOf
 * put row or column numbering over either family, stamping their own number, position and size
 * onto each stored cell.
 */
#include "tables/range.h"

#include <algorithm>

#include "support.h"

namespace DATA_TABLES {

// ---- storage shared by both families ----

UINT TcRangeBase::GetFirstKey() const { return m_cells.empty() ? 0 : m_cells.begin()->first; }

UINT TcRangeBase::GetLastKey() const { return m_cells.empty() ? 0 : m_cells.rbegin()->first; }

// An empty range hands out 1, otherwise one above the largest key: keys {2,5} give 6, and gaps
// below the top are not reused.
UINT TcRangeBase::NextFreeKey() const { return m_cells.empty() ? 1 : m_cells.rbegin()->first + 1; }

TcCell* TcRangeBase::At(UINT key) const {
  auto it = m_cells.find(key);
  return it == m_cells.end() ? nullptr : it->second.get();
}

// Strictly above key: with keys {2,5,9}, After(5) is 9 and After(9) is null.
const TcCellMap::value_type* TcRangeBase::After(UINT key) const {
  auto it = m_cells.upper_bound(key);
  return it == m_cells.end() ? nullptr : &*it;
}

// Strictly below key: with keys {2,5,9}, Before(5) is 2 and Before(2) is null.
const TcCellMap::value_type* TcRangeBase::Before(UINT key) const {
  auto it = m_cells.lower_bound(key);
  return it == m_cells.begin() ? nullptr : &*std::prev(it);
}

// CopyFrom leaves the id, index and position alone, so they are copied here. The source must not
// be null, since it is dereferenced after CopyFrom returns.
std::unique_ptr<TcCell> TcRangeBase::CopyOf(IcCell* source) {
  auto cell = std::make_unique<TcCell>();
  cell->CopyFrom(source);
  cell->SetId(source->GetId());
  cell->SetIndex(*source->GetIndex());
  cell->SetPosition(*source->GetPosition());
  return cell;
}

// One cell per id: a later cell with the same id replaces the stored one, unless m_keepEarlier is
// set. In that case the stored cell stays and the new copy is destroyed on return; the answer is
// true either way.
bool TcRangeBase::Store(std::unique_ptr<TcCell> cell) {
  std::unique_ptr<TcCell>& slot = m_cells[cell->GetId()];
  if (slot == nullptr || !m_keepEarlier) slot = std::move(cell);
  return true;
}

bool TcRangeBase::AddCell(IcCell* source) {
  if (source == nullptr) return false;
  return detail::Guarded(false, [&] {
    std::unique_ptr<TcCell> cell = CopyOf(source);
    // An id of 0 counts as unnumbered, so the copy goes one above the current last key.
    if (cell->GetId() == 0) cell->SetId(NextFreeKey());
    return Store(std::move(cell));
  });
}

bool TcRangeBase::AddCells(IcRange* source) {
  return detail::Guarded(false, [&] {
    // Unlike AddCell, cells keep their own ids, 0 included, and reach Store directly. The answer
    // is false when source is null or its MoveFirst answers false.
    return detail::ForEachCell(source, [this](IcCell* cell) { Store(CopyOf(cell)); });
  });
}

// ---- the Ex family's walk ----

bool TcRangeEx::MoveFirst() {
  if (IsEmpty()) return true;
  // On an empty range it answers true and leaves the walk as it was; otherwise the next TakeNext
  // answers the first cell and no cell is current yet.
  m_hasNext = true;
  m_nextKey = GetFirstKey();
  m_currentKey = 0;
  return true;
}

bool TcRangeEx::MoveLast() {
  if (IsEmpty()) return false;
  m_hasNext = false;
  return true;
}

IcCell* TcRangeEx::TakeNext() {
  if (!m_hasNext) return nullptr;
  // lower_bound rather than find: if the pending key's cell was removed, the walk resumes at the
  // next higher key instead of stopping.
  auto it = Cells().lower_bound(m_nextKey);
  if (it == Cells().end()) {
    m_hasNext = false;
    return nullptr;
  }
  TcCell* cell = it->second.get();
  m_currentKey = it->first;
  // Looks one key ahead, so the walk ends as soon as the cell answered is the last.
  if (++it == Cells().end()) {
    m_hasNext = false;
  } else {
    m_nextKey = it->first;
  }
  return cell;
}

IcCell* TcRangeEx::MoveNext(UINT key) {
  if (IsEmpty()) return nullptr;
  if (key != 0) {
    // With keys {2,5}: MoveNext(2) answers cell 5 and makes 5 current, while MoveNext(5) answers
    // null and makes 6 current.
    const auto* next = After(key);
    // Past the last key the current key stands just beyond it, under no cell.
    m_currentKey = next != nullptr ? next->first : key + 1;
    return next != nullptr ? next->second.get() : nullptr;
  }
  if (m_hasNext) return TakeNext();
  // The walk is over: it goes on by key, and since it ran in ascending order
  // no cell lies beyond the last key, so nothing is visited twice.
  if (m_currentKey != 0) return MoveNext(m_currentKey);
  // No current key and no armed walk: start from the first cell.
  MoveFirst();
  return TakeNext();
}

IcCell* TcRangeEx::MovePrev(UINT key) {
  // The current key follows the asked key even when null is answered.
  m_currentKey = key;
  if (IsEmpty() || key == 0) return nullptr;
  // With keys {2,5}: MovePrev(5) answers cell 2, and both MovePrev(2) and MovePrev(1) fall back to
  // the first cell, 2.
  if (const auto* previous = Before(key)) {
    m_currentKey = previous->first;
    return previous->second.get();
  }
  // Nothing below: the first cell answers.
  MoveFirst();
  return TakeNext();
}

IcCell* TcRangeEx::Find(UINT key) {
  if (IsEmpty() || key == 0) return nullptr;
  // Becomes current even when no cell sits at key, so a following GetCurrent answers null.
  m_currentKey = key;
  return At(key);
}

IcCell* TcRangeEx::GetCurrent() {
  if (IsEmpty()) return nullptr;
  // A current key answers its cell, or null if that key holds none; with no current key the walk
  // is started or continued through TakeNext.
  if (m_currentKey != 0) return At(m_currentKey);
  if (!m_hasNext) MoveFirst();
  return TakeNext();
}

bool TcRangeEx::RemoveCell(UINT key) {
  if (IsEmpty() || key > GetLastKey()) return false;
  return ReleaseCell(key);
}

void TcRangeEx::CopyRange(IcRange* source) {
  // CopyFrom is given the source before the null check, so a null source still reaches it; only a
  // non-null source replaces the cells.
  if (source == this) return;
  CopyFrom(source);
  if (source == nullptr) return;
  RemoveAllCells();
  AddCells(source);
}

bool TcRangeEx::RemoveAllCells() {
  // The walk is reset too, so no pending or current key is left pointing at a released cell.
  ReleaseAll();
  m_hasNext = false;
  m_currentKey = 0;
  return true;
}

// ---- the ordered family's iterator ----

bool TcRange::MoveFirst() {
  if (IsEmpty()) return true;
  m_onCell = true;
  m_key = GetFirstKey();
  return true;
}

bool TcRange::MoveLast() {
  if (IsEmpty()) return false;
  m_onCell = true;
  m_key = GetLastKey();
  return true;
}

void TcRange::StepForward() {
  // Off the end the flag drops but m_key keeps the last key; StepBack then restarts from MoveLast.
  auto it = Cells().upper_bound(m_key);
  m_onCell = it != Cells().end();
  if (m_onCell) m_key = it->first;
}

void TcRange::StepBack() {
  // Stepping back from off the end lands on the last cell. At the first cell the position stays
  // put, so MovePrev there answers the first cell again.
  if (!OnCell()) {
    MoveLast();
    return;
  }
  auto it = Cells().find(m_key);
  if (it != Cells().begin()) m_key = (--it)->first;
}

IcCell* TcRange::MoveNext(UINT key) {
  if (IsEmpty()) return nullptr;
  // A key first positions the range on it, and a key with no cell answers null. With keys {2,5},
  // MoveNext(2) answers 5, while MoveNext(5) answers null and leaves the range off cell.
  if (key != 0 && Find(key) == nullptr) return nullptr;
  if (!OnCell()) return nullptr;
  StepForward();
  return GetCurrent();
}

IcCell* TcRange::MovePrev(UINT key) {
  if (IsEmpty()) return nullptr;
  if (key != 0 && Find(key) == nullptr) return nullptr;
  StepBack();
  return GetCurrent();
}

UINT TcRange::GetCurrentKey() const { return OnCell() ? m_key : 0; }

IcCell* TcRange::Find(UINT key) {
  if (IsEmpty()) return nullptr;
  TcCell* cell = At(key);
  m_onCell = cell != nullptr;
  m_key = key;
  return cell;
}

IcCell* TcRange::GetCurrent() { return OnCell() ? At(m_key) : nullptr; }

bool TcRange::RemoveCell(UINT key) {
  if (IsEmpty() || key > GetLastKey()) return false;
  // Only removing the cell under the position moves the range off cell.
  if (ReleaseCell(key) && m_key == key) m_onCell = false;
  return true;
}

void TcRange::CopyRange(IcRange* source) {
  if (source == this) return;
  CopyFrom(source);
  if (source == nullptr) return;
  Clear();
  AddCells(source);
}

bool TcRange::Clear() {
  ReleaseAll();
  m_onCell = false;
  return true;
}

// ---- rows and columns ----

template <class Range>
void TcRowOf<Range>::SetRow(UINT row) {
  // Every stored cell is given the new row number.
  Range::SetRow(row);
  for (const auto& entry : this->Cells()) entry.second->SetRow(row);
}

template <class Range>
void TcRowOf<Range>::SetHeight(double height) {
  Range::SetHeight(height);
  for (const auto& entry : this->Cells()) entry.second->SetHeight(height);
}

template <class Range>
bool TcRowOf<Range>::AddCell(IcCell* source) {
  if (source == nullptr) return false;
  return detail::Guarded(false, [&] {
    // The first cell into an empty row gives the row its number, position and height.
    if (this->IsEmpty()) {
      SetRow(source->GetRow());
      this->SetY(source->GetY());
      this->SetX(source->GetX());
      SetHeight(source->GetHeight());
    }
    std::unique_ptr<TcCell> cell = this->CopyOf(source);
    // Keyed by column: an id of 0 takes the column, or the next free key when the column is 0 as
    // well, and a missing column then takes the id. Column 3 with id 0 gives key 3; column 0 with
    // id 0, in a row holding {3}, gives key and column 4.
    if (cell->GetId() == 0) cell->SetId(cell->GetColumn() != 0 ? cell->GetColumn() : this->NextFreeKey());
    if (cell->GetColumn() == 0) cell->SetColumn(cell->GetId());
    if (cell->GetRow() == 0) cell->SetRow(this->GetRow());
    // Y always comes from the row, and height only when the cell has none; X and width stay the
    // cell's own.
    cell->SetY(this->GetY());
    if (cell->GetHeight() == 0.0) cell->SetHeight(this->GetHeight());
    return this->Store(std::move(cell));
  });
}

template <class Range>
bool TcRowOf<Range>::AddCells(IcRange* source) {
  // Each cell goes through AddCell, so the numbering above applies, unlike in the base AddCells.
  return detail::ForEachCell(source, [this](IcCell* cell) { AddCell(cell); });
}

template <class Range>
void TcColumnOf<Range>::SetColumn(UINT column) {
  Range::SetColumn(column);
  for (const auto& entry : this->Cells()) entry.second->SetColumn(column);
}

template <class Range>
bool TcColumnOf<Range>::AddCell(IcCell* source) {
  if (source == nullptr) return false;
  return detail::Guarded(false, [&] {
    std::unique_ptr<TcCell> cell = this->CopyOf(source);
    UINT id = cell->GetId();
    UINT row = cell->GetRow();
    // Keyed by row. In the ordered case the key is the larger of id and row: id 2 with row 5 gives
    // 5, and id 7 with row 5 gives 7.
    if (Range::kOrdered) {
      // The ordered column leaves the cell's row as it came.
      cell->SetId(id == 0 && row == 0 ? this->NextFreeKey() : std::max(id, row));
    } else {
      // An id of 0 takes the row, or the next free key, and a row of 0 then takes the id.
      if (id == 0) cell->SetId(row != 0 ? row : this->NextFreeKey());
      if (row == 0) cell->SetRow(cell->GetId());
    }
    // Column number and X always come from the column, and width only when the cell has none.
    cell->SetColumn(this->GetColumn());
    cell->SetX(this->GetX());
    if (cell->GetWidth() == 0.0) cell->SetWidth(this->GetWidth());
    return this->Store(std::move(cell));
  });
}

template <class Range>
bool TcColumnOf<Range>::AddCells(IcRange* source) {
  return detail::ForEachCell(source, [this](IcCell* cell) { AddCell(cell); });
}

template class TcRowOf<TcRangeEx>;
template class TcRowOf<TcRange>;
template class TcColumnOf<TcRangeEx>;
template class TcColumnOf<TcRange>;

}  // namespace DATA_TABLES
