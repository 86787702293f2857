#include <climits>
#include <cmath>

#include "support.h"
#include "tables/cell.h"

namespace DATA_TABLES {

namespace {

// Truncation toward zero; a value beyond the int range saturates and NaN
// reads 0, where a plain cast would be undefined.
int TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

void TcCellBorder::SetStyle(int style) { m_style = (style >= 0 && style <= 4) ? style : 0; }

void TcCellBorder::SetWeight(int weight) { m_weight = (weight >= 0 && weight <= 2) ? weight : 0; }

void TcCellProperties::Assign(TcCellBorder& target, const IcCellBorder& source) {
  target.SetStyle(source.GetStyle());
  target.SetWeight(source.GetWeight());
}

void TcCellProperties::CopyFrom(const IcCellProperties& source) {
  // The border getters hand out writable borders; here they are only read.
  IcCellProperties& from = const_cast<IcCellProperties&>(source);
  SetBorder1(*from.GetBorder1());
  SetBorder2(*from.GetBorder2());
  SetBorder3(*from.GetBorder3());
  SetBorder4(*from.GetBorder4());
  SetText(source.GetText());
  SetValue2(source.GetValue2());
  SetValue3(source.GetValue3());
  SetFlag(source.GetFlag());
}

void TcCell::SetColumnRow(UINT column, UINT row) {
  SetColumn(column);
  SetRow(row);
}

void TcCell::SetXY(double x, double y) {
  m_position.x = x;
  m_position.y = y;
}

void TcCell::SetBounds(double x, double y, double width, double height) {
  SetXY(x, y);
  SetWidth(width);
  SetHeight(height);
}

TcCellRect TcCell::GetRect() const {
  TcCellRect rect;
  rect.left = TruncateToInt(m_position.x);
  rect.top = TruncateToInt(m_position.y + m_height);
  rect.right = TruncateToInt(m_position.x + m_width);
  rect.bottom = TruncateToInt(m_position.y);
  return rect;
}

void TcCell::SetRect(int left, int top, int right, int bottom) {
  // In doubles, so that extreme corners cannot overflow the difference.
  m_position.x = left;
  m_position.y = bottom;
  m_height = std::fabs(static_cast<double>(bottom) - top);
  m_width = std::fabs(static_cast<double>(right) - left);
}

CString* TcCell::GetTextInto(CString* storage) const {
  if (storage != nullptr) *storage = GetText();
  return storage;
}

bool TcCell::IsEmpty() const {
  return GetColumn() == 0 || GetRow() == 0 || GetWidth() == 0.0 || GetHeight() == 0.0 ||
         GetText().IsEmpty();
}

void TcCell::CopyFrom(IcCell* source) {
  if (source == nullptr) return;
  // A failure part way keeps what was copied; the caller is not told.
  try {
    SetExtra3(source->GetExtra3());
    SetExtra4(source->GetExtra4());
    SetExtra1(source->GetExtra1());
    SetExtra2(source->GetExtra2());
    SetWidth(source->GetWidth());
    SetHeight(source->GetHeight());
    SetText(source->GetText());
    SetProperties(*source->GetProperties());
    SetFlag1(source->GetFlag1());
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
}

void TcCell::Reset() {
  m_id = 0;
  m_index = TcCellIndex();
  m_position = TcCellPoint();
  m_extra1 = m_extra2 = m_extra3 = m_extra4 = 0.0;
  m_width = m_height = 0.0;
  m_flag1 = m_flag2 = false;
}

namespace detail {

void ReportStdException(const std::exception& e) { MessageBox(nullptr, e.what(), "error", MB_ICONERROR); }

}  // namespace detail

}  // namespace DATA_TABLES
