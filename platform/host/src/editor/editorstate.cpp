#include "editor/editorstate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "framework/cstring.h"
#include "framework/uidriver.h"
#include "host/runtime/hostio.h"
#include "win/keyboard.h"
#include "win/stores.h"

namespace kvx {
namespace host {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && (IsBlank(text[begin]) || text[begin] == '\r')) ++begin;
  while (end > begin && (IsBlank(text[end - 1]) || text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  return text.substr(begin, end - begin);
}

// A command that keeps asking after the input ended would never stop; past
// this many refused reads the session ends with a fatal error.
constexpr int kReadsAfterEnd = 1000;

}  // namespace

void ScriptLines::Reset(ILineSource* source, std::string name, bool echo) {
  m_source = source;
  m_name = std::move(name);
  m_echo = echo;
  m_number = 0;
}

const std::string* ScriptLines::Peek() {
  while (m_source != nullptr) {
    const std::string* line = m_source->Peek();
    if (line == nullptr || Trim(*line).compare(0, 1, ";") != 0) return line;
    m_source->Pop();  // a comment
    ++m_number;
  }
  return nullptr;
}

void ScriptLines::Pop() {
  const std::string* line = Peek();
  if (line == nullptr) return;
  if (m_echo && (IsDialogLine(*line) || IsMessageBoxLine(*line))) Editor::Get().Print("\n" + Trim(*line));
  m_source->Pop();
  ++m_number;
}

std::string ScriptLines::WhereOf(int number) const {
  return m_name.empty() ? "line " + std::to_string(number) : m_name + ":" + std::to_string(number);
}

Editor& Editor::Get() {
  static Editor editor;
  return editor;
}

void Editor::Begin(ILineSource* source, const SessionOptions& options) {
  End();
  m_options = options;
  m_lines.Reset(source, options.name, options.script);
  m_active = true;
}

void Editor::End() {
  m_active = false;
  m_lines.Reset(nullptr, std::string(), false);
  m_options = SessionOptions();
  m_front.clear();
  m_sent.clear();
  m_last = PendingInput();
  m_transcript.clear();
  m_failures.clear();
  m_failureCount = 0;
  m_unansweredBefore.clear();
  m_unanswered.clear();
  m_stores.assign(1, StoreFrame{kvx::GetStoreFailureCount(), 0, std::string()});
  m_initGet = InitGet();
  m_afterAnswer = false;
  m_atLineStart = true;
  m_restPending = false;
  m_reportedEnd = false;
  m_readsAfterEnd = 0;
  m_sentCommands = 0;
  m_typedWhere.clear();
  lastInput.clear();
  quit = false;
  ended = false;
  commandDepth = 0;
  commandSentDepth = 0;
  counts = DisplayCounts();
  selectionSets.clear();
  nextSelectionSet = 1;
  menus.clear();
  ReleaseAllKeys();
}

void Editor::Emit(const std::string& text) {
  if (text.empty()) return;
  if (!m_active) {  // no session: the command line is standard output, as for zcutPrintf
    std::fputs(text.c_str(), stdout);
    return;
  }
  if (m_options.keepTranscript) m_transcript += text;
  m_atLineStart = text.back() == '\n';
  if (m_options.output) m_options.output(text);
}

void Editor::Print(const std::string& text) {
  if (text.empty()) return;
  size_t start = 0;
  if (m_afterAnswer) {
    if (text[0] != '\n') Emit("\n");
    m_afterAnswer = false;
  } else if (text[0] == '\n' && m_atLineStart) {
    start = 1;
  }
  Emit(text.substr(start));
}

void Editor::FinishLine() {
  m_afterAnswer = false;
  if (!m_atLineStart) Emit("\n");
}

bool Editor::HandleKeyLine(const std::string& line) {
  CString words(line.c_str());
  int pos = 0;
  CString verb = words.Tokenize(" \t", pos);
  if (verb.CompareNoCase("key") != 0) return false;
  CString name = words.Tokenize(" \t", pos), state = words.Tokenize(" \t", pos);
  CString extra = words.Tokenize(" \t", pos);
  static const struct {
    const char* name;
    int key;
  } kKeys[] = {{"esc", VK_ESCAPE},      {"enter", VK_RETURN},   {"shift", VK_LSHIFT}, {"lshift", VK_LSHIFT},
               {"rshift", VK_RSHIFT},   {"ctrl", VK_LCONTROL},  {"lctrl", VK_LCONTROL}, {"rctrl", VK_RCONTROL}};
  int key = -1;
  for (const auto& k : kKeys)
    if (name.CompareNoCase(k.name) == 0) key = k.key;
  bool down = state.CompareNoCase("down") == 0;
  if (key < 0 || (!down && state.CompareNoCase("up") != 0) || !extra.IsEmpty()) {
    Fail("Bad key line " + QuotedValue(line) + " (key esc|enter|shift|lshift|rshift|ctrl|lctrl|rctrl down|up).");
    Print("\nBad key line " + QuotedValue(line) + ".");
    return true;
  }
  SetKeyDown(key, down);
  return true;
}

bool Editor::NextInput(bool commandPrompt, const std::string& prompt, PendingInput& input) {
  if (!m_front.empty()) {
    input = m_front.front();
    m_front.pop_front();
    return true;
  }
  if (commandPrompt) {
    for (PendingInput& sent : m_sent) sent.released = true;  // the commands that sent it have ended
  }
  if (!m_sent.empty() && m_sent.front().released) {
    input = m_sent.front();
    m_sent.pop_front();
    return true;
  }
  while (const std::string* line = m_lines.Peek()) {
    PendingInput next;
    next.where = m_lines.Where();
    next.fromScript = true;
    next.echo = m_options.script;
    next.text = Trim(*line);
    bool answer = IsDialogLine(*line) || IsMessageBoxLine(*line);
    m_lines.Pop();
    m_last = next;
    // An answer given only if its question is asked: none was.
    if (answer && AnswersOnlyIfAsked(next.text)) continue;
    if (answer) {
      Reject("No dialog, menu or message box is waiting for this answer.");
      Print(prompt);  // the question stands: the next input answers it on its own line
      continue;
    }
    if (HandleKeyLine(next.text)) continue;
    input = next;
    return true;
  }
  return false;
}

bool Editor::TakeInput(const std::string& prompt, bool commandPrompt, Take take, std::string& answer) {
  Print(prompt);
  PendingInput input;
  if (!NextInput(commandPrompt, prompt, input)) {
    if (commandPrompt) return false;
    if (!m_reportedEnd) {
      m_reportedEnd = true;
      FailAlways("The input ended while a command was asking for it.");
    }
    if (++m_readsAfterEnd > kReadsAfterEnd) zcrx_abort("A command keeps asking for input after the input ended");
    return false;
  }
  // An answer a command gave a command it ran (zcedCommand) is no place of
  // the input: what fails after it fails under the line taken before it.
  std::string where = input.owner != 0 ? m_last.where : input.where;
  m_last = input;
  m_last.where = std::move(where);
  ++m_answersTaken;
  answer = input.text;
  m_restPending = false;
  if (take == Take::kWord) {
    size_t blank = 0;
    while (blank < answer.size() && !IsBlank(answer[blank])) ++blank;
    if (blank < answer.size()) {
      PendingInput rest = input;
      rest.text = Trim(answer.substr(blank));
      rest.echo = input.fromScript || input.echo;  // the rest of a typed line is shown where it is taken
      answer.resize(blank);
      if (!rest.text.empty()) {
        m_front.push_front(rest);
        m_restPending = true;
      }
    }
  }
  if (input.echo) {
    Emit(answer);
    m_afterAnswer = true;
  } else if (input.fromScript) {
    m_atLineStart = true;  // typed at the terminal, which moved to the next line
  } else {
    m_afterAnswer = true;
  }
  return true;
}

bool Editor::ReadAnswer(const std::string& prompt, enum Take take, std::string& answer) {
  return TakeInput(prompt, false, take, answer);
}

bool Editor::ReadCommand(std::string& word) {
  m_reportedEnd = false;
  m_readsAfterEnd = 0;
  if (!TakeInput("\nCommand: ", true, Take::kWord, word)) return false;
  commandSentDepth = m_last.sentDepth;
  if (m_last.sentDepth == 0) {
    m_sentCommands = 0;
    m_typedWhere = m_last.where;
    return true;
  }
  if (++m_sentCommands <= kMaxSentCommands) return true;
  // Everything still waiting was sent on behalf of the same typed command:
  // it goes, with the rest of this line, and the script carries on.
  const std::string line = m_restPending && !m_front.empty() ? word + " " + m_front.front().text : word;
  if (m_restPending && !m_front.empty()) m_front.pop_front();
  m_restPending = false;
  m_sent.clear();
  std::string message =
      "Text sent for execution was refused: text sent on behalf of one typed command started more than " +
      std::to_string(kMaxSentCommands) + " commands; the lines still waiting were dropped (" + QuotedValue(line) + ").";
  Print("\n" + message);
  if (m_options.script) AddFailure(m_typedWhere.empty() ? message : Located(m_typedWhere, message));
  word.clear();
  return true;
}

bool Editor::TakeRestOfLine(std::string& rest) {
  if (!m_restPending || m_front.empty()) return false;
  m_restPending = false;
  m_last = m_front.front();
  m_front.pop_front();
  rest = m_last.text;
  if (m_last.echo) Emit(" " + rest);
  return true;
}

void Editor::PushFront(std::vector<PendingInput> inputs) {
  m_restPending = false;
  for (auto it = inputs.rbegin(); it != inputs.rend(); ++it) m_front.push_front(*it);
}

void Editor::DropPending(int owner) {
  for (auto it = m_front.begin(); it != m_front.end();)
    it = it->owner == owner ? m_front.erase(it) : it + 1;
}

bool Editor::Send(const std::string& text, bool echo) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));  // the end of the text ends a line too
  int depth = commandSentDepth + 1;
  if (depth > kMaxSentDepth) {
    std::string message = "Text sent for execution was refused: commands sent it on more than " +
                          std::to_string(kMaxSentDepth) + " times over (" + QuotedValue(text) + ").";
    Print("\n" + message);
    FailAlways(message);
    return false;
  }
  if (m_sent.size() + lines.size() > kMaxSentLines) {
    std::string message = "Text sent for execution was refused: more than " + std::to_string(kMaxSentLines) +
                          " lines wait to run (" + QuotedValue(text) + ").";
    Print("\n" + message);
    FailAlways(message);
    return false;
  }
  for (const std::string& line : lines) {
    PendingInput input;
    input.text = Trim(line);
    input.where = "sent \"" + input.text + "\"";
    input.echo = echo;
    input.sentDepth = depth;
    m_sent.push_back(input);
  }
  return true;
}

