// The axis grid's geometry and its drawing: the orthogonal and the polar
// layout, and the draw sink that sends them to the host's draw context.
#include "AxisLayout.h"
#include "symbols/DrawTraits.h"
#include "symbols/KvxStrip.h"
#include "symbols/MirtolClient.h"
#include "symbols/SymbolText.h"

namespace kvx {
namespace sym {

namespace {
// Fixed angles are true radians, whatever angle units the drawing uses.
constexpr double k180 = MirtolClient::kPi;
constexpr double k360 = 2.0 * MirtolClient::kPi;

double SpacingOf(const KvxSymAxis::SpacingMap& spacings, DWORD key) {
  auto it = spacings.find(key);
  return it == spacings.end() ? 0.0 : it->second;
}

// The grid's own frame: its origin and angle, its scale, and the reach E of an
// axis line past the grid edge to its bubble.
struct GridFrame {
  ZcGePoint3d o;
  double a = 0.0;  // radians
  double S = 1.0;
  double halfBubble = 0.0;
  int noDim = 0;
  double dimStep = 0.0;
  double E = 0.0;

  // u along the grid's X direction, v along its Y direction.
  ZcGePoint3d L(double u, double v) const { return Shift(o, a, u, v); }
  // p moved by du along the direction theta and dv across it (counter-clockwise).
  ZcGePoint3d Shift(const ZcGePoint3d& p, double theta, double du, double dv) const {
    return PointInFrame(p, du, dv, theta);
  }
  // The point at distance r from the origin in the direction theta.
  ZcGePoint3d R(double r, double theta) const { return Shift(o, theta, r, 0.0); }
};

// One family of orthogonal axes. The letter axes run along u and stack along
// v; the digit axes are the same with u and v swapped.
struct OrthFamily {
  const KvxSymAxis::NameMap* names;
  const KvxSymAxis::SpacingMap* spacings;
  double alongExtent;  // how far the axes run across the other family
  double stackExtent;  // the sum of this family's spacings
  bool startBubble;    // bubbles and chain dimensions at the start end
  bool farBubble;      // bubbles and chain dimensions at the far end
  bool farSecond;      // a second bubble at the far end, without dimensions
  bool swap;
};
}  // namespace

void CentreBubbleText(ZcDbText& text, const ZcGePoint3d& center, const char* name, double scale) {
  text.setRotation(0.0);
  text.setHeight(SymbolText::HeightAt(scale));
  text.setPosition(center);
  text.setTextString(name);
  ZcDbExtents extents;
  double width = 0.0;
  if (text.getGeomExtents(extents) == Zcad::eOk && extents.isValid())
    width = extents.maxPoint().x - extents.minPoint().x;
  text.setPosition(ZcGePoint3d(center.x - width / 2.0, center.y - text.height() / 2.0, center.z));
}

}  // namespace sym
}  // namespace kvx

using kvx::sym::AxisSink;
using kvx::sym::GridFrame;
using kvx::sym::OrthFamily;

