// The explorer in the host program under the development configuration, with
// the real catalog module, catalog database library and settings module: the
// menu's explorer entry opens it, a script chooses an object, the preview is
// written as a picture, the settings button opens the settings, and the
// catalog module runs the chosen object's command.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/testing.h"
#include "host_program.h"
#include "save_checks.h"
#include "store_faults.h"

namespace {

class ExplorerRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, m_dir.File("root")), 0);
  }

  // Runs the host program on the script's lines; "" when it ended well, else
  // its output.
  std::string Host(const std::string& lines, const std::string& options) {
    const std::string script = m_dir.File("road.scr");
    std::ofstream(script) << lines;
    return kvx::test::RunHostScript(m_dir.File("root"), script, options, &m_output) == 0 ? "" : m_output;
  }

  bool InOrder(const std::vector<std::string>& texts) const {
    size_t at = 0;
    for (const std::string& text : texts) {
      at = m_output.find(text, at);
      if (at == std::string::npos) return false;
      at += text.size();
    }
    return true;
  }

  std::string Database(const char* name) const { return m_dir.File("root") + "/Data/" + name; }

  kvx::testing::TempDir m_dir;
  std::string m_output;
};

TEST_F(ExplorerRoad, TheMenuOpensTheExplorerAndTheCatalogModuleRunsTheChosenObject) {
  // The I-beam's own row places it through the object properties dialog;
  // here its row sends a host command instead, so the run shows that the
  // catalog module received the object the explorer returned.
  kvx::testing::RunScript(Database("gbases.db"), "UPDATE c000 SET c3 = '', c5 = 'REGEN', c7 = 1001 WHERE c4 = 200");
  const std::string svg = m_dir.File("pictures/run.svg");
  std::filesystem::create_directories(m_dir.File("pictures"));
  const std::string road =
      "menu \"Kalvex/Обозреватель каталога\"\n"
      "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\n"
      "dlg show\n"
      // The explorer's settings button: a layer added to the objects base's list.
      "dlg click 27008\n"
      "dlg show\n"
      "dlg select 12007 \"Справочник наименований слоев по умолчанию/Справочник слоев для объектов из базы "
      "данных\"\n"
      "dlg click 12010\ndlg set 12019 \"Фасады\"\ndlg ok\n"
      "dlg click 8\n"
      "dlg ok\n"
      // The menu's settings entry runs the settings module's export.
      "menu \"Kalvex/Настройка\"\n"
      "dlg show\n"
      "dlg click 8\n";
  ASSERT_EQ(Host(road, "--svg " + svg), "");
  EXPECT_TRUE(InOrder({"<Kalvex>:kxExplorer", "dialog 27001 \"База данных объектов\"", "\"Двутавр\" [selected]",
                       "picture #27007 ", "dialog 12000 \"Настройка\"", "Regenerating model.", "<Kalvex>:kxSettings",
                       "dialog 12000 \"Настройка\""}))
      << m_output;
  EXPECT_EQ(m_output.find("Ошибка"), std::string::npos) << m_output;
  EXPECT_EQ(m_output.find("Не найден"), std::string::npos) << m_output;
  // The picture of the preview lies beside the drawing's picture.
  const std::string picture = kvx::testing::ReadFile(m_dir.File("pictures/run-27001-27007-1.svg"));
  EXPECT_NE(picture.find("<svg"), std::string::npos);
  EXPECT_NE(picture.find("<polyline"), std::string::npos) << picture;
  // The settings opened from the explorer wrote to the objects base only.
  EXPECT_EQ(kvx::testing::Rows(Database("arm.db"), "SELECT count(*) FROM k212 WHERE kt1 = 'Фасады'"), "1");
  EXPECT_EQ(kvx::testing::Rows(Database("user.db"), "SELECT count(*) FROM k212 WHERE kt1 = 'Фасады'"), "0");
}

// Cancelled, the explorer returns nothing and no command runs.
TEST_F(ExplorerRoad, ACancelledExplorerRunsNothing) {
  kvx::testing::RunScript(Database("gbases.db"), "UPDATE c000 SET c3 = '', c5 = 'REGEN', c7 = 1001 WHERE c4 = 200");
  ASSERT_EQ(Host("menu \"Kalvex/Обозреватель каталога\"\n"
                 "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\n"
                 "dlg cancel\n",
                 ""),
            "");
  EXPECT_NE(m_output.find("<Kalvex>:kxExplorer"), std::string::npos) << m_output;
  EXPECT_EQ(m_output.find("Regenerating model."), std::string::npos) << m_output;
  EXPECT_EQ(m_output.find("Ошибка"), std::string::npos) << m_output;
}