void Editor::Reject(const std::string& message) {
  Print("\n" + message);
  Fail(message);
}

void Editor::Fail(const std::string& message) {
  if (m_last.fromScript) FailAlways(message);
}

void Editor::FailLastLine(const std::string& message) {
  if (m_options.script) AddFailure(Located(m_lines.LastWhere(), message));
}

void Editor::FailAlways(const std::string& message) {
  if (!m_options.script) return;
  AddFailure(m_last.where.empty() ? message : Located(m_last.where, message));
}

void Editor::NoteUnanswered(const std::string& what) {
  // At the end of the script no line is read after it.
  if (m_lines.Peek() == nullptr) return;
  m_unansweredBefore = m_lines.Where();
  m_unanswered = what;
}

std::string Editor::Located(const std::string& where, const std::string& message) const {
  std::string located = where + ": " + message;
  if (!m_unansweredBefore.empty() && where == m_unansweredBefore)
    located += " The line came after " + m_unanswered + ".";
  return located;
}

void Editor::NoteToldError(const std::string& text) {
  if (commandDepth == 0) return;
  m_told.error = text;
  m_told.errorTakenAt = InputsTaken();
}

void Editor::NoteFailure(const std::string& reason) {
  if (commandDepth > 0 && m_told.failure.empty()) m_told.failure = reason.empty() ? "no reason was told" : reason;
}

