#include "objects/EditedObject.h"

#include <memory>

#include "objects/DrawObject.h"
#include "objects/Guard.h"

namespace kvx {
namespace belvik {

namespace {

// Whether a reference other than `except` that is not erased shows the definition.
bool ShownElsewhere(ZcDbDatabase* database, ZcDbObjectId definition, ZcDbObjectId except) {
  if (database == nullptr) return false;
  ZcDbBlockTable* table = nullptr;
  if (database->getBlockTable(table, ZcDb::kForRead) != Zcad::eOk) return true;  // unknown: keep it
  bool shown = false;
  for (ZcDbSymbolTableRecord* record : table->records()) {
    auto* block = ZcDbBlockTableRecord::cast(record);
    if (block == nullptr || block->isErased()) continue;
    for (ZcDbEntity* entity : block->entities()) {
      auto* reference = ZcDbBlockReference::cast(entity);
      if (reference != nullptr && !reference->isErased() && reference->objectId() != except &&
          reference->blockTableRecord() == definition)
        shown = true;
    }
  }
  table->close();
  return shown;
}

}  // namespace

void EraseEntitiesOf(ZcDbBlockTableRecord* definition) {
  ZcDbBlockTableRecordIterator* it = nullptr;
  if (definition->newIterator(it, true, true) != Zcad::eOk) return;
  std::unique_ptr<ZcDbBlockTableRecordIterator> owned(it);
  for (it->start(); !it->done(); it->step()) {
    ZcDbEntity* entity = nullptr;
    if (it->getEntity(entity, ZcDb::kForWrite) != Zcad::eOk) continue;
    entity->erase();
    entity->close();
  }
}

bool EraseBlockReference(ZcDbBlockReference* reference) {
  // The reference goes first: a definition that a reference still shows
  // cannot be erased.
  const ZcDbObjectId definitionId = reference->blockTableRecord();
  const ZcDbObjectId referenceId = reference->objectId();
  ZcDbDatabase* database = reference->database();
  const bool erased = reference->erase() == Zcad::eOk;
  reference->close();
  ZcDbBlockTableRecord* definition = nullptr;
  if (erased && definitionId.isValid() && !definitionId.isErased() &&
      !ShownElsewhere(database, definitionId, referenceId) &&
      zcdbOpenObject(definition, definitionId, ZcDb::kForWrite) == Zcad::eOk) {
    EraseEntitiesOf(definition);
    definition->erase();
    definition->close();
  }
  return erased;
}

bool ApplyToEditedObject(GEOSPACE::IDrawingSpace* space, ZcDbObjectId id, GEOTYPE_DEFINITION::IGeoBlock* block) {
  if (id.isNull() || space == nullptr || block == nullptr || block->IsEmpty()) return false;
  ZcDbObject* object = nullptr;
  if (zcdbOpenObject(object, id, ZcDb::kForWrite) != Zcad::eOk) return false;
  if (object->isA() != ZcDbBlockReference::desc()) {
    object->close();
    return false;
  }
  auto* reference = static_cast<ZcDbBlockReference*>(object);
  ReferenceFrame frame;
  frame.position = reference->position();
  frame.rotation = reference->rotation();
  frame.scale = reference->scaleFactors();
  frame.normal = reference->normal();
  reference->close();
  // The new object first: when it cannot be placed, the old one stays.
  GEOSPACE::FxApplicationService service;
  if (!DrawObject(service.GetMainWindow(), space, block, &frame)) return false;
  if (zcdbOpenObject(reference, id, ZcDb::kForWrite) == Zcad::eOk) EraseBlockReference(reference);
  return true;
}

}  // namespace belvik
}  // namespace kvx
