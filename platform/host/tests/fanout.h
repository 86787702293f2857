// Small drawings that fan out: a block of lines referenced ten times by the
// next block, level after level, so that a few records draw 10^levels lines.
#pragma once

#include <string>

#include "host/host.h"

// Adds the blocks "L0" (ten lines) to "L<levels>" (ten references to the
// level below) and one reference to the top block in model space.
inline void AddNestedBlocks(ZcDbDatabase* db, int levels) {
  ZcDbBlockTable* blocks = nullptr;
  db->getBlockTable(blocks, ZcDb::kForWrite);
  ZcDbObjectId below;
  for (int level = 0; level <= levels; ++level) {
    auto* record = new ZcDbBlockTableRecord();
    record->setName(("L" + std::to_string(level)).c_str());
    ZcDbObjectId id;
    blocks->add(id, record);
    for (int i = 0; i < 10; ++i) {
      ZcDbEntity* entity = level == 0
                               ? static_cast<ZcDbEntity*>(new ZcDbLine(ZcGePoint3d(i, 0, 0), ZcGePoint3d(i, 1, 0)))
                               : new ZcDbBlockReference(ZcGePoint3d(0, i * 2.0, 0), below);
      ZcDbObjectId entityId;
      record->appendZcDbEntity(entityId, entity);
      entity->close();
    }
    record->close();
    below = id;
  }
  blocks->close();
  ZcDbBlockTableRecord* space = nullptr;
  zcdbOpenObject(space, db->modelSpaceId(), ZcDb::kForWrite);
  auto* top = new ZcDbBlockReference(ZcGePoint3d::kOrigin, below);
  ZcDbObjectId topId;
  space->appendZcDbEntity(topId, top);
  top->close();
  space->close();
}
