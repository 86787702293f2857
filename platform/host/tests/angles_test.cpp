/*
 * Tests converting angle text to radians in units 0 to 4, rejecting bad text without touching the
 * output, taking unit -1 from the drawing, and formatting angles that read back to the same
 * direction.
 */
#include <cmath>

#include "host_fixture.h"

namespace {

using Angles = HostDrawing;
constexpr double kPi = 3.141592653589793;

// Units 0 degrees, 1 degrees/minutes/seconds, 2 grads, 3 radians, 4 surveyor's; suffixes g and r
// override unit 0. "N30dW" is 30° west of north, 90 + 30 = 120°, and a bare "S" is 270°.
TEST_F(Angles, TextToAngleInEveryUnit) {
  struct Case {
    const char* text;
    int unit;
    double radians;
  } const cases[] = {
      {"90", 0, kPi / 2},          {"360", 0, 2 * kPi},       {"-45.5", 0, -45.5 * kPi / 180},
      {" 180 ", 0, kPi},           {"90", 1, kPi / 2},         {"45d30'", 1, 45.5 * kPi / 180},
      {"10d30'36\"", 1, 10.51 * kPi / 180},                   {"100", 2, kPi / 2},
      {"50g", 0, kPi / 4},         {"1.5", 3, 1.5},            {"1.5r", 0, 1.5},
      {"90", 3, 90.0},             {"N45d0'0\"E", 4, kPi / 4}, {"S", 4, 1.5 * kPi},
      {"N30dW", 4, 120 * kPi / 180},
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(zcdbAngToF(c.text, c.unit, &value), RTNORM) << c.text << " unit " << c.unit;
    EXPECT_NEAR(value, c.radians, 1e-12) << c.text << " unit " << c.unit;
  }
}

TEST_F(Angles, UnreadableTextIsAnErrorAndLeavesTheValue) {
  // Covers overflow, NaN, hex, negative minutes, seconds without a closing quote, and a bearing
  // without an angle.
  for (const char* text : {"", "   ", "abc", "45x", "1e999", "nan", "inf", "0x1A", "45d-3'", "12d30'5", "N45"}) {
    double value = 7.0;
    EXPECT_EQ(zcdbAngToF(text, 0, &value), RTERROR) << text;
    EXPECT_EQ(value, 7.0) << text;
  }
  double value = 0;
  EXPECT_EQ(zcdbAngToF(nullptr, 0, &value), RTERROR);
  EXPECT_EQ(zcdbAngToF("90", 7, &value), RTERROR);
}

TEST_F(Angles, CurrentUnitsComeFromTheWorkingDrawing) {
  double value = 0;
  // "90" reads as π/2, so the drawing starts in degrees.
  ASSERT_EQ(zcdbAngToF("90", -1, &value), RTNORM);
  EXPECT_NEAR(value, kPi / 2, 1e-12);
  db.setAunits(2);  // grads
  ASSERT_EQ(zcdbAngToF("90", -1, &value), RTNORM);
  EXPECT_NEAR(value, 90 * kPi / 200, 1e-12);
  db.setAunits(3);  // radians
  ASSERT_EQ(zcdbAngToF("360", -1, &value), RTNORM);
  // In radians 360 stays 360 and is not wrapped.
  EXPECT_EQ(value, 360.0);
}

TEST_F(Angles, AngleToTextAndBack) {
  struct Case {
    double radians;
    int unit, precision;
    const char* text;
  } const cases[] = {
      {kPi / 4, 0, 2, "45.00"},          {45.5 * kPi / 180, 1, 2, "45d30'"},
      {10.51 * kPi / 180, 1, 4, "10d30'36\""}, {kPi / 2, 2, 0, "100g"},
      {1.25, 3, 3, "1.250r"},            {kPi / 4, 4, 0, "N45dE"},
      {-kPi / 2, 0, 0, "-90"},
  };
  for (const Case& c : cases) {
    char buffer[64];
    ASSERT_EQ(zcdbAngToS(c.radians, c.unit, c.precision, buffer, sizeof(buffer)), RTNORM) << c.text;
    EXPECT_STREQ(buffer, c.text);
    double back = 0;
    ASSERT_EQ(zcdbAngToF(buffer, c.unit, &back), RTNORM) << c.text;
    // Normalized because text like "-90" may read back as a different turn of the same direction;
    // 1e-4 covers rounding to the precision.
    EXPECT_NEAR(kvx::host::NormalizeAngle(back), kvx::host::NormalizeAngle(c.radians), 1e-4) << c.text;
  }
  // Three bytes cannot hold "180.0000"; NaN is refused whatever the room.
  char small[3];
  EXPECT_EQ(zcdbAngToS(kPi, 0, 4, small, sizeof(small)), RTERROR);
  EXPECT_EQ(zcdbAngToS(NAN, 0, 4, small, sizeof(small)), RTERROR);
}

}  // namespace
