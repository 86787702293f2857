// The UI driver stands where the user sits. Every message box, every modal
// dialog and every popup menu asks the process's one driver for the user's
// answer. The scripted driver answers from script lines and, when they run
// out, with a stated default, so nothing ever waits:
//   - a message box takes its default button;
//   - a dialog ends as Escape would end it (IDCANCEL);
//   - a popup menu and a common dialog (a font chooser...) are cancelled;
//   - a help page is recorded and not opened.
// The script syntax is in docs/scripting.md: lines that begin with "dlg"
// act on the current dialog or answer a popup menu or a common dialog, lines that begin with
// "msg" answer message boxes; every other line belongs to the host.
#pragma once

#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "framework/msgbox.h"

class CDialog;

namespace kvx {

struct DialogCommand;

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = MB_OK;

  UINT Buttons() const { return type & MB_TYPEMASK; }
  UINT Icon() const { return type & MB_ICONMASK; }
  // The answer of the box's default button (MB_DEFBUTTONn).
  int DefaultAnswer() const;
  // Whether `answer` is one of the box's buttons.
  bool Offers(int answer) const;
  // Whether the box asks anything: it has more than one button (a box with
  // OK alone only tells).
  bool Asks() const;
};

// How the scripted driver answered a box: the answer, and whether it was
// the box's default because no answer was given for it.
struct BoxAnswer {
  int answer = 0;
  bool byDefault = false;
};

// An answer's name as the programs show it: "OK", "Cancel", "Abort",
// "Retry", "Ignore", "Yes", "No" ("?" for anything else).
KVX_PLATFORM_API const char* MessageBoxAnswerName(int answer);

// One entry of an open popup menu, submenus flattened with their depth.
struct MenuItemInfo {
  UINT id = 0;  // 0 for separators and submenus
  std::string text;
  int depth = 0;
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  bool popup = false;
};

struct MenuRequest {
  HWND owner = nullptr;
  std::vector<MenuItemInfo> items;
};

// A common dialog that asks for one value: a font's face name ("font"), a
// folder ("folder"), ... The kind names what is asked.
struct ChoiceRequest {
  ChoiceRequest() = default;
  ChoiceRequest(std::string kind, std::string title, std::string initial)
      : kind(std::move(kind)), title(std::move(title)), initial(std::move(initial)) {}

  std::string kind;
  std::string title;
  std::string initial;
  // Why the chooser cannot take an answer ("" when it takes it): a folder
  // that does not exist, say. A script line giving such an answer could not
  // be carried out; at the console the question is asked again.
  std::function<std::string(const std::string& answer)> refusal;
};

// A help page asked for (HtmlHelp or the help viewer's command line).
struct HelpRequest {
  HWND owner = nullptr;
  std::string file;   // the help file, ".../Help/Application.chm"
  std::string topic;  // "dbbrowser.html"; empty for the start page
  std::string page;   // the HTML page that shows the topic
};

class KVX_PLATFORM_API IUiDriver {
 public:
  virtual ~IUiDriver();
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
  // A modal dialog waits for its user: act on it (kvx::PerformDialogCommand)
  // and answer true, or answer false when there is nothing more to do; the
  // dialog then ends as Escape would end it. The default has nothing to do.
  virtual bool NextDialogAction(CDialog& dialog);
  // A popup menu is open: the chosen command id, or 0 to dismiss it.
  virtual UINT ChooseMenuItem(const MenuRequest& request);
  // A common dialog asks for a value: true with the answer, false when cancelled.
  virtual bool AskChoice(const ChoiceRequest& request, std::string& answer);
  // Help is asked for: true when the page is to be opened in the desktop's
  // browser. The default opens nothing.
  virtual bool ShowHelp(const HelpRequest& request);
};

// Where script lines come from: the host hands over its script stream, tests
// fill a queue. A driver looks at the next line and takes it only when the
// line is its own.
class KVX_PLATFORM_API ILineSource {
 public:
  virtual ~ILineSource();
  // The next line, or null at the end.
  virtual const std::string* Peek() = 0;
  virtual void Pop() = 0;
};

class KVX_PLATFORM_API QueueLineSource : public ILineSource {
 public:
  void Push(std::string line) { m_lines.push_back(std::move(line)); }
  size_t Size() const { return m_lines.size(); }
  const std::string* Peek() override { return m_lines.empty() ? nullptr : &m_lines.front(); }
  void Pop() override {
    if (!m_lines.empty()) m_lines.pop_front();
  }

 private:
  std::deque<std::string> m_lines;
};

// Reads lines from a stream, one at a time as they are asked for (a trailing
// carriage return is dropped, and so is a UTF-8 byte-order mark before the
// first line).
class KVX_PLATFORM_API StreamLineSource : public ILineSource {
 public:
  explicit StreamLineSource(std::istream& in) : m_in(in) {}
  const std::string* Peek() override;
  void Pop() override { m_have = false; }

 private:
  std::istream& m_in;
  std::string m_line;
  bool m_have = false;
  bool m_first = true;
};

