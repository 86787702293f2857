// One table over the symbol classes: registration, filing (version, round
// trip with renumbered keys, corrupt counts), DXF, grips, snaps,
// transformation, and the same drawing in every angle unit.
#include <functional>
#include <memory>
#include <string>

#include "symbol_checks.h"
#include "symbols/KvxSymBreak.h"
#include "symbols/KvxSymGradeLevel.h"
#include "symbols/KvxSymJNode.h"
#include "symbols/KvxSymNote.h"
#include "symbols/KvxSymSection.h"

namespace {

using namespace kvx::symtest;
using kvx::host::FilerItem;
using kvx::host::FilerItemType;

// Slots 0 to 7 get 1.0 to 8.0, so every size is nonzero and differs from the others.
SECTIONSIZE Sizes() {
  SECTIONSIZE size;
  for (int i = 0; i < 8; ++i) size[i] = 1.0 + i;
  return size;
}

// One row of the parameter table. The name is the registered class name and also the test-name
// suffix. The version is the value that each symbol files first. The row also holds the hook that
// registers the class and a factory for a symbol with its fields set.
struct SymbolClass {
  const char* name;
  const char* dxfName;
  double version;
  std::function<void()> rxInit;
  // A symbol of the class with its fields set; the caller adds the base points.
  std::function<KvxSymFrame*()> make;
};

// Section and Break expect version 1.0, and the other three expect 1.1. Each factory sets fields
// of its own class, so the round trips compare more than the frame's items.
const SymbolClass kClasses[] = {
    {"KvxSymSection", "KVXSYMSECTION", 1.0, [] { KvxSymSection::rxInit(); },
     [] {
       auto* s = new KvxSymSection;
       s->UpdateSize(Sizes());
       s->SetCaption("Б");
       s->SetSubty(102);
       return s;
     }},
    {"KvxSymBreak", "KVXSYMBREAK", 1.0, [] { KvxSymBreak::rxInit(); },
     [] {
       auto* b = new KvxSymBreak;
       b->SetSize(5);
       b->SetOutShelf(2);
       b->SetRatio(0.1);
       b->SetWidth(30);
       b->SetHeight(12);
       b->SetSubty(204);
       return b;
     }},
    {"KvxSymGradeLevel", "KVXSYMGRADELEVEL", 1.1, [] { KvxSymGradeLevel::rxInit(); },
     [] {
       auto* g = new KvxSymGradeLevel;
       g->UpdateSize(Sizes());
       g->SetLevelValue(-1.5);
       g->SetComment("пол");
       g->SetHasOutLine(true);
       g->SetSubty(302);
       return g;
     }},
    {"KvxSymJNode", "KVXSYMJNODE", 1.1, [] { KvxSymJNode::rxInit(); },
     [] {
       auto* n = new KvxSymJNode;
       n->SetSize(10);
       n->SetCaption("4");
       n->SetComment("узел");
       n->SetType(501);
       n->SetSubty(1);
       return n;
     }},
    {"KvxSymNote", "KVXSYMNOTE", 1.1, [] { KvxSymNote::rxInit(); },
     [] {
       auto* n = new KvxSymNote;
       n->UpdateSize(Sizes());
       n->SetAngle(15);
       n->SetCaption("1");
       n->SetComment("2");
       n->Records()[1] = "слой";
       n->Records()[4] = "ещё";
       n->SetType(402);
       n->SetSubty(3);
       return n;
     }},
};

// The class is registered before the factory builds the symbol. The scale of 2.0 is not the
// default of 1, so the filing and transformation checks can see that it is kept.
class SymbolClassTest : public SymbolDrawing, public ::testing::WithParamInterface<SymbolClass> {
 protected:
  void SetUp() override {
    SymbolDrawing::SetUp();
    GetParam().rxInit();
    symbol.reset(GetParam().make());
    symbol->SetScale(2.0);
    KvxBasePointMap& points = symbol->GetBasePoints();
    // Keys 1, 2 and 5 leave gaps. After filing, the points come back as keys 1, 2 and 3, with (80,
    // 10) under key 3.
    points[1] = {0, 0, 0};
    points[2] = {40, 30, 0};
    points[5] = {80, 10, 0};
  }
  std::unique_ptr<KvxSymFrame> symbol;
};

// The class found from the object, from the class dictionary by name and from the object that
// create() builds must all be the same descriptor.
TEST_P(SymbolClassTest, RegistersUnderItsNames) {
  ZcRxClass* cls = symbol->isA();
  ASSERT_NE(cls, nullptr);
  ExpectSymbolClass(*cls, GetParam().name, GetParam().dxfName, 1);
  EXPECT_EQ(zcrxClassDictionary()->at(GetParam().name), cls);
  std::unique_ptr<ZcRxObject> made(cls->create());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->isA(), cls);
}

// The symbol's own first filed item is the version as a double. After the clone, the re-filed
// items equal the originals even though the keys were renumbered, so the filed items carry no key
// values.
TEST_P(SymbolClassTest, FilesVersionFirstAndReadsKeysOneToN) {
  std::vector<FilerItem> own = OwnItems(symbol.get());
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own[0].type, FilerItemType::kDouble);
  EXPECT_EQ(own[0].real[0], GetParam().version);

  // Through the host's copy: pseudo-constructor, then the filed fields.
  std::unique_ptr<ZcRxObject> copy(symbol->clone());
  auto* read = dynamic_cast<KvxSymFrame*>(copy.get());
  ASSERT_NE(read, nullptr);
  const KvxBasePointMap& points = read->GetBasePoints();
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points.begin()->first, 1u);
  EXPECT_EQ(points.rbegin()->first, 3u);
  ExpectPoint(points.at(3), 80, 10);
  EXPECT_EQ(read->GetScale(), 2.0);
  ExpectSameItems(OwnItems(read), own);
}

