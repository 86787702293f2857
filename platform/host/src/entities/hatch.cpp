// Hatches and the host's hatch patterns.
#include <algorithm>
#include <cmath>

#include "host/entities/dbhatch.h"
#include "internal.h"

using kvx::host::HatchPattern;
using kvx::host::HatchPatternLine;
using kvx::host::kPi;

namespace kvx {
namespace host {

// Names match without regard to case, and a null or unknown name gives null. The result points
// into a table that lives as long as the program. Each line is angle in degrees, origin x and y,
// offset along and across the line, then dashes: a positive length draws, a negative one skips and
// zero marks a dot.
const HatchPattern* FindHatchPattern(const char* name) {
  // Pattern units; a hatch multiplies them by its pattern scale.
  static const HatchPattern patterns[] = {
      {"SOLID", true, {}},
      {"ANSI31", false, {{45.0, 0.0, 0.0, 0.0, 3.175, {}}}},
      // Material boundary: plain diagonal strokes.
      {"SPBDBH", false, {{45.0, 0.0, 0.0, 0.0, 2.0, {}}}},
      // Linear hatch: lines along the strip.
      {"SPBDLINE", false, {{0.0, 0.0, 0.0, 0.0, 1.0, {}}}},
      // Ground: dashed diagonals with short cross dashes.
      {"SPBDGRND", false, {{45.0, 0.0, 0.0, 0.0, 2.0, {3.0, -1.5}}, {135.0, 0.0, 0.0, 0.0, 4.0, {1.0, -3.0}}}},
      // Insulation: a diagonal cross hatch.
      {"SPBDINSL", false, {{45.0, 0.0, 0.0, 0.0, 3.0, {}}, {135.0, 0.0, 0.0, 0.0, 3.0, {}}}},
  };
  if (name == nullptr) return nullptr;
  for (const HatchPattern& p : patterns)
    if (CString(p.name.c_str()).CompareNoCase(name) == 0) return &p;
  return nullptr;
}

std::vector<HatchPatternLine> PatternLinesOf(const ZcDbHatch& hatch, double& scale) {
  // Scale starts at 1, so a user-defined pattern, whose spacing is already in drawing units, is
  // not scaled again.
  scale = 1.0;
  std::vector<HatchPatternLine> lines;
  if (hatch.patternType() == ZcDbHatch::kUserDefined) {
    // Lines the pattern space apart, crossed by as many at right angles when doubled.
    lines.push_back({0.0, 0.0, 0.0, 0.0, hatch.patternSpace(), {}});
    if (hatch.patternDouble()) lines.push_back({90.0, 0.0, 0.0, 0.0, hatch.patternSpace(), {}});
    return lines;
  }
  // An unknown name leaves the lines empty while the scale is still set; SOLID has no lines at
  // all.
  if (const HatchPattern* pattern = FindHatchPattern(hatch.patternName())) lines = pattern->lines;
  scale = hatch.patternScale();
  return lines;
}

}  // namespace host
}  // namespace kvx

namespace {

typedef std::vector<ZcGePoint2d> Ring;

// Pattern lines times loop edges that a hatch may clip.
constexpr double kMaxClipWork = 5e7;

// The z part of the 2D cross product: positive when b lies counterclockwise of a, so its sign
// tells on which side of a line a point lies.
double Cross(const ZcGeVector2d& a, const ZcGeVector2d& b) { return a.x * b.y - a.y * b.x; }

// A loop as straight segments; arcs are split into steps of at most 11.25 degrees.
Ring Flatten(const ZcDbHatch::Loop& loop) {
  // The ring is open: its last point joins its first, and that closing edge takes the last bulge
  // like any other. Missing bulges count as 0.
  Ring ring;
  size_t n = loop.vertices.size();
  for (size_t i = 0; i < n; ++i) {
    const ZcGePoint2d& a = loop.vertices[i];
    const ZcGePoint2d& b = loop.vertices[(i + 1) % n];
    ring.push_back(a);
    double bulge = i < loop.bulges.size() ? loop.bulges[i] : 0.0;
    double chord = a.distanceTo(b);
    if (bulge == 0.0 || !std::isfinite(bulge) || chord == 0.0) continue;
    // A bulge is the tangent of a quarter of the arc's sweep, so bulge 1 gives a sweep of pi, a
    // half circle.
    double sweep = 4.0 * std::atan(bulge);
    ZcGeVector2d along = (b - a) * (1.0 / chord), left(-along.y, along.x);
    // The center lies off the chord's midpoint by half the chord over the tangent of half the
    // sweep. For a half circle that is 0, so the center is the midpoint.
    double offset = (chord / 2.0) / std::tan(sweep / 2.0);
    ZcGePoint2d center = a + (b - a) * 0.5 + left * offset;
    double start = std::atan2(a.y - center.y, a.x - center.x), radius = center.distanceTo(a);
    // A half circle needs ceil(pi / (pi/16)) = 16 steps, adding 15 points between its ends; any
    // arc gets at least 2 steps.
    int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 16.0))));
    for (int k = 1; k < steps; ++k) {
      double t = start + sweep * k / steps;
      ring.emplace_back(center.x + radius * std::cos(t), center.y + radius * std::sin(t));
    }
  }
  return ring;
}

