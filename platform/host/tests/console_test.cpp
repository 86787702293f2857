// The host program at a terminal (a pseudo-terminal here): Ctrl-C cancels
// the question being asked, arrow keys edit and recall lines instead of
// being typed as commands, Ctrl-D at the command prompt ends the run, and a
// run without --save asks before it drops the changes of its drawing.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The host shows its prompt, then the line editor draws it again from the
// start of the line once it owns the terminal: keys are typed after that.
const char kCommandPrompt[] = "Command: \rCommand: ";

class Console : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/hostconsole-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::path folder = root / "AppData" / "RUDodo" / "ZWCAD 2011";
    fs::create_directories(folder);
    std::ofstream(folder / "AppAutoLoad.app") << KVX_TEST_PLUGIN << "\n";
    files = {"--save", (root / "saved.dxf").string()};
  }
  void TearDown() override {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0) close(m_fd);
    fs::remove_all(root);
  }

  // `preload`: a library put before the C library of the program.
  // `typedAhead`: keys typed before the program starts, waiting in the
  // terminal's line discipline when it comes up.
  void Start(const char* preload = nullptr, const std::string& typedAhead = std::string()) {
    if (m_fd >= 0) close(m_fd);  // a run before, which has ended
    seen.clear();
    m_from = 0;
    struct winsize size = {30, 100, 0, 0};
    m_pid = forkpty(&m_fd, nullptr, nullptr, &size);
    ASSERT_GE(m_pid, 0);
    if (m_pid != 0 && !typedAhead.empty()) Type(typedAhead);
    if (m_pid == 0) {
      // A key that ends a line (Enter, Ctrl-D) makes the input readable.
      struct pollfd typed = {STDIN_FILENO, POLLIN, 0};
      if (!typedAhead.empty() && poll(&typed, 1, 30000) != 1) _exit(126);
      setenv("TERM", "xterm", 1);
      if (preload != nullptr) {
        setenv("LD_PRELOAD", preload, 1);
        // Under AddressSanitizer its runtime then no longer comes first.
        const char* asan = getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
      }
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
      if (!home.empty()) setenv("HOME", home.c_str(), 1);
      std::string where = root.string();
      std::vector<char*> argv = {const_cast<char*>("kalvex-host"), const_cast<char*>("--root"), where.data()};
      for (std::string& option : files) argv.push_back(option.data());
      argv.push_back(nullptr);
      execv(KVX_HOST_PROGRAM, argv.data());
      _exit(127);
    }
  }
  // Reads what the program shows until `text` comes after what was waited
  // for before; a stuck program fails the test after thirty seconds.
  bool WaitFor(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      size_t found = seen.find(text, m_from);
      if (found != std::string::npos) {
        m_from = found + text.size();
        return true;
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      struct pollfd p = {m_fd, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<size_t>(n));
    }
  }
  void Type(const std::string& keys) { ASSERT_EQ(write(m_fd, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  // The exit status once the program ended by itself; -1 when it did not
  // end within ten seconds after its terminal closed (it is then killed).
  int Exit() {
    WaitFor("\x01never");  // reads what is left until the program closes the terminal
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

  // A run on a new drawing whose changes (AUNITS 3) QUIT asks about: Yes,
  // and the run asks where to save it.
  void AskWhereToSaveANewDrawing() {
    Start();
    ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
    Type("SETVAR\rAUNITS\r3\r");
    ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
    Type("QUIT\r");
    ASSERT_TRUE(WaitFor("Save the changes to \"Drawing1.dxf\"? [Yes/No/Cancel] <Cancel>: ")) << seen;
    Type("y\r");
    ASSERT_TRUE(WaitFor("Save the drawing as: ")) << seen;
  }
  // The drawing saved at that question holds that change.
  static bool SavedTheChange(const fs::path& saved) {
    std::ifstream in(saved);
    const std::string dxf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return dxf.find("$AUNITS\n 70\n3\n") != std::string::npos;
  }

  fs::path root;
  fs::path folder;                 // the run's working folder, when not the test's
  fs::path home;                   // the run's HOME, when not the test's
  std::vector<std::string> files;  // the drawing's options of the run
  std::string seen;

 private:
  pid_t m_pid = -1;
  int m_fd = -1;
  size_t m_from = 0;
};

TEST_F(Console, ControlCCancelsArrowsEditAndControlDEnds) {
  Start();
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  // Ctrl-C cancels the command that asks, as Esc does.
  Type("SETVAR\r");
  ASSERT_TRUE(WaitFor("Enter variable name: \rEnter variable name: ")) << seen;
  Type("\x03");
  ASSERT_TRUE(WaitFor("*Cancel*")) << seen;
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  // The up arrow recalls the last line; left and right move in it.
  Type("\x1b[A\x1b[D\x1b[C\r");
  ASSERT_TRUE(WaitFor("Enter variable name: \rEnter variable name: ")) << seen;
  Type("AUNITS\r3\r");
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  // Arrows on an empty line do nothing, and nothing of them is typed.
  Type("\x1b[B\x1b[D\r");
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  // Ctrl-C cancels a dialog as Escape does.
  Type("tpname\r");
  ASSERT_TRUE(WaitFor("dlg: ")) << seen;
  Type("\x03");
  ASSERT_TRUE(WaitFor("name (cancelled)")) << seen;
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  // Ctrl-D at the command prompt ends the run, which saves the drawing.
  Type("\x04");
  EXPECT_EQ(Exit(), 0) << seen;
  EXPECT_EQ(seen.find("Unknown command"), std::string::npos) << seen;
  std::ifstream saved(root / "saved.dxf");
  std::string dxf((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(dxf.find("$AUNITS\n 70\n3\n"), std::string::npos);
}

// The terminal is in the line editor's mode before the prompt shows, so a
// key typed the moment it is seen is that key: Ctrl-D typed while the line
// discipline still had the terminal would reach the editor as a NUL, and the
// run would wait for ever. The switch into the editor's mode is held back
// here, which opens that moment wide.
TEST_F(Console, ControlDTypedAsSoonAsThePromptShowsEndsTheRun) {
  Start(KVX_SLOW_TTY);
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("\x04");
  EXPECT_EQ(Exit(), 0) << seen;
}

// Ctrl-D typed while the modules load, before any prompt shows, ends the run
// as at the prompt: the terminal is in the line editor's mode from the start,
// so the key waits as itself and not as the NUL the line discipline would
// make of it.
TEST_F(Console, ControlDTypedWhileTheModulesLoadEndsTheRun) {
  setenv("KVX_TEST_PLUGIN_LOAD_MS", "500", 1);
  Start();
  unsetenv("KVX_TEST_PLUGIN_LOAD_MS");
  ASSERT_TRUE(WaitFor("[test plug-in loaded]")) << seen;
  Type("\x04");
  EXPECT_EQ(Exit(), 0) << seen;
  EXPECT_TRUE(fs::exists(root / "saved.dxf")) << seen;
}

// Ctrl-D typed while a command works, with the terminal in the line
// discipline's line mode between prompts, ends the run at the next prompt.
TEST_F(Console, ControlDTypedWhileACommandWorksEndsTheRun) {
  Start();
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("tpwork\r");
  ASSERT_TRUE(WaitFor("[working]")) << seen;
  Type("\x04");
  EXPECT_EQ(Exit(), 0) << seen;
  EXPECT_NE(seen.find("[worked]"), std::string::npos) << seen;
  EXPECT_TRUE(fs::exists(root / "saved.dxf")) << seen;
}

// Keys typed before the program even starts wait in the line discipline's
// line mode, Ctrl-D there as the end of the input and not as a key: the
// lines typed ahead run, and Ctrl-D ends the run as at the prompt, which
// saves the drawing.
TEST_F(Console, ControlDTypedBeforeTheProgramStartsEndsTheRun) {
  for (const std::string& typed : {std::string("\x04"), std::string("SETVAR\rAUNITS\r3\r\x04")}) {
    SCOPED_TRACE(typed);
    fs::remove(root / "saved.dxf");
    Start(nullptr, typed);
    EXPECT_EQ(Exit(), 0) << seen;
    std::ifstream saved(root / "saved.dxf");
    std::string dxf((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(dxf.find("$AUNITS\n 70\n"), std::string::npos) << seen;
    EXPECT_EQ(dxf.find("$AUNITS\n 70\n3\n") != std::string::npos, typed.size() > 1) << seen;
  }
}

// Without --save, a run whose drawing changed asks before it ends (QUIT,
// Ctrl-D): Enter or Cancel goes back to the command line, Yes saves as the
// person names (the opened drawing by default; a file that cannot be
// written is refused and asked again), No drops the changes. A run that
// only looked at its drawing is asked nothing, and one whose input ends at
// the question says that its changes are not saved.
TEST_F(Console, ARunWithoutSaveAsksBeforeItDropsTheChangesOfItsDrawing) {
  const std::string drawing = (root / "saved.dxf").string();
  Start();  // makes the drawing
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("\x04");
  ASSERT_EQ(Exit(), 0) << seen;
  auto aunits = [&] {
    std::ifstream saved(drawing);
    std::string dxf((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    const std::string variable = "$AUNITS\n 70\n";
    const size_t at = dxf.find(variable);
    return at == std::string::npos ? std::string("?") : dxf.substr(at + variable.size(), 1);
  };
  ASSERT_EQ(aunits(), "0");
  files = {"--open", drawing};
  const std::string question = "Save the changes to \"" + drawing + "\"? [Yes/No/Cancel] <Cancel>: ";

  // Looked at only: nothing is asked.
  Start();
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("REGEN\r");
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("\x04");
  EXPECT_EQ(Exit(), 0) << seen;
  EXPECT_EQ(seen.find("Save the changes"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("not saved"), std::string::npos) << seen;

  // Enter keeps the drawing open; QUIT asks again, and Yes saves where the
  // person says once that can be written.
  Start();
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("SETVAR\rAUNITS\r3\r");
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("\x04");
  ASSERT_TRUE(WaitFor(question)) << seen;
  Type("\r");
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("SETVAR\rAUPREC\r2\r");
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("QUIT\r");
  ASSERT_TRUE(WaitFor(question)) << seen;
  Type("y\r");
  ASSERT_TRUE(WaitFor("Save the drawing as <" + drawing + ">: ")) << seen;
  Type((root / "no-such-folder" / "x.dxf").string() + "\r");
  ASSERT_TRUE(WaitFor("does not exist")) << seen;
  ASSERT_TRUE(WaitFor("Save the drawing as <" + drawing + ">: ")) << seen;
  Type("\r");
  EXPECT_EQ(Exit(), 0) << seen;
  EXPECT_EQ(aunits(), "3") << seen;

  // No drops them, as answered.
  Start();
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("SETVAR\rAUNITS\r1\r");
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("QUIT\r");
  ASSERT_TRUE(WaitFor(question)) << seen;
  Type("n\r");
  EXPECT_EQ(Exit(), 0) << seen;
  EXPECT_EQ(aunits(), "3") << seen;
  EXPECT_EQ(seen.find("kalvex-host: "), std::string::npos) << seen;

  // The input ends at the question: the run says what it did not save.
  Start();
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("SETVAR\rAUNITS\r1\r");
  ASSERT_TRUE(WaitFor(kCommandPrompt)) << seen;
  Type("\x04");
  ASSERT_TRUE(WaitFor(question)) << seen;
  Type("\x04");
  EXPECT_EQ(Exit(), 0) << seen;
  EXPECT_NE(seen.find("kalvex-host: the changes to \"" + drawing + "\" are not saved: the run has no --save"),
            std::string::npos)
      << seen;
  EXPECT_EQ(aunits(), "3") << seen;
}

// A new drawing at the end of a run without --save: the question names it
// as the host would write it, "Drawing1.dxf"; a name that is the file of
// another option is refused naming that option alone, the one the person
// typed; a name typed without an extension is saved as DXF, and the run
// says where the drawing went, in full.
TEST_F(Console, ANewDrawingIsSavedAsDxfAndTheRunSaysWhere) {
  const fs::path picture = root / "plan.svg";
  files = {"--svg", picture.string()};
  folder = root;
  ASSERT_NO_FATAL_FAILURE(AskWhereToSaveANewDrawing());
  Type("plan.svg\r");
  ASSERT_TRUE(WaitFor("\"plan.svg\" is the file of --svg, which the run writes after the drawing and which would "
                      "replace it. Save the drawing under another name.")) << seen;
  ASSERT_TRUE(WaitFor("Save the drawing as: ")) << seen;
  Type("plan\r");
  EXPECT_EQ(Exit(), 0) << seen;
  const fs::path saved = (root / "plan.dxf").lexically_normal();
  EXPECT_NE(seen.find("The drawing was saved as \"" + saved.string() + "\"."), std::string::npos) << seen;
  EXPECT_EQ(seen.find("--save"), std::string::npos) << seen;
  EXPECT_FALSE(fs::exists(root / "plan"));
  EXPECT_TRUE(SavedTheChange(saved)) << seen;
  EXPECT_TRUE(fs::exists(picture));
}

// The question where to save takes "~" as a shell does, for the home
// folder of the run's user: "~" alone names that folder, which is refused as
// no drawing, and is asked again; "~/plan" saves the drawing there as DXF.
TEST_F(Console, WhereToSaveTakesTheHomeFolderAsTilde) {
  home = root / "Documents" / "дом";  // a folder the root may hold
  fs::create_directories(home / "чертежи");
  files = {};
  ASSERT_NO_FATAL_FAILURE(AskWhereToSaveANewDrawing());
  Type("~\r");
  ASSERT_TRUE(WaitFor("Cannot save \"" + home.string() + "/\": Is a directory.")) << seen;
  ASSERT_TRUE(WaitFor("Save the drawing as: ")) << seen;
  Type("~/чертежи/plan\r");
  EXPECT_EQ(Exit(), 0) << seen;
  const fs::path saved = (home / "чертежи" / "plan.dxf").lexically_normal();
  EXPECT_NE(seen.find("The drawing was saved as \"" + saved.string() + "\"."), std::string::npos) << seen;
  EXPECT_TRUE(SavedTheChange(saved)) << seen;
  // Nothing went beside the home folder or into a folder named "~".
  EXPECT_EQ(std::distance(fs::directory_iterator(home), fs::directory_iterator()), 1) << seen;
  EXPECT_FALSE(fs::exists(root / "Documents" / "дом.dxf")) << seen;
}

}  // namespace
