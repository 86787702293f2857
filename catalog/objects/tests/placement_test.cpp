// Placing catalog objects in a host session: the two jigs with their keys,
// the given position of an edited object, the layer, the extended data, a
// cancelled placement and an object that gives nothing to draw.
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/files/dxffile.h"
#include "object_fixture.h"
#include "sample_object.h"

namespace {

using kvx::belviktest::ObjectSession;
using kvx::belviktest::SampleObject;
using kvx::belviktest::SampleOptions;
constexpr double kPi = 3.14159265358979323846;

class Placement : public ObjectSession {
 protected:
  static int Regens() { return kvx::host::GetDisplayCounts().regenerations; }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }
};

TEST_F(Placement, ANewObjectIsDraggedToItsPointAndTurnedThenMarked) {
  SampleOptions o;
  o.scale = 2.0;
  o.view = 3;
  auto block = SampleObject(o);
  int regens = Regens();
  ASSERT_EQ(Place(*block, {"30,40", "90"}), 0);
  EXPECT_EQ(Regens(), regens + 1);
  EXPECT_TRUE(InOrder(Transcript(), {"Укажите точку установки объекта:", "Укажите угол вращения объекта:"}));
  auto refs = References();
  ASSERT_EQ(refs.size(), 1u);
  Placed placed = Read(refs[0]);
  ExpectPoint(placed.position, 30, 40);
  EXPECT_NEAR(placed.rotation, kPi / 2, 1e-12);
  EXPECT_EQ(placed.layer, "0");
  EXPECT_EQ(placed.block, "OBJ1205");
  // Mark, type, subtype, view, scale, insertion key, turn key and its input type.
  EXPECT_EQ(placed.codes, (std::vector<int>{1071, 1071, 1071, 1071, 1040, 1071, 1071, 1071}));
  EXPECT_EQ(placed.xdata, (std::vector<double>{221001, 1205, 2, 3, 2.0, 1, 7, 3}));
  EXPECT_EQ(Definitions(), std::vector<std::string>{"OBJ1205"});

  // A second object of the same type gets a definition of its own.
  auto second = SampleObject(o);
  ASSERT_EQ(Place(*second, {"0,0", ""}), 0);
  EXPECT_EQ(Read(References()[1]).block, "OBJ1205#1");
}

// The rotation prompt takes no typed 0 nor a negative angle (a turn the
// other way is typed as its positive angle): each is refused and asked
// again, and Enter then leaves the object unturned.
TEST_F(Placement, TheRotationPromptRefusesZeroAndNegativeAnglesAndEnterKeepsTheObjectUnturned) {
  auto block = SampleObject(SampleOptions());
  ASSERT_EQ(Place(*block, {"30,40", "0", "-30", ""}), 0);
  EXPECT_TRUE(InOrder(Transcript(), {"Укажите угол вращения объекта:", "Requires a nonzero value.",
                                     "Укажите угол вращения объекта:", "Requires a value that is not negative.",
                                     "Укажите угол вращения объекта:"}));
  auto refs = References();
  ASSERT_EQ(refs.size(), 1u);
  Placed placed = Read(refs[0]);
  ExpectPoint(placed.position, 30, 40);
  EXPECT_EQ(placed.rotation, 0.0);
}

TEST_F(Placement, TheDefinitionsOriginIsTheInsertionPoint) {
  SampleOptions o;
  o.insertionKey = 9;  // the centre
  auto block = SampleObject(o);
  ASSERT_EQ(Place(*block, {"100,100", ""}), 0);
  ZcDbBlockReference* reference = nullptr;
  ASSERT_EQ(zcdbOpenObject(reference, References()[0], ZcDb::kForRead), Zcad::eOk);
  ZcDbVoidPtrArray parts;
  ASSERT_EQ(reference->explode(parts), Zcad::eOk);
  reference->close();
  ZcDbExtents extents;
  for (int i = 0; i < parts.length(); ++i) {
    auto* entity = static_cast<ZcDbEntity*>(parts[i]);
    if (auto* polyline = ZcDb2dPolyline::cast(entity)) {
      ZcDbExtents box;
      polyline->getGeomExtents(box);
      extents.addExt(box);
    }
    delete entity;
  }
  ExpectPoint(extents.minPoint(), 50, 75);
  ExpectPoint(extents.maxPoint(), 150, 125);
}

