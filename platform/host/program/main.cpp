// kalvex-host: the CAD host stand-in as a program. It loads the plug-in
// modules of the user's autoload list, opens a drawing, runs a script or the
// terminal's command line, and writes the drawing and its pictures at exit.
// docs/host-program.md describes the options, the script syntax and the
// exit status.
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/dlgdriver.h"
#include "framework/quoting.h"
#include "arenas.h"
#include "host/host.h"
#include "hugepages.h"
#include "runfiles.h"
#include "terminal.h"
#include "unsaved.h"
#include "win/asread.h"
#include "win/runas/identity.h"
#include "win/product.h"
#include "win/readfile.h"
#include "win/rootfolder.h"
#include "win/safesave.h"
#include "win/scriptfile.h"
#include "win/stores.h"
#include "win/runas/trusted.h"
#include "win/windows.h"

namespace fs = std::filesystem;

namespace {

const char* const kHostName = kvx::host::kHostKeyName;
const char kAutoLoadList[] = "AppAutoLoad.app";

const char kUsage[] =
    "Usage: kalvex-host [options]\n"
    "  --root DIR              keep the registry, documents and application data in DIR\n"
    "                          (the same as KALVEX_ROOT)\n"
    "  --open FILE.dxf         open this drawing (else a new drawing)\n"
    "  --script FILE           run the lines of FILE as typed input, then exit\n"
    "                          (else read commands from the terminal)\n"
    "  --save FILE.dxf         save the drawing at exit (as DXF; a .dwg name is refused)\n"
    "  --svg FILE.svg          write a picture of model space at exit\n"
    "  --graphics FILE.jsonl   write what model space draws, one primitive a line, at exit\n"
    "  --stage-install PRODUCT write the installation folder and the product folder PRODUCT\n"
    "                          into the machine hive of --root, as an installer would, and exit\n"
    "  --help, -h, -?, /?      show this text\n"
    "Exit status: 0 success, 1 a failure during the run, 2 wrong options.\n";

struct Options {
  std::optional<std::string> root, open, script, save, svg, graphics, stage;
  bool help = false;
};

// The drawing files: a DXF drawing to open, and at exit the drawing as DXF,
// its picture (SVG) and its primitives (JSON lines). Each answers false with
// the reason.
bool OpenDrawing(const std::string& path, std::string& error, const std::string& documentName = std::string(),
                 kvx::FileAsRead* asRead = nullptr) {
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> drawing = kvx::host::ReadDxfFile(path.c_str(), report);
  if (asRead != nullptr) *asRead = report.asRead;
  for (const std::string& note : report.notes) zcutPrintf("\n%s: %s", kvx::EscapedValue(path).c_str(), note.c_str());
  if (!drawing) {
    error = report.error;  // it names the line
    return false;
  }
  kvx::host::OpenDocument(std::move(drawing), documentName.empty() ? path : documentName);
  return true;
}

// The name of a new file for a drawing whose save failed:
// "<stem>.unsaved.dxf", "<stem>.unsaved-<n>.dxf" for n > 1. A stem too long
// for a name of the folder's file system is shortened, never within a
// character.
std::string UnsavedName(const fs::path& folder, const std::string& stem, int n) {
  const std::string tail = (n == 1 ? std::string(".unsaved") : kvx::Format(".unsaved-%d", n)) + ".dxf";
  long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (longest <= 0) longest = NAME_MAX;
  size_t keep = stem.size();
  if (keep + tail.size() > static_cast<size_t>(longest)) {
    keep = tail.size() < static_cast<size_t>(longest) ? static_cast<size_t>(longest) - tail.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
  }
  return (folder / (stem.substr(0, keep) + tail)).string();
}

// The save was checked before the run; when it fails all the same (a full
// disk, the folder removed meanwhile), the drawing goes to a new file beside
// the target, else into the root (KALVEX_ROOT, or the documents folder),
// which the message names: nothing of a run is lost to a save. Such a file is
// only ever made new, never through a link nor over anything that has its
// name (kvx::NewFilesOnly); a name taken meanwhile moves on to the next
// number, and a name of the run's other files (a picture written after it
// would replace it) is passed over. When none can be written the message
// says the drawing was saved nowhere and where it was tried. The run fails
// either way.
bool SaveDrawing(const std::string& path, const kvx::host::RunFiles& runFiles, std::string& error) {
  ZcDbDatabase* database = curDoc()->database();
  // What the save left out of the drawing is told as what the open left out.
  std::vector<std::string> notes;
  Zcad::ErrorStatus saved = kvx::host::WriteDxfFile(database, path.c_str(), &error, &notes);
  for (const std::string& note : notes) zcutPrintf("\n%s: %s", kvx::EscapedValue(path).c_str(), note.c_str());
  if (saved == Zcad::eOk) return true;
  if (!error.empty() && error.back() != '.') error += '.';
  std::vector<fs::path> folders{fs::path(path).parent_path()};
  if (folders.back().empty()) folders.back() = ".";
  if (const char* root = std::getenv("KALVEX_ROOT"); root != nullptr && *root != '\0') {
    folders.push_back(root);
  } else {
    char documents[MAX_PATH];
    if (SHGetSpecialFolderPath(nullptr, documents, CSIDL_PERSONAL, TRUE)) folders.push_back(documents);
  }
  std::string stem = fs::path(path).stem().string();
  if (stem.empty()) stem = "drawing";
  // Names taken while the drawing was written: a few, then the next folder.
  constexpr int kMostTaken = 8;
  std::vector<std::string> tried;
  kvx::NewFilesOnly exclusive;
  for (const fs::path& folder : folders) {
    std::string other;
    for (int n = 1, taken = 0; taken <= kMostTaken; ++n) {
      other = UnsavedName(folder, stem, n);
      std::error_code ec;
      if (fs::exists(fs::symlink_status(other, ec)) || runFiles.Names(other)) continue;
      std::string ignored;
      errno = 0;
      if (kvx::host::WriteDxfFile(database, other.c_str(), &ignored) == Zcad::eOk) {
        error += " The drawing was saved as " + kvx::QuotedValue(other) + " instead.";
        return false;
      }
      // Taken meanwhile, whatever the save met there: the next number.
      if (errno != EEXIST && !fs::exists(fs::symlink_status(other, ec))) break;
      ++taken;
    }
    tried.push_back(kvx::QuotedValue(other));
  }
  std::string where;
  for (size_t i = 0; i < tried.size(); ++i)
    where += (i == 0 ? " as " : i + 1 == tried.size() ? " nor as " : ", as ") + tried[i];
  error += " The drawing was saved nowhere: it could not be written" + (where.empty() ? std::string(" elsewhere") : where) +
           " either.";
  return false;
}

// A picture is written as the drawing is walked, and even when the drawing
// did not fit its draw budget; the run then fails with the reason.
using PictureWriter = Zcad::ErrorStatus (*)(ZcDbDatabase*, const char*, std::string*, bool*);
bool WritePictureFile(const std::string& path, PictureWriter write, std::string& error) {
  ZcDbDatabase* database = curDoc()->database();
  bool complete = true;
  if (write(database, path.c_str(), &error, &complete) != Zcad::eOk) return false;
  if (complete) return true;
  error = kvx::EscapedValue(path) + " holds a part of the drawing only: " +
          kvx::host::DrawBudgetMessage(kvx::host::DrawBudget::ForDrawing(database));
  return false;
}

bool WritePicture(const std::string& path, std::string& error) {
  return WritePictureFile(path, kvx::host::WriteDrawingSvg, error);
}

bool WriteGraphics(const std::string& path, std::string& error) {
  return WritePictureFile(path, kvx::host::WriteDrawingJsonLines, error);
}

// What a dialog's preview drew, which "dlg show" writes beside the picture
// of the drawing under a name the run makes up: it passes over the run's own
// files, and is written as the pictures are.
bool WriteDialogPicture(const std::string& path, const std::string& svg, const kvx::host::RunFiles& runFiles,
                        std::string& error) {
  std::string which;
  if (runFiles.Names(path, &which)) {
    error = kvx::QuotedValue(path) + " names the file of " + which + "; the picture was not written.";
    return false;
  }
  const kvx::SafeSaveResult saved = kvx::SaveFileSafely(
      path, [&](int fd) { return kvx::WriteAll(fd, svg.data(), svg.size()); }, kvx::SaveFlush::kBySystem);
  error = saved.message;
  return static_cast<bool>(saved);
}

// Why a drawing cannot be saved under the name: a ".dwg" name would hold
// DXF text (this program writes no DWG), which a program that opens it by
// its name would take for a broken DWG file. "" for any other name.
std::string DwgSaveRefusal(const std::string& path) {
  const std::string extension = kvx::Utf8ToLower(fs::path(path).extension().string());
  if (extension != ".dwg") return std::string();
  return kvx::QuotedValue(path) + " names a DWG file, and DWG files are not written: the drawing is saved as DXF; "
         "name a .dxf file (" + kvx::QuotedValue(fs::path(path).replace_extension(".dxf").string()) + ").";
}

// Reads the options; false with the reason for options that make no sense.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
  const struct {
    const char* name;
    std::optional<std::string> Options::*value;
  } kValued[] = {{"--root", &Options::root},     {"--open", &Options::open}, {"--script", &Options::script},
                 {"--save", &Options::save},     {"--svg", &Options::svg},   {"--graphics", &Options::graphics},
                 {"--stage-install", &Options::stage}};
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?") {
      options.help = true;
      continue;
    }
    bool known = false;
    for (const auto& v : kValued) {
      if (arg != v.name) continue;
      known = true;
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        error = arg + " needs a value";
        return false;
      }
      if (options.*v.value) {
        error = arg + " is given twice";
        return false;
      }
      options.*v.value = argv[++i];
    }
    if (!known) {
      error = (arg.rfind("-", 0) == 0 ? "unknown option " : "unexpected argument ") + kvx::EscapedValue(arg);
      return false;
    }
  }
  return true;
}

