// What the catalog road tests read back from a drawing that the host program
// saved: every block reference of model space with its layer, position,
// extents, extended data "APP_KALVEX" and the entities, texts and polylines
// of its block definition.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/files/dxffile.h"
#include "host/host.h"
#include "host_program.h"
#include "test_root.h"

namespace kvx::test {

struct PlacedObject {
  std::string block;
  std::string layer;
  ZcGePoint3d position;
  ZcDbExtents extents;
  std::vector<double> xdata;     // after the application name
  int definitionEntities = 0;      // entities of the block definition
  std::vector<std::string> texts;  // of the block definition
  std::vector<ZcGePoint3d> textPlaces;  // where each of those texts stands in the drawing
  int polylines = 0;               // 2D polylines of the block definition
  ZcDbExtents outline;             // of those polylines, where the drawing shows them
  int dimensions = 0;              // rotated dimensions of the block definition
  std::vector<std::string> dimensionTexts;  // the texts those dimensions show
  std::vector<std::string> ownTexts;        // the texts they carry (group 1), which every program shows
  int centreLines = 0;             // lines the placement drew in the block definition (marked "APP_KALVEX")
};

inline std::vector<PlacedObject> ReadPlacedObjects(const std::string& path) {
  std::vector<PlacedObject> found;
  kvx::host::DxfReadReport report;
  std::unique_ptr<ZcDbDatabase> db = kvx::host::ReadDxfFile(path.c_str(), report);
  EXPECT_NE(db, nullptr) << report.error;
  if (db == nullptr) return found;
  ZcDbBlockTableRecord* modelSpace = nullptr;
  EXPECT_EQ(zcdbOpenObject(modelSpace, db->modelSpaceId(), ZcDb::kForRead), Zcad::eOk);
  for (ZcDbEntity* entity : modelSpace->entities()) {
    if (ZcDbBlockReference::cast(entity) == nullptr) continue;
    ZcDbBlockReference* reference = nullptr;
    if (zcdbOpenObject(reference, entity->objectId(), ZcDb::kForRead) != Zcad::eOk) continue;
    PlacedObject placed;
    placed.layer = reference->layer().GetString();
    placed.position = reference->position();
    reference->getGeomExtents(placed.extents);
    resbuf* data = reference->xData("APP_KALVEX");
    for (resbuf* rb = data != nullptr ? data->rbnext : nullptr; rb != nullptr; rb = rb->rbnext)
      placed.xdata.push_back(rb->restype == 1040 ? rb->resval.rreal : rb->resval.rlong);
    zcutRelRb(data);
    ZcDbBlockTableRecord* record = nullptr;
    if (zcdbOpenObject(record, reference->blockTableRecord(), ZcDb::kForRead) == Zcad::eOk) {
      placed.block = record->name();
      placed.definitionEntities = static_cast<int>(record->entities().size());
      for (ZcDbEntity* part : record->entities()) {
        ZcDbText* text = nullptr;
        if (ZcDbText::cast(part) != nullptr && zcdbOpenObject(text, part->objectId(), ZcDb::kForRead) == Zcad::eOk) {
          placed.texts.push_back(text->textString().GetString());
          placed.textPlaces.push_back(reference->blockTransform() * text->position());
          text->close();
        }
        ZcDb2dPolyline* polyline = nullptr;
        if (ZcDb2dPolyline::cast(part) != nullptr) {
          ++placed.polylines;
          ZcDbExtents box;
          if (zcdbOpenObject(polyline, part->objectId(), ZcDb::kForRead) == Zcad::eOk) {
            if (polyline->getGeomExtents(box) == Zcad::eOk) {
              box.transformBy(reference->blockTransform());
              placed.outline.addExt(box);
            }
            polyline->close();
          }
        }
        if (auto* dimension = ZcDbRotatedDimension::cast(part)) {
          ++placed.dimensions;
          placed.dimensionTexts.push_back(dimension->formattedText().str());
          placed.ownTexts.push_back(dimension->dimensionText().str());
        }
        ZcDbLine* line = nullptr;
        if (ZcDbLine::cast(part) != nullptr && zcdbOpenObject(line, part->objectId(), ZcDb::kForRead) == Zcad::eOk) {
          resbuf* mark = line->xData("APP_KALVEX");
          placed.centreLines += mark != nullptr;
          zcutRelRb(mark);
          line->close();
        }
      }
      record->close();
    }
    reference->close();
    found.push_back(placed);
  }
  modelSpace->close();
  return found;
}


}  // namespace kvx::test
