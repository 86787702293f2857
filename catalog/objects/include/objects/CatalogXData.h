// The extended data "APP_KALVEX" of placed catalog objects (the layout is in
// docs/catalog-objects.md): the reference carries the object's identity and
// its placement keys; the centre lines inside an object's block definition
// carry a mark that tells them apart from the object's own geometry.
#pragma once

#include "framework/types.h"
#include "host/host.h"

namespace kvx {
namespace belvik {

constexpr const char* kCatalogApp = "APP_KALVEX";
// Entry 1 of a placed catalog object's record.
constexpr int32_t kPlacedObjectMark = 221001;
// The only entry of an annotation's record: a line the placement drew for
// the object (a centre line), which the reader does not take as geometry.
constexpr int32_t kAnnotationMark = 221002;

// Registers the application in the drawing's application table when it is
// missing; false when that fails.
bool RegisterCatalogApp(ZcDbDatabase* database);

// Whether the entity carries the annotation mark.
bool IsCatalogAnnotation(const ZcDbEntity* entity);
// Gives the entity the annotation mark (registering the application in the
// entity's drawing, else in `database`).
void MarkAsAnnotation(ZcDbEntity* entity, ZcDbDatabase* database);

}  // namespace belvik
}  // namespace kvx
