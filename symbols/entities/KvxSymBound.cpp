/*
 * Draws a boundary symbol along a strip of base points and stores it in DWG streams. For each
 * strip segment, worldDraw draws the segment's line, then a hatch and/or a mitred edge line,
 * depending on the edit flag, the boundary type and the two-side flag. The segment width is the
 * stored width times the scale. dwgOutFields and dwgInFields must keep the same field order. The
 * boundary offers no grip points, and its snap points are its base points.
 */
#include "symbols/KvxSymBound.h"

#include "symbols/KvxStrip.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymBound, "KVXSYMBOUND", 1)

using kvx::sym::StripLine;
using kvx::sym::StripSegment;


int KvxSymBound::wdEdit(ZcGiWorldDraw*) { return 1; }
int KvxSymBound::wdRelease(ZcGiWorldDraw*) { return 1; }

Zcad::ErrorStatus KvxSymBound::getLinetypeIdFromString(const char* name, ZcDbObjectId& id) {
  return kvx::sym::LinetypeIdFromString(name, id);
}

bool KvxSymBound::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  // The mitred edge is built from this width: for example, width 2 at scale 50 gives 100.
  const double w = m_f.width * m_scale;
  kvx::sym::WalkStrip(m_basePoints, [&](const StripSegment& seg) {
    StripLine edge = seg.MitredEdge(w);
    kvx::sym::DrawLine(mode, seg.c, seg.d);
    // While editing, each segment shows only its line and edge, with no hatch; the return skips
    // the rest for that segment only.
    if (m_onEdit) {
      kvx::sym::DrawLine(mode, edge.start, edge.end);
      return;
    }
    // Type 604 gets no hatch, but its edge line is still drawn when twoSide is set.
    if (m_f.type != 604)
      kvx::sym::DrawStripHatch(mode, kvx::sym::BoundaryHatch(m_f.type, seg.g, m_scale, database()), seg.c, seg.d, edge.start,
                               edge.end);
    if (m_f.twoSide) kvx::sym::DrawLine(mode, edge.start, edge.end);
  });
  return true;
}

// Reports no grips: the arrays are returned untouched with eOk.
Zcad::ErrorStatus KvxSymBound::getGripPoints(ZcGePoint3dArray&, ZcDbIntArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymBound::getGripPoints(ZcGePoint3dArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymBound::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                              const ZcGeMatrix3d&, const ZcGeMatrix3d&,
                                              ZcGePoint3dArray& snapPoints) const {
  assertReadEnabled();
  kvx::sym::AppendBasePoints(m_basePoints, snapPoints);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymBound::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                              const ZcGeFastTransform&, ZcGePoint3dArray& snapPoints,
                                              ZcDbIntArray&, const ZcGeMatrix3d&) const {
  assertReadEnabled();
  kvx::sym::AppendBasePoints(m_basePoints, snapPoints);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymBound::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  // The version is written first, and dwgInFields reads it back without acting on it; every later
  // field must match the read order exactly.
  filer->writeItem(1.1);
  kvx::sym::WriteList<uint32_t>(filer, m_basePoints);
  filer->writeItem(m_scale);
  filer->writeItem(m_f.type);
  filer->writeItem(m_subty);
  filer->writeItem(m_f.width);
  filer->writeItem(m_f.elementW);
  filer->writeItem(m_f.elementD);
  filer->writeString(m_f.hatchName);
  filer->writeItem(m_f.twoSide);
  filer->writeItem(m_onEdit);
  return filer->filerStatus();
}

Zcad::ErrorStatus KvxSymBound::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  double version = 0.0, scale = 0.0;
  DWORD subty = 0;
  bool onEdit = false;
  Fields f;
  KvxBasePointMap points;
  // Each field is read into a local, so nothing is changed until the whole stream has been
  // checked.
  filer->readItem(&version);
  kvx::sym::ReadList<uint32_t>(filer, points);
  filer->readItem(&scale);
  filer->readItem(&f.type);
  filer->readItem(&subty);
  filer->readItem(&f.width);
  filer->readItem(&f.elementW);
  filer->readItem(&f.elementD);
  filer->readItem(&f.hatchName);
  filer->readItem(&f.twoSide);
  filer->readItem(&onEdit);
  // A broken stream leaves the boundary as it was.
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  m_f = f;
  m_subty = subty;
  m_onEdit = onEdit;
  SetScale(scale);
  m_basePoints.swap(points);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymBound::dxfInFields(ZcDbDxfFiler* filer) {
  // DXF input reads only the base entity's data; none of the boundary's own fields are restored.
  assertWriteEnabled();
  return ZcDbEntity::dxfInFields(filer);
}

Zcad::ErrorStatus KvxSymBound::dxfOutFields(ZcDbDxfFiler* filer) const {
  assertReadEnabled();
  return kvx::sym::DxfOutWithMarker(this, filer, "KvxSymBound");
}
