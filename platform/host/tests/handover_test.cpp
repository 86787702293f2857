// Nothing of root's is handed to a user: a run of root's that becomes a
// user's leaves root's terminal for one of its own (the user's module can
// push no keys into root's, and nothing of the run holds it or reaches it
// once the run has ended), and hands
// on the run's exit status and the signals it is sent; no descriptor the
// program holds while it runs outlives an exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <pty.h>
#include <signal.h>
#include <linux/keyctl.h>
#include <linux/securebits.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "local_accounts.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kUser = 54321;

// A folder of root's that every user may enter, gone with the test.
class Handover : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/hosthandover-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base = pattern;
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
    root = base / "root";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  // A root whose autoload list names the test module, copied into the root;
  // with `user`, everything in it is that user's.
  void MakeRoot(uid_t user) {
    const fs::path folder = root / "AppData" / "RUDodo" / "ZWCAD 2011";
    fs::create_directories(folder);
    fs::copy_file(KVX_TEST_PLUGIN, root / "module.so");
    std::ofstream(folder / "AppAutoLoad.app") << (root / "module.so").string() << "\n";
    if (user == 0) return;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      ASSERT_EQ(lchown(entry.path().c_str(), user, user), 0) << entry.path();
    ASSERT_EQ(chown(root.c_str(), user, user), 0);
  }

  fs::path Script(const std::string& text) {
    const fs::path path = base / "run.scr";
    std::ofstream(path) << text;
    chmod(path.c_str(), 0644);
    return path;
  }

  fs::path base, root;
};

// Everything the program writes to the terminal until no process holds it
// any more, or, with `pid`, until that process has ended (thirty seconds
// at most, then it is killed); *status gets the ended process's status (-1
// for one killed so), *closed whether every
// descriptor of the terminal's other side was closed.
std::string ReadUntilClosed(int master, pid_t pid = -1, int* status = nullptr, bool* closed = nullptr) {
  std::string seen;
  if (closed != nullptr) *closed = false;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (pid > 0 && !ended) ended = waitpid(pid, status, WNOHANG) == pid;
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, ended ? 0 : 100) <= 0) {
      if (ended) break;  // all it wrote is read
      continue;
    }
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) {
      // EIO: the last descriptor of the terminal's other side is closed.
      if (closed != nullptr) *closed = n < 0 && errno == EIO;
      break;
    }
    seen.append(buffer, static_cast<size_t>(n));
  }
  if (pid > 0 && !ended) {
    // Not ended in time, a failure: it ends here, with what it started.
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (pid_t child; children >> child;) kill(-child, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (status != nullptr) *status = -1;
  }
  return seen;
}

// In a child: runs the host (with `program`, the program args[0] names)
// with the terminal `slave` as its standard streams and nothing else a
// shell would not hand on.
[[noreturn]] void ExecHostAt(int slave, const std::vector<std::string>& args,
                             const std::vector<std::pair<const char*, const char*>>& environment,
                             bool program = false) {
  for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
  close_range(3, ~0U, 0);
  for (const auto& [name, value] : environment) setenv(name, value, 1);
  setenv("TERM", "xterm", 1);
  std::vector<char*> argv;
  if (!program) argv.push_back(const_cast<char*>("kalvex-host"));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(program ? argv[0] : KVX_HOST_PROGRAM, argv.data());
  _exit(127);
}

// Starts the host (or the program args[0] names) as root with a new
// pseudo-terminal as its controlling terminal and standard streams, as
// root's shell in a terminal would.
pid_t StartAtTerminal(int slave, const std::vector<std::string>& args,
                      const std::vector<std::pair<const char*, const char*>>& environment, bool program = false) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
  ExecHostAt(slave, args, environment, program);
}

