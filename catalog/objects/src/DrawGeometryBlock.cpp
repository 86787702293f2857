// The two variants of the drawing geometry: the block geometry, whose
// entities live in the object's block definition and are reached by id, and
// the proxy geometry, whose entities stay in memory.
#include <unordered_map>
#include <vector>

#include "objects/DrawGeometry.h"
#include "objects/EditedObject.h"
#include "objects/Guard.h"

namespace DRAW_GEOMETRY {

using kvx::belvik::ClosingOpen;

namespace {

// Opens an object for write unless this code already holds it so; `opened`
// tells whether the caller must close it.
template <class T>
bool OpenForWrite(T* object, bool& opened) {
  // `opened` is reset before any return, so a failed or needless open never tells the caller to
  // close anything; a null object gives false.
  opened = false;
  if (object == nullptr) return false;
  // An object outside any database, or one already open for write, is used as it is, and the
  // caller has nothing to close.
  if (!object->isDatabaseResident() || object->isWriteEnabled()) return true;
  T* again = nullptr;
  if (zcdbOpenObject(again, object->objectId(), ZcDb::kForWrite) != Zcad::eOk) return false;
  opened = true;
  return true;
}

// The vertex objects of a polyline in their order (the polyline open or in memory).
std::vector<ZcDb2dVertex*> VertexObjects(const ZcDb2dPolyline* polyline) {
  std::vector<ZcDb2dVertex*> found;
  std::unique_ptr<ZcDbObjectIterator> it(polyline->vertexIterator());
  // Entries follow the iterator's order; an entity that is not a 2d vertex comes out as a null
  // entry, which Update2dPolyline takes as the end of the list.
  for (it->start(); !it->done(); it->step()) found.push_back(ZcDb2dVertex::cast(it->entity()));
  return found;
}

}  // namespace

// Block.

void TDrawGeometryBlock::Initialize() {
  TDrawGeometry::Initialize();
  // A record is made only when none exists, so calling this again keeps the current record and its
  // entities; a new record starts outside any database.
  if (m_record == nullptr) kvx::belvik::Guarded([&] { m_record = new ZcDbBlockTableRecord; });
}

// Releases the record by its state: an in-memory record is deleted together with the entities it
// took, a database record is only closed if open, and the base table is cleared last.
void TDrawGeometryBlock::Clear() {
  if (m_record != nullptr) {
    if (!m_record->isDatabaseResident()) {
      // The record owns what was appended to it and deletes it with itself.
      std::vector<DWORD> owned;
      // Keys are gathered first because ForgetEntity changes Entities() and cannot run inside this
      // loop; forgetting them keeps the base Clear from reaching entities the record deletes.
      for (const auto& entry : Entities())
        if (m_inRecord.count(entry.second) != 0) owned.push_back(entry.first);
      for (DWORD key : owned) ForgetEntity(key);
      delete m_record;
    } else if (m_record->isReadEnabled() || m_record->isWriteEnabled()) {
      m_record->close();
    }
    m_record = nullptr;
  }
  m_inRecord.clear();
  TDrawGeometry::Clear();
}

bool TDrawGeometryBlock::AddEntity(ZcDbEntity* entity, DWORD key, const KeyTable* pointMap) {
  if (!TDrawGeometry::AddEntity(entity, key, pointMap)) return false;
  // With no record, a null entity or a record that cannot be opened, the entity stays only in the
  // table and the call still succeeds.
  if (m_record == nullptr || entity == nullptr) return true;
  bool opened = false;
  if (!OpenForWrite(m_record, opened)) return true;
  // Only appends to an in-memory record are noted in m_inRecord, which Clear and
  // RebuildBlockRecord use to know what that record owns.
  if (m_record->appendZcDbEntity(entity) == Zcad::eOk && !m_record->isDatabaseResident())
    m_inRecord.insert(entity);
  entity->close();
  if (opened) m_record->close();
  return true;
}

void TDrawGeometryBlock::UpdateEntity(DWORD entityKey, ZcDbEntity* entity, int value) {
  // The stored pointer is not updated directly: the entity is opened for write by its id, the base
  // update works on that open entity, and it is closed after.
  if (entity == nullptr) return;
  ZcDbEntity* open = nullptr;
  if (zcdbOpenZcDbEntity(open, entity->objectId(), ZcDb::kForWrite) != Zcad::eOk) return;
  TDrawGeometry::UpdateEntity(entityKey, open, value);
  open->close();
}

bool TDrawGeometryBlock::MoveScopePoint(DWORD key, ZcGePoint3d location, double angle, int value, int value2) {
  bool moved = TDrawGeometry::MoveScopePoint(key, location, angle, value, value2);
  UpdateEntities(value);
  return moved;
}

void TDrawGeometryBlock::TransformBy(ZcGeMatrix3d matrix, int) {
  for (const auto& entry : Vertices()) {
    ZcGePoint3d unused;
    if (entry.second == nullptr || !GetPoint(entry.first, &unused)) continue;
    ClosingOpen<ZcDb2dVertex> vertex;
    ClosingOpen<ZcDbObject> owner;
    // The owning polyline is opened for write alongside the vertex, and the transform runs only
    // when both opens succeeded.
    zcdbOpenObject(vertex.object, entry.second->objectId(), ZcDb::kForWrite);
    zcdbOpenObject(owner.object, entry.second->ownerId(), ZcDb::kForWrite);
    if (vertex.object != nullptr && owner.object != nullptr) vertex.object->transformBy(matrix);
  }
}

void TDrawGeometryBlock::UpdatePolylineVertices(int) {
  for (const auto& entry : Vertices()) {
    ZcGePoint3d location;
    if (entry.second == nullptr || !GetPoint(entry.first, &location)) continue;
    ClosingOpen<ZcDb2dVertex> vertex;
    ClosingOpen<ZcDbObject> owner;
    if (zcdbOpenObject(vertex.object, entry.second->objectId(), ZcDb::kForWrite) != Zcad::eOk) continue;
    zcdbOpenObject(owner.object, entry.second->ownerId(), ZcDb::kForWrite);
    vertex.object->setPosition(location);
  }
}

void TDrawGeometryBlock::UpdatePolylineVertex(DWORD pointKey, int value) {
  // A key or value of 0 does nothing: UpdatePolylineVertex(5, 0) leaves vertex 5 where it is,
  // while UpdatePolylineVertex(5, 1) moves it to point 5's location.
  if (pointKey == 0 || value == 0) return;
  auto found = Vertices().find(pointKey);
  ZcGePoint3d location;
  if (found == Vertices().end() || found->second == nullptr || !GetPoint(pointKey, &location)) return;
  ClosingOpen<ZcDb2dVertex> vertex;
  if (zcdbOpenObject(vertex.object, found->second->objectId(), ZcDb::kForWrite) == Zcad::eOk)
    vertex.object->setPosition(location);
}

bool TDrawGeometryBlock::RebuildBlockRecord() {
  if (m_record == nullptr || HasNoEntities()) return false;
  bool result = false;
  kvx::belvik::Quietly([&] {
    // An in-memory record needs no copies; entities already in m_inRecord are skipped, so a second
    // call appends nothing twice.
    if (!m_record->isDatabaseResident()) {
      // Its entities are the stored ones; only those it did not take go in.
      for (const auto& entry : Entities())
        if (entry.second != nullptr && m_inRecord.count(entry.second) == 0 &&
            m_record->appendZcDbEntity(entry.second) == Zcad::eOk)
          m_inRecord.insert(entry.second);
      result = true;
      return;
    }
    bool recordOpened = false;
    if (!OpenForWrite(m_record, recordOpened)) return;
    ClosingOpen<ZcDbObject> owner;
    zcdbOpenObject(owner.object, m_record->ownerId(), ZcDb::kForWrite);

    // The copies are taken before the record is emptied: the stored entities
    // are the record's own.
    struct Copy {
      DWORD key;
      ZcDbEntity* entity;
      std::vector<ZcDb2dVertex*> vertices;  // of the original polyline
    };
    std::vector<Copy> copies;
    for (const auto& entry : Entities()) {
      ZcDbEntity* stored = entry.second;
      if (stored == nullptr) continue;
      // An entity outside the database is taken as it is, so its Copy holds the stored pointer
      // itself; isCopy below tells the two kinds apart by that.
      if (!stored->isDatabaseResident()) {
        copies.push_back({entry.first, stored, {}});
        continue;
      }
      ClosingOpen<ZcDbEntity> original;
      if (zcdbOpenZcDbEntity(original.object, stored->objectId(), ZcDb::kForRead) != Zcad::eOk) continue;
      // A resident entity is cloned while open for read, and a polyline's vertex objects are
      // listed so the clone's vertices can stand for them; an entity that fails to open or clone
      // is left out.
      Copy copy{entry.first, ZcDbEntity::cast(original.object->clone()), {}};
      if (copy.entity == nullptr) continue;
      if (auto* polyline = ZcDb2dPolyline::cast(original.object)) copy.vertices = VertexObjects(polyline);
      copies.push_back(std::move(copy));
    }

    kvx::belvik::EraseEntitiesOf(m_record);

    // The original vertices and the copies' vertices that stand for them.
    std::unordered_map<ZcDb2dVertex*, ZcDb2dVertex*> standIns;
    for (Copy& copy : copies) {
      // True only for clones, since an in-memory entity's Copy still holds the pointer stored
      // under its key.
      bool isCopy = copy.entity != GetEntity(copy.key);
      if (m_record->appendZcDbEntity(copy.entity) != Zcad::eOk) {
        // A clone that cannot be appended is deleted, as nothing owns it; an in-memory entity that
        // fails stays in the table.
        if (isCopy) delete copy.entity;
        continue;
      }
      if (isCopy) {
        // The copy stands for the original from now on, its vertices for the
        // original's vertices.
        if (auto* polyline = ZcDb2dPolyline::cast(copy.entity)) {
          std::vector<ZcDb2dVertex*> fresh = VertexObjects(polyline);
          // Vertices pair by position: originals A, B, C and cloned A', B', C' give A→A', B→B',
          // C→C'; when the counts differ, only the shorter list's length is paired.
          for (size_t i = 0; i < copy.vertices.size() && i < fresh.size(); ++i) standIns[copy.vertices[i]] = fresh[i];
        }
        ReplaceEntity(copy.key, copy.entity);
      }
      copy.entity->close();
    }
    for (auto& vertex : Vertices()) {
      auto standIn = standIns.find(vertex.second);
      if (standIn != standIns.end()) vertex.second = standIn->second;
    }
    if (recordOpened) m_record->close();
    result = true;
  });
  return result;
}

// Proxy.

bool TDrawGeometryProxy::MoveScopePoint(DWORD key, ZcGePoint3d location, double angle, int value, int value2) {
  bool moved = TDrawGeometry::MoveScopePoint(key, location, angle, value, value2);
  UpdateEntities(value);
  return moved;
}

void TDrawGeometryProxy::UpdatePolylineVertices(int) {
  // Proxy entities stay in memory, so each vertex is moved directly without opening anything.
  for (const auto& entry : Vertices()) {
    ZcGePoint3d location;
    if (entry.second != nullptr && GetPoint(entry.first, &location)) entry.second->setPosition(location);
  }
}

void TDrawGeometryProxy::UpdatePolylineVertex(DWORD pointKey, int) {
  auto found = Vertices().find(pointKey);
  ZcGePoint3d location;
  if (found != Vertices().end() && found->second != nullptr && GetPoint(pointKey, &location))
    found->second->setPosition(location);
}

bool TDrawGeometryProxy::AppendEntity(ZcDbEntity* entity, const KeyTable* pointMap) {
  if (entity != nullptr) entity->setOwnerId(m_owner);
  return AddEntity(entity, 0, pointMap);
}

void TDrawGeometryProxy::Update2dPolyline(ZcDb2dPolyline* polyline, KeyTable* pointMap, int) {
  if (pointMap == nullptr) return;
  // Vertices are numbered from 1 in iterator order and look up their number in the map: with v1,
  // v2, v3 and a map holding 1 and 3, v1 and v3 move and v2 stays.
  DWORD index = 1;
  for (ZcDb2dVertex* vertex : VertexObjects(polyline)) {
    if (vertex == nullptr) break;
    ZcGePoint3d location;
    if (ReferencedPoint(pointMap, index++, &location)) vertex->setPosition(location);
  }
}

}  // namespace DRAW_GEOMETRY
