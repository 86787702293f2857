// The UI driver stands where the user sits. Every message box (and every
// dialog, once the dialog framework routes through it) asks the process's one
// driver for an answer. The scripted driver answers from a queue and, when
// the queue runs out, with a stated default, so nothing ever waits.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "framework/msgbox.h"

namespace kvx {

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = MB_OK;

  UINT Buttons() const { return type & MB_TYPEMASK; }
  UINT Icon() const { return type & MB_ICONMASK; }
  // The answer of the box's default button (MB_DEFBUTTONn).
  int DefaultAnswer() const;
  // Whether `answer` is one of the box's buttons.
  bool Offers(int answer) const;
};

class KVX_PLATFORM_API IUiDriver {
 public:
  virtual ~IUiDriver();
  virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
};

// Answers from a queue. An answer the box does not offer, or an empty queue,
// gives the stated default: the box's own default button unless
// SetDefaultAnswer named a fixed answer.
class KVX_PLATFORM_API ScriptedUiDriver : public IUiDriver {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override;

  void QueueAnswer(int answer) { m_answers.push_back(answer); }
  // 0 means "the box's default button".
  void SetDefaultAnswer(int answer) { m_defaultAnswer = answer; }
  const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
  void ClearLog() { m_boxes.clear(); }
  size_t PendingAnswers() const { return m_answers.size(); }

 private:
  std::deque<int> m_answers;
  int m_defaultAnswer = 0;
  std::vector<MessageBoxRequest> m_boxes;
};

// The process's driver. Without one installed, boxes take their default
// button and are echoed to standard error.
KVX_PLATFORM_API IUiDriver* GetUiDriver();
// Installs `driver` (not owned; nullptr restores the default) and returns the previous one.
KVX_PLATFORM_API IUiDriver* SetUiDriver(IUiDriver* driver);

// Installs a driver for the lifetime of a scope, for tests.
class ScopedUiDriver {
 public:
  explicit ScopedUiDriver(IUiDriver* driver) : m_previous(SetUiDriver(driver)) {}
  ~ScopedUiDriver() { SetUiDriver(m_previous); }
  ScopedUiDriver(const ScopedUiDriver&) = delete;
  ScopedUiDriver& operator=(const ScopedUiDriver&) = delete;

 private:
  IUiDriver* m_previous;
};

}  // namespace kvx