// The user's module, loaded by root's run on the user's root, tries to push
// a command into the terminal it was given: that is a terminal of the run's
// own, in a session of its own, and nothing waits in root's terminal's input
// afterwards. The run's exit status comes back as it was, a failing one too.
TEST_F(Handover, AUsersModuleCannotPushKeysIntoRootsTerminal) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  MakeRoot(kUser);
  const struct {
    std::string script;
    int status;
  } cases[] = {{"", 0}, {"NOSUCHCOMMAND\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // Whatever is pushed is readable at once, without a line end.
    struct termios raw;
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    cfmakeraw(&raw);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &raw), 0);
    const pid_t pid =
        StartAtTerminal(slave, {"--root", root.string(), "--script", Script(c.script).string()},
                        {{"KVX_TEST_PLUGIN_PUSH_KEYS", "id\n"}});
    ASSERT_GT(pid, 0);
    // The test's own descriptor of the terminal's side stays open, to read the input.
    int status = 0;
    const std::string seen = ReadUntilClosed(master, pid, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status << "\n" << seen;
    EXPECT_NE(seen.find("[test plug-in loaded]"), std::string::npos) << seen;
    EXPECT_NE(seen.find("[keys pushed: "), std::string::npos) << seen;
    const char* roots = ttyname(slave);
    ASSERT_NE(roots, nullptr);
    const size_t own = seen.find("[own session: yes; terminal: /dev/");
    EXPECT_NE(own, std::string::npos) << seen;
    EXPECT_EQ(seen.find(std::string("terminal: ") + roots + "]"), std::string::npos) << seen;
    char pushed[16];
    EXPECT_LE(read(slave, pushed, sizeof pushed), 0) << "keys of the user's module wait in root's terminal";
    close(slave);
    close(master);
  }
}

// Reads what the program writes to the terminal into `seen` until `text`
// stands in it after `*at` (thirty seconds at most); *at then is its end.
bool ReadUntil(int master, const std::string& text, std::string& seen, size_t* at) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (seen.find(text, *at) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  const size_t found = seen.find(text, *at);
  if (found == std::string::npos) return false;
  *at = found + text.size();
  return true;
}

