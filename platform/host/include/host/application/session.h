// The interactive host: a command line that reads typed input from a line
// source (kvx::ILineSource: a script, the terminal, a test's lines), runs
// commands, and keeps what it printed. The host program and the tests drive
// the host through a Session; docs/host-program.md gives the input syntax.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/uidriver.h"

namespace kvx {
namespace host {

struct SessionOptions {
  // The input's name in messages: "demo.scr" gives "demo.scr:12"; without a
  // name, "line 12".
  std::string name;
  // A script: each answer is shown after its prompt, and a line that fails
  // (an unknown command, input that does not fit, the end of the script
  // inside a command) is recorded. False for a person at the terminal.
  bool script = true;
  // Receives the command line's text as it is printed (the program: stdout).
  std::function<void(const std::string&)> output;
  // Who answers dialogs, message boxes and choosers. Without one, the
  // session's scripted driver takes the input's "dlg" and "msg" lines
  // (docs/scripting.md) and shows what it did on the command line.
  IUiDriver* uiDriver = nullptr;
  // Keeps everything printed for Transcript() (tests); a long run leaves
  // it off so that its memory stays flat.
  bool keepTranscript = true;
  // Printed after "Unknown command" while no plug-in module is loaded: a
  // root nobody set up has none, so every command of the system is unknown
  // there (the program: what is missing and which command sets it up).
  std::string withoutModules;
};

// What the host did to the display.
struct DisplayCounts {
  int regenerations = 0;        // REGEN
  int graphicsFlushes = 0;      // ZcTransactionManager::flushGraphics
  int displayUpdates = 0;       // zcedUpdateDisplay
  int commandPromptsPosted = 0; // zcedPostCommandPrompt
  int jigUpdates = 0;           // updates applied during drags
  int jigFrames = 0;            // updates drawn (ZcEdJig::drag skips some of a costly entity)
  int entitiesRedrawn = 0;      // entities that drew anew in regenerations (the others kept their graphics)
};
KVX_PLATFORM_API DisplayCounts GetDisplayCounts();

// One interactive host per process. A session opens a new drawing as the
// current document, installs the command line (zcutPrintf and message boxes
// print there) and, when it ends, closes the drawing, then unloads the
// modules it loaded, last loaded first.
class KVX_PLATFORM_API Session {
 public:
  explicit Session(ILineSource& input, SessionOptions options = SessionOptions());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads a plug-in module (ZcRxDynamicLinker::loadModule); the reason of a
  // failure is printed and handed back.
  bool LoadModule(const std::string& path, std::string* reason = nullptr);
  // Loads the menus that the current profile remembers (MENULOAD records them).
  void LoadProfileMenus();
  // Runs command lines until the input ends or QUIT.
  void Run();
  bool QuitRequested() const;
  // Lets Run go on after QUIT or the end of the input (the input reads on);
  // false when the session ended for good (a fatal error, out of memory).
  bool Resume();

  // Everything printed on the command line.
  const std::string& Transcript() const;
  // The lines that failed, as "<where>: <what>": the first 100 of them.
  const std::vector<std::string>& Failures() const;
  // How many lines failed in all.
  size_t FailureCount() const;
  // Why a store failed after the `since`-th failed store (win/stores.h)
  // that no command failed for (one outside every command, or at the
  // terminal one of a command): empty when none did. What it answers is not
  // answered again.
  std::string UntoldStoreFailure(unsigned long since);
  // The scripted driver that answers dialogs from the input (null when the
  // options named another driver).
  ScriptedUiDriver* Driver() const;
};

}  // namespace host
}  // namespace kvx
