/*
 * Reads and writes the catalog application's extended data on entities. Before data is set, the
 * application name is registered in the database. Carried options are copied from a block's
 * parameter map as pairs of an integer option number and a real value, and options whose values
 * fall outside their bounds are dropped. Entities are marked as annotations or as texts with a
 * reserved length. Every mark sits in the entry right after the application name, and the readers
 * check only that position (and the next for the length).
 */
#include "objects/CatalogXData.h"

#include <cfloat>
#include <cmath>

#include "objects/GeoParser.h"

namespace kvx {
namespace belvik {

// The table is first opened for read, and opened for write only when the name is missing. On
// success the table takes the record, which is then only closed; on failure the record is deleted
// here.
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

// The comparison is done in 64 bits, so an option above INT32_MAX never matches a negative number.
bool IsCarriedOption(int32_t number) {
  for (DWORD option : kCarriedOptions)
    if (static_cast<int64_t>(option) == number) return true;
  return false;
}

// Appends at the end of the given list. Each option present in the map adds a 1071 entry holding
// its number and then a 1040 entry holding its value; missing options add nothing.
void AppendOptions(resbuf* list, const GEOTYPE_DEFINITION::IGeoBlock* block) {
  if (list == nullptr || block == nullptr) return;
  GEOTYPE_DEFINITION::GeoParamMap* params = block->GetParamMap();
  if (params == nullptr) return;
  resbuf* tail = list;
  while (tail->rbnext != nullptr) tail = tail->rbnext;
  for (DWORD option : kCarriedOptions) {
    double value = 0.0;
    if (!params->Lookup(option, value)) continue;
    tail = tail->rbnext = zcutNewRb(1071);
    tail->resval.rlong = static_cast<int32_t>(option);
    tail = tail->rbnext = zcutNewRb(1040);
    tail->resval.rreal = value;
  }
}

std::string OptionFault(DWORD option, double value) {
  // An empty string means the value has no fault.
  if (!std::isfinite(value)) return "не является конечным числом";
  // The bounds of the settings' dimension page, whose values these are.
  const bool length = option == CatalogParam::kDimensionDistance || option == CatalogParam::kCentreLineExtension;
  // The length options accept 0 or negative values down to -FLT_MAX, or positive values from
  // FLT_MIN to FLT_MAX: 0 and 2.5 pass, while 1e-40 and 1e39 fail.
  if (length && !(value >= -FLT_MAX && value <= 0.0) && !(value >= FLT_MIN && value <= FLT_MAX))
    return kvx::Format("не является длиной от %.7g до %.7g", static_cast<double>(FLT_MIN), static_cast<double>(FLT_MAX));
  return std::string();
}

void DropFaultyOptions(GEOTYPE_DEFINITION::IGeoBlock* block) {
  GEOTYPE_DEFINITION::GeoParamMap* params = block != nullptr ? block->GetParamMap() : nullptr;
  if (params == nullptr) return;
  for (DWORD option : kCarriedOptions) {
    double value = 0.0;
    if (!params->Lookup(option, value)) continue;
    const std::string fault = OptionFault(option, value);
    if (fault.empty()) continue;
    zcutPrintf("\nПараметр %lu объекта (%g) %s: действует его значение по умолчанию.", static_cast<unsigned long>(option),
               value, fault.c_str());
    // With the key removed, the block's default value applies; the loop walks kCarriedOptions, not
    // the map, so removal does not disturb it.
    params->RemoveKey(option);
  }
}

namespace {

void SetRecord(ZcDbEntity* entity, ZcDbDatabase* database, resbuf* data) {
  // Registers in the entity's own database, or in the given one while the entity belongs to none
  // yet. The list is released after setXData, so the caller gives up its ownership.
  RegisterCatalogApp(entity->database() != nullptr ? entity->database() : database);
  entity->setXData(data);
  zcutRelRb(data);
}

}  // namespace

bool IsCatalogAnnotation(const ZcDbEntity* entity) {
  resbuf* data = entity != nullptr ? entity->xData(kCatalogApp) : nullptr;
  // The annotation mark is looked for only in the entry after the application name.
  bool marked = data != nullptr && data->rbnext != nullptr && data->rbnext->restype == 1071 &&
                data->rbnext->resval.rlong == kAnnotationMark;
  zcutRelRb(data);
  return marked;
}

void MarkAsAnnotation(ZcDbEntity* entity, ZcDbDatabase* database) {
  if (entity == nullptr) return;
  SetRecord(entity, database, zcutBuildList(-3, 1001, kCatalogApp, 1071, kAnnotationMark, RTNONE));
}

void MarkReservedLength(ZcDbEntity* text, ZcDbDatabase* database, int characters) {
  if (text == nullptr || characters <= 0) return;
  SetRecord(text, database, zcutBuildList(-3, 1001, kCatalogApp, 1071, kReservedTextMark, 1071, characters, RTNONE));
}

int ReservedLength(const ZcDbEntity* text) {
  resbuf* data = text != nullptr ? text->xData(kCatalogApp) : nullptr;
  const resbuf* mark = data != nullptr ? data->rbnext : nullptr;
  const resbuf* count = mark != nullptr && mark->restype == 1071 && mark->resval.rlong == kReservedTextMark
                            ? mark->rbnext
                            : nullptr;
  // A missing or non-positive count reads as 0.
  const int characters = count != nullptr && count->restype == 1071 ? count->resval.rlong : 0;
  zcutRelRb(data);
  return characters > 0 ? characters : 0;
}

}  // namespace belvik
}  // namespace kvx
