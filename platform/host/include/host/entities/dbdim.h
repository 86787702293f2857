// Dimensions: extension lines, a dimension line or arc with arrows, and the
// measured text. A dimension is drawn and measured by the values of its
// dimension style as it overrides them (kvx::host::DimensionValues): sizes
// are the style's times its dimension scale, a length is shown times its
// linear factor, in its decimals, separator and suffix.
#pragma once

#include <string>

#include "host/database/dbmain.h"

namespace kvx {
namespace host {

// The values of a dimension style that a dimension's picture and text are
// made from, named as the style's variables (a DIMSTYLE record's groups, a
// dimension's override of them). A new dimension has these, the host's
// style; a style record that lacks one has it too.
struct DimensionValues {
  double dimscale = 1.0;  // every size below is times it (0 or below: drawn at 1)
  double dimasz = 2.5;    // the arrows' length
  double dimexo = 0.625;  // the extension lines' offset from the points measured
  double dimexe = 1.25;   // how far they run past the dimension line
  double dimrnd = 0.0;    // a length is rounded to a multiple of it (0: not rounded)
  double dimtxt = 2.5;    // the text's height
  double dimlfac = 1.0;   // a length reads as measured times it (0 or below: as measured)
  double dimgap = 0.625;  // between the text and the dimension line (below 0: a frame's, the same)
  int16_t dimzin = 8;     // a length's zeros left out: 4 leading, 8 trailing
  int16_t dimazin = 2;    // an angle's: 1 leading, 2 trailing
  int16_t dimadec = 2;    // an angle's decimals (-1: dimdec's)
  int16_t dimdec = 2;     // a length's decimals
  int16_t dimdsep = '.';  // the decimal separator, a character's code
  std::string dimpost;    // the text around the measurement: "<>" stands for it, else a suffix
  bool operator==(const DimensionValues& o) const {
    return dimscale == o.dimscale && dimasz == o.dimasz && dimexo == o.dimexo && dimexe == o.dimexe &&
           dimrnd == o.dimrnd && dimtxt == o.dimtxt && dimlfac == o.dimlfac && dimgap == o.dimgap &&
           dimzin == o.dimzin && dimazin == o.dimazin && dimadec == o.dimadec && dimdec == o.dimdec &&
           dimdsep == o.dimdsep && dimpost == o.dimpost;
  }
  bool operator!=(const DimensionValues& other) const { return !(*this == other); }
};

}  // namespace host
}  // namespace kvx

class KVX_PLATFORM_API ZcDbDimension : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbDimension);
  // The text drawn: the measurement when empty or "<>" ("<>" inside the text
  // stands for the measurement).
  ZcString dimensionText() const { return m_text; }
  Zcad::ErrorStatus setDimensionText(const char* text);
  ZcGePoint3d textPosition() const { return m_textPosition; }
  Zcad::ErrorStatus setTextPosition(const ZcGePoint3d& p);
  double horizontalRotation() const { return m_horizontalRotation; }
  Zcad::ErrorStatus setHorizontalRotation(double angle);
  double dimscale() const { return m_values.dimscale; }
  Zcad::ErrorStatus setDimscale(double scale);  // > 0
  // The linear factor (DIMLFAC): a length reads as the measurement times it,
  // as for geometry drawn at a scale; angles are shown as measured.
  double dimlfac() const { return m_values.dimlfac; }
  Zcad::ErrorStatus setDimlfac(double factor);  // > 0
  // Every value of its style it is drawn and measured by (those above among
  // them): its style's where it does not override them. As a file gives
  // them: finite, each drawn as its comment above says.
  const kvx::host::DimensionValues& styleValues() const { return m_values; }
  Zcad::ErrorStatus setStyleValues(const kvx::host::DimensionValues& values);  // finite
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  double elevation() const { return m_elevation; }
  Zcad::ErrorStatus setElevation(double elevation);
  // The measured value: a length, or an angle in radians.
  virtual Zcad::ErrorStatus measurement(double& value) const = 0;
  // The text as drawn.
  ZcString formattedText() const;

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  ZcDbDimension() = default;
  void subSetDatabaseDefaults(ZcDbDatabase* database) override;
  virtual bool isAngular() const { return false; }
  // Draws a closed arrow with its tip at `tip`, pointing along `direction`.
  void DrawArrow(ZcGiWorldDraw* mode, const ZcGePoint3d& tip, const ZcGeVector3d& direction) const;
  // Draws the text centred above `middle`, along `direction` turned to read left to right.
  void DrawText(ZcGiWorldDraw* mode, const ZcGePoint3d& middle, ZcGeVector3d direction) const;
  // Draws two extension lines and a dimension line from a to b.
  void DrawLinear(ZcGiWorldDraw* mode, const ZcGePoint3d& p1, const ZcGePoint3d& p2,
                  const ZcGePoint3d& a, const ZcGePoint3d& b) const;
  // Carries what every dimension holds through a transform (its text's
  // place, normal and extended data); each kind's subTransformBy calls it.
  void TransformCommon(const ZcGeMatrix3d& xform);

 private:
  ZcString m_text;
  ZcGePoint3d m_textPosition;
  double m_horizontalRotation = 0.0, m_elevation = 0.0;
  kvx::host::DimensionValues m_values;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
};