// An object without an insertion point is dragged by its reference's own
// point, the catalog's origin: the point is asked for like any other's.
TEST_F(Placement, WithoutAnInsertionPointTheReferenceIsDraggedToThePointAsked) {
  SampleOptions o;
  o.insertionKey = 0;
  auto block = SampleObject(o);
  ASSERT_EQ(Place(*block, {"30,40", "45"}), 0);
  EXPECT_TRUE(InOrder(Transcript(), {"Укажите точку установки объекта:", "Укажите угол вращения объекта:"}));
  Placed placed = Read(References()[0]);
  ExpectPoint(placed.position, 30, 40);
  EXPECT_NEAR(placed.rotation, kPi / 4, 1e-12);
  EXPECT_EQ(placed.xdata[5], 0.0);

  // Escape at the point takes it out again.
  auto other = SampleObject(o);
  EXPECT_EQ(Place(*other, {"^C"}), -1);
  EXPECT_EQ(References().size(), 1u);
}

// An object turned towards a direction point (the I-beam) takes at its
// rotation prompt what an object turned about a rotation point takes: a
// point it turns towards, or a typed angle; what is neither is refused and
// asked again.
TEST_F(Placement, ADirectionPointTurnsTheObjectTowardsTheCursorOrByATypedAngle) {
  SampleOptions o;
  o.turnKey = 6;
  o.turnType = 4;
  const struct {
    std::initializer_list<std::string> lines;
    double rotation;
  } cases[] = {
      {{"10,10", "10,0"}, 3 * kPi / 2},
      {{"10,10", "135"}, 3 * kPi / 4},
      {{"10,10", "вверх", "0", "90"}, kPi / 2},
      {{"10,10", ""}, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*std::next(c.lines.begin()));
    auto block = SampleObject(o);
    ASSERT_EQ(Place(*block, c.lines), 0);
    Placed placed = Read(References().back());
    ExpectPoint(placed.position, 10, 10);
    EXPECT_NEAR(placed.rotation, c.rotation, 1e-12);
    EXPECT_EQ(placed.xdata[6], 6.0);
    EXPECT_EQ(placed.xdata[7], 4.0);
  }
  EXPECT_TRUE(InOrder(Transcript(), {"Укажите угол вращения объекта:", "Requires an angle or a point.",
                                     "Укажите угол вращения объекта:", "Requires a nonzero value."}));
}

