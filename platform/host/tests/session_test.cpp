// The interactive host through the library: plug-in modules, commands,
// typed input, selection, jigs, sent text, double-clicks and failures.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "framework/cstring.h"
#include "session_fixture.h"
#include "win/help.h"
#include "win/stores.h"

namespace {

const char kPlugin[] = KVX_TEST_PLUGIN;

bool PluginPresent() {
  return zcrxServiceDictionary->has("KVX_TESTSERVICE") || zcedRegCmds->hasGroup("KVX_TESTSERVICE") ||
         !zcedEditor->reactors().empty() || ZcDbBlockReference::desc()->getX(ZcDbDoubleClickEdit::desc());
}

TEST_F(HostSession, PluginRegistersOnLoadAndRemovesAllOnUnload) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  EXPECT_TRUE(zcrxServiceDictionary->has("KVX_TESTSERVICE"));
  EXPECT_TRUE(zcedRegCmds->hasGroup("KVX_TESTSERVICE"));
  EXPECT_EQ(zcedEditor->reactors().size(), 1u);
  // The double-click handler serves references and the classes derived from them.
  EXPECT_NE(ZcDbTable::desc()->queryX(ZcDbDoubleClickEdit::desc()), nullptr);
  EXPECT_FALSE(zcrxDynamicLinker->isApplicationLocked(kPlugin));
  EXPECT_TRUE(zcrxDynamicLinker->isAppMDIAware(kPlugin));
  // The same file is not loaded twice.
  EXPECT_TRUE(session->LoadModule(kPlugin));
  EXPECT_EQ(Transcript().find("[test plug-in loaded]"), Transcript().rfind("[test plug-in loaded]"));

  EXPECT_TRUE(zcrxDynamicLinker->unloadModule(kPlugin, true));
  EXPECT_FALSE(PluginPresent());
  EXPECT_NE(Transcript().find("[test plug-in unloaded]"), std::string::npos);
  EXPECT_FALSE(zcrxDynamicLinker->unloadModule(kPlugin, false));
}

TEST_F(HostSession, CommandsLeftBehindGoWithTheirModule) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  setenv("KVX_TEST_PLUGIN_KEEPS_COMMANDS", "1", 1);
  EXPECT_TRUE(zcrxDynamicLinker->unloadModule(kPlugin, true));
  unsetenv("KVX_TEST_PLUGIN_KEEPS_COMMANDS");
  EXPECT_FALSE(zcedRegCmds->hasGroup("KVX_TESTSERVICE"));
  EXPECT_NE(Transcript().find("left the command tpline registered; removed."), std::string::npos);
  Run({"tpline"});
  EXPECT_NE(Transcript().find("Unknown command \"tpline\"."), std::string::npos);
}

TEST_F(HostSession, ModulesThatCannotLoadAreReportedWithTheirReason) {
  std::string notLibrary = ::testing::TempDir() + "/" + std::to_string(getpid()) + "-not-a-library.so";
  std::ofstream(notLibrary) << "text";
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{"/nonexistent/module.so", "No such file"},
               {notLibrary, "not-a-library.so"},
               {KVX_MODULE_WITHOUT_ENTRY, "exports no zcrxEntryPoint"}};
  for (const auto& c : cases) {
    std::string reason;
    EXPECT_FALSE(session->LoadModule(c.path, &reason)) << c.path;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_NE(Transcript().find("Cannot load module \"" + c.path + "\""), std::string::npos);
  }
  std::remove(notLibrary.c_str());
}

void NoOp() {}

TEST(CommandStack, FindsCommandsByEitherNameAndRefusesTakenNames) {
  ZcEdCommandStack* stack = zcedRegCmds;
  ASSERT_EQ(stack->addCommand("TESTGROUP", "frame", "РАМКА", ZCRX_CMD_MODAL, NoOp), Zcad::eOk);
  for (const char* name : {"frame", "FRAME", "FrAmE", "рамка", "РАМКА"})
    EXPECT_NE(stack->lookupCmd(name), nullptr) << name;
  const struct {
    const char *global, *local;
    ZcRxFunctionPtr function;
    Zcad::ErrorStatus status;
  } cases[] = {
      {"FRAME", "other", NoOp, Zcad::eDuplicateKey},  // a global name taken, in another case
      {"other", "Рамка", NoOp, Zcad::eDuplicateKey},  // a local name taken
      {"", "x", NoOp, Zcad::eInvalidInput},
      {"two words", "x", NoOp, Zcad::eInvalidInput},
      {"x", "y", nullptr, Zcad::eInvalidInput},
  };
  for (const auto& c : cases) EXPECT_EQ(stack->addCommand("TESTGROUP", c.global, c.local, 0, c.function), c.status);
  EXPECT_EQ(stack->removeGroup("testgroup"), Zcad::eOk);
  EXPECT_EQ(stack->lookupCmd("frame"), nullptr);
  EXPECT_EQ(stack->removeGroup("TESTGROUP"), Zcad::eKeyNotFound);
}

