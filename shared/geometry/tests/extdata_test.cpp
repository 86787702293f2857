/*
 * Checks TExtData: value A never takes 0, Reset and Clear clear the same fields, and CopyFrom
 * replaces the comment but takes value A only when it is non-zero.
 */
#include <gtest/gtest.h>

#include "geometry/extdata.h"

using EXTEND_DEFINITION::TExtData;

// SetValueA(0) is refused both before and after a value is set, so once set, value A is never 0
// again.
TEST(ExtData, ValueANeverReturnsToZero) {
  TExtData data;
  EXPECT_EQ(data.GetValueA(), 0u);
  EXPECT_FALSE(data.SetValueA(0));
  EXPECT_TRUE(data.SetValueA(5));
  EXPECT_FALSE(data.SetValueA(0));
  EXPECT_EQ(data.GetValueA(), 5u);
  EXPECT_TRUE(data.SetValueA(6));
  EXPECT_EQ(data.GetValueA(), 6u);
}

// Reset and Clear clear type, subtype, caption and value B; value A and the
// comment stay.
TEST(ExtData, ResetAndClear) {
  // Both ways of clearing run through the same checks.
  for (bool useClear : {false, true}) {
    TExtData data;
    data.SetType(801);
    data.SetSubtype(2);
    data.SetCaption("Ось");
    data.SetComment("примечание");
    data.SetValueA(3);
    data.SetValueB(4);
    useClear ? data.Clear() : data.Reset();
    EXPECT_EQ(data.GetType(), 0u);
    EXPECT_EQ(data.GetSubtype(), 0u);
    EXPECT_TRUE(data.GetCaption().IsEmpty());
    EXPECT_EQ(data.GetValueB(), 0u);
    EXPECT_EQ(data.GetValueA(), 3u);
    EXPECT_EQ(data.GetComment(), "примечание");
  }
}

TEST(ExtData, CopyFrom) {
  TExtData source;
  source.SetType(0x1000001);
  source.SetSubtype(3);
  source.SetCaption("Балка");
  source.SetComment("Б1");
  source.SetValueB(9);

  TExtData target;
  target.SetValueA(7);
  target.SetComment("old");
  target.CopyFrom(&source);
  // The copy follows the same zero rule as SetValueA, so the target's 7 stays until the source
  // holds 9.
  EXPECT_EQ(target.GetValueA(), 7u);  // a source value A of 0 is not taken
  EXPECT_EQ(target.GetType(), 0x1000001u);
  EXPECT_EQ(target.GetSubtype(), 3u);
  EXPECT_EQ(target.GetCaption(), "Балка");
  EXPECT_EQ(target.GetComment(), "Б1");
  EXPECT_EQ(target.GetValueB(), 9u);

  source.SetValueA(9);
  target.CopyFrom(&source);
  EXPECT_EQ(target.GetValueA(), 9u);
}
