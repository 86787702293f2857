// The strip frame that the material boundary, the weld seam and the wall strip
// share: a walk over a path of base points, one segment per pair of
// neighbours, with the right-hand normal of each segment and offset edge lines
// mitred against the neighbouring segments' edge lines.
#pragma once

#include <iterator>

#include "symbols/KvxSymFrame.h"
#include "symbols/MirtolClient.h"
#include "symbols/SymbolLinetype.h"

namespace kvx {
namespace sym {

// The quarter turn of the side angles: true radians, so that a strip draws the
// same whatever angle units the drawing uses.
constexpr double kQuarterTurn = MirtolClient::kPi / 2.0;

// The right-hand normal of the direction from `from` to `to`, in [0, 2π].
inline double SideAngle(const ZcGePoint3d& from, const ZcGePoint3d& to) {
  return WrapAngle(Direction(from, to) - kQuarterTurn);
}

// A line from `start` to `end`.
struct StripLine {
  ZcGePoint3d start, end;
};

// One segment c→d of the walk. Offsets are "across" the segment (positive to
// the right of travel, along the normal g) and "along" it from c.
struct StripSegment {
  ZcGePoint3d c, d;
  double g = 0.0;       // side angle of this segment
  double length = 0.0;  // plane length of c→d
  // The neighbouring segments e→c and d→f; their side angles are -1 when they
  // do not exist.
  ZcGePoint3d e, f;
  double l = -1.0, h = -1.0;
  double previousLength = 0.0, nextLength = 0.0;

  bool HasPrevious() const { return l >= 0.0; }
  bool HasNext() const { return h >= 0.0; }
  // The point across `a`, along `b` from c (Z of c).
  ZcGePoint3d At(double a, double b) const;
  // The edge line at offset w, unmitred, and the neighbours' edge lines at the
  // same offset (meaningful only when the neighbour exists).
  StripLine Edge(double w) const;
  StripLine PreviousEdge(double w) const;
  StripLine NextEdge(double w) const;
  // The edge line at offset w with both ends mitred against the neighbours'
  // edge lines; an end stays where it is when the lines are parallel.
  StripLine MitredEdge(double w) const;
};

// Walks the path in key order and calls visit(const StripSegment&) for every
// segment. A path of fewer than two points has no segment.
template <class Visit>
void WalkStrip(const KvxBasePointMap& points, Visit visit) {
  if (points.size() < 2) return;
  StripSegment seg;
  auto it = points.begin();
  auto next = std::next(it);
  seg.c = it->second;
  seg.d = next->second;
  seg.g = SideAngle(seg.c, seg.d);
  seg.length = PlaneDistance(seg.c, seg.d);
  while (true) {
    auto after = std::next(next);
    if (after != points.end()) {
      seg.f = after->second;
      seg.h = SideAngle(seg.d, seg.f);
      seg.nextLength = PlaneDistance(seg.d, seg.f);
    } else {
      seg.h = -1.0;
    }
    visit(static_cast<const StripSegment&>(seg));
    if (after == points.end()) return;
    seg.e = seg.c;
    seg.l = seg.g;
    seg.previousLength = seg.length;
    seg.c = seg.d;
    seg.d = seg.f;
    seg.g = seg.h;
    seg.length = seg.nextLength;
    next = after;
  }
}

// Keeps a drawing loop finite: a loop that steps along a segment stops when a
// step does not advance (a zero, negative or vanishing step, which the
// parameters of a symbol can give) or after kMaxSteps steps (a step so small
// against the segment that the loop would run for ever in practice).
class StepGuard {
 public:
  static constexpr int kMaxSteps = 100000;
  // Moves `position` on by `step`; false when the loop must stop instead.
  bool Advance(double& position, double step) {
    double next = position + step;
    if (!(next > position) || ++m_steps >= kMaxSteps) return false;
    position = next;
    return true;
  }

 private:
  int m_steps = 0;
};

// Appends every base point in key order (the snap points of the strips).
inline void AppendBasePoints(const KvxBasePointMap& points, ZcGePoint3dArray& out) {
  for (const auto& entry : points) out.append(entry.second);
}

// Draws a two-point polyline.
void DrawLine(ZcGiWorldDraw* mode, const ZcGePoint3d& from, const ZcGePoint3d& to);

// Fills the quadrilateral q0, q1, q3, q2 of a strip segment with a hatch that
// draws itself into `mode` and is gone afterwards. With `takeDefaults` the
// hatch first takes the current properties of `defaultsFrom` (the working
// drawing when null). The hatch is drawn only when its loop is accepted.
struct StripHatch {
  const char* pattern = "";
  double scale = 1.0;
  double angle = 0.0;
  int loopType = 0;
  bool takeDefaults = false;
  ZcDbDatabase* defaultsFrom = nullptr;
};
void DrawStripHatch(ZcGiWorldDraw* mode, const StripHatch& hatch, const ZcGePoint3d& q0, const ZcGePoint3d& q1,
                    const ZcGePoint3d& q2, const ZcGePoint3d& q3);

// The material boundary's hatch of one segment (side angle `sideAngle`) by
// its type: the three ground materials (601-603) follow the drawing's current
// properties and run along the segment, the waterproofing layer (605) runs
// across the strip, any other type is "SPBDBH" at 0. The waterproofing
// contour (604) is not hatched; its caller draws none.
StripHatch BoundaryHatch(DWORD type, double sideAngle, double scale, ZcDbDatabase* database);

}  // namespace sym
}  // namespace kvx