// One input call with its zcedInitGet, the lines typed, and what it must answer.
struct InputCase {
  const char* call;
  int flags;
  const char* keywords;
  std::vector<std::string> lines;
  int status;
  std::string result;
  size_t failures;  // answers refused on the way
};

std::string Call(const std::string& call, int& status) {
  char text[ZCED_INPUT_MAX] = "";
  if (call == "kword") {
    status = zcedGetKword("? ", text);
    return status == RTKWORD || status == RTNORM ? text : "";
  }
  if (call == "point") {
    zds_point p = {0, 0, 0};
    status = zcedGetPoint(nullptr, "? ", p);
    if (status == RTKWORD) zcedGetInput(text);
    return status == RTKWORD ? text : kvx::Format("%g,%g,%g", p[0], p[1], p[2]);
  }
  if (call == "real") {
    double v = 0.0;
    status = zcedGetReal("? ", &v);
    return kvx::Format("%g", v);
  }
  if (call == "int") {
    int v = 0;
    status = zcedGetInt("? ", &v);
    return kvx::Format("%d", v);
  }
  if (call == "word" || call == "line") {
    status = zcedGetString(call == "line", "? ", text);
    return text;
  }
  char small[4] = "";
  status = zcedGetString(1, "? ", small, sizeof small);
  return small;
}

TEST_F(HostSession, PromptsTakeValuesKeywordsEnterAndEsc) {
  const char* yn = "Yes No eXit";
  const InputCase cases[] = {
      {"kword", 0, yn, {"y"}, RTNORM, "Yes", 0},
      {"kword", 0, yn, {"EXIT"}, RTNORM, "eXit", 0},
      {"kword", 0, yn, {"ex", "x"}, RTNORM, "eXit", 1},  // the capitals are the abbreviation
      {"kword", 0, yn, {""}, RTNONE, "", 0},
      {"kword", RSG_NONULL, yn, {"", "n"}, RTNORM, "No", 0},
      {"kword", 0, yn, {"^C"}, RTCAN, "", 0},
      {"kword", RSG_OTHER, nullptr, {"whatever"}, RTNORM, "whatever", 0},
      {"point", 0, nullptr, {"1,2"}, RTNORM, "1,2,0", 0},
      {"point", 0, nullptr, {"abc", "1,2,3,4", "3,4,5"}, RTNORM, "3,4,5", 2},
      {"point", 0, "Undo", {"u"}, RTKWORD, "Undo", 0},
      {"real", 0, nullptr, {"2.5"}, RTNORM, "2.5", 0},
      {"real", RSG_NOZERO | RSG_NONEG, nullptr, {"0", "-1", "1e999", "0x10", "3"}, RTNORM, "3", 4},
      {"int", 0, nullptr, {"7.5", "40000", "-8"}, RTNORM, "-8", 2},
      {"word", 0, nullptr, {"hello"}, RTNORM, "hello", 0},
      {"word", 0, nullptr, {""}, RTNORM, "", 0},
      {"line", 0, nullptr, {"hello  world"}, RTNORM, "hello  world", 0},
      {"small", 0, nullptr, {"abcd", "abc"}, RTNORM, "abc", 1},
  };
  for (const InputCase& c : cases) {
    for (const std::string& line : c.lines) input.Push(line);
    size_t failuresBefore = Failures();
    zcedInitGet(c.flags, c.keywords);
    int status = 0;
    std::string result = Call(c.call, status);
    std::string label = std::string(c.call) + " " + c.lines.front();
    EXPECT_EQ(status, c.status) << label;
    if (status == RTNORM || status == RTKWORD) {
      EXPECT_EQ(result, c.result) << label;
    }
    EXPECT_EQ(Failures() - failuresBefore, c.failures) << label;
    EXPECT_EQ(input.Size(), 0u) << label;
  }
  // A blank ends a word: the rest of the line answers the next question.
  Type({"hello world"});
  int status = 0;
  EXPECT_EQ(Call("word", status), "hello");
  EXPECT_EQ(Call("word", status), "world");
  // The end of the input cancels, once recorded.
  EXPECT_EQ(zcedGetKword("? ", nullptr), RTERROR);
  Call("point", status);
  EXPECT_EQ(status, RTCAN);
  EXPECT_NE(session->Failures().back().find("input ended"), std::string::npos);
}