// A count that a corrupt drawing carries fails the read: nothing of the
// entity changes and nothing is read past the stream.
TEST_P(SymbolClassTest, CorruptPointCountFailsAndKeepsTheEntity) {
  kvx::host::ItemFiler filer;
  symbol->dwgOutFields(&filer);
  std::vector<FilerItem> items = filer.items();
  // PointCountAt gives the index of the base-point count among the filed items, and 0 is taken as
  // not found.
  const size_t countAt = PointCountAt(items);
  ASSERT_NE(countAt, 0u);
  std::unique_ptr<KvxSymFrame> target(GetParam().make());
  // The target starts with four points rather than three, so a read that stopped partway would
  // show up as a changed item list.
  SetPoints(target->GetBasePoints(), {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}, {4, 4, 0}});
  std::vector<FilerItem> before = OwnItems(target.get());
  // The bad counts are -1, one above the int32 minimum, the int32 maximum, and 4, which is one
  // more than the three points filed.
  for (int64_t bad : {int64_t{-1}, int64_t{-2147483647}, int64_t{2147483647}, int64_t{4}}) {
    SCOPED_TRACE(bad);
    std::vector<FilerItem> corrupt = items;
    // A count filed as kUInt32 gets the bad value's 32-bit pattern, so -1 becomes 4294967295.
    // Other types get the value as it is.
    corrupt[countAt].integer =
        corrupt[countAt].type == FilerItemType::kUInt32 ? static_cast<int64_t>(static_cast<uint32_t>(bad)) : bad;
    filer.setItems(corrupt);
    EXPECT_NE(target->dwgInFields(&filer), Zcad::eOk);
    ExpectSameItems(OwnItems(target.get()), before);
  }
}

// The last DXF group is the subclass marker, code 100 with the class name. Reading the groups into
// a fresh symbol leaves it with no base points, so the points travel by no DXF group.
TEST_P(SymbolClassTest, DxfCarriesOnlyTheSubclassMarker) {
  kvx::host::DxfGroupFiler dxf;
  EXPECT_EQ(symbol->dxfOutFields(&dxf), Zcad::eOk);
  ASSERT_FALSE(dxf.groups().empty());
  EXPECT_EQ(dxf.groups().back().code, 100);
  EXPECT_EQ(dxf.groups().back().text, GetParam().name);

  std::unique_ptr<KvxSymFrame> read(GetParam().make());
  dxf.rewind();
  read->dxfInFields(&dxf);
  EXPECT_TRUE(read->GetBasePoints().empty());
}

// Grips come in key order, so grips[1] and grips[2] are keys 2 and 5.
TEST_P(SymbolClassTest, GripsSnapsAndTransformation) {
  ZcGePoint3dArray grips;
  ZcDbIntArray modes, ids;
  symbol->getGripPoints(grips, modes, ids);
  ASSERT_EQ(grips.length(), 3);
  ExpectPoint(grips[1], 40, 30);
  ExpectPoint(grips[2], 80, 10);

  ZcGePoint3dArray snaps;
  ZcGeMatrix3d identity;
  // Both getOsnapPoints forms append to the same array. The End snap and the Cen snap each add
  // point 1 at (0, 0), which makes two snaps in all.
  symbol->getOsnapPoints(ZcDb::kOsModeEnd, 0, {}, {}, identity, identity, snaps);
  symbol->getOsnapPoints(ZcDb::kOsModeCen, 0, {}, {}, ZcGeFastTransform(), snaps, ids, identity);
  ASSERT_EQ(snaps.length(), 2);
  ExpectPoint(snaps[0], 0, 0);
  ExpectPoint(snaps[1], 0, 0);

  std::vector<FilerItem> before = OwnItems(symbol.get());
  // Scaling by 2 about the origin moves (80, 10) to (160, 20), while the symbol's scale stays 2.0.
  EXPECT_EQ(symbol->transformBy(ZcGeMatrix3d::scaling(2.0)), Zcad::eOk);
  ExpectPoint(symbol->GetBasePoints().at(5), 160, 20);
  EXPECT_EQ(symbol->GetScale(), 2.0);
  // Only the points changed: every other filed item is as it was.
  std::vector<FilerItem> after = OwnItems(symbol.get());
  ASSERT_EQ(after.size(), before.size());
  // Items at the same index are compared, which works because the sizes matched. kPoint3d items
  // are skipped because they moved.
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i].type != FilerItemType::kPoint3d) {
      EXPECT_EQ(after[i].real[0], before[i].real[0]) << i;
    }
  }
}

// Fixed angles are true radians: the symbols draw the same whatever angle
// units the drawing uses.
TEST_P(SymbolClassTest, DrawsTheSameInEveryAngleUnit) {
  // The first drawing, under the fixture's angle units, is the reference. Each of units 1 to 4
  // must reproduce it exactly, since the tolerance is 0.0.
  std::vector<GiPrimitive> degrees = Draw(symbol.get());
  EXPECT_FALSE(degrees.empty());
  for (int16_t units : {1, 2, 3, 4}) {
    SCOPED_TRACE(units);
    ASSERT_EQ(db.setAunits(units), Zcad::eOk);
    std::vector<GiPrimitive> drawn = Draw(symbol.get());
    ASSERT_EQ(drawn.size(), degrees.size());
    for (size_t i = 0; i < drawn.size(); ++i) ExpectPoints(drawn[i].points, degrees[i].points, 0.0);
  }
}

// Each instance is named after its class, for example
// SymbolClassTest.RegistersUnderItsNames/KvxSymNote.
INSTANTIATE_TEST_SUITE_P(Symbols, SymbolClassTest, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<SymbolClass>& info) { return std::string(info.param.name); });

}  // namespace
