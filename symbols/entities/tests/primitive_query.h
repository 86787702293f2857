// Questions about recorded primitives: which polylines, circles and texts a
// symbol drew, without depending on the order in which it drew them.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "symbol_fixture.h"

namespace kvx::symtest {

inline bool Near(const ZcGePoint3d& a, const ZcGePoint3d& b, double tol = 1e-6) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// The polylines of exactly `count` points.
inline std::vector<GiPrimitive> PolylinesOf(const std::vector<GiPrimitive>& prims, size_t count) {
  std::vector<GiPrimitive> out;
  for (const GiPrimitive& p : prims)
    if (p.kind == GiPrimitiveKind::kPolyline && p.points.size() == count) out.push_back(p);
  return out;
}

inline std::vector<GiPrimitive> OfKind(const std::vector<GiPrimitive>& prims, GiPrimitiveKind kind) {
  std::vector<GiPrimitive> out;
  for (const GiPrimitive& p : prims)
    if (p.kind == kind) out.push_back(p);
  return out;
}

// A two-point polyline from a to b (in that direction), or null.
inline const GiPrimitive* FindLine(const std::vector<GiPrimitive>& prims, const ZcGePoint3d& a, const ZcGePoint3d& b,
                                   double tol = 1e-6) {
  for (const GiPrimitive& p : prims)
    if (p.kind == GiPrimitiveKind::kPolyline && p.points.size() == 2 && Near(p.points[0], a, tol) &&
        Near(p.points[1], b, tol))
      return &p;
  return nullptr;
}

// A closed polyline through exactly these corners, starting with the first.
inline bool HasLoop(const std::vector<GiPrimitive>& prims, const std::vector<ZcGePoint3d>& corners,
                    double tol = 1e-6) {
  for (const GiPrimitive& p : PolylinesOf(prims, corners.size() + 1)) {
    bool same = Near(p.points.back(), corners.front(), tol);
    for (size_t i = 0; same && i < corners.size(); ++i) same = Near(p.points[i], corners[i], tol);
    if (same) return true;
  }
  return false;
}

// The circle centred at `center`, or null.
inline const GiPrimitive* FindCircle(const std::vector<GiPrimitive>& prims, const ZcGePoint3d& center,
                                     double tol = 1e-6) {
  for (const GiPrimitive& p : prims)
    if (p.kind == GiPrimitiveKind::kCircle && Near(p.center, center, tol)) return &p;
  return nullptr;
}

// How many texts read `text`.
inline int CountTexts(const std::vector<GiPrimitive>& prims, const std::string& text) {
  int n = 0;
  for (const GiPrimitive& p : prims)
    if (p.kind == GiPrimitiveKind::kText && p.text == text) ++n;
  return n;
}

}  // namespace kvx::symtest
