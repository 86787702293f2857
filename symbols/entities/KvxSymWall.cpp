/*
 * Draws a wall as a strip along its base points. For each segment it draws the path line, a left
 * edge mitred at the scaled width, and a right edge when the wall is two-sided. When a pattern
 * name is set, it fills the hatch between the two sides. Grips are hidden while the wall is being
 * edited.
 */
#include "symbols/KvxSymWall.h"

#include "symbols/KvxStrip.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymWall, "KVXSYMWALL", 1)

using kvx::sym::DrawLine;
using kvx::sym::StripLine;
using kvx::sym::StripSegment;

Zcad::ErrorStatus KvxSymWall::getLinetypeIdFromString(const char* name, ZcDbObjectId& id) {
  // A linetype name that is not found still returns eOk.
  return kvx::sym::LinetypeIdFromString(name, id);
}

bool KvxSymWall::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  // Edges lie width times scale from the path; width 2 at scale 50 puts them 100 away.
  const double w = m_width * m_scale;
  kvx::sym::WalkStrip(m_basePoints, [&](const StripSegment& seg) {
    DrawLine(mode, seg.c, seg.d);
    // A one-sided wall keeps the path line as its right side, so its hatch runs from the left edge
    // to the path.
    StripLine right{seg.c, seg.d};
    if (m_twoSide) {
      right = seg.MitredEdge(w);
      DrawLine(mode, right.start, right.end);
    }
    StripLine left = seg.MitredEdge(-w);
    DrawLine(mode, left.start, left.end);
    // This return ends only the current segment; the walk goes on to the next one.
    if (m_hatchName.isEmpty()) return;
    kvx::sym::StripHatch hatch;
    hatch.pattern = m_hatchName.kszPtr();
    hatch.scale = m_scale;
    hatch.angle = seg.g;
    // The corners are passed so that the fill order q0, q1, q3, q2 goes left start, left end,
    // right end, right start around the quadrilateral without crossing.
    kvx::sym::DrawStripHatch(mode, hatch, left.start, left.end, right.start, right.end);
  });
  return true;
}

Zcad::ErrorStatus KvxSymWall::getGripPoints(ZcGePoint3dArray& gripPoints) const {
  assertReadEnabled();
  // While m_onEdit is set, no grips are added and the call still succeeds.
  if (m_onEdit) return Zcad::eOk;
  return KvxSymFrame::getGripPoints(gripPoints);
}

Zcad::ErrorStatus KvxSymWall::getGripPoints(ZcGePoint3dArray& gripPoints, ZcDbIntArray& osnapModes,
                                            ZcDbIntArray& geomIds) const {
  return ZcDbEntity::getGripPoints(gripPoints, osnapModes, geomIds);
}
