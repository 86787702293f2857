#include "maindlg.h"

#include "registry/FxSettings.h"
#include "win/windows.h"

namespace {

CString Text(const CWnd& window) {
  CString text;
  window.GetWindowText(text);
  return text;
}

CString SelectedText(const CComboBox& combo) {
  CString text;
  int index = combo.GetCurSel();
  if (index >= 0) combo.GetLBText(index, text);
  return text;
}

constexpr UINT kAboutCommand = 16;

}  // namespace

BEGIN_MESSAGE_MAP(CHarlenDlg, CDialog)
  ON_CBN_SELENDOK(1007, &CHarlenDlg::OnTargetChanged)
  ON_CBN_EDITUPDATE(1008, &CHarlenDlg::OnProfileEdited)
  ON_CBN_SELENDOK(1008, &CHarlenDlg::OnProfileChanged)
  ON_CBN_SELENDOK(1009, &CHarlenDlg::OnCopyFromChanged)
  ON_BN_CLICKED(1015, &CHarlenDlg::OnBrowseMain)
  ON_BN_CLICKED(1016, &CHarlenDlg::OnBrowseUser)
  ON_EN_CHANGE(1013, &CHarlenDlg::OnMainFolderChanged)
  ON_EN_CHANGE(1014, &CHarlenDlg::OnUserFolderChanged)
  ON_BN_CLICKED(1006, &CHarlenDlg::OnOK)
  ON_BN_CLICKED(1017, &CHarlenDlg::OnHelpButton)
  ON_WM_HELPINFO()
  ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

void CHarlenDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, 1007, m_targets);
  DDX_Control(dx, 1008, m_profiles);
  DDX_Control(dx, 1009, m_copyFrom);
  DDX_Control(dx, 1013, m_mainFolder);
  DDX_Control(dx, 1014, m_userFolder);
}

BOOL CHarlenDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CMenu* menu = GetSystemMenu(FALSE)) {
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, kAboutCommand, "&О проекте Harlen...");
  }
  FillTargets();
  return TRUE;
}

void CHarlenDlg::FillTargets() {
  HKEY hosts = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_CURRENT_USER, harlen::kHostsKey, 0, KEY_READ, &hosts);
  if (opened != ERROR_SUCCESS) {
    // A hive that cannot be read is named, not taken for a host never run.
    const std::string unread = opened == ERROR_FILE_NOT_FOUND ? std::string() : kvx::GetHiveError(HKEY_CURRENT_USER);
    // The step that makes it is named with the command to run.
    MessageBox(unread.empty() ? harlen::HostNotFound()
                              : "Реестр пользователя не удалось прочитать: " + CString(unread) + ".",
               "Ошибка", MB_ICONERROR | MB_OK);
    m_refused = true;
    PostMessage(WM_CLOSE);
    return;
  }
  RegCloseKey(hosts);
  for (const CString& host : harlen::FindTargetPrograms()) m_targets.AddString(host);
  if (m_targets.GetCount() == 0) {
    MessageBox("Программа ZWCAD 2011 не найдена!", "Ошибка", MB_ICONERROR | MB_OK);
    return;
  }
  // A root an installation set up starts from what it registered: its host,
  // its profile and its database folders. Taken as they are, the defaults
  // change none of them (the first run's defaults would point the user's
  // bases at fresh empty ones).
  const int installed =
      m_targets.FindStringExact(-1, FxSettings().GetString(FxSettings::kMakerKey, "Application", "", false));
  m_targets.SetCurSel(installed >= 0 ? installed : 0);
  m_options.m_target = SelectedText(m_targets);
  FillProfiles();
  // The documents folder stands for the drive the databases went to by default.
  CString folder = harlen::DocumentsFolder();
  folder += folder.IsEmpty() ? "Kalvex DIVO 1.0" : "\\Kalvex DIVO 1.0";
  // The objects base names the main folder; where the settings pointed it
  // elsewhere, the base of settings and symbols beside it does.
  CString main = harlen::RegisteredFolder("ARM");
  if (main.IsEmpty()) main = harlen::RegisteredFolder("GBASES");
  const CString user = harlen::RegisteredFolder("USDB");
  m_mainFolder.SetWindowText(main.IsEmpty() ? folder : main);
  m_userFolder.SetWindowText(user.IsEmpty() ? folder : user);
  m_options.SetMainDatabaseFolder(main.IsEmpty() ? folder : main);
  m_options.SetUserDatabaseFolder(user.IsEmpty() ? folder : user);
}

void CHarlenDlg::FillProfiles() {
  m_profiles.EnableWindow(TRUE);
  harlen::FillProfileList(m_profiles, m_options.m_target, true);
  // The host's current profile where an installation set it, else the new one.
  const CString registered = harlen::RegisteredProfile(m_options.m_target);
  int chosen = 0;
  for (int i = 1; i < m_profiles.GetCount() && chosen == 0 && !registered.IsEmpty(); ++i) {
    CString name;
    m_profiles.GetLBText(i, name);
    if (name == registered) chosen = i;
  }
  m_profiles.SetCurSel(chosen);
  m_options.SetProfile(SelectedText(m_profiles));
  m_copyFrom.EnableWindow(TRUE);
  FillCopyFrom();
  // An existing profile copies from none, as when it is picked.
  if (!harlen::FindProfile(m_options.m_target, m_options.GetProfile()).IsEmpty()) m_copyFrom.EnableWindow(FALSE);
}

