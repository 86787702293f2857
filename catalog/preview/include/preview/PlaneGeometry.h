// Plane geometry on doubles for the previews of catalog objects: the arcs of
// an object's picture take their angles from these.
#pragma once

namespace DRAW_GEOMETRY {

constexpr double kPi = 3.141592653589793;

double Dot(double ax, double ay, double bx, double by);
double Cross(double ax, double ay, double bx, double by);
double Distance(double x1, double y1, double x2, double y2);
// The angle of the vector from (x1, y1) to (x2, y2), in radians in [0, 2π);
// 0 for a zero vector.
double PolarAngle(double x1, double y1, double x2, double y2);
double RadiansToDegrees(double radians);

}  // namespace DRAW_GEOMETRY
