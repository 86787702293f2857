#include "symbols/KvxSymWeld.h"

#include <algorithm>
#include <cmath>

#include "symbols/KvxStrip.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymWeld, "KVXSYMWELD", 1)

using kvx::sym::DrawLine;
using kvx::sym::StepGuard;
using kvx::sym::StripLine;
using kvx::sym::StripSegment;

namespace {
// The plane distance from the start of the segment's edge line at `offset` to
// where it meets the neighbouring segment's edge line (the next one or the
// previous one); false when the two are parallel.
bool ReachToNeighbour(const StripSegment& seg, double offset, bool next, double& reach) {
  StripLine own = seg.Edge(offset);
  StripLine other = next ? seg.NextEdge(offset) : seg.PreviousEdge(offset);
  ZcGePoint3d meet;
  if (!MirtolClient::IntersectLines(own.start, own.end, other.start, other.end, &meet)) return false;
  reach = kvx::sym::PlaneDistance(own.start, meet);
  return true;
}

// Whether steps of `step` along the whole path would pass the step limit. A
// step that does not advance is no concern here: its loop stops at once.
bool TooManySteps(const KvxBasePointMap& points, double step) {
  if (!(step > 0.0)) return false;
  double count = 0.0;
  kvx::sym::WalkStrip(points, [&](const StripSegment& seg) { count += std::floor(seg.length / step) + 1.0; });
  return !(count < StepGuard::kMaxSteps);
}
}  // namespace

Zcad::ErrorStatus KvxSymWeld::getLinetypeIdFromString(const char* name, ZcDbObjectId& id) {
  return kvx::sym::LinetypeIdFromString(name, id);
}

bool KvxSymWeld::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  // Marks and dashes are drawn whole or not at all: a seam whose steps are so
  // small against its length that they would pass the step limit draws none
  // of them, never a part of the seam.
  const bool dashes = !m_f.invisible || !TooManySteps(m_basePoints, m_scale * (m_f.sublineSz + m_f.sublineDv));
  const bool marks = !TooManySteps(m_basePoints, m_scale * (m_f.ewidth + m_f.eDivide));
  kvx::sym::WalkStrip(m_basePoints, [&](const StripSegment& seg) {
    DrawSeam(mode, seg, dashes);
    if (marks) DrawMarks(mode, seg);
  });
  return true;
}

void KvxSymWeld::DrawSeam(ZcGiWorldDraw* mode, const StripSegment& seg, bool dashes) const {
  if (!m_f.invisible) {
    DrawLine(mode, seg.c, seg.d);
    return;
  }
  if (!dashes) return;
  // Dashes from the segment's start, the last one cut off at its end.
  const double dash = m_scale * m_f.sublineSz;
  const double step = m_scale * (m_f.sublineSz + m_f.sublineDv);
  StepGuard guard;
  for (double s = 0.0; s < seg.length;) {
    DrawLine(mode, seg.At(0.0, s), s + dash < seg.length ? seg.At(0.0, s + dash) : seg.d);
    if (!guard.Advance(s, step)) break;
  }
}

double KvxSymWeld::EndLimit(const StripSegment& seg) const {
  double end = seg.length;
  if (!seg.HasNext()) return end;
  const double w = m_f.width * m_scale;
  double reach = 0.0;
  if (ReachToNeighbour(seg, -w, true, reach)) end = std::min(end, reach);
  if (m_f.twoSide != 0 && ReachToNeighbour(seg, w, true, reach)) end = std::min(end, reach);
  return end;
}

double KvxSymWeld::StartLimit(const StripSegment& seg) const {
  if (!seg.HasPrevious()) return 0.0;
  // Measured from the edge line's start, never negative: the inner edge meets
  // its neighbour w·tan(turn/2) after its start and the outer edge as far
  // before it, so the left edge gives the limit of both sides.
  double reach = 0.0;
  return ReachToNeighbour(seg, -m_f.width * m_scale, false, reach) ? reach : 0.0;
}

