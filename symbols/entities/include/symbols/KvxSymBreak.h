// The break line: where a view is cut short. Subtype 201 is a straight line
// from point 1 to point 2 with a zigzag in its middle, 202 two such lines
// reaching past the ends, 203 a wavy line of two arcs, 204 two wavy lines.
// Point 3 gives, by its distance from point 2, the spacing of the second line.
#pragma once

#include "symbols/KvxSymFrame.h"

class KVX_SYMBOL_API KvxSymBreak : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymBreak)
  KvxSymBreak() = default;
  ~KvxSymBreak() override = default;

  // The zigzag's span and reach (201, 202), paper units.
  double GetSize() const { return m_size; }
  void SetSize(double size) { m_size = size; }
  // How far the lines of 202 reach past the end points, paper units.
  double GetOutShelf() const { return m_outShelf; }
  void SetOutShelf(double outShelf) { m_outShelf = outShelf; }
  // The wave height of 203 and 204 as a fraction of the line's length.
  double GetRatio() const { return m_ratio; }
  void SetRatio(double ratio) { m_ratio = ratio; }
  // A fixed break is placed by the jig from its stored width and height; not filed.
  bool IsFixed() const { return m_fixed; }
  void SetFixed(bool fixed) { m_fixed = fixed; }
  double Width() const { return m_width; }
  void SetWidth(double width) { m_width = width; }
  double Height() const { return m_height; }
  void SetHeight(double height) { m_height = height; }

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

 private:
  double m_size = 0.0;
  double m_outShelf = 0.0;
  double m_ratio = 0.0;
  bool m_fixed = false;
  double m_width = 0.0;
  double m_height = 0.0;
};
