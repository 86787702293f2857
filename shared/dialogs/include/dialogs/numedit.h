// CNumEdit: an edit field for one number. A character that would leave a
// text that is neither a number nor the start of one is taken back at once;
// a number still being typed ("-", ".", "-.", "1e-") is let through and
// checked when the field is left and when the dialog is confirmed: OK and
// every storing button check it as typed (CDialog::CheckFields), and keep the
// dialog open on a refusal.
#pragma once

#include <cfloat>

#include "framework/framework.h"

class CNumEdit : public CEdit {
 public:
  // 0 valid, 1 out of range, 2 not a number.
  virtual int CheckValue();

  float m_lower = -FLT_MAX;
  float m_upper = FLT_MAX;
  // What the field stands for when it is not its own (an editor over a row
  // of a list): the check's refusal names it (RowNumberMessage).
  CString m_name;

 protected:
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg BOOL OnTextChanged();
  // The check a storing command asks of every field (KVXM_CHECKFIELD).
  afx_msg LRESULT OnCheckField(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // The last text that held a valid number: what leaving the field with an
  // unfinished number puts back.
  CString m_validText;
};

// A length the dialogs take (a side of a catalog object, the offset of its
// dimensions): a positive number within the numeric fields' bounds, not so
// small that what it sizes shrinks to a point.
constexpr double kMinLength = FLT_MIN;
constexpr double kMaxLength = FLT_MAX;

// The check of a numeric field, for any text: 0 when the whole text (spaces
// around it aside) is a number from `lower` to `upper`, read in the "C"
// locale, written to `value` when it is given; 1 when it is a number outside
// them ("inf" and "-inf" included); 2 when it is no number ("nan", "1,5",
// "5abc", empty).
int CheckNumberText(const CString& text, double lower, double upper, double* value = nullptr);
// What the user is told of a check that is not 0: "Введите число." for no
// number, "Введите число от <lower> до <upper>." for one outside the bounds.
CString NumberMessage(int check, double lower, double upper);
// The same for the value of a row of a list, named by its heading:
// "Введите число: <row>." or "Введите число от <lower> до <upper>: <row>."
CString RowNumberMessage(int check, double lower, double upper, const CString& row);

// For DoDataExchange: when saving, an enabled numeric field must hold a number
// within its bounds; otherwise the user is told and the exchange fails.
void DDV_NumEdit(CDataExchange* dx, int id, CNumEdit& edit);
