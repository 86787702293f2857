// The module's five exports, and nothing else of it visible.
#include <cmath>
#include <set>

#include "fixture.h"
#include "framework/testing/dynamic_symbols.h"

namespace {

TEST(WendraLibrary, ExportsItsFiveFunctionsAndNothingElse) {
  EXPECT_EQ(kvx::testing::DefinedDynamicSymbols(KVX_WENDRA_LIBRARY),
            (std::set<std::string>{"SettingsDialog", "SettingsObject", "GetProperties", "GetDefaultScale",
                                   "SetDefaultScale"}));
}

// A missing scale, and one that is no scale the dialogs take (1 : 1000000 to
// 1000000 : 1), would collapse every object placed at the default scale or
// put it out of reach: the answer is then 1.0.
TEST_F(WendraTest, GetDefaultScaleAnswersTheStoredScaleTheDialogsTakeElseOne) {
  const struct {
    const char* stored;  // null: no value
    double scale;
  } cases[] = {{nullptr, 1.0},   {"", 1.0},        {"2.5", 2.5},       {"0.01", 0.01},        {"0", 1.0},
               {"-2", 1.0},      {"abc", 1.0},     {"nan", 1.0},       {"inf", 1.0},          {"1e39", 1.0},
               {"1e-320", 1.0},  {"2000000", 1.0}, {"1000000", 1e6},   {"0.000001", 1e-6},    {"0.0000009", 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "(none)");
    DeleteParam("Scl");
    if (c.stored != nullptr) SetText("Scl", c.stored);
    EXPECT_EQ(GetDefaultScale(), c.scale);
  }
}

TEST_F(WendraTest, SetDefaultScaleStoresTheScaleForGetDefaultScale) {
  SetDefaultScale(2.5);
  EXPECT_EQ(Param("Scl"), "2.5");
  EXPECT_EQ(GetDefaultScale(), 2.5);
  // Small scales come back as the ratio stored (six decimals made 1 : 750000
  // read back as 1 : 1000000).
  for (double scale : {1.0 / 750000, 1.0 / 600000, 1.0 / 3000, 1.0 / 7, 999999.0, 1e-6}) {
    SetDefaultScale(scale);
    EXPECT_EQ(GetDefaultScale(), scale);
  }
  SetDefaultScale(0.125);
  EXPECT_EQ(GetDefaultScale(), 0.125);
  // A scale no dialog takes is not stored.
  for (double scale : {0.0, -1.0, 2e6, 1e39, 1e-7, HUGE_VAL, std::nan("")}) SetDefaultScale(scale);
  EXPECT_EQ(Param("Scl"), "0.125");
}

TEST_F(WendraTest, GetPropertiesHandsOutANewEmptyBlock) {
  GEOTYPE_DEFINITION::IGeoBlock* block = GetProperties();
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->IsEmpty());
  EXPECT_EQ(block->GetType(), 0u);
  EXPECT_TRUE(block->GetParamMap()->IsEmpty());
  delete static_cast<GEOTYPE_DEFINITION::TGeoBlock*>(block);
}

// A block that cannot be read.
class BrokenBlock : public GEOTYPE_DEFINITION::TGeoBlock {
 public:
  DWORD GetType() const override { AfxThrowMemoryException(); }
};

TEST_F(WendraTest, AnExceptionInAnExportIsReportedAndAnswersZero) {
  BrokenBlock block;
  EXPECT_EQ(SettingsObject(nullptr, &block), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Недостаточно памяти."});
}

}  // namespace