// Where a line p0 + dir * u crosses the rings, as sorted parameters; an edge
// counts when its ends lie on different sides of the line.
std::vector<double> Crossings(const std::vector<Ring>& rings, const ZcGePoint2d& p0, const ZcGeVector2d& dir) {
  // The sorted parameters pair up into inside spans. Because all rings are crossed together, the
  // even-odd rule lets an inner loop cut a hole.
  std::vector<double> us;
  for (const Ring& ring : rings) {
    for (size_t i = 0; i < ring.size(); ++i) {
      const ZcGePoint2d& a = ring[i];
      const ZcGePoint2d& b = ring[(i + 1) % ring.size()];
      double sa = Cross(dir, a - p0), sb = Cross(dir, b - p0);
      // A point on the line counts as the non-positive side, so a vertex touching the line is
      // counted once rather than by both of its edges.
      if ((sa > 0.0) == (sb > 0.0)) continue;
      double denom = Cross(dir, b - a);
      if (denom == 0.0) continue;
      // This solves p0 + dir * u against the edge's line; a parallel edge, whose denominator is 0,
      // is skipped above.
      us.push_back(Cross(a - p0, b - a) / denom);
    }
  }
  std::sort(us.begin(), us.end());
  return us;
}

// The pattern of a hatch as line families in drawing units.
std::vector<HatchPatternLine> Families(const ZcDbHatch& hatch) {
  double s = 1.0;
  // Only lengths are scaled; angles stay as the pattern gives them.
  std::vector<HatchPatternLine> lines = kvx::host::PatternLinesOf(hatch, s);
  for (HatchPatternLine& line : lines) {
    line.originX *= s;
    line.originY *= s;
    line.offsetX *= s;
    line.offsetY *= s;
    for (double& d : line.dashes) d *= s;
  }
  return lines;
}

