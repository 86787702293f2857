// The drawing geometry of one catalog object while it is turned into drawing
// entities and placed: its scope points (input points) with their input
// types, links and two per-point values, its computed points with the scope
// point each follows, the host entities built from its items with the map
// from each item's point references to computed points, and the vertex
// entities of its 2D polylines by the computed point they stand on.
//
// Moving a scope point passes the move on to every scope point whose chain of
// links leads to it, then to every computed point that follows any of them,
// and then brings the entities up to date.
//
// TDrawGeometryBlock gathers its entities in a block table record that
// becomes the object's block definition; TDrawGeometryProxy keeps an owner
// object id instead.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "framework/collections.h"
#include "framework/types.h"
#include "host/host.h"

// Entity classes that a drawing may hold and this geometry leaves as they are.
class ZcDbSpline;
class ZcDbMline;
class ZcDbImage;
class ZcDbEllipse;

namespace DRAW_GEOMETRY {

// The direction of the plane vector from (x1, y1) to (x2, y2) in [0, 2*pi):
// counter-clockwise from the X axis, 0 for a zero vector.
double DirectionAngle(double x1, double y1, double x2, double y2);

// A per-key table: a key -> a key or a value; a missing key reads 0.
typedef CMap<DWORD, DWORD, DWORD, DWORD> KeyTable;
typedef std::map<DWORD, ZcGePoint3d> LocationMap;
typedef std::map<DWORD, ZcDbEntity*> EntityMap;
typedef LocationMap::const_iterator LocationIterator;
typedef EntityMap::const_iterator EntityIterator;

// Scope-point input types that the geometry acts on.
enum ScopeInputType : DWORD {
  kInsertionPoint = 2,  // the origin of the block definition
  kRotationPoint = 3,   // first choice of the direction for the rotation angle
  kDirectionPoint = 4,  // second choice; a move passes its angle on
  kFixedPoint = 5,      // a scope-point move leaves it in place
};

class IDrawGeometry {
 public:
  virtual void Initialize() = 0;
  virtual void CreateTables() = 0;
  virtual void ReleaseTables() = 0;
  virtual void Clear() = 0;
  virtual double GetRotationAngle() = 0;
  virtual bool IsEmpty() = 0;
  virtual bool IsLocked() = 0;
  virtual void SetLocked(bool locked) = 0;
  virtual void TransformBy(ZcGeMatrix3d matrix, int value) = 0;
  virtual void Refresh() = 0;
  virtual DWORD GetLastScopePointKey() = 0;
  virtual DWORD AddScopePoint(ZcGePoint3d location, DWORD key, DWORD link, DWORD alt, DWORD subsTo,
                              DWORD inputType) = 0;
  virtual DWORD AppendScopePoint(ZcGePoint3d location, DWORD link, DWORD alt, DWORD subsTo,
                                 DWORD inputType) = 0;
  virtual DWORD DuplicateScopePoint(DWORD key, ZcGePoint3d location) = 0;
  virtual ZcGePoint3d GetScopePointLocation(DWORD key) = 0;
  virtual bool GetScopePoint(DWORD key, ZcGePoint3d* location) = 0;
  virtual void ScopePointsBegin(LocationIterator& position) = 0;
  virtual void ScopePointsEnd(LocationIterator& position) = 0;
  virtual DWORD FindScopePointByInputType(DWORD inputType) = 0;
  virtual DWORD GetInputType(DWORD key) = 0;
  virtual DWORD GetScopeLink(DWORD key) = 0;
  virtual KeyTable* GetScopeLinks() = 0;
  virtual DWORD GetScopeAlt(DWORD key) = 0;
  virtual void SetScopeAlt(DWORD key, DWORD value) = 0;
  virtual DWORD GetScopeSubsTo(DWORD key) = 0;
  virtual void SetScopeSubsTo(DWORD key, DWORD value) = 0;
  virtual void SetInputType(DWORD key, DWORD type) = 0;
  virtual void SetScopeLink(DWORD key, DWORD link) = 0;
  virtual bool HasNoScopePoints() = 0;
  virtual bool MoveScopePoint(DWORD key, ZcGePoint3d location, double angle, int value, int value2) = 0;
  virtual void AddPoint(ZcGePoint3d location, DWORD key, DWORD link, DWORD direction) = 0;
  virtual void AppendPoint(ZcGePoint3d location, DWORD link, DWORD direction) = 0;
  virtual bool GetPoint(DWORD key, ZcGePoint3d* location) = 0;
  virtual void PointsBegin(LocationIterator& position) = 0;
  virtual void PointsEnd(LocationIterator& position) = 0;
  virtual DWORD GetPointLink(DWORD key) = 0;
  virtual DWORD GetPointDirection(DWORD key) = 0;
  virtual ZcGePoint3d GetPointDirectionLocation(DWORD key) = 0;
  virtual KeyTable* GetPointLinks() = 0;
  virtual KeyTable* GetEntityPointMap(DWORD entityKey) = 0;
  virtual KeyTable* GetPointDirections() = 0;
  virtual bool SetPointLink(DWORD pointKey, DWORD scopeKey) = 0;
  virtual bool SetPointDirection(DWORD pointKey, DWORD scopeKey) = 0;
  virtual bool MoveLinkedPoints(DWORD scopeKey, ZcGeVector3d shift, int value, double angle) = 0;
  virtual bool MovePoint(DWORD pointKey, ZcGeVector3d shift, int value, double angle) = 0;
  virtual bool TestKey(DWORD key) = 0;
  virtual bool AddPolylineVertex(ZcDb2dVertex* vertex, DWORD pointKey) = 0;
  virtual bool HasNoPoints() = 0;
  virtual void UpdatePolylineVertex(DWORD pointKey, int value) = 0;
  virtual void UpdatePolylineVertices(int value) = 0;
  virtual bool HasNoPolylineVertices() = 0;
  virtual bool AddEntity(ZcDbEntity* entity, DWORD key, const KeyTable* pointMap) = 0;
  virtual bool AppendEntity(ZcDbEntity* entity, const KeyTable* pointMap) = 0;
  virtual ZcDbEntity* GetEntity(DWORD key) = 0;
  virtual void UpdateEntities(int value) = 0;
  virtual void UpdateEntityByKey(DWORD key, int value) = 0;
  virtual void EntitiesBegin(EntityIterator& position) = 0;
  virtual void EntitiesEnd(EntityIterator& position) = 0;
  virtual bool HasNoEntities() = 0;