TEST_F(HostSession, SelectionByPointWindowAndTheUser) {
  ZcDbObjectId line = Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 0, 0)));
  ZcDbObjectId circle = Append(new ZcDbCircle(ZcGePoint3d(20, 0, 0), ZcGeVector3d(0, 0, 1), 2.0));
  ZcDbText* label = new ZcDbText(ZcGePoint3d(30, 0, 0), "ABC", ZcDbObjectId(), 2.0, 0.0);
  ZcDbObjectId text = Append(label);
  Append(new ZcDbLine(ZcGePoint3d(0, 10, 0), ZcGePoint3d(10, 10, 0)));
  ZcDbObjectId upper = Append(new ZcDbLine(ZcGePoint3d(0, 10, 0), ZcGePoint3d(10, 10, 0)));
  // A line on a layer that is off cannot be selected.
  ZcDbLayerTable* layers = nullptr;
  ASSERT_EQ(Db()->getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
  ZcDbLayerTableRecord* off = new ZcDbLayerTableRecord();
  off->setName("OFF");
  off->setIsOff(true);
  layers->add(off);
  off->close();
  layers->close();
  ZcDbLine* hidden = new ZcDbLine(ZcGePoint3d(0, 5, 0), ZcGePoint3d(10, 5, 0));
  hidden->setLayer("OFF", true, true);
  Append(hidden);

  auto pick = [](double x, double y) {
    zds_point p = {x, y, 0};
    zds_name set;
    ZcDbObjectId id;
    if (zcedSSGet(nullptr, p, nullptr, nullptr, set) == RTNORM) {
      zds_name entity;
      int32_t length = 0;
      EXPECT_EQ(zcedSSLength(set, &length), RTNORM);
      EXPECT_EQ(length, 1);
      EXPECT_EQ(zcedSSName(set, 0, entity), RTNORM);
      EXPECT_EQ(zcdbGetObjectId(id, entity), Zcad::eOk);
      EXPECT_EQ(zcedSSName(set, 1, entity), RTERROR);
      EXPECT_EQ(zcedSSFree(set), RTNORM);
      EXPECT_EQ(zcedSSFree(set), RTERROR);
    }
    return id;
  };
  EXPECT_EQ(pick(5, 0.9), line);    // within the pick box of the line
  EXPECT_EQ(pick(22.5, 0), circle);
  EXPECT_TRUE(pick(20, 0).isNull());  // the centre is far from the circle
  EXPECT_EQ(pick(31, 1), text);     // inside the text's box
  EXPECT_TRUE(pick(5, 5).isNull());   // on the layer that is off
  EXPECT_EQ(pick(5, 10), upper);    // the top-most of two
  EXPECT_TRUE(pick(50, 50).isNull());

  zds_point c1 = {-1, -3, 0}, c2 = {25, 3, 0};
  zds_name set;
  int32_t length = 0;
  ASSERT_EQ(zcedSSGet("W", c1, c2, nullptr, set), RTNORM);
  zcedSSLength(set, &length);
  EXPECT_EQ(length, 2);  // the line and the circle; the text reaches out of the window
  zcedSSFree(set);
  resbuf filter = {};
  EXPECT_EQ(zcedSSGet(nullptr, c1, nullptr, &filter, set), RTERROR);
  EXPECT_EQ(zcedSSGet("X", nullptr, nullptr, nullptr, set), RTERROR);

  // The user picks twice the same line and a window around the circle.
  Type({"5,0", "5,0", "W", "17,-3", "23,3", ""});
  ASSERT_EQ(zcedSSGet(nullptr, nullptr, nullptr, nullptr, set), RTNORM);
  zcedSSLength(set, &length);
  EXPECT_EQ(length, 2);
  zcedSSFree(set);
  Type({"50,50", ""});
  EXPECT_EQ(zcedSSGet(nullptr, nullptr, nullptr, nullptr, set), RTERROR);  // nothing selected
  Type({"5,0", "^C"});
  EXPECT_EQ(zcedSSGet(nullptr, nullptr, nullptr, nullptr, set), RTCAN);
}

