// The drawing database and its objects: ids, the open and close protocol,
// extended data, filing, and the entity base class with its common
// properties and the operations every entity class may override.
#pragma once

#include <functional>
#include <memory>

#include "framework/guid.h"
#include "host/entities/cmcolor.h"
#include "host/database/dbid.h"
#include "host/database/filer.h"
#include "host/geometry/ge.h"
#include "host/graphics/gi.h"
#include "host/database/resbuf.h"
#include "host/runtime/rx.h"
#include "host/runtime/zcstring.h"

class ZcDbBlockTable;
class ZcDbLayerTable;
class ZcDbLinetypeTable;
class ZcDbTextStyleTable;
class ZcDbRegAppTable;
class ZcDbDictionary;
class ZcDbDatabase;

namespace kvx {
namespace host {
struct XDataStore;
struct DbInternals;
}  // namespace host
}  // namespace kvx

// The box of an entity's geometry; empty until a point is added.
class KVX_PLATFORM_API ZcDbExtents {
 public:
  ZcDbExtents();
  ZcDbExtents(const ZcGePoint3d& minPoint, const ZcGePoint3d& maxPoint) : m_min(minPoint), m_max(maxPoint) {}
  const ZcGePoint3d& minPoint() const { return m_min; }
  const ZcGePoint3d& maxPoint() const { return m_max; }
  // Refused (eInvalidExtents) unless min <= max in every coordinate.
  Zcad::ErrorStatus set(const ZcGePoint3d& minPoint, const ZcGePoint3d& maxPoint);
  void addPoint(const ZcGePoint3d& p);
  void addExt(const ZcDbExtents& e);
  void expandBy(const ZcGeVector3d& v);
  // The box of the transformed corners.
  void transformBy(const ZcGeMatrix3d& m);
  bool isValid() const { return m_min.x <= m_max.x && m_min.y <= m_max.y && m_min.z <= m_max.z; }

 private:
  ZcGePoint3d m_min, m_max;
};

// A view transform as some snap queries receive it.
struct KVX_PLATFORM_API ZcGeFastTransform {
  ZcGeFastTransform() = default;
  explicit ZcGeFastTransform(const ZcGeMatrix3d& m) : matrix(m) {}
  ZcGeMatrix3d matrix;
};

// One grip of the grip-data protocol.
class KVX_PLATFORM_API ZcDbGripData {
 public:
  ZcDbGripData() = default;
  ZcDbGripData(const ZcGePoint3d& point, void* appData) : m_point(point), m_appData(appData) {}
  const ZcGePoint3d& gripPoint() const { return m_point; }
  void setGripPoint(const ZcGePoint3d& p) { m_point = p; }
  void* appData() const { return m_appData; }
  void setAppData(void* data) { m_appData = data; }

 private:
  ZcGePoint3d m_point;
  void* m_appData = nullptr;
};
typedef ZcArray<ZcDbGripData*> ZcDbGripDataPtrArray;

// A drawing object. While it belongs to no database it is freely readable and
// writable by its creator. Once added to a database, the database owns it:
// code reaches it by opening its id (zcdbOpenObject) and closes it after use;
// reading needs an open for read, write or notify, changing needs an open for
// write, and the access checks (assertReadEnabled, assertWriteEnabled) stop
// the host with zcrx_abort when they fail.
class KVX_PLATFORM_API ZcDbObject : public ZcGiDrawable {
  ZCRX_DECLARE_MEMBERS(ZcDbObject);
  ZcDbObject();
  // Copies keep the object's data (extended data, properties) but neither its
  // id, database nor open state.
  ZcDbObject(const ZcDbObject& other);
  ZcDbObject& operator=(const ZcDbObject& other);
  ~ZcDbObject() override;

  ZcDbObjectId objectId() const { return m_id; }
  ZcDbObjectId ownerId() const { return m_owner; }
  virtual Zcad::ErrorStatus setOwnerId(ZcDbObjectId owner);
  ZcDbDatabase* database() const { return m_database; }
  ZcDbHandle objectHandle() const;
  void getZcDbHandle(ZcDbHandle& handle) const { handle = objectHandle(); }
  bool isDatabaseResident() const { return !m_id.isNull(); }

