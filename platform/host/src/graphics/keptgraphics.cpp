// The drawing of entities of kinds the host does not model, from the groups
// their file held.
#include "graphics/keptgraphics.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "files/dxfcodec.h"
#include "internal.h"

namespace kvx {
namespace host {

namespace {

// A number as the file wrote it; 0 for one the host reads as 0 (too small
// for a double).
double Number(std::string_view text) {
  double value = 0.0;
  return dxf::ReadReal(text, value) ? value : 0.0;
}

// The groups of one entity, looked up by code.
class Fields {
 public:
  explicit Fields(const KeptGroups& groups) {
    m_groups.reserve(groups.size());
    for (const KeptGroups::Group& g : groups) m_groups.push_back({g.code, g.value});
  }
  size_t Size() const { return m_groups.size(); }
  int Code(size_t i) const { return m_groups[i].code; }
  std::string_view Value(size_t i) const { return m_groups[i].value; }
  double Real(size_t i) const { return Number(m_groups[i].value); }
  // The first group of a code at or after `from`; Size() when there is none.
  size_t Find(int code, size_t from = 0) const {
    while (from < m_groups.size() && m_groups[from].code != code) ++from;
    return from;
  }
  bool Has(int code) const { return Find(code) < Size(); }
  double Real(int code, double fallback) const {
    size_t i = Find(code);
    return i < Size() ? Real(i) : fallback;
  }
  int64_t Int(size_t i) const {
    int64_t value = 0;
    return dxf::ReadInteger(m_groups[i].value, value) ? value : 0;
  }
  int64_t Int(int code, int64_t fallback) const {
    size_t i = Find(code);
    return i < Size() ? Int(i) : fallback;
  }
  // The point whose X group stands at `i`: its Y and Z are the groups of the
  // next two codes that follow it directly (0 where one is missing).
  ZcGePoint3d PointAt(size_t i, size_t* end = nullptr) const {
    int code = m_groups[i].code;
    ZcGePoint3d p(Real(i), 0.0, 0.0);
    size_t next = i + 1;
    if (next < Size() && m_groups[next].code == code + 10) p.y = Real(next++);
    if (next < Size() && m_groups[next].code == code + 20) p.z = Real(next++);
    if (end != nullptr) *end = next;
    return p;
  }
  ZcGePoint3d Point(int code, const ZcGePoint3d& fallback = ZcGePoint3d::kOrigin) const {
    size_t i = Find(code);
    return i < Size() ? PointAt(i) : fallback;
  }
  // Every point of a code from `from` on, in order.
  std::vector<ZcGePoint3d> Points(int code, size_t from = 0) const {
    std::vector<ZcGePoint3d> points;
    for (size_t i = Find(code, from); i < Size(); i = Find(code, i + 1)) points.push_back(PointAt(i));
    return points;
  }
  ZcGeVector3d Normal() const {
    ZcGePoint3d n = Point(210, ZcGePoint3d(0.0, 0.0, 1.0));
    return UnitNormal(ZcGeVector3d(n.x, n.y, n.z));
  }

