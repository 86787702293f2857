// The slot order of the model's virtual operations is the binary contract
// between deliverables that exchange tables. These lists freeze it: each names
// the operations in the order of their slots.
#include <gtest/gtest.h>

#include <vector>

#include "framework/testing/slot_order.h"
#include "tables/model.h"

using namespace DATA_TABLES;

using kvx::testing::Slot;

namespace {

void ExpectFrom(long first, const std::vector<long>& slots) { kvx::testing::ExpectSlotsFrom(first, slots); }

class TableLayout : public kvx::testing::SlotOrderTest {};

}  // namespace

TEST_F(TableLayout, BorderAndProperties) {
  ExpectFrom(0, {Slot(&IcCellBorder::GetStyle), Slot(&IcCellBorder::SetStyle), Slot(&IcCellBorder::GetWeight),
                 Slot(&IcCellBorder::SetWeight)});
  ExpectFrom(0, {Slot(&IcCellProperties::GetBorder1), Slot(&IcCellProperties::GetBorder2),
                 Slot(&IcCellProperties::GetBorder3), Slot(&IcCellProperties::GetBorder4),
                 Slot(&IcCellProperties::SetBorder1), Slot(&IcCellProperties::SetBorder2),
                 Slot(&IcCellProperties::SetBorder3), Slot(&IcCellProperties::SetBorder4),
                 Slot(&IcCellProperties::GetText), Slot(&IcCellProperties::SetText),
                 Slot(&IcCellProperties::GetValue1), Slot(&IcCellProperties::SetValue1),
                 Slot(&IcCellProperties::GetValue2), Slot(&IcCellProperties::SetValue2),
                 Slot(&IcCellProperties::GetValue3), Slot(&IcCellProperties::SetValue3),
                 Slot(&IcCellProperties::GetFlag), Slot(&IcCellProperties::SetFlag),
                 Slot(&IcCellProperties::CopyFrom)});
}

TEST_F(TableLayout, CellAndRange) {
  ExpectFrom(0, {Slot(&IcCell::GetId), Slot(&IcCell::SetId), Slot(&IcCell::GetColumn), Slot(&IcCell::SetColumn),
                 Slot(&IcCell::GetRow), Slot(&IcCell::SetRow), Slot(&IcCell::GetIndex), Slot(&IcCell::SetIndex),
                 Slot(&IcCell::SetColumnRow), Slot(&IcCell::GetPosition), Slot(&IcCell::SetXY),
                 Slot(&IcCell::SetPosition), Slot(&IcCell::SetBounds), Slot(&IcCell::SetX), Slot(&IcCell::GetX),
                 Slot(&IcCell::SetY), Slot(&IcCell::GetY), Slot(&IcCell::GetRight), Slot(&IcCell::SetRight),
                 Slot(&IcCell::GetTop), Slot(&IcCell::SetTop), Slot(&IcCell::GetRect), Slot(&IcCell::SetRect),
                 Slot(&IcCell::GetExtra3), Slot(&IcCell::GetExtra4), Slot(&IcCell::GetExtra1),
                 Slot(&IcCell::GetExtra2), Slot(&IcCell::SetExtra3), Slot(&IcCell::SetExtra4),
                 Slot(&IcCell::SetExtra1), Slot(&IcCell::SetExtra2), Slot(&IcCell::GetFlag2),
                 Slot(&IcCell::SetFlag2), Slot(&IcCell::GetWidth), Slot(&IcCell::GetHeight),
                 Slot(&IcCell::SetWidth), Slot(&IcCell::SetHeight), Slot(&IcCell::GetText), Slot(&IcCell::SetText),
                 Slot(&IcCell::GetTextInto), Slot(&IcCell::SetTextCopy), Slot(&IcCell::GetProperties),
                 Slot(&IcCell::GetPropertiesConst), Slot(&IcCell::SetProperties), Slot(&IcCell::GetFlag1),
                 Slot(&IcCell::SetFlag1), Slot(&IcCell::IsEmpty), Slot(&IcCell::CopyFrom), Slot(&IcCell::Reset)});
  ExpectFrom(49, {Slot(&IcRange::MoveFirst), Slot(&IcRange::MoveLast), Slot(&IcRange::MoveNext),
                  Slot(&IcRange::MovePrev), Slot(&IcRange::GetFirstKey), Slot(&IcRange::GetLastKey),
                  Slot(&IcRange::GetCurrentKey), Slot(&IcRange::Find), Slot(&IcRange::GetCurrent),
                  Slot(&IcRange::GetCount), Slot(&IcRange::AddCell), Slot(&IcRange::AddCells),
                  Slot(&IcRange::RemoveCell), Slot(&IcRange::CopyRange)});
  // The destructor takes two slots (63, 64); the ordered range's Clear follows.
  EXPECT_EQ(Slot(&TcRange::Clear), 65);
}

TEST_F(TableLayout, Table) {
  ExpectFrom(0, {Slot(&IcTable::AddCell), Slot(&IcTable::AddCellObject), Slot(&IcTable::PutCell),
                 Slot(&IcTable::AddRowCells), Slot(&IcTable::GetCell), Slot(&IcTable::Reserved5),
                 Slot(&IcTable::GetFirstCell), Slot(&IcTable::GetLastCell), Slot(&IcTable::GetNextCell),
                 Slot(&IcTable::GetPrevCell), Slot(&IcTable::GetCellText), Slot(&IcTable::SetCellText),
                 Slot(&IcTable::GetRowText), Slot(&IcTable::SetRowText), Slot(&IcTable::GetColumnText),
                 Slot(&IcTable::SetColumnText), Slot(&IcTable::GetColumn), Slot(&IcTable::FindColumn),
                 Slot(&IcTable::GetRow), Slot(&IcTable::FindRow), Slot(&IcTable::AddRow), Slot(&IcTable::AddColumn),
                 Slot(&IcTable::DeleteRow), Slot(&IcTable::DeleteColumn), Slot(&IcTable::GetFlag),
                 Slot(&IcTable::SetFlag), Slot(&IcTable::SetDefaultProperties),
                 Slot(&IcTable::GetDefaultProperties), Slot(&IcTable::GetColumnCount),
                 Slot(&IcTable::GetRowCount), Slot(&IcTable::SetColumnCount), Slot(&IcTable::SetRowCount),
                 Slot(&IcTable::GetColumnWidth), Slot(&IcTable::SetColumnWidth), Slot(&IcTable::GetRowHeight),
                 Slot(&IcTable::SetRowHeight), Slot(&IcTable::Clear), Slot(&IcTable::IsEmpty),
                 Slot(&IcTable::Reserved38), Slot(&IcTable::CopyFrom)});
}
