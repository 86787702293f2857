// A dialog's values as loaded: what another run stored meanwhile is told
// only where this run writes over it, and a save counts as a new load.
#include "registry/FxLoadedValues.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "registry/FxRegistry.h"
#include "registry/FxSettings.h"
#include "test_root.h"

namespace {

using kvx::test::TestRoot;

constexpr const char* kParams = FxSettings::kParamsKey;

std::string Said(const std::vector<FxLoadedValues::Overwritten>& overwritten) {
  std::string text;
  for (const auto& o : overwritten)
    text += std::string(o.name.GetString()) + ": " + o.stored.GetString() + " -> " + o.written.GetString() + "; ";
  return text;
}

class FxLoadedValuesTest : public ::testing::Test {
 protected:
  TestRoot root;
  FxRegistry other;  // another run's writes
  FxLoadedValues values;
};

TEST_F(FxLoadedValuesTest, ReadsAsFxSettingsDoes) {
  other.SetDword(kParams, "Roundz", 4, false);
  other.SetString(kParams, "SymScl", "1.000", false);
  other.SetString(kParams, "Short", "1", false);
  EXPECT_EQ(values.GetDword(kParams, "Roundz"), 4u);
  EXPECT_EQ(values.GetDword(kParams, "Missing"), 0u);
  EXPECT_EQ(values.GetString(kParams, "SymScl", "x"), "1.000");
  EXPECT_EQ(values.GetString(kParams, "Missing", "x"), "x");
  EXPECT_EQ(values.GetString(kParams, "Roundz", "x"), "4");
  for (const char* name : {"SymScl", "Short"})
    EXPECT_EQ(values.GetDword(kParams, name), FxSettings().GetDword(kParams, name)) << name;
}

// Each row: what the value held at the load, what another run left before
// the save (null: deleted), what this run writes, and what is told.
TEST_F(FxLoadedValuesTest, TellsOnlyAValueAnotherRunChangedAndThisRunWritesOver) {
  const struct {
    const char* what;
    const char* loaded;  // null: missing
    const char* other;   // null: deleted
    const char* written;
    const char* told;
  } cases[] = {
      {"untouched", "4", "4", "6", ""},
      {"changed by the other run", "4", "8", "6", "V: 8 -> 6; "},
      {"changed to what this run writes", "4", "6", "6", ""},
      {"made by the other run", nullptr, "8", "6", "V: 8 -> 6; "},
      {"deleted by the other run", "4", nullptr, "6", "V:  -> 6; "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    other.DeleteValue(kParams, "V");
    if (c.loaded != nullptr) other.SetString(kParams, "V", c.loaded, false);
    values.Clear();
    values.GetString(kParams, "V", "");
    if (c.other != nullptr)
      other.SetString(kParams, "V", c.other, false);
    else
      other.DeleteValue(kParams, "V");
    EXPECT_EQ(values.SetString(kParams, "V", c.written), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(Said(values.TakeOverwritten()), c.told);
    EXPECT_EQ(FxSettings().GetString(kParams, "V", "(none)", false), c.written);
    EXPECT_EQ(Said(values.TakeOverwritten()), "");
  }
}

// A number is compared by its stored bytes and told as a number; key and
// value names compare without case, as the registry compares them.
TEST_F(FxLoadedValuesTest, ComparesNumbersAndNamesAsTheRegistryDoes) {
  other.SetDword(kParams, "Roundz", 4, false);
  values.GetDword(kParams, "Roundz");
  other.SetDword(kParams, "ROUNDZ", 8, false);
  values.SetDword("software\\dorvek software\\kvx\\params", "roundz", 6);
  EXPECT_EQ(Said(values.TakeOverwritten()), "roundz: 8 -> 6; ");
  // A text of the same digits is another value.
  other.SetString(kParams, "Roundz", "6", false);
  values.SetDword(kParams, "Roundz", 7);
  EXPECT_EQ(Said(values.TakeOverwritten()), "Roundz: 6 -> 7; ");
  EXPECT_EQ(FxSettings().GetDword(kParams, "Roundz"), 7u);
}

// What this run stored is the new reference: a later write is compared with
// it, not with the load; a write that fails keeps the old one and tells
// nothing.
TEST_F(FxLoadedValuesTest, AStoredValueIsComparedFromItsSaveOn) {
  other.SetDword(kParams, "Roundz", 4, false);
  values.GetDword(kParams, "Roundz");
  values.SetDword(kParams, "Roundz", 6);
  values.SetDword(kParams, "Roundz", 5);
  EXPECT_EQ(Said(values.TakeOverwritten()), "");
  other.SetDword(kParams, "Roundz", 9, false);
  ASSERT_EQ(chmod(root.UserHive().c_str(), 0444), 0);
  EXPECT_NE(values.SetDword(kParams, "Roundz", 3), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Said(values.TakeOverwritten()), "");
  ASSERT_EQ(chmod(root.UserHive().c_str(), 0644), 0);
  values.SetDword(kParams, "Roundz", 3);
  EXPECT_EQ(Said(values.TakeOverwritten()), "Roundz: 9 -> 3; ");
}

}  // namespace
