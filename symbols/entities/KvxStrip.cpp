#include "symbols/KvxStrip.h"

#include "host/entities/dbhatch.h"

namespace kvx {
namespace sym {

namespace {
// The line at offset w across a frame whose normal is `angle`, `length` long.
StripLine LineFrom(const ZcGePoint3d& origin, double w, double length, double angle) {
  return {PointInFrame(origin, w, 0.0, angle), PointInFrame(origin, w, length, angle)};
}
}  // namespace

ZcGePoint3d StripSegment::At(double a, double b) const { return PointInFrame(c, a, b, g); }

StripLine StripSegment::Edge(double w) const { return LineFrom(c, w, length, g); }
StripLine StripSegment::PreviousEdge(double w) const { return LineFrom(e, w, previousLength, l); }
StripLine StripSegment::NextEdge(double w) const { return LineFrom(d, w, nextLength, h); }

StripLine StripSegment::MitredEdge(double w) const {
  StripLine edge = Edge(w);
  StripLine mitred = edge;
  // The later line of each join goes third, so a corner takes the Z of the
  // point where the two segments meet.
  if (HasPrevious()) {
    StripLine before = PreviousEdge(w);
    MirtolClient::IntersectLines(before.start, before.end, edge.start, edge.end, &mitred.start);
  }
  if (HasNext()) {
    StripLine after = NextEdge(w);
    MirtolClient::IntersectLines(edge.start, edge.end, after.start, after.end, &mitred.end);
  }
  return mitred;
}

void DrawLine(ZcGiWorldDraw* mode, const ZcGePoint3d& from, const ZcGePoint3d& to) {
  ZcGePoint3d points[2] = {from, to};
  mode->geometry().polyline(2, points, nullptr, -1);
}

void DrawStripHatch(ZcGiWorldDraw* mode, const StripHatch& params, const ZcGePoint3d& q0, const ZcGePoint3d& q1,
                    const ZcGePoint3d& q2, const ZcGePoint3d& q3) {
  ZcDbHatch hatch;
  if (params.takeDefaults) hatch.setDatabaseDefaults(params.defaultsFrom);
  // Only the loop decides: a pattern the host does not know still leaves a
  // hatch that draws its boundary.
  hatch.setPattern(ZcDbHatch::kCustomDefined, params.pattern);
  hatch.setPatternScale(params.scale);
  hatch.setPatternAngle(params.angle);
  hatch.setNormal(ZcGeVector3d(0.0, 0.0, 1.0));
  ZcGePoint2dArray vertices;
  vertices.append(ZcGePoint2d(q0.x, q0.y));
  vertices.append(ZcGePoint2d(q1.x, q1.y));
  vertices.append(ZcGePoint2d(q3.x, q3.y));
  vertices.append(ZcGePoint2d(q2.x, q2.y));
  ZcGeDoubleArray bulges;
  for (int i = 0; i < 4; ++i) bulges.append(0.0);
  if (hatch.appendLoop(params.loopType, vertices, bulges) == Zcad::eOk) hatch.worldDraw(mode);
}

StripHatch BoundaryHatch(DWORD type, double sideAngle, double scale, ZcDbDatabase* database) {
  // Every hatch is built for its segment alone, so a path of any length
  // hatches all of its segments.
  StripHatch hatch;
  hatch.scale = scale;
  switch (type) {
    case 601: hatch.pattern = "SPBDBH"; break;
    case 602: hatch.pattern = "SPBDLINE"; break;
    case 603: hatch.pattern = "SPBDGRND"; break;
    case 605:
      hatch.pattern = "SPBDINSL";
      hatch.angle = sideAngle;
      return hatch;
    default:
      hatch.pattern = "SPBDBH";
      return hatch;
  }
  hatch.takeDefaults = true;
  hatch.defaultsFrom = database;
  hatch.angle = sideAngle + kQuarterTurn;
  hatch.loopType = 2;
  return hatch;
}

}  // namespace sym
}  // namespace kvx
