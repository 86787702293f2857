// Table documents: the cells of a document in e2003 (place, size, property
// numbers, flag, id, column and row) with their texts in e0320, read into a
// table of the table model. Documents are only read.
#include "adapters.h"
#include "operation.h"
#include "tables/cell.h"

namespace FxDataServices {

FxDocDataAdapter::~FxDocDataAdapter() = default;

// Cells come in the order of their keys; a cell without a column or a row is
// no cell of the table. A field that cannot be read ends the reading with the
// cells read so far (the error shown).
bool FxDocDataAdapter::ReadDocument(CString dbKey, int documentId, DATA_TABLES::IcTable* table) {
  if (table == nullptr) return false;
  if (ConnectionStringOf(dbKey).IsEmpty()) return !table->IsEmpty();
  Guarded([&] {
    Operation op(dbKey);
    if (!op.IsOpen()) return;
    DATA_TABLES::TcCell cell;
    ForEachRow(op.Service(),
               "SELECT e2003.c0, e2003.c1 as c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, s0, tt.c1 as ct FROM e2003"
               " LEFT JOIN e0320  as tt ON tt.[c0] = e2003.[c0] WHERE s0 = ? ORDER BY e2003.[c0]",
               {documentId}, [&](const ADODB::Recordset& rs) {
                 cell.SetColumn(static_cast<UINT>(IntField(rs, "c9")));
                 cell.SetRow(static_cast<UINT>(IntField(rs, "c10")));
                 cell.SetBounds(DoubleField(rs, "c1"), DoubleField(rs, "c2"), DoubleField(rs, "c3"),
                                DoubleField(rs, "c4"));
                 int second = WordField(rs, "c5");
                 int third = WordField(rs, "c6");
                 cell.GetProperties()->SetValue2(second);
                 cell.GetProperties()->SetValue3(third);
                 cell.GetProperties()->SetText(TextField(rs, "ct"));
                 cell.SetFlag1(IntField(rs, "c7") == -1);
                 cell.SetId(WordField(rs, "c8"));
                 table->AddCellObject(&cell);
               });
  });
  return !table->IsEmpty();
}

}  // namespace FxDataServices
