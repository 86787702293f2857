// The catalog commands in a host session: "kxCom" and the double-click edit
// read command rows from fixture copies of the built databases through the
// catalog database library and dispatch every type to the tests' command
// modules, which say on the command line what they were called with.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "catalog_fixture.h"
#include "fixed_source.h"
#include "host/files/dxffile.h"
#include "host_fixture.h"
#include "objects/CatalogCommands.h"
#include "objects/CommandHandlers.h"
#include "objects/CommandLog.h"
#include "objects/CommandModules.h"
#include "objects/DrawObject.h"
#include "objects/ModuleEntry.h"
#include "plain_block.h"
#include "sample_object.h"
#include "session_fixture.h"
#include "test_root.h"
#include "win/errors.h"
#include "win/module.h"

namespace {

using kvx::test::TestRoot;

constexpr const char* kNotDone = "Функция не выполнена";
constexpr const char* kNoFunction = "Функция в библиотеке не найдена";
constexpr const char* kNoRow = "Не удалось загрузить функции для определения команды";

struct Placed {
  ZcDbObjectId id;
  ZcGePoint3d position;
  double rotation = 0.0;
  ZcDbObjectId definition;
  DWORD objectId = 0;  // extended data entry 2
  double scale = 0.0;  // entry 5
};

class CatalogCommands : public HostSession {
 protected:
  CatalogCommands() { kvx::belviktest::PrepareCatalog(root.Path()); }
  void SetUp() override {
    HostSession::SetUp();
    kvx::belvik::InitApplication();
  }
  void TearDown() override {
    kvx::belvik::SetFailureProbe(nullptr);
    kvx::belvik::UnloadApplication();
    HostSession::TearDown();
  }

  // Runs the lines; what they printed, the texts of the boxes they showed
  // and the lines that failed, each without its "line N: ".
  struct Outcome {
    std::string printed;
    std::vector<std::string> boxes;
    std::vector<std::string> failures;
  };
  Outcome RunLines(const std::vector<std::string>& lines) {
    const size_t printed = Transcript().size();
    const size_t boxes = session->Driver()->Boxes().size();
    const size_t failures = Failures();
    for (const std::string& line : lines) input.Push(line);
    session->Run();
    Outcome outcome;
    outcome.printed = Transcript().substr(printed);
    const auto& all = session->Driver()->Boxes();
    for (size_t i = boxes; i < all.size(); ++i) outcome.boxes.push_back(all[i].text);
    for (size_t i = failures; i < Failures(); ++i) {
      const std::string& failure = session->Failures()[i];
      outcome.failures.push_back(failure.rfind("line ", 0) == 0 ? failure.substr(failure.find(": ") + 2) : failure);
    }
    return outcome;
  }
  // The boxes of the catalog commands' own messages (the exceptions' reports
  // and the selection's question left out).
  static std::vector<std::string> Messages(const Outcome& outcome) {
    std::vector<std::string> messages;
    for (const std::string& text : outcome.boxes)
      if (text != "Выделите объекты в чертеже") messages.push_back(text);
    return messages;
  }

  std::string Log() const { return TestRoot::ReadFile(root.Path() + "/Documents/Kalvex DIVO/DOLOG.txt"); }

