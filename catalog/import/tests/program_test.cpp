// The import road through the host program with the real modules: lines,
// arcs and a text of a drawing stored as a new catalog object from the
// catalog module's menu, listed by the explorer and placed again from it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "fixture.h"
#include "host/host.h"
#include "placed_objects.h"
#include "store_faults.h"

namespace {

class ImportRoad : public PellorTest {
 protected:
  void SetUp() override {
    m_config = m_dir.File("root");
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, m_config), 0);
    m_userBase = m_config + "/Data/user.db";
    m_objectsBase = m_config + "/Data/arm.db";
    WriteDrawing();
  }

  // Two lines, two arcs and a text around (0,0)..(100,60).
  void WriteDrawing() {
    ZcDbDatabase db;
    ZcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    ZcDbEntity* entities[] = {new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(100, 0, 0)),
                              new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(0, 60, 0)),
                              new ZcDbArc(ZcGePoint3d(50, 0, 0), 30, 0, M_PI),
                              new ZcDbArc(ZcGePoint3d(100, 30, 0), 30, M_PI / 2, 3 * M_PI / 2),
                              new ZcDbText(ZcGePoint3d(10, 50, 0), "Узел А")};
    for (ZcDbEntity* entity : entities) {
      ZcDbObjectId id;
      space->appendZcDbEntity(id, entity);
      entity->close();
    }
    space->close();
    m_drawing = m_dir.File("road.dxf");
    ASSERT_EQ(kvx::host::WriteDxfFile(&db, m_drawing.c_str()), Zcad::eOk);
  }

  // Runs the host program on the drawing and the script's lines; "" when it
  // ended well, else its output.
  std::string Host(const std::string& lines, const std::string& options = "") {
    const std::string script = m_dir.File("road.scr");
    std::ofstream(script) << lines;
    const int status = kvx::test::RunHostScript(m_config, script, "--open " + m_drawing + " " + options, &m_output);
    return status == 0 ? "" : m_output;
  }
  bool Printed(const std::string& text) const { return m_output.find(text) != std::string::npos; }

  std::string m_config, m_userBase, m_objectsBase, m_drawing, m_output;
};

// The host program started on the script with the drawing; its output
// (standard output and error) comes through `out`.
pid_t StartHost(const std::string& root, const std::string& script, const std::string& drawing, int& out) {
  int pipes[2];
  if (pipe(pipes) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipes[1], STDOUT_FILENO);
    dup2(pipes[1], STDERR_FILENO);
    close(pipes[0]);
    close(pipes[1]);
    execl(KVX_HOST_PROGRAM, KVX_HOST_PROGRAM, "--root", root.c_str(), "--script", script.c_str(), "--open",
          drawing.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipes[1]);
  out = pipes[0];
  return pid;
}