namespace {
GridFrame FrameOf(const ZcGePoint3d& origin, double angle, double scale, double diameter, int dimRow, int dimTotal,
                  double dimOffset, double dimSpacing, double olSize, double symShift) {
  GridFrame f;
  f.o = origin;
  f.a = MirtolClient::DegToRad(angle);
  f.S = scale;
  f.halfBubble = scale * diameter / 2.0;
  // Wide sums: the counts come from a drawing and may be anything.
  f.noDim = static_cast<int64_t>(dimRow) + dimTotal <= 0 ? 1 : 0;
  f.dimStep = dimRow > 0 ? dimSpacing : dimOffset;
  f.E = scale * (f.noDim * olSize + symShift + dimRow * dimOffset + dimTotal * f.dimStep);
  return f;
}

void LayOutOrthFamily(AxisSink& sink, const GridFrame& f, const OrthFamily& family, int dimRow, int dimTotal,
                      double dimOffset, double olSize, double symShift) {
  auto P = [&](double along, double stack) { return family.swap ? f.L(stack, along) : f.L(along, stack); };
  const double S = f.S, along = family.alongExtent;
  double t = 0.0;
  for (const auto& entry : *family.names) {
    if (sink.Done()) return;
    const double s = kvx::sym::SpacingOf(*family.spacings, entry.first);
    t += s;
    const bool chain = dimRow > 0 && s != 0.0;
    ZcGePoint3d start, end;
    if (family.startBubble) {
      start = P(-f.E, t);
      sink.Bubble(P(-f.E - f.halfBubble, t), entry.second);
      if (chain) sink.Aligned(P(-S * dimOffset, t - s), P(-S * dimOffset, t), P(-S * dimOffset, t - s), f.a);
    } else {
      start = P(-S * olSize, t);
    }
    if (family.farBubble) {
      end = P(along + f.E, t);
      sink.Bubble(P(along + f.E + f.halfBubble, t), entry.second);
      if (chain)
        sink.Aligned(P(along + S * dimOffset, t - s), P(along + S * dimOffset, t), P(along + S * dimOffset, t - s),
                     f.a);
    } else if (family.farSecond) {
      const double u = along + S * (olSize + symShift);
      end = P(u, t);
      sink.Bubble(P(u + f.halfBubble, t), entry.second);
    } else {
      end = P(along + S * olSize, t);
    }
    sink.Line(start, end, AxisSink::kAxisLine);
  }
  if (dimTotal > 0 && !sink.Done()) {
    // The overall dimension lies beyond the chain row on the bubbles' side,
    // or on the far side when the axes have no start bubble.
    const double sigma = family.startBubble ? -1.0 : 1.0;
    const double w = (family.startBubble ? 0.0 : along) + S * sigma * (dimRow * dimOffset + f.dimStep);
    sink.Aligned(P(w, 0.0), P(w, family.stackExtent), P(w, 0.0), f.a);
  }
}
}  // namespace

void KvxSymAxis::LayOutOrth(AxisSink& sink) const {
  const ZcGePoint3d* origin = BasePoint(1);
  if (origin == nullptr) return;
  GridFrame f = FrameOf(*origin, m_angle, m_scale, m_symDiametr, m_dimRow, m_dimTotal, DimOffset, DimSpacing,
                        m_olSize, m_symShift);
  using namespace VIDU_CODES;
  OrthFamily letters{&RecsAx, &SpacingsAx, m_nxlong, m_axlong, m_axPos == kAbLeft || m_axPos == kAbBoth,
                     m_axPos == kAbRight, m_axPos == kAbBoth, false};
  OrthFamily digits{&RecsNx, &SpacingsNx, m_axlong, m_nxlong, m_nxPos == kNmDown || m_nxPos == kNmBoth,
                    m_nxPos == kNmUp, m_nxPos == kNmBoth, true};
  LayOutOrthFamily(sink, f, letters, m_dimRow, m_dimTotal, DimOffset, m_olSize, m_symShift);
  LayOutOrthFamily(sink, f, digits, m_dimRow, m_dimTotal, DimOffset, m_olSize, m_symShift);
}

