// The host program kalvex-host: its options, its autoload list, and a
// script driving the test plug-in from end to end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Result {
  int status = -1;
  std::string out, err;
};

std::string Read(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class HostProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/hostprog-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }

  Result Run(const std::vector<std::string>& args) {
    std::string command = Quote(KVX_HOST_PROGRAM);
    for (const std::string& a : args) command += " " + Quote(a);
    command += " >" + Quote((root / "out").string()) + " 2>" + Quote((root / "err").string()) + " </dev/null";
    Result r;
    int raw = std::system(command.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Read(root / "out");
    r.err = Read(root / "err");
    return r;
  }
  fs::path Script(const std::string& text) {
    fs::path path = root / "test.scr";
    std::ofstream(path) << text;
    return path;
  }
  // The user's autoload list of the host under the root.
  void AutoLoad(const std::vector<std::string>& modules) {
    fs::path folder = root / "AppData" / "RUDodo" / "ZWCAD 2011";
    fs::create_directories(folder);
    std::ofstream list(folder / "AppAutoLoad.app");
    for (const std::string& m : modules) list << m << "\r\n";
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
      {{"--root", "/nonexistent/root"}, 2, "--root /nonexistent/root is not a folder"},
      {{"--root", root.string(), "--script", "/nonexistent.scr"}, 1, "cannot read the script /nonexistent.scr"},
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
                    "--save", (root / "nodir" / "b.dxf").string()});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.dxf: line 1: "), std::string::npos) << bad.err;
  EXPECT_FALSE(fs::exists(root / "nodir" / "b.dxf"));  // nothing ran after the drawing did not open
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

}  // namespace
