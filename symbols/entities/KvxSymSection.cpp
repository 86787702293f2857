#include "symbols/KvxSymSection.h"

#include <algorithm>
#include <vector>

#include "symbols/MirtolClient.h"
#include "symbols/SymbolText.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymSection, "KVXSYMSECTION", 1)

namespace {

// Fixed angles are true radians, whatever the drawing's angle units.
constexpr double kPi = MirtolClient::kPi;
constexpr double kA90 = kPi / 2.0, kA180 = kPi, kA225 = 5.0 * kPi / 4.0;

// Octant flags of a path angle: f says how the arrow and caption stand off a
// steep path, x and y where the caption sits against its point; suffix 1 for
// the start, 2 for the end.
struct Octant {
  double top;  // the range is (previous top, top], the first one [0, top]
  int f1, x1, y1, f2, x2, y2;
};
constexpr Octant kOctants[8] = {
    {kPi / 4.0, 0, 1, -1, 0, 0, -1},       {kPi / 2.0, -1, 1, -1, 1, 0, 1},
    {3.0 * kPi / 4.0, 1, 0, -1, -1, 1, 1},  {kPi, 0, 0, -1, 0, 1, -1},
    {5.0 * kPi / 4.0, 0, 0, -1, 0, 1, -1},  {3.0 * kPi / 2.0, -1, 0, 1, 1, 1, -1},
    {7.0 * kPi / 4.0, 1, 1, 1, -1, 0, -1},  {2.0 * kPi, 0, 1, -1, 0, 0, -1},
};
constexpr Octant kNoOctant = {0.0, 0, 0, 0, 0, 0, 0};

using kvx::sym::Direction;
using kvx::sym::PointInFrame;
using kvx::sym::WrapAngle;

const Octant& OctantOf(double normalized) {
  if (normalized >= 0.0)
    for (const Octant& o : kOctants)
      if (normalized <= o.top) return o;
  return kNoOctant;
}

// Flags of one end.
struct EndFlags {
  int f, x, y;
};
EndFlags StartFlags(double alpha) {
  const Octant& o = OctantOf(WrapAngle(alpha));
  return {o.f1, o.x1, o.y1};
}
EndFlags FinishFlags(double alpha) {
  const Octant& o = OctantOf(WrapAngle(alpha));
  return {o.f2, o.x2, o.y2};
}

// The side of the arrows: +1 to the left of the path direction, -1 to the
// right. A roughly horizontal path (the octants with f = 0, bounds included
// as the octant table counts them) takes the side from whether the view looks
// up; a steep one from whether it looks left.
int SideSign(double pathAngle, double viewAngle) {
  bool horizontal = OctantOf(WrapAngle(pathAngle)).f1 == 0;
  if (horizontal) return (viewAngle >= 0.0 && viewAngle <= kA180) ? 1 : -1;
  return (viewAngle > kA90 && viewAngle < kA225) ? -1 : 1;
}

class SectionDrawing {
 public:
  SectionDrawing(ZcGiWorldDraw* mode, const SECTIONSIZE& size, double scale, const char* caption)
      : m_mode(mode), m_scale(scale), m_caption(caption) {
    for (int i = 0; i < 6; ++i) m_d[i] = scale * size[i];
  }

  void SetSide(int side) { m_side = side; }

  void Line(const ZcGePoint3d* points, uint32_t count) const { m_mode->geometry().polyline(count, points); }

  // The caption at an end; returns its width, at least `atLeast`.
  double Caption(const ZcGePoint3d& e, double sigma, double alpha, EndFlags flags, double atLeast) const {
    kvx::sym::SymbolText text(m_caption, e, kvx::sym::SymbolText::HeightAt(m_scale));
    double w = std::max(text.Width(), atLeast);
    int k = flags.f * m_side;
    double dy = k == 0 ? m_side * m_d[2] / 2.0 : (k == 1 ? m_side * (std::sin(Folded(alpha)) * w + m_d[5])
                                                         : m_side * m_d[5]);
    ZcGePoint3d at = PointInFrame(e, sigma * (m_d[5] + m_d[1]), dy, alpha);
    if (flags.x == 1) at.x -= w;
    double h = text.Height();
    if (flags.f == 0)
      at.y += flags.y == 1 ? h / 2.0 : (flags.y == -1 ? -h / 2.0 : 0.0);
    else if (flags.y == -1)
      at.y -= h;
    text.MoveTo(at);
    text.Draw(m_mode);
    return w;
  }

  void Stroke(const ZcGePoint3d& e, double sigma, double alpha) const {
    ZcGePoint3d points[2] = {e, PointInFrame(e, sigma * m_d[0], 0.0, alpha)};
    Line(points, 2);
  }

  // The arrow's shaft across the path; beside a wide caption on a steep path it grows to clear it.
  void Shaft(const ZcGePoint3d& e, double sigma, double alpha, int f, double captionWidth) const {
    double h = (f != 0 && m_d[2] < captionWidth) ? std::sin(Folded(alpha)) * captionWidth + m_d[5] : m_d[2];
    ZcGePoint3d points[2] = {PointInFrame(e, sigma * m_d[1], 0.0, alpha),
                             PointInFrame(e, sigma * m_d[1], m_side * h, alpha)};
    Line(points, 2);
  }

