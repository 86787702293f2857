// The list of layer names.
#include "fixture.h"

TEST_F(SylvorTest, InsertLayerNameTakesTheLargestCodePlusOne) {
  InsertLayerName("Оси");
  EXPECT_EQ(Rows("SELECT lrCode, lrName, lrDesc, lrColor, lnCode, lrOffDisp FROM rnLayer"), "1|Оси|Оси|1|0|0");
  Seed("INSERT INTO rnLayer (lrCode, lrName) VALUES (7, 'Узлы');");
  InsertLayerName("Оси");  // a name twice gives two rows
  EXPECT_EQ(Rows("SELECT lrCode FROM rnLayer WHERE lrName = 'ОСИ'"), "1; 8");
}

TEST_F(SylvorTest, DeleteLayerNameDeletesThatNameOnly) {
  Seed("INSERT INTO rnLayer (lrCode, lrName) VALUES (1, 'Сварка'), (2, 'Оси'), (3, 'СВАРКА');");
  DeleteLayerName(kInjected);
  DeleteLayerName("Нет такого");
  EXPECT_EQ(Rows("SELECT count(*) FROM rnLayer"), "3");
  DeleteLayerName("сварка");  // Cyrillic compared without regard to case
  EXPECT_EQ(Rows("SELECT lrName FROM rnLayer"), "Оси");
}

TEST_F(SylvorTest, FillLayersListPutsEachLayerAtItsCodeWithTheCodeAsData) {
  Seed("INSERT INTO rnLayer (lrCode, lrName, lrDesc) VALUES (2, 'Оси', 'д'), (40000, 'Дальний', 'д'), (1, '0', 'д');");
  CListCtrl list;
  MakeList(list);
  FillLayersList(&list);
  // Rows come in the order stored: "Оси" at 2 lands at the end of the empty
  // list, 40000 after it, and "0" at 1 goes between them.
  ASSERT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetItemText(0, 0), "Оси");
  EXPECT_EQ(list.GetItemText(1, 0), "0");
  EXPECT_EQ(list.GetItemData(1), 1u);
  EXPECT_EQ(list.GetItemData(2), 40000u);
  EXPECT_EQ(list.GetItemText(2, 1), "");  // only the first column

  SetGbases(m_dir.File("missing.db"));
  FillLayersList(&list);
  EXPECT_EQ(list.GetItemCount(), 0);
}
