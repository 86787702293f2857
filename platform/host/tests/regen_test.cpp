// Regenerations: each entity keeps its graphics until it changes, and one
// pass over the drawing stays within the draw budget.
#include "fanout.h"
#include "session_fixture.h"

namespace {

using Regeneration = HostSession;

int Redrawn() { return kvx::host::GetDisplayCounts().entitiesRedrawn; }

std::vector<kvx::host::GiPrimitive> DrawModel(ZcDbDatabase* db) {
  kvx::host::GiRecorder recorder;
  recorder.drawBlock(db);
  return recorder.primitives();
}

TEST_F(Regeneration, RedrawsOnlyWhatChangedSinceTheLastOne) {
  ZcDbObjectId lines[3];
  for (int i = 0; i < 3; ++i) lines[i] = Append(new ZcDbLine(ZcGePoint3d(0, i, 0), ZcGePoint3d(10, i, 0)));
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 3);
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 3);  // nothing changed

  // A changed entity draws anew, and what the drawing shows is the change.
  ZcDbLine* line = nullptr;
  ASSERT_EQ(zcdbOpenObject(line, lines[1], ZcDb::kForWrite), Zcad::eOk);
  line->setEndPoint(ZcGePoint3d(20, 1, 0));
  line->close();
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 4);
  EXPECT_EQ(DrawModel(Db())[1].points[1], ZcGePoint3d(20, 1, 0));

  // Opened for write and closed: it may have changed behind the checks.
  ASSERT_EQ(zcdbOpenObject(line, lines[0], ZcDb::kForWrite), Zcad::eOk);
  line->close();
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 5);

  // A new entity draws; an erased one is not drawn and the others keep theirs.
  Append(new ZcDbCircle(ZcGePoint3d(5, 5, 0), ZcGeVector3d::kZAxis, 2.0));
  ASSERT_EQ(zcdbOpenObject(line, lines[2], ZcDb::kForWrite), Zcad::eOk);
  line->erase();
  line->close();
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 6);
  EXPECT_EQ(DrawModel(Db()).size(), 3u);

  // What every entity may draw with (a layer, a header variable) changes them all.
  ZcDbLayerTableRecord* layer = nullptr;
  ASSERT_EQ(zcdbOpenObject(layer, Db()->clayer(), ZcDb::kForWrite), Zcad::eOk);
  ZcCmColor red;
  red.setColorIndex(1);
  layer->setColor(red);
  layer->close();
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 9);
  Run({"SETVAR LTSCALE 2", "REGEN"});
  EXPECT_EQ(Redrawn(), 12);
  Run({"SETVAR CLAYER 0", "REGEN"});  // the current layer changes new entities only
  EXPECT_EQ(Redrawn(), 12);
  EXPECT_EQ(Failures(), 0u);
}

// Moves the end of the first line of the block "L0" (AddNestedBlocks).
void EndFirstLineOfL0At(ZcDbDatabase* db, const ZcGePoint3d& end) {
  ZcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(db->getBlockTable(blocks), Zcad::eOk);
  ZcDbBlockTableRecord* block = nullptr;
  ASSERT_EQ(blocks->getAt("L0", block, ZcDb::kForRead), Zcad::eOk);
  blocks->close();
  ZcDbBlockTableRecordIterator* it = nullptr;
  block->newIterator(it);
  ZcDbEntity* first = nullptr;
  ASSERT_EQ(it->getEntity(first, ZcDb::kForWrite), Zcad::eOk);
  delete it;
  block->close();
  static_cast<ZcDbLine*>(first)->setEndPoint(end);
  first->close();
}

TEST_F(Regeneration, AChangedBlockDefinitionRedrawsItsReferences) {
  AddNestedBlocks(Db(), 0);  // "L0": ten lines, referenced once from model space
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 1);
  EndFirstLineOfL0At(Db(), ZcGePoint3d(0, 7, 0));
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 2);
  EXPECT_EQ(DrawModel(Db())[0].points[1], ZcGePoint3d(0, 7, 0));
}

