/*
 * Computes vector, point and 4×4 matrix arithmetic for the ZcGe types: angle normalization, a
 * plane's x-axis from its normal, transforms, matrix builders, products, determinant, affine
 * inverse, largest stretch and tolerance tests. Each builder starts from setToIdentity and then
 * fills the linear 3×3 part. Those that work about a fixed point end with FixPoint, which shifts
 * the translation column so that point maps to itself. Points use the fourth column and row, while
 * vectors use only the linear part, so translation never moves a vector.
 */
#include "host/geometry/ge.h"

#include <algorithm>

ZcGeTol ZcGeContext::gTol;
const ZcGePoint2d ZcGePoint2d::kOrigin(0.0, 0.0);
const ZcGePoint3d ZcGePoint3d::kOrigin(0.0, 0.0, 0.0);
const ZcGeVector3d ZcGeVector3d::kIdentity(0.0, 0.0, 0.0);
const ZcGeVector3d ZcGeVector3d::kXAxis(1.0, 0.0, 0.0);
const ZcGeVector3d ZcGeVector3d::kYAxis(0.0, 1.0, 0.0);
const ZcGeVector3d ZcGeVector3d::kZAxis(0.0, 0.0, 1.0);
const ZcGeMatrix3d ZcGeMatrix3d::kIdentity;

namespace kvx {
namespace host {

// Maps finite angles into [0, 2π) and other angles to 0. fmod keeps the sign of its first
// argument, so a negative remainder is lifted by 2π: −π/2 becomes 3π/2.
double NormalizeAngle(double angle) {
  if (!std::isfinite(angle)) return 0.0;
  double a = std::fmod(angle, 2.0 * kPi);
  if (a < 0.0) a += 2.0 * kPi;
  // Lifting a tiny negative remainder can round to exactly 2π; this keeps the range half-open.
  if (a >= 2.0 * kPi) a = 0.0;
  return a;
}

// Gives the unit x-axis of the plane with this normal, or world X for a zero normal. A normal
// whose x and y are both under 1/64 in size is crossed with Y, and any other normal with Z:
// (0,0,1) gives Y×Z = (1,0,0), and (1,0,0) gives Z×X = (0,1,0).
ZcGeVector3d OcsXAxis(const ZcGeVector3d& normal) {
  ZcGeVector3d n = normal.normal();
  if (n.isZeroLength()) return ZcGeVector3d::kXAxis;
  const double limit = 1.0 / 64.0;
  ZcGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit) ? ZcGeVector3d::kYAxis.crossProduct(n)
                                                                       : ZcGeVector3d::kZAxis.crossProduct(n);
  return ax.normal();
}

}  // namespace host
}  // namespace kvx

double ZcGeVector2d::angle() const { return kvx::host::NormalizeAngle(std::atan2(y, x)); }

ZcGeVector3d ZcGeVector3d::normal() const {
  double len = length();
  // A zero or non-finite length is not divided by; callers such as OcsXAxis and setToRotation
  // detect the result with isZeroLength.
  if (len == 0.0 || !std::isfinite(len)) return *this * 0.0;
  return *this / len;
}

double ZcGeVector3d::angleTo(const ZcGeVector3d& v) const {
  double c = crossProduct(v).length();
  double d = dotProduct(v);
  // atan2 of the cross length and the dot gives the unsigned angle in [0, π], and 0 when either
  // vector is zero.
  return std::atan2(c, d);
}

double ZcGeVector3d::angleTo(const ZcGeVector3d& v, const ZcGeVector3d& reference) const {
  double a = angleTo(v);
  // When the cross product points away from the reference, the angle is taken the long way round:
  // X to Y about −Z gives cross Z, a negative dot, and 2π − π/2 = 3π/2.
  if (crossProduct(v).dotProduct(reference) < 0.0) a = 2.0 * kvx::host::kPi - a;
  return kvx::host::NormalizeAngle(a);
}

ZcGeVector3d& ZcGeVector3d::rotateBy(double angle, const ZcGeVector3d& axis) {
  return transformBy(ZcGeMatrix3d::rotation(angle, axis));
}

ZcGeVector3d& ZcGeVector3d::transformBy(const ZcGeMatrix3d& m) {
  const auto& e = m.entry;
  double nx = e[0][0] * x + e[0][1] * y + e[0][2] * z;
  double ny = e[1][0] * x + e[1][1] * y + e[1][2] * z;
  double nz = e[2][0] * x + e[2][1] * y + e[2][2] * z;
  return set(nx, ny, nz);
}

ZcGeVector3d ZcGeVector3d::perpVector() const { return kvx::host::OcsXAxis(*this); }

bool ZcGeVector3d::isParallelTo(const ZcGeVector3d& v, const ZcGeTol& tol) const {
  // Compares the sine of the angle between the unit vectors with tol.equalVector, so opposite
  // directions count as parallel and a zero vector counts as parallel to anything.
  return normal().crossProduct(v.normal()).length() <= tol.equalVector;
}