Editor::Told Editor::ExchangeTold(Told next) { return std::exchange(m_told, std::move(next)); }

void Editor::LookAtStores() {
  StoreFrame& frame = m_stores.back();
  const unsigned long now = kvx::GetStoreFailureCount();
  if (now <= frame.seen) return;
  // Nothing ran inside it since it last looked: the failed stores since are
  // its own.
  frame.seen = now;
  frame.untoldAt = now;
  frame.untold = kvx::GetRunFailure();
}

void Editor::RunTelling(const std::string& what, const std::function<bool()>& body) {
  // What failed before the command is the frame's around it (the command it
  // runs in, or the run's outside every command).
  LookAtStores();
  const size_t frames = m_stores.size();
  m_stores.push_back(StoreFrame{m_stores.back().seen, 0, std::string()});
  ++commandDepth;
  Told told = ExchangeTold({});  // the outer command's, given back after
  // The frame is taken off however the body ends, and what failed in it
  // goes on to the frame around it, for out of memory too: the run still
  // tells it.
  const auto leave = [this]() {
    LookAtStores();
    StoreFrame own = std::move(m_stores.back());
    m_stores.pop_back();
    m_stores.back().seen = own.seen;
    return own;
  };
  bool done = false;
  try {
    done = body();
  } catch (...) {  // out of memory outside the guards: the session ends
    ExchangeTold(std::move(told));
    --commandDepth;
    try {
      PassUp(leave());
    } catch (...) {  // no memory left to take its words: the frame goes all the same
      m_stores.resize(frames);
    }
    throw;
  }
  told = ExchangeTold(std::move(told));
  --commandDepth;
  StoreFrame own = leave();
  // A store that failed while the command ran (a registry change, a
  // database write), or a library it loaded that could not be had, fails
  // it, whatever its boxes looked like (win/stores.h), unless a command run
  // inside it failed for it; a command that failed for a reason of its own
  // (it threw, it told its failure, it ended on its error) fails in those
  // words instead. At the terminal, where a command fails no line, its
  // failed stores go on to the command around it and to the run's end:
  // a failed store is told only where a command did fail for it.
  if (!m_options.script) {
    PassUp(std::move(own));
    return;
  }
  if (!done) return;
  if (!told.failure.empty())
    FailAlways(what + " failed: " + told.failure);
  else if (!told.error.empty() && told.errorTakenAt == InputsTaken())
    FailAlways(what + " ended with the error " + QuotedValue(told.error) + ".");
  else if (own.untoldAt != 0)
    FailAlways(what + " failed: " + own.untold);
}