  std::vector<Placed> Objects() {
    std::vector<Placed> found;
    ZcDbBlockTableRecord* modelSpace = nullptr;
    EXPECT_EQ(zcdbOpenObject(modelSpace, Db()->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    for (ZcDbEntity* entity : modelSpace->entities()) {
      if (ZcDbBlockReference::cast(entity) == nullptr || entity->isErased()) continue;
      ZcDbBlockReference* reference = nullptr;
      EXPECT_EQ(zcdbOpenObject(reference, entity->objectId(), ZcDb::kForRead), Zcad::eOk);
      Placed placed;
      placed.id = reference->objectId();
      placed.position = reference->position();
      placed.rotation = reference->rotation();
      placed.definition = reference->blockTableRecord();
      resbuf* data = reference->xData("APP_KALVEX");
      int index = 0;
      for (resbuf* rb = data; rb != nullptr; rb = rb->rbnext, ++index) {
        if (index == 2) placed.objectId = static_cast<DWORD>(rb->resval.rlong);
        if (index == 5) placed.scale = rb->resval.rreal;
      }
      zcutRelRb(data);
      reference->close();
      found.push_back(placed);
    }
    modelSpace->close();
    return found;
  }

  // The sample object of that catalog identifier, placed at the point.
  void PlaceAt(DWORD objectId, double x, double y) {
    kvx::belviktest::SampleOptions options;
    options.type = objectId;
    GEOSPACE::TDrawingSpace space;
    space.SetDatabase(Db());
    ReferenceFrame at;
    at.position = ZcGePoint3d(x, y, 0.0);
    ASSERT_TRUE(kvx::belvik::DrawObject(zdsw_zcadMainWnd(), &space, kvx::belviktest::SampleObject(options).get(), &at));
  }

  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
  }

  TestRoot root;
};

TEST_F(CatalogCommands, EveryTypeCallsItsExportWithItsOwnArguments) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> printed;  // in this order
    std::vector<std::string> messages;
    size_t placed;  // objects in the drawing afterwards
  };
  const Case cases[] = {
      {{"kxCom", "kxAbout"}, {"<Kalvex>:", "[RNM] DlgAbout owner=main"}, {}, 0},
      {{"kxCom", "kxHelp"}, {"[RNM] HelpDocument owner=main"}, {}, 0},
      {{"kxCom", "kxSettings"}, {"[WENCFG] SettingsDialog owner=main ignored=0"}, {}, 0},
      {{"kxCom", "tGlobalScale", ""}, {"[RNM] GlobalScale owner=main scale=1 empty=1"}, {}, 0},
      {{"kxCom", "tScale"}, {"[RNM] Scale current=1"}, {}, 0},
      {{"kxCom", "kxFormat", "1", "10,10", ""},
       {"[RNM] FormatCreate owner=main space=working type=0 subtype=0 fixed=0 empty=1", "[RNM] ModuleFreeGeoBlock",
        "Укажите точку установки объекта:"},
       {},
       1},
      // No collection at all: nothing is drawn, and that is no failure.
      {{"kxCom", "obj200", "null"}, {"[RNM] ObjectCreate owner=main space=working type=200"}, {}, 1},
      {{"kxCom", "tRegen"}, {"Regenerating model."}, {}, 1},
      // Types that call nothing: the command has failed.
      {{"kxCom", "tReserved"}, {}, {kNotDone}, 1},
      {{"kxCom", "tOdd"}, {}, {kNotDone}, 1},
  };
  for (const Case& c : cases) {
    Outcome outcome = RunLines(c.lines);
    for (const std::string& part : c.printed) EXPECT_NE(outcome.printed.find(part), std::string::npos) << part;
    EXPECT_EQ(Messages(outcome), c.messages) << c.lines[1];
    EXPECT_EQ(Objects().size(), c.placed) << c.lines[1];
    if (c.printed.empty()) {
      EXPECT_EQ(outcome.printed.find("[RNM]"), std::string::npos) << outcome.printed;
    }
    EXPECT_EQ(outcome.failures, c.messages.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{"Command KXCOM failed: " + c.messages[0]})
        << c.lines[1];
  }
  // The module the commands loaded stays for the next command while the
  // catalog module is loaded, and goes with it.
  EXPECT_NE(GetModuleHandleA(KVX_TEST_EXPLORER), nullptr);
  kvx::belvik::UnloadApplication();
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_EXPLORER), nullptr);
}

// A type-1001 row whose text runs "kxCom" with its own name: each run sends
// the text again until the host refuses it; that dispatch fails and the
// chain ends instead of hanging.
TEST_F(CatalogCommands, ARowThatSendsItselfEndsWhenTheHostRefusesTheText) {
  Outcome outcome = RunLines({"kxCom", "tLoop"});
  EXPECT_NE(outcome.printed.find("Text sent for execution was refused"), std::string::npos) << outcome.printed;
  EXPECT_GT(Count(outcome.printed, "<Kalvex>:"), 2u);
  EXPECT_EQ(Messages(outcome), std::vector<std::string>{kNotDone});
  // The host's refusal fails the line that started the chain, and the run
  // whose text was refused has failed too; nothing else failed.
  ASSERT_EQ(outcome.failures.size(), 2u) << Transcript();
  EXPECT_NE(outcome.failures[0].find("Text sent for execution was refused"), std::string::npos);
  EXPECT_EQ(outcome.failures[1], "sent \"kxCom tLoop\": Command KXCOM failed: " + std::string(kNotDone));
}

