// The import road through the host program with the real modules: lines,
// arcs and a text of a drawing stored as a new catalog object from the
// catalog module's menu, listed by the explorer and placed again from it.
#include <sqlite3.h>

#include <cmath>
#include <fstream>

#include "fixture.h"
#include "host/host.h"
#include "placed_objects.h"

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

}  // namespace