 private:
  struct Group {
    int code;
    std::string_view value;
  };
  std::vector<Group> m_groups;
};

void Line(ZcGiWorldDraw* mode, const std::vector<ZcGePoint3d>& points) {
  if (points.size() >= 2) mode->geometry().polyline(static_cast<uint32_t>(points.size()), points.data());
}

void Point(ZcGiWorldDraw* mode, const Fields& f) {
  ZcGePoint3d p = f.Point(10);
  Line(mode, {p, p});  // a dot: a line of no length, drawn with round ends
}

// Solids and traces: corners in object coordinates, in the order 1, 2, 4, 3,
// filled.
void Solid(ZcGiWorldDraw* mode, const Fields& f) {
  ZcGeMatrix3d toWorld = OcsToWorld(f.Normal());
  ZcGePoint3d c[4];
  for (int k = 0; k < 4; ++k) c[k] = f.Point(10 + k, k == 3 ? f.Point(12) : ZcGePoint3d::kOrigin);
  std::vector<ZcGePoint3d> outline = {c[0], c[1], c[3], c[2]};
  if (c[3] == c[2]) outline.pop_back();
  for (ZcGePoint3d& p : outline) p = toWorld * p;
  ZcGiSubEntityTraits& traits = mode->subEntityTraits();
  ZcGiFillType fill = traits.fillType();
  traits.setFillType(kZcGiFillAlways);
  mode->geometry().polygon(static_cast<uint32_t>(outline.size()), outline.data());
  traits.setFillType(fill);
}

// A 3D face: the edges its flags leave visible (bit k hides edge k + 1).
void Face(ZcGiWorldDraw* mode, const Fields& f) {
  ZcGePoint3d c[4];
  for (int k = 0; k < 4; ++k) c[k] = f.Point(10 + k, k == 3 ? f.Point(12) : ZcGePoint3d::kOrigin);
  int64_t hidden = f.Int(70, 0);
  int corners = c[3] == c[2] ? 3 : 4;
  std::vector<ZcGePoint3d> path;
  for (int k = 0; k < corners; ++k) {
    bool visible = (hidden & (int64_t{1} << (corners == 3 && k == 2 ? 3 : k))) == 0;
    if (!visible) {
      Line(mode, path);
      path.clear();
      continue;
    }
    if (path.empty()) path.push_back(c[k]);
    path.push_back(c[(k + 1) % corners]);
  }
  Line(mode, path);
}

// An ellipse or elliptic arc: the centre, the major axis (from the centre),
// the ratio of the minor axis and the parameters of its ends.
void Ellipse(ZcGiWorldDraw* mode, const Fields& f) {
  ZcGePoint3d center = f.Point(10);
  ZcGePoint3d end = f.Point(11);
  ZcGeVector3d major(end.x, end.y, end.z);
  ZcGeVector3d minor = f.Normal().crossProduct(major).normal() * (major.length() * f.Real(40, 1.0));
  double start = f.Real(41, 0.0), stop = f.Real(42, 2.0 * kPi);
  double sweep = stop - start;
  if (!(sweep > 0.0)) sweep += 2.0 * kPi;
  sweep = std::min(sweep, 2.0 * kPi);
  if (!(sweep > 0.0) || major.isZeroLength()) return;
  int steps = std::max(4, static_cast<int>(std::ceil(64.0 * sweep / (2.0 * kPi))));
  std::vector<ZcGePoint3d> points;
  for (int s = 0; s <= steps; ++s) {
    double t = start + sweep * s / steps;
    points.push_back(center + major * std::cos(t) + minor * std::sin(t));
  }
  Line(mode, points);
}

// A spline: its curve from the degree, the knots, the control points and
// their weights (de Boor's algorithm on weighted points), some points a knot
// span; without control points, the line through its fit points.
void Spline(ZcGiWorldDraw* mode, const Fields& f) {
  std::vector<ZcGePoint3d> control = f.Points(10), fit = f.Points(11);
  std::vector<double> knots, weights;
  for (size_t i = f.Find(40); i < f.Size(); i = f.Find(40, i + 1)) knots.push_back(f.Real(i));
  for (size_t i = f.Find(41); i < f.Size(); i = f.Find(41, i + 1)) weights.push_back(f.Real(i));
  int64_t degree = f.Int(71, 3);
  size_t n = control.size();
  bool fits = degree >= 1 && degree <= 32 && n > static_cast<size_t>(degree) &&
              knots.size() == n + static_cast<size_t>(degree) + 1 && (weights.empty() || weights.size() == n) &&
              std::is_sorted(knots.begin(), knots.end()) && knots[degree] < knots[n];
  for (double w : weights) fits = fits && w > 0.0;
  if (!fits) {
    if (control.empty()) Line(mode, fit);
    return;
  }
  size_t p = static_cast<size_t>(degree);
  struct Weighted {
    double x, y, z, w;
  };
  std::vector<Weighted> d(p + 1);
  auto at = [&](size_t span, double u) {
    for (size_t j = 0; j <= p; ++j) {
      size_t i = span - p + j;
      double w = weights.empty() ? 1.0 : weights[i];
      d[j] = {control[i].x * w, control[i].y * w, control[i].z * w, w};
    }
    for (size_t r = 1; r <= p; ++r)
      for (size_t j = p; j >= r; --j) {
        size_t i = span - p + j;
        double width = knots[i + p - r + 1] - knots[i];
        double a = width > 0.0 ? (u - knots[i]) / width : 0.0;
        d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                (1 - a) * d[j - 1].z + a * d[j].z, (1 - a) * d[j - 1].w + a * d[j].w};
      }
    return ZcGePoint3d(d[p].x / d[p].w, d[p].y / d[p].w, d[p].z / d[p].w);
  };
  const int kStepsPerSpan = 8;
  std::vector<ZcGePoint3d> points;
  for (size_t span = p; span < n; ++span) {
    if (!(knots[span] < knots[span + 1])) continue;
    for (int s = points.empty() ? 0 : 1; s <= kStepsPerSpan; ++s)
      points.push_back(at(span, knots[span] + (knots[span + 1] - knots[span]) * s / kStepsPerSpan));
    if (mode->regenAbort()) return;
  }
  Line(mode, points);
}

// The vertices that follow a polyline, with their flags.
struct Vertex {
  ZcGePoint3d point;
  int64_t flags;
  Fields fields;
};

// 3D polylines (their line), polygon meshes (the lines of their rows and
// columns) and polyface meshes (the visible edges of their faces).
void Polyline(ZcGiWorldDraw* mode, const ZcDbKeptEntity& entity, const Fields& f) {
  std::vector<Vertex> vertices;
  std::unique_ptr<ZcDbObjectIterator> it(entity.followerIterator());
  for (it->start(); !it->done(); it->step()) {
    auto* v = ZcDbKeptEntity::cast(it->entity());
    if (v == nullptr) continue;
    Fields vf(v->groups());
    vertices.push_back(Vertex{vf.Point(10), vf.Int(70, 0), vf});
  }
  int64_t flags = f.Int(70, 0);
  if (flags & 64) {  // polyface: positions, then faces naming them (a negative index hides the edge from it)
    std::vector<ZcGePoint3d> positions;
    for (const Vertex& v : vertices)
      if (v.flags & 64) positions.push_back(v.point);
    for (const Vertex& v : vertices) {
      if ((v.flags & 128) == 0 || (v.flags & 64) != 0) continue;
      std::vector<int64_t> corners;
      for (int code = 71; code <= 74; ++code)
        if (int64_t index = v.fields.Int(code, 0)) corners.push_back(index);
      // A vertex the face names, from 1; 0 for an index outside the
      // vertices (the smallest integer has no magnitude of its own type).
      auto vertex = [&](int64_t index) -> uint64_t {
        uint64_t magnitude = index < 0 ? 0 - static_cast<uint64_t>(index) : static_cast<uint64_t>(index);
        return magnitude <= positions.size() ? magnitude : 0;
      };
      for (size_t k = 0; k < corners.size() && corners.size() >= 2; ++k) {
        if (corners[k] < 0) continue;
        uint64_t from = vertex(corners[k]), to = vertex(corners[(k + 1) % corners.size()]);
        if (from == 0 || to == 0) continue;
        Line(mode, {positions[from - 1], positions[to - 1]});
      }
    }
  } else if (flags & 16) {  // polygon mesh: M rows of N vertices
    int64_t m = f.Int(71, 0), n = f.Int(72, 0);
    int64_t held = static_cast<int64_t>(vertices.size());
    if (m < 1 || n < 1 || m > held || n > held || m * n > held) return;
    for (int64_t i = 0; i < m; ++i) {
      std::vector<ZcGePoint3d> row;
      for (int64_t j = 0; j < n; ++j) row.push_back(vertices[i * n + j].point);
      if (flags & 32) row.push_back(row.front());
      Line(mode, row);
    }
    for (int64_t j = 0; j < n; ++j) {
      std::vector<ZcGePoint3d> column;
      for (int64_t i = 0; i < m; ++i) column.push_back(vertices[i * n + j].point);
      if (flags & 1) column.push_back(column.front());
      Line(mode, column);
    }
  } else {  // a 3D polyline: its vertices but a spline's frame
    std::vector<ZcGePoint3d> points;
    for (const Vertex& v : vertices)
      if ((v.flags & 16) == 0) points.push_back(v.point);
    if ((flags & 1) && points.size() > 2) points.push_back(points.front());
    Line(mode, points);
  }
}

// A subdivision mesh: the edges of its faces (a face list of a count and
// that many vertex indices each).
void Mesh(ZcGiWorldDraw* mode, const Fields& f) {
  size_t at = f.Find(92);
  if (at == f.Size()) return;
  std::vector<ZcGePoint3d> vertices;
  size_t next = at + 1;
  for (int64_t count = f.Int(at); count > 0 && next < f.Size() && f.Code(next) == 10; --count)
    vertices.push_back(f.PointAt(next, &next));
  if (next >= f.Size() || f.Code(next) != 93) return;
  std::vector<int64_t> list;
  for (int64_t size = f.Int(next++); size > 0 && next < f.Size() && f.Code(next) == 90; --size)
    list.push_back(f.Int(next++));
  for (size_t k = 0; k < list.size();) {
    int64_t corners = list[k++];
    std::vector<ZcGePoint3d> face;
    for (int64_t c = 0; c < corners && k < list.size(); ++c, ++k)
      if (list[k] >= 0 && static_cast<size_t>(list[k]) < vertices.size()) face.push_back(vertices[list[k]]);
    if (face.size() > 2) face.push_back(face.front());
    Line(mode, face);
    if (mode->regenAbort()) return;
  }
}

// A dimension the host does not model draws its picture, the block its group
// 2 names, as other programs draw it.
void Dimension(const ZcDbKeptEntity& entity, ZcGiWorldDraw* mode, const Fields& f) {
  size_t at = f.Find(2);
  if (at == f.Size()) return;
  ZcDbDatabase* db = DatabaseOf(&entity);
  ZcDbObjectId id = RecordId(BlockTableOf(db), std::string(f.Value(at)).c_str());
  auto* block = ObjectAs<ZcDbBlockTableRecord>(id);
  if (block == nullptr || block->isErased()) return;
  DbInternals::BlockDrawn(block);
  for (ZcDbEntity* e : block->entities()) {
    if (mode->regenAbort()) break;
    if (e->isErased() || e->visibility() == ZcDb::kInvisible) continue;
    HostRead access(e);
    mode->geometry().draw(e);
  }
}

}  // namespace

void DrawKept(const ZcDbKeptEntity& entity, ZcGiWorldDraw* mode) {
  std::string_view kind = entity.dxfName();
  Fields f(entity.groups());
  if (kind == "POINT") Point(mode, f);
  else if (kind == "SOLID" || kind == "TRACE") Solid(mode, f);
  else if (kind == "3DFACE") Face(mode, f);
  else if (kind == "ELLIPSE") Ellipse(mode, f);
  else if (kind == "SPLINE") Spline(mode, f);
  else if (kind == "LEADER") Line(mode, f.Points(10));
  else if (kind == "POLYLINE") Polyline(mode, entity, f);
  else if (kind == "MESH") Mesh(mode, f);
  else if (kind == "DIMENSION") Dimension(entity, mode, f);
}

}  // namespace host
}  // namespace kvx