// Measures the distance between two points along the line that joins them.
class KVX_PLATFORM_API ZcDbAlignedDimension : public ZcDbDimension {
  ZCRX_DECLARE_MEMBERS(ZcDbAlignedDimension);
  ZcDbAlignedDimension() = default;
  ZcDbAlignedDimension(const ZcGePoint3d& xLine1, const ZcGePoint3d& xLine2, const ZcGePoint3d& dimLine)
      : m_x1(xLine1), m_x2(xLine2), m_dimLine(dimLine) {}
  ZcGePoint3d xLine1Point() const { return m_x1; }
  Zcad::ErrorStatus setXLine1Point(const ZcGePoint3d& p);
  ZcGePoint3d xLine2Point() const { return m_x2; }
  Zcad::ErrorStatus setXLine2Point(const ZcGePoint3d& p);
  ZcGePoint3d dimLinePoint() const { return m_dimLine; }
  Zcad::ErrorStatus setDimLinePoint(const ZcGePoint3d& p);
  double oblique() const { return m_oblique; }
  Zcad::ErrorStatus setOblique(double angle);

  Zcad::ErrorStatus measurement(double& value) const override;
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  ZcGePoint3d m_x1, m_x2, m_dimLine;
  double m_oblique = 0.0;
};

// Measures the distance between two points along a given direction.
class KVX_PLATFORM_API ZcDbRotatedDimension : public ZcDbDimension {
  ZCRX_DECLARE_MEMBERS(ZcDbRotatedDimension);
  ZcDbRotatedDimension() = default;
  ZcDbRotatedDimension(double rotation, const ZcGePoint3d& xLine1, const ZcGePoint3d& xLine2,
                       const ZcGePoint3d& dimLine)
      : m_rotation(rotation), m_x1(xLine1), m_x2(xLine2), m_dimLine(dimLine) {}
  double rotation() const { return m_rotation; }
  Zcad::ErrorStatus setRotation(double angle);
  ZcGePoint3d xLine1Point() const { return m_x1; }
  Zcad::ErrorStatus setXLine1Point(const ZcGePoint3d& p);
  ZcGePoint3d xLine2Point() const { return m_x2; }
  Zcad::ErrorStatus setXLine2Point(const ZcGePoint3d& p);
  ZcGePoint3d dimLinePoint() const { return m_dimLine; }
  Zcad::ErrorStatus setDimLinePoint(const ZcGePoint3d& p);
  double oblique() const { return m_oblique; }
  Zcad::ErrorStatus setOblique(double angle);

  Zcad::ErrorStatus measurement(double& value) const override;
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  double m_rotation = 0.0;
  ZcGePoint3d m_x1, m_x2, m_dimLine;
  double m_oblique = 0.0;
};

// Measures the angle at a centre between two points, on the side of the arc point.
class KVX_PLATFORM_API ZcDb3PointAngularDimension : public ZcDbDimension {
  ZCRX_DECLARE_MEMBERS(ZcDb3PointAngularDimension);
  ZcDb3PointAngularDimension() = default;
  ZcGePoint3d arcPoint() const { return m_arc; }
  Zcad::ErrorStatus setArcPoint(const ZcGePoint3d& p);
  ZcGePoint3d centerPoint() const { return m_center; }
  Zcad::ErrorStatus setCenterPoint(const ZcGePoint3d& p);
  ZcGePoint3d xLine1Point() const { return m_x1; }
  Zcad::ErrorStatus setXLine1Point(const ZcGePoint3d& p);
  ZcGePoint3d xLine2Point() const { return m_x2; }
  Zcad::ErrorStatus setXLine2Point(const ZcGePoint3d& p);

  Zcad::ErrorStatus measurement(double& value) const override;
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;
  bool isAngular() const override { return true; }

 private:
  // The start angle and the sweep of the measured arc.
  void Arc(double& start, double& sweep) const;
  ZcGePoint3d m_arc, m_center, m_x1, m_x2;
};
