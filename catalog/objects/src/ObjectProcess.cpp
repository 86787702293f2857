// The placement of one catalog object: build, place, write the object data.
#include "framework/framework.h"
#include "objects/CatalogXData.h"
#include "objects/EditedObject.h"
#include "objects/GeoParser.h"
#include "objects/Guard.h"
#include "objects/ObjectPlacement.h"

using namespace GEOTYPE_DEFINITION;
using GEOSPACE::IDrawingSpace;
using kvx::belvik::ClosingOpen;

// Gives WriteObjectData's result, or -1 in any of these cases: the adapter is not made, the build
// fails, the placement is cancelled, or the guarded sequence does not finish. Place's own result
// is not checked.
int FxObjectProcess::Run(HWND owner, IGeoBlock* block, IDrawingSpace* space, const ReferenceFrame* frame) {
  int result = -1;
  std::unique_ptr<FxObjectBlockAdapter> adapter;
  if (!kvx::belvik::Guarded([&] { adapter = std::make_unique<FxObjectBlockAdapter>(); })) return result;
  bool finished = kvx::belvik::Guarded([&] {
    adapter->Initialize(space, owner);
    // An object that gives nothing to draw is not placed: an empty block
    // definition would stand in the drawing as a success.
    if (adapter->Build(block, space) == 0) {
      adapter->Place(space, frame);
      if (!adapter->IsCancelled()) result = adapter->WriteObjectData(block, space);
    }
    // Reached whether or not the build succeeded, so the object block is released whenever the
    // earlier steps return normally.
    adapter->Finish(space);
  });
  // A failure after WriteObjectData has set the result still turns it into -1.
  if (!finished) result = -1;
  return result;
}

int FxObjectAdapter::Build(IGeoBlock* block, IDrawingSpace* space) {
  // Gives 0 for a non-empty block with a drawing space and -1 otherwise; the derived Build uses it
  // as its first check.
  return block != nullptr && !block->IsEmpty() && space != nullptr ? 0 : -1;
}

FxObjectBlockAdapter::~FxObjectBlockAdapter() {
  // Finish releases and resets the block, so this releases only a block that Finish did not reach.
  if (m_objectBlock != nullptr) m_objectBlock->Release();
}

void FxObjectBlockAdapter::Initialize(IDrawingSpace*, HWND) {
  kvx::belvik::Guarded([&] {
    m_objectBlock = std::make_unique<TDrawObjectBlock>();
    // The geometry is made here; Build and Place return -1 when the block or its geometry is
    // missing.
    m_objectBlock->CreateGeometry();
  });
}

void FxObjectBlockAdapter::Finish(IDrawingSpace*) {
  kvx::belvik::Guarded([&] {
    if (m_objectBlock == nullptr) return;
    m_objectBlock->Release();
    m_objectBlock.reset();
  });
}

int FxObjectBlockAdapter::Build(IGeoBlock* block, IDrawingSpace* space) {
  if (m_objectBlock == nullptr || m_objectBlock->GetGeometry() == nullptr) return -1;
  if (FxObjectAdapter::Build(block, space) != 0) {
    zcedPrompt("\nОбъект не построен: блок геометрии пуст.");
    return -1;
  }
  int result = -1;
  kvx::belvik::Quietly([&] {
    // The options go into the object's record as they stand.
    kvx::belvik::DropFaultyOptions(block);
    FxGeoParserBlock parser;
    bool parsed = parser.Parse(block, m_objectBlock->GetGeometry(), space);
    // A failed parse and a parse that yields no entities give the same message and leave -1.
    if (!parsed || m_objectBlock->GetGeometry()->HasNoEntities()) {
      zcedPrompt("\nОбъект не построен: в геометрии объекта нет ни одного элемента чертежа.");
      return;
    }
    // Type and subtype are set only on success; result becomes 0 only here, so a step that stops
    // inside Quietly leaves -1.
    m_objectBlock->SetObjectType(static_cast<int>(block->GetType()));
    m_objectBlock->SetObjectSubtype(static_cast<int>(block->GetSubtype()));
    result = 0;
  });
  return result;
}

