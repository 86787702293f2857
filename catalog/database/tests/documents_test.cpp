// Table documents read into tables of the table model.
#include "fixture.h"
#include "tables/cell.h"

TEST_F(CatalogTest, ADocumentIsReadCellByCellIntoATable) {
  Seed(m_arm, R"(
    INSERT INTO e2003 (c0, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, s0) VALUES
      (12, 15, 0, 140, 8, 3, 11, 0, 7, 2, 1, 5),
      (11, 0, 0, 15, 8, 1, 2, -1, 6, 1, 1, 5),
      (13, 0, 8, 15, 8, 0, 0, 0, 8, 0, 2, 5),
      (14, 0, 0, 10, 10, 0, 0, 0, 9, 1, 1, 6);
    INSERT INTO e0320 (c0, c1) VALUES (11, 'Лист'), (12, 'Наименование');
  )");
  DATA_TABLES::TcTableEx* table = GetDocument("ARM", 5);
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(table->IsEmpty());
  // A row keeps its cells under their ids.
  DATA_TABLES::IcRange* row = table->FindRow(1);
  ASSERT_NE(row, nullptr);
  DATA_TABLES::IcCell* first = row->Find(6);
  DATA_TABLES::IcCell* second = row->Find(7);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(table->FindRow(2), nullptr);  // a cell without a column is none
  EXPECT_EQ(first->GetColumn(), 1u);
  EXPECT_EQ(second->GetColumn(), 2u);
  EXPECT_EQ(second->GetRow(), 1u);
  EXPECT_EQ(first->GetId(), 6u);
  EXPECT_TRUE(first->GetFlag1());
  EXPECT_EQ(first->GetProperties()->GetValue2(), 1);
  EXPECT_EQ(first->GetProperties()->GetValue3(), 2);
  EXPECT_EQ(first->GetProperties()->GetText(), "Лист");
  EXPECT_EQ(second->GetId(), 7u);
  EXPECT_FALSE(second->GetFlag1());
  EXPECT_EQ(second->GetX(), 15);
  EXPECT_EQ(second->GetRight(), 155);
  EXPECT_EQ(second->GetProperties()->GetValue3(), 11);
  EXPECT_EQ(second->GetProperties()->GetText(), "Наименование");
  FreeDocMem(table);  // destroys the table with its cells (the sanitizer build checks it)

  table = GetDocument("ARM", 404);  // no rows: an empty table, not null
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsEmpty());
  FreeCommandDef(table);

  // A missing file: its message, and still a table.
  SetModule("ARM", m_dir.File("missing.db"));
  table = GetDocument("ARM", 5);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsEmpty());
  FreeDocMem(table);
  EXPECT_EQ(Boxes(), 1u);
  EXPECT_FALSE(WriteDocument("ARM", 5, nullptr));
  EXPECT_FALSE(DeleteDocument("ARM", 5, nullptr));
  EXPECT_EQ(Boxes(), 1u);
}
