// What the tests' command modules share: every export says on the command
// line that it ran and with what, and takes its answer from the command
// line (a test or a script types it), so that a test chooses what each call
// gives back. The answer "throw" makes the export throw a class-library
// exception instead.
#pragma once

#include <cstdlib>
#include <string>

#include "framework/framework.h"
#include "host/host.h"

#define KVX_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace kvx {
namespace testmodules {

// Whether the window is the host's main window, as the catalog module passes it.
inline const char* Owner(HWND owner) { return owner != nullptr && owner == zdsw_zcadMainWnd() ? "main" : "other"; }

// One word typed after the prompt; "" for Enter or Esc. "throw" throws.
inline std::string Answer(const char* prompt) {
  char buffer[ZCED_INPUT_MAX] = "";
  if (zcedGetString(0, prompt, buffer, sizeof buffer) != RTNORM) return "";
  std::string answer = buffer;
  if (answer == "throw") throw new CSimpleException("Отказ тестового модуля");
  return answer;
}

inline unsigned long AnswerNumber(const char* prompt) {
  std::string answer = Answer(prompt);
  return answer.empty() ? 0 : std::strtoul(answer.c_str(), nullptr, 0);
}

}  // namespace testmodules
}  // namespace kvx
