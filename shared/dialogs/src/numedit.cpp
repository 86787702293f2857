/*
 * Judges the text of numeric fields and words the refusals, and makes CNumEdit apply that
 * judgement at each keystroke, on leaving the field, and on a storing command or DDV_NumEdit. A
 * keystroke that leaves neither a number nor an unfinished one is undone. m_validText follows
 * every change that yields a valid number, so leaving with an unfinished one can restore it, while
 * the confirming checks keep the text as typed.
 */
#include "dialogs/numedit.h"

#include <cctype>
#include <cmath>

#include "framework/quoting.h"

namespace {

constexpr const char* kNotANumber = "Введите число.";

CString RangeMessage(const CNumEdit& edit) {
  return NumberMessage(1, static_cast<double>(edit.m_lower), static_cast<double>(edit.m_upper));
}

// Whether text is the beginning of a number that more typing can finish:
// a sign, a decimal point or an exponent mark still waiting for digits.
bool IsNumberPrefix(const CString& text) {
  const char* p = text.GetString();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // Traced: "1e-" has digits, then the mark and its sign, so it passes; "e" has no digits before
  // the mark, so it fails; an empty text passes, so the whole field can be deleted.
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
  if (*p == '.') ++p;
  while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
  if (digits && (*p == 'e' || *p == 'E')) {
    ++p;
    if (*p == '+' || *p == '-') ++p;
  }
  return *p == '\0';
}

}  // namespace

int CheckNumberText(const CString& text, double lower, double upper, double* value) {
  char* end = nullptr;
  const double number = kvx::StrToDouble(text, &end);
  // Nothing read, or NaN, counts as no number; a trailing character other than white space makes
  // it none as well, so "5abc" gives 2.
  if (end == text.GetString() || std::isnan(number)) return 2;
  for (; *end != '\0'; ++end)
    if (!std::isspace(static_cast<unsigned char>(*end))) return 2;
  if (number < lower || number > upper) return 1;
  if (value != nullptr) *value = number;
  return 0;
}

CString NumberMessage(int check, double lower, double upper) {
  if (check != 1) return kNotANumber;
  // %.7g keeps float bounds short: FLT_MAX prints as 3.402823e+38.
  return kvx::Format("Введите число от %.7g до %.7g.", lower, upper).c_str();
}

CString RowNumberMessage(int check, double lower, double upper, const CString& row) {
  CString message = NumberMessage(check, lower, upper);
  return message.Left(message.GetLength() - 1) + ": " + kvx::EscapedValue(row.str()).c_str() + ".";
}

BEGIN_MESSAGE_MAP(CNumEdit, CEdit)
  ON_WM_CHAR()
  ON_WM_KILLFOCUS()
  ON_CONTROL_REFLECT_EX(EN_CHANGE, &CNumEdit::OnTextChanged)
  ON_MESSAGE(KVXM_CHECKFIELD, &CNumEdit::OnCheckField)
END_MESSAGE_MAP()

int CNumEdit::CheckValue() {
  CString text;
  GetWindowText(text);
  return CheckNumberText(text, m_lower, m_upper);
}

void CNumEdit::OnChar(UINT ch, UINT, UINT) {
  if (ch == ' ') return;
  CString kept;
  GetWindowText(kept);
  Default();
  CString typed;
  GetWindowText(typed);
  int check = CheckValue();
  // Default has already applied the character, so CheckValue judges the text as it would stand.
  if (check == 0 || (check == 2 && IsNumberPrefix(typed))) return;
  SetWindowText(kept);
  SetSel(0, -1);
  SendMessage(EM_SCROLLCARET);
  MSG waiting;
  // Characters still queued are discarded, so what follows a refused character in the same burst
  // is dropped too.
  while (::PeekMessage(&waiting, m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
  }
}

BOOL CNumEdit::OnTextChanged() {
  if (CheckValue() == 0) GetWindowText(m_validText);
  // Returning FALSE passes EN_CHANGE on to the parent.
  return FALSE;
}

void CNumEdit::OnKillFocus(CWnd* next) {
  CEdit::OnKillFocus(next);
  // Leaving for the Cancel button drops the value anyway; leaving for a
  // button that stores has the value judged by the dialog's check, which
  // must see it as typed; so does a focus that goes nowhere (the dialog
  // ending, the field disabled).
  if (next == nullptr || next->GetDlgCtrlID() == IDCANCEL || kvx::IsCheckingButton(next->m_hWnd)) return;
  int check = CheckValue();
  if (check == 0) return;
  CString message = check == 1 ? RangeMessage(*this) : CString(kNotANumber);
  // The last valid text goes back before the message is shown; it is empty if the field never held
  // a valid number.
  SetWindowText(m_validText);
  AfxMessageBox(message, MB_ICONEXCLAMATION);
}

LRESULT CNumEdit::OnCheckField(WPARAM, LPARAM) {
  int check = CheckValue();
  if (check == 0) return 0;
  const double lower = m_lower, upper = m_upper;
  AfxMessageBox(m_name.IsEmpty() ? NumberMessage(check, lower, upper) : RowNumberMessage(check, lower, upper, m_name),
                MB_ICONEXCLAMATION);
  // The field takes focus with its text fully selected, ready to be retyped; returning 1 marks the
  // refusal.
  SetFocus();
  SetSel(0, -1);
  return 1;
}

void DDV_NumEdit(CDataExchange* dx, int id, CNumEdit& edit) {
  if (!dx->m_bSaveAndValidate || !edit.IsWindowEnabled()) return;
  // PrepareEditCtrl lets Fail focus this field and select its text.
  dx->PrepareEditCtrl(id);
  int check = edit.CheckValue();
  if (check == 0) return;
  AfxMessageBox(check == 1 ? RangeMessage(edit) : CString(kNotANumber), MB_ICONEXCLAMATION);
  dx->Fail();
}
