#include "framework/uidriver.h"

#include <cstdio>
#include <string>

#include "framework/cstring.h"

namespace kvx {
namespace {

// The answers a box offers, in button order.
std::vector<int> ButtonsOf(UINT buttons) {
  switch (buttons) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

// Takes the default answer and echoes the box, so an unattended run shows
// what it would have asked.
class DefaultUiDriver : public IUiDriver {
 public:
  int ShowMessageBox(const MessageBoxRequest& request) override {
    int answer = request.DefaultAnswer();
    std::fprintf(stderr, "[%s] %s -> %d\n", request.caption.c_str(), request.text.c_str(), answer);
    return answer;
  }
};

DefaultUiDriver g_defaultDriver;
IUiDriver* g_driver = nullptr;
std::string g_appName = "Kalvex";

}  // namespace

int MessageBoxRequest::DefaultAnswer() const {
  std::vector<int> buttons = ButtonsOf(Buttons());
  size_t index = (type & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0];
}

bool MessageBoxRequest::Offers(int answer) const {
  for (int b : ButtonsOf(Buttons()))
    if (b == answer) return true;
  return false;
}

IUiDriver::~IUiDriver() = default;

int ScriptedUiDriver::ShowMessageBox(const MessageBoxRequest& request) {
  m_boxes.push_back(request);
  int answer = 0;
  if (!m_answers.empty()) {
    answer = m_answers.front();
    m_answers.pop_front();
  }
  if (request.Offers(answer)) return answer;
  if (m_defaultAnswer != 0 && request.Offers(m_defaultAnswer)) return m_defaultAnswer;
  return request.DefaultAnswer();
}

IUiDriver* GetUiDriver() { return g_driver ? g_driver : &g_defaultDriver; }

IUiDriver* SetUiDriver(IUiDriver* driver) {
  IUiDriver* previous = g_driver;
  g_driver = driver;
  return previous;
}

}  // namespace kvx

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  kvx::MessageBoxRequest request;
  request.owner = owner;
  request.text = text ? text : "";
  request.caption = caption ? caption : kvx::g_appName;
  request.type = type;
  return kvx::GetUiDriver()->ShowMessageBox(request);
}

int AfxMessageBox(const char* text, UINT type, UINT /*helpId*/) {
  return MessageBox(nullptr, text, kvx::g_appName.c_str(), type);
}

void AfxSetAppName(const char* name) { kvx::g_appName = name ? name : ""; }
const char* AfxGetAppName() { return kvx::g_appName.c_str(); }
