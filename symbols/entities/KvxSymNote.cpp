/*
 * Draws leader notes and their end markers, edits their grips and files them. Base points are used
 * in key order: the leader points first, then the knee and the far point as the last two, and
 * every drawn type needs at least three points. worldDraw picks the layout by m_type, and wdEnd
 * picks each leader's end marker by m_subty. The side keys m_leftIx and m_rightIx are kept current
 * on grip moves and rebuilt after reading, because they are not filed.
 */
#include "symbols/KvxSymNote.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "symbols/DrawTraits.h"
#include "symbols/SymbolText.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymNote, "KVXSYMNOTE", 1)

namespace {

// Fixed angles are true radians, whatever the drawing's angle units.
constexpr double kPi = MirtolClient::kPi;
constexpr double kA45 = kPi / 4.0, kA90 = kPi / 2.0, kA270 = 3.0 * kPi / 2.0;
// Below this |sin θ| the comb's teeth run along the shelf and never meet it.
constexpr double kParallel = 1e-9;

const ZcGeVector3d kNormal(0.0, 0.0, 1.0);

// A straight two-point line in the XY plane.
void Line(ZcGiWorldDraw* mode, const ZcGePoint3d& from, const ZcGePoint3d& to) {
  ZcGePoint3d points[2] = {from, to};
  mode->geometry().polyline(2, points, &kNormal);
}

using kvx::sym::Direction;
using kvx::sym::WrapAngle;

// The point u along the angle and v to its left, from p.
ZcGePoint3d Local(const MirtolClient* g, const ZcGePoint3d& p, double u, double v, double angle) {
  return {g->RotatedX(p.x, u, v, angle), g->RotatedY(p.y, u, v, angle), p.z};
}

// Copies the points in ascending key order, so vector index follows key order rather than key
// value.
std::vector<ZcGePoint3d> Points(const KvxBasePointMap& map) {
  std::vector<ZcGePoint3d> points;
  points.reserve(map.size());
  for (const auto& entry : map) points.push_back(entry.second);
  return points;
}

}  // namespace

// Types other than 401–406 draw nothing; the result is always true.
bool KvxSymNote::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  switch (m_type) {
    case 401: worldDraw100(mode); break;
    case 402: worldDraw101(mode); break;
    case 403: worldDraw102(mode); break;
    case 404: worldDraw103(mode); break;
    case 405: worldDraw104(mode); break;
    case 406: worldDraw105(mode); break;
    default: break;
  }
  return true;
}

// Type 401 joins each leader point straight to the knee and puts the texts on a shelf from the
// knee. Example: with four points, p[0] and p[1] are leaders, p[2] the knee and p[3] the far
// point. The shelf runs left when the knee lies right of the far point.
int KvxSymNote::worldDraw100(ZcGiWorldDraw* mode) {
  if (m_basePoints.size() < 3) return true;
  std::vector<ZcGePoint3d> p = Points(m_basePoints);
  const size_t n = p.size();
  const ZcGePoint3d &knee = p[n - 2], &far = p[n - 1];
  const double s = m_scale, dx = knee.x > far.x ? -1.0 : 1.0;
  double length = kvx::sym::DrawShelfTexts(mode, knee, dx, s * m_size[5], kvx::sym::SymbolText::HeightAt(s),
                                           s * m_size[0], m_caption, m_comment);
  Line(mode, knee, {knee.x + dx * length, knee.y, knee.z});
  MirtolClient g;
  // Counting with i + 2 < n avoids unsigned underflow and visits every leader, at least one since
  // n ≥ 3.
  for (size_t i = 0; i + 2 < n; ++i) {
    Line(mode, p[i], knee);
    // The marker is oriented along the leader's own direction to the knee.
    wdEnd(mode, 1, 1, Direction(p[i], knee), p[i], &g);
  }
  return true;
}

