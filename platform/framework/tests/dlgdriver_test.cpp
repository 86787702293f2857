/*
 * Tests the driver layer that stands in for a user. The tests parse "dlg" and "msg" lines into
 * commands and answers. A scripted driver works every kind of control, popup menu, font chooser
 * and nested page address. A console driver takes typed answers, folder paths and Ctrl-C. The
 * host-stream tests share one line source between the host's own command loop and the dialogs and
 * boxes it opens: each asker takes only the lines that answer it and leaves the rest for the host.
 * Most tests read the driver's errors, transcript pictures, box records and answers after
 * `DoModal` or `MessageBox` returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "framework/dialogend.h"
#include "test_host.h"

namespace {

// `kValue`, `kTriState`, `kKinds` and `kHidden` are reused in the small template. The same id
// therefore names different controls in the two dialogs.
enum : int {
  kKinds = 300, kValue = 301, kTriState = 302, kRows = 303, kTree = 304, kSpin = 305, kPreview = 306,
  kBuddy = 307, kLayers = 308, kHidden = 309
};
enum : UINT { kRich = 600, kSmall = 601, kMenu = 700, kEdit = 32771, kAddGroup = 32776, kDelete = 32775, kGrey = 32777 };

// `kHidden` lacks WS_VISIBLE, so the driver refuses to act on it and leaves it out of pictures.
// The spin has UDS_AUTOBUDDY and UDS_SETBUDDYINT, so it writes its position into the `kBuddy` edit
// before it. The menu item `kGrey` is MF_GRAYED, so choosing it fails.
const kvx::ResourceRegistration kResources(
    {
        {kRich, "Разное", WS_POPUP | WS_CAPTION, 0, 0, 300, 260,
         {{kKinds, WC_COMBOBOX, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 5, 5, 90, 60},
          {kValue, WC_EDIT, "", WS_VISIBLE | WS_TABSTOP, 5, 25, 90, 12},
          {kTriState, WC_BUTTON, "Три состояния", WS_VISIBLE | BS_AUTO3STATE, 5, 45, 90, 12},
          {kRows, WC_LISTVIEW, "", WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 100, 5, 150, 60},
          {kTree, WC_TREEVIEW, "", WS_VISIBLE | TVS_HASBUTTONS, 100, 70, 150, 60},
          {kBuddy, WC_EDIT, "", WS_VISIBLE, 5, 65, 40, 12},
          {kSpin, UPDOWN_CLASS, "", WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT, 45, 65, 10, 12},
          {kPreview, WC_STATIC, "", WS_VISIBLE | SS_NOTIFY, 5, 140, 90, 60},
          {kLayers, WC_COMBOBOXEX, "", WS_VISIBLE | CBS_DROPDOWN, 100, 140, 90, 60},
          {kHidden, WC_EDIT, "", 0, 100, 200, 40, 12},
          {IDOK, WC_BUTTON, "Применить", WS_VISIBLE | BS_DEFPUSHBUTTON, 150, 240, 50, 14},
          {IDCANCEL, WC_BUTTON, "Отменить", WS_VISIBLE, 210, 240, 50, 14}}},
        {kSmall, "Малый", WS_POPUP | WS_CAPTION, 0, 0, 120, 80,
         {{-1, WC_STATIC, "Обозначение", WS_VISIBLE, 5, 5, 60, 10},
          {kValue, WC_EDIT, "А", WS_VISIBLE | WS_TABSTOP, 5, 20, 60, 12},
          {kTriState, WC_BUTTON, "Фиксированный размер", WS_VISIBLE | BS_AUTOCHECKBOX, 5, 35, 90, 12},
          {kKinds, WC_COMBOBOX, "", WS_VISIBLE | WS_DISABLED | CBS_DROPDOWNLIST, 5, 50, 60, 40},
          {kHidden, WC_EDIT, "скрыто", 0, 5, 65, 60, 12},
          {IDOK, WC_BUTTON, "Применить", WS_VISIBLE | BS_DEFPUSHBUTTON, 70, 65, 40, 14}}},
    },
    {{kMenu,
      {{"Дерево",
        0,
        0,
        {{"&Редактировать", kEdit}, {nullptr, 0}, {"Добавить группу", kAddGroup}, {"Удалить", kDelete},
         {"Недоступно", kGrey, MF_GRAYED}}}}}});

// Fills its controls at initialisation and records what a scripted user causes. It logs every
// combo notification code, keeps the combo text at selection end, adds a tree child on expansion,
// pops up a menu on right click and keeps the box answer given on Delete.
class RichDialog : public CDialog {
 public:
  RichDialog() : CDialog(kRich) {}
  std::vector<std::string> log;
  CString textAtSelEndOk;
  int deleteAnswer = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    auto* kinds = static_cast<CComboBox*>(GetDlgItem(kKinds));
    kinds->AddString("Первый");
    kinds->AddString("Второй");
    auto* rows = static_cast<CListCtrl*>(GetDlgItem(kRows));
    rows->InsertColumn(0, "Обозначение", LVCFMT_LEFT, 100);
    rows->InsertItem(0, "А1");
    rows->InsertItem(1, "А2");
    auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(kTree));
    tree->InsertItem(TVIF_TEXT | TVIF_CHILDREN, "Группа", 0, 0, 0, 0, 0, TVI_ROOT, TVI_LAST);
    // In order, the fields are mask, handle, state, state mask, text, text length, two images and
    // then `cChildren` = 1. This marks the group as expandable before it has children, so clicking
    // into it raises TVN_ITEMEXPANDING.
    TVITEM mark{TVIF_CHILDREN | TVIF_HANDLE, tree->GetRootItem(), 0, 0, nullptr, 0, 0, 0, 1, 0};
    tree->SetItem(&mark);
    auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(kSpin));
    // The range is 0..10 and the position starts at 3. The script's "spin 305 up 2" then gives 5,
    // in both the spin and its buddy edit.
    spin->SetRange32(0, 10);
    spin->SetPos(3);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    // HIWORD is the notification code. The expected log {3, 7, 1, 9, 8, 4} is CBN_SETFOCUS,
    // CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP and CBN_KILLFOCUS, the sequence a
    // user's drop-down choice produces.
    if (LOWORD(wp) == kKinds) log.push_back(kvx::Format("combo %u", HIWORD(wp)));
    return CDialog::OnCommand(wp, lp);
  }
  // The test expects "Второй" here, so the combo's text must already show the new choice when
  // CBN_SELENDOK arrives.
  afx_msg void OnKindChosen() { GetDlgItem(kKinds)->GetWindowText(textAtSelEndOk); }
  afx_msg void OnExpanding(NMHDR* hdr, LRESULT* result) {
    auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(kTree));
    HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew.hItem;
    // The child is added only on the first expansion. Later expansions find it through
    // `GetChildItem` and add nothing.
    if (!tree->GetChildItem(item)) tree->InsertItem("Объект", item);
    *result = 0;
  }
  afx_msg void OnContextMenu(CWnd*, CPoint point) {
    CMenu menu;
    // The driver answers the tracked popup from the next script line. A "dlg menu" line picks an
    // item, whose command reaches `OnDelete` through the message map.
    if (menu.LoadMenu(kMenu)) menu.GetSubMenu(0)->TrackPopupMenu(TPM_LEFTALIGN, point.x, point.y, this);
  }
  // The script's "msg cancel" answers this box, so `deleteAnswer` becomes IDCANCEL.
  afx_msg void OnDelete() { deleteAnswer = MessageBox("Удалить группу <Группа>?", "Подтверждение", MB_OKCANCEL); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RichDialog, CDialog)
  ON_CBN_SELENDOK(kKinds, &RichDialog::OnKindChosen)
  ON_NOTIFY(TVN_ITEMEXPANDING, kTree, &RichDialog::OnExpanding)
  ON_WM_CONTEXTMENU()
  ON_COMMAND(kDelete, &RichDialog::OnDelete)
END_MESSAGE_MAP()

using Driver = kvx_test::ScriptedTest;

// Parsing ignores leading spaces and the case of "dlg" and of the verb. Inside quotes, \" and \b
// are unescaped. Each value records whether it was quoted, so `select 2` and `select "2"` can be
// told apart. An address a/b puts the last id in `control` and the ids before it in `within`.
TEST(DriverSyntax, DialogLinesParseIntoVerbControlAndValues) {
  struct Case {
    const char* line;
    kvx::DialogCommand::Verb verb;
    int control;
    std::vector<std::pair<std::string, bool>> args;
  } cases[] = {
      {"dlg ok", kvx::DialogCommand::kOk, 0, {}},
      {"  DLG Set 12017 \"А \\\"Б\\\"\"", kvx::DialogCommand::kSet, 12017, {{"А \"Б\"", true}}},
      {"dlg select 12013 2", kvx::DialogCommand::kSelect, 12013, {{"2", false}}},
      {"dlg select 12013 \"2\"", kvx::DialogCommand::kSelect, 12013, {{"2", true}}},
      {"dlg click 12066 1 1", kvx::DialogCommand::kClick, 12066, {{"1", false}, {"1", false}}},
      {"dlg key 12030 ctrl+TAB", kvx::DialogCommand::kKey, 12030, {{"ctrl+TAB", false}}},
      {"dlg check 12109 indeterminate", kvx::DialogCommand::kCheck, 12109, {{"indeterminate", false}}},
      {"dlg menu \"Удалить\"", kvx::DialogCommand::kMenu, 0, {{"Удалить", true}}},
      {"dlg type 12030 \"1\\b2\"", kvx::DialogCommand::kType, 12030, {{"1\b2", true}}},
      {"dlg click 27003/27013", kvx::DialogCommand::kClick, 27013, {}},
  };
  for (const Case& c : cases) {
    kvx::DialogCommand command;
    std::string error;
    ASSERT_TRUE(kvx::ParseDialogCommand(c.line, command, error)) << c.line << ": " << error;
    EXPECT_EQ(command.verb, c.verb) << c.line;
    EXPECT_EQ(command.control, c.control) << c.line;
    EXPECT_EQ(command.within, c.control == 27013 ? std::vector<int>{27003} : std::vector<int>{}) << c.line;
    ASSERT_EQ(command.args.size(), c.args.size()) << c.line;
    for (size_t i = 0; i < c.args.size(); ++i) {
      EXPECT_EQ(command.args[i].text, c.args[i].first) << c.line;
      EXPECT_EQ(command.args[i].quoted, c.args[i].second) << c.line;
    }
  }
}

// Each bad line must be refused with exactly this reason. An id has to be an unquoted number, and
// each part of an address has to be one.
TEST(DriverSyntax, BadLinesAreRefusedWithAReason) {
  struct Case {
    const char* line;
    const char* reason;
  } cases[] = {
      {"dlg", "what should the dialog do?"},
      {"dlg fly 1", "unknown dialog command \"fly\""},
      {"dlg set \"12\" \"x\"", "\"set\" needs a control id"},
      {"dlg set x \"a\"", "\"set\" needs a control id"},
      {"dlg set 1/x \"a\"", "\"set\" needs a control id"},
      {"dlg click 5/", "\"click\" needs a control id"},
      {"dlg click /5", "\"click\" needs a control id"},
      {"dlg set 1 \"open", "a quoted text is not closed"},
      {"dlg ok now", "\"ok\" takes 0 to 0 values after it"},
      {"dlg select 5", "\"select\" takes 1 to 2 values after the control id"},
      {"msg yes", "a dialog command begins with \"dlg\""},
  };
  for (const Case& c : cases) {
    kvx::DialogCommand command;
    std::string error;
    EXPECT_FALSE(kvx::ParseDialogCommand(c.line, command, error)) << c.line;
    EXPECT_EQ(error, c.reason) << c.line;
  }
}

TEST(DriverSyntax, MessageBoxAnswersAndLineKinds) {
  struct Case {
    const char* line;
    int answer;
  } answers[] = {{"msg yes", IDYES}, {"MSG Cancel", IDCANCEL}, {"msg retry", IDRETRY},
                 {"msg maybe", 0},   {"msg", 0},               {"msg yes no", 0}};
  for (const Case& c : answers) {
    std::string error;
    EXPECT_EQ(kvx::ParseMessageBoxAnswer(c.line, error), c.answer) << c.line;
    EXPECT_EQ(error.empty(), c.answer != 0) << c.line;
  }
  struct Kind {
    const char* line;
    bool dialog;
    bool box;
  } kinds[] = {{"  dlg ok", true, false}, {"Dlg\tok", true, false}, {"dlgx", false, false},
               {"msg no", false, true},   {"ncsec", false, false},  {"", false, false}};
  for (const Kind& k : kinds) {
    EXPECT_EQ(kvx::IsDialogLine(k.line), k.dialog) << k.line;
    EXPECT_EQ(kvx::IsMessageBoxLine(k.line), k.box) << k.line;
  }
}

TEST_F(Driver, AScriptWorksEveryKindOfControlAsAUserWould) {
  // Two lines fail, for a missing control and a hidden one. The script goes on after both. "type …
  // 12a" followed by the "back" key leaves "12". The right click, the "Удалить" menu item and the
  // "msg cancel" line together drive `OnDelete` and its box.
  Script({
      "dlg select 300 \"Второй\"",
      "dlg type 301 \"12a\"",
      "dlg key 301 back",
      "dlg set 999 \"x\"",  // no such control: reported and skipped
      "dlg check 302 indeterminate",
      "dlg select 303 1",
      "dlg click 304 \"Группа/Объект\"",
      "dlg spin 305 up 2",
      "dlg set 308 \"Слой 2\"",
      "dlg set 309 \"скрыто\"",  // hidden: reported and skipped
      "dlg rclick 306 10 10",
      "dlg menu \"Удалить\"",
      "msg cancel",
      "dlg show",
      "dlg ok",
  });
  RichDialog dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(driver.Errors().size(), 2u);
  EXPECT_EQ(driver.Errors()[0], "dlg set 999 \"x\": there is no control 999");
  EXPECT_EQ(driver.Errors()[1], "dlg set 309 \"скрыто\": control 309 is hidden");
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"combo 3", "combo 7", "combo 1", "combo 9", "combo 8", "combo 4"}));
  EXPECT_EQ(dlg.textAtSelEndOk, "Второй");
  EXPECT_EQ(dlg.deleteAnswer, IDCANCEL);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].caption, "Подтверждение");

  std::string picture;
  for (const std::string& line : driver.Transcript())
    if (line.rfind("dialog 600", 0) == 0) picture = line;
  for (const char* expected : {"#300 list \"Второй\" selected 1 of {0 \"Первый\", 1 \"Второй\"}",
                               "#301 edit \"12\"", "#302 check \"Три состояния\" [?]",
                               "  row 1: \"А2\" [selected] [focused]", "- \"Группа\"", "  \"Объект\" [selected]",
                               "#307 edit \"5\"", "#305 spin 5 (0..10)", "#308 combo \"Слой 2\""})
    EXPECT_NE(picture.find(expected), std::string::npos) << expected << "\n" << picture;
  // The hidden edit appears nowhere in the picture, not even after the script tried to set it.
  EXPECT_EQ(picture.find("#309"), std::string::npos);
}

// Each case right-clicks the preview, gives one answer line and then "dlg ok". The errors count
// the refused menu answers; the boxes count what choosing Delete opened.
TEST_F(Driver, MenusTakeOnlyTheirOwnAnswers) {
  struct Case {
    const char* answer;  // the line after the right click
    int expectedBoxes;
    size_t errors;
  } cases[] = {
      {"dlg menu 32775", 1, 0},
      {"dlg menu \"редактировать\"", 0, 0},  // the accelerator mark does not count
      {"dlg menu \"Недоступно\"", 0, 1},
      {"dlg menu 1", 0, 1},
      {"dlg ok", 0, 0},  // not a menu answer: the menu is dismissed and the line stays
  };
  for (const Case& c : cases) {
    kvx::ScriptedUiDriver local;
    kvx::ScopedUiDriver localScope(&local);
    local.QueueLine("dlg rclick 306");
    local.QueueLine(c.answer);
    local.QueueLine("dlg ok");
    RichDialog dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.answer;
    EXPECT_EQ(static_cast<int>(local.Boxes().size()), c.expectedBoxes) << c.answer;
    EXPECT_EQ(local.Errors().size(), c.errors) << c.answer;
  }
}

TEST_F(Driver, AFontChooserTakesAChooseLineAndIsCancelledOtherwise) {
  Script({"dlg choose \"GOST type A\"", "dlg ok"});
  LOGFONT initial{};
  std::strcpy(initial.lfFaceName, "Arial");
  // The first font dialog takes its answer from the "dlg choose" line.
  CFontDialog fonts(&initial);
  EXPECT_EQ(fonts.DoModal(), IDOK);
  EXPECT_EQ(fonts.GetFaceName(), "GOST type A");
  CFontDialog again;
  // The second font dialog is cancelled without taking a line, so "dlg ok" stays for the dialog
  // after it.
  EXPECT_EQ(again.DoModal(), IDCANCEL);  // the next line is not an answer to it: it stays for the dialog
  CDialog dlg(kSmall);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(driver.Errors().empty());
}

// Template `kSmall` is shown in template order. Each line gives an id, a kind, the text and a
// state. Focus goes to the edit, the only control with WS_TABSTOP. The unchecked box shows "[ ]",
// the disabled list shows "[disabled]", and the default button is marked. The hidden edit does not
// appear.
TEST_F(Driver, TheDialogPictureShowsVisibleControlsWithTheirState) {
  Script({"dlg show"});
  CDialog dlg(kSmall);
  dlg.DoModal();
  ASSERT_GE(driver.Transcript().size(), 2u);
  EXPECT_EQ(driver.Transcript()[1],
            "dialog 601 \"Малый\"\n"
            "  #-1 label \"Обозначение\"\n"
            "  #301 edit \"А\" [focus]\n"
            "  #302 check \"Фиксированный размер\" [ ]\n"
            "  #300 list \"\" selected -1 of {} [disabled]\n"
            "  #1 button (default) \"Применить\"\n");
}

// A dialog whose page has a button of the dialog's own button's id: the
// plain id reaches the dialog's, an address that names the page the page's.
enum : UINT { kFramed = 602, kPanel = 603 };
// Both templates have a button with id 5, so a plain "5" is ambiguous unless the driver prefers
// the dialog's own control.
const kvx::ResourceRegistration kPanelResources({
    {kFramed, "С панелью", WS_POPUP | WS_CAPTION, 0, 0, 200, 120,
     {{5, WC_BUTTON, "Справка", WS_VISIBLE, 5, 5, 50, 14},
      {IDOK, WC_BUTTON, "Применить", WS_VISIBLE | BS_DEFPUSHBUTTON, 140, 100, 50, 14}}},
    {kPanel, "Панель", WS_CHILD | WS_VISIBLE, 5, 25, 120, 60,
     {{5, WC_BUTTON, "Сбросить", WS_VISIBLE, 5, 5, 50, 14}, {6, WC_EDIT, "", WS_VISIBLE, 5, 25, 50, 12}}},
});

// Logs the clicks of its button 5 as `name`.
class Clicks : public CDialog {
 public:
  // The log is held by reference, so it must outlive this object. `FramedDialog` passes its own
  // `log` to both itself and its panel, which lets one vector show the order of clicks.
  Clicks(UINT templateId, std::vector<std::string>& log, const char* name)
      : CDialog(templateId), m_log(log), m_name(name) {}

 protected:
  BOOL OnCommand(WPARAM wp, LPARAM lp) override {
    if (LOWORD(wp) == 5 && HIWORD(wp) == BN_CLICKED) m_log.push_back(m_name);
    return CDialog::OnCommand(wp, lp);
  }

 private:
  std::vector<std::string>& m_log;
  const char* m_name;
};

class FramedDialog : public Clicks {
 public:
  FramedDialog() : Clicks(kFramed, log, "help") {}
  std::vector<std::string> log;
  Clicks panel{kPanel, log, "reset"};

 protected:
  BOOL OnInitDialog() override {
    Clicks::OnInitDialog();
    // The panel becomes a child window with id 603, and its controls are reached through addresses
    // that begin "603/".
    panel.Create(kPanel, this);
    return TRUE;
  }
};

TEST_F(Driver, AnAddressNamesTheWindowsAroundAControlWhoseIdIsTaken) {
  // "click 5" reaches the dialog's own button and "603/5" the panel's button. "603/6" sets the
  // panel's edit, and "604/5" names no window and fails.
  Script({"dlg click 5", "dlg click 603/5", "dlg set 603/6 \"текст\"", "dlg click 604/5", "dlg show", "dlg ok"});
  FramedDialog dlg;
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.log, (std::vector<std::string>{"help", "reset"}));
  EXPECT_EQ(driver.Errors(), std::vector<std::string>{"dlg click 604/5: there is no control 604/5"});
  std::string picture;
  for (const std::string& line : driver.Transcript())
    if (line.rfind("dialog 602", 0) == 0) picture = line;
  // The description gives each control the address that reaches it.
  for (const char* expected : {"  #5 button \"Справка\"\n", "  #603 page \"Панель\"\n",
                               "    #603/5 button \"Сбросить\"\n", "    #6 edit \"текст\""})
    EXPECT_NE(picture.find(expected), std::string::npos) << expected << "\n" << picture;
}

// A person may leave out the "dlg" prefix. An unknown command is reported and asked again, and a
// blank line is skipped. The whole picture appears when the dialog opens and again on "show".
// After an answer, only the control that changed is printed, prefixed "dlg:".
TEST(ConsoleDriver, APersonAnswersWithOrWithoutThePrefix) {
  std::istringstream in("set 301 \"Б\"\nfly\n\nshow\ndlg ok\n");
  std::ostringstream out;
  kvx::ConsoleUiDriver console(in, out);
  kvx::ScopedUiDriver scope(&console);
  CDialog dlg(kSmall);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  std::string text = out.str();
  EXPECT_NE(text.find("dialog 601 \"Малый\""), std::string::npos);
  EXPECT_NE(text.find("#301 edit \"Б\""), std::string::npos);
  EXPECT_NE(text.find("error: unknown dialog command \"fly\""), std::string::npos);
  EXPECT_NE(text.find("dlg: "), std::string::npos);
  // Shown whole when it opens and on "show"; after an answer only what changed.
  auto count = [&](const std::string& part) {
    size_t n = 0;
    // The search steps one past each match, so a part that appears twice is counted twice.
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count("#-1 label \"Обозначение\""), 2u);
  EXPECT_EQ(count("#301 edit \"Б\" [focus]"), 2u);
  EXPECT_NE(text.find("dlg:   #301 edit \"Б\" [focus]\ndlg: error"), std::string::npos) << text;

  // "maybe" is refused and "no" is taken. The prompt marks the default button with "*".
  std::istringstream answers("maybe\nno\n");
  std::ostringstream shown;
  kvx::ConsoleUiDriver boxes(answers, shown);
  kvx::ScopedUiDriver boxScope(&boxes);
  EXPECT_EQ(MessageBox(nullptr, "Данные не сохранены. Сохранить?", "Сохранение настроек", MB_YESNO), IDNO);
  EXPECT_NE(shown.str().find("answers: yes* no"), std::string::npos) << shown.str();
  // With MB_DEFBUTTON2, No is the default, and the box takes it once the input is exhausted.
  EXPECT_EQ(MessageBox(nullptr, "Ещё?", "Вопрос", MB_YESNO | MB_DEFBUTTON2), IDNO);  // end of input: default

  std::istringstream nothing("");
  kvx::ConsoleUiDriver idle(nothing, shown);
  kvx::ScopedUiDriver idleScope(&idle);
  // With no input at all, the dialog ends as cancelled.
  EXPECT_EQ(CDialog(kSmall).DoModal(), IDCANCEL);
}

// A folder typed at the chooser's prompt as a user copies one: in quotes,
// as the prompts show paths, or from the home folder with "~"; a quote left
// open is told and asked again. What the chooser checks is the path meant.
TEST(ConsoleDriver, TheChoosersPromptTakesAQuotedPathAndTheHomeFolder) {
  const char* const home = std::getenv("HOME");
  const std::string saved = home != nullptr ? home : "";
  // HOME is set so that "~" expands to a known folder. The original value is restored, or removed,
  // at the end.
  setenv("HOME", "/home/пользователь", 1);
  const struct {
    const char* typed;
    std::string meant;
  } cases[] = {
      {"\"/srv/мои базы\"", "/srv/мои базы"},
      {"\"/srv/a \\\"b\\\"\"", "/srv/a \"b\""},
      {"~/архив/мои-базы", "/home/пользователь/архив/мои-базы"},
      {"~", "/home/пользователь"},
      {"\"~/x\"", "~/x"},  // in quotes, as a shell takes it
      {"~other/x", "~other/x"},
      {"/srv/plain", "/srv/plain"},
      {"dlg choose \"/srv/as a script\"", "/srv/as a script"},
      {"choose \"/srv/без dlg\"", "/srv/без dlg"},
      {"Choose \"/srv/B\"", "/srv/B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each input opens with an unclosed quote. That produces the error checked below, and the
    // prompt must then ask again and take the typed line.
    std::istringstream in(std::string("\"/open\n") + c.typed + "\n");
    std::ostringstream out;
    kvx::ConsoleUiDriver console(in, out);
    std::string checked;
    kvx::ChoiceRequest request("folder", "Папка", "");
    // An empty string from `refusal` accepts the answer. Recording the answer shows the path the
    // chooser checked after the quotes were removed and "~" expanded.
    request.refusal = [&](const std::string& answer) {
      checked = answer;
      return std::string();
    };
    std::string answer;
    ASSERT_TRUE(console.AskChoice(request, answer));
    EXPECT_EQ(answer, c.meant);
    EXPECT_EQ(checked, c.meant);
    EXPECT_NE(out.str().find("error: "), std::string::npos) << out.str();  // the open quote
  }
  if (home != nullptr)
    setenv("HOME", saved.c_str(), 1);
  else
    unsetenv("HOME");
}

// What is no folder at the chooser's prompt asks again: "help" tells what it
// takes, and another dialog command is named as no answer, never taken for
// a cancel.
TEST(ConsoleDriver, TheChoosersPromptAnswersHelpAndAsksAgainAfterAnotherCommand) {
  // "help" and "?" both print the help. "dlg ok" is refused as no answer. "ok" is taken as a
  // folder name and refused by `refusal`. Only then is the path accepted.
  std::istringstream in("help\n?\ndlg ok\nok\n/srv/kalvex\n");
  std::ostringstream out;
  kvx::ConsoleUiDriver console(in, out);
  kvx::ChoiceRequest request("folder", "Папка", "");
  request.refusal = [](const std::string& answer) {
    // The refusal accepts only answers that begin with "/", and otherwise names the answer as no
    // full path.
    return answer.rfind('/', 0) == 0 ? std::string() : "\"" + answer + "\" is no full path";
  };
  std::string answer;
  ASSERT_TRUE(console.AskChoice(request, answer));
  EXPECT_EQ(answer, "/srv/kalvex");
  const std::string text = out.str();
  size_t helps = 0;
  for (size_t at = 0; (at = text.find("A chooser takes one answer a line: the folder", at)) != std::string::npos; ++at)
    ++helps;
  EXPECT_EQ(helps, 2u) << text;
  EXPECT_THAT(text, ::testing::HasSubstr("~ or ~/... from the home folder, or choose \"...\""));
  EXPECT_THAT(text, ::testing::HasSubstr("error: \"dlg ok\" is no answer to the chooser, which takes \"choose\" and "
                                         "its answer\n"));
  // "ok" alone is a folder's name, which the chooser refuses.
  EXPECT_THAT(text, ::testing::HasSubstr("choose: error: \"ok\" is no full path\n"));
}

// Ctrl-C at the terminal cancels whatever asks, as Escape would.
TEST(ConsoleDriver, ControlCCancelsTheDialogTheBoxTheMenuAndTheChooser) {
  // One "^C" goes to each asker in turn: the dialog after its set, a box with Cancel, a box
  // without Cancel (which takes its default, No), the menu, and the chooser. Every line is
  // consumed.
  std::istringstream in("set 301 \"Б\"\n^C\n^C\n^C\n^C\n^C\n");
  std::ostringstream out;
  kvx::ConsoleUiDriver console(in, out);
  kvx::ScopedUiDriver scope(&console);
  EXPECT_EQ(CDialog(kSmall).DoModal(), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "Сохранить?", "Вопрос", MB_YESNOCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "Сохранить?", "Вопрос", MB_YESNO | MB_DEFBUTTON2), IDNO);  // no Cancel: the default
  kvx::MenuRequest menu;
  menu.items.push_back({7, "Удалить"});
  // 0 means no menu item was chosen.
  EXPECT_EQ(console.ChooseMenuItem(menu), 0u);
  std::string answer;
  EXPECT_FALSE(console.AskChoice({"font", "Шрифт", ""}, answer));
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());
}

TEST(HostStream, DialogAndBoxAnswersInterleaveWithHostLines) {
  std::istringstream script("ncsec\ndlg set 301 \"Б\"\ndlg ok\nmsg no\nREGEN\n");
  // The host loop and the driver read the same source, so each takes lines in turn from one
  // stream.
  kvx::StreamLineSource lines(script);
  kvx::ScriptedUiDriver driver(lines);
  kvx::ScopedUiDriver scope(&driver);
  std::vector<std::string> hostLines;
  int boxAnswer = 0;
  CString typed;
  while (const std::string* line = lines.Peek()) {
    std::string command = *line;
    // The line is popped before the dialog opens, so the driver starts at the line after "ncsec".
    lines.Pop();
    hostLines.push_back(command);
    // The dialog takes "dlg set" and "dlg ok", and the box takes "msg no". The host loop then sees
    // only "ncsec" and "REGEN".
    if (command != "ncsec") continue;
    class Small : public CDialog {
     public:
      Small() : CDialog(kSmall) {}
      CString m_value;
      void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kValue, m_value); }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    typed = dlg.m_value;
    boxAnswer = MessageBox(nullptr, "Сохранить?", "Вопрос", MB_YESNO);
  }
  EXPECT_EQ(hostLines, (std::vector<std::string>{"ncsec", "REGEN"}));
  EXPECT_EQ(typed, "Б");
  EXPECT_EQ(boxAnswer, IDNO);
}

// A dialog whose answers stop before "dlg ok" ends as cancelled at the next
// line, which stays for the host: the driver names the dialog that waited,
// what ends it and the line that is no answer; the script's end is no more
// answers.
TEST(HostStream, ADialogLeftOpenNamesItselfAndWhatEndsIt) {
  const struct {
    const char* script;
    const char* why;
    const char* left;
  } cases[] = {
      {"dlg set 301 \"Б\"\n0,0\n",
       "the dialog \"Малый\" was waiting for its answers up to \"dlg ok\" or \"dlg cancel\", and the next line, "
       "\"0,0\", is none",
       "0,0"},
      {"dlg set 301 \"Б\"\n", "no more answers", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::istringstream script(c.script);
    kvx::StreamLineSource lines(script);
    kvx::ScriptedUiDriver driver(lines);
    kvx::ScopedUiDriver scope(&driver);
    CDialog dlg(kSmall);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(kvx::WhyDialogEnded(), c.why);
    const std::string* next = lines.Peek();
    EXPECT_EQ(next == nullptr ? std::string() : *next, c.left ? c.left : "");
    // Neither way of ending counts as a script error; the reason is read only through
    // `WhyDialogEnded`.
    EXPECT_TRUE(driver.Errors().empty());
  }
}

// An answer for a box that asks nothing is told apart from a button the
// question lacks: "msg yes" on a box that only tells says no question was
// asked. Either way the box takes its own answer and the line failed. An
// answer given only if asked ("msg yes if asked") answers the question when
// one stands there, and a box that only tells passes it over and takes the
// next line: one script fits a run that asks and one that does not.
TEST(HostStream, AnAnswerToABoxThatAsksNothingSaysNoQuestionWasAskedUnlessGivenOnlyIfAsked) {
  const struct {
    const char* script;
    UINT type;
    int taken;
    bool byDefault;
    const char* error;
    const char* left;  // the next line after the box
  } cases[] = {
      {"msg yes\n", MB_OK, IDOK, true,
       "msg yes: no question was asked here; the box \"Готово\" only tells, and \"msg ok\" closes it", nullptr},
      {"msg no\n", MB_OK | MB_ICONINFORMATION, IDOK, true,
       "msg no: no question was asked here; the box \"Готово\" only tells, and \"msg ok\" closes it", nullptr},
      {"msg retry\n", MB_YESNO, IDYES, true, "msg retry: the box \"Готово\" has no such button", nullptr},
      {"msg yes\n", MB_OKCANCEL, IDOK, true, "msg yes: the box \"Готово\" has no such button", nullptr},
      {"msg ok\n", MB_OK, IDOK, false, nullptr, nullptr},
      {"msg yes if asked\n", MB_YESNO | MB_DEFBUTTON2, IDYES, false, nullptr, nullptr},
      {"MSG No If Asked\nREGEN\n", MB_YESNO, IDNO, false, nullptr, "REGEN"},
      {"msg yes if asked\n", MB_OK, IDOK, true, nullptr, nullptr},
      {"msg yes if asked\nmsg ok\nREGEN\n", MB_OK | MB_ICONINFORMATION, IDOK, false, nullptr, "REGEN"},
      {"msg yes if asked\nmsg no if asked\nmsg ok\n", MB_OK, IDOK, false, nullptr, nullptr},
      {"msg yes if asked\nmsg yes\n", MB_OK, IDOK, true,
       "msg yes: no question was asked here; the box \"Готово\" only tells, and \"msg ok\" closes it", nullptr},
      {"msg retry if asked\n", MB_YESNO, IDYES, true, "msg retry if asked: the box \"Готово\" has no such button",
       nullptr},
      {"msg yes if\n", MB_OK, IDOK, true,
       "msg yes if: a message box answer is \"msg\" and one of ok, cancel, yes, no, abort, retry, ignore, with \"if "
       "asked\" after it where the question may not be asked",
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::istringstream script(c.script);
    kvx::StreamLineSource lines(script);
    kvx::ScriptedUiDriver driver(lines);
    kvx::ScopedUiDriver scope(&driver);
    EXPECT_EQ(MessageBox(nullptr, "Готово", "Настройка", c.type), c.taken);
    // Exactly one answer is recorded in each case, even when an "if asked" line was passed over to
    // reach the next line.
    ASSERT_EQ(driver.Answers().size(), 1u);
    EXPECT_EQ(driver.Answers()[0].byDefault, c.byDefault);
    EXPECT_EQ(driver.Errors(), c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    const std::string* next = lines.Peek();
    EXPECT_EQ(next == nullptr ? std::string() : *next, c.left ? c.left : "");
  }
}

// Which lines are answers given only if asked; at the console such an
// answer closes a box that only tells, as Enter would, while a plain yes
// there is told that no question was asked.
TEST(HostStream, AnAnswerGivenOnlyIfAskedIsToldFromOthersAndTheConsoleTakesIt) {
  // "if asked" must follow as two bare words, in any case and after any leading spaces. Quoted
  // words or "if" alone do not count.
  for (const auto& [line, conditional] : std::vector<std::pair<std::string, bool>>{
           {"msg yes if asked", true}, {"  msg ok IF ASKED", true}, {"msg yes", false},
           {"msg yes if", false}, {"msg yes \"if\" \"asked\"", false}, {"dlg ok", false}})
    EXPECT_EQ(kvx::AnswersOnlyIfAsked(line), conditional) << line;

  // At the console it closes a box that only tells, as Enter would; a plain
  // yes there says no question was asked.
  std::istringstream typed("yes if asked\nyes\n\n");
  std::ostringstream shown;
  // The first box is closed without error by "yes if asked". The second box reports the plain
  // "yes" and is then closed by the empty line, as Enter would close it.
  kvx::ConsoleUiDriver console(typed, shown);
  kvx::ScopedUiDriver consoleScope(&console);
  EXPECT_EQ(MessageBox(nullptr, "Готово", "Настройка", MB_OK), IDOK);
  EXPECT_EQ(shown.str().find("error"), std::string::npos) << shown.str();
  EXPECT_EQ(MessageBox(nullptr, "Готово", "Настройка", MB_OK), IDOK);
  EXPECT_THAT(shown.str(), ::testing::HasSubstr("error: no question was asked here; this box only tells, and Enter "
                                                "closes it\n"));
}

}  // namespace
