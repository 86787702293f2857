/*
 * Runs modal dialogs against a scripted UI driver and checks what the script and the dialog code
 * do to each other. `kResources` registers the dialog templates and a string. `TestDialog`,
 * `NestedDialog` and `Page` move data between members and controls by DDX, and flags on
 * `TestDialog` choose how its handlers behave in each test. Each `ScriptedTest` case queues "dlg
 * …" lines with `Script`, runs `DoModal`, and then reads the driver's errors, transcript and
 * message boxes. Some cases install their own driver with `ScopedUiDriver` for one loop pass. The
 * last two tests check that the newest application object and the newest resource registration
 * answer, and that the earlier ones return when they are destroyed.
 */
#include <gtest/gtest.h>

#include <string>

#include "test_host.h"

namespace {

// Scripts reach controls by these numbers: "dlg set 101 …" acts on the `kName` edit.
enum : int { kName = 101, kNumber = 102, kFlag = 103, kKind = 104, kNested = 105, kPageEdit = 201 };
enum : UINT { kMainDialog = 500, kNestedDialog = 501, kPage = 502 };

constexpr DWORD kEditStyle = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

// Each template lists its caption, style, position and size, then its items as id, class, text,
// style and rectangle. String 9001 is covered over by a later registration in the Resources test.
const kvx::ResourceRegistration kResources(
    {
        {kMainDialog, "Тест", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 200, 150,
         {{kName, WC_EDIT, "", kEditStyle, 10, 10, 100, 12},
          {kNumber, WC_EDIT, "", kEditStyle, 10, 30, 100, 12},
          {kFlag, WC_BUTTON, "Флаг", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 10, 50, 100, 12},
          {kKind, WC_COMBOBOX, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 10, 70, 100, 60},
          {kNested, WC_BUTTON, "Вложенный", WS_VISIBLE | WS_TABSTOP, 10, 90, 60, 14},
          {IDOK, WC_BUTTON, "Применить", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 80, 130, 50, 14},
          {IDCANCEL, WC_BUTTON, "Отменить", WS_VISIBLE | WS_TABSTOP, 140, 130, 50, 14}}},
        {kNestedDialog, "Вложенный", WS_POPUP | WS_CAPTION, 0, 0, 150, 60,
         {{kName, WC_EDIT, "", kEditStyle, 10, 10, 100, 12},
          {IDOK, WC_BUTTON, "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 40, 50, 14}}},
        {kPage, nullptr, WS_CHILD, 0, 0, 100, 40, {{kPageEdit, WC_EDIT, "", kEditStyle, 5, 5, 80, 12}}},
    },
    {}, {{9001, "Строка ресурса"}});

// `TestDialog` shows this page inside itself only when `withPage` is set. Its data exchange runs
// from `TestDialog::OnOK`.
class Page : public CPropertyPage {
 public:
  Page() : CPropertyPage(kPage) {}
  CString m_text;

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kPageEdit, m_text); }
};

class TestDialog : public CDialog {
 public:
  explicit TestDialog(CWnd* parent = nullptr) : CDialog(kMainDialog, parent) {}
  // The first picture of the dialog must show "Старое" and "1.5", which proves the members were
  // loaded into the controls before any script line acted.
  CString m_name = "Старое";
  double m_number = 1.5;
  int m_flag = 0;
  int m_kind = 0;
  bool disableOk = false;
  bool stubborn = false;
  bool withPage = false;
  bool throwInInit = false;
  INT_PTR nestedResult = 0;
  bool ownerDisabledWhileNested = false;
  CString nestedText;
  Page page;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Text(dx, kName, m_name);
    DDX_Text(dx, kNumber, m_number);
    DDX_Check(dx, kFlag, m_flag);
    DDX_CBIndex(dx, kKind, m_kind);
  }
  // The combo strings are added before the base call, which runs the initial data exchange.
  // `DDX_CBIndex` then has items for `m_kind` to select.
  BOOL OnInitDialog() override {
    auto* kinds = static_cast<CComboBox*>(GetDlgItem(kKind));
    kinds->AddString("Первый");
    kinds->AddString("Второй");
    CDialog::OnInitDialog();
    if (disableOk) GetDlgItem(IDOK)->EnableWindow(FALSE);
    if (withPage && page.Create(kPage, this)) page.ShowWindow(SW_SHOW);
    // The throw comes after the controls are set up. The test expects the error to appear as a
    // message box while the dialog still takes "dlg ok".
    if (throwInInit) AfxThrowNotSupportedException();
    return TRUE;
  }
  void OnOK() override {
    // If the page's data exchange fails, the dialog stays open and the page's field keeps the
    // user's text.
    if (withPage && !page.UpdateData(TRUE)) return;
    CDialog::OnOK();
  }
  void OnCancel() override {
    // A stubborn dialog ignores Cancel. Even so, it must end as IDCANCEL when the script's answers
    // run out.
    if (!stubborn) CDialog::OnCancel();
  }
  afx_msg void OnNested();
  DECLARE_MESSAGE_MAP()
};

class NestedDialog : public CDialog {
 public:
  explicit NestedDialog(CWnd* parent) : CDialog(kNestedDialog, parent) {}
  CString m_text;
  bool ownerDisabled = false;

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, kName, m_text); }
  BOOL OnInitDialog() override {
    // `m_pParentWnd` is the `TestDialog` given to the constructor. A false result means the outer
    // modal loop has disabled its owner.
    ownerDisabled = !m_pParentWnd->IsWindowEnabled();
    return CDialog::OnInitDialog();
  }
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
  ON_BN_CLICKED(kNested, &TestDialog::OnNested)
