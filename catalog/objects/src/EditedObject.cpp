#include "objects/EditedObject.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "objects/DrawObject.h"
#include "objects/GeoParser.h"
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

// The largest coordinate of the block's scope points and points.
double LargestCoordinate(GEOTYPE_DEFINITION::IGeoBlock* block) {
  double largest = 0.0;
  auto take = [&](const GEOTYPE_DEFINITION::IGeoPoint* p) {
    if (p != nullptr)
      for (double v : {p->GetX(), p->GetY(), p->GetZ()}) largest = std::max(largest, std::fabs(v));
  };
  GEOTYPE_DEFINITION::IScopePointBlock* scopePoints = block->GetScopePointBlock();
  for (POSITION at = scopePoints->GetStartPosition(); at != scopePoints->GetEndPosition();) {
    DWORD key = 0;
    GEOTYPE_DEFINITION::IGeoPoint* point = nullptr;
    scopePoints->GetNextAssoc(at, key, point);
    take(point);
  }
  GEOTYPE_DEFINITION::IGeoPointsBlock* points = block->GetPointsBlock();
  for (POSITION at = points->GetStartPosition(); at != points->GetEndPosition();) {
    DWORD key = 0;
    GEOTYPE_DEFINITION::IGeoPoint* point = nullptr;
    points->GetNextAssoc(at, key, point);
    take(point);
  }
  return largest;
}

// Whether the overall dimensions and centre lines the block's options ask
// for stand within the number range, so that the object placed again can be
// saved. A point of the object lies up to three times the largest coordinate
// (at the scale) from the insertion point: a scope point's offset is up to
// twice it, and a computed point adds its own coordinates. A dimension line
// stands its distance (times the dimension factor) past the object, a centre
// line runs its extension past it on both sides. A distance or extension that
// would put a line past the range is left out, said on the command line, and
// its default applies; when that does not fit either, the object is not
// placed again.
bool AnnotationsFit(ZcDbDatabase* database, GEOTYPE_DEFINITION::IGeoBlock* block) {
  using namespace CatalogParam;
  GEOTYPE_DEFINITION::GeoParamMap* params = block->GetParamMap();
  if (params == nullptr) return true;
  const double factor = DimensionFactor(database, block->GetScale());
  const double object = 3.0 * LargestCoordinate(block) * std::fabs(block->GetScale());
  auto fits = [&](DWORD option) {
    const double value = block->GetParam(option);
    // The parser's distance: one not above 0 is the default.
    const double used = option == kDimensionDistance && !(value > 0.0) ? kDefaultDimensionDistance : value;
    return std::isfinite(value) && std::isfinite(2.0 * (object + std::fabs(used) * factor));
  };
  for (DWORD option : {kDimensionDistance, kCentreLineExtension}) {
    double value = 0.0;
    if (!params->Lookup(option, value) || fits(option)) continue;
    zcutPrintf("\nПараметр %lu объекта (%g) выводит его размеры или осевые линии за пределы чисел: действует его "
               "значение по умолчанию.",
               static_cast<unsigned long>(option), value);
    params->RemoveKey(option);
  }
  const bool dimensions = block->GetParam(kDimensionLeft) > 0.0 || block->GetParam(kDimensionTop) > 0.0 ||
                          block->GetParam(kDimensionRight) > 0.0 || block->GetParam(kDimensionBottom) > 0.0;
  const bool centreLines = block->GetParam(kHorizontalCentreLine) > 0.0 || block->GetParam(kVerticalCentreLine) > 0.0;
  if ((dimensions && !fits(kDimensionDistance)) || (centreLines && !fits(kCentreLineExtension))) {
    zcutPrintf("\nОбъект не изменён: его размеры или осевые линии при масштабе размеров %g не являются конечными "
               "числами.",
               factor);
    return false;
  }
  return true;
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
  if (!AnnotationsFit(space->GetDatabase(), block)) return false;
  // The new object first: when it cannot be placed, the old one stays.
  GEOSPACE::FxApplicationService service;
  if (!DrawObject(service.GetMainWindow(), space, block, &frame)) return false;
  if (zcdbOpenObject(reference, id, ZcDb::kForWrite) == Zcad::eOk) EraseBlockReference(reference);
  return true;
}

}  // namespace belvik
}  // namespace kvx