// Short lines one above the other, 10 apart from y = 0, as many as it has
// rungs, drawn while the draw context lets it; it counts the lines it drew.
class Ladder : public ZcDbEntity {
 public:
  static ZcRxClass* gpDesc;
  static ZcRxClass* desc() { return gpDesc; }
  ZcRxClass* isA() const override { return gpDesc; }
  static ZcRxObject* Make() { return new Ladder; }
  bool worldDraw(ZcGiWorldDraw* mode) override {
    for (int i = 0; i < rungs && !mode->regenAbort(); ++i) {
      const ZcGePoint3d rung[2] = {ZcGePoint3d(0, 10.0 * i, 0), ZcGePoint3d(5, 10.0 * i, 0)};
      mode->geometry().polyline(2, rung);
      ++drawn;
    }
    return true;
  }
  int rungs = 0;
  int drawn = 0;
};
ZcRxClass* Ladder::gpDesc = nullptr;

// A pick needs one primitive under the point: the entity's drawing ends
// there, and the entities below the top-most one it finds are not drawn.
TEST_F(HostSession, APickEndsAtTheFirstPrimitiveUnderThePoint) {
  if (Ladder::gpDesc == nullptr)
    Ladder::gpDesc = newZcRxClass("KvxTestLadder", "GxDbEntity", 0, 0, 0, &Ladder::Make, "KVXTESTLADDER", "KVX_TEST");
  Ladder* below = new Ladder;
  Ladder* above = new Ladder;
  below->rungs = above->rungs = 1000;
  Append(below);
  const ZcDbObjectId upper = Append(above);
  const struct {
    double y;
    ZcDbObjectId found;
    int belowDrawn, aboveDrawn;
  } cases[] = {{0, upper, 0, 1}, {5000, upper, 0, 501}, {99999, ZcDbObjectId(), 1000, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    below->drawn = above->drawn = 0;
    zds_point p = {2, c.y, 0};
    zds_name set;
    ZcDbObjectId id;
    if (zcedSSGet(nullptr, p, nullptr, nullptr, set) == RTNORM) {
      zds_name entity;
      zcedSSName(set, 0, entity);
      zcdbGetObjectId(id, entity);
      zcedSSFree(set);
    }
    EXPECT_EQ(id, c.found);
    EXPECT_EQ(below->drawn, c.belowDrawn);
    EXPECT_EQ(above->drawn, c.aboveDrawn);
  }
}

double g_dragged[2] = {0, 0};
int DragSample(zds_point point, zds_matrix matrix) {
  g_dragged[0] = point[0];
  g_dragged[1] = point[1];
  EXPECT_EQ(matrix[0][0], 1.0);
  return RTNORM;
}

TEST_F(HostSession, SelectionDragsAskForAPointAndChangeNothing) {
  Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 0, 0)));
  zds_point p = {5, 0, 0}, result = {0, 0, 0};
  zds_name set;
  ASSERT_EQ(zcedSSGet(nullptr, p, nullptr, nullptr, set), RTNORM);
  Type({"3,4"});
  EXPECT_EQ(zcedDragGen(set, "\nTo point: ", 0, &DragSample, result), RTNORM);
  EXPECT_EQ(result[0], 3.0);
  EXPECT_EQ(g_dragged[1], 4.0);
  EXPECT_NE(Transcript().find("To point: 3,4"), std::string::npos);
  Type({""});
  EXPECT_EQ(zcedDragGen(set, "", 0, &DragSample, result), RTNONE);
  Type({"^C"});
  EXPECT_EQ(zcedDragGen(set, "", 0, &DragSample, result), RTCAN);
  EXPECT_EQ(zcedDragGen(set, "", 0, nullptr, result), RTERROR);
  zcedSSFree(set);
  EXPECT_EQ(zcedDragGen(set, "", 0, &DragSample, result), RTERROR);
}

