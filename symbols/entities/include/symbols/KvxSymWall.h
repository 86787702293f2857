// The wall strip: a path line with an edge line on its left (and on its right
// for a two-sided wall), hatched between the edges with a named pattern,
// segment by segment. The module registers the class so that drawings holding
// walls can be read, but no command creates one, and a wall files nothing of
// its own.
#pragma once

#include "symbols/KvxSymFrame.h"

class KVX_SYMBOL_API KvxSymWall : public KvxSymFrame {
 public:
  KVX_DECLARE_SYMBOL_MEMBERS(KvxSymWall)
  KvxSymWall() = default;
  KvxSymWall(const KvxSymWall&) = default;
  KvxSymWall& operator=(const KvxSymWall&) = default;
  ~KvxSymWall() override = default;

  DWORD GetType() const { return m_type; }
  void SetType(DWORD type) { m_type = type; }
  double Width() const { return m_width; }
  void SetWidth(double width) { m_width = width; }
  ZcString HatchName() const { return m_hatchName; }
  // An empty name draws no hatch.
  void SetHatch(ZcString name) { m_hatchName = name; }
  bool IsTwoSide() const { return m_twoSide; }
  void SetTwoSide(bool twoSide) { m_twoSide = twoSide; }

  static Zcad::ErrorStatus getLinetypeIdFromString(const char* name, ZcDbObjectId& id);

  bool worldDraw(ZcGiWorldDraw* mode) override;
  // The base points, none while the wall is being placed.
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints) const override;
  // The form with snap modes stays the host's: it offers no grip.
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints, ZcDbIntArray& osnapModes,
                                  ZcDbIntArray& geomIds) const override;
  using KvxSymFrame::getGripPoints;

 private:
  DWORD m_type = 0;
  double m_width = 0.0;
  ZcString m_hatchName;
  bool m_twoSide = false;
};