// The files of the run, each by its option.
kvx::host::RunFiles RunFilesOf(const Options& options) {
  std::vector<kvx::host::RunFile> files;
  const struct {
    const char* name;
    const std::optional<std::string>& path;
    bool output;
  } named[] = {{"--open", options.open, false},
               {"--script", options.script, false},
               {"--save", options.save, true},
               {"--svg", options.svg, true},
               {"--graphics", options.graphics, true}};
  for (const auto& file : named)
    if (file.path) files.push_back({file.name, *file.path, file.output});
  return kvx::host::RunFiles(std::move(files));
}

void Print(const std::string& text) { zcutPrintf("%s", text.c_str()); }

// The folder of the host's per-user settings; the host makes it on its
// first run, and with it its profile "Default" in the registry. It is made
// and reached as the autoload list in it is (win/runas/trusted.h): "" with the
// reason when another user could have written or named a folder of it.
std::string SettingsFolder(std::string& error) {
  char appData[MAX_PATH];
  if (!SHGetSpecialFolderPath(nullptr, appData, CSIDL_APPDATA, FALSE)) {
    error = "The folder of the host's settings cannot be made; no modules are loaded.";
    return std::string();
  }
  fs::path folder = fs::path(appData) / "RUDodo" / kHostName;
  const int made = kvx::OpenTrusted(folder.string(), kvx::TrustedOpen::kMakeFolder, &error);
  if (made < 0) {
    if (error.empty()) error = kvx::EscapedValue(folder.string()) + ": " + std::strerror(errno);
    error = "The folder of the host's settings cannot be made: " + error + "; no modules are loaded.";
    return std::string();
  }
  close(made);
  return folder.string();
}

