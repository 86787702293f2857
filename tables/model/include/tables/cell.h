// The smallest parts of a table document: a cell edge, a cell's formatting and
// the cell itself.
//
// Table objects cross deliverables by pointer and every deliverable compiles
// these declarations, so the order of the virtual operations below is part of
// the contract between deliverables: never reorder, insert or remove one. Each
// interface declares its virtual destructor after its operations, which puts
// it where the implementations' destructors stand.
#pragma once

#include "framework/cstring.h"
#include "framework/types.h"

namespace DATA_TABLES {

// The place of a cell in the grid; numbers start at 1, 0 means not set.
struct TcCellIndex {
  UINT column = 0;
  UINT row = 0;
};

// The lower-left corner of a cell; y grows upwards.
struct TcCellPoint {
  double x = 0.0;
  double y = 0.0;
};

// A cell's outline in whole units: top is the upper edge (y + height).
struct TcCellRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

class IcCellBorder {
 public:
  virtual int GetStyle() const = 0;
  virtual void SetStyle(int style) = 0;
  virtual int GetWeight() const = 0;
  virtual void SetWeight(int weight) = 0;
  virtual ~IcCellBorder() = default;
};

// One cell edge. A style outside 0..4 or a weight outside 0..2 is stored as 0.
class TcCellBorder : public IcCellBorder {
 public:
  int GetStyle() const override { return m_style; }
  void SetStyle(int style) override;
  int GetWeight() const override { return m_weight; }
  void SetWeight(int weight) override;

 private:
  int m_style = 0;
  int m_weight = 0;
};

class IcCellProperties {
 public:
  // The borders held inside the object: the caller may change them, never free them.
  virtual IcCellBorder* GetBorder1() = 0;
  virtual IcCellBorder* GetBorder2() = 0;
  virtual IcCellBorder* GetBorder3() = 0;
  virtual IcCellBorder* GetBorder4() = 0;
  virtual void SetBorder1(const IcCellBorder& border) = 0;
  virtual void SetBorder2(const IcCellBorder& border) = 0;
  virtual void SetBorder3(const IcCellBorder& border) = 0;
  virtual void SetBorder4(const IcCellBorder& border) = 0;
  virtual CString GetText() const = 0;
  virtual void SetText(CString text) = 0;
  virtual int GetValue1() const = 0;
  virtual void SetValue1(const int& value) = 0;
  virtual int GetValue2() const = 0;
  virtual void SetValue2(const int& value) = 0;
  virtual int GetValue3() const = 0;
  virtual void SetValue3(const int& value) = 0;
  virtual bool GetFlag() const = 0;
  virtual void SetFlag(bool flag) = 0;
  // Copies borders, text, Value2, Value3 and the flag; Value1 stays.
  virtual void CopyFrom(const IcCellProperties& source) = 0;
  virtual ~IcCellProperties() = default;
};

// A cell's formatting. Copy construction copies every field, Value1 included.
class TcCellProperties : public IcCellProperties {
 public:
  IcCellBorder* GetBorder1() override { return &m_border1; }
  IcCellBorder* GetBorder2() override { return &m_border2; }
  IcCellBorder* GetBorder3() override { return &m_border3; }
  IcCellBorder* GetBorder4() override { return &m_border4; }
  void SetBorder1(const IcCellBorder& border) override { Assign(m_border1, border); }
  void SetBorder2(const IcCellBorder& border) override { Assign(m_border2, border); }
  void SetBorder3(const IcCellBorder& border) override { Assign(m_border3, border); }
  void SetBorder4(const IcCellBorder& border) override { Assign(m_border4, border); }
  CString GetText() const override { return m_text; }
  void SetText(CString text) override { m_text = std::move(text); }
  int GetValue1() const override { return m_value1; }
  void SetValue1(const int& value) override { m_value1 = value; }
  int GetValue2() const override { return m_value2; }
  void SetValue2(const int& value) override { m_value2 = value; }
  int GetValue3() const override { return m_value3; }
  void SetValue3(const int& value) override { m_value3 = value; }
  bool GetFlag() const override { return m_flag; }
  void SetFlag(bool flag) override { m_flag = flag; }
  void CopyFrom(const IcCellProperties& source) override;