// The terminal's modes are as they were before.
void ExpectModesAsBefore(int terminal, const struct termios& before) {
  struct termios after;
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// Root works with the user's run at its terminal as with its own: each key
// reaches the run's terminal as it is typed (root's is raw meanwhile), what
// the run writes comes back, Ctrl-D on an empty line ends the input, what the
// run wrote as it ended is shown, and root's terminal is as it was.
TEST_F(Handover, RootWorksAtItsTerminalWithTheUsersRunAndGetsItBackAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  MakeRoot(kUser);
  int master = -1, slave = -1;
  struct winsize size = {30, 100, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  struct termios before;
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const pid_t pid = StartAtTerminal(slave, {"--root", root.string()}, {});
  ASSERT_GT(pid, 0);
  std::string seen;
  size_t at = 0;
  ASSERT_TRUE(ReadUntil(master, "Command: ", seen, &at)) << seen;
  struct termios during;
  ASSERT_EQ(tcgetattr(slave, &during), 0);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  ASSERT_EQ(write(master, "NOSUCHCOMMAND\r", 14), 14);
  EXPECT_TRUE(ReadUntil(master, "Unknown command \"NOSUCHCOMMAND\".", seen, &at)) << seen;
  EXPECT_TRUE(ReadUntil(master, "Command: ", seen, &at)) << seen;
  ASSERT_EQ(write(master, "\x04", 1), 1);
  int status = 0;
  seen += ReadUntilClosed(master, pid, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << seen;
  EXPECT_NE(seen.find("[test plug-in unloaded]"), std::string::npos) << seen;
  ExpectModesAsBefore(slave, before);
  close(slave);
  close(master);
}

// Root's run on a user's root is the user's: at the question where to save,
// "~" is the user's home folder, not the one root's environment names (one
// every user could write here), and the drawing saved there is the user's.
TEST_F(Handover, TildeAtTheQuestionWhereToSaveIsTheUsersHomeFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  kvx::test::LocalAccounts accounts;
  const fs::path home = base / "home", rootsHome = base / "roots-home";
  const std::string user = accounts.User("h", home.string());
  if (user.empty()) GTEST_SKIP() << "this system lets the test make no local user";
  const passwd* account = getpwnam(user.c_str());
  ASSERT_NE(account, nullptr);
  const uid_t uid = account->pw_uid;
  MakeRoot(uid);
  fs::create_directories(rootsHome);
  ASSERT_EQ(chmod(rootsHome.c_str(), 01777), 0);
  int master = -1, slave = -1;
  struct winsize size = {30, 100, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  const pid_t pid = StartAtTerminal(slave, {"--root", root.string()}, {{"HOME", rootsHome.c_str()}});
  ASSERT_GT(pid, 0);
  std::string seen;
  size_t at = 0;
  const auto type = [&](const std::string& keys) {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  };
  ASSERT_TRUE(ReadUntil(master, "Command: ", seen, &at)) << seen;
  type("SETVAR\rAUNITS\r3\r");
  ASSERT_TRUE(ReadUntil(master, "Command: ", seen, &at)) << seen;
  type("QUIT\r");
  ASSERT_TRUE(ReadUntil(master, "[Yes/No/Cancel] <Cancel>: ", seen, &at)) << seen;
  type("y\r");
  ASSERT_TRUE(ReadUntil(master, "Save the drawing as: ", seen, &at)) << seen;
  type("~/plan\r");
  int status = 0;
  seen += ReadUntilClosed(master, pid, &status);
  close(slave);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << seen;
  const fs::path saved = (home / "plan.dxf").lexically_normal();
  EXPECT_NE(seen.find("The drawing was saved as \"" + saved.string() + "\"."), std::string::npos) << seen;
  struct stat info {};
  ASSERT_EQ(stat(saved.c_str(), &info), 0) << seen;
  EXPECT_EQ(info.st_uid, uid);
  EXPECT_TRUE(fs::is_empty(rootsHome)) << seen;
}

// A signal sent to the run (the terminal's or another's) ends it as it
// would end the program itself, and then nothing of the run holds root's
// terminal, not even a process the user's module left behind.
TEST_F(Handover, ASignalToTheRunEndsTheUsersRunAndLeavesTheTerminalFree) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  MakeRoot(kUser);
  int master = -1, slave = -1;
  struct winsize size = {30, 100, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  struct termios before;
  ASSERT_EQ(tcgetattr(master, &before), 0);
  const pid_t pid = StartAtTerminal(slave, {"--root", root.string()}, {{"KVX_TEST_PLUGIN_LINGERS", "1"}});
  ASSERT_GT(pid, 0);
  close(slave);
  // At the command prompt, reading the terminal.
  std::string seen;
  size_t at = 0;
  ASSERT_TRUE(ReadUntil(master, "Command: ", seen, &at)) << seen;
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  bool closed = false;
  ReadUntilClosed(master, -1, nullptr, &closed);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(closed) << "a process of the run still holds root's terminal";
  // Ended by a signal, the relay put root's terminal back as it was.
  ExpectModesAsBefore(master, before);
  close(master);
}

// Starts the host as root under `script -qec`, which gives it a terminal of
// its own whose session it leads, as a terminal window running the one
// command does; `slave` is script's terminal.
pid_t StartUnderScript(int slave, const std::vector<std::string>& args,
                       const std::vector<std::pair<const char*, const char*>>& environment) {
  std::string command = "exec '" KVX_HOST_PROGRAM "'";
  for (const std::string& arg : args) command += " '" + arg + "'";
  return StartAtTerminal(slave, {"/usr/bin/script", "-qec", command, "/dev/null"}, environment, true);
}

// Root's shell at its terminal, as far as jobs go: it runs the host as a
// job of its own in the terminal's foreground and waits for it. When the
// job stops, the shell takes the terminal back and writes what it found to
// `report` ("stopped by <signal>; terminal: <modes as before or not>"),
// then continues the job in the foreground (fg) and writes how it ended.
// A job that never stops is killed after thirty seconds ("not stopped").
pid_t StartShellWithAJob(int slave, const std::vector<std::string>& args,
                         const std::vector<std::pair<const char*, const char*>>& environment, int report) {
  const pid_t shell = fork();
  if (shell != 0) return shell;
  setsid();
  if (ioctl(slave, TIOCSCTTY, 0) != 0) _exit(126);
  signal(SIGTTOU, SIG_IGN);
  struct termios before;
  tcgetattr(slave, &before);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(slave, getpid());
    signal(SIGTTOU, SIG_DFL);
    ExecHostAt(slave, args, environment);
  }
  setpgid(job, job);
  tcsetpgrp(slave, job);
  std::string told;
  int status = 0;
  pid_t changed = 0;
  for (int waited = 0; changed == 0 && waited < 30000; waited += 10) {
    changed = waitpid(job, &status, WUNTRACED | WNOHANG);
    if (changed == 0) usleep(10000);
  }
  if (changed != job || !WIFSTOPPED(status)) {
    told = "not stopped\n";
    kill(job, SIGKILL);
  } else {
    tcsetpgrp(slave, getpgrp());
    struct termios now;
    const bool asBefore = tcgetattr(slave, &now) == 0 && now.c_lflag == before.c_lflag &&
                          now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag;
    told = "stopped by " + std::to_string(WSTOPSIG(status)) + "; terminal: " +
           (asBefore ? "as before" : "not as before") + "\n";
    tcsetpgrp(slave, job);
    kill(-job, SIGCONT);
  }
  if (waitpid(job, &status, 0) == job)
    told += WIFEXITED(status) ? "ended " + std::to_string(WEXITSTATUS(status)) + "\n"
                              : "killed by " + std::to_string(WTERMSIG(status)) + "\n";
  _exit(write(report, told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 0 : 1);
}

// A run that stops (here the user's module stops it, as a SIGSTOP of the
// user's would) stops as root's job: root's shell gets its terminal back as
// it was, and continued (fg) the run goes on where it was and takes what
// root types again, to its end.
TEST_F(Handover, ARunThatStopsGivesRootsShellItsTerminalBackAndGoesOnWhenContinued) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  MakeRoot(kUser);
  int master = -1, slave = -1, report[2];
  struct winsize size = {30, 100, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  ASSERT_EQ(pipe(report), 0);
  const pid_t shell =
      StartShellWithAJob(slave, {"--root", root.string()}, {{"KVX_TEST_PLUGIN_STOPS", "1"}}, report[1]);
  ASSERT_GT(shell, 0);
  close(report[1]);
  std::string seen;
  size_t at = 0;
  ASSERT_TRUE(ReadUntil(master, "[continued]", seen, &at)) << seen;
  ASSERT_TRUE(ReadUntil(master, "Command: ", seen, &at)) << seen;
  ASSERT_EQ(write(master, "NOSUCHCOMMAND\r", 14), 14);
  EXPECT_TRUE(ReadUntil(master, "Unknown command \"NOSUCHCOMMAND\".", seen, &at)) << seen;
  EXPECT_TRUE(ReadUntil(master, "Command: ", seen, &at)) << seen;
  ASSERT_EQ(write(master, "\x04", 1), 1);
  seen += ReadUntilClosed(master, shell);
  std::string told;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  EXPECT_EQ(told, "stopped by " + std::to_string(SIGSTOP) + "; terminal: as before\nended 0\n") << seen;
  close(slave);
  close(master);
}

// Where no job-control shell waits for root's process (its process group is
// orphaned: here it leads the session of root's terminal, or runs under
// `script -c`), a run that stops does not stop root's process with it, which
// would hang root's terminal: root is told at the terminal, and root's
// Ctrl-C ends the stopped run, by its SIGINT where that ends it (a run of a
// script), else by the SIGTERM that follows (the host at its prompt takes
// Ctrl-C for a key); a run that ignores both and stops itself again each
// time it is continued ends by the SIGKILL after them, and root is told so.
// Root's terminal is as it was.
TEST_F(Handover, ARunThatStopsWhereNoShellWaitsIsEndedByRootsCtrlC) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  MakeRoot(kUser);
  const struct {
    const char* what;
    bool script, deaf, underScript;
    int signal;
  } cases[] = {
      {"a script", true, false, false, SIGINT},
      {"at the prompt", false, false, false, SIGTERM},
      {"a deaf run", true, true, false, SIGKILL},
      {"a deaf run under script -c", true, true, true, SIGKILL},
  };
  const std::string told = "kalvex-host: the run stopped (SIGSTOP), and nothing here continues it; this terminal's "
                           "modes are as they were before it: Ctrl-C ends it (SIGTERM 2 s later, SIGKILL 5 s later, "
                           "where it has not ended)",
                    killed = "kalvex-host: the run did not end by SIGINT or SIGTERM within 5 s: SIGKILL ends it";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int master = -1, slave = -1;
    struct winsize size = {30, 100, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    std::vector<std::string> args = {"--root", root.string()};
    if (c.script) args.insert(args.end(), {"--script", Script("").string()});
    std::vector<std::pair<const char*, const char*>> environment = {{"KVX_TEST_PLUGIN_STOPS", "1"}};
    if (c.deaf) environment = {{"KVX_TEST_PLUGIN_DEAF", "1"}};
    const pid_t pid = c.underScript ? StartUnderScript(slave, args, environment)
                                    : StartAtTerminal(slave, args, environment);
    ASSERT_GT(pid, 0);
    std::string seen;
    size_t at = 0;
    ASSERT_TRUE(ReadUntil(master, told, seen, &at)) << seen;
    ASSERT_EQ(write(master, "\x03", 1), 1);
    int status = 0;
    seen += ReadUntilClosed(master, pid, &status);
    // script -e ends as its command did, 128 and the signal for a signal.
    if (c.underScript)
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal) << status << "\n" << seen;
    else
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status << "\n" << seen;
    EXPECT_EQ(seen.find(killed) != std::string::npos, c.deaf) << seen;
    // Told once: root's Ctrl-C is not asked for again.
    EXPECT_EQ(seen.find(told, at), std::string::npos) << seen;
    ExpectModesAsBefore(slave, before);
    close(slave);
    close(master);
  }
}

// The lines of a file once it holds `last` (thirty seconds at most).
std::string ReadOnceItHolds(const fs::path& file, const std::string& last) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(file);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (text.find(last) != std::string::npos) break;
    usleep(20000);
  }
  return text;
}

