// The interactive host's state: the command line's output, the typed input
// with what is pending, the failures of a script, the selection sets and the
// next input call's keywords. One per process; the Session drives it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/database/dbid.h"
#include "host/geometry/ge.h"
#include "host/runtime/rx.h"
#include "host/application/session.h"
#include "internal.h"

class ZcDbDatabase;
class ZcEditorReactor;

namespace kvx {
namespace host {

// One input waiting to be taken: a line, or what is left of one.
struct PendingInput {
  std::string text;
  std::string where;
  bool fromScript = false;  // a line of the script (its failures count)
  bool echo = true;
  int owner = 0;            // the zcedCommand call that queued it, 0 for none
  int sentDepth = 0;        // sent by a command that itself came from text sent so many times over
  bool released = false;    // sent text the command prompt has reached: it answers whatever asks
};

// An entity of a selection set: the document it belongs to and its handle.
struct EntityName {
  int64_t document = 0;
  uint64_t handle = 0;
};

// The session's input as the host and the dialog driver both read it:
// comment lines (";") are skipped, dialog and message-box answers are shown
// on the command line as they are taken, and every line taken is counted
// for messages.
class ScriptLines : public ILineSource {
 public:
  void Reset(ILineSource* source, std::string name, bool echo);
  const std::string* Peek() override;
  void Pop() override;
  // Where the line that Peek shows comes from, and the line taken last.
  std::string Where() const { return WhereOf(m_number + 1); }
  std::string LastWhere() const { return WhereOf(m_number); }
  // How many lines were taken.
  int Taken() const { return m_number; }

 private:
  std::string WhereOf(int number) const;
  ILineSource* m_source = nullptr;
  std::string m_name;
  bool m_echo = false;
  int m_number = 0;
};

// A menu group loaded from a menu file: its items by path ("Pop/Item",
// "Pop/Submenu/Item") with their macros.
struct LoadedMenu {
  struct Item {
    std::string path;
    std::string macro;
  };
  std::string group;
  std::string file;
  std::vector<Item> items;
};

class Editor {
 public:
  static Editor& Get();

  void Begin(ILineSource* source, const SessionOptions& options);
  const SessionOptions& Options() const { return m_options; }
  // The input, for the dialog driver.
  ScriptLines& Lines() { return m_lines; }
  void End();

  // The command line. A text printed after an answer starts a new line; a
  // line break that opens a text at the start of a line is dropped, so
  // prompts that begin with "\n" leave no empty lines.
  void Print(const std::string& text);
  void FinishLine();

  // Input. kWord takes up to the first blank (a blank ends an answer, as on
  // the command line), leaving the rest for the next question; kLine takes
  // the rest of the line. Script comments (";") and key lines are dealt with
  // on the way. False at the end of input.
  enum class Take { kWord, kLine };
  bool ReadAnswer(const std::string& prompt, Take take, std::string& answer);
  // The command prompt. Text sent to the document waits for it (the command
  // that sent it never reads it); from then on its lines are typed input that
  // comes before the script's: its first line starts a command here, and the
  // lines after it answer that command's questions.
  bool ReadCommand(std::string& word);
  // The rest of the line whose first word was just taken, shown after it;
  // false when the line had nothing more.
  bool TakeRestOfLine(std::string& rest);
  void PushFront(std::vector<PendingInput> inputs);
  void DropPending(int owner);
  // Queues text sent for execution; false, with a message, past the bounds
  // below.
  bool Send(const std::string& text, bool echo);
  // Text sent by a command that came from sent text, and so on, is refused
  // past this depth (a command that sends itself ends), and the queue of
  // sent lines holds at most kMaxSentLines. Depth alone does not end a
  // command that sends itself twice: the commands sent text starts on behalf
  // of one typed command are counted, and past kMaxSentCommands the rest of
  // the sent text is dropped.
  static constexpr int kMaxSentDepth = 100;
  static constexpr size_t kMaxSentLines = 1000;
  static constexpr int kMaxSentCommands = 200;

