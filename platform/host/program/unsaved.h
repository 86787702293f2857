// A drawing the run changed is not dropped without a word. A run without
// --save asks at the terminal, as a CAD program asks "save changes?" when
// it closes a drawing; a run that cannot ask (a script, a pipe, the
// terminal's input ended at the question) says on standard error that the
// changes are not saved and how to keep them.
#pragma once

#include <functional>
#include <string>

#include "terminal.h"

namespace kvx {
namespace host {

struct ChangesAnswer {
  enum Kind {
    kSave,        // save the drawing as `path`
    kDrop,        // the changes go, as the person answered
    kBack,        // back to the command line (Cancel, Esc, Enter)
    kUnanswered,  // the input ended at the question
  } kind = kUnanswered;
  std::string path;
};

// Asks at the terminal what becomes of the changes of `drawing` (the name
// the person knows it by): "Save the changes to <drawing>? [Yes/No/Cancel]
// <Cancel>:". Yes asks for the file ("Save the drawing as <default>:", the
// opened drawing `opened` by default, none for a new drawing; a name typed
// without an extension gets ".dxf"; "~" is the home folder, as a shell reads
// it), which `check` answers for (false with why: said, and asked again).
ChangesAnswer AskAboutChanges(Terminal& terminal, const std::string& drawing, const std::string& opened,
                              const std::function<bool(const std::string&, std::string&)>& check);

// The line a run that could not ask ends with on standard error.
std::string ChangesNotSaved(const std::string& drawing);

}  // namespace host
}  // namespace kvx