// The user's module leaves a process in a session of its own, out of reach
// of the kill of the run's process group, holding what the run was given.
// Once the run has ended it neither reads the line root types next, nor
// writes on root's terminal, nor turns its echo off, and nothing of it keeps
// root's terminal open. The process that stayed root for the run is none
// of the user's to read or trace.
TEST_F(Handover, NothingTheUsersRunLeftBehindReachesRootsTerminal) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  MakeRoot(kUser);
  const fs::path record = root / "escapee.txt";
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  struct termios before;
  ASSERT_EQ(tcgetattr(slave, &before), 0);
  const pid_t pid = StartAtTerminal(slave, {"--root", root.string(), "--script", Script("").string()},
                                    {{"KVX_TEST_PLUGIN_ESCAPES", record.c_str()}, {"KVX_TEST_PLUGIN_PROBE_PARENT", "1"}});
  ASSERT_GT(pid, 0);
  int status = 0;
  std::string seen = ReadUntilClosed(master, pid, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << seen;
  // Root types the next line at its shell.
  ASSERT_EQ(write(master, "typed\n", 6), 6);
  // (Its last line is a "done" of its own: an outcome's "done" ends a line
  // it began.)
  const std::string told = ReadOnceItHolds(record, "\ndone\n");
  pid_t escapee = 0;
  std::istringstream(told.substr(told.find("pid ") == 0 ? 4 : told.size())) >> escapee;
  struct Killed {
    pid_t pid;
    ~Killed() {
      if (pid > 0) kill(pid, SIGKILL);
    }
  } killed{escapee};
  ASSERT_GT(escapee, 0) << told;
  ASSERT_NE(told.find("done\n"), std::string::npos) << told;
  EXPECT_NE(told.find("read: [] "), std::string::npos) << told;
  EXPECT_NE(told.find("write: "), std::string::npos) << told;
  EXPECT_EQ(told.find("write: done"), std::string::npos) << told;
  EXPECT_EQ(told.find("echo off: done"), std::string::npos) << told;
  // The line waits for root's shell, and the terminal is as it was.
  ExpectModesAsBefore(slave, before);
  ASSERT_EQ(fcntl(slave, F_SETFL, O_NONBLOCK), 0);
  char line[64];
  const ssize_t n = read(slave, line, sizeof line);
  EXPECT_EQ(std::string(line, n > 0 ? static_cast<size_t>(n) : 0), "typed\n");
  // No descriptor of root's terminal is the user's: once root's own is
  // closed, nothing holds it.
  close(slave);
  bool closed = false;
  seen += ReadUntilClosed(master, -1, nullptr, &closed);
  EXPECT_TRUE(closed) << "a process of the user's still holds root's terminal";
  EXPECT_EQ(seen.find("[written after the run]"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[parent of the run: uid 0; environ: refused; fd: refused; mem: refused; read: refused; "
                      "trace: refused]"),
            std::string::npos)
      << seen;
  close(master);
}

// The variables the user's module sees, each "NAME=value", when root runs
// the host on the root with this environment and no terminal.
std::set<std::string> EnvironmentSeen(const fs::path& root, const fs::path& script,
                                      const std::vector<std::string>& environment, std::string* output) {
  const fs::path out = root.parent_path() / "environment.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int none = open("/dev/null", O_RDONLY), file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(none, 0);
    dup2(file, 1);
    dup2(file, 2);
    close_range(3, ~0U, 0);
    // The sanitizers' settings of the test, and then only what is given.
    std::vector<std::string> kept;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = getenv(name)) kept.push_back(std::string(name) + "=" + value);
    clearenv();
    for (const std::string& entry : kept) putenv(const_cast<char*>(entry.c_str()));
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    execl(KVX_HOST_PROGRAM, "kalvex-host", "--root", root.c_str(), "--script", script.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  output->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::set<std::string> seen;
  std::istringstream lines(*output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("[env] ", 0) != 0) continue;
    // The sanitizers' settings, which a build with them hands on.
    const std::string variable = line.substr(6);
    if (variable.rfind("ASAN_OPTIONS=", 0) != 0 && variable.rfind("UBSAN_OPTIONS=", 0) != 0 &&
        variable.rfind("LSAN_OPTIONS=", 0) != 0)
      seen.insert(variable);
  }
  // The program's own, which it adds as it starts where the system gives
  // huge pages (docs/architecture.md).
  seen.erase("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
  return seen;
}

// The run that becomes a user's starts from a login's environment: the
// user's home, names and shell, the system's PATH, and of root's only the
// terminal's type, the locale and the system's own variables; never root's
// home, secrets or agent.
TEST_F(Handover, TheUsersRunStartsFromALoginsEnvironmentWithNothingOfRoots) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  const passwd* nobody = getpwuid(65534);
  const struct {
    uid_t uid;
    std::string home, name, shell;
  } cases[] = {
      {kUser, "/", std::to_string(kUser), "/bin/sh"},
      {65534, nobody != nullptr ? nobody->pw_dir : "", nobody != nullptr ? nobody->pw_name : "",
       nobody != nullptr ? nobody->pw_shell : ""},
  };
  for (const auto& c : cases) {
    if (c.name.empty()) continue;  // no account of that number here
    SCOPED_TRACE(c.uid);
    fs::remove_all(root);
    MakeRoot(c.uid);
    std::string output;
    const std::set<std::string> seen =
        EnvironmentSeen(root, Script(""),
                        {"HOME=/root", "ROOTS_SECRET=s3cret", "SSH_AUTH_SOCK=/tmp/agent.sock", "PATH=/root/bin:/usr/bin:/bin",
                         "LANG=C.UTF-8", "TERM=vt100", "KVX_TEST_PLUGIN_ENVIRONMENT=1"},
                        &output);
    const std::set<std::string> expected = {"HOME=" + c.home,
                                            "USER=" + c.name,
                                            "LOGNAME=" + c.name,
                                            "SHELL=" + c.shell,
                                            "PATH=/usr/local/bin:/usr/bin:/bin",
                                            "LANG=C.UTF-8",
                                            "TERM=vt100",
                                            "KALVEX_ROOT=" + fs::canonical(root).string(),
                                            "KVX_TEST_PLUGIN_ENVIRONMENT=1"};
    EXPECT_EQ(seen, expected) << output;
  }
}

