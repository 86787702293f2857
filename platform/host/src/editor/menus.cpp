// Menus: MENULOAD reads a menu file (the subset of the host's menu syntax
// that docs/host-program.md describes), the profile remembers it, and a
// "menu" line at the command prompt picks an item, whose macro is then typed.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "editor/editorstate.h"
#include "framework/cstring.h"
#include "host/application/profile.h"
#include "host/runtime/hostio.h"
#include "win/readfile.h"
#include "win/registry.h"
#include "win/runas/trusted.h"

namespace kvx {
namespace host {

namespace {

// A menu file larger than this is no menu.
constexpr size_t kMaxMenuFileSize = 4 << 20;

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t\r\n"), end = text.find_last_not_of(" \t\r\n");
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  std::string head = text.substr(0, std::string(prefix).size());
  return SameName(head, prefix);
}

// A label as it is shown and matched: the "&" that marks an accelerator
// goes ("&&" is one "&").
std::string ShownLabel(const std::string& label) {
  std::string shown;
  for (size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size() && label[i + 1] == '&') {
      shown += '&';
      ++i;
    } else if (label[i] != '&') {
      shown += label[i];
    }
  }
  return shown;
}

std::string ProfileMenusKey() {
  return std::string("Software\\RUDodo\\") + kHostKeyName + "\\Profiles\\" + CurrentProfile() + "\\Menus";
}

// The profile keeps each loaded menu group with its file, so that the next
// run has it again.
void RememberMenu(const LoadedMenu& menu) {
  HKEY key = nullptr;
  // The profile's menus load at every start: a menu remembered as it is
  // stays so without a write.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, ProfileMenusKey().c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    std::string held(menu.file.size() + 1, '\0');
    DWORD type = 0, size = static_cast<DWORD>(held.size());
    const bool same = RegQueryValueEx(key, menu.group.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&held[0]),
                                      &size) == ERROR_SUCCESS &&
                      type == REG_SZ && held.compare(0, size, menu.file) == 0 && size == menu.file.size();
    RegCloseKey(key);
    if (same) return;
  }
  if (RegCreateKeyEx(HKEY_CURRENT_USER, ProfileMenusKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                     nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueEx(key, menu.group.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(menu.file.c_str()),
                static_cast<DWORD>(menu.file.size()));
  RegCloseKey(key);
}

void Install(LoadedMenu menu) {
  Editor& editor = Editor::Get();
  for (LoadedMenu& loaded : editor.menus) {
    if (SameName(loaded.group, menu.group)) {
      loaded = std::move(menu);
      return;
    }
  }
  editor.menus.push_back(std::move(menu));
}

}  // namespace

bool ParseMenu(const std::string& text, const std::string& fallbackGroup, LoadedMenu& menu, std::string& error) {
  menu.group = fallbackGroup;
  menu.items.clear();
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  bool inPopup = false;
  std::vector<std::string> path;  // the pop-up's title, then the submenus open
  size_t popupDepth = 0;          // 0 before the title of the current pop-up
  bool isMenu = false;            // a menu group or a pop-up section was met
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, raw)) {
    ++number;
    if (number == 1 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) raw.erase(0, 3);
    std::string line = Trim(raw);
    // A "+" at the end of a line continues it on the next.
    while (!line.empty() && line.back() == '+' && std::getline(in, raw)) {
      ++number;
      line = Trim(line.substr(0, line.size() - 1) + Trim(raw));
    }
    if (line.empty() || line.compare(0, 2, "//") == 0) continue;
    if (line.compare(0, 3, "***") == 0) {
      std::string section = line.substr(3);
      if (StartsWithNoCase(section, "MENUGROUP=")) {
        menu.group = Trim(section.substr(10));
        if (menu.group.empty()) return fail("the menu group has no name");
        inPopup = false;
        isMenu = true;
        continue;
      }
      inPopup = StartsWithNoCase(section, "POP") && section.size() > 3 &&
                section.find_first_not_of("0123456789", 3) == std::string::npos;
      isMenu = isMenu || inPopup;
      path.clear();
      popupDepth = 0;
      continue;
    }
    if (!inPopup || line.compare(0, 2, "**") == 0) continue;  // other sections, aliases
    size_t open = line.find('['), close = line.find(']', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos)
      return fail("a menu item needs its label in brackets: " + QuotedValue(line));
    std::string label = line.substr(open + 1, close - open - 1), macro = Trim(line.substr(close + 1));
    if (label == "--" || label == "~--") continue;  // a separator
    bool opens = label.compare(0, 2, "->") == 0;
    if (opens) label.erase(0, 2);
    size_t closes = 0;
    while (label.compare(0, 2, "<-") == 0) {
      label.erase(0, 2);
      ++closes;
    }
    label = ShownLabel(!label.empty() && label[0] == '~' ? label.substr(1) : label);  // "~" greys an item out: it is still listed
    if (label.empty() || label.find('/') != std::string::npos)
      return fail("a menu label must not be empty or hold \"/\": " + QuotedValue(line));
    if (popupDepth == 0) {  // the pop-up's title
      path = {label};
      popupDepth = 1;
      continue;
    }
    std::string itemPath;
    for (const std::string& part : path) itemPath += part + "/";
    itemPath += label;
    if (opens) {
      path.push_back(label);
    } else {
      menu.items.push_back({itemPath, macro});
    }
    for (; closes > 0 && path.size() > 1; --closes) path.pop_back();
  }
  // Any other file would load as an empty group of its own name.
  if (!isMenu) {
    error = "it is no menu file (it has neither a ***MENUGROUP= line nor a ***POP section)";
    return false;
  }
  if (menu.group.empty()) return fail("the menu has no group name");
  return true;
}

