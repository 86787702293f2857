#include "objects/CatalogXData.h"

namespace kvx {
namespace belvik {

bool RegisterCatalogApp(ZcDbDatabase* database) {
  if (database == nullptr) return false;
  ZcDbRegAppTable* table = nullptr;
  if (database->getRegAppTable(table, ZcDb::kForRead) != Zcad::eOk) return false;
  bool known = table->has(kCatalogApp);
  table->close();
  if (known) return true;
  if (database->getRegAppTable(table, ZcDb::kForWrite) != Zcad::eOk) return false;
  auto* record = new ZcDbRegAppTableRecord;
  record->setName(kCatalogApp);
  bool added = table->add(record) == Zcad::eOk;
  if (added)
    record->close();
  else
    delete record;
  table->close();
  return added;
}

bool IsCatalogAnnotation(const ZcDbEntity* entity) {
  resbuf* data = entity != nullptr ? entity->xData(kCatalogApp) : nullptr;
  bool marked = data != nullptr && data->rbnext != nullptr && data->rbnext->restype == 1071 &&
                data->rbnext->resval.rlong == kAnnotationMark;
  zcutRelRb(data);
  return marked;
}

void MarkAsAnnotation(ZcDbEntity* entity, ZcDbDatabase* database) {
  if (entity == nullptr) return;
  RegisterCatalogApp(entity->database() != nullptr ? entity->database() : database);
  resbuf* data = zcutBuildList(-3, 1001, kCatalogApp, 1071, kAnnotationMark, RTNONE);
  entity->setXData(data);
  zcutRelRb(data);
}

}  // namespace belvik
}  // namespace kvx