void KvxSymAxis::LayOutPolar(AxisSink& sink) const {
  using kvx::sym::k180;
  using kvx::sym::k360;
  const ZcGePoint3d* origin = BasePoint(1);
  if (origin == nullptr) return;
  const ZcGePoint3d O = *origin;
  GridFrame f = FrameOf(O, m_angle, m_scale, m_symDiametr, m_dimRow, m_dimTotal, DimOffset, DimSpacing, m_olSize,
                        m_symShift);
  const double S = f.S;
  using namespace VIDU_CODES;
  const bool startSide = m_axPos == kAbStart || m_axPos == kAbBoth;

  // Letter axes: arcs of growing radius, swept counter-clockwise by Nxlong
  // degrees up to the 180° side of the grid.
  const double alpha = MirtolClient::DegToRad(m_nxlong);
  double phi = k180 - alpha;
  if (phi < 0.0)
    phi += k360;
  else if (phi < alpha)
    phi -= k360;
  const double dir = phi + f.a;  // towards the arcs' other end
  double t = 0.0;
  for (const auto& entry : RecsAx) {
    if (sink.Done()) return;
    const double s = kvx::sym::SpacingOf(SpacingsAx, entry.first);
    t += s;
    const bool chain = m_dimRow > 0 && s != 0.0;
    const ZcGePoint3d A = f.L(-t, 0.0), B = f.R(t, dir);
    kvx::sym::AxisArc arc;
    arc.center = O;
    arc.radius = t;
    arc.startVector = ZcGeVector3d(B.x - O.x, B.y - O.y, 0.0);
    arc.sweep = alpha;
    arc.startAngle = k180 - alpha + f.a;
    arc.endAngle = k180 + f.a;
    sink.Arc(arc);
    if (startSide) {
      sink.Line(A, f.L(-t, -f.E), AxisSink::kTick);
      sink.Bubble(f.L(-t, -f.E - f.halfBubble), entry.second);
      if (chain) sink.Aligned(A, f.L(-(t - s), 0.0), f.L(-(t - s), -S * DimOffset), f.a);
    }
    if (m_axPos == kAbEnd) {
      sink.Line(B, f.Shift(B, dir, 0.0, -f.E), AxisSink::kTick);
      sink.Bubble(f.Shift(B, dir, 0.0, -f.E - f.halfBubble), entry.second);
      if (chain) sink.Aligned(B, f.Shift(B, dir, -s, 0.0), f.Shift(B, dir, 0.0, -S * DimOffset), dir);
    }
    if (m_axPos == kAbBoth) {
      const double reach = S * (m_symShift + m_olSize);
      sink.Line(B, f.Shift(B, dir, 0.0, -reach), AxisSink::kSecondTick);
      sink.Bubble(f.Shift(B, dir, 0.0, -(f.halfBubble + reach)), entry.second);
    }
  }
  if (m_dimTotal > 0 && (startSide || m_axPos == kAbEnd) && !sink.Done()) {
    const double g = S * (m_dimRow * DimOffset + f.dimStep);
    if (startSide) {
      sink.Aligned(O, f.L(-t, 0.0), f.L(0.0, -g), f.a);
    } else {
      const ZcGePoint3d outer = f.R(t, dir);
      sink.Aligned(O, outer, f.Shift(outer, dir, 0.0, -g), f.a);
    }
  }

  // Digit axes: rays from the origin, the first on the 180° side, each next
  // one turned clockwise by its step.
  const bool show = m_nxPos == kNmShow;
  const double r = m_axlong + S * ((show ? m_symShift : 0.0) + f.noDim * m_olSize + m_dimRow * DimOffset +
                                   m_dimTotal * f.dimStep);
  double turned = 0.0;
  for (const auto& entry : RecsNx) {
    if (sink.Done()) return;
    const double delta = MirtolClient::DegToRad(kvx::sym::SpacingOf(SpacingsNx, entry.first));
    turned += delta;
    const double ray = kvx::sym::WrapAngle(k180 - turned) + f.a;
    sink.Line(O, f.R(r, ray), AxisSink::kAxisLine);
    if (show) sink.Bubble(f.R(r + f.halfBubble, ray), entry.second);
    if (m_dimRow > 0 && delta != 0.0)
      sink.Angular(f.R(m_axlong + S * DimOffset, ray), O, f.R(m_axlong, ray), f.R(m_axlong, ray + delta));
  }
  if (m_dimTotal > 0 && !sink.Done()) {
    const double side = k180 + f.a;
    sink.Angular(f.R(m_axlong + S * (m_dimRow * DimOffset + m_dimTotal * f.dimStep), side), O,
                 f.R(m_axlong, side - turned), f.R(m_axlong, side));
  }
}

namespace {
// Draws the grid into a draw context: lines and arcs in the grid's own traits,
// the second tick of a polar grid in "OSEVAYA" when the drawing has it.
class DrawSink : public AxisSink {
 public:
  DrawSink(KvxSymAxis& grid, ZcGiWorldDraw* mode, bool polar) : m_grid(grid), m_mode(mode) {
    if (polar) m_hasAxisLinetype = kvx::sym::FindLinetype("OSEVAYA", m_axisLinetype) == Zcad::eOk;
  }