// What the catalog cannot do ends the run with status 1, naming why: a row
// that sends the host a command there is not, and the explorer without its
// objects base (it still opens, for the user base).
TEST_F(ExplorerRoad, ACommandThatCannotBeDoneEndsTheRunWithStatusOne) {
  const std::string arm = Database("arm.db");
  const struct {
    const char* what;
    std::string prepare;  // SQL on gbases.db, or "rm" for the objects base
    std::string lines;
    std::string failure;
  } cases[] = {
      {"an unknown host command", "UPDATE c000 SET c3 = '', c5 = 'NOSUCHCMD', c7 = 1001 WHERE c4 = 200",
       "menu \"Kalvex/Обозреватель каталога\"\n"
       "dlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\ndlg ok\n",
       "sent \"NOSUCHCMD\": Unknown command \"NOSUCHCMD\"."},
      {"the objects base missing", "rm", "menu \"Kalvex/Обозреватель каталога\"\ndlg show\ndlg cancel\n",
       "Command KXCOM failed: Не удалось найти файл «" + arm + "»."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.prepare == "rm")
      std::filesystem::remove(arm);
    else
      kvx::testing::RunScript(Database("gbases.db"), c.prepare);
    ASSERT_NE(Host(c.lines, ""), "");
    // "kalvex-host: <the line>: <the failure>"
    const size_t told = m_output.find("kalvex-host: ");
    ASSERT_NE(told, std::string::npos) << m_output;
    EXPECT_NE(m_output.find(": " + c.failure + "\n", told), std::string::npos) << m_output;
  }
  // The explorer said why, and its user base page was still there.
  EXPECT_TRUE(InOrder({"Не удалось найти файл «" + arm + "»", "dialog 27001 \"База данных объектов\""})) << m_output;
}

// The picture "dlg show" writes beside --svg, under a name the run makes up,
// is written as the run's outputs are: never over a file of the run (here
// its script), never through another user's link in a folder others may
// write.
TEST_F(ExplorerRoad, ADialogsPictureReplacesNoFileOfTheRunAndFollowsNoOtherUsersLink) {
  const std::string folder = m_dir.File("pictures"), picture = folder + "/run-27001-27007-1.svg";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
  const std::string lines = "menu \"Kalvex/Обозреватель каталога\"\ndlg show\ndlg cancel\n";
  std::ofstream(picture) << lines;
  EXPECT_NE(kvx::test::RunHostScript(m_dir.File("root"), picture, "--svg " + folder + "/run.svg", &m_output), 0);
  EXPECT_NE(m_output.find("dlg show: \"" + picture + "\" names the file of --script; the picture was not written."),
            std::string::npos)
      << m_output;
  EXPECT_EQ(kvx::testing::ReadFile(picture), lines);
  std::filesystem::remove(picture);

  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a link of another user";
  const std::string precious = m_dir.File("precious");
  std::ofstream(precious) << "precious";
  ASSERT_EQ(symlink(precious.c_str(), picture.c_str()), 0);
  ASSERT_EQ(lchown(picture.c_str(), 1234, 1234), 0);
  EXPECT_NE(Host(lines, "--svg " + folder + "/run.svg"), "");
  EXPECT_NE(m_output.find("dlg show: Cannot save \"" + picture + "\": it is another user's link"), std::string::npos)
      << m_output;
  EXPECT_EQ(kvx::testing::ReadFile(precious), "precious");
}

