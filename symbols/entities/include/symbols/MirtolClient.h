// Plane geometry of the symbol drawings, the axis grid explosion and the
// placement jigs. Every symbol is built from offsets along and across its own
// direction, turned by that direction and added to a base point; the exact
// formulas (and their branches) are what makes every symbol look the same
// wherever it is drawn. X and Y only; angles in radians.
#pragma once

#include <cmath>

#include "host/geometry/ge.h"

class MirtolClient {
 public:
  static constexpr double kPi = 3.141592653589793;

  // A point given in a frame turned by `angle` about (x0, y0), in world coordinates.
  static double RotatedX(double x0, double dx, double dy, double angle) {
    return x0 + dx * std::cos(angle) - dy * std::sin(angle);
  }
  static double RotatedY(double y0, double dx, double dy, double angle) {
    return y0 + dx * std::sin(angle) + dy * std::cos(angle);
  }
  static double DegToRad(double degrees) { return degrees * (kPi / 180.0); }
  static double DotProduct2d(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }
  // The Z component of the cross product of the two plane vectors.
  static double CrossProduct2d(double ax, double ay, double bx, double by) { return ax * by - bx * ay; }
  // The direction from point 1 to point 2 in [0, 2π); 0 for equal points.
  static double DirectionAngle(double x1, double y1, double x2, double y2);
  static double Distance2d(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  }
  // Intersects the line through p1, p2 with the line through p3, p4 in the
  // XY plane (Z from p3). False, with `out` untouched, when the lines count as
  // parallel: the test is absolute, so very short direction vectors count as
  // parallel too; callers pass points a symbol's length apart.
  static bool IntersectLines(ZcGePoint3d p1, ZcGePoint3d p2, ZcGePoint3d p3, ZcGePoint3d p4, ZcGePoint3d* out);
};

inline double MirtolClient::DirectionAngle(double x1, double y1, double x2, double y2) {
  double dx = x2 - x1, dy = y2 - y1;
  // Measured against a reference vector along X; the comparisons with zero are exact.
  double e = DotProduct2d(1000.0, 0.0, dx, dy);
  double f = CrossProduct2d(1000.0, 0.0, dx, dy);
  double a = 0.0;
  if (e == 0.0 && f > 0.0)
    a = kPi / 2.0;
  else if (e == 0.0 && f < 0.0)
    a = -1.0 * (kPi / 2.0);
  else if (e > 0.0)
    a = std::atan(f / e);
  else if (e < 0.0 && f >= 0.0)
    a = std::atan(f / e) + kPi;
  else if (e < 0.0 && f < 0.0)
    a = std::atan(f / e) - kPi;
  if (a < 0.0) a = kPi + kPi + a;
  return a;
}

inline bool MirtolClient::IntersectLines(ZcGePoint3d p1, ZcGePoint3d p2, ZcGePoint3d p3, ZcGePoint3d p4,
                                         ZcGePoint3d* out) {
  double a = p2.x - p1.x, b = p2.y - p1.y, c = p4.x - p3.x, d = p4.y - p3.y;
  double det = b * c - a * d;
  if (std::fabs(det) < 1e-6) return false;
  out->z = p3.z;
  out->x = (a * c * (p3.y - p1.y) + b * c * p1.x - a * d * p3.x) / det;
  out->y = (b * d * (p3.x - p1.x) + a * d * p1.y - b * c * p3.y) / (-det);
  return true;
}

// The same operations on points, for the symbols' own code.
namespace kvx {
namespace sym {

// The direction from `from` to `to` in [0, 2π).
inline double Direction(const ZcGePoint3d& from, const ZcGePoint3d& to) {
  return MirtolClient::DirectionAngle(from.x, from.y, to.x, to.y);
}
inline double PlaneDistance(const ZcGePoint3d& a, const ZcGePoint3d& b) {
  return MirtolClient::Distance2d(a.x, a.y, b.x, b.y);
}
// The point (dx, dy) of a frame turned by `angle` about `origin`, with the Z of `origin`.
inline ZcGePoint3d PointInFrame(const ZcGePoint3d& origin, double dx, double dy, double angle) {
  return {MirtolClient::RotatedX(origin.x, dx, dy, angle), MirtolClient::RotatedY(origin.y, dx, dy, angle), origin.z};
}
// An angle at most one turn outside [0, 2π] brought back into it.
inline double WrapAngle(double a) {
  constexpr double kFullTurn = 2.0 * MirtolClient::kPi;
  return a < 0.0 ? a + kFullTurn : (a > kFullTurn ? a - kFullTurn : a);
}

}  // namespace sym
}  // namespace kvx
