// Hatches: closed loops filled with a pattern of lines, or solid.
#pragma once

#include <string>
#include <vector>

#include "host/database/dbmain.h"

class KVX_PLATFORM_API ZcDbHatch : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbHatch);
  enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
  enum HatchLoopType {
    kDefault = 0, kExternal = 1, kPolyline = 2, kDerived = 4, kTextbox = 8, kOutermost = 0x10,
    kNotClosed = 0x20, kSelfIntersecting = 0x40, kTextIsland = 0x80, kDuplicate = 0x100,
  };
  enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };

  ZcDbHatch() = default;
  HatchPatternType patternType() const { return m_patternType; }
  const char* patternName() const { return m_patternName.c_str(); }
  // Stores the pattern; a predefined or custom name the host does not know is
  // kept but answered with eUnknownHatchPattern, and such a hatch draws its
  // boundary only.
  Zcad::ErrorStatus setPattern(HatchPatternType type, const char* name);
  double patternScale() const { return m_patternScale; }
  Zcad::ErrorStatus setPatternScale(double scale);  // > 0
  double patternAngle() const { return m_patternAngle; }
  Zcad::ErrorStatus setPatternAngle(double angle);
  double patternSpace() const { return m_patternSpace; }
  Zcad::ErrorStatus setPatternSpace(double space);  // > 0, user-defined patterns
  bool patternDouble() const { return m_patternDouble; }
  Zcad::ErrorStatus setPatternDouble(bool isDouble);
  HatchStyle hatchStyle() const { return m_style; }
  Zcad::ErrorStatus setHatchStyle(HatchStyle style);
  bool associative() const { return m_associative; }
  Zcad::ErrorStatus setAssociative(bool associative);
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  double elevation() const { return m_elevation; }
  Zcad::ErrorStatus setElevation(double elevation);
  bool isSolidFill() const;

  // A closed loop of plane vertices with one bulge per vertex (or none). Fewer
  // than two vertices, or a bulge count that matches neither, is refused.
  Zcad::ErrorStatus appendLoop(int loopType, const ZcGePoint2dArray& vertices, const ZcGeDoubleArray& bulges);
  int numLoops() const { return static_cast<int>(m_loops.size()); }
  Zcad::ErrorStatus getLoopAt(int index, int& loopType, ZcGePoint2dArray& vertices, ZcGeDoubleArray& bulges) const;
  Zcad::ErrorStatus removeLoopAt(int index);

  // Draws every loop as a closed line, a solid fill as filled polygons, and a
  // known pattern's lines clipped to the loops (even-odd).
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

  struct Loop {
    int type = kDefault;
    std::vector<ZcGePoint2d> vertices;
    std::vector<double> bulges;
  };
  const std::vector<Loop>& loops() const { return m_loops; }

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  HatchPatternType m_patternType = kPreDefined;
  std::string m_patternName = "SOLID";
  double m_patternScale = 1.0, m_patternAngle = 0.0, m_patternSpace = 1.0, m_elevation = 0.0;
  bool m_patternDouble = false, m_associative = false;
  HatchStyle m_style = kNormal;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
  std::vector<Loop> m_loops;
};

namespace kvx {
namespace host {
// One family of parallel pattern lines, in pattern units: the lines run at
// `angle` through `origin`, each next line shifted by `offset` (along, across),
// dashed by `dashes` (positive drawn, negative gaps, zero dots; none solid).
struct HatchPatternLine {
  double angle = 0.0;
  double originX = 0.0, originY = 0.0;
  double offsetX = 0.0, offsetY = 1.0;
  std::vector<double> dashes;
};
struct HatchPattern {
  std::string name;
  bool solid = false;
  std::vector<HatchPatternLine> lines;
};
// The patterns the host knows: "SOLID", "ANSI31", and the material patterns
// "SPBDBH", "SPBDLINE", "SPBDGRND", "SPBDINSL". Names compare without case.
KVX_PLATFORM_API const HatchPattern* FindHatchPattern(const char* name);
// A hatch draws at most this many pattern line pieces; a denser hatch draws
// its boundary only.
constexpr int kMaxHatchPieces = 200000;
}  // namespace host
}  // namespace kvx
