// The slot order of the model's virtual operations is the binary contract
// between deliverables that exchange blocks. These tables freeze it: each
// list names the operations in the order of their slots.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "framework/testing/slot_order.h"
#include "geometry/geometry.h"

using namespace GEOTYPE_DEFINITION;
using EXTEND_DEFINITION::IExtData;
using EXTEND_DEFINITION::TExtData;

using kvx::testing::ExpectConsecutive;
using kvx::testing::Slot;

namespace {

// Adds nothing to SlotOrderTest; the tests below only run their checks under that fixture.
class GeometryLayout : public kvx::testing::SlotOrderTest {};

}  // namespace

// Implementations add their destructor after the operations; the traits and
// the scope-point block have none and are destroyed as the concrete class.
static_assert(!std::has_virtual_destructor<TGeoItemTraits>::value);
// has_virtual_destructor is also true when any base declares one, so these false results show that
// no interface of the traits or of the scope-point block puts destructor entries among its slots,
// which the traits test's count from slot 0 relies on.
static_assert(!std::has_virtual_destructor<TScopePointBlock>::value);
// Dropping the virtual destructor from any of these implementations stops the build here.
static_assert(std::has_virtual_destructor<TGeoItem>::value);
static_assert(std::has_virtual_destructor<TGeoItemCollection>::value);
static_assert(std::has_virtual_destructor<TGeoPoint>::value);
static_assert(std::has_virtual_destructor<TGeoPointsBlock>::value);
static_assert(std::has_virtual_destructor<TExtData>::value);
static_assert(std::has_virtual_destructor<TGeoBlock>::value);
// IGeoBlock has none while TGeoBlock has one, so deleting a block through an IGeoBlock pointer is
// undefined behaviour and must not be done.
static_assert(!std::has_virtual_destructor<IGeoBlock>::value);

// Only the traits list and the collection test pin an absolute slot number; with it, an operation
// inserted anywhere in the traits interface, even ahead of CopyFrom, changes the checked number.
TEST_F(GeometryLayout, TraitsSlots) {
  using T = IGeoItemTraits;
  // Getter and setter order is not uniform (GetColorIndex before SetColorIndex, but SetColorRGB
  // before GetColorRGB and SetTextHeight before GetTextHeight); that order is the contract, so
  // pairs must not be regrouped.
  ExpectConsecutive({
      Slot(&T::CopyFrom), Slot(&T::ResetDefaults), Slot(&T::GetFactor), Slot(&T::SetFactor),
      Slot(&T::GetThickness), Slot(&T::SetThickness), Slot(&T::GetColorIndex),
      Slot(&T::SetColorIndex), Slot(&T::GetColorName), Slot(&T::SetColorName),
      Slot(&T::SetColorRGB), Slot(&T::GetColorRGB), Slot(&T::GetMainLineTypeName),
      Slot(&T::SetMainLineTypeName), Slot(&T::GetMainLineValue), Slot(&T::SetMainLineValue),
      Slot(&T::GetMainLineWeight), Slot(&T::SetMainLineWeight), Slot(&T::GetMainLineWeightName),
      Slot(&T::SetMainLineWeightName), Slot(&T::GetMainLineTypeScale),
      Slot(&T::SetMainLineTypeScale), Slot(&T::GetThinLineTypeName), Slot(&T::SetThinLineTypeName),
      Slot(&T::GetThinLineValue), Slot(&T::SetThinLineValue), Slot(&T::GetThinLineWeight),
      Slot(&T::SetThinLineWeight), Slot(&T::GetThinLineWeightName),
      Slot(&T::SetThinLineWeightName), Slot(&T::GetThinLineTypeScale),
      Slot(&T::SetThinLineTypeScale), Slot(&T::GetTextStyleName), Slot(&T::SetTextStyleName),
      Slot(&T::SetTextHeight), Slot(&T::GetTextHeight), Slot(&T::SetTextRotation),
      Slot(&T::GetTextRotation), Slot(&T::SetTextOblique), Slot(&T::GetTextOblique),
      Slot(&T::SetTextWidthFactor), Slot(&T::GetTextWidthFactor), Slot(&T::SetTextVerticalMode),
      Slot(&T::GetTextVerticalMode), Slot(&T::SetTextHorizontalMode),
      Slot(&T::GetTextHorizontalMode), Slot(&T::GetAltColorIndex), Slot(&T::SetAltColorIndex),
      Slot(&T::GetLayerName), Slot(&T::SetLayerName), Slot(&T::GetExtraValue),
      Slot(&T::SetExtraValue), Slot(&T::SetColorId), Slot(&T::GetColorId),
      Slot(&T::SetMainLineTypeId), Slot(&T::GetMainLineTypeId), Slot(&T::SetThinLineTypeId),
      Slot(&T::GetThinLineTypeId), Slot(&T::SetMainLineWeightId), Slot(&T::GetMainLineWeightId),
      Slot(&T::SetThinLineWeightId), Slot(&T::GetThinLineWeightId), Slot(&T::SetTextStyleId),
      Slot(&T::GetTextStyleId), Slot(&T::SetLayerId), Slot(&T::GetLayerId),
      Slot(&T::MarkModified), Slot(&T::IsModified),
  });
  // The list has 68 entries, so IsModified at slot 67 puts CopyFrom at slot 0: slots count from
  // zero and nothing precedes the operations.
  EXPECT_EQ(Slot(&T::IsModified), 67);
}