  // An open V with its tip on the path's extension and its barbs on the arrow's side.
  void Head(const ZcGePoint3d& e, double sigma, double alpha) const {
    ZcGePoint3d points[3] = {PointInFrame(e, sigma * (m_d[1] - m_d[4] / 2.0), m_side * m_d[3], alpha),
                             PointInFrame(e, sigma * m_d[1], 0.0, alpha),
                             PointInFrame(e, sigma * (m_d[1] + m_d[4] / 2.0), m_side * m_d[3], alpha)};
    Line(points, 3);
  }

 private:
  // An angle of the upper half turn.
  static double Folded(double alpha) { return alpha <= kA180 ? alpha : alpha - kA180; }

  ZcGiWorldDraw* m_mode;
  double m_scale;
  const char* m_caption;
  double m_d[6];
  int m_side = 1;
};

}  // namespace

bool KvxSymSection::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  if ((m_subty != 101 && m_subty != 102) || m_basePoints.size() < 3) return true;
  std::vector<ZcGePoint3d> p;
  p.reserve(m_basePoints.size());
  for (const auto& entry : m_basePoints) p.push_back(entry.second);
  const size_t n = p.size();
  // Type 101 cuts from point 1 to point 2; type 102 runs through points 1 … N − 1.
  const size_t last = m_subty == 101 ? 1 : n - 2;

  SectionDrawing draw(mode, m_size, m_scale, m_caption);
  double a = Direction(p[0], p[1]);
  double aNorm = WrapAngle(a);
  draw.SetSide(SideSign(aNorm, Direction(p[last], p[last + 1])));
  double endAngle = Direction(p[last - 1], p[last]);
  EndFlags start = StartFlags(aNorm), finish = FinishFlags(endAngle);

  if (m_subty == 101) {
    double w1 = draw.Caption(p[0], -1.0, a, start, 0.0);
    double w2 = draw.Caption(p[1], 1.0, a, finish, w1);
    draw.Stroke(p[0], -1.0, aNorm);
    draw.Head(p[0], -1.0, a);
    draw.Shaft(p[0], -1.0, a, start.f, w1);
    draw.Stroke(p[1], 1.0, a);
    draw.Shaft(p[1], 1.0, a, finish.f, w2);
    draw.Head(p[1], 1.0, a);
  } else {
    double w1 = draw.Caption(p[0], -1.0, a, start, 0.0);
    draw.Stroke(p[0], -1.0, aNorm);
    draw.Shaft(p[0], -1.0, a, start.f, w1);
    draw.Head(p[0], -1.0, a);
    double d0 = m_scale * m_size[0];
    for (size_t i = 1; i < last; ++i) {
      ZcGePoint3d corner[3] = {PointInFrame(p[i], -d0, 0.0, Direction(p[i - 1], p[i])), p[i],
                               PointInFrame(p[i], d0, 0.0, Direction(p[i], p[i + 1]))};
      draw.Line(corner, 3);
    }
    double w2 = draw.Caption(p[last], 1.0, endAngle, finish, w1);
    draw.Stroke(p[last], 1.0, endAngle);
    draw.Shaft(p[last], 1.0, endAngle, finish.f, w2);
    draw.Head(p[last], 1.0, endAngle);
  }
  // While a jig places it, a guide follows the cutting path.
  if (m_onEdit) draw.Line(p.data(), static_cast<uint32_t>(last + 1));
  return true;
}

Zcad::ErrorStatus KvxSymSection::dwgOutFields(ZcDbDwgFiler* filer) const {
  assertReadEnabled();
  ZcDbEntity::dwgOutFields(filer);
  filer->writeItem(1.0);
  kvx::sym::WriteSize(filer, m_size);
  filer->writeItem(m_subty);
  filer->writeItem(m_scale);
  kvx::sym::WriteList<int32_t>(filer, m_basePoints);
  filer->writeItem(m_caption);
  return filer->filerStatus();
}

Zcad::ErrorStatus KvxSymSection::dwgInFields(ZcDbDwgFiler* filer) {
  assertWriteEnabled();
  ZcDbEntity::dwgInFields(filer);
  double version = 0.0;
  SECTIONSIZE size;
  DWORD subty = 0;
  double scale = 1.0;
  KvxBasePointMap points;
  ZcString caption;
  filer->readItem(&version);
  kvx::sym::ReadSize(filer, size);
  filer->readItem(&subty);
  filer->readItem(&scale);
  kvx::sym::ReadList<int32_t>(filer, points);
  filer->readItem(&caption);
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  m_size = size;
  m_subty = subty;
  SetScale(scale);
  m_basePoints.swap(points);
  m_caption = caption;
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymSection::dxfInFields(ZcDbDxfFiler* filer) {
  assertWriteEnabled();
  return ZcDbEntity::dxfInFields(filer);
}

Zcad::ErrorStatus KvxSymSection::dxfOutFields(ZcDbDxfFiler* filer) const {
  return kvx::sym::DxfOutWithMarker(this, filer, "KvxSymSection");
}