  void Line(const ZcGePoint3d& from, const ZcGePoint3d& to, LineKind kind) override {
    if (kind != kSecondTick || !m_hasAxisLinetype) {
      kvx::sym::DrawLine(m_mode, from, to);
      return;
    }
    ZcGiSubEntityTraits& traits = m_mode->subEntityTraits();
    ZcDbObjectId saved = traits.lineTypeId();
    traits.setLineType(m_axisLinetype);
    kvx::sym::DrawLine(m_mode, from, to);
    traits.setLineType(saved);
  }
  void Arc(const kvx::sym::AxisArc& arc) override {
    m_mode->geometry().circularArc(arc.center, arc.radius, ZcGeVector3d(0.0, 0.0, 1.0), arc.startVector, arc.sweep,
                                   kZcGiArcSimple);
  }
  void Bubble(const ZcGePoint3d& center, const ZcString& name) override { m_grid.wDAxMark(m_mode, center, name); }
  void Aligned(const ZcGePoint3d& xLine1, const ZcGePoint3d& xLine2, const ZcGePoint3d& dimLine,
               double rotation) override {
    ZcDbAlignedDimension dim;
    dim.setXLine1Point(xLine1);
    dim.setXLine2Point(xLine2);
    dim.setDimLinePoint(dimLine);
    DrawDimension(dim, rotation);
  }
  void Angular(const ZcGePoint3d& arcPoint, const ZcGePoint3d& center, const ZcGePoint3d& xLine1,
               const ZcGePoint3d& xLine2) override {
    ZcDb3PointAngularDimension dim;
    dim.setArcPoint(arcPoint);
    dim.setCenterPoint(center);
    dim.setXLine1Point(xLine1);
    dim.setXLine2Point(xLine2);
    DrawDimension(dim, 0.0);
  }
  // The draw context has all it needs (a pick that found the grid, a pass
  // past its budget): the axes left are not laid out.
  bool Done() const override { return m_mode->regenAbort(); }

 private:
  // A dimension made for this pass only: the working drawing's dimension
  // defaults, the grid's scale, drawn into the grid's context.
  void DrawDimension(ZcDbDimension& dim, double rotation) {
    dim.setDatabaseDefaults();
    dim.setHorizontalRotation(rotation);
    dim.setDimscale(m_grid.GetScale());
    dim.worldDraw(m_mode);
    dim.close();
  }

  KvxSymAxis& m_grid;
  ZcGiWorldDraw* m_mode;
  ZcDbObjectId m_axisLinetype;
  bool m_hasAxisLinetype = false;
};
}  // namespace

bool KvxSymAxis::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  switch (m_type) {
    case 801: return worldDrawOrth(mode) != 0;
    case 802: return worldDrawPolar(mode) != 0;
    default: return true;
  }
}

int KvxSymAxis::worldDrawOrth(ZcGiWorldDraw* mode) { return DrawLayout(mode, false); }
int KvxSymAxis::worldDrawPolar(ZcGiWorldDraw* mode) { return DrawLayout(mode, true); }

int KvxSymAxis::DrawLayout(ZcGiWorldDraw* mode, bool polar) {
  assertReadEnabled();
  if (m_basePoints.empty()) return 1;
  ZcGiSubEntityTraits& traits = mode->subEntityTraits();
  traits.setLineTypeScale(kvx::sym::AxisLinetypeScale(m_scale));
  DrawSink sink(*this, mode, polar);
  if (polar)
    LayOutPolar(sink);
  else
    LayOutOrth(sink);
  traits.setLineTypeScale(1.0);
  return 1;
}

int KvxSymAxis::wDAxMark(ZcGiWorldDraw* mode, ZcGePoint3d center, ZcString name) {
  ZcDbText text;
  kvx::sym::CentreBubbleText(text, center, name.kszPtr(), m_scale);
  text.worldDraw(mode);
  // The circle is always solid and never filled, whatever the grid's traits.
  ZcGiSubEntityTraits& traits = mode->subEntityTraits();
  ZcDbObjectId continuous;
  const bool solid = kvx::sym::FindLinetype("Continuous", continuous) == Zcad::eOk;
  const ZcDbObjectId savedLinetype = traits.lineTypeId();
  if (solid) traits.setLineType(continuous);
  kvx::sym::ScopedFill hollow(mode, kZcGiFillNever);
  mode->geometry().circle(center, m_scale * m_symDiametr / 2.0, ZcGeVector3d(0.0, 0.0, 1.0));
  if (solid) traits.setLineType(savedLinetype);
  return 1;
}
