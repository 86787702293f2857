// harlen [--root DIR] [--script FILE] [/U | -U | /Uninstall | -Uninstall]
// harlen --help | -h | -? | /? | help
// The setup program. Its dialogs and message boxes are answered by the
// console driver at the terminal, or by the lines of a script (docs/setup.md).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "framework/dlgdriver.h"
#include "framework/quoting.h"
#include "harlen.h"
#include "terminal.h"
#include "win/safesave.h"
#include "win/runas/identity.h"
#include "win/rootfolder.h"
#include "win/scriptfile.h"
#include "win/windows.h"

namespace {

const char kUsage[] =
    "usage: harlen [--root DIR] [--script FILE] [/U | -U | /Uninstall | -Uninstall]\n"
    "  --root DIR      keep the registry, documents and application data in DIR\n"
    "                  (the same as KALVEX_ROOT)\n"
    "  --script FILE   answer the dialogs and message boxes from the lines of FILE\n"
    "                  (dlg ... and msg ... lines); without it they are answered at the terminal\n"
    "  /U, -U, /Uninstall, -Uninstall\n"
    "                  remove what the setup installed for this user\n"
    "  --help, -h, -?, /?, help\n"
    "                  show this text and change nothing\n"
    "Exit status: 0 when the setup or the removal ran completely, 1 when the setup\n"
    "was cancelled, refused or a step failed, the removal could not do all of its\n"
    "work, or a line of the script could not be carried out or was left unused,\n"
    "2 for wrong options.\n";

// The script's lines without its comments (";" first) and blank lines, so a
// comment never stands where a dialog waits for its answer.
class AnswerLines : public kvx::ILineSource {
 public:
  explicit AnswerLines(std::istream& in) : m_lines(in) {}
  const std::string* Peek() override {
    for (const std::string* line = m_lines.Peek(); line != nullptr; line = m_lines.Peek()) {
      size_t first = line->find_first_not_of(" \t");
      if (first != std::string::npos && (*line)[first] != ';') return line;
      Pop();
    }
    return nullptr;
  }
  void Pop() override {
    m_lines.Pop();
    ++m_taken;
  }
  // The number of the line Peek shows, counted from 1 in the file.
  size_t Number() const { return m_taken + 1; }