TEST_F(CatalogCommands, AStoreRowHandsTheSelectionToItsModule) {
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(40, 0, 0)));
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(0, 30, 0)));
  const std::vector<std::string> select = {"kxCom", "kxImport", "W", "-10,-10", "100,100", ""};

  std::vector<std::string> lines = select;
  lines.push_back("y");
  Outcome stored = RunLines(lines);
  EXPECT_TRUE(InOrder(stored.printed, {"[OBJIN] SImport owner=main group=0 items=2 empty=0", "Сохранить:",
                                       "Объект сохранен в базе данных"}));
  EXPECT_TRUE(Messages(stored).empty());

  // The module refuses: no line and no failure.
  lines = select;
  lines.push_back("n");
  Outcome refused = RunLines(lines);
  EXPECT_NE(refused.printed.find("[OBJIN] SImport"), std::string::npos);
  EXPECT_EQ(refused.printed.find("Объект сохранен"), std::string::npos);
  EXPECT_TRUE(Messages(refused).empty());

  // Nothing selected: the module is not called.
  Outcome none = RunLines({"kxCom", "kxImport", "^C"});
  EXPECT_NE(none.printed.find("Объекты не считаны..."), std::string::npos);
  EXPECT_EQ(none.printed.find("[OBJIN]"), std::string::npos);
  EXPECT_TRUE(Messages(none).empty());
  EXPECT_EQ(Failures(), 0u) << Transcript();
}

// The identifiers a select export answers name the base of the next row.
TEST_F(CatalogCommands, SelectAnswersAreDecodedIntoTheRowOfTheirBase) {
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(40, 0, 0)));
  // 0x0FFFFFFF + 4: the user base's command of object 0x0FFFFFFF, with group 4.
  Outcome group = RunLines({"kxCom", "kxExplorer", "268435459", "W", "-10,-10", "100,100", "", "n"});
  EXPECT_TRUE(InOrder(group.printed, {"[RNM] ExploreDialog owner=main", "[OBJIN] UImport owner=main group=4 items=1"}))
      << group.printed;
  // The next command starts without a parameter, whatever the last one carried.
  Outcome plain = RunLines({"kxCom", "kxImport", "W", "-10,-10", "100,100", "", "n"});
  EXPECT_NE(plain.printed.find("[OBJIN] SImport owner=main group=0 items=1"), std::string::npos) << plain.printed;

  // Exactly 0x0FFFFFFF: the row of that object in the base of settings and symbols.
  Outcome base = RunLines({"kxCom", "kxExplorer", "268435455", "0"});
  EXPECT_NE(base.printed.find("[RNM] FormatCreate owner=main space=working type=268435455 subtype=0"),
            std::string::npos)
      << base.printed;
  // An object of the objects base, and one of the user base (6 + 0xFFFFFF),
  // whose module receives the encoded number.
  Outcome objects = RunLines({"kxCom", "kxExplorer", "6", "0", "kxCom", "kxExplorer", "16777221", "0"});
  EXPECT_TRUE(InOrder(objects.printed, {"[RNM] ObjectCreate owner=main space=working type=6 ",
                                        "[RNM] ObjectCreate owner=main space=working type=16777221 "}))
      << objects.printed;
  // Nothing chosen.
  Outcome nothing = RunLines({"kxCom", "kxExplorer", ""});
  EXPECT_EQ(nothing.printed.find("ObjectCreate"), std::string::npos);
  for (const Outcome* o : {&group, &plain, &base, &objects, &nothing}) EXPECT_TRUE(Messages(*o).empty());
  EXPECT_EQ(Failures(), 0u) << Transcript();
}

// A placed object of the user base (6 + 0xFFFFFF in its extended data) is
// edited through the user base's row of object 6: the new object stands
// where the old one stood, and the old one is gone with its definition.
TEST_F(CatalogCommands, ADoubleClickEditsThroughTheRowOfThePlacedObject) {
  PlaceAt(16777221, 0, 0);
  auto before = Objects();
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(before[0].objectId, 16777221u);

  Outcome edit = RunLines({"dblclick 0,0", "1"});
  EXPECT_NE(edit.printed.find("[RNM] ObjectCreate owner=main space=working type=16777221 subtype=2 fixed=1 empty=0"),
            std::string::npos)
      << edit.printed;
  auto after = Objects();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after[0].id, before[0].id);
  ExpectPoint(after[0].position, 0, 0);
  EXPECT_EQ(after[0].objectId, 16777221u);
  EXPECT_EQ(after[0].scale, 2.0);
  ZcDbBlockTableRecord* old = nullptr;
  EXPECT_EQ(zcdbOpenObject(old, before[0].definition, ZcDb::kForRead), Zcad::eWasErased);
  EXPECT_EQ(curDoc()->lockCount(), 0);
  EXPECT_TRUE(Messages(edit).empty());
  EXPECT_EQ(Failures(), 0u) << Transcript();
}