// Root's job, as a script of root's starts the host on the user's root
// (no terminal): with a root-only file open as descriptor 3, its log as 4
// (appended to), the lock of its jobs held with `flock` as 9, a key in its
// session keyring, a raised priority, real-time scheduling and I/O, raised
// limits of both, an OOM adjustment, a signal blocked and one ignored, a
// timer, a personality flag, a parent-death signal, `securebits` (by
// default no_setuid_fixup, as `setpriv --securebits +no_setuid_fixup` or
// systemd's SecureBits= set it) and a secret in its environment; with
// `leadsGroup` the job leads a process group of its own, as a job of a
// shell's does. The user's module notes what of that it finds in its own
// process and leaves a process behind, holding whatever the run held. The
// module's notes, and whether root's next job takes the lock. (Raised
// limits and a lowered OOM adjustment take where root holds
// CAP_SYS_RESOURCE, which a container's root may lack.)
struct RootsJob {
  std::string output;    // what the run wrote
  bool lockFree = false;  // root's next job takes the lock once the run ended
};

RootsJob RunRootsJob(const fs::path& base, const fs::path& root, const fs::path& script, bool leadsGroup = false,
                     int securebits = SECBIT_NO_SETUID_FIXUP) {
  const fs::path secret = base / "secret", log = base / "jobs.log", lock = base / "jobs.lock",
                 out = base / "job.txt", left = root / "left.pid";
  std::ofstream(secret) << "the-secret-of-root";
  std::ofstream(log) << "root's log\n";
  chmod(secret.c_str(), 0600);
  chmod(log.c_str(), 0600);
  const pid_t pid = fork();
  if (pid == 0) {
    const int none = open("/dev/null", O_RDONLY), file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(none, 0);
    dup2(file, 1);
    dup2(file, 2);
    const int terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal >= 0) ioctl(terminal, TIOCNOTTY);
    close_range(3, ~0U, 0);
    // exec 3<secret 4>>jobs.log 9>jobs.lock; flock 9
    if (dup2(open(secret.c_str(), O_RDONLY), 3) != 3 || dup2(open(log.c_str(), O_WRONLY | O_APPEND), 4) != 4 ||
        dup2(open(lock.c_str(), O_RDWR | O_CREAT, 0600), 9) != 9 || flock(9, LOCK_EX) != 0)
      _exit(126);
    close_range(5, 8, 0);
    syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, "kvx-test-root");
    const long key = syscall(SYS_add_key, "user", "kvx-root-key", "key-of-root", 11, KEY_SPEC_SESSION_KEYRING);
    setpriority(PRIO_PROCESS, 0, -5);
    const struct sched_param realtime = {1};
    sched_setscheduler(0, SCHED_RR, &realtime);
    syscall(SYS_ioprio_set, 1, 0, (1 << 13) | 4);
    const struct rlimit raised = {40, 40}, highest = {99, 99};
    setrlimit(RLIMIT_NICE, &raised);
    setrlimit(RLIMIT_RTPRIO, &highest);
    std::ofstream("/proc/self/oom_score_adj") << "-500";
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    signal(SIGHUP, SIG_IGN);
    const struct itimerval timer = {{0, 0}, {1000, 0}};
    setitimer(ITIMER_REAL, &timer, nullptr);
    personality(ADDR_NO_RANDOMIZE);
    prctl(PR_SET_PDEATHSIG, SIGUSR2);
    if (prctl(PR_SET_SECUREBITS, securebits) != 0 || (leadsGroup && setpgid(0, 0) != 0)) _exit(125);
    std::vector<std::string> kept;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
      if (const char* value = getenv(name)) kept.push_back(std::string(name) + "=" + value);
    clearenv();
    for (const std::string& entry : kept) putenv(const_cast<char*>(entry.c_str()));
    setenv("SECRET_OF_ROOT", "s3cret", 1);
    setenv("KVX_TEST_PLUGIN_PROBE_ROOTS", "1", 1);
    setenv("KVX_TEST_PLUGIN_KEY", "kvx-root-key", 1);
    setenv("KVX_TEST_PLUGIN_KEY_NUMBER", std::to_string(key).c_str(), 1);
    setenv("KVX_TEST_PLUGIN_LEAVES", left.c_str(), 1);
    execl(KVX_HOST_PROGRAM, "kalvex-host", "--root", root.c_str(), "--script", script.c_str(), nullptr);
    _exit(127);
  }
  RootsJob job;
  int status = 0;
  waitpid(pid, &status, 0);
  std::ifstream in(out);
  job.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  job.output += "\nstatus " + std::to_string(status);
  // The process the module left behind, once it told its number.
  pid_t behind = 0;
  if (job.output.find("[test plug-in loaded]") != std::string::npos)
    std::istringstream(ReadOnceItHolds(left, "\n")) >> behind;
  const int next = open(lock.c_str(), O_RDWR | O_CLOEXEC);
  job.lockFree = next >= 0 && flock(next, LOCK_EX | LOCK_NB) == 0;
  if (next >= 0) close(next);
  if (behind > 0) kill(behind, SIGKILL);
  std::ifstream logIn(log);
  job.output += "\nlog: " + std::string(std::istreambuf_iterator<char>(logIn), std::istreambuf_iterator<char>());
  return job;
}

