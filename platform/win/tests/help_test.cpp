#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include "framework/dlgdriver.h"
#include "framework/uidriver.h"
#include "test_root.h"
#include "win/help.h"
#include "win/process.h"
#include "win/shell.h"

namespace {

using kvx::test::TestRoot;

// A product folder with the help pages the way the install tree ships them.
class Help : public ::testing::Test {
 protected:
  // Members are built in declaration order, so m_driver exists before m_scope installs it, and the
  // scope is torn down first.
  Help() : m_scope(&m_driver) {
    TestRoot::WriteFile(Product("Help/Application/index.html"), "<html></html>");
    TestRoot::WriteFile(Product("Help/Application/dbbrowser.html"), "<html></html>");
    TestRoot::WriteFile(Product("Info/gost/ГОСТ 21.501-93.html"), "<html></html>");
  }
  // With no name this gives the product folder itself, ending in "/".
  std::string Product(const std::string& name = "") const { return m_root.Path() + "/Product/" + name; }
  // The product folder as the registry holds it, ending with a backslash.
  std::string Root() const { return m_root.Path() + "/Product\\"; }

  // The line is copied into a local buffer because CreateProcessA takes the command line as a
  // writable char*.
  BOOL Start(const std::string& line, const char* folder, PROCESS_INFORMATION& info) {
    std::string buffer = line;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    return CreateProcessA(nullptr, &buffer[0], nullptr, nullptr, FALSE, DETACHED_PROCESS | CREATE_DEFAULT_ERROR_MODE,
                          nullptr, folder, &startup, &info);
  }

  TestRoot m_root;
  kvx::ScriptedUiDriver m_driver;
  kvx::ScopedUiDriver m_scope;
};

TEST_F(Help, HtmlHelpIsRecordedWithFileAndTopic) {
  // "Application.chm::dbbrowser.html" gives the file Help/Application.chm and the page
  // Help/Application/dbbrowser.html. With no topic the page is index.html, and a leading "/" is
  // dropped from the topic. HtmlHelpA returns no window.
  EXPECT_EQ(HtmlHelpA(nullptr, (Root() + "Help\\Application.chm::dbbrowser.html").c_str(), HH_DISPLAY_TOPIC, 0),
            nullptr);
  HtmlHelpA(nullptr, (Root() + "Help\\Application.chm").c_str(), HH_DISPLAY_TOPIC, 0);
  HtmlHelpA(nullptr, (Root() + "Help\\Application.chm::/userdb.html").c_str(), HH_DISPLAY_TOPIC, 0);
  const auto& asked = m_driver.HelpRequests();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].file, Product("Help/Application.chm"));
  EXPECT_EQ(asked[0].topic, "dbbrowser.html");
  EXPECT_EQ(asked[0].page, Product("Help/Application/dbbrowser.html"));
  EXPECT_EQ(asked[1].topic, "");
  EXPECT_EQ(asked[1].page, Product("Help/Application/index.html"));
  EXPECT_EQ(asked[2].topic, "userdb.html");
  EXPECT_EQ(m_driver.Transcript().front(), "help " + Product("Help/Application.chm") + "::dbbrowser.html");

  // No help file, or a topic that is no page of it: nothing is asked.
  for (const std::string& bad : {Root() + "Help\\Application.txt::dbbrowser.html", Root() + "Help\\.chm",
                                 Root() + "Help\\Application.chm::../../etc/passwd.html",
                                 Root() + "Help\\Application.chm::dbbrowser.sh", Root() + "Help\\Application.chm::"}) {
    SetLastError(0);
    HtmlHelpA(nullptr, bad.c_str(), HH_DISPLAY_TOPIC, 0);
    // Each bad text, whether it lacks a .chm, names no file, climbs out of the folder, has a page
    // that is not .html, or has an empty topic, sets this code.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << bad;
  }
  // The count is still three, so none of the refused calls recorded anything.
  EXPECT_EQ(m_driver.HelpRequests().size(), 3u);
}

TEST_F(Help, TheViewerLineIsTakenApartIntoFileAndTopic) {
  PROCESS_INFORMATION info;
  char windows[64];
  ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
  // Everything after "::" is the topic, Cyrillic letters and spaces included. It maps to the page
  // under Info/gost/.
  ASSERT_TRUE(Start("hh.exe " + Root() + "Info\\gost.chm::ГОСТ 21.501-93.html", windows, info));
  EXPECT_NE(info.hProcess, nullptr);
  // No program runs, but both handles are valid and must close.
  EXPECT_EQ(info.dwProcessId, 0u) << "the scripted driver opens nothing";
  EXPECT_TRUE(CloseHandle(info.hProcess));
  EXPECT_TRUE(CloseHandle(info.hThread));
  ASSERT_EQ(m_driver.HelpRequests().size(), 1u);
  EXPECT_EQ(m_driver.HelpRequests()[0].file, Product("Info/gost.chm"));
  EXPECT_EQ(m_driver.HelpRequests()[0].topic, "ГОСТ 21.501-93.html");
  EXPECT_EQ(m_driver.HelpRequests()[0].page, Product("Info/gost/ГОСТ 21.501-93.html"));
}

