// Dimensions: extension lines, a dimension line or arc with arrows, and the
// measured text. Sizes are the host's fixed dimension style (arrow 2.5, text
// 2.5, extension offset 0.625, extension beyond the line 1.25, text gap
// 0.625) multiplied by the dimension scale; a length is shown times the
// dimension's linear factor.
#pragma once

#include "host/database/dbmain.h"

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
  double dimscale() const { return m_dimscale; }
  Zcad::ErrorStatus setDimscale(double scale);  // > 0
  // The linear factor (DIMLFAC): a length reads as the measurement times it,
  // as for geometry drawn at a scale; angles are shown as measured.
  double dimlfac() const { return m_dimlfac; }
  Zcad::ErrorStatus setDimlfac(double factor);  // > 0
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
  double m_horizontalRotation = 0.0, m_dimscale = 1.0, m_elevation = 0.0, m_dimlfac = 1.0;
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