// Drags a circle's centre and keeps every status it sees.
class CircleJig : public ZcEdJig {
 public:
  explicit CircleJig(ZcDbCircle* circle) : m_circle(circle) {}
  DragStatus sampler() override {
    ZcGePoint3d p;
    DragStatus status = acquirePoint(p);
    if (status == kNormal && p == m_last) status = kNoChange;
    if (status == kNormal) m_last = p;
    samples.push_back(status);
    return status;
  }
  bool update() override {
    ++updates;
    m_circle->setCenter(m_last);
    return true;
  }
  ZcDbEntity* entity() const override { return m_circle; }

  std::vector<int> samples;
  int updates = 0;

 private:
  ZcDbCircle* m_circle;
  ZcGePoint3d m_last;
};

TEST_F(HostSession, JigDragAnswersEachStatus) {
  auto* circle = new ZcDbCircle(ZcGePoint3d(0, 0, 0), ZcGeVector3d(0, 0, 1), 1.0);
  CircleJig jig(circle);
  jig.setDispPrompt("\nCentre: ");
  jig.setUserInputControls(ZcEdJig::kNullResponseAccepted);
  Type({"3,4", "3,4", "bad", "", "^C"});
  std::vector<int> drags;
  for (int i = 0; i < 5; ++i) drags.push_back(jig.drag());  // the fifth finds no input
  EXPECT_EQ(drags, (std::vector<int>{ZcEdJig::kNormal, ZcEdJig::kNormal, ZcEdJig::kNull, ZcEdJig::kCancel,
                                     ZcEdJig::kCancel}));
  EXPECT_EQ(jig.samples, (std::vector<int>{ZcEdJig::kNormal, ZcEdJig::kNoChange, ZcEdJig::kNull, ZcEdJig::kCancel,
                                           ZcEdJig::kCancel}));
  EXPECT_EQ(jig.updates, 1);  // a sample without change is not applied
  EXPECT_EQ(kvx::host::GetDisplayCounts().jigUpdates, 1);
  EXPECT_EQ(circle->center(), ZcGePoint3d(3, 4, 0));
  EXPECT_NE(Transcript().find("Centre: bad\nInvalid point."), std::string::npos);

  // Without kNullResponseAccepted, Enter is asked again.
  jig.setUserInputControls(static_cast<ZcEdJig::UserInputControls>(0));
  Type({"", "5,5"});
  EXPECT_EQ(jig.drag(), ZcEdJig::kNormal);

  ZcDbObjectId id = jig.append();
  ASSERT_FALSE(id.isNull());
  EXPECT_TRUE(circle->isWriteEnabled());  // the caller closes it
  circle->close();
  EXPECT_EQ(id.database(), Db());
}

// A polyline that grows by a point per pick, noting how many points it had
// at each drawing.
class GrowingPolyline : public ZcDbPolyline {
 public:
  bool worldDraw(ZcGiWorldDraw* mode) override {
    drawn.push_back(numVerts());
    return ZcDbPolyline::worldDraw(mode);
  }
  std::vector<unsigned int> drawn;
};

class GrowingJig : public ZcEdJig {
 public:
  explicit GrowingJig(GrowingPolyline* line) : m_line(line) {}
  DragStatus sampler() override { return acquirePoint(m_last); }
  bool update() override { return m_line->addVertexAt(m_line->numVerts(), m_last.convert2d()) == Zcad::eOk; }
  ZcDbEntity* entity() const override { return m_line; }

 private:
  GrowingPolyline* m_line;
  ZcGePoint3d m_last;
};