 protected:
  ~IDrawGeometry() = default;
};

// The base geometry: everything in memory. Clear comes before destruction:
// the destructor frees neither entities, point maps nor tables.
class TDrawGeometry : public IDrawGeometry {
 public:
  TDrawGeometry() = default;
  TDrawGeometry(const TDrawGeometry&) = delete;
  TDrawGeometry& operator=(const TDrawGeometry&) = delete;

  void Initialize() override { CreateTables(); }
  void CreateTables() override;
  void ReleaseTables() override;
  // Frees the tables and point maps, deletes the entities that belong to no
  // database and forgets everything (the vertex entities are the polylines').
  void Clear() override;
  // From the insertion point towards the rotation point, else the direction
  // point; 0.0 without them.
  double GetRotationAngle() override;
  bool IsEmpty() override;
  bool IsLocked() override { return m_locked; }
  void SetLocked(bool locked) override { m_locked = locked; }
  void TransformBy(ZcGeMatrix3d, int) override {}
  void Refresh() override {}
  DWORD GetLastScopePointKey() override;
  // Key 0 takes the scope point count + 1. A key that has a location keeps
  // it and its input type; link, alt and subs-to are overwritten.
  DWORD AddScopePoint(ZcGePoint3d location, DWORD key, DWORD link, DWORD alt, DWORD subsTo,
                      DWORD inputType) override;
  DWORD AppendScopePoint(ZcGePoint3d location, DWORD link, DWORD alt, DWORD subsTo, DWORD inputType) override {
    return AddScopePoint(location, 0, link, alt, subsTo, inputType);
  }
  DWORD DuplicateScopePoint(DWORD key, ZcGePoint3d location) override;
  ZcGePoint3d GetScopePointLocation(DWORD key) override;
  bool GetScopePoint(DWORD key, ZcGePoint3d* location) override;
  void ScopePointsBegin(LocationIterator& position) override { position = m_scopePoints.begin(); }
  void ScopePointsEnd(LocationIterator& position) override { position = m_scopePoints.end(); }
  DWORD FindScopePointByInputType(DWORD inputType) override;
  DWORD GetInputType(DWORD key) override;
  DWORD GetScopeLink(DWORD key) override;
  KeyTable* GetScopeLinks() override { return m_scopeLinks.get(); }
  DWORD GetScopeAlt(DWORD key) override { return Read(m_scopeAlt.get(), key); }
  void SetScopeAlt(DWORD key, DWORD value) override { Write(m_scopeAlt.get(), key, value); }
  DWORD GetScopeSubsTo(DWORD key) override { return Read(m_scopeSubsTo.get(), key); }
  void SetScopeSubsTo(DWORD key, DWORD value) override { Write(m_scopeSubsTo.get(), key, value); }
  // A key that has an input type keeps its first one.
  void SetInputType(DWORD key, DWORD type) override;
  void SetScopeLink(DWORD key, DWORD link) override { Write(m_scopeLinks.get(), key, link); }
  bool HasNoScopePoints() override { return m_scopePoints.empty(); }
  // False, changing nothing, when the geometry is locked, the key is absent
  // or its input type is 5; a direction point passes the angle on.
  bool MoveScopePoint(DWORD key, ZcGePoint3d location, double angle, int value, int value2) override;
  // A key that has a location keeps it; a link or direction that
  // SetPointLink or SetPointDirection refuses is not stored.
  void AddPoint(ZcGePoint3d location, DWORD key, DWORD link, DWORD direction) override;
  // Under the first free key from the point count + 1 on.
  void AppendPoint(ZcGePoint3d location, DWORD link, DWORD direction) override;
  bool GetPoint(DWORD key, ZcGePoint3d* location) override;
  void PointsBegin(LocationIterator& position) override { position = m_points.begin(); }
  void PointsEnd(LocationIterator& position) override { position = m_points.end(); }
  DWORD GetPointLink(DWORD key) override;
  DWORD GetPointDirection(DWORD key) override;
  ZcGePoint3d GetPointDirectionLocation(DWORD key) override;
  KeyTable* GetPointLinks() override { return m_pointLinks.get(); }
  KeyTable* GetEntityPointMap(DWORD entityKey) override;
  KeyTable* GetPointDirections() override { return m_pointDirections.get(); }
  // False, storing nothing, before the first scope point or computed point,
  // for scope key 0 or for one above the scope point count.
  bool SetPointLink(DWORD pointKey, DWORD scopeKey) override;
  bool SetPointDirection(DWORD pointKey, DWORD scopeKey) override;
  bool MoveLinkedPoints(DWORD scopeKey, ZcGeVector3d shift, int value, double angle) override;
  bool MovePoint(DWORD pointKey, ZcGeVector3d shift, int value, double angle) override;
  bool TestKey(DWORD) override { return false; }
  // A point key already recorded keeps its first vertex.
  bool AddPolylineVertex(ZcDb2dVertex* vertex, DWORD pointKey) override;
  bool HasNoPoints() override { return m_points.empty(); }
  void UpdatePolylineVertex(DWORD, int) override {}
  void UpdatePolylineVertices(int) override {}
  bool HasNoPolylineVertices() override { return m_vertices.empty(); }
  // Key 0 takes the first free key from the entity count + 1 on; a key in
  // use refuses the entity (false), which then stays the caller's. A point
  // map with entries is copied.
  bool AddEntity(ZcDbEntity* entity, DWORD key, const KeyTable* pointMap) override;
  bool AppendEntity(ZcDbEntity* entity, const KeyTable* pointMap) override { return AddEntity(entity, 0, pointMap); }
  ZcDbEntity* GetEntity(DWORD key) override;
  void UpdateEntities(int value) override;
  void UpdateEntityByKey(DWORD key, int value) override;
  void EntitiesBegin(EntityIterator& position) override { position = m_entities.begin(); }
  void EntitiesEnd(EntityIterator& position) override { position = m_entities.end(); }
  bool HasNoEntities() override { return m_entities.empty(); }
  virtual ~TDrawGeometry() = default;