ZcGePoint3d& ZcGePoint3d::transformBy(const ZcGeMatrix3d& m) {
  const auto& e = m.entry;
  double nx = e[0][0] * x + e[0][1] * y + e[0][2] * z + e[0][3];
  double ny = e[1][0] * x + e[1][1] * y + e[1][2] * z + e[1][3];
  double nz = e[2][0] * x + e[2][1] * y + e[2][2] * z + e[2][3];
  double w = e[3][0] * x + e[3][1] * y + e[3][2] * z + e[3][3];
  if (w != 1.0 && w != 0.0) {
    nx /= w;
    ny /= w;
    nz /= w;
  }
  return set(nx, ny, nz);
}

ZcGeMatrix3d& ZcGeMatrix3d::setToIdentity() {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) entry[r][c] = r == c ? 1.0 : 0.0;
  return *this;
}

ZcGeMatrix3d& ZcGeMatrix3d::setToTranslation(const ZcGeVector3d& v) {
  setToIdentity();
  entry[0][3] = v.x;
  entry[1][3] = v.y;
  entry[2][3] = v.z;
  return *this;
}

namespace {
// A linear map about a fixed point: the translation keeps `center` in place.
void FixPoint(ZcGeMatrix3d& m, const ZcGePoint3d& center) {
  // Only the translation column changes, which suffices because the bottom row is 0 0 0 1, so the
  // shift adds straight onto the moved point. Scaling by 2 about (1,0,0): the center moves to
  // (2,0,0), the x translation becomes 1 − 2 = −1, so x maps to 2x − 1 and 1 stays 1.
  ZcGePoint3d moved = center;
  moved.transformBy(m);
  m.entry[0][3] += center.x - moved.x;
  m.entry[1][3] += center.y - moved.y;
  m.entry[2][3] += center.z - moved.z;
}
}  // namespace

ZcGeMatrix3d& ZcGeMatrix3d::setToRotation(double angle, const ZcGeVector3d& axis, const ZcGePoint3d& center) {
  setToIdentity();
  ZcGeVector3d u = axis.normal();
  // A zero axis leaves the identity, and the center is then not applied.
  if (u.isZeroLength()) return *this;
  double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  // These entries rotate about the unit axis u by the right-hand rule: about Z by π/2, c = 0, s =
  // 1 and t = 1, so column 0 is (0,1,0) and (1,0,0) maps to (0,1,0).
  entry[0][0] = t * u.x * u.x + c;
  entry[0][1] = t * u.x * u.y - s * u.z;
  entry[0][2] = t * u.x * u.z + s * u.y;
  entry[1][0] = t * u.x * u.y + s * u.z;
  entry[1][1] = t * u.y * u.y + c;
  entry[1][2] = t * u.y * u.z - s * u.x;
  entry[2][0] = t * u.x * u.z - s * u.y;
  entry[2][1] = t * u.y * u.z + s * u.x;
  entry[2][2] = t * u.z * u.z + c;
  FixPoint(*this, center);
  return *this;
}

ZcGeMatrix3d& ZcGeMatrix3d::setToScaling(double scale, const ZcGePoint3d& center) {
  return setToScaling(ZcGeScale3d(scale), center);
}

ZcGeMatrix3d& ZcGeMatrix3d::setToScaling(const ZcGeScale3d& scale, const ZcGePoint3d& center) {
  setToIdentity();
  entry[0][0] = scale.sx;
  entry[1][1] = scale.sy;
  entry[2][2] = scale.sz;
  FixPoint(*this, center);
  return *this;
}

ZcGeMatrix3d& ZcGeMatrix3d::setToMirroring(const ZcGePoint3d& point) {
  return setToScaling(-1.0, point);
}

ZcGeMatrix3d& ZcGeMatrix3d::setToMirroring(const ZcGePlane& plane) {
  setToIdentity();
  ZcGeVector3d n = plane.normal.normal();
  double v[3] = {n.x, n.y, n.z};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) entry[r][c] = (r == c ? 1.0 : 0.0) - 2.0 * v[r] * v[c];
  FixPoint(*this, plane.origin);
  return *this;
}

ZcGeMatrix3d& ZcGeMatrix3d::setToMirroring(const ZcGeLine3d& line) {
  return setToRotation(kvx::host::kPi, line.direction, line.point);
}

ZcGeMatrix3d& ZcGeMatrix3d::setCoordSystem(const ZcGePoint3d& origin, const ZcGeVector3d& xAxis,
                                           const ZcGeVector3d& yAxis, const ZcGeVector3d& zAxis) {
  setToIdentity();
  const ZcGeVector3d* axes[3] = {&xAxis, &yAxis, &zAxis};
  // The axes become columns and the origin becomes the translation, so local (1,0,0) maps to
  // origin + xAxis; the axes are neither normalized nor checked.
  for (int c = 0; c < 3; ++c) {
    entry[0][c] = axes[c]->x;
    entry[1][c] = axes[c]->y;
    entry[2][c] = axes[c]->z;
  }
  entry[0][3] = origin.x;
  entry[1][3] = origin.y;
  entry[2][3] = origin.z;
  return *this;
}

