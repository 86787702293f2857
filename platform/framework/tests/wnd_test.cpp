/*
 * Exercises window messaging. Message maps are searched from the derived class to the base;
 * reflected notifications reach the control before its parent; posted messages wait in a queue
 * that PumpMessages drains in order. The tests also cover focus changes, exceptions thrown in
 * handlers, and how CWnd objects and handles are tied and untied on destruction and lookup. Each
 * test derives from ScriptedTest, so an error box lands in its driver.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_host.h"

namespace {

constexpr UINT kPing = WM_USER + 7;
constexpr int kEditId = 100;

// A top-level window that records what reaches its message map.
class Recorder : public CWnd {
 public:
  std::vector<std::string> log;
  bool destroyed = false;
  int postNcDestroy = 0;

  BOOL Make() { return CreateEx(0, "KvxTestFrame", "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0); }

 protected:
  afx_msg LRESULT OnPing(WPARAM wp, LPARAM) {
    log.push_back("ping " + std::to_string(wp));
    // The answer is twice wParam: a ping of 21 returns 42.
    return static_cast<LRESULT>(wp) * 2;
  }
  afx_msg void OnEditChange() { log.push_back("parent EN_CHANGE"); }
  afx_msg void OnEditKill() { log.push_back("parent EN_KILLFOCUS"); }
  // This takes BN_CLICKED from ids 200 through 209 only. A button with id 210 reaches no entry.
  afx_msg void OnButtons(UINT id) { log.push_back("button " + std::to_string(id)); }
  afx_msg void OnDestroy() {
    destroyed = true;
    CWnd::OnDestroy();
  }
  void PostNcDestroy() override { ++postNcDestroy; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Recorder, CWnd)
  ON_MESSAGE(kPing, &Recorder::OnPing)
  ON_EN_CHANGE(kEditId, &Recorder::OnEditChange)
  ON_EN_KILLFOCUS(kEditId, &Recorder::OnEditKill)
  ON_CONTROL_RANGE(BN_CLICKED, 200, 209, &Recorder::OnButtons)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

// A derived map overrides one entry of its base and keeps the others.
class LoudRecorder : public Recorder {
 protected:
  // This entry overrides the base's kPing. The base's other entries, such as the button range,
  // still apply to LoudRecorder.
  afx_msg LRESULT OnLoudPing(WPARAM, LPARAM) {
    log.push_back("loud ping");
    return -1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LoudRecorder, Recorder)
  ON_MESSAGE(kPing, &LoudRecorder::OnLoudPing)
END_MESSAGE_MAP()

// An edit that takes its own EN_CHANGE first and lets the parent see it too
// only when asked to.
class SelfishEdit : public CEdit {
 public:
  bool passOn = false;
  int seen = 0;

 protected:
  // Returning TRUE keeps EN_CHANGE from the parent. Returning FALSE lets the parent's ON_EN_CHANGE
  // run after this handler.
  afx_msg BOOL OnChange() {
    ++seen;
    return passOn ? FALSE : TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfishEdit, CEdit)
  ON_CONTROL_REFLECT_EX(EN_CHANGE, &SelfishEdit::OnChange)
END_MESSAGE_MAP()

using Messages = kvx_test::ScriptedTest;

TEST_F(Messages, MapsDispatchByMessageCodeAndIdThroughTheClassChain) {
  Recorder frame;
  ASSERT_TRUE(frame.Make());
  EXPECT_EQ(frame.SendMessage(kPing, 21), 42);

  LoudRecorder loud;
  ASSERT_TRUE(loud.Make());
  EXPECT_EQ(loud.SendMessage(kPing, 1), -1);
  CButton b1, b2, outside;
  ASSERT_TRUE(b1.Create("1", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &loud, 203));
  ASSERT_TRUE(outside.Create("x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &loud, 210));
  // BM_CLICK makes the button send BN_CLICKED with its id to the parent.
  b1.SendMessage(BM_CLICK);
  outside.SendMessage(BM_CLICK);
  EXPECT_EQ(loud.log, (std::vector<std::string>{"loud ping", "button 203"}));
  // What no map takes reaches the window class: a generic window keeps its text.
  loud.SetWindowText("Окно");
  CString text;
  loud.GetWindowText(text);
  EXPECT_EQ(text, "Окно");
}

TEST_F(Messages, ReflectedNotificationsReachTheControlFirst) {
  Recorder frame;
  ASSERT_TRUE(frame.Make());
  SelfishEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &frame, kEditId));
  edit.SetWindowText("a");
  EXPECT_EQ(edit.seen, 1);
  EXPECT_TRUE(frame.log.empty());
  edit.passOn = true;
  edit.SetWindowText("b");
  EXPECT_EQ(edit.seen, 2);
  EXPECT_EQ(frame.log, std::vector<std::string>{"parent EN_CHANGE"});
}

TEST_F(Messages, PostedMessagesWaitInOrderAndCanBeTakenOrDropped) {
  Recorder frame;
  ASSERT_TRUE(frame.Make());
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &frame, kEditId));
  frame.PostMessage(kPing, 1);
  edit.PostMessage(WM_CHAR, 'x');
  frame.PostMessage(kPing, 2);
  edit.PostMessage(WM_CHAR, 'y');
  MSG msg{};
  // PM_NOREMOVE leaves 'x' queued. The PM_REMOVE call after it takes 'x' away, so only 'y' reaches
  // the edit.
  EXPECT_TRUE(PeekMessage(&msg, edit.m_hWnd, WM_CHAR, WM_CHAR, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, WPARAM('x'));
  EXPECT_TRUE(PeekMessage(&msg, edit.m_hWnd, WM_CHAR, WM_CHAR, PM_REMOVE));
  // Three messages are left: ping 1, ping 2 and 'y', in the order they were posted. 'y' changes
  // the text, which logs EN_CHANGE last.
  EXPECT_EQ(kvx::PumpMessages(), 3);
  EXPECT_EQ(frame.log, (std::vector<std::string>{"ping 1", "ping 2", "parent EN_CHANGE"}));
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, "y");

  // Messages of a window that is gone are dropped.
  edit.PostMessage(WM_CHAR, 'z');
  // The window is destroyed while 'z' still waits. The pump drops that message without counting
  // it, and the queue is empty afterwards.
  edit.DestroyWindow();
  EXPECT_EQ(kvx::PumpMessages(), 0);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Messages, FocusMovesWithKillAndSetFocusAndLeavesADisabledWindow) {
  Recorder frame;
  ASSERT_TRUE(frame.Make());
  CEdit edit, other;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), &frame, kEditId));
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 50, 50), &frame, kEditId + 1));
  edit.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &edit);
  // SetFocus returns the window that had the focus. Losing it makes that edit send EN_KILLFOCUS to
  // the frame.
  CWnd* previous = other.SetFocus();
  EXPECT_EQ(previous, &edit);
  EXPECT_EQ(frame.log, std::vector<std::string>{"parent EN_KILLFOCUS"});
  // Disabling the focused window leaves no focus anywhere; the focus does not move to a sibling.
  other.EnableWindow(FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
}

class Thrower : public Recorder {
 protected:
  // The handler never returns normally. The test expects SendMessage to answer 0 and one error box
  // to be shown.
  afx_msg LRESULT OnPing(WPARAM, LPARAM) { AfxThrowMemoryException(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Thrower, Recorder)
  ON_MESSAGE(kPing, &Thrower::OnPing)
END_MESSAGE_MAP()

TEST_F(Messages, AnExceptionInAHandlerIsReportedAndTheMessageAnswersZero) {
  Thrower frame;
  ASSERT_TRUE(frame.Make());
  EXPECT_EQ(frame.SendMessage(kPing, 5), 0);
  ASSERT_EQ(driver.Boxes().size(), 1u);
  EXPECT_EQ(driver.Boxes()[0].Icon(), MB_ICONERROR);
}

TEST_F(Messages, DestroyingAWindowDetachesItsObjectsAndItsChildren) {
  auto* frame = new Recorder;
  ASSERT_TRUE(frame->Make());
  CEdit child;
  ASSERT_TRUE(child.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 20), frame, kEditId));
  HWND frameHandle = frame->m_hWnd;
  HWND childHandle = child.m_hWnd;
  CWnd* standIn = CWnd::FromHandle(::GetDlgItem(frameHandle, kEditId));
  EXPECT_EQ(standIn, &child);
  // Destroying the frame also destroys its child. Both objects lose their handles and the frame's
  // handle no longer maps to an object. The object itself still has to be deleted.
  frame->DestroyWindow();
  EXPECT_TRUE(frame->destroyed);
  EXPECT_EQ(frame->postNcDestroy, 1);
  EXPECT_EQ(frame->m_hWnd, nullptr);
  EXPECT_EQ(child.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(childHandle));
  EXPECT_EQ(CWnd::FromHandle(frameHandle), nullptr);
  // A message sent to a stale handle answers 0.
  EXPECT_EQ(SendMessage(frameHandle, kPing, 1, 0), 0);
  delete frame;

  // An object destroyed with its window still alive takes the window along.
  HWND gone;
  {
    // The object goes out of scope while its window is still alive, and its destructor destroys
    // the window.
    Recorder scoped;
    ASSERT_TRUE(scoped.Make());
    gone = scoped.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(gone));
}

TEST_F(Messages, WindowsWithoutAnObjectGetAStandInOfTheirClass) {
  Recorder frame;
  ASSERT_TRUE(frame.Make());
  CComboBox created;
  ASSERT_TRUE(created.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 80, 20), &frame, 300));
  // After Detach no object owns the combo. FromHandle then makes a temporary object of the
  // matching class, which is not a permanent mapping, so FromHandlePermanent finds nothing.
  HWND combo = created.Detach();
  auto* standIn = dynamic_cast<CComboBox*>(CWnd::FromHandle(combo));
  ASSERT_NE(standIn, nullptr);
  standIn->AddString("Слой 1");
  EXPECT_EQ(standIn->GetCount(), 1);
  EXPECT_EQ(CWnd::FromHandlePermanent(combo), nullptr);
}

}  // namespace
