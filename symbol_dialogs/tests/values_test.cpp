// Odd values typed into the weld (also the wall's) and boundary dialogs: the
// parameter editor of their object properties and their layer list. Each is
// refused with a message while the dialog stays open, or taken as the dialog
// shows it; what the properties store as the kind's default is what a later
// reading of the base gives.
#include <cmath>
#include <string>


#include "fixture.h"
#include "traits/TraitsLibrary.h"

using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

const std::string kLong(100 * 1024, '9');  // 100 KB of digits: beyond any double
// The driver types into a list's field character by character, and its
// message queue ends at 100000: a long name of 64 KB.
const std::string kLongName(64 * 1024, '9');

struct Value {
  std::string text;
  // The parameter taken (and stored), or NAN when refused.
  double taken;
  const char* refusal;  // the message's start, when refused
};

const char kNoNumber[] = "Введите число: ";
const char kRange[] = "Введите число от -3.402823e+38 до 3.402823e+38: ";

const Value kValues[] = {
    {"", 0.0, nullptr},
    {"0", 0.0, nullptr},
    {"-0", -0.0, nullptr},
    {"-5", -5.0, nullptr},
    {"1e308", NAN, kRange},
    {"-1e308", NAN, kRange},
    {"1e-320", 1e-320, nullptr},  // the base keeps six decimals: 0
    {"nan", NAN, kNoNumber},
    {"inf", NAN, kRange},
    {"-inf", NAN, kRange},
    {"1,5", NAN, kNoNumber},
    {"2147483648", 2147483648.0, nullptr},
    {"9223372036854775808", 9223372036854775808.0, nullptr},
    {kLong, NAN, kRange},
    {"5\x01", NAN, kNoNumber},
    {"\x7f", NAN, kNoNumber},
    {"\\t7\\n", 7.0, nullptr},  // blanks around a number
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

class OddValues : public TamselTest {
 protected:
  // The kind's first parameter as a new symbol of the kind reads it from the base.
  double StoredDefault(DWORD type) {
    TGeoBlock block;
    block.SetType(type);
    block.GetScopePointBlock()->AddScopePoint(1, 1, 2, 0.0, 0.0, 0.0, 0, 0, 0, 0);
    EXPECT_TRUE(TraitsLibrary().LoadDefaults(&block));
    return block.GetParam(1);
  }
};

TEST_F(OddValues, TheParameterEditorRefusesWhatIsNoNumberInRangeAndTheBaseGivesBackWhatItTook) {
  const struct {
    SymbolDialogProc proc;
    const char* properties;  // the dialog's properties button
    DWORD type;              // of a new symbol
    const char* heading;     // of parameter 1
  } dialogs[] = {{WeldSymbol, "dlg click 12103", 701, "Вылет штрихов"},
                 {BoundHatchSymbol, "dlg click 12097", 601, "Ширина полосы"}};
  for (const auto& dialog : dialogs) {
    for (const Value& value : kValues) {
      SCOPED_TRACE(std::to_string(dialog.type) + " " + value.text.substr(0, 20));
      m_ui.ClearLog();
      Execute(kvx::Format("UPDATE defsAttribs SET avValue = 3 WHERE objID = %u AND avNum = 1;", dialog.type));
      const bool refused = value.refusal != nullptr;
      Answer({dialog.properties, "dlg select 12104 0"});
      m_ui.QueueLine("dlg set 12062 " + Quoted(value.text));
      // Refused, the properties stay open for the cancel; taken, the cancel
      // ends the symbol's dialog.
      Answer({"dlg ok", "dlg show", "dlg cancel"});
      if (refused) m_ui.QueueLine("dlg cancel");
      Returned result(Run(dialog.proc));
      const std::vector<std::string> boxes = BoxTexts();
      if (refused) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::string(value.refusal) + dialog.heading + ".");
        EXPECT_NE(Shown().find("dialog 12107"), std::string::npos);
        EXPECT_EQ(StoredDefault(dialog.type), 3.0);
        continue;
      }
      EXPECT_TRUE(boxes.empty()) << boxes[0];
      EXPECT_EQ(Shown().find("dialog 12107"), std::string::npos);
      // Stored with six decimals, as the list shows it with "Roundz" (-0 as 0).
      const double stored = StoredDefault(dialog.type);
      EXPECT_EQ(stored, std::round(value.taken * 1e6) / 1e6);
    }
  }
  EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors()[0];
}

// The layer list of the same dialogs: a name the host can give a layer is
// the symbol's layer as typed; another is refused with the characters a layer
// name cannot hold, and the dialog stays open. (The list's field is typed
// into, where a control character is a key, not text.)
TEST_F(OddValues, TheLayerListTakesANameAsTypedOrRefusesIt) {
  const struct {
    SymbolDialogProc proc;
    int layers;
  } dialogs[] = {{WeldSymbol, 12002}, {BoundHatchSymbol, 12013}};
  const struct {
    std::string text;
    bool refused;
  } names[] = {{"", false},         {"0", false},      {"-0", false},          {"-5", false},
               {"1e308", false},    {"1e-320", false}, {"nan", false},         {"inf", false},
               {"1,5", true},       {"2147483648", false}, {"9223372036854775808", false},
               {kLongName, true}};
  for (const auto& dialog : dialogs) {
    for (const auto& name : names) {
      SCOPED_TRACE(std::to_string(dialog.layers) + " " + name.text.substr(0, 20));
      m_ui.ClearLog();
      m_ui.QueueLine(kvx::Format("dlg set %d ", dialog.layers) + Quoted(name.text));
      m_ui.QueueLine("dlg ok");
      if (name.refused) Answer({"dlg show", "dlg cancel"});
      Returned result(Run(dialog.proc));
      const std::vector<std::string> boxes = BoxTexts();
      if (name.refused) {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("Недопустимое имя слоя", 0), 0u) << boxes[0].substr(0, 80);
        EXPECT_NE(Shown().find("dialog 12"), std::string::npos);
        continue;
      }
      EXPECT_TRUE(boxes.empty()) << boxes[0];
      EXPECT_EQ(std::string(result->GetTraits()->GetLayerName()), name.text);
    }
  }
}

}  // namespace