// This test and the ones after it, up to the collection test, check only the relative order of
// consecutive slots, not the number of the first one.
TEST_F(GeometryLayout, ItemSlots) {
  using I = IGeoItem;
  // Thirteen item operations, each setter here placed before its getter.
  ExpectConsecutive({Slot(&I::SetType), Slot(&I::GetType), Slot(&I::SetText), Slot(&I::GetText),
                     Slot(&I::SetTextLength), Slot(&I::GetTextLength), Slot(&I::SetId),
                     Slot(&I::GetId), Slot(&I::GetPointRefs), Slot(&I::CopyFrom),
                     Slot(&I::GetTraits), Slot(&I::SetFlag), Slot(&I::GetFlag)});
  using C = IGeoItemCollection;
  // Seven collection operations.
  ExpectConsecutive({Slot(&C::RemoveAll), Slot(&C::GetStartPosition), Slot(&C::GetEndPosition),
                     Slot(&C::GetItem), Slot(&C::GetNextAssoc), Slot(&C::IsEmpty),
                     Slot(&C::AddItem)});
}

// The scope fields (SetInputType, SetArr through SetSubsTo) belong to the shared point interface,
// so every class implementing it has slots for them.
TEST_F(GeometryLayout, PointSlots) {
  using P = IGeoPoint;
  // Twenty-three point operations.
  ExpectConsecutive({Slot(&P::GetX), Slot(&P::GetY), Slot(&P::GetZ), Slot(&P::GetLink),
                     Slot(&P::GetDirection), Slot(&P::SetX), Slot(&P::SetY), Slot(&P::SetZ),
                     Slot(&P::SetLink), Slot(&P::SetDirection), Slot(&P::SetXYZ), Slot(&P::SetId),
                     Slot(&P::GetId), Slot(&P::SetInputType), Slot(&P::GetInputType),
                     Slot(&P::CopyFrom), Slot(&P::CopyTo), Slot(&P::SetArr), Slot(&P::GetArr),
                     Slot(&P::GetAlt), Slot(&P::SetAlt), Slot(&P::GetSubsTo),
                     Slot(&P::SetSubsTo)});
  using B = IGeoPointsBlock;
  // The copy and plain accessors interleave: SetPointCopy, SetPoint, GetPointCopy, GetPoint.
  ExpectConsecutive({Slot(&B::GetCount), Slot(&B::AddPoint), Slot(&B::SetPointCopy),
                     Slot(&B::SetPoint), Slot(&B::GetPointCopy), Slot(&B::GetPoint),
                     Slot(&B::RemoveAll), Slot(&B::GetStartPosition), Slot(&B::GetEndPosition),
                     Slot(&B::GetNextAssoc), Slot(&B::CopyFrom), Slot(&B::GetSelf),
                     Slot(&B::MovePoint)});
  using S = IScopePointBlock;
  // The scope-point block has its own table: GetCount, IsEmpty and RemoveAll sit near its end, in
  // a different place from the points block.
  ExpectConsecutive({Slot(&S::AddScopePoint), Slot(&S::GetMinKey), Slot(&S::GetMaxKey),
                     Slot(&S::GetStartPosition), Slot(&S::GetEndPosition), Slot(&S::GetNextAssoc),
                     Slot(&S::GetScopePointId), Slot(&S::GetScopePointCopy),
                     Slot(&S::GetScopePoint), Slot(&S::MoveScopePoint), Slot(&S::GetHeight),
                     Slot(&S::GetWidth), Slot(&S::GetThickness), Slot(&S::SetInputType),
                     Slot(&S::GetInputType), Slot(&S::GetCount), Slot(&S::IsEmpty),
                     Slot(&S::RemoveAll), Slot(&S::CopyFrom)});
}

