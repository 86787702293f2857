// Harlen, the setup program: configures Kalvex for one user and one host
// program, or undoes that configuration. The installation writes the registry
// configuration, copies the databases and the drawing template, prepares the
// host profile and puts the two plug-in modules on the host's autoload list;
// the removal takes all of it away again and gives back what the user had.
// Notes: docs/setup.md.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/framework.h"
#include "log/FxLogger.h"

struct stat;
namespace kvx {
class PlacedFile;
}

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
  // The bases registered elsewhere stay registered, the folder's left alone.
  bool KeepsMainDatabases() const { return m_keepMain; }
  bool KeepsUserDatabase() const { return m_keepUser; }
  void KeepMainDatabases(bool keep) { m_keepMain = keep; }
  void KeepUserDatabase(bool keep) { m_keepUser = keep; }

  CString m_target;  // the host's key name under "Software\RUDodo"

 private:
  CString m_profile;
  CString m_copyFrom;
  CString m_mainFolder;
  CString m_userFolder;
  bool m_keepMain = false;
  bool m_keepUser = false;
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
// What makes the host's settings the setup needs, for the boxes that find
// none: the host's first run for this user, with the command that runs it
// for the run's configuration root.
CString HostFirstRunStep();
// The main dialog's box where the host never ran: what is missing before
// the setup can run, every step in its order (the staging, where no
// installer staged the root either, then the host's first run).
CString HostNotFound();
// Why nothing may be installed for the documents folder: "" when it and
// the setup's folder in it ("Kalvex DIVO", the log's and the record's) are
// folders or absent, else a sentence naming the one that is a link and
// where it points (the setup never writes through one).
CString LinkedDocuments();

// The lines of a file's text, each with the line end it has ("\r\n", "\n",
// or none for the last line): joined again they give the text.
std::vector<std::string> SplitLinesWithEnds(const std::string& text);
// A line without its line end.
std::string LineText(const std::string& line);
// How many bytes of line end the text ends with.
size_t LineEndLength(const std::string& text);
// Whether the text holds the line as a whole line, whatever its line end.
bool HoldsLine(const std::string& text, const std::string& line);

// Whether both paths reach one file that exists, however each is spelled.
bool SameFile(const CString& first, const CString& second);

// Creates or opens a key of the current user with full access and closes it
// again: 0, or the failing call's code.
LONG TouchUserKey(const char* key);

// Logs "Файл <path> : ОШИБКА <code> ", the line of a file that failed.
void LogFileError(FxLogger& log, const CString& path, DWORD code);

// The installation record "install.log" (UTF-8, each line ends with CR LF),
// reached from the root down: ERROR_SUCCESS, or the failing code, logged
// with the record's path each time and shown in the box "Error on create
// log file: <code>" once a run (NewRecordRun), as the log's own is.
DWORD WriteInstallLogLine(FxLogger& log, const CString& text);
void NewRecordRun();
// Appends only while the setup log is open (has a file); else nothing is
// recorded, and that is no failure of its own.
DWORD AppendInstallLog(FxLogger& log, const CString& text);
// The record's lines, each without its line end, read whole from the root
// down (a link in its place is not followed); *code ERROR_SUCCESS, also
// for a record that is missing, else why it could not be read.
std::vector<std::string> ReadInstallRecord(DWORD* code);
// The product folder a module line of the record names ("<folder>lib/
// libbelvik.so", the folder ending with "/"); "" for any other line.
std::string ModuleLineFolder(const std::string& line);
// The product folders whose modules earlier installations put on the
// autoload list, as the record names them, other than `product` (the one
// installed from now), each once, in the order the record names them.
std::vector<std::string> EarlierProductFolders(const std::vector<std::string>& record, const CString& product);

// The steps answer ERROR_SUCCESS when they did their whole work, else the
// code of the first thing that failed, which the step's failure line shows.
class FirstFailure {
 public:
  // Keeps the code unless an earlier failure was kept; 0 is no failure.
  void Add(DWORD code) {
    if (m_code == 0) m_code = code;
  }
  bool Failed() const { return m_code != 0; }
  DWORD Code() const { return m_code; }

 private:
  DWORD m_code = 0;
};

// Registry configuration: the module paths, "MenuIns" and the parameter defaults.
DWORD RegisterModules(FxLogger& log);

// What an earlier installation registered (registered.cpp). The folder a
// base ("GBASES", "ARM", "USDB") was installed into, as the dialog shows it:
// "" when none is registered or it lies where the installation puts none.
CString RegisteredFolder(const char* value);
// The host's current profile on a root an installation set up, as the
// registry spells it; "" on any other root or when it names no profile.
CString RegisteredProfile(const CString& host);
// Whether the registered base's file is gone (moved or deleted): a folder
// the run may not enter hides a file but does not make it missing.
bool RegisteredBaseMissing(const CString& registered);
// Asks, for the main bases and for the user's base, before they are
// registered in place of other registered ones, or made afresh where the
// registered files are gone (each named so); No, the default, keeps those
// (the options' KeepsMainDatabases, KeepsUserDatabase), and a base kept
// without its file fails the database step (InstallDatabases).
void KeepRegisteredBases(HWND owner, TSetupOptions& options);

