// The sample command group "ModalDialog", as when a user loads the library
// into the host as an application.
#include "host/host.h"
#include "session_fixture.h"
#include "symbol_dialogs/tamsel.h"

namespace {

class SampleCommand : public HostSession {};

TEST_F(SampleCommand, NamesTheClassOfThePickedEntity) {
  EXPECT_EQ(acrxEntryPoint(ZcRx::kInitAppMsg, this), 0);
  ZcEdCommand* command = zcedRegCmds->lookupCmd("CreateDialog");
  ASSERT_NE(command, nullptr);
  EXPECT_STREQ(command->groupName(), "ModalDialog");
  EXPECT_STREQ(command->globalName(), "_CreateDialog");
  EXPECT_EQ(command->commandFlags(), ZCRX_CMD_TRANSPARENT);
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 0, 0)));

  // A pick beside every entity, an Esc, then the line.
  Run({"CreateDialog", "dlg click 2001", "20,20", "dlg show", "dlg click 2001", "^C", "dlg show", "dlg click 2001",
       "5,0", "dlg show", "dlg ok"});
  std::vector<std::string> edits;
  for (const std::string& line : session->Driver()->Transcript()) {
    size_t at = line.find("#2000 ");
    if (at != std::string::npos) edits.push_back(line.substr(at, line.find('\n', at) - at));
  }
  EXPECT_EQ(edits, (std::vector<std::string>{"#2000 edit \"\"", "#2000 edit \"\"", "#2000 edit \"ZcDbLine\""}));
  EXPECT_TRUE(InOrder(Transcript(), {"Select an entity", "Select an entity", "Select an entity"}));

  EXPECT_EQ(acrxEntryPoint(ZcRx::kUnloadAppMsg, this), 0);
  EXPECT_EQ(zcedRegCmds->lookupCmd("CreateDialog"), nullptr);
  EXPECT_EQ(acrxEntryPoint(99, this), 0);
}

}  // namespace
