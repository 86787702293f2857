// The tests' catalog module in a host session: placing, copying, editing by
// double-click and storing a selection, as the catalog module will.
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

#include "host_fixture.h"
#include "plain_block.h"
#include "session_fixture.h"
#include "test_root.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Each test starts with the tests' catalog module loaded in a fresh host session.
class ModuleSession : public HostSession {
 protected:
  void SetUp() override {
    HostSession::SetUp();
    ASSERT_TRUE(session->LoadModule(KVX_BELVIK_TESTMODULE));
  }
  // One snapshot per block reference, as References reads it from model space.
  struct Reference {
    ZcDbObjectId id;
    ZcGePoint3d position;
    double rotation = 0.0;
    std::string block;
    int definitionEntities = 0;  // not erased
    std::vector<double> xdata;
  };
  // Walks model space, skipping anything that is not a block reference and erased references. Each
  // reference is opened for read to take its position, rotation, block name, non-erased definition
  // entities and APP_KALVEX values.
  std::vector<Reference> References() {
    std::vector<Reference> found;
    ZcDbBlockTableRecord* modelSpace = nullptr;
    EXPECT_EQ(zcdbOpenObject(modelSpace, Db()->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
    for (ZcDbEntity* entity : modelSpace->entities()) {
      auto* reference = ZcDbBlockReference::cast(entity);
      if (reference == nullptr || reference->isErased()) continue;
      Reference r;
      r.id = reference->objectId();
      ZcDbBlockReference* open = nullptr;
      EXPECT_EQ(zcdbOpenObject(open, r.id, ZcDb::kForRead), Zcad::eOk);
      r.position = open->position();
      r.rotation = open->rotation();
      ZcDbBlockTableRecord* record = nullptr;
      if (zcdbOpenObject(record, open->blockTableRecord(), ZcDb::kForRead) == Zcad::eOk) {
        r.block = record->name();
        for (ZcDbEntity* e : record->entities()) r.definitionEntities += e->isErased() ? 0 : 1;
        record->close();
      }
      resbuf* data = open->xData("APP_KALVEX");
      // The walk starts after the first resbuf; reals (1040) are kept as they are, and any other
      // code is read as a long.
      for (resbuf* rb = data != nullptr ? data->rbnext : nullptr; rb != nullptr; rb = rb->rbnext)
        r.xdata.push_back(rb->restype == 1040 ? rb->resval.rreal : rb->resval.rlong);
      // The list returned by xData is released once its values are copied.
      zcutRelRb(data);
      open->close();
      found.push_back(r);
    }
    modelSpace->close();
    return found;
  }
  kvx::test::TestRoot root;
};

TEST_F(ModuleSession, ADoubleClickPutsTheEditedObjectBackWhereItStood) {
  // Placed at 100,100 with the answer 30, which the edit below keeps as π/6.
  Run({"kxtplace", "100,100", "30"});
  auto placed = References();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].block, "OBJ1205");
  // Rectangle, circle, text, the right dimension and two centre lines.
  EXPECT_EQ(placed[0].definitionEntities, 6);
  // Its options follow its keys: the right dimension, both centre lines and their extension.
  EXPECT_EQ(placed[0].xdata,
            (std::vector<double>{221001, 1205, 2, 1, 1.0, 1, 7, 3, 1003, 1, 1007, 5, 1100, 1, 1110, 1}));

  // The edit replaces the reference under a new id at the same position and rotation. Only the
  // fifth value changes, from 1.0 to 2.0.
  Run({"dblclick 100,100"});
  auto edited = References();
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_NE(edited[0].id, placed[0].id);
  ExpectPoint(edited[0].position, 100, 100);
  EXPECT_NEAR(edited[0].rotation, kPi / 6, 1e-12);
  EXPECT_EQ(edited[0].definitionEntities, 6);  // the reader left the old annotations out
  EXPECT_EQ(edited[0].xdata,
            (std::vector<double>{221001, 1205, 2, 1, 2.0, 1, 7, 3, 1003, 1, 1007, 5, 1100, 1, 1110, 1}));
  // A lock count of 0 means the edit left the document unlocked.
  EXPECT_EQ(curDoc()->lockCount(), 0);
  EXPECT_EQ(Failures(), 0u);