TEST_F(CatalogCommands, OnlyTheFirstReturnedBlockReplacesTheEditedObject) {
  PlaceAt(6, 0, 0);
  const ZcDbObjectId original = Objects()[0].id;
  RunLines({"dblclick 0,0", "3", "300,0", "", "600,0", ""});
  auto after = Objects();
  ASSERT_EQ(after.size(), 3u);
  for (const Placed& p : after) EXPECT_NE(p.id, original);
  ExpectPoint(after[0].position, 0, 0);
  ExpectPoint(after[1].position, 300, 0);
  ExpectPoint(after[2].position, 600, 0);
  EXPECT_EQ(Failures(), 0u) << Transcript();
}

TEST_F(CatalogCommands, AnEditThatCannotBePlacedKeepsTheOldObject) {
  PlaceAt(6, 20, 10);
  const Placed before = Objects()[0];
  Outcome edit = RunLines({"dblclick 20,10", "bare"});
  EXPECT_NE(edit.printed.find("Объект не построен"), std::string::npos) << edit.printed;
  auto after = Objects();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].id, before.id);
  ExpectPoint(after[0].position, 20, 10);
  ZcDbBlockTableRecord* definition = nullptr;
  ASSERT_EQ(zcdbOpenObject(definition, before.definition, ZcDb::kForRead), Zcad::eOk);
  EXPECT_FALSE(definition->entities().empty());
  definition->close();
  EXPECT_EQ(curDoc()->lockCount(), 0);
}

// Placed objects whose records another program wrote: an option that is no
// number, a distance or extension beyond the lengths the settings take, or
// one that puts its lines past the number range at the edited scale (the
// tests' explorer doubles it), a scale that is no scale. The edit takes their defaults, or keeps the old object when even
// these do not fit, and says so; after each edit the drawing is saved and
// read back whole.
TEST_F(CatalogCommands, AnEditOfAForgedRecordLeavesADrawingThatCanBeSaved) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    double scale;
    std::vector<double> options;  // number, value, …
    const char* told;
    bool edited;
    std::vector<double> after;  // the scale and the options of the object at that place afterwards
  } cases[] = {
      {1.0, {1003, 1, 1006, inf}, "Параметр 1006 в данных объекта (inf) не является конечным числом", true,
       {2.0, 1003, 1}},
      {1.0, {1100, 1, 1007, nan}, "Параметр 1007 в данных объекта (nan) не является конечным числом", true,
       {2.0, 1100, 1}},
      {1.0, {1110, 1, 1007, 1e308, 1006, 1e307}, "Параметр 1007 в данных объекта (1e+308) не является длиной", true,
       {2.0, 1110, 1}},
      {1.0, {1002, 1, 1006, -1e39}, "Параметр 1006 в данных объекта (-1e+39) не является длиной", true,
       {2.0, 1002, 1}},
      {1e300, {1002, 1, 1006, 3e38}, "Параметр 1006 объекта (3e+38) выводит его размеры", true, {2e300, 1002, 1}},
      {nan, {1003, 1}, "Масштаб в данных объекта (nan) не является положительным конечным числом", true,
       {2.0, 1003, 1}},
      {0.0, {}, "Масштаб в данных объекта (0) не является положительным конечным числом", true, {2.0}},
      // At this scale even the default distance of the dimension runs past the range.
      {1e307, {1003, 1}, "Объект не изменён: его размеры или осевые линии при масштабе размеров 2e+307", false,
       {1e307, 1003, 1}},
  };
  const std::string path = root.Path() + "/edited.dxf";
  double x = 0.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    x += 1000.0;
    PlaceAt(6, x, 0);
    ZcDbObjectId id;
    for (const Placed& p : Objects())
      if (p.position.isEqualTo(ZcGePoint3d(x, 0, 0))) id = p.id;
    ASSERT_FALSE(id.isNull());
    {
      ZcDbBlockReference* reference = nullptr;
      ASSERT_EQ(zcdbOpenObject(reference, id, ZcDb::kForWrite), Zcad::eOk);
      resbuf* data = reference->xData("APP_KALVEX");
      resbuf* last = data;
      for (int entry = 0; entry < 8; ++entry) last = last->rbnext;  // entry 8, the application name before them
      zcutRelRb(last->rbnext);
      last->rbnext = nullptr;
      data->rbnext->rbnext->rbnext->rbnext->rbnext->resval.rreal = c.scale;  // entry 5
      for (size_t i = 0; i + 1 < c.options.size(); i += 2) {
        last = last->rbnext = zcutNewRb(1071);
        last->resval.rlong = static_cast<int32_t>(c.options[i]);
        last = last->rbnext = zcutNewRb(1040);
        last->resval.rreal = c.options[i + 1];
      }
      EXPECT_EQ(reference->setXData(data), Zcad::eOk);
      zcutRelRb(data);
      reference->close();
    }
    Outcome edit = RunLines({kvx::Format("dblclick %g,0", x), "1"});
    EXPECT_NE(edit.printed.find(c.told), std::string::npos) << edit.printed;
    std::vector<double> after;
    for (const Placed& p : Objects()) {
      if (!p.position.isEqualTo(ZcGePoint3d(x, 0, 0))) continue;
      EXPECT_EQ(p.id != id, c.edited);
      resbuf* data = nullptr;
      ZcDbBlockReference* reference = nullptr;
      ASSERT_EQ(zcdbOpenObject(reference, p.id, ZcDb::kForRead), Zcad::eOk);
      data = reference->xData("APP_KALVEX");
      reference->close();
      int entry = 0;
      for (resbuf* rb = data->rbnext; rb != nullptr; rb = rb->rbnext)
        if (++entry == 5 || entry > 8) after.push_back(rb->restype == 1040 ? rb->resval.rreal : rb->resval.rlong);
      zcutRelRb(data);
    }
    EXPECT_EQ(after, c.after);
    // Every edit leaves a drawing that is saved and opens again with every object.
    ASSERT_EQ(kvx::host::WriteDxfFile(Db(), path.c_str()), Zcad::eOk);
    kvx::host::DxfReadReport report;
    std::unique_ptr<ZcDbDatabase> read = kvx::host::ReadDxfFile(path.c_str(), report);
    ASSERT_NE(read, nullptr) << report.error;
    ZcDbBlockTableRecord* modelSpace = nullptr;
    ASSERT_EQ(zcdbOpenObject(modelSpace, read->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    size_t references = 0;
    for (ZcDbEntity* entity : modelSpace->entities()) references += ZcDbBlockReference::cast(entity) != nullptr;
    modelSpace->close();
    EXPECT_EQ(references, Objects().size());
  }
  EXPECT_EQ(curDoc()->lockCount(), 0);
}

