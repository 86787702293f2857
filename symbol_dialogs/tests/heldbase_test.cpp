// A base of settings and symbols that another program holds: a new symbol's
// dialog says so once and ends as cancelled, so the command places nothing.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"

namespace {

// Another process holding the base exclusively (a writer in the middle of its
// transaction) for the object's lifetime.
class HeldBase {
 public:
  explicit HeldBase(const std::string& path) {
    if (pipe(m_ready) != 0 || pipe(m_release) != 0) return;
    m_child = fork();
    if (m_child == 0) {
      sqlite3* db = nullptr;
      char c = '0';
      if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
          sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE defsAttribs SET avValue = avValue", nullptr, nullptr, nullptr) ==
              SQLITE_OK) {
        c = '1';
      }
      if (write(m_ready[1], &c, 1) != 1 || read(m_release[0], &c, 1) != 1) _exit(2);
      sqlite3_close(db);  // rolls back
      _exit(0);
    }
    char held = 0;
    m_held = m_child > 0 && read(m_ready[0], &held, 1) == 1 && held == '1';
  }
  ~HeldBase() {
    if (m_child > 0) {
      char go = 'x';
      if (write(m_release[1], &go, 1) == 1) waitpid(m_child, nullptr, 0);
    }
    for (int fd : {m_ready[0], m_ready[1], m_release[0], m_release[1]})
      if (fd >= 0) close(fd);
  }
  bool Held() const { return m_held; }

 private:
  int m_ready[2] = {-1, -1}, m_release[2] = {-1, -1};
  pid_t m_child = -1;
  bool m_held = false;
};

TEST_F(TamselTest, ANewSymbolOverAHeldBaseSaysSoOnceAndEndsTheCommand) {
  const struct {
    const char* name;
    SymbolDialogProc proc;
  } cases[] = {{"section", SectionSymbol},   {"break", DivisionSymbol},    {"level", LvlMrkSymbol},
               {"note", MrkCmmSymbol},       {"node", JpntSymbol},         {"axis grid", CoordLineSymbol},
               {"boundary", BoundHatchSymbol}, {"weld", WeldSymbol}};
  {
    HeldBase held(m_db);
    ASSERT_TRUE(held.Held());
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      kvx::ScriptedUiDriver driver;
      kvx::ScopedUiDriver scope(&driver);
      driver.QueueLine("dlg show");  // an open dialog would print itself
      driver.QueueLine("dlg ok");
      Returned result(Run(c.proc));  // cancelled: none, or an empty block
      EXPECT_TRUE(result.block == nullptr || result.block->IsEmpty());
      ASSERT_EQ(driver.Boxes().size(), 1u);
      EXPECT_NE(driver.Boxes()[0].text.find("используется другой программой"), std::string::npos)
          << driver.Boxes()[0].text;
      EXPECT_TRUE(driver.Transcript().empty()) << driver.Transcript()[0];
    }
  }
  // Once the other program lets go, the same command works.
  Answer({"dlg ok"});
  Returned section(Run(SectionSymbol));
  ASSERT_NE(section.block, nullptr);
  EXPECT_EQ(Params(section.block), "1=8 2=3 3=1 4=2 5=10 6=2");
  EXPECT_TRUE(m_ui.Boxes().empty());
}

}  // namespace
