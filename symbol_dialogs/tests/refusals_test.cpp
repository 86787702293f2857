// A refused value in any numeric field of a symbol dialog keeps the dialog
// open through "Применить" (clicked or by Enter): nothing is placed, the field
// keeps what was typed with the focus, and the mended value is taken.
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using GEOTYPE_DEFINITION::IGeoBlock;

struct Refusal {
  const char* name;
  SymbolDialogProc dialog;
  std::vector<const char*> before;  // what opens the field
  int field;
  const char* refused;
  const char* said;
  const char* mended;
  // What the placed block holds once the value is mended.
  std::string (*placed)(const IGeoBlock*);
  const char* expected;
};

std::string LevelCaption(const IGeoBlock* block) { return block->GetExtData()->GetCaption().GetString(); }
std::string AllPoints(const IGeoBlock* block) { return ScopePoints(block); }
std::string GridAngle(const IGeoBlock* block) { return kvx::Format("%g", block->GetAngle()); }

const char kNoNumber[] = "Введите число.";
const char kAnyRange[] = "Введите число от -3.402823e+38 до 3.402823e+38.";
const char kLengthRange[] = "Введите число от 1.175494e-38 до 3.402823e+38.";

const Refusal kRefusals[] = {
    {"the level, letters", LvlMrkSymbol, {}, 12034, "abc", kNoNumber, "1.5", LevelCaption, "1.500000*3"},
    {"the level, past the range", LvlMrkSymbol, {}, 12034, "-1e39", kAnyRange, "-2", LevelCaption, "-2.000000*3"},
    {"the level, a comma", LvlMrkSymbol, {}, 12034, "1,5", kNoNumber, "0.25", LevelCaption, "0.250000*3"},
    {"the break's width, letters", DivisionSymbol, {"dlg check 12109", "dlg set 12030 \"20\""}, 12029, "zzz",
     kNoNumber, "30", AllPoints, "0,0,0/1; 0,20,0/1; 30,0,0/1"},
    {"the break's height, negative", DivisionSymbol, {"dlg check 12109", "dlg set 12029 \"30\""}, 12030, "-5",
     kLengthRange, "20", AllPoints, "0,0,0/1; 0,20,0/1; 30,0,0/1"},
    {"the break's width, zero", DivisionSymbol, {"dlg check 12109", "dlg set 12030 \"20\""}, 12029, "0",
     kLengthRange, "30", AllPoints, "0,0,0/1; 0,20,0/1; 30,0,0/1"},
    {"the grid's X, letters", CoordLineSymbol, {"dlg check 12081", "dlg set 12078 \"7\""}, 12079, "x1", kNoNumber,
     "10", [](const IGeoBlock* b) { return ScopePoint(b, 1); }, "10,7,0/1"},
    {"the grid's angle, infinite", CoordLineSymbol, {"dlg check 12080"}, 12077, "inf", kAnyRange, "45", GridAngle,
     "45"},
};

class Refusals : public TamselTest {};

TEST_F(Refusals, ARefusedFieldKeepsEverySymbolDialogOpenUntilItIsMended) {
  for (const Refusal& r : kRefusals) {
    for (const char* press : {"dlg ok", "dlg key %d return"}) {
      const std::string pressLine = kvx::Format(press, r.field);
      const std::string refusedLine = kvx::Format("dlg set %d \"%s\"", r.field, r.refused);
      SCOPED_TRACE(std::string(r.name) + " / " + pressLine);
      m_ui.ClearLog();
      for (const char* line : r.before) m_ui.QueueLine(line);
      for (const std::string& line : {refusedLine, pressLine, std::string("dlg show")}) m_ui.QueueLine(line);
      // The answers end with the dialog open: it ends as cancelled.
      Returned refused(Run(r.dialog));
      ASSERT_NE(refused.block, nullptr);
      EXPECT_TRUE(refused->IsEmpty()) << Params(refused.block);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{r.said});
      EXPECT_NE(ControlLine(Shown(), r.field).find(kvx::Format("\"%s\" [focus]", r.refused)), std::string::npos)
          << Shown();

      m_ui.ClearLog();
      for (const char* line : r.before) m_ui.QueueLine(line);
      const std::string mendedLine = kvx::Format("dlg set %d \"%s\"", r.field, r.mended);
      for (const std::string& line : {refusedLine, pressLine, mendedLine, pressLine}) m_ui.QueueLine(line);
      Returned mended(Run(r.dialog));
      ASSERT_NE(mended.block, nullptr);
      EXPECT_FALSE(mended->IsEmpty());
      EXPECT_EQ(r.placed(mended.block), r.expected);
      EXPECT_EQ(BoxTexts(), std::vector<std::string>{r.said});
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors()[0];
    }
  }
}

}  // namespace