TEST_F(Placement, ShiftAndControlKeepTheDraggedPointOnAnAxisOrADiagonal) {
  const ZcGePoint3d c(0, 0, 0);
  const struct {
    ZcGePoint3d cursor, shift, ctrl;
  } cases[] = {
      {{-10, 3, 0}, {-10, 0, 0}, {-10, 0, 0}},
      {{2, 2, 3}, {0, 0, 3}, {2, 2, 3}},  // a tie of x and y goes to x, which loses to the larger z
      {{10, 1, 0}, {10, 0, 0}, {10, 0, 0}},
      {{3, -2, 0}, {3, 0, 0}, {3, -3, 0}},
      {{-2, 3, 0}, {0, 3, 0}, {-3, 3, 0}},
      {{-3, -2, 0}, {-3, 0, 0}, {-3, -3, 0}},
      {{1, 1, 9}, {0, 0, 9}, {0, 0, 9}},
      {{1, 9, 2}, {0, 9, 0}, {0, 9, 0}},
      // Ties: SHIFT takes x over an equal y and z over an equal x or y;
      // CTRL's halves must be strictly larger, else the point goes onto the
      // diagonal, on the cursor's side also when it is level with the point.
      {{2, 2, 0}, {2, 0, 0}, {2, 2, 0}},
      {{4, 1, 4}, {0, 0, 4}, {4, 4, 4}},
      {{1, 4, 4}, {0, 0, 4}, {4, 4, 4}},
      {{4, 2, 0}, {4, 0, 0}, {4, 4, 0}},
      {{4, 0, 2}, {4, 0, 0}, {4, 4, 2}},
      {{2, 4, 0}, {0, 4, 0}, {4, 4, 0}},
      {{0, 4, 2}, {0, 4, 0}, {4, 4, 2}},
      {{2, 0, 4}, {0, 0, 4}, {2, 2, 4}},
      {{0, 2, 4}, {0, 0, 4}, {2, 2, 4}},
  };
  for (const auto& k : cases) {
    ExpectPoint(FxObjectBlockDyn::DominantAxisPoint(c, k.cursor), k.shift.x, k.shift.y, k.shift.z);
    ExpectPoint(FxObjectBlockDyn::AxisOrDiagonalPoint(c, k.cursor), k.ctrl.x, k.ctrl.y, k.ctrl.z);
  }
  // From another current point the offsets count, not the coordinates.
  ExpectPoint(FxObjectBlockDyn::AxisOrDiagonalPoint(ZcGePoint3d(5, 5, 1), ZcGePoint3d(8, 3, 7)), 8, 2, 7);

  auto block = SampleObject();
  kvx::SetKeyDown(VK_RSHIFT, true);
  ASSERT_EQ(Place(*block, {"-10,3", ""}), 0);
  ExpectPoint(Read(References()[0]).position, -10, 0);
  kvx::SetKeyDown(VK_RSHIFT, false);
  kvx::SetKeyDown(VK_LCONTROL, true);
  auto second = SampleObject();
  ASSERT_EQ(Place(*second, {"3,-2", ""}), 0);
  ExpectPoint(Read(References()[1]).position, 3, -3);
}

TEST_F(Placement, APickAtTheCurrentPointChangesNothing) {
  auto block = SampleObject();
  int updates = kvx::host::GetDisplayCounts().jigUpdates;
  ASSERT_EQ(Place(*block, {"0,0", ""}), 0);  // the sampler answers -6: no update, still a pick
  EXPECT_EQ(kvx::host::GetDisplayCounts().jigUpdates, updates);
  ExpectPoint(Read(References()[0]).position, 0, 0);
}

TEST_F(Placement, EscapeInEitherJigTakesTheObjectOutAgain) {
  for (auto lines : {std::initializer_list<std::string>{"^C"}, std::initializer_list<std::string>{"5,5", "^C"}}) {
    auto block = SampleObject();
    int regens = Regens();
    EXPECT_EQ(Place(*block, lines), -1);
    EXPECT_EQ(Regens(), regens + 1);
    EXPECT_TRUE(References().empty());
    EXPECT_TRUE(Definitions().empty());
  }
  // Enter accepts the object where it stands.
  auto block = SampleObject();
  EXPECT_EQ(Place(*block, {"", ""}), 0);
  ExpectPoint(Read(References()[0]).position, 0, 0);
}

TEST_F(Placement, AnEditedObjectStandsAtItsPositionAndKeepsItsKeys) {
  SampleOptions o;
  o.insertionKey = 9;
  o.turnKey = 6;
  o.turnType = 4;
  o.layer = "Плиты";
  auto block = SampleObject(o);
  const ZcGePoint3d at(7, 8, 0);
  int regens = Regens();
  ASSERT_EQ(Place(*block, {}, &at, 0.5), 0);
  EXPECT_EQ(Regens(), regens + 1);
  EXPECT_EQ(Transcript().find("Укажите"), std::string::npos);
  Placed placed = Read(References()[0]);
  ExpectPoint(placed.position, 7, 8);
  EXPECT_DOUBLE_EQ(placed.rotation, 0.5);
  EXPECT_EQ(placed.layer, "Плиты");  // created for it
  EXPECT_EQ(placed.xdata[5], 9.0);
  EXPECT_EQ(placed.xdata[6], 6.0);
  EXPECT_EQ(placed.xdata[7], 4.0);
}

