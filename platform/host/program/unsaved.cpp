// The question at the end of a run whose drawing changed (unsaved.h).
#include "unsaved.h"

#include <cstdio>
#include <filesystem>

#include "framework/cstring.h"
#include "framework/homefolder.h"
#include "framework/quoting.h"

namespace kvx {
namespace host {

namespace {

const char kCancel[] = "^C";

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Whether `typed` is the keyword or a beginning of it (at least its first letter).
bool Means(const std::string& typed, const char* keyword) {
  const std::string lower = Utf8Fold(typed), word = Utf8Fold(keyword);
  return !lower.empty() && word.compare(0, lower.size(), lower) == 0;
}

void Say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

ChangesAnswer AskAboutChanges(Terminal& terminal, const std::string& drawing, const std::string& opened,
                              const std::function<bool(const std::string&, std::string&)>& check) {
  terminal.Resume();
  ChangesAnswer answer;
  std::string line;
  for (;;) {
    Say("\n");
    if (!terminal.ReadLine("Save the changes to " + QuotedValue(drawing) + "? [Yes/No/Cancel] <Cancel>: ", line))
      return answer;
    const std::string typed = Trimmed(line);
    // Enter keeps the changes where they are: the drawing stays open.
    if (typed.empty() || typed == kCancel || Means(typed, "Cancel")) {
      answer.kind = ChangesAnswer::kBack;
      return answer;
    }
    if (Means(typed, "No")) {
      Say("The changes are not saved.\n");
      answer.kind = ChangesAnswer::kDrop;
      return answer;
    }
    if (!Means(typed, "Yes")) {
      Say("Answer Yes, No or Cancel.\n");
      continue;
    }
    for (;;) {
      const std::string prompt =
          "Save the drawing as" + (opened.empty() ? std::string() : " <" + EscapedValue(opened) + ">") + ": ";
      if (!terminal.ReadLine(prompt, line)) return answer;
      std::string path = Trimmed(line);
      if (path == kCancel) break;  // back to the question
      std::string why;
      // "~" alone names the home folder, not a drawing "~.dxf" beside it.
      const bool home = path == "~";
      if (!FromHomeFolder(path, why)) {
        Say(why + "\n");
        continue;
      }
      if (home && path.back() != '/') path += '/';
      // A name typed without an extension is the drawing's: it is saved as DXF.
      const std::filesystem::path typed(path);
      if (typed.has_filename() && !typed.has_extension()) path += ".dxf";
      if (path.empty()) path = opened;
      if (path.empty()) continue;
      if (check(path, why)) {
        answer.kind = ChangesAnswer::kSave;
        answer.path = path;
        return answer;
      }
      Say(why + "\n");
    }
  }
}

std::string ChangesNotSaved(const std::string& drawing) {
  return "the changes to " + QuotedValue(drawing) +
         " are not saved: the run has no --save (give --save FILE.dxf to keep them; at the terminal the run asks)";
}

}  // namespace host
}  // namespace kvx
