// Two runs of the host program on one root, their steps in a fixed order:
// run A shows an object or a group of the user base, run B deletes it and
// stores a new object, then A acts on what it showed. A's step acts on what
// A's user saw or on nothing, never on B's new object.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "fixture.h"
#include "host/host.h"
#include "piped_host.h"
#include "placed_objects.h"

namespace {

// How often `text` occurs in `said`.
size_t Occurrences(const std::string& said, const std::string& text) {
  size_t count = 0;
  for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + text.size())) ++count;
  return count;
}

// Opens the explorer on the user base's tab.
constexpr const char* kExplorer =
    "menu \"Kalvex/Обозреватель каталога\"\n"
    "dlg click 27000 \"Типовые решения\"\n";

// The drawing's window stored through the explorer's "Объект+" as a new
// object of the group.
std::string StoreObject(const std::string& group, const std::string& name) {
  return std::string(kExplorer) + "dlg select 27131 \"" + group + "\"\n" +
         "dlg click 27084\n"
         "W\n-10,-40\n140,70\n\n"
         "dlg select 23001 \"" + group + "\"\n" +
         "dlg set 23008 \"" + name + "\"\n" +
         "dlg click 23010\n"
         "dlg ok\n";
}

class TwoRuns : public PellorTest {
 protected:
  void SetUp() override {
    m_config = m_dir.File("root");
    ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, m_config), 0);
    m_userBase = m_config + "/Data/user.db";
    // "Опоры" and "Другая" under "Мои объекты".
    kvx::testing::RunScript(m_userBase,
                            "INSERT INTO a718 (ia, ip, a1) SELECT max(ia) + 1, (SELECT ia FROM a718 WHERE a1 = "
                            "'Мои объекты'), 'Опоры' FROM a718;"
                            "INSERT INTO a718 (ia, ip, a1) SELECT max(ia) + 1, (SELECT ia FROM a718 WHERE a1 = "
                            "'Мои объекты'), 'Другая' FROM a718;");
    ZcDbDatabase db;
    ZcDbBlockTableRecord* space = nullptr;
    ASSERT_EQ(zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite), Zcad::eOk);
    for (ZcDbEntity* entity : {static_cast<ZcDbEntity*>(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(100, 0, 0))),
                               static_cast<ZcDbEntity*>(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(0, 60, 0)))}) {
      ZcDbObjectId id;
      space->appendZcDbEntity(id, entity);
      entity->close();
    }
    space->close();
    m_drawing = m_dir.File("lines.dxf");
    ASSERT_EQ(kvx::host::WriteDxfFile(&db, m_drawing.c_str()), Zcad::eOk);
    ASSERT_EQ(Run(StoreObject("Мои объекты/Опоры", "Узел5")), 0) << m_output;
    m_shown = Rows(m_userBase, "select a0 from a210 where a1 = 'Узел5'");
    ASSERT_FALSE(m_shown.empty());
  }

  // A run of its own on the drawing; its status.
  int Run(const std::string& lines) {
    const std::string script = m_dir.File("b.scr");
    std::ofstream(script) << lines;
    return kvx::test::RunHostScript(m_config, script, "--open " + m_drawing, &m_output);
  }

  // Run B: deletes the object A shows, then stores a new one into another
  // group; the new object's id.
  std::string DeleteAndStoreAnother() {
    EXPECT_EQ(Run(std::string(kExplorer) +
                  "dlg select 27131 \"Мои объекты/Опоры/Узел5\"\n"
                  "dlg click 27085\n"
                  "msg ok\n"
                  "dlg cancel\n" +
                  StoreObject("Мои объекты/Другая", "Новый")),
              0)
        << m_output;
    EXPECT_EQ(Rows(m_userBase, "select count(*) from a210 where a1 = 'Узел5'"), "0");
    const std::string id = Rows(m_userBase, "select a0 from a210 where a1 = 'Новый'");
    // Never the id A still shows.
    EXPECT_NE(id, m_shown);
    return id;
  }

  // Everything of the new object: its row, group, sizes, views and items.
  std::string NewObject() {
    return Rows(m_userBase,
                "select a210.a0, a1, (select group_concat(b0) from a220 where a220.a0 = a210.a0),"
                " (select count(*) from a192 where a192.a0 = a210.a0),"
                " (select count(*) from a5720 join a192 using (s0) where a192.a0 = a210.a0),"
                " (select count(*) from a0920 join a5720 on it01 = o0 join a192 using (s0) where a192.a0 = a210.a0)"
                " from a210 where a1 = 'Новый'");
  }

  // Objects of the base that no group and not the top level holds.
  std::string InNoGroup() {
    return Rows(m_userBase, "select count(*) from a210 where a0 not in"
                            " (select a0 from a220 where b0 = 0 or b0 in (select ia from a718))");
  }

  std::string Said() const {
    std::ifstream in(m_aOutput);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string m_config, m_userBase, m_drawing, m_output, m_shown;
  std::string m_aOutput = m_dir.File("a.txt");
};

// A's "Объект-" on the object B deleted: the object B stored meanwhile
// stays whole, A is told what changed, and its run fails.
TEST_F(TwoRuns, ADeletionOfAnObjectAnotherRunDeletedDeletesNothing) {
  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
  ASSERT_TRUE(a.Feed(std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры/Узел5\"\n")) << Said();
  DeleteAndStoreAnother();
  const std::string stored = NewObject();
  ASSERT_TRUE(a.Feed("dlg click 27085\nmsg ok\n")) << Said();
  ASSERT_TRUE(a.Feed("dlg cancel\n")) << Said();
  EXPECT_EQ(a.Finish(), 1) << Said();
  EXPECT_NE(Said().find("Объект " + m_shown + " «Узел5» в базе данных «" + m_userBase +
                        "» удален другой программой: дерево прочитано заново."),
            std::string::npos)
      << Said();
  EXPECT_EQ(NewObject(), stored);
}