TEST_F(CatalogCommands, ADoubleClickOnABlockWithoutCatalogDataDoesNothing) {
  const ZcDbObjectId id = Append(new ZcDbBlockReference(ZcGePoint3d(0, 0, 0), kvx::belviktest::AddPlainBlock(Db())));
  Outcome outcome = RunLines({"dblclick 0,0"});
  EXPECT_EQ(Objects()[0].id, id);
  EXPECT_TRUE(outcome.boxes.empty());
  EXPECT_EQ(outcome.printed.find("[RNM]"), std::string::npos);
  EXPECT_EQ(curDoc()->lockCount(), 0);
  EXPECT_EQ(Failures(), 0u);
}

// Rows and names that run nothing, each with what the user is told: the
// command has failed, and its line fails with the first thing told, also
// where the row's module does not load and a select row counts as done,
// and where text a command sent started the command.
TEST_F(CatalogCommands, RowsThatCannotRunTellWhyFailAndCallNothing) {
  const std::string gone = "Ошибка загрузки библиотеки " + root.Path() + "/Data/gone.so (No such file or directory)";
  struct Case {
    const char* name;
    std::vector<std::string> messages;
    std::string failure;
  };
  const Case cases[] = {
      {"noSuchCommand", {kNoRow}, "Command KXCOM failed: Не удалось загрузить функции для определения команды"},
      // Texts of SQL in a name are a name like any other.
      {"x'OR'1'='1", {kNoRow}, "Command KXCOM failed: Не удалось загрузить функции для определения команды"},
      {"kxAbout'--", {kNoRow}, "Command KXCOM failed: Не удалось загрузить функции для определения команды"},
      // A store export named by a select row, and an export outside the table.
      {"tWrongForm", {kNoFunction, kNotDone}, "Command KXCOM failed: Функция в библиотеке не найдена"},
      {"tNotListed", {kNotDone}, "Command KXCOM failed: Функция не выполнена"},
      {"tNoKey", {kNotDone}, "Command KXCOM failed: Функция не выполнена"},
      // The module's value is missing, or names no file: a select row has
      // then chosen nothing, a geometry row is not done.
      {"tNoValue",
       {"Не найден параметр в реестре для загрузки : NOSUCH.DLL"},
       "Command KXCOM failed: Не найден параметр в реестре для загрузки : NOSUCH.DLL"},
      {"tGoneSelect", {gone}, "Command KXCOM failed: " + gone},
      {"tGone", {gone, kNotDone}, "Command KXCOM failed: " + gone},
      {"tMissing", {kNoFunction, kNotDone}, "Command KXCOM failed: Функция в библиотеке не найдена"},
      // Sent by a host command row: the typed command did its part.
      {"tSendMissing",
       {kNoFunction, kNotDone},
       "sent \"kxCom tMissing\": Command KXCOM failed: Функция в библиотеке не найдена"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = RunLines({"kxCom", c.name});
    EXPECT_EQ(Messages(outcome), c.messages);
    EXPECT_EQ(outcome.printed.find("[RNM]"), std::string::npos);
    EXPECT_EQ(outcome.printed.find("[OBJIN]"), std::string::npos);
    EXPECT_EQ(outcome.failures, std::vector<std::string>{c.failure});
  }
  // The edit of a placed object whose row is gone fails as the command does.
  PlaceAt(777, 0, 0);
  Outcome edit = RunLines({"dblclick 0,0"});
  EXPECT_EQ(Messages(edit), std::vector<std::string>{kNoRow});
  EXPECT_EQ(edit.failures, std::vector<std::string>{"the double-click edit failed: " + std::string(kNoRow)});
  ASSERT_EQ(Objects().size(), 1u);  // the object stays
  {
    ZcDbEntity* placed = nullptr;
    ASSERT_EQ(zcdbOpenObject(placed, Objects()[0].id, ZcDb::kForWrite), Zcad::eOk);
    placed->erase();
    placed->close();
  }
  // The prompt takes names of up to 127 bytes; a longer one is said to be so,
  // and the next line is a command again, not a second try at the name.
  Outcome longest = RunLines({"kxCom", std::string(127, 'x')});
  EXPECT_EQ(Messages(longest), std::vector<std::string>{kNoRow});
  EXPECT_EQ(longest.failures.size(), 1u);
  for (size_t size : {128, 4095}) {
    Outcome tooLong = RunLines({"kxCom", std::string(size, 'x'), "REGEN"});
    EXPECT_TRUE(tooLong.boxes.empty()) << size;
    EXPECT_TRUE(InOrder(tooLong.printed, {"Имя команды длиннее 127 байт: такой команды в каталоге нет",
                                          "Regenerating model."}))
        << size << ": " << tooLong.printed.substr(tooLong.printed.size() > 300 ? tooLong.printed.size() - 300 : 0);
    EXPECT_EQ(tooLong.printed.find("Отменено пользователем"), std::string::npos) << size;
    EXPECT_EQ(tooLong.failures,
              std::vector<std::string>{"Command KXCOM failed: Имя команды длиннее 127 байт: такой команды в каталоге нет"});
  }
  // Enter runs nothing; Esc cancels: neither has failed.
  Outcome enter = RunLines({"kxCom", ""});
  EXPECT_TRUE(enter.boxes.empty());
  EXPECT_EQ(enter.printed.find("Отменено пользователем"), std::string::npos) << enter.printed;
  Outcome cancel = RunLines({"kxCom", "^C"});
  EXPECT_NE(cancel.printed.find("Отменено пользователем"), std::string::npos);
  EXPECT_TRUE(cancel.boxes.empty());
  EXPECT_TRUE(enter.failures.empty());
  EXPECT_TRUE(cancel.failures.empty());
  EXPECT_EQ(Objects().size(), 0u);
}

// A catalog database library that does not load is named to the user.
TEST_F(CatalogCommands, ACatalogLibraryThatDoesNotLoadIsNamed) {
  const std::string path = root.Path() + "/Data/gbases.db";  // a file, but no library
  FxSettings().SetString(FxSettings::kModuleKey, "ORVDB", path.c_str(), false);
  Outcome outcome = RunLines({"kxCom", "kxAbout"});
  EXPECT_EQ(Messages(outcome), std::vector<std::string>{"Ошибка загрузки библиотеки " + path + " (it is no ELF object)"});
  EXPECT_EQ(outcome.printed.find("[RNM]"), std::string::npos);
  EXPECT_EQ(outcome.failures, std::vector<std::string>{"Command KXCOM failed: Ошибка загрузки библиотеки " + path +
                                                          " (it is no ELF object)"});
}

TEST_F(CatalogCommands, AChainOfSelectsEndsAfterItsBound) {
  std::vector<std::string> lines = {"kxCom", "tChain"};
  for (int i = 0; i < kvx::belvik::kMaxSelectChain; ++i) lines.push_back("908");
  Outcome outcome = RunLines(lines);
  EXPECT_EQ(Count(outcome.printed, "[RNM] ExploreDialog"), static_cast<size_t>(kvx::belvik::kMaxSelectChain));
  EXPECT_NE(outcome.printed.find("Цепочка команд выбора прервана"), std::string::npos);
  EXPECT_EQ(Messages(outcome), std::vector<std::string>{kNotDone});
  EXPECT_EQ(outcome.failures,
            std::vector<std::string>{"Command KXCOM failed: Цепочка команд выбора прервана: больше " +
                                     std::to_string(kvx::belvik::kMaxSelectChain) + " выборов подряд"});
}

TEST_F(CatalogCommands, AModuleHeldElsewhereIsUsedAndStaysLoaded) {
  HMODULE held = LoadLibraryA(KVX_TEST_EXPLORER);
  ASSERT_NE(held, nullptr);
  RunLines({"kxCom", "kxAbout"});
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_EXPLORER), held);
  FreeLibrary(held);
  // The catalog module holds a reference of its own until it is unloaded.
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_EXPLORER), held);
  kvx::belvik::UnloadApplication();
  EXPECT_EQ(GetModuleHandleA(KVX_TEST_EXPLORER), nullptr);
}