// Databases, template, autoload list. Why the user cannot write a base, and
// what to do (once), go into *told, for the closing box.
DWORD InstallDatabases(const TSetupOptions& options, FxLogger& log, std::vector<CString>* told = nullptr);
// Whether the target is a database of the source's kind (the product's
// copy): a regular file that SQLite reads and that holds most of the
// source's tables, as a base of an older schema does. ERROR_SUCCESS, or
// the code that tells why it is none (schema.cpp); in *why the data layer's
// words where its guard refused the base or a file beside it.
DWORD CheckDatabase(const CString& source, const CString& target, std::string* why = nullptr);
// Brings the base at `target` (the file `checked`) up to the source: adds, in
// one transaction, every table (with the source's rows), column, index,
// view and trigger the source has and the base lacks, keeping all the base
// holds. Logs each addition, or why none could be made (the base is then as
// it was), naming the base as `shown`. ERROR_SUCCESS, or the failing code.
DWORD UpdateDatabase(const CString& source, const std::string& target, const struct stat& checked,
                     const CString& shown, FxLogger& log);
// Bases several users share (sharing.cpp). Why the run's user cannot write
// the base (the file, or its folder for SQLite's journal), and in *advice
// what to do: "" when they can.
CString UnwritableBase(const kvx::PlacedFile& base, const CString& shown, bool usersBase, CString* advice);
// Whether what the run makes in the folder is shared with its group: the
// folder is setgid and its group's to write, not every user's, and the
// run's user (never root) is of that group.
bool SharedWithGroup(const struct stat& folder);
// The folder just made for the main bases (its descriptor `made`, reached
// as `placed`) gets 02775 where its folder is shared, else 0755.
void ShareMadeFolder(int made, const kvx::PlacedFile& placed);
// The mode of a main base copied into the folder of the descriptor: 0664
// where it is shared, else 0644.
int CopiedBaseMode(int folder);
// Run with root's rights: why root may not keep bases in `folder` (`below`
// names a base's place in it, "Data/gbases.db"): a folder or a link on the
// way to it another user may change (data/rootsway.h), the folder too; and
// in *advice what to do. "" for none.
CString RootsFolderRefusal(const CString& folder, const char* below, CString* advice);
// Run with root's rights: why the base is one root may not open (another
// user's, or writable by a group other than root's or by everyone), and in
// *advice what to do; "" for none.
CString RootsRefusal(const kvx::PlacedFile& base, const CString& shown, CString* advice);
DWORD CopyTemplate(FxLogger& log, const CString& hostFolder);
// Puts the two modules on the list: the lines an earlier installation
// recorded for another product folder give their place to this product's,
// the user's lines stay. A line of the product's modules that names another
// file (a missing one, or another product folder's) fails the step; what to
// do goes into *told, for the closing box.
DWORD RegisterAutoLoad(const CString& host, FxLogger& log, std::vector<CString>* told = nullptr);

// Host profiles.
// "Software\RUDodo\<host>\Profiles": one subkey per profile, the current one in its unnamed value.
CString ProfilesKey(const CString& host);
bool FillProfileList(CComboBox& combo, const CString& host, bool offerNewName);
// The hosts under "Software\RUDodo" that are hosts: "ZWCAD <version>" keys with profiles.
std::vector<CString> FindTargetPrograms();
// Whether the key name is one of a host the setup offers: "ZWCAD <version>",
// one name without a path separator.
bool IsTargetProgramName(const CString& name);
// The existing profile's name as the registry spells it; "" when there is none.
CString FindProfile(const CString& host, const CString& profile);
bool ProfileExists(const TSetupOptions& options);
bool CreateProfileCopy(const TSetupOptions& options);
DWORD ConfigureProfile(const TSetupOptions& options, FxLogger& log);
DWORD ActivateProfile(const TSetupOptions& options);
// True when the profile existed or was copied and has been configured and
// activated; *failure gets the code of the first write that failed (or of
// the copy), ERROR_SUCCESS when everything was written.
bool SetupProfile(const TSetupOptions& options, FxLogger& log, DWORD* failure = nullptr);
// The search paths the installation appends the product's folders to
// ("Font", "HatchPat", "SRCHPATH", "ZWCAD").
bool IsSearchPathValue(const CString& name);
// The values the installation sets in a profile's "Config": the templates and the search paths.
bool IsProfileValue(const CString& name);
// Deletes the menu values of the catalog module that the host remembered in
// the profile; the profile's other menus stay.
DWORD RemoveProductMenu(const CString& host, const CString& profile);
// What earlier installations wrote into the profiles of the hosts the setup
// offers for another product folder (EarlierProductFolders), pointed at
// this one, each named in the log: the additions of the search paths, in
// place, and the catalog module's menu the host remembered from there.
DWORD RepointProfiles(FxLogger& log);

