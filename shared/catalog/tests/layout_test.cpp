// The slot order of the command definition and of the parameter header is the
// binary contract between the deliverables that pass them; these lists freeze it.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "catalog/CmdPattern.h"
#include "catalog/records.h"
#include "framework/testing/slot_order.h"

using kvx::testing::ExpectConsecutive;
using kvx::testing::Slot;

namespace {

class CatalogLayout : public kvx::testing::SlotOrderTest {};

}  // namespace

static_assert(!std::has_virtual_destructor<ICmdPattern>::value);
static_assert(std::has_virtual_destructor<TCmdDefinition>::value);
static_assert(!std::has_virtual_destructor<IFxFieldHeader>::value);
static_assert(!std::has_virtual_destructor<TFxFieldHeader>::value);
static_assert(!std::is_polymorphic<TFxObjectRecord>::value && !std::is_polymorphic<TFxTreeRecord>::value &&
              !std::is_polymorphic<TFxPointRecord>::value && !std::is_polymorphic<TFxIndexMap>::value);

TEST_F(CatalogLayout, CommandDefinitionSlots) {
  using T = ICmdPattern;
  ExpectConsecutive({Slot(&T::SetName), Slot(&T::GetName), Slot(&T::SetName2), Slot(&T::GetName2),
                     Slot(&T::SetFunctionA), Slot(&T::SetFunctionW), Slot(&T::SetFunction), Slot(&T::GetFunction),
                     Slot(&T::SetLibraryKeyA), Slot(&T::SetLibraryKeyW), Slot(&T::SetLibraryKey),
                     Slot(&T::GetLibraryKey), Slot(&T::GetType), Slot(&T::SetType), Slot(&T::IsEditMode),
                     Slot(&T::SetEditMode), Slot(&T::SetObjectId), Slot(&T::GetObjectId), Slot(&T::CopyFrom)});
}

TEST_F(CatalogLayout, FieldHeaderSlots) {
  using T = IFxFieldHeader;
  ExpectConsecutive({Slot(&T::SetFieldW), Slot(&T::SetField), Slot(&T::GetField), Slot(&T::SetHeaderW),
                     Slot(&T::SetHeader), Slot(&T::GetHeader), Slot(&T::SetValue), Slot(&T::GetValue),
                     Slot(&T::SetFieldHeader), Slot(&T::SetFieldHeaderW), Slot(&T::SetId), Slot(&T::GetId),
                     Slot(&T::SetNumericValue), Slot(&T::GetNumericValue), Slot(&T::SetPbp), Slot(&T::GetPbp),
                     Slot(&T::SetPcr), Slot(&T::GetPcr), Slot(&T::CopyFrom)});
}

namespace {
// The first operation a derived class adds comes after the destructor's two
// entries: so the destructor follows the nineteen operations.
struct DefinitionProbe : TCmdDefinition {
  virtual void Next() {}
};
}  // namespace

TEST_F(CatalogLayout, CommandDefinitionDestructorFollowsTheOperations) {
  EXPECT_EQ(Slot(&DefinitionProbe::Next), 21);
}