 private:
  static void Assign(TcCellBorder& target, const IcCellBorder& source);

  TcCellBorder m_border1;
  TcCellBorder m_border2;
  TcCellBorder m_border3;
  TcCellBorder m_border4;
  CString m_text;
  int m_value1 = 0;
  int m_value2 = 0;
  int m_value3 = 10;
  bool m_flag = false;
};

class IcCell {
 public:
  virtual UINT GetId() const = 0;
  virtual void SetId(UINT id) = 0;
  virtual UINT GetColumn() const = 0;
  virtual void SetColumn(UINT column) = 0;
  virtual UINT GetRow() const = 0;
  virtual void SetRow(UINT row) = 0;
  virtual TcCellIndex* GetIndex() = 0;
  virtual void SetIndex(const TcCellIndex& index) = 0;
  virtual void SetColumnRow(UINT column, UINT row) = 0;
  virtual TcCellPoint* GetPosition() = 0;
  virtual void SetXY(double x, double y) = 0;
  virtual void SetPosition(const TcCellPoint& position) = 0;
  virtual void SetBounds(double x, double y, double width, double height) = 0;
  virtual void SetX(double x) = 0;
  virtual double GetX() const = 0;
  virtual void SetY(double y) = 0;
  virtual double GetY() const = 0;
  virtual double GetRight() const = 0;
  virtual void SetRight(double right) = 0;
  virtual double GetTop() const = 0;
  virtual void SetTop(double top) = 0;
  virtual TcCellRect GetRect() const = 0;
  virtual void SetRect(int left, int top, int right, int bottom) = 0;
  virtual double GetExtra3() const = 0;
  virtual double GetExtra4() const = 0;
  virtual double GetExtra1() const = 0;
  virtual double GetExtra2() const = 0;
  virtual void SetExtra3(double value) = 0;
  virtual void SetExtra4(double value) = 0;
  virtual void SetExtra1(double value) = 0;
  virtual void SetExtra2(double value) = 0;
  virtual bool GetFlag2() const = 0;
  virtual void SetFlag2(bool flag) = 0;
  virtual double GetWidth() const = 0;
  virtual double GetHeight() const = 0;
  virtual void SetWidth(double width) = 0;
  virtual void SetHeight(double height) = 0;
  virtual CString GetText() const = 0;
  virtual void SetText(CString text) = 0;
  // Puts GetText() into the caller's storage and returns that storage.
  virtual CString* GetTextInto(CString* storage) const = 0;
  virtual void SetTextCopy(CString text) = 0;
  // The cell's own properties, never null; the caller must not free them.
  virtual IcCellProperties* GetProperties() = 0;
  virtual const IcCellProperties* GetPropertiesConst() const = 0;
  virtual void SetProperties(const IcCellProperties& properties) = 0;
  virtual bool GetFlag1() const = 0;
  virtual void SetFlag1(bool flag) = 0;
  virtual bool IsEmpty() const = 0;
  // Copies the extras, size, text, properties and Flag1; not the id, index,
  // position or Flag2.
  virtual void CopyFrom(IcCell* source) = 0;
  virtual void Reset() = 0;

 protected:
  // Cells are destroyed through IcRange, whose destructor is virtual.
  ~IcCell() = default;
};

// A keyed collection of cells that is itself a cell (the row or column as a
// whole). Answers are pointers into the range, owned by it.
class IcRange : public IcCell {
 public:
  virtual bool MoveFirst() = 0;
  virtual bool MoveLast() = 0;
  virtual IcCell* MoveNext(UINT key) = 0;
  virtual IcCell* MovePrev(UINT key) = 0;
  virtual UINT GetFirstKey() const = 0;
  virtual UINT GetLastKey() const = 0;
  virtual UINT GetCurrentKey() const = 0;
  virtual IcCell* Find(UINT key) = 0;
  virtual IcCell* GetCurrent() = 0;
  virtual UINT GetCount() const = 0;
  // Stores a copy of `cell`; the caller keeps its own.
  virtual bool AddCell(IcCell* cell) = 0;
  virtual bool AddCells(IcRange* source) = 0;
  virtual bool RemoveCell(UINT key) = 0;
  virtual void CopyRange(IcRange* source) = 0;
  virtual ~IcRange() = default;
};

// One cell. As a range it holds only itself, so a loop over a range (which
// starts with MoveFirst) takes nothing from a plain cell.
class TcCell : public IcRange {
 public:
  TcCell() { Reset(); }

