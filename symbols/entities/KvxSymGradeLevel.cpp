#include "symbols/KvxSymGradeLevel.h"

#include <algorithm>
#include <iterator>

#include "registry/FxSettings.h"
#include "symbols/DrawTraits.h"
#include "symbols/MirtolClient.h"
#include "symbols/SymbolText.h"

KVX_DEFINE_SYMBOL_MEMBERS(KvxSymGradeLevel, "KVXSYMGRADELEVEL", 1)

namespace {

const ZcGeVector3d kNormal(0.0, 0.0, 1.0);
// More decimals than this would only build a huge caption from a bad setting.
constexpr DWORD kMaxDecimals = 10;

void Line(ZcGiWorldDraw* mode, const ZcGePoint3d* points, uint32_t count) {
  mode->geometry().polyline(count, points, &kNormal);
}

// The caption of a level value: as many decimals as "RoundzLevel" says.
ZcString LevelCaption(double value) {
  DWORD decimals = std::min(FxSettings().GetDword("", "RoundzLevel"), kMaxDecimals);
  ZcString caption;
  caption.Format("%.*f", static_cast<int>(decimals), value);
  return caption;
}

}  // namespace

void KvxSymGradeLevel::SetLevelValue(double value) {
  m_levelValue = value;
  m_caption = LevelCaption(value);
}

bool KvxSymGradeLevel::ShowsLevel(double value) const { return !m_caption.IsEmpty() && m_caption == LevelCaption(value); }

bool KvxSymGradeLevel::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  if (m_subty == 301)
    worldDrawA(mode);
  else if (m_subty == 302)
    worldDrawB(mode);
  return true;
}

int KvxSymGradeLevel::worldDrawA(ZcGiWorldDraw* mode) {
  const ZcGePoint3d *p1 = BasePoint(1), *p2 = BasePoint(2), *p3 = BasePoint(3);
  if (p1 == nullptr || p2 == nullptr || p3 == nullptr) return true;
  const double s = m_scale;
  // The mark extends to the left when the measured point lies to the right of
  // the apex; the shelf stands below point 2 when point 3 does.
  const double dx = p1->x > p2->x ? -1.0 : 1.0;
  const double dy = p2->y > p3->y ? -1.0 : 1.0;
  const double shelfY = p2->y + dy * s * m_size[2];

  ZcGePoint3d extension[2] = {*p1, {p2->x + dx * s * m_size[4], p2->y, p2->z}};
  Line(mode, extension, 2);
  ZcGePoint3d tick[3] = {{p2->x - dx * s * m_size[4] / 2.0, p2->y + dy * s * m_size[3], p2->z},
                         *p2,
                         {p2->x + dx * s * m_size[4] / 2.0, p2->y + dy * s * m_size[3], p2->z}};
  Line(mode, tick, 3);

  // The texts stand above and below the shelf whichever side the shelf is on;
  // the shelf reaches at least its set length and grows to the end of the longer text.
  double length = kvx::sym::DrawShelfTexts(mode, {p2->x, shelfY, p2->z}, dx, s * m_size[5],
                                           kvx::sym::SymbolText::HeightAt(s), s * m_size[0], m_caption, m_comment);
  ZcGePoint3d shelf[3] = {*p2, {p2->x, shelfY, p2->z}, {p2->x + dx * length, shelfY, p2->z}};
  Line(mode, shelf, 3);
  return true;
}

