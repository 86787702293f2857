// The table writer, the table adapter and the table jig.
#include <memory>
#include <string>

#include "commands/DrawTableAdapter.h"
#include "commands/SymbolJigs.h"
#include "geospace/HostServices.h"
#include "parser_fixture.h"
#include "session_fixture.h"
#include "tables/KvxSymTable.h"

namespace kvx::quorintest {
namespace {

using DATA_TABLES::TcCellIndex;
using DATA_TABLES::TcTableEx;

class TableWriter : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    KvxSymTable::rxInit();
    space.SetDatabase(&db);
    for (UINT row = 1; row <= 3; ++row)
      for (UINT column = 1; column <= 4; ++column)
        document.AddCell(column, row, 0, 0, 10, 5, 0, 10, kvx::Format("%u.%u", row, column).c_str());
  }
  bool Write(DATA_TABLES::IcTable* from, KvxSymTable* to) { return parser.WriteTableSymbol(from, &to, &space); }
  static std::string Text(DATA_TABLES::IcTable* table, UINT column, UINT row) {
    return std::string(table->GetCellText(TcCellIndex{column, row}));
  }
  // Opens model space for read only to count its entities, and closes it again so no open record
  // stays behind for later calls in the same test.
  size_t ModelSpaceCount() {
    ZcDbBlockTableRecord* model = nullptr;
    EXPECT_EQ(zcdbOpenObject(model, db.modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    size_t count = model->entities().size();
    model->close();
    return count;
  }

  GEOSPACE::TDrawingSpace space;
  TcTableEx document;
};

TEST_F(TableWriter, AttachesACopyOfTheDocument) {
  KvxSymTable table;
  ASSERT_TRUE(Write(&document, &table));
  EXPECT_EQ(table.getDocument()->GetRowCount(), 3u);
  EXPECT_EQ(table.getDocument()->GetColumnCount(), 4u);
  EXPECT_EQ(Text(table.getDocument(), 4, 3), "3.4");
  // Changing the source cell after the write leaves the symbol's cell at "3.4", so the symbol
  // holds its own copy rather than the fixture's document.
  document.SetCellText(TcCellIndex{4, 3}, "changed");
  EXPECT_EQ(Text(table.getDocument(), 4, 3), "3.4");

  // The symbol's sizing keeps nothing: outline and position stay.
  EXPECT_EQ(table.docWidth(), 0.0);
  EXPECT_EQ(table.docHeight(), 0.0);

  // An empty document still writes with success and leaves the symbol's document empty.
  TcTableEx empty;
  KvxSymTable fresh;
  EXPECT_TRUE(Write(&empty, &fresh));
  EXPECT_TRUE(fresh.getDocument()->IsEmpty());
}

TEST_F(TableWriter, PassesOverANullSymbolOrDocument) {
  KvxSymTable table;
  // A null document still returns true and leaves the symbol's document empty.
  EXPECT_TRUE(Write(nullptr, &table));
  EXPECT_TRUE(table.getDocument()->IsEmpty());
  EXPECT_TRUE(Write(&document, nullptr));
  EXPECT_TRUE(parser.WriteTableSymbol(&document, nullptr, &space));
}

TEST_F(TableWriter, FailsWithoutTheTableStyleDictionaryAndAttachesNothing) {
  KvxSymTable table;
  ZcDbDictionary* styles = nullptr;
  // Holding the table style dictionary open for write keeps the writer from opening it; it is
  // closed only after the failing Write.
  ASSERT_EQ(db.getTableStyleDictionary(styles, ZcDb::kForWrite), Zcad::eOk);  // so no reader gets it
  EXPECT_FALSE(Write(&document, &table));
  styles->close();
  EXPECT_TRUE(table.getDocument()->IsEmpty());
  EXPECT_FALSE(parser.WriteTableSymbol(&document, nullptr, nullptr));
}

TEST_F(TableWriter, TheTableAdapterPlacesNothingAndEditsNothing) {
  // Every call fails, whatever mix of null and real arguments it gets, and model space stays
  // empty.
  DrawTableAdapter adapter;
  EXPECT_FALSE(adapter.PlaceTable(nullptr, &document));
  EXPECT_FALSE(adapter.PlaceTable(&space, nullptr));
  EXPECT_FALSE(adapter.PlaceTable(&space, &document));
  EXPECT_EQ(ModelSpaceCount(), 0u);
  EXPECT_FALSE(adapter.ReservedOperation(1, 2));
  ZcDbTable hostTable;
  EXPECT_FALSE(adapter.EditTable(&hostTable, ZcDbObjectId()));
}

class TableJig : public HostSession {
 protected:
  void SetUp() override {
    KvxSymTable::rxInit();
    HostSession::SetUp();
  }
  kvx::test::TestRoot root;
};

// Type queues "10,20" as the pick; the position (10,20) plus width 30 and height 10 gives an upper
// right of (40,30).
TEST_F(TableJig, OnePickPositionsAndAppendsTheTable) {
  auto* table = new KvxSymTable;
  table->setdocWidth(30);
  table->setdocHeight(10);
  Type({"10,20"});
  FxSymbolTableJig jig;
  ZcDbObjectId id = jig.DragEntity(FxSymbolTableJig::kPrompt, table);
  ASSERT_FALSE(id.isNull());
  kvx::symtest::ExpectPoint(table->position(), 10, 20);
  kvx::symtest::ExpectPoint(table->upperRight(), 40, 30);
  // The heap-allocated table is closed rather than deleted once the jig has appended it.
  table->close();
  EXPECT_NE(Transcript().find("Укажите позицию объекта"), std::string::npos);

  KvxSymTable cancelled;
  // "^C" cancels the pick: the id is null and the position stays at the origin; a null entity also
  // gives a null id.
  Type({"^C"});
  EXPECT_TRUE(jig.DragEntity(FxSymbolTableJig::kPrompt, &cancelled).isNull());
  kvx::symtest::ExpectPoint(cancelled.position(), 0, 0);
  EXPECT_TRUE(jig.DragEntity(FxSymbolTableJig::kPrompt, nullptr).isNull());
}

}  // namespace
}  // namespace kvx::quorintest
