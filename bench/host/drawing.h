// The drawing the host's benchmarks work on: 100,000 lines, arcs, circles and
// texts in turn, spread over a grid of model space.
#pragma once

#include "host/host.h"

namespace bench {

constexpr int kEntities = 100000;

inline void Fill(ZcDbDatabase& db) {
  ZcDbBlockTableRecord* space = nullptr;
  zcdbOpenObject(space, db.modelSpaceId(), ZcDb::kForWrite);
  for (int i = 0; i < kEntities; ++i) {
    ZcGePoint3d at((i % 400) * 10.0 + 0.125, (i / 400) * 10.0 + 0.375, 0.0);
    ZcDbEntity* entity = nullptr;
    switch (i % 4) {
      case 0: entity = new ZcDbLine(at, at + ZcGeVector3d(8.0, 3.0, 0.0)); break;
      case 1: entity = new ZcDbArc(at, 4.0, 0.25, 2.5); break;
      case 2: entity = new ZcDbCircle(at, ZcGeVector3d::kZAxis, 3.0); break;
      default: entity = new ZcDbText(at, "Ось А-1", ZcDbObjectId(), 2.5); break;
    }
    space->appendZcDbEntity(entity);
    entity->close();
  }
  space->close();
}

}  // namespace bench