// A's group deletion was asked with its list read before the question; B
// deletes the one object it counted and stores another elsewhere. A's OK
// deletes nothing: the group no longer holds what the question counted. A
// is told what changed and the number now, the run fails, and the user may
// ask again.
TEST_F(TwoRuns, AGroupDeletionAskedBeforeAnotherRunChangedItDeletesNothing) {
  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
  ASSERT_TRUE(a.Feed(std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27083\n")) << Said();
  DeleteAndStoreAnother();
  const std::string stored = NewObject();
  ASSERT_TRUE(a.Feed("msg ok\n")) << Said();
  ASSERT_TRUE(a.Feed("dlg cancel\n")) << Said();
  EXPECT_EQ(a.Finish(), 1) << Said();
  EXPECT_NE(Said().find("Удалить группу <Опоры>? Вместе с ней будут удалены объекты, которые есть только в ней и в "
                        "ее подгруппах: 1."),
            std::string::npos)
      << Said();
  EXPECT_NE(Said().find("Группа «Опоры» в базе данных «" + m_userBase +
                        "» изменена другой программой, пока шел вопрос: объектов, которые есть только в ней и в ее "
                        "подгруппах, теперь 0, а не 1 (удалены: «Узел5»): группа не удалена, дерево прочитано заново."),
            std::string::npos)
      << Said();
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a718 where a1 = 'Опоры'"), "1");
  EXPECT_EQ(NewObject(), stored);
}

// B stores an object into the group while A's question is open: A's OK
// deletes nothing, neither B's object nor the one the question counted, and
// names B's object and the number now; B's run ends well, A's fails.
TEST_F(TwoRuns, AnObjectStoredIntoAGroupWhileItsDeletionIsAskedIsNeverDeleted) {
  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
  ASSERT_TRUE(a.Feed(std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27083\n")) << Said();
  ASSERT_EQ(Run(StoreObject("Мои объекты/Опоры", "Узел6")), 0) << m_output;
  const std::string objects = Rows(m_userBase, "select * from a210 order by a0") + "/" +
                              Rows(m_userBase, "select * from a220 order by a0, b0");
  ASSERT_TRUE(a.Feed("msg ok\n")) << Said();
  ASSERT_TRUE(a.Feed("dlg cancel\n")) << Said();
  EXPECT_EQ(a.Finish(), 1) << Said();
  EXPECT_NE(Said().find("Группа «Опоры» в базе данных «" + m_userBase +
                        "» изменена другой программой, пока шел вопрос: объектов, которые есть только в ней и в ее "
                        "подгруппах, теперь 2, а не 1 (добавлены: «Узел6»): группа не удалена, дерево прочитано "
                        "заново."),
            std::string::npos)
      << Said();
  EXPECT_EQ(Rows(m_userBase, "select * from a210 order by a0") + "/" +
                Rows(m_userBase, "select * from a220 order by a0, b0"),
            objects);
  EXPECT_EQ(InNoGroup(), "0");
}

// A's import dialog is open on the object, to store a new size of it; B
// deletes it and stores another. A's OK stores nothing into B's object:
// the object it names is gone, and the run fails.
TEST_F(TwoRuns, AViewStoredIntoAnObjectAnotherRunDeletedIsRefused) {
  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
  ASSERT_TRUE(a.Feed(std::string(kExplorer) +
                     "dlg select 27131 \"Мои объекты/Опоры\"\n"
                     "dlg click 27084\n"
                     "W\n-10,-40\n140,70\n\n"
                     "dlg select 23006 1\n"
                     "dlg select 23001 \"Мои объекты/Опоры/Узел5\"\n"
                     "dlg click 23012\n"))
      << Said();
  DeleteAndStoreAnother();
  const std::string stored = NewObject();
  ASSERT_TRUE(a.Feed("dlg ok\n")) << Said();
  EXPECT_EQ(a.Finish(), 1) << Said();
  EXPECT_NE(Said().find("Объект " + m_shown + " «Узел5» в базе данных «" + m_userBase +
                        "» удален другой программой: геометрия не записана."),
            std::string::npos)
      << Said();
  EXPECT_EQ(NewObject(), stored);
}

// A's import dialog is open on a group; B deletes the group and makes a new
// one. A's store is refused and the new group holds nothing: it never takes
// the deleted group's key.
TEST_F(TwoRuns, AStoreIntoAGroupAnotherRunReplacedIsRefused) {
  const std::string group = Rows(m_userBase, "select ia from a718 where a1 = 'Опоры'");
  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
  ASSERT_TRUE(a.Feed(std::string(kExplorer) +
                     "dlg select 27131 \"Мои объекты/Опоры\"\n"
                     "dlg click 27084\n"
                     "W\n-10,-40\n140,70\n\n"
                     "dlg select 23001 \"Мои объекты/Опоры\"\n"
                     "dlg set 23008 \"Узел7\"\n"
                     "dlg click 23010\n"))
      << Said();
  ASSERT_EQ(Run(std::string(kExplorer) +
                "dlg select 27131 \"Мои объекты/Опоры\"\n"
                "dlg click 27083\n"
                "msg ok\n"
                "dlg select 27131 \"Мои объекты\"\n"
                "dlg click 27082\n"
                "dlg set 27131 \"Новая\"\n"
                "dlg key 27131 return\n"
                "dlg cancel\n"),
            0)
      << m_output;
  EXPECT_NE(Rows(m_userBase, "select ia from a718 where a1 = 'Новая'"), group);
  ASSERT_TRUE(a.Feed("dlg ok\n")) << Said();
  EXPECT_EQ(a.Finish(), 1) << Said();
  EXPECT_NE(Said().find("Группа «Опоры» в базе данных «" + m_userBase + "» удалена другой программой: геометрия не записана."),
            std::string::npos)
      << Said();
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a210 where a1 = 'Узел7'"), "0");
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a220 join a718 on b0 = ia where a1 = 'Новая'"), "0");
}

// A's explorer shows the object chosen; B deletes it and stores another.
// A's OK places nothing: the user is told that another program deleted the
// object, and the run fails.
TEST_F(TwoRuns, AnObjectChosenInTheExplorerThatAnotherRunDeletedIsNotPlaced) {
  const std::string saved = m_dir.File("placed.dxf");
  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing, "--save", saved});
  ASSERT_TRUE(a.Feed(std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры/Узел5\"\n")) << Said();
  DeleteAndStoreAnother();
  ASSERT_TRUE(a.Feed("dlg ok\n")) << Said();
  EXPECT_EQ(a.Finish(), 1) << Said();
  EXPECT_NE(Said().find("Объект " + m_shown + " удален из каталога другой программой: он не вставлен в чертеж"),
            std::string::npos)
      << Said();
  EXPECT_EQ(Said().find("Не удалось загрузить функции"), std::string::npos) << Said();
  EXPECT_EQ(Said().find("Функция не выполнена"), std::string::npos) << Said();
  EXPECT_TRUE(kvx::test::ReadPlacedObjects(saved).empty());
}

// A placed the object; B deletes it from the catalog and stores another.
// A's double-click says the object was deleted from the catalog, edits
// nothing, and the run fails; the drawing keeps the object as placed.
TEST_F(TwoRuns, APlacedObjectDeletedFromTheCatalogSaysSoWhenEdited) {
  const std::string saved = m_dir.File("placed.dxf");
  {
    kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing, "--save", saved});
    ASSERT_TRUE(a.Feed(std::string(kExplorer) +
                       "dlg select 27131 \"Мои объекты/Опоры/Узел5\"\n"
                       "dlg ok\n"
                       "dlg ok\n"
                       "300,0\n"
                       "90\n"))
        << Said();
    DeleteAndStoreAnother();
    ASSERT_TRUE(a.Feed("dblclick 300,0\n")) << Said();
    EXPECT_EQ(a.Finish(), 1) << Said();
  }
  const std::string said = Said();
  const size_t edit = said.rfind("dblclick 300,0");
  ASSERT_NE(edit, std::string::npos) << said;
  EXPECT_NE(said.find("Объект " + m_shown + " удален из каталога: изменить его нельзя, он остается в чертеже как есть",
                      edit),
            std::string::npos)
      << said;
  // No dialog opened on it.
  EXPECT_EQ(said.find("dlg", edit), std::string::npos) << said;
  std::vector<std::string> placed;
  for (const kvx::test::PlacedObject& object : kvx::test::ReadPlacedObjects(saved))
    placed.push_back(kvx::Format("at %g,%g object %ld", object.position.x, object.position.y,
                                 object.xdata.size() > 1 ? static_cast<long>(object.xdata[1]) : 0L));
  EXPECT_EQ(placed, std::vector<std::string>{kvx::Format("at 300,0 object %ld", std::stol(m_shown) + 0xFFFFFFL)});
}