// Whether a script line answers a dialog or a popup menu ("dlg ...") or a
// message box ("msg ..."); the first word decides, in any case.
KVX_PLATFORM_API bool IsDialogLine(const std::string& line);
KVX_PLATFORM_API bool IsMessageBoxLine(const std::string& line);
// Whether the line is an answer given only if its question is asked ("msg
// yes if asked"): a box that asks nothing passes it over, and where nothing
// asks at all it is no line left unused.
KVX_PLATFORM_API bool AnswersOnlyIfAsked(const std::string& line);

// Answers from script lines and a queue of message-box answers. A box takes
// the next queued answer, else a "msg" line at the head of the script (a box
// that asks nothing passes over the answers given only if asked before it),
// else its default: the box's own default button unless SetDefaultAnswer named a
// fixed answer that the box offers. A dialog takes "dlg" lines until the head
// of the script is not one; a line that cannot be carried out is reported
// and skipped.
class KVX_PLATFORM_API ScriptedUiDriver : public IUiDriver {
 public:
  ScriptedUiDriver();                              // script lines from QueueLine
  explicit ScriptedUiDriver(ILineSource& source);  // script lines from the host

  int ShowMessageBox(const MessageBoxRequest& request) override;
  bool NextDialogAction(CDialog& dialog) override;
  UINT ChooseMenuItem(const MenuRequest& request) override;
  bool AskChoice(const ChoiceRequest& request, std::string& answer) override;
  // Records the request ("help <file>::<topic>" in the transcript) and opens nothing.
  bool ShowHelp(const HelpRequest& request) override;

  void QueueAnswer(int answer) { m_answers.push_back(answer); }
  // 0 means "the box's default button".
  void SetDefaultAnswer(int answer) { m_defaultAnswer = answer; }
  const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
  // How each of Boxes() was answered, in the same order.
  const std::vector<BoxAnswer>& Answers() const { return m_boxAnswers; }
  const std::vector<HelpRequest>& HelpRequests() const { return m_help; }
  void ClearLog() {
    m_boxes.clear();
    m_boxAnswers.clear();
    m_help.clear();
    m_transcript.clear();
    m_errors.clear();
  }

  void QueueLine(std::string line) { m_queue.Push(std::move(line)); }
  // What the driver did: each script line it carried out, the dialogs that
  // ended by default ("dialog <id>: cancel") and the output of "dlg show".
  const std::vector<std::string>& Transcript() const { return m_transcript; }
  // Lines that could not be carried out, with the reason.
  const std::vector<std::string>& Errors() const { return m_errors; }
  // Errors are handed here too (the host prints them).
  void SetErrorSink(std::function<void(const std::string&)> sink) { m_errorSink = std::move(sink); }
  // The output of "dlg show" is handed here too (the host prints it).
  void SetOutputSink(std::function<void(const std::string&)> sink) { m_outputSink = std::move(sink); }
  // Writes a picture's file; false with the reason.
  using PictureFileWriter = std::function<bool(const std::string& path, const std::string& svg, std::string& error)>;
  // Where "dlg show" writes the pictures its dialog's picture controls drew:
  // "<folder>/<prefix>-<dialog id>-<control id>-<n>.svg", n counting the
  // pictures written; the transcript says "picture #<control id> <path>".
  // An empty folder (the default) writes none. A program writes them with
  // `write` (kalvex-host through its safe save, passing over its own
  // files); without one they are written as plain files.
  void SetPictureFolder(std::string folder, std::string prefix, PictureFileWriter write = nullptr) {
    m_pictureFolder = std::move(folder);
    m_picturePrefix = std::move(prefix);
    m_pictureWriter = std::move(write);
  }

 private:
  void Error(const std::string& message);
  void WritePictures(CDialog& dialog);
  // The next line when it is a "dlg" line of this verb.
  bool TakeDialogLine(int verb, std::string& line, DialogCommand& command);

  std::deque<int> m_answers;
  int m_defaultAnswer = 0;
  std::vector<MessageBoxRequest> m_boxes;
  std::vector<BoxAnswer> m_boxAnswers;
  std::vector<HelpRequest> m_help;
  QueueLineSource m_queue;
  ILineSource* m_source;
  std::vector<std::string> m_transcript;
  std::vector<std::string> m_errors;
  std::function<void(const std::string&)> m_errorSink;
  std::function<void(const std::string&)> m_outputSink;
  std::string m_pictureFolder;
  std::string m_picturePrefix;
  PictureFileWriter m_pictureWriter;
  int m_pictures = 0;
};

// The process's driver. Without one installed, boxes take their default
// button, dialogs end at once as cancelled, menus and common dialogs are
// dismissed, help opens nothing, and each is echoed to standard error.
KVX_PLATFORM_API IUiDriver* GetUiDriver();
// Installs `driver` (not owned; nullptr restores the default) and returns the previous one.
KVX_PLATFORM_API IUiDriver* SetUiDriver(IUiDriver* driver);

// Installs a driver for the lifetime of a scope, for tests.
class ScopedUiDriver {
 public:
  explicit ScopedUiDriver(IUiDriver* driver) : m_previous(SetUiDriver(driver)) {}
  ~ScopedUiDriver() { SetUiDriver(m_previous); }
  ScopedUiDriver(const ScopedUiDriver&) = delete;
  ScopedUiDriver& operator=(const ScopedUiDriver&) = delete;

 private:
  IUiDriver* m_previous;
};

}  // namespace kvx