// Draws the pattern lines inside the rings; false (nothing drawn) when the
// pattern would need more than kMaxHatchPieces pieces.
void DrawPattern(ZcGiWorldDraw* mode, const ZcDbHatch& hatch, const std::vector<Ring>& rings, const ZcGeMatrix3d& ocs) {
  std::vector<HatchPatternLine> families = Families(hatch);
  // With no ring points the box stays inverted and its diagonal is infinite, so the function
  // returns without drawing.
  ZcGePoint2d lo(HUGE_VAL, HUGE_VAL), hi(-HUGE_VAL, -HUGE_VAL);
  for (const Ring& ring : rings)
    for (const ZcGePoint2d& p : ring) {
      lo.set(std::min(lo.x, p.x), std::min(lo.y, p.y));
      hi.set(std::max(hi.x, p.x), std::max(hi.y, p.y));
    }
  double diagonal = lo.distanceTo(hi);
  size_t edges = 0;
  for (const Ring& ring : rings) edges += ring.size();
  if (!std::isfinite(diagonal)) return;
  struct Family {
    ZcGePoint2d base;
    ZcGeVector2d dir, perp, step;
    double spacing = 0.0;
    long first = 0, last = -1;
    std::vector<double> dashes;
    double period = 0.0;
  };
  std::vector<Family> plan;
  double estimate = 0.0, work = 0.0;
  double rotation = hatch.patternAngle();
  for (const HatchPatternLine& line : families) {
    Family f;
    // Each family's direction adds the hatch's pattern angle to its own. Its base point is the
    // pattern origin turned by the hatch angle alone.
    double a = line.angle * kPi / 180.0 + rotation;
    f.dir = ZcGeVector2d(std::cos(a), std::sin(a));
    f.perp = ZcGeVector2d(-f.dir.y, f.dir.x);
    double c = std::cos(rotation), s = std::sin(rotation);
    f.base = ZcGePoint2d(line.originX * c - line.originY * s, line.originX * s + line.originY * c);
    f.step = f.dir * line.offsetX + f.perp * line.offsetY;
    f.spacing = line.offsetY;
    // A spacing of nearly 0, or a non-finite one, would need endless lines, so the family is
    // dropped.
    if (!(std::fabs(f.spacing) > 1e-9) || !std::isfinite(f.spacing)) continue;
    double tmin = HUGE_VAL, tmax = -HUGE_VAL;
    for (const Ring& ring : rings)
      for (const ZcGePoint2d& p : ring) {
        // t is each ring point's distance across the family's lines, so tmin to tmax is the band
        // the lines must cover.
        double t = (p - f.base).x * f.perp.x + (p - f.base).y * f.perp.y;
        tmin = std::min(tmin, t);
        tmax = std::max(tmax, t);
      }
    // With spacing 3, tmin -4 and tmax 10 give k0 = ceil(-1.33) = -1 and k1 = floor(3.33) = 3,
    // five lines.
    double k0 = std::ceil(std::min(tmin, tmax) / std::fabs(f.spacing)), k1 = std::floor(std::max(tmin, tmax) / std::fabs(f.spacing));
    double count = k1 - k0 + 1.0;
    f.dashes = line.dashes;
    for (double d : f.dashes) f.period += std::fabs(d);
    // A solid line costs one piece; a dashed one costs the dash count times the periods along the
    // box's diagonal plus one. Diagonal 100 with dashes 3 and -1.5 gives ceil(100/4.5 + 1) * 2 =
    // 48.
    double pieces = f.dashes.empty() || f.period <= 0.0 ? 1.0 : std::ceil(diagonal / f.period + 1.0) * f.dashes.size();
    estimate += std::max(count, 0.0) * pieces;
    // The totals add up across families, and the plan is drawn only after all are counted, so one
    // dense family leaves the whole pattern undrawn. The negated tests also stop on NaN.
    work += std::max(count, 0.0) * static_cast<double>(edges);
    // Too dense (or too many loop edges to clip against): the boundary says enough.
    if (!(estimate <= kvx::host::kMaxHatchPieces) || !(work <= kMaxClipWork)) return;
    // Line k sits at k times the spacing across, so a negative spacing turns k0..k1 into -k1..-k0.
    // Spacing -3 over the band above needs k from -3 to 1.
    double sign = f.spacing < 0.0 ? -1.0 : 1.0;
    f.first = static_cast<long>(sign > 0 ? k0 : -k1);
    f.last = static_cast<long>(sign > 0 ? k1 : -k0);
    plan.push_back(f);
  }
  // Each piece goes from the pattern plane, at the hatch's elevation, through the OCS matrix to
  // world as a two-point polyline.
  auto emit = [&](const ZcGePoint2d& p0, const ZcGeVector2d& dir, double u0, double u1) {
    ZcGePoint2d a = p0 + dir * u0, b = p0 + dir * u1;
    ZcGePoint3d points[2] = {ocs * ZcGePoint3d(a.x, a.y, hatch.elevation()), ocs * ZcGePoint3d(b.x, b.y, hatch.elevation())};
    mode->geometry().polyline(2, points);
  };
  for (const Family& f : plan) {
    for (long k = f.first; k <= f.last; ++k) {
      ZcGePoint2d p0 = f.base + f.step * static_cast<double>(k);
      std::vector<double> us = Crossings(rings, p0, f.dir);
      // Each consecutive pair of crossings is one inside span; an odd last crossing is left out.
      for (size_t i = 0; i + 1 < us.size(); i += 2) {
        double u0 = us[i], u1 = us[i + 1];
        if (f.dashes.empty() || f.period <= 0.0) {
          emit(p0, f.dir, u0, u1);
          continue;
        }
        // Whole periods by count, so that far-off coordinates cannot stall the walk.
        double x0 = std::floor(u0 / f.period) * f.period;
        // x0 is the start of the period at or before u0, counted from the line's base point, so
        // dashes line up across spans. Period 4.5, u0 5 and u1 12 give x0 4.5 and two periods;
        // dashes 3 and -1.5 then draw 5 to 7.5 and 9 to 12.
        double periods = std::ceil((u1 - x0) / f.period);
        // A span that needs more periods than the piece limit is skipped on its own.
        if (!(periods <= kvx::host::kMaxHatchPieces)) continue;
        for (long i = 0; i < static_cast<long>(periods); ++i) {
          double x = x0 + static_cast<double>(i) * f.period;
          for (double d : f.dashes) {
            double len = std::fabs(d);
            if (d >= 0.0) {
              double s = std::max(x, u0), e = std::min(x + len, u1);
              // A dash must keep some length after clipping, while a dot is drawn whenever it lies
              // inside the span.
              if (d > 0.0 ? s < e : s <= e) emit(p0, f.dir, s, e);
            }
            x += len;
          }
        }
      }
    }
  }
}

}  // namespace