// The layers of the objects base as the settings list them, "Железобетон"
// (key 4, the largest) among them.
constexpr const char* kLayerList =
    "menu \"Kalvex/Настройка\"\n"
    "dlg select 12007 \"Справочник наименований слоев по умолчанию/Справочник слоев для объектов из базы данных\"\n";

// A's list shows "Железобетон" when another run deletes it from the
// settings' list, adds "Чужой" there and, in a third run, ties the I-beam
// to "Чужой" as the layer book's default. A's deletion of its row, from the
// settings' list or from the explorer's layer book, deletes nothing: "Чужой"
// took a key no list showed before, A is told what happened to the row it
// chose, its list is read again, and its run fails.
TEST_F(TwoRuns, ALayerAnotherRunDeletedIsNotDeletedAgainFromAListThatShowsIt) {
  const std::string arm = m_config + "/Data/arm.db";
  const std::string pristine = m_dir.File("arm.pristine");
  std::filesystem::copy_file(arm, pristine);
  ASSERT_EQ(Rows(arm, "select kt0 from k212 where kt1 = 'Железобетон'"), "4");
  ASSERT_EQ(Rows(arm, "select max(kt0) from k212"), "4");
  const struct {
    const char* list;
    std::string opened;   // A's list with "Железобетон" chosen
    std::string deleted;  // A's deletion, answered, and the list shown
    const char* closed;
  } lists[] = {
      {"the settings' list", std::string(kLayerList) + "dlg select 12012 \"Железобетон\"\n",
       "dlg click 12011\ndlg show\n", "dlg click 8\n"},
      {"the explorer's layer book",
       "menu \"Kalvex/Обозреватель каталога\"\ndlg select 27020 \"Металлические конструкции/Двутавры/Двутавр\"\n"
       "dlg ok\ndlg click 27096\ndlg select 27110 \"Железобетон\"\n",
       "dlg click 27112\nmsg ok\ndlg show\n", "dlg cancel\ndlg cancel\n"},
  };
  const std::string tied =
      "select kt0, kt1, (select group_concat(r0) from a222 where r1 = kt0) from k212 where kt1 = 'Чужой'";
  for (const auto& list : lists) {
    SCOPED_TRACE(list.list);
    std::filesystem::copy_file(pristine, arm, std::filesystem::copy_options::overwrite_existing);
    kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
    ASSERT_TRUE(a.Feed(list.opened)) << Said();
    ASSERT_EQ(Run(std::string(kLayerList) +
                  "dlg select 12012 \"Железобетон\"\ndlg click 12011\n"
                  "dlg click 12010\ndlg set 12019 \"Чужой\"\ndlg ok\ndlg click 8\n"),
              0)
        << m_output;
    ASSERT_EQ(Run("kxCom\nobj200\ndlg click 27096\ndlg select 27110 \"Чужой\"\ndlg check 27155\ndlg ok\n"
                  "dlg ok\n0,0\n10,0\n"),
              0)
        << m_output;
    const std::string layer = Rows(arm, tied);
    EXPECT_EQ(layer, "5|Чужой|200");
    ASSERT_TRUE(a.Feed(list.deleted)) << Said();
    ASSERT_TRUE(a.Feed(list.closed)) << Said();
    EXPECT_EQ(a.Finish(), 1) << Said();
    const std::string said = Said();
    EXPECT_NE(said.find("Слой «Железобетон» в базе данных «" + arm +
                        "» удален другой программой: справочник прочитан заново."),
              std::string::npos)
        << said;
    // The list read again shows the layer A never chose.
    EXPECT_NE(said.find("row 3: \"Чужой\"", said.rfind("dlg show")), std::string::npos) << said;
    EXPECT_EQ(Rows(arm, tied), layer);
  }
}