  // A second edit finds the same keys again.
  Run({"dblclick 100,100"});
  auto again = References();
  ASSERT_EQ(again.size(), 1u);
  ExpectPoint(again[0].position, 100, 100);
  // After the second edit the fifth value reads 4 and the sixth stays 1.
  EXPECT_EQ(again[0].xdata[4], 4.0);
  EXPECT_EQ(again[0].xdata[5], 1.0);
}

TEST_F(ModuleSession, ACopyOfAPlacedObjectSurvivesTheEditOfTheOriginal) {
  // The empty answer accepts the default rotation; the copy goes from 0,0 to 300,0.
  Run({"kxtplace", "0,0", "", "kxtcopy", "0,0", "300,0"});
  auto both = References();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].block, both[0].block);
  EXPECT_EQ(both[1].xdata, both[0].xdata);
  Run({"dblclick 0,0"});
  auto after = References();
  ASSERT_EQ(after.size(), 2u);
  // The edit gives the original a new definition, OBJ1205#1, so the copy keeps OBJ1205 with its
  // six entities and now lists first.
  EXPECT_EQ(after[0].id, both[1].id);  // the copy
  EXPECT_EQ(after[0].block, "OBJ1205");
  EXPECT_EQ(after[0].definitionEntities, 6);
  EXPECT_EQ(after[1].block, "OBJ1205#1");
  EXPECT_EQ(after[1].xdata[4], 2.0);
}

TEST_F(ModuleSession, ADoubleClickOnAPlainBlockReferenceDoesNothing) {
  // A block not placed by the catalog: the double-click leaves it as it is, with the same id.
  ZcDbObjectId id = Append(new ZcDbBlockReference(ZcGePoint3d(0, 0, 0), kvx::belviktest::AddPlainBlock(Db())));
  Run({"dblclick 0,0"});
  auto refs = References();
  ASSERT_EQ(refs.size(), 1u);
  EXPECT_EQ(refs[0].id, id);
  EXPECT_EQ(curDoc()->lockCount(), 0);
  EXPECT_EQ(Failures(), 0u);
}