  Zcad::ErrorStatus close();
  Zcad::ErrorStatus upgradeOpen();
  Zcad::ErrorStatus downgradeOpen();
  bool isReadEnabled() const;
  bool isWriteEnabled() const;
  bool isNotifyEnabled() const;
  bool isModified() const { return m_modified; }
  void assertReadEnabled() const;
  void assertWriteEnabled(bool autoUndo = true, bool recordModified = true);
  void assertNotifyEnabled() const;

  // Needs write access. Some records refuse (eCannotBeErasedByCaller).
  Zcad::ErrorStatus erase(bool erasing = true);
  bool isErased() const { return m_erased; }

  // The extended data of one application (its 1001 name first) or, with no
  // name, of all; null when there is none. The caller frees it (zcutRelRb).
  resbuf* xData(const char* regappName = nullptr) const;
  // Replaces the extended data of every application named in the list (an
  // optional leading -3 is skipped); an application without values loses its
  // data. In a database every application must be registered.
  Zcad::ErrorStatus setXData(const resbuf* xdata);

  virtual Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer);
  virtual Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const;
  virtual Zcad::ErrorStatus dxfInFields(ZcDbDxfFiler* filer);
  virtual Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const;
  // Through the drawing filer: a new object of the same class filed out of
  // this one; it belongs to no database.
  ZcRxObject* clone() const override;
  // Takes the data of an object of the same class, through the drawing filer.
  Zcad::ErrorStatus copyFrom(const ZcRxObject* other) override;
  virtual Zcad::ErrorStatus getClassID(CLSID* classId) const;

 protected:
  virtual Zcad::ErrorStatus subErase(bool /*erasing*/) { return Zcad::eOk; }
  // Visits the objects this one owns and files with itself (vertices,
  // attributes); they join and leave a database with it.
  virtual void forEachOwned(const std::function<void(ZcDbObject*)>& /*visit*/) const {}

 private:
  friend struct kvx::host::DbInternals;
  ZcDbObjectId m_id, m_owner;
  ZcDbDatabase* m_database = nullptr;
  uint16_t m_readers = 0;
  uint16_t m_hostAccess = 0;  // nested reads by the host itself; small, as every object has one
  // Flags in one byte, as every object has them (set by the constructors).
  bool m_writer : 1, m_notify : 1, m_erased : 1, m_modified : 1;
  bool m_held : 1;  // an owner holds it (a polyline its vertex, a block its entity)
  std::unique_ptr<kvx::host::XDataStore> m_xdata;
};

// The base of every drawing entity: its common properties and the operations
// that entity classes override (drawing, grips, snaps, transformation,
// extents, explosion, filing).
class KVX_PLATFORM_API ZcDbEntity : public ZcDbObject {
  ZCRX_DECLARE_MEMBERS(ZcDbEntity);
  ZcDbEntity() = default;
  ZcDbEntity(const ZcDbEntity&) = default;
  ZcDbEntity& operator=(const ZcDbEntity&) = default;

  ZcDbObjectId blockId() const { return ownerId(); }

  ZcCmColor color() const { return m_color; }
  Zcad::ErrorStatus setColor(const ZcCmColor& color, bool doSubents = true);
  uint16_t colorIndex() const { return m_color.colorIndex(); }
  Zcad::ErrorStatus setColorIndex(uint16_t index, bool doSubents = true);
  ZcString layer() const { return m_layer; }
  ZcDbObjectId layerId() const;
  // The layer must exist in the entity's database (or the working database);
  // an off or frozen layer needs allowHiddenLayer.
  Zcad::ErrorStatus setLayer(const char* name, bool doSubents = true, bool allowHiddenLayer = false);
  Zcad::ErrorStatus setLayer(ZcDbObjectId layerId, bool doSubents = true, bool allowHiddenLayer = false);
  ZcString linetype() const { return m_linetype; }
  ZcDbObjectId linetypeId() const;
  // An unknown linetype is refused (eUndefinedLineType).
  Zcad::ErrorStatus setLinetype(const char* name, bool doSubents = true);
  Zcad::ErrorStatus setLinetype(ZcDbObjectId linetypeId, bool doSubents = true);
  double linetypeScale() const { return m_linetypeScale; }
  Zcad::ErrorStatus setLinetypeScale(double scale, bool doSubents = true);
  ZcDb::LineWeight lineWeight() const { return m_lineWeight; }
  Zcad::ErrorStatus setLineWeight(ZcDb::LineWeight weight, bool doSubents = true);
  ZcDb::Visibility visibility() const { return m_visibility; }
  Zcad::ErrorStatus setVisibility(ZcDb::Visibility visibility, bool doSubents = true);
  // Takes the current properties of a database (the working one without an argument).
  void setDatabaseDefaults();
  void setDatabaseDefaults(ZcDbDatabase* database);
  Zcad::ErrorStatus setPropertiesFrom(const ZcDbEntity* other, bool doSubents = true);

