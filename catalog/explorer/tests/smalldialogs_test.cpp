// The small dialogs and the parameter editor, driven as a user would.
#include "fixture.h"
#include "smalldialogs.h"
#include "viewadapter.h"

namespace {

class SmallDialogsTest : public ::testing::Test {
 protected:
  void Answer(std::initializer_list<const char*> lines) {
    for (const char* line : lines) m_ui.QueueLine(line);
  }
  std::string Transcript() const {
    std::string all;
    for (const std::string& line : m_ui.Transcript()) all += line + "\n";
    return all;
  }
  kvx::ScriptedUiDriver m_ui;
  kvx::ScopedUiDriver m_scope{&m_ui};
};

TEST_F(SmallDialogsTest, TheScaleIsARatioWithOneSideAtOne) {
  const struct {
    double current;
    std::vector<const char*> lines;
    double result;
    const char* shown;
  } cases[] = {
      {0.01, {"dlg show", "dlg cancel"}, 0.01, "\" 1: 100.0 \""},
      {2.5, {"dlg show", "dlg select 27026 \"5\"", "dlg ok"}, 5.0, "\" 2.5 : 1 \""},
      {1.0, {"dlg select 27026 \"5\"", "dlg select 27028 \"20\"", "dlg ok"}, 0.05, ""},
      {1.0, {"dlg select 27026 \"2.5\"", "dlg select 27028 \"1000\"", "dlg ok"}, 0.001, ""},
      {1.0, {"dlg select 27028 \"4\"", "dlg select 27026 \"40\"", "dlg ok"}, 40.0, ""},
      // Without a value on either side there is nothing to divide: the scale stays.
      {0.5, {"dlg ok"}, 0.5, ""},
      {0.5, {"dlg set 27026 \"\"", "dlg set 27028 \"\"", "dlg ok"}, 0.5, ""},
      // A side that is no number is refused (below): the dialog stays, until cancelled.
      {0.5, {"dlg set 27026 \"abc\"", "dlg select 27028 \"2\"", "dlg ok", "dlg cancel"}, 0.5, ""},
  };
  for (const auto& c : cases) {
    m_ui.ClearLog();
    for (const char* line : c.lines) m_ui.QueueLine(line);
    CDialogScale dialog;
    EXPECT_DOUBLE_EQ(dialog.Run(c.current), c.result) << c.lines.front();
    EXPECT_NE(Transcript().find(c.shown), std::string::npos) << Transcript();
    EXPECT_TRUE(m_ui.Errors().empty()) << m_ui.Errors().front();
  }
}

// A scale that takes the object past the number range is refused with a
// message; the dialog stays for another value, or keeps the scale it had.
TEST_F(SmallDialogsTest, AScaleThatTakesTheObjectPastTheNumberRangeIsRefused) {
  const struct {
    double largest;
    std::vector<const char*> lines;
    double result;
    bool refused;
  } cases[] = {
      {1e303, {"dlg select 27028 \"1\"", "dlg set 27026 \"1e6\"", "dlg ok"}, 2.5, true},
      {1e303, {"dlg select 27028 \"1\"", "dlg set 27026 \"1e6\"", "dlg ok", "dlg select 27026 \"5\"", "dlg ok"},
       5.0, true},
      // Within the range, however large.
      {1e300, {"dlg select 27028 \"1\"", "dlg set 27026 \"1e6\"", "dlg ok"}, 1e6, false},
      {1e300, {"dlg select 27026 \"1\"", "dlg set 27028 \"1e6\"", "dlg ok"}, 1e-6, false},
  };
  for (const auto& c : cases) {
    m_ui.ClearLog();
    for (const char* line : c.lines) m_ui.QueueLine(line);
    CDialogScale dialog;
    EXPECT_DOUBLE_EQ(dialog.Run(2.5, c.largest), c.result) << c.lines.size();
    ASSERT_EQ(m_ui.Boxes().size(), c.refused ? 1u : 0u) << Transcript();
    if (c.refused) {
      EXPECT_EQ(m_ui.Boxes()[0].text,
                "Масштаб 1e6 : 1 не подходит: размеры объекта в нём не являются конечными числами.");
    }
  }
}

// Every value typed on a side of the scale: a number from 1 to 1000000, as
// in the symbols' scale dialog, is taken as shown, so that the scale lies
// from 1 : 1000000 to 1000000 : 1; anything else is refused with the fields'
// message and the dialog stays, keeping the scale it had.
TEST_F(SmallDialogsTest, ASideThatIsNoNumberInRangeIsRefusedAndTheDialogStays) {
  const std::string range = "Введите число от 1 до 1000000.";
  const struct {
    std::string typed;
    std::string box;  // "" : taken
  } cases[] = {
      {"0", range},          {"-0", range},         {"-5", range},          {"0.5", range},
      {"1e308", range},      {"1e-320", range},     {"1e39", range},        {"3.4028236e38", range},
      {"1000001", range},    {"2147483648", range}, {"inf", range},         {"-inf", range},
      // A combo box's field takes what is set key by key, within the message
      // queue's 100000: 64 KB of digits, still beyond any double.
      {std::string(64 * 1024, '9'), range},
      {"nan", "Введите число."}, {"1,5", "Введите число."}, {"1e", "Введите число."},
      {"abc", "Введите число."}, {" ", "Введите число."},
      {"1", ""},             {"2.5", ""},           {" 2 ", ""},            {"1000000", ""},
  };
  for (const auto& c : cases) {
    for (const char* side : {"27026", "27028"}) {
      SCOPED_TRACE(c.typed.substr(0, 20) + " " + side);
      m_ui.ClearLog();
      const bool left = std::string(side) == "27026";
      const std::string set = std::string("dlg set ") + side + " \"" + c.typed + "\"";
      const std::string other = std::string("dlg select ") + (left ? "27028" : "27026") + " \"1\"";
      std::vector<std::string> lines = {other, set, "dlg ok"};
      if (!c.box.empty()) lines.insert(lines.end(), {"dlg show", "dlg cancel"});
      for (const std::string& line : lines) m_ui.QueueLine(line.c_str());
      CDialogScale dialog;
      const double result = dialog.Run(2.5, 1.0);
      if (c.box.empty()) {
        const double value = std::stod(c.typed);
        EXPECT_DOUBLE_EQ(result, left ? value : 1.0 / value);
        EXPECT_TRUE(m_ui.Boxes().empty()) << m_ui.Boxes()[0].text;
      } else {
        EXPECT_EQ(result, 2.5);
        ASSERT_EQ(m_ui.Boxes().size(), 1u) << (m_ui.Boxes().empty() ? "" : m_ui.Boxes().back().text);
        EXPECT_EQ(m_ui.Boxes()[0].text, c.box);
        EXPECT_NE(Transcript().find("dialog 27036"), std::string::npos);  // still open
      }
    }
  }
}

TEST_F(SmallDialogsTest, ThePropertyEditorKeepsANumber) {
  CWnd host;
  host.CreateEx(0, "KvxHost", "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0);
  CPropertyEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), &host, 27300));
  const struct {
    const char* start;
    const char* typed;
    const char* after;
  } cases[] = {{"", "12.5", "12.5"}, {"12", "a", "12"}, {"", "-", ""}, {"7", "\b", "7"}, {"1", " 5", "15"}};
  for (const auto& c : cases) {
    edit.SetWindowText(c.start);
    const int end = static_cast<int>(std::string(c.start).size());
    edit.SetSel(end, end);
    for (const char* p = c.typed; *p; ++p) {
      edit.SendMessage(WM_CHAR, static_cast<unsigned char>(*p), 1);
      kvx::PumpMessages();
    }
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text.str(), c.after) << c.start << " + " << c.typed;
  }
  EXPECT_TRUE(edit.IsValid());
  EXPECT_DOUBLE_EQ(edit.GetValue(), 15.0);
  EXPECT_FALSE(CPropertyEdit::IsNumberText("1 2"));
  EXPECT_TRUE(CPropertyEdit::IsNumberText(" -3e2 "));
}

