// Two runs of the host program that opened one drawing and save it: the
// first save replaces it, the second finds it changed and puts its drawing
// beside it, and its run fails. No run's work is lost unseen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A run of the host program whose script comes through a pipe, line by line
// as the test gives it, and whose output comes back through another.
class HostRun {
 public:
  HostRun(const fs::path& root, const std::vector<std::string>& options) {
    int in[2], out[2];
    // Close-on-exec: another run started later must not hold this one's script open.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(out[1], STDERR_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<const char*> argv{KVX_HOST_PROGRAM, "--root", root.c_str(), "--script", "/dev/stdin"};
      for (const std::string& option : options) argv.push_back(option.c_str());
      argv.push_back(nullptr);
      execv(KVX_HOST_PROGRAM, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  ~HostRun() {
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  // Waits until the output holds `mark`; false when it ends first.
  bool Shows(const std::string& mark) {
    char buffer[4096];
    while (m_output.find(mark) == std::string::npos) {
      pollfd ready{m_out, POLLIN, 0};
      if (poll(&ready, 1, 20000) <= 0) return false;
      const ssize_t got = read(m_out, buffer, sizeof buffer);
      if (got <= 0) return false;
      m_output.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }
  // Gives the last lines and ends the script; the run's status.
  int Finish(const std::string& lines) {
    if (write(m_in, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) return -1;
    close(m_in);
    m_in = -1;
    Shows("\x01");  // the rest of the output, up to its end
    int status = 0;
    if (waitpid(m_pid, &status, 0) != m_pid) return -1;
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Output() const { return m_output; }

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  std::string m_output;
};

class SameDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/samedrawing-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = fs::path(pattern).lexically_normal();
    fs::path folder = root / "AppData" / "RUDodo" / "ZWCAD 2011";
    fs::create_directories(folder);
    std::ofstream(folder / "AppAutoLoad.app") << KVX_TEST_PLUGIN << "\r\n";
    drawing = root / "x.dxf";
    std::ofstream(root / "first.scr") << "tpline 0,0 3000.5,0\n";
    const std::string command = std::string(KVX_HOST_PROGRAM) + " --root " + root.string() + " --script " +
                                (root / "first.scr").string() + " --save " + drawing.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override { fs::remove_all(root); }

  fs::path root, drawing;
};

// A opens X, B opens X, A draws a line and saves, B draws another and saves.
TEST_F(SameDrawing, TheSecondSaveGoesBesideTheDrawingAndFailsItsRun) {
  HostRun a(root, {"--open", drawing.string(), "--save", drawing.string()});
  HostRun b(root, {"--open", drawing.string(), "--save", drawing.string()});
  // Each has read the drawing once it asks for a command.
  ASSERT_TRUE(a.Shows("Command:")) << a.Output();
  ASSERT_TRUE(b.Shows("Command:")) << b.Output();
  EXPECT_EQ(a.Finish("tpline 0,0 4111.5,0\n"), 0) << a.Output();
  EXPECT_EQ(b.Finish("tpline 0,0 4222.5,0\n"), 1) << b.Output();

  const fs::path beside = root / "x.unsaved.dxf";
  const std::string x = Read(drawing), kept = Read(beside);
  EXPECT_NE(x.find("4111.5"), std::string::npos);
  EXPECT_EQ(x.find("4222.5"), std::string::npos);
  EXPECT_NE(x.find("3000.5"), std::string::npos);
  EXPECT_NE(kept.find("4222.5"), std::string::npos);
  EXPECT_EQ(kept.find("4111.5"), std::string::npos);
  const std::string told = "Cannot save \"" + drawing.string() +
                           "\": it changed since it was opened (another program saved it meanwhile); it was not "
                           "replaced. The drawing was saved as \"" +
                           beside.string() + "\" instead.";
  EXPECT_NE(b.Output().find("kalvex-host: " + told), std::string::npos) << b.Output();

  // A run that saves what it opened, alone, replaces it.
  HostRun c(root, {"--open", drawing.string(), "--save", drawing.string()});
  EXPECT_EQ(c.Finish("tpline 0,0 4333.5,0\n"), 0) << c.Output();
  EXPECT_NE(Read(drawing).find("4333.5"), std::string::npos);
  EXPECT_NE(Read(drawing).find("4111.5"), std::string::npos);
}

}  // namespace