void KvxSymWeld::DrawMarks(ZcGiWorldDraw* mode, const StripSegment& seg) const {
  const double S = m_scale;
  const double left = -m_f.width * S;
  const double right = m_f.twoSide * m_f.width * S;
  const double end = EndLimit(seg);
  const double start = StartLimit(seg);
  // The first mark is centred in the first dash length of the segment.
  const double h0 = (m_f.sublineSz - m_f.ewidth) / 2.0;
  StepGuard guard;
  for (double s = 0.0; s < end;) {
    // Marks only move further along, so once one does not fit before the end
    // limit, none after it does.
    if (s + S * h0 + S * m_f.ewidth >= end) break;
    double a = s + S * h0;
    double b = a + S * m_f.ewidth;
    if (b > start) {
      ZcGePoint3d ra = seg.At(right, a), la = seg.At(left, a);
      ZcGePoint3d rb = seg.At(right, b), lb = seg.At(left, b);
      if (m_f.plant) {
        DrawLine(mode, ra, la);
        DrawLine(mode, rb, lb);
      } else {
        DrawLine(mode, ra, lb);
        DrawLine(mode, rb, la);
      }
    }
    if (!guard.Advance(s, S * (m_f.ewidth + m_f.eDivide))) break;
  }
}

Zcad::ErrorStatus KvxSymWeld::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeMatrix3d&, const ZcGeMatrix3d&,
                                             ZcGePoint3dArray& snapPoints) const {
  assertReadEnabled();
  kvx::sym::AppendBasePoints(m_basePoints, snapPoints);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymWeld::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeFastTransform&, ZcGePoint3dArray& snapPoints, ZcDbIntArray&,
                                             const ZcGeMatrix3d&) const {
  assertReadEnabled();
  kvx::sym::AppendBasePoints(m_basePoints, snapPoints);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymWeld::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeMatrix3d&, ZcGePoint3dArray& snapPoints, ZcDbIntArray&,
                                             const ZcGeMatrix3d&) const {
  assertReadEnabled();
  kvx::sym::AppendBasePoints(m_basePoints, snapPoints);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymWeld::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeFastTransform&, ZcGePoint3dArray& snapPoints,
                                             ZcDbIntArray&) const {
  assertReadEnabled();
  kvx::sym::AppendBasePoints(m_basePoints, snapPoints);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymWeld::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeMatrix3d&, ZcGePoint3dArray& snapPoints,
                                             ZcDbIntArray&) const {
  assertReadEnabled();
  kvx::sym::AppendBasePoints(m_basePoints, snapPoints);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymWeld::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writeItem(1.0);
  filer->writeItem(m_f.type);
  filer->writeItem(m_subty);
  filer->writeItem(m_scale);
  filer->writeItem(m_f.width);
  filer->writeItem(m_f.ewidth);
  filer->writeItem(m_f.eDivide);
  filer->writeItem(m_f.sublineSz);
  filer->writeItem(m_f.sublineDv);
  filer->writeString(m_f.hatchName);
  filer->writeItem(static_cast<int32_t>(m_f.twoSide));
  filer->writeItem(m_f.invisible);
  filer->writeItem(m_f.plant);
  kvx::sym::WriteList<uint32_t>(filer, m_basePoints);
  return filer->filerStatus();
}

Zcad::ErrorStatus KvxSymWeld::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  double version = 0.0, scale = 0.0;
  DWORD subty = 0;
  Fields f;
  KvxBasePointMap points;
  filer->readItem(&version);
  filer->readItem(&f.type);
  filer->readItem(&subty);
  filer->readItem(&scale);
  filer->readItem(&f.width);
  filer->readItem(&f.ewidth);
  filer->readItem(&f.eDivide);
  filer->readItem(&f.sublineSz);
  filer->readItem(&f.sublineDv);
  filer->readItem(&f.hatchName);
  filer->readItem(&f.twoSide);
  filer->readItem(&f.invisible);
  filer->readItem(&f.plant);
  kvx::sym::ReadList<uint32_t>(filer, points);
  // A broken stream leaves the weld as it was.
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  m_f = f;
  m_subty = subty;
  SetScale(scale);
  m_basePoints.swap(points);
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymWeld::dxfOutFields(ZcDbDxfFiler* filer) const {
  return kvx::sym::DxfOutWithMarker(this, filer, "KvxSymWeld");
}