// Nothing of root's process reaches the user's module: no descriptor of
// root's (it can neither read root's file, nor append to root's log, nor
// leave a process behind that keeps root's lock), no environment string of
// root's even where the kernel keeps them, no key of root's session, no
// priority, scheduling or I/O class of root's nor limits that would let it
// raise its own, no OOM adjustment, and nothing an exec would hand on:
// blocked or ignored signals, timers, personality, parent-death signal,
// capabilities, securebits; nor root's session, whether root's job leads a
// process group (root's process then waits for the run) or not, and the
// run's status comes back.
TEST_F(Handover, TheUsersModuleFindsNothingOfRootsProcess) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  MakeRoot(kUser);
  const struct {
    bool leadsGroup;
    std::string script;
    int status;
  } cases[] = {{false, "", 0}, {true, "NOSUCHCOMMAND\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leadsGroup ? "root's job leads a process group" : "root's job leads none");
    const RootsJob job = RunRootsJob(base, root, Script(c.script), c.leadsGroup);
    if (job.output.find("\nstatus " + std::to_string(125 << 8)) != std::string::npos)
      GTEST_SKIP() << "root here may not set securebits (CAP_SETPCAP)";
    EXPECT_NE(job.output.find("[test plug-in loaded]"), std::string::npos) << job.output;
    EXPECT_NE(job.output.find("\nstatus " + std::to_string(c.status << 8)), std::string::npos) << job.output;
    EXPECT_TRUE(job.lockFree) << "a process the user's module left behind holds root's lock";
    const fs::path named = fs::canonical(base);  // as the kernel names a descriptor's file
    for (const std::string& rootsOwn : {(named / "secret").string(), (named / "jobs.log").string(),
                                        (named / "jobs.lock").string(), std::string("the-secret-of-root"),
                                        std::string("[appended]"), std::string("SECRET_OF_ROOT"),
                                        std::string("key-of-root")})
      EXPECT_EQ(job.output.find(rootsOwn), std::string::npos) << rootsOwn << " in\n" << job.output;
    EXPECT_NE(job.output.find("[probe] environ: KVX_TEST_PLUGIN_PROBE_ROOTS=1"), std::string::npos) << job.output;
    EXPECT_NE(job.output.find("[probe] key: none"), std::string::npos) << job.output;
    EXPECT_NE(job.output.find("[probe] key by number: none"), std::string::npos) << job.output;
    // The one signal ignored is the program's own (a write past the file-size
    // limit fails instead, docs/architecture.md).
    for (const std::string& found :
         {std::string("nice: 0"), std::string("policy: 0"), std::string("io class: 0"), std::string("nice limit: 0 0"),
          std::string("realtime limit: 0 0"), std::string("oom adjustment: 0"), std::string("blocked:\n"),
          "ignored: " + std::to_string(SIGXFSZ) + "\n", std::string("timer: 0"), std::string("personality: 0"),
          std::string("parent-death signal: 0"), std::string("capabilities: 0 0 0"), std::string("securebits: 0\n"),
          std::string("session leader: yes")})
      EXPECT_NE(job.output.find("[probe] " + found), std::string::npos) << found << " in\n" << job.output;
  }
}

