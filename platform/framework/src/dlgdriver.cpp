/*
 * Parses lines typed at a console or read from a script ("dlg …" commands, "msg …" message box
 * answers, menu answers) and carries them out on a live dialog as posted mouse and key input and
 * control messages. It also renders a dialog's controls as indented text. Tokenize splits a line
 * into words and quoted texts. ParseDialogCommand checks the verb against kVerbs and counts its
 * values. PerformDialogCommand handles verbs that act on the whole dialog and passes the rest to
 * PerformOnControl, which resolves the control from an address of numbers. DescribeDialog prints
 * each control under the address that ControlAddress finds, and FindAddressedControl resolves that
 * address back to the same control. ConsoleUiDriver's prompt loops read one trimmed line at a time
 * and keep the lines of the last dialog shown, so a later view of the same dialog prints only
 * lines that were not there before.
 */
#include "framework/dlgdriver.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <istream>
#include <ostream>

#include "framework/ctrls.h"
#include "framework/dialog.h"
#include "framework/homefolder.h"
#include "framework/menu.h"
#include "framework/quoting.h"
#include "window_impl.h"

namespace kvx {
namespace {

using Arg = DialogCommand::Arg;

// One verb's grammar. When control is set, the first word after the verb must be a control
// address. minArgs and maxArgs bound the number of words that follow the verb, or follow the
// address for control verbs.
struct VerbInfo {
  const char* name;
  DialogCommand::Verb verb;
  bool control;
  int minArgs;
  int maxArgs;
};

// Searched in order by ParseDialogCommand. For example, "dlg select 301 2" matches kSelect, takes
// 301 as the address and leaves one value, "2", within the allowed 1..2.
constexpr VerbInfo kVerbs[] = {
    {"ok", DialogCommand::kOk, false, 0, 0},           {"cancel", DialogCommand::kCancel, false, 0, 0},
    {"close", DialogCommand::kClose, false, 0, 0},     {"show", DialogCommand::kShow, false, 0, 0},
    {"menu", DialogCommand::kMenu, false, 1, 1},       {"syscommand", DialogCommand::kSysCommand, false, 1, 1},
    {"choose", DialogCommand::kChoose, false, 1, 1},
    {"set", DialogCommand::kSet, true, 1, 1},          {"type", DialogCommand::kType, true, 1, 1},
    {"key", DialogCommand::kKey, true, 1, 1},          {"select", DialogCommand::kSelect, true, 1, 2},
    {"check", DialogCommand::kCheck, true, 0, 1},      {"uncheck", DialogCommand::kUncheck, true, 0, 0},
    {"click", DialogCommand::kClick, true, 0, 2},      {"dblclick", DialogCommand::kDblClick, true, 0, 2},
    {"rclick", DialogCommand::kRClick, true, 0, 2},    {"focus", DialogCommand::kFocus, true, 0, 0},
    {"expand", DialogCommand::kExpand, true, 1, 1},    {"collapse", DialogCommand::kCollapse, true, 1, 1},
    {"edit", DialogCommand::kEdit, true, 1, 1},        {"spin", DialogCommand::kSpin, true, 1, 2},
    {"scroll", DialogCommand::kScroll, true, 1, 1},
};

// Maps a lowercase key name, as written after any modifiers, to its virtual key code.
struct KeyName {
  const char* name;
  UINT key;
};

// Several names are aliases for one key (back/backspace, pgup/prior, del/delete). Only the keys
// listed here can be named: no letters, digits or F-keys past F2.
constexpr KeyName kKeys[] = {
    {"back", VK_BACK},     {"backspace", VK_BACK}, {"tab", VK_TAB},       {"return", VK_RETURN},
    {"enter", VK_RETURN},  {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},    {"space", VK_SPACE},
    {"prior", VK_PRIOR},   {"pgup", VK_PRIOR},     {"next", VK_NEXT},     {"pgdn", VK_NEXT},
    {"end", VK_END},       {"home", VK_HOME},      {"left", VK_LEFT},     {"up", VK_UP},
    {"right", VK_RIGHT},   {"down", VK_DOWN},      {"insert", VK_INSERT}, {"delete", VK_DELETE},
    {"del", VK_DELETE},    {"f1", VK_F1},          {"f2", VK_F2},
};

bool Tokenize(const std::string& line, std::vector<Arg>& out, std::string& error) {
  size_t i = 0;
  while (i < line.size()) {
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    Arg arg;
    if (line[i] == '"') {
      arg.quoted = true;
      bool closed = false;
      for (++i; i < line.size();) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // A backslash that is the last character is kept as is, but the loop then ends without a
        // closing quote, so the line fails.
        if (c != '\\' || i >= line.size()) {
          arg.text += c;
          continue;
        }
        char e = line[i++];
        arg.text += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e;
      }
      if (!closed) {
        error = "a quoted text is not closed";
        return false;
      }
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) arg.text += line[i++];
    }
    // An empty quoted text "" still yields a token, with empty text and quoted set.
    out.push_back(std::move(arg));
  }
  return true;
}