// Type 402 draws a comb: parallel teeth from each leader point up or down to the knee's height,
// joined by one shelf.
int KvxSymNote::worldDraw101(ZcGiWorldDraw* mode) {
  if (m_basePoints.size() < 3) return true;
  std::vector<ZcGePoint3d> p = Points(m_basePoints);
  const size_t n = p.size();
  const ZcGePoint3d &knee = p[n - 2], &far = p[n - 1];
  const double s = m_scale, dx = knee.x > far.x ? -1.0 : 1.0, vy = p[0].y > knee.y ? -1.0 : 1.0;
  double length = kvx::sym::DrawShelfTexts(mode, far, dx, s * m_size[5], kvx::sym::SymbolText::HeightAt(s),
                                           s * m_size[0], m_caption, m_comment);

  // Every tooth runs along the direction from the last leader point to the
  // knee and meets the shelf's height at x + dy·sin β / sin θ. Teeth along the
  // shelf never meet it: they are drawn square to it instead, toward the shelf.
  double theta = Direction(p[n - 3], knee);
  // ratio is cot θ. Example: θ = 60° gives ratio ≈ 0.577, so a leader 10 below the knee meets its
  // height 5.77 further along x. It stays 0 for horizontal teeth, which then rise straight.
  double ratio = 0.0;
  if (std::fabs(std::sin(theta)) < kParallel) {
    // The square tooth points up when the first leader lies below the knee, and down otherwise.
    theta = vy > 0.0 ? kA90 : kA270;
  } else {
    double beta = WrapAngle(kA90 - theta);
    ratio = std::sin(beta) / std::sin(theta);
  }
  // The shelf starts at the outer tooth on the side away from the text.
  // The side keys are found afresh: they are not filed, and a mirror swaps them.
  const ZcGePoint3d* outer = BasePoint(dx > 0.0 ? _FindLeftIx() : _FindRightIx());
  // Falls back to the last leader point when the side key names no point.
  if (outer == nullptr) outer = &p[n - 3];
  Line(mode, {outer->x + (knee.y - outer->y) * ratio, knee.y, knee.z}, {far.x + dx * length, far.y, far.z});

  MirtolClient g;
  for (size_t i = 0; i + 2 < n; ++i) {
    const ZcGePoint3d& leader = p[i];
    Line(mode, leader, {leader.x + (knee.y - leader.y) * ratio, knee.y, leader.z});
    int sx = leader.x > knee.x ? -1 : 1, sy = leader.y > knee.y ? -1 : 1;
    // The signs combine the shelf side with the leader's side of the knee, so markers on opposite
    // sides face opposite ways.
    wdEnd(mode, static_cast<int>(dx) * sx, static_cast<int>(vy) * sy, theta, leader, &g);
  }
  return true;
}

// Type 403 stacks m_records as text lines beside the knee, each over its own shelf, with a
// vertical line down to the base.
int KvxSymNote::worldDraw102(ZcGiWorldDraw* mode) {
  if (m_basePoints.size() < 3) return true;
  std::vector<ZcGePoint3d> p = Points(m_basePoints);
  const size_t n = p.size();
  const ZcGePoint3d &base = p[0], &knee = p[n - 2], &far = p[n - 1];
  const double s = m_scale, g = s * m_size[5];
  const double theta = Direction(base, knee);
  const double dx = knee.x > far.x ? -1.0 : 1.0, vy = base.y > knee.y ? -1.0 : 1.0;
  MirtolClient geometry;
  // With no records, a corner is drawn from base to knee using m_size[0] as its reach.
  if (m_records.empty()) {
    Line(mode, {knee.x, knee.y + s * m_size[0], knee.z}, base);
    Line(mode, knee, {base.x + s * m_size[0], knee.y, knee.z});
    wdEnd(mode, static_cast<int>(dx), static_cast<int>(vy), theta, base, &geometry);
    return true;
  }
  // The lines stack upward from the knee, the first record on top, each g
  // above its own shelf; the lowest shelf lies at the knee's height.
  double y = knee.y, widest = 0.0, lastHeight = 0.0;
  // Walks the records from last to first, so the first record ends on top. Example: with g = 1,
  // text height 2.5 and two records, texts sit at knee + 1 and knee + 5.5, and y ends at knee + 9.
  for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
    y += g;
    kvx::sym::SymbolText text(it->second, {knee.x + dx * g, y, knee.z}, kvx::sym::SymbolText::HeightAt(s));
    // The widest text sets every shelf's length.
    widest = std::max(widest, text.Width());
    text.RightAlignIf(dx);
    text.Draw(mode);
    lastHeight = text.Height();
    y += lastHeight + g;
  }
  Line(mode, {knee.x, y, knee.z}, {knee.x, base.y, knee.z});
  for (size_t i = 0; i < m_records.size(); ++i) {
    // Shelves step down by the last-drawn text's height plus 2g; in the example they fall at knee
    // + 4.5 and knee + 0.
    y -= 2.0 * g + lastHeight;
    Line(mode, {knee.x, y, knee.z}, {knee.x + dx * (widest + 2.0 * g), y, knee.z});
  }
  // Here the marker uses flags 1, 1 whatever the sides.
  wdEnd(mode, 1, 1, theta, base, &geometry);
  return true;
}

