// A base of settings and symbols that another program holds: a new symbol's
// dialog says so once and ends as cancelled, so the command places nothing.
#include <sqlite3.h>

#include "fixture.h"

namespace {

// Another connection holding the base exclusively (a writer in the middle of
// its transaction) for the object's lifetime, as another program would.
class HeldBase {
 public:
  explicit HeldBase(const std::string& path) {
    m_held = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
             sqlite3_exec(m_db, "BEGIN EXCLUSIVE; UPDATE defsAttribs SET avValue = avValue", nullptr, nullptr,
                          nullptr) == SQLITE_OK;
  }
  ~HeldBase() { sqlite3_close(m_db); }  // rolls back
  HeldBase(const HeldBase&) = delete;
  HeldBase& operator=(const HeldBase&) = delete;
  bool Held() const { return m_held; }

 private:
  sqlite3* m_db = nullptr;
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