// Accepts only unquoted decimal text that is a whole number; quoted digits are text. "+5" passes,
// while "12a" and "0x10" fail at the character where strtol stops. The accepted range is
// symmetric, so -2147483648 is refused even though it fits in an int. On failure, value keeps what
// it held.
bool ParseInt(const Arg& arg, int& value) {
  if (arg.quoted || arg.text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(arg.text.c_str(), &end, 10);
  // A nonzero *end means characters follow the digits.
  if (*end || v < -2147483647L || v > 2147483647L) return false;
  value = static_cast<int>(v);
  return true;
}

// Every value the driver shows or names in an error, whole and with its
// control bytes escaped.
std::string Quote(const std::string& text) { return QuotedValue(text); }

// The class name is compared with TextEquals, not with raw ==.
bool IsClass(HWND h, const char* name) { return TextEquals(GetClassName(h), name); }

// --- input as a user gives it -------------------------------------------------------

void PostMouse(HWND h, UINT msg, POINT point, WPARAM keys) {
  Window* w = Find(h);
  if (!w) return;
  CPoint origin = w->ScreenOrigin();
  SetInputState(0, CPoint(origin.x + point.x, origin.y + point.y));
  PostInput(h, msg, keys, MAKELPARAM(point.x, point.y), 0);
}

// Which mouse button sequence Click sends.
enum class ClickKind { kLeft, kDouble, kRight };

// The mouse messages of a click, as the window system sends them.
void Click(HWND h, POINT point, ClickKind kind) {
  // Each sequence starts with the button down and ends with a button up. The double click repeats
  // the down/up pair, with the second down sent as WM_LBUTTONDBLCLK.
  static const std::vector<std::pair<UINT, WPARAM>> kLeft = {{WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}};
  static const std::vector<std::pair<UINT, WPARAM>> kDouble = {
      {WM_LBUTTONDOWN, MK_LBUTTON}, {WM_LBUTTONUP, 0}, {WM_LBUTTONDBLCLK, MK_LBUTTON}, {WM_LBUTTONUP, 0}};
  static const std::vector<std::pair<UINT, WPARAM>> kRight = {{WM_RBUTTONDOWN, MK_RBUTTON}, {WM_RBUTTONUP, 0}};
  const auto& messages = kind == ClickKind::kLeft ? kLeft : kind == ClickKind::kDouble ? kDouble : kRight;
  // Every message of the sequence goes to the same point.
  for (const auto& [msg, keys] : messages) PostMouse(h, msg, point, keys);
}

// The middle of the client rectangle, or (0,0) for a handle with no window record.
CPoint Center(HWND h) {
  Window* w = Find(h);
  return w ? w->Client().CenterPoint() : CPoint();
}

// Focuses a control that does not have the focus yet; the caret of an edit
// field goes after its text, where typing continues it.
void Focus(HWND h) {
  // Returning early leaves the caret where the user last put it once the control already has
  // focus. Only a change of focus moves the caret to the end.
  if (::GetFocus() == h) return;
  ::SetFocus(h);
  // With both ends of the selection set to the text length, nothing is selected and the caret sits
  // after the last character; for "abc" both are 3.
  auto length = ::SendMessage(h, WM_GETTEXTLENGTH, 0, 0);
  if (IsClass(h, WC_EDIT))
    ::SendMessage(h, EM_SETSEL, static_cast<WPARAM>(length), length);
  else if (IsClass(h, WC_COMBOBOX) || IsClass(h, WC_COMBOBOXEX))
    ::SendMessage(h, CB_SETEDITSEL, 0, MAKELPARAM(length, length));
}

// A tree with an open label editor takes text there.
HWND TextTarget(HWND h) {
  // TVM_GETEDITCONTROL returns 0 when no label is being edited, and the tree itself is used then.
  if (IsClass(h, WC_TREEVIEW))
    if (auto edit = reinterpret_cast<HWND>(::SendMessage(h, TVM_GETEDITCONTROL, 0, 0))) return edit;
  return h;
}

// Converts the UTF-8 text to wide characters and posts one WM_CHAR per unit, each with repeat
// count 1, so the control sees the text as if typed.
void PostChars(HWND h, const std::string& text) {
  for (wchar_t c : Utf8ToWide(text)) PostInput(h, WM_CHAR, static_cast<WPARAM>(c), 1, 0);
}

// Modifier prefixes are peeled off while a '+' has something after it, so "Ctrl+Shift+Home" gives
// ctrl and shift with the key "home". In "ctrl++", the trailing "+" is left as the key name and
// fails the lookup. modifiers is reset first, and key changes only on success.
bool ParseKey(const std::string& spec, UINT& key, UINT& modifiers, std::string& error) {
  modifiers = 0;
  std::string rest = Utf8ToLower(spec);
  for (size_t plus; (plus = rest.find('+')) != std::string::npos && plus + 1 < rest.size();) {
    std::string mod = rest.substr(0, plus);
    if (mod == "ctrl")
      modifiers |= kModCtrl;
    else if (mod == "shift")
      modifiers |= kModShift;
    else if (mod == "alt")
      modifiers |= kModAlt;
    else {
      // The modifier is named in lowercase, as it was compared.
      error = "unknown modifier " + Quote(mod);
      return false;
    }
    rest = rest.substr(plus + 1);
  }
  for (const KeyName& k : kKeys) {
    if (rest == k.name) {
      key = k.key;
      return true;
    }
  }
  // Names the key spec as the user gave it, before lowercasing.
  error = "unknown key " + Quote(spec);
  return false;
}

// --- items of list-like controls ------------------------------------------------------

// An item named by its position (a number) or by its text, with the way the
// control finds a text; -1 with an error when there is none.
int ItemIndex(const Arg& arg, int count, const char* noun, const std::function<int(const std::string&)>& byText,
              std::string& error) {
  // An unquoted number is always taken as a position, so an item whose text is "3" must be named
  // quoted as "3". A number out of range fails with the count; for example, 5 in a list of three
  // gives "there is no item 5 (3 in all)". Negative numbers fail the same way.
  int index = -1;
  if (ParseInt(arg, index)) {
    if (index >= 0 && index < count) return index;
    error = Format("there is no %s %d (%d in all)", noun, index, count);
    return -1;
  }
  // byText must return a negative number when nothing matches; that value is returned with the
  // error set.
  index = byText(arg.text);
  if (index < 0) error = std::string("there is no ") + noun + " " + Quote(arg.text);
  return index;
}

// Counts items with countMessage and searches with exactMessage. A start index of -1 makes the
// list box and combo box exact-find messages search the whole list from the top.
int FindByText(HWND h, UINT exactMessage, const Arg& arg, UINT countMessage, std::string& error) {
  return ItemIndex(arg, static_cast<int>(::SendMessage(h, countMessage, 0, 0)), "item",
                   [&](const std::string& text) {
                     return static_cast<int>(::SendMessage(h, exactMessage, static_cast<WPARAM>(-1),
                                                           reinterpret_cast<LPARAM>(text.c_str())));
                   },
                   error);
}

// LVFI_STRING with start -1 searches every row for an exact item label.
int ListViewRow(HWND h, const Arg& arg, std::string& error) {
  return ItemIndex(arg, static_cast<int>(::SendMessage(h, LVM_GETITEMCOUNT, 0, 0)), "row",
                   [&](const std::string& text) {
                     LVFINDINFO find{LVFI_STRING, text.c_str(), 0, {0, 0}, 0};
                     return static_cast<int>(
                         ::SendMessage(h, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
                   },
                   error);
}

// Reads at most 255 characters of a tab label into a zeroed buffer, so a tab that cannot be read
// gives an empty string.
std::string TabText(HWND h, int index) {
  char buffer[256] = {};
  TCITEM item{TCIF_TEXT, 0, 0, buffer, sizeof buffer, 0, 0};
  ::SendMessage(h, TCM_GETITEM, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  return buffer;
}

// Compares each tab label in turn, and the first equal one wins.
int TabIndex(HWND h, const Arg& arg, std::string& error) {
  int count = static_cast<int>(::SendMessage(h, TCM_GETITEMCOUNT, 0, 0));
  return ItemIndex(arg, count, "tab",
                   [&](const std::string& text) {
                     for (int i = 0; i < count; ++i)
                       if (TextEquals(TabText(h, i), text)) return i;
                     return -1;
                   },
                   error);
}

// With a null item and TVGN_ROOT, this returns the first root item; at the end of a chain it
// returns null.
HTREEITEM TreeNext(HWND tree, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(::SendMessage(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

std::string TreeText(HWND tree, HTREEITEM item) {
  // The callback empties the buffer before asking, so an item the tree does not fill reads as
  // empty text, and it reports the text length back to GrowingText.
  return kvx::GrowingText([&](LPSTR buffer, int size) {
           buffer[0] = '\0';
           TVITEM info{TVIF_TEXT | TVIF_HANDLE, item, 0, 0, buffer, size, 0, 0, 0, 0};
           ::SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
           return static_cast<int>(std::strlen(buffer));
         })
      .str();
}

bool TreeExpanded(HWND tree, HTREEITEM item) {
  // Asking only for TVIS_EXPANDED in the state mask reads just that bit.
  TVITEM info{TVIF_STATE | TVIF_HANDLE, item, 0, TVIS_EXPANDED, nullptr, 0, 0, 0, 0, 0};
  ::SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
  return (info.state & TVIS_EXPANDED) != 0;
}

// A depth-first walk over items already in the tree: each item is checked before its children, and
// its children before its next sibling. Children of a collapsed item are searched if the tree
// already holds them. The first match in this order is returned.
HTREEITEM FindLoaded(HWND tree, HTREEITEM first, const std::string& text) {
  for (HTREEITEM i = first; i; i = TreeNext(tree, i, TVGN_NEXT)) {
    if (TextEquals(TreeText(tree, i), text)) return i;
    if (HTREEITEM found = FindLoaded(tree, TreeNext(tree, i, TVGN_CHILD), text)) return found;
  }
  return nullptr;
}

// An item by its text anywhere in what the tree holds, or by a path of
// texts "group/subgroup/item" walked from the top, each group expanded on the
// way as the user would expand it (which may fill it).
HTREEITEM TreeItem(HWND tree, const std::string& path, std::string& error) {
  // The whole path is first tried as one item text, so an item whose text contains '/' is found
  // before the path is split.
  if (HTREEITEM found = FindLoaded(tree, TreeNext(tree, nullptr, TVGN_ROOT), path)) return found;
  HTREEITEM parent = nullptr;
  size_t start = 0;
  for (;;) {
    size_t slash = path.find('/', start);
    // For "Fonts/Serif", the first segment is "Fonts" and the next pass, starting after the slash,
    // takes "Serif". An empty segment, as in "a//b", matches only an item with empty text.
    std::string segment = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // The first segment is looked for among root items and every later one among the children of
    // the previous item.
    HTREEITEM item = TreeNext(tree, parent, parent ? TVGN_CHILD : TVGN_ROOT);
    while (item && !TextEquals(TreeText(tree, item), segment)) item = TreeNext(tree, item, TVGN_NEXT);
    if (!item) {
      error = "there is no tree item " + Quote(segment);
      return nullptr;
    }
    if (slash == std::string::npos) return item;
    // Only a collapsed group is expanded, because expanding may fill it and its children must
    // exist before the next segment is looked for.
    if (!TreeExpanded(tree, item)) ::SendMessage(tree, KVXM_USEREXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    parent = item;
    start = slash + 1;
  }
}

// Where a click on an item lands, scrolling it into view first.
bool ItemPoint(HWND h, const std::vector<Arg>& args, CPoint& point, std::string& error) {
  // With no item named, the click lands in the middle of the control.
  if (args.empty()) {
    point = Center(h);
    return true;
  }
  if (IsClass(h, WC_LISTVIEW)) {
    int row = ListViewRow(h, args[0], error);
    int column = 0;
    // A row lookup failure keeps ListViewRow's message; only a bad column with a found row gets
    // the column message.
    if (row < 0 || (args.size() > 1 && !ParseInt(args[1], column))) {
      if (row >= 0) error = "a column is a number";
      return false;
    }
    // CRect's left member carries the LVIR_BOUNDS code into LVM_GETITEMRECT for row 0, whose
    // height serves as the row height in pixels.
    CRect bounds(LVIR_BOUNDS, 0, 0, 0);
    ::SendMessage(h, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&bounds));
    int top = static_cast<int>(::SendMessage(h, LVM_GETTOPINDEX, 0, 0));
    int perPage = static_cast<int>(::SendMessage(h, LVM_GETCOUNTPERPAGE, 0, 0));
    // Scrolls so that a row above the view becomes the top row and a row below it becomes the
    // bottom row. For example, with top 10 and 8 rows per page, row 20 gives target 13, a scroll
    // of 3 rows, and row 4 gives a scroll of -6 rows.
    if (row < top || row >= top + perPage) {
      int target = row < top ? row : row - perPage + 1;
      ::SendMessage(h, LVM_SCROLL, 0, (target - top) * std::max(1, bounds.Height()));
    }
    // Column 0 uses the label rectangle so the click hits the text and not the icon. The top
    // member passes the column index as the subitem.
    CRect cell(column == 0 ? LVIR_LABEL : LVIR_BOUNDS, column, 0, 0);
    if (!::SendMessage(h, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell))) {
      error = Format("there is no column %d", column);
      return false;
    }
    point = cell.CenterPoint();
    return true;
  }
  // The item rectangle is in client coordinates. If it sticks out above or below the window's
  // height, the item is made the top item and its rectangle is read again.
  if (IsClass(h, WC_LISTBOX)) {
    int index = FindByText(h, LB_FINDSTRINGEXACT, args[0], LB_GETCOUNT, error);
    if (index < 0) return false;
    CRect r;
    ::SendMessage(h, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    if (r.top < 0 || r.bottom > Find(h)->rect.Height()) {
      ::SendMessage(h, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
      ::SendMessage(h, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    }
    point = r.CenterPoint();
    return true;
  }
  if (IsClass(h, WC_TREEVIEW)) {
    // The first value is taken as plain text or a path; a number here is not a position.
    HTREEITEM item = TreeItem(h, args[0].text, error);
    if (!item) return false;
    ::SendMessage(h, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    RECT r{};
    // TVM_GETITEMRECT reads the item handle from the start of the RECT, so the handle is copied
    // there before the call. TRUE asks for the text rectangle only.
    std::memcpy(&r, &item, sizeof item);
    ::SendMessage(h, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r));
    // Two pixels inside the left edge of the label, at its vertical middle, so the click lands on
    // the text rather than the expand button.
    point = CPoint(r.left + 2, CRect(r).CenterPoint().y);
    return true;
  }
  if (IsClass(h, WC_TABCONTROL)) {
    int index = TabIndex(h, args[0], error);
    if (index < 0) return false;
    CRect r;
    ::SendMessage(h, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
    point = r.CenterPoint();
    return true;
  }
  // Any other control needs exactly two numbers, an x and a y in client coordinates; a single
  // value fails.
  int x = 0, y = 0;
  if (args.size() != 2 || !ParseInt(args[0], x) || !ParseInt(args[1], y)) {
    error = "a point is two numbers: x y";
    return false;
  }
  point = CPoint(x, y);
  return true;
}

// --- addresses ------------------------------------------------------------------------

// The dialog template of a window that is a dialog (a page, a panel), else 0.
int TemplateOf(const Window& w) {
  // Only a window of the dialog class with an attached CDialog has a template number, which is
  // read from that object's m_nIDHelp; any other window gives 0.
  if (!TextEquals(w.className, WC_DIALOG)) return 0;
  auto* d = dynamic_cast<CDialog*>(w.attached);
  return d != nullptr ? static_cast<int>(d->m_nIDHelp) : 0;
}

// The number that names a window around a control: a page or panel its
// template, any other window its control id.
int NameOf(const Window& w) {
  const int templateId = TemplateOf(w);
  // A page or panel is named by its template even when it has a control id as well.
  return templateId != 0 ? templateId : w.id;
}

// A template only matches a nonzero number, since 0 means "no template". A window whose id equals
// the number matches whatever its template.
bool Answers(const Window& w, int number) { return w.id == number || (number != 0 && TemplateOf(w) == number); }

// The window around `w` on the way out to the dialog, which is the last one.
Window* Outward(HWND dialog, Window* w) { return w->Handle() == dialog ? nullptr : w->parent; }

// Whether `h` sits in the window named last (its parent) and that lies in
// the windows named before it, in their order (outermost first); windows not
// named may lie between those. The dialog itself may be named.
bool SitsIn(HWND dialog, HWND h, const std::vector<int>& within) {
  // With within {100, 200}, the control's parent must answer 200, and some window further out, up
  // to and including the dialog, must answer 100. Unnamed windows in between are passed over, and
  // each name is matched against the nearest window that answers it.
  if (within.empty()) return true;
  Window* around = Find(h)->parent;
  if (around == nullptr || !Answers(*around, within.back())) return false;
  size_t left = within.size() - 1;
  for (around = Outward(dialog, around); left > 0 && around != nullptr; around = Outward(dialog, around))
    if (Answers(*around, within[left - 1])) --left;
  return left == 0;
}

// For example, {100, 200} with id 7 gives "100/200/7", and an empty within gives just "7".
std::string AddressText(const std::vector<int>& within, int id) {
  std::string text;
  for (int number : within) text += Format("%d/", number);
  return text + Format("%d", id);
}

std::string AddressText(const DialogCommand& c) { return AddressText(c.within, c.control); }

// "27003/27013": the numbers of an address, the control's last.
bool ParseAddress(const Arg& arg, DialogCommand& command) {
  // Quoted text is never an address. Every part between slashes must be a number, so "5/" fails on
  // its empty last part. On failure the command is left unchanged.
  if (arg.quoted) return false;
  std::vector<int> numbers;
  for (size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
    end = arg.text.find('/', start);
    const Arg part{arg.text.substr(start, end == std::string::npos ? std::string::npos : end - start), false};
    int number = 0;
    if (!ParseInt(part, number)) return false;
    numbers.push_back(number);
  }
  // The loop runs at least once, so numbers is never empty here; "5" gives control 5 with an empty
  // within.
  command.control = numbers.back();
  numbers.pop_back();
  command.within = std::move(numbers);
  return true;
}

// --- the commands ----------------------------------------------------------------------

HWND FindUsable(HWND dialog, const DialogCommand& c, std::string& error) {
  // Each failure has its own message: a missing control, a hidden one and a disabled one are all
  // told apart.
  HWND h = FindAddressedControl(dialog, c.within, c.control);
  const std::string address = AddressText(c);
  if (!h)
    error = "there is no control " + address;
  else if (!::IsWindowVisible(h))
    error = "control " + address + " is hidden";
  else if (!::IsWindowEnabled(h))
    error = "control " + address + " is disabled";
  else
    return h;
  return nullptr;
}

// Presses the dialog's button of that id, or answers as Enter / Escape would
// when the dialog has no such button.
bool PressButton(HWND dialog, int id, std::string& error) {
  // A visible button is clicked with mouse messages at its centre, just as a user would. A missing
  // or hidden button becomes a posted BN_CLICKED with that id, which is how the dialog hears Enter
  // or Escape. The function returns true once the input is posted, whatever the dialog then does
  // with it.
  HWND button = FindControl(dialog, id);
  if (button && ::IsWindowVisible(button)) {
    if (!::IsWindowEnabled(button)) {
      error = Format("button %d is disabled", id);
      return false;
    }
    Click(button, Center(button), ClickKind::kLeft);
  } else {
    PostInput(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, 0);
  }
  return true;
}

bool IsCombo(HWND h) { return IsClass(h, WC_COMBOBOX) || IsClass(h, WC_COMBOBOXEX); }
// The low two style bits hold the combo type, and a drop list matches CBS_DROPDOWNLIST exactly.
bool IsDropList(HWND h) { return (Find(h)->style & 3) == CBS_DROPDOWNLIST; }

// Finds the item by position or exact text, gives the combo focus, then asks it to select the
// index through KVXM_USERSELECT.
bool SelectInCombo(HWND h, const Arg& arg, std::string& error) {
  int index = FindByText(h, CB_FINDSTRINGEXACT, arg, CB_GETCOUNT, error);
  if (index < 0) return false;
  Focus(h);
  ::SendMessage(h, KVXM_USERSELECT, static_cast<WPARAM>(index), 0);
  return true;
}

bool CheckState(const std::vector<Arg>& args, bool uncheck, int& state, std::string& error) {
  // The verb sets the default state. Only "check" can be followed by a word, since "uncheck" takes
  // no values; for example, "check 301 2" asks for indeterminate.
  state = uncheck ? BST_UNCHECKED : BST_CHECKED;
  if (args.empty()) return true;
  std::string word = Utf8ToLower(args[0].text);
  if (word == "0" || word == "unchecked") state = BST_UNCHECKED;
  else if (word == "1" || word == "checked") state = BST_CHECKED;
  else if (word == "2" || word == "indeterminate") state = BST_INDETERMINATE;
  else {
    error = "a check state is 0, 1, 2, unchecked, checked or indeterminate";
    return false;
  }
  return true;
}

// Runs the control verbs once FindUsable has resolved the address to a visible, enabled control.
// Several cases return error.empty(), so error must be empty on entry.
bool PerformOnControl(HWND dialog, const DialogCommand& c, std::string& error) {
  HWND h = FindUsable(dialog, c, error);
  if (!h) return false;
  // Empty for verbs given no value; verbs with a minimum of one value always have args[0].
  const std::string text = c.args.empty() ? std::string() : c.args[0].text;
  switch (c.verb) {
    case DialogCommand::kSet: {
      HWND target = TextTarget(h);
      // A drop list takes no typed text, so set picks the item with that position or text instead.
      if (IsCombo(target) && IsDropList(target)) return SelectInCombo(target, c.args[0], error);
      Focus(target);
      if (!IsCombo(target)) {
        ::SendMessage(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return true;
      }
      // A combo box's edit field takes the text as typed over its whole text.
      ::SendMessage(target, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
      if (text.empty())
        PostInput(target, WM_CHAR, 8, 1, 0);
      else
        PostChars(target, text);
      return true;
    }
    case DialogCommand::kType: {
      // The text is typed at the caret. Focus moves the caret to the end only if the control did
      // not already have focus.
      HWND target = TextTarget(h);
      Focus(target);
      PostChars(target, text);
      return true;
    }
    case DialogCommand::kKey: {
      UINT key = 0, modifiers = 0;
      if (!ParseKey(text, key, modifiers, error)) return false;
      HWND target = TextTarget(h);
      Focus(target);
      // A key down and a key up, each with repeat count 1 and the parsed modifiers.
      PostInput(target, WM_KEYDOWN, key, 1, modifiers);
      PostInput(target, WM_KEYUP, key, 1, modifiers);
      return true;
    }
    case DialogCommand::kSelect: {
      // Combos select through their own message; the other four classes select by a left click on
      // the item.
      if (IsCombo(h)) return SelectInCombo(h, c.args[0], error);
      if (!IsClass(h, WC_LISTVIEW) && !IsClass(h, WC_LISTBOX) && !IsClass(h, WC_TREEVIEW) && !IsClass(h, WC_TABCONTROL)) {
        error = "control " + AddressText(c) + " has no items to select";
        return false;
      }
      CPoint point;
      if (!ItemPoint(h, c.args, point, error)) return false;
      Click(h, point, ClickKind::kLeft);
      return true;
    }
    case DialogCommand::kCheck:
    case DialogCommand::kUncheck: {
      int wanted = 0;
      // The state word is checked before the class, so a bad word is reported even for a control
      // that is not a check box.
      if (!CheckState(c.args, c.verb == DialogCommand::kUncheck, wanted, error)) return false;
      if (!IsClass(h, WC_BUTTON)) {
        error = "control " + AddressText(c) + " is not a check box";
        return false;
      }
      // Clicked as often as the user would need to, at most round the three states.
      for (int i = 0; i < 3 && ::IsWindow(h) && ::SendMessage(h, BM_GETCHECK, 0, 0) != wanted; ++i)
        ::SendMessage(h, BM_CLICK, 0, 0);
      // A click can close the dialog, so both the loop and this check stop once the window is
      // gone. For example, an unchecked three-state box asked for 2 takes two clicks, while a
      // two-state box asked for 2 is still wrong after three clicks, which raises this error.
      if (::IsWindow(h) && ::SendMessage(h, BM_GETCHECK, 0, 0) != wanted) {
        error = Format("check box %s does not take the state %d", AddressText(c).c_str(), wanted);
        return false;
      }
      return true;
    }
    case DialogCommand::kClick:
    case DialogCommand::kDblClick:
    case DialogCommand::kRClick: {
      CPoint point;
      // With no value, the click lands in the middle of the control.
      if (!ItemPoint(h, c.args, point, error)) return false;
      Click(h, point, c.verb == DialogCommand::kClick ? ClickKind::kLeft
                      : c.verb == DialogCommand::kDblClick ? ClickKind::kDouble : ClickKind::kRight);
      return true;
    }
    case DialogCommand::kFocus:
      ::SetFocus(h);
      return true;
    case DialogCommand::kExpand:
    case DialogCommand::kCollapse:
    case DialogCommand::kEdit: {
      if (!IsClass(h, WC_TREEVIEW)) {
        error = "control " + AddressText(c) + " is not a tree";
        return false;
      }
      HTREEITEM item = TreeItem(h, text, error);
      if (!item) return false;
      if (c.verb == DialogCommand::kEdit) {
        // TVM_EDITLABEL returns the editor handle, which is 0 when the tree refuses to edit that
        // label.
        if (!::SendMessage(h, TVM_EDITLABEL, 0, reinterpret_cast<LPARAM>(item))) error = "the label cannot be edited";
        return error.empty();
      }
      bool expand = c.verb == DialogCommand::kExpand;
      // An item already in the wanted state needs no message and gives no error. Otherwise a zero
      // result from KVXM_USEREXPAND means the tree refused.
      if (TreeExpanded(h, item) != expand &&
          !::SendMessage(h, KVXM_USEREXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item)))
        error = Format("%s cannot be %s", Quote(text).c_str(), expand ? "expanded" : "collapsed");
      return error.empty();
    }
    case DialogCommand::kSpin: {
      std::string way = Utf8ToLower(text);
      int times = 1;
      // The count defaults to 1; 0 is allowed and does nothing, while a negative or non-numeric
      // count fails.
      if ((way != "up" && way != "down") || (c.args.size() > 1 && (!ParseInt(c.args[1], times) || times < 0))) {
        error = "spin up|down [count]";
        return false;
      }
      // A wParam of 1 means up. The loop stops early if a step destroys the control.
      for (int i = 0; i < times && ::IsWindow(h); ++i) ::SendMessage(h, KVXM_SPIN, way == "up", 0);
      return true;
    }
    case DialogCommand::kScroll: {
      int rows = 0;
      if (!ParseInt(c.args[0], rows)) {
        error = "scroll takes a number of rows";
        return false;
      }
      if (IsClass(h, WC_LISTVIEW)) {
        CRect bounds(LVIR_BOUNDS, 0, 0, 0);
        ::SendMessage(h, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&bounds));
        ::SendMessage(h, LVM_SCROLL, 0, rows * (bounds.Height() > 0 ? bounds.Height() : kRowHeight));
      } else if (IsClass(h, WC_LISTBOX)) {
        // The new top index is clamped to 0..count-1. With top 5 and rows -10 it becomes 0, and an
        // empty list also gives 0.
        int top = static_cast<int>(::SendMessage(h, LB_GETTOPINDEX, 0, 0)) + rows;
        int count = static_cast<int>(::SendMessage(h, LB_GETCOUNT, 0, 0));
        ::SendMessage(h, LB_SETTOPINDEX, static_cast<WPARAM>(std::max(0, std::min(top, count - 1))), 0);
      } else {
        error = "control " + AddressText(c) + " does not scroll";
        return false;
      }
      return true;
    }
    default:
      // Reached by verbs that have no case here, which are the verbs that act on the whole dialog.
      error = "not a control command";
      return false;
  }
}

// --- pictures of dialogs ------------------------------------------------------------------

std::string Hint(HWND dialog, HWND control) {
  // Searches every window under the dialog, depth first, for a tooltip window that answers
  // KVXM_GETTOOLTEXT for the control. That tooltip writes into hint through the pointer passed.
  // The first tooltip that answers with a nonzero result wins, and the hint is empty when none
  // answers.
  std::string hint;
  std::vector<Window*> stack{Find(dialog)};
  while (!stack.empty()) {
    Window* w = stack.back();
    stack.pop_back();
    if (!w) continue;
    if (TextEquals(w->className, TOOLTIPS_CLASS) &&
        ::SendMessage(w->Handle(), KVXM_GETTOOLTEXT, reinterpret_cast<WPARAM>(control), reinterpret_cast<LPARAM>(&hint)))
      return hint;
    stack.insert(stack.end(), w->children.begin(), w->children.end());
  }
  return hint;
}

// For example, a checked auto check box labelled OK gives check "OK" [x], and a group box gives
// group followed by its quoted label, with no box.
std::string ButtonText(HWND h, DWORD style) {
  std::string text = Quote(WindowText(h).str());
  int check = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
  const char* box = check == BST_CHECKED ? " [x]" : check == BST_INDETERMINATE ? " [?]" : " [ ]";
  switch (style & BS_TYPEMASK) {
    case BS_GROUPBOX: return "group " + text;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE: return "check " + text + box;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return "radio " + text + box;
    default: break;
  }
  // An owner-drawn button replaces the push-button wording with "picture button". An icon's
  // resource number and a pushed state are added after the text.
  std::string out = ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? "button (default) " : "button ") + text;
  if ((style & BS_TYPEMASK) == BS_OWNERDRAW) out = "picture button " + text;
  if (auto icon = reinterpret_cast<HICON>(::SendMessage(h, BM_GETIMAGE, IMAGE_ICON, 0)))
    out += Format(" icon %u", IconResourceId(icon));
  if (::SendMessage(h, BM_GETSTATE, 0, 0) & BST_PUSHED) out += " pushed";
  return out;
}

// The selection among numbered entries: selected 1 of {0 "a", 1 "b"}.
std::string Choices(int selected, int count, const std::function<std::string(int)>& text) {
  std::string out = Format("selected %d of {", selected);
  for (int i = 0; i < count; ++i) out += (i ? ", " : "") + Format("%d ", i) + Quote(text(i));
  return out + "}";
}

// Reads the selection and count with the given messages, and each item's text through ItemText
// with the length and text messages.
std::string ListText(HWND h, UINT countMsg, UINT lengthMsg, UINT textMsg, UINT selMsg) {
  return Choices(static_cast<int>(::SendMessage(h, selMsg, 0, 0)), static_cast<int>(::SendMessage(h, countMsg, 0, 0)),
                 [&](int i) { return ItemText(h, lengthMsg, textMsg, i).str(); });
}

void TableText(HWND h, const std::string& indent, std::string& out) {
  CListCtrl* list = static_cast<CListCtrl*>(CWnd::FromHandle(h));
  out += "table";
  // Columns come from the header control. Without a header, the count is 0 and each row still
  // shows its first text.
  int columns = list->GetHeaderCtrl() ? list->GetHeaderCtrl()->GetItemCount() : 0;
  for (int c = 0; c < columns; ++c) {
    char buffer[256] = {};
    LVCOLUMN column{LVCF_TEXT, 0, 0, buffer, sizeof buffer, 0, 0, 0};
    list->GetColumn(c, &column);
    // Column titles are read into a 256-byte buffer, so longer titles are cut.
    out += (c ? " | " : " ") + Quote(buffer);
  }
  for (int r = 0; r < list->GetItemCount(); ++r) {
    // Rows go on their own lines, indented two spaces past the table's own indent.
    out += "\n" + indent + Format("  row %d:", r);
    for (int c = 0; c < std::max(1, columns); ++c) out += (c ? " | " : " ") + Quote(list->GetItemText(r, c).str());
    UINT state = list->GetItemState(r, LVIS_SELECTED | LVIS_FOCUSED);
    if (state & LVIS_SELECTED) out += " [selected]";
    if (state & LVIS_FOCUSED) out += " [focused]";
  }
}

void TreeTextOf(HWND h, HTREEITEM first, int depth, const std::string& indent, std::string& out) {
  for (HTREEITEM i = first; i; i = TreeNext(h, i, TVGN_NEXT)) {
    // A state mask of all bits reads the whole state; cChildren tells whether a collapsed item has
    // children.
    TVITEM info{TVIF_STATE | TVIF_CHILDREN | TVIF_HANDLE, i, 0, 0xFFFFFFFFu, nullptr, 0, 0, 0, 0, 0};
    ::SendMessage(h, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&info));
    bool expanded = (info.state & TVIS_EXPANDED) != 0;
    // "- " marks an expanded item, "+ " a collapsed item with children and two spaces a leaf. Only
    // expanded items show their children.
    const char* mark = expanded ? "- " : info.cChildren ? "+ " : "  ";
    // Depth 0 is indented two spaces past the table indent and each level two more, so depth 1
    // adds four.
    out += "\n" + indent + std::string(static_cast<size_t>(2 + 2 * depth), ' ') + mark + Quote(TreeText(h, i));
    if (info.state & TVIS_SELECTED) out += " [selected]";
    if (expanded) TreeTextOf(h, TreeNext(h, i, TVGN_CHILD), depth + 1, indent, out);
  }
}

// Chooses a wording by class, checked in order, with a drop-down combo reported as "combo" and a
// drop list as "list". Classes not listed fall back to the class name and the quoted window text.
std::string ControlText(Window& w, const std::string& indent) {
  HWND h = w.Handle();
  std::string out;
  if (TextEquals(w.className, WC_BUTTON)) return ButtonText(h, w.style);
  if (TextEquals(w.className, WC_EDIT)) return "edit " + Quote(w.text) + (w.style & ES_READONLY ? " read-only" : "");
  if (TextEquals(w.className, WC_STATIC)) {
    DWORD type = w.style & SS_TYPEMASK;
    if (type == SS_BITMAP) {
      // The bitmap's resource number comes from the GDI object record, and 0 is shown when there
      // is none.
      const GdiObjectInfo* info = GetGdiObjectInfo(reinterpret_cast<HGDIOBJ>(::SendMessage(h, STM_GETIMAGE, IMAGE_BITMAP, 0)));
      return Format("picture bitmap %u", info ? info->resourceId : 0);
    }
    if (type == SS_ICON)
      return Format("picture icon %u", IconResourceId(reinterpret_cast<HICON>(::SendMessage(h, STM_GETICON, 0, 0))));
    // The etched styles form a range of values, and each of them draws a line.
    if (type >= SS_ETCHEDHORZ && type <= SS_ETCHEDFRAME) return "line";
    return "label " + Quote(w.text);
  }
  if (IsCombo(h))
    return (IsDropList(h) ? "list " : "combo ") + Quote(WindowText(h).str()) + " " +
           ListText(h, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_GETCURSEL);
  if (TextEquals(w.className, WC_LISTBOX)) return "list " + ListText(h, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT, LB_GETCURSEL);
  if (TextEquals(w.className, WC_LISTVIEW)) {
    TableText(h, indent, out);
    return out;
  }
  if (TextEquals(w.className, WC_TREEVIEW)) {
    out = "tree";
    TreeTextOf(h, TreeNext(h, nullptr, TVGN_ROOT), 0, indent, out);
    return out;
  }
  if (TextEquals(w.className, WC_TABCONTROL)) {
    return "tabs " + Choices(static_cast<int>(::SendMessage(h, TCM_GETCURSEL, 0, 0)),
                             static_cast<int>(::SendMessage(h, TCM_GETITEMCOUNT, 0, 0)),
                             [&](int i) { return TabText(h, i); });
  }
  if (TextEquals(w.className, UPDOWN_CLASS)) {
    int lower = 0, upper = 0;
    // The range is read through the MFC spin control wrapper, and the position through
    // UDM_GETPOS32.
    static_cast<CSpinButtonCtrl*>(CWnd::FromHandle(h))->GetRange(lower, upper);
    return Format("spin %d (%d..%d)", static_cast<int>(::SendMessage(h, UDM_GETPOS32, 0, 0)), lower, upper);
  }
  if (TextEquals(w.className, PROGRESS_CLASS))
    return Format("progress %d", static_cast<int>(::SendMessage(h, PBM_GETPOS, 0, 0)));
  // A dialog-class window that is a child is a page inside another window; a top-level one is a
  // window.
  if (TextEquals(w.className, WC_DIALOG)) return (w.IsChild() ? "page " : "window ") + Quote(w.text);
  return w.className + " " + Quote(w.text);
}

void DescribeChildren(HWND dialog, Window& parent, int depth, std::string& out) {
  // Each level indents two more spaces, so the dialog's own children, at depth 1, start with two.
  std::string indent(static_cast<size_t>(2 * depth), ' ');
  std::vector<HWND> children;
  // Handles are copied before the walk, and each is looked up again, so a child that goes away
  // while others are being described is skipped instead of read.
  for (Window* c : parent.children) children.push_back(c->Handle());
  for (HWND h : children) {
    Window* c = Find(h);
    // Hidden windows are left out with everything inside them. Tooltips are left out, and so are
    // headers, since a table already prints its titles.
    if (!c || !(c->style & WS_VISIBLE) || TextEquals(c->className, TOOLTIPS_CLASS) ||
        TextEquals(c->className, WC_HEADER))
      continue;
    // A page or panel by the number that names it in an address, a control
    // by its address, and a control no address reaches by its id.
    std::string address = TemplateOf(*c) != 0 ? Format("%d", TemplateOf(*c)) : ControlAddress(dialog, h);
    // ControlAddress gives an empty string when no address reaches the control, for example an id
    // of 0 or -1; the raw id is shown then.
    if (address.empty()) address = Format("%d", c->id);
    out += indent + "#" + address + " " + ControlText(*c, indent);
    if (!c->Enabled()) out += " [disabled]";
    if (::GetFocus() == h) out += " [focus]";
    std::string hint = Hint(dialog, h);
    if (!hint.empty()) out += " hint " + Quote(hint);
    out += "\n";
    // A tree's child windows, such as an open label editor, are not listed.
    if (!TextEquals(c->className, WC_TREEVIEW)) DescribeChildren(dialog, *c, depth + 1, out);
  }
}

// Drops everything from the first tab on and every '&'. For example, "&Open\tCtrl+O" gives "Open";
// a doubled "&&" is dropped whole as well.
std::string MenuText(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, text.find('\t')))
    if (c != '&') out += c;
  return out;
}

}  // namespace

// The first word must be an unquoted "dlg", in any case, and the verb is matched in lowercase.
// command is reset only once the verb is known, so an unknown verb leaves it unchanged. For
// example, "dlg click 301" has no values, within click's 0..2, while "dlg click 301 1 2 3" fails
// on the count.
bool ParseDialogCommand(const std::string& line, DialogCommand& command, std::string& error) {
  std::vector<Arg> tokens;
  if (!Tokenize(line, tokens, error)) return false;
  if (tokens.empty() || Utf8ToLower(tokens[0].text) != "dlg" || tokens[0].quoted) {
    error = "a dialog command begins with \"dlg\"";
    return false;
  }
  if (tokens.size() < 2) {
    error = "what should the dialog do?";
    return false;
  }
  std::string verb = Utf8ToLower(tokens[1].text);
  for (const VerbInfo& v : kVerbs) {
    if (verb != v.name) continue;
    command = DialogCommand();
    command.verb = v.verb;
    size_t first = 2;
    if (v.control) {
      if (tokens.size() < 3 || !ParseAddress(tokens[2], command)) {
        error = Format("\"%s\" needs a control id", v.name);
        return false;
      }
      first = 3;
    }
    command.args.assign(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
    int count = static_cast<int>(command.args.size());
    if (count < v.minArgs || count > v.maxArgs) {
      error = Format("\"%s\" takes %d to %d values after %s", v.name, v.minArgs, v.maxArgs,
                     v.control ? "the control id" : "it");
      return false;
    }
    return true;
  }
  error = "unknown dialog command " + Quote(tokens[1].text);
  return false;
}

// Returns the button id, or 0 with an error, since every id in kAnswers is nonzero. The accepted
// forms are "msg yes" and "msg yes if asked"; "if" and "asked" must be unquoted, but the answer
// word may be quoted. onlyIfAsked is written only after the line has one of these shapes.
int ParseMessageBoxAnswer(const std::string& line, std::string& error, bool* onlyIfAsked) {
  static const std::pair<const char*, int> kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                         {"retry", IDRETRY}, {"ignore", IDIGNORE}, {"yes", IDYES},
                                                         {"no", IDNO}};
  std::vector<Arg> tokens;
  if (!Tokenize(line, tokens, error)) return 0;
  const bool conditional = tokens.size() == 4 && !tokens[2].quoted && !tokens[3].quoted &&
                           Utf8ToLower(tokens[2].text) == "if" && Utf8ToLower(tokens[3].text) == "asked";
  if ((tokens.size() != 2 && !conditional) || Utf8ToLower(tokens[0].text) != "msg") {
    error = "a message box answer is \"msg\" and one of ok, cancel, yes, no, abort, retry, ignore, with \"if asked\" "
            "after it where the question may not be asked";
    return 0;
  }
  if (onlyIfAsked != nullptr) *onlyIfAsked = conditional;
  std::string word = Utf8ToLower(tokens[1].text);
  for (const auto& a : kAnswers)
    if (word == a.first) return a.second;
  error = "unknown answer " + Quote(tokens[1].text);
  return 0;
}

// Verbs that act on the whole dialog are handled here and all others go to PerformOnControl. For
// ok, cancel, close and syscommand, success means the input was posted, not that the dialog acted
// on it.
bool PerformDialogCommand(CDialog& dialog, const DialogCommand& command, std::string& error, std::string* output) {
  DispatchScope scope;
  HWND h = dialog.m_hWnd;
  if (!Find(h)) {
    error = "the dialog is gone";
    return false;
  }
  int id = 0;
  switch (command.verb) {
    case DialogCommand::kOk: return PressButton(h, IDOK, error);
    case DialogCommand::kCancel: return PressButton(h, IDCANCEL, error);
    case DialogCommand::kClose: return PostInput(h, WM_SYSCOMMAND, SC_CLOSE, 0, 0) != FALSE;
    case DialogCommand::kSysCommand:
      if (!ParseInt(command.args[0], id)) {
        error = "syscommand takes a command number";
        return false;
      }
      return PostInput(h, WM_SYSCOMMAND, static_cast<WPARAM>(id), 0, 0) != FALSE;
    case DialogCommand::kShow:
      // show only fills output when a place for it is given; it never fails.
      if (output) *output = DescribeDialog(h);
      return true;
    case DialogCommand::kMenu:
      // A menu or chooser answer only means something while ChooseMenuCommand or AskChoice is
      // waiting for one, so here it is an error.
      error = "no menu is open";
      return false;
    case DialogCommand::kChoose:
      error = "no chooser is open";
      return false;
    default: return PerformOnControl(h, command, error);
  }
}

// Only "menu" with a value is an answer. A number picks by command id; any other word or quoted
// text picks by the entry text shown, with & and accelerators stripped. Separators and submenu
// entries are skipped, and the first matching entry decides: it is returned if enabled and an
// error otherwise.
UINT ChooseMenuCommand(const MenuRequest& request, const DialogCommand& command, std::string& error) {
  if (command.verb != DialogCommand::kMenu || command.args.empty()) {
    error = "a menu answer is: dlg menu <command id> | \"entry text\"";
    return 0;
  }
  const Arg& arg = command.args[0];
  int id = 0;
  bool byId = ParseInt(arg, id);
  for (const MenuItemInfo& item : request.items) {
    if (item.separator || item.popup) continue;
    if (byId ? item.id != static_cast<UINT>(id) : !TextEquals(MenuText(item.text), arg.text)) continue;
    if (item.enabled) return item.id;
    error = "the menu entry " + Quote(MenuText(item.text)) + " is disabled";
    return 0;
  }
  error = "the menu has no entry " + (byId ? arg.text : Quote(arg.text));
  return 0;
}

HWND FindAddressedControl(HWND dialog, const std::vector<int>& within, int id) {
  DispatchScope scope;
  // With no enclosing names, the first control with that id is taken; otherwise only a control
  // whose enclosing windows match the names, as SitsIn checks them.
  if (within.empty()) return FindControl(dialog, id);
  return FindControl(dialog, id, [&](HWND h) { return SitsIn(dialog, h, within); });
}

// Finds the shortest address that FindAddressedControl resolves back to this very control. The
// bare id is tried first, then the names of enclosing windows are added from the parent outward.
// For example, with control 7 on two pages, bare 7 may reach the other page's control, so "100/7"
// names it through its page's template 100. An id of 0 or -1, or a control outside the dialog,
// gives an empty string.
std::string ControlAddress(HWND dialog, HWND control) {
  DispatchScope scope;
  Window* w = Find(control);
  if (!w || !Find(dialog) || w->id == 0 || w->id == -1) return std::string();
  // The windows around the control, its parent first, the dialog last.
  std::vector<Window*> around;
  Window* a = w->parent;
  // Collects the enclosing windows up to the dialog. Reaching null means the control is not inside
  // this dialog.
  for (; a != nullptr && a->Handle() != dialog; a = a->parent) around.push_back(a);
  if (a == nullptr) return std::string();
  around.push_back(a);
  if (FindAddressedControl(dialog, {}, w->id) == control) return AddressText({}, w->id);
  // The parent by its name, then windows further out as far as needed.
  std::vector<int> within;
  for (size_t next = 0; next < around.size(); ++next) {
    const int name = NameOf(*around[next]);
    // The last name of an address must answer for the parent, so an unnamed parent leaves the
    // control with no address. Unnamed windows further out are just passed over.
    if (name <= 0 && next == 0) return std::string();
    if (name <= 0) continue;
    // Each new name goes in front, keeping the outermost name first as SitsIn expects.
    within.insert(within.begin(), name);
    if (FindAddressedControl(dialog, within, w->id) == control) return AddressText(within, w->id);
  }
  return std::string();
}

std::string DescribeDialog(HWND dialog) {
  DispatchScope scope;
  Window* w = Find(dialog);
  if (!w) return std::string();
  // The number comes only from a CDialog object permanently attached to the handle, and is 0
  // without one.
  auto* d = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(dialog));
  // The first line is "dialog", the number and the quoted title, followed by the controls at depth
  // 1.
  std::string out = Format("dialog %u ", d ? d->m_nIDHelp : 0) + Quote(w->text) + "\n";
  DescribeChildren(dialog, *w, 1, out);
  return out;
}

namespace {
// Each visible static control with recorded drawing gives one SVG picture sized to its own
// rectangle. A hidden window is skipped together with everything inside it.
void CollectPictures(Window& parent, std::vector<ControlPicture>& out) {
  for (Window* c : parent.children) {
    if (!c || !(c->style & WS_VISIBLE)) continue;
    if (TextEquals(c->className, WC_STATIC) && !c->drawLog.empty())
      out.push_back({c->id, DrawLogToSvg(c->drawLog, c->rect.Width(), c->rect.Height())});
    CollectPictures(*c, out);
  }
}
}  // namespace

std::vector<ControlPicture> DialogPictures(HWND dialog) {
  DispatchScope scope;
  std::vector<ControlPicture> out;
  // An unknown dialog gives no pictures.
  if (Window* w = Find(dialog)) CollectPictures(*w, out);
  return out;
}

std::string DescribeMenu(const MenuRequest& request) {
  std::string out = "menu\n";
  // Entries come as one flat list, and depth sets the indent: two spaces plus two per level. A
  // separator prints as "----", a submenu as its text and ">", and a command as its id and text
  // with its flags.
  for (const MenuItemInfo& item : request.items) {
    out += std::string(static_cast<size_t>(2 + 2 * item.depth), ' ');
    if (item.separator)
      out += "----";
    else if (item.popup)
      out += Quote(MenuText(item.text)) + " >";
    else
      out += Format("%u ", item.id) + Quote(MenuText(item.text)) + (item.enabled ? "" : " [disabled]") +
             (item.checked ? " [checked]" : "");
    out += "\n";
  }
  return out;
}

IConsoleInput::~IConsoleInput() = default;

bool StreamConsoleInput::ReadLine(const std::string& prompt, std::string& line) {
  // The prompt is flushed before reading so it appears first; the result is false at end of input.
  m_out << prompt << std::flush;
  return static_cast<bool>(std::getline(m_in, line));
}

ConsoleUiDriver::ConsoleUiDriver(std::istream& in, std::ostream& out)
    : m_ownInput(new StreamConsoleInput(in, out)), m_input(m_ownInput.get()), m_out(out) {}

ConsoleUiDriver::~ConsoleUiDriver() = default;

namespace {
// Typed as the two characters ^ and C, this ends any prompt loop as a cancel.
const char kCancel[] = "^C";

// Splits on '\n'. A final newline makes no empty last line, so "a\nb\n" gives {"a","b"}, "" gives
// nothing and "\n" gives {""}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}
}  // namespace

bool ConsoleUiDriver::ReadLine(const char* prompt, std::string& line) {
  if (!m_input->ReadLine(prompt, line)) return false;
  // Spaces, tabs and carriage returns are trimmed from both ends, so Windows line endings and
  // stray blanks do not reach the parsers.
  line = CString(line).Trim(" \t\r").str();
  return true;
}

void ConsoleUiDriver::ShowDialog(HWND dialog, bool whole) {
  std::vector<std::string> lines = Lines(DescribeDialog(dialog));
  // A whole view, or a different dialog, prints every line. Otherwise a line is printed only if
  // the same text was nowhere in the last view, and lines that disappeared are not reported.
  if (whole || dialog != m_shownDialog) {
    for (const std::string& line : lines) m_out << line << "\n";
  } else {
    for (const std::string& line : lines)
      if (std::find(m_shownLines.begin(), m_shownLines.end(), line) == m_shownLines.end()) m_out << line << "\n";
  }
  m_shownDialog = dialog;
  m_shownLines = std::move(lines);
}

namespace {

// "help" or "?" at a prompt of the console.
bool AsksForHelp(const std::string& line) { return line == "?" || Utf8ToLower(line) == "help"; }

const char kDialogHelp[] =
    "A dialog takes one command a line, \"dlg\" before it or not: show (the dialog again), ok, cancel, close,\n"
    "  set <id> \"text\", type <id> \"text\", key <id> <key>, select <id> <item>, check <id>, uncheck <id>,\n"
    "  click <id> [item], dblclick <id> [item], rclick <id> [item], focus <id>, expand <id> \"item\", spin <id> up|down;\n"
    "  <id> is a control's number as the dialog shows it (#301), an item its number from 0 or its text.\n"
    "  ^C cancels the dialog. Every command: docs/scripting.md in the product folder.\n";

}  // namespace

int ConsoleUiDriver::ShowMessageBox(const MessageBoxRequest& request) {
  // Indexed by answer id, which relies on IDOK through IDNO being 1 to 7 in this order.
  static const char* kNames[] = {"", "ok", "cancel", "abort", "retry", "ignore", "yes", "no"};
  m_out << "[" << ShownMessage(request.caption) << "] " << ShownMessage(request.text, true) << "\n  answers:";
  // Lists only the answers the box offers, starring the default.
  for (int answer = IDOK; answer <= IDNO; ++answer)
    if (request.Offers(answer)) m_out << " " << kNames[answer] << (answer == request.DefaultAnswer() ? "*" : "");
  m_out << "\n";
  // The prompt names what Enter takes.
  const std::string prompt = std::string("msg [") + kNames[request.DefaultAnswer()] + "]: ";
  std::string line;
  // An empty line or end of input takes the default answer.
  while (ReadLine(prompt.c_str(), line) && !line.empty()) {
    // ^C answers cancel when the box has it, and the default otherwise.
    if (line == kCancel) return request.Offers(IDCANCEL) ? IDCANCEL : request.DefaultAnswer();
    if (AsksForHelp(line)) {
      m_out << "A message box takes one of its answers above, \"msg\" before it or not; Enter alone takes the one "
               "in brackets (marked *), ^C takes cancel where the box has it. docs/scripting.md in the product folder "
               "tells more.\n";
      continue;
    }
    // A bare answer such as "yes" is turned into "msg yes" for the parser.
    if (!IsMessageBoxLine(line)) line = "msg " + line;
    std::string error;
    bool onlyIfAsked = false;
    int answer = ParseMessageBoxAnswer(line, error, &onlyIfAsked);
    if (answer && request.Offers(answer)) return answer;
    // tells means the box only informs and asks no question.
    const bool tells = !request.Asks();
    // An answer for a question that was not asked closes a box that asks nothing.
    if (answer && onlyIfAsked && tells) return request.DefaultAnswer();
    m_out << "error: "
          << ShownMessage(!answer ? error : tells ? "no question was asked here; this box only tells, and Enter closes it"
                                                  : "the box has no such button")
          << "\n";
  }
  return request.DefaultAnswer();
}

bool ConsoleUiDriver::NextDialogAction(CDialog& dialog) {
  // Shows only what changed since the last view of this dialog.
  ShowDialog(dialog.m_hWnd, false);
  std::string line;
  // Returns true after one command has been performed; the caller calls again for the next one.
  while (ReadLine("dlg: ", line)) {
    if (line.empty()) continue;
    if (line == kCancel) break;
    if (AsksForHelp(line)) {
      m_out << kDialogHelp;
      continue;
    }
    // "click 301" and "dlg click 301" are both accepted.
    if (!IsDialogLine(line)) line = "dlg " + line;
    DialogCommand command;
    std::string error;
    if (!ParseDialogCommand(line, command, error)) {
      m_out << "error: " << ShownMessage(error) << "\n";
      continue;
    }
    if (command.verb == DialogCommand::kShow) {
      // show prints the whole dialog, not just what changed.
      ShowDialog(dialog.m_hWnd, true);
      continue;
    }
    // Failed commands are told and the prompt repeats, so the dialog only ends on ^C or end of
    // input.
    if (PerformDialogCommand(dialog, command, error)) return true;
    m_out << "error: " << ShownMessage(error) << "\n";
  }
  m_shownDialog = nullptr;  // the dialog ends as cancelled: a new one is shown whole
  return false;
}

UINT ConsoleUiDriver::ChooseMenuItem(const MenuRequest& request) {
  m_out << DescribeMenu(request);
  std::string line;
  while (ReadLine("menu: ", line) && !line.empty() && line != kCancel) {
    // "32771" and "menu 32771" both become "dlg menu 32771"; a line already starting with "dlg" is
    // parsed as it stands.
    if (!IsDialogLine(line)) line = (Utf8ToLower(line.substr(0, 5)) == "menu " ? "dlg " : "dlg menu ") + line;
    DialogCommand command;
    std::string error;
    // A dlg line with a verb other than menu fails in ChooseMenuCommand with the menu usage
    // message.
    UINT chosen = ParseDialogCommand(line, command, error) ? ChooseMenuCommand(request, command, error) : 0;
    if (chosen) return chosen;
    m_out << "error: " << ShownMessage(error) << "\n";
  }
  // 0 means no entry was chosen: an empty line, ^C or end of input.
  return 0;
}

namespace {

// A path typed at the console as a user copies one: in quotes as the
// prompts show paths (and a dlg line takes them), or from their home folder
// with "~" (as a shell reads it: not in quotes). False with the reason for
// a quote left open or a home folder not known.
bool TypedPath(std::string& line, std::string& error) {
  // A quoted answer is parsed as the value of "dlg choose", which removes the escapes. Two quoted
  // texts exceed choose's one value and fail.
  if (!line.empty() && line.front() == '"') {
    DialogCommand command;
    if (!ParseDialogCommand("dlg choose " + line, command, error)) return false;
    line = command.args[0].text;
    return true;
  }
  // Unquoted text goes to FromHomeFolder, which handles "~" and "~/…".
  return FromHomeFolder(line, error);
}

}  // namespace

bool ConsoleUiDriver::AskChoice(const ChoiceRequest& request, std::string& answer) {
  // The chooser's kind and title come first, then the starting value in parentheses when there is
  // one.
  m_out << "[" << request.kind << "] " << ShownMessage(request.title)
        << (request.initial.empty() ? "" : " (" + ShownMessage(request.initial) + ")") << "\n";
  // An empty line, ^C or end of input cancels, returning false with answer unchanged.
  for (std::string line; ReadLine("choose: ", line) && !line.empty() && line != kCancel;) {
    if (AsksForHelp(line)) {
      const bool folder = request.kind == "folder";
      m_out << "A chooser takes one answer a line: the " << ShownMessage(request.kind) << " as it is or in quotes ("
            << (folder ? "\"/home/u/мои базы\"" : "\"GOST type B\"") << ", with \\\" and \\\\ inside)"
            << (folder ? ", ~ or ~/... from the home folder" : "")
            << ", or choose \"...\", \"dlg\" before it or not; an empty line or ^C cancels. docs/scripting.md in the "
               "product folder tells more.\n";
      continue;
    }
    // "choose "…"" as a dlg line takes it, the "dlg" word left out.
    if (!IsDialogLine(line) && Utf8ToLower(line.substr(0, 7)) == "choose ") line = "dlg " + line;
    if (IsDialogLine(line)) {
      DialogCommand command;
      std::string error;
      // A failed parse keeps its own message; a line that parses but is not "choose" gets this
      // one.
      if (ParseDialogCommand(line, command, error) && command.verb != DialogCommand::kChoose)
        error = Quote(line) + " is no answer to the chooser, which takes \"choose\" and its answer";
      if (!error.empty()) {
        m_out << "error: " << ShownMessage(error) << "\n";
        continue;
      }
      // choose takes exactly one value, so args[0] exists once the parse has passed.
      line = command.args[0].text;
    } else if (std::string error; !TypedPath(line, error)) {
      m_out << "error: " << ShownMessage(error) << "\n";
      continue;
    }
    // An answer the chooser refuses is told, and asked again.
    if (const std::string why = request.refusal ? request.refusal(line) : std::string(); !why.empty()) {
      m_out << "error: " << ShownMessage(why) << "\n";
      continue;
    }
    answer = line;
    return true;
  }
  return false;
}

// Prints the page name only, and always reports success.
bool ConsoleUiDriver::ShowHelp(const HelpRequest& request) {
  m_out << "[help] " << ShownMessage(request.page) << "\n";
  return true;
}

}  // namespace kvx
