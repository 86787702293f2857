// Acting on dialogs as a user would: the commands of the script syntax
// (docs/scripting.md), a text picture of a dialog, and the console driver
// that lets a person at the terminal work the dialogs with the same commands.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "framework/uidriver.h"
#include "framework/wintypes.h"

class CDialog;

namespace kvx {

struct DialogCommand {
  enum Verb {
    kOk, kCancel, kClose, kShow, kMenu, kChoose, kSysCommand,            // no control
    kSet, kType, kKey, kSelect, kCheck, kUncheck, kClick, kDblClick,  // on a control
    kRClick, kFocus, kExpand, kCollapse, kEdit, kSpin, kScroll,
  };
  struct Arg {
    std::string text;
    bool quoted = false;  // "12" is a text, 12 a number
  };
  Verb verb = kOk;
  int control = 0;
  std::vector<Arg> args;
};

// Parses a "dlg ..." line.
KVX_PLATFORM_API bool ParseDialogCommand(const std::string& line, DialogCommand& command, std::string& error);
// Parses a "msg ..." line: IDOK, IDCANCEL, IDYES, ... or 0 with an error.
KVX_PLATFORM_API int ParseMessageBoxAnswer(const std::string& line, std::string& error);
// Carries a command out on the dialog (menu answers are ChooseMenuCommand's).
// Keys and mouse clicks are queued for the dialog's message loop; the rest
// happens at once. `output` receives the picture of "show".
KVX_PLATFORM_API bool PerformDialogCommand(CDialog& dialog, const DialogCommand& command, std::string& error,
                                           std::string* output = nullptr);
// The entry of an open menu that a "dlg menu <id>" or "dlg menu "text"" names.
KVX_PLATFORM_API UINT ChooseMenuCommand(const MenuRequest& request, const DialogCommand& command,
                                        std::string& error);
// The dialog as text: caption, then one line per visible control with its id,
// kind, text, value and state ([disabled], [focus], hint "...").
KVX_PLATFORM_API std::string DescribeDialog(HWND dialog);
KVX_PLATFORM_API std::string DescribeMenu(const MenuRequest& request);

// What a picture control of a dialog drew last, as an SVG picture: every
// visible static control that has drawn something (previews, samples), its
// pages and panels included.
struct ControlPicture {
  int id = 0;
  std::string svg;
};
KVX_PLATFORM_API std::vector<ControlPicture> DialogPictures(HWND dialog);

// Shows each dialog, box and menu on `out` and reads the answers from `in`,
// with or without the "dlg" / "msg" prefix; "show" prints the dialog again.
// At the end of `in` every question takes its default. A help page is named
// on `out` and opened in the desktop's browser.
class KVX_PLATFORM_API ConsoleUiDriver : public IUiDriver {
 public:
  ConsoleUiDriver(std::istream& in, std::ostream& out) : m_in(in), m_out(out) {}
  int ShowMessageBox(const MessageBoxRequest& request) override;
  bool NextDialogAction(CDialog& dialog) override;
  UINT ChooseMenuItem(const MenuRequest& request) override;
  bool AskChoice(const ChoiceRequest& request, std::string& answer) override;
  bool ShowHelp(const HelpRequest& request) override;

 private:
  bool ReadLine(const char* prompt, std::string& line);

  std::istream& m_in;
  std::ostream& m_out;
};

}  // namespace kvx