  UINT GetId() const override { return m_id; }
  void SetId(UINT id) override { m_id = id; }
  UINT GetColumn() const override { return m_index.column; }
  void SetColumn(UINT column) override { m_index.column = column; }
  UINT GetRow() const override { return m_index.row; }
  void SetRow(UINT row) override { m_index.row = row; }
  TcCellIndex* GetIndex() override { return &m_index; }
  void SetIndex(const TcCellIndex& index) override { m_index = index; }
  void SetColumnRow(UINT column, UINT row) override;
  TcCellPoint* GetPosition() override { return &m_position; }
  void SetXY(double x, double y) override;
  void SetPosition(const TcCellPoint& position) override { m_position = position; }
  void SetBounds(double x, double y, double width, double height) override;
  void SetX(double x) override { m_position.x = x; }
  double GetX() const override { return m_position.x; }
  void SetY(double y) override { m_position.y = y; }
  double GetY() const override { return m_position.y; }
  double GetRight() const override { return m_position.x + m_width; }
  void SetRight(double right) override { SetWidth(right - m_position.x); }
  double GetTop() const override { return m_position.y + m_height; }
  void SetTop(double top) override { SetHeight(top - m_position.y); }
  TcCellRect GetRect() const override;
  void SetRect(int left, int top, int right, int bottom) override;
  double GetExtra3() const override { return m_extra3; }
  double GetExtra4() const override { return m_extra4; }
  double GetExtra1() const override { return m_extra1; }
  double GetExtra2() const override { return m_extra2; }
  void SetExtra3(double value) override { m_extra3 = value; }
  void SetExtra4(double value) override { m_extra4 = value; }
  void SetExtra1(double value) override { m_extra1 = value; }
  void SetExtra2(double value) override { m_extra2 = value; }
  bool GetFlag2() const override { return m_flag2; }
  void SetFlag2(bool flag) override { m_flag2 = flag; }
  double GetWidth() const override { return m_width; }
  double GetHeight() const override { return m_height; }
  void SetWidth(double width) override { m_width = width; }
  void SetHeight(double height) override { m_height = height; }
  CString GetText() const override { return m_text; }
  void SetText(CString text) override { m_text = std::move(text); }
  CString* GetTextInto(CString* storage) const override;
  void SetTextCopy(CString text) override { SetText(text); }
  IcCellProperties* GetProperties() override { return &m_properties; }
  const IcCellProperties* GetPropertiesConst() const override { return &m_properties; }
  void SetProperties(const IcCellProperties& properties) override { m_properties.CopyFrom(properties); }
  bool GetFlag1() const override { return m_flag1; }
  void SetFlag1(bool flag) override { m_flag1 = flag; }
  bool IsEmpty() const override;
  void CopyFrom(IcCell* source) override;
  void Reset() override;

  bool MoveFirst() override { return false; }
  bool MoveLast() override { return false; }
  IcCell* MoveNext(UINT) override { return this; }
  IcCell* MovePrev(UINT) override { return this; }
  UINT GetFirstKey() const override { return GetColumn(); }
  UINT GetLastKey() const override { return GetColumn(); }
  UINT GetCurrentKey() const override { return GetId(); }
  IcCell* Find(UINT) override { return this; }
  IcCell* GetCurrent() override { return this; }
  UINT GetCount() const override { return 1; }
  bool AddCell(IcCell*) override { return false; }
  bool AddCells(IcRange*) override { return false; }
  bool RemoveCell(UINT) override { return false; }
  void CopyRange(IcRange* source) override { CopyFrom(source); }

 private:
  UINT m_id;
  TcCellIndex m_index;
  TcCellPoint m_position;
  double m_extra1;
  double m_extra2;
  double m_extra3;
  double m_extra4;
  double m_width;
  double m_height;
  CString m_text;
  TcCellProperties m_properties;
  bool m_flag1;
  bool m_flag2;
};

}  // namespace DATA_TABLES
