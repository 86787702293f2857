// What keeps a drawing and a session sound: block definitions that are in
// use stay, commands that send or call themselves end, and a script that
// fails line after line keeps its memory flat.
#include "drawing_text.h"
#include "host_fixture.h"
#include "session_fixture.h"

namespace {

using Safety = HostSession;

// Adds a block definition of one line and answers its id.
ZcDbObjectId AddBlock(ZcDbDatabase* db, const char* name) {
  ZcDbBlockTable* blocks = nullptr;
  db->getBlockTable(blocks, ZcDb::kForWrite);
  auto* record = new ZcDbBlockTableRecord();
  record->setName(name);
  ZcDbObjectId id, lineId;
  blocks->add(id, record);
  blocks->close();
  auto* line = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1, 0, 0));
  record->appendZcDbEntity(lineId, line);
  line->close();
  record->close();
  return id;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

TEST_F(Safety, ABlockDefinitionInUseIsNotErased) {
  ZcDbObjectId used = AddBlock(Db(), "USED"), nested = AddBlock(Db(), "NESTED"), self = AddBlock(Db(), "SELF");
  ZcDbObjectId reference = Append(new ZcDbBlockReference(ZcGePoint3d(5, 5, 0), used));
  // "USED" holds a reference to "NESTED"; "SELF" holds one to itself only.
  for (auto [owner, target] : {std::pair{used, nested}, {self, self}}) {
    ZcDbBlockTableRecord* record = nullptr;
    ASSERT_EQ(zcdbOpenObject(record, owner, ZcDb::kForWrite), Zcad::eOk);
    auto* inner = new ZcDbBlockReference(ZcGePoint3d::kOrigin, target);
    ZcDbObjectId id;
    record->appendZcDbEntity(id, inner);
    inner->close();
    record->close();
  }
  EXPECT_EQ(EraseObject(used), Zcad::eCannotBeErasedByCaller);
  EXPECT_EQ(EraseObject(nested), Zcad::eCannotBeErasedByCaller);
  EXPECT_EQ(EraseObject(self), Zcad::eOk);  // nothing else draws it

  std::string dxf = kvx::host::testing::Save(*Db());
  EXPECT_EQ(Count(dxf, "\n  0\nINSERT\n"), 2u);  // the reference in model space and the one inside "USED"
  EXPECT_NE(dxf.find("\n  2\nUSED\n"), std::string::npos);
  EXPECT_NE(dxf.find("\n  2\nNESTED\n"), std::string::npos);

  // Once its reference is gone, the definition may go, and then the one it used.
  ASSERT_EQ(EraseObject(reference), Zcad::eOk);
  EXPECT_EQ(EraseObject(used), Zcad::eOk);
  EXPECT_EQ(EraseObject(nested), Zcad::eOk);
  dxf = kvx::host::testing::Save(*Db());
  EXPECT_EQ(Count(dxf, "\n  0\nINSERT\n"), 0u);
}

int g_runs = 0;

void SendsItself() {
  ++g_runs;
  zcDocManager->sendStringToExecute(curDoc(), "selfsend\n", true, false, false);
}
void CallsItself() {
  ++g_runs;
  zcedCommand(RTSTR, "selfcall", RTNONE);
}
void SendsItselfTwice() {
  ++g_runs;
  zcDocManager->sendStringToExecute(curDoc(), "fan2\nfan2\n", true, false, false);
}
void SendsTooMuch() {
  std::string text;
  for (int i = 0; i < 1001; ++i) text += "REGEN\n";
  EXPECT_EQ(zcDocManager->sendStringToExecute(curDoc(), text.c_str(), true, false, false), Zcad::eNotAllowed);
  EXPECT_EQ(zcDocManager->sendStringToExecute(curDoc(), "REGEN", true, false, false), Zcad::eOk);
}

TEST_F(Safety, CommandsThatSendOrCallThemselvesEnd) {
  ZcEdCommandStack* stack = zcedRegCmds;
  ASSERT_EQ(stack->addCommand("KVX_SAFETY", "selfsend", "selfsend", ZCRX_CMD_MODAL, SendsItself), Zcad::eOk);
  ASSERT_EQ(stack->addCommand("KVX_SAFETY", "selfcall", "selfcall", ZCRX_CMD_MODAL, CallsItself), Zcad::eOk);
  ASSERT_EQ(stack->addCommand("KVX_SAFETY", "sendmuch", "sendmuch", ZCRX_CMD_MODAL, SendsTooMuch), Zcad::eOk);

  g_runs = 0;
  Run({"selfsend"});
  EXPECT_EQ(g_runs, 101);  // the typed command, then a hundred times from sent text
  EXPECT_TRUE(InOrder(Transcript(), {"Text sent for execution was refused: commands sent it on more than 100 times "
                                     "over (\"selfsend\\n\")."}));
  EXPECT_EQ(Failures(), 1u);

  g_runs = 0;
  Run({"selfcall"});
  EXPECT_EQ(g_runs, 16);
  EXPECT_EQ(Count(Transcript(), "Commands nest too deeply."), 1u);

  Run({"sendmuch"});
  EXPECT_TRUE(InOrder(Transcript(), {"Text sent for execution was refused: more than 1000 lines wait to run",
                                     "Regenerating model."}));
  EXPECT_EQ(Count(Transcript(), "Regenerating model."), 1u);
  stack->removeGroup("KVX_SAFETY");
}

