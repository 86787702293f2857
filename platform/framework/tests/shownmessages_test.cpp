// What the drivers show is one line per message (a box keeps its own line
// breaks) with every control byte a value brought escaped: boxes, echoed
// script lines and errors.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "framework/quoting.h"
#include "test_host.h"

namespace {

enum : int { kList = 101, kTree = 102 };
enum : UINT { kHostileDialog = 520 };

// The combo, the tree and Cancel are the only controls. The values the script selects name none of
// their entries.
const kvx::ResourceRegistration kResources({
    {kHostileDialog, "Значения", WS_POPUP | WS_CAPTION, 0, 0, 200, 150,
     {{kList, WC_COMBOBOX, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 10, 10, 100, 60},
      {kTree, WC_TREEVIEW, "", WS_VISIBLE | WS_TABSTOP, 10, 40, 100, 60},
      {IDCANCEL, WC_BUTTON, "Отменить", WS_VISIBLE | WS_TABSTOP, 140, 130, 50, 14}}},
});

class HostileDialog : public CDialog {
 public:
  HostileDialog() : CDialog(kHostileDialog) {}

 protected:
  // Each list gets one known entry, so selecting any other value fails with a "there is no item"
  // error.
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    static_cast<CComboBox*>(GetDlgItem(kList))->AddString("Первый");
    auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(kTree));
    tree->InsertItem("Группа");
    return TRUE;
  }
};

// Any byte below 0x20 or equal to 0x7F counts. When lineFeeds is set, LF is let through, for a
// box's own line breaks.
bool HasControlBytes(const std::string& text, bool lineFeeds) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 || u == 0x7F) && !(lineFeeds && c == '\n')) return true;
  }
  return false;
}

TEST(ShownMessage, EscapesControlBytesAndLeavesQuotesAndLetters) {
  const struct {
    const char* text;
    bool lineFeeds;
    const char* shown;
  } cases[] = {
      {"Слой \"А\\Б\"", false, "Слой \"А\\Б\""},
      {"x\x1b[2J\ry\x01z\x7f", false, "x\\x1B[2J\\ry\\x01z\\x7F"},
      {"a\nb\tc", false, "a\\nb\\tc"},
      {"a\nb\tc", true, "a\nb\\tc"},
  };
  for (const auto& c : cases) EXPECT_EQ(kvx::ShownMessage(c.text, c.lineFeeds), c.shown) << c.text;
  // The string constructor that takes a length keeps the embedded NUL, which is shown as \0.
  EXPECT_EQ(kvx::ShownMessage(std::string("a\0b", 3)), "a\\0b");
}

using ShownMessages = kvx_test::ScriptedTest;

TEST_F(ShownMessages, ABoxKeepsItsOwnLinesAndEscapesEveryOtherControlByte) {
  std::vector<std::string> sunk;
  // The text keeps its LF, but the caption has no lines of its own, so its LF is escaped.
  MessageBox(nullptr, "Первая строка\nимя \x1b[2J\rа\x01б", "За\nголовок", MB_OK);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Первая строка\nимя \\x1B[2J\\rа\\x01б");
  EXPECT_EQ(driver.Boxes()[0].caption, "За\\nголовок");
}

TEST_F(ShownMessages, AFailedLineIsOneLineWhateverItsValueHolds) {
  std::vector<std::string> sunk;
  driver.SetErrorSink([&](const std::string& error) { sunk.push_back(error); });
  Script({"dlg select 101 \"x\x1b[2J\ry\x01z\"", "dlg select 102 \"Группа/x\x1b[2J\rq\"",
          "dlg select 102 \"Гр\x1b\x01\"", "dlg key 101 \"ctrl+\x1b\"", "dlg key 101 \"\x1b+x\"",
          "dlg w\x1bx 101", "dlg set 101 \"\x01\" \x1b", "dlg show"});
  HostileDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(driver.Errors().size(), 7u);
  // The sink gets the same errors, in the same order, as the driver keeps.
  EXPECT_EQ(sunk, driver.Errors());
  for (const std::string& error : driver.Errors()) {
    EXPECT_FALSE(HasControlBytes(error, false)) << kvx::EscapedValue(error);
    // Each failing line carries ESC or 0x01, so each error shows at least one \x escape.
    EXPECT_NE(error.find("\\x"), std::string::npos) << error;
  }
  // The echoed line and the value named in the error both come escaped.
  EXPECT_EQ(driver.Errors()[0], "dlg select 101 \"x\\x1B[2J\\ry\\x01z\": there is no item \"x\\x1B[2J\\ry\\x01z\"");
  EXPECT_NE(driver.Errors()[1].find("there is no tree item \"x\\x1B[2J\\rq\""), std::string::npos) << driver.Errors()[1];
}

TEST(ConsoleDriver, ShowsBoxesAndErrorsWithoutRawControlBytes) {
  // The console takes its answers line by line from this stream. The first line answers the box
  // and the second fails in the dialog.
  std::istringstream in("ok\ndlg select 101 \"x\x1b\r\x01\"\n\n");
  std::ostringstream out;
  kvx::ConsoleUiDriver console(in, out);
  kvx::ScopedUiDriver scope(&console);
  MessageBox(nullptr, "имя \x1b[2J\rа\nвторая", "Значения", MB_OK);
  HostileDialog dlg;
  dlg.DoModal();
  // LF is allowed here because the box keeps its own line break and the console ends its lines
  // with LF.
  EXPECT_FALSE(HasControlBytes(out.str(), true)) << kvx::EscapedValue(out.str());
  EXPECT_NE(out.str().find("имя \\x1B[2J\\rа\nвторая"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("error: there is no item \"x\\x1B\\r\\x01\""), std::string::npos) << out.str();
}

}  // namespace
