#include "commands/FxEditorSymReactor.h"

#include <memory>

#include "CommandGuard.h"
#include "commands/DrawAdapter.h"
#include "symbols/KvxSymAxis.h"

namespace {

// The entity under the point, when exactly one is there.
ZcDbObjectId EntityAt(const ZcGePoint3d& point) {
  ZcDbObjectId id;
  zds_point pick = {point.x, point.y, point.z};
  zds_name selection;
  if (zcedSSGet(nullptr, pick, nullptr, nullptr, selection) != RTNORM) return id;
  int32_t count = 0;
  zds_name name;
  if (zcedSSLength(selection, &count) == RTNORM && count == 1 && zcedSSName(selection, 0, name) == RTNORM &&
      zcdbGetObjectId(id, name) != Zcad::eOk)
    id = ZcDbObjectId();
  zcedSSFree(selection);
  return id;
}

}  // namespace

void FxEditorSymReactor::beginDoubleClick(const ZcGePoint3d& clickPoint) {
  kvx::quorin::Guarded([&] {
    ZcDbObjectId id = EntityAt(clickPoint);
    ZcDbEntity* entity = nullptr;
    if (id.isNull() || zcdbOpenZcDbEntity(entity, id, ZcDb::kForRead) != Zcad::eOk) return;
    // A grid its dialog does not take is refused before it is copied: the
    // copy would read every axis.
    if (RefusesGrid(KvxSymAxis::cast(entity))) {
      entity->close();
      return;
    }
    // The dispatch tells the kind by the pointer and opens the entity again
    // by its id, for write. The drawing's object must be closed by then, so
    // the dispatch gets a copy of it that stays valid for the whole call.
    std::unique_ptr<ZcRxObject> copy(entity->clone());
    entity->close();
    if (copy != nullptr) CommandEdit(ZcDbObject::cast(copy.get()), id);
  });
  zcedPostCommandPrompt();
}
