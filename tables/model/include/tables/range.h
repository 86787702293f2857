// Ranges, rows and columns of the two table families.
//
// Both families keep a range's cells by key in ascending order: the "Ex"
// family (TcRangeEx, TcRowEx, TcColumnEx), which crosses deliverables, walks
// forward from a position; the ordered family
// (TcRange, TcRow, TcColumn), held by the table symbol, walks with an iterator
// that also steps back. A walk over either (MoveFirst, GetCurrent, then
// MoveNext(0) until null) visits every cell once, in ascending key order.
//
// In a row a cell is keyed by its id; a cell that arrives without one is keyed
// by its column number, so a lookup by column finds it. In a column the same
// holds with row numbers. Keys may therefore have gaps: every operation that
// takes or answers a key (MoveNext, MovePrev, GetLastKey, RemoveCell) goes by
// the keys stored, never by the number of cells.
#pragma once

#include <map>
#include <memory>

#include "tables/cell.h"

namespace DATA_TABLES {

typedef std::map<UINT, std::unique_ptr<TcCell>> TcCellMap;

// The storage both families share: owned copies of cells, keyed by id.
class TcRangeBase : public TcCell {
 public:
  bool IsEmpty() const override { return m_cells.empty(); }
  UINT GetFirstKey() const override;
  UINT GetLastKey() const override;
  UINT GetCount() const override { return static_cast<UINT>(m_cells.size()); }
  bool AddCell(IcCell* cell) override;
  bool AddCells(IcRange* source) override;

  const TcCellMap& Cells() const { return m_cells; }
  // Releases the cell under `key`; answers whether there was one.
  bool ReleaseCell(UINT key) { return m_cells.erase(key) > 0; }
  // One past the largest key (1 for an empty range): the key of a cell that
  // arrives without id or place.
  UINT NextFreeKey() const;

 protected:
  // `keepEarlier`: storing under a key already present keeps the earlier cell
  // (ordered family) instead of replacing it (Ex family).
  explicit TcRangeBase(bool keepEarlier) : m_keepEarlier(keepEarlier) {}
  // A new cell with `source`'s values, id, index and position.
  static std::unique_ptr<TcCell> CopyOf(IcCell* source);
  bool Store(std::unique_ptr<TcCell> cell);
  TcCell* At(UINT key) const;
  // The nearest key stored above / below `key`, or null.
  const TcCellMap::value_type* After(UINT key) const;
  const TcCellMap::value_type* Before(UINT key) const;
  void ReleaseAll() { m_cells.clear(); }

 private:
  TcCellMap m_cells;
  bool m_keepEarlier;
};

// A range over the Ex family's walk: a position (none, before a cell) and a
// current key. MoveNext and MovePrev with a key step to the neighbouring key
// stored and make it current.
class TcRangeEx : public TcRangeBase {
 public:
  static constexpr bool kOrdered = false;

  TcRangeEx() : TcRangeBase(false) {}

  bool MoveFirst() override;
  bool MoveLast() override;
  IcCell* MoveNext(UINT key) override;
  IcCell* MovePrev(UINT key) override;
  UINT GetCurrentKey() const override { return m_currentKey; }
  IcCell* Find(UINT key) override;
  IcCell* GetCurrent() override;
  bool RemoveCell(UINT key) override;
  void CopyRange(IcRange* source) override;

  // Releases every cell; always true.
  bool RemoveAllCells();

 private:
  IcCell* TakeNext();

  bool m_hasNext = false;  // false: the position is none
  UINT m_nextKey = 0;      // the cell TakeNext answers (or the first after it)
  UINT m_currentKey = 0;
};

// A range of the ordered family: an iterator on one cell or at the end.
class TcRange : public TcRangeBase {
 public:
  static constexpr bool kOrdered = true;

  TcRange() : TcRangeBase(true) {}

  bool MoveFirst() override;
  bool MoveLast() override;
  IcCell* MoveNext(UINT key) override;
  IcCell* MovePrev(UINT key) override;
  UINT GetCurrentKey() const override;
  IcCell* Find(UINT key) override;
  IcCell* GetCurrent() override;
  bool RemoveCell(UINT key) override;
  void CopyRange(IcRange* source) override;

  // Releases every cell; the iterator goes to the end.
  virtual bool Clear();

 private:
  // The iterator stands on the key it holds; a key whose cell is gone (it was
  // removed) reads as the end.
  bool OnCell() const { return m_onCell && At(m_key) != nullptr; }
  void StepForward();
  void StepBack();

  bool m_onCell = false;
  UINT m_key = 0;
};

// The cells of one row. The row as a cell carries the row number, y and
// height (given to its cells), no column and no text.
template <class Range>
class TcRowOf : public Range {
 public:
  UINT GetColumn() const override { return 0; }
  void SetColumn(UINT) override {}
  void SetRow(UINT row) override;
  void SetHeight(double height) override;
  CString GetText() const override { return CString(); }
  void SetText(CString) override {}
  bool AddCell(IcCell* cell) override;
  bool AddCells(IcRange* source) override;
};

// The cells of one column. The column as a cell carries the column number, x
// and width (given to its cells), no row and no text.
template <class Range>
class TcColumnOf : public Range {
 public:
  void SetColumn(UINT column) override;
  UINT GetRow() const override { return 0; }
  void SetRow(UINT) override {}
  CString GetText() const override { return CString(); }
  void SetText(CString) override {}
  bool AddCell(IcCell* cell) override;
  bool AddCells(IcRange* source) override;
};

extern template class TcRowOf<TcRangeEx>;
extern template class TcRowOf<TcRange>;
extern template class TcColumnOf<TcRangeEx>;
extern template class TcColumnOf<TcRange>;

class TcRowEx : public TcRowOf<TcRangeEx> {};
class TcColumnEx : public TcColumnOf<TcRangeEx> {};
class TcRow : public TcRowOf<TcRange> {};
class TcColumn : public TcColumnOf<TcRange> {};

}  // namespace DATA_TABLES
