// What the exports of the later stage answer until then: their neutral
// results, with nothing read and nothing shown.
#include "fixture.h"

TEST_F(CatalogTest, ExportsOfTheLaterStageAnswerTheirNeutralResults) {
  Seed(m_arm, "INSERT INTO a210 (a0, a1) VALUES (1, 'a');");
  CListCtrl list;
  MakeList(list);
  EXPECT_FALSE(CreateAttributesFields("ARM", &list, 1));
  EXPECT_FALSE(WriteDocument("ARM", 1, nullptr));
  EXPECT_FALSE(DeleteDocument("ARM", 1, nullptr));
  EXPECT_EQ(InsertGeoBlock("ARM", 1, nullptr), 0);
  GEOTYPE_DEFINITION::TGeoBlock* block = GetGeometryBlock("ARM", 1, 2, 1);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->IsEmpty());
  EXPECT_EQ(block->GetType(), 1u);
  EXPECT_EQ(block->GetSubtype(), 2u);
  FreeGeoBlock(block);
  DATA_TABLES::TcTableEx* table = GetDocument("ARM", 1);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->IsEmpty());
  FreeDocMem(table);
  TFxIndexMap* views = FillIndexesGeoViews("ARM", 1, 1);
  ASSERT_NE(views, nullptr);
  EXPECT_TRUE(views->IsEmpty());
  FreeGeometryIndexes(views);
  EXPECT_EQ(Boxes(), 0u);
}