// Reads the output into `seen` until it holds `mark` (true) or ends; without
// a mark, until it ends.
bool ReadUntil(int out, const std::string& mark, std::string& seen) {
  char buffer[4096];
  while (mark.empty() || seen.find(mark) == std::string::npos) {
    pollfd ready{out, POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) return false;
    const ssize_t got = read(out, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

// The menu's store of the drawing's window into the objects base, as a new
// object of "Металлические конструкции".
constexpr const char* kMenuStore =
    "menu \"Kalvex/Запись объекта в базу\"\n"
    "W\n-10,-40\n140,70\n\n"
    "dlg select 23001 \"Металлические конструкции\"\n"
    "dlg set 23008 \"Опорный узел\"\n"
    "dlg click 23012\n"
    "dlg ok\n";

// The numbers of a one-column result, "1; 2; 3".
std::vector<int> Numbers(const std::string& rows) {
  std::vector<int> numbers;
  std::istringstream in(rows);
  for (std::string item; std::getline(in, item, ';');) numbers.push_back(std::stoi(item));
  return numbers;
}

// The user base's entry of the menu is the explorer's new object in its
// user-base tab; the import dialog names the object, its group, its view
// and a parameter; the explorer then lists the object in that group and
// places it again through its object properties.
TEST_F(ImportRoad, DrawnGeometryIsStoredInTheUserBaseAndListedByTheExplorer) {
  const std::string road =
      "menu \"Kalvex/Обозреватель каталога\"\n"
      "dlg click 27000 \"Типовые решения\"\n"
      "dlg select 27131 \"Мои объекты\"\n"
      "dlg click 27082\n"
      "dlg set 27131 \"Опоры\"\n"
      "dlg key 27131 return\n"
      "dlg click 27084\n"
      "W\n-10,-40\n140,70\n\n"
      "dlg show\n"
      "dlg select 23001 \"Мои объекты/Опоры\"\n"
      "dlg set 23008 \"Опорный узел\"\n"
      "dlg click 23010\n"
      "dlg click 23032\n"
      "dlg dblclick 23029 0 0\n"
      "dlg set 23037 \"Пролет\"\n"
      "dlg dblclick 23029 0 1\n"
      "dlg set 23037 \"6000\"\n"
      "dlg ok\n"
      // A top view of the same object with a second parameter.
      "menu \"Kalvex/Обозреватель каталога\"\n"
      "dlg click 27000 \"Типовые решения\"\n"
      "dlg select 27131 \"Мои объекты/Опоры\"\n"
      "dlg click 27084\n"
      "W\n-10,-40\n140,70\n\n"
      "dlg select 23006 1\n"
      "dlg select 23001 \"Мои объекты/Опоры/Опорный узел\"\n"
      "dlg click 23012\n"
      "dlg click 23032\n"
      "dlg dblclick 23029 1 0\n"
      "dlg set 23037 \"Высота\"\n"
      "dlg dblclick 23029 1 1\n"
      "dlg set 23037 \"900\"\n"
      "dlg ok\n"
      "menu \"Kalvex/Обозреватель каталога\"\n"
      "dlg click 27000 \"Типовые решения\"\n"
      "dlg select 27131 \"Мои объекты/Опоры/Опорный узел\"\n"
      "dlg show\n"
      "dlg ok\n"
      "dlg show\n"
      "dlg ok\n"
      "300,0\n"
      "90\n";
  const std::string saved = m_dir.File("placed.dxf");
  ASSERT_EQ(Host(road, "--save " + saved), "");
  EXPECT_NE(m_output.find("Объект сохранен в базе данных"), m_output.rfind("Объект сохранен в базе данных")) << m_output;
  EXPECT_TRUE(Printed("\"Добавление объекта в базу данных\"")) << m_output;
  EXPECT_EQ(Rows(m_userBase, "select a0 || ' ' || a1 from a210"), "1 Опорный узел");
  EXPECT_EQ(Rows(m_userBase, "select a1 from a718 join a220 on b0 = ia where a0 = 1"), "Опоры");
  EXPECT_EQ(Rows(m_userBase, "select p12 || '=' || p22 from a622 join a296t on r1 = p0 order by p0"),
            "Пролет=6000; Высота=900");
  EXPECT_EQ(Rows(m_userBase, "select kg0 from a5720 order by kg0"), "1; 3");
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a0920"), "10");
  // The explorer shows the stored object with its parameter.
  const size_t listed = m_output.rfind("\"Опорный узел\"");
  ASSERT_NE(listed, std::string::npos) << m_output;
  EXPECT_NE(m_output.find("6000", listed), std::string::npos) << m_output;

  // Placed again from the user-base tab: one reference at the point, marked
  // with the user-base object (1 + 0xFFFFFF), its definition the five entities.
  std::vector<std::string> placed;
  for (const kvx::test::PlacedObject& object : kvx::test::ReadPlacedObjects(saved)) {
    std::string found = kvx::Format("at %g,%g", object.position.x, object.position.y);
    // After the application name: the marker 221001, then the object.
    if (object.xdata.size() > 1) found += kvx::Format(" object %ld", static_cast<long>(object.xdata[1]));
    found += kvx::Format(" entities %d", object.definitionEntities);
    placed.push_back(found);
  }
  EXPECT_EQ(placed, std::vector<std::string>{"at 300,0 object 16777216 entities 5"});
}

// The menu's own import entry stores into the objects base; a cancel stores
// nothing and prints no success.
TEST_F(ImportRoad, TheMenuImportEntryStoresIntoTheObjectsBase) {
  const std::string before = Rows(m_objectsBase, "select count(*) from a210");
  const std::string road =
      "menu \"Kalvex/Запись объекта в базу\"\n"
      "W\n-10,-40\n140,70\n\n"
      "dlg cancel\n"
      "menu \"Kalvex/Запись объекта в базу\"\n"
      "W\n-10,-40\n140,70\n\n"
      "dlg show\n"
      "dlg select 23001 \"Металлические конструкции\"\n"
      "dlg set 23008 \"Опорный узел\"\n"
      "dlg click 23012\n"
      "dlg ok\n";
  ASSERT_EQ(Host(road), "");
  EXPECT_TRUE(Printed("СИСТЕМНАЯ БАЗА ДАННЫХ")) << m_output;
  EXPECT_EQ(m_output.find("Объект сохранен в базе данных"), m_output.rfind("Объект сохранен в базе данных"));
  EXPECT_TRUE(Printed("Объект сохранен в базе данных")) << m_output;
  EXPECT_EQ(Rows(m_objectsBase, "select count(*) from a210"), std::to_string(std::stoi(before) + 1));
  EXPECT_EQ(Rows(m_objectsBase, "select count(*) from a210 where a1 = 'Опорный узел'"), "1");
}

// A store that a base held by another program refuses stores nothing and
// says so, and the run ends with status 1 as for any failed command: the
// new object's command row going to the base of settings and symbols (the
// objects base's menu entry), or the user base itself (the explorer's new
// object).
TEST_F(ImportRoad, AStoreTheBaseRefusesStoresNothingAndFailsTheRun) {
  const std::string settingsBase = m_config + "/Data/gbases.db";
  const struct {
    std::string held, base, road;
  } cases[] = {
      {settingsBase, m_objectsBase,
       "menu \"Kalvex/Запись объекта в базу\"\n"
       "W\n-10,-40\n140,70\n\n"
       "dlg select 23001 \"Металлические конструкции\"\n"
       "dlg set 23008 \"Опорный узел\"\n"
       "dlg click 23012\n"
       "dlg ok\n"},
      {m_userBase, m_userBase,
       "menu \"Kalvex/Обозреватель каталога\"\n"
       "dlg click 27000 \"Типовые решения\"\n"
       "dlg select 27131 \"Мои объекты\"\n"
       "dlg click 27084\n"
       "W\n-10,-40\n140,70\n\n"
       "dlg set 23008 \"Опорный узел\"\n"
       "dlg click 23010\n"
       "dlg ok\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    auto objects = [&] { return Rows(c.base, "select count(*) from a210") + "|" + Rows(c.base, "select count(*) from a0920"); };
    const std::string before = objects();
    const std::string commands = Rows(settingsBase, "select count(*) from c000");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(c.held.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; UPDATE a210 SET a1 = a1;", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NE(Host(c.road), "");
    sqlite3_close(holder);
    EXPECT_TRUE(Printed("используется другой программой")) << m_output;
    EXPECT_TRUE(Printed("Объект не сохранен в базе данных")) << m_output;
    EXPECT_FALSE(Printed("Объект сохранен в базе данных")) << m_output;
    EXPECT_TRUE(Printed("kalvex-host: " + m_dir.File("road.scr") + ":")) << m_output;
    EXPECT_TRUE(Printed(": Command KXCOM ended with the error \"Объект не сохранен в базе данных\".\n")) << m_output;
    EXPECT_EQ(objects(), before);
    EXPECT_EQ(Rows(settingsBase, "select count(*) from c000"), commands);
  }
}

// "Добавить геометр. вид к объекту" with the view the stored object's
// variant already holds: the question names the view and the object, No is
// its default; a script that gives no answer and a No keep the stored view
// as it was, the run says that nothing was stored, and a store the user
// declined is no failure (status 0). Yes replaces the view's five items by
// the one selected.
TEST_F(ImportRoad, AddingAViewTheObjectHoldsReplacesItOnlyOnYes) {
  ASSERT_EQ(Host(kMenuStore), "") << m_output;
  const std::string object = Rows(m_objectsBase, "select a0 from a210 where a1 = 'Опорный узел'");
  const std::string view = "(select o0 from a5720 join a192 using (s0) where a0 = " + object + ")";
  // Every row of the object's views, read back whole.
  auto stored = [&] {
    std::string rows;
    for (const std::string& sql :
         {"select * from a5720 where o0 in " + view, "select * from a0920 where it01 in " + view,
          "select * from a0920e where it0 in (select it0 from a0920 where it01 in " + view + ")",
          "select * from a0922e where it0 in (select it0 from a0920 where it01 in " + view + ")",
          "select * from a2907 where r0 in (select it0 from a0920 where it01 in " + view + ")",
          "select * from a0716 where pp01 in " + view, "select * from a1916 where sp01 in " + view})
      rows += Rows(m_objectsBase, sql) + "\n";
    return rows;
  };
  const std::string before = stored();
  ASSERT_EQ(Rows(m_objectsBase, "select count(*) from a0920 where it01 in " + view), "5");
  // The first line alone, as the top view of the stored object.
  const std::string addView =
      "menu \"Kalvex/Запись объекта в базу\"\n"
      "W\n-5,-5\n105,5\n\n"
      "dlg select 23006 1\n"
      "dlg select 23001 \"Металлические конструкции/Опорный узел\"\n"
      "dlg show\n"
      "dlg click 23012\n"
      "dlg ok\n";
  const std::string question =
      "** Kalvex: Заменить хранимый вид «Вид сверху» подтипа «Опорный узел» объекта «Опорный узел»? Его "
      "геометрия будет заменена выбранной в чертеже. [";
  const struct {
    const char* answer;
    const char* shown;  // how the box shows the answer
    bool replaces;
  } cases[] = {{"", "No", false}, {"msg no\n", "No", false}, {"msg yes\n", "Yes", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("answer: ") + c.answer);
    ASSERT_EQ(Host(addView + c.answer), "") << m_output;
    // The dialog marked the view the variant holds.
    EXPECT_TRUE(Printed("#23012 button \"В•\"")) << m_output;
    EXPECT_FALSE(Printed("#23010 button \"Ф•\"")) << m_output;
    EXPECT_TRUE(Printed(question + c.shown + "]")) << m_output;
    if (!c.replaces) {
      EXPECT_TRUE(Printed("** Kalvex: Объект не сохранен в базе данных: хранимый вид «Вид сверху» подтипа "
                          "«Опорный узел» объекта «Опорный узел» не заменен [OK]"))
          << m_output;
      EXPECT_FALSE(Printed("Объект сохранен в базе данных")) << m_output;
      EXPECT_EQ(stored(), before);
      continue;
    }
    EXPECT_TRUE(Printed("Объект сохранен в базе данных")) << m_output;
    EXPECT_EQ(Rows(m_objectsBase, "select count(*) from a5720 where o0 in " + view), "1");
    EXPECT_EQ(Rows(m_objectsBase, "select kt0 from a0920 where it01 in " + view), "3");  // one line
  }
}

// Every store of the import dialogs under every way a store fails (a
// file-size limit, the base, its folder or its mount read-only, a full disk,
// another program holding the base once the dialog is open): each is told,
// ends the run with status 1, and leaves the base as it was. The dialog
// opened and cancelled ends well under each.
TEST_F(ImportRoad, EveryStoreOfTheImportFailsTheRunUnderEveryFault) {
  const std::string menu = "menu \"Kalvex/Запись объекта в базу\"\nW\n-10,-40\n140,70\n\n";
  const std::string mine =
      "menu \"Kalvex/Обозреватель каталога\"\ndlg click 27000 \"Типовые решения\"\n"
      "dlg select 27131 \"Мои объекты\"\ndlg click 27084\nW\n-10,-40\n140,70\n\n";
  // The I-beam of the objects base, which holds the front, top and left views.
  const std::string beam =
      menu + "dlg select 23006 1\ndlg select 23001 \"Металлические конструкции/Двутавры/Двутавр\"\n";
  const std::vector<kvx::test::StoreRoad> roads = {
      {"a new object of the objects base", menu,
       "dlg select 23001 \"Металлические конструкции\"\ndlg set 23008 \"Опорный узел\"\ndlg click 23012\ndlg ok\n",
       m_objectsBase, true},
      {"a new object of the user base", mine, "dlg set 23008 \"Опорный узел\"\ndlg click 23010\ndlg ok\ndlg cancel\n",
       m_userBase, true},
      {"a view added to a stored object", beam, "dlg click 23011\ndlg ok\n", m_objectsBase, true},
      {"a stored view replaced", beam, "dlg click 23010\ndlg ok\nmsg yes\n", m_objectsBase, true},
      {"a new variant of a stored object", beam,
       "dlg click 23028\ndlg set 23036 \"№40\"\ndlg ok\ndlg click 23010\ndlg ok\n", m_objectsBase, true},
      {"the import cancelled", menu, "dlg set 23008 \"Опорный узел\"\ndlg cancel\n", m_objectsBase, false},
  };
  kvx::test::ExpectEveryStoreToFailItsRun(m_config, m_dir.Path(), roads,
                                          [&](const kvx::test::StoreRoad&, const std::string& output) {
                                            return output.find("Объект не сохранен в базе данных") !=
                                                       std::string::npos &&
                                                   output.find("Объект сохранен в базе данных") == std::string::npos;
                                          },
                                          "", {"--open", m_drawing});
}

// The settings' file page let "ARM" name a second objects base, made from
// the shipped one and keeping its sheet frames (objects up to 138), while
// gbases.db serves both. Objects stored there from the menu take ids that no
// command row names and leave every row of the shipped base in place: with
// "ARM" back at that base, the menu's title block opens the sheet format
// dialog, by its own name and by its object's.
TEST_F(ImportRoad, StoresIntoASecondObjectsBaseLeaveTheCommandsOfTheShippedOne) {
  const std::string settingsBase = m_config + "/Data/gbases.db";
  const std::string second = m_config + "/Data/second.db";
  std::filesystem::copy_file(m_objectsBase, second);
  kvx::testing::RunScript(second, "DELETE FROM a220 WHERE a0 > 138; DELETE FROM a210 WHERE a0 > 138;");
  auto objectsBase = [&](const std::string& path) {
    return std::system(("KALVEX_ROOT='" + m_config + "' '" KVX_BUILD_DIR "/bin/kvx-reg' "
                        "'Software\\DORVEK Software\\KVX\\modz11' ARM sz '" + path + "'")
                           .c_str());
  };
  const std::string shipped = Rows(settingsBase, "select * from c000 order by c0");
  ASSERT_EQ(objectsBase(second), 0);
  ASSERT_EQ(Host(std::string(kMenuStore) + kMenuStore), "");
  EXPECT_EQ(Rows(second, "select a0 from a210 where a0 > 138"), "212; 213");
  EXPECT_EQ(Rows(settingsBase, "select * from c000 order by c0"),
            shipped + "; 312|obj212|obj212|RNM.DLL|212|ObjectCreate|Создание объекта #212|4"
                      "; 313|obj213|obj213|RNM.DLL|213|ObjectCreate|Создание объекта #213|4");

  ASSERT_EQ(objectsBase(m_objectsBase), 0);
  ASSERT_EQ(Host("kxCom\nkxTitleBlock\ndlg show\ndlg cancel\nkxCom\nobj140\ndlg show\ndlg cancel\n"), "") << m_output;
  const std::string formatDialog = "dialog 27037 \"Штампы\"";
  const size_t first = m_output.find(formatDialog);
  ASSERT_NE(first, std::string::npos) << m_output;
  EXPECT_NE(m_output.find(formatDialog, first + 1), std::string::npos) << m_output;
  EXPECT_FALSE(Printed("Не удалось загрузить функции")) << m_output;
}

// The menu's store killed at random moments after the dialog's OK, until
// the success is printed, 40 times: each kill leaves a state the next run
// finishes. A kill between the commit of the settings base (the command
// row) and that of the objects base leaves a command row without its object
// (marked here, to tell it from a new one); it names an id no later object
// takes, since a new object's id is above every object a command row names,
// and it stays as it is. Every object then has its one row of its own.
TEST_F(ImportRoad, AStoreKilledAtRandomMomentsLeavesAStateTheNextRunFinishes) {
  const std::string settingsBase = m_config + "/Data/gbases.db";
  const std::string script = m_dir.File("kill.scr");
  std::ofstream(script) << kMenuStore;
  const char* kStored = "Объект сохранен в базе данных";
  auto objects = [&] { return Numbers(Rows(m_objectsBase, "select a0 from a210 order by a0")); };
  auto named = [&] { return Numbers(Rows(settingsBase, "select c4 from c000 where c4 <> 0 order by c4")); };
  // The command rows that name an object the objects base does not hold.
  auto withoutObject = [&] {
    const std::vector<int> held = objects();
    std::vector<int> left;
    for (int id : named()) {
      if (!std::binary_search(held.begin(), held.end(), id)) left.push_back(id);
    }
    return left;
  };

  // How long the store takes: from the OK until the success is printed.
  std::chrono::microseconds store{};
  {
    int out = -1;
    const pid_t pid = StartHost(m_config, script, m_drawing, out);
    ASSERT_GT(pid, 0);
    std::string seen;
    ASSERT_TRUE(ReadUntil(out, "dlg ok", seen)) << seen;
    const auto ok = std::chrono::steady_clock::now();
    ASSERT_TRUE(ReadUntil(out, kStored, seen)) << seen;
    store = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - ok);
    ReadUntil(out, "", seen);
    close(out);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<long> moment(0, store.count());
  int betweenCommits = 0, beforeSuccess = 0;
  std::vector<int> left;  // the rows the kills left, by the ids they name
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("kill " + std::to_string(round));
    int out = -1;
    const pid_t pid = StartHost(m_config, script, m_drawing, out);
    ASSERT_GT(pid, 0);
    std::string seen;
    ASSERT_TRUE(ReadUntil(out, "dlg ok", seen)) << seen;
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ReadUntil(out, "", seen);
    close(out);
    if (seen.find(kStored) == std::string::npos) ++beforeSuccess;

    // What the kill left: at most a command row of the object it was
    // storing, which took the id above every one named before.
    const int largest = std::max(objects().back(), left.empty() ? 0 : left.back());
    std::vector<int> expected = left;
    expected.push_back(largest + 1);
    const std::vector<int> nowLeft = withoutObject();
    if (nowLeft != left) {
      EXPECT_EQ(nowLeft, expected);
      kvx::testing::RunScript(settingsBase, kvx::Format("update c000 set c6 = 'оставлена' where c4 = %d", largest + 1));
      ++betweenCommits;
    }
    left = nowLeft;
    const int next = (left.empty() ? largest : std::max(largest, left.back())) + 1;

    ASSERT_EQ(Host(kMenuStore), "") << m_output;
    EXPECT_TRUE(Printed(kStored)) << m_output;
    EXPECT_EQ(objects().back(), next);
    EXPECT_EQ(withoutObject(), left);
    EXPECT_EQ(Rows(settingsBase, "select count(*) from c000 where c6 = 'оставлена'"), std::to_string(left.size()));
    EXPECT_EQ(Rows(settingsBase, kvx::Format("select c3 || ' ' || c5 || ' ' || c6 from c000 where c4 = %d", next)),
              kvx::Format("RNM.DLL ObjectCreate Создание объекта #%d", next));
    EXPECT_EQ(Rows(settingsBase, "select c4 from c000 where c4 <> 0 group by c4 having count(*) > 1"), "");
    for (const std::string& base : {m_objectsBase, settingsBase}) EXPECT_EQ(Rows(base, "PRAGMA integrity_check"), "ok");
  }
  std::printf("40 kills within %ld us of the store: %d before its success was printed, %d between its two commits\n",
              static_cast<long>(store.count()), beforeSuccess, betweenCommits);
}

// Run A has the import dialog open on "Мои объекты/Опоры" when run B deletes
// the group; A's store is then refused: nothing is stored, the run says why
// and ends with status 1, and the next group made holds nothing.
TEST_F(ImportRoad, AStoreIntoAGroupAnotherRunDeletedIsRefused) {
  ASSERT_EQ(Host("menu \"Kalvex/Обозреватель каталога\"\n"
                 "dlg click 27000 \"Типовые решения\"\n"
                 "dlg select 27131 \"Мои объекты\"\n"
                 "dlg click 27082\n"
                 "dlg set 27131 \"Опоры\"\n"
                 "dlg key 27131 return\n"
                 "dlg cancel\n"),
            "");
  const std::string group = Rows(m_userBase, "select ia from a718 where a1 = 'Опоры'");
  ASSERT_FALSE(group.empty());

  // A: its script comes line by line through a pipe.
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  const pid_t a = fork();
  ASSERT_GE(a, 0);
  if (a == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    execl(KVX_HOST_PROGRAM, KVX_HOST_PROGRAM, "--root", m_config.c_str(), "--script", "/dev/stdin", "--open",
          m_drawing.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  const std::string opened =
      "menu \"Kalvex/Обозреватель каталога\"\n"
      "dlg click 27000 \"Типовые решения\"\n"
      "dlg select 27131 \"Мои объекты/Опоры\"\n"
      "dlg click 27084\n"
      "W\n-10,-40\n140,70\n\n"
      "dlg select 23001 \"Мои объекты/Опоры\"\n"
      "dlg set 23008 \"Узел6\"\n"
      "dlg click 23010\n";
  ASSERT_EQ(write(in[1], opened.data(), opened.size()), static_cast<ssize_t>(opened.size()));
  std::string seen;
  ASSERT_TRUE(ReadUntil(out[0], "dlg click 23010", seen)) << seen;

  // B deletes the group from the explorer.
  std::string deleted;
  const std::string script = m_dir.File("delete.scr");
  std::ofstream(script) << "menu \"Kalvex/Обозреватель каталога\"\n"
                           "dlg click 27000 \"Типовые решения\"\n"
                           "dlg select 27131 \"Мои объекты/Опоры\"\n"
                           "dlg click 27083\n"
                           "msg ok\n"
                           "dlg cancel\n";
  ASSERT_EQ(kvx::test::RunHostScript(m_config, script, "", &deleted), 0) << deleted;
  ASSERT_EQ(Rows(m_userBase, "select count(*) from a718 where a1 = 'Опоры'"), "0");

  ASSERT_EQ(write(in[1], "dlg ok\n", 7), 7);
  close(in[1]);
  ReadUntil(out[0], "", seen);
  close(out[0]);
  int status = 0;
  ASSERT_EQ(waitpid(a, &status, 0), a);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << seen;
  EXPECT_NE(seen.find("Группа «Опоры» в базе данных «" + m_userBase + "» удалена другой программой: геометрия не записана."),
            std::string::npos)
      << seen;
  EXPECT_NE(seen.find("kalvex-host: "), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Объект сохранен в базе данных"), std::string::npos) << seen;
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a210 where a1 = 'Узел6'"), "0");
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a220 where b0 = " + group), "0");

  // The next group made is empty.
  ASSERT_EQ(Host("menu \"Kalvex/Обозреватель каталога\"\n"
                 "dlg click 27000 \"Типовые решения\"\n"
                 "dlg select 27131 \"Мои объекты\"\n"
                 "dlg click 27082\n"
                 "dlg set 27131 \"Новая\"\n"
                 "dlg key 27131 return\n"
                 "dlg cancel\n"),
            "");
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a220 join a718 on b0 = ia where a1 = 'Новая'"), "0");
}

}  // namespace