// The screen draws a dragged entity at every update while it draws within a
// frame's work; one that grows past that is drawn now and then, the drawing
// of the whole drag in proportion to its picks, and still up to date within
// a few picks at the end.
TEST_F(HostSession, JigFramesKeepInProportionToTheUpdates) {
  GrowingPolyline line;
  GrowingJig jig(&line);
  const int picks = 5000;
  for (int i = 0; i < picks; ++i) input.Push(kvx::Format("%d,%d", i, i % 2));
  const kvx::host::DisplayCounts before = kvx::host::GetDisplayCounts();
  for (int i = 0; i < picks; ++i) ASSERT_EQ(jig.drag(), ZcEdJig::kNormal);
  const kvx::host::DisplayCounts after = kvx::host::GetDisplayCounts();
  EXPECT_EQ(after.jigUpdates - before.jigUpdates, picks);
  EXPECT_EQ(after.jigFrames - before.jigFrames, static_cast<int>(line.drawn.size()));

  ASSERT_GT(line.drawn.size(), 900u);
  for (unsigned int k = 1; k <= 900; ++k) ASSERT_EQ(line.drawn[k - 1], k);  // every update
  int64_t work = 0;  // a polyline of n points costs 1 + n
  for (unsigned int n : line.drawn) work += 1 + n;
  EXPECT_LE(work, 2 * ZcEdJig::kFrameUnits * picks);  // at every pick: 12.5 million
  EXPECT_LT(line.drawn.size(), static_cast<size_t>(picks) / 2);
  EXPECT_GE(line.drawn.back(), static_cast<unsigned int>(picks - 10));
}

class AngleJig : public ZcEdJig {
 public:
  DragStatus sampler() override {
    return withBase ? acquireAngle(angle, ZcGePoint3d(1, 1, 0)) : acquireAngle(angle);
  }
  bool withBase = false;
  double angle = 0.0;
};

TEST_F(HostSession, JigAnglesAreReadInTheDrawingsUnits) {
  AngleJig jig;
  const struct {
    int aunits;
    bool withBase;
    ZcEdJig::UserInputControls controls;
    std::vector<std::string> lines;
    double degrees;
  } cases[] = {
      {0, false, {}, {"90"}, 90.0},
      {2, false, {}, {"100"}, 90.0},  // grads
      {0, true, {}, {"1,5"}, 90.0},   // the direction from the base point
      {0, true, {}, {"0,0"}, 225.0},
      {0, false, ZcEdJig::kNoZeroResponseAccepted, {"0", "1,1", "45"}, 45.0},  // no base: a point is no angle
      {0, false, ZcEdJig::kNoNegativeResponseAccepted, {"-10", "10"}, 10.0},
  };
  for (const auto& c : cases) {
    Db()->setAunits(static_cast<int16_t>(c.aunits));
    jig.withBase = c.withBase;
    jig.setUserInputControls(c.controls);
    for (const std::string& line : c.lines) input.Push(line);
    EXPECT_EQ(jig.drag(), ZcEdJig::kNormal) << c.lines.front();
    EXPECT_NEAR(jig.angle * 180.0 / kvx::host::kPi, c.degrees, 1e-9) << c.lines.front();
  }
}

TEST_F(HostSession, HostCommandsAndKeys) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  Run({"SETVAR AUNITS 2", "tpangle 100", "setvar DIMSCALE", "-1", "2.5", "SETVAR NOSUCH 1", "key shift down",
       "tpkeys", "key shift up", "key bogus down", "tpkeys", "REGEN"});
  EXPECT_TRUE(InOrder(Transcript(), {"angle 0 90.0", "Requires a number that is not negative.",
                                     "Unknown variable name \"NOSUCH\".", "keys shift 1 ctrl 0",
                                     "keys shift 0 ctrl 0", "Regenerating model."}));
  EXPECT_EQ(Db()->aunits(), 2);
  EXPECT_EQ(Db()->dimscale(), 2.5);
  EXPECT_EQ(kvx::host::GetDisplayCounts().regenerations, 1);
  ASSERT_EQ(Failures(), 3u);  // the negative scale, the unknown variable, the bad key line
  EXPECT_EQ(session->Failures()[1], "line 6: Unknown variable name \"NOSUCH\".");

  Run({"QUIT", "REGEN"});
  EXPECT_TRUE(session->QuitRequested());
  EXPECT_EQ(kvx::host::GetDisplayCounts().regenerations, 1);
}

TEST_F(HostSession, SentTextRunsAfterTheCurrentCommandInOrder) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  Run({"tpsend", "1,1", "tpmark third", "tpregen"});
  EXPECT_TRUE(InOrder(Transcript(), {"send done", "mark sent-1", "mark sent-2", "mark third", "zcedCommand 5100"}));
  // The first was sent without echo, the second with it: both are shown as
  // typed, the command line having nothing else to show what ran.
  EXPECT_NE(Transcript().find("Command: TPMARK\n[will start TPMARK]\nMark: sent-1\nmark sent-1"), std::string::npos);
  EXPECT_NE(Transcript().find("Command: TPMARK\n[will start TPMARK]\nMark: sent-2"), std::string::npos);
  EXPECT_EQ(kvx::host::GetDisplayCounts().regenerations, 1);
  EXPECT_EQ(zcedCommand(RTSTR, "NOSUCH", RTNONE), RTERROR);
  EXPECT_EQ(zcedCommand(12345, RTNONE), RTERROR);
  EXPECT_EQ(Failures(), 0u);
}