// Sending itself twice stays within the depth and the queue for some 10^5
// runs: the commands one typed command starts through sent text are bounded,
// what still waits is dropped, and the script goes on.
TEST_F(Safety, ACommandThatSendsItselfTwiceEndsAndTheScriptGoesOn) {
  ZcEdCommandStack* stack = zcedRegCmds;
  ASSERT_EQ(stack->addCommand("KVX_SAFETY", "fan2", "fan2", ZCRX_CMD_MODAL, SendsItselfTwice), Zcad::eOk);
  g_runs = 0;
  Run({"fan2", "REGEN", "fan2"});
  EXPECT_EQ(g_runs, 2 * 201);  // each typed command, then two hundred from the text it sent
  EXPECT_TRUE(InOrder(Transcript(), {"Text sent for execution was refused: text sent on behalf of one typed command "
                                     "started more than 200 commands; the lines still waiting were dropped (\"fan2\").",
                                     "Regenerating model.", "Text sent for execution was refused"}))
      << Transcript().substr(0, 2000);
  EXPECT_EQ(Count(Transcript(), "Regenerating model."), 1u);
  const std::vector<std::string>& failures = session->Failures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].rfind("line 1: Text sent for execution was refused", 0), 0u) << failures[0];
  EXPECT_EQ(failures[1].rfind("line 3: ", 0), 0u) << failures[1];
  stack->removeGroup("KVX_SAFETY");
}

// Sent text is typed input that waits for the command that sent it: then its
// first line starts a command and the lines after it answer that command's
// prompts, before any line of the script.
std::vector<std::string> g_answers;
void SendsSetVarAndAsks() {
  zcDocManager->sendStringToExecute(curDoc(), "SETVAR\nDIMSCALE\n3.5", true, false, false);
  char answer[64] = "";
  if (zcedGetString(0, "\nOwn answer: ", answer, sizeof answer) == RTNORM) g_answers.push_back(answer);
}
// Sends its own name and the answer its next run asks for.
void AsksAndSendsItself() {
  ++g_runs;
  char answer[64] = "";
  if (zcedGetString(0, "\nName: ", answer, sizeof answer) == RTNORM) g_answers.push_back(answer);
  zcDocManager->sendStringToExecute(curDoc(), "askself\nsent", true, false, false);
}

TEST_F(Safety, SentLinesAnswerThePromptsOfTheCommandTheirFirstLineStarted) {
  ZcEdCommandStack* stack = zcedRegCmds;
  ASSERT_EQ(stack->addCommand("KVX_SAFETY", "sendset", "sendset", ZCRX_CMD_MODAL, SendsSetVarAndAsks), Zcad::eOk);
  ASSERT_EQ(stack->addCommand("KVX_SAFETY", "askself", "askself", ZCRX_CMD_MODAL, AsksAndSendsItself), Zcad::eOk);

  g_answers.clear();
  Run({"sendset", "mine", "SETVAR", "DIMSCALE", ""});
  EXPECT_EQ(g_answers, std::vector<std::string>{"mine"});  // the sender's own prompt takes the script's line
  EXPECT_EQ(Db()->dimscale(), 3.5);
  EXPECT_TRUE(InOrder(Transcript(), {"Own answer: mine", "Enter variable name: ", "Enter new value for DIMSCALE <1>: ",
                                     "Enter new value for DIMSCALE <3.5>: "}))
      << Transcript();
  EXPECT_EQ(Failures(), 0u) << Transcript();

  // A command that sends itself with the answer to its own prompt ends at the bound.
  g_runs = 0;
  g_answers.clear();
  Run({"askself", "typed"});
  EXPECT_EQ(g_runs, 101);
  ASSERT_EQ(g_answers.size(), 101u);
  EXPECT_EQ(g_answers.front(), "typed");
  EXPECT_EQ(g_answers.back(), "sent");
  EXPECT_EQ(Count(Transcript(), "Text sent for execution was refused"), 1u);
  EXPECT_EQ(Failures(), 1u) << Transcript();
  stack->removeGroup("KVX_SAFETY");
}

TEST(SessionMemory, AScriptThatFailsLineAfterLineKeepsItsFirstFailuresAndNoTranscript) {
  kvx::QueueLineSource input;
  for (int i = 0; i < 5000; ++i) input.Push("NOSUCH");
  kvx::host::SessionOptions options;
  options.keepTranscript = false;
  kvx::host::Session session(input, options);
  session.Run();
  EXPECT_EQ(session.FailureCount(), 5000u);
  EXPECT_EQ(session.Failures().size(), 100u);
  EXPECT_EQ(session.Failures().back(), "line 100: Unknown command \"NOSUCH\".");
  EXPECT_TRUE(session.Transcript().empty());
}

}  // namespace
