/*
 * Passes host events to the catalog module. When an edit starts on a block reference, its object
 * id goes to the catalog edit command under a document write lock. Editor notices of block
 * insertion and partial open are echoed to the command line.
 */
#include "objects/Reactors.h"

#include "objects/CatalogCommands.h"

void FxPersistObjReactor::startEdit(ZcDbEntity* entity, ZcGePoint3d) {
  if (entity == nullptr) return;
  ZcApDocument* document = curDoc();
  if (ZcDbBlockReference::cast(entity) == nullptr) {
    entity->close();
    return;
  }
  zcDocManager->lockDocument(document, ZcAp::kWrite);
  const ZcDbObjectId id = entity->objectId();
  // Only the id is passed on, so the entity is closed before CommandEdit runs.
  entity->close();
  kvx::belvik::CommandEdit(id);
  zcDocManager->unlockDocument(document);
  zctrTransactionManager->flushGraphics();
  zcedUpdateDisplay();
}

void FxEditorReactor::beginInsert(ZcDbDatabase*, const char* blockName, ZcDbDatabase*) {
  zcutPrintf("\n Insert block : %s \n", blockName != nullptr ? blockName : "");
}

void FxEditorReactor::partialOpenNotice(ZcDbDatabase*) { zcutPrintf("\n Try Partial Open \n"); }