 private:
  kvx::StreamLineSource m_lines;
  size_t m_taken = 0;
};

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string refused;
  if (!kvx::StartRun(&argc, &argv, &refused)) {
    std::fprintf(stderr, "harlen: %s\n", refused.c_str());
    return 1;
  }
  kvx::LetWritesFailPastTheSizeLimit();
  std::string root, script, commandLine;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "--root" || arg == "--script") && i + 1 < argc) {
      (arg == "--root" ? root : script) = argv[++i];
    } else if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?" || arg == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--root" || arg == "--script") {
      std::fprintf(stderr, "harlen: %s needs a value\n%s", arg.c_str(), kUsage);
      return 2;
    } else if (arg.compare(0, 2, "--") == 0) {
      // An option of this program that it does not know is a mistake; other
      // words make the command line, which only its start is read from.
      std::fprintf(stderr, "harlen: unknown option %s\n%s", arg.c_str(), kUsage);
      return 2;
    } else {
      commandLine += (commandLine.empty() ? "" : " ") + arg;
    }
  }
  if (!root.empty()) {
    std::error_code ec;
    // A root that does not exist yet is made as KALVEX_ROOT's is (win/runas/identity.h).
    if (fs::exists(fs::symlink_status(root, ec)) && !fs::is_directory(root, ec)) {
      std::fprintf(stderr, "harlen: --root %s is not a folder\n", root.c_str());
      return 2;
    }
    setenv("KALVEX_ROOT", fs::absolute(root).c_str(), 1);
    kvx::ResetRegistry();
  }
  // An administrator's run for a user's root acts with the user's rights
  // from here on: the kernel lets it make and delete only what the user
  // may, and read only the script the user may read.
  std::string identity;
  if (!kvx::SettleRunIdentity(&identity)) {
    std::fprintf(stderr, "harlen: %s\n", identity.c_str());
    return 1;
  }
  kvx::ScriptFile scriptFile;
  std::unique_ptr<AnswerLines> lines;
  std::unique_ptr<kvx::IUiDriver> driver;
  kvx::ScriptedUiDriver* answered = nullptr;
  if (!script.empty()) {
    // Read whole before anything of it runs: a FIFO, a device, a file too
    // large, another user's link or a file the run's user may not read is
    // refused at once (win/scriptfile.h).
    std::string why;
    if (!scriptFile.Open(script, &why)) {
      std::fprintf(stderr, "harlen: cannot read the script %s: %s\n", script.c_str(), why.c_str());
      return 2;
    }
    lines = std::make_unique<AnswerLines>(scriptFile.Stream());
    auto scripted = std::make_unique<kvx::ScriptedUiDriver>(*lines);
    scripted->SetErrorSink([](const std::string& error) { std::fprintf(stderr, "harlen: %s\n", error.c_str()); });
    answered = scripted.get();
    driver = std::move(scripted);
  }
  // A folder that holds more than a root (a source checkout) is not taken
  // for one: nothing is written into it.
  if (const std::string notRoot = kvx::NoConfigurationRoot(); !notRoot.empty()) {
    std::fprintf(stderr, "harlen: %s\n", notRoot.c_str());
    return 1;
  }
  // At a terminal (the run's own, where it acts for a user) Ctrl-C cancels
  // as Escape would; without one the answers are read as they come.
  std::unique_ptr<harlen::TerminalInput> terminal;
  if (!driver && harlen::TerminalInput::Interactive()) {
    terminal = std::make_unique<harlen::TerminalInput>();
    driver = std::make_unique<kvx::ConsoleUiDriver>(*terminal, std::cout);
  } else if (!driver) {
    driver = std::make_unique<kvx::ConsoleUiDriver>(std::cin, std::cout);
  }
  kvx::ScopedUiDriver installed(driver.get());
  int status = harlen::RunHarlen(commandLine);
  // A script run shows what the boxes said, as a person would have read it,
  // and what a question was answered, also where no line answered it.
  if (answered != nullptr)
    for (size_t i = 0; i < answered->Boxes().size(); ++i) {
      const kvx::MessageBoxRequest& box = answered->Boxes()[i];
      const kvx::BoxAnswer& answer = answered->Answers()[i];
      std::string taken;
      if (box.Buttons() != MB_OK)
        taken = std::string(" [") + kvx::MessageBoxAnswerName(answer.answer) + (answer.byDefault ? ", by default" : "") + "]";
      std::printf("** %s: %s%s\n", box.caption.c_str(), box.text.c_str(), taken.c_str());
    }
  // Every line left unused is named with why, as the host names a line
  // that nothing was waiting for, and fails the run: an unattended setup
  // whose lines stood in the wrong order never passes for a complete one.
  size_t unused = 0;
  if (lines != nullptr) {
    size_t noAnswer = 0;  // the first line left that is no answer: nothing after it was read
    for (const std::string* left = lines->Peek(); left != nullptr; lines->Pop(), left = lines->Peek()) {
      // An answer given only if its question is asked: none was.
      if (noAnswer == 0 && kvx::AnswersOnlyIfAsked(*left)) continue;
      ++unused;
      const std::string shown = kvx::QuotedWord(*left);
      if (!kvx::IsDialogLine(*left) && !kvx::IsMessageBoxLine(*left)) {
        // A character that shows nothing before its word, say: never taken,
        // so the question it stood at took its default.
        std::fprintf(stderr, "harlen: line %zu of the script is no answer (a dlg or msg line): %s\n", lines->Number(),
                     shown.c_str());
        if (noAnswer == 0) noAnswer = lines->Number();
      } else if (noAnswer != 0) {
        std::fprintf(stderr, "harlen: line %zu of the script was not used: line %zu before it is no answer, and no "
                     "line after that was read: %s\n", lines->Number(), noAnswer, shown.c_str());
      } else {
        std::fprintf(stderr, "harlen: line %zu of the script was not used: no dialog, menu or message box was waiting "
                     "for this answer: %s\n", lines->Number(), shown.c_str());
      }
    }
  }
  // A script line that could not be carried out was reported as it came; it
  // fails the run all the same, as a failed line fails the host's.
  const size_t failed = answered != nullptr ? answered->Errors().size() : 0;
  if ((failed != 0 || unused != 0) && status == 0) {
    std::string told;
    if (failed != 0) told = std::to_string(failed) + (failed == 1 ? " line" : " lines") + " of the script could not be carried out";
    if (unused != 0)
      told += (told.empty() ? std::to_string(unused) + (unused == 1 ? " line of the script was" : " lines of the script were")
                            : " and " + std::to_string(unused) + (unused == 1 ? " was" : " were")) + " not used";
    std::fprintf(stderr, "harlen: %s; the run fails\n", told.c_str());
  }
  if (failed != 0 || unused != 0) status = 1;
  return status;
}
