// Lines, circles, arcs and both kinds of polyline.
#include <cmath>

#include "host/entities/dbents.h"
#include "internal.h"

using kvx::host::DbInternals;
using kvx::host::IsFinite;
using kvx::host::kPi;

namespace kvx {
namespace host {

// Builds the matrix from an entity's object coordinate system to world. It is the identity when
// the normal is zero or already +Z; otherwise x comes from OcsXAxis and y is z × x, giving a
// right-handed frame that keeps the origin fixed. Callers invert it to bring world points and
// offsets back into the entity's plane.
ZcGeMatrix3d OcsToWorld(const ZcGeVector3d& normal) {
  ZcGeVector3d z = normal.normal();
  if (z.isZeroLength() || z.isEqualTo(ZcGeVector3d::kZAxis)) return ZcGeMatrix3d();
  ZcGeVector3d x = OcsXAxis(z);
  return ZcGeMatrix3d().setCoordSystem(ZcGePoint3d::kOrigin, x, z.crossProduct(x), z);
}

// Draws a vertex path in which a segment's bulge, tan of a quarter of its sweep, turns it into an
// arc. Straight segments gather into one polyline call, and each arc first flushes the gathered
// run and then starts a new run at its own end point.
void DrawBulgedPath(ZcGiWorldDraw* mode, const std::vector<ZcGePoint3d>& points, const std::vector<double>& bulges,
                    bool closed, const ZcGeVector3d& normal) {
  size_t n = points.size();
  if (n < 2) return;
  // A closed path adds one more segment, from the last vertex back to the first, through the (i +
  // 1) % n wrap below.
  size_t segments = closed ? n : n - 1;
  std::vector<ZcGePoint3d> run{points[0]};
  auto flush = [&]() {
    if (run.size() >= 2) mode->geometry().polyline(static_cast<uint32_t>(run.size()), run.data(), &normal);
  };
  ZcGeVector3d z = UnitNormal(normal);
  for (size_t i = 0; i < segments; ++i) {
    const ZcGePoint3d& a = points[i];
    const ZcGePoint3d& b = points[(i + 1) % n];
    // A missing bulge counts as zero, so a bulge list shorter than the points leaves the trailing
    // segments straight.
    double bulge = i < bulges.size() ? bulges[i] : 0.0;
    double chord = a.distanceTo(b);
    // A zero or non-finite bulge, or two coincident points, draws straight. This also keeps the
    // zero chord out of the division below.
    if (bulge == 0.0 || !std::isfinite(bulge) || chord == 0.0) {
      run.push_back(b);
      continue;
    }
    flush();
    // The bulge is tan(sweep / 4), so the sweep is 4·atan(bulge). Bulge 1 gives a half circle (π),
    // and a negative bulge gives a clockwise sweep.
    double sweep = 4.0 * std::atan(bulge);
    ZcGeVector3d along = (b - a) / chord;
    ZcGeVector3d left = z.crossProduct(along);
    // Worked example: chord 2 and bulge 1 give sweep π and radius |2 / (2·sin(π/2))| = 1. The
    // centre offset, 1 / tan(π/2), is about 0, which puts the centre at the chord's midpoint.
    double radius = std::fabs(chord / (2.0 * std::sin(sweep / 2.0)));
    // The centre lies on the chord's perpendicular bisector, offset along z × along. A negative
    // sweep makes tan negative and moves the centre to the other side.
    ZcGePoint3d center = a + (b - a) * 0.5 + left * ((chord / 2.0) / std::tan(sweep / 2.0));
    // Because the arc is handed the absolute sweep, a clockwise arc is drawn from b instead. That
    // traces the same curve in the positive sense about z.
    const ZcGePoint3d& from = sweep > 0.0 ? a : b;
    mode->geometry().circularArc(center, radius, z, (from - center).normal(), std::fabs(sweep));
    // The next straight run starts at this arc's end point, so the path stays joined.
    run.assign(1, b);
  }
  flush();
}

}  // namespace host
}  // namespace kvx

