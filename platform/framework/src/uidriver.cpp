#include "framework/uidriver.h"

#include <cstdio>
#include <fstream>
#include <istream>
#include <string>

#include "framework/cstring.h"
#include "framework/dialog.h"
#include "framework/dialogend.h"
#include "framework/dlgdriver.h"
#include "framework/quoting.h"
#include "window_impl.h"

namespace kvx {
namespace {

// The answers a box offers, in button order.
std::vector<int> ButtonsOf(UINT buttons) {
  switch (buttons) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// Takes the default answer and echoes the question, so an unattended run
// shows what it would have asked.
class DefaultUiDriver : public IUiDriver {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override {
    int answer = request.DefaultAnswer();
    std::fprintf(stderr, "[%s] %s -> %d\n", request.caption.c_str(), request.text.c_str(), answer);
    return answer;
  }
  bool NextDialogAction(CDialog& dialog) override {
    std::fprintf(stderr, "[%s] -> cancel\n", ShownMessage(WindowText(dialog.m_hWnd).str()).c_str());
    return false;
  }
  bool AskChoice(const ChoiceRequest& request, std::string&) override {
    std::fprintf(stderr, "[%s] %s -> cancel\n", request.kind.c_str(), ShownMessage(request.title).c_str());
    return false;
  }
  bool ShowHelp(const HelpRequest& request) override {
    std::fprintf(stderr, "[help] %s -> not opened\n", ShownMessage(request.page).c_str());
    return false;
  }
};

DefaultUiDriver g_defaultDriver;
// (Dialogs are modal and run on one thread: the last one's end is read right after it.)
std::string g_whyDialogEnded;
IUiDriver* g_driver = nullptr;
std::string g_appName = "Kalvex";

std::string FirstWord(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return std::string();
  size_t end = line.find_first_of(" \t", start);
  return Utf8ToLower(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

}  // namespace

int MessageBoxRequest::DefaultAnswer() const {
  std::vector<int> buttons = ButtonsOf(Buttons());
  size_t index = (type & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0];
}

const char* MessageBoxAnswerName(int answer) {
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

bool MessageBoxRequest::Offers(int answer) const {
  for (int b : ButtonsOf(Buttons()))
    if (b == answer) return true;
  return false;
}

bool MessageBoxRequest::Asks() const { return ButtonsOf(Buttons()).size() > 1; }

IUiDriver::~IUiDriver() = default;
bool IUiDriver::NextDialogAction(CDialog&) { return false; }
UINT IUiDriver::ChooseMenuItem(const MenuRequest&) { return 0; }
bool IUiDriver::AskChoice(const ChoiceRequest&, std::string&) { return false; }
bool IUiDriver::ShowHelp(const HelpRequest&) { return false; }

ILineSource::~ILineSource() = default;

const std::string* StreamLineSource::Peek() {
  if (!m_have) {
    if (!std::getline(m_in, m_line)) return nullptr;
    if (!m_line.empty() && m_line.back() == '\r') m_line.pop_back();
    // A script saved by an editor that marks its UTF-8 starts with a
    // byte-order mark, which is no part of its first line.
    if (m_first && m_line.compare(0, 3, "\xEF\xBB\xBF") == 0) m_line.erase(0, 3);
    m_first = false;
    m_have = true;
  }
  return &m_line;
}

bool IsDialogLine(const std::string& line) { return FirstWord(line) == "dlg"; }
bool IsMessageBoxLine(const std::string& line) { return FirstWord(line) == "msg"; }

bool AnswersOnlyIfAsked(const std::string& line) {
  std::string error;
  bool onlyIfAsked = false;
  return IsMessageBoxLine(line) && ParseMessageBoxAnswer(line, error, &onlyIfAsked) != 0 && onlyIfAsked;
}

ScriptedUiDriver::ScriptedUiDriver() : m_source(&m_queue) {}
ScriptedUiDriver::ScriptedUiDriver(ILineSource& source) : m_source(&source) {}

// An error is one line, whatever the script line it echoes holds.
void ScriptedUiDriver::Error(const std::string& message) {
  const std::string shown = ShownMessage(message);
  m_errors.push_back(shown);
  if (m_errorSink) m_errorSink(shown);
}

int ScriptedUiDriver::ShowMessageBox(const MessageBoxRequest& request) {
  m_boxes.push_back(request);
  int answer = 0;
  const bool queued = !m_answers.empty();
  if (queued) {
    answer = m_answers.front();
    m_answers.pop_front();
  }
  for (const std::string* next = queued ? nullptr : m_source->Peek(); next && IsMessageBoxLine(*next);
       next = m_source->Peek()) {
    std::string line = *next;
    m_source->Pop();
    m_transcript.push_back(line);
    std::string error;
    bool onlyIfAsked = false;
    answer = ParseMessageBoxAnswer(line, error, &onlyIfAsked);
    // The question it answers was not asked (a box that only tells stands
    // here): the answer is not needed, and the box takes the next line.
    if (answer && onlyIfAsked && !request.Offers(answer) && !request.Asks()) {
      answer = 0;
      continue;
    }
    if (!answer)
      Error(line + ": " + error);
    else if (!request.Offers(answer) && !request.Asks())
      // A box that only tells asks nothing: the answer was written for a
      // question this run did not ask.
      Error(line + ": no question was asked here; the box \"" + request.text +
            "\" only tells, and \"msg ok\" closes it");
    else if (!request.Offers(answer))
      Error(line + ": the box \"" + request.text + "\" has no such button");
    break;
  }
  if (request.Offers(answer)) {
    m_boxAnswers.push_back({answer, false});
    return answer;
  }
  answer = m_defaultAnswer != 0 && request.Offers(m_defaultAnswer) ? m_defaultAnswer : request.DefaultAnswer();
  m_boxAnswers.push_back({answer, true});
  return answer;
}

bool ScriptedUiDriver::NextDialogAction(CDialog& dialog) {
  for (;;) {
    const std::string* next = m_source->Peek();
    if (!next || !IsDialogLine(*next)) {
      m_transcript.push_back(Format("dialog %u: cancel", dialog.m_nIDHelp));
      // A script that forgot the dialog's last answer goes on with its next
      // line, which is then taken as something else: say which dialog waited
      // and for what, before that line is read.
      g_whyDialogEnded = next == nullptr
                             ? std::string("no more answers")
                             : "the dialog " + QuotedValue(WindowText(dialog.m_hWnd).str()) +
                                   " was waiting for its answers up to \"dlg ok\" or \"dlg cancel\", and the next "
                                   "line, " + QuotedWord(*next) + ", is none";
      return false;
    }
    std::string line = *next;
    m_source->Pop();
    m_transcript.push_back(line);
    DialogCommand command;
    std::string error, output;
    if (ParseDialogCommand(line, command, error) && PerformDialogCommand(dialog, command, error, &output)) {
      if (!output.empty()) {
        output = ShownMessage(output, true);
        m_transcript.push_back(output);
        if (m_outputSink) m_outputSink(output);
      }
      if (command.verb == DialogCommand::kShow) WritePictures(dialog);
      return true;
    }
    Error(line + ": " + error);
  }
}

void ScriptedUiDriver::WritePictures(CDialog& dialog) {
  if (m_pictureFolder.empty()) return;
  for (const ControlPicture& picture : DialogPictures(dialog.m_hWnd)) {
    const std::string path = m_pictureFolder + "/" + m_picturePrefix +
                             Format("-%u-%d-%d.svg", dialog.m_nIDHelp, picture.id, ++m_pictures);
    std::string why;
    if (m_pictureWriter) {
      if (!m_pictureWriter(path, picture.svg, why)) {
        Error("dlg show: " + why);
        continue;
      }
    } else {
      std::ofstream file(path, std::ios::binary);
      file << picture.svg;
      file.close();
      if (!file) {
        Error("dlg show: cannot write " + QuotedValue(path));
        continue;
      }
    }
    const std::string line = Format("picture #%d ", picture.id) + ShownMessage(path);
    m_transcript.push_back(line);
    if (m_outputSink) m_outputSink(line);
  }
}

bool ScriptedUiDriver::TakeDialogLine(int verb, std::string& line, DialogCommand& command) {
  const std::string* next = m_source->Peek();
  std::string error;
  if (!next || !IsDialogLine(*next) || !ParseDialogCommand(*next, command, error) || command.verb != verb) return false;
  line = *next;
  m_source->Pop();
  m_transcript.push_back(line);
  return true;
}

UINT ScriptedUiDriver::ChooseMenuItem(const MenuRequest& request) {
  std::string line, error;
  DialogCommand command;
  if (!TakeDialogLine(DialogCommand::kMenu, line, command)) return 0;
  UINT chosen = ChooseMenuCommand(request, command, error);
  if (!chosen) Error(line + ": " + error);
  return chosen;
}

bool ScriptedUiDriver::AskChoice(const ChoiceRequest& request, std::string& answer) {
  std::string line;
  DialogCommand command;
  if (!TakeDialogLine(DialogCommand::kChoose, line, command)) return false;
  answer = command.args[0].text;
  // An answer the chooser refuses cancels it, and the line failed.
  if (const std::string why = request.refusal ? request.refusal(answer) : std::string(); !why.empty()) {
    Error(line + ": " + why);
    return false;
  }
  return true;
}

bool ScriptedUiDriver::ShowHelp(const HelpRequest& request) {
  m_help.push_back(request);
  m_transcript.push_back("help " + request.file + (request.topic.empty() ? "" : "::" + request.topic));
  return false;
}

const std::string& WhyDialogEnded() { return g_whyDialogEnded; }

IUiDriver* GetUiDriver() { return g_driver ? g_driver : &g_defaultDriver; }

IUiDriver* SetUiDriver(IUiDriver* driver) {
  IUiDriver* previous = g_driver;
  g_driver = driver;
  return previous;
}

}  // namespace kvx

// Every box goes through here: what it shows has its control bytes escaped,
// its own line breaks aside, so that no typed or stored value in it reaches
// a terminal raw.
int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  kvx::MessageBoxRequest request;
  request.owner = owner;
  request.text = kvx::ShownMessage(text ? text : "", true);
  request.caption = kvx::ShownMessage(caption ? caption : kvx::g_appName);
  request.type = type;
  return kvx::GetUiDriver()->ShowMessageBox(request);
}

int AfxMessageBox(const char* text, UINT type, UINT /*helpId*/) {
  return MessageBox(nullptr, text, kvx::g_appName.c_str(), type);
}

void AfxSetAppName(const char* name) { kvx::g_appName = name ? name : ""; }
const char* AfxGetAppName() { return kvx::g_appName.c_str(); }