TEST_F(HostSession, DoubleClickTellsTheReactorsAndEditsBlockReferences) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  Run({"tpline 0,0 10,0", "tpblock 20,20", "dblclick 5,0", "dblclick 22,20", "dblclick 100,100"});
  EXPECT_TRUE(InOrder(Transcript(), {"[double click 5,0: ZcDbLine]", "[double click 22,20: ZcDbBlockReference]",
                                     "[edit ZcDbBlockReference", ", lock 1]", "[double click 100,100: nothing]"}));
  EXPECT_EQ(Transcript().find("[edit ZcDbLine"), std::string::npos);
  EXPECT_EQ(curDoc()->lockCount(), 0);
  kvx::host::DisplayCounts counts = kvx::host::GetDisplayCounts();
  EXPECT_EQ(counts.graphicsFlushes, 1);
  EXPECT_EQ(counts.displayUpdates, 1);
  EXPECT_EQ(counts.commandPromptsPosted, 3);
  Run({"dblclick", "dblclick 1"});
  EXPECT_EQ(Failures(), 2u);
  // A line drawn over the reference hides it: the double-click edits nothing.
  Run({"tpline 15,20 30,20", "dblclick 22,20"});
  EXPECT_TRUE(InOrder(Transcript(), {"[double click 22,20: ZcDbLine]"}));
  EXPECT_EQ(Transcript().find("[edit ZcDbBlockReference"), Transcript().rfind("[edit ZcDbBlockReference"));
}

TEST_F(HostSession, FailingLinesAreRecordedAndTheSessionGoesOn) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  Run({"NOSUCH 1,1 2,2", "tpfail", "tpline 0,0"});
  const std::vector<std::string>& failures = session->Failures();
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0], "line 1: Unknown command \"NOSUCH\".");  // its answers went with it
  EXPECT_NE(failures[1].find("line 2: Command TPFAIL failed"), std::string::npos);
  EXPECT_NE(failures[2].find("input ended"), std::string::npos);
  EXPECT_NE(Transcript().find("** Kalvex: "), std::string::npos);  // the exception's report
}

// A command that ends on an error it told (a box with the error icon, no
// input taken after it) fails its line; one that asks again after the error
// and one that only asks a question do not.
TEST_F(HostSession, ACommandThatEndsOnAnErrorItToldFailsItsLine) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  Run({"tperror", "msg retry", "again", "tpbox", "tperror", "msg cancel", "tpmark x"});
  EXPECT_TRUE(InOrder(Transcript(), {"** Test: Not stored [Retry]", "mark again", "box yes",
                                     "** Test: Not stored [Cancel]", "mark x"}));
  ASSERT_EQ(Failures(), 1u);
  EXPECT_EQ(session->Failures()[0], "line 5: Command TPERROR ended with the error \"Not stored\".");
}

// A command that told the host it failed fails its line, though it went on
// asking after it, also when text another command sent started it; a
// double-click whose reactor told the host so fails its line too. The same
// box that only informs, and a command that goes on to succeed, fail nothing.
TEST_F(HostSession, ACommandThatToldTheHostItFailedFailsItsLine) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  Run({"tpnotdone", "msg ok", "first", "tpnotdone", "msg cancel", "second", "tpsendnotdone", "tpmark after",
       "dblclick 5,5", "dblclick -5,5", "tpmark x"});
  EXPECT_TRUE(InOrder(Transcript(), {"** Test: Not done [OK]", "mark first", "** Test: Not done [Cancel]",
                                     "mark second", "** Test: Not done [OK]", "mark sent", "mark after",
                                     "[double click 5,5: nothing]", "[double click -5,5: nothing]",
                                     "** Test: Nothing to edit [OK]", "mark x"}))
      << Transcript();
  EXPECT_EQ(session->Failures(), (std::vector<std::string>{"line 3: Command TPNOTDONE failed: Not done",
                                                          "sent \"sent\": Command TPNOTDONE failed: Not done",
                                                          "line 10: the double-click edit failed: Nothing to edit"}));
  // Told outside a command, it changes nothing.
  kvx::host::FailCommand("Nothing runs");
  Run({"tpmark y"});
  EXPECT_EQ(Failures(), 3u);
}