Zcad::ErrorStatus ZcDbHatch::setPattern(HatchPatternType type, const char* name) {
  // The type is checked for range only. The name is stored even when it is unknown, with a null
  // name stored as empty, and in that case eUnknownHatchPattern comes back with the new name
  // already in place.
  if (type < kUserDefined || type > kCustomDefined) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_patternType = type;
  m_patternName = name ? name : "";
  if (type == kUserDefined || kvx::host::FindHatchPattern(name) != nullptr) return Zcad::eOk;
  return Zcad::eUnknownHatchPattern;
}

Zcad::ErrorStatus ZcDbHatch::setPatternScale(double scale) {
  return kvx::host::Assign(this, m_patternScale, scale, kvx::host::IsPositive(scale));
}

Zcad::ErrorStatus ZcDbHatch::setPatternAngle(double angle) {
  // The angle only has to be finite, so negative angles and angles of more than a turn pass.
  return kvx::host::Assign(this, m_patternAngle, angle, std::isfinite(angle));
}

Zcad::ErrorStatus ZcDbHatch::setPatternSpace(double space) {
  return kvx::host::Assign(this, m_patternSpace, space, kvx::host::IsPositive(space));
}

Zcad::ErrorStatus ZcDbHatch::setPatternDouble(bool isDouble) {
  return kvx::host::Assign(this, m_patternDouble, isDouble);
}

Zcad::ErrorStatus ZcDbHatch::setHatchStyle(HatchStyle style) {
  return kvx::host::Assign(this, m_style, style, style >= kNormal && style <= kIgnore);
}

Zcad::ErrorStatus ZcDbHatch::setAssociative(bool associative) {
  return kvx::host::Assign(this, m_associative, associative);
}

Zcad::ErrorStatus ZcDbHatch::setNormal(const ZcGeVector3d& normal) {
  // The check is made on the given vector, while the stored value is its unit form.
  return kvx::host::Assign(this, m_normal, normal.normal(), kvx::host::IsDirection(normal));
}

Zcad::ErrorStatus ZcDbHatch::setElevation(double elevation) {
  return kvx::host::Assign(this, m_elevation, elevation, std::isfinite(elevation));
}

bool ZcDbHatch::isSolidFill() const {
  const HatchPattern* pattern = kvx::host::FindHatchPattern(m_patternName.c_str());
  // A user-defined hatch is never solid, even when its name is SOLID, and an unknown name is not
  // solid.
  return m_patternType != kUserDefined && pattern != nullptr && pattern->solid;
}