// Fifteen operations; GetSubtype comes before SetSubtype although SetType comes before GetType.
TEST_F(GeometryLayout, ExtDataSlots) {
  using E = IExtData;
  ExpectConsecutive({Slot(&E::SetValueA), Slot(&E::GetValueA), Slot(&E::SetType),
                     Slot(&E::GetType), Slot(&E::GetSubtype), Slot(&E::SetSubtype),
                     Slot(&E::SetCaption), Slot(&E::GetCaption), Slot(&E::GetValueB),
                     Slot(&E::SetValueB), Slot(&E::SetComment), Slot(&E::GetComment),
                     Slot(&E::CopyFrom), Slot(&E::Reset), Slot(&E::Clear)});
}

// Forty-seven block operations.
TEST_F(GeometryLayout, BlockSlots) {
  using B = IGeoBlock;
  // The part setters run SetScopePoints, SetPoints, SetItems, SetTraits, SetExtData, but the part
  // getters run GetScopePointBlock, GetPointsBlock, GetTraits, GetItemCollection, GetExtData, so
  // the two runs do not mirror each other.
  ExpectConsecutive({
      Slot(&B::SetParam), Slot(&B::GetParam), Slot(&B::GetParamMap), Slot(&B::SetShortValue),
      Slot(&B::GetShortValue), Slot(&B::GetIntValue1), Slot(&B::SetIntValue1),
      Slot(&B::SetIntValue2), Slot(&B::GetIntValue2), Slot(&B::SetIntValue3),
      Slot(&B::GetIntValue3), Slot(&B::GetItemCount), Slot(&B::IsEmpty), Slot(&B::SetFlag),
      Slot(&B::GetFlag), Slot(&B::SetFixed), Slot(&B::IsFixed), Slot(&B::SetAngle),
      Slot(&B::GetAngle), Slot(&B::SetScale), Slot(&B::GetScale), Slot(&B::SetType),
      Slot(&B::GetType), Slot(&B::SetSubtype), Slot(&B::GetSubtype), Slot(&B::AddItemCopy),
      Slot(&B::AddItem), Slot(&B::GetItemCopy), Slot(&B::DeleteContents), Slot(&B::Clear),
      Slot(&B::SetScopeExtentX), Slot(&B::GetScopeExtentX), Slot(&B::SetScopeExtentY),
      Slot(&B::GetScopeExtentY), Slot(&B::CopyFrom), Slot(&B::SetScopePoints),
      Slot(&B::SetPoints), Slot(&B::SetItems), Slot(&B::SetTraits), Slot(&B::SetExtData),
      Slot(&B::GetScopePointBlock), Slot(&B::GetPointsBlock), Slot(&B::GetTraits),
      Slot(&B::GetItemCollection), Slot(&B::GetExtData), Slot(&B::SetTextItemsText),
      Slot(&B::CopyParamMap),
  });
}

// The collection has no interface: its destructor (two Itanium entries) comes
// first, then CopyFrom.
TEST_F(GeometryLayout, CollectionSlots) { EXPECT_EQ(Slot(&TGeoBlockCollection::CopyFrom), 2); }
