// The tests' catalog module through the host program: an object placed and
// copied, saved, the drawing opened again, the original edited by
// double-click and saved again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "catalog_fixture.h"
#include "data/testing.h"
#include "host/host.h"
#include "placed_objects.h"
#include "registry/FxSettings.h"
#include "session_fixture.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

// How often the catalog prompt was shown.
size_t Prompts(const std::string& output) {
  size_t count = 0;
  for (size_t at = output.find("<Kalvex>:"); at != std::string::npos; at = output.find("<Kalvex>:", at + 1)) ++count;
  return count;
}

// A root with the development configuration and the tests' catalog.
void PrepareCatalogRoot(const TestRoot& root) {
  const std::string build = std::filesystem::path(KVX_BELVIK).parent_path().parent_path().string();
  ASSERT_EQ(kvx::test::InstallDevConfig(build, root.Path()), 0);
  kvx::belviktest::PrepareCatalog(root.Path());
}

// Runs the host program on a script in the root; its exit status.
int RunHost(const TestRoot& root, const std::string& script, const std::string& options, std::string* output) {
  const std::string path = root.Path() + "/run.scr";
  TestRoot::WriteFile(path, script);
  return kvx::test::RunHostScript(root, path, options, output);
}

TEST(BelvikProgram, APlacedObjectIsSavedOpenedEditedAndSavedAgainBesideItsCopy) {
  TestRoot root;
  TestRoot::WriteFile(root.Path() + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app",
                      std::string(KVX_BELVIK_TESTMODULE) + "\n");
  std::string output;
  std::string first = root.Path() + "/first.dxf", second = root.Path() + "/second.dxf";
  ASSERT_EQ(RunHost(root, "kxtplace\n100,100\n90\nkxtcopy\n100,100\n0,200\n", "--save " + first, &output), 0)
      << output;
  std::string text = TestRoot::ReadFile(first);
  EXPECT_NE(text.find("\nINSERT\n"), std::string::npos);
  EXPECT_NE(text.find("\nAPP_KALVEX\n"), std::string::npos);
  auto placed = kvx::test::ReadPlacedObjects(first);
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].xdata,
            (std::vector<double>{221001, 1205, 2, 1, 1.0, 1, 7, 3, 1003, 1, 1007, 5, 1100, 1, 1110, 1}));
  EXPECT_EQ(placed[1].block, placed[0].block);

  ASSERT_EQ(RunHost(root, "dblclick 100,100\n", "--open " + first + " --save " + second, &output), 0) << output;
  auto edited = kvx::test::ReadPlacedObjects(second);
  ASSERT_EQ(edited.size(), 2u);
  // The copy keeps its definition; the edited object stands where it stood.
  EXPECT_EQ(edited[0].block, "OBJ1205");
  EXPECT_EQ(edited[0].definitionEntities, placed[0].definitionEntities);
  EXPECT_EQ(edited[0].position, ZcGePoint3d(100, 300, 0));
  EXPECT_EQ(edited[1].position, ZcGePoint3d(100, 100, 0));
  EXPECT_EQ(edited[1].xdata,
            (std::vector<double>{221001, 1205, 2, 1, 2.0, 1, 7, 3, 1003, 1, 1007, 5, 1100, 1, 1110, 1}));
  EXPECT_NE(edited[1].block, "OBJ1205");
}

