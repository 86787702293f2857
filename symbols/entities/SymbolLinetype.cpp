#include "symbols/SymbolLinetype.h"

namespace kvx {
namespace sym {

Zcad::ErrorStatus FindLinetype(const char* name, ZcDbObjectId& id) {
  ZcDbDatabase* db = zcdbHostApplicationServices()->workingDatabase();
  if (db == nullptr) return Zcad::eNoDatabase;
  ZcDbLinetypeTable* table = nullptr;
  Zcad::ErrorStatus es = db->getSymbolTable(table, ZcDb::kForRead);
  if (es != Zcad::eOk) return es;
  es = table->getAt(name, id, true);
  table->close();
  return es;
}

Zcad::ErrorStatus LinetypeIdFromString(const char* name, ZcDbObjectId& id) {
  Zcad::ErrorStatus es = FindLinetype(name, id);
  return es == Zcad::eKeyNotFound ? Zcad::eOk : es;
}

}  // namespace sym
}  // namespace kvx
