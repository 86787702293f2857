// The session: the interactive host that the program and the tests drive.
#include "host/application/session.h"

#include <memory>
#include <stdexcept>

#include "editor/editorstate.h"
#include "framework/cstring.h"
#include "framework/dialog.h"
#include "framework/dialogend.h"
#include "framework/quoting.h"
#include "framework/wnd.h"
#include "framework/uidriver.h"
#include "host/application/docman.h"
#include "host/runtime/hostio.h"

namespace kvx {
namespace host {

DisplayCounts GetDisplayCounts() { return Editor::Get().counts; }

namespace {

// Answers from the input's "dlg" and "msg" lines and shows on the command
// line what was asked and what came of it; a line it cannot carry out is a
// failed line of the script.
class HostUiDriver : public ScriptedUiDriver {
 public:
  explicit HostUiDriver(ILineSource& lines) : ScriptedUiDriver(lines) {
    SetErrorSink([](const std::string& error) {
      Editor::Get().Print("\n" + error);
      Editor::Get().FailLastLine(error);
    });
    SetOutputSink([](const std::string& shown) { Editor::Get().Print("\n" + shown); });
  }
  int ShowMessageBox(const MessageBoxRequest& request) override {
    int answer = ScriptedUiDriver::ShowMessageBox(request);
    Editor::Get().Print(kvx::Format("\n** %s: %s [%s]", request.caption.c_str(), request.text.c_str(),
                                    MessageBoxAnswerName(answer)));
    if (request.Icon() == MB_ICONERROR) Editor::Get().NoteToldError(request.text);
    return answer;
  }
  bool NextDialogAction(CDialog& dialog) override {
    if (ScriptedUiDriver::NextDialogAction(dialog)) return true;
    Editor::Get().Print(kvx::Format("\n** dialog %u ends as cancelled: ", dialog.m_nIDHelp) + kvx::WhyDialogEnded());
    Editor::Get().NoteUnanswered(kvx::Format("dialog %u, which ended as cancelled: ", dialog.m_nIDHelp) +
                                 kvx::WhyDialogEnded());
    return false;
  }
  bool AskChoice(const ChoiceRequest& request, std::string& answer) override {
    ScriptLines& lines = Editor::Get().Lines();
    lines.Peek();  // the comments before the answer count as lines taken
    const int taken = lines.Taken();
    bool chosen = ScriptedUiDriver::AskChoice(request, answer);
    const std::string title = kvx::ShownMessage(request.title);
    // Cancelled with no line taken: the next line was no "dlg choose", and
    // is read as something else.
    const std::string* next = chosen || lines.Taken() != taken ? nullptr : lines.Peek();
    const std::string why = next == nullptr ? std::string()
                                            : "it was waiting for its answer \"dlg choose\", and the next line, " +
                                                  kvx::QuotedWord(*next) + ", is none";
    Editor::Get().Print("\n** " + title + ": " +
                        (chosen ? kvx::ShownMessage(answer) : why.empty() ? "cancelled" : "cancelled: " + why));
    if (!why.empty())
      Editor::Get().NoteUnanswered("the chooser " + kvx::QuotedValue(title) + ", which ended as cancelled: " + why);
    return chosen;
  }
  // A script opens no browser; the page that was asked for is named instead.
  bool ShowHelp(const HelpRequest& request) override {
    bool open = ScriptedUiDriver::ShowHelp(request);
    Editor::Get().Print("\n** help: " + kvx::ShownMessage(request.file + (request.topic.empty() ? "" : "::" + request.topic)));
    return open;
  }
};

struct Installed {
  Session* session = nullptr;
  CWnd mainWindow;  // owns the dialogs and message boxes of the session
  PrintSink previousSink;
  IUiDriver* previousDriver = nullptr;
  std::unique_ptr<HostUiDriver> driver;
};

Installed& Current() {
  static Installed installed;
  return installed;
}

}  // namespace

Session::Session(ILineSource& input, SessionOptions options) {
  Installed& current = Current();
  if (current.session != nullptr) throw std::logic_error("A host session is running already");
  current.session = this;
  Editor::Get().Begin(&input, options);
  current.previousSink = SetPrintSink([](const std::string& text) { Editor::Get().Print(text); });
  if (options.uiDriver == nullptr) current.driver = std::make_unique<HostUiDriver>(Editor::Get().Lines());
  current.previousDriver = SetUiDriver(options.uiDriver ? options.uiDriver : current.driver.get());
  current.mainWindow.CreateEx(0, "ZcadMainFrame", "ZWCAD 2011", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                             CRect(0, 0, 1024, 768), nullptr, 0);
  OpenDocument(std::make_unique<ZcDbDatabase>(true));
}

Session::~Session() {
  // The drawing goes first: its objects may be of the modules' classes.
  CloseDocument();
  UnloadAllModules();
  Editor& editor = Editor::Get();
  editor.FinishLine();
  Installed& current = Current();
  current.mainWindow.DestroyWindow();
  SetUiDriver(current.previousDriver);
  current.driver.reset();
  SetPrintSink(current.previousSink);
  editor.End();
  current.session = nullptr;
}

bool Session::LoadModule(const std::string& path, std::string* reason) {
  std::string why;
  bool loaded = host::LoadModule(path, why, true);
  if (!loaded && reason) *reason = why;
  return loaded;
}

void Session::LoadProfileMenus() { host::LoadProfileMenus(); }

void Session::Run() {
  while (CommandPrompt()) {
  }
  Editor::Get().FinishLine();
}

HWND MainWindow() { return Current().mainWindow.GetSafeHwnd(); }

bool Session::QuitRequested() const { return Editor::Get().quit; }

bool Session::Resume() {
  Editor& editor = Editor::Get();
  if (editor.ended) return false;
  editor.quit = false;
  return true;
}
const std::string& Session::Transcript() const { return Editor::Get().Transcript(); }
const std::vector<std::string>& Session::Failures() const { return Editor::Get().Failures(); }
size_t Session::FailureCount() const { return Editor::Get().FailureCount(); }
std::string Session::UntoldStoreFailure(unsigned long since) { return Editor::Get().UntoldStoreFailure(since); }
ScriptedUiDriver* Session::Driver() const { return Current().driver.get(); }

}  // namespace host
}  // namespace kvx