ZcGeMatrix3d ZcGeMatrix3d::operator*(const ZcGeMatrix3d& m) const {
  ZcGeMatrix3d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      // This is the product for column vectors: (this * m) applied to a point applies m first,
      // then this.
      for (int k = 0; k < 4; ++k) s += entry[i][k] * m.entry[k][j];
      r.entry[i][j] = s;
    }
  return r;
}

double ZcGeMatrix3d::det() const {
  const auto& e = entry;
  return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) - e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
         e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

ZcGeMatrix3d ZcGeMatrix3d::inverse() const {
  // Affine inverse: the linear part by its adjugate, then the translation.
  ZcGeMatrix3d r;
  double d = det();
  if (d == 0.0 || !std::isfinite(d)) return r;
  const auto& e = entry;
  r.entry[0][0] = (e[1][1] * e[2][2] - e[1][2] * e[2][1]) / d;
  r.entry[0][1] = (e[0][2] * e[2][1] - e[0][1] * e[2][2]) / d;
  r.entry[0][2] = (e[0][1] * e[1][2] - e[0][2] * e[1][1]) / d;
  r.entry[1][0] = (e[1][2] * e[2][0] - e[1][0] * e[2][2]) / d;
  r.entry[1][1] = (e[0][0] * e[2][2] - e[0][2] * e[2][0]) / d;
  r.entry[1][2] = (e[0][2] * e[1][0] - e[0][0] * e[1][2]) / d;
  r.entry[2][0] = (e[1][0] * e[2][1] - e[1][1] * e[2][0]) / d;
  r.entry[2][1] = (e[0][1] * e[2][0] - e[0][0] * e[2][1]) / d;
  r.entry[2][2] = (e[0][0] * e[1][1] - e[0][1] * e[1][0]) / d;
  for (int i = 0; i < 3; ++i)
    r.entry[i][3] = -(r.entry[i][0] * e[0][3] + r.entry[i][1] * e[1][3] + r.entry[i][2] * e[2][3]);
  return r;
}

// The most a length grows: the square root of the largest eigenvalue of
// AᵀA (A the linear part). Where the columns stand at right angles (a
// turn, a mirror, a stretch along the axes) that is the longest column;
// under a shear or a stretch along a slanted line the longest column falls
// short of it, and would scale a distance by a factor that depends on how
// the drawing's axes lie.
double ZcGeMatrix3d::scale() const {
  double g[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i][j] = entry[0][i] * entry[0][j] + entry[1][i] * entry[1][j] + entry[2][i] * entry[2][j];
  const double longest = std::max({g[0][0], g[1][1], g[2][2]});
  const double off = g[0][1] * g[0][1] + g[0][2] * g[0][2] + g[1][2] * g[1][2];
  // When the off-diagonal terms are negligible against the largest diagonal term (or NaN, which
  // the negated test also catches), g is treated as diagonal and its eigenvalues are its diagonal:
  // a scaling by (2,3,1) gives 4, 9 and 1, and returns 3.
  if (!(off > 1e-24 * longest * longest)) return std::sqrt(longest);
  // (The largest root of the characteristic polynomial of a symmetric 3×3
  // matrix, in its trigonometric form.)
  const double q = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
  const double p = std::sqrt(((g[0][0] - q) * (g[0][0] - q) + (g[1][1] - q) * (g[1][1] - q) +
                              (g[2][2] - q) * (g[2][2] - q) + 2.0 * off) / 6.0);
  double b[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i][j] = (g[i][j] - (i == j ? q : 0.0)) / p;
  const double r = (b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) - b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                    b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0])) / 2.0;
  // Rounding can put r just outside [−1, 1]; the clamp keeps acos from returning NaN.
  const double phi = std::acos(std::clamp(r, -1.0, 1.0)) / 3.0;
  // The largest eigenvalue of a symmetric matrix is at least each diagonal entry, so the max only
  // absorbs rounding.
  return std::sqrt(std::max(q + 2.0 * p * std::cos(phi), longest));
}

bool ZcGeMatrix3d::isUniScaledOrtho(const ZcGeTol& tol) const {
  ZcGeVector3d col[3];
  for (int c = 0; c < 3; ++c) col[c].set(entry[0][c], entry[1][c], entry[2][c]);
  double s = col[0].length();
  if (s == 0.0 || !std::isfinite(s)) return false;
  // The tolerance is relative to the first column's length s, with 1e-9 as its floor: lengths must
  // agree within t, and dot products within t·s. A rotation times 2 passes, while a scaling by
  // (1,1,2) fails; mirrors pass, as the determinant's sign is not checked.
  double t = std::max(tol.equalVector, 1e-9) * s;
  for (int c = 1; c < 3; ++c)
    if (std::fabs(col[c].length() - s) > t) return false;
  return std::fabs(col[0].dotProduct(col[1])) <= t * s && std::fabs(col[0].dotProduct(col[2])) <= t * s &&
         std::fabs(col[1].dotProduct(col[2])) <= t * s;
}

bool ZcGeMatrix3d::isEqualTo(const ZcGeMatrix3d& m, const ZcGeTol& tol) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(entry[r][c] - m.entry[r][c]) > tol.equalPoint) return false;
  return true;
}