void CHarlenDlg::FillCopyFrom() {
  harlen::FillProfileList(m_copyFrom, m_options.m_target, false);
  int index = m_copyFrom.FindStringExact(-1, "Default");
  if (index >= 0) {
    CString text;
    m_copyFrom.GetLBText(index, text);
    if (text == "Default") {
      m_copyFrom.SetCurSel(index);
      m_options.SetCopyFrom(text);
    }
  }
}

void CHarlenDlg::OnTargetChanged() {
  m_options.m_target = SelectedText(m_targets);
  if (!m_options.m_target.IsEmpty()) FillProfiles();
}

void CHarlenDlg::OnProfileEdited() {
  m_options.SetProfile(Text(m_profiles));
  m_copyFrom.EnableWindow(TRUE);
}

void CHarlenDlg::OnProfileChanged() {
  m_options.SetProfile(SelectedText(m_profiles));
  // The first entry is the new name, unless an earlier setup made that profile.
  if (harlen::FindProfile(m_options.m_target, m_options.GetProfile()).IsEmpty()) {
    m_copyFrom.EnableWindow(TRUE);
    FillCopyFrom();
  } else {
    m_copyFrom.EnableWindow(FALSE);
  }
}

void CHarlenDlg::OnCopyFromChanged() { m_options.SetCopyFrom(SelectedText(m_copyFrom)); }

void CHarlenDlg::Browse(CEdit& edit, const char* title) {
  char displayName[MAX_PATH] = {};
  BROWSEINFO info = {};
  info.hwndOwner = m_hWnd;
  info.pszDisplayName = displayName;
  info.lpszTitle = title;
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_VALIDATE;
  LPITEMIDLIST folder = SHBrowseForFolder(&info);
  if (folder == nullptr) return;
  char path[MAX_PATH] = {};
  const BOOL found = SHGetPathFromIDList(folder, path);
  CoTaskMemFree(folder);
  if (found) edit.SetWindowText(path);
}

void CHarlenDlg::OnBrowseMain() { Browse(m_mainFolder, "Укажите директорию для основной базы данных..."); }
void CHarlenDlg::OnBrowseUser() { Browse(m_userFolder, "Укажите директорию для пользовательской базы данных..."); }
void CHarlenDlg::OnMainFolderChanged() { m_options.SetMainDatabaseFolder(Text(m_mainFolder)); }
void CHarlenDlg::OnUserFolderChanged() { m_options.SetUserDatabaseFolder(Text(m_userFolder)); }

void CHarlenDlg::OnOK() {
  // A field the setup cannot work with is named, and the dialog stays open.
  if (const CString refusal = harlen::OptionsRefusal(m_options); !refusal.IsEmpty()) {
    MessageBox(refusal, "Мастер настройки", MB_ICONERROR | MB_OK);
    return;
  }
  m_completed = harlen::RunSetup(this, m_options);
  EndDialog(IDOK);
}

void CHarlenDlg::OnHelpButton() { harlen::ShowSetupHelp(this); }

BOOL CHarlenDlg::OnHelpInfo(HELPINFO*) {
  harlen::ShowSetupHelp(this);
  return TRUE;
}

void CHarlenDlg::OnSysCommand(UINT id, LPARAM lp) {
  if ((id & 0xFFF0) == kAboutCommand) {
    CDialog about(100, this);
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(id, lp);
}

namespace harlen {

void ShowSetupHelp(CWnd* window) {
  CString product = ProductFolder();
  if (product.IsEmpty()) return;
  CString file;
  file.Format("%sHelp\\%s", product.GetString(), "Harlen.chm");
  HtmlHelp(window != nullptr ? window->GetSafeHwnd() : nullptr, file, HH_DISPLAY_TOPIC, 0);
}

bool IsUninstallSwitch(const std::string& commandLine) {
  for (const char* option : {"/Uninstall", "-Uninstall", "/U", "-U"})
    if (commandLine.compare(0, std::string(option).size(), option) == 0) return true;
  return false;
}

int RunHarlen(const std::string& commandLine) {
  if (IsUninstallSwitch(commandLine)) return RunUninstall() ? 0 : 1;
  CHarlenDlg dialog;
  // A refusal named what to do: the run was not cancelled, and the box that
  // sends the user back to this program would send them the wrong way.
  const INT_PTR result = dialog.DoModal();
  if (result == IDCANCEL && dialog.Refused()) return 1;
  if (result == IDCANCEL) {
    MessageBox(nullptr, "Программа не была настроена. Запустите мастер настройки после окончания установки", "Сообщение",
               MB_ICONWARNING | MB_OK);
    return 1;
  }
  return dialog.Completed() ? 0 : 1;
}

}  // namespace harlen