template <class Step>
void FxObjectBlockAdapter::WithObjectOpen(Step step) {
  ZcDbBlockReference* reference = m_objectBlock->GetReference();
  ZcDbBlockTableRecord* record = m_objectBlock->GetGeometry()->GetBlockRecord();
  ClosingOpen<ZcDbObject> table;
  ClosingOpen<ZcDbBlockTableRecord> openRecord;
  ClosingOpen<ZcDbBlockReference> openReference;
  if (record != nullptr) {
    zcdbOpenObject(table.object, record->ownerId(), ZcDb::kForWrite);
    zcdbOpenObject(openRecord.object, record->objectId(), ZcDb::kForWrite);
  }
  if (reference != nullptr) zcdbOpenObject(openReference.object, reference->objectId(), ZcDb::kForWrite);
  if (openReference.object != nullptr) step();
}

int FxObjectBlockAdapter::Place(IDrawingSpace* space, const ReferenceFrame* frame) {
  // Keys and the cancel flag are cleared first, so a placement that stops before the jig leaves
  // zero keys and no cancel.
  m_positionKey = m_turnKey = m_turnType = 0;
  m_cancelled = false;
  if (m_objectBlock == nullptr) return -1;
  int result = -1;
  kvx::belvik::Guarded([&] {
    FxGeoBelvik redraw;
    FxAngleCalculator calculator;
    DRAW_GEOMETRY::TDrawGeometryBlock* geometry = m_objectBlock->GetGeometry();
    ZcDbObjectId recordId, referenceId;
    m_objectBlock->CreateBlockDefinition(&recordId, space);
    // A reference is inserted only when a definition was made, and keys are looked up only when
    // both ids are set.
    if (!recordId.isNull()) m_objectBlock->InsertReference(&referenceId, space, recordId);
    ZcDbBlockReference* reference = m_objectBlock->GetReference();
    if (!referenceId.isNull() && reference != nullptr && !reference->isErased()) {
      // The keys are the object's own, also when an edited object is put
      // back: its next edit finds its insertion and turning points again.
      m_positionKey = static_cast<int>(geometry->FindScopePointByInputType(DRAW_GEOMETRY::kInsertionPoint));
      m_turnKey = static_cast<int>(geometry->FindScopePointByInputType(DRAW_GEOMETRY::kRotationPoint));
      // A rotation point wins over a direction point; m_turnType records which one was found, and
      // 0 means neither.
      m_turnType = m_turnKey != 0 ? static_cast<int>(DRAW_GEOMETRY::kRotationPoint) : 0;
      if (m_turnKey == 0) {
        m_turnKey = static_cast<int>(geometry->FindScopePointByInputType(DRAW_GEOMETRY::kDirectionPoint));
        m_turnType = m_turnKey != 0 ? static_cast<int>(DRAW_GEOMETRY::kDirectionPoint) : 0;
      }
      if (frame == nullptr) {
        FxObjectBlockDyn jig(m_objectBlock.get(), &redraw, &calculator, space);
        // Without an insertion point the reference's own point is dragged:
        // an object is never left at the drawing's origin unasked.
        WithObjectOpen([&] {
          jig.Run(m_positionKey, FxObjectBlockDyn::kPointMode, "\nУкажите точку установки объекта:");
          // A cancel at the point prompt skips the turn prompt and leads to TakeBack.
          m_cancelled = jig.LastStatus() == ZcEdJig::kCancel;
        });
        if (!m_cancelled)
          WithObjectOpen([&] {
            // An object without a turning point gets no second prompt.
            if (m_turnKey == 0) return;
            jig.Run(m_turnKey, m_turnType, "\nУкажите угол вращения объекта:");
            m_cancelled = jig.LastStatus() == ZcEdJig::kCancel;
          });
      } else {
        // With a frame given, the reference takes it directly and no prompt is shown.
        WithObjectOpen([&] { m_objectBlock->SetReferenceFrame(*frame); });
      }
    }
    if (m_cancelled) TakeBack();
    // REGEN also runs after a cancel, after TakeBack has erased the reference and definition.
    result = zcedCommand(RTSTR, "REGEN", RTNONE);
  });
  // A cancel gives -1 whatever REGEN returned; otherwise the command's status is returned.
  return m_cancelled ? -1 : result;
}

