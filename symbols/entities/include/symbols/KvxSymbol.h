// The bare symbol frame: a scale, a subtype and base points, with no drawing,
// grips, snaps or fields of its own in a drawing. No command creates it and
// the symbol module does not register it.
#pragma once

#include "symbols/KvxSymFrame.h"

class KVX_SYMBOL_API KvxSymbol : public ZcDbEntity {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymbol)
  KvxSymbol() = default;
  ~KvxSymbol() override = default;

  KvxBasePointMap& GetBasePoints() { return m_basePoints; }
  void SetScale(double scale) { m_scale = kvx::sym::ValidScale(scale); }
  double GetScale() const { return m_scale; }
  unsigned short GetSubty() const { return m_subty; }
  void SetSubty(unsigned short subty) { m_subty = subty; }

  bool worldDraw(ZcGiWorldDraw* mode) override;
  void viewportDraw(ZcGiViewportDraw* mode) override;
  Zcad::ErrorStatus transformBy(const ZcGeMatrix3d& xform) override;
  using ZcDbEntity::getGripPoints;
  virtual Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints) const;
  using ZcDbEntity::moveGripPointsAt;
  virtual Zcad::ErrorStatus moveGripPointsAt(const ZcGePoint3dArray& newPositions, const ZcDbIntArray& indices);
  using ZcDbEntity::getOsnapPoints;
  virtual Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                           const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                           const ZcGeMatrix3d& viewXform, const ZcGeMatrix3d& xform,
                                           ZcGePoint3dArray& snapPoints) const;

 private:
  double m_scale = 1.0;
  unsigned short m_subty = 0;
  KvxBasePointMap m_basePoints;
};
