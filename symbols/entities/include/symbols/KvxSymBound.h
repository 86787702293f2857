// The material boundary: a strip of constant width on the right-hand side of a
// path of base points, hatched segment by segment with the pattern of its
// material (type 601 to 605), and optionally edged on its far side.
#pragma once

#include "symbols/KvxSymFrame.h"

class KVX_SYMBOL_API KvxSymBound : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymBound)
  // The placement jig ends a boundary before its point count reaches this.
  static constexpr unsigned int _iPtsLimit = 64;

  KvxSymBound() = default;
  KvxSymBound(const KvxSymBound&) = default;
  KvxSymBound& operator=(const KvxSymBound&) = default;
  ~KvxSymBound() override = default;

  DWORD GetType() const { return m_f.type; }
  void SetType(DWORD type) { m_f.type = type; }
  double Width() const { return m_f.width; }
  void SetWidth(double width) { m_f.width = width; }
  double ElementW() const { return m_f.elementW; }
  void SetElementW(double value) { m_f.elementW = value; }
  double ElementD() const { return m_f.elementD; }
  void SetElementD(double value) { m_f.elementD = value; }
  ZcString HatchName() const { return m_f.hatchName; }
  void SetHatch(ZcString name) { m_f.hatchName = name; }
  bool IsTwoSide() const { return m_f.twoSide; }
  void SetTwoSide(bool twoSide) { m_f.twoSide = twoSide; }

  // Exported for the drag protocol; they draw nothing.
  int wdEdit(ZcGiWorldDraw* mode);
  int wdRelease(ZcGiWorldDraw* mode);
  static Zcad::ErrorStatus getLinetypeIdFromString(const char* name, ZcDbObjectId& id);

  bool worldDraw(ZcGiWorldDraw* mode) override;

  // No grips.
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints, ZcDbIntArray& osnapModes,
                                  ZcDbIntArray& geomIds) const override;
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints) const override;
  using KvxSymFrame::getGripPoints;

  // Every base point, whatever the snap mode.
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, const ZcGeMatrix3d& xform,
                                   ZcGePoint3dArray& snapPoints) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const override;
  using KvxSymFrame::getOsnapPoints;

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfInFields(ZcDbDxfFiler* filer) override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

 private:
  // The boundary's own fields, kept together so that a read replaces them at once.
  struct Fields {
    DWORD type = 0;
    double width = 0.0;
    double elementW = 0.0;
    double elementD = 0.0;
    ZcString hatchName;
    bool twoSide = false;
  };
  Fields m_f;
};