void FxObjectBlockAdapter::TakeBack() {
  ZcDbBlockReference* reference = m_objectBlock->GetReference();
  ZcDbBlockTableRecord* record = m_objectBlock->GetGeometry()->GetBlockRecord();
  if (reference != nullptr) {
    ClosingOpen<ZcDbBlockReference> open;
    // The reference is erased before its definition.
    if (zcdbOpenObject(open.object, reference->objectId(), ZcDb::kForWrite) == Zcad::eOk) open.object->erase();
  }
  // A definition that is not in the database has nothing to erase.
  if (record == nullptr || !record->isDatabaseResident()) return;
  ClosingOpen<ZcDbBlockTableRecord> open;
  if (zcdbOpenObject(open.object, record->objectId(), ZcDb::kForWrite) != Zcad::eOk) return;
  // The definition's entities are erased before the record itself.
  kvx::belvik::EraseEntitiesOf(open.object);
  open.object->erase();
}

int FxObjectBlockAdapter::WriteObjectData(IGeoBlock* block, IDrawingSpace* space) {
  int result = -1;
  ZcDbBlockReference* placed = m_objectBlock != nullptr ? m_objectBlock->GetReference() : nullptr;
  ZcDbBlockReference* reference = nullptr;
  // Nothing is written without a placed reference and a block, and a failed open also gives -1.
  if (placed == nullptr || block == nullptr ||
      zcdbOpenObject(reference, placed->objectId(), ZcDb::kForWrite) != Zcad::eOk)
    return result;
  ZcDbDatabase* database = space != nullptr ? space->GetDatabase() : nullptr;
  CString layer = block->GetTraits()->GetLayerName();
  ZcDbObjectId layerId;
  // An empty layer name, or one that yields no id, puts the reference on layer 0.
  if (!layer.IsEmpty()) layerId = GEOSPACE::FxGeoLayerAdapter().GetLayerId(database, layer);
  // Also a layer that is off or frozen: the user chose it.
  if (!layerId.isNull())
    reference->setLayer(layerId, true, true);
  else
    reference->setLayer("0", true, false);

  // The application is registered before xdata is attached under its name.
  kvx::belvik::RegisterCatalogApp(database);
  // The numbered values after the application name are read back by position in the object reader
  // (1 through 8), so their order must stay as it is.
  resbuf* data = zcutBuildList(-3, 1001, kvx::belvik::kCatalogApp,                                 //
                               1071, kvx::belvik::kPlacedObjectMark,                               // 1
                               1071, static_cast<int32_t>(block->GetType()),                       // 2
                               1071, static_cast<int32_t>(block->GetSubtype()),                    // 3
                               1071, static_cast<int32_t>(block->GetIntValue3()),                  // 4
                               1040, block->GetScale(),                                            // 5
                               1071, static_cast<int32_t>(m_positionKey),                          // 6
                               1071, static_cast<int32_t>(m_turnKey),                              // 7
                               1071, static_cast<int32_t>(m_turnType),                             // 8
                               RTNONE);
  // The option pairs follow the eight fixed values, where the reader takes them as number and
  // value in turn.
  kvx::belvik::AppendOptions(data, block);
  reference->setXData(data);
  zcutRelRb(data);
  // Gives 0 only when closing the reference succeeds.
  if (reference->close() == Zcad::eOk) result = 0;
  return result;
}