// The import dialog of one object in its two runs, mode 1 ("Добавить
// геометр. вид к объекту"): it shows the parameter rows "Длина" = 10 and
// "Ширина" = 20 of the object's size.
std::string ImportIntoTheObject(const char* view) {
  return std::string(kExplorer) +
         "dlg select 27131 \"Мои объекты/Опоры\"\n"
         "dlg click 27084\n"
         "W\n-10,-40\n140,70\n\n"
         "dlg select 23006 1\n"
         "dlg select 23001 \"Мои объекты/Опоры/Узел5\"\n"
         "dlg click " + view + "\n";
}

// B deletes "Ширина" and adds "Масса" = 5, or only deletes "Ширина", while
// A's dialog shows "Ширина". Whatever A does then (sets "Ширина", deletes
// its row, or changes only "Длина", which writes every row all the same),
// nothing of A's store is written, neither its view nor a parameter: B's
// "Масса" keeps its key of its own and its value, A is told which row
// another program changed, and its run fails.
TEST_F(TwoRuns, AParameterRowAnotherRunDeletedIsNeitherWrittenNorDeleted) {
  const std::string size = Rows(m_userBase, "select s0 from a192 where a0 = " + m_shown);
  kvx::testing::RunScript(m_userBase, "INSERT INTO a196 (p0, p1) VALUES (1, " + m_shown + "), (2, " + m_shown +
                                          ");"
                                          "INSERT INTO a622 (p0, p12) VALUES (1, 'Длина'), (2, 'Ширина');"
                                          "INSERT INTO a296t (r0, r1, p22) VALUES (" +
                                          size + ", 1, '10'), (" + size + ", 2, '20');");
  const std::string pristine = m_dir.File("user.pristine");
  std::filesystem::copy_file(m_userBase, pristine);
  const std::string deleteWidth = "dlg select 23029 1\ndlg click 23033\n";
  const std::string addMass = "dlg click 23032\ndlg dblclick 23029 1 0\ndlg set 23037 \"Масса\"\n"
                              "dlg dblclick 23029 1 1\ndlg set 23037 \"5\"\n";
  const struct {
    const char* what;
    std::string b;  // B's rows before its OK
    std::string a;  // A's rows before its OK
  } cases[] = {
      {"A sets the row B deleted, B added another", deleteWidth + addMass,
       "dlg dblclick 23029 1 1\ndlg set 23037 \"99\"\n"},
      {"A deletes the row B deleted, B added another", deleteWidth + addMass, deleteWidth},
      {"A sets the row B deleted", deleteWidth, "dlg dblclick 23029 1 1\ndlg set 23037 \"99\"\n"},
      {"A changes only the other row", deleteWidth + addMass, "dlg dblclick 23029 0 1\ndlg set 23037 \"11\"\n"},
  };
  const std::string parameters =
      "select p0, p1, (select p12 from a622 where a622.p0 = a196.p0),"
      " (select group_concat(r0 || '=' || p22) from a296t where r1 = p0) from a196 order by p0";
  const std::string views = "select count(*) from a5720 where s0 = " + size;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::copy_file(pristine, m_userBase, std::filesystem::copy_options::overwrite_existing);
    kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
    ASSERT_TRUE(a.Feed(ImportIntoTheObject("23012") + "dlg show\n")) << Said();
    ASSERT_NE(Said().find("row 1: \"Ширина\" | \"20\""), std::string::npos) << Said();
    ASSERT_EQ(Run(ImportIntoTheObject("23011") + c.b + "dlg ok\n"), 0) << m_output;
    const std::string stored = Rows(m_userBase, parameters) + " / views " + Rows(m_userBase, views);
    // No row under Ширина's key: "Масса" has one no row ever had.
    EXPECT_EQ(Rows(m_userBase, "select count(*) from a196 where p0 = 2"), "0") << stored;
    ASSERT_TRUE(a.Feed(c.a + "dlg ok\n")) << Said();
    EXPECT_EQ(a.Finish(), 1) << Said();
    // One box: the catalog's, naming the row; the import adds none.
    EXPECT_EQ(Occurrences(Said(), "\n** "), 1u) << Said();
    EXPECT_NE(Said().find("** Ошибка: Параметр «Ширина» объекта " + m_shown + " в базе данных «" + m_userBase +
                          "» удален другой программой: параметры не записаны."),
              std::string::npos)
        << Said();
    EXPECT_EQ(Rows(m_userBase, parameters) + " / views " + Rows(m_userBase, views), stored);
  }
}