TEST_F(HostSession, DialogsBoxesAndTheColourDialogAreAnsweredFromTheInput) {
  ASSERT_TRUE(session->LoadModule(kPlugin));
  Run({"tpbox", "msg no", "tpbox",                                            // an answer, then the default
       "tpname", "dlg set 101 \"Вася Пупкин\"", "dlg ok", "tpname", "dlg set 999 \"x\"", "tpname",
       "tpcolor", "dlg choose 5", "tpcolor", "dlg choose bylayer", "tpcolor", "dlg choose 300", "tpcolor",
       "dlg ok"});
  EXPECT_TRUE(InOrder(Transcript(), {"box no", "box yes", "name Вася Пупкин", "no control 999", "name (cancelled)",
                                     "dialog 3001 ends as cancelled: the dialog \"Name\" was waiting for its answers up to "
                                     "\"dlg ok\" or \"dlg cancel\", and the next line, \"tpcolor\", is none",
                                     "name (cancelled)", "color 1 5",
                                     "color 1 256", "color 0 7", "** Select Color: cancelled", "color 0 7",
                                     "No dialog, menu or message box is waiting"}));
  // The unknown control, the colour that is none, the answer nothing asked for.
  ASSERT_EQ(Failures(), 3u);
  EXPECT_EQ(session->Failures()[0].rfind("line 8: ", 0), 0u) << session->Failures()[0];
  EXPECT_EQ(session->Driver()->Boxes().size(), 2u);
}

// A help button in a script opens nothing: the command line names the help
// file and topic asked for, and the driver keeps the request.
TEST_F(HostSession, HelpRequestsAreNamedOnTheCommandLine) {
  HtmlHelpA(nullptr, "/opt/kalvex/Help\\Application.chm::settings.html", HH_DISPLAY_TOPIC, 0);
  HtmlHelpA(nullptr, "/opt/kalvex/Help\\Application.chm", HH_DISPLAY_TOPIC, 0);
  EXPECT_TRUE(InOrder(Transcript(), {"** help: /opt/kalvex/Help/Application.chm::settings.html"})) << Transcript();
  EXPECT_EQ(Transcript().substr(Transcript().rfind("** help: ")), "** help: /opt/kalvex/Help/Application.chm");
  ASSERT_EQ(session->Driver()->HelpRequests().size(), 2u);
  EXPECT_EQ(session->Driver()->HelpRequests()[0].topic, "settings.html");
  EXPECT_EQ(Failures(), 0u);
}

TEST_F(HostSession, PaletteColours) {
  EXPECT_EQ(zcedGetRGB(1), RGB(255, 0, 0));
  EXPECT_EQ(zcedGetRGB(5), RGB(0, 0, 255));
  EXPECT_EQ(zcedGetRGB(0), 0u);
  EXPECT_EQ(zcedGetRGB(300), 0u);
  EXPECT_NE(zdsw_zcadMainWnd(), nullptr);
}

}  // namespace

namespace {

// A store that failed outside every command (a module's values at load)
// fails no command that runs after it, and is told when the run ends, once;
// one that failed before the run's count was taken is not.
TEST_F(HostSession, AStoreThatFailedOutsideEveryCommandIsToldWhenTheRunEnds) {
  kvx::NoteStoreFailure("/r/registry/user.reg.lock is held by another process: the change is not made");
  const unsigned long since = kvx::GetStoreFailureCount();
  Run({"REGEN"});
  EXPECT_EQ(session->UntoldStoreFailure(since), "");
  kvx::NoteStoreFailure("/r/registry/user.reg.lock is a link: the change is not made");
  Run({"REGEN", "REGEN"});
  EXPECT_EQ(Failures(), 0u);
  EXPECT_EQ(session->UntoldStoreFailure(since),
            "a store was not made: /r/registry/user.reg.lock is a link: the change is not made");
  EXPECT_EQ(session->UntoldStoreFailure(since), "");
}

}  // namespace
