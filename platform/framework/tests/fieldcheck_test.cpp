// OK and every storing button check every field first, however the dialog
// handles the command, and a field's focus loss does not put its last good
// value back over what the check is about to judge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_host.h"

namespace {

enum : int { kExchanged = 101, kField = 102, kStore = 106, kOther = 107, kPageField = 201 };
enum : int { kLayerList = 301, kLabels = 302 };
enum : UINT { kCheckedDialog = 510, kCheckedPage = 511, kHandOverDialog = 512 };

constexpr DWORD kEditStyle = WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;

const kvx::ResourceRegistration kResources({
    {kCheckedDialog,
     "Проверка",
     WS_POPUP | WS_CAPTION | DS_MODALFRAME,
     0,
     0,
     200,
     150,
     {{kExchanged, WC_EDIT, "", kEditStyle, 10, 10, 100, 12},
      {kField, WC_EDIT, "", kEditStyle, 10, 30, 100, 12},
      {kStore, WC_BUTTON, "Сохранить", WS_VISIBLE | WS_TABSTOP, 10, 90, 60, 14},
      {kOther, WC_BUTTON, "Прочее", WS_VISIBLE | WS_TABSTOP, 80, 90, 60, 14},
      {IDOK, WC_BUTTON, "Применить", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 80, 130, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", WS_VISIBLE | WS_TABSTOP, 140, 130, 50, 14}}},
    {kCheckedPage, nullptr, WS_CHILD, 0, 50, 100, 30, {{kPageField, WC_EDIT, "", kEditStyle, 5, 5, 80, 12}}},
    {kHandOverDialog,
     "Передача",
     WS_POPUP | WS_CAPTION | DS_MODALFRAME,
     0,
     0,
     200,
     150,
     {{kLayerList, WC_COMBOBOXEX, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 10, 10, 100, 80},
      {kLabels, WC_TREEVIEW, "", WS_VISIBLE | WS_TABSTOP | WS_BORDER | TVS_EDITLABELS, 10, 30, 100, 60},
      {IDOK, WC_BUTTON, "Применить", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 80, 130, 50, 14},
      {IDCANCEL, WC_BUTTON, "Отменить", WS_VISIBLE | WS_TABSTOP, 140, 130, 50, 14}}},
});

// A field for a whole number that, like the product's numeric fields, puts
// its last good text back when it is left with something else.
class WholeField : public CEdit {
 public:
  CString lastGood = "1";

 protected:
  bool Good() const {
    CString text;
    GetWindowText(text);
    return !text.IsEmpty() && text.SpanIncluding("0123456789") == text;
  }
  afx_msg void OnKillFocus(CWnd* next) {
    CEdit::OnKillFocus(next);
    if (Good() || next == nullptr || kvx::IsCheckingButton(next->m_hWnd)) return;
    SetWindowText(lastGood);
    AfxMessageBox("Введите целое число.", MB_ICONEXCLAMATION);
  }
  afx_msg LRESULT OnCheckField(WPARAM, LPARAM) {
    if (Good()) return 0;
    AfxMessageBox("Введите целое число.", MB_ICONEXCLAMATION);
    SetFocus();
    return 1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WholeField, CEdit)
  ON_WM_KILLFOCUS()
  ON_MESSAGE(KVXM_CHECKFIELD, &WholeField::OnCheckField)
END_MESSAGE_MAP()

class CheckedPage : public CDialog {
 public:
  CheckedPage() : CDialog(kCheckedPage) {}
  WholeField field;

 protected:
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kPageField, field); }
};

// Stores through handlers that never call UpdateData themselves: the check
// must come from the framework.
class CheckedDialog : public CDialog {
 public:
  CheckedDialog() : CDialog(kCheckedDialog) { CheckFieldsOn(kStore); }
  double exchanged = 1.0;
  int stores = 0;
  CString stored;
  bool withPage = false;
  CheckedPage page;
  WholeField field;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, kField, field);
    DDX_Text(dx, kExchanged, exchanged);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetDlgItemText(kField, "1");
    if (withPage && page.Create(kCheckedPage, this)) {
      page.ShowWindow(SW_SHOW);
      page.SetDlgItemText(kPageField, "1");
    }
    return TRUE;
  }
  void Store() {
    ++stores;
    GetDlgItemText(kField, stored);
    if (withPage) {
      CString inPage;
      page.GetDlgItemText(kPageField, inPage);
      stored += "/" + inPage;
    }
  }
  void OnOK() override {
    Store();
    EndDialog(IDOK);
  }
  afx_msg void OnStore() {
    Store();
    EndDialog(IDOK);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CheckedDialog, CDialog)
  ON_BN_CLICKED(kStore, &CheckedDialog::OnStore)
END_MESSAGE_MAP()

// Fields whose text reaches the dialog only when their edit ends: the
// extended combo box's edit (CBEN_ENDEDIT) and a tree's label editor
// (TVN_ENDLABELEDIT). The exchange refuses a name with '<' in either.
class HandOverDialog : public CDialog {
 public:
  HandOverDialog() : CDialog(kHandOverDialog) {}
  CString layer;
  int stores = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override {
    if (!dx->m_bSaveAndValidate || layer.Find('<') < 0) return;
    AfxMessageBox("Недопустимое имя.", MB_ICONEXCLAMATION);
    dx->PrepareCtrl(m_from);
    dx->Fail();
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    TVINSERTSTRUCT insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>("Слой");
    ::SendMessage(::GetDlgItem(m_hWnd, kLabels), TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
    return TRUE;
  }
  void OnOK() override {
    ++stores;
    CDialog::OnOK();
  }
  afx_msg void OnEndEdit(NMHDR* hdr, LRESULT* result) {
    layer = reinterpret_cast<NMCBEENDEDIT*>(hdr)->szText;
    m_from = kLayerList;
    *result = 0;
  }
  afx_msg void OnEndLabel(NMHDR* hdr, LRESULT* result) {
    const char* text = reinterpret_cast<NMTVDISPINFO*>(hdr)->item.pszText;
    if (text != nullptr) layer = text, m_from = kLabels;
    *result = TRUE;
  }
  DECLARE_MESSAGE_MAP()

 private:
  int m_from = kLayerList;
};

BEGIN_MESSAGE_MAP(HandOverDialog, CDialog)
  ON_NOTIFY(CBEN_ENDEDIT, kLayerList, &HandOverDialog::OnEndEdit)
  ON_NOTIFY(TVN_ENDLABELEDIT, kLabels, &HandOverDialog::OnEndLabel)
  END_MESSAGE_MAP()

  using FieldChecks = kvx_test::ScriptedTest;

  // The last picture of the dialog in the transcript.
  std::string LastPicture(const kvx::ScriptedUiDriver& driver) {
    std::string picture;
    for (const std::string& line : driver.Transcript())
      if (line.rfind("dialog 510 \"", 0) == 0) picture = line;
    return picture;
}

TEST_F(FieldChecks, AStoringCommandStaysOpenOnARefusalAndTakesTheMendedValue) {
  struct Case {
    const char* name;
    const char* refused;  // the line that types a refused value
    const char* mended;   // the line that mends it
    const char* press;    // the storing command
    bool withPage;
    const char* focused;  // the field that holds the focus after the refusal, as typed
    const char* box;
    const char* stored;
  } cases[] = {
      {"OK of a field", "dlg set 102 \"abc\"", "dlg set 102 \"42\"", "dlg ok", false, "#102 edit \"abc\" [focus]",
       "Введите целое число.", "42"},
      {"a storing button", "dlg set 102 \"4x\"", "dlg set 102 \"42\"", "dlg click 106", false,
       "#102 edit \"4x\" [focus]", "Введите целое число.", "42"},
      {"Enter in the field", "dlg set 102 \"-\"", "dlg set 102 \"7\"", "dlg key 102 return", false,
       "#102 edit \"-\" [focus]", "Введите целое число.", "7"},
      {"the data exchange", "dlg set 101 \"12,5\"", "dlg set 101 \"12.5\"", "dlg click 106", false,
       "#101 edit \"12,5\" [focus]", "Введите число.", "1"},
      {"a field of a page", "dlg set 201 \"x\"", "dlg set 201 \"9\"", "dlg ok", true, "edit \"x\" [focus]",
       "Введите целое число.", "1/9"},
  };
  for (const Case& c : cases) {
    kvx::ScriptedUiDriver local;
    kvx::ScopedUiDriver localScope(&local);
    for (const char* line : {c.refused, c.press, "dlg show"}) local.QueueLine(line);
    CheckedDialog refused;
    refused.withPage = c.withPage;
    EXPECT_EQ(refused.DoModal(), IDCANCEL) << c.name;
    EXPECT_EQ(refused.stores, 0) << c.name;
    ASSERT_EQ(local.Boxes().size(), 1u) << c.name;
    EXPECT_EQ(local.Boxes()[0].text, c.box) << c.name;
    EXPECT_NE(LastPicture(local).find(c.focused), std::string::npos) << c.name << "\n" << LastPicture(local);

    kvx::ScriptedUiDriver again;
    kvx::ScopedUiDriver againScope(&again);
    for (const char* line : {c.refused, c.press, c.mended, c.press}) again.QueueLine(line);
    CheckedDialog mended;
    mended.withPage = c.withPage;
    EXPECT_EQ(mended.DoModal(), IDOK) << c.name;
    EXPECT_EQ(mended.stores, 1) << c.name;
    EXPECT_EQ(mended.stored, c.stored) << c.name;
    EXPECT_TRUE(again.Errors().empty()) << c.name;
  }
}

// Enter in the field itself, and OK sent by a handler while the focus stays
// in the field, check what the field holds, not what it handed over last.
TEST_F(FieldChecks, AFieldThatHandsItsTextOverWhenItsEditEndsIsCheckedOnWhatItHolds) {
  // The dialog's own OK, sent by a handler (as a double-click on a row may
  // send it), here on the down arrow.
  struct SendsOk : HandOverDialog {
    BOOL PreTranslateMessage(MSG* msg) override {
      if (msg->message != WM_KEYDOWN || msg->wParam != VK_DOWN) return HandOverDialog::PreTranslateMessage(msg);
      SendMessage(WM_COMMAND, IDOK);
      return TRUE;
    }
  };
  const struct {
    const char* name;
    std::vector<const char*> lines;  // a refused name, a command that stores, the picture, the mended name, it again
    const char* shown;               // the refused field in the picture
  } cases[] = {
      {"Enter in the combo box's edit",
       {"dlg set 301 \"a<b\"", "dlg key 301 return", "dlg show", "dlg set 301 \"ab\"", "dlg key 301 return"},
       "#301 combo \"a<b\" selected -1 of {} [focus]"},
      {"a handler's OK, the focus in the combo box",
       {"dlg set 301 \"a<b\"", "dlg key 301 down", "dlg show", "dlg set 301 \"ab\"", "dlg key 301 down"},
       "#301 combo \"a<b\" selected -1 of {} [focus]"},
      {"a handler's OK, the focus in a label editor",
       {"dlg edit 302 \"Слой\"", "dlg set 302 \"a<b\"", "dlg key 302 down", "dlg show", "dlg edit 302 \"a<b\"",
        "dlg set 302 \"ab\"", "dlg key 302 down"},
       "\"a<b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvx::ScriptedUiDriver local;
    kvx::ScopedUiDriver scope(&local);
    for (const char* line : c.lines) local.QueueLine(line);
    SendsOk dlg;
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(local.Boxes().size(), 1u);
    EXPECT_EQ(local.Boxes()[0].text, "Недопустимое имя.");
    std::string picture;
    for (const std::string& line : local.Transcript())
      if (line.rfind("dialog 512 ", 0) == 0) picture = line;
    EXPECT_NE(picture.find(c.shown), std::string::npos) << picture;
    EXPECT_EQ(dlg.stores, 1);
    EXPECT_EQ(dlg.layer, "ab");
    EXPECT_TRUE(local.Errors().empty()) << local.Errors()[0];
  }
}

TEST_F(FieldChecks, LeavingForAnotherControlStillPutsTheLastGoodValueBack) {
  Script({"dlg set 102 \"abc\"", "dlg click 107", "dlg show", "dlg ok"});
  CheckedDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(dlg.stored, "1");
  EXPECT_NE(LastPicture(driver).find("#102 edit \"1\""), std::string::npos) << LastPicture(driver);
}

TEST_F(FieldChecks, OnlyOkAndTheNamedButtonsCheck) {
  Script({"dlg show"});
  struct Probe : CheckedDialog {
    BOOL OnInitDialog() override {
      CheckedDialog::OnInitDialog();
      for (int id : {int{IDOK}, int{kStore}, int{kOther}, int{IDCANCEL}, int{kField}})
        answers += kvx::IsCheckingButton(::GetDlgItem(m_hWnd, id)) ? '1' : '0';
      return TRUE;
    }
    std::string answers;
  } dlg;
  dlg.DoModal();
  EXPECT_EQ(dlg.answers, "11000");
  EXPECT_FALSE(kvx::IsCheckingButton(nullptr));
}

}  // namespace
