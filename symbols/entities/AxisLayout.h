// The axis grid's geometry, shared by its drawing and its explosion: the
// layout walks the axes and hands every line, arc, bubble and dimension to a
// sink, which draws it into a draw context or writes it into a drawing.
#pragma once

#include "symbols/KvxSymAxis.h"

namespace kvx {
namespace sym {

// A letter axis of the polar grid: an arc about the origin, counter-clockwise
// from `startAngle` to `endAngle` (`sweep` apart), starting at `startVector`
// from the centre.
struct AxisArc {
  ZcGePoint3d center;
  double radius = 0.0;
  ZcGeVector3d startVector;
  double sweep = 0.0;
  double startAngle = 0.0;
  double endAngle = 0.0;
};

class AxisSink {
 public:
  // An axis line or ray, a tick from an arc end to its bubble, or the second
  // tick of a polar grid with bubbles at both arc ends.
  enum LineKind { kAxisLine, kTick, kSecondTick };

  virtual ~AxisSink() = default;
  virtual void Line(const ZcGePoint3d& from, const ZcGePoint3d& to, LineKind kind) = 0;
  virtual void Arc(const AxisArc& arc) = 0;
  virtual void Bubble(const ZcGePoint3d& center, const ZcString& name) = 0;
  virtual void Aligned(const ZcGePoint3d& xLine1, const ZcGePoint3d& xLine2, const ZcGePoint3d& dimLine,
                       double rotation) = 0;
  virtual void Angular(const ZcGePoint3d& arcPoint, const ZcGePoint3d& center, const ZcGePoint3d& xLine1,
                       const ZcGePoint3d& xLine2) = 0;
  // True once the sink takes nothing more (a write failed, the draw context
  // stops the drawing).
  virtual bool Done() const { return false; }
};

// The linetype scale of a grid's lines: the symbol scale when above 1.
inline double AxisLinetypeScale(double scale) { return scale > 1.0 ? scale : 1.0; }

// Sets up a bubble's text: horizontal, as high as a symbol's texts at `scale`,
// centred on `center` by its measured extents.
void CentreBubbleText(ZcDbText& text, const ZcGePoint3d& center, const char* name, double scale);

}  // namespace sym
}  // namespace kvx
