// Support of the framework's tests: a test with its own scripted driver,
// and a top-level window for control tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/framework.h"

namespace kvx_test {

// Boxes, dialogs and menus of the test answer from `driver`; Script queues its lines.
class ScriptedTest : public ::testing::Test {
 protected:
  void Script(std::initializer_list<const char*> lines) {
    for (const char* line : lines) driver.QueueLine(line);
  }
  kvx::ScriptedUiDriver driver;
  kvx::ScopedUiDriver scope{&driver};
};

inline std::string Cmd(UINT code, int id) { return kvx::Format("cmd %u #%d", code, id); }
inline std::string Ntf(UINT code, int id) { return kvx::Format("ntf %d #%d", static_cast<int>(code), id); }

// Records every notification its controls send ("cmd <code> #<id>",
// "ntf <code> #<id> ..."), answers WM_NOTIFY with what the test asks.
class Host : public CWnd {
 public:
  std::vector<std::string> events;
  std::function<LRESULT(NMHDR*)> answer;  // WM_NOTIFY result; 0 when unset

  Host() { CreateEx(0, "KvxTestHost", "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0); }

  // Notifications of one kind, for tests that look at a few.
  std::vector<std::string> Only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
  }

 protected:
  BOOL OnCommand(WPARAM wp, LPARAM) override {
    events.push_back(Cmd(HIWORD(wp), LOWORD(wp)));
    return TRUE;
  }
  BOOL OnNotify(WPARAM, LPARAM lp, LRESULT* result) override {
    auto* hdr = reinterpret_cast<NMHDR*>(lp);
    std::string e = Ntf(hdr->code, static_cast<int>(hdr->idFrom));
    if (hdr->code == LVN_ITEMCHANGING || hdr->code == LVN_ITEMCHANGED) {
      auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
      e += kvx::Format(" item %d state %u->%u changed %u", nm->iItem, nm->uOldState, nm->uNewState, nm->uChanged);
    }
    events.push_back(e);
    *result = answer ? answer(hdr) : 0;
    return TRUE;
  }
};

}  // namespace kvx_test