  // Refuses an answer: prints why and records it when it came from the script.
  void Reject(const std::string& message);
  // Records a failure of the input last taken, when it came from the script.
  void Fail(const std::string& message);
  // Records a failure whatever the input was.
  void FailAlways(const std::string& message);
  // Records a failure of the line taken last from the input.
  void FailLastLine(const std::string& message);
  // A question of the dialog driver that ended for want of its answer (a
  // dialog's "dlg ok", a chooser's "dlg choose"): the script's next line is
  // then read as something else, and a failure of that line names the
  // question too, `what` (what ended, and why), as the transcript does.
  void NoteUnanswered(const std::string& what);

  // What the running command told: the last error it showed the user (a
  // message box with the error icon) and the first failure it told the host
  // (FailCommand). A command that told the host it failed has failed; so has
  // one whose last word to the user is such an error, with no input taken
  // after it: it ends on an error, as a store the database refused does,
  // while one that showed an error and went on asking (a dialog's check of a
  // field) has not.
  struct Told {
    std::string error;
    long errorTakenAt = 0;  // InputsTaken() when the error was shown
    std::string failure;
  };
  void NoteToldError(const std::string& text);
  void NoteFailure(const std::string& reason);
  // What was told since the last exchange, which `next` replaces.
  Told ExchangeTold(Told next);
  // Runs a command, or a double-click, which counts as one: what it tells
  // is its own (not that of the command it runs in), and when it has failed
  // by what it told, its line fails as "<what> failed: <reason>" or "<what>
  // ended with the error ...". So does a command for the stores that failed
  // while it ran and that no command run inside it failed for: "<what>
  // failed: a store was not made: ...". `body` answers false when it failed
  // by throwing, which was reported already.
  void RunTelling(const std::string& what, const std::function<bool()>& body);

  const std::string& Transcript() const { return m_transcript; }
  const std::vector<std::string>& Failures() const { return m_failures; }
  size_t FailureCount() const { return m_failureCount; }
  // The failed stores after the `since`th that no command has failed for:
  // those that failed outside every command, also before commands that ran
  // later, and at the terminal, where a command fails no line, those of
  // commands: "a store was not made: <the last one's reason>", or "" for
  // none. What it answers is not answered again.
  std::string UntoldStoreFailure(unsigned long since);
  // A script that fails line after line keeps its first failures only.
  static constexpr size_t kFailuresKept = 100;

  // The flags and keywords of zcedInitGet, taken by the next input call.
  struct InitGet {
    int flags = 0;
    std::vector<std::string> keywords;
  };
  void SetInitGet(InitGet init) { m_initGet = std::move(init); }
  InitGet TakeInitGet();
  std::string lastInput;  // the keyword or text of the last RTKWORD

  // Commands.
  bool quit = false;
  bool ended = false;  // for good: a fatal error, or memory ran out
  int commandDepth = 0;
  int commandSentDepth = 0;  // the sent depth of the input the current command came from
  DisplayCounts counts;

  // The menu groups loaded, in the order they were first loaded.
  std::vector<LoadedMenu> menus;

  bool LastInputFromScript() const { return m_last.fromScript; }
  // Whether the input taken last is text a command sent.
  bool LastInputSent() const { return m_last.sentDepth > 0; }

  // Selection sets by number.
  std::map<int64_t, std::vector<EntityName>> selectionSets;
  int64_t nextSelectionSet = 1;

 private:
  Editor() = default;
  // `prompt` is shown again after an answer that nothing asked for.
  bool NextInput(bool commandPrompt, const std::string& prompt, PendingInput& input);
  bool TakeInput(const std::string& prompt, bool commandPrompt, Take take, std::string& answer);
  void Emit(const std::string& text);
  bool HandleKeyLine(const std::string& line);
  void AddFailure(std::string failure);
  // "<where>: <message>", naming the question left unanswered just before
  // the line of `where` (NoteUnanswered).
  std::string Located(const std::string& where, const std::string& message) const;
  long InputsTaken() const { return m_lines.Taken() + m_answersTaken; }

