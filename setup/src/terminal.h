// The answers a person types at harlen's terminal, a line after each prompt,
// for the console driver. Ctrl-C cancels the question as Escape would, as
// it does at the host's terminal: it is never the signal that ends the
// program (docs/setup.md).
#pragma once

#include <string>

#include "framework/dlgdriver.h"

namespace harlen {

class TerminalInput : public kvx::IConsoleInput {
 public:
  // Whether standard input is a terminal, where Ctrl-C is a key a person
  // presses.
  static bool Interactive();
  // From here on, until it goes, Ctrl-C answers "^C": at a prompt that
  // prompt; pressed while the program works, the next one.
  TerminalInput();
  ~TerminalInput() override;
  TerminalInput(const TerminalInput&) = delete;
  TerminalInput& operator=(const TerminalInput&) = delete;

  // The prompt on standard output, then a line of standard input as the
  // terminal's line mode gives it; false once the input ended (Ctrl-D on
  // an empty line, the terminal gone), for good.
  bool ReadLine(const std::string& prompt, std::string& line) override;

 private:
  bool m_ended = false;
};

}  // namespace harlen