TEST_F(SmallDialogsTest, TheDimensionSwitchesComeBackOnOkOnly) {
  bool d[5] = {false, true, false, false, true};
  Answer({"dlg check 27150", "dlg uncheck 27151", "dlg ok"});
  EXPECT_TRUE(CDlgDefSzs().Run(d[0], d[1], d[2], d[3], d[4], nullptr));
  EXPECT_EQ(std::vector<bool>(d, d + 5), (std::vector<bool>{true, false, false, false, true}));
  Answer({"dlg check 27152", "dlg cancel"});
  EXPECT_FALSE(CDlgDefSzs().Run(d[0], d[1], d[2], d[3], d[4], nullptr));
  EXPECT_FALSE(d[2]);
}

// The layer book writes to the base it was opened for and can delete any row.
class LayerBookTest : public FerlinTest {};

TEST_F(LayerBookTest, AddsAndDeletesTheLayersOfItsOwnBase) {
  const std::string layers = "select kt1 from k212 order by kt0";
  // A name the host cannot give a layer is refused in the name dialog, which
  // stays open for the corrected one.
  Answer({"dlg click 27111", "dlg set 27087 \"Фундаменты;А\"", "dlg ok", "dlg set 27087 \"Фундаменты\"", "dlg ok",
          // an unanswered question keeps the layer; OK deletes it
          "dlg select 27110 0", "dlg click 27112", "dlg select 27110 0", "dlg click 27112", "msg ok",
          "dlg select 27110 \"Фундаменты\"", "dlg check 27155", "dlg ok"});
  CDialogBook book;
  EXPECT_EQ(book.Run("USDB"), IDOK);
  EXPECT_EQ(Rows(m_user, layers), "Фундаменты");
  EXPECT_EQ(Rows(m_arm, layers), "0; Оформление; Металлоконструкции; Железобетон");
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].find("Недопустимое имя слоя \"Фундаменты;А\""), 0u) << boxes[0];
  EXPECT_EQ(boxes[1], " Удалить слой '0' из справочника?");
  EXPECT_EQ(boxes[2], " Удалить слой '0' из справочника?");
  EXPECT_EQ(book.GetChosenLayer().str(), "Фундаменты");
  EXPECT_EQ(book.IsSaveDefault(), 1);
}

TEST(ViewAdapterTest, PolarAnglesOfTheArcs) {
  using namespace DRAW_GEOMETRY;
  EXPECT_DOUBLE_EQ(PolarAngle(0, 0, 0, -1), 3 * kPi / 2);
  EXPECT_DOUBLE_EQ(PolarAngle(0, 0, -1, 0), kPi);
  EXPECT_DOUBLE_EQ(PolarAngle(0, 0, 0, 0), 0.0);
}

TEST(ViewAdapterTest, AnObjectWithoutKnownVariantsLoadsNothing) {
  FxObjViewAdapter adapter;
  EXPECT_EQ(adapter.SetObjectId(200), 0);
  EXPECT_EQ(adapter.GetBlock(), nullptr);
  EXPECT_EQ(adapter.SelectViewIfReady(1), 0u);
}

}  // namespace
