#include "symbols/KvxSymBreak.h"

#include "symbols/MirtolClient.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymBreak, "KVXSYMBREAK", 1)

namespace {

const ZcGeVector3d kNormal(0.0, 0.0, 1.0);

// The break's own frame: along the line from point 1 to point 2 and across it to the left.
class BreakDrawing {
 public:
  BreakDrawing(ZcGiWorldDraw* mode, const ZcGePoint3d& p1, const ZcGePoint3d& p2, double angle)
      : m_mode(mode), m_p1(p1), m_p2(p2), m_angle(angle),
        m_length(kvx::sym::PlaneDistance(p1, p2)) {}

  double Length() const { return m_length; }

  ZcGePoint3d F(const ZcGePoint3d& e, double dx, double dy) const {
    return kvx::sym::PointInFrame(e, dx, dy, m_angle);
  }

  void Line(const ZcGePoint3d* points, uint32_t count) const {
    m_mode->geometry().polyline(count, points, &kNormal);
  }

  // A straight line with the zigzag of size k in its middle, d across; the
  // overhang o reaches past the ends (a single line runs from point to point).
  void Zigzag(double d, double k, double o, bool single) const {
    double half = m_length / 2.0;
    ZcGePoint3d points[6] = {single ? m_p1 : F(m_p1, -o, d),  F(m_p1, half - k / 2.0, d),
                             F(m_p1, half - k / 4.0, d + k),  F(m_p1, half + k / 4.0, d - k),
                             F(m_p1, half + k / 2.0, d),      single ? m_p2 : F(m_p2, o, d)};
    Line(points, 6);
  }

  // Two arcs that meet in the middle and cross the line there, d across.
  void Wave(double d, double ratio) const {
    double l = m_length, h = ratio * l;
    ZcGePoint3d middle = F(m_p1, l / 2.0, d);
    m_mode->geometry().circularArc(middle, F(m_p1, l / 4.0, d + h), F(m_p1, 0.0, d));
    if (d == 0.0) {
      // On the line itself the second arc ends at point 2 exactly.
      ZcGePoint3d through = F(m_p2, -l / 4.0, -h);
      through.z = m_p1.z;
      m_mode->geometry().circularArc(middle, through, m_p2);
    } else {
      m_mode->geometry().circularArc(middle, F(m_p1, 3.0 * l / 4.0, d - h), F(m_p1, l, d));
    }
  }

  // While a jig places it: an open rectangle over the line on its left, h high.
  void Frame(double h) const {
    ZcGePoint3d points[4] = {m_p1, F(m_p1, 0.0, h), F(m_p1, m_length, h), F(m_p1, m_length, 0.0)};
    Line(points, 4);
  }

 private:
  ZcGiWorldDraw* m_mode;
  ZcGePoint3d m_p1, m_p2;
  double m_angle;
  double m_length;
};

}  // namespace

bool KvxSymBreak::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  if (m_subty < 201 || m_subty > 204 || m_basePoints.size() < 3) return true;
  auto it = m_basePoints.begin();
  const ZcGePoint3d& p1 = it->second;
  const ZcGePoint3d& p2 = (++it)->second;
  const ZcGePoint3d& p3 = (++it)->second;
  BreakDrawing draw(mode, p1, p2, kvx::sym::Direction(p1, p2));
  double h = kvx::sym::PlaneDistance(p2, p3);
  double k = m_scale * m_size, o = m_scale * m_outShelf;
  switch (m_subty) {
    case 201:
      draw.Zigzag(0.0, k, o, true);
      if (m_onEdit) draw.Frame(h);
      break;
    case 202:
      draw.Zigzag(0.0, k, o, false);
      if (m_onEdit) draw.Frame(h);
      draw.Zigzag(h, k, o, false);
      break;
    case 203:
      draw.Wave(0.0, m_ratio);
      if (m_onEdit) draw.Frame(h);
      break;
    default:
      draw.Wave(0.0, m_ratio);
      draw.Wave(h, m_ratio);
      if (m_onEdit) draw.Frame(h);
      break;
  }
  return true;
}

Zcad::ErrorStatus KvxSymBreak::dwgOutFields(ZcDbDwgFiler* filer) const {
  assertReadEnabled();
  ZcDbEntity::dwgOutFields(filer);
  filer->writeItem(1.0);
  kvx::sym::WriteList<uint32_t>(filer, m_basePoints);
  filer->writeItem(m_size);
  filer->writeItem(m_outShelf);
  filer->writeItem(m_scale);
  filer->writeItem(m_subty);
  filer->writeItem(m_ratio);
  filer->writeItem(m_width);
  filer->writeItem(m_height);
  return filer->filerStatus();
}

Zcad::ErrorStatus KvxSymBreak::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  double version = 0.0, size = 0.0, outShelf = 0.0, scale = 1.0, ratio = 0.0, width = 0.0, height = 0.0;
  DWORD subty = 0;
  KvxBasePointMap points;
  filer->readItem(&version);
  kvx::sym::ReadList<uint32_t>(filer, points);
  filer->readItem(&size);
  filer->readItem(&outShelf);
  filer->readItem(&scale);
  filer->readItem(&subty);
  filer->readItem(&ratio);
  filer->readItem(&width);
  filer->readItem(&height);
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  m_basePoints.swap(points);
  m_size = size;
  m_outShelf = outShelf;
  SetScale(scale);
  m_subty = subty;
  m_ratio = ratio;
  m_width = width;
  m_height = height;
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymBreak::dxfOutFields(ZcDbDxfFiler* filer) const {
  return kvx::sym::DxfOutWithMarker(this, filer, "KvxSymBreak");
}
