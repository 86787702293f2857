// The built objects base: every view of a building object frames its axes
// with the scope points the centre lines of the object properties run
// through (2 and 6 the horizontal one's ends, 8 and 4 the vertical one's,
// 7 the lower right), so both switches draw on every view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/testing.h"

namespace {

TEST(ObjectsBase, EveryViewOfABuildingObjectFramesItsAxes) {
  const char* build = std::getenv("KVX_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  const std::string arm = std::string(build) + "/data/arm.db";
  // The views of the objects outside the drawing forms (groups 239-241).
  const std::string views =
      "SELECT o0 FROM a5720 JOIN a192 USING (s0) WHERE a0 IN (SELECT a0 FROM a220 WHERE b0 NOT IN (239, 240, 241, "
      "1000000))";
  ASSERT_NE(kvx::testing::Rows(arm, "SELECT count(*) FROM (" + views + ")"), "0");
  const auto at = [](int key, const char* column) {
    return std::string("(SELECT ") + column + " FROM a1916 WHERE sp01 = v.o0 AND spx = " + std::to_string(key) + ")";
  };
  const std::string broken = "SELECT count(*) FROM (" + views + ") v WHERE " + at(2, "sp2") + " IS NOT " +
                             at(6, "sp2") + " OR " + at(8, "sp1") + " IS NOT " + at(4, "sp1") + " OR NOT " +
                             at(2, "sp1") + " < " + at(6, "sp1") + " OR NOT " + at(6, "sp1") + " <= " + at(7, "sp1") +
                             " OR NOT " + at(8, "sp2") + " < " + at(4, "sp2");
  EXPECT_EQ(kvx::testing::Rows(arm, broken), "0");
  // The rolled sections' length views end at their direction point 7, which
  // the length's numeric value names.
  EXPECT_EQ(kvx::testing::Rows(arm, "SELECT DISTINCT p12, p34 FROM a296d"), "7|0");
  EXPECT_EQ(kvx::testing::Rows(arm, "SELECT DISTINCT ki0 FROM a1916 WHERE spx = 7 AND sp01 IN "
                                    "(SELECT r0 FROM a296d)"),
            "4");
}

}  // namespace