// A setter that stores a value passing its check.
#define KVX_SETTER(CLASS, NAME, TYPE, MEMBER, CHECK) \
  Zcad::ErrorStatus CLASS::NAME(TYPE value) { return kvx::host::Assign(this, MEMBER, value, CHECK); }

// ---------------------------------------------------------------- line

KVX_SETTER(ZcDbLine, setStartPoint, const ZcGePoint3d&, m_start, IsFinite(value))
KVX_SETTER(ZcDbLine, setEndPoint, const ZcGePoint3d&, m_end, IsFinite(value))
KVX_SETTER(ZcDbLine, setThickness, double, m_thickness, IsFinite(value))
KVX_SETTER(ZcDbLine, setNormal, const ZcGeVector3d&, m_normal, kvx::host::IsDirection(value))

bool ZcDbLine::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  ZcGePoint3d points[2] = {m_start, m_end};
  mode->geometry().polyline(2, points, &m_normal);
  return true;
}

Zcad::ErrorStatus ZcDbLine::subTransformBy(const ZcGeMatrix3d& xform) {
  assertWriteEnabled();
  m_start.transformBy(xform);
  m_end.transformBy(xform);
  ZcGeVector3d n = m_normal;
  n.transformBy(xform);
  // The normal changes only when the transform does more than move. If the transform collapses the
  // normal to zero, the old normal is kept.
  if (!n.isZeroLength() && !kvx::host::MovesOnly(xform)) m_normal = n.normal();
  DbInternals::TransformXData(this, xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbLine::getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  points.append(m_start);
  points.append(m_end);
  return Zcad::eOk;
}

// Grip 0 is the start and grip 1 the end, in the order getGripPoints appends them. Other indexes
// are ignored, and a repeated index moves its point again.
Zcad::ErrorStatus ZcDbLine::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices) {
    if (i == 0) m_start += offset;
    if (i == 1) m_end += offset;
  }
  return Zcad::eOk;
}

// The field order must match dwgInFields exactly: start, end, thickness, normal.
Zcad::ErrorStatus ZcDbLine::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_start);
  filer->writePoint3d(m_end);
  filer->writeDouble(m_thickness);
  filer->writeVector3d(m_normal);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbLine::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  filer->readPoint3d(&m_start);
  filer->readPoint3d(&m_end);
  filer->readDouble(&m_thickness);
  filer->readVector3d(&m_normal);
  // Reads continue after a failed one, and the filer's status is what reports the failure.
  return filer->filerStatus();
}

// ---------------------------------------------------------------- circle

KVX_SETTER(ZcDbCircle, setCenter, const ZcGePoint3d&, m_center, IsFinite(value))
KVX_SETTER(ZcDbCircle, setRadius, double, m_radius, kvx::host::IsPositive(value))
KVX_SETTER(ZcDbCircle, setNormal, const ZcGeVector3d&, m_normal, kvx::host::IsDirection(value))
KVX_SETTER(ZcDbCircle, setThickness, double, m_thickness, IsFinite(value))

Zcad::ErrorStatus ZcDbCircle::getStartPoint(ZcGePoint3d& p) const {
  assertReadEnabled();
  // The start of a circle is where its OCS x axis meets it, the same point ZcDbArc::PointAt gives
  // for angle 0.
  p = m_center + kvx::host::OcsXAxis(m_normal) * m_radius;
  return Zcad::eOk;
}

bool ZcDbCircle::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  mode->geometry().circle(m_center, m_radius, m_normal);
  return true;
}

Zcad::ErrorStatus ZcDbCircle::subTransformBy(const ZcGeMatrix3d& xform) {
  // A non-uniform scale would turn the circle into an ellipse, so it is refused before the object
  // is opened for write.
  if (!xform.isUniScaledOrtho()) return Zcad::eCannotScaleNonUniformly;
  assertWriteEnabled();
  m_center.transformBy(xform);
  if (!kvx::host::MovesOnly(xform)) {
    // Example: a uniform scale of 2 takes radius 5 to 10. The normal comes out twice as long and
    // is normalized back.
    m_radius *= xform.scale();
    m_normal.transformBy(xform).normalize();
  }
  DbInternals::TransformXData(this, xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbCircle::getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  points.append(m_center);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbCircle::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices)
    if (i == 0) m_center += offset;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbCircle::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_center);
  filer->writeDouble(m_radius);
  filer->writeVector3d(m_normal);
  filer->writeDouble(m_thickness);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbCircle::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  filer->readPoint3d(&m_center);
  filer->readDouble(&m_radius);
  filer->readVector3d(&m_normal);
  filer->readDouble(&m_thickness);
  return filer->filerStatus();
}

