// The command line as the catalog commands use it: one question for a
// command name, printing, and text sent to the host as typed input.
#pragma once

#include "framework/cstring.h"

class FxCommandLineIO {
 public:
  // Asks with the prompt for any text (no keyword list) of at most
  // kMaxAnswer bytes; the answer replaces `answer`. The host's status: RTNORM
  // with a text, RTNONE for Enter alone, RTCAN when the user cancelled. The
  // bound is well above what a caller accepts, so that a caller can say why a
  // long answer does not do instead of the host asking again.
  int GetKeyword(CString prompt, CString& answer);
  static constexpr int kMaxAnswer = 4095;
  // Prints the text unchanged.
  void Print(CString text);
  // Sends the text, unchanged, to the current document as typed input that
  // runs after the current command (the document activated, not echoed).
  // False when there is no document or the host refuses the text (it bounds
  // text sent from sent text, so a command that sends itself ends).
  bool SendCommand(CString text);
};
