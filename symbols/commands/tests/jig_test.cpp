// The placement jigs driven by typed input in a host session.
#include <cmath>

#include "commands/SymbolJigs.h"
#include "parser_fixture.h"
#include "session_fixture.h"

namespace kvx::quorintest {
namespace {

using kvx::symtest::ExpectPoint;
using kvx::symtest::ExpectPoints;
using kvx::symtest::SetPoints;

class JigSession : public HostSession {
 protected:
  void SetUp() override {
    RegisterSymbolClasses();
    HostSession::SetUp();
  }
  // Drags the entity with the jig over the typed lines; the entity stays the
  // test's (closed and handed back) whether or not the jig appended it.
  template <class Jig, class Entity>
  bool Place(Entity* entity, std::initializer_list<std::string> lines) {
    Type(lines);
    Jig jig;
    entity->SetOnEdit(true);
    ZcDbObjectId id = jig.DragEntity(1, "\nточка: ", entity);
    entity->SetOnEdit(false);
    if (!id.isNull()) entity->close();
    return !id.isNull();
  }
  kvx::test::TestRoot root;
};

TEST_F(JigSession, ComplexSectionGrowsUntilEscThenFinishes) {
  auto* section = new KvxSymSection;
  section->SetSubty(102);
  SetPoints(section->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  ASSERT_TRUE(Place<FxSymbolJig>(section, {"0,0", "20,0", "^C", "20,30"}));
  // Two picks grew it by two points; ESC took the two auxiliary points away.
  const KvxBasePointMap& points = section->GetBasePoints();
  ASSERT_EQ(points.size(), 3u);
  ExpectPoint(points.at(1), 0, 0);
  ExpectPoint(points.at(2), 20, 0);
  ExpectPoint(points.at(3), 20, 30);
  EXPECT_NE(Transcript().find("Укажите следующую точку(ESC - завершить):"), std::string::npos);

  // ESC after ESC in the final stage takes points two by two, never from an
  // empty map; with none left nothing is appended.
  auto* again = new KvxSymSection;
  again->SetSubty(102);
  SetPoints(again->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  EXPECT_FALSE(Place<FxSymbolJig>(again, {"^C", "^C", "^C"}));
  EXPECT_TRUE(again->GetBasePoints().empty());
  delete again;

  // A simple section is discarded on ESC.
  KvxSymSection simple;
  simple.SetSubty(101);
  SetPoints(simple.GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  EXPECT_FALSE(Place<FxSymbolJig>(&simple, {"0,0", "^C"}));
}

// A jig remembering the base points whenever a sample finds them changed.
template <class Jig>
class Watched : public Jig {
 public:
  typename Jig::DragStatus sampler() override {
    std::vector<ZcGePoint3d> now;
    for (const auto& entry : this->Points()) now.push_back(entry.second);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    return Jig::sampler();
  }
  static std::vector<std::vector<ZcGePoint3d>> seen;
};
template <class Jig>
std::vector<std::vector<ZcGePoint3d>> Watched<Jig>::seen;
using WatchedSectionJig = Watched<FxSymbolJig>;

// While a complex section grows, each pick puts the point after it 10 to the
// right of the pick and the last one 10 above it; the drag then moves them
// along. (ESC removes both in the end.)
TEST_F(JigSession, SectionAuxiliaryPointsStandBesideAndAboveThePick) {
  auto* section = new KvxSymSection;
  section->SetSubty(102);
  SetPoints(section->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  WatchedSectionJig::seen.clear();
  ASSERT_TRUE(Place<WatchedSectionJig>(section, {"5,5", "20,5", "^C", "20,30"}));
  const std::vector<std::vector<ZcGePoint3d>> expected = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},                                // before the first pick
      {{5, 5, 0}, {5, 5, 0}, {15, 5, 0}, {5, 15, 0}},                   // after it
      {{5, 5, 0}, {20, 5, 0}, {20, 5, 0}, {30, 5, 0}, {20, 15, 0}},     // after the second
  };
  ASSERT_GE(WatchedSectionJig::seen.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    ExpectPoints(WatchedSectionJig::seen[k], expected[k]);
  }

  // A simple section: while its second point is dragged the viewing point
  // stands 10 above the cursor.
  auto* simple = new KvxSymSection;
  simple->SetSubty(101);
  SetPoints(simple->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  WatchedSectionJig::seen.clear();
  ASSERT_TRUE(Place<WatchedSectionJig>(simple, {"5,5", "40,5", "40,20"}));
  ASSERT_GE(WatchedSectionJig::seen.size(), 3u);
  ExpectPoints(WatchedSectionJig::seen[1], {{5, 5, 0}, {5, 5, 0}, {5, 15, 0}});
  ExpectPoints(WatchedSectionJig::seen[2], {{5, 5, 0}, {40, 5, 0}, {40, 15, 0}});
}

TEST_F(JigSession, BoundaryStopsBeforeItsPointLimit) {
  auto* bound = new KvxSymBound;
  SetPoints(bound->GetBasePoints(), {{0, 0, 0}});
  std::vector<std::string> picks;
  for (int i = 0; i < 70; ++i) picks.push_back(kvx::Format("%d,%d", i, i % 2));
  for (const std::string& pick : picks) input.Push(pick);
  FxSymbolBoundJig jig;
  ZcDbObjectId id = jig.DragEntity(1, "", bound);
  ASSERT_FALSE(id.isNull());
  EXPECT_EQ(bound->GetBasePoints().size(), 63u);
  ExpectPoint(bound->GetBasePoints().at(63), 62, 0);
  bound->close();
  input = kvx::QueueLineSource();
}

// Enter ends a boundary or a weld with the points picked: it takes no new
// point, so no zero-length segment is left at the end.
TEST_F(JigSession, EnterEndsAStripWithThePointsPicked) {
  auto* bound = new KvxSymBound;
  SetPoints(bound->GetBasePoints(), {{0, 0, 0}});
  ASSERT_TRUE(Place<FxSymbolBoundJig>(bound, {"0,0", "50,0", "50,30", ""}));
  auto* weld = new KvxSymWeld;
  SetPoints(weld->GetBasePoints(), {{0, 0, 0}});
  ASSERT_TRUE(Place<FxSymbolWeldJig>(weld, {"0,0", "60,0", ""}));
  for (KvxSymFrame* strip : std::initializer_list<KvxSymFrame*>{bound, weld}) {
    const KvxBasePointMap& points = strip->GetBasePoints();
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.size(), strip == bound ? 3u : 2u);
    EXPECT_FALSE(points.rbegin()->second.isEqualTo(std::next(points.rbegin())->second));
  }
}

// A break of free size: while its first point is dragged the others stand
// 10 below it and 10 right and below; while the second is dragged the third
// follows 10 right and below it; the last pick sets the third square to the
// line at its distance from the second.
TEST_F(JigSession, FreeBreakAuxiliaryPointsFollowTheDrag) {
  auto* brk = new KvxSymBreak;
  SetPoints(brk->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  Watched<FxSymbolBreakJig>::seen.clear();
  ASSERT_TRUE(Place<Watched<FxSymbolBreakJig>>(brk, {"10,10", "10,50", "30,50"}));
  const std::vector<std::vector<ZcGePoint3d>>& seen = Watched<FxSymbolBreakJig>::seen;
  ASSERT_GE(seen.size(), 3u);
  ExpectPoints(seen[1], {{10, 10, 0}, {10, 0, 0}, {20, 0, 0}});
  ExpectPoints(seen[2], {{10, 10, 0}, {10, 50, 0}, {20, 40, 0}});
  const KvxBasePointMap& points = brk->GetBasePoints();
  ExpectPoint(points.at(2), 10, 50);
  ExpectPoint(points.at(3), -10, 50);
}

TEST_F(JigSession, FixedBreakKeepsItsSizeAlongThePickedDirection) {
  auto* brk = new KvxSymBreak;
  brk->SetFixed(true);
  brk->SetWidth(30.0);
  brk->SetHeight(20.0);
  SetPoints(brk->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  ASSERT_TRUE(Place<FxSymbolBreakJig>(brk, {"10,10", "10,50"}));
  const KvxBasePointMap& points = brk->GetBasePoints();
  ExpectPoint(points.at(2), 10, 30);   // at the height from point 1, towards the pick
  ExpectPoint(points.at(3), -20, 30);  // at the width from point 2, square to the direction
  EXPECT_TRUE(InOrder(Transcript(), {"точка: 10,10", "Точка, указывающая угол поворота: 10,50"}));
}

TEST_F(JigSession, LevelMarkPicksMoveOneCoordinateAndOutlinesGrow) {
  auto* mark = new KvxSymGradeLevel;
  mark->SetSubty(302);
  mark->SetHasOutLine(true);
  SetPoints(mark->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}});
  ASSERT_TRUE(Place<FxSymbolGradeLvlJig>(mark, {"0,0", "10,0", "10,10", "^C"}));
  // Each pick added a copy of point 1; ESC took the point under the cursor
  // and the copies after it.
  EXPECT_EQ(mark->GetBasePoints().size(), 3u);
  ExpectPoint(mark->GetBasePoints().at(3), 10, 10);

  KvxSymGradeLevel plain;
  plain.SetSubty(302);
  SetPoints(plain.GetBasePoints(), {{0, 0, 0}});
  EXPECT_FALSE(Place<FxSymbolGradeLvlJig>(&plain, {""}));  // Enter on a mark without outline
}

TEST_F(JigSession, NoteLayoutFollowsItsType) {
  // 402: a leader point left of all others becomes the leftmost.
  auto* comb = new KvxSymNote;
  comb->SetType(402);
  SECTIONSIZE size;
  size[0] = 2.0;
  comb->UpdateSize(size);
  SetPoints(comb->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  // Four points: multi-point mode, where a pick on the point before the
  // shelf adds one; ESC ends the mode and drops the last point.
  ASSERT_TRUE(Place<FxSymbolNoteJig>(comb, {"10,0", "-5,3", "^C", "20,20", "40,20"}));
  EXPECT_EQ(comb->GetBasePoints().size(), 4u);
  EXPECT_EQ(comb->GetLeftIx(), 2u);
  EXPECT_EQ(comb->visibility(), ZcDb::kVisible);

  // 403: the second pick moves only vertically, the third only horizontally.
  auto* stack = new KvxSymNote;
  stack->SetType(403);
  SetPoints(stack->GetBasePoints(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  ASSERT_TRUE(Place<FxSymbolNoteJig>(stack, {"5,5", "50,40", "70,90"}));
  ExpectPoint(stack->GetBasePoints().at(2), 5, 40);
  ExpectPoint(stack->GetBasePoints().at(3), 70, 40);

  // 401 with a step of 15°: the second point snaps around the first.
  auto* snapped = new KvxSymNote;
  snapped->SetType(401);
  snapped->SetAngle(15.0);
  SetPoints(snapped->GetBasePoints(), {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  ASSERT_TRUE(Place<FxSymbolNoteJig>(snapped, {"0,0", "10,1", "30,1"}));
  ExpectPoint(snapped->GetBasePoints().at(2), std::sqrt(101.0), 0.0, 0.0, 1e-9);

  // Towards a cursor above the second point's direction (0°) it steps up, one
  // step a sample: a pick at 83° puts the second point at 15°.
  auto up = new KvxSymNote;
  up->SetType(401);
  up->SetAngle(15.0);
  SetPoints(up->GetBasePoints(), {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  ASSERT_TRUE(Place<FxSymbolNoteJig>(up, {"0,0", "1.2186934669,9.9254615164", "30,1"}));
  const double a15 = MirtolClient::kPi / 12;
  ExpectPoint(up->GetBasePoints().at(2), 10 * std::cos(a15), 10 * std::sin(a15), 0.0, 1e-6);
}

// Outside multi-point mode ESC ends a note's placement, as it ends every
// prompt: nothing is placed, and the points typed after it are not taken.
TEST_F(JigSession, EscOutsideMultiPointModeEndsTheNote) {
  const struct {
    const char* what;
    DWORD type;
    size_t points;
    std::initializer_list<std::string> keys;
    size_t left;
  } cases[] = {
      {"at the first point", 401, 3, {"^C", "1,1", "2,2", "3,3"}, 3},
      {"at the shelf", 401, 3, {"1,1", "2,2", "^C", "3,3"}, 1},
      {"after multi-point mode ended", 402, 4, {"1,1", "2,2", "^C", "^C", "3,3", "4,4"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KvxSymNote note;
    note.SetType(c.type);
    SetPoints(note.GetBasePoints(), std::vector<ZcGePoint3d>(c.points, ZcGePoint3d()));
    EXPECT_FALSE(Place<FxSymbolNoteJig>(&note, c.keys));
    EXPECT_EQ(input.Size(), c.left);
    while (input.Peek() != nullptr) input.Pop();
  }
}

TEST_F(JigSession, NodeAndAxisJigsTakeOneOrNoPick) {
  KvxSymJNode node;
  SetPoints(node.GetBasePoints(), {{0, 0, 0}});
  EXPECT_FALSE(Place<FxSymbolNodeJig>(&node, {""}));

  auto* fixedGrid = new KvxSymAxis;
  fixedGrid->SetFixed(true);
  SetPoints(fixedGrid->GetBasePoints(), {{5, 5, 0}});
  EXPECT_TRUE(Place<FxSymbolAxisJig>(fixedGrid, {}));

  KvxSymAxis exploding;
  exploding.SetExplodeState(true);
  SetPoints(exploding.GetBasePoints(), {{0, 0, 0}});
  EXPECT_FALSE(Place<FxSymbolAxisJig>(&exploding, {"7,7"}));
  EXPECT_TRUE(exploding.IsSuccess());
  ExpectPoint(exploding.GetBasePoints().at(1), 7, 7);
}

}  // namespace
}  // namespace kvx::quorintest