END_MESSAGE_MAP()

void TestDialog::OnNested() {
  // The nested dialog runs its own modal loop inside the outer dialog's click handler. Script
  // lines go to it until its "dlg ok".
  NestedDialog nested(this);
  nestedResult = nested.DoModal();
  nestedText = nested.m_text;
  ownerDisabledWhileNested = nested.ownerDisabled;
}

using Dialogs = kvx_test::ScriptedTest;

TEST_F(Dialogs, DataExchangeLoadsTheControlsAndOkSavesThem) {
  Script({"dlg show", "dlg set 101 \"Новое имя\"", "dlg set 102 \"2.25\"", "dlg check 103",
          "dlg select 104 \"Второй\"", "dlg ok"});
  TestDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(driver.Errors().empty()) << driver.Errors().front();
  EXPECT_EQ(dlg.m_name, "Новое имя");
  EXPECT_DOUBLE_EQ(dlg.m_number, 2.25);
  EXPECT_EQ(dlg.m_flag, BST_CHECKED);
  EXPECT_EQ(dlg.m_kind, 1);
  ASSERT_GE(driver.Transcript().size(), 2u);
  const std::string& picture = driver.Transcript()[1];
  EXPECT_NE(picture.find("#101 edit \"Старое\""), std::string::npos) << picture;
  EXPECT_NE(picture.find("#102 edit \"1.5\""), std::string::npos) << picture;
  // After `DoModal` returns, the window is destroyed and the object no longer holds a handle.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

// The cases are: no lines, a stubborn dialog with no lines, a stubborn dialog given "dlg cancel",
// and a host line that is not a dialog answer. The host line must stay in the source.
TEST_F(Dialogs, AModalLoopEndsAsCancelWhenTheAnswersRunOut) {
  struct Case {
    bool stubborn;
    const char* line;
    bool lineLeft;  // a host line is not the dialog's
  } cases[] = {{false, nullptr, false}, {true, nullptr, false}, {true, "dlg cancel", false}, {false, "ncsec", true}};
  for (const Case& c : cases) {
    kvx::QueueLineSource source;
    if (c.line) source.Push(c.line);
    kvx::ScriptedUiDriver local(source);
    kvx::ScopedUiDriver localScope(&local);
    TestDialog dlg;
    dlg.stubborn = c.stubborn;
    dlg.m_name = "Без изменений";
    // `m_name` stays unchanged, which shows that a cancelled dialog never saves its controls into
    // the members.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL) << c.stubborn;
    EXPECT_EQ(dlg.m_name, "Без изменений");
    EXPECT_EQ(local.Transcript().back(), "dialog 500: cancel");
    EXPECT_EQ(source.Size(), c.lineLeft ? 1u : 0u);
  }
}

TEST_F(Dialogs, ANumberThatDoesNotParseKeepsTheDialogOpenWithTheFieldFocused) {
  // "12,5" does not parse as a number, so the data exchange shows a box and the dialog stays open.
  // The script then shows the picture and sets a valid value.
  Script({"dlg set 102 \"12,5\"", "dlg ok", "dlg show", "dlg set 102 \"7\"", "dlg ok"});
  TestDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Введите число.");
  EXPECT_DOUBLE_EQ(dlg.m_number, 7.0);
  std::string picture;
  for (const std::string& line : driver.Transcript())
    if (line.rfind("dialog", 0) == 0) picture = line;
  EXPECT_NE(picture.find("#102 edit \"12,5\" [focus]"), std::string::npos) << picture;
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscapeCancels) {
  struct Case {
    const char* line;
    bool disableOk;
    INT_PTR expected;
  } cases[] = {
      {"dlg key 101 RETURN", false, IDOK},
      {"dlg key 101 ESCAPE", false, IDCANCEL},
      {"dlg key 101 RETURN", true, IDCANCEL},  // a disabled default button does nothing
      {"dlg ok", true, IDCANCEL},              // nor can it be clicked
  };
  for (const Case& c : cases) {
    kvx::ScriptedUiDriver local;
    kvx::ScopedUiDriver localScope(&local);
    local.QueueLine(c.line);
    TestDialog dlg;
    dlg.disableOk = c.disableOk;
    EXPECT_EQ(dlg.DoModal(), c.expected) << c.line;
    // Only clicking a disabled OK counts as a script error. A RETURN key on a disabled default
    // button is silently ignored.
    EXPECT_EQ(local.Errors().size(), std::string(c.line) == "dlg ok" ? 1u : 0u) << c.line;
  }
}

TEST_F(Dialogs, ANestedDialogDisablesItsOwnerAndTheScriptActsOnTheInnermost) {
  Script({"dlg click 105", "dlg set 101 \"внутри\"", "dlg ok", "dlg ok"});
  TestDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.nestedResult, IDOK);
  EXPECT_EQ(dlg.nestedText, "внутри");
  EXPECT_TRUE(dlg.ownerDisabledWhileNested);
  // The set line reached the nested dialog's control 101 and not the owner's, which has the same
  // id. The owner's name therefore keeps its old value.
  EXPECT_EQ(dlg.m_name, "Старое");
}