// B renames the group A shows; A renames its node of the group: B's name
// stays, A is told it, the tree reads the level again, and A's run fails.
TEST_F(TwoRuns, AGroupAnotherRunRenamedIsNotRenamedOverIt) {
  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
  ASSERT_TRUE(a.Feed(std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры\"\n")) << Said();
  ASSERT_EQ(Run(std::string(kExplorer) + "dlg edit 27131 \"Мои объекты/Опоры\"\ndlg set 27131 \"B-name\"\n"
                                         "dlg key 27131 return\ndlg cancel\n"),
            0)
      << m_output;
  ASSERT_TRUE(a.Feed("dlg edit 27131 \"Мои объекты/Опоры\"\ndlg set 27131 \"A-name\"\ndlg key 27131 return\n"
                     "dlg show\n"))
      << Said();
  ASSERT_TRUE(a.Feed("dlg cancel\n")) << Said();
  EXPECT_EQ(a.Finish(), 1) << Said();
  EXPECT_NE(Said().find("Группа «Опоры» в базе данных «" + m_userBase +
                        "» переименована другой программой в «B-name»: дерево прочитано заново."),
            std::string::npos)
      << Said();
  EXPECT_NE(Said().find("\"B-name\"", Said().rfind("dlg show")), std::string::npos) << Said();
  EXPECT_EQ(Rows(m_userBase, "select a1 from a718 where a1 in ('Опоры', 'A-name', 'B-name')"), "B-name");
}

// A's question whether to replace the object's front view is open while B
// replaces that view. A's Yes stores nothing over B's geometry: A is told
// the view was replaced, and its run fails.
TEST_F(TwoRuns, AViewAnotherRunReplacedWhileTheQuestionWasOpenIsNotReplacedAgain) {
  const std::string geometry =
      "select it0, it01, kt0 from a0920 where it01 in (select o0 from a5720 join a192 using (s0) where a0 = " +
      m_shown + ") order by it0";
  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
  ASSERT_TRUE(a.Feed(ImportIntoTheObject("23010") + "dlg ok\n")) << Said();
  const std::string before = Rows(m_userBase, geometry);
  ASSERT_EQ(Run(ImportIntoTheObject("23010") + "dlg ok\nmsg yes\n"), 0) << m_output;
  const std::string replaced = Rows(m_userBase, geometry);
  ASSERT_NE(replaced, before);
  ASSERT_TRUE(a.Feed("msg yes\n")) << Said();
  EXPECT_EQ(a.Finish(), 1) << Said();
  EXPECT_NE(Said().find("Заменить хранимый вид «Фронтальный вид»"), std::string::npos) << Said();
  // The view is named as the question named it.
  EXPECT_NE(Said().find("Вид «Фронтальный вид» подтипа «"), std::string::npos) << Said();
  EXPECT_NE(Said().find("объекта «Узел5» в базе данных «" + m_userBase +
                        "» заменен другой программой: геометрия не записана."),
            std::string::npos)
      << Said();
  EXPECT_EQ(Rows(m_userBase, geometry), replaced);
}

// "В избранное" and "Из избранного" on an objects base another program
// holds: the box says so, and the step is not done when the user answers
// after the other program let go; the run fails. A second "В избранное"
// keeps one row and says the object is a favourite already.
TEST_F(TwoRuns, AFavouriteStepOnAHeldBaseIsNotDoneAfterItsBox) {
  const std::string arm = m_config + "/Data/arm.db";
  const std::string favourites = "select a0 from a220 where b0 = 1000000 order by a0";
  const std::string before = Rows(arm, favourites);
  const struct {
    const char* step;
    const char* node;
    const char* button;
  } steps[] = {{"added", "Металлические конструкции/Швеллеры/Швеллер", "27022"},
               {"removed", "Избранное/Двутавр", "27023"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.step);
    kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
    ASSERT_TRUE(a.Feed(std::string("menu \"Kalvex/Обозреватель каталога\"\ndlg select 27020 \"") + step.node +
                       "\"\n"))
        << Said();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(arm.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE; UPDATE a210 SET a1 = a1;", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_TRUE(a.Feed(std::string("dlg click ") + step.button + "\n")) << Said();
    sqlite3_close(holder);
    ASSERT_TRUE(a.Feed("msg ok\ndlg cancel\n")) << Said();
    EXPECT_EQ(a.Finish(), 1) << Said();
    EXPECT_NE(Said().find("используется другой программой. Повторите команду позже."), std::string::npos) << Said();
    EXPECT_EQ(Rows(arm, favourites), before);
  }

  kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
  ASSERT_TRUE(a.Feed("menu \"Kalvex/Обозреватель каталога\"\n"
                     "dlg select 27020 \"Металлические конструкции/Швеллеры/Швеллер\"\n"
                     "dlg click 27022\ndlg click 27022\ndlg cancel\n"))
      << Said();
  EXPECT_EQ(a.Finish(), 0) << Said();
  EXPECT_NE(Said().find("Объект уже в списке \"избранное\""), std::string::npos) << Said();
  const std::string channel = Rows(arm, "select a0 from a210 where a1 = 'Швеллер'");
  EXPECT_EQ(Rows(arm, "select count(*) from a220 where b0 = 1000000 and a0 = " + channel), "1");
}

}  // namespace

