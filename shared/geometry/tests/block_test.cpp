/*
 * GoogleTest cases for TGeoBlock: defaults of a new block, the scale rule, emptiness, whole-block
 * and per-part copying, Clear, key choice for item copies, text updates and scope extents. The
 * helpers list item keys in walk order, list scope-point X values by key, add scope points with
 * only an X set, and fill a block with one of each part. The fixture installs a scripted UI driver
 * for each test's lifetime, and the DeleteContents case checks that no message box was shown.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/uidriver.h"
#include "geometry/block.h"

using namespace GEOTYPE_DEFINITION;

namespace {

// Keys come in the collection's walk order, which is ascending, so the expected vectors are
// sorted.
std::vector<DWORD> ItemKeys(const IGeoBlock& block) {
  std::vector<DWORD> keys;
  IGeoItemCollection* items = block.GetItemCollection();
  DWORD key = 0;
  IGeoItem* item = nullptr;
  for (POSITION pos = items->GetStartPosition(); pos != items->GetEndPosition();) {
    items->GetNextAssoc(pos, key, item);
    keys.push_back(key);
  }
  return keys;
}

// Steps through every key from the smallest to the largest and skips missing ones. The key != 0
// test ends the loop for an empty block (min = max = 0) and on wrap-around, so a point stored
// under key 0 is never read. Far-apart keys cost one step each, which is why the gap test reads
// its points directly.
std::vector<double> ScopeX(const IGeoBlock& block) {
  std::vector<double> xs;
  IScopePointBlock* scope = block.GetScopePointBlock();
  for (DWORD key = scope->GetMinKey(); key <= scope->GetMaxKey() && key != 0; ++key)
    if (IGeoPoint* p = scope->GetScopePoint(key)) xs.push_back(p->GetX());
  return xs;
}

// Stores a scope point with id, input type, Y, Z, link, arr, alt and subs-to all 0.
void AddScopeX(IGeoBlock& block, DWORD key, double x) {
  block.GetScopePointBlock()->AddScopePoint(0, key, 0, x, 0, 0, 0, 0, 0, 0);
}

// A block with one of each part and every own field set.
void Fill(TGeoBlock& block) {
  // Parameters 1 and 2, item key 1 with text "А", scope key 1 at X 0, and a point with link 1 and
  // direction 1 at (1, 2, 3); the copy and self-copy tests check these values.
  block.SetParam(1, 10.0);
  block.SetParam(2, 20.0);
  block.SetShortValue(4);
  block.SetIntValue1(5);
  block.SetIntValue2(6);
  block.SetIntValue3(7);
  block.SetFlag(true);
  block.SetFixed(true);
  block.SetAngle(1.5);
  block.SetScale(2.0);
  block.SetType(101);
  block.SetSubtype(2);
  block.GetExtData()->SetCaption("Разрез");
  block.GetTraits()->SetLayerName("Разрезы");
  // Clear resets this thickness to 0, while a self-copy keeps it at 3.
  block.GetTraits()->SetThickness(3.0);
  block.AddItem(GEO_ITEM_TEXT, 1, nullptr, "А", 0);
  AddScopeX(block, 1, 0.0);
  block.GetPointsBlock()->AddPoint(1, 1, 1, 2, 3);
}

}  // namespace

// ui is declared before scope, so it outlives the ScopedUiDriver that installs it; block is
// destroyed first, while the scripted driver is still in place.
class GeoBlockTest : public ::testing::Test {
 protected:
  kvx::ScriptedUiDriver ui;
  kvx::ScopedUiDriver scope{&ui};
  TGeoBlock block;
};

// A new block reads its second integer as 1 and its scale as 1, has the default caption and color
// index 256, and already has every part allocated.
TEST_F(GeoBlockTest, NewBlock) {
  EXPECT_TRUE(block.IsEmpty());
  EXPECT_EQ(block.GetItemCount(), 0);
  EXPECT_EQ(block.GetParam(1), 0.0);
  EXPECT_EQ(block.GetShortValue(), 0);
  EXPECT_EQ(block.GetIntValue1(), 0);
  EXPECT_EQ(block.GetIntValue2(), 1);
  EXPECT_EQ(block.GetIntValue3(), 0);
  EXPECT_FALSE(block.GetFlag());
  EXPECT_FALSE(block.IsFixed());
  EXPECT_EQ(block.GetAngle(), 0.0);
  EXPECT_EQ(block.GetScale(), 1.0);
  EXPECT_EQ(block.GetType(), 0u);
  EXPECT_EQ(block.GetSubtype(), 0u);
  EXPECT_EQ(block.GetExtData()->GetCaption(), "Новый блок");
  EXPECT_EQ(block.GetTraits()->GetColorIndex(), 256);
  EXPECT_NE(block.GetParamMap(), nullptr);
  EXPECT_NE(block.GetScopePointBlock(), nullptr);
  EXPECT_NE(block.GetPointsBlock(), nullptr);
  EXPECT_NE(block.GetItemCollection(), nullptr);
}

// Scale at or below zero reads back as 1: setting -2.0 gives 1.0, while 0.5 is kept as set.
TEST_F(GeoBlockTest, ScaleNotAboveZeroReadsAsOne) {
  const double cases[][2] = {{0.0, 1.0}, {-2.0, 1.0}, {0.5, 0.5}, {3.0, 3.0}};
  for (const auto& c : cases) {
    block.SetScale(c[0]);
    EXPECT_EQ(block.GetScale(), c[1]) << c[0];
  }
}

// The block's type setters write into the extended data, so Clear and CopyFrom of the extended
// data affect them.
TEST_F(GeoBlockTest, TypeAndSubtypeLiveInTheExtendedData) {
  block.SetType(801);
  block.SetSubtype(2);
  EXPECT_EQ(block.GetExtData()->GetType(), 801u);
  EXPECT_EQ(block.GetExtData()->GetSubtype(), 2u);
}

// Emptiness looks at items, scope points and points only.
TEST_F(GeoBlockTest, IsEmpty) {
  // Six parameters and a type still leave the block empty; each of the three blocks below has
  // exactly one part filled, and any one of them is enough.
  for (DWORD n = 1; n <= 6; ++n) block.SetParam(n, n);
  block.SetType(5);
  EXPECT_TRUE(block.IsEmpty());
  TGeoBlock withItem, withScope, withPoint;
  withItem.AddItem(GEO_ITEM_LINE, 1, nullptr, "", 0);
  AddScopeX(withScope, 1, 0);
  withPoint.GetPointsBlock()->AddPoint(0, 0, 0, 0, 0);
  EXPECT_FALSE(withItem.IsEmpty());
  EXPECT_FALSE(withScope.IsEmpty());
  EXPECT_FALSE(withPoint.IsEmpty());
}

// The source has six parameters but no items or points, so CopyFrom changes nothing and the target
// keeps only its parameter 9.
TEST_F(GeoBlockTest, CopyFromEmptySourceKeepsOwnParameters) {
  TGeoBlock source;
  for (DWORD n = 1; n <= 6; ++n) source.SetParam(n, n);
  block.SetParam(9, 9.0);
  block.CopyFrom(&source);
  EXPECT_EQ(block.GetParam(9), 9.0);
  EXPECT_EQ(block.GetParamMap()->GetCount(), 1);
}

TEST_F(GeoBlockTest, CopyFromNonEmptySource) {
  TGeoBlock source;
  Fill(source);
  // -1 reads as 1, so the copied scale is expected at 1.0.
  source.SetScale(-1.0);
  block.SetParam(9, 9.0);
  block.SetShortValue(40);
  block.SetIntValue1(50);
  block.SetIntValue2(60);
  block.GetTraits()->SetThickness(8.0);
  // This item (key 5) and scope point (key 4) must be gone after the copy, since parts are
  // replaced, not merged.
  block.AddItem(GEO_ITEM_LINE, 5, nullptr, "", 0);
  AddScopeX(block, 4, 1.0);

  block.CopyFrom(&source);

  // Parameters replaced as a whole; short value, first and second integer kept.
  EXPECT_EQ(block.GetParam(9), 0.0);
  EXPECT_EQ(block.GetParam(2), 20.0);
  EXPECT_EQ(block.GetShortValue(), 40);
  EXPECT_EQ(block.GetIntValue1(), 50);
  EXPECT_EQ(block.GetIntValue2(), 60);
  // The third integer comes from the source although the first two stay the target's.
  EXPECT_EQ(block.GetIntValue3(), 7);
  EXPECT_TRUE(block.GetFlag());
  EXPECT_TRUE(block.IsFixed());
  EXPECT_EQ(block.GetAngle(), 1.5);
  EXPECT_EQ(block.GetScale(), 1.0);
  EXPECT_EQ(block.GetType(), 101u);
  EXPECT_EQ(block.GetExtData()->GetCaption(), "Разрез");
  EXPECT_EQ(block.GetTraits()->GetLayerName(), "Разрезы");
  EXPECT_EQ(block.GetTraits()->GetThickness(), 0.0);  // reset by Clear, not copied
  EXPECT_EQ(ItemKeys(block), std::vector<DWORD>{1});
  EXPECT_EQ(block.GetItemCollection()->GetItem(1)->GetText(), "А");
  // Only the source's scope point at X 0 is left; the target's X 1.0 under key 4 is gone.
  EXPECT_EQ(ScopeX(block), std::vector<double>{0.0});
  IGeoPoint* point = block.GetPointsBlock()->GetPoint(1);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->GetLink(), 1);
  EXPECT_EQ(point->GetDirection(), 1);  // the node's direction scope point crosses with it
}

// Clear empties the parts and clears caption, type and subtype, but keeps parameters, the block's
// own integers, flags, angle and scale; 5 + 6 + 7 = 18.
TEST_F(GeoBlockTest, ClearKeepsParametersAndOwnFields) {
  Fill(block);
  EXPECT_TRUE(block.Clear());
  EXPECT_TRUE(block.IsEmpty());
  EXPECT_EQ(block.GetParam(1), 10.0);
  EXPECT_EQ(block.GetShortValue(), 4);
  EXPECT_EQ(block.GetIntValue1() + block.GetIntValue2() + block.GetIntValue3(), 18);
  EXPECT_TRUE(block.GetFlag() && block.IsFixed());
  EXPECT_EQ(block.GetAngle(), 1.5);
  EXPECT_EQ(block.GetScale(), 2.0);
  EXPECT_TRUE(block.GetExtData()->GetCaption().IsEmpty());
  EXPECT_EQ(block.GetType() + block.GetSubtype(), 0u);
  EXPECT_EQ(block.GetTraits()->GetThickness(), 0.0);
  EXPECT_EQ(block.GetTraits()->GetLayerName(), "Разрезы");  // not a default value
}

// A copy whose id is 0 goes under the first free key from count + 1 on and
// never replaces a stored item.
TEST_F(GeoBlockTest, AddItemCopyKeys) {
  // Traces for id 0: {1, 3} has count 2, so the search starts at 3, which is taken, and ends at 4;
  // {5} has count 1 and 2 is free; an empty block gives 1. The new item keeps its own id, 0,
  // whatever key it lands under.
  struct Case {
    std::vector<DWORD> stored;
    DWORD sourceId;
    std::vector<DWORD> expected;
  } cases[] = {
      {{1, 2}, 0, {1, 2, 3}},
      {{1, 3}, 0, {1, 3, 4}},
      {{5}, 0, {2, 5}},
      {{}, 0, {1}},
      {{1, 3}, 3, {1, 3}},  // a non-zero id replaces the item under it
      {{1}, 7, {1, 7}},
  };
  for (const Case& c : cases) {
    TGeoBlock b;
    for (DWORD key : c.stored) b.AddItem(GEO_ITEM_LINE, key, nullptr, "old", 0);
    TGeoItem source(GEO_ITEM_TEXT, c.sourceId, nullptr, "new", 0);
    EXPECT_TRUE(b.AddItemCopy(&source));
    ASSERT_EQ(ItemKeys(b), c.expected);
    int newItems = 0;
    for (DWORD key : c.expected) {
      IGeoItem* item = b.GetItemCollection()->GetItem(key);
      if (item->GetText() == "new") {
        ++newItems;
        EXPECT_EQ(item->GetId(), c.sourceId);
      }
    }
    EXPECT_EQ(newItems, 1);
  }
}

// An id of 0 stores the item under key 0, with no free-key search as AddItemCopy does; "дуга"
// counts 4 characters, not its 8 UTF-8 bytes.
TEST_F(GeoBlockTest, AddItemStoresUnderTheGivenId) {
  GeoPointRefMap refs;
  refs.SetAt(1, 4);
  EXPECT_TRUE(block.AddItem(GEO_ITEM_ARC, 5, &refs, "дуга", 2));
  EXPECT_TRUE(block.AddItem(GEO_ITEM_LINE, 0, nullptr, "", 0));
  EXPECT_EQ(ItemKeys(block), (std::vector<DWORD>{0, 5}));
  IGeoItem* item = block.GetItemCollection()->GetItem(5);
  EXPECT_EQ(item->GetTextLength(), 4);
  EXPECT_EQ(LookupPointRef(item->GetPointRefs(), 1), 4u);
  refs.SetAt(1, 8);  // the block keeps its own copy
  EXPECT_EQ(LookupPointRef(item->GetPointRefs(), 1), 4u);
}

// A missing key returns false, leaves the destination unchanged and adds no item; a null
// destination also gives false.
TEST_F(GeoBlockTest, GetItemCopy) {
  block.AddItem(GEO_ITEM_TEXT, 2, nullptr, "текст", 0);
  TGeoItem destination(GEO_ITEM_LINE, 9, nullptr, "keep", 0);
  EXPECT_FALSE(block.GetItemCopy(3, &destination));
  EXPECT_EQ(destination.GetText(), "keep");
  EXPECT_EQ(block.GetItemCount(), 1);
  EXPECT_FALSE(block.GetItemCopy(2, nullptr));
  EXPECT_TRUE(block.GetItemCopy(2, &destination));
  EXPECT_EQ(destination.GetText(), "текст");
  EXPECT_EQ(destination.GetId(), 2u);
}

// An empty block returns false; only GEO_ITEM_TEXT items take the new text, and their stored
// length stays 1, from "b", rather than following the new text.
TEST_F(GeoBlockTest, SetTextItemsText) {
  EXPECT_FALSE(block.SetTextItemsText("x", 0));
  block.AddItem(GEO_ITEM_LINE, 1, nullptr, "линия", 0);
  block.AddItem(GEO_ITEM_TEXT, 2, nullptr, "a", 0);
  block.AddItem(GEO_ITEM_TEXT, 3, nullptr, "b", 0);
  EXPECT_TRUE(block.SetTextItemsText("новый", 0));
  IGeoItemCollection* items = block.GetItemCollection();
  EXPECT_EQ(items->GetItem(1)->GetText(), "линия");
  EXPECT_EQ(items->GetItem(2)->GetText(), "новый");
  EXPECT_EQ(items->GetItem(3)->GetText(), "новый");
  EXPECT_EQ(items->GetItem(3)->GetTextLength(), 1);
}

TEST_F(GeoBlockTest, ScopeExtents) {
  // With no scope points the extent is 0 and setting it fails.
  EXPECT_FALSE(block.SetScopeExtentX(10));
  EXPECT_EQ(block.GetScopeExtentX(), 0.0);

  AddScopeX(block, 1, 0);
  AddScopeX(block, 2, -4);
  AddScopeX(block, 3, 2);
  // The smallest key (1, at 0) is left out and the largest distance from zero is 4, from -4.
  // Setting 10 moves that point to -10 on its own side and shifts every point, key 1 included, by
  // the same -6.
  EXPECT_EQ(block.GetScopeExtentX(), 4.0);
  EXPECT_TRUE(block.SetScopeExtentX(10));
  EXPECT_EQ(ScopeX(block), (std::vector<double>{-6, -10, -4}));

  // Equal distances: the smaller key decides the side.
  TGeoBlock tie;
  AddScopeX(tie, 1, 0);
  AddScopeX(tie, 2, 3);
  AddScopeX(tie, 3, -3);
  // Keys 2 and 3 both lie 3 away from zero; key 2 is positive, so it goes to 5 and everything
  // shifts by +2.
  EXPECT_TRUE(tie.SetScopeExtentX(5));
  EXPECT_EQ(ScopeX(tie), (std::vector<double>{2, 5, -1}));

  // The point with the smallest key is not measured; all zero moves nothing.
  TGeoBlock zeros;
  AddScopeX(zeros, 1, 7);
  AddScopeX(zeros, 2, 0);
  // Key 1 at 7 is not measured and key 2 sits at 0, so the extent is 0 and setting 5 still
  // succeeds without moving anything.
  EXPECT_EQ(zeros.GetScopeExtentX(), 0.0);
  EXPECT_TRUE(zeros.SetScopeExtentX(5));
  EXPECT_EQ(ScopeX(zeros), (std::vector<double>{7, 0}));
}

// Missing keys between the smallest and the largest are skipped, never added,
// and far-apart keys cost nothing.
TEST_F(GeoBlockTest, ScopeExtentWithGapsInTheKeys) {
  IScopePointBlock* scope = block.GetScopePointBlock();
  scope->AddScopePoint(0, 1, 0, 0, 1, 0, 0, 0, 0, 0);
  scope->AddScopePoint(0, 5, 0, 0, -2, 0, 0, 0, 0, 0);
  scope->AddScopePoint(0, 0xFFFFFFF0u, 0, 0, 3, 0, 0, 0, 0, 0);
  // Leaving out key 1, the values are -2 and 3, so the extent is 3; setting 4 moves the far point
  // to 4 and every point up by 1.
  EXPECT_EQ(block.GetScopeExtentY(), 3.0);
  EXPECT_TRUE(block.SetScopeExtentY(4));
  EXPECT_EQ(scope->GetCount(), 3);
  EXPECT_EQ(scope->GetScopePoint(1)->GetY(), 2.0);
  EXPECT_EQ(scope->GetScopePoint(5)->GetY(), -1.0);
  EXPECT_EQ(scope->GetScopePoint(0xFFFFFFF0u)->GetY(), 4.0);
}

// Empty sources are refused before anything is cleared, so the existing scope point and point
// stay.
TEST_F(GeoBlockTest, SetPartsFromEmptySourcesChangesNothing) {
  AddScopeX(block, 1, 5);
  block.GetPointsBlock()->AddPoint(0, 0, 1, 1, 1);
  TScopePointBlock emptyScope;
  TGeoPointsBlock emptyPoints;
  EXPECT_FALSE(block.SetScopePoints(&emptyScope));
  EXPECT_FALSE(block.SetPoints(&emptyPoints));
  EXPECT_EQ(block.GetScopePointBlock()->GetCount(), 1);
  EXPECT_EQ(block.GetPointsBlock()->GetCount(), 1);
}

// Factor, thickness, extra value and the modified mark are the fields TGeoItemTraits::CopyFrom
// does not carry, so SetTraits has to bring them over itself.
TEST_F(GeoBlockTest, SetTraitsCopiesEveryField) {
  TGeoItemTraits source;
  source.SetFactor(2.0);
  source.SetThickness(5.0);
  source.SetExtraValue(3);
  source.MarkModified(true);
  source.SetLayerId(4);
  source.SetTextStyleName("T");
  EXPECT_TRUE(block.SetTraits(&source));
  IGeoItemTraits* t = block.GetTraits();
  EXPECT_EQ(t->GetFactor(), 2.0);
  EXPECT_EQ(t->GetThickness(), 5.0);
  EXPECT_EQ(t->GetExtraValue(), 3);
  EXPECT_TRUE(t->IsModified());
  EXPECT_EQ(t->GetLayerId(), 4);
  EXPECT_EQ(t->GetTextStyleName(), "T");
}

// The map is replaced, not merged: key 9 is dropped, copying the map onto itself keeps both
// entries, and null is refused without a change.
TEST_F(GeoBlockTest, CopyParamMapReplacesTheParameters) {
  block.SetParam(1, 1.0);
  block.SetParam(9, 9.0);
  GeoParamMap defaults;
  defaults.SetAt(1, 10.0);
  defaults.SetAt(2, 20.0);
  EXPECT_TRUE(block.CopyParamMap(&defaults));
  EXPECT_EQ(block.GetParamMap()->GetCount(), 2);
  EXPECT_EQ(block.GetParam(1), 10.0);
  EXPECT_EQ(block.GetParam(9), 0.0);
  EXPECT_TRUE(block.CopyParamMap(block.GetParamMap()));
  EXPECT_EQ(block.GetParamMap()->GetCount(), 2);
  EXPECT_FALSE(block.CopyParamMap(nullptr));
  EXPECT_EQ(block.GetParamMap()->GetCount(), 2);
}

// Copying a block or a part onto itself keeps the content.
TEST_F(GeoBlockTest, SelfCopyKeepsTheContent) {
  // Source and target are one object here, so no copy may clear the target before it reads the
  // source.
  Fill(block);
  block.CopyFrom(&block);
  EXPECT_TRUE(block.SetItems(block.GetItemCollection()));
  EXPECT_TRUE(block.SetScopePoints(block.GetScopePointBlock()));
  EXPECT_TRUE(block.SetPoints(block.GetPointsBlock()));
  EXPECT_TRUE(block.SetExtData(block.GetExtData()));
  EXPECT_TRUE(block.SetTraits(block.GetTraits()));
  EXPECT_EQ(block.GetItemCount(), 1);
  EXPECT_EQ(block.GetScopePointBlock()->GetCount(), 1);
  EXPECT_EQ(block.GetPointsBlock()->GetCount(), 1);
  EXPECT_EQ(block.GetType(), 101u);
  EXPECT_EQ(block.GetExtData()->GetCaption(), "Разрез");
  EXPECT_EQ(block.GetTraits()->GetThickness(), 3.0);
  EXPECT_EQ(block.GetParam(2), 20.0);
}

// After DeleteContents the destructor releases nothing a second time (ASan
// watches); a heap block is destroyed through the virtual destructor.
TEST_F(GeoBlockTest, DeleteContentsThenDestroy) {
  auto* heap = new TGeoBlock;
  Fill(*heap);
  // A second DeleteContents on a block whose parts are already null still returns true; the empty
  // box list shows that no message was raised along the way.
  EXPECT_TRUE(heap->DeleteContents());
  EXPECT_EQ(heap->GetItemCollection(), nullptr);
  EXPECT_TRUE(heap->DeleteContents());
  delete heap;
  EXPECT_TRUE(ui.Boxes().empty());
}