TEST_F(Dialogs, APageLivesInsideItsDialogAndItsControlsAreScripted) {
  // Control 201 belongs to the page, yet a plain id reaches it.
  Script({"dlg set 201 \"страница\"", "dlg ok"});
  TestDialog dlg;
  dlg.withPage = true;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(driver.Errors().empty());
  EXPECT_EQ(dlg.page.m_text, "страница");
  EXPECT_EQ(dlg.page.m_hWnd, nullptr);
}

TEST_F(Dialogs, AnExceptionInInitialisationIsReportedAndTheDialogGoesOn) {
  Script({"dlg ok"});
  TestDialog dlg;
  dlg.throwInInit = true;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].text, "Операция не поддерживается.");
  // An id with no registered template makes `DoModal` return -1.
  EXPECT_EQ(CDialog(9999).DoModal(), -1);
}

TEST(Application, TheLatestApplicationObjectIsCurrentAndThereIsAlwaysOne) {
  ASSERT_NE(AfxGetApp(), nullptr);
  EXPECT_EQ(kvx::IconResourceId(AfxGetApp()->LoadIcon(12039)), 12039u);
  CWinApp* before = AfxGetApp();
  {
    // While `library` lives it is the current application. Its destructor gives the role back to
    // the one before it.
    CWinApp library("Ferlin");
    EXPECT_EQ(AfxGetApp(), &library);
  }
  EXPECT_EQ(AfxGetApp(), before);
}

TEST(Resources, TheLatestRegistrationOfAnIdAnswersWhileItLives) {
  EXPECT_EQ(kvx::FindDialogTemplate(kPage)->items.size(), 1u);
  {
    // The later registration covers both template `kPage` and string 9001 until it goes out of
    // scope.
    kvx::ResourceRegistration later({{kPage, "Другая", WS_CHILD, 0, 0, 10, 10, {}}}, {}, {{9001, "Другая строка"}});
    EXPECT_TRUE(kvx::FindDialogTemplate(kPage)->items.empty());
    EXPECT_EQ(kvx::LoadResString(9001), "Другая строка");
  }
  EXPECT_EQ(kvx::FindDialogTemplate(kPage)->items.size(), 1u);
  EXPECT_EQ(kvx::LoadResString(9001), "Строка ресурса");
  // An id that was never registered gives a null template and an empty string.
  EXPECT_EQ(kvx::FindDialogTemplate(12345), nullptr);
  EXPECT_TRUE(kvx::LoadResString(12345).IsEmpty());
}

}  // namespace
