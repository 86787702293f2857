// The table document: numbered rows of cells, numbered column entries,
// default cell properties and a flag.
//
// TcTableEx (rows TcRowEx) is the table that crosses deliverables; TcTable
// (rows TcRow) is the one the table symbol holds. Both keep rows and column
// entries by number in ascending order and agree except where noted below.
//
// - A column entry is a header cell (TcCell) with the column's number, text
//   and width. Putting a cell adds the entry of its column when there is none,
//   so GetColumnCount counts the columns that hold cells (plus columns added
//   with AddColumn).
// - Numbers are never reused or shifted: DeleteRow leaves a gap, and every
//   row stays reachable by its number. New rows and columns (AddRow,
//   AddColumn, AddRowCells) take the last number plus 1.
// - The tables differ, as the two families always have: TcTableEx answers
//   GetLastCell and GetPrevCell with null, answers FindColumn with null while
//   it holds no row, and SetColumnCount removes entries above the count (with
//   their cells); TcTable walks backwards too and SetColumnCount only adds.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "tables/range.h"

namespace DATA_TABLES {

class IcTable {
 public:
  // A cell with these values and id 0, stored through AddCellObject.
  virtual bool AddCell(UINT column, UINT row, double x, double y, double width, double height,
                       int value2, int value3, CString text) = 0;
  // Stores a copy of `cell` at its own index; false for column or row 0.
  virtual bool AddCellObject(IcCell* cell) = 0;
  // Stores a copy of `cell` at `index`.
  virtual bool PutCell(const TcCellIndex& index, IcCell* cell) = 0;
  // Adds copies of the range's cells; a range without a row number becomes a
  // new last row.
  virtual bool AddRowCells(IcRange* range) = 0;
  virtual IcCell* GetCell(TcCellIndex index) = 0;
  virtual int Reserved5(DWORD, DWORD, DWORD, DWORD) = 0;
  virtual IcCell* GetFirstCell() = 0;
  virtual IcCell* GetLastCell() = 0;
  virtual IcCell* GetNextCell(IcCell* cell) = 0;
  virtual IcCell* GetPrevCell(IcCell* cell) = 0;
  virtual CString GetCellText(TcCellIndex index) = 0;
  virtual void SetCellText(TcCellIndex index, CString text) = 0;
  // A row carries no text: always empty.
  virtual CString GetRowText(UINT row) = 0;
  virtual void SetRowText(UINT row, CString text) = 0;
  virtual CString GetColumnText(UINT column) = 0;
  virtual void SetColumnText(UINT column, CString text) = 0;
  virtual IcRange* GetColumn(UINT column) = 0;
  virtual IcRange* FindColumn(UINT column) = 0;
  virtual IcRange* GetRow(UINT row) = 0;
  virtual IcRange* FindRow(UINT row) = 0;
  // A new last row: a copy of `model`, or of the last row when it is null.
  virtual bool AddRow(IcRange* model) = 0;
  // A new last column entry; the model's cells go into the rows.
  virtual bool AddColumn(IcRange* model) = 0;
  virtual bool DeleteRow(UINT row) = 0;
  // Removes the entry and the column's cells; answers false all the same.
  virtual bool DeleteColumn(UINT column) = 0;
  virtual bool GetFlag() = 0;
  virtual void SetFlag(bool flag) = 0;
  virtual void SetDefaultProperties(const IcCellProperties& properties) = 0;
  virtual IcCellProperties* GetDefaultProperties() = 0;
  virtual UINT GetColumnCount() = 0;
  virtual UINT GetRowCount() = 0;
  virtual void SetColumnCount(UINT count) = 0;
  virtual void SetRowCount(UINT count) = 0;
  virtual double GetColumnWidth(UINT column) = 0;
  virtual void SetColumnWidth(UINT column, double width) = 0;
  virtual double GetRowHeight(UINT row) = 0;
  virtual void SetRowHeight(UINT row, double height) = 0;
  virtual void Clear() = 0;
  // True while the table holds no row.
  virtual bool IsEmpty() = 0;
  virtual int Reserved38(DWORD) = 0;
  // Replaces rows and column entries by copies of the source's (rows of
  // either family); the defaults and the flag stay. False, unchanged, for a
  // null or empty source.
  virtual bool CopyFrom(IcTable* source) = 0;
  virtual ~IcTable() = default;
};

template <class Row, class Column>
class TcTableOf : public IcTable {
 public:
  bool AddCell(UINT column, UINT row, double x, double y, double width, double height, int value2,
               int value3, CString text) override;
  bool AddCellObject(IcCell* cell) override;
  bool PutCell(const TcCellIndex& index, IcCell* cell) override;
  bool AddRowCells(IcRange* range) override;
  IcCell* GetCell(TcCellIndex index) override;
  int Reserved5(DWORD, DWORD, DWORD, DWORD) override { return 0; }
  IcCell* GetFirstCell() override;
  IcCell* GetLastCell() override;
  IcCell* GetNextCell(IcCell* cell) override;
  IcCell* GetPrevCell(IcCell* cell) override;
  CString GetCellText(TcCellIndex index) override;
  void SetCellText(TcCellIndex index, CString text) override;
  CString GetRowText(UINT) override { return CString(); }
  void SetRowText(UINT, CString) override {}
  CString GetColumnText(UINT column) override;
  void SetColumnText(UINT column, CString text) override;
  IcRange* GetColumn(UINT column) override { return EntryAt(column); }
  IcRange* FindColumn(UINT column) override;
  IcRange* GetRow(UINT row) override { return RowAt(row); }
  IcRange* FindRow(UINT row) override { return RowAt(row); }
  bool AddRow(IcRange* model) override;
  bool AddColumn(IcRange* model) override;
  bool DeleteRow(UINT row) override;
  bool DeleteColumn(UINT column) override;
  bool GetFlag() override { return m_flag; }
  void SetFlag(bool flag) override { m_flag = flag; }
  void SetDefaultProperties(const IcCellProperties& properties) override { m_defaults.CopyFrom(properties); }
  IcCellProperties* GetDefaultProperties() override { return &m_defaults; }
  UINT GetColumnCount() override { return static_cast<UINT>(m_columns.size()); }
  UINT GetRowCount() override { return static_cast<UINT>(m_rows.size()); }
  void SetColumnCount(UINT count) override;
  void SetRowCount(UINT count) override;
  double GetColumnWidth(UINT column) override;
  void SetColumnWidth(UINT column, double width) override;
  double GetRowHeight(UINT row) override;
  void SetRowHeight(UINT row, double height) override;
  void Clear() override;
  bool IsEmpty() override { return m_rows.empty(); }
  int Reserved38(DWORD) override { return 0; }
  bool CopyFrom(IcTable* source) override;

  // The numbers of the rows and of the column entries, ascending.
  std::vector<UINT> RowNumbers() const;
  std::vector<UINT> ColumnNumbers() const;

 private:
  typedef std::map<UINT, std::unique_ptr<Row>> RowMap;
  typedef std::map<UINT, std::unique_ptr<TcCell>> EntryMap;

  Row* RowAt(UINT row) const;
  TcCell* EntryAt(UINT column) const;
  UINT LastRowNumber() const { return m_rows.empty() ? 0 : m_rows.rbegin()->first; }
  UINT LastColumnNumber() const { return m_columns.empty() ? 0 : m_columns.rbegin()->first; }
  // Adds the entry of `column` when there is none.
  void EnsureColumn(UINT column, double width);
  void EnsureColumnsOf(const Row& row);

  TcCellProperties m_defaults;
  bool m_flag = false;
  RowMap m_rows;
  EntryMap m_columns;
};

extern template class TcTableOf<TcRowEx, TcColumnEx>;
extern template class TcTableOf<TcRow, TcColumn>;

class TcTableEx : public TcTableOf<TcRowEx, TcColumnEx> {};
class TcTable : public TcTableOf<TcRow, TcColumn> {};

}  // namespace DATA_TABLES