// Where a lock bit holds root's securebits that keep capabilities, the run
// is not handed over: it ends with status 1 and says why, and nothing of
// the user's runs.
TEST_F(Handover, ARunWhoseSecurebitsCannotBeClearedIsNotHandedOver) {
  if (geteuid() != 0) GTEST_SKIP() << "only root runs programs for other users";
  MakeRoot(kUser);
  const RootsJob job =
      RunRootsJob(base, root, Script(""), false, SECBIT_NO_SETUID_FIXUP | SECBIT_NO_SETUID_FIXUP_LOCKED);
  if (job.output.find("\nstatus " + std::to_string(125 << 8)) != std::string::npos)
    GTEST_SKIP() << "root here may not set securebits (CAP_SETPCAP)";
  EXPECT_NE(job.output.find("kalvex-host: cannot act as 54321, whose root it is: root's securebits no_setuid_fixup "
                            "and keep_caps, which keep a set-uid program's capabilities when it gives up root, cannot "
                            "be cleared (a lock bit holds them): Operation not permitted"),
            std::string::npos)
      << job.output;
  EXPECT_NE(job.output.find("\nstatus 256"), std::string::npos) << job.output;
  EXPECT_EQ(job.output.find("[test plug-in loaded]"), std::string::npos) << job.output;
}

