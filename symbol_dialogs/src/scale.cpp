/*
 * Reads a scale as two terms, the first list's value over the second's, and returns their quotient
 * from RunScale. When the dialog is cancelled or both lists are left empty, RunScale returns the
 * scale that was passed in. The focus handlers disable whichever list lacks the focus and enable
 * it again when the focus leaves. OnOK checks both terms, reads the check box, and when the box is
 * set writes the scale to the settings as the next default.
 */
#include "scale.h"

#include <cmath>

#include "controls.h"
#include "dialogs/numedit.h"
#include "registry/FxSettings.h"
#include "win/registry.h"

namespace {

const char* const kFirstValues[] = {"1", "2", "2.5", "4", "5", "10", "20", "40", "50", "100"};
const char* const kSecondValues[] = {"1",  "2",  "2.5", "4",   "5",   "10",  "15",  "20",  "25",
                                     "40", "50", "75",  "100", "200", "400", "500", "800", "1000"};

template <size_t N>
void Insert(CComboBoxEx& list, const char* const (&values)[N]) {
  for (size_t i = 0; i < N; ++i) InsertComboItem(list, static_cast<int>(i), values[i]);
}

// A list with the focus keeps the other from being used at the same time.
void Enable(CComboBoxEx& list, bool enable) {
  // EnableWindow is called only when the state differs, and the window's BOOL is compared as a
  // bool.
  if ((list.IsWindowEnabled() != FALSE) != enable) list.EnableWindow(enable);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDialogScale, CDialog)
  ON_CBN_SETFOCUS(12013, &CDialogScale::OnFirstFocus)
  ON_CBN_SETFOCUS(12014, &CDialogScale::OnSecondFocus)
  ON_CBN_KILLFOCUS(12013, &CDialogScale::OnFirstBlur)
  ON_CBN_KILLFOCUS(12014, &CDialogScale::OnSecondBlur)
  ON_CBN_SELENDOK(12013, &CDialogScale::OnFirstChosen)
  ON_CBN_EDITCHANGE(12013, &CDialogScale::OnFirstChosen)
  ON_CBN_SELENDOK(12014, &CDialogScale::OnSecondChosen)
  ON_CBN_EDITCHANGE(12014, &CDialogScale::OnSecondChosen)
END_MESSAGE_MAP()

CDialogScale::CDialogScale(CWnd* parent) : CDialog(12041, parent) {}

void CDialogScale::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 12021, m_current);
  DDX_Control(dx, 12013, m_first);
  DDX_Control(dx, 12014, m_second);
  DDX_Check(dx, 12116, m_saveDefault);
}

BOOL CDialogScale::OnInitDialog() {
  CDialog::OnInitDialog();
  FillLists();
  return TRUE;
}

void CDialogScale::FillLists() {
  Insert(m_first, kFirstValues);
  Insert(m_second, kSecondValues);
  if (!m_currentText.IsEmpty()) m_current.SetWindowText(m_currentText);
}

void CDialogScale::OnFirstFocus() { Enable(m_second, false); }
void CDialogScale::OnSecondFocus() { Enable(m_first, false); }
void CDialogScale::OnFirstBlur() { Enable(m_second, true); }
void CDialogScale::OnSecondBlur() { Enable(m_first, true); }
void CDialogScale::OnFirstChosen() { Chosen(m_first, m_firstText, m_second, m_secondText); }
void CDialogScale::OnSecondChosen() { Chosen(m_second, m_secondText, m_first, m_firstText); }

void CDialogScale::Chosen(CComboBoxEx& list, CString& text, CComboBoxEx& other, CString& otherText) {
  // A disabled other list is put back on its first entry, which is "1" in both tables, and its
  // text is read again.
  if (!other.IsWindowEnabled() && other.GetCurSel() != 0) {
    other.SetCurSel(0);
    other.GetWindowText(otherText);
  }
  list.GetWindowText(text);
  // The other list is enabled again right after a choice, even while this list keeps the focus.
  Enable(other, true);
}

// For example, 0.01 is shown as " 1: 100.0 ", since 100.0 / (100.0 * 0.01) = 100, while 2 is shown
// as " 2.0 : 1 ".
double CDialogScale::RunScale(double current) {
  if (current < 1.0)
    m_currentText.Format(" 1: %.1f ", 100.0 / (100.0 * current));
  else
    m_currentText.Format(" %.1f : 1 ", current);
  m_scale = current;
  DoModalReported(*this);
  return m_scale;
}

void CDialogScale::OnOK() {
  CString first, second;
  m_first.GetWindowText(first);
  m_second.GetWindowText(second);
  // Neither list touched: the scale stays as it was, and nothing is stored.
  if (first.Trim().IsEmpty() && second.Trim().IsEmpty()) {
    CDialog::OnOK();
    return;
  }
  double numerator = 0.0, denominator = 0.0;
  // When a term fails its check, the dialog stays open with the focus on that term's list.
  if (!TakeTerm(m_first, numerator) || !TakeTerm(m_second, denominator)) return;
  // Reads the check box into m_saveDefault, which SaveDefaultScale tests.
  if (!UpdateData(TRUE)) return;
  // For example, a first term of 1 and a second term of 100 give a scale of 0.01.
  m_scale = numerator / denominator;
  SaveDefaultScale(m_scale);
  EndDialog(IDOK);
}

bool CDialogScale::TakeTerm(CComboBoxEx& list, double& value) {
  CString text;
  list.GetWindowText(text);
  // CheckNumberText returns 0 when the text reads as a number within the bounds; any other code is
  // a reason that NumberMessage turns into text.
  const int check = CheckNumberText(text, kMinScaleTerm, kMaxScaleTerm, &value);
  if (check == 0) return true;
  AfxMessageBox(NumberMessage(check, kMinScaleTerm, kMaxScaleTerm), MB_ICONEXCLAMATION);
  // A list that the other list's focus handler disabled is enabled first, because a disabled
  // window cannot take the focus.
  if (!list.IsWindowEnabled()) list.EnableWindow(TRUE);
  list.SetFocus();
  return false;
}

void CDialogScale::SaveDefaultScale(double scale) {
  // With the box unchecked, the scale is used but nothing is stored.
  if (!m_saveDefault) return;
  // The next symbol takes the ratio chosen: six decimals made 1 : 750000
  // read back as 1 : 1000000.
  const CString text = StoredScaleText(scale);
  // The failure count is read before the write: if the count has grown, SetString recorded a
  // failure of its own, and that text is shown instead of the bare code.
  const unsigned failures = kvx::GetRegistryFailureCount();
  const DWORD code = FxSettings().SetString("", "SymScl", text, false);
  if (code == ERROR_SUCCESS) return;
  // The symbol takes the scale all the same; the user is told that the next
  // one will not (the host fails the command for the store).
  const std::string why =
      kvx::GetRegistryFailureCount() != failures ? kvx::GetRegistryFailure() : kvx::Format("код ошибки %u", code);
  AfxMessageBox(("Масштаб по умолчанию не сохранен: " + why + ".").c_str(), MB_ICONERROR);
}