TEST_F(ModuleSession, AStoredSelectionIsPlacedAgainAsAnObject) {
  Append(new ZcDbLine(ZcGePoint3d(10, 20, 0), ZcGePoint3d(110, 20, 0)));
  Append(new ZcDbLine(ZcGePoint3d(10, 20, 0), ZcGePoint3d(10, 70, 0)));
  // A closed outline whose first side bulges into a half circle below it.
  auto* outline = new ZcDbPolyline;
  // Bulge 1.0 on the side (120,20)→(140,20) makes a half circle of radius 10 about (130,20).
  outline->addVertexAt(0, ZcGePoint2d(120, 20), 1.0);
  outline->addVertexAt(1, ZcGePoint2d(140, 20));
  outline->addVertexAt(2, ZcGePoint2d(140, 40));
  outline->addVertexAt(3, ZcGePoint2d(120, 40));
  outline->setClosed(true);
  Append(outline);
  // A window from 0,0 to 200,200 takes all three entities, and the empty line ends the selection;
  // 500,500 is the insertion point.
  Run({"kxtstore", "W", "0,0", "200,200", "", "500,500", ""});
  auto stored = References();
  ASSERT_EQ(stored.size(), 1u);
  ExpectPoint(stored[0].position, 500, 500);
  EXPECT_EQ(stored[0].block, "OBJ7");
  EXPECT_EQ(stored[0].definitionEntities, 4);
  // The four entities are the two lines, the arc and the polyline of straight sides.
  EXPECT_EQ(stored[0].xdata, (std::vector<double>{221001, 7, 0, 0, 1.0, 1, 7, 3}));
  // From the frame's lower-left corner (10, 10) at (500, 500): the half
  // circle as an arc, the three straight sides with the closing one.
  ZcDbBlockReference* reference = nullptr;
  ASSERT_EQ(zcdbOpenObject(reference, stored[0].id, ZcDb::kForRead), Zcad::eOk);
  ZcDbBlockTableRecord* definition = nullptr;
  ASSERT_EQ(zcdbOpenObject(definition, reference->blockTableRecord(), ZcDb::kForRead), Zcad::eOk);
  reference->close();
  int arcs = 0;
  std::vector<ZcGePoint3d> sides;
  for (ZcDbEntity* entity : definition->entities()) {
    ZcDbArc* arc = nullptr;
    if (ZcDbArc::cast(entity) != nullptr && zcdbOpenObject(arc, entity->objectId(), ZcDb::kForRead) == Zcad::eOk) {
      ++arcs;
      // (130,20) less the corner (10,10) gives (120,10).
      ExpectPoint(arc->center(), 120, 10);  // in the definition: from the insertion point
      EXPECT_NEAR(arc->radius(), 10, 1e-9);
      // From π to 0 anticlockwise about (120,10), the arc runs from (110,10) through (120,0) to
      // (130,10), the lower half.
      EXPECT_NEAR(arc->startAngle(), kPi, 1e-9);
      EXPECT_NEAR(arc->endAngle(), 0, 1e-9);
      arc->close();
    }
    ZcDb2dPolyline* polyline = nullptr;
    if (ZcDb2dPolyline::cast(entity) == nullptr ||
        zcdbOpenObject(polyline, entity->objectId(), ZcDb::kForRead) != Zcad::eOk)
      continue;
    std::unique_ptr<ZcDbObjectIterator> it(polyline->vertexIterator());
    std::vector<ZcGePoint3d> at;
    for (it->start(); !it->done(); it->step()) {
      ZcDb2dVertex* vertex = nullptr;
      if (zcdbOpenObject(vertex, it->objectId(), ZcDb::kForRead) != Zcad::eOk) continue;
      at.push_back(vertex->position());
      vertex->close();
    }
    polyline->close();
    // Only the four-vertex polyline, the outline's straight sides, is kept.
    if (at.size() == 4) sides = at;
  }
  definition->close();
  EXPECT_EQ(arcs, 1);
  ASSERT_EQ(sides.size(), 4u);
  // Each outline vertex less (10,10): (140,20) becomes (130,10), (140,40) becomes (130,30),
  // (120,40) becomes (110,30) and (120,20) becomes (110,10).
  ExpectPoint(sides[0], 130, 10);
  ExpectPoint(sides[1], 130, 30);
  ExpectPoint(sides[2], 110, 30);
  ExpectPoint(sides[3], 110, 10);
  // Cancelling at the first prompt stores nothing.
  Run({"kxtstore", "^C"});
  EXPECT_NE(Transcript().find("Объекты не считаны..."), std::string::npos);
}

TEST_F(ModuleSession, TheModuleRegistersTheProxyEntityClassWhileLoaded) {
  ZcRxClass* cls = ZcRxClass::cast(zcrxClassDictionary()->at("KvxDrawObjectProxy"));
  ASSERT_NE(cls, nullptr);
  EXPECT_STREQ(cls->dxfName(), "KVXDRAWOBJECTPROXY");
  session.reset();
  EXPECT_EQ(zcrxClassDictionary()->at("KvxDrawObjectProxy"), nullptr);
}

TEST(BelvikLibrary, ExportsItsPlainFunctionsAndTheProxyEntityClassOnly) {
  // Lists the library's dynamic, defined, demangled symbols, one per line as "address type name".
  FILE* nm = popen("nm -DC --defined-only " KVX_BELVIK, "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> names;
  char line[1024];
  while (std::fgets(line, sizeof(line), nm) != nullptr) {
    std::string text(line);
    size_t kind = text.find(' ');
    if (kind == std::string::npos || text.size() < kind + 3) continue;
    // The name starts three characters after the first space and is cut at '(' or the newline,
    // dropping parameter lists.
    names.insert(text.substr(kind + 3, text.find_first_of("(\n", kind + 3) - kind - 3));
  }
  pclose(nm);
  const std::set<std::string> plain = {"zcrxEntryPoint", "CommandExecute", "FxCommandExecute",
                                       "CommandEdit",    "FxCommandEdit",  "DrawObject"};
  for (const std::string& name : plain) EXPECT_TRUE(names.count(name)) << name;
  EXPECT_TRUE(names.count("KvxDrawObjectProxy::desc"));
  EXPECT_TRUE(names.count("KvxDrawObjectProxy::rxInit"));
  // Any other exported name must belong to the proxy class.
  for (const std::string& name : names)
    EXPECT_TRUE(plain.count(name) || name.find("KvxDrawObjectProxy") != std::string::npos) << name;
}

}  // namespace