// ---------------------------------------------------------------- arc

ZcDbArc::ZcDbArc(const ZcGePoint3d& center, double radius, double startAngle, double endAngle)
    : m_center(center),
      m_radius(radius),
      m_startAngle(kvx::host::NormalizeAngle(startAngle)),
      m_endAngle(kvx::host::NormalizeAngle(endAngle)) {}

KVX_SETTER(ZcDbArc, setCenter, const ZcGePoint3d&, m_center, IsFinite(value))
KVX_SETTER(ZcDbArc, setRadius, double, m_radius, kvx::host::IsPositive(value))
KVX_SETTER(ZcDbArc, setNormal, const ZcGeVector3d&, m_normal, kvx::host::IsDirection(value))
KVX_SETTER(ZcDbArc, setThickness, double, m_thickness, IsFinite(value))

Zcad::ErrorStatus ZcDbArc::setStartAngle(double angle) {
  if (!IsFinite(angle)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  // Stored through NormalizeAngle, as the constructor and dwgInFields also do, so sweep() always
  // works from normalized values.
  m_startAngle = kvx::host::NormalizeAngle(angle);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbArc::setEndAngle(double angle) {
  if (!IsFinite(angle)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_endAngle = kvx::host::NormalizeAngle(angle);
  return Zcad::eOk;
}

double ZcDbArc::sweep() const {
  // The sweep is the counterclockwise angle from start to end, and equal angles mean a full circle
  // rather than an empty arc. Example: start π/2 and end π give π/2.
  double d = kvx::host::NormalizeAngle(m_endAngle - m_startAngle);
  return d == 0.0 ? 2.0 * kPi : d;
}

ZcGePoint3d ZcDbArc::PointAt(double angle) const {
  // Angles are measured in the arc's plane from the OCS x axis toward normal × x, so angle 0 is
  // the point ZcDbCircle::getStartPoint uses.
  ZcGeVector3d x = kvx::host::OcsXAxis(m_normal);
  ZcGeVector3d y = m_normal.normal().crossProduct(x);
  return m_center + (x * std::cos(angle) + y * std::sin(angle)) * m_radius;
}

Zcad::ErrorStatus ZcDbArc::getStartPoint(ZcGePoint3d& p) const {
  assertReadEnabled();
  p = PointAt(m_startAngle);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbArc::getEndPoint(ZcGePoint3d& p) const {
  assertReadEnabled();
  p = PointAt(m_endAngle);
  return Zcad::eOk;
}

bool ZcDbArc::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  // Drawn from the start point's direction through sweep(), so an arc whose two angles are equal
  // draws as a full circle.
  mode->geometry().circularArc(m_center, m_radius, m_normal, (PointAt(m_startAngle) - m_center).normal(), sweep());
  return true;
}

Zcad::ErrorStatus ZcDbArc::subTransformBy(const ZcGeMatrix3d& xform) {
  if (!xform.isUniScaledOrtho()) return Zcad::eCannotScaleNonUniformly;
  assertWriteEnabled();
  // The xdata is transformed first because the move-only branch returns early.
  DbInternals::TransformXData(this, xform);
  if (kvx::host::MovesOnly(xform)) {  // (its angles as they were, not taken back from moved points)
    m_center.transformBy(xform);
    return Zcad::eOk;
  }
  // The end points are taken before the centre, radius and normal change, because PointAt reads
  // those members.
  ZcGePoint3d start = xform * PointAt(m_startAngle), end = xform * PointAt(m_endAngle);
  if (xform.det() < 0.0) std::swap(start, end);  // a mirror turns the arc around
  m_center.transformBy(xform);
  m_radius *= xform.scale();
  m_normal.transformBy(xform).normalize();
  // The x axis is derived again from the new normal, so the angles are measured again in the new
  // frame rather than turned by a fixed amount.
  ZcGeVector3d x = kvx::host::OcsXAxis(m_normal), y = m_normal.crossProduct(x);
  auto angleOf = [&](const ZcGePoint3d& p) {
    ZcGeVector3d v = p - m_center;
    return kvx::host::NormalizeAngle(std::atan2(v.dotProduct(y), v.dotProduct(x)));
  };
  // Example, with centre at the origin, normal +Z and the OCS x axis along world x: mirroring x →
  // −x maps a 0 to π/2 arc's ends (r,0) and (0,r) to (−r,0) and (0,r). After the swap the start is
  // (0,r) at π/2 and the end (−r,0) at π, still a counterclockwise quarter.
  m_startAngle = angleOf(start);
  m_endAngle = angleOf(end);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbArc::getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  points.append(m_center);
  points.append(PointAt(m_startAngle));
  points.append(PointAt(m_endAngle));
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbArc::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  // Grip 0 is the centre, 1 the start and 2 the end. Moving the centre keeps both angles, so the
  // arc moves whole. Moving an end keeps the radius and changes only that end's angle, measured
  // from the current centre.
  ZcGeVector3d x = kvx::host::OcsXAxis(m_normal), y = m_normal.normal().crossProduct(x);
  auto angleOf = [&](const ZcGePoint3d& p) {
    ZcGeVector3d v = p - m_center;
    return kvx::host::NormalizeAngle(std::atan2(v.dotProduct(y), v.dotProduct(x)));
  };
  for (int i : indices) {
    if (i == 0) m_center += offset;
    if (i == 1) m_startAngle = angleOf(PointAt(m_startAngle) + offset);
    if (i == 2) m_endAngle = angleOf(PointAt(m_endAngle) + offset);
  }
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbArc::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_center);
  filer->writeDouble(m_radius);
  filer->writeDouble(m_startAngle);
  filer->writeDouble(m_endAngle);
  filer->writeVector3d(m_normal);
  filer->writeDouble(m_thickness);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbArc::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  filer->readPoint3d(&m_center);
  filer->readDouble(&m_radius);
  filer->readDouble(&m_startAngle);
  filer->readDouble(&m_endAngle);
  filer->readVector3d(&m_normal);
  filer->readDouble(&m_thickness);
  // Angles read from a file are normalized as the setters would, keeping sweep() consistent.
  m_startAngle = kvx::host::NormalizeAngle(m_startAngle);
  m_endAngle = kvx::host::NormalizeAngle(m_endAngle);
  return filer->filerStatus();
}

// ---------------------------------------------------------------- lightweight polyline

Zcad::ErrorStatus ZcDbPolyline::addVertexAt(unsigned int index, const ZcGePoint2d& point, double bulge,
                                            double startWidth, double endWidth) {
  // All five values are checked before the object is opened for write, so a rejected call changes
  // nothing.
  if (!IsFinite(point.x) || !IsFinite(point.y) || !IsFinite(bulge) || !IsFinite(startWidth) || !IsFinite(endWidth))
    return Zcad::eInvalidInput;
  assertWriteEnabled();
  // An index past the end appends. Example: inserting at 10 into 3 vertices puts the new vertex at
  // position 3.
  size_t at = index < m_vertices.size() ? index : m_vertices.size();
  m_vertices.insert(m_vertices.begin() + at, Vertex{point, bulge, startWidth, endWidth});
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::removeVertexAt(unsigned int index) {
  if (index >= m_vertices.size()) return Zcad::eInvalidIndex;
  assertWriteEnabled();
  m_vertices.erase(m_vertices.begin() + index);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::getPointAt(unsigned int index, ZcGePoint2d& point) const {
  assertReadEnabled();
  if (index >= m_vertices.size()) return Zcad::eInvalidIndex;
  point = m_vertices[index].point;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::getPointAt(unsigned int index, ZcGePoint3d& point) const {
  assertReadEnabled();
  if (index >= m_vertices.size()) return Zcad::eInvalidIndex;
  const ZcGePoint2d& p = m_vertices[index].point;
  // The 2D vertex is lifted to the elevation in the polyline's OCS and then taken to world.
  point = kvx::host::OcsToWorld(m_normal) * ZcGePoint3d(p.x, p.y, m_elevation);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::setPointAt(unsigned int index, const ZcGePoint2d& point) {
  if (index >= m_vertices.size()) return Zcad::eInvalidIndex;
  if (!IsFinite(point.x) || !IsFinite(point.y)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_vertices[index].point = point;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::getBulgeAt(unsigned int index, double& bulge) const {
  if (index >= m_vertices.size()) return Zcad::eInvalidIndex;
  bulge = m_vertices[index].bulge;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::setBulgeAt(unsigned int index, double bulge) {
  if (index >= m_vertices.size()) return Zcad::eInvalidIndex;
  if (!IsFinite(bulge)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_vertices[index].bulge = bulge;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const {
  if (index >= m_vertices.size()) return Zcad::eInvalidIndex;
  startWidth = m_vertices[index].startWidth;
  endWidth = m_vertices[index].endWidth;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::setWidthsAt(unsigned int index, double startWidth, double endWidth) {
  if (index >= m_vertices.size()) return Zcad::eInvalidIndex;
  if (!IsFinite(startWidth) || !IsFinite(endWidth)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_vertices[index].startWidth = startWidth;
  m_vertices[index].endWidth = endWidth;
  return Zcad::eOk;
}

void ZcDbPolyline::setClosed(bool closed) {
  assertWriteEnabled();
  m_closed = closed;
}

void ZcDbPolyline::setElevation(double elevation) {
  assertWriteEnabled();
  // A non-finite elevation leaves the old one in place; the void return reports nothing.
  if (IsFinite(elevation)) m_elevation = elevation;
}

KVX_SETTER(ZcDbPolyline, setNormal, const ZcGeVector3d&, m_normal, kvx::host::IsDirection(value))
KVX_SETTER(ZcDbPolyline, setConstantWidth, double, m_constantWidth, IsFinite(value))
KVX_SETTER(ZcDbPolyline, setThickness, double, m_thickness, IsFinite(value))

Zcad::ErrorStatus ZcDbPolyline::getStartPoint(ZcGePoint3d& p) const {
  // An empty polyline has no start point.
  return m_vertices.empty() ? Zcad::eDegenerateGeometry : getPointAt(0, p);
}

Zcad::ErrorStatus ZcDbPolyline::getEndPoint(ZcGePoint3d& p) const {
  if (m_vertices.empty()) return Zcad::eDegenerateGeometry;
  // A closed polyline ends where it starts, at vertex 0.
  return getPointAt(m_closed ? 0 : numVerts() - 1, p);
}

bool ZcDbPolyline::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  ZcGeMatrix3d ocs = kvx::host::OcsToWorld(m_normal);
  std::vector<ZcGePoint3d> points;
  std::vector<double> bulges;
  for (const Vertex& v : m_vertices) {
    // Each vertex goes to world here, so DrawBulgedPath gets world points along with the
    // polyline's normal.
    points.push_back(ocs * ZcGePoint3d(v.point.x, v.point.y, m_elevation));
    bulges.push_back(v.bulge);
  }
  kvx::host::DrawBulgedPath(mode, points, bulges, m_closed, m_normal);
  return true;
}

Zcad::ErrorStatus ZcDbPolyline::subTransformBy(const ZcGeMatrix3d& xform) {
  bool bulged = false;
  // Only a vertex with a bulge blocks a non-uniform transform, since straight segments can follow
  // it.
  for (const Vertex& v : m_vertices) bulged = bulged || v.bulge != 0.0;
  if (bulged && !xform.isUniScaledOrtho()) return Zcad::eCannotScaleNonUniformly;
  assertWriteEnabled();
  DbInternals::TransformXData(this, xform);
  if (kvx::host::MovesOnly(xform)) {
    // (The move in its own coordinates: its normal, bulges and widths stay.)
    ZcGeVector3d by = xform.translation();
    by.transformBy(kvx::host::OcsToWorld(m_normal).inverse());
    // Example: with normal +Z the OCS matrix is the identity, so a move by (1,2,3) shifts each
    // vertex by (1,2) and raises the elevation by 3.
    for (Vertex& v : m_vertices) v.point.set(v.point.x + by.x, v.point.y + by.y);
    m_elevation += by.z;
    return Zcad::eOk;
  }
  ZcGeMatrix3d ocs = kvx::host::OcsToWorld(m_normal);
  ZcGeVector3d normal = m_normal;
  normal.transformBy(xform).normalize();
  // If the transform collapses the normal, the old normal is kept so that the OCS stays defined.
  if (normal.isZeroLength()) normal = m_normal;
  ZcGeMatrix3d back = kvx::host::OcsToWorld(normal).inverse();
  bool mirrored = xform.det() < 0.0;
  double scale = xform.scale();
  for (size_t i = 0; i < m_vertices.size(); ++i) {
    Vertex& v = m_vertices[i];
    // Each vertex goes from the old OCS to world, through xform, and into the new OCS. Vertex 0's
    // height in the new frame becomes the elevation.
    ZcGePoint3d p = back * (xform * (ocs * ZcGePoint3d(v.point.x, v.point.y, m_elevation)));
    v.point.set(p.x, p.y);
    if (i == 0) m_elevation = p.z;
    // A mirror reverses the direction of travel round each arc, so each bulge changes sign.
    if (mirrored) v.bulge = -v.bulge;
    if (v.startWidth > 0.0) v.startWidth *= scale;
    if (v.endWidth > 0.0) v.endWidth *= scale;
  }
  m_normal = normal;
  m_constantWidth *= scale;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray&, ZcDbIntArray&) const {
  // Grip i is vertex i in world coordinates, the index moveGripPointsAt expects.
  for (unsigned int i = 0; i < numVerts(); ++i) {
    ZcGePoint3d p;
    getPointAt(i, p);
    points.append(p);
  }
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  ZcGeVector3d local = offset;
  // The world offset is taken into the OCS and only its x and y are applied, so a grip move never
  // changes the elevation.
  local.transformBy(kvx::host::OcsToWorld(m_normal).inverse());
  for (int i : indices)
    if (i >= 0 && i < static_cast<int>(m_vertices.size())) {
      m_vertices[i].point.x += local.x;
      m_vertices[i].point.y += local.y;
    }
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbPolyline::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writeBool(m_closed);
  filer->writeDouble(m_elevation);
  filer->writeVector3d(m_normal);
  filer->writeDouble(m_constantWidth);
  filer->writeDouble(m_thickness);
  // The count comes before the vertices so that dwgInFields knows how many to read.
  filer->writeUInt32(numVerts());
  for (const Vertex& v : m_vertices) {
    filer->writePoint2d(v.point);
    filer->writeDouble(v.bulge);
    filer->writeDouble(v.startWidth);
    filer->writeDouble(v.endWidth);
  }
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbPolyline::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  uint32_t count = 0;
  filer->readBool(&m_closed);
  filer->readDouble(&m_elevation);
  filer->readVector3d(&m_normal);
  filer->readDouble(&m_constantWidth);
  filer->readDouble(&m_thickness);
  filer->readUInt32(&count);
  std::vector<Vertex> vertices;
  // Reading stops at the first filer error. The vertex list is replaced only when every read
  // succeeded, so a truncated file keeps the previous vertices.
  for (uint32_t i = 0; i < count && filer->filerStatus() == Zcad::eOk; ++i) {
    Vertex v;
    filer->readPoint2d(&v.point);
    filer->readDouble(&v.bulge);
    filer->readDouble(&v.startWidth);
    filer->readDouble(&v.endWidth);
    vertices.push_back(v);
  }
  if (filer->filerStatus() == Zcad::eOk) m_vertices = std::move(vertices);
  return filer->filerStatus();
}

// ---------------------------------------------------------------- 2D polyline and its vertices

KVX_SETTER(ZcDb2dVertex, setPosition, const ZcGePoint3d&, m_position, IsFinite(value))
KVX_SETTER(ZcDb2dVertex, setBulge, double, m_bulge, IsFinite(value))
KVX_SETTER(ZcDb2dVertex, setStartWidth, double, m_startWidth, IsFinite(value))
KVX_SETTER(ZcDb2dVertex, setEndWidth, double, m_endWidth, IsFinite(value))

Zcad::ErrorStatus ZcDb2dVertex::subTransformBy(const ZcGeMatrix3d& xform) {
  assertWriteEnabled();
  m_position.transformBy(xform);
  // As with ZcDbPolyline, a mirror flips the bulge's sign.
  if (xform.det() < 0.0) m_bulge = -m_bulge;
  DbInternals::TransformXData(this, xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDb2dVertex::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writePoint3d(m_position);
  filer->writeDouble(m_bulge);
  filer->writeDouble(m_startWidth);
  filer->writeDouble(m_endWidth);
  filer->writeInt16(static_cast<int16_t>(m_type));
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDb2dVertex::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  int16_t type = 0;
  filer->readPoint3d(&m_position);
  filer->readDouble(&m_bulge);
  filer->readDouble(&m_startWidth);
  filer->readDouble(&m_endWidth);
  filer->readInt16(&type);
  // A type outside 0 to 3 read from a file falls back to k2dVertex.
  m_type = type >= 0 && type <= 3 ? static_cast<ZcDb::Vertex2dType>(type) : ZcDb::k2dVertex;
  return filer->filerStatus();
}

ZcDb2dPolyline::~ZcDb2dPolyline() {
  // Vertices are deleted only while the polyline is not database-resident; once resident it leaves
  // them alone.
  if (!isDatabaseResident())
    for (ZcDb2dVertex* v : m_vertices) delete v;
}

void ZcDb2dPolyline::forEachOwned(const std::function<void(ZcDbObject*)>& visit) const {
  for (ZcDb2dVertex* v : m_vertices) visit(v);
}

Zcad::ErrorStatus ZcDb2dPolyline::appendVertex(ZcDbObjectId& id, ZcDb2dVertex* vertex) {
  return kvx::host::AppendOwned(this, m_vertices, vertex, id);
}

ZcDbObjectIterator* ZcDb2dPolyline::vertexIterator() const {
  return new ZcDbObjectIterator(kvx::host::LiveOwned(m_vertices));
}

// Counts what LiveOwned returns, not m_vertices.size().
int ZcDb2dPolyline::numVertices() const { return static_cast<int>(kvx::host::LiveOwned(m_vertices).size()); }

Zcad::ErrorStatus ZcDb2dPolyline::setPolyType(ZcDb::Poly2dType type) {
  // Only types from k2dSimplePoly to k2dCubicSplinePoly, inclusive, are accepted.
  return kvx::host::Assign(this, m_type, type, type >= ZcDb::k2dSimplePoly && type <= ZcDb::k2dCubicSplinePoly);
}

Zcad::ErrorStatus ZcDb2dPolyline::makeClosed() {
  assertWriteEnabled();
  m_closed = true;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDb2dPolyline::makeOpen() {
  assertWriteEnabled();
  m_closed = false;
  return Zcad::eOk;
}

KVX_SETTER(ZcDb2dPolyline, setElevation, double, m_elevation, IsFinite(value))
KVX_SETTER(ZcDb2dPolyline, setNormal, const ZcGeVector3d&, m_normal, kvx::host::IsDirection(value))
KVX_SETTER(ZcDb2dPolyline, setThickness, double, m_thickness, IsFinite(value))
KVX_SETTER(ZcDb2dPolyline, setDefaultStartWidth, double, m_startWidth, IsFinite(value))
KVX_SETTER(ZcDb2dPolyline, setDefaultEndWidth, double, m_endWidth, IsFinite(value))

Zcad::ErrorStatus ZcDb2dPolyline::getStartPoint(ZcGePoint3d& p) const {
  assertReadEnabled();
  // The first vertex that is not erased is the start, since erased vertices stay in m_vertices.
  for (ZcDb2dVertex* v : m_vertices)
    if (!v->isErased()) {
      p = v->m_position;
      return Zcad::eOk;
    }
  return Zcad::eDegenerateGeometry;
}

Zcad::ErrorStatus ZcDb2dPolyline::getEndPoint(ZcGePoint3d& p) const {
  assertReadEnabled();
  // A closed polyline ends at its start point.
  if (m_closed) return getStartPoint(p);
  for (auto it = m_vertices.rbegin(); it != m_vertices.rend(); ++it)
    if (!(*it)->isErased()) {
      p = (*it)->m_position;
      return Zcad::eOk;
    }
  return Zcad::eDegenerateGeometry;
}

bool ZcDb2dPolyline::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  std::vector<ZcGePoint3d> points;
  std::vector<double> bulges;
  for (ZcDb2dVertex* v : m_vertices) {
    // Erased vertices are skipped for both lists together, so each point keeps its own bulge at
    // the same index.
    if (v->isErased()) continue;
    points.push_back(v->m_position);
    bulges.push_back(v->m_bulge);
  }
  kvx::host::DrawBulgedPath(mode, points, bulges, m_closed, m_normal);
  return true;
}

Zcad::ErrorStatus ZcDb2dPolyline::subTransformBy(const ZcGeMatrix3d& xform) {
  // (An arc stretched unevenly is no arc: a bulge cannot follow it.)
  bool bulged = false;
  // A bulge on an erased vertex does not count, since that vertex is never drawn.
  for (const ZcDb2dVertex* v : m_vertices) bulged = bulged || (!v->isErased() && v->m_bulge != 0.0);
  if (bulged && !xform.isUniScaledOrtho()) return Zcad::eCannotScaleNonUniformly;
  assertWriteEnabled();
  // (Its vertices, each changed as an edit of its own would change it: a
  // save writes them anew, not as their file held them.)
  for (ZcDb2dVertex* v : m_vertices) {
    v->m_position.transformBy(xform);
    // A mirror flips each bulge, as in ZcDbPolyline.
    if (xform.det() < 0.0) v->m_bulge = -v->m_bulge;
    DbInternals::TransformXData(v, xform);
    DbInternals::ChangedByOwner(v);
  }
  // (The elevation is where the plane of its vertices stands along its
  // normal: the image of a point of that plane, in the image's plane.)
  ZcGePoint3d plane = kvx::host::OcsToWorld(m_normal) * ZcGePoint3d(0.0, 0.0, m_elevation);
  // A pure move keeps the normal. A collapsed normal falls back to +Z.
  if (!kvx::host::MovesOnly(xform)) {
    m_normal.transformBy(xform).normalize();
    if (m_normal.isZeroLength()) m_normal = ZcGeVector3d::kZAxis;
  }
  // Example: with normal +Z, elevation 5 and a move by (0,0,2), the plane point (0,0,5) maps to
  // (0,0,7) and the elevation becomes 7.
  m_elevation = (kvx::host::OcsToWorld(m_normal).inverse() * plane.transformBy(xform)).z;
  DbInternals::TransformXData(this, xform);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDb2dPolyline::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writeInt16(static_cast<int16_t>(m_type));
  filer->writeBool(m_closed);
  filer->writeDouble(m_elevation);
  filer->writeVector3d(m_normal);
  filer->writeDouble(m_thickness);
  filer->writeDouble(m_startWidth);
  filer->writeDouble(m_endWidth);
  kvx::host::WriteOwned(filer, m_vertices);  // the vertices travel with the polyline
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDb2dPolyline::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  int16_t type = 0;
  filer->readInt16(&type);
  filer->readBool(&m_closed);
  filer->readDouble(&m_elevation);
  filer->readVector3d(&m_normal);
  filer->readDouble(&m_thickness);
  filer->readDouble(&m_startWidth);
  filer->readDouble(&m_endWidth);
  // A type outside 0 to 3 becomes k2dSimplePoly. The owned vertices are read last, in the order
  // dwgOutFields wrote them.
  m_type = type >= 0 && type <= 3 ? static_cast<ZcDb::Poly2dType>(type) : ZcDb::k2dSimplePoly;
  return kvx::host::ReadOwned(filer, this, m_vertices);
}
