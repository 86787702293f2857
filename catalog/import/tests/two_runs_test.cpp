// Two runs of the host program on one root, their steps in a fixed order:
// run A shows an object or a group of the user base, run B deletes it and
// stores a new object, then A acts on what it showed. A's step acts on what
// A's user saw or on nothing, never on B's new object.
#include <filesystem>
#include <fstream>
#include <string>

#include "fixture.h"
#include "host/host.h"
#include "piped_host.h"
#include "placed_objects.h"

namespace {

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
                        "подгруппах, теперь 0, а не 1 (больше не только в ней: «Узел5»): группа не удалена, дерево "
                        "прочитано заново."),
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
  EXPECT_NE(Said().find("Группа " + group + " не найдена в базе данных «" + m_userBase + "»: объект не записан."),
            std::string::npos)
      << Said();
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a210 where a1 = 'Узел7'"), "0");
  EXPECT_EQ(Rows(m_userBase, "select count(*) from a220 join a718 on b0 = ia where a1 = 'Новая'"), "0");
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

}  // namespace
