#include "preview/PlaneGeometry.h"

#include <cmath>

namespace DRAW_GEOMETRY {

double Dot(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }

double Cross(double ax, double ay, double bx, double by) { return ax * by - bx * ay; }

double Distance(double x1, double y1, double x2, double y2) {
  return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double PolarAngle(double x1, double y1, double x2, double y2) {
  // Measured against a long unit vector along x, so that the dot product is
  // the x run and the cross product the y rise.
  const double e = Dot(1000.0, 0.0, x2 - x1, y2 - y1);
  const double f = Cross(1000.0, 0.0, x2 - x1, y2 - y1);
  double angle = 0.0;
  if (e == 0.0) {
    if (f > 0.0)
      angle = kPi / 2.0;
    else if (f < 0.0)
      angle = -kPi / 2.0;
  } else if (e > 0.0) {
    angle = std::atan(f / e);
  } else {
    angle = f >= 0.0 ? std::atan(f / e) + kPi : std::atan(f / e) - kPi;
  }
  if (angle < 0.0) angle += 2.0 * kPi;
  return angle;
}

double RadiansToDegrees(double radians) { return radians * 57.29577951308232; }

}  // namespace DRAW_GEOMETRY
