// The interactive host: a command line that reads typed input from a line
// source (a script, the terminal, a test's lines), runs commands, and keeps
// what it printed. The host program and the tests drive the host through a
// Session; docs/host-program.md gives the input syntax.
#pragma once

#include <deque>
#include <initializer_list>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "framework/types.h"

namespace kvx {
namespace host {

// Lines of typed input, one input per line.
class KVX_PLATFORM_API LineSource {
 public:
  virtual ~LineSource();
  // The next line (without its line break), or null at the end.
  virtual const std::string* Peek() = 0;
  virtual void Pop() = 0;
  // Where the line that Peek shows comes from, for messages ("demo.scr:12").
  virtual std::string Where() const = 0;
};

// Reads a stream a line at a time as lines are asked for.
class KVX_PLATFORM_API StreamLineSource : public LineSource {
 public:
  StreamLineSource(std::istream& in, std::string name) : m_in(in), m_name(std::move(name)) {}
  const std::string* Peek() override;
  void Pop() override { m_have = false; }
  std::string Where() const override;

 private:
  std::istream& m_in;
  std::string m_name, m_line;
  bool m_have = false;
  int m_number = 0;
};

// Lines given by a test.
class KVX_PLATFORM_API QueueLineSource : public LineSource {
 public:
  QueueLineSource() = default;
  QueueLineSource(std::initializer_list<std::string> lines) : m_lines(lines) {}
  void Push(std::string line) { m_lines.push_back(std::move(line)); }
  const std::string* Peek() override { return m_lines.empty() ? nullptr : &m_lines.front(); }
  void Pop() override;
  std::string Where() const override;
  size_t Size() const { return m_lines.size(); }

 private:
  std::deque<std::string> m_lines;
  int m_taken = 0;
};

struct SessionOptions {
  // A script: each answer is shown after its prompt, and a line that fails
  // (an unknown command, input that does not fit, the end of the script
  // inside a command) is recorded. False for a person at the terminal.
  bool script = true;
  // Receives the command line's text as it is printed (the program: stdout).
  std::function<void(const std::string&)> output;
};

// What the host did to the display.
struct DisplayCounts {
  int regenerations = 0;        // REGEN
  int graphicsFlushes = 0;      // ZcTransactionManager::flushGraphics
  int displayUpdates = 0;       // zcedUpdateDisplay
  int commandPromptsPosted = 0; // zcedPostCommandPrompt
  int jigUpdates = 0;           // updates applied and drawn during drags
};
KVX_PLATFORM_API DisplayCounts GetDisplayCounts();

// One interactive host per process. A session opens a new drawing as the
// current document, installs the command line (zcutPrintf and message boxes
// print there) and, when it ends, closes the drawing, then unloads the
// modules it loaded, last loaded first.
class KVX_PLATFORM_API Session {
 public:
  explicit Session(LineSource& input, SessionOptions options = SessionOptions());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads a plug-in module (ZcRxDynamicLinker::loadModule); the reason of a
  // failure is printed and handed back.
  bool LoadModule(const std::string& path, std::string* reason = nullptr);
  // Runs command lines until the input ends or QUIT.
  void Run();
  bool QuitRequested() const;

  // Everything printed on the command line.
  const std::string& Transcript() const;
  void ClearTranscript();
  // The lines that failed, as "<where>: <what>".
  const std::vector<std::string>& Failures() const;
};

}  // namespace host
}  // namespace kvx