int KvxSymGradeLevel::worldDrawB(ZcGiWorldDraw* mode) {
  if (m_basePoints.empty()) return true;
  const ZcGePoint3d& p1 = m_basePoints.begin()->second;
  const double s = m_scale, gap = s * m_size[5];

  kvx::sym::SymbolText caption(m_caption, {p1.x + gap, p1.y + gap, p1.z}, kvx::sym::SymbolText::HeightAt(s));
  ZcGePoint3d m = caption.MaxPoint();
  caption.Draw(mode);

  ZcGePoint3d corners[5] = {p1, {p1.x, m.y + gap, p1.z}, {m.x + gap, m.y + gap, p1.z}, {m.x + gap, p1.y, p1.z}, p1};
  Line(mode, corners, 5);

  // Every further point gets a leader from the nearest frame corner (the first
  // on a tie) and a dot.
  for (auto it = std::next(m_basePoints.begin()); it != m_basePoints.end(); ++it) {
    const ZcGePoint3d& q = it->second;
    double d[4];
    for (int i = 0; i < 4; ++i) d[i] = MirtolClient::Distance2d(q.x, q.y, corners[i].x, corners[i].y);
    int nearest = 0;
    for (int i = 1; i < 4; ++i)
      if (d[i] < d[nearest]) nearest = i;
    bool tie = false;
    for (int i = 0; i < 4; ++i)
      if (i != nearest && !(d[nearest] < d[i])) tie = true;
    ZcGePoint3d leader[2] = {corners[tie ? 0 : nearest], q};
    Line(mode, leader, 2);
    kvx::sym::ScopedFill fill(mode);
    mode->geometry().circle(q, s * m_size[6], kNormal);
  }
  return true;
}

Zcad::ErrorStatus KvxSymGradeLevel::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  if (m_basePoints.empty()) return Zcad::eOk;
  for (int index : indices) {
    ZcGePoint3d* moved = BasePoint(KeyOfGrip(index));
    if (moved != nullptr) *moved += offset;
    if (m_subty != 301) continue;
    ZcGePoint3d *p1 = BasePoint(1), *p2 = BasePoint(2), *p3 = BasePoint(3);
    if (m_basePoints.size() != 3 || p1 == nullptr || p2 == nullptr || p3 == nullptr) break;
    const double shelf = m_scale * m_size[0];
    if (index == 0) {
      *p2 += offset;
      *p3 += offset;
      if (m_linkedMark) SetLevelValue(p1->y - m_zLevel);
    } else if (index == 1) {
      p2->y = p1->y;
      p3->x = p2->x;
      p3->y = p2->y + (p2->y > p3->y ? -1.0 : 1.0) * shelf;
    } else if (index == 2) {
      p3->x = p2->x;
      p3->y = p3->y - p2->y >= 0.0 ? p2->y + shelf : p2->y - shelf;
    }
  }
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymGradeLevel::dwgOutFields(ZcDbDwgFiler* filer) const {
  assertReadEnabled();
  ZcDbEntity::dwgOutFields(filer);
  filer->writeItem(1.1);
  filer->writeItem(m_levelValue);
  filer->writeItem(m_scale);
  filer->writeItem(m_subty);
  kvx::sym::WriteList<uint32_t>(filer, m_basePoints);
  kvx::sym::WriteSize(filer, m_size);
  filer->writeItem(m_caption);
  filer->writeItem(m_comment);
  filer->writeItem(m_hasOutLine);
  return filer->filerStatus();
}

Zcad::ErrorStatus KvxSymGradeLevel::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  double version = 0.0, levelValue = 0.0, scale = 1.0;
  DWORD subty = 0;
  KvxBasePointMap points;
  SECTIONSIZE size;
  ZcString caption, comment;
  bool hasOutLine = false;
  filer->readItem(&version);
  filer->readItem(&levelValue);
  filer->readItem(&scale);
  filer->readItem(&subty);
  kvx::sym::ReadList<uint32_t>(filer, points);
  kvx::sym::ReadSize(filer, size);
  filer->readItem(&caption);
  filer->readItem(&comment);
  filer->readItem(&hasOutLine);
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  m_levelValue = levelValue;
  SetScale(scale);
  m_subty = subty;
  m_basePoints.swap(points);
  m_size = size;
  m_caption = caption;
  m_comment = comment;
  m_hasOutLine = hasOutLine;
  // The link lives only in the session: what is read is an ordinary mark.
  m_linkedMark = false;
  m_zLevel = 0.0;
  return Zcad::eOk;
}

Zcad::ErrorStatus KvxSymGradeLevel::dxfOutFields(ZcDbDxfFiler* filer) const {
  return kvx::sym::DxfOutWithMarker(this, filer, "KvxSymGradeLevel");
}