// A new group that cannot be stored (no file of the run may grow past 1 KB,
// as on a full disk) is told in a box and fails the run with status 1,
// naming the base, which keeps what it held; the explorer opened and
// cancelled ends well under the same limit (after a first run has made
// what the host and the modules make once).
TEST_F(ExplorerRoad, ANewGroupThatCannotBeStoredFailsTheRun) {
  const std::string user = Database("user.db"), script = m_dir.File("store.scr");
  std::ofstream(script) << "";
  ASSERT_TRUE(kvx::test::SettledForAFileSizeLimit(m_dir.File("root"), script));
  const std::string open = "menu \"Kalvex/Обозреватель каталога\"\ndlg click 27000 \"Типовые решения\"\n";
  const struct {
    const char* what;
    std::string lines;
    int status;
  } cases[] = {{"nothing stored", open + "dlg cancel\n", 0},
               {"a new group", open + "dlg click 27082\nmsg ok\ndlg cancel\nmsg ok\n", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = kvx::testing::ReadFile(user);
    std::ofstream(script) << c.lines;
    const kvx::test::LimitedRun run =
        kvx::test::RunHostWithFileSizeLimit(m_dir.File("root"), script, 1024);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_EQ(kvx::testing::ReadFile(user), before);
    if (c.status == 0) continue;
    EXPECT_NE(run.output.find("** "), std::string::npos) << run.output;
    // The command ends on the box of the store, or fails for the store.
    EXPECT_TRUE(run.output.find("Command KXCOM ended with the error \"Ошибка записи") != std::string::npos ||
                run.output.find("failed: a store was not made: " + user + ": ") != std::string::npos)
        << run.output;
  }
}

// Every store of the explorer and of the object properties under every way a
// store fails (a file-size limit, the base, its folder or its mount
// read-only, a full disk, another program holding, deleting or renaming the
// base once the dialog is open): each is told, and the command goes on as
// the user does, to an object placed and regenerated (REGEN, a command run
// inside it); the run ends with status 1, the command failing for the store
// and naming the base, and the base is left as it was. The dialogs opened
// and left without a store end well under each, the object placed too.
TEST_F(ExplorerRoad, EveryStoreOfTheExplorerFailsTheRunUnderEveryFault) {
  const std::string root = m_dir.File("root");
  kvx::testing::RunScript(Database("user.db"), "INSERT INTO a718 (ia, ip, a1) VALUES (2, 1, 'Опоры');"
                                               "INSERT INTO a210 (a0, a1) VALUES (7, 'Опора');"
                                               "INSERT INTO a220 (a0, b0) VALUES (7, 2);");
  const std::string explorer = "menu \"Kalvex/Обозреватель каталога\"\ndlg click 27000 \"Типовые решения\"\n";
  const std::string book = "kxCom\nobj200\ndlg click 27096\n";
  const std::string objects =
      "menu \"Kalvex/Обозреватель каталога\"\ndlg select 27020 \"Металлические конструкции/Швеллеры/Швеллер\"\n";
  const std::string favourite = "menu \"Kalvex/Обозреватель каталога\"\ndlg select 27020 \"Избранное/Двутавр\"\n";
  // What the user does next: the object properties taken as they stand, the
  // insertion point and the direction.
  const std::string placed = "dlg ok\n0,0\n10,0\n";
  // From the user base's page: the I-beam of the objects base chosen and placed.
  const std::string beam =
      "dlg click 27000 \"База элементов\"\ndlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\ndlg ok\n" +
      placed;
  const std::vector<kvx::test::StoreRoad> roads = {
      {"a new group", explorer, "dlg click 27082\n", Database("user.db"), true, beam},
      {"a group renamed", explorer, "dlg edit 27131 \"Мои объекты\"\ndlg set 27131 \"Мои\"\ndlg key 27131 return\n",
       Database("user.db"), true, beam},
      {"a group deleted with its object", explorer + "dlg select 27131 \"Мои объекты/Опоры\"\n",
       "dlg click 27083\nmsg ok\n", Database("user.db"), true, beam},
      {"an object deleted", explorer + "dlg select 27131 \"Мои объекты/Опоры/Опора\"\n", "dlg click 27085\nmsg ok\n",
       Database("user.db"), true, beam},
      {"an object added to the favourites", objects, "dlg click 27022\n", Database("arm.db"), true, "dlg ok\n" + placed},
      {"an object taken from the favourites", favourite, "dlg click 27023\n", Database("arm.db"), true,
       "dlg ok\n" + placed},
      {"a layer of the objects base in the settings the explorer opened",
       "menu \"Kalvex/Обозреватель каталога\"\ndlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\n"
       "dlg click 27008\ndlg select 12007 \"Справочник наименований слоев по умолчанию/Справочник слоев для объектов "
       "из базы данных\"\n",
       "dlg click 12010\ndlg set 12019 \"Фасады\"\ndlg ok\ndlg click 8\n", Database("arm.db"), true, "dlg ok\n" + placed},
      {"the layer book's default", book, "dlg select 27110 \"Железобетон\"\ndlg check 27155\ndlg ok\n",
       Database("arm.db"), true, placed},
      {"the layer book's new layer", book, "dlg click 27111\ndlg set 27087 \"Фасады\"\ndlg ok\n", Database("arm.db"),
       true, "dlg cancel\n" + placed},
      {"a layer deleted from the book", book, "dlg select 27110 \"Оформление\"\ndlg click 27112\nmsg ok\n",
       Database("arm.db"), true, "dlg cancel\n" + placed},
      {"the explorer, nothing stored", explorer, "", Database("user.db"), false, beam},
      {"the layer book, nothing stored", book, "dlg select 27110 \"Железобетон\"\ndlg ok\n", Database("arm.db"), false,
       placed},
  };

  kvx::test::ExpectEveryStoreToFailItsRun(
      root, m_dir.Path(), roads, [&](const kvx::test::StoreRoad& road, const std::string& output) {
        // The object properties say which of the user's choices was not kept.
        if (road.what == std::string("the layer book's default") &&
            output.find("** Ошибка: Слой «Железобетон» не сохранен в базе данных как слой объекта по умолчанию") ==
                std::string::npos) {
          return false;
        }
        // Placed after the store, and the command fails for the store. An
        // objects base taken away or held while the explorer is open (the
        // favourites) leaves it nothing to place: it says so, and the
        // command ends on the error of its box.
        const bool placed = output.find("Regenerating model.") != std::string::npos;
        if (!placed && road.file == Database("arm.db") &&
            output.find("** Ошибка приложения: Объекта ") != std::string::npos) {
          return output.find(": Command KXCOM ended with the error \"") != std::string::npos;
        }
        return placed &&
               output.find(": Command KXCOM failed: a store was not made: " + road.file + ": ") != std::string::npos;
      });
}

// The object properties reached by a double-click on a placed object: the
// layer book's default stored under every way a store fails, then the object
// put back and regenerated (REGEN inside the edit). The edit fails for the
// store, naming the base; the drawing and the base are as they were.
TEST_F(ExplorerRoad, AStoreOfAnEditedObjectsPropertiesFailsTheEditThatPutsItBack) {
  const std::string drawing = m_dir.File("placed.dxf");
  ASSERT_EQ(Host("kxCom\nobj200\ndlg ok\n0,0\n10,0\n", "--save " + drawing), "");
  const std::vector<kvx::test::StoreRoad> roads = {
      {"the layer book's default", "dblclick 0,0\ndlg click 27096\n",
       "dlg select 27110 \"Железобетон\"\ndlg check 27155\ndlg ok\n", Database("arm.db"), true, "dlg ok\n"},
      {"nothing stored", "dblclick 0,0\ndlg click 27096\n", "dlg select 27110 \"Железобетон\"\ndlg ok\n",
       Database("arm.db"), false, "dlg ok\n"},
  };
  kvx::test::ExpectEveryStoreToFailItsRun(
      m_dir.File("root"), m_dir.Path(), roads,
      [&](const kvx::test::StoreRoad& road, const std::string& output) {
        return output.find("Regenerating model.") != std::string::npos &&
               output.find(": the double-click edit failed: a store was not made: " + road.file + ": ") !=
                   std::string::npos;
      },
      "", {"--open", drawing});
}

}  // namespace