// The descriptors a process holds, each with whether an exec closes it.
std::vector<std::pair<std::string, bool>> Descriptors(pid_t pid) {
  std::vector<std::pair<std::string, bool>> found;
  const std::string folder = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder + "/fd", ec)) {
    const std::string fd = entry.path().filename().string();
    if (std::stoi(fd) < 3) continue;
    std::ifstream info(folder + "/fdinfo/" + fd);
    std::string line;
    unsigned long flags = 0;
    while (std::getline(info, line))
      if (line.rfind("flags:", 0) == 0) flags = std::stoul(line.substr(6), nullptr, 8);
    found.emplace_back(fs::read_symlink(entry.path(), ec).string(), (flags & O_CLOEXEC) != 0);
  }
  return found;
}

// Whether the process waits in a sleep of its own (the module's load).
bool Sleeping(pid_t pid) {
  std::ifstream call("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  if (!(call >> number)) return false;
#ifdef SYS_nanosleep
  if (number == SYS_nanosleep) return true;
#endif
  return number == SYS_clock_nanosleep;
}

// While the program runs (here: while a module loads, after the run has
// read the kernel's files of its start, opened its script, registry and
// root), every descriptor it holds beyond the standard ones is closed by
// an exec.
TEST_F(Handover, EveryDescriptorTheProgramHoldsIsClosedOnExec) {
  MakeRoot(0);
  const fs::path script = Script("");
  const pid_t pid = fork();
  if (pid == 0) {
    const int none = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(none, fd);
    // Only the standard descriptors: whatever else the program holds, it opened.
    close_range(3, ~0U, 0);
    setenv("KVX_TEST_PLUGIN_LOAD_MS", "600000", 1);
    execl(KVX_HOST_PROGRAM, "kalvex-host", "--root", root.c_str(), "--script", script.c_str(), nullptr);
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!Sleeping(pid) && std::chrono::steady_clock::now() < deadline) usleep(10000);
  const bool sleeping = Sleeping(pid);
  const auto descriptors = Descriptors(pid);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(sleeping) << "the module's load was never reached";
  EXPECT_FALSE(descriptors.empty());
  for (const auto& [file, closed] : descriptors) EXPECT_TRUE(closed) << file << " outlives an exec";
}

}  // namespace
