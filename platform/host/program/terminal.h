// The terminal as the host program's input when a person sits at it: line
// editing and history come from libedit, Ctrl-C answers "^C" (Esc) to the
// question being asked, whether a command, a dialog or the command prompt
// asks, and Ctrl-D on an empty line ends the input.
#pragma once

#include <functional>
#include <string>

#include "framework/dlgdriver.h"
#include "framework/uidriver.h"

struct editline;
struct history;

namespace kvx {
namespace host {

class Terminal : public ILineSource, public IConsoleInput {
 public:
  // `promptOnScreen` gives the text already shown on the current line (the
  // command line's prompt), which the line editor takes over as its prompt.
  explicit Terminal(std::function<std::string()> promptOnScreen);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Whether standard input and output are a terminal.
  static bool Interactive();

  const std::string* Peek() override;
  void Pop() override { m_have = false; }
  bool ReadLine(const std::string& prompt, std::string& line) override;
  // Reads on after Ctrl-D ended the input: a terminal's end of input is
  // that of one read, and a question asked after it is answered there.
  void Resume() { m_ended = false; }

  // For the line editor's callbacks.
  const char* Prompt() const { return m_prompt.c_str(); }
  void Cancel() { m_cancelled = true; }

 private:
  // Puts the terminal in the line editor's mode, with what was typed before
  // waiting for the editor as the keys typed.
  void EnterEditorMode();

  std::function<std::string()> m_promptOnScreen;
  editline* m_editor = nullptr;
  history* m_history = nullptr;
  std::string m_prompt, m_line;
  bool m_have = false, m_ended = false, m_cancelled = false;
};

}  // namespace host
}  // namespace kvx
