// CDialogScale: the object scale dialog. The scale is the first value
// divided by the second; choosing in one list sets the other to "1".
#pragma once

#include "dialogs/scales.h"
#include "framework/framework.h"

class CDialogScale : public CDialog {
 public:
  explicit CDialogScale(CWnd* parent);

  // Shows the dialog and returns the new scale (current when it is cancelled
  // or confirmed with both lists left empty). OK takes two numbers from
  // kMinScaleTerm to kMaxScaleTerm only; any other text is refused with a
  // message and the dialog stays open.
  double RunScale(double current);
  // Stores the scale as the default symbol scale ("SymScl") when the
  // save-as-default box is checked.
  void SaveDefaultScale(double scale);
  void FillLists();

  double m_scale = 1.0;
  CString m_currentText;
  CString m_firstText;
  CString m_secondText;
  CStatic m_current;
  CComboBoxEx m_first;
  CComboBoxEx m_second;
  BOOL m_saveDefault = TRUE;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnFirstFocus();
  afx_msg void OnSecondFocus();
  afx_msg void OnFirstBlur();
  afx_msg void OnSecondBlur();
  afx_msg void OnFirstChosen();
  afx_msg void OnSecondChosen();
  DECLARE_MESSAGE_MAP()

 private:
  // A list took a value: the other, while disabled, falls back to "1".
  void Chosen(CComboBoxEx& list, CString& text, CComboBoxEx& other, CString& otherText);
  // The value a list holds; false, the user told and the list focused, when
  // it holds none within the bounds.
  bool TakeTerm(CComboBoxEx& list, double& value);
};