// A block definition being built, or one that no reference showed since it
// changed, is in no kept graphics: building one and placing its reference
// (what every catalog placement does) draws only that reference. A change
// of a block that is shown, also nested in another, redraws again.
TEST_F(Regeneration, ABlockThatNothingShowsRedrawsNothing) {
  AddNestedBlocks(Db(), 1);  // "L1": ten references of "L0", referenced once from model space
  ZcDbObjectId lineIds[2];
  for (int i = 0; i < 2; ++i) lineIds[i] = Append(new ZcDbLine(ZcGePoint3d(0, i, 0), ZcGePoint3d(10, i, 0)));
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 3);

  ZcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(Db()->getBlockTable(blocks, ZcDb::kForWrite), Zcad::eOk);
  auto* record = new ZcDbBlockTableRecord();
  record->setName("NEW");
  ZcDbObjectId newId;
  ASSERT_EQ(blocks->add(newId, record), Zcad::eOk);
  blocks->close();
  for (int i = 0; i < 3; ++i) {
    auto* line = new ZcDbLine(ZcGePoint3d(i, 0, 0), ZcGePoint3d(i, 5, 0));
    ZcDbObjectId id;
    record->appendZcDbEntity(id, line);
    line->close();
  }
  record->close();
  Append(new ZcDbBlockReference(ZcGePoint3d(100, 0, 0), newId));
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 4);  // the new reference alone

  // Now shown, its change redraws every entity again.
  ASSERT_EQ(zcdbOpenObject(record, newId, ZcDb::kForWrite), Zcad::eOk);
  auto* line = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(9, 9, 0));
  ZcDbObjectId id;
  record->appendZcDbEntity(id, line);
  line->close();
  record->close();
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 8);

  // "L0" is shown only inside "L1": its change reaches the top reference.
  EndFirstLineOfL0At(Db(), ZcGePoint3d(0, 7, 0));
  Run({"REGEN"});
  EXPECT_EQ(Redrawn(), 12);
  EXPECT_EQ(DrawModel(Db())[0].points[1], ZcGePoint3d(0, 7, 0));
  EXPECT_EQ(Failures(), 0u);
}

// Drawings of a few records that draw far more than any budget: blocks
// nested to 10^9 lines, and hatches whose pattern lines each come close to
// the per-hatch limit.
void AddDenseHatches(ZcDbDatabase* db, int count) {
  ZcDbBlockTableRecord* space = nullptr;
  zcdbOpenObject(space, db->modelSpaceId(), ZcDb::kForWrite);
  for (int i = 0; i < count; ++i) {
    auto* hatch = new ZcDbHatch();
    hatch->setPattern(ZcDbHatch::kPreDefined, "SPBDLINE");
    hatch->setPatternScale(0.0051);  // 196,000 lines across the square
    ZcGePoint2dArray square;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {1000.0, 0.0}, {1000.0, 1000.0}, {0.0, 1000.0}})
      square.append(ZcGePoint2d(x, y));
    hatch->appendLoop(0, square, ZcGeDoubleArray());
    ZcDbObjectId id;
    space->appendZcDbEntity(id, hatch);
    hatch->close();
  }
  space->close();
}