// What the installation changed in the host's keys, recorded under the maker
// key ("KVX\\Installed") so that the removal gives the user's values back as
// they were (changes.cpp).
// A registry value as it stands: its type and bytes.
struct RawValue {
  bool present = false;
  DWORD type = 0;
  std::string bytes;
};
RawValue ReadRawValue(const CString& key, const CString& name);
DWORD WriteRawValue(const CString& key, const CString& name, const RawValue& value);
// One value the setup wrote: where, what it wrote, what it replaced.
struct ValueChange {
  CString record;  // the record's own key
  CString key;
  CString name;
  RawValue original;  // not present: the setup added the value
  std::string written;
};
std::vector<ValueChange> ReadValueChanges();
// Writes the string value; first records what the value held, byte for byte,
// or that it was missing, unless it still holds what an installation wrote.
DWORD SetRecordedString(const CString& key, const CString& name, const CString& text);
// Rewrites a string value as `repoint` turns it (an earlier product
// folder's paths into this one's), and what its record says the setup
// wrote alike, the user's original kept; a value without a record gets
// one whose original is the value as `original` turns it (without the
// product's paths). *changed: whether the value was rewritten.
DWORD RepointRecordedString(const CString& key, const CString& name,
                            const std::function<std::string(const std::string&)>& repoint,
                            const std::function<std::string(const std::string&)>& original, bool* changed);
// A profile the setup is about to copy: the removal may delete it again.
DWORD RecordCreatedProfile(const CString& host, const CString& profile);
// A key that is missing now (a profile's "Config" or "Menus"): the removal
// deletes it when nothing is left in it.
DWORD RecordMissingKey(const CString& key);
struct HostProfile {
  CString host;
  CString profile;
};
// The profiles the installations copied that are still there.
std::vector<HostProfile> CreatedProfiles();
// Every profile of every host the setup offers.
std::vector<HostProfile> HostProfiles();
// A value of a profile's "Config" that holds what the installation writes:
// a template of the product or a search path with the product's folders.
struct ProfileValue {
  HostProfile profile;
  CString name;
};
// Once the record has been given back, these are the setup's values that no
// record could give back (the record was lost, or the host rewrote them).
std::vector<ProfileValue> ProductValuesInProfiles();
// Gives back every recorded value in a key that is still there, deletes the
// recorded missing keys that are empty again, and points a current profile
// that names a deleted one at one that exists.
DWORD RestoreRecordedChanges();

// The installation. HostSettingsFolderExists: the host has run for this user.
bool HostSettingsFolderExists(const CString& host);
// Why the setup cannot work with the dialog's fields, in words: a database
// folder that is empty or relative (it would lead wherever the setup runs),
// a profile name that is empty or holds "\" (a separator of registry keys);
// "" when it can.
CString OptionsRefusal(const TSetupOptions& options);
// Answers true only when every step succeeded (the closing box says which).
bool RunSetup(CWnd* parent, const TSetupOptions& options);

// The removal. Changes the registry first and deletes files only once that
// succeeded, so the configuration never names a file that is gone; answers
// true when everything was removed, and tells the user what was not.
bool RunUninstall();
// Takes the module lines out of the autoload list of the last installation's
// host (installedHost when the record names none) and empties the
// installation record; ERROR_SUCCESS, or the failing code and *failedFile.
DWORD RemoveAutoLoad(const CString& installedHost = CString(), CString* failedFile = nullptr);
// An installation that registers a database again takes it over from the
// record of an earlier removal that was still to delete it: that removal's
// entries naming the file go. ERROR_SUCCESS, or the failing write's code.
DWORD ForgetRemovalOf(const CString& database);

// One installation or removal of a user at a time: an exclusive flock on
// "setup.lock" in the folder of the user's hive, a file of the user's alone
// (win/runas/userlock.h). A run that finds it held waits at most the given time;
// Refused() then tells whether the run must not go on (another run holds it,
// or the lock cannot be used: it fails closed), and Refusal() what the box
// says (rights.cpp).
class SetupLock {
 public:
  enum Kind { kUnknown, kInstallation, kRemoval };
  SetupLock(Kind kind, int waitMilliseconds);
  ~SetupLock();
  SetupLock(const SetupLock&) = delete;
  SetupLock& operator=(const SetupLock&) = delete;
  bool Refused() const { return m_refused; }
  CString Refusal(Kind waiting) const;

 private:
  int m_fd = -1;
  Kind m_heldBy = kUnknown;
  bool m_refused = false;
  std::string m_problem;  // why the lock cannot be used, naming its file
};

// The shell: the main dialog's help, the program's start.
void ShowSetupHelp(CWnd* window);
bool IsUninstallSwitch(const std::string& commandLine);
// Runs the program for the command line (the arguments after the program's
// name, joined by blanks): 0 when it did its work completely, else 1.
int RunHarlen(const std::string& commandLine);

}  // namespace harlen