std::vector<std::string> MacroInputs(const std::string& macro) {
  std::vector<std::string> inputs;
  std::string typed;
  bool pending = false;
  for (size_t i = 0; i < macro.size(); ++i) {
    if (macro[i] == '^' && i + 1 < macro.size() && (macro[i + 1] == 'C' || macro[i + 1] == 'c')) {
      if (pending) inputs.push_back(typed);
      inputs.push_back("^C");
      typed.clear();
      pending = false;
      ++i;
    } else if (macro[i] == ';') {
      inputs.push_back(typed);
      typed.clear();
      pending = false;
    } else {
      typed += macro[i];
      pending = true;
    }
  }
  if (pending) inputs.push_back(typed);  // the end of the macro ends its last line
  return inputs;
}

bool LoadMenuFile(const std::string& name, std::string& error) {
  std::string file = FindSupportFile(name, SupportSearchPath());
  if (file.empty() && name.find('.') == std::string::npos) file = FindSupportFile(name + ".mns", SupportSearchPath());
  if (file.empty()) {
    error = "The menu file " + QuotedValue(name) + " is not on the search path.";
    return false;
  }
  // Its items type commands into the run, as the run's user: it is taken,
  // as a module is, only where no other user could have written or named
  // it (win/runas/trusted.h), each time it is loaded, and read without waiting
  // from the descriptor so checked (a FIFO is no regular file).
  std::string refusal;
  const int fd = OpenTrusted(file, TrustedOpen::kFile, &refusal);
  if (fd < 0) {
    error = "The menu file " + QuotedValue(file) +
            (refusal.empty() ? " cannot be read: " + std::string(std::strerror(errno)) + "."
                             : " was not loaded: " + refusal + ".");
    return false;
  }
  struct stat info;
  std::string text, problem;
  const bool read = fstat(fd, &info) == 0 && ReadOpenFile(fd, info, kMaxMenuFileSize, file, text, &problem);
  const int failure = errno;
  close(fd);
  if (!read) {
    const std::string why = problem.empty() ? std::strerror(failure) : problem;
    error = "The menu file " + QuotedValue(file) + (failure == EFBIG ? " is too large." : " cannot be read: " + why + ".");
    return false;
  }
  LoadedMenu menu;
  menu.file = file;
  std::string why;
  std::string stem = std::filesystem::path(file).stem().string();
  if (!ParseMenu(text, stem, menu, why)) {
    error = "The menu file " + QuotedValue(file) + " was not loaded: " + why + ".";
    return false;
  }
  Install(menu);
  RememberMenu(menu);
  Editor::Get().Print(kvx::Format("\nMenu group \"%s\" loaded from %s: %zu items.", menu.group.c_str(), file.c_str(),
                                  menu.items.size()));
  return true;
}

void MenuLoadCommand() {
  Editor& editor = Editor::Get();
  std::string name;
  if (!editor.ReadAnswer("\nMenu file to load: ", Editor::Take::kLine, name) || name.empty() || Cancelled(name))
    return;
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  std::string error;
  if (!LoadMenuFile(name, error)) editor.Reject(error);
}

void LoadProfileMenus() {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, ProfileMenusKey().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  std::vector<std::string> files;
  for (DWORD index = 0;; ++index) {
    char name[KVX_REG_MAX_KEY_NAME + 1];
    DWORD nameSize = sizeof name, type = 0, size = 0;
    if (RegEnumValue(key, index, name, &nameSize, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    if (type != REG_SZ) continue;
    std::string data(size, '\0');
    nameSize = sizeof name;
    if (RegEnumValue(key, index, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) !=
        ERROR_SUCCESS)
      continue;
    files.push_back(data.substr(0, data.find('\0')));
  }
  RegCloseKey(key);
  for (const std::string& file : files) {
    std::string error;
    if (!LoadMenuFile(file, error)) Editor::Get().Print("\n" + error);
  }
}

void PickMenuItem(std::string path) {
  Editor& editor = Editor::Get();
  if (path.empty()) {
    if (editor.menus.empty()) {
      editor.Reject("No menu is loaded (MENULOAD loads one).");
      return;
    }
    for (const LoadedMenu& menu : editor.menus) {
      editor.Print("\nMenu group \"" + menu.group + "\":");
      for (const LoadedMenu::Item& item : menu.items) editor.Print("\n  " + item.path);
    }
    if (!editor.ReadAnswer("\nMenu item: ", Editor::Take::kLine, path) || path.empty() || Cancelled(path)) return;
  }
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  for (const LoadedMenu& menu : editor.menus) {
    for (const LoadedMenu::Item& item : menu.items) {
      // "Group/Pop/Item" names an item of one group where two have the same path.
      if (!SameName(item.path, path) && !SameName(menu.group + "/" + item.path, path)) continue;
      std::vector<PendingInput> typed;
      for (const std::string& text : MacroInputs(item.macro)) {
        PendingInput input;
        input.text = text;
        input.where = "menu " + QuotedValue(item.path);
        input.fromScript = editor.LastInputFromScript();
        input.echo = true;
        typed.push_back(input);
      }
      editor.PushFront(typed);
      return;
    }
  }
  editor.Reject("No menu item " + QuotedValue(path) + ".");
}

}  // namespace host
}  // namespace kvx
