// The host program kalvex-host: its options, its autoload list, and a
// script driving the test plug-in from end to end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "drawing_text.h"
#include "fanout.h"
#include "framework/quoting.h"
#include "framework/testing/xml_texts.h"
#include "host/files/dxffile.h"
#include "save_checks.h"
#include "session_fixture.h"
#include "win/product.h"
#include "win/registry.h"
#include "shell_text.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

using kvx::host::testing::Quote;
using kvx::host::testing::Read;

class HostProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/hostprog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // As the program spells its root: one folder, one spelling.
    root = fs::path(pattern).lexically_normal();
  }
  void TearDown() override { fs::remove_all(root); }

  // `limits` goes before the program in the shell line (ulimit ...); a
  // `loader` starts the program as its argument.
  Result Run(const std::vector<std::string>& args, const std::string& limits = std::string(),
             const std::string& loader = std::string()) {
    std::string command = (limits.empty() ? std::string() : limits + "; exec ") +
                          (loader.empty() ? std::string() : Quote(loader) + " ") + Quote(KVX_HOST_PROGRAM);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >" + Quote((root / "out").string()) + " 2>" + Quote((root / "err").string()) + " </dev/null";
    Result r;
    int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Read(root / "out");
    r.err = Read(root / "err");
    return r;
  }
  // The host's first run on the root, which sets it up: from then on the
  // user's own folders may lie in it beside the root's.
  void FirstRun() {
    Result first = Run({"--root", root.string(), "--script", "/dev/null"});
    ASSERT_EQ(first.status, 0) << first.err;
  }
  fs::path Script(const std::string& text) {
    fs::path path = root / "test.scr";
    std::ofstream(path) << text;
    return path;
  }
  // Runs the host with `args` on a script that holds the run (the test
  // plug-in's "tphold"), after the checks before the run, while `meanwhile`
  // changes what the run is to write, then draws a line.
  // The folder it holds on lies in the root, which a first run sets up for it.
  Result RunChangedMeanwhile(std::vector<std::string> args, const std::function<void()>& meanwhile) {
    if (!fs::exists(root / "registry")) FirstRun();
    const fs::path hold = root / "hold";
    fs::remove_all(hold);
    fs::create_directories(hold);
    const fs::path script = root / "held.scr";
    std::ofstream(script) << "tphold " << hold.string() << "\ntpline 0,0 10,0\n";
    args.insert(args.end(), {"--script", script.string()});
    Result r;
    std::thread host([&] { r = Run(args); });
    for (int waited = 0; !fs::exists(hold / "held") && waited < 30000; waited += 10) usleep(10000);
    meanwhile();
    std::ofstream(hold / "go") << "";
    host.join();
    return r;
  }
  // The user's autoload list of the host under the root.
  void AutoLoad(const std::vector<std::string>& modules) {
    fs::path folder = root / "AppData" / "RUDodo" / "ZWCAD 2011";
    fs::create_directories(folder);
    std::ofstream list(folder / "AppAutoLoad.app");
    for (const std::string& m : modules) list << m << "\r\n";
  }

  // Writes a string value into the root's registry, as the setup would.
  void SetValue(HKEY hive, const std::string& key, const char* name, const std::string& value) {
    setenv("KALVEX_ROOT", root.c_str(), 1);
    kvx::ResetRegistry();
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyEx(hive, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                  static_cast<DWORD>(value.size()));
    RegCloseKey(handle);
    unsetenv("KALVEX_ROOT");
    kvx::ResetRegistry();
  }
  void SetProfileConfig(const char* name, const std::string& value) {
    SetValue(HKEY_CURRENT_USER, "Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default\\Config", name, value);
  }

  fs::path root;
};

TEST_F(HostProgram, WrongOptionsAreRefusedWithOneLine) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--bogus"}, 2, "unknown option --bogus"},
      {{"extra"}, 2, "unexpected argument extra"},
      {{"--script"}, 2, "--script needs a value"},
      {{"--save", "a.dxf", "--save", "b.dxf"}, 2, "--save is given twice"},
      {{"--root", "/dev/null"}, 2, "--root /dev/null is not a folder"},
      // A missing root is made, as KALVEX_ROOT's is, from its folder alone.
      {{"--root", "/nonexistent/root"}, 1,
       "the configuration root /nonexistent/root cannot be made: its folder /nonexistent cannot be opened"},
      {{"--root", root.string(), "--script", "/nonexistent.scr"}, 1, "cannot read the script /nonexistent.scr"},
      {{"--root", root.string(), "--script", root.string()}, 1, "it is a folder"},
      // A line break in a value is shown escaped: the message stays one line.
      {{"--bo\ngus"}, 2, "unknown option --bo\\ngus"},
      {{"--root", root.string(), "--script", "/no\nscript.scr"}, 1, "cannot read the script /no\\nscript.scr"},
      {{"--root", root.string(), "--script", "/dev/null", "--open", "/no\ndrawing.dxf"}, 1,
       "cannot open /no\\ndrawing.dxf"},
      {{"--root", root.string(), "--script", "/dev/null", "--save", "/no\nfolder/a.dxf"}, 2,
       "its folder \"/no\\nfolder\" does not exist."},
  };
  for (const auto& c : cases) {
    Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
  }
  Result help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--graphics FILE.jsonl"), std::string::npos);
}

