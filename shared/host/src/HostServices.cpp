/*
 * Implements the host adapters on the host's database and editor calls: the application service
 * hands out the main window and working database, linetype lookups go through FindLinetype, the
 * layer adapter finds or creates layers, and FxQuorin runs a selection loop until a level mark is
 * picked or the user cancels. Level marks are recognised only through the reader stored by
 * SetLevelMarkReader, a module-wide pointer read on every pick.
 */
#include "geospace/HostServices.h"

#include "framework/framework.h"
#include "host/host.h"

namespace GEOSPACE {

HWND FxApplicationService::GetMainWindow() { return zdsw_zcadMainWnd(); }

ZcDbDatabase* FxApplicationService::GetWorkingDatabase() {
  return zcdbHostApplicationServices()->workingDatabase();
}

Zcad::ErrorStatus FindLinetype(const char* name, ZcDbObjectId& id) {
  ZcDbDatabase* db = zcdbHostApplicationServices()->workingDatabase();
  if (db == nullptr) return Zcad::eNoDatabase;
  ZcDbLinetypeTable* table = nullptr;
  Zcad::ErrorStatus es = db->getSymbolTable(table, ZcDb::kForRead);
  if (es != Zcad::eOk) return es;
  es = table->getAt(name, id, true);
  // The table is closed whether or not the name was found; callers see the lookup's status.
  table->close();
  return es;
}

Zcad::ErrorStatus TDrawingSpace::GetLinetypeId(const char* name, ZcDbObjectId& id) {
  // A null name is looked up as an empty string.
  return FindLinetype(name ? name : "", id);
}

bool FxGeoLayerAdapter::HasLayer(ZcDbDatabase* database, CString name) {
  if (database == nullptr || name.IsEmpty()) return false;
  bool has = false;
  kvx::GuardedCall([&] {
    ZcDbLayerTable* table = nullptr;
    if (database->getLayerTable(table, ZcDb::kForRead) != Zcad::eOk) return;
    has = table->has(name);
    table->close();
  });
  return has;
}

ZcDbObjectId FxGeoLayerAdapter::GetLayerId(ZcDbDatabase* database, CString name) {
  ZcDbObjectId id;
  if (database == nullptr) return id;
  ZcDbLayerTable* table = nullptr;
  // The table is opened for write even when the layer exists, because a missing one is added
  // through the same table.
  if (database->getLayerTable(table, ZcDb::kForWrite) != Zcad::eOk) return id;
  if (!table->has(name)) {
    auto* record = new ZcDbLayerTableRecord;
    record->setName(name);
    record->setIsFrozen(false);
    record->setIsOff(false);
    record->setVPDFLT(false);
    record->setIsLocked(false);
    // An added record is only closed; a refused one stays with this code and is deleted.
    if (table->add(record) == Zcad::eOk)
      record->close();
    else
      delete record;
  }
  // Erased layers are not accepted here; a failed lookup leaves the null id.
  if (table->getAt(name, id, false) != Zcad::eOk) id = ZcDbObjectId();
  table->close();
  return id;
}

namespace {

LevelMarkReader g_levelMarkReader = nullptr;

enum class Pick { kCancelled, kLevel, kAgain };

// One selection of the dialogue; `level` is set for a picked level mark.
Pick PickOnce(double& level) {
  zds_name selection;
  if (zcedSSGet(nullptr, nullptr, nullptr, nullptr, selection) != RTNORM) return Pick::kCancelled;
  Pick result = Pick::kCancelled;
  int32_t count = 0;
  zcedSSLength(selection, &count);
  zds_name name;
  ZcDbObjectId id;
  ZcDbEntity* entity = nullptr;
  // A selection of zero objects also lands here and asks again.
  if (count != 1) {
    zcedPrompt("Выбрано более одного объекта!");
    result = Pick::kAgain;
  } else if (zcedSSName(selection, 0, name) == RTNORM && zcdbGetObjectId(id, name) == Zcad::eOk &&
             zcdbOpenZcDbEntity(entity, id, ZcDb::kForRead) == Zcad::eOk) {
    // With no reader installed, every entity is rejected and the user is asked again.
    if (g_levelMarkReader != nullptr && g_levelMarkReader(entity, level)) {
      result = Pick::kLevel;
      entity->close();
    } else {
      entity->close();
      zcedPrompt("Выбранный объект не является отметкой уровня!");
      result = Pick::kAgain;
    }
  }
  zcedSSFree(selection);
  return result;
}

}  // namespace

void SetLevelMarkReader(LevelMarkReader reader) { g_levelMarkReader = reader; }

double FxQuorin::PickZeroLevel() {
  for (;;) {
    zcedPrompt("\nУкажите отметку с нулевым уровнем >");
    double level = 0.0;
    // If reading the one selected object fails, PickOnce answers kCancelled and the pick ends with
    // 0.0.
    switch (PickOnce(level)) {
      case Pick::kLevel: return level;
      case Pick::kCancelled: return 0.0;
      case Pick::kAgain: break;
    }
  }
}

}  // namespace GEOSPACE