// The budget of each pass is that of the drawing: the base and 100 units
// for each of its entities.
TEST_F(Regeneration, OnePassStaysWithinTheDrawBudget) {
  const struct {
    const char* what;
    void (*build)(ZcDbDatabase*);
    size_t limit;
  } cases[] = {
      {"blocks nested to 10^9 lines", [](ZcDbDatabase* db) { AddNestedBlocks(db, 8); }, 1000000 + 100 * 91},
      {"2,000 dense hatches", [](ZcDbDatabase* db) { AddDenseHatches(db, 2000); }, 1000000 + 100 * 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    session.reset();
    session = std::make_unique<kvx::host::Session>(input);
    c.build(Db());
    Run({"REGEN"});
    EXPECT_TRUE(InOrder(Transcript(), {"Regenerating model.",
                                       "The drawing needs more than " + std::to_string(c.limit) +
                                           " primitives and points",
                                       "only a part of it was drawn."}));
    EXPECT_EQ(Failures(), 1u);

    kvx::host::GiRecorder recorder;
    recorder.drawBlock(Db());
    EXPECT_TRUE(recorder.budgetExceeded());
    EXPECT_EQ(recorder.budget().limit, c.limit);
    EXPECT_LE(recorder.budget().used, c.limit);
    EXPECT_GT(recorder.primitives().size(), 100000u);
  }
}

// A grid of 32767 x 32767 copies of an empty block: every copy costs the
// budget, and REGEN ends with its note.
TEST_F(Regeneration, AGridOfCopiesThatDrawNothingEndsWithTheBudget) {
  ZcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(Db()->getBlockTable(blocks, ZcDb::kForWrite), Zcad::eOk);
  auto* empty = new ZcDbBlockTableRecord();
  empty->setName("EMPTY");
  ZcDbObjectId emptyId;
  ASSERT_EQ(blocks->add(emptyId, empty), Zcad::eOk);
  empty->close();
  blocks->close();
  auto* grid = new ZcDbMInsertBlock();
  ASSERT_EQ(grid->setBlockTableRecord(emptyId), Zcad::eOk);
  grid->setColumns(32767);
  grid->setRows(32767);
  Append(grid);
  Run({"REGEN"});
  EXPECT_TRUE(InOrder(Transcript(), {"Regenerating model.", "The drawing needs more than 1000100 primitives and points",
                                     "only a part of it was drawn."}));
  EXPECT_EQ(Failures(), 1u);
}

// A drawing of plain entities that together draw past the base limit draws
// whole: its own entities raise its budget. Entities of block definitions
// count as well as those of model space.
TEST(DrawBudget, ALargeDrawingOfPlainEntitiesDrawsWhole) {
  const int kLines = 340000;  // 1,020,000 units: lines cost 3
  ZcDbDatabase db;
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  for (int i = 0; i < kLines; ++i) {
    auto* line = new ZcDbLine(ZcGePoint3d(i, 0, 0), ZcGePoint3d(i, 1, 0));
    ZcDbObjectId id;
    space->appendZcDbEntity(id, line);
    line->close();
  }
  space->close();
  AddNestedBlocks(&db, 0);  // "L0" of ten lines, drawn once from model space
  EXPECT_EQ(kvx::host::DrawBudget::ForDrawing(&db).limit, 1000000u + 100u * (kLines + 11));
  EXPECT_EQ(kvx::host::DrawBudget::ForDrawing(nullptr).limit, 1000000u);

  // Streamed, as the pictures are.
  kvx::host::GiRecorder recorder;
  size_t lines = 0;
  recorder.setSink([&](const kvx::host::GiPrimitive&) { ++lines; }, false);
  recorder.drawBlock(&db);
  EXPECT_FALSE(recorder.budgetExceeded());
  EXPECT_EQ(lines, kLines + 10u);
  EXPECT_EQ(recorder.budget().used, 3u * kLines + 10 * (1 + 3));  // the block's lines are nested drawables
  EXPECT_TRUE(recorder.primitives().empty());

  // The same drawing within the base limit alone is cut short.
  kvx::host::DrawBudget base;
  kvx::host::GiRecorder cut(&base);
  cut.setSink([](const kvx::host::GiPrimitive&) {}, false);
  cut.drawBlock(&db);
  EXPECT_TRUE(cut.budgetExceeded());
}

TEST(DrawBudget, CountsPrimitivesPointsAndNestedDrawablesAcrossRecorders) {
  ZcDbDatabase kept, fresh;
  AddNestedBlocks(&kept, 1);  // one reference to ten references to ten lines
  AddNestedBlocks(&fresh, 1);
  const size_t whole = 10 + 100 * (1 + 3);  // ten references; a hundred lines drawn and recorded

  // Two recorders share one budget: the second gets what the first left.
  kvx::host::DrawBudget shared(whole + 40);
  kvx::host::GiRecorder first(&shared), second(&shared);
  first.drawBlock(&kept);
  EXPECT_FALSE(first.budgetExceeded());
  EXPECT_EQ(first.primitives().size(), 100u);
  EXPECT_EQ(shared.used, whole);
  second.drawBlock(&fresh);
  EXPECT_TRUE(second.budgetExceeded());
  EXPECT_TRUE(first.budgetExceeded());
  EXPECT_EQ(second.primitives().size(), 9u);  // 1 + 9 * 4 = 37; the tenth line would need 41
  EXPECT_LE(shared.used, shared.limit);

  // Kept graphics come whole or not at all.
  kvx::host::DrawBudget tight(whole - 1), enough(whole);
  kvx::host::GiRecorder cut(&tight), all(&enough);
  cut.drawBlock(&kept);
  all.drawBlock(&kept);
  EXPECT_TRUE(cut.primitives().empty());
  EXPECT_EQ(all.primitives().size(), 100u);
  EXPECT_FALSE(all.budgetExceeded());
}

}  // namespace
