// A block that is no catalog object: a definition "PLAIN" holding one line.
#pragma once

#include "host/host.h"

namespace kvx {
namespace belviktest {

// Adds the definition to the drawing and answers its id.
inline ZcDbObjectId AddPlainBlock(ZcDbDatabase* database) {
  ZcDbBlockTable* table = nullptr;
  ZcDbObjectId id;
  if (database->getBlockTable(table, ZcDb::kForWrite) != Zcad::eOk) return id;
  auto* record = new ZcDbBlockTableRecord;
  record->setName("PLAIN");
  if (table->add(id, record) == Zcad::eOk) {
    record->appendZcDbEntity(new ZcDbLine(ZcGePoint3d(-5, 0, 0), ZcGePoint3d(5, 0, 0)));
    record->close();
  } else {
    delete record;
  }
  table->close();
  return id;
}

}  // namespace belviktest
}  // namespace kvx