  bool worldDraw(ZcGiWorldDraw* mode) override;
  void viewportDraw(ZcGiViewportDraw* mode) override;
  // Default: the box of what worldDraw draws.
  virtual Zcad::ErrorStatus getGeomExtents(ZcDbExtents& extents) const;
  // Refuses (eInvalidInput) a matrix that is not finite and one that would
  // take a number the entity holds past the number range, changing nothing;
  // else subTransformBy does it. Custom entities override either.
  virtual Zcad::ErrorStatus transformBy(const ZcGeMatrix3d& xform);
  // A clone transformed by the matrix.
  virtual Zcad::ErrorStatus getTransformedCopy(const ZcGeMatrix3d& xform, ZcDbEntity*& copy) const;
  // Simpler entities that together draw this one; the caller owns them.
  virtual Zcad::ErrorStatus explode(ZcDbVoidPtrArray& entities) const;
  // Prints the entity's data on the host's command line (zcutPrintf).
  virtual void list() const;

  virtual Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                           const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                           const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                           ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const;
  virtual Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                           const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                           const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                           ZcDbIntArray& geomIds, const ZcGeMatrix3d& insertionMat) const;
  virtual Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                           const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                           const ZcGeFastTransform& viewXform, ZcGePoint3dArray& snapPoints,
                                           ZcDbIntArray& geomIds) const;
  virtual Zcad::ErrorStatus getOsnapPoints(ZcDb::OsnapMode osnapMode, intptr_t gsSelectionMark,
                                           const ZcGePoint3d& pickPoint, const ZcGePoint3d& lastPoint,
                                           const ZcGeMatrix3d& viewXform, ZcGePoint3dArray& snapPoints,
                                           ZcDbIntArray& geomIds) const;
  // Grip-data form; the default answers eNotImplementedYet so that callers
  // fall back to the point form.
  virtual Zcad::ErrorStatus getGripPoints(ZcDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                                          const ZcGeVector3d& curViewDir, int bitFlags) const;
  virtual Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& gripPoints, ZcDbIntArray& osnapModes,
                                          ZcDbIntArray& geomIds) const;
  virtual Zcad::ErrorStatus moveGripPointsAt(const ZcDbVoidPtrArray& appData, const ZcGeVector3d& offset,
                                             int bitFlags);
  virtual Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset);

  // The display of the host is not part of the data side: these only note
  // that the graphics changed.
  void recordGraphicsModified(bool setModified = true) { m_graphicsModified = setModified; }
  bool isGraphicsModified() const { return m_graphicsModified; }
  Zcad::ErrorStatus draw() { return Zcad::eOk; }

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;
  Zcad::ErrorStatus dxfInFields(ZcDbDxfFiler* filer) override;
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override;

 protected:
  // Entity classes add their own defaults (text style, dimension scale).
  virtual void subSetDatabaseDefaults(ZcDbDatabase* /*database*/) {}
  // The transform itself, of a matrix transformBy found in range (the
  // default: eNotApplicable).
  virtual Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform);

 private:
  friend struct kvx::host::DbInternals;  // (its layer's and linetype's names follow their renames)
  ZcCmColor m_color;
  ZcString m_layer = "0";
  ZcString m_linetype = "ByLayer";
  double m_linetypeScale = 1.0;
  ZcDb::LineWeight m_lineWeight = ZcDb::kLnWtByLayer;
  ZcDb::Visibility m_visibility = ZcDb::kVisible;
  bool m_graphicsModified = false;
};

// An entity with a start and an end.
class KVX_PLATFORM_API ZcDbCurve : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbCurve);
  virtual bool isClosed() const { return false; }
  virtual Zcad::ErrorStatus getStartPoint(ZcGePoint3d& point) const;
  virtual Zcad::ErrorStatus getEndPoint(ZcGePoint3d& point) const;
};

