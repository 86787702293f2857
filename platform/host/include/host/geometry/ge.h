// Geometry values of the host: plane and space points and vectors, the 4x4
// transformation matrix, planes and lines for mirroring, and point arrays.
#pragma once

#include <cmath>

#include "framework/types.h"
#include "host/runtime/zcarray.h"

// Declared ahead so that ZcGeVector3d and ZcGePoint3d can take a ZcGeMatrix3d by reference in
// transformBy before the matrix class is defined.
class ZcGeMatrix3d;
class ZcGeVector3d;

// Two tolerances: points count as equal when their distance is at most equalPoint, and vectors
// count as equal or zero when the length of their difference, or their own length, is at most
// equalVector.
struct KVX_PLATFORM_API ZcGeTol {
  double equalPoint = 1e-10;
  double equalVector = 1e-12;
};

struct KVX_PLATFORM_API ZcGeContext {
  // The one shared tolerance that every isEqualTo, ==, != and isZeroLength below takes by default,
  // so changing it changes every default comparison in the host.
  static ZcGeTol gTol;
};

class KVX_PLATFORM_API ZcGeVector2d {
 public:
  ZcGeVector2d() = default;
  ZcGeVector2d(double xx, double yy) : x(xx), y(yy) {}
  double length() const { return std::hypot(x, y); }
  // Angle from the X axis, in [0, 2*pi).
  double angle() const;
  ZcGeVector2d operator+(const ZcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  ZcGeVector2d operator-(const ZcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  ZcGeVector2d operator*(double s) const { return {x * s, y * s}; }
  ZcGeVector2d operator-() const { return {-x, -y}; }
  // Exact comparison of the components, with no tolerance, unlike ZcGePoint2d where == goes
  // through isEqualTo.
  bool operator==(const ZcGeVector2d& v) const { return x == v.x && y == v.y; }
  double x = 0.0, y = 0.0;
};

class KVX_PLATFORM_API ZcGePoint2d {
 public:
  ZcGePoint2d() = default;
  ZcGePoint2d(double xx, double yy) : x(xx), y(yy) {}
  static const ZcGePoint2d kOrigin;
  ZcGePoint2d& set(double xx, double yy) { x = xx; y = yy; return *this; }
  double distanceTo(const ZcGePoint2d& p) const { return std::hypot(p.x - x, p.y - y); }
  // Compares by Euclidean distance against equalPoint: with the default 1e-10, (0,0) and (1e-11,0)
  // are equal, but (0,0) and (1e-9,0) are not.
  bool isEqualTo(const ZcGePoint2d& p, const ZcGeTol& tol = ZcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint;
  }
  ZcGePoint2d operator+(const ZcGeVector2d& v) const { return {x + v.x, y + v.y}; }
  ZcGePoint2d operator-(const ZcGeVector2d& v) const { return {x - v.x, y - v.y}; }
  ZcGeVector2d operator-(const ZcGePoint2d& p) const { return {x - p.x, y - p.y}; }
  // Because this equality allows a tolerance it is not transitive: a == b and b == c do not make a
  // == c when each pair lies just inside equalPoint.
  bool operator==(const ZcGePoint2d& p) const { return isEqualTo(p); }
  bool operator!=(const ZcGePoint2d& p) const { return !isEqualTo(p); }
  double x = 0.0, y = 0.0;
};

class KVX_PLATFORM_API ZcGeVector3d {
 public:
  ZcGeVector3d() = default;
  ZcGeVector3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  static const ZcGeVector3d kIdentity;  // zero vector
  static const ZcGeVector3d kXAxis;
  static const ZcGeVector3d kYAxis;
  static const ZcGeVector3d kZAxis;

  ZcGeVector3d& set(double xx, double yy, double zz) { x = xx; y = yy; z = zz; return *this; }
  double length() const { return std::sqrt(x * x + y * y + z * z); }
  double lengthSqrd() const { return x * x + y * y + z * z; }
  // Tested against equalVector (1e-12 by default), not equalPoint, so a vector of length 1e-11 is
  // not zero even though points that far apart compare equal.
  bool isZeroLength(const ZcGeTol& tol = ZcGeContext::gTol) const { return length() <= tol.equalVector; }
  // The unit vector; a zero vector stays zero.
  ZcGeVector3d normal() const;
  ZcGeVector3d& normalize() { return *this = normal(); }
  double dotProduct(const ZcGeVector3d& v) const { return x * v.x + y * v.y + z * v.z; }
  // Right-handed cross product: (1,0,0) x (0,1,0) gives (0*0-0*1, 0*0-1*0, 1*1-0*0) = (0,0,1),
  // which is kZAxis.
  ZcGeVector3d crossProduct(const ZcGeVector3d& v) const {
    return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
  }
  // Unsigned angle to `v`, in [0, pi].
  double angleTo(const ZcGeVector3d& v) const;
  // Angle from this vector to `v` counter-clockwise about `reference`, in [0, 2*pi).
  double angleTo(const ZcGeVector3d& v, const ZcGeVector3d& reference) const;
  ZcGeVector3d& rotateBy(double angle, const ZcGeVector3d& axis);
  // Works on a copy, so the vector itself stays unchanged; rotateBy changes it in place and
  // returns it for chaining.
  ZcGeVector3d rotatedBy(double angle, const ZcGeVector3d& axis) const { ZcGeVector3d v(*this); return v.rotateBy(angle, axis); }
  // Applies the matrix without its translation.
  ZcGeVector3d& transformBy(const ZcGeMatrix3d& m);
  ZcGeVector3d perpVector() const;
  bool isParallelTo(const ZcGeVector3d& v, const ZcGeTol& tol = ZcGeContext::gTol) const;
  // Measures the length of the difference, so two vectors of opposite sign but tiny length, such
  // as (1e-13,0,0) and (-1e-13,0,0), compare equal.
  bool isEqualTo(const ZcGeVector3d& v, const ZcGeTol& tol = ZcGeContext::gTol) const {
    return (*this - v).length() <= tol.equalVector;
  }
  ZcGeVector3d& negate() { x = -x; y = -y; z = -z; return *this; }

  ZcGeVector3d operator+(const ZcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  ZcGeVector3d operator-(const ZcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  ZcGeVector3d operator-() const { return {-x, -y, -z}; }
  ZcGeVector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  ZcGeVector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  ZcGeVector3d& operator+=(const ZcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  ZcGeVector3d& operator-=(const ZcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  ZcGeVector3d& operator*=(double s) { x *= s; y *= s; z *= s; return *this; }
  bool operator==(const ZcGeVector3d& v) const { return isEqualTo(v); }
  bool operator!=(const ZcGeVector3d& v) const { return !isEqualTo(v); }
  // Index 0 gives x and 1 gives y; every other index, including negative ones, gives z.
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double x = 0.0, y = 0.0, z = 0.0;
};

// Lets a scalar stand on the left; it forwards to v * s, so 2 * v and v * 2 give the same result.
inline ZcGeVector3d operator*(double s, const ZcGeVector3d& v) { return v * s; }

class KVX_PLATFORM_API ZcGePoint3d {
 public:
  ZcGePoint3d() = default;
  ZcGePoint3d(double xx, double yy, double zz) : x(xx), y(yy), z(zz) {}
  static const ZcGePoint3d kOrigin;

  ZcGePoint3d& set(double xx, double yy, double zz) { x = xx; y = yy; z = zz; return *this; }
  // Distance is the length of the difference vector p - *this; the order does not affect the
  // result.
  double distanceTo(const ZcGePoint3d& p) const { return (p - *this).length(); }
  bool isEqualTo(const ZcGePoint3d& p, const ZcGeTol& tol = ZcGeContext::gTol) const {
    return distanceTo(p) <= tol.equalPoint;
  }
  ZcGePoint3d& transformBy(const ZcGeMatrix3d& m);
  // Drops z, projecting the point straight onto the XY plane.
  ZcGePoint2d convert2d() const { return {x, y}; }
  ZcGeVector3d asVector() const { return {x, y, z}; }

  ZcGePoint3d operator+(const ZcGeVector3d& v) const { return {x + v.x, y + v.y, z + v.z}; }
  ZcGePoint3d operator-(const ZcGeVector3d& v) const { return {x - v.x, y - v.y, z - v.z}; }
  // Point minus point gives the vector from p to this point; adding that vector back to p gives
  // this point again.
  ZcGeVector3d operator-(const ZcGePoint3d& p) const { return {x - p.x, y - p.y, z - p.z}; }
  ZcGePoint3d& operator+=(const ZcGeVector3d& v) { x += v.x; y += v.y; z += v.z; return *this; }
  ZcGePoint3d& operator-=(const ZcGeVector3d& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  // Point equality within the global tolerance, as the host's geometry compares points.
  bool operator==(const ZcGePoint3d& p) const { return isEqualTo(p); }
  bool operator!=(const ZcGePoint3d& p) const { return !isEqualTo(p); }
  double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  double x = 0.0, y = 0.0, z = 0.0;
};

struct KVX_PLATFORM_API ZcGeScale3d {
  ZcGeScale3d() = default;
  // Explicit, so a bare double never turns into a scale by accident; it sets the same factor on
  // all three axes.
  explicit ZcGeScale3d(double s) : sx(s), sy(s), sz(s) {}
  ZcGeScale3d(double x, double y, double z) : sx(x), sy(y), sz(z) {}
  // Exact comparison of the three factors, with no tolerance.
  bool operator==(const ZcGeScale3d& s) const { return sx == s.sx && sy == s.sy && sz == s.sz; }
  double sx = 1.0, sy = 1.0, sz = 1.0;
};

// A plane through a point with a normal, and a line through a point along a
// direction: only what mirroring needs.
struct KVX_PLATFORM_API ZcGePlane {
  ZcGePlane() = default;
  ZcGePlane(const ZcGePoint3d& p, const ZcGeVector3d& n) : origin(p), normal(n) {}
  ZcGePoint3d origin;
  ZcGeVector3d normal{0.0, 0.0, 1.0};
};

struct KVX_PLATFORM_API ZcGeLine3d {
  ZcGeLine3d() = default;
  // The direction is b - a, not normalised, so its length is the distance between the points; for
  // equal points it is the zero vector.
  ZcGeLine3d(const ZcGePoint3d& a, const ZcGePoint3d& b) : point(a), direction(b - a) {}
  ZcGePoint3d point;
  ZcGeVector3d direction{1.0, 0.0, 0.0};
};

// A 4x4 matrix acting on column vectors: p' = M * p.
class KVX_PLATFORM_API ZcGeMatrix3d {
 public:
  // entry is a plain array, so without this call it would hold indeterminate values; a
  // default-made matrix is the identity.
  ZcGeMatrix3d() { setToIdentity(); }
  static const ZcGeMatrix3d kIdentity;

  ZcGeMatrix3d& setToIdentity();
  ZcGeMatrix3d& setToTranslation(const ZcGeVector3d& v);
  ZcGeMatrix3d& setToRotation(double angle, const ZcGeVector3d& axis,
                              const ZcGePoint3d& center = ZcGePoint3d::kOrigin);
  ZcGeMatrix3d& setToScaling(double scale, const ZcGePoint3d& center = ZcGePoint3d::kOrigin);
  ZcGeMatrix3d& setToScaling(const ZcGeScale3d& scale, const ZcGePoint3d& center = ZcGePoint3d::kOrigin);
  // Reflection through a point, in a plane, or about a line (a half turn about it).
  ZcGeMatrix3d& setToMirroring(const ZcGePoint3d& point);
  ZcGeMatrix3d& setToMirroring(const ZcGePlane& plane);
  ZcGeMatrix3d& setToMirroring(const ZcGeLine3d& line);
  // Maps the world axes onto the given origin and axes.
  ZcGeMatrix3d& setCoordSystem(const ZcGePoint3d& origin, const ZcGeVector3d& xAxis,
                               const ZcGeVector3d& yAxis, const ZcGeVector3d& zAxis);

  // Each factory starts from an identity matrix and applies the matching setter, so the result
  // holds only that one transformation.
  static ZcGeMatrix3d translation(const ZcGeVector3d& v) { return ZcGeMatrix3d().setToTranslation(v); }
  static ZcGeMatrix3d rotation(double angle, const ZcGeVector3d& axis,
                               const ZcGePoint3d& center = ZcGePoint3d::kOrigin) {
    return ZcGeMatrix3d().setToRotation(angle, axis, center);
  }
  static ZcGeMatrix3d scaling(double scale, const ZcGePoint3d& center = ZcGePoint3d::kOrigin) {
    return ZcGeMatrix3d().setToScaling(scale, center);
  }
  static ZcGeMatrix3d mirroring(const ZcGePoint3d& p) { return ZcGeMatrix3d().setToMirroring(p); }
  static ZcGeMatrix3d mirroring(const ZcGePlane& p) { return ZcGeMatrix3d().setToMirroring(p); }
  static ZcGeMatrix3d mirroring(const ZcGeLine3d& l) { return ZcGeMatrix3d().setToMirroring(l); }

  // With column vectors, (A * B) * p applies B first and A second; for example translation(t) *
  // rotation(a, axis) rotates and then moves.
  ZcGeMatrix3d operator*(const ZcGeMatrix3d& m) const;
  // Both *= and postMultBy put m on the right, so m acts before the transformation this matrix
  // already held.
  ZcGeMatrix3d& operator*=(const ZcGeMatrix3d& m) { return *this = *this * m; }
  // Puts left on the left, so left acts after the transformation this matrix already held.
  ZcGeMatrix3d& preMultBy(const ZcGeMatrix3d& left) { return *this = left * *this; }
  ZcGeMatrix3d& postMultBy(const ZcGeMatrix3d& right) { return *this = *this * right; }
  ZcGeMatrix3d inverse() const;
  double det() const;
  // Reads the fourth column (rows 0 to 2), where column-vector matrices keep their translation.
  ZcGeVector3d translation() const { return {entry[0][3], entry[1][3], entry[2][3]}; }
  // The largest stretch of the linear part (the scale of a uniform scaling).
  double scale() const;
  // Whether the linear part is a rotation (or reflection) times one scale.
  bool isUniScaledOrtho(const ZcGeTol& tol = ZcGeContext::gTol) const;
  bool isEqualTo(const ZcGeMatrix3d& m, const ZcGeTol& tol = ZcGeContext::gTol) const;
  bool operator==(const ZcGeMatrix3d& m) const { return isEqualTo(m); }
  // Takes the row first and the column second, matching entry[row][column].
  double operator()(int row, int column) const { return entry[row][column]; }

  // Row-major storage addressed as entry[row][column]; the translation sits in column 3 and, for
  // an affine matrix, row 3 is 0 0 0 1.
  double entry[4][4];
};

// Transforms a copy of p, so the point passed in is left unchanged.
inline ZcGePoint3d operator*(const ZcGeMatrix3d& m, const ZcGePoint3d& p) {
  ZcGePoint3d r(p);
  return r.transformBy(m);
}

// Array types of the host's own ZcArray container, which the entity interfaces use for vertex
// lists.
typedef ZcArray<ZcGePoint2d> ZcGePoint2dArray;
typedef ZcArray<ZcGePoint3d> ZcGePoint3dArray;
typedef ZcArray<ZcGeVector3d> ZcGeVector3dArray;

namespace kvx {
namespace host {
// Pi to double precision, the reference value for the angle ranges given in radians such as [0,
// 2*pi).
constexpr double kPi = 3.141592653589793;
// The X axis of the object coordinate system of an entity with this normal
// (the arbitrary-axis rule of drawing files).
KVX_PLATFORM_API ZcGeVector3d OcsXAxis(const ZcGeVector3d& normal);
// An angle brought into [0, 2*pi).
KVX_PLATFORM_API double NormalizeAngle(double angle);
}  // namespace host
}  // namespace kvx