TEST_F(HostProgram, LoadsTheAutoloadListAndReportsAModuleThatFails) {
  AutoLoad({"/nonexistent/missing.so", KVX_TEST_PLUGIN});
  Result r = Run({"--root", root.string(), "--script", Script("tpline 0,0 1,1\n").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Cannot load module \"/nonexistent/missing.so\": No such file"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("cannot load module /nonexistent/missing.so"), std::string::npos) << r.err;
  // The other module loaded, ran its command, and was unloaded at the end.
  EXPECT_NE(r.out.find("Second point: 1,1\nline "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[test plug-in unloaded]"), std::string::npos);
  // The first run made the host's settings for the setup program to find.
  EXPECT_NE(Read(root / "registry" / "user.reg").find("[HKEY_CURRENT_USER\\Software\\RUDodo\\ZWCAD 2011\\Profiles\\Default]"),
            std::string::npos);
}

TEST_F(HostProgram, ScriptDrivesThePluginFromEndToEnd) {
  AutoLoad({KVX_TEST_PLUGIN});
  fs::path script = Script(
      "; the test plug-in, end to end\n"
      "SETVAR AUNITS 0\n"
      "tpline 0,0 10,0\n"
      "tpkw\n"
      "n\n"
      "tpblock 20,20\n"
      "tpsel\n"
      "1,0\n"
      "W\n"
      "15,15\n"
      "25,25\n"
      "\n"
      "tpjig\n"
      "1,1\n"
      "1,1\n"
      "2,2\n"
      "\n"
      "tpsend 0,0\n"
      "dblclick 22,20\n"
      "tpname\n"
      "dlg set 101 \"Имя\"\n"
      "dlg ok\n"
      "QUIT\n"
      "NOSUCH\n");
  Result r = Run({"--root", root.string(), "--script", script.string()});
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  const char* expected[] = {"keyword 5100 No", "selected 2: ", "sample -6", "appended ", "with 2 vertices",
                            "send done", "mark sent-1", "mark sent-2", "[edit ZcDbBlockReference", "name Имя"};
  size_t at = 0;
  for (const char* e : expected) {
    size_t found = r.out.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << "\n" << r.out;
    at = found;
  }
  EXPECT_EQ(r.out.find("NOSUCH"), std::string::npos);  // nothing runs after QUIT
}

// What a script shows: an answer nothing asked for is reported on a line of
// its own and the prompt comes again; an unknown command is named as typed;
// "dlg show" prints the dialog.
TEST_F(HostProgram, ScriptTranscriptShowsEachAnswerOnItsOwnLine) {
  AutoLoad({KVX_TEST_PLUGIN});
  Result r = Run({"--root", root.string(), "--script",
                  Script("msg ok\nncsecx\ntpname\ndlg show\ndlg ok\n").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("No dialog, menu or message box is waiting for this answer.\nCommand: ncsecx\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Unknown command \"ncsecx\"."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dialog 3001"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("#101 edit"), std::string::npos) << r.out;
  // A module is loaded: the unknown command is only unknown.
  EXPECT_EQ(r.out.find("No plug-in module is loaded"), std::string::npos) << r.out;
}

// A script whose answers to a dialog or a chooser stop before its last one
// goes on with its next line, read as something else: the failure of that
// line on standard error names the question it came after, in the words of
// the transcript. A line after a question answered, or after the line that
// followed one, names none.
TEST_F(HostProgram, TheLineAfterAnUnansweredDialogNamesItOnStandardError) {
  AutoLoad({KVX_TEST_PLUGIN});
  const auto why = [](const std::string& next) {
    return "the dialog \"Name\" was waiting for its answers up to \"dlg ok\" or \"dlg cancel\", and the next line, \"" +
           next + "\", is none";
  };
  const struct {
    std::string script, err, out;
  } cases[] = {
      {"tpname\nNOSUCH\n",
       "test.scr:2: Unknown command \"NOSUCH\". The line came after dialog 3001, which ended as cancelled: " +
           why("NOSUCH") + ".",
       "** dialog 3001 ends as cancelled: " + why("NOSUCH") + "\n"},
      {"; a comment\ntpname\n; a comment\nNOSUCH other words\nNOSUCH\n",
       "test.scr:4: Unknown command \"NOSUCH\". The line came after dialog 3001, which ended as cancelled: " +
           why("NOSUCH other words") + ". (and 1 more)",
       "** dialog 3001 ends as cancelled: " + why("NOSUCH other words") + "\n"},
      {"tpcolor\n; a comment\ndlg ok\n",
       "test.scr:3: No dialog, menu or message box is waiting for this answer. The line came after the chooser "
       "\"Select Color\", which ended as cancelled: it was waiting for its answer \"dlg choose\", and the next line, "
       "\"dlg ok\", is none.",
       "** Select Color: cancelled: it was waiting for its answer \"dlg choose\", and the next line, \"dlg ok\", is "
       "none\n"},
      {"tpname\ndlg set 101 \"x\"\ndlg ok\nNOSUCH\n", "test.scr:4: Unknown command \"NOSUCH\".", "name x"},
      {"tpname\nREGEN\nNOSUCH\n", "test.scr:3: Unknown command \"NOSUCH\".", "Command: REGEN\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Result r = Run({"--root", root.string(), "--script", Script(c.script).string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kalvex-host: " + (root / "test.scr").string() + ":" + c.err.substr(c.err.find(':') + 1) + "\n");
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
  }
}

// An answer given only if its question is asked ("msg yes if asked") is no
// answer left over where nothing asked: the run passes it over, while a
// plain one fails the run.
TEST_F(HostProgram, AnAnswerGivenOnlyIfAskedIsPassedOverWhereNothingAsks) {
  AutoLoad({KVX_TEST_PLUGIN});
  for (const auto& [script, status] : {std::pair<const char*, int>{"msg yes if asked\nREGEN\n", 0},
                                       std::pair<const char*, int>{"msg yes\nREGEN\n", 1}}) {
    SCOPED_TRACE(script);
    Result r = Run({"--root", root.string(), "--script", Script(script).string()});
    EXPECT_EQ(r.status, status) << r.err << r.out;
    EXPECT_EQ(r.out.find("is waiting for this answer") == std::string::npos, status == 0) << r.out;
  }
}

// On a root nobody set up no module loads and every command of the system
// is unknown: the host says so after each unknown command, and names the
// setup's commands, the staging step only while the root has none. A
// command of the host's own is no hint of anything missing.
TEST_F(HostProgram, AnUnknownCommandWithoutModulesNamesTheMissingSetup) {
  const std::string hint = "No plug-in module is loaded: Kalvex is not set up for the configuration root \"" +
                           root.string() + "\". Its setup: harlen --root " + root.string();
  const std::string staging = ", once kalvex-host --root " + root.string() +
                              " --stage-install PRODUCT has staged the installation (README.md, \"A user's own root\").";
  Result empty = Run({"--root", root.string(), "--script", Script("REGEN\nncsec\nnctable\n").string()});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("test.scr:2: Unknown command \"ncsec\". (and 1 more)"), std::string::npos) << empty.err;
  const size_t regen = empty.out.find("Regenerating model."), first = empty.out.find(hint + staging);
  ASSERT_NE(first, std::string::npos) << empty.out;
  EXPECT_LT(regen, empty.out.find("Unknown command \"ncsec\".\n" + hint)) << empty.out;
  EXPECT_NE(empty.out.find("Unknown command \"nctable\".\n" + hint, first + 1), std::string::npos) << empty.out;

  SetValue(HKEY_LOCAL_MACHINE, "Software\\RUDodo\\ZWCAD 2011", "Location", (root / "Programs").string() + "/");
  Result staged = Run({"--root", root.string(), "--script", Script("ncsec\n").string()});
  EXPECT_EQ(staged.status, 1);
  EXPECT_NE(staged.out.find("Unknown command \"ncsec\".\n" + hint + " (README.md, \"A user's own root\")."),
            std::string::npos)
      << staged.out;
  EXPECT_EQ(staged.out.find("--stage-install"), std::string::npos) << staged.out;
}

// Without a root, on a machine where no system installer staged the
// installation (only a root can be staged), the setup cannot run for the
// user: the hint names the root, by --root and KALVEX_ROOT, and how a new
// one is set up, never the setup alone.
TEST_F(HostProgram, AnUnknownCommandWithoutARootNamesTheRoot) {
  if (fs::exists("/etc/kalvex/machine.reg")) GTEST_SKIP() << "a system installer staged this machine";
  const fs::path home = root / "home";
  fs::create_directories(home);
  const std::string environment = "export HOME=" + Quote(home.string()) +
                                  "; unset KALVEX_ROOT XDG_CONFIG_HOME XDG_DATA_HOME XDG_DOCUMENTS_DIR";
  Result r = Run({"--script", Script("ncsec\n").string()}, environment);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.out.find("Unknown command \"ncsec\".\nNo plug-in module is loaded: Kalvex is not set up for this user "
                       "without a configuration root. A root it was set up in is named with --root DIR (or "
                       "KALVEX_ROOT=DIR): kalvex-host --root DIR; a new root DIR is set up by kalvex-host --root DIR "
                       "--stage-install PRODUCT, a run of kalvex-host --root DIR and harlen --root DIR (README.md, "
                       "\"A user's own root\")."),
            std::string::npos)
      << r.out;
}

TEST_F(HostProgram, OpensAndWritesDrawingFiles) {
  fs::path dxf = root / "a.dxf", svg = root / "a.svg", jsonl = root / "a.jsonl";
  Result demo = Run({"--root", root.string(), "--script", KVX_SOURCE_DIR "/scripts/demo/host-demo.scr", "--save",
                     dxf.string(), "--svg", svg.string(), "--graphics", jsonl.string()});
  EXPECT_EQ(demo.status, 0) << demo.err;
  EXPECT_NE(Read(dxf).find("AC1015"), std::string::npos);
  EXPECT_EQ(Read(svg).rfind("<?xml", 0), 0u);
  EXPECT_TRUE(fs::exists(jsonl));

  // A line drawn by the plug-in is saved, drawn and opened again.
  AutoLoad({KVX_TEST_PLUGIN});
  Result drawn = Run({"--root", root.string(), "--script", Script("tpline 0,0 10,0\n").string(), "--save",
                      dxf.string(), "--graphics", jsonl.string()});
  EXPECT_EQ(drawn.status, 0) << drawn.err;
  EXPECT_NE(Read(jsonl).find("\"class\":\"ZcDbLine\""), std::string::npos) << Read(jsonl);
  Result opened = Run({"--root", root.string(), "--open", dxf.string(), "--script",
                       Script("tpsel\nW\n-1,-1\n11,1\n\n").string()});
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.out.find("selected 1: "), std::string::npos) << opened.out;

  std::ofstream(root / "bad.dxf") << "garbage\n";
  Result bad = Run({"--root", root.string(), "--open", (root / "bad.dxf").string(), "--script", "/dev/null",
                    "--save", (root / "b.dxf").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.dxf: line 1: "), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(root / "b.dxf"));  // nothing ran after the drawing did not open
}

// A drawing that names no code page, as its users bring them: ezdxf writes
// one of release 2000 holding the layer "Стены" and on it the text
// "Привет" in code page 1251, and its $DWGCODEPAGE line is taken out; the
// host opens it and saves it plainly. The run says once which code page it
// read the texts in, and why; the save is the file byte for byte: that code
// page is a guess, which the save does not name, so ezdxf reads the save as
// it reads the file.
TEST_F(HostProgram, ADrawingThatNamesNoCodePageIsSavedPlainlyAsItReads) {
  const fs::path drawing = root / "r.dxf", saved = root / "a.dxf";
  std::string output;
  const int made = kvx::host::testing::RunScript("ezdxf_code_pages.py road " + Quote(drawing.string()), output);
  if (made == 77) GTEST_SKIP() << "no ezdxf";
  ASSERT_EQ(made, 0) << output;
  const std::string file = Read(drawing);
  ASSERT_EQ(file.find("$DWGCODEPAGE"), std::string::npos);
  ASSERT_NE(file.find("\n\xD1\xF2\xE5\xED\xFB\n"), std::string::npos);  // "Стены" in code page 1251
  const Result r = Run({"--root", root.string(), "--open", drawing.string(), "--script", "/dev/null", "--save",
                        saved.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string told = "the file names no code page ($DWGCODEPAGE): texts are read in ANSI_1251, the host's code "
                           "page, and saved in it, naming none as the file";
  EXPECT_NE(r.out.find(drawing.string() + ": " + told), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(told, r.out.find(told) + 1), std::string::npos) << r.out;
  // (The code page is a guess, no claim the save makes: other programs read
  // the save as they read the file.)
  EXPECT_EQ(Read(saved), file);
  std::string asFile;
  ASSERT_EQ(kvx::host::testing::RunScript("ezdxf_code_pages.py read " + Quote(drawing.string()), asFile), 0) << asFile;
  ASSERT_EQ(kvx::host::testing::RunScript("ezdxf_code_pages.py read " + Quote(saved.string()), output), 0) << output;
  EXPECT_EQ(output, asFile);
}

// LibreCAD's own A3 sheet, which names no code page and spells its
// Cyrillic as escapes ("\U+0414\U+0430\U+0442\U+0430"), opened and saved
// plainly by kalvex-host: LibreCAD draws the save as it draws the sheet, not
// a pixel otherwise (scripts/librecad-pictures.py, as the project's
// LibreCAD scripts draw it), and ezdxf reads its texts as the sheet's:
// "Дата" where an escape was read once the save wrote its texts anew in the
// guessed code page's bytes, as "Äàòà". Needs LibreCAD's library, LibreCAD,
// xvfb and poppler-utils (scripts/deps.sh installs them for the tests).
TEST_F(HostProgram, LibreCadsA3SheetSavedPlainlyDrawsAndReadsAsTheSheet) {
  const fs::path sheet = "/usr/share/librecad/library/sheets/A3_1_draw.dxf";
  if (!fs::exists(sheet)) GTEST_SKIP() << "LibreCAD's library is not installed";
  for (const char* program : {"/usr/bin/librecad", "/usr/bin/xvfb-run", "/usr/bin/pdftoppm"})
    if (access(program, X_OK) != 0) GTEST_SKIP() << program << " is not installed: LibreCAD cannot draw here";
  FirstRun();  // (the folders beside the root's own)
  const fs::path folder = root / "sheets", work = root / "pictures";
  fs::create_directories(folder);
  fs::copy_file(sheet, folder / sheet.filename());
  std::string output;
  const int drawn = kvx::host::testing::RunCommand(
      "/usr/bin/python3 " + Quote(kvx::host::testing::SourceDir() + "/scripts/librecad-pictures.py") + " " +
          Quote(KVX_HOST_PROGRAM) + " " + Quote(root.string()) + " " + Quote(work.string()) + " " +
          Quote(folder.string()),
      output);
  EXPECT_EQ(drawn, 0) << output;
  EXPECT_NE(output.find("A3_1_draw.dxf"), std::string::npos) << output;
  EXPECT_NE(output.find(", differ      0 (0.0%)"), std::string::npos) << output;
  const fs::path saved = work / "after" / sheet.filename();
  ASSERT_TRUE(fs::exists(saved)) << output;
  std::string asSheet, asSaved;
  ASSERT_EQ(kvx::host::testing::RunScript("ezdxf_code_pages.py texts " + Quote(sheet.string()), asSheet), 0)
      << asSheet;
  ASSERT_EQ(kvx::host::testing::RunScript("ezdxf_code_pages.py texts " + Quote(saved.string()), asSaved), 0)
      << asSaved;
  EXPECT_NE(asSheet.find("Дата\n"), std::string::npos) << asSheet;
  EXPECT_EQ(asSaved, asSheet);
}

// The roads of drawings the reader has to guess or mend, as users run them:
// kalvex-host opens and saves each (status 0, the guess or the mend told
// once), and opens its own save again (status 0): a release 2018 drawing
// whose layers are code page 1251's bytes ("Стены" and "Двери", once one
// name of U+FFFD, refused as held twice); one naming no code page whose
// 1252 names "Fläche m²" and "Fläche m³" read alike in 1251 (once refused
// as "Flдche mі" held twice); and a dimension of a style of DIMTXT 0 (whose
// save the host once refused: "TEXT: the height is not accepted"). ezdxf
// reads each save, the names as the file's.
TEST_F(HostProgram, DrawingsWhoseReadingIsAGuessOpenAndTheirSavesOpenAgain) {
  const struct {
    const char* what;
    std::string made;  // guessed_names.py's arguments but the file; "" for the seed
    const char* told;
  } roads[] = {
      {"release 2018, names of code page 1251", "utf8", "texts held bytes that are no character of UTF-8"},
      {"no code page, 1252's m² and m³", "unnamed ANSI_1252 'Fläche m²' 'Fläche m³'",
       "names that read alike in it, letter case aside, differ in their bytes: each is a record of its own"},
      {"a dimension text of no height", "", "dimension texts of no height"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    const fs::path drawing = root / "g.dxf", saved = root / "g-saved.dxf";
    std::string output;
    if (road.made.empty()) {
      fs::copy_file(kvx::host::testing::SourceDir() + "/platform/host/tests/fixtures/seed-dimension-text-of-no-height.dxf",
                    drawing, fs::copy_options::overwrite_existing);
    } else {
      const int made = kvx::host::testing::RunScript(
          "guessed_names.py " + road.made.substr(0, road.made.find(' ')) + " " + Quote(drawing.string()) +
              (road.made.find(' ') == std::string::npos ? std::string() : road.made.substr(road.made.find(' '))),
          output);
      if (made == 77) GTEST_SKIP() << "no ezdxf";
      ASSERT_EQ(made, 0) << output;
    }
    const Result r = Run({"--root", root.string(), "--open", drawing.string(), "--script", "/dev/null", "--save",
                          saved.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t told = r.out.find(road.told);
    EXPECT_NE(told, std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(road.told, told + 1), std::string::npos) << r.out;
    const Result again = Run({"--root", root.string(), "--open", saved.string(), "--script", "/dev/null"});
    EXPECT_EQ(again.status, 0) << again.err;
    std::string asFile;
    if (kvx::host::testing::RunScript("guessed_names.py read " + Quote(drawing.string()), asFile) == 77) continue;
    ASSERT_EQ(kvx::host::testing::RunScript("guessed_names.py read " + Quote(saved.string()), output), 0) << output;
    if (!road.made.empty()) {  // (the seed's save adds its dimensions' pictures)
      EXPECT_EQ(output, asFile);
    }
  }
}

// What a CAD user types is answered once and truly: a DWG name to save is
// refused, naming .dxf, and writes nothing; a DWG file to open is named as
// such, once, on standard error; a byte-order mark before a script's first
// line is skipped, one elsewhere is shown escaped in the word it hides in;
// "?" and "help" list what the command line takes, the loaded modules'
// commands by their group, and the docs to read.
TEST_F(HostProgram, WhatACadUserTypesIsAnsweredOnceAndTruly) {
  const fs::path dwg = root / "x.dwg";
  Result save = Run({"--root", root.string(), "--script", "/dev/null", "--save", dwg.string()});
  EXPECT_EQ(save.status, 2);
  EXPECT_NE(save.err.find("--save \"" + dwg.string() + "\" names a DWG file, and DWG files are not written: the "
                          "drawing is saved as DXF; name a .dxf file (\"" + (root / "x.dxf").string() + "\")."),
            std::string::npos)
      << save.err;
  EXPECT_FALSE(fs::exists(dwg));

  const fs::path plan = root / "plan.DWG";
  std::ofstream(plan) << std::string("AC1015\0\0\0\0\0\x01\x02\xff\xfe binary", 20);
  Result open = Run({"--root", root.string(), "--open", plan.string(), "--script", "/dev/null"});
  EXPECT_EQ(open.status, 1);
  const std::string dwgRefusal = "DWG files are not read; save the drawing as DXF";
  EXPECT_EQ(open.err, "kalvex-host: " + plan.string() + ": line 1: " + dwgRefusal + "\n");
  EXPECT_EQ(open.out.find(dwgRefusal), std::string::npos) << open.out;

  AutoLoad({KVX_TEST_PLUGIN});
  Result marked = Run({"--root", root.string(), "--script", Script("\xEF\xBB\xBFREGEN\nREGEN\xEF\xBB\xBF\n").string()});
  EXPECT_EQ(marked.status, 1);
  EXPECT_NE(marked.out.find("Command: REGEN\n[will start REGEN]\nRegenerating model."), std::string::npos) << marked.out;
  EXPECT_EQ(marked.err.find("test.scr:1:"), std::string::npos) << marked.err;
  EXPECT_NE(marked.err.find("test.scr:2: Unknown command \"REGEN\\xEF\\xBB\\xBF\"."), std::string::npos) << marked.err;

  for (const char* asked : {"?", "help", "HELP"}) {
    SCOPED_TRACE(asked);
    Result help = Run({"--root", root.string(), "--script", Script(std::string(asked) + "\n").string()});
    EXPECT_EQ(help.status, 0) << help.err;
    for (const char* told : {"The command line takes a command's name", "KVX_TESTSERVICE: tpline",
                             "The host's own: REGEN, SETVAR, QUIT, MENULOAD, menu",
                             "docs/host-program.md and docs/scripting.md in the product folder."})
      EXPECT_NE(help.out.find(told), std::string::npos) << told << "\n" << help.out;
  }
}

// A script run whose drawing changed but that has no --save says so at its
// end; one that only looked at the drawing, or saved it, says nothing.
TEST_F(HostProgram, ARunThatDropsItsChangesWithoutSaveSaysSo) {
  AutoLoad({KVX_TEST_PLUGIN});
  const fs::path drawing = root / "plan.dxf";
  ASSERT_EQ(Run({"--root", root.string(), "--script", Script("tpline 0,0 10,0\n").string(), "--save",
                 drawing.string()})
                .status,
            0);
  const std::string saved = Read(drawing);
  const std::string told = "kalvex-host: the changes to \"" + drawing.string() +
                           "\" are not saved: the run has no --save (give --save FILE.dxf to keep them; at the "
                           "terminal the run asks)\n";
  const struct {
    const char* script;
    std::vector<std::string> save;
    std::string err;
  } cases[] = {
      {"REGEN\nSETVAR\nAUNITS\n\ntpsel\nW\n-1,-1\n11,1\n\n", {}, ""},  // looked at only
      {"tpline 0,5 10,5\n", {}, told},
      {"SETVAR\nAUNITS\n3\n", {}, told},
      {"tpline 0,5 10,5\nQUIT\n", {}, told},
      {"tpline 0,5 10,5\n", {"--save", (root / "copy.dxf").string()}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<std::string> args{"--root", root.string(), "--open", drawing.string(), "--script",
                                  Script(c.script).string()};
    args.insert(args.end(), c.save.begin(), c.save.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Read(drawing), saved);
  }
}

// A save target that cannot be written is refused before anything runs, as
// a wrong option is, and a file there stays whole.
TEST_F(HostProgram, ASaveTargetThatCannotBeWrittenIsRefusedBeforeTheRun) {
  AutoLoad({KVX_TEST_PLUGIN});
  const fs::path readOnly = root / "read-only.dxf", plain = root / "plain.txt";
  std::ofstream(readOnly) << "kept";
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::ofstream(plain) << "kept";
  FirstRun();
  fs::create_directories(root / "folder.dxf");
  const struct {
    fs::path save;
    std::string message;
  } cases[] = {
      {root / "missing" / "a.dxf", "its folder \"" + (root / "missing").string() + "\" does not exist."},
      {plain / "a.dxf", "its folder \"" + plain.string() + "\" is no folder."},
      {readOnly, "\"" + readOnly.string() + "\" is read-only; it was not replaced."},
      {root / "folder.dxf", "is a folder; it was not replaced."},
  };
  const fs::path svg = root / "a.svg";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.save);
    Result r = Run({"--root", root.string(), "--script", Script("tpline 0,0 10,0\n").string(), "--save",
                    c.save.string(), "--svg", svg.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("kalvex-host: --save: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    EXPECT_EQ(r.out.find("tpline"), std::string::npos) << r.out;  // nothing ran
    EXPECT_FALSE(fs::exists(svg));
  }
  EXPECT_EQ(Read(readOnly), "kept");
  EXPECT_EQ(Read(plain), "kept");
}

// A save that fails at the end all the same writes the drawing to a new file
// beside its target, or into the root when that folder is gone, and names it;
// the run fails. A stem too long for the fall-back's name is shortened to fit,
// never within a character. The script holds the run, so that the target
// changes after the check and before the save.
TEST_F(HostProgram, ASaveThatFailsAtTheEndWritesTheDrawingBesideItsTargetOrIntoTheRoot) {
  AutoLoad({KVX_TEST_PLUGIN});
  FirstRun();
  const fs::path folder = root / "drawings";
  fs::path target;
  const auto readOnly = [&] { fs::permissions(target, fs::perms::owner_read); };
  // Names of 254 bytes, the longest a target may have beside its temporary file.
  std::string cyrillic;
  for (int i = 0; i < 125; ++i) cyrillic += "я";
  const std::string ascii(250, 'a');
  // The pictures of the run take the first fall-back names: one by its
  // name, one through a link that does not lead anywhere yet.
  const fs::path picture = folder / "user.unsaved.dxf", graphics = folder / "graphics.jsonl";
  const auto pictures = [&] {
    readOnly();
    fs::create_symlink("user.unsaved-2.dxf", graphics);
  };
  const std::vector<std::string> pictureOptions{"--svg", picture.string(), "--graphics", graphics.string()};
  const struct {
    const char* what;
    std::string name;              // of the target
    std::function<void()> change;  // after the check, before the save
    fs::path saved;                // where the drawing goes instead
    std::vector<std::string> outputs = {};
  } cases[] = {
      {"made read-only", "user.dxf", readOnly, folder / "user.unsaved.dxf"},
      {"made read-only, a file of the first name there", "user.dxf", readOnly, folder / "user.unsaved-2.dxf"},
      {"its folder removed", "user.dxf", [&] { fs::remove_all(folder); }, root / "user.unsaved.dxf"},
      {"a long name", ascii + ".dxf", readOnly, folder / (ascii.substr(0, 243) + ".unsaved.dxf")},
      {"a long name of two-byte letters", cyrillic + ".dxf", readOnly,
       folder / (cyrillic.substr(0, 242) + ".unsaved.dxf")},
      {"a name with a line break", "line\nbreak.dxf", readOnly, folder / "line\nbreak.unsaved.dxf"},
      {"names the pictures take", "user.dxf", pictures, folder / "user.unsaved-3.dxf", pictureOptions},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    target = folder / c.name;
    fs::create_directories(folder);
    if (fs::exists(target)) fs::permissions(target, fs::perms::owner_all);
    std::ofstream(target) << "kept";
    std::vector<std::string> args{"--root", root.string(), "--save", target.string()};
    args.insert(args.end(), c.outputs.begin(), c.outputs.end());
    const Result r = RunChangedMeanwhile(args, c.change);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The drawing was saved as " + kvx::QuotedValue(c.saved.string()) + " instead."),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> saved = kvx::host::ReadDxfFile(c.saved.c_str(), report);
    ASSERT_NE(saved, nullptr) << report.error;
    EXPECT_NE(Read(c.saved).find("\nLINE\n"), std::string::npos);
    if (fs::exists(target)) {
      EXPECT_EQ(Read(target), "kept");
    }
  }
  EXPECT_EQ(Read(picture).rfind("<?xml", 0), 0u);
  EXPECT_NE(Read(folder / "user.unsaved-2.dxf").find("\"class\":\"ZcDbLine\""), std::string::npos);
}

// The fall-back is made new, never through a link: a link to another file
// planted at its name over and over while the host saves is never followed.
// Each run saves the drawing somewhere that holds it, or says it saved it
// nowhere.
TEST_F(HostProgram, AFallBackIsNeverWrittenThroughALinkPlantedAtItsName) {
  AutoLoad({KVX_TEST_PLUGIN});
  const fs::path target = root / "user.dxf", fallBack = root / "user.unsaved.dxf";
  const fs::path precious = root / "precious.txt";
  std::ofstream(precious) << "precious";
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE(run);
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.path().filename().string().rfind("user.", 0) == 0) fs::remove(entry.path());
    std::ofstream(target) << "kept";
    // The first run finds the link there, the others race with it.
    if (run == 0) fs::create_symlink(precious, fallBack);
    std::atomic<bool> done{false};
    std::thread racer([&] {
      while (!done) {
        struct stat st;
        if (symlink(precious.c_str(), fallBack.c_str()) != 0 && lstat(fallBack.c_str(), &st) == 0 &&
            S_ISLNK(st.st_mode) && run > 0)
          unlink(fallBack.c_str());
      }
    });
    const Result r = RunChangedMeanwhile({"--root", root.string(), "--save", target.string()},
                                         [&] { fs::permissions(target, fs::perms::owner_read); });
    done = true;
    racer.join();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Read(precious), "precious");
    const std::string before = "The drawing was saved as \"";
    const size_t at = r.err.find(before);
    ASSERT_NE(at, std::string::npos) << r.err;
    const fs::path saved = r.err.substr(at + before.size(), r.err.find('"', at + before.size()) - at - before.size());
    EXPECT_FALSE(fs::is_symlink(saved)) << saved;
    EXPECT_NE(Read(saved).find("\nLINE\n"), std::string::npos) << saved << ": " << Read(saved).substr(0, 200) << r.err;
    fs::permissions(target, fs::perms::owner_all);
  }
}

// A save that fails while it writes gives the system's reason; when no
// fall-back can be written either, the message says that the drawing was
// saved nowhere and where it was tried. A limit on the size of files the
// process writes (ulimit -f) fails every write, as a full disk would: it
// never kills the program, and no temporary file is left.
TEST_F(HostProgram, ASaveThatFailsWhileWritingGivesTheReasonAndWhereItWasTried) {
  AutoLoad({KVX_TEST_PLUGIN});
  FirstRun();  // the folders below are the user's, in a root set up
  const fs::path folder = root / "drawings", target = folder / "user.dxf", svg = folder / "user.svg";
  fs::create_directories(folder);
  std::ofstream(target) << "kept";
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "tpline 0," + std::to_string(i) + " 10," + std::to_string(i) + "\n";
  const kvx::test::LimitedRun r = kvx::test::RunWithFileSizeLimit(
      {KVX_HOST_PROGRAM, "--root", root.string(), "--script", Script(lines).string(), "--save", target.string(),
       "--svg", svg.string()},
      16 * 1024);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  const std::string expected = "Cannot save \"" + target.string() + "\": " + std::strerror(EFBIG) +
                               ". The drawing was saved nowhere: it could not be written as \"" +
                               (folder / "user.unsaved.dxf").string() + "\" nor as \"" +
                               (root / "user.unsaved.dxf").string() + "\" either. (and 1 more)";  // the picture
  EXPECT_NE(r.output.find("kalvex-host: " + expected), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Cannot save \"" + svg.string() + "\": " + std::strerror(EFBIG) + "."), std::string::npos);
  EXPECT_EQ(Read(target), "kept");
  EXPECT_FALSE(fs::exists(folder / "user.unsaved.dxf"));
  EXPECT_FALSE(fs::exists(root / "user.unsaved.dxf"));
  EXPECT_FALSE(fs::exists(svg));
  for (const fs::path& at : {folder, root})
    for (const auto& entry : fs::directory_iterator(at))
      EXPECT_EQ(entry.path().filename().string().find(".kvxtmp."), std::string::npos) << entry.path();
}

// A full disk (a small file system, where the test may mount one): the
// system's reason, and the drawing goes into the root.
TEST_F(HostProgram, ASaveOnAFullDiskGivesTheReasonAndGoesIntoTheRoot) {
  AutoLoad({KVX_TEST_PLUGIN});
  FirstRun();  // the folders below are the user's, in a root set up
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "tpline 0," + std::to_string(i) + " 10," + std::to_string(i) + "\n";
  const fs::path disk = root / "disk";
  fs::create_directories(disk);
  if (std::system(("mount -t tmpfs -o size=16k tmpfs " + Quote(disk.string()) + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  struct Unmount {
    fs::path at;
    ~Unmount() { [[maybe_unused]] const int status = std::system(("umount " + Quote(at.string())).c_str()); }
  } unmount{disk};
  const fs::path full = disk / "user.dxf";
  std::ofstream(full) << "kept";
  Result r = Run({"--root", root.string(), "--script", Script(lines).string(), "--save", full.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot save \"" + full.string() + "\": " + std::strerror(ENOSPC) +
                        ". The drawing was saved as \"" + (root / "user.unsaved.dxf").string() + "\" instead."),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Read(full), "kept");
  EXPECT_NE(Read(root / "user.unsaved.dxf").find("\nLINE\n"), std::string::npos);
}

// An output that names the opened drawing, the script, the save target or
// the other output, however spelled (through "..", a hard link, a folder
// link, a link to a file not made yet), is refused before the run and
// replaces nothing; saving over the opened drawing is what a save does.
TEST_F(HostProgram, AnOutputThatNamesTheDrawingOrAnotherOutputIsRefusedBeforeTheRun) {
  AutoLoad({KVX_TEST_PLUGIN});
  FirstRun();  // the folders below are the user's, in a root set up
  const fs::path a = root / "a.dxf", sub = root / "sub", link = root / "link";
  fs::create_directories(sub);
  fs::create_directory_symlink(root, link);
  ASSERT_EQ(Run({"--root", root.string(), "--script", Script("tpline 0,0 10,0\n").string(), "--save", a.string()})
                .status,
            0);
  fs::create_hard_link(a, root / "hard.dxf");
  const std::string drawing = Read(a);
  const std::string b = (root / "b.dxf").string();
  // Links to files not made yet: the picture through one to the save target,
  // and the save target through one to the picture.
  fs::create_symlink("b.dxf", root / "to-b.svg");
  fs::create_symlink("p.svg", root / "to-p.dxf");
  const fs::path script = Script("tpline 0,0 10,0\n");
  fs::create_hard_link(script, root / "script.svg");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--open", a.string(), "--svg", a.string()}, "--svg: \"" + a.string() + "\" names the file of --open"},
      {{"--open", a.string(), "--graphics", (sub / ".." / "a.dxf").string()}, "names the file of --open"},
      {{"--open", a.string(), "--svg", (root / "hard.dxf").string()}, "names the file of --open"},
      {{"--save", b, "--graphics", b}, "--graphics: \"" + b + "\" names the file of --save"},
      {{"--save", b, "--svg", (link / "b.dxf").string()}, "names the file of --save"},
      {{"--svg", (root / "p").string(), "--graphics", (root / "p").string()},
       "names the file of --graphics; the two outputs would replace each other."},
      {{"--save", b, "--svg", (root / "to-b.svg").string()}, "--svg: \"" + (root / "to-b.svg").string() +
                                                                "\" names the file of --save"},
      {{"--save", (root / "to-p.dxf").string(), "--svg", (root / "p.svg").string()}, "names the file of --save"},
      {{"--graphics", script.string()}, "--graphics: \"" + script.string() + "\" names the file of --script; the "
                                                                               "output would replace it."},
      {{"--svg", (root / "script.svg").string()}, "names the file of --script"},
      {{"--save", (sub / ".." / "test.scr").string()}, "--save: \"" + (sub / ".." / "test.scr").string() +
                                                           "\" names the file of --script"},
  };
  const std::string scriptText = Read(script);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> args{"--root", root.string(), "--script", script.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = Run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("kalvex-host: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;  // one line
    EXPECT_EQ(r.out.find("tpline"), std::string::npos) << r.out;  // nothing ran
    EXPECT_EQ(Read(a), drawing);
    EXPECT_FALSE(fs::exists(b));
    EXPECT_FALSE(fs::exists(root / "p"));
    EXPECT_FALSE(fs::exists(root / "p.svg"));
    EXPECT_EQ(Read(script), scriptText);
  }
  Result over = Run({"--root", root.string(), "--open", a.string(), "--script", Script("tpline 0,0 0,10\n").string(),
                     "--save", a.string(), "--svg", (root / "a.svg").string()});
  EXPECT_EQ(over.status, 0) << over.err;
  EXPECT_NE(Read(a), drawing);
}

// A folder mounted a second time names the same files: a picture through
// the second mount that names the save target, not made yet, is refused.
TEST_F(HostProgram, AnOutputThroughABindMountNamesTheSameFile) {
  FirstRun();  // the folders below are the user's, in a root set up
  const fs::path folder = root / "drawings", mounted = root / "mounted";
  fs::create_directories(folder);
  fs::create_directories(mounted);
  if (std::system(("mount --bind " + Quote(folder.string()) + " " + Quote(mounted.string()) + " 2>/dev/null").c_str()) !=
      0)
    GTEST_SKIP() << "no folder can be mounted here";
  struct Unmount {
    fs::path at;
    ~Unmount() { [[maybe_unused]] const int status = std::system(("umount " + Quote(at.string())).c_str()); }
  } unmount{mounted};
  for (const char* option : {"--svg", "--graphics"}) {
    Result r = Run({"--root", root.string(), "--script", "/dev/null", "--save", (folder / "a.dxf").string(), option,
                    (mounted / "a.dxf").string()});
    EXPECT_EQ(r.status, 2) << option;
    EXPECT_NE(r.err.find("names the file of --save"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(folder / "a.dxf"));
}

// Another user's link at an output in a folder others may write (a sticky
// folder such as /tmp, a 0777 folder) is refused before the run, dangling or
// not; planted while the run goes on, the save and the pictures refuse it at
// the end, and the drawing goes to its fall-back. Nothing it points at is
// written or made.
TEST_F(HostProgram, AnotherUsersLinkAtAnOutputIsNeverFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of other users";
  AutoLoad({KVX_TEST_PLUGIN});
  const fs::path precious = root / "precious", made = root / "made-by-link";
  std::ofstream(precious) << "precious";
  fs::permissions(precious, fs::perms::owner_read | fs::perms::owner_write);
  const auto plant = [](const fs::path& at, const fs::path& to) {
    fs::create_symlink(to, at);
    ASSERT_EQ(lchown(at.c_str(), 1234, 1234), 0);
  };
  const fs::path script = Script("tpline 0,0 10,0\n");
  // Folders every user may write lie outside the root: a root others may
  // change is refused as a whole.
  std::string pattern = root.string() + "-shared-XXXXXX";
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path shared = pattern;
  const struct RemoveShared {
    fs::path path;
    ~RemoveShared() { fs::remove_all(path); }
  } removeShared{shared};
  for (const mode_t mode : {01777, 0777}) {
    SCOPED_TRACE(mode);
    const fs::path folder = shared / (mode == 01777 ? "sticky" : "open");
    fs::create_directories(folder);
    ASSERT_EQ(chmod(folder.c_str(), mode), 0);
    for (const char* option : {"--save", "--svg", "--graphics"}) {
      for (const fs::path& to : {precious, made}) {
        SCOPED_TRACE(std::string(option) + " " + to.string());
        const fs::path output = folder / "out";
        plant(output, to);
        Result r = Run({"--root", root.string(), "--script", script.string(), option, output.string()});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "kalvex-host: " + std::string(option) + ": Cannot save \"" + output.string() +
                             "\": it is another user's link in a folder others may write; it was not followed.\n");
        EXPECT_EQ(r.out.find("tpline"), std::string::npos) << r.out;  // nothing ran
        fs::remove(output);
      }
    }
    // Planted after the check, while the script holds the run.
    const fs::path dxf = folder / "x.dxf", svg = folder / "x.svg";
    const Result r = RunChangedMeanwhile({"--root", root.string(), "--save", dxf.string(), "--svg", svg.string()}, [&] {
      plant(dxf, precious);
      plant(svg, made);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kalvex-host: Cannot save \"" + dxf.string() +
                         "\": it is another user's link in a folder others may write; it was not followed. "
                         "The drawing was saved as \"" +
                         (folder / "x.unsaved.dxf").string() + "\" instead. (and 1 more)"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find("Cannot save \"" + svg.string() + "\": it is another user's link"), std::string::npos)
        << r.out;
    EXPECT_NE(Read(folder / "x.unsaved.dxf").find("\nLINE\n"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dxf));
    EXPECT_TRUE(fs::is_symlink(svg));
  }
  EXPECT_EQ(Read(precious), "precious");
  EXPECT_FALSE(fs::exists(made));
}

// A drawing whose extended data holds a real that is no finite number
// could never be saved: it does not open, and the message names the line.
TEST_F(HostProgram, ADrawingWithANumberThatIsNotFiniteDoesNotOpen) {
  fs::path saved = root / "saved.dxf";
  Result r = Run({"--root", root.string(), "--open", KVX_SOURCE_DIR "/platform/host/tests/fixtures/xdata-not-finite.dxf",
                  "--script", "/dev/null", "--save", saved.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("xdata-not-finite.dxf: line 32: \"inf\" is no value for group code 1040"), std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(saved));
}

TEST_F(HostProgram, AnAutoloadListThatIsAFolderFailsTheRun) {
  fs::create_directories(root / "AppData" / "RUDodo" / "ZWCAD 2011" / "AppAutoLoad.app");
  Result r = Run({"--root", root.string(), "--script", "/dev/null"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("AppAutoLoad.app is a folder"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("AppAutoLoad.app is a folder"), std::string::npos) << r.out;
}

// Messages show the whole value a line gave, a NUL byte escaped; a command
// name with a NUL in it names no command, though its start does. A script
// that fails line after line reports every failure in its count.
TEST_F(HostProgram, FailedLinesShowTheirWholeValueAndAreAllCounted) {
  std::string text = std::string("SETVAR\0AUNITS 3\n", 17);
  for (int i = 0; i < 500; ++i) text += "NOSUCH" + std::to_string(i) + "\n";
  Result r = Run({"--root", root.string(), "--script", Script(text).string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("test.scr:1: Unknown command \"SETVAR\\0AUNITS\". (and 500 more)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("Unknown command \"NOSUCH499\"."), std::string::npos);
}

// `--svg` of a drawing whose text holds every character XML 1.0 does not
// allow (C0 controls but tab, line feed and carriage return; U+FFFE, U+FFFF,
// which a drawing in a code page spells as \U+ escapes): the picture is
// XML an XML reader takes, the text without those characters.
TEST_F(HostProgram, APictureOfTextsHoldingWhatXmlDoesNotAllowIsXml) {
  fs::path dxf = root / "controls.dxf", svg = root / "controls.svg";
  {
    ZcDbDatabase db;
    std::string text = "A";
    for (char c = 1; c < 0x20; ++c)
      if (c != '\t' && c != '\n' && c != '\r') text += c;
    text += "\xEF\xBF\xBE\xEF\xBF\xBF\xD0\x96Z";
    ZcDbBlockTableRecord* model = nullptr;
    ASSERT_EQ(zcdbOpenObject(model, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    auto* entity = new ZcDbText(ZcGePoint3d(0, 0, 0), text.c_str(), ZcDbObjectId(), 2.0);
    ASSERT_EQ(model->appendZcDbEntity(entity), Zcad::eOk);
    entity->close();
    model->close();
    ASSERT_EQ(kvx::host::WriteDxfFile(&db, dxf.string().c_str()), Zcad::eOk);
  }
  Result r = Run({"--root", root.string(), "--open", dxf.string(), "--svg", svg.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  bool parsed = false;
  const std::vector<std::string> texts = kvx::testing::XmlTexts(Read(svg), parsed);
  ASSERT_TRUE(parsed) << texts.front();
  if (texts.empty()) GTEST_SKIP() << "no Python";
  EXPECT_EQ(texts, std::vector<std::string>{"41 416 5A"});
}

// A drawing of a few kilobytes that draws 10^9 lines: the run ends with a
// message, the drawing still saves whole, and the pictures hold what fitted.
TEST_F(HostProgram, AFanOutDrawingEndsWithAMessageAndStillSaves) {
  fs::path fan = root / "fan.dxf", saved = root / "saved.dxf", svg = root / "fan.svg";
  {
    ZcDbDatabase db;
    AddNestedBlocks(&db, 8);
    ASSERT_EQ(kvx::host::WriteDxfFile(&db, fan.string().c_str()), Zcad::eOk);
  }
  Result r = Run({"--root", root.string(), "--open", fan.string(), "--script", Script("REGEN\n").string(), "--save",
                  saved.string(), "--svg", svg.string()});
  EXPECT_EQ(r.status, 1);
  // 91 entities: a budget of 1,000,000 and 100 units for each.
  EXPECT_NE(r.out.find("Regenerating model.\nThe drawing needs more than 1009100 primitives and points to draw, or "
                       "nests blocks more than 1000 deep; only a part of it was drawn."),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("fan.svg holds a part of the drawing only"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("test.scr:1: The drawing needs more than"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("(and 1 more)"), std::string::npos) << r.err;
  auto inserts = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find("\n  0\nINSERT\n", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(inserts(Read(saved)), inserts(Read(fan)));
  EXPECT_EQ(inserts(Read(saved)), 81u);
  EXPECT_NE(Read(svg).find("</svg>"), std::string::npos);
}

// A plug-in scales a line past the number range: the line refuses it and
// stays as it was, so the save goes through and writes the user's file as
// it was read.
TEST_F(HostProgram, ATransformPastTheNumberRangeIsRefusedAndTheDrawingStaysSaveable) {
  AutoLoad({KVX_TEST_PLUGIN});
  fs::path dxf = root / "user.dxf";
  ASSERT_EQ(Run({"--root", root.string(), "--script", Script("tpline 0,0 1000,0\n").string(), "--save",
                 dxf.string()}).status,
            0);
  const std::string before = Read(dxf);
  Result r = Run({"--root", root.string(), "--open", dxf.string(), "--script", Script("tpscale 1e306\n").string(),
                  "--save", dxf.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("scaled 0"), std::string::npos) << r.out;
  EXPECT_EQ(Read(dxf), before);
  // Scaled within the range, the same save goes through.
  Result within = Run({"--root", root.string(), "--open", dxf.string(), "--script",
                       Script("tpscale 1e300\n").string(), "--save", dxf.string()});
  EXPECT_EQ(within.status, 0) << within.err;
  EXPECT_NE(Read(dxf).find("\n 11\n1e+303\n"), std::string::npos);
}

// A plug-in erases what records kept as read name: the save names it no
// more and says what it left out, after the saved file's name as the open's
// notes; a layer an entity is on stays.
TEST_F(HostProgram, ASaveTellsWhatItLeftOutOfWhatAnEditErased) {
  AutoLoad({KVX_TEST_PLUGIN});
  fs::path dxf = root / "edited.dxf";
  Result r = Run({"--root", root.string(), "--open", KVX_SOURCE_DIR "/platform/host/tests/fixtures/erased-references.dxf",
                  "--script", Script("tperase 51\ntperase 24\n").string(), "--save", dxf.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("erase 51: eOk"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("erase 24: eCannotBeErasedByCaller"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(dxf.string() + ": GROUP entries that name what the drawing no longer holds were left out"),
            std::string::npos)
      << r.out;
  const std::string saved = Read(dxf);
  EXPECT_EQ(saved.find("\n340\n51\n"), std::string::npos);
  EXPECT_NE(saved.find("\n  2\nAttr\n"), std::string::npos);
}

// A circle of the largest radius at the largest coordinate: its box runs
// past the number range, and the picture is finite all the same.
TEST_F(HostProgram, APictureOfADrawingAtTheEndsOfTheNumberRangeIsFinite) {
  fs::path svg = root / "huge.svg";
  Result r = Run({"--root", root.string(), "--open", KVX_SOURCE_DIR "/platform/host/tests/fixtures/circle-1e308.dxf",
                  "--script", "/dev/null", "--svg", svg.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string picture = Read(svg);
  EXPECT_NE(picture.find("<circle cx=\"1e+308\" cy=\"0\" r=\"1e+308\""), std::string::npos) << picture;
  EXPECT_EQ(picture.find("inf"), std::string::npos) << picture;
  EXPECT_EQ(picture.find("nan"), std::string::npos) << picture;
}

// Blocks nested deeper than drawings nest draw whole, in a regeneration and
// in the picture.
TEST_F(HostProgram, DeeplyNestedBlocksDraw) {
  for (const char* name : {"blocks-nested-17.dxf", "blocks-nested-40.dxf"}) {
    fs::path svg = root / "nested.svg";
    Result r = Run({"--root", root.string(), "--open",
                    std::string(KVX_SOURCE_DIR "/platform/host/tests/fixtures/") + name, "--script",
                    Script("REGEN\n").string(), "--svg", svg.string()});
    EXPECT_EQ(r.status, 0) << name << r.out << r.err;
    EXPECT_EQ(r.out.find("only a part of it was drawn"), std::string::npos) << name << r.out;
    // The line of the innermost block, moved by 1 at every level below model space.
    const int depth = std::atoi(name + std::string("blocks-nested-").size());
    const std::string line =
        "<polyline points=\"" + std::to_string(depth - 1) + ",0 " + std::to_string(depth + 9) + ",5\"";
    EXPECT_NE(Read(svg).find(line), std::string::npos) << name << Read(svg);
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define KVX_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVX_UNDER_ASAN 1
#endif
#endif

// Out of memory while writing the picture: reported, the drawing saved
// first stays, and the run ends with status 1 instead of an abort. The
// picture streams, so it takes one large primitive: a text of 16 MB of
// ampersands, five times as long in the picture.
TEST_F(HostProgram, OutOfMemoryIsReportedAndTheRunEndsCleanly) {
#ifdef KVX_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer cannot run under a limit of address space";
#else
  fs::path drawing = root / "text.dxf", saved = root / "saved.dxf";
  {
    ZcDbDatabase db;
    ZcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    auto* text = new ZcDbText(ZcGePoint3d::kOrigin, std::string(16 << 20, '&').c_str());
    ZcDbObjectId id;
    space->appendZcDbEntity(id, text);
    text->close();
    space->close();
    ASSERT_EQ(kvx::host::WriteDxfFile(&db, drawing.string().c_str()), Zcad::eOk);
  }
  Result r = Run({"--root", root.string(), "--open", drawing.string(), "--script", "/dev/null", "--save",
                  saved.string(), "--svg", (root / "text.svg").string()},
                 "ulimit -v 120000");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("text.svg: out of memory while writing it"), std::string::npos) << r.err;
  EXPECT_NE(Read(saved).find("EOF"), std::string::npos);
#endif
}

#ifndef KVX_UNDER_ASAN
// A drawing of 20,000 lines, circles and texts (what the picture's worker
// threads draw) saved at `path`.
void WriteManyEntities(const fs::path& path) {
  ZcDbDatabase db;
  ZcDbBlockTableRecord* space = nullptr;
  ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
  for (int i = 0; i < 20000; ++i) {
    const double x = i % 100, y = i / 100;
    ZcDbEntity* entity = i % 3 == 0   ? static_cast<ZcDbEntity*>(new ZcDbLine(ZcGePoint3d(x, y, 0), ZcGePoint3d(x + 1, y, 0)))
                         : i % 3 == 1 ? static_cast<ZcDbEntity*>(new ZcDbCircle(ZcGePoint3d(x, y, 0), ZcGeVector3d::kZAxis, 0.5))
                                      : static_cast<ZcDbEntity*>(new ZcDbText(ZcGePoint3d(x, y, 0), "Плита ФП-1"));
    ZcDbObjectId id;
    ASSERT_EQ(space->appendZcDbEntity(id, entity), Zcad::eOk);
    entity->close();
  }
  space->close();
  ASSERT_EQ(kvx::host::WriteDxfFile(&db, path.string().c_str()), Zcad::eOk);
}
#endif

// Out of memory at every stage of a run: starting, opening a drawing (its
// text, its index, its arena, the objects; and every section of a file of
// another program: a header of many variables, classes, tables, a block, entities
// kept as read and of an unknown class, objects, ACDSDATA), the modules, a
// save and the pictures. Limits of address space step from the smallest under which the
// program starts to one under which the whole run succeeds; each run ends
// with status 0, or 1 with a message saying memory ran out, never with a
// signal.
TEST_F(HostProgram, OutOfMemoryAtEveryStageOfARunEndsWithAMessage) {
#ifdef KVX_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer cannot run under a limit of address space";
#else
  fs::path drawing = root / "many.dxf";
  ASSERT_NO_FATAL_FAILURE(WriteManyEntities(drawing));
  // Every section, each big enough that a step of the limits falls in it.
  fs::path sections = root / "sections.dxf";
  {
    std::ofstream out(sections, std::ios::binary);
    const int n = 4000;
    auto hex = [](long h) {
      char text[24];
      std::snprintf(text, sizeof text, "%lX", h);
      return std::string(text);
    };
    long h = 0x100;
    out << "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1032\n";
    for (int i = 0; i < n; ++i)
      out << "  9\n$CUSTOMPROPERTYTAG\n  1\ntag" << i << "\n  9\n$CUSTOMPROPERTY\n  1\nvalue " << i << "\n";
    out << "  0\nENDSEC\n  0\nSECTION\n  2\nCLASSES\n  0\nCLASS\n  1\nWIDGET\n  2\nAcDbWidget\n  3\nWidgets\n 90\n0\n"
           "280\n0\n281\n1\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  5\n2\n 70\n0\n";
    for (int i = 0; i < n; ++i) out << "  0\nLAYER\n  5\n" << hex(h++) << "\n  2\nL" << i << "\n 70\n0\n 62\n1\n  6\nContinuous\n";
    out << "  0\nENDTAB\n  0\nTABLE\n  2\nVIEW\n  5\n3\n 70\n0\n";
    for (int i = 0; i < n; ++i) out << "  0\nVIEW\n  5\n" << hex(h++) << "\n  2\nV" << i << "\n 70\n0\n 40\n1\n 41\n1\n";
    out << "  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  5\n" << hex(h++)
        << "\n  8\n0\n  2\nBIG\n 70\n0\n 10\n0\n 20\n0\n";
    for (int i = 0; i < n; ++i) out << "  0\nLINE\n  5\n" << hex(h++) << "\n  8\nL" << i << "\n 10\n" << i << "\n 20\n0\n 11\n" << i << "\n 21\n1\n";
    out << "  0\nENDBLK\n  5\n" << hex(h++) << "\n  8\n0\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n";
    out << "  0\nINSERT\n  5\n" << hex(h++) << "\n  8\n0\n  2\nBIG\n 10\n0\n 20\n0\n";
    std::vector<long> solids;
    for (int i = 0; i < n; ++i) {
      out << "  0\nWIDGET\n  5\n" << hex(h++) << "\n100\nAcDbEntity\n  8\n0\n100\nAcDbWidget\n 10\n" << i << "\n";
      solids.push_back(h);
      out << "  0\n3DSOLID\n  5\n" << hex(h++) << "\n100\nAcDbEntity\n  8\n0\n100\nAcDbModelerGeometry\n 70\n2\n";
    }
    out << "  0\nENDSEC\n  0\nSECTION\n  2\nOBJECTS\n  0\nDICTIONARY\n  5\nC\n330\n0\n100\nAcDbDictionary\n  3\nDATA\n350\nD\n"
           "  0\nDICTIONARY\n  5\nD\n330\nC\n100\nAcDbDictionary\n";
    const long records = h;
    for (int i = 0; i < n; ++i) out << "  3\nK" << i << "\n350\n" << hex(records + i) << "\n";
    for (int i = 0; i < n; ++i)
      out << "  0\nXRECORD\n  5\n" << hex(h++) << "\n330\nD\n100\nAcDbXrecord\n  1\nrecord " << i << "\n 40\n" << i << ".5\n";
    out << "  0\nENDSEC\n  0\nSECTION\n  2\nACDSDATA\n 70\n2\n 71\n2\n  0\nACDSSCHEMA\n 90\n0\n  1\nAcDb3DSolid_ASM_Data\n"
           "  2\nAcDbDs::ID\n280\n10\n 91\n8\n  2\nASM_Data\n280\n15\n 91\n0\n";
    for (long solid : solids)
      out << "  0\nACDSRECORD\n 90\n0\n  2\nAcDbDs::ID\n280\n10\n320\n" << hex(solid)
          << "\n  2\nASM_Data\n280\n15\n 94\n64\n310\n" << std::string(128, 'A') << "\n";
    out << "  0\nENDSEC\n  0\nEOF\n";
  }
  auto limit = [](int mebibytes) { return "ulimit -v " + std::to_string(mebibytes << 10); };
  // Below the smallest the C++ run-time's own start (the libraries' static
  // objects, the reserve for exceptions) fails before the program runs; at
  // it that may still go either way with where the system maps the
  // libraries: the sweep starts two mebibytes above the smallest at which
  // the start held three times running.
  auto starts = [&](int mebibytes) {
    for (int i = 0; i < 3; ++i)
      if (Run({"--help"}, limit(mebibytes)).status != 0) return false;
    return true;
  };
  int smallest = 1;
  while (smallest < 512 && !starts(smallest)) ++smallest;
  ASSERT_LT(smallest, 512);
  smallest += 2;
  // An output that runs out of memory while it is written leaves its
  // folder as it was: no file of it, no temporary file beside it; only a
  // save writes the drawing beside its target instead (its fall-back).
  // (The folder lies in a root set up.)
  ASSERT_NO_FATAL_FAILURE(FirstRun());
  const fs::path outputs = root / "outputs";
  fs::create_directory(outputs);
  const auto entries = [&outputs] {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(outputs)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = entries();
  const struct {
    const char* name;
    std::vector<std::string> outputs;
    bool modules;
    fs::path drawing;
  } runs[] = {
      {"open", {}, false, drawing},
      {"open with a module", {}, true, drawing},
      {"save", {"--save", (outputs / "saved.dxf").string()}, false, drawing},
      {"picture", {"--svg", (outputs / "picture.svg").string()}, false, drawing},
      {"graphics", {"--graphics", (outputs / "picture.jsonl").string()}, false, drawing},
      {"every section, saved", {"--save", (outputs / "sections-saved.dxf").string()}, false, sections},
  };
  for (const auto& run : runs) {
    AutoLoad(run.modules ? std::vector<std::string>{KVX_TEST_PLUGIN} : std::vector<std::string>{});
    std::vector<std::string> args{"--root", root.string(), "--open", run.drawing.string(), "--script", "/dev/null"};
    args.insert(args.end(), run.outputs.begin(), run.outputs.end());
    int failed = 0, mebibytes = smallest;
    for (; mebibytes < 1024; ++mebibytes) {
      Result r = Run(args, limit(mebibytes));
      if (r.status == 0) break;
      ++failed;
      ASSERT_EQ(r.status, 1) << run.name << " under " << mebibytes << " MiB (-1: a signal): " << r.err;
      EXPECT_NE(r.err.find("memory"), std::string::npos) << run.name << " under " << mebibytes << " MiB: " << r.err;
      std::vector<std::string> left = entries();
      if (!run.outputs.empty() && run.outputs[0] == "--save")
        for (const std::string& name : std::exchange(left, {}))
          if (name.find(".unsaved") == std::string::npos || !fs::remove(outputs / name)) left.push_back(name);
      EXPECT_EQ(left, before) << run.name << " under " << mebibytes << " MiB: " << r.err;
    }
    for (size_t i = 1; i < run.outputs.size(); i += 2) fs::remove(run.outputs[i]);
    EXPECT_LT(mebibytes, 1024) << run.name;
    EXPECT_GT(failed, 0) << run.name << ": no limit failed it";
  }
#endif
}

// More address space never fails a run that less lets through: a run that
// saves a drawing of 20,000 entities and writes both its pictures, under
// limits from 48 MiB to 400 MiB in steps of 16 MiB; once it succeeds, it
// succeeds under every larger limit. (The threads that write and draw each
// took an arena of the allocator's, 64 MiB of address space, where the
// limit left room for one: the graphics failed under 128, 192, 256 and 320
// MiB and held under 80.)
TEST_F(HostProgram, MoreAddressSpaceNeverFailsWhereLessSucceeded) {
#ifdef KVX_UNDER_ASAN
  GTEST_SKIP() << "the address sanitizer cannot run under a limit of address space";
#else
  fs::path drawing = root / "many.dxf";
  ASSERT_NO_FATAL_FAILURE(WriteManyEntities(drawing));
  const std::vector<std::string> args{"--root", root.string(), "--open", drawing.string(), "--script", "/dev/null",
                                      "--save", (root / "saved.dxf").string(), "--svg", (root / "picture.svg").string(),
                                      "--graphics", (root / "picture.jsonl").string()};
  int held = 0;  // the smallest limit that held
  for (int mebibytes = 48; mebibytes <= 400; mebibytes += 16) {
    Result r = Run(args, "ulimit -v " + std::to_string(mebibytes << 10));
    if (r.status == 0) {
      if (held == 0) held = mebibytes;
      continue;
    }
    EXPECT_EQ(held, 0) << "held under " << held << " MiB and failed under " << mebibytes << " MiB: " << r.err;
    ASSERT_EQ(r.status, 1) << "under " << mebibytes << " MiB (-1: a signal): " << r.err;
    EXPECT_NE(r.err.find("memory"), std::string::npos) << "under " << mebibytes << " MiB: " << r.err;
  }
  EXPECT_NE(held, 0) << "failed under every limit";
#endif
}

// The menu file of a module, found through the profile's search path (the
// setup writes its folders with "\"), loaded once and kept by the profile;
// "menu" lines pick items, whose macros are typed as the user would.
TEST_F(HostProgram, MenusLoadFromTheSearchPathAndTypeTheMacroOfAnItem) {
  fs::create_directories(root / "Support");
  std::ofstream(root / "Support" / "KvxExMenu.mns") << "//  Kalvex menu\r\n"
                                                       "***MENUGROUP=KVXEX\r\n"
                                                       "***POP1\r\n"
                                                       "**KVX_MAIN\r\n"
                                                       "ID_Kvx      [&Kalvex]\r\n"
                                                       "ID_Units    [Единицы]^C^CSETVAR;AUNITS;3;\r\n"
                                                       "            [--]\r\n"
                                                       "ID_More     [->Ещё]\r\n"
                                                       "ID_Scale    [<-Масштаб]^C^CSETVAR;DIMSCALE;+\r\n"
                                                       "2;\r\n"
                                                       "ID_Regen    [Обновить]REGEN\r\n"
                                                       "***TOOLBARS\r\n"
                                                       "not an item of a pop-up\r\n";
  std::ofstream(root / "Support" / "broken.mns") << "***POP1\n[Title]\nno label here\n";
  // A system file that is no menu: named as it stands, it is refused and
  // no group of its name appears.
  std::ofstream(root / "passwd") << "root:x:0:0:root:/root:/bin/bash\n[daemon]:x:1:1::/:\n";
  SetProfileConfig("SRCHPATH", (root / "nothere").string() + ";" + root.string() + "\\Support;");
  Result first = Run({"--root", root.string(), "--script",
                      Script("menuload KvxExMenu.mns\n"
                             "menu \"Kalvex/Единицы\"\n"
                             "menu \"kalvex/ещё/масштаб\"\n"
                             "menu\n"
                             "KVXEX/Kalvex/Обновить\n"
                             "menu \"Kalvex/Nope\"\n"
                             "MENULOAD broken\n"
                             "MENULOAD " + (root / "passwd").string() + "\n"
                             "menu\n\n")
                          .string()});
  EXPECT_EQ(first.status, 1);
  EXPECT_TRUE(InOrder(first.out, {"Menu file to load: KvxExMenu.mns",
                                  "Menu group \"KVXEX\" loaded from " + (root / "Support" / "KvxExMenu.mns").string() +
                                      ": 3 items.",
                                  "Command: ^C", "Command: SETVAR", "Enter new value for AUNITS <0>: 3",
                                  "Enter new value for DIMSCALE <1>: 2",
                                  "Menu group \"KVXEX\":\n  Kalvex/Единицы\n  Kalvex/Ещё/Масштаб\n  Kalvex/Обновить\nMenu item: ",
                                  "Regenerating model.", "No menu item \"Kalvex/Nope\".",
                                  "was not loaded: line 3: a menu item needs its label in brackets: \"no label here\".",
                                  "The menu file \"" + (root / "passwd").string() +
                                      "\" was not loaded: it is no menu file (it has neither a ***MENUGROUP= line nor "
                                      "a ***POP section).",
                                  "Menu group \"KVXEX\":"}))
      << first.out;
  EXPECT_EQ(first.out.find("Menu group \"passwd\""), std::string::npos) << first.out;
  EXPECT_NE(first.err.find("test.scr:6: No menu item \"Kalvex/Nope\". (and 2 more)"), std::string::npos) << first.err;

  // The next run has the menu without loading it.
  Result second = Run({"--root", root.string(), "--script", Script("menu \"Kalvex/Единицы\"\n").string()});
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("Enter new value for AUNITS <0>: 3"), std::string::npos) << second.out;
}

// A new drawing starts from the profile's template in the host's Template
// folder, which the staging step makes; the template's linetypes and text
// styles are then in the drawing.
TEST_F(HostProgram, ANewDrawingStartsFromTheProfilesTemplate) {
  EXPECT_EQ(Run({"--stage-install", root.string()}).status, 2);  // never without a sandbox root
  FirstRun();
  // A folder is staged as the product only with the files the setup installs from.
  fs::create_directories(root / "Product");
  Result refused = Run({"--root", root.string(), "--stage-install", (root / "Product").string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("holds no product of Kalvex"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(root / "registry" / "machine.reg"));
  for (const std::string& file : kvx::ProductFiles()) {
    fs::create_directories((root / "Product" / file).parent_path());
    std::ofstream(root / "Product" / file) << "";
  }
  Result staged = Run({"--root", root.string(), "--stage-install", (root / "Product").string()});
  ASSERT_EQ(staged.status, 0) << staged.err;
  std::string machine = Read(root / "registry" / "machine.reg");
  // Named from the root, so that a copied or moved root works on its own folder.
  EXPECT_NE(machine.find("[HKEY_LOCAL_MACHINE\\Software\\RUDodo\\ZWCAD 2011]\n\"Location\"=\"%KALVEX_ROOT%"
                         "\\\\Programs\\\\ZWCAD 2011\\\\\""),
            std::string::npos)
      << machine;
  EXPECT_NE(machine.find("[HKEY_LOCAL_MACHINE\\Software\\DORVEK Software\\KVX]\n\"rootfolder\"=\"" + root.lexically_normal().string() +
                         "/Product/\""),
            std::string::npos)
      << machine;

  {
    ZcDbDatabase templateDrawing;
    ZcDbLinetypeTable* linetypes = nullptr;
    templateDrawing.getLinetypeTable(linetypes, ZcDb::kForWrite);
    auto* center = new ZcDbLinetypeTableRecord();
    center->setName("CENTER");
    center->setComments("Center ____ _ ____");
    ZcDbObjectId id;
    linetypes->add(id, center);
    center->close();
    linetypes->close();
    ZcDbTextStyleTable* styles = nullptr;
    templateDrawing.getTextStyleTable(styles, ZcDb::kForWrite);
    auto* gost = new ZcDbTextStyleTableRecord();
    gost->setName("GOST A");
    gost->setFileName("gost_a.shx");
    styles->add(id, gost);
    gost->close();
    styles->close();
    fs::path file = root / "Programs" / "ZWCAD 2011" / "Template" / "KVXSPDS.dwt";
    ASSERT_EQ(kvx::host::WriteDxfFile(&templateDrawing, file.string().c_str()), Zcad::eOk);
  }
  SetProfileConfig("QnewTemplate", "kvxspds.dwt");  // the host's own system finds names without regard to case
  fs::path saved = root / "new.dxf";
  Result made = Run({"--root", root.string(), "--script", "/dev/null", "--save", saved.string()});
  EXPECT_EQ(made.status, 0) << made.err;
  std::string dxf = Read(saved);
  EXPECT_NE(dxf.find("\n  2\nCENTER\n"), std::string::npos);
  EXPECT_NE(dxf.find("\n  2\nGOST A\n"), std::string::npos);

  SetProfileConfig("QnewTemplate", "missing.dwt");
  Result missing = Run({"--root", root.string(), "--script", "/dev/null", "--save", saved.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("the template \"missing.dwt\" of the profile \"Default\" is neither"), std::string::npos)
      << missing.err;
  EXPECT_EQ(Read(saved).find("\n  2\nCENTER\n"), std::string::npos);  // the plain new drawing was saved
}

// What is no drawing file is refused at once with a message, never read: a
// folder, a device that never ends, a pipe without a writer.
TEST_F(HostProgram, OpenRefusesWhatIsNoRegularFile) {
  fs::path pipe = root / "pipe.dxf";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* why;
  } const cases[] = {{root.string(), "is a folder"}, {"/dev/zero", "is not a regular file"}, {pipe.string(), "is not a regular file"}};
  for (const Case& c : cases) {
    Result r = Run({"--root", root.string(), "--open", c.path, "--script", "/dev/null"});
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_NE(r.err.find(c.path + " " + c.why), std::string::npos) << r.err;
  }
}

// The program runs again at once with glibc's allocator asking for huge
// pages, keeping the tunables the user set, and leaves a choice of the
// user's own alone: it reads what the process it became was started with.
TEST_F(HostProgram, RunsWithHugePagesKeepingTheUsersTunables) {
  std::string mode;
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  const bool huge = std::getline(enabled, mode) && mode.find("[never]") == std::string::npos;
  struct Case {
    const char* set;  // GLIBC_TUNABLES, or none
    std::string expected;
  } const cases[] = {
      {nullptr, huge ? "glibc.malloc.hugetlb=1" : ""},
      {"glibc.malloc.tcache_count=5", huge ? "glibc.malloc.tcache_count=5:glibc.malloc.hugetlb=1" : "glibc.malloc.tcache_count=5"},
      {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
  };
  for (const Case& c : cases) {
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      dup2(input[0], 0);
      close(input[0]), close(input[1]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      if (c.set != nullptr) setenv("GLIBC_TUNABLES", c.set, 1);
      else unsetenv("GLIBC_TUNABLES");
      execl(KVX_HOST_PROGRAM, KVX_HOST_PROGRAM, "--root", root.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(input[0]);
    // The program waits for its input: by then it runs as it goes on.
    std::string tunables = "(not read)";
    for (int tries = 0; tries < 1000; ++tries) {
      std::string environ = Read("/proc/" + std::to_string(child) + "/environ");
      std::string exe;
      exe.resize(4096);
      ssize_t n = readlink(("/proc/" + std::to_string(child) + "/exe").c_str(), exe.data(), exe.size());
      exe.resize(n > 0 ? static_cast<size_t>(n) : 0);
      const bool settled = huge ? environ.find("hugetlb") != std::string::npos : !environ.empty();
      if (settled && fs::path(exe).filename() == fs::path(KVX_HOST_PROGRAM).filename()) {
        // (glibc parses the variable where it lies, ending each tunable with
        // a NUL in the place of its ':'.)
        tunables.clear();
        std::istringstream each(environ);
        bool in = false;
        for (std::string variable; std::getline(each, variable, '\0');) {
          if (variable.rfind("GLIBC_TUNABLES=", 0) == 0) tunables = variable.substr(15), in = true;
          else if (in && variable.rfind("glibc.", 0) == 0) tunables += ":" + variable;
          else in = false;
        }
        break;
      }
      usleep(10000);
    }
    close(input[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(tunables, c.expected) << (c.set ? c.set : "(none)");
  }
}

// The run's own standard input, named as the script by any of its own
// names, is read: a pipe as it comes, a file whole.
TEST_F(HostProgram, StandardInputNamedAsTheScriptIsRead) {
  FirstRun();
  std::ofstream(root / "typed.scr") << "NOSUCHCOMMAND\n";
  for (const char* name : {"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    for (const bool piped : {true, false}) {
      SCOPED_TRACE(std::string(name) + (piped ? " piped" : " a file"));
      const std::string command = (piped ? "printf 'NOSUCHCOMMAND\\n' | " : "") + Quote(KVX_HOST_PROGRAM) +
                                  " --root " + Quote(root.string()) + " --script " + name +
                                  (piped ? "" : " <" + Quote((root / "typed.scr").string())) + " >" +
                                  Quote((root / "out").string()) + " 2>&1";
      const int raw = std::system(command.c_str());
      const std::string out = Read(root / "out");
      EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << raw << "\n" << out;
      EXPECT_NE(out.find("Unknown command \"NOSUCHCOMMAND\"."), std::string::npos) << out;
    }
  }
}

// The dynamic loader the programs of this build name (PT_INTERP), read
// from the test program's own headers.
int ReadInterpreter(dl_phdr_info* info, size_t, void* data) {
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_INTERP)
      *static_cast<std::string*>(data) = reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
  return 1;
}

// Started through the dynamic loader, /proc/self/exe names the loader: the
// program does not run that again (which would take the program's first
// argument for the program), it runs as it was started.
TEST_F(HostProgram, RunsAsItselfWhenStartedThroughTheDynamicLoader) {
  std::string loader;
  dl_iterate_phdr(ReadInterpreter, &loader);
  if (loader.empty() || !fs::exists(loader)) GTEST_SKIP() << "no dynamic loader named";
  Result help = Run({"--help"}, std::string(), loader);
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Usage: kalvex-host", 0), 0u) << help.out;

  AutoLoad({KVX_TEST_PLUGIN});
  fs::path saved = root / "line.dxf";
  Result script = Run({"--root", root.string(), "--script", Script("tpline 0,0 10,0\n").string(), "--save",
                       saved.string()},
                      std::string(), loader);
  EXPECT_EQ(script.status, 0) << script.err;
  EXPECT_NE(Read(saved).find("AcDbLine"), std::string::npos);

  Result foreign = Run({"/bin/echo", "hi"}, std::string(), loader);
  EXPECT_EQ(foreign.status, 2) << foreign.out;
  EXPECT_EQ(foreign.out.find("hi"), std::string::npos) << foreign.out;
  EXPECT_NE(foreign.err.find("unexpected argument"), std::string::npos) << foreign.err;

  // So started, it is no file of its own to start anew as a user: root's
  // run on a user's root refuses.
  if (geteuid() != 0) return;
  const fs::path theirs = root / "theirs";
  fs::create_directories(theirs);
  ASSERT_EQ(chown(theirs.c_str(), 54321, 54321), 0);
  Result handed = Run({"--root", theirs.string(), "--script", "/dev/null"}, std::string(), loader);
  EXPECT_EQ(handed.status, 1) << handed.err;
  EXPECT_NE(handed.err.find("kalvex-host: cannot act as 54321, whose root it is: the program was started through the "
                            "dynamic loader"),
            std::string::npos)
      << handed.err;
}

}  // namespace
