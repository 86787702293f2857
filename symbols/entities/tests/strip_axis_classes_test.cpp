// One table over the boundary, weld, wall and axis grid classes: their
// registration, their host copies, and corrupt point counts.
#include <functional>
#include <memory>
#include <string>

#include "symbol_checks.h"
#include "symbols/KvxSymAxis.h"
#include "symbols/KvxSymBound.h"
#include "symbols/KvxSymWall.h"
#include "symbols/KvxSymWeld.h"

namespace {

using namespace kvx::symtest;
using kvx::host::FilerItem;
using kvx::host::FilerItemType;

struct StripAxisClass {
  const char* name;
  const char* dxfName;
  int proxyFlags;
  double version;  // 0: the class files nothing of its own
  std::function<void()> rxInit;
  std::function<KvxSymFrame*()> make;
};

// Entries 0 and 1 (boundary and weld) are reused by the corrupt-count test below, so their order
// matters. Each `make` returns a new object that the caller owns and wraps in a unique_ptr.
const StripAxisClass kClasses[] = {
    {"KvxSymBound", "KVXSYMBOUND", 1, 1.1, [] { KvxSymBound::rxInit(); },
     [] {
       auto* b = new KvxSymBound;
       b->SetType(603);
       b->SetWidth(4);
       return b;
     }},
    {"KvxSymWeld", "KVXSYMWELD", 1, 1.0, [] { KvxSymWeld::rxInit(); },
     [] {
       auto* w = new KvxSymWeld;
       w->SetType(712);
       w->SetWidth(4);
       return w;
     }},
    {"KvxSymWall", "KVXSYMWALL", 1, 0.0, [] { KvxSymWall::rxInit(); }, [] { return new KvxSymWall; }},
    {"KvxSymAxis", "KVXSYMAXIS", 3071, 1.1, [] { KvxSymAxis::rxInit(); },
     [] {
       auto* a = new KvxSymAxis;
       a->SetType(801);
       a->RecsAx[0] = "А";
       a->SpacingsAx[0] = 100;
       return a;
     }},
};

class StripAxisClassTest : public SymbolDrawing, public ::testing::WithParamInterface<StripAxisClass> {
 protected:
  // Registers the parameter's class before building it, then gives the symbol scale 2 and three
  // base points for the filing checks to carry.
  void SetUp() override {
    SymbolDrawing::SetUp();
    GetParam().rxInit();
    symbol.reset(GetParam().make());
    symbol->SetScale(2.0);
    SetPoints(symbol->GetBasePoints(), {{0, 0, 0}, {40, 30, 0}, {80, 10, 0}});
  }
  std::unique_ptr<KvxSymFrame> symbol;
};

TEST_P(StripAxisClassTest, RegistersAndCopiesThroughTheHost) {
  ZcRxClass* cls = symbol->isA();
  ASSERT_NE(cls, nullptr);
  ExpectSymbolClass(*cls, GetParam().name, GetParam().dxfName, GetParam().proxyFlags);

  // The items the class files itself; when there are any, the first real is its version.
  std::vector<FilerItem> own = OwnItems(symbol.get());
  if (GetParam().version == 0.0) {
    EXPECT_TRUE(own.empty());
  } else {
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(own[0].real[0], GetParam().version);
  }

  // The host's copy: the pseudo-constructor, then the filed fields.
  std::unique_ptr<ZcRxObject> copy(symbol->clone());
  auto* read = dynamic_cast<KvxSymFrame*>(copy.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->isA(), cls);
  // The clone keeps only the points the class files: none for the wall, the axis grid's origin
  // alone, and all three for the boundary and the weld.
  size_t expected = GetParam().version == 0.0 ? 0u : (cls == KvxSymAxis::desc() ? 1u : 3u);
  EXPECT_EQ(read->GetBasePoints().size(), expected);
}

// The class name becomes the instance suffix, so a failure reads as, for example,
// `.../KvxSymWeld`.
INSTANTIATE_TEST_SUITE_P(Symbols, StripAxisClassTest, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<StripAxisClass>& info) {
                           return std::string(info.param.name);
                         });

// A corrupt count of base points fails the read and leaves the entity as it
// was (the boundary and the weld file one; the grid files its origin alone).
TEST_F(SymbolDrawing, CorruptPointCountOfBoundaryAndWeldKeepsTheEntity) {
  for (const StripAxisClass& cls : {kClasses[0], kClasses[1]}) {
    SCOPED_TRACE(cls.name);
    std::unique_ptr<KvxSymFrame> symbol(cls.make());
    SetPoints(symbol->GetBasePoints(), {{0, 0, 0}, {40, 30, 0}, {80, 10, 0}});
    kvx::host::ItemFiler filer;
    symbol->dwgOutFields(&filer);
    std::vector<FilerItem> items = filer.items();
    // Index of the point-count item among the filed items; 0 means it was not found, so the assert
    // stops the case there.
    const size_t countAt = PointCountAt(items);
    ASSERT_NE(countAt, 0u);
    ASSERT_EQ(items[countAt].type, FilerItemType::kUInt32);
    // Two counts far beyond what was filed, and 4, one more than the three points actually
    // written.
    for (int64_t bad : {int64_t{0xFFFFFFFF}, int64_t{0x80000001}, int64_t{4}}) {
      SCOPED_TRACE(bad);
      std::vector<FilerItem> corrupt = items;
      corrupt[countAt].integer = bad;
      // The filer is reused for each bad count, so its status is reset before it is refilled.
      filer.resetFilerStatus();
      filer.setItems(corrupt);
      std::unique_ptr<KvxSymFrame> target(cls.make());
      // One point and scale 5 differ from the filed values, so any partial read would show in the
      // checks below.
      SetPoints(target->GetBasePoints(), {{1, 1, 0}});
      target->SetScale(5.0);
      EXPECT_NE(target->dwgInFields(&filer), Zcad::eOk);
      EXPECT_EQ(target->GetBasePoints().size(), 1u);
      EXPECT_EQ(target->GetScale(), 5.0);
    }
  }
}

}  // namespace