// Types 404–406 draw nothing.
int KvxSymNote::worldDraw103(ZcGiWorldDraw*) {
  assertReadEnabled();
  return true;
}

int KvxSymNote::worldDraw104(ZcGiWorldDraw*) {
  assertReadEnabled();
  return true;
}

int KvxSymNote::worldDraw105(ZcGiWorldDraw*) {
  assertReadEnabled();
  return true;
}

// Subtypes 2–6 select a marker; any other value draws none. Each branch returns 1.
int KvxSymNote::wdEnd(ZcGiWorldDraw* mode, int hf, int vf, double angle, ZcGePoint3d p, MirtolClient* g) {
  switch (m_subty) {
    case 2: return wdEndArrow(mode, hf, vf, angle, p, g);
    case 3: return wdEndArrowFill(mode, hf, vf, angle, p, g);
    case 4: return wdEndArrowHalf(mode, hf, vf, angle, p, g);
    case 5: return wdEndPoint(mode, hf, vf, angle, p, g);
    case 6: return wdEndNotch(mode, hf, vf, angle, p, g);
    default: return 1;
  }
}

// The barbs lie a along the angle and ±b across it, and vf = −1 turns the arrow around; hf is
// unused. Example: scale 1, m_size[3] = 3, m_size[4] = 2 puts barbs at (3, ±1) in the local frame.
int KvxSymNote::wdEndArrow(ZcGiWorldDraw* mode, int, int vf, double angle, ZcGePoint3d p, MirtolClient* g) {
  const double a = vf * m_scale * m_size[3], b = m_scale * m_size[4] / 2.0;
  ZcGePoint3d points[3] = {Local(g, p, a, b, angle), p, Local(g, p, a, -b, angle)};
  mode->geometry().polyline(3, points, &kNormal);
  return 1;
}

int KvxSymNote::wdEndArrowFill(ZcGiWorldDraw* mode, int, int vf, double angle, ZcGePoint3d p, MirtolClient* g) {
  const double a = vf * m_scale * m_size[3], b = m_scale * m_size[4] / 2.0;
  // The fourth point repeats the first to close the filled triangle.
  ZcGePoint3d points[4] = {Local(g, p, a, b, angle), p, Local(g, p, a, -b, angle), Local(g, p, a, b, angle)};
  kvx::sym::ScopedFill fill(mode);
  mode->geometry().polygon(4, points);
  return 1;
}

int KvxSymNote::wdEndArrowHalf(ZcGiWorldDraw* mode, int, int vf, double angle, ZcGePoint3d p, MirtolClient* g) {
  const double a = vf * m_scale * m_size[3], b = m_scale * m_size[4] / 2.0;
  // Fills only the half between one barb and the leader's line.
  ZcGePoint3d points[4] = {Local(g, p, a, b, angle), p, Local(g, p, a, 0.0, angle), Local(g, p, a, b, angle)};
  kvx::sym::ScopedFill fill(mode);
  mode->geometry().polygon(4, points);
  return 1;
}

// A filled dot of radius scale × m_size[6], whatever the angle.
int KvxSymNote::wdEndPoint(ZcGiWorldDraw* mode, int, int, double, ZcGePoint3d p, MirtolClient*) {
  kvx::sym::ScopedFill fill(mode);
  mode->geometry().circle(p, m_scale * m_size[6], kNormal);
  return 1;
}

int KvxSymNote::wdEndNotch(ZcGiWorldDraw* mode, int, int, double angle, ZcGePoint3d p, MirtolClient* g) {
  // A stroke through p at 45° to the leader, drawn 0.20 mm wide.
  const double notch = WrapAngle(angle - kA45), half = m_scale * m_size[7] / 2.0;
  kvx::sym::ScopedLineWeight weight(mode, ZcDb::kLnWt020);
  // The stroke is scale × m_size[7] long, centred on p.
  ZcGePoint3d points[2] = {Local(g, p, 0.0, half, notch), Local(g, p, 0.0, -half, notch)};
  mode->geometry().polyline(2, points, &kNormal);
  return 1;
}

