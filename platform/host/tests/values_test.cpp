/*
 * Checks geometry, colour and result-buffer values against expected results. Matrices must map
 * sample points to known images, and their inverses must map them back. A matrix's scale must be
 * its largest stretch, and palette indices must give fixed RGB values. A result-buffer list must
 * still read correctly through its copy once the original is released. Table-driven cases carry a
 * label or index, so a failure names its case.
 */
#include <cmath>

#include "host_fixture.h"

namespace {

constexpr double kPi = 3.141592653589793;

TEST(GeometryValues, MatricesTranslateRotateScaleAndMirror) {
  struct Case {
    const char* what;
    ZcGeMatrix3d m;
    ZcGePoint3d in, out;
  } const cases[] = {
      {"translation", ZcGeMatrix3d::translation(ZcGeVector3d(1, 2, 3)), {1, 1, 1}, {2, 3, 4}},
      {"quarter turn about (1, 0)", ZcGeMatrix3d::rotation(kPi / 2, ZcGeVector3d::kZAxis, ZcGePoint3d(1, 0, 0)),
       {2, 0, 0}, {1, 1, 0}},
      {"scaling about (1, 1)", ZcGeMatrix3d::scaling(2.0, ZcGePoint3d(1, 1, 0)), {2, 2, 5}, {3, 3, 10}},
      {"mirror in the plane x = 1", ZcGeMatrix3d::mirroring(ZcGePlane(ZcGePoint3d(1, 0, 0), ZcGeVector3d(1, 0, 0))),
       {3, 2, 1}, {-1, 2, 1}},
      {"mirror through a point", ZcGeMatrix3d::mirroring(ZcGePoint3d(1, 1, 1)), {2, 3, 4}, {0, -1, -2}},
  };
  for (const Case& c : cases) {
    ZcGePoint3d p = c.m * c.in;
    EXPECT_TRUE(p.isEqualTo(c.out, ZcGeTol())) << c.what;
    EXPECT_TRUE((c.m.inverse() * p).isEqualTo(c.in, ZcGeTol())) << c.what;
    EXPECT_TRUE(c.m.isUniScaledOrtho()) << c.what;
  }
  // A plane mirror reverses orientation, so its determinant is negative even though it keeps
  // lengths.
  EXPECT_LT(cases[3].m.det(), 0.0);
  EXPECT_DOUBLE_EQ(cases[2].m.scale(), 2.0);
  // Unequal axis factors fail the uniform-scale test, unlike every case in the table above.
  EXPECT_FALSE(ZcGeMatrix3d().setToScaling(ZcGeScale3d(1, 2, 1)).isUniScaledOrtho());
  ZcGeVector3d v(1, 0, 0);
  v.transformBy(ZcGeMatrix3d::translation(ZcGeVector3d(5, 5, 5)));  // vectors ignore translation
  EXPECT_EQ(v, ZcGeVector3d(1, 0, 0));
  // With the z axis as reference the angle runs counterclockwise, so -y lies three quarters of a
  // turn from x, not a quarter.
  EXPECT_NEAR(ZcGeVector3d(1, 0, 0).angleTo(ZcGeVector3d(0, -1, 0), ZcGeVector3d::kZAxis), 1.5 * kPi, 1e-12);
  EXPECT_EQ(kvx::host::OcsXAxis(ZcGeVector3d::kZAxis), ZcGeVector3d::kXAxis);
}

// A matrix's scale is the most it stretches a length, however the stretch
// lies against the axes: a stretch by 3 along a slanted line is 3, a shear
// of one unit the golden ratio, a turn times 2 and a mirror 2 and 1.
TEST(GeometryValues, AMatrixScaleIsItsLargestStretch) {
  const ZcGeMatrix3d turn = ZcGeMatrix3d::rotation(kPi / 5, ZcGeVector3d(1, 2, 3));
  ZcGeMatrix3d shear;
  // Only x picks up y, so (0,1) maps to (1,1).
  shear.entry[0][1] = 1.0;
  const struct {
    const char* what;
    ZcGeMatrix3d m;
    double scale;
  } cases[] = {
      {"stretch by 3 along a slanted line",
       turn * ZcGeMatrix3d().setToScaling(ZcGeScale3d(3, 1, 1)) * turn.inverse(), 3.0},
      {"shear", shear, (1.0 + std::sqrt(5.0)) / 2.0},
      {"turn scaled by 2", ZcGeMatrix3d::scaling(2.0) * turn, 2.0},
      {"mirror", ZcGeMatrix3d::mirroring(ZcGePlane(ZcGePoint3d(1, 0, 0), ZcGeVector3d(1, 1, 0))), 1.0},
      {"stretch along the axes", ZcGeMatrix3d().setToScaling(ZcGeScale3d(0.5, -4, 2)), 4.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.m.scale(), c.scale, 1e-12) << c.what;
}

TEST(GeometryValues, ColoursOfTheStandardPalette) {
  struct Case {
    uint8_t index;
    uint32_t rgb;
  } const cases[] = {{1, 0xFF0000}, {5, 0x0000FF}, {7, 0xFFFFFF}, {8, 0x808080}, {10, 0xFF0000},
                     {11, 0xFF7F7F}, {12, 0xCC0000}, {19, 0x4C2626}, {20, 0xFF3F00}, {21, 0xFF9F7F},
                     {250, 0x333333}, {255, 0xFFFFFF}};
  for (const Case& c : cases) EXPECT_EQ(ZcCmColor::lookUpRGB(c.index), c.rgb) << int(c.index);
  ZcCmColor color;
  EXPECT_TRUE(color.isByLayer());
  // A default colour is by layer, reported as index 256.
  EXPECT_EQ(color.colorIndex(), 256);
  color.setRGB(250, 2, 3);
  // The exact red value is still kept by red() even though the index snaps to 1.
  EXPECT_EQ(color.colorIndex(), 1);  // the nearest palette colour
  EXPECT_EQ(color.red(), 250);
  EXPECT_STREQ(color.colorName(), "");
  // 257 lies past the by-layer index 256 and is refused.
  EXPECT_EQ(color.setColorIndex(257), Zcad::eInvalidInput);
}

TEST(ResultBuffers, BuildCopyAndRelease) {
  double point[3] = {1, 2, 3};
  // Each type code is followed by its value, and the trailing 0 ends the list.
  resbuf* list = zcutBuildList(RTSTR, "Слой", RTSHORT, 7, RTLONG, 70000, RTREAL, 0.5, RT3DPOINT, point, 0);
  resbuf* copy = zcutCopyRb(list);
  // The original is released before any check, so the checks pass only if the copy does not depend
  // on the original's nodes or string.
  zcutRelRb(list);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->resval.rstring, "Слой");
  EXPECT_EQ(copy->rbnext->resval.rint, 7);
  EXPECT_EQ(copy->rbnext->rbnext->resval.rlong, 70000);
  EXPECT_EQ(copy->rbnext->rbnext->rbnext->resval.rreal, 0.5);
  EXPECT_EQ(copy->rbnext->rbnext->rbnext->rbnext->resval.rpoint[2], 3.0);
  EXPECT_EQ(copy->rbnext->rbnext->rbnext->rbnext->rbnext, nullptr);
  zcutRelRb(copy);
}

}  // namespace
