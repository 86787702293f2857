// The base drawing geometry: filling, moving scope points and the points that
// follow them, and bringing entities up to date from the computed points.
#include "objects/DrawGeometry.h"

#include <cmath>

#include "objects/Guard.h"

namespace DRAW_GEOMETRY {

// Returns the angle of the vector from the first point to the second, counterclockwise from +x and
// in [0, 2π); coincident points give 0. For (0,0) to (-1,-1): e = f = -1000, atan(1) - π = -3π/4,
// and adding 2π gives 5π/4.
double DirectionAngle(double x1, double y1, double x2, double y2) {
  // The vector is compared with the reference vector (1000, 0).
  const double e = 1000.0 * (x2 - x1);
  const double f = 1000.0 * (y2 - y1);
  const double pi = 3.14159265358979323846;
  double angle = 0.0;
  if (e == 0.0) {
    if (f > 0.0) angle = pi / 2.0;
    else if (f < 0.0) angle = -pi / 2.0;
  } else if (e > 0.0) {
    angle = std::atan(f / e);
  } else if (f >= 0.0) {
    angle = std::atan(f / e) + pi;
  } else {
    angle = std::atan(f / e) - pi;
  }
  if (angle < 0.0) angle += 2.0 * pi;
  return angle;
}

// A missing table or key reads as 0, which callers treat as no link.
DWORD TDrawGeometry::Read(const KeyTable* table, DWORD key) {
  DWORD value = 0;
  if (table != nullptr) table->Lookup(key, value);
  return value;
}

void TDrawGeometry::Write(KeyTable* table, DWORD key, DWORD value) {
  if (table != nullptr) table->SetAt(key, value);
}

// Only missing tables are created, so links already set survive a second call.
void TDrawGeometry::CreateTables() {
  kvx::belvik::Guarded([&] {
    for (std::unique_ptr<KeyTable>* table : {&m_scopeLinks, &m_pointLinks, &m_pointDirections, &m_scopeAlt,
                                             &m_scopeSubsTo})
      if (*table == nullptr) *table = std::make_unique<KeyTable>();
  });
}

void TDrawGeometry::ReleaseTables() {
  for (std::unique_ptr<KeyTable>* table : {&m_scopeLinks, &m_pointLinks, &m_pointDirections, &m_scopeAlt,
                                           &m_scopeSubsTo})
    table->reset();
}

// Entities outside a database are owned here and deleted; resident ones are only closed if open.
// The link tables are released too, so SetPointLink and SetPointDirection refuse until
// CreateTables runs again.
void TDrawGeometry::Clear() {
  ReleaseTables();
  m_scopePoints.clear();
  m_inputTypes.clear();
  m_points.clear();
  m_entityPointMaps.clear();
  m_vertices.clear();
  for (auto& entry : m_entities) {
    ZcDbEntity* entity = entry.second;
    if (entity == nullptr) continue;
    if (!entity->isDatabaseResident())
      delete entity;
    else if (entity->isReadEnabled() || entity->isWriteEnabled())
      entity->close();
  }
  m_entities.clear();
}

// Measured from the insertion point to the rotation point, or to the direction point when there is
// no rotation point; 0 when either point is missing.
double TDrawGeometry::GetRotationAngle() {
  if (m_scopePoints.empty()) return 0.0;
  ZcGePoint3d start;
  if (!GetScopePoint(FindScopePointByInputType(kInsertionPoint), &start)) return 0.0;
  DWORD key = FindScopePointByInputType(kRotationPoint);
  if (key == 0) key = FindScopePointByInputType(kDirectionPoint);
  ZcGePoint3d end;
  if (key == 0 || !GetScopePoint(key, &end)) return 0.0;
  return DirectionAngle(start.x, start.y, end.x, end.y);
}

bool TDrawGeometry::IsEmpty() { return m_scopePoints.empty() && m_points.empty() && m_vertices.empty(); }

// The map's last entry, so the highest key, or 0 when there are no scope points.
DWORD TDrawGeometry::GetLastScopePointKey() { return m_scopePoints.empty() ? 0 : m_scopePoints.rbegin()->first; }

DWORD TDrawGeometry::AddScopePoint(ZcGePoint3d location, DWORD key, DWORD link, DWORD alt, DWORD subsTo,
                                   DWORD inputType) {
  DWORD result = 0;
  kvx::belvik::Guarded([&] {
    // A key of 0 takes the next number after the count: with points 1, 2 and 3 the new key is 4.
    if (key == 0) key = static_cast<DWORD>(m_scopePoints.size()) + 1;
    SetScopeLink(key, link);
    SetInputType(key, inputType);
    m_scopePoints.emplace(key, location);
    SetScopeAlt(key, alt);
    SetScopeSubsTo(key, subsTo);
    result = key;
  });
  return result;
}

DWORD TDrawGeometry::DuplicateScopePoint(DWORD key, ZcGePoint3d location) {
  // The copy takes the original's link, alternative, subordinate and input type, with a new
  // location.
  DWORD copy = static_cast<DWORD>(m_scopePoints.size()) + 1;
  return AddScopePoint(location, copy, GetScopeLink(key), GetScopeAlt(key), GetScopeSubsTo(key), GetInputType(key)) ==
                 copy
             ? copy
             : 0;
}

ZcGePoint3d TDrawGeometry::GetScopePointLocation(DWORD key) {
  auto found = m_scopePoints.find(key);
  return found != m_scopePoints.end() ? found->second : ZcGePoint3d();
}

bool TDrawGeometry::GetScopePoint(DWORD key, ZcGePoint3d* location) {
  auto found = m_scopePoints.find(key);
  if (found == m_scopePoints.end() || location == nullptr) return false;
  *location = found->second;
  return true;
}

DWORD TDrawGeometry::FindScopePointByInputType(DWORD inputType) {
  // Returns the first key the map yields with that input type; 0 means none.
  for (const auto& entry : m_inputTypes)
    if (entry.second == inputType) return entry.first;
  return 0;
}

DWORD TDrawGeometry::GetInputType(DWORD key) {
  if (m_scopePoints.empty()) return 0;
  auto found = m_inputTypes.find(key);
  return found != m_inputTypes.end() ? found->second : 0;
}

DWORD TDrawGeometry::GetScopeLink(DWORD key) { return m_scopePoints.empty() ? 0 : Read(m_scopeLinks.get(), key); }

void TDrawGeometry::SetInputType(DWORD key, DWORD type) { m_inputTypes.emplace(key, type); }

bool TDrawGeometry::MoveScopePoint(DWORD key, ZcGePoint3d location, double angle, int value, int) {
  // Refused while locked, empty or for an unknown key. A fixed point never moves; only a direction
  // point passes the angle on, and other points pass 0.
  if (m_scopePoints.empty() || m_locked || m_scopePoints.count(key) == 0) return false;
  switch (GetInputType(key)) {
    case kFixedPoint: return false;
    case kDirectionPoint: return MoveScopePointTo(key, location, value, angle);
    default: return MoveScopePointTo(key, location, value, 0.0);
  }
}

bool TDrawGeometry::MoveScopePointTo(DWORD key, const ZcGePoint3d& location, int value, double angle) {
  auto found = m_scopePoints.find(key);
  if (found == m_scopePoints.end()) return false;
  // The shift is taken before the location changes, so followers move by the same distance.
  ZcGeVector3d shift = location - found->second;
  found->second = location;
  // Seeded with the moved key, so a link cycle leading back to it stops there.
  std::set<DWORD> visited{key};
  ShiftLinkedScopePoints(key, shift, value, angle, visited);
  MoveLinkedPoints(key, shift, value, angle);
  return true;
}

bool TDrawGeometry::ShiftLinkedScopePoints(DWORD key, const ZcGeVector3d& shift, int value, double angle,
                                           std::set<DWORD>& visited) {
  if (m_scopePoints.empty() || m_scopeLinks == nullptr) return false;
  // The followers are taken before any of them moves: a move does not change links.
  std::vector<DWORD> followers;
  // Collects every scope point whose link is this key, excluding the key itself; the result is
  // that of the last follower.
  for (const auto& entry : *m_scopeLinks)
    if (entry.first != key && entry.second == key) followers.push_back(entry.first);
  bool result = false;
  for (DWORD follower : followers) result = ShiftScopePoint(follower, shift, value, angle, visited);
  return result;
}

bool TDrawGeometry::ShiftScopePoint(DWORD key, const ZcGeVector3d& shift, int value, double angle,
                                    std::set<DWORD>& visited) {
  auto found = m_scopePoints.find(key);
  // A point already visited is skipped. If 2 links to 3 and 3 links to 2, moving 2 shifts 3 once
  // and stops when 3's follower 2 is reached.
  if (found == m_scopePoints.end() || !visited.insert(key).second) return false;
  found->second += shift;
  ShiftLinkedScopePoints(key, shift, value, angle, visited);
  MoveLinkedPoints(key, shift, value, angle);
  return true;
}

bool TDrawGeometry::AcceptsLink(DWORD scopeKey) const {
  // A scope key must lie in 1 to the number of scope points, and at least one computed point must
  // exist.
  return !m_points.empty() && !m_scopePoints.empty() && scopeKey != 0 && scopeKey <= m_scopePoints.size();
}

void TDrawGeometry::AddPoint(ZcGePoint3d location, DWORD key, DWORD link, DWORD direction) {
  // The point is stored before its links, so AcceptsLink sees a non-empty point map even for the
  // first point.
  m_points.emplace(key, location);
  SetPointLink(key, link);
  SetPointDirection(key, direction);
}

void TDrawGeometry::AppendPoint(ZcGePoint3d location, DWORD link, DWORD direction) {
  // Starts after the count and steps past taken keys: with keys 1 and 3, it tries 3 and takes 4.
  DWORD key = static_cast<DWORD>(m_points.size()) + 1;
  while (m_points.count(key) != 0) ++key;
  AddPoint(location, key, link, direction);
}

bool TDrawGeometry::GetPoint(DWORD key, ZcGePoint3d* location) {
  auto found = m_points.find(key);
  if (found == m_points.end() || location == nullptr) return false;
  *location = found->second;
  return true;
}

DWORD TDrawGeometry::GetPointLink(DWORD key) { return m_points.empty() ? 0 : Read(m_pointLinks.get(), key); }

DWORD TDrawGeometry::GetPointDirection(DWORD key) {
  return m_points.empty() ? 0 : Read(m_pointDirections.get(), key);
}

ZcGePoint3d TDrawGeometry::GetPointDirectionLocation(DWORD key) {
  // Uses the scope point named as the direction, otherwise the point itself, otherwise the origin.
  if (m_points.empty()) return ZcGePoint3d();
  ZcGePoint3d location;
  if (GetScopePoint(GetPointDirection(key), &location)) return location;
  GetPoint(key, &location);
  return location;
}

KeyTable* TDrawGeometry::GetEntityPointMap(DWORD entityKey) {
  auto found = m_entityPointMaps.find(entityKey);
  return found != m_entityPointMaps.end() ? found->second.get() : nullptr;
}

bool TDrawGeometry::SetPointLink(DWORD pointKey, DWORD scopeKey) {
  if (!AcceptsLink(scopeKey) || m_pointLinks == nullptr) return false;
  m_pointLinks->SetAt(pointKey, scopeKey);
  return true;
}

bool TDrawGeometry::SetPointDirection(DWORD pointKey, DWORD scopeKey) {
  if (!AcceptsLink(scopeKey) || m_pointDirections == nullptr) return false;
  m_pointDirections->SetAt(pointKey, scopeKey);
  return true;
}

bool TDrawGeometry::MoveLinkedPoints(DWORD scopeKey, ZcGeVector3d shift, int value, double angle) {
  if (m_pointLinks == nullptr || m_pointLinks->IsEmpty() || m_points.empty()) return false;
  // Moves every point linked to the scope key; the result is true even when none is linked.
  for (const auto& entry : *m_pointLinks)
    if (entry.second == scopeKey) MovePoint(entry.first, shift, value, angle);
  return true;
}

bool TDrawGeometry::MovePoint(DWORD pointKey, ZcGeVector3d shift, int, double) {
  auto found = m_points.find(pointKey);
  if (found == m_points.end()) return false;
  // A computed point keeps its offset from the scope point it follows, which
  // has moved by the same shift: it moves with it in the plane; its
  // elevation stays.
  found->second.x += shift.x;
  found->second.y += shift.y;
  return true;
}

bool TDrawGeometry::AddPolylineVertex(ZcDb2dVertex* vertex, DWORD pointKey) {
  m_vertices.emplace(pointKey, vertex);
  return true;
}

bool TDrawGeometry::AddEntity(ZcDbEntity* entity, DWORD key, const KeyTable* pointMap) {
  bool added = false;
  kvx::belvik::Guarded([&] {
    // A key of 0 takes the next free number; a given key already in use refuses the entity.
    if (key == 0) {
      key = static_cast<DWORD>(m_entities.size()) + 1;
      while (m_entities.count(key) != 0) ++key;
    } else if (m_entities.count(key) != 0) {
      return;
    }
    if (pointMap != nullptr && !pointMap->IsEmpty()) {
      auto copy = std::make_unique<KeyTable>();
      // The map is copied, so the caller keeps its own table.
      for (const auto& entry : *pointMap) copy->SetAt(entry.first, entry.second);
      m_entityPointMaps[key] = std::move(copy);
    }
    m_entities.emplace(key, entity);
    added = true;
  });
  return added;
}

ZcDbEntity* TDrawGeometry::GetEntity(DWORD key) {
  auto found = m_entities.find(key);
  return found != m_entities.end() ? found->second : nullptr;
}

void TDrawGeometry::UpdateEntities(int value) {
  // A copy of the keys: an update of the block variant may replace entities.
  std::vector<std::pair<DWORD, ZcDbEntity*>> entities(m_entities.begin(), m_entities.end());
  // Each entity is updated under the key it was stored with, so it receives its own point map.
  for (const auto& entry : entities) UpdateEntity(entry.first, entry.second, value);
}

void TDrawGeometry::UpdateEntityByKey(DWORD key, int value) {
  auto found = m_entities.find(key);
  if (found != m_entities.end()) UpdateEntity(key, found->second, value);
}

namespace {

// A class of the host by name, null when this host has none.
ZcRxClass* HostClass(const char* name) { return ZcRxClass::cast(zcrxClassDictionary()->at(name)); }

}  // namespace

void TDrawGeometry::UpdateEntity(DWORD entityKey, ZcDbEntity* entity, int value) {
  if (entity == nullptr) return;
  // Matching is on the exact class, so a subclass is not updated. HostClass is null for a class
  // the host lacks, and such a comparison never matches. Classes not listed are left unchanged.
  const ZcRxClass* cls = entity->isA();
  KeyTable* map = GetEntityPointMap(entityKey);
  if (cls == ZcDb2dPolyline::desc()) Update2dPolyline(static_cast<ZcDb2dPolyline*>(entity), map, value);
  else if (cls == ZcDbArc::desc()) UpdateArc(static_cast<ZcDbArc*>(entity), map, value);
  else if (cls == ZcDbCircle::desc()) UpdateCircle(static_cast<ZcDbCircle*>(entity), map, value);
  else if (cls == HostClass("ZcDbEllipse")) UpdateEllipse(reinterpret_cast<ZcDbEllipse*>(entity), map, value);
  else if (cls == HostClass("ZcDbImage")) UpdateImage(reinterpret_cast<ZcDbImage*>(entity), map, value);
  else if (cls == ZcDbLine::desc()) UpdateLine(static_cast<ZcDbLine*>(entity), map, value);
  else if (cls == HostClass("ZcDbMline")) UpdateMline(reinterpret_cast<ZcDbMline*>(entity), map, value);
  else if (cls == ZcDbMText::desc()) UpdateMText(static_cast<ZcDbMText*>(entity), map, value);
  else if (cls == ZcDbPolyline::desc()) UpdatePolyline(static_cast<ZcDbPolyline*>(entity), map, value);
  else if (cls == HostClass("ZcDbSpline")) UpdateSpline(reinterpret_cast<ZcDbSpline*>(entity), map, value);
  else if (cls == ZcDbText::desc()) UpdateText(static_cast<ZcDbText*>(entity), map, value);
}

bool TDrawGeometry::ReferencedPoint(const KeyTable* pointMap, DWORD index, ZcGePoint3d* location) {
  DWORD key = 0;
  // The map turns an index into a point key, and that key gives the point's location.
  return pointMap != nullptr && pointMap->Lookup(index, key) && GetPoint(key, location);
}

void TDrawGeometry::UpdateMText(ZcDbMText* text, KeyTable* pointMap, int) {
  if (pointMap == nullptr) return;
  kvx::belvik::Quietly([&] {
    ZcGePoint3d first, second;
    if (ReferencedPoint(pointMap, 1, &first)) text->setLocation(first);
    // When index 1 is missing, first stays at the origin and the rotation is measured from there.
    if (ReferencedPoint(pointMap, 2, &second))
      text->setRotation(DirectionAngle(first.x, first.y, second.x, second.y));
  });
}

void TDrawGeometry::Update2dPolyline(ZcDb2dPolyline* polyline, KeyTable* pointMap, int) {
  if (pointMap == nullptr) return;
  kvx::belvik::Quietly([&] {
    std::unique_ptr<ZcDbObjectIterator> vertices(polyline->vertexIterator());
    // The n-th vertex follows the point at index n of the map.
    DWORD index = 1;
    for (vertices->start(); !vertices->done(); vertices->step(), ++index) {
      ZcDb2dVertex* vertex = nullptr;
      // The loop stops at the first vertex that cannot be opened for write, leaving later vertices
      // unmoved.
      if (zcdbOpenObject(vertex, vertices->objectId(), ZcDb::kForWrite) != Zcad::eOk) break;
      ZcGePoint3d location;
      if (ReferencedPoint(pointMap, index, &location)) vertex->setPosition(location);
      vertex->close();
    }
  });
}

}  // namespace DRAW_GEOMETRY
