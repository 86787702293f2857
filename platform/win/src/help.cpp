// Help requests and the one process the system starts, the help viewer.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "framework/uidriver.h"
#include "handles.h"
#include "win/help.h"
#include "win/process.h"

extern char** environ;

namespace kvx::win {
namespace {

// The desktop's opener: it shows a file in the program the desktop chose for it.
const char kOpener[] = "xdg-open";
// Only a command line that starts with this name, in any case, followed by a space is accepted by
// CreateProcessA.
const char kViewer[] = "hh.exe";

// Only the text is lowered, so the tail must be given in lowercase; ".HTM" as a tail would never
// match.
bool EndsWithNoCase(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

// Bytes below 0x20 and DEL count, so a tab or a line break anywhere rejects the text.
bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return true;
  return false;
}

// Openers that have ended are collected here; those still running when their
// handle was closed wait for the next look.
std::mutex g_childLock;
std::vector<pid_t> g_children;

// waitpid with WNOHANG returns the pid once the child has ended, 0 while it still runs, and -1
// with ECHILD when it is no longer a child; the first and last cases drop the entry, and i only
// advances past entries that are kept.
void ReapChildren() {
  std::lock_guard<std::mutex> hold(g_childLock);
  for (size_t i = 0; i < g_children.size();) {
    pid_t done = waitpid(g_children[i], nullptr, WNOHANG);
    if (done == g_children[i] || (done < 0 && errno == ECHILD))
      g_children.erase(g_children.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
}

// Starts the opener on the page: an argument vector, no shell, no inherited
// descriptors, its own session, standard streams on /dev/null.
bool SpawnOpener(const std::string& page, const std::string& folder, pid_t& pid) {
  // Each spawn also collects earlier openers that have ended since the last look.
  ReapChildren();
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // With no folder given, the opener inherits the current directory of this process.
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Closes every descriptor from 3 upward in the child, so none of this process's open files leak
  // into the opener.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // The child starts with nothing blocked and every signal at its default action, whatever this
  // process had set.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  // The argument vector needs mutable char pointers, so the constant name and the page are first
  // copied into strings.
  std::string program = kOpener;
  std::string argument = page;
  char* argv[] = {&program[0], &argument[0], nullptr};
  int rc = posix_spawnp(&pid, kOpener, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number instead of setting errno; with no path given, ENOENT
  // maps to ERROR_FILE_NOT_FOUND.
  if (rc != 0) {
    SetLastError(ErrnoToWin(rc));
    return false;
  }
  return true;
}

// Leaves the child to be collected once it has ended.
void ReleaseChild(pid_t pid) {
  // A pid of 0 means nothing was started, so only the reap runs.
  if (pid > 0) {
    std::lock_guard<std::mutex> hold(g_childLock);
    g_children.push_back(pid);
  }
  ReapChildren();
}

class ProcessObject : public KernelObject {
 public:
  explicit ProcessObject(pid_t pid) : pid(pid) {}
  // Closing the process handle neither waits for nor stops the opener; it only hands the pid over
  // to be collected.
  bool Close(DWORD&) override {
    ReleaseChild(pid);
    return true;
  }
  pid_t pid;
};

// Asks the UI driver, then opens the page when the driver says so.
// `opened` is the opener's process id, 0 when nothing was started.
bool RequestHelp(HWND owner, const std::string& file, const std::string& topic, const std::string& page,
                 const std::string& folder, pid_t& opened) {
  opened = 0;
  HelpRequest request;
  request.owner = owner;
  request.file = file;
  request.topic = topic;
  request.page = page;
  // A driver that declines still counts as success, with opened left at 0.
  if (!GetUiDriver()->ShowHelp(request)) return true;
  // The opener gets the page's absolute path, so no page reads as an option.
  char resolved[PATH_MAX];
  struct stat st;
  if (realpath(page.c_str(), resolved) == nullptr || stat(resolved, &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  return SpawnOpener(resolved, folder, opened);
}

}  // namespace
}  // namespace kvx::win

namespace kvx {

// Splits "file.chm::/page.htm" into the help file, the topic and the page path. For
// "guide.chm::/intro.htm" the topic is intro.htm, and if the native file is docs/guide.chm, the
// page is docs/guide/intro.htm. Without "::" the page is index.html in that folder.
bool ParseHelpRequest(const std::string& text, std::string& file, std::string& topic, std::string& page) {
  file.clear();
  topic.clear();
  page.clear();
  size_t split = text.find("::");
  std::string chm = text.substr(0, split);
  std::string name = split == std::string::npos ? std::string() : text.substr(split + 2);
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) name.erase(0, 1);
  // A topic must be a bare .htm or .html name: no folder separators and no leading dot, so
  // "../x.htm" and "a/b.htm" are refused.
  bool plainName = name.find_first_of("/\\") == std::string::npos && name[0] != '.' &&
                   (win::EndsWithNoCase(name, ".html") || win::EndsWithNoCase(name, ".htm"));
  std::string native = ToNativePath(chm);
  size_t slash = native.find_last_of('/');
  // The file name after the last slash must be longer than ".chm", so a bare ".chm" is rejected.
  bool validFile = win::EndsWithNoCase(native, ".chm") &&
                   native.size() - (slash == std::string::npos ? 0 : slash + 1) > 4;
  if (!validFile || (split != std::string::npos && !plainName) || win::HasControlCharacter(text)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  file = native;
  topic = name;
  page = native.substr(0, native.size() - 4) + "/" + (name.empty() ? std::string("index.html") : name);
  return true;
}

}  // namespace kvx

using namespace kvx::win;

HWND HtmlHelpA(HWND caller, const char* file, UINT command, DWORD_PTR) {
  std::string helpFile, topic, page;
  // Only HH_DISPLAY_TOPIC is served; every other command fails with ERROR_INVALID_PARAMETER.
  if (file == nullptr || command != HH_DISPLAY_TOPIC) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!kvx::ParseHelpRequest(file, helpFile, topic, page)) return nullptr;
  pid_t opened = 0;
  // No handle is returned, so the opener is handed straight over to be collected.
  if (RequestHelp(caller, helpFile, topic, page, std::string(), opened)) ReleaseChild(opened);
  return nullptr;
}

BOOL CreateProcessA(const char* applicationName, char* commandLine, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                    BOOL, DWORD, void*, const char* currentDirectory, STARTUPINFOA*,
                    PROCESS_INFORMATION* processInformation) {
  // The output is zeroed first, so a caller sees empty handles on every failure path.
  if (processInformation) *processInformation = PROCESS_INFORMATION{};
  if (applicationName != nullptr || commandLine == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string line = commandLine;
  const std::string viewer = std::string(kViewer) + " ";
  // For "HH.EXE help.chm::/intro.htm" the prefix matches regardless of case and the target becomes
  // "help.chm::/intro.htm"; a line that is only the viewer name and a space is too short.
  bool viewerForm = line.size() > viewer.size() && EndsWithNoCase(line.substr(0, viewer.size()), viewer);
  // Any shell metacharacter, quote or control character refuses the line before it is parsed.
  bool quiet = line.find_first_of(";|&$`<>\"'") == std::string::npos && !HasControlCharacter(line);
  std::string target = viewerForm ? line.substr(viewer.size()) : std::string();
  std::string file, topic, page;
  if (!viewerForm || !quiet || target.find("::") == std::string::npos ||
      !kvx::ParseHelpRequest(target, file, topic, page) || topic.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string folder = currentDirectory ? kvx::ToNativePath(currentDirectory) : std::string();
  pid_t opened = 0;
  if (!RequestHelp(nullptr, file, topic, page, folder, opened)) return FALSE;
  if (processInformation) {
    // Both handles go into the shared table, so CloseHandle releases them like any other object;
    // the thread is a plain object whose Close only succeeds.
    processInformation->hProcess = AddHandle(std::make_shared<ProcessObject>(opened));
    processInformation->hThread = AddHandle(std::make_shared<KernelObject>());
    processInformation->dwProcessId = static_cast<DWORD>(opened);
    // There is no separate thread id, so the process id is reported for the thread as well.
    processInformation->dwThreadId = static_cast<DWORD>(opened);
  } else {
    // Without a place to return handles, the opener is released at once.
    ReleaseChild(opened);
  }
  return TRUE;
}