// False when the registry could not record it: the run fails, as every
// write that fails does.
bool RecordProfile() {
  std::string key = std::string("Software\\RUDodo\\") + kHostName + "\\Profiles";
  const unsigned failures = kvx::GetRegistryFailureCount();
  HKEY profiles = nullptr, profile = nullptr;
  LONG code = RegCreateKeyEx(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &profiles, nullptr);
  if (code == ERROR_SUCCESS) {
    code = RegCreateKeyEx(profiles, "Default", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &profile, nullptr);
    if (profile) RegCloseKey(profile);
    DWORD size = 0;
    if (code == ERROR_SUCCESS && RegQueryValueEx(profiles, nullptr, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS)
      code = RegSetValueEx(profiles, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Default"), 7);
    RegCloseKey(profiles);
  }
  if (code != ERROR_SUCCESS) {
    // The registry's words name the file and why, unless it told them itself.
    const std::string untold = kvx::GetRegistryFailureCount() != failures ? kvx::GetRegistryFailureUntold() : "";
    Print("\nCannot record the host profile in the registry: " +
          (untold.empty() ? kvx::ErrorWords(static_cast<DWORD>(code)) : untold) + ".");
  }
  return code == ERROR_SUCCESS;
}

// What an unknown command adds while no plug-in module is loaded: a root
// nobody set up loads none, and every command of the system is unknown
// there. It names the setup's commands from the product folder this program
// belongs to (bin/ beside harlen, the product folder above it), the staging
// step only while the machine hive names no installation; the run itself
// is the host's first run. Without a root only a system installer could
// have staged the installation (the staging writes into a root alone):
// where none did, the setup cannot run for this user, and the hint names
// the root instead.
std::string WithoutModulesHint() {
  const std::string product = kvx::ProductOfThisProgram();
  const std::string harlen = product.empty() ? "harlen" : kvx::ShellWord(product + "/bin/harlen");
  const char* root = std::getenv("KALVEX_ROOT");
  const bool staged = !kvx::host::HostLocation().empty();
  std::string hint = "No plug-in module is loaded: Kalvex is not set up ";
  if (root && *root) {
    hint += "for the configuration root " + kvx::QuotedValue(root) + ". Its setup: " + harlen + " --root " +
            kvx::ShellWord(root);
    if (!staged) hint += ", once " + kvx::StagingCommand(root) + " has staged the installation";
  } else {
    const std::string host = product.empty() ? "kalvex-host" : kvx::ShellWord(product + "/bin/kalvex-host");
    hint += "for this user without a configuration root. A root it was set up in is named with --root DIR "
            "(or KALVEX_ROOT=DIR): " + host + " --root DIR";
    if (staged)
      hint += "; its setup for this user without a root: " + harlen;
    else
      hint += "; a new root DIR is set up by " + kvx::StagingCommand("DIR") + ", a run of " + host +
              " --root DIR and " + harlen + " --root DIR";
  }
  return hint + " (README.md, \"A user's own root\").";
}

// An autoload list names a few modules; a larger file is none.
constexpr size_t kMostAutoLoadListBytes = size_t{1} << 20;

// The modules of the autoload list, one path a line; a relative path is
// taken from the list's folder.
bool ReadAutoLoadList(const fs::path& list, std::vector<std::string>& modules, std::string& error) {
  // It names code the run loads: it is taken only where no other user could
  // have written or named it, and read from the descriptor so checked.
  std::string why;
  const int fd = kvx::OpenTrusted(list.string(), kvx::TrustedOpen::kFile, &why);
  if (fd < 0 && why.empty()) return true;
  if (fd < 0) {
    error = "the autoload list " + kvx::EscapedValue(list.string()) + " is not read, no module of it is loaded: " + why;
    return false;
  }
  struct stat info;
  std::string text, problem;
  const bool read = fstat(fd, &info) == 0 &&
                    kvx::ReadOpenFile(fd, info, kMostAutoLoadListBytes, list.string(), text, &problem);
  const int failure = errno;
  close(fd);
  if (!read) {
    error = "cannot read the autoload list " + kvx::EscapedValue(list.string()) + ": " +
            (problem.empty() ? std::string(std::strerror(failure)) : problem);
    return false;
  }
  std::istringstream in(text);
  std::string line;
  for (bool first = true; std::getline(in, line); first = false) {
    if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    size_t begin = line.find_first_not_of(" \t\r"), end = line.find_last_not_of(" \t\r");
    if (begin == std::string::npos) continue;
    fs::path module = line.substr(begin, end - begin + 1);
    modules.push_back((module.is_absolute() ? module : list.parent_path() / module).string());
  }
  return true;
}

}  // namespace

int Run(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "kalvex-host: %s (see --help)\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.root) {
    std::error_code ec;
    // A root that does not exist yet is made as KALVEX_ROOT's is (win/runas/identity.h).
    if (fs::exists(fs::symlink_status(*options.root, ec)) && !fs::is_directory(*options.root, ec)) {
      std::fprintf(stderr, "kalvex-host: --root %s is not a folder\n", kvx::EscapedValue(*options.root).c_str());
      return 2;
    }
    setenv("KALVEX_ROOT", fs::absolute(*options.root).c_str(), 1);
  }
  // Run by root on a root another user may change, the run is that user's
  // from here on, its script, drawings and outputs too (docs/host-program.md):
  // it starts anew as theirs (win/runas/identity.h).
  if (!kvx::SettleRunIdentity(&error)) {
    std::fprintf(stderr, "kalvex-host: %s\n", error.c_str());
    return 1;
  }
  // A folder that holds more than a root (a source checkout) is not taken
  // for one: nothing is written into it.
  if (const std::string notRoot = kvx::NoConfigurationRoot(); !notRoot.empty()) {
    std::fprintf(stderr, "kalvex-host: %s\n", notRoot.c_str());
    return 1;
  }
  if (options.stage) {
    // Only ever into a sandbox root: without one the machine hive is the system's.
    if (!options.root) {
      std::fputs("kalvex-host: --stage-install needs --root (see --help)\n", stderr);
      return 2;
    }
    if (!kvx::host::StageInstallation(*options.root, *options.stage, error)) {
      std::fprintf(stderr, "kalvex-host: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (options.save)
    if (const std::string dwg = DwgSaveRefusal(*options.save); !dwg.empty()) {
      std::fprintf(stderr, "kalvex-host: --save %s\n", dwg.c_str());
      return 2;
    }
  const kvx::host::RunFiles runFiles = RunFilesOf(options);
  if (!runFiles.Check(error)) {
    std::fprintf(stderr, "kalvex-host: %s\n", error.c_str());
    return 2;
  }
  // Read whole before anything runs: a FIFO, a device, a file too large or
  // a line too long is refused at once (win/scriptfile.h).
  kvx::ScriptFile scriptFile;
  if (options.script && !scriptFile.Open(*options.script, &error)) {
    std::fprintf(stderr, "kalvex-host: cannot read the script %s: %s\n", kvx::EscapedValue(*options.script).c_str(),
                 error.c_str());
    return 1;
  }

  std::vector<std::string> failures;
  size_t unkept = 0;  // failed script lines past those the session keeps
  std::string unsaved;  // the changes of a drawing nobody said to save or drop
  unsigned long storesTold = 0;  // the failed stores (win/stores.h) the run has told, as it ended
  // A file that cannot be read or written: shown, and the run fails. Its
  // name is escaped as the messages about it escape it.
  // The drawing that cannot be opened ends the run before anything else is
  // done: it is told once, first, by the run's closing line on standard error.
  auto fileFailed = [&](const std::string& path, const std::string& why, bool ends = false) {
    const std::string shown = kvx::EscapedValue(path);
    std::string message = why.find(shown) == std::string::npos ? shown + ": " + why : why;
    if (ends) {
      failures.insert(failures.begin(), message);
      return;
    }
    Print("\n" + message);
    failures.push_back(message);
  };
  {
    // At a terminal a person types with line editing and history and
    // answers dialogs and message boxes there too; a script or a pipe is
    // read as it comes.
    std::string onScreen;  // what the command line printed since its last line break
    bool terminal = !options.script && kvx::host::Terminal::Interactive();
    std::unique_ptr<kvx::host::Terminal> keyboard;
    if (terminal) keyboard = std::make_unique<kvx::host::Terminal>([&onScreen] { return std::exchange(onScreen, ""); });
    kvx::StreamLineSource stream(options.script ? scriptFile.Stream() : std::cin);
    kvx::ILineSource& input = keyboard ? static_cast<kvx::ILineSource&>(*keyboard) : stream;
    std::unique_ptr<kvx::ConsoleUiDriver> console =
        keyboard ? std::make_unique<kvx::ConsoleUiDriver>(*keyboard, std::cout)
                 : std::make_unique<kvx::ConsoleUiDriver>(std::cin, std::cout);
    kvx::host::SessionOptions sessionOptions;
    sessionOptions.name = options.script ? kvx::EscapedValue(*options.script) : std::string("terminal");
    sessionOptions.script = options.script.has_value();
    sessionOptions.keepTranscript = false;
    sessionOptions.withoutModules = WithoutModulesHint();
    if (!options.script) sessionOptions.uiDriver = console.get();
    sessionOptions.output = [&onScreen](const std::string& text) {
      std::cout << text << std::flush;
      size_t lineBreak = text.rfind('\n');
      onScreen = lineBreak == std::string::npos ? onScreen + text : text.substr(lineBreak + 1);
    };
    kvx::host::Session session(input, sessionOptions);
    // "dlg show" writes what the dialog's previews drew beside the picture of the drawing.
    if (options.svg && session.Driver() != nullptr) {
      const fs::path svg(*options.svg);
      const fs::path folder = svg.parent_path().empty() ? fs::path(".") : svg.parent_path();
      session.Driver()->SetPictureFolder(
          folder.string(), svg.stem().string(),
          [&runFiles](const std::string& path, const std::string& picture, std::string& why) {
            return WriteDialogPicture(path, picture, runFiles, why);
          });
    }

    std::string settingsError;
    std::string settings = SettingsFolder(settingsError);
    // A hive that cannot be read (a FIFO at its name, a file past its size,
    // one that does not parse) reads as empty: the run goes on, and fails
    // naming it.
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
      const std::string unread = kvx::GetHiveError(hive);
      if (!unread.empty()) failures.push_back("cannot read the registry: " + unread);
    }
    if (!RecordProfile()) failures.push_back("cannot record the host profile in the registry");
    // Every store that fails after it fails the run: during a command as the
    // command's failure, elsewhere (a module's entry, the drawing's opening)
    // when the run ends.
    const unsigned long storesBefore = kvx::GetStoreFailureCount();
    storesTold = storesBefore;
    std::vector<std::string> modules;
    if (settings.empty()) {
      Print("\n" + settingsError);
      failures.push_back(settingsError);
    } else if (!ReadAutoLoadList(fs::path(settings) / kAutoLoadList, modules, error)) {
      Print("\n" + error);
      failures.push_back(error);
    }
    for (const std::string& module : modules) {
      std::string reason;
      if (!session.LoadModule(module, &reason))
        failures.push_back("cannot load module " + kvx::EscapedValue(module) + ": " + reason);
    }

    session.LoadProfileMenus();

    bool opened = true;
    kvx::FileAsRead openedAsRead;
    if (options.open && !OpenDrawing(*options.open, error, std::string(), &openedAsRead)) {
      opened = false;
      fileFailed(*options.open, error, true);
    }
    if (!options.open) {
      // A new drawing starts from the profile's template; without one it is the host's plain new drawing.
      error.clear();
      std::string template_ = kvx::host::NewDrawingTemplate(error);
      if (template_.empty() && !error.empty())
        fileFailed("QnewTemplate", error);
      else if (!template_.empty() && !OpenDrawing(template_, error, "Drawing1.dxf"))
        fileFailed(template_, error);
    }
    if (opened) {
      // A drawing the run changed is saved, dropped or kept open as the
      // person at the terminal answers; a run that cannot ask says so.
      // The file the person names at the question: one a save can write,
      // and none the run reads or writes besides (the opened drawing is
      // what a save is for). No option was typed for it: the refusal names
      // only the option of the file it would replace.
      const auto checkSave = [&runFiles](const std::string& path, std::string& why) {
        why = DwgSaveRefusal(path);
        if (!why.empty()) return false;
        const kvx::SafeSaveResult writable = kvx::CheckSaveTarget(path);
        if (!writable) {
          why = writable.message;
          return false;
        }
        std::string which;
        if (!runFiles.Names(path, &which) || which == "--open") return true;
        why = kvx::QuotedValue(path) + " is the file of " + which +
              (which == "--script" ? ", which the run reads; the drawing would replace it."
                                   : ", which the run writes after the drawing and which would replace it.") +
              " Save the drawing under another name.";
        return false;
      };
      bool asked = false;  // the drawing goes where the person said at the question
      for (;;) {
        session.Run();
        if (options.save || !kvx::host::DrawingModified(curDoc()->database())) break;
        const std::string name = *curDoc()->fileName() ? curDoc()->fileName() : curDoc()->docTitle();
        using Answer = kvx::host::ChangesAnswer;
        const Answer answer =
            keyboard ? kvx::host::AskAboutChanges(*keyboard, name, options.open.value_or(""), checkSave) : Answer();
        if (answer.kind == Answer::kBack && session.Resume()) continue;
        if (answer.kind == Answer::kSave) options.save = answer.path, asked = true;
        if (answer.kind != Answer::kSave && answer.kind != Answer::kDrop) unsaved = kvx::host::ChangesNotSaved(name);
        break;
      }
      if (options.script) {
        for (const std::string& f : session.Failures()) failures.push_back(f);
        unkept += session.FailureCount() - session.Failures().size();
      }
      const std::string store = session.UntoldStoreFailure(storesBefore);
      storesTold = kvx::GetStoreFailureCount();
      if (!store.empty()) {
        Print("\n" + store);
        failures.push_back(store);
      }
      // The drawing opened is replaced only while it is still the file the
      // run read: another run may have saved it meanwhile, and its drawing
      // stays; this one goes beside it (SaveDrawing).
      std::optional<kvx::ReplacesOnlyAsRead> asRead;
      if (options.open) asRead.emplace(*options.open, openedAsRead);
      const auto saveDrawing = [&runFiles](const std::string& path, std::string& why) {
        return SaveDrawing(path, runFiles, why);
      };
      const struct {
        const std::optional<std::string>& path;
        std::function<bool(const std::string&, std::string&)> write;
      } kOutputs[] = {{options.save, saveDrawing}, {options.svg, WritePicture}, {options.graphics, WriteGraphics}};
      for (const auto& output : kOutputs) {
        if (!output.path) continue;
        bool written = false;
        try {
          written = output.write(*output.path, error);
        } catch (const std::bad_alloc&) {
          error = "out of memory while writing it";
        }
        if (!written) fileFailed(*output.path, error);
        // Named at the question, perhaps by a name alone: where it went, in full.
        if (written && asked && &output.path == &options.save) {
          std::error_code ec;
          const fs::path full = fs::absolute(*output.path, ec).lexically_normal();
          Print("\nThe drawing was saved as " + kvx::QuotedValue(ec ? *output.path : full.string()) + ".");
        }
      }
    }
  }
  // The modules' unloading, as the session ended, may store too (a log's
  // last lines): outside every command, it fails the run as such a store
  // does.
  if (kvx::GetStoreFailureCount() > storesTold) failures.push_back(kvx::GetRunFailure());
  if (!unsaved.empty()) std::fprintf(stderr, "kalvex-host: %s\n", unsaved.c_str());
  if (failures.empty()) return 0;
  size_t others = failures.size() - 1 + unkept;
  std::string more = others > 0 ? kvx::Format(" (and %zu more)", others) : std::string();
  std::fprintf(stderr, "kalvex-host: %s%s\n", failures.front().c_str(), more.c_str());
  return 1;
}

// Running out of memory anywhere is reported and ends the run with status 1,
// never with an abort.
int main(int argc, char** argv) {
  // Run again with the huge pages as the run starts: after root's warning
  // of the product's folders, before a run handed to a user takes the
  // user's identity.
  std::string refused;
  if (!kvx::StartRun(&argc, &argv, &refused, kvx::host::RestartWithHugePages)) {
    std::fprintf(stderr, "kalvex-host: %s\n", refused.c_str());
    return 1;
  }
  kvx::host::OneArenaUnderAnAddressSpaceLimit();
  kvx::LetWritesFailPastTheSizeLimit();
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("kalvex-host: out of memory; the run ends\n", stderr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kalvex-host: %s; the run ends\n", e.what());
  }
  return 1;
}