namespace {

// A mark of the group keys that a hand edit made a text: "Добавить группу"
// makes no group, the box says why, and the run fails.
TEST_F(ExplorerRoad, ANewGroupUnderAMarkThatIsNoNumberIsRefusedAndFailsTheRun) {
  kvx::testing::RunScript(Database("user.db"), "INSERT OR REPLACE INTO a000 (kt, kl) VALUES (718, 'abc');");
  const std::string groups = kvx::testing::Rows(Database("user.db"), "SELECT * FROM a718 ORDER BY ia");
  EXPECT_NE(Host("menu \"Kalvex/Обозреватель каталога\"\ndlg click 27000 \"Типовые решения\"\ndlg click 27082\n"
                 "dlg set 27131 \"Фундаменты\"\ndlg key 27131 return\ndlg cancel\n",
                 ""),
            "");
  EXPECT_NE(m_output.find("Наибольший номер, выданный таблице a718, записан в таблице a000 базы данных «" +
                          Database("user.db") + "» не числом («abc»): новая запись не добавлена."),
            std::string::npos)
      << m_output;
  // One box: typing the name asks nothing again.
  const std::string box = "не числом («abc»): новая запись не добавлена. [OK]";
  const size_t first = m_output.find(box);
  EXPECT_EQ(m_output.find(box, first + box.size()), std::string::npos) << m_output;
  EXPECT_EQ(kvx::testing::Rows(Database("user.db"), "SELECT * FROM a718 ORDER BY ia"), groups);
}

}  // namespace