// In a child before it runs the program: every flush of a file to its
// device fails with EIO, as on a failing disk.
bool FlushesFail() {
  struct sock_filter rules[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 1, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fdatasync, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog program = {static_cast<unsigned short>(sizeof rules / sizeof rules[0]), rules};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The catalog module's command log that cannot be written, on a full disk
// or a disk whose flushes fail, fails the run that kept it (status 1) and
// names it, once the box has told the user; a command's own work goes on.
TEST(BelvikProgram, ACommandLogThatCannotBeWrittenFailsTheRun) {
  const struct {
    const char* what;
    bool flushesFail;  // else the log's folder is a full file system
  } cases[] = {{"flushes that fail", true}, {"a full disk", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TestRoot root;
    PrepareCatalogRoot(root);
    const std::string folder = root.Path() + "/Documents/Kalvex DIVO", log = folder + "/DOLOG.txt";
    std::filesystem::create_directories(folder);
    // Settled first: what the host and the module store once (the menu,
    // then the mark that it is in) is stored.
    std::string output;
    for (int settling = 0; settling < 2; ++settling) ASSERT_EQ(RunHost(root, "", "", &output), 0) << output;
    std::filesystem::remove(log);
    std::function<void()> unmount = [] {};
    if (!c.flushesFail) {
      if (std::system(("mount -t tmpfs -o size=16k tmpfs '" + folder + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
      unmount = [folder] { [[maybe_unused]] const int status = std::system(("umount '" + folder + "'").c_str()); };
      std::ofstream(folder + "/filler") << std::string(64 * 1024, 'x');
    }
    const std::string script = root.Path() + "/run.scr", out = root.Path() + "/out.txt";
    TestRoot::WriteFile(script, "REGEN\n");
    const pid_t pid = fork();
    if (pid == 0) {
      const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      dup2(file, 1);
      dup2(file, 2);
      if (c.flushesFail && !FlushesFail()) _exit(126);
      execl(KVX_HOST_PROGRAM, "kalvex-host", "--root", root.Path().c_str(), "--script", script.c_str(), nullptr);
      _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    unmount();
    output = TestRoot::ReadFile(out);
    ASSERT_NE(WEXITSTATUS(status), 126) << "no filter of system calls can be set here";
    EXPECT_EQ(WEXITSTATUS(status), 1) << output;
    EXPECT_NE(output.find("Error on create log file: "), std::string::npos) << output;
    EXPECT_NE(output.find("kalvex-host: a store was not made: " + log + ": the log could not be written"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Regenerating model."), std::string::npos) << output;
  }
}

// A selection stored as a new object of the user base through the catalog
// database library, read back from it and placed again, through the host.
TEST(BelvikProgram, ASelectionStoredInTheUserBaseIsPlacedAgainFromIt) {
  TestRoot root;
  const std::string build = std::filesystem::path(KVX_BELVIK).parent_path().parent_path().string();
  ASSERT_EQ(kvx::test::InstallDevConfig(build, root.Path()), 0);
  TestRoot::WriteFile(root.Path() + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app",
                      std::string(KVX_BELVIK_TESTMODULE) + "\n");
  const std::string lines = root.Path() + "/lines.dxf", stored = root.Path() + "/stored.dxf";
  {
    ZcDbDatabase db;
    ZcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    for (auto* line : {new ZcDbLine(ZcGePoint3d(10, 20, 0), ZcGePoint3d(110, 20, 0)),
                       new ZcDbLine(ZcGePoint3d(10, 20, 0), ZcGePoint3d(10, 70, 0))}) {
      ZcDbObjectId id;
      space->appendZcDbEntity(id, line);
      line->close();
    }
    space->close();
    ASSERT_EQ(kvx::host::WriteDxfFile(&db, lines.c_str()), Zcad::eOk);
  }
  std::string output;
  ASSERT_EQ(RunHost(root, "kxtuser\nW\n0,0\n200,200\n\n500,500\n\n", "--open " + lines + " --save " + stored, &output),
            0)
      << output;
  EXPECT_NE(output.find("Объект 1 сохранен в базе пользователя."), std::string::npos) << output;
  const std::string user = root.Path() + "/Data/user.db";
  EXPECT_EQ(kvx::testing::Rows(user, "SELECT a0, a1 FROM a210"), "1|Сохраненный объект");
  EXPECT_EQ(kvx::testing::Rows(user, "SELECT c1, c4, c7 FROM c000 WHERE c4 = 1"), "obj1|1|4");
  EXPECT_EQ(kvx::testing::Rows(user, "SELECT count(*) FROM a0920"), "2");
  // The drawing keeps the two lines and gains the object read from the base.
  auto placed = kvx::test::ReadPlacedObjects(stored);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].position, ZcGePoint3d(500, 500, 0));
  EXPECT_EQ(placed[0].definitionEntities, 2);
  ASSERT_GE(placed[0].xdata.size(), 4u);
  EXPECT_EQ(placed[0].xdata[1], 1.0 + 0xFFFFFF);
  EXPECT_EQ(placed[0].xdata[3], 1.0);  // the front view
}

// Rows of host commands through the host program: the lines of a row's
// text run in order, each answering what the line before it asked, before
// the script's next line; a row that sends itself ends, whether its name
// answers the prompt on the line of "kxCom" or on a line of its own.
TEST(BelvikProgram, TheLinesOfAHostCommandRowRunInOrderAndARowThatSendsItselfEnds) {
  TestRoot root;
  PrepareCatalogRoot(root);
  std::string output;
  EXPECT_EQ(RunHost(root, "kxCom\ntSetVar\nSETVAR\nDIMSCALE\n\n", "", &output), 0) << output;
  EXPECT_TRUE(InOrder(output, {"Enter variable name:", "Enter new value for DIMSCALE <1>:", "Enter variable name:",
                               "Enter new value for DIMSCALE <3.5>:"}))
      << output;
  EXPECT_EQ(output.find("Unknown"), std::string::npos) << output;

  for (const char* row : {"tLoop", "tLoopAsk"}) {
    EXPECT_NE(RunHost(root, std::string("kxCom\n") + row + "\n", "", &output), 0) << output;
    EXPECT_EQ(Prompts(output), 101u) << row;  // the typed run and a hundred sent ones
    EXPECT_NE(output.find("Text sent for execution was refused"), std::string::npos) << output;
    EXPECT_EQ(output.find("Unknown"), std::string::npos) << output;
    EXPECT_EQ(output.find("The input ended"), std::string::npos) << output;
  }
}

// A row that sends itself twice ends after a bounded number of runs; the
// script's next lines run and the drawing is saved.
TEST(BelvikProgram, ARowThatSendsItselfTwiceEndsAndTheScriptGoesOn) {
  TestRoot root;
  PrepareCatalogRoot(root);
  std::string output;
  const std::string drawing = root.Path() + "/fan.dxf";
  EXPECT_NE(RunHost(root, "kxCom tFan2\nSETVAR\nDIMSCALE\n4\n", "--save " + drawing, &output), 0);
  EXPECT_EQ(Prompts(output), 201u);  // the typed run and two hundred sent ones
  EXPECT_TRUE(InOrder(output, {"text sent on behalf of one typed command started more than 200 commands",
                               "Enter new value for DIMSCALE <1>: 4"}))
      << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
  EXPECT_NE(output.find("run.scr:1: Text sent for execution was refused"), std::string::npos)
      << output.substr(output.size() > 3000 ? output.size() - 3000 : 0);
  EXPECT_EQ(output.find("Функция не выполнена"), std::string::npos);
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> saved = kvx::host::ReadDxfFile(drawing.c_str(), report);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->dimscale(), 4.0);
}

// A catalog command that failed ends the run with status 1 and names the
// failure, whether its box had the error icon or not, and also when text
// another command sent started it or named no command at all; one that did
// its work ends it with 0.
TEST(BelvikProgram, AFailedCatalogCommandEndsTheRunWithStatusOne) {
  TestRoot root;
  PrepareCatalogRoot(root);
  const std::string gone = "Ошибка загрузки библиотеки " + root.Path() + "/Data/gone.so (No such file or directory)";
  const std::string line = root.Path() + "/run.scr:2: Command KXCOM failed: ";
  const struct {
    const char* script;
    std::string failure;  // "" : none
  } cases[] = {
      {"kxCom\ntMissing\n", line + "Функция в библиотеке не найдена"},
      {"kxCom\ntGone\n", line + gone},
      {"kxCom\nnoSuchCommand\n", line + "Не удалось загрузить функции для определения команды"},
      {"kxCom\ntSendMissing\n", "sent \"kxCom tMissing\": Command KXCOM failed: Функция в библиотеке не найдена"},
      {"kxCom\ntSendUnknown\n", "sent \"NOSUCHCMD\": Unknown command \"NOSUCHCMD\"."},
      {"kxCom\ntRegen\n", ""},
      {"kxCom\nkxAbout\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::string output;
    const int status = RunHost(root, c.script, "", &output);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.failure.empty() ? 0 : 1) << output;
    EXPECT_EQ(output.find("kalvex-host: ") != std::string::npos, !c.failure.empty()) << output;
    if (!c.failure.empty()) {
      EXPECT_NE(output.find("kalvex-host: " + c.failure + "\n"), std::string::npos) << output;
    }
  }
}

// The development configuration: Belvik and Quorin from the autoload list,
// Belvik first; the catalog module asks for its menu once, and a menu item
// runs "kxCom" through the host to a command module and back into the
// drawing.
TEST(BelvikProgram, AMenuItemRunsACatalogCommandThroughTheHost) {
  TestRoot root;
  const std::string build = std::filesystem::path(KVX_BELVIK).parent_path().parent_path().string();
  ASSERT_EQ(kvx::test::InstallDevConfig(build, root.Path()), 0);
  const std::string autoload = TestRoot::ReadFile(root.Path() + "/AppData/RUDodo/ZWCAD 2011/AppAutoLoad.app");
  EXPECT_EQ(autoload, std::string(KVX_BELVIK) + "\n" + KVX_QUORIN + "\n");
  kvx::belviktest::PrepareCatalog(root.Path());

  std::string output;
  const std::string drawing = root.Path() + "/menu.dxf";
  ASSERT_EQ(RunHost(root,
                    "menu \"Kalvex/О программе\"\n"
                    "menu \"Kalvex/Обозреватель каталога\"\n"
                    "200\n1\n100,100\n\n",
                    "--save " + drawing, &output),
            0)
      << output;
  // The load the module sends is shown with its answer, as typed.
  EXPECT_TRUE(InOrder(output, {"Загрузка приложения Kalvex завершена...", "Command: menuload\nMenu file to load: KvxExMenu.mns\n",
                               "Menu group \"KVXEX\" loaded from " + root.Path() + "/Support/KvxExMenu.mns",
                               "<Kalvex>:", "[RNM] DlgAbout owner=main", "<Kalvex>:", "[RNM] ExploreDialog owner=main",
                               "[RNM] ObjectCreate owner=main space=working type=200 ", "Укажите точку установки объекта:"}))
      << output;
  auto placed = kvx::test::ReadPlacedObjects(drawing);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].position, ZcGePoint3d(100, 100, 0));
  ASSERT_GE(placed[0].xdata.size(), 2u);
  EXPECT_EQ(placed[0].xdata[1], 200.0);
  // The menu loaded, but the flag waits for the host to remember it.
  EXPECT_EQ(FxSettings().GetDword(FxSettings::kMakerKey, "MenuIns"), 0u);

  // The next run finds the menu in the host's profile: the flag is set and
  // nothing is asked for; the items still run.
  ASSERT_EQ(RunHost(root, "menu \"Kalvex/Настройка\"\n", "", &output), 0) << output;
  EXPECT_EQ(output.find("Menu file to load:"), std::string::npos) << output;
  EXPECT_NE(output.find("[WENCFG] SettingsDialog owner=main ignored=0"), std::string::npos) << output;
  EXPECT_EQ(FxSettings().GetDword(FxSettings::kMakerKey, "MenuIns"), 1u);
  // The command log has a header for each run.
  const std::string log = TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO/DOLOG.txt");
  size_t headers = 0;
  for (size_t at = log.find(" <------  install of Kalvex for "); at != std::string::npos;
       at = log.find(" <------  install of Kalvex for ", at + 1))
    ++headers;
  EXPECT_EQ(headers, 2u);
}

}  // namespace