  // Dispatch by the entity's exact class.
  virtual void UpdateEntity(DWORD entityKey, ZcDbEntity* entity, int value);
  virtual void UpdateText(ZcDbText*, KeyTable*, int) {}
  virtual void UpdateSpline(ZcDbSpline*, KeyTable*, int) {}
  virtual void UpdatePolyline(ZcDbPolyline*, KeyTable*, int) {}
  // Location from the point of reference 1, rotation towards the point of reference 2.
  virtual void UpdateMText(ZcDbMText* text, KeyTable* pointMap, int value);
  virtual void UpdateMline(ZcDbMline*, KeyTable*, int) {}
  virtual void UpdateLine(ZcDbLine*, KeyTable*, int) {}
  virtual void UpdateImage(ZcDbImage*, KeyTable*, int) {}
  virtual void UpdateEllipse(ZcDbEllipse*, KeyTable*, int) {}
  virtual void UpdateCircle(ZcDbCircle*, KeyTable*, int) {}
  virtual void UpdateArc(ZcDbArc*, KeyTable*, int) {}
  // The vertices, opened by id one after the other, take the points of
  // references 1, 2, ...; the walk stops at the first that does not open.
  virtual void Update2dPolyline(ZcDb2dPolyline* polyline, KeyTable* pointMap, int value);

