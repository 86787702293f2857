// Acting on dialogs as a user would: the commands of the script syntax
// (docs/scripting.md), a text picture of a dialog, and the console driver
// that lets a person at the terminal work the dialogs with the same commands.
#pragma once

#include <iosfwd>
#include <memory>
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
  // The windows the control sits in, outermost first, each named by its
  // control id or, for a dialog, a page or a panel, its template id: the
  // last one is the control's parent, those before lie further out.
  // Empty when the control's id alone names it ("27003/27013": the 27013
  // that sits in 27003).
  std::vector<int> within;
  std::vector<Arg> args;
};

// Parses a "dlg ..." line.
KVX_PLATFORM_API bool ParseDialogCommand(const std::string& line, DialogCommand& command, std::string& error);
// Parses a "msg ..." line: IDOK, IDCANCEL, IDYES, ... or 0 with an error.
// "msg yes if asked" is the answer to a question that may not be asked:
// *onlyIfAsked tells so (docs/scripting.md, "Message box answers").
KVX_PLATFORM_API int ParseMessageBoxAnswer(const std::string& line, std::string& error, bool* onlyIfAsked = nullptr);
// Carries a command out on the dialog (menu answers are ChooseMenuCommand's).
// Keys and mouse clicks are queued for the dialog's message loop; the rest
// happens at once. `output` receives the picture of "show".
KVX_PLATFORM_API bool PerformDialogCommand(CDialog& dialog, const DialogCommand& command, std::string& error,
                                           std::string* output = nullptr);
// The entry of an open menu that a "dlg menu <id>" or "dlg menu "text"" names.
KVX_PLATFORM_API UINT ChooseMenuCommand(const MenuRequest& request, const DialogCommand& command,
                                        std::string& error);
// The control that the address (`within`, then the control's id) names in
// the dialog: of the windows with that id whose parent is the window named
// last, inside the windows named before, the first visible one in the order
// FindControl searches, else the first one.
KVX_PLATFORM_API HWND FindAddressedControl(HWND dialog, const std::vector<int>& within, int id);
// The shortest address by which the driver reaches `control` in the dialog:
// its id, else its parent's name and its id ("27003/27013"), with windows
// further out named as far as needed; empty for a control that no address
// reaches (an id of 0 or -1, a parent without a name, a window outside the
// dialog).
KVX_PLATFORM_API std::string ControlAddress(HWND dialog, HWND control);
// The dialog as text: caption, then one line per visible control with its
// address, kind, text, value and state ([disabled], [focus], hint "..."). A
// page or panel inside the dialog shows the number that names it in an address.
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

// Where a person's answers come from: one line after a prompt, false at
// the end of input. A line "^C" (Ctrl-C at a terminal) cancels the question
// as Escape would.
class KVX_PLATFORM_API IConsoleInput {
 public:
  virtual ~IConsoleInput();
  virtual bool ReadLine(const std::string& prompt, std::string& line) = 0;
};

// Prints the prompt on `out` and reads a line from `in`.
class KVX_PLATFORM_API StreamConsoleInput : public IConsoleInput {
 public:
  StreamConsoleInput(std::istream& in, std::ostream& out) : m_in(in), m_out(out) {}
  bool ReadLine(const std::string& prompt, std::string& line) override;

 private:
  std::istream& m_in;
  std::ostream& m_out;
};

// Shows each dialog, box and menu on `out` and reads the answers from the
// input, with or without the "dlg" / "msg" prefix; every prompt ends with
// ": ". A dialog is shown whole when it opens (and on "show"), then after
// each answer only the lines of the controls that changed. "^C" cancels:
// the dialog ends as Escape would end it, a box takes Cancel where it has
// one, a menu or chooser is dismissed. At the end of the input every
// question takes its default. A help page is named on `out` and opened in
// the desktop's browser.
class KVX_PLATFORM_API ConsoleUiDriver : public IUiDriver {
 public:
  ConsoleUiDriver(IConsoleInput& input, std::ostream& out) : m_input(&input), m_out(out) {}
  ConsoleUiDriver(std::istream& in, std::ostream& out);
  ~ConsoleUiDriver() override;
  int ShowMessageBox(const MessageBoxRequest& request) override;
  bool NextDialogAction(CDialog& dialog) override;
  UINT ChooseMenuItem(const MenuRequest& request) override;
  bool AskChoice(const ChoiceRequest& request, std::string& answer) override;
  bool ShowHelp(const HelpRequest& request) override;

 private:
  bool ReadLine(const char* prompt, std::string& line);
  // The dialog's picture, whole or as the lines that changed since it was shown.
  void ShowDialog(HWND dialog, bool whole);

  std::unique_ptr<StreamConsoleInput> m_ownInput;
  IConsoleInput* m_input;
  std::ostream& m_out;
  HWND m_shownDialog = nullptr;
  std::vector<std::string> m_shownLines;
};

}  // namespace kvx
