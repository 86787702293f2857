// The exports: what each returns for a cancelled, confirmed or impossible
// dialog, and that nothing else of the library is visible.
#include <cstdio>
#include <set>

#include "framework/testing/dynamic_symbols.h"
#include "fixture.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

// Compares the library's defined dynamic symbols with the eight dialog exports plus FreeBlock,
// ModuleFreeGeoCollection and acrxEntryPoint, so any added or removed export must also change this
// set.
TEST(TamselLibrary, ExportsItsFunctionsAndNothingElse) {
  const std::set<std::string> expected = {
      "SectionSymbol", "DivisionSymbol", "LvlMrkSymbol", "MrkCmmSymbol",           "JpntSymbol",    "CoordLineSymbol",
      "BoundHatchSymbol", "WeldSymbol", "FreeBlock",     "ModuleFreeGeoCollection", "acrxEntryPoint"};
  std::set<std::string> exported = kvx::testing::DefinedDynamicSymbols(KVX_TAMSEL_LIBRARY);
  EXPECT_EQ(exported, expected);
}

// Pairs each of the eight dialog exports with its name, which the loops below print when an
// expectation fails.
const struct {
  const char* name;
  SymbolDialogProc proc;
} kExports[] = {{"SectionSymbol", SectionSymbol},     {"DivisionSymbol", DivisionSymbol},
                {"LvlMrkSymbol", LvlMrkSymbol},       {"MrkCmmSymbol", MrkCmmSymbol},
                {"JpntSymbol", JpntSymbol},           {"CoordLineSymbol", CoordLineSymbol},
                {"BoundHatchSymbol", BoundHatchSymbol}, {"WeldSymbol", WeldSymbol}};

// With a null drawing space no dialog runs and the transcript stays empty; SectionSymbol gives
// null while every other export gives an empty block.
TEST_F(TamselTest, WithoutADrawingSpaceNoDialogIsShown) {
  TGeoBlock current;
  current.GetScopePointBlock()->AddScopePoint(1, 1, 2, 1.0, 2.0, 0.0, 0, 0, 0, 0);
  current.SetParam(1, 4.0);
  for (const auto& e : kExports) {
    Returned result(e.proc(nullptr, nullptr, &current));
    if (e.proc == SectionSymbol) {
      EXPECT_EQ(result.block, nullptr);
    } else {
      ASSERT_NE(result.block, nullptr) << e.name;
      EXPECT_TRUE(result->IsEmpty()) << e.name;
    }
  }
  EXPECT_TRUE(m_ui.Transcript().empty());
  EXPECT_EQ(current.GetScopePointBlock()->GetCount(), 1);  // the caller's block is only read
  // Both free functions are called with null, so they must accept it.
  FreeBlock(nullptr);
  ModuleFreeGeoCollection(nullptr);
}

TEST_F(TamselTest, ACancelledDialogGivesAnEmptyBlockAndTheSectionNone) {
  for (const auto& e : kExports) {
    // One queued line per run, so each export meets its own cancel.
    Answer({"dlg cancel"});
    Returned result(Run(e.proc));
    if (e.proc == SectionSymbol)
      EXPECT_EQ(result.block, nullptr);
    else
      EXPECT_TRUE(result.block != nullptr && result->IsEmpty()) << e.name;
  }
}

// Confirming break or level mark at once gives one point with x 500; the note instead gives no
// points and three scope points.
TEST_F(TamselTest, BreakAndLevelMarkStartANewBlockWithOnePoint) {
  for (SymbolDialogProc proc : {DivisionSymbol, LvlMrkSymbol}) {
    Answer({"dlg ok"});
    Returned result(Run(proc));
    ASSERT_NE(result.block, nullptr);
    GEOTYPE_DEFINITION::IGeoPoint* point = result->GetPointsBlock()->GetPoint(1);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(result->GetPointsBlock()->GetCount(), 1);
    EXPECT_EQ(point->GetX(), 500.0);
  }
  Answer({"dlg ok"});
  Returned note(Run(MrkCmmSymbol));
  EXPECT_EQ(note->GetPointsBlock()->GetCount(), 0);
  EXPECT_EQ(note->GetScopePointBlock()->GetCount(), 3);
}

// A block that cannot be read.
class BrokenBlock : public TGeoBlock {
 public:
  // AfxThrowMemoryException does not return, so no return value is needed; every read of the block
  // through IsEmpty throws.
  bool IsEmpty() const override { AfxThrowMemoryException(); }
};

TEST_F(TamselTest, AFailingSectionExportGivesNoBlock) {
  BrokenBlock current;
  // SectionSymbol catches the memory exception, shows one "Недостаточно памяти." box and returns
  // null.
  Returned result(Run(SectionSymbol, &current));
  EXPECT_EQ(result.block, nullptr);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Недостаточно памяти."});
}

}  // namespace