// Options a caller handed over that no drawing could hold, or that put the
// object's lines out of reach, are left out, each told and taking its
// default: the record carries the others, and the drawing saves and opens
// again.
TEST_F(Placement, OptionsThatCannotStandInAPlacedObjectAreLeftOutAndTold) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    DWORD option;
    double value;
    const char* told;  // null: kept
  } options[] = {
      {1002, 1.0, nullptr},
      {1003, nan, "Параметр 1003 объекта (nan) не является конечным числом"},
      {1007, 1e39, "Параметр 1007 объекта (1e+39) не является длиной от 1.175494e-38 до 3.402823e+38"},
      {1100, 1e308, nullptr},
  };
  const struct {
    double value;
    bool kept;
  } offsets[] = {{-3.5e38, false}, {-3e38, true}, {-1.0, true}, {0.0, true}, {1e-39, false},
                 {1.2e-38, true},  {20.0, true},  {3.4e38, true}, {3.41e38, false}, {inf, false}};
  const std::string path = TempPath("options.dxf");
  for (const auto& offset : offsets) {
    SCOPED_TRACE(offset.value);
    auto block = SampleObject();
    for (const auto& o : options) block->SetParam(o.option, o.value);
    block->SetParam(1006, offset.value);
    const size_t before = Transcript().size();
    ASSERT_EQ(Place(*block, {"0,0", ""}), 0);
    const std::string told = Transcript().substr(before);
    for (const auto& o : options) {
      if (o.told == nullptr) continue;
      EXPECT_NE(told.find(o.told), std::string::npos) << told;
    }
    EXPECT_EQ(told.find("Параметр 1006") == std::string::npos, offset.kept) << told;
    std::vector<double> carried(Read(References().back()).xdata);
    carried.erase(carried.begin(), carried.begin() + 8);
    std::vector<double> expected = {1002, 1};
    if (offset.kept) expected.insert(expected.end(), {1006, offset.value});
    expected.insert(expected.end(), {1100, 1e308});
    EXPECT_EQ(carried, expected);
  }
  ASSERT_EQ(kvx::host::WriteDxfFile(Db(), path.c_str()), Zcad::eOk);
  kvx::host::DxfReadReport report;
  EXPECT_NE(kvx::host::ReadDxfFile(path.c_str(), report), nullptr) << report.error;
  std::remove(path.c_str());
}

TEST_F(Placement, AnObjectThatGivesNothingToDrawIsNotPlacedAndSaysSo) {
  GEOTYPE_DEFINITION::TGeoBlock empty;
  EXPECT_EQ(Place(empty, {}), -1);
  EXPECT_NE(Transcript().find("Объект не построен: блок геометрии пуст."), std::string::npos);

  // Only a point; no computed points; items whose points the object lacks.
  auto pointsOnly = SampleObject();
  pointsOnly->GetItemCollection()->RemoveAll();
  kvx::belviktest::AddItem(*pointsOnly, GEOTYPE_DEFINITION::GEO_ITEM_POINT, {1});
  auto noPoints = SampleObject();
  noPoints->GetPointsBlock()->RemoveAll();
  SampleOptions o;
  o.text = false;
  auto unknownPoints = SampleObject(o);
  unknownPoints->GetItemCollection()->RemoveAll();
  kvx::belviktest::AddItem(*unknownPoints, GEOTYPE_DEFINITION::GEO_ITEM_POLYLINE, {97, 98, 99});
  kvx::belviktest::AddItem(*unknownPoints, GEOTYPE_DEFINITION::GEO_ITEM_CIRCLE, {98, 99});
  const std::string said = "Объект не построен: в геометрии объекта нет ни одного элемента чертежа.";
  size_t told = 0;
  for (auto* block : {pointsOnly.get(), noPoints.get(), unknownPoints.get()}) {
    EXPECT_EQ(Place(*block, {}), -1);
    const size_t count = Count(Transcript(), said);
    EXPECT_EQ(count, told + 1);
    told = count;
  }
  EXPECT_TRUE(References().empty());
  EXPECT_TRUE(Definitions().empty());
  FxObjectProcess process;
  EXPECT_EQ(process.Run(nullptr, pointsOnly.get(), nullptr, nullptr), -1);  // no drawing space
}

}  // namespace
