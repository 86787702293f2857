#include "terminal.h"

#include <histedit.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace kvx {
namespace host {

namespace {

// Ctrl-C while no line is being read (a command at work): the next
// question is answered "^C".
volatile sig_atomic_t g_interrupted = 0;
struct sigaction g_previousInterrupt;

void OnInterrupt(int) { g_interrupted = 1; }

Terminal* Of(EditLine* editor) {
  void* data = nullptr;
  el_get(editor, EL_CLIENTDATA, &data);
  return static_cast<Terminal*>(data);
}

char* PromptOf(EditLine* editor) { return const_cast<char*>(Of(editor)->Prompt()); }

// Ctrl-C while a line is being read: the line is taken as "^C".
unsigned char CancelLine(EditLine* editor, int) {
  Of(editor)->Cancel();
  return CC_NEWLINE;
}

const char kCancel[] = "^C";

// Reads one character for the line editor. A Ctrl-C that comes as a signal
// while the line is read (before the editor took the terminal over) is
// handed on as the Ctrl-C key.
int ReadCharacter(EditLine*, wchar_t* character) {
  std::mbstate_t state{};
  for (;;) {
    if (g_interrupted) {
      g_interrupted = 0;
      *character = L'\x03';
      return 1;
    }
    char byte = 0;
    ssize_t n = read(STDIN_FILENO, &byte, 1);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    wchar_t wide = 0;
    size_t used = std::mbrtowc(&wide, &byte, 1, &state);
    if (used == static_cast<size_t>(-2)) continue;  // more bytes of the character follow
    *character = used == static_cast<size_t>(-1) ? static_cast<wchar_t>(static_cast<unsigned char>(byte)) : wide;
    return 1;
  }
}

}  // namespace

bool Terminal::Interactive() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

Terminal::Terminal(std::function<std::string()> promptOnScreen) : m_promptOnScreen(std::move(promptOnScreen)) {
  // The line editor reads UTF-8 through the character type of the user's
  // locale; numbers stay in the "C" locale everywhere.
  const char* ctype = std::setlocale(LC_CTYPE, "");
  if (ctype == nullptr || std::strcmp(ctype, "C") == 0 || std::strcmp(ctype, "POSIX") == 0)
    std::setlocale(LC_CTYPE, "C.UTF-8");
  m_history = history_init();
  HistEvent event;
  history(m_history, &event, H_SETSIZE, 500);
  m_editor = el_init("kalvex-host", stdin, stdout, stderr);
  el_set(m_editor, EL_CLIENTDATA, this);
  el_set(m_editor, EL_EDITOR, "emacs");
  el_set(m_editor, EL_HIST, history, m_history);
  el_set(m_editor, EL_PROMPT, PromptOf);
  el_set(m_editor, EL_SIGNAL, 1);  // the terminal's size follows resizing
  el_set(m_editor, EL_GETCFN, ReadCharacter);
  // While a line is edited, Ctrl-C is a key of the editor, not a signal.
  el_set(m_editor, EL_SETTY, "-d", "-isig", nullptr);
  // The wide form keeps the names as given (the narrow one copies them and
  // never frees the copies).
  el_wset(m_editor, EL_ADDFN, L"kvx-cancel", L"Cancel the question, as Escape does", CancelLine);
  el_set(m_editor, EL_BIND, "^C", "kvx-cancel", nullptr);

  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_previousInterrupt);
  // The editor's mode from the start, while the modules load and the drawing
  // opens: a key typed before the first prompt shows waits as that key
  // (Ctrl-D ends the run).
  EnterEditorMode();
}

// In the line discipline's line mode (before the program set the terminal,
// and while a command works between prompts) Ctrl-D ends the input instead
// of being kept as a key: a read answers nothing for it, and once the
// terminal leaves that mode it is a NUL, which the editor would take for
// Ctrl-Space, and the run would not end. So what was typed in that mode is
// read as that mode gives it, lines and ends, and handed to the editor as
// the keys they were, Ctrl-D included. Ctrl-D is first made an ordinary key
// of the line being typed, so that none typed while this runs is lost.
void Terminal::EnterEditorMode() {
  struct termios lineMode;
  if (tcgetattr(STDIN_FILENO, &lineMode) != 0 || (lineMode.c_lflag & ICANON) == 0) {
    el_set(m_editor, EL_PREP_TERM, 1);
    return;
  }
  struct termios keyKept = lineMode;
  keyKept.c_cc[VEOF] = _POSIX_VDISABLE;
  tcsetattr(STDIN_FILENO, TCSANOW, &keyKept);
  std::string typed;
  for (;;) {
    struct pollfd input = {STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) != 1 || (input.revents & POLLIN) == 0) break;
    char buffer[4096];
    ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    if (n == 0) {
      typed += '\x04';  // the input ends here: what follows is never read
      break;
    }
    typed.append(buffer, static_cast<size_t>(n));
  }
  // Out of the line mode with Ctrl-D as it was, before the editor sets its
  // own mode: the keys typed since are readable as they are.
  struct termios keys = lineMode;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  el_set(m_editor, EL_PREP_TERM, 1);
  if (!typed.empty()) el_push(m_editor, typed.c_str());
}

Terminal::~Terminal() {
  sigaction(SIGINT, &g_previousInterrupt, nullptr);
  el_end(m_editor);
  history_end(m_history);
}

bool Terminal::ReadLine(const std::string& prompt, std::string& line) {
  if (m_ended) return false;
  std::fflush(stdout);
  if (g_interrupted) {
    g_interrupted = 0;
    std::printf("%s%s\n", prompt.c_str(), kCancel);
    std::fflush(stdout);
    line = kCancel;
    return true;
  }
  m_prompt = prompt;
  m_cancelled = false;
  // The terminal takes the editor's mode before the prompt shows (the editor
  // itself would switch only at its first read): a key typed as soon as the
  // prompt is seen is read as that key.
  EnterEditorMode();
  int count = 0;
  const char* read = el_gets(m_editor, &count);
  if (m_cancelled) {
    std::printf("%s\n", kCancel);
    std::fflush(stdout);
    line = kCancel;
    return true;
  }
  if (read == nullptr || count <= 0) {
    m_ended = true;  // Ctrl-D on an empty line, or the terminal went away
    std::fputs("\n", stdout);
    return false;
  }
  line.assign(read, static_cast<size_t>(count));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.find_first_not_of(" \t") != std::string::npos) {
    HistEvent event;
    history(m_history, &event, H_ENTER, line.c_str());
  }
  return true;
}

const std::string* Terminal::Peek() {
  if (!m_have) {
    // The command line has already shown its prompt: the editor draws it
    // again from the start of the line and then owns it.
    std::string prompt = m_promptOnScreen ? m_promptOnScreen() : std::string();
    if (!prompt.empty()) std::fputs("\r", stdout);
    if (!ReadLine(prompt, m_line)) return nullptr;
    m_have = true;
  }
  return &m_line;
}

}  // namespace host
}  // namespace kvx
