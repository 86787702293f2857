// Every control of the import dialogs can be reached by the script and
// console driver: the import dialog with a parameter being edited and the
// name of a new variant; every control inside is looked up by the address
// the driver gives it.
#include "fixture.h"
#include "framework/testing/address_walk.h"

namespace {

TEST_F(PellorTest, EveryControlOfEveryDialogIsReachedByItsAddress) {
  ASSERT_NE(m_uimport, nullptr);
  kvx::testing::AddressWalkingDriver walker;
  kvx::ScopedUiDriver scope(&walker);
  for (const char* line :
       {"dlg click 23032", "dlg dblclick 23029 0 1", "dlg click 23028", "dlg cancel", "dlg cancel"})
    walker.QueueLine(line);
  auto block = pellortest::Selection(1);
  EXPECT_FALSE(UserImport(block.get()));

  EXPECT_TRUE(walker.Errors().empty()) << walker.Errors().front();
  EXPECT_GT(walker.controls, 0u);
  EXPECT_TRUE(walker.missed.empty()) << ::testing::PrintToString(walker.missed);
  for (UINT id : kvx::RegisteredDialogIds(dlsym(m_library, "UImport"))) EXPECT_TRUE(walker.walked.count(id)) << id;
}

}  // namespace