class KVX_PLATFORM_API ZcDbDatabase : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcDbDatabase);
  // A new drawing holds the blocks "*Model_Space" and "*Paper_Space", the
  // layer "0", the linetypes "ByBlock", "ByLayer" and "Continuous", the text
  // style "Standard" and the application "ACAD". Without the default drawing
  // it holds the empty tables only, for a reader to fill.
  explicit ZcDbDatabase(bool buildDefaultDrawing = true);
  ~ZcDbDatabase() override;
  ZcDbDatabase(const ZcDbDatabase&) = delete;
  ZcDbDatabase& operator=(const ZcDbDatabase&) = delete;

  Zcad::ErrorStatus getSymbolTable(ZcDbBlockTable*& table, ZcDb::OpenMode mode = ZcDb::kForRead);
  Zcad::ErrorStatus getSymbolTable(ZcDbLayerTable*& table, ZcDb::OpenMode mode = ZcDb::kForRead);
  Zcad::ErrorStatus getSymbolTable(ZcDbLinetypeTable*& table, ZcDb::OpenMode mode = ZcDb::kForRead);
  Zcad::ErrorStatus getSymbolTable(ZcDbTextStyleTable*& table, ZcDb::OpenMode mode = ZcDb::kForRead);
  Zcad::ErrorStatus getSymbolTable(ZcDbRegAppTable*& table, ZcDb::OpenMode mode = ZcDb::kForRead);
  Zcad::ErrorStatus getBlockTable(ZcDbBlockTable*& t, ZcDb::OpenMode m = ZcDb::kForRead) { return getSymbolTable(t, m); }
  Zcad::ErrorStatus getLayerTable(ZcDbLayerTable*& t, ZcDb::OpenMode m = ZcDb::kForRead) { return getSymbolTable(t, m); }
  Zcad::ErrorStatus getLinetypeTable(ZcDbLinetypeTable*& t, ZcDb::OpenMode m = ZcDb::kForRead) { return getSymbolTable(t, m); }
  Zcad::ErrorStatus getTextStyleTable(ZcDbTextStyleTable*& t, ZcDb::OpenMode m = ZcDb::kForRead) { return getSymbolTable(t, m); }
  Zcad::ErrorStatus getRegAppTable(ZcDbRegAppTable*& t, ZcDb::OpenMode m = ZcDb::kForRead) { return getSymbolTable(t, m); }
  Zcad::ErrorStatus getNamedObjectsDictionary(ZcDbDictionary*& dictionary, ZcDb::OpenMode mode = ZcDb::kForRead);
  // The dictionary of table styles (entry "ACAD_TABLESTYLE" of the named objects).
  Zcad::ErrorStatus getTableStyleDictionary(ZcDbDictionary*& dictionary, ZcDb::OpenMode mode = ZcDb::kForRead);

  ZcDbObjectId blockTableId() const;
  ZcDbObjectId layerTableId() const;
  ZcDbObjectId linetypeTableId() const;
  ZcDbObjectId textStyleTableId() const;
  ZcDbObjectId regAppTableId() const;
  ZcDbObjectId namedObjectsDictionaryId() const;
  ZcDbObjectId modelSpaceId() const;
  ZcDbObjectId paperSpaceId() const;
  ZcDbObjectId byLayerLinetype() const;
  ZcDbObjectId byBlockLinetype() const;
  ZcDbObjectId continuousLinetype() const;

  // Adds an object that is not an entity (a dictionary's entry, say); it is
  // then open for write.
  Zcad::ErrorStatus addZcDbObject(ZcDbObjectId& id, ZcDbObject* object);
  Zcad::ErrorStatus addZcDbObject(ZcDbObject* object) { ZcDbObjectId id; return addZcDbObject(id, object); }
  // The id of the object with that handle (eKeyNotFound when there is none).
  Zcad::ErrorStatus getZcDbObjectId(ZcDbObjectId& id, bool createIfNotFound, const ZcDbHandle& handle,
                                    uint32_t xRefId = 0);
  // The handle the next new object gets; a reader sets it to keep a file's handles.
  ZcDbHandle handseed() const;
  Zcad::ErrorStatus setHandseed(const ZcDbHandle& handle);

  // Header variables.
  int16_t aunits() const;
  Zcad::ErrorStatus setAunits(int16_t units);  // 0 degrees, 1 d/m/s, 2 grads, 3 radians, 4 surveyor's
  int16_t auprec() const;
  Zcad::ErrorStatus setAuprec(int16_t precision);
  double dimscale() const;
  Zcad::ErrorStatus setDimscale(double scale);  // >= 0
  double ltscale() const;
  Zcad::ErrorStatus setLtscale(double scale);  // > 0
  ZcDbObjectId clayer() const;
  Zcad::ErrorStatus setClayer(ZcDbObjectId layerId);  // a thawed layer of this database
  ZcDbObjectId celtype() const;
  Zcad::ErrorStatus setCeltype(ZcDbObjectId linetypeId);
  ZcCmColor cecolor() const;
  Zcad::ErrorStatus setCecolor(const ZcCmColor& color);
  ZcDb::LineWeight celweight() const;
  Zcad::ErrorStatus setCelweight(ZcDb::LineWeight weight);
  double celtscale() const;
  Zcad::ErrorStatus setCeltscale(double scale);
  ZcDbObjectId textstyle() const;
  Zcad::ErrorStatus setTextstyle(ZcDbObjectId styleId);
  double textsize() const;
  Zcad::ErrorStatus setTextsize(double size);
  // PROXYGRAPHICS: 1 (the default) saves every custom entity with its
  // graphics, so that programs without its module draw it; 0 saves none.
  int16_t saveproxygraphics() const;
  Zcad::ErrorStatus setSaveproxygraphics(int16_t save);

 private:
  friend struct kvx::host::DbInternals;
  struct Impl;
  void Build(bool buildDefaultDrawing);
  std::unique_ptr<Impl> m_impl;
};

