// The session: the interactive host that the program and the tests drive.
#include "host/session.h"

#include <istream>
#include <stdexcept>

#include "editorstate.h"
#include "framework/cstring.h"
#include "framework/uidriver.h"
#include "host/docman.h"
#include "host/hostio.h"

namespace kvx {
namespace host {

LineSource::~LineSource() = default;

// Reads a new line only when none is held, so repeated Peeks return the same line without taking
// it. A trailing CR is dropped so CRLF input reads the same, and null means the stream ended or
// failed.
const std::string* StreamLineSource::Peek() {
  if (!m_have) {
    if (!std::getline(m_in, m_line)) return nullptr;
    if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
    m_have = true;
    ++m_number;
  }
  return &m_line;
}

// Name and number of the line last read, e.g. "script.txt:12".
std::string StreamLineSource::Where() const { return m_name + ":" + std::to_string(m_number); }

// On an empty queue nothing happens and the count does not advance.
void QueueLineSource::Pop() {
  if (m_lines.empty()) return;
  m_lines.pop_front();
  ++m_taken;
}

std::string QueueLineSource::Where() const { return "line " + std::to_string(m_taken + 1); }

DisplayCounts GetDisplayCounts() { return Editor::Get().counts; }

namespace {

// Codes not listed give "?".
const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
  }
  return "?";
}

// Message boxes take their default answer and are shown on the command line.
class CommandLineUiDriver : public IUiDriver {
 public:
  // Never waits for input: it prints caption, text and the default answer, e.g. "** Save: Save
  // changes? [Yes]", and returns that answer.
  int ShowMessageBox(const MessageBoxRequest& request) override {
    int answer = request.DefaultAnswer();
    Editor::Get().Print(kvx::Format("\n** %s: %s [%s]", request.caption.c_str(), request.text.c_str(),
                                    AnswerName(answer)));
    return answer;
  }
};

// Process-wide record of the running session and of the sink and driver it replaced, restored when
// it ends.
struct Installed {
  Session* session = nullptr;
  PrintSink previousSink;
  IUiDriver* previousDriver = nullptr;
  CommandLineUiDriver driver;
};

Installed& Current() {
  static Installed installed;
  return installed;
}

}  // namespace

// Only one session at a time; a second throws before changing anything. The editor starts with the
// input, then output and message boxes go to it, and then a new drawing opens.
Session::Session(LineSource& input, SessionOptions options) {
  Installed& current = Current();
  if (current.session != nullptr) throw std::logic_error("A host session is running already");
  current.session = this;
  Editor::Get().Begin(&input, options);
  current.previousSink = SetPrintSink([](const std::string& text) { Editor::Get().Print(text); });
  current.previousDriver = SetUiDriver(&current.driver);
  OpenDocument(std::make_unique<ZcDbDatabase>(true));
}

Session::~Session() {
  // The drawing goes first: its objects may be of the modules' classes.
  CloseDocument();
  // Modules are unloaded only after the drawing is gone.
  UnloadAllModules();
  Editor& editor = Editor::Get();
  editor.FinishLine();
  Installed& current = Current();
  // Driver and sink are restored before the editor ends, in the reverse order of setup.
  SetUiDriver(current.previousDriver);
  SetPrintSink(current.previousSink);
  editor.End();
  current.session = nullptr;
}

// Prints the reason on the command line and copies it to *reason when one is given.
bool Session::LoadModule(const std::string& path, std::string* reason) {
  std::string why;
  if (host::LoadModule(path, why)) return true;
  zcutPrintf("\nCannot load module \"%s\": %s", path.c_str(), why.c_str());
  if (reason) *reason = why;
  return false;
}

// Prompts until CommandPrompt returns false, then finishes the open line.
void Session::Run() {
  while (CommandPrompt()) {
  }
  Editor::Get().FinishLine();
}

bool Session::QuitRequested() const { return Editor::Get().quit; }
const std::string& Session::Transcript() const { return Editor::Get().Transcript(); }
void Session::ClearTranscript() { Editor::Get().ClearTranscript(); }
const std::vector<std::string>& Session::Failures() const { return Editor::Get().Failures(); }

}  // namespace host
}  // namespace kvx
