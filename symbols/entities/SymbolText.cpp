/*
 * Wraps a text entity so it can be measured by its geometric extents and moved. DrawShelfTexts
 * draws a caption above a shelf knee and a comment below it. When dx is negative, both texts are
 * right-aligned to run leftward, and the function returns the shelf length they need.
 */
#include "symbols/SymbolText.h"

namespace kvx {
namespace sym {

SymbolText::SymbolText(const char* text, const ZcGePoint3d& position, double height)
    : m_text(position, text, ZcDbObjectId(), height, 0.0) {}

double SymbolText::Width() const {
  ZcDbExtents extents;
  // A text whose extents cannot be computed counts as zero wide.
  if (m_text.getGeomExtents(extents) != Zcad::eOk) return 0.0;
  return extents.maxPoint().x - extents.minPoint().x;
}

ZcGePoint3d SymbolText::MaxPoint() const {
  ZcDbExtents extents;
  if (m_text.getGeomExtents(extents) != Zcad::eOk) return Position();
  return extents.maxPoint();
}

void SymbolText::MoveBy(double dx, double dy) {
  ZcGePoint3d p = Position();
  MoveTo(ZcGePoint3d(p.x + dx, p.y + dy, p.z));
}

void SymbolText::RightAlignIf(double dx) {
  // A negative dx means the shelf runs left, so the text moves back by its width to end at its
  // anchor.
  if (dx < 0.0) MoveBy(-Width(), 0.0);
}

double DrawShelfTexts(ZcGiWorldDraw* mode, const ZcGePoint3d& knee, double dx, double gap, double height,
                      double shortest, const char* caption, const char* comment) {
  SymbolText over(caption, {knee.x + dx * gap, knee.y + gap, knee.z}, height);
  double w1 = over.Width();
  over.RightAlignIf(dx);
  over.Draw(mode);
  // The comment sits gap plus the caption's height below the knee.
  SymbolText under(comment, {knee.x + dx * gap, knee.y - gap - over.Height(), knee.z}, height);
  double w2 = under.Width();
  under.RightAlignIf(dx);
  under.Draw(mode);
  double w = w1 > w2 ? w1 : w2;
  // With shortest 10, widths 12 and 8, and gap 1, the result is 13; with a widest text of 9, it
  // stays 10.
  return shortest < w ? w + gap : shortest;
}

}  // namespace sym
}  // namespace kvx
