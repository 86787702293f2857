// The table symbol: its registration, its outline corners and scale rule,
// the copy of the document it holds, and that it draws, moves and files
// nothing of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "host/host.h"
#include "tables/KvxSymTable.h"

namespace {

using DATA_TABLES::IcTable;
using DATA_TABLES::TcCellIndex;
using DATA_TABLES::TcTable;
using DATA_TABLES::TcTableEx;

// SetUp makes db the working database, so entities made in a test belong to it. TearDown clears
// it, so the host does not keep pointing at a database the fixture destroys.
class TableSymbol : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { KvxSymTable::rxInit(); }
  void SetUp() override { zcdbHostApplicationServices()->setWorkingDatabase(&db); }
  void TearDown() override { zcdbHostApplicationServices()->setWorkingDatabase(nullptr); }

  // A table of `rows` rows and two columns, cell texts "row.column".
  template <class Table>
  static void Fill(Table& table, UINT rows) {
    // Rows and columns count from 1. Two rows give four cells, texts "1.1", "1.2", "2.1" and
    // "2.2".
    for (UINT row = 1; row <= rows; ++row)
      for (UINT column = 1; column <= 2; ++column)
        table.AddCell(column, row, 0, 0, 10, 5, 0, 10, kvx::Format("%u.%u", row, column).c_str());
  }
  static std::string Text(IcTable* table, UINT column, UINT row) {
    // The text is copied into a std::string so EXPECT_EQ compares contents, not pointers.
    return std::string(table->GetCellText(TcCellIndex{column, row}));
  }

  ZcDbDatabase db;
};

// The comparisons are exact; the cases use sums that are exact in binary, such as 20 + 2.5.
void ExpectPoint(const ZcGePoint3d& p, double x, double y, double z) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
  EXPECT_EQ(p.z, z);
}

TEST_F(TableSymbol, RegistersOnceUnderItsDxfName) {
  // SetUpTestSuite has already registered the class, so this checks that a second registration
  // keeps the same description.
  KvxSymTable::rxInit();  // a second registration finds its own class
  ZcRxClass* cls = KvxSymTable::desc();
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->name(), "KvxSymTable");
  EXPECT_STREQ(cls->dxfName(), "KVXSYMTABLE");
  EXPECT_STREQ(cls->appName(), "KVX_SYMSERVICE");
  EXPECT_EQ(cls->proxyFlags(), 1);
  EXPECT_EQ(cls->myParent(), ZcDbEntity::desc());
  int dwg = 0, maintenance = 0;
  cls->getClassVersion(dwg, maintenance);
  EXPECT_EQ(dwg, 27);
  EXPECT_EQ(maintenance, 25);

  // create() gives a new object owned by the unique_ptr. cast must accept it and give null for an
  // unrelated entity or null.
  std::unique_ptr<ZcRxObject> made(cls->create());
  ASSERT_NE(KvxSymTable::cast(made.get()), nullptr);
  EXPECT_EQ(made->isA(), cls);
  ZcDbLine line;
  EXPECT_EQ(KvxSymTable::cast(&line), nullptr);
  EXPECT_EQ(KvxSymTable::cast(nullptr), nullptr);
}

TEST_F(TableSymbol, CornersFollowPositionWidthAndHeightInAnyOrder) {
  // Steps in order: w the width, h the height, p the position.
  struct Case {
    const char* order;
    double width, height;
    ZcGePoint3d position;
  } cases[] = {{"whp", 5, 3, {10, 20, 0}}, {"pwh", 5, 3, {10, 20, 0}}, {"hpw", 5, 3, {10, 20, 0}},
               {"pwh", -4, 2.5, {1, 2, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.order) + " at z " + std::to_string(c.position.z));
    KvxSymTable symbol;
    // A fresh symbol has every corner at the origin.
    ExpectPoint(symbol.upperRight(), 0, 0, 0);
    for (const char* step = c.order; *step != '\0'; ++step) {
      if (*step == 'w') symbol.setdocWidth(c.width);
      if (*step == 'h') symbol.setdocHeight(c.height);
      if (*step == 'p') {
        EXPECT_EQ(symbol.setPosition(c.position), Zcad::eOk);
      }
    }
    const ZcGePoint3d& p = c.position;
    ExpectPoint(symbol.position(), p.x, p.y, p.z);
    ExpectPoint(symbol.upperLeft(), p.x, p.y + c.height, p.z);
    ExpectPoint(symbol.lowerRight(), p.x + c.width, p.y, p.z);
    ExpectPoint(symbol.upperRight(), p.x + c.width, p.y + c.height, p.z);
    EXPECT_EQ(symbol.docWidth(), c.width);
    EXPECT_EQ(symbol.docHeight(), c.height);
  }
}

TEST_F(TableSymbol, ScaleAboveZeroIsKeptAnythingElseIsOne) {
  const struct {
    double given, kept;
  } cases[] = {{2.5, 2.5}, {0.001, 0.001}, {0.0, 1.0}, {-1.0, 1.0}, {std::nan(""), 1.0}};
  KvxSymTable symbol;
  EXPECT_EQ(symbol.GetScale(), 1.0);
  for (const auto& c : cases) {
    // Setting 7.0 first proves that a kept 1.0 comes from the rule, not from the earlier value.
    symbol.SetScale(7.0);
    symbol.SetScale(c.given);
    // Streaming the given value names the failing case.
    EXPECT_EQ(symbol.GetScale(), c.kept) << c.given;
  }
}

