// A refused value in any numeric field or layer field of a symbol dialog
// keeps the dialog open through "Применить" (clicked, or Enter in any field
// of the dialog, the refused one too): nothing is placed, the field keeps
// what was typed with the focus, and the mended value is taken.
#include <algorithm>
#include <cstdio>
#include <sstream>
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
std::string Layer(const IGeoBlock* block) {
  return const_cast<IGeoBlock*>(block)->GetTraits()->GetLayerName().GetString();
}

const char kNoNumber[] = "Введите число.";
const char kAnyRange[] = "Введите число от -3.402823e+38 до 3.402823e+38.";
const char kLengthRange[] = "Введите число от 1.175494e-38 до 3.402823e+38.";
// The first line of the layer name's refusal.
const char kLayerName[] = "Недопустимое имя слоя \"a<b\".";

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
    // The layer list's edit hands its text over only when its edit ends.
    {"the section's layer", SectionSymbol, {}, 12013, "a<b", kLayerName, "Мой", Layer, "Мой"},
    {"the break's layer", DivisionSymbol, {}, 12013, "a<b", kLayerName, "Мой", Layer, "Мой"},
    {"the note's layer", MrkCmmSymbol, {}, 12048, "a<b", kLayerName, "Мой", Layer, "Мой"},
    {"the node's layer", JpntSymbol, {}, 12013, "a<b", kLayerName, "Мой", Layer, "Мой"},
    {"the grid's layer", CoordLineSymbol, {}, 12002, "a<b", kLayerName, "Мой", Layer, "Мой"},
    {"the boundary's layer", BoundHatchSymbol, {}, 12013, "a<b", kLayerName, "Мой", Layer, "Мой"},
    {"the weld's layer", WeldSymbol, {}, 12002, "a<b", kLayerName, "Мой", Layer, "Мой"},
};

// The first line of every box shown.
std::vector<std::string> FirstLines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) lines.push_back(text.substr(0, text.find('\n')));
  return lines;
}

class Refusals : public TamselTest {
 protected:
  // The ids of the fields of the dialog as `before` leaves it, from its
  // picture: every enabled control that takes keys, push buttons aside.
  std::vector<int> Fields(const Refusal& r) {
    m_ui.ClearLog();
    for (const char* line : r.before) m_ui.QueueLine(line);
    m_ui.QueueLine("dlg show");
    Returned shown(Run(r.dialog));
    std::vector<int> ids;
    std::istringstream picture(Shown());
    for (std::string line; std::getline(picture, line);) {
      int id = 0;
      char kind[16] = {};
      if (std::sscanf(line.c_str(), " #%d %15s", &id, kind) != 2 || Disabled(line)) continue;
      for (const char* taking : {"edit", "combo", "list", "check", "table"})
        if (std::string(kind) == taking) ids.push_back(id);
    }
    return ids;
  }
};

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
      EXPECT_TRUE(refused.block == nullptr || refused->IsEmpty()) << Params(refused.block);
      EXPECT_EQ(FirstLines(BoxTexts()), std::vector<std::string>{r.said});
      EXPECT_NE(ControlLine(Shown(), r.field).find(kvx::Format("\"%s\"", r.refused)), std::string::npos) << Shown();
      EXPECT_NE(ControlLine(Shown(), r.field).find("[focus]"), std::string::npos) << Shown();

      m_ui.ClearLog();
      for (const char* line : r.before) m_ui.QueueLine(line);
      const std::string mendedLine = kvx::Format("dlg set %d \"%s\"", r.field, r.mended);
      for (const std::string& line : {refusedLine, pressLine, mendedLine, pressLine}) m_ui.QueueLine(line);
      Returned mended(Run(r.dialog));
      ASSERT_NE(mended.block, nullptr);
      EXPECT_FALSE(mended->IsEmpty());
      EXPECT_EQ(r.placed(mended.block), r.expected);
      EXPECT_EQ(FirstLines(BoxTexts()), std::vector<std::string>{r.said});
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors()[0];
    }
  }
}

// Enter in every field of the dialog, whichever holds the refused value.
// Enter in the refused field keeps the dialog open with the value as typed.
// A numeric field left for another one puts its last good value back and
// says why, so Enter there places what the field then shows: what the
// dialog places untouched, never the refused value. A layer field keeps what
// was typed wherever Enter is pressed.
TEST_F(Refusals, EnterInEveryFieldOfASymbolDialogKeepsARefusedValueRefused) {
  for (const Refusal& r : kRefusals) {
    const std::vector<int> fields = Fields(r);
    ASSERT_NE(std::find(fields.begin(), fields.end(), r.field), fields.end()) << r.name << "\n" << Shown();
    m_ui.ClearLog();
    for (const char* line : r.before) m_ui.QueueLine(line);
    m_ui.QueueLine("dlg ok");
    Returned untouched(Run(r.dialog));
    const std::string asShown =
        untouched.block != nullptr && !untouched->IsEmpty() ? r.placed(untouched.block) : "<nothing placed>";
    const bool putsBack = r.said != std::string(kLayerName);
    for (int field : fields) {
      SCOPED_TRACE(kvx::Format("%s / Enter in %d", r.name, field));
      m_ui.ClearLog();
      for (const char* line : r.before) m_ui.QueueLine(line);
      m_ui.QueueLine(kvx::Format("dlg set %d \"%s\"", r.field, r.refused));
      m_ui.QueueLine(kvx::Format("dlg key %d return", field));
      const bool staysOpen = field == r.field || !putsBack;
      if (staysOpen) m_ui.QueueLine("dlg show");
      Returned refused(Run(r.dialog));
      const bool placed = refused.block != nullptr && !refused->IsEmpty();
      EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors()[0];
      if (!staysOpen) {
        // The field's last good value may be refused by OK in turn.
        ASSERT_FALSE(BoxTexts().empty());
        EXPECT_EQ(FirstLines(BoxTexts())[0], r.said);
        if (placed) {
          EXPECT_EQ(r.placed(refused.block), asShown);
        }
        continue;
      }
      EXPECT_FALSE(placed) << Params(refused.block);
      EXPECT_EQ(FirstLines(BoxTexts()), std::vector<std::string>{r.said});
      EXPECT_NE(ControlLine(Shown(), r.field).find(kvx::Format("\"%s\"", r.refused)), std::string::npos) << Shown();
      EXPECT_NE(ControlLine(Shown(), r.field).find("[focus]"), std::string::npos) << Shown();
    }
  }
}

}  // namespace