 protected:
  static DWORD Read(const KeyTable* table, DWORD key);
  static void Write(KeyTable* table, DWORD key, DWORD value);
  // The location of the point that reference `index` of the map names.
  bool ReferencedPoint(const KeyTable* pointMap, DWORD index, ZcGePoint3d* location);
  // Stores `entity` under the key in place of the one there (the point map stays).
  void ReplaceEntity(DWORD key, ZcDbEntity* entity) { m_entities[key] = entity; }
  const std::map<DWORD, ZcDb2dVertex*>& Vertices() const { return m_vertices; }
  std::map<DWORD, ZcDb2dVertex*>& Vertices() { return m_vertices; }
  const EntityMap& Entities() const { return m_entities; }
  // Forgets an entity without freeing it (its owner frees it).
  void ForgetEntity(DWORD key) { m_entities.erase(key); }

 private:
  bool MoveScopePointTo(DWORD key, const ZcGePoint3d& location, int value, double angle);
  // Scope links may form cycles in user data: a point already visited by
  // this move is not shifted again.
  bool ShiftLinkedScopePoints(DWORD key, const ZcGeVector3d& shift, int value, double angle,
                              std::set<DWORD>& visited);
  bool ShiftScopePoint(DWORD key, const ZcGeVector3d& shift, int value, double angle, std::set<DWORD>& visited);
  bool AcceptsLink(DWORD scopeKey) const;

  LocationMap m_scopePoints;
  std::map<DWORD, DWORD> m_inputTypes;
  LocationMap m_points;
  EntityMap m_entities;
  std::unique_ptr<KeyTable> m_scopeLinks;
  std::unique_ptr<KeyTable> m_pointLinks;
  std::unique_ptr<KeyTable> m_pointDirections;
  std::unique_ptr<KeyTable> m_scopeAlt;
  std::unique_ptr<KeyTable> m_scopeSubsTo;
  std::map<DWORD, std::unique_ptr<KeyTable>> m_entityPointMaps;
  std::map<DWORD, ZcDb2dVertex*> m_vertices;  // not owned
  bool m_locked = false;
};

// The geometry of a placed object: its entities go into a block table
// record, which becomes the object's block definition.
class TDrawGeometryBlock : public TDrawGeometry {
 public:
  TDrawGeometryBlock() = default;

  // Also makes an empty block table record when there is none.
  void Initialize() override;
  // The record goes first: one that never reached the drawing is deleted
  // with the entities it holds, each freed once.
  void Clear() override;
  bool IsEmpty() override { return TDrawGeometry::IsEmpty() && HasNoEntities(); }
  // Transforms the polyline vertices (with their polylines open for write).
  void TransformBy(ZcGeMatrix3d matrix, int value) override;
  bool MoveScopePoint(DWORD key, ZcGePoint3d location, double angle, int value, int value2) override;
  void UpdatePolylineVertex(DWORD pointKey, int value) override;
  void UpdatePolylineVertices(int value) override;
  // Also appends the entity to the block table record.
  bool AddEntity(ZcDbEntity* entity, DWORD key, const KeyTable* pointMap) override;
  // On the entity opened for write by its id.
  void UpdateEntity(DWORD entityKey, ZcDbEntity* entity, int value) override;
  ~TDrawGeometryBlock() override = default;

  // Erases the record's entities and appends copies of the stored ones,
  // which then stand for them in this geometry. False without a record or
  // without entities.
  bool RebuildBlockRecord();
  ZcDbBlockTableRecord* GetBlockRecord() const { return m_record; }

 private:
  ZcDbBlockTableRecord* m_record = nullptr;
  std::set<ZcDbEntity*> m_inRecord;  // appended to a record that is not in a drawing
};

// A geometry whose entities belong to an owner object; everything stays in
// memory. Constructed initialised; clears itself when destroyed.
class TDrawGeometryProxy : public TDrawGeometry {
 public:
  TDrawGeometryProxy() { Initialize(); }
  ~TDrawGeometryProxy() override { Clear(); }

  bool MoveScopePoint(DWORD key, ZcGePoint3d location, double angle, int value, int value2) override;
  void UpdatePolylineVertex(DWORD pointKey, int value) override;
  void UpdatePolylineVertices(int value) override;
  // Sets the owner id on the entity first.
  bool AppendEntity(ZcDbEntity* entity, const KeyTable* pointMap) override;
  // The vertices as held in memory.
  void Update2dPolyline(ZcDb2dPolyline* polyline, KeyTable* pointMap, int value) override;

  void SetOwnerObjectId(ZcDbObjectId id) { m_owner = id; }
  ZcDbObjectId GetOwnerObjectId() const { return m_owner; }

 private:
  ZcDbObjectId m_owner;
};

}  // namespace DRAW_GEOMETRY