  ScriptLines m_lines;
  long m_answersTaken = 0;  // answers taken by the editor, from any input
  Told m_told;
  bool m_active = false;  // a session runs
  SessionOptions m_options;
  std::deque<PendingInput> m_front, m_sent;
  PendingInput m_last;
  std::string m_transcript;
  std::vector<std::string> m_failures;
  size_t m_failureCount = 0;
  // The line after the answers of the last question left unanswered, and
  // what the question was.
  std::string m_unansweredBefore, m_unanswered;
  // The failed stores (win/stores.h) that no command has failed for yet: a
  // frame for the run, outside every command, and one for each command
  // running. `seen` is the count of failed stores when the frame last
  // looked; `untoldAt` the number of the last one no command failed for
  // (0: none), and `untold` its words (kvx::GetRunFailure).
  struct StoreFrame {
    unsigned long seen = 0;
    unsigned long untoldAt = 0;
    std::string untold;
  };
  // Takes the stores that failed since the innermost frame last looked as
  // its own: no command ran inside it meanwhile.
  void LookAtStores();
  // Gives what a command that ended left untold to the frame around it.
  void PassUp(StoreFrame own);
  std::vector<StoreFrame> m_stores = std::vector<StoreFrame>(1);
  InitGet m_initGet;
  bool m_afterAnswer = false;  // the command line's last text is an answer
  bool m_atLineStart = true;
  bool m_restPending = false;  // m_front's first entry is the rest of the line just read
  bool m_reportedEnd = false;
  int m_readsAfterEnd = 0;
  int m_sentCommands = 0;    // commands started from sent text since the last typed one
  std::string m_typedWhere;  // where the last typed command came from
};

// Whether an answer is Esc ("^C"); the command line then shows "*Cancel*".
bool Cancelled(const std::string& answer);

// Shared parsing of typed values: the whole text, finite numbers.
bool ParseNumber(const std::string& text, double& value);
// A whole number in [low, high].
bool ParseInteger(const std::string& text, int low, int high, int& value);
// "x,y" or "x,y,z".
bool ParsePoint(const std::string& text, ZcGePoint3d& point);

// Commands by name (typed or sent): a registered command, else one of the
// host's own. False when there is no such command.
bool RunCommand(const std::string& name);
// The command prompt: reads one command line and runs it; false at the end
// of input or after QUIT.
bool CommandPrompt();
// A double-click at a point of the current space; false when a reactor or
// the edit threw (reported already).
bool DoubleClick(const ZcGePoint3d& point);

// Menus (menus.cpp). A menu file's text in the host's menu syntax, as far
// as docs/host-program.md describes it; false with the line at fault.
bool ParseMenu(const std::string& text, const std::string& fallbackGroup, LoadedMenu& menu, std::string& error);
// The inputs a macro types: "^C" is Esc, ";" ends a line, and so does the
// end of the macro.
std::vector<std::string> MacroInputs(const std::string& macro);
// Loads a menu file found on the search path and remembers it in the profile.
bool LoadMenuFile(const std::string& name, std::string& error);
void MenuLoadCommand();
// Loads the menus the current profile remembers.
void LoadProfileMenus();
// "menu <path>": types the macro of that item; without a path, lists the
// items and asks for one.
void PickMenuItem(std::string path);
// Tells each editor reactor, in the order they were added, guarded; false
// when one threw.
bool NotifyEditorReactors(const std::string& what, const std::function<void(ZcEditorReactor*)>& notify);

// The top-most entity of the current drawing under a point (null when none)
// and the entities inside a window. With `wanted`, the caller has a use only
// for an entity it accepts: the entities below the lowest it accepts are not
// tested (whatever lies there, the answer is of no use), while one above it
// that it does not accept still answers, since it hides what lies below.
ZcDbObjectId EntityAt(ZcDbDatabase* database, const ZcGePoint3d& point,
                      const std::function<bool(const ZcDbEntity*)>& wanted = nullptr);
std::vector<ZcDbObjectId> EntitiesInWindow(ZcDbDatabase* database, const ZcGePoint3d& corner1,
                                           const ZcGePoint3d& corner2);

// Plug-in modules (rxapp.cpp): loads one, saying why it cannot (on the
// command line too with `printit`); unloads every module, last loaded first.
bool LoadModule(const std::string& path, std::string& reason, bool printit);
void UnloadAllModules();
bool AnyModuleLoaded();

// Runs a host callback into a plug-in (a command, a reactor, a handler):
// what it throws is reported on the command line; a fatal error also ends
// the session. False when it threw.
bool GuardedCallback(const std::string& what, const std::function<void()>& body);

// The host's main window while a session runs, else null.
HWND MainWindow();

// The serial number of the current document, 0 when none is open.
int64_t CurrentDocumentSerial();
ZcDbDatabase* DocumentDatabase(int64_t serial);

}  // namespace host
}  // namespace kvx
