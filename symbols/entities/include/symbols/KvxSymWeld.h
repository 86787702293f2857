// The weld seam: a seam line along a path of base points, solid for a visible
// seam and dashed for an invisible one, with a row of marks across it: two
// strokes per mark for a plant weld, a cross for a site weld, on the left side
// of the seam or on both sides.
#pragma once

#include "symbols/KvxSymFrame.h"

namespace kvx {
namespace sym {
struct StripSegment;
}
}  // namespace kvx

class KVX_SYMBOL_API KvxSymWeld : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymWeld)
  KvxSymWeld() = default;
  KvxSymWeld(const KvxSymWeld&) = default;
  KvxSymWeld& operator=(const KvxSymWeld&) = default;
  ~KvxSymWeld() override = default;

  // The weld kind (701-704, 711-714, 721-724, 731-734); stored, not drawn.
  DWORD GetType() const { return m_f.type; }
  void SetType(DWORD type) { m_f.type = type; }
  double Width() const { return m_f.width; }
  void SetWidth(double width) { m_f.width = width; }
  double Ewidth() const { return m_f.ewidth; }
  void SetEwidth(double value) { m_f.ewidth = value; }
  double EDivide() const { return m_f.eDivide; }
  void SetEDivide(double value) { m_f.eDivide = value; }
  double SublineSz() const { return m_f.sublineSz; }
  void SetSublineSz(double value) { m_f.sublineSz = value; }
  double SublineDv() const { return m_f.sublineDv; }
  void SetSublineDv(double value) { m_f.sublineDv = value; }
  ZcString HatchName() const { return m_f.hatchName; }
  void SetHatch(ZcString name) { m_f.hatchName = name; }
  // 0: marks on the left of the seam only; otherwise also on the right, the
  // value scaling their reach there.
  int IsTwoSide() const { return m_f.twoSide; }
  void SetTwoSide(int twoSide) { m_f.twoSide = twoSide; }
  bool IsInvisible() const { return m_f.invisible; }
  void SetInvisible(bool invisible) { m_f.invisible = invisible; }
  bool IsPlant() const { return m_f.plant; }
  void SetPlant(bool plant) { m_f.plant = plant; }

  static Zcad::ErrorStatus getLinetypeIdFromString(const char* name, ZcDbObjectId& id);

  bool worldDraw(ZcGiWorldDraw* mode) override;

  // Every base point, whatever the snap mode, in all five forms.
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, const ZcGeMatrix3d& xform,
                                   ZcGePoint3dArray& snapPoints) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds) const override;
  Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                   const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                   const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                   ZcDbIntArray& geomIds) const override;

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

 private:
  // `dashes` / `marks` false: the seam draws none of them (too many).
  void DrawSeam(ZcGiWorldDraw* mode, const kvx::sym::StripSegment& seg, bool dashes) const;
  void DrawMarks(ZcGiWorldDraw* mode, const kvx::sym::StripSegment& seg) const;
  // How far along the segment the marks may reach, and where they may begin,
  // so that they stay clear of the neighbouring segments' marks at corners.
  double EndLimit(const kvx::sym::StripSegment& seg) const;
  double StartLimit(const kvx::sym::StripSegment& seg) const;

  // The weld's own fields, kept together so that a read replaces them at once.
  struct Fields {
    DWORD type = 0;
    double width = 0.0;
    double ewidth = 0.0;
    double eDivide = 0.0;
    double sublineSz = 0.0;
    double sublineDv = 0.0;
    ZcString hatchName;
    int twoSide = 0;
    bool invisible = false;
    bool plant = true;
  };
  Fields m_f;
};
