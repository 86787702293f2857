// Every control of every dialog of the library can be reached by the script
// and console driver: each symbol dialog through its export, the scale and
// object properties dialogs from the section's buttons, and the sample
// dialog; every control inside is looked up by the address the driver gives it.
#include "fixture.h"
#include "framework/testing/address_walk.h"
#include "sample.h"

namespace {

TEST_F(TamselTest, EveryControlOfEveryDialogIsReachedByItsAddress) {
  kvx::testing::AddressWalkingDriver walker;
  kvx::ScopedUiDriver scope(&walker);
  for (const char* line : {"dlg click 12019", "dlg cancel", "dlg click 12020", "dlg cancel", "dlg cancel"})
    walker.QueueLine(line);
  Returned section(Run(SectionSymbol));
  for (SymbolDialogProc proc :
       {DivisionSymbol, LvlMrkSymbol, MrkCmmSymbol, JpntSymbol, CoordLineSymbol, BoundHatchSymbol, WeldSymbol}) {
    walker.QueueLine("dlg cancel");
    Returned cancelled(Run(proc));
  }
  walker.QueueLine("dlg cancel");
  CZwDialog sample;
  sample.DoModal();

  EXPECT_TRUE(walker.Errors().empty()) << walker.Errors().front();
  EXPECT_GT(walker.controls, 0u);
  EXPECT_TRUE(walker.missed.empty()) << ::testing::PrintToString(walker.missed);
  for (UINT id : kvx::RegisteredDialogIds(reinterpret_cast<const void*>(&SectionSymbol)))
    EXPECT_TRUE(walker.walked.count(id)) << id;
}

}  // namespace
