// Harlen, the setup program: configures Kalvex for one user and one host
// program, or undoes that configuration. The installation writes the registry
// configuration, copies the databases and the drawing template, prepares the
// host profile and puts the two plug-in modules on the host's autoload list;
// the uninstallation takes all of it away again. Notes: docs/setup.md.
#pragma once

#include <string>
#include <vector>

#include "framework/framework.h"
#include "log/FxLogger.h"

// The user's choices, collected by the main dialog and read by RunSetup.
class TSetupOptions {
 public:
  CString GetTarget() const { return m_target; }
  CString GetProfile() const { return m_profile; }
  CString GetCopyFrom() const { return m_copyFrom; }
  CString GetMainDatabaseFolder() const { return m_mainFolder; }
  CString GetUserDatabaseFolder() const { return m_userFolder; }
  void SetProfile(CString text) { m_profile = text; }
  void SetCopyFrom(CString text) { m_copyFrom = text; }
  void SetMainDatabaseFolder(CString text) { m_mainFolder = text; }
  void SetUserDatabaseFolder(CString text) { m_userFolder = text; }

  CString m_target;  // the host's key name under "Software\RUDodo"

 private:
  CString m_profile;
  CString m_copyFrom;
  CString m_mainFolder;
  CString m_userFolder;
};

// The progress dialog "Установка" (template 130), modeless, driven by the
// installation and the uninstallation from the one UI thread.
class CDlgSetupProgress : public CDialog {
 public:
  explicit CDlgSetupProgress(CWnd* parent) : CDialog(130, parent) {}
  void SetStatusText(const CString& text);
  CProgressCtrl& Bar() { return m_bar; }
  CString StatusText() const;
  // Repaints at once: no message loop runs while the steps work.
  void Repaint();

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CStatic m_status;
  CProgressCtrl m_bar;
};

namespace harlen {

// Names shared by the installation and the uninstallation.
constexpr const char* kHostsKey = "Software\\RUDodo";
constexpr const char* kNewProfileName = "UserVIDU";
constexpr const char* kTemplateName = "KVXSPDS.dwt";
constexpr const char* kMenuFileName = "KvxExMenu.mns";
constexpr const char* kLogFolderName = "Kalvex DIVO";

// The product folder: "rootfolder" of the local machine's maker key ("" when missing).
CString ProductFolder();
// The file that stands for a library of the product named the Windows way:
// "Orvana.dll" is "lib/liborvana.so" in the product folder.
CString ModuleFileName(const CString& windowsName);
// A line of the autoload list: the product folder and the module's file,
// every "\" turned into "/".
CString AutoLoadLine(const CString& productFolder, const CString& windowsName);
// The current user's documents and application-data folders ("" when unknown).
CString DocumentsFolder();
CString AppDataFolder();
// "<application data>\RUDodo\<host>\AppAutoLoad.app".
CString AutoLoadListPath(const CString& host);
// "<documents>\Kalvex DIVO\install.log" ("" when the documents are unknown).
CString InstallLogPath();

// The lines of a text joined by "\n" (one empty line for an empty text).
std::vector<std::string> SplitLines(const std::string& text);

// Creates or opens a key of the current user with full access and closes it
// again: 0, or the failing call's code.
LONG TouchUserKey(const char* key);

// The installation record "install.log" (UTF-8, each line ends with CR LF).
bool WriteInstallLogLine(const CString& text);
// Appends only while the setup log is open (has a file).
bool AppendInstallLog(FxLogger& log, const CString& text);

// Registry configuration: the module paths, "MenuIns" and the parameter
// defaults. True when every value was written.
bool RegisterModules(FxLogger& log);

// Databases, template, autoload list. Each answers whether it did its whole work.
bool InstallDatabases(const TSetupOptions& options, FxLogger& log);
bool CopyTemplate(FxLogger& log, const CString& hostFolder);
bool RegisterAutoLoad(const CString& host, FxLogger& log);

// Host profiles.
bool FillProfileList(CComboBox& combo, const CString& host, bool offerNewName);
// The hosts under "Software\RUDodo" that are hosts: "ZWCAD <version>" keys with profiles.
std::vector<CString> FindTargetPrograms();
// The existing profile's name as the registry spells it; "" when there is none.
CString FindProfile(const CString& host, const CString& profile);
bool ProfileExists(const TSetupOptions& options);
bool CreateProfileCopy(const TSetupOptions& options);
bool ConfigureProfile(const TSetupOptions& options, FxLogger& log);
bool ActivateProfile(const TSetupOptions& options);
// True when the profile existed or was copied and has been configured and
// activated; *complete says whether every write of that succeeded.
bool SetupProfile(const TSetupOptions& options, FxLogger& log, bool* complete = nullptr);
// Takes what ConfigureProfile and the catalog module's menu put into the
// profile out again; the profile's other values stay.
void RemoveProfileSettings(const CString& host, const CString& profile);

// The installation. HostSettingsFolderExists: the host has run for this user.
bool HostSettingsFolderExists(const CString& host);
// Answers true only when every step succeeded (the closing box says which).
bool RunSetup(CWnd* parent, const TSetupOptions& options);

// The uninstallation.
void RemoveProfile(CWnd* owner);
void RemoveDatabases(CWnd* owner);
void RemoveAutoLoad();
void RunUninstall();

// The shell: the main dialog's help, the program's start.
void ShowSetupHelp(CWnd* window);
bool IsUninstallSwitch(const std::string& commandLine);
// Runs the program for the command line (the arguments after the program's
// name, joined by blanks): 0 when it did its work completely, else 1.
int RunHarlen(const std::string& commandLine);

}  // namespace harlen
