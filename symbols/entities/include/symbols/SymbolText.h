// A text of a symbol's drawing: an in-memory host text (never added to a
// drawing), horizontal, 3.0 × scale high, measured by its geometric extents
// and drawn through its own worldDraw into the symbol's draw context, so it
// takes the symbol's traits.
//
// It keeps the host's default alignment (left, base line): the host draws an
// aligned text at its alignment point, while the symbols place their texts by
// the left end of the base line, right-aligning one by moving it left by its
// width.
#pragma once

#include "host/host.h"

namespace kvx {
namespace sym {

class SymbolText {
 public:
  // The height of a symbol's texts at a scale.
  static double HeightAt(double scale) { return 3.0 * scale; }

  SymbolText(const char* text, const ZcGePoint3d& position, double height);
  // The text style and width factor of the working drawing's defaults.
  void TakeDatabaseDefaults() { m_text.setDatabaseDefaults(); }

  // The X span of the geometric extents.
  double Width() const;
  // The height as the text entity reports it.
  double Height() const { return m_text.height(); }
  // The upper right corner of the geometric extents.
  ZcGePoint3d MaxPoint() const;
  ZcGePoint3d Position() const { return m_text.position(); }
  void MoveTo(const ZcGePoint3d& position) { m_text.setPosition(position); }
  void MoveBy(double dx, double dy);
  // Moves it left by its width when dx < 0, so that it ends where it began.
  void RightAlignIf(double dx);
  void Draw(ZcGiWorldDraw* mode) { m_text.worldDraw(mode); }

 private:
  ZcDbText m_text;
};

// The two texts of a shelf that starts at `knee` and runs along dx (+1 right,
// -1 left): the caption `gap` above it and the comment below it, both ending
// at the knee when the shelf runs left. Answers the shelf's length: at least
// `shortest`, or the wider text and the gap.
double DrawShelfTexts(ZcGiWorldDraw* mode, const ZcGePoint3d& knee, double dx, double gap, double height,
                      double shortest, const char* caption, const char* comment);

}  // namespace sym
}  // namespace kvx