template <class Better>
unsigned int KvxSymNote::FindSideIx(Better better) const {
  if (m_basePoints.empty()) return 0;
  // Example: five points give three leaders, so keys one to three are compared.
  size_t leaders = m_basePoints.size() > 2 ? m_basePoints.size() - 2 : 1;
  auto it = m_basePoints.begin();
  unsigned int key = it->first;
  double x = it->second.x;
  for (size_t i = 1; i < leaders; ++i) {
    ++it;
    if (better(it->second.x, x)) {
      key = it->first;
      x = it->second.x;
    }
  }
  return key;
}

unsigned int KvxSymNote::_FindLeftIx() const {
  return FindSideIx([](double candidate, double held) { return candidate < held; });
}

unsigned int KvxSymNote::_FindRightIx() const {
  return FindSideIx([](double candidate, double held) { return candidate > held; });
}

Zcad::ErrorStatus KvxSymNote::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  if (m_basePoints.empty()) return Zcad::eOk;
  // The last key is the far point and the one before it is the knee; with a single point, the knee
  // key is 0.
  const DWORD farKey = m_basePoints.rbegin()->first;
  const DWORD kneeKey = m_basePoints.size() > 1 ? std::next(m_basePoints.rbegin())->first : 0;
  for (int index : indices) {
    DWORD key = KeyOfGrip(index);
    ZcGePoint3d* point = BasePoint(key);
    if (point == nullptr) continue;
    // Types other than 401 and 402 move each point freely. For those two, the far point moves only
    // in x, and a knee move drags the far point with it.
    if (m_type != 401 && m_type != 402) {
      *point += offset;
    } else if (key == farKey) {
      point->x += offset.x;  // the far point stays on the shelf's height
    } else if (key == kneeKey) {
      *point += offset;
      *BasePoint(farKey) += offset;
    } else {
      *point += offset;
      // Only type 402 keeps side keys.
      if (m_type != 402) continue;
      const ZcGePoint3d* left = BasePoint(m_leftIx);
      // When the held side point itself moved, the side is found again by a rescan, since it may
      // no longer be the extreme one. Otherwise the moved point is compared only with the held
      // one.
      if (key == m_leftIx || left == nullptr)
        m_leftIx = _FindLeftIx();
      else if (point->x < left->x)
        m_leftIx = key;
      const ZcGePoint3d* right = BasePoint(m_rightIx);
      if (key == m_rightIx || right == nullptr)
        m_rightIx = _FindRightIx();
      else if (point->x > right->x)
        m_rightIx = key;
    }
  }
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymNote::dwgOutFields(ZcDbDwgFiler* filer) const {
  assertReadEnabled();
  ZcDbEntity::dwgOutFields(filer);
  // The side keys are not written.
  filer->writeItem(1.1);
  filer->writeItem(m_angle);
  filer->writeItem(m_scale);
  filer->writeItem(m_type);
  filer->writeItem(m_subty);
  kvx::sym::WriteList<uint32_t>(filer, m_basePoints);
  kvx::sym::WriteSize(filer, m_size);
  filer->writeItem(m_caption);
  filer->writeItem(m_comment);
  kvx::sym::WriteList<uint32_t>(filer, m_records);
  return filer->filerStatus();
}

Zcad::ErrorStatus KvxSymNote::dwgInFields(ZcDbDwgFiler* filer) {
  assertWriteEnabled();
  ZcDbEntity::dwgInFields(filer);
  double version = 0.0, angle = 0.0, scale = 1.0;
  DWORD type = 0, subty = 0;
  KvxBasePointMap points;
  SECTIONSIZE size;
  ZcString caption, comment;
  KvxNoteRecords records;
  filer->readItem(&version);
  filer->readItem(&angle);
  filer->readItem(&scale);
  filer->readItem(&type);
  filer->readItem(&subty);
  kvx::sym::ReadList<uint32_t>(filer, points);
  kvx::sym::ReadSize(filer, size);
  filer->readItem(&caption);
  filer->readItem(&comment);
  kvx::sym::ReadList<uint32_t>(filer, records);
  // A failed read returns before any member changes, and so does not recompute the side keys.
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  m_angle = angle;
  SetScale(scale);
  m_type = type;
  m_subty = subty;
  m_basePoints.swap(points);
  m_size = size;
  m_caption = caption;
  m_comment = comment;
  m_records.swap(records);
  // The side keys are not filed: they follow from the points.
  UpdateSideIxs();
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymNote::dxfOutFields(ZcDbDxfFiler* filer) const {
  return kvx::sym::DxfOutWithMarker(this, filer, "KvxSymNote");
}