namespace {

// The import dialog of the objects base ("ARM") on the drawing's window.
constexpr const char* kArmImport =
    "menu \"Kalvex/Запись объекта в базу\"\n"
    "W\n-10,-40\n140,70\n\n";

}  // namespace

// A's question whether to delete a group is open while B changes the groups
// below it: adds one (through the explorer's "Группа+", or the import
// dialog's "+" on the objects base, from this root or from another root
// whose "ARM" names the same file), or renames an empty one. A's OK deletes
// nothing, says once what changed, and its run fails; B's work stays.
TEST_F(TwoRuns, AGroupDeletionTakesNothingOfASubtreeAnotherRunChangedWhileItWasAsked) {
  const std::string arm = m_config + "/Data/arm.db";
  // A second root whose "ARM" names this root's objects base.
  const std::string other = m_dir.File("other");
  ASSERT_EQ(kvx::test::InstallDevConfig(KVX_BUILD_DIR, other), 0);
  ASSERT_EQ(std::system(("KALVEX_ROOT=" + other + " " + KVX_BUILD_DIR +
                         "/bin/kvx-reg 'Software\\DORVEK Software\\KVX\\modz11' ARM sz " + arm)
                            .c_str()),
            0);
  kvx::testing::RunScript(m_userBase,
                          "INSERT INTO a718 (ia, ip, a1) SELECT max(ia) + 1, (SELECT ia FROM a718 WHERE a1 = "
                          "'Опоры'), 'Пустая' FROM a718;");
  const std::string addInExplorer = std::string(kExplorer) +
                                    "dlg select 27131 \"Мои объекты/Опоры\"\n"
                                    "dlg click 27082\n"
                                    "dlg set 27131 \"B-sub\"\n"
                                    "dlg key 27131 return\n"
                                    "dlg cancel\n";
  const std::string addInImport = std::string(kArmImport) +
                                  "dlg select 23001 \"Металлические конструкции/Швеллеры\"\n"
                                  "dlg click 23002\n"
                                  "dlg set 23001 \"B-sub\"\n"
                                  "dlg key 23001 return\n"
                                  "dlg cancel\n";
  const struct {
    const char* road;
    std::string askA, root, stepB, base, group, change;
  } cases[] = {
      {"user base, a group added below", std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры\"\n",
       m_config, addInExplorer, m_userBase, "Опоры", "добавлены: «B-sub»"},
      {"user base, an empty group below renamed",
       std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры\"\n", m_config,
       std::string(kExplorer) +
           "dlg edit 27131 \"Мои объекты/Опоры/Пустая\"\ndlg set 27131 \"B-name\"\ndlg key 27131 return\n"
           "dlg cancel\n",
       m_userBase, "Опоры", "переименованы: «Пустая» в «B-name»"},
      {"objects base in the import dialog",
       std::string(kArmImport) + "dlg select 23001 \"Металлические конструкции/Швеллеры\"\n", m_config, addInImport,
       arm, "Швеллеры", "добавлены: «B-sub»"},
      {"objects base named by another root",
       std::string(kArmImport) + "dlg select 23001 \"Металлические конструкции/Швеллеры\"\n", other, addInImport,
       arm, "Швеллеры", "добавлены: «B-sub»"},
  };
  const std::string everything = "select * from a718 order by ia";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    const std::string objects = Rows(c.base, "select * from a210 order by a0") + "/" +
                                Rows(c.base, "select * from a220 order by a0, b0");
    {
      kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
      const bool import = c.askA.find("23001") != std::string::npos;
      ASSERT_TRUE(a.Feed(c.askA + (import ? "dlg click 23003\n" : "dlg click 27083\n"))) << Said();
      const std::string script = m_dir.File("b.scr");
      std::ofstream(script) << c.stepB;
      ASSERT_EQ(kvx::test::RunHostScript(c.root, script, "--open " + m_drawing, &m_output), 0) << m_output;
      const std::string changed = Rows(c.base, everything);
      ASSERT_TRUE(a.Feed("msg ok\n")) << Said();
      ASSERT_TRUE(a.Feed("dlg cancel\n")) << Said();
      EXPECT_EQ(a.Finish(), 1) << Said();
      EXPECT_EQ(Occurrences(Said(), "** Ошибка: Группа «" + c.group + "» в базе данных «" + c.base +
                                        "» изменена другой программой, пока шел вопрос: ее подгруппы не те, что были (" +
                                        c.change + "): группа не удалена, дерево прочитано заново."),
                1u)
          << Said();
      // Nothing of the subtree went: B's group, the group asked about, its objects.
      EXPECT_EQ(Rows(c.base, everything), changed);
    }
    EXPECT_EQ(Rows(c.base, "select * from a210 order by a0") + "/" + Rows(c.base, "select * from a220 order by a0, b0"),
              objects);
  }
}