// Every failure point: its log entry with the last error code, the
// exception's report, then its own reaction.
namespace probe {
int point = 0;
bool memory = false;
void Throw(int at) {
  if (at != point) return;
  SetLastError(4321);
  if (memory) throw new CMemoryException;
  throw new CSimpleException("Сбой шага");
}
}  // namespace probe

TEST_F(CatalogCommands, EachFailurePointLogsItsEntryAndShowsItsMessage) {
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(40, 0, 0)));
  const std::vector<std::string> about = {"kxCom", "kxAbout"};
  struct Case {
    int point;
    bool memory;
    bool edit;  // a placed object double-clicked first
    std::vector<std::string> lines;
    int entry;  // the failure point that logs
    std::vector<std::string> messages;  // after the exception's report
    const char* printed;                // "" : no module ran
  };
  const char* kSettings = "Ошибка подготовки параметров библиотеки. Подготовка загрузки модуля";
  const Case cases[] = {
      {1, true, false, {"kxCom"}, 1, {}, ""},
      {2, false, false, {"kxCom"}, 2, {}, ""},
      {3, false, false, about, 3, {}, ""},
      {4, false, true, {"dblclick 0,0"}, 4, {}, ""},
      {5, true, true, {"dblclick 0,0"}, 5, {}, ""},
      // A guard for memory lets other exceptions through to the guard around it.
      {5, false, true, {"dblclick 0,0"}, 4, {}, ""},
      {6, true, true, {"dblclick 0,0", "1"}, 6, {}, "[RNM] ObjectCreate"},
      {7, false, false, {"kxCom", "kxFormat", "1"}, 7, {}, "[RNM] FormatCreate"},
      {8, false, true, {"dblclick 0,0", "0"}, 8, {}, "fixed=1 empty=1"},
      {9, false, false, {"kxCom", "kxImport"}, 9, {}, "Объекты не считаны..."},
      {10, false, false, about, 10, {kSettings}, ""},
      {13, false, false, {"kxCom", "tGlobalScale", ""}, 13, {}, "[RNM] GlobalScale"},
      {14, false, false, {"kxCom", "tGlobalScale"}, 14, {kNotDone}, ""},
      {15, false, false, about, 15, {}, "[RNM] DlgAbout"},
      {16, false, false, about, 16, {kNotDone}, ""},
      {17, false, false, {"kxCom", "kxImport"}, 17, {kNotDone}, ""},
      {18, false, false, about, 18, {kNotDone}, ""},
  };
  kvx::belvik::SetFailureProbe(&probe::Throw);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.point);
    probe::point = 0;
    if (c.edit) PlaceAt(6, 0, 0);
    const size_t logged = Log().size();
    const size_t failures = Failures();
    probe::point = c.point;
    probe::memory = c.memory;
    Outcome outcome = RunLines(c.lines);
    probe::point = 0;
    // A command or a double-click edit that ends on its failure's report has
    // failed the script's line; those of points 8 and 13 go on to ask after it.
    EXPECT_EQ(Failures() - failures, c.point == 8 || c.point == 13 ? 0u : 1u) << Transcript();
    EXPECT_EQ(Log().substr(logged), "\r\n" + std::string(kvx::belvik::FailureEntry(c.entry, 4321)));
    std::vector<std::string> messages = Messages(outcome);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], c.memory ? "Недостаточно памяти." : "Сбой шага");
    messages.erase(messages.begin());
    EXPECT_EQ(messages, c.messages);
    if (c.printed[0] == '\0') {
      EXPECT_EQ(outcome.printed.find("[RNM]"), std::string::npos) << outcome.printed;
    } else {
      EXPECT_NE(outcome.printed.find(c.printed), std::string::npos) << outcome.printed;
    }
    // Whatever was left of an edit goes, so that the next case picks its own.
    for (const Placed& p : Objects()) {
      ZcDbEntity* entity = nullptr;
      ASSERT_EQ(zcdbOpenObject(entity, p.id, ZcDb::kForWrite), Zcad::eOk);
      entity->erase();
      entity->close();
    }
  }

  // Points 11 and 12 are steps of the shared loader, which tells the module's
  // reports: reading the path and loading the library raised an exception.
  kvx::belvik::CommandModuleReports reports(zdsw_zcadMainWnd(), "RNM.DLL");
  const size_t logged = Log().size();
  const size_t boxes = session->Driver()->Boxes().size();
  SetLastError(11);
  reports.ReadFailed(new CSimpleException("Чтение"));
  SetLastError(12);
  reports.LoadRaised(new CSimpleException("Загрузка"));
  EXPECT_EQ(Log().substr(logged), "\r\n" + std::string(kvx::belvik::FailureEntry(11, 11)) + "\r\n" +
                                      std::string(kvx::belvik::FailureEntry(12, 12)));
  const auto& all = session->Driver()->Boxes();
  ASSERT_EQ(all.size(), boxes + 4);
  EXPECT_EQ(all[boxes].text, "Чтение");
  EXPECT_EQ(all[boxes + 1].text,
            "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - конфигурация библиотек. #3");
  EXPECT_EQ(all[boxes + 1].owner, zdsw_zcadMainWnd());
  EXPECT_EQ(all[boxes + 2].text, "Загрузка");
  EXPECT_EQ(all[boxes + 3].text, "Ошибка загрузки библиотеки");
  EXPECT_EQ(all[boxes + 3].caption, "Ошибка приложения");
}