TEST_F(TableSymbol, HoldsACopyOfEitherFamilyAndRefusesNullOrEmpty) {
  TcTable ordered;
  // Three rows in one source and two in the other let the row count show which document the symbol
  // last took.
  Fill(ordered, 3);
  TcTableEx hashed;
  Fill(hashed, 2);
  KvxSymTable symbol;
  ASSERT_TRUE(symbol.setDocument(&ordered));
  EXPECT_EQ(symbol.getDocument()->GetRowCount(), 3u);
  EXPECT_EQ(Text(symbol.getDocument(), 2, 3), "3.2");
  // Changing the source after the copy must not reach the held document.
  ordered.SetCellText(TcCellIndex{2, 3}, "changed");  // the symbol holds its own copy
  EXPECT_EQ(Text(symbol.getDocument(), 2, 3), "3.2");

  // Rows of the hash family arrive with their cells.
  ASSERT_TRUE(symbol.setDocument(&hashed));
  EXPECT_EQ(symbol.getDocument()->GetRowCount(), 2u);
  EXPECT_EQ(symbol.getDocument()->GetColumnCount(), 2u);
  EXPECT_EQ(Text(symbol.getDocument(), 1, 2), "2.1");

  TcTable empty;
  // Both refusals follow the two-row copy, so the unchanged row count proves a refused document
  // leaves the held one intact.
  EXPECT_FALSE(symbol.setDocument(&empty));
  EXPECT_FALSE(symbol.setDocument(nullptr));
  EXPECT_EQ(symbol.getDocument()->GetRowCount(), 2u);
}

TEST_F(TableSymbol, DrawsSizesMovesAndSnapsNothing) {
  // Allocated with new because the database takes ownership on append; it is closed, never
  // deleted, at the end.
  auto* symbol = new KvxSymTable;
  Fill(*symbol->getDocument(), 2);
  symbol->setdocWidth(5);
  symbol->setdocHeight(3);
  symbol->setPosition({10, 20, 0});
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  ZcDbObjectId id;
  ASSERT_EQ(space->appendZcDbEntity(id, symbol), Zcad::eOk);  // open for write for us
  space->close();

  // Each call answers eOk, yet the checks after them show the document, the size and the position
  // unchanged.
  EXPECT_EQ(symbol->setSize(3, 4), Zcad::eOk);
  EXPECT_EQ(symbol->setColumnWidth(0, 100.0), Zcad::eOk);
  EXPECT_EQ(symbol->setRowHeight(0, 50.0), Zcad::eOk);
  EXPECT_EQ(symbol->transformBy(ZcGeMatrix3d::translation({100, 100, 0})), Zcad::eOk);
  EXPECT_EQ(symbol->moveGripPointsAt(ZcGePoint3dArray(), ZcDbIntArray()), Zcad::eOk);
  EXPECT_EQ(symbol->getDocument()->GetRowCount(), 2u);
  EXPECT_EQ(symbol->getDocument()->GetColumnCount(), 2u);
  EXPECT_EQ(symbol->docWidth(), 5.0);
  EXPECT_EQ(symbol->docHeight(), 3.0);
  ExpectPoint(symbol->position(), 10, 20, 0);

  kvx::host::GiRecorder recorder;
  recorder.drawEntity(symbol);
  // No recorded primitive means the symbol draws nothing of its own.
  EXPECT_TRUE(recorder.primitives().empty());
  ZcGePoint3dArray points;
  EXPECT_EQ(symbol->getGripPoints(points), Zcad::eOk);
  // The symbol's own seven-argument form, like getGripPoints above, leaves the array empty.
  EXPECT_EQ(symbol->getOsnapPoints(ZcDb::kOsModeEnd, 0, {10, 20, 0}, {10, 20, 0}, ZcGeMatrix3d(), ZcGeMatrix3d(),
                                   points),
            Zcad::eOk);
  EXPECT_EQ(points.length(), 0);
  symbol->close();
}

TEST_F(TableSymbol, FilesOnlyTheHostDataSoAReopenedDrawingHasAnEmptyDocument) {
  auto* symbol = new KvxSymTable;
  Fill(*symbol->getDocument(), 2);
  symbol->setdocWidth(5);
  symbol->setPosition({10, 20, 0});
  // The colour belongs to the host entity, so it is expected to survive the round trip.
  ASSERT_EQ(symbol->setColorIndex(3), Zcad::eOk);

  kvx::host::ItemFiler all, common;
  symbol->dwgOutFields(&all);
  symbol->ZcDbEntity::dwgOutFields(&common);
  // Filing through the symbol and through the host part alone gives the same count, so the symbol
  // adds no items of its own.
  EXPECT_EQ(all.items().size(), common.items().size());

  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  ASSERT_EQ(space->appendZcDbEntity(symbol), Zcad::eOk);
  symbol->close();
  space->close();

  std::string text, error;
  // The round trip goes through DXF text. The reopened symbol keeps its class and colour, but its
  // document, width and position are back at their defaults.
  ASSERT_EQ(kvx::host::WriteDxf(&db, text, &error), Zcad::eOk) << error;
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> reopened = kvx::host::ReadDxf(text, report);
  ASSERT_NE(reopened, nullptr) << report.error;
  ASSERT_EQ(zcdbOpenObject(space, reopened->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  ASSERT_EQ(space->entities().size(), 1u);
  KvxSymTable* read = KvxSymTable::cast(space->entities().front());
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->getDocument()->IsEmpty());
  EXPECT_EQ(read->colorIndex(), 3);
  EXPECT_EQ(read->docWidth(), 0.0);
  ExpectPoint(read->position(), 0, 0, 0);
  space->close();
}

}  // namespace