Zcad::ErrorStatus ZcDbHatch::appendLoop(int loopType, const ZcGePoint2dArray& vertices, const ZcGeDoubleArray& bulges) {
  // A loop needs at least two points. Bulges are either absent or one per vertex, the last one
  // belonging to the closing edge, and every number must be finite. The loop type is not checked.
  if (vertices.length() < 2) return Zcad::eInvalidInput;
  if (!bulges.isEmpty() && bulges.length() != vertices.length()) return Zcad::eInvalidInput;
  for (const ZcGePoint2d& p : vertices)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Zcad::eInvalidInput;
  for (double b : bulges)
    if (!std::isfinite(b)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_loops.push_back(Loop{loopType, {vertices.begin(), vertices.end()}, {bulges.begin(), bulges.end()}});
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbHatch::getLoopAt(int index, int& loopType, ZcGePoint2dArray& vertices, ZcGeDoubleArray& bulges) const {
  assertReadEnabled();
  if (index < 0 || index >= numLoops()) return Zcad::eInvalidIndex;
  const Loop& loop = m_loops[index];
  loopType = loop.type;
  // The output arrays are emptied first, so their old content never mixes with the loop's.
  vertices.removeAll();
  bulges.removeAll();
  for (const ZcGePoint2d& p : loop.vertices) vertices.append(p);
  for (double b : loop.bulges) bulges.append(b);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbHatch::removeLoopAt(int index) {
  // The index is checked before the write check, so a bad index returns without it.
  if (index < 0 || index >= numLoops()) return Zcad::eInvalidIndex;
  assertWriteEnabled();
  m_loops.erase(m_loops.begin() + index);
  return Zcad::eOk;
}

bool ZcDbHatch::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  // Loops live in the hatch's own plane coordinates; the OCS matrix built from the normal carries
  // them to world.
  ZcGeMatrix3d ocs = kvx::host::OcsToWorld(m_normal);
  std::vector<Ring> rings;
  for (const Loop& loop : m_loops) rings.push_back(Flatten(loop));
  std::vector<std::vector<ZcGePoint3d>> outlines;
  for (const Ring& ring : rings) {
    std::vector<ZcGePoint3d> outline;
    for (const ZcGePoint2d& p : ring) outline.push_back(ocs * ZcGePoint3d(p.x, p.y, m_elevation));
    // The outline is saved before its closing point is added, so the fill polygon gets the open
    // ring while the boundary polyline gets the closed one.
    outlines.push_back(outline);
    outline.push_back(outline.front());
    mode->geometry().polyline(static_cast<uint32_t>(outline.size()), outline.data(), &m_normal);
  }
  if (isSolidFill()) {
    ZcGiSubEntityTraits& traits = mode->subEntityTraits();
    ZcGiFillType fill = traits.fillType();
    // The fill type is forced to always for the polygons and then restored, so later geometry
    // keeps the caller's setting.
    traits.setFillType(kZcGiFillAlways);
    for (const auto& outline : outlines)
      mode->geometry().polygon(static_cast<uint32_t>(outline.size()), outline.data());
    traits.setFillType(fill);
  } else if (!rings.empty()) {
    // A pattern is drawn only when some loop exists; the boundary above is drawn either way.
    DrawPattern(mode, *this, rings, ocs);
  }
  return true;
}

Zcad::ErrorStatus ZcDbHatch::subTransformBy(const ZcGeMatrix3d& xform) {
  // Only uniform scale with right angles is accepted, so arcs stay circular and bulges keep their
  // meaning.
  if (!xform.isUniScaledOrtho()) return Zcad::eCannotScaleNonUniformly;
  assertWriteEnabled();
  // The extended data is transformed first, before the pure move branch below returns early.
  kvx::host::DbInternals::TransformXData(this, xform);
  if (kvx::host::MovesOnly(xform)) {
    // (The move in its own coordinates: its normal, pattern and bulges stay.)
    ZcGeVector3d by = xform.translation();
    by.transformBy(kvx::host::OcsToWorld(m_normal).inverse());
    // The move, already turned into the plane's own axes, shifts the x and y of each vertex; its z
    // goes to the elevation.
    for (Loop& loop : m_loops)
      for (ZcGePoint2d& p : loop.vertices) p.set(p.x + by.x, p.y + by.y);
    m_elevation += by.z;
    return Zcad::eOk;
  }
  ZcGeMatrix3d ocs = kvx::host::OcsToWorld(m_normal);
  ZcGeVector3d normal = m_normal;
  normal.transformBy(xform).normalize();
  ZcGeMatrix3d back = kvx::host::OcsToWorld(normal).inverse();
  bool mirrored = xform.det() < 0.0;
  bool first = true;
  for (Loop& loop : m_loops) {
    for (ZcGePoint2d& p : loop.vertices) {
      // Each vertex goes to world, through the transform, and back into the plane of the new
      // normal. The elevation is taken from the very first vertex.
      ZcGePoint3d q = back * (xform * (ocs * ZcGePoint3d(p.x, p.y, m_elevation)));
      p.set(q.x, q.y);
      if (first) m_elevation = q.z;
      first = false;
    }
    // A mirror reverses the turning of every arc, so each bulge changes sign.
    if (mirrored)
      for (double& b : loop.bulges) b = -b;
  }
  // The plane's x axis is carried through the transform into the new plane, and its angle there is
  // how far the pattern turns. The pattern scale grows by the transform's scale.
  ZcGeVector3d x = ocs * ZcGePoint3d(1.0, 0.0, 0.0) - ZcGePoint3d::kOrigin;
  x.transformBy(xform);
  x.transformBy(back);
  m_patternAngle += std::atan2(x.y, x.x);
  m_patternScale *= xform.scale();
  m_normal = normal;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbHatch::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  // Loops are written as type, vertex count, vertices, bulge count and bulges; dwgInFields reads
  // them in this same order.
  filer->writeInt16(static_cast<int16_t>(m_patternType));
  filer->writeString(m_patternName.c_str());
  filer->writeDouble(m_patternScale);
  filer->writeDouble(m_patternAngle);
  filer->writeDouble(m_patternSpace);
  filer->writeBool(m_patternDouble);
  filer->writeInt16(static_cast<int16_t>(m_style));
  filer->writeBool(m_associative);
  filer->writeVector3d(m_normal);
  filer->writeDouble(m_elevation);
  filer->writeInt32(numLoops());
  for (const Loop& loop : m_loops) {
    filer->writeInt32(loop.type);
    filer->writeInt32(static_cast<int32_t>(loop.vertices.size()));
    for (const ZcGePoint2d& p : loop.vertices) filer->writePoint2d(p);
    filer->writeInt32(static_cast<int32_t>(loop.bulges.size()));
    for (double b : loop.bulges) filer->writeDouble(b);
  }
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbHatch::dwgInFields(ZcDbDwgFiler* filer) {
  // Scalars are read straight into the fields. Only the pattern type and style are checked,
  // falling back to kPreDefined and kNormal.
  ZcDbEntity::dwgInFields(filer);
  int16_t type = 0, style = 0;
  int32_t loops = 0;
  ZcString name;
  filer->readInt16(&type);
  filer->readString(name);
  filer->readDouble(&m_patternScale);
  filer->readDouble(&m_patternAngle);
  filer->readDouble(&m_patternSpace);
  filer->readBool(&m_patternDouble);
  filer->readInt16(&style);
  filer->readBool(&m_associative);
  filer->readVector3d(&m_normal);
  filer->readDouble(&m_elevation);
  filer->readInt32(&loops);
  m_patternType = type >= kUserDefined && type <= kCustomDefined ? static_cast<HatchPatternType>(type) : kPreDefined;
  m_patternName = name.str();
  m_style = style >= kNormal && style <= kIgnore ? static_cast<HatchStyle>(style) : kNormal;
  std::vector<Loop> read;
  // Counts come from outside: the loops end at the filer's first error.
  for (int32_t l = 0; l < loops && filer->filerStatus() == Zcad::eOk; ++l) {
    Loop loop;
    int32_t n = 0;
    filer->readInt32(&loop.type);
    filer->readInt32(&n);
    // A zero or negative count reads no vertices, and the bulge count below works the same way.
    for (int32_t i = 0; i < n && filer->filerStatus() == Zcad::eOk; ++i) {
      ZcGePoint2d p;
      filer->readPoint2d(&p);
      loop.vertices.push_back(p);
    }
    filer->readInt32(&n);
    for (int32_t i = 0; i < n && filer->filerStatus() == Zcad::eOk; ++i) {
      double b = 0.0;
      filer->readDouble(&b);
      loop.bulges.push_back(b);
    }
    read.push_back(std::move(loop));
  }
  // The read loops replace the old ones only when every read succeeded. On an error the hatch
  // keeps its previous loops and the status is returned.
  if (filer->filerStatus() == Zcad::eOk) m_loops = std::move(read);
  return filer->filerStatus();
}