TEST_F(CatalogCommands, TheLogBeginsWithAHeaderOfTheSystemItRunsOn) {
  kvx::belvik::UnloadApplication();
  const std::string file = root.Path() + "/Documents/Kalvex DIVO/DOLOG.txt";
  std::filesystem::remove(file);
  kvx::test::FixedSystemSource system;
  system.administrator = true;
  kvx::belvik::InitApplication();
  EXPECT_EQ(TestRoot::ReadFile(file),
            "\r\n <------  install of Kalvex for ( DATE :  03/05/24 TIME :  09:07:02 ) -----> "
            "\r\nОперационная система : Microsoft Windows 7 Ultimate Edition Service Pack 1 (build 7601), 64-bit"
            "\r\nПрава доступа: АДМИНИСТРАТОР");
}

TEST(CatalogIdentifiers, DecodeIntoTheBaseTheRowAndTheParameter) {
  struct Case {
    DWORD value;
    bool selected;  // a select answer, else a placed object's
    const char* key;
    DWORD row;
    DWORD encoded;
    DWORD parameter;
  };
  const Case cases[] = {
      {1, true, "GBASES", 1, 0, 0},
      {0xFFFFFF, true, "GBASES", 0xFFFFFF, 0, 0},
      {0x1000000, true, "USDB", 1, 0x1000000, 0},
      {0x0FFFFFFE, true, "USDB", 0x0F000000 - 1, 0x0FFFFFFE, 0},
      {0x0FFFFFFF, true, "GBASES", 0x0FFFFFFF, 0, 0},
      {0x10000000, true, "USDB", 0x0FFFFFFF, 0, 1},
      {0x0FFFFFFF + 4, true, "USDB", 0x0FFFFFFF, 0, 4},
      {6, false, "GBASES", 6, 0, 0},
      {0xFFFFFF, false, "GBASES", 0xFFFFFF, 0, 0},
      {0x1000000, false, "USDB", 1, 0x1000000, 0},
      {6 + 0xFFFFFF, false, "USDB", 6, 6 + 0xFFFFFF, 0},
      {0x0FFFFFFF, false, "USDB", 0x0F000000, 0x0FFFFFFF, 0},
  };
  for (const Case& c : cases) {
    kvx::belvik::CatalogRow row;
    ASSERT_TRUE(c.selected ? kvx::belvik::DecodeSelectedId(c.value, row) : kvx::belvik::DecodePlacedId(c.value, row));
    EXPECT_STREQ(row.databaseKey, c.key) << c.value;
    EXPECT_EQ(row.rowId, c.row) << c.value;
    EXPECT_EQ(row.encodedId, c.encoded) << c.value;
    EXPECT_EQ(row.parameter, c.parameter) << c.value;
  }
  kvx::belvik::CatalogRow row;
  EXPECT_FALSE(kvx::belvik::DecodeSelectedId(0, row));
  EXPECT_FALSE(kvx::belvik::DecodePlacedId(0, row));
}

}  // namespace
