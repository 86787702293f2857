// The object reader: drawing entities back into a geometry block. It reads a
// placed catalog object (a block reference with the extended data
// "APP_KALVEX") from its block definition, or the entities the user selects,
// into lines, polylines, arcs, circles and texts (a multi-line text line by
// line) whose points all follow
// scope point 1, framed by nine scope points around the geometry's extent,
// with coordinates relative to scope point 1. A placed object keeps its
// insertion point where its definition's origin lies.
#pragma once

#include "framework/types.h"
#include "geometry/geometry.h"
#include "host/host.h"

class FxObjectReader {
 public:
  FxObjectReader() = default;
  FxObjectReader(const FxObjectReader&) = delete;
  FxObjectReader& operator=(const FxObjectReader&) = delete;
  virtual ~FxObjectReader() = default;

  // The editing road: false for a null id, an object that does not open, is
  // no block reference or carries no catalog extended data, and for a
  // definition that gives nothing.
  bool ReadPlacedObject(ZcDbObjectId id, GEOTYPE_DEFINITION::IGeoBlock* block);
  // The storing road: the user selects the entities.
  bool ReadSelection(GEOTYPE_DEFINITION::IGeoBlock* block);

 private:
  bool ReadExtData(ZcDbObjectId id, GEOTYPE_DEFINITION::IGeoBlock* block);
  bool ReadBlockDefinition(ZcDbObjectId id, GEOTYPE_DEFINITION::IGeoBlock* block);
  void ReadBlockLayer(ZcDbBlockReference* reference, GEOTYPE_DEFINITION::IGeoBlock* block);
  // One entity into one item. True when the entity counts as read; an
  // entity of a kind the reader does not know is reported and skipped.
  bool ReadEntity(ZcDbEntity* entity, GEOTYPE_DEFINITION::IGeoBlock* block);
  // A polyline's vertices: straight runs as polyline items, each bulged
  // segment as an arc item, the closing segment of a closed one kept. The
  // first item is `first`, prepared with the entity's id.
  template <class Vertices>
  bool ReadPolyline(ZcDbEntity* entity, const Vertices& vertices, bool closed, bool withPoints,
                    GEOTYPE_DEFINITION::IGeoBlock* block, GEOTYPE_DEFINITION::TGeoItem& first);
  // A multi-line text: each line a text item of its own, at its height and
  // rotation where the host draws it (items carry a single line). The first
  // item is `first`, prepared with the entity's id.
  bool ReadMText(const ZcDbMText* text, bool withPoints, GEOTYPE_DEFINITION::IGeoBlock* block,
                 GEOTYPE_DEFINITION::TGeoItem& first);
  bool ReadSelectedEntity(ZcDbObjectId id, GEOTYPE_DEFINITION::IGeoBlock* block);
  void ReadEntityTraits(const ZcDbEntity* entity, GEOTYPE_DEFINITION::IGeoItemTraits* traits);
  // The traits a text item takes from a text or a multi-line text: the
  // entity's, the style's name, the rotation and the height over the scale.
  void ReadTextTraits(const ZcDbEntity* entity, ZcDbObjectId style, double rotation, double height,
                      GEOTYPE_DEFINITION::IGeoItemTraits* traits);
  void ReadTextTraits(const ZcDbText* text, GEOTYPE_DEFINITION::IGeoItemTraits* traits);
  bool BuildScopePoints(GEOTYPE_DEFINITION::IGeoBlock* block);
  bool BuildDefaultScopePoints(GEOTYPE_DEFINITION::IGeoBlock* block);
  bool BuildScopePointsFromExtData(GEOTYPE_DEFINITION::IGeoBlock* block);
  bool MakeRelativeToBase(GEOTYPE_DEFINITION::IGeoBlock* block);
  bool RemoveScale(GEOTYPE_DEFINITION::IGeoBlock* block);
  // Whether every scope point and point of the read geometry is finite;
  // says on the command line why the read fails when one is not.
  bool PointsAreFinite(GEOTYPE_DEFINITION::IGeoBlock* block);
  void ResetExtent();
  void AddExtentPoint(const ZcGePoint3d& p);
  void AddArcExtentPoint(const ZcGePoint3d& centre, const ZcGePoint3d& p);
  void AddCircleExtentPoint(const ZcGePoint3d& centre, const ZcGePoint3d& p);

  double m_dMinX = 0.0, m_dMaxX = 0.0, m_dMinY = 0.0, m_dMaxY = 0.0;
  bool m_bHasExtData = false;
  int m_nPositionKey = 0;
  int m_nRotationKey = 0;
  int m_nExtValue8 = 0;  // the input type of the rotation key, when the object was placed with one
  int m_nItemCount = 0;
  double m_dScale = 1.0;
  ZcGePoint3d m_origin;  // the origin of the placed object's block definition: its insertion point
};
