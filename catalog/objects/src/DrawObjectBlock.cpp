// The object block: the block definition and the reference of one placed
// catalog object.
#include "objects/DrawObjectBlock.h"

#include "objects/Guard.h"

using DRAW_GEOMETRY::TDrawGeometryBlock;

namespace {

// The editing commands below report these codes rather than a Zcad::ErrorStatus.
constexpr int kDone = RTNORM;    // 5100
constexpr int kFailed = RTFAIL;  // -5004

// Opens a database-resident object that is closed for as long as the scope
// lasts, so that an operation can use it whether or not the caller holds it
// open; `ready` tells whether it can be used.
template <class T>
class OpenWhileNeeded {
 public:
  // A null object leaves ready false; one outside the database, or already open in the asked mode,
  // is ready as it is; otherwise it is opened by id and m_opened notes that the destructor must
  // close it.
  OpenWhileNeeded(T* object, ZcDb::OpenMode mode) : m_object(object) {
    if (object == nullptr) return;
    bool open = mode == ZcDb::kForWrite ? object->isWriteEnabled() : object->isReadEnabled();
    if (!object->isDatabaseResident() || open) {
      ready = true;
      return;
    }
    T* again = nullptr;
    ready = m_opened = zcdbOpenObject(again, object->objectId(), mode) == Zcad::eOk;
  }
  // Only an object the constructor opened is closed, so an open the caller holds stays as it was.
  ~OpenWhileNeeded() {
    if (m_opened) m_object->close();
  }
  // Copying is deleted so that a reopened object is closed once, by a single destructor.
  OpenWhileNeeded(const OpenWhileNeeded&) = delete;
  OpenWhileNeeded& operator=(const OpenWhileNeeded&) = delete;
  bool ready = false;

 private:
  T* m_object;
  bool m_opened = false;
};

}  // namespace

bool TDrawObjectBlock::CreateGeometry() {
  return kvx::belvik::Guarded([&] {
    auto* geometry = new TDrawGeometryBlock;
    geometry->Initialize();
    m_geometry = geometry;
  });
}

Zcad::ErrorStatus TDrawObjectBlock::SetBlockName(CString name) {
  if (m_geometry == nullptr || m_geometry->GetBlockRecord() == nullptr) return Zcad::eNullObjectPointer;
  return m_geometry->GetBlockRecord()->setName(name);
}

// The id is cleared first so every early return leaves it null; the table opened into m_blockTable
// is closed before returning, except when there is no record.
void TDrawObjectBlock::CreateBlockDefinition(ZcDbObjectId* id, GEOSPACE::IDrawingSpace* space) {
  *id = ZcDbObjectId();
  ZcDbDatabase* database = space != nullptr ? space->GetDatabase() : nullptr;
  if (database == nullptr || database->getSymbolTable(m_blockTable, ZcDb::kForWrite) != Zcad::eOk) {
    m_blockTable = nullptr;
    return;
  }
  ZcDbBlockTableRecord* record = m_geometry != nullptr ? m_geometry->GetBlockRecord() : nullptr;
  if (record == nullptr) return;  // the table stays open until Release

  const CString first = kvx::Format("OBJ%d", m_type);
  CString name = first;
  // Names go OBJ<type>, then OBJ<type>#1, #2 and so on: with m_type 12 and OBJ12 and OBJ12#1
  // taken, the record is named OBJ12#2.
  for (int counter = 1; m_blockTable->has(name); ++counter) name = kvx::Format("%s#%d", first.GetString(), counter);
  record->assertWriteEnabled(true, true);
  SetBlockName(name);
  record->setOrigin(m_geometry->GetScopePointLocation(
      m_geometry->FindScopePointByInputType(DRAW_GEOMETRY::kInsertionPoint)));

  ZcDbObjectId added;
  // Once added, the record is closed and its id returned; if adding fails the id stays null and
  // the record stays with the geometry, whose Clear deletes it while it is outside the database.
  if (m_blockTable->add(added, record) == Zcad::eOk) {
    record->close();
    *id = added;
  }
  m_blockTable->close();
  m_blockTable = nullptr;
}

void TDrawObjectBlock::InsertReference(ZcDbObjectId* id, GEOSPACE::IDrawingSpace* space, ZcDbObjectId recordId) {
  *id = ZcDbObjectId();
  ZcDbDatabase* database = space != nullptr ? space->GetDatabase() : nullptr;
  if (database == nullptr) return;
  // The reference is made once and reused; the setters below go through OpenWhileNeeded, which
  // uses an in-memory reference as it is.
  if (m_reference == nullptr) m_reference = new ZcDbBlockReference;
  m_reference->setDatabaseDefaults(database);
  m_reference->setNormal(ZcGeVector3d(0.0, 0.0, 1.0));
  SetReferenceRotation(0.0);
  SetReferencePosition(0.0, 0.0, 0.0);
  m_reference->setBlockTableRecord(recordId);

  ZcDbBlockTable* table = nullptr;
  ZcDbBlockTableRecord* modelSpace = nullptr;
  // The block table is open for read only long enough to fetch model space for write.
  if (database->getSymbolTable(table, ZcDb::kForRead) == Zcad::eOk) {
    table->getAt("*Model_Space", modelSpace, ZcDb::kForWrite);
    table->close();
  }
  ZcDbObjectId appended;
  if (modelSpace != nullptr) {
    // The reference is closed only after it was appended; otherwise `appended` stays null and the
    // branch below deletes it.
    if (modelSpace->appendZcDbEntity(appended, m_reference) == Zcad::eOk) m_reference->close();
    modelSpace->close();
  }
  if (appended.isNull()) {
    // Nothing else owns it.
    delete m_reference;
    m_reference = nullptr;
    return;
  }
  *id = appended;
}