void Editor::PassUp(StoreFrame own) {
  if (own.untoldAt == 0) return;
  StoreFrame& outer = m_stores.back();
  outer.untoldAt = own.untoldAt;
  outer.untold = std::move(own.untold);
}

std::string Editor::UntoldStoreFailure(unsigned long since) {
  // Called outside every command: the run's own frame.
  LookAtStores();
  StoreFrame& run = m_stores.back();
  std::string why = run.untoldAt > since ? run.untold : std::string();
  run.untoldAt = 0;
  run.untold.clear();
  return why;
}

void Editor::AddFailure(std::string failure) {
  ++m_failureCount;
  if (m_failures.size() < kFailuresKept) m_failures.push_back(std::move(failure));
}

Editor::InitGet Editor::TakeInitGet() {
  InitGet init = std::move(m_initGet);
  m_initGet = InitGet();
  return init;
}

bool Cancelled(const std::string& answer) {
  if (answer != "^C") return false;
  Editor::Get().Print("\n*Cancel*");
  return true;
}

bool ParseNumber(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = kvx::StrToDouble(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  // strtod also reads hexadecimal and "inf"; a typed number is decimal.
  for (char c : text)
    if (c == 'x' || c == 'X') return false;
  value = v;
  return true;
}

bool ParseInteger(const std::string& text, int low, int high, int& value) {
  double v = 0.0;
  if (!ParseNumber(text, v) || v != std::floor(v) || v < low || v > high) return false;
  value = static_cast<int>(v);
  return true;
}

bool ParsePoint(const std::string& text, ZcGePoint3d& point) {
  double c[3] = {0.0, 0.0, 0.0};
  size_t start = 0;
  int count = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string part = Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (count == 3 || !ParseNumber(part, c[count])) return false;
    ++count;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (count < 2) return false;
  point.set(c[0], c[1], c[2]);
  return true;
}

}  // namespace host
}  // namespace kvx
