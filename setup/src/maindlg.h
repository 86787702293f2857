// CHarlenDlg, "Настройка приложения": the host program, the profile, the
// profile to copy from and the two database folders.
#pragma once

#include "harlen.h"

class CHarlenDlg : public CDialog {
 public:
  // "ОК" runs the setup: it takes no refused value of a field.
  explicit CHarlenDlg(CWnd* parent = nullptr) : CDialog(102, parent) { CheckFieldsOn(1006); }
  const TSetupOptions& Options() const { return m_options; }
  // Whether the last OK ran a complete installation.
  bool Completed() const { return m_completed; }
  // Whether it closed at once on a refusal it showed (the host never ran).
  bool Refused() const { return m_refused; }

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTargetChanged();
  afx_msg void OnProfileEdited();
  afx_msg void OnProfileChanged();
  afx_msg void OnCopyFromChanged();
  afx_msg void OnBrowseMain();
  afx_msg void OnBrowseUser();
  afx_msg void OnMainFolderChanged();
  afx_msg void OnUserFolderChanged();
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg void OnSysCommand(UINT id, LPARAM lp);
  DECLARE_MESSAGE_MAP()

 private:
  void FillTargets();
  void FillProfiles();
  // Refills the copy-from list and picks "Default" when it is there.
  void FillCopyFrom();
  void Browse(CEdit& edit, const char* title);

  TSetupOptions m_options;
  bool m_completed = false;
  bool m_refused = false;
  CComboBox m_targets;
  CComboBox m_profiles;
  CComboBox m_copyFrom;
  CEdit m_mainFolder;
  CEdit m_userFolder;
};