// The position is left untouched when the reference cannot be opened or no output is given.
void TDrawObjectBlock::GetReferencePosition(ZcGePoint3d* position) {
  OpenWhileNeeded<ZcDbBlockReference> open(m_reference, ZcDb::kForRead);
  if (open.ready && position != nullptr) *position = m_reference->position();
}

Zcad::ErrorStatus TDrawObjectBlock::SetReferencePosition(double x, double y, double z) {
  OpenWhileNeeded<ZcDbBlockReference> open(m_reference, ZcDb::kForWrite);
  if (!open.ready) return Zcad::eNotOpenForWrite;
  return m_reference->setPosition(ZcGePoint3d(x, y, z));
}

Zcad::ErrorStatus TDrawObjectBlock::SetReferenceRotation(double angle) {
  OpenWhileNeeded<ZcDbBlockReference> open(m_reference, ZcDb::kForWrite);
  if (!open.ready) return Zcad::eNotOpenForWrite;
  return m_reference->setRotation(angle);
}

Zcad::ErrorStatus TDrawObjectBlock::SetReferenceFrame(const ReferenceFrame& frame) {
  OpenWhileNeeded<ZcDbBlockReference> open(m_reference, ZcDb::kForWrite);
  if (!open.ready) return Zcad::eNotOpenForWrite;
  // All four setters run while the braced list is built, before any status is checked, so each is
  // attempted and the first failing status, in the order position, rotation, scale, normal, is
  // returned.
  for (Zcad::ErrorStatus status :
       {m_reference->setPosition(frame.position), m_reference->setRotation(frame.rotation),
        m_reference->setScaleFactors(frame.scale), m_reference->setNormal(frame.normal)})
    if (status != Zcad::eOk) return status;
  return Zcad::eOk;
}

int TDrawObjectBlock::MoveReference(int, double x, double y, double z, int) {
  OpenWhileNeeded<ZcDbBlockReference> open(m_reference, ZcDb::kForWrite);
  if (!open.ready) return kFailed;
  // The redraw happens even when setPosition fails; the first and last arguments are not used.
  int result = m_reference->setPosition(ZcGePoint3d(x, y, z)) == Zcad::eOk ? kDone : kFailed;
  m_reference->recordGraphicsModified(true);
  m_reference->draw();
  return result;
}

int TDrawObjectBlock::RotateTowards(int, double x, double y, double, FxGeoBelvik* redraw,
                                    const FxAngleCalculator* calculator) {
  if (redraw == nullptr || calculator == nullptr) return kFailed;
  OpenWhileNeeded<ZcDbBlockReference> open(m_reference, ZcDb::kForWrite);
  if (!open.ready) return kFailed;
  ZcGePoint3d position = m_reference->position();
  // The inner SetReferenceRotation finds the reference already open for write and opens nothing
  // more; once the reference is ready, kDone is returned whatever the rotation reports.
  SetReferenceRotation(calculator->DirectionAngle(position.x, position.y, x, y));
  m_reference->recordGraphicsModified(true);
  m_reference->draw();
  return kDone;
}

int TDrawObjectBlock::StretchScopePoint(DWORD key, double x, double y, double z, int value,
                                        const FxAngleCalculator* calculator) {
  int result = kFailed;
  OpenWhileNeeded<ZcDbBlockReference> open(m_reference, ZcDb::kForWrite);
  if (!open.ready || m_geometry == nullptr) return result;
  ZcGePoint3d p = m_reference->position();
  double fullTurn = 0.0;
  // fullTurn is what zcdbAngToF gives for the text "360" with unit -1; it stays 0.0 if the
  // conversion fails.
  zcdbAngToF("360", -1, &fullTurn);
  double angle = calculator != nullptr ? calculator->DirectionAngle(p.x, p.y, x, y)
                                       : DRAW_GEOMETRY::DirectionAngle(p.x, p.y, x, y);
  // One correction only: with fullTurn 2π (about 6.283), an angle of -0.5 becomes about 5.783 and
  // 7.0 becomes about 0.717, while an angle below -fullTurn stays negative.
  if (angle < 0.0)
    angle += fullTurn;
  else if (angle > fullTurn)
    angle -= fullTurn;
  // The scope point moves by its offset from the reference: with the reference at (10, 5, 0) and
  // the pick at (13, 9, 0), the offset is (3, 4, 0); the record is rebuilt only after a successful
  // move.
  if (m_geometry->MoveScopePoint(key, ZcGePoint3d(x - p.x, y - p.y, z - p.z), angle, value, 0)) {
    m_geometry->RebuildBlockRecord();
    result = kDone;
  }
  m_reference->recordGraphicsModified(true);
  m_reference->draw();
  return result;
}

bool TDrawObjectBlock::Release() {
  if (m_geometry != nullptr) {
    m_geometry->Clear();
    delete m_geometry;
    m_geometry = nullptr;
  }
  // False comes back only from a failed close; a reference close replaces the table's result, and
  // a deleted or already closed reference leaves it as it was.
  bool closed = true;
  if (m_blockTable != nullptr) {
    closed = m_blockTable->close() == Zcad::eOk;
    m_blockTable = nullptr;
  }
  if (m_reference != nullptr) {
    if (!m_reference->isDatabaseResident())
      delete m_reference;
    else if (m_reference->isReadEnabled() || m_reference->isWriteEnabled())
      closed = m_reference->close() == Zcad::eOk;
    m_reference = nullptr;
  }
  return closed;
}