// A's node shows "Мои объекты/Опоры" when B renames the group, or deletes
// it. A's new group under it ("Группа+"), or A's new object stored into it
// from the import dialog, is not made: one box says what B did, and A's run
// fails.
TEST_F(TwoRuns, ANewGroupOrObjectIsNotFiledUnderAGroupAnotherRunRenamedOrDeleted) {
  const std::string renameB = std::string(kExplorer) +
                              "dlg edit 27131 \"Мои объекты/Опоры\"\ndlg set 27131 \"B-name\"\n"
                              "dlg key 27131 return\ndlg cancel\n";
  const std::string deleteB =
      std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры\"\ndlg click 27083\nmsg ok\ndlg cancel\n";
  const std::string showA = std::string(kExplorer) + "dlg select 27131 \"Мои объекты/Опоры\"\n";
  const std::string storeA = showA +
                             "dlg click 27084\n"
                             "W\n-10,-40\n140,70\n\n"
                             "dlg select 23001 \"Мои объекты/Опоры\"\n"
                             "dlg set 23008 \"NG\"\n"
                             "dlg click 23010\n";
  // "Группа+" stores the new group as it makes its node, before its name is typed.
  const std::string groupA = "dlg click 27082\ndlg cancel\n";
  const std::string renamed = "переименована другой программой в «B-name»: ";
  const std::string deleted = "удалена другой программой: ";
  const struct {
    const char* road;
    std::string showA, stepB, actA, said;
  } cases[] = {
      {"a group under a renamed group", showA, renameB, groupA, renamed + "группа не записана."},
      {"a group under a deleted group", showA, deleteB, groupA, deleted + "группа не записана."},
      {"an object into a renamed group", storeA, renameB, "dlg ok\n", renamed + "геометрия не записана."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    // Each case from "Опоры" as the fixture made it, holding "Узел5".
    kvx::testing::RunScript(m_userBase, "UPDATE a718 SET a1 = 'Опоры' WHERE a1 = 'B-name';");
    if (Rows(m_userBase, "select count(*) from a718 where a1 = 'Опоры'") == "0") {
      ASSERT_EQ(Run(std::string(kExplorer) +
                    "dlg select 27131 \"Мои объекты\"\ndlg click 27082\ndlg set 27131 \"Опоры\"\n"
                    "dlg key 27131 return\ndlg cancel\n"),
                0)
          << m_output;
    }
    const std::string made = "select count(*) from a718 where ip in (select ia from a718 where a1 in ('Опоры', 'B-name'))"
                           " or a1 in ('NG', 'Новая группа')";
    const std::string before = Rows(m_userBase, made) + "/" + Rows(m_userBase, "select count(*) from a210 where a1 = 'NG'");
    kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
    ASSERT_TRUE(a.Feed(c.showA)) << Said();
    ASSERT_EQ(Run(c.stepB), 0) << m_output;
    ASSERT_TRUE(a.Feed(c.actA)) << Said();
    EXPECT_EQ(a.Finish(), 1) << Said();
    EXPECT_EQ(Occurrences(Said(), "** Ошибка: Группа «Опоры» в базе данных «" + m_userBase + "» " + c.said), 1u) << Said();
    EXPECT_EQ(Rows(m_userBase, made) + "/" + Rows(m_userBase, "select count(*) from a210 where a1 = 'NG'"), before);
  }
}

namespace {

// The rows the steps below write, of every table they write to.
std::string Written(const std::string& base) {
  std::string rows;
  for (const char* table : {"a718", "a210", "a220", "a222", "k212", "a192", "a5720", "a0920", "a196", "a296t"})
    rows += std::string(table) + ": " + kvx::testing::Rows(base, std::string("select * from ") + table + " order by rowid") + "\n";
  return rows;
}

// The boxes shown in `said` from `from` on, each line as the host shows it.
std::vector<std::string> Boxes(const std::string& said, size_t from) {
  std::vector<std::string> boxes;
  const std::string tail = "\n" + said.substr(std::min(from, said.size()));
  for (size_t at = tail.find("\n** "); at != std::string::npos; at = tail.find("\n** ", at + 1))
    boxes.push_back(tail.substr(at + 1, tail.find('\n', at + 1) - at - 1));
  return boxes;
}

}  // namespace

// A step that another program's change since its user saw the row makes the
// catalog refuse shows one box: the catalog's, naming what changed; the
// import's "Объект не сохранен в базе данных", the layer book's "Слой «…» не
// сохранен …" and the favourites' "Объект не добавлен" are not added after
// it, and the run fails all the same. A write the base itself fails (a
// trigger, standing for a disk or SQL error) is told in the base's error and
// then in the caller's own box, and fails the run too.
TEST_F(TwoRuns, ARefusedStepShowsOneBoxNamingWhatChangedAndAFailureNoBoxExplainedShowsTheCallersToo) {
  const std::string arm = m_config + "/Data/arm.db";
  const std::string armPristine = m_dir.File("arm.pristine"), userPristine = m_dir.File("user.pristine");
  std::filesystem::copy_file(arm, armPristine);
  std::filesystem::copy_file(m_userBase, userPristine);
  const std::string storeA = std::string(kExplorer) +
                             "dlg select 27131 \"Мои объекты/Опоры\"\n"
                             "dlg click 27084\n"
                             "W\n-10,-40\n140,70\n\n"
                             "dlg select 23001 \"Мои объекты/Опоры\"\n"
                             "dlg set 23008 \"NG\"\n"
                             "dlg click 23010\n";
  const std::string bookA = "kxCom\nobj200\ndlg click 27096\ndlg select 27110 \"Оформление\"\n";
  const std::string favouriteA =
      "menu \"Kalvex/Обозреватель каталога\"\ndlg select 27020 \"Металлические конструкции/Швеллеры/Швеллер\"\n";
  const std::string channel = Rows(arm, "select a0 from a210 where a1 = 'Швеллер'");
  const std::string user = "» в базе данных «" + m_userBase + "» ";
  const std::string objects = "» в базе данных «" + arm + "» ";
  const std::string failedBase = "** Kalvex: Ошибка записи: ";
  const struct {
    const char* road;
    std::string base, showA;
    std::string sqlB, runB;  // what the other program does: statements, or a run of the host
    std::string actA, afterA;
    std::vector<std::string> boxes;  // the start of each box shown from A's step on, in order
  } cases[] = {
      {"import: a new object into a group another program renamed", m_userBase, storeA,
       "UPDATE a718 SET a1 = 'B-name' WHERE a1 = 'Опоры';", "", "dlg ok\n", "",
       {"** Ошибка: Группа «Опоры" + user + "переименована другой программой в «B-name»: геометрия не записана."}},
      {"import: a view into an object another program renamed", m_userBase, ImportIntoTheObject("23012"),
       "UPDATE a210 SET a1 = 'B-name' WHERE a1 = 'Узел5';", "", "dlg ok\n", "",
       {"** Ошибка: Объект " + m_shown + " «Узел5" + user +
        "переименован другой программой в «B-name»: геометрия не записана."}},
      {"import: a view another run replaced while the question was open", m_userBase,
       ImportIntoTheObject("23010") + "dlg ok\n", "", ImportIntoTheObject("23010") + "dlg ok\nmsg yes\n", "msg yes\n",
       "",
       // The question, shown as it is answered, then the refusal.
       {"** Kalvex: Заменить хранимый вид «Фронтальный вид»",
        "** Ошибка: Вид «Фронтальный вид» подтипа «Узел5» объекта «Узел5" + user +
            "заменен другой программой: геометрия не записана."}},
      {"layer book: the link another program changed", arm, bookA,
       "UPDATE a222 SET r1 = (SELECT kt0 FROM k212 WHERE kt1 = 'Железобетон') WHERE r0 = 200;", "",
       "dlg check 27155\ndlg ok\n", "dlg ok\n0,0\n10,0\n",
       {"** Ошибка: Слой объекта 200 в базе данных «" + arm + "» изменен другой программой: теперь «Железобетон», а был «Металлоконструкции»: слой объекта не записан."}},
      {"favourites: an object another program renamed", arm, favouriteA,
       "UPDATE a210 SET a1 = 'B-name' WHERE a1 = 'Швеллер';", "", "dlg click 27022\n", "dlg cancel\n",
       {"** Ошибка: Объект " + channel + " «Швеллер" + objects +
        "переименован другой программой в «B-name»: дерево прочитано заново."}},
      // No box explained these: the caller's follows the base's error.
      {"import: the base fails the new object", m_userBase, storeA,
       "CREATE TRIGGER refuse BEFORE INSERT ON a210 BEGIN SELECT RAISE(ABORT, 'refused'); END;", "", "dlg ok\n", "",
       {failedBase, "** Kalvex: Объект не сохранен в базе данных"}},
      {"layer book: the base fails the link", arm, bookA,
       "CREATE TRIGGER refuse BEFORE UPDATE ON a222 BEGIN SELECT RAISE(ABORT, 'refused'); END;", "",
       "dlg check 27155\ndlg ok\n", "dlg ok\n0,0\n10,0\n",
       {failedBase, "** Ошибка: Слой «Оформление» не сохранен в базе данных как слой объекта по умолчанию"}},
      {"favourites: the base fails the favourite", arm, favouriteA,
       "CREATE TRIGGER refuse BEFORE INSERT ON a220 BEGIN SELECT RAISE(ABORT, 'refused'); END;", "",
       "dlg click 27022\n", "dlg cancel\n", {failedBase, "** Сообщение: Объект не добавлен"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.road);
    std::filesystem::copy_file(armPristine, arm, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(userPristine, m_userBase, std::filesystem::copy_options::overwrite_existing);
    kvx::test::PipedHost a(m_config, m_aOutput, {"--open", m_drawing});
    ASSERT_TRUE(a.Feed(c.showA)) << Said();
    if (!c.sqlB.empty()) kvx::testing::RunScript(c.base, c.sqlB);
    if (!c.runB.empty()) {
      ASSERT_EQ(Run(c.runB), 0) << m_output;
    }
    const std::string before = Written(c.base);
    const size_t from = Said().size();
    ASSERT_TRUE(a.Feed(c.actA + c.afterA)) << Said();
    EXPECT_EQ(a.Finish(), 1) << Said();
    const std::vector<std::string> boxes = Boxes(Said(), from);
    EXPECT_EQ(boxes.size(), c.boxes.size()) << Said();
    for (size_t i = 0; i < std::min(boxes.size(), c.boxes.size()); ++i)
      EXPECT_EQ(boxes[i].rfind(c.boxes[i], 0), 0u) << boxes[i];
    EXPECT_EQ(Written(c.base), before);
  }
}