TEST_F(Help, EveryOtherProcessLineIsRefused) {
  const std::string gost = Root() + "Info\\gost.chm";
  const std::string refused[] = {
      "notepad.exe " + gost + "::a.html",
      "sh -c 'xdg-open " + gost + "'",
      "hh.exe " + gost,
      "hh.exe " + gost + "::",
      "hh.exe " + gost + "::a.html; rm -rf ~",
      "hh.exe " + gost + "::a.html | cat",
      "hh.exe " + gost + "::$(id).html",
      "hh.exe " + gost + "::`id`.html",
      "hh.exe " + gost + "::a.html && id",
      "hh.exe " + gost + "::a.html > out",
      "hh.exe \"" + gost + "\"::a.html",
      "hh.exe " + gost + "::a\n.html",
      "hh.exe " + gost + "::../secret.html",
      "hh.exe " + gost + "::sub\\a.html",
      "hh.exe " + Root() + "Info\\gost.txt::a.html",
      "hh.exe",
      "",
  };
  for (const std::string& line : refused) {
    // The nonzero preset values show that a refusal clears hProcess.
    PROCESS_INFORMATION info = {reinterpret_cast<HANDLE>(1), nullptr, 5, 5};
    SetLastError(0);
    EXPECT_FALSE(Start(line, nullptr, info)) << line;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << line;
    EXPECT_EQ(info.hProcess, nullptr) << line;
  }
  // Only the viewer's own form, and no application name beside it.
  std::string line = "hh.exe " + gost + "::a.html";
  PROCESS_INFORMATION info;
  // An explicit application name is refused even when the command line itself is valid.
  EXPECT_FALSE(CreateProcessA("hh.exe", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_TRUE(m_driver.HelpRequests().empty());
}

// A driver that lets the page be opened, as the console driver does.
class OpeningDriver : public kvx::ScriptedUiDriver {
 public:
  // Records the request through the base driver, then reports success, so the process call goes on
  // to start the opener.
  bool ShowHelp(const kvx::HelpRequest& request) override {
    ScriptedUiDriver::ShowHelp(request);
    return true;
  }
};

TEST_F(Help, TheOpenerGetsThePageAsOneArgumentInTheWindowsFolder) {
  // A stand-in for xdg-open that writes down its folder and arguments.
  const std::string bin = m_root.Path() + "/bin";
  const std::string record = m_root.Path() + "/opened.txt";
  // The script writes to a .tmp file and then renames it, so the polling loop never reads a
  // half-written record.
  TestRoot::WriteFile(bin + "/xdg-open",
                      "#!/bin/sh\n{ pwd; echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \"" + record +
                          ".tmp\"\nmv \"" + record + ".tmp\" \"" + record + "\"\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  const char* oldPath = getenv("PATH");
  std::string savedPath = oldPath ? oldPath : "";
  // bin goes first on PATH so this script is found before any other opener. PATH is restored right
  // after Start, before any assertion can end the test.
  setenv("PATH", (bin + ":" + savedPath).c_str(), 1);

  OpeningDriver driver;
  kvx::ScopedUiDriver scope(&driver);
  char windows[MAX_PATH];
  ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
  PROCESS_INFORMATION info;
  BOOL started = Start("hh.exe " + Root() + "Info\\gost.chm::ГОСТ 21.501-93.html", windows, info);
  setenv("PATH", savedPath.c_str(), 1);
  ASSERT_TRUE(started);
  EXPECT_GT(info.dwProcessId, 0u);
  std::string seen;
  // The opener runs on its own, so the test polls for its record: up to 1000 × 10 ms, about 10 s.
  for (int i = 0; i < 1000 && seen.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    seen = TestRoot::ReadFile(record);
  }
  // The record holds the working folder, which must be the Windows folder, then the argument count
  // 1, which shows the page with its spaces arrives as one argument, then the page path.
  EXPECT_EQ(seen, std::string(windows) + "\n1\n" + Product("Info/gost/ГОСТ 21.501-93.html") + "\n");
  CloseHandle(info.hProcess);
  CloseHandle(info.hThread);

  // A page that is not shipped opens nothing.
  EXPECT_FALSE(Start("hh.exe " + Root() + "Info\\gost.chm::missing.html", windows, info));
  // A page that is not shipped is refused with ERROR_FILE_NOT_FOUND, and no opener starts.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(driver.HelpRequests().size(), 2u) << "the request is recorded all the same";
}

TEST_F(Help, TheConsoleNamesThePage) {
  std::istringstream in;
  std::ostringstream out;
  // Backed by string streams, so whatever the console prints can be compared exactly.
  kvx::ConsoleUiDriver console(in, out);
  kvx::HelpRequest request;
  request.page = Product("Help/Application/index.html");
  EXPECT_TRUE(console.ShowHelp(request));
  EXPECT_EQ(out.str(), "[help] " + request.page + "\n");
}

TEST_F(Help, TheWindowsFolderLiesInTheRoot) {
  char buffer[MAX_PATH];
  UINT length = GetWindowsDirectoryA(buffer, sizeof buffer);
  const std::string expected = m_root.Path() + "/Windows";
  EXPECT_EQ(std::string(buffer), expected);
  EXPECT_EQ(length, expected.size());
  struct stat st;
  // The Windows folder must exist on disk, not only as a path.
  EXPECT_EQ(stat(buffer, &st), 0);
  char small[4] = "abc";
  // A 4-byte buffer is too small, so the call returns the size it needs including the null,
  // expected.size() + 1, and leaves the buffer untouched.
  EXPECT_EQ(GetWindowsDirectoryA(small, sizeof small), expected.size() + 1) << "the size it needs";
  EXPECT_STREQ(small, "abc");
}

}  // namespace