namespace kvx {
namespace host {
// Whether the drawing changed since it was made or read (the host's DBMOD):
// an object of it opened for write (a save writes such a record anew from
// what it holds, whatever was changed behind the access checks), added or
// erased, or a header variable set to another value. Opening a drawing,
// drawing it and reading its objects change nothing.
KVX_PLATFORM_API bool DrawingModified(const ZcDbDatabase* database);
}  // namespace host
}  // namespace kvx

// Opens a database object by its id. On failure `object` is null and the
// status says why: eNullObjectId, eWasErased (unless openErased),
// eWasOpenForWrite, eWasOpenForRead (for write while readers hold it),
// eWasOpenForNotify, eAtMaxReaders, eNotThatKindOfClass.
KVX_PLATFORM_API Zcad::ErrorStatus zcdbOpenObject(ZcDbObject*& object, ZcDbObjectId id, ZcDb::OpenMode mode,
                                                  bool openErased = false);
KVX_PLATFORM_API Zcad::ErrorStatus zcdbOpenZcDbObject(ZcDbObject*& object, ZcDbObjectId id,
                                                      ZcDb::OpenMode mode, bool openErased = false);
KVX_PLATFORM_API Zcad::ErrorStatus zcdbOpenZcDbEntity(ZcDbEntity*& entity, ZcDbObjectId id,
                                                      ZcDb::OpenMode mode, bool openErased = false);
KVX_PLATFORM_API Zcad::ErrorStatus zcdbOpenObjectOfClass(ZcDbObject*& object, ZcDbObjectId id,
                                                         ZcDb::OpenMode mode, bool openErased,
                                                         const ZcRxClass* cls);
template <class T>
Zcad::ErrorStatus zcdbOpenObject(T*& object, ZcDbObjectId id, ZcDb::OpenMode mode, bool openErased = false) {
  ZcDbObject* opened = nullptr;
  Zcad::ErrorStatus es = zcdbOpenObjectOfClass(opened, id, mode, openErased, T::desc());
  object = static_cast<T*>(opened);
  return es;
}

class KVX_PLATFORM_API ZcDbHostApplicationServices {
 public:
  virtual ~ZcDbHostApplicationServices();
  // The drawing that host calls without a database argument work on.
  virtual ZcDbDatabase* workingDatabase() const;
  virtual void setWorkingDatabase(ZcDbDatabase* database);
};
KVX_PLATFORM_API ZcDbHostApplicationServices* zcdbHostApplicationServices();

// Registers an application name in the working database's application table:
// RTNORM when it is there afterwards, RTERROR otherwise.
KVX_PLATFORM_API int zcdbRegApp(const char* appName);
