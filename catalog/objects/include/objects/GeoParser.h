// The geometry parser: turns a catalog object's geometry block (scope points,
// computed points, items) into host entities gathered in the object's drawing
// geometry, and adds the overall dimensions and centre lines that the block's
// numbered parameters ask for.
#pragma once

#include <cfloat>

#include "geometry/geometry.h"
#include "geospace/HostServices.h"
#include "host/host.h"
#include "objects/DrawGeometry.h"

// Numbered parameters of a catalog geometry block that the parser reads.
namespace CatalogParam {
constexpr DWORD kDimensionLeft = 1001;
constexpr DWORD kDimensionTop = 1002;
constexpr DWORD kDimensionRight = 1003;
constexpr DWORD kDimensionBottom = 1004;
constexpr DWORD kJoinDimensions = 1005;
constexpr DWORD kDimensionDistance = 1006;
constexpr DWORD kCentreLineExtension = 1007;
constexpr DWORD kHorizontalCentreLine = 1100;
constexpr DWORD kVerticalCentreLine = 1110;
// The distance of the dimension lines when parameter 1006 is not above 0.
constexpr double kDefaultDimensionDistance = 10.0;
}  // namespace CatalogParam

namespace kvx {
namespace belvik {
// The size factor of the dimensions and centre lines of an object of that
// scale in the drawing: the configured dimension scale when the
// configuration applies it ("SzDscale" set, "DDIMSCALE" a number from
// kMinDefaultDimscale to kMaxDefaultDimscale), the drawing's DIMSCALE when it is set without
// a usable value (with `note`, a value that is set but unusable is told on
// the command line), else the object's scale. The drawing is not changed.
double DimensionFactor(ZcDbDatabase* database, double scale, bool note = false);
// The range of the settings page's numeric fields: a larger factor runs the
// dimensions past the number range, a smaller one leaves them nothing.
constexpr double kMaxDimscale = FLT_MAX;
// The range of the default dimension scale the settings take ("DDIMSCALE"),
// that of every scale of the dialogs: 1 : 1000000 to 1000000 : 1.
constexpr double kMinDefaultDimscale = 1e-6;
constexpr double kMaxDefaultDimscale = 1e6;
constexpr double kMinDimscale = 1.0 / kMaxDimscale;
}  // namespace belvik
}  // namespace kvx

class IGeoParser {
 public:
  virtual bool Parse(GEOTYPE_DEFINITION::IGeoBlock* block, DRAW_GEOMETRY::IDrawGeometry* target,
                     GEOSPACE::IDrawingSpace* space) = 0;
  virtual ~IGeoParser() = default;
};

class FxGeoParserBlock : public IGeoParser {
 public:
  FxGeoParserBlock();

  // Scope points, then computed points, then items, then dimensions and
  // centre lines; true when the first three were processed.
  bool Parse(GEOTYPE_DEFINITION::IGeoBlock* block, DRAW_GEOMETRY::IDrawGeometry* target,
             GEOSPACE::IDrawingSpace* space) override;
  ~FxGeoParserBlock() override = default;
  // Every scope point relative to the first insertion point (input type 2)
  // and scaled; false for an empty scope-point block, and, said on the
  // command line, for one whose offset runs past the number range.
  virtual bool AddScopePoints(GEOTYPE_DEFINITION::IScopePointBlock* scopePoints,
                              DRAW_GEOMETRY::IDrawGeometry* target);
  // Every computed point at the offset of the scope point it follows plus its
  // own scaled coordinates; false for an empty points block, and, said on
  // the command line, for a point past the number range.
  virtual bool AddPoints(GEOTYPE_DEFINITION::IGeoPointsBlock* points,
                         GEOTYPE_DEFINITION::IScopePointBlock* scopePoints, DRAW_GEOMETRY::IDrawGeometry* target);
  virtual bool AddItems(GEOTYPE_DEFINITION::IGeoItemCollection* items, DRAW_GEOMETRY::IDrawGeometry* target);

  bool BuildItem(GEOTYPE_DEFINITION::IGeoItem* item, DRAW_GEOMETRY::IDrawGeometry* target);
  bool BuildPolyline(GEOTYPE_DEFINITION::IGeoItem* item, DRAW_GEOMETRY::IDrawGeometry* target);
  bool BuildArc(GEOTYPE_DEFINITION::IGeoItem* item, DRAW_GEOMETRY::IDrawGeometry* target);
  bool BuildCircle(GEOTYPE_DEFINITION::IGeoItem* item, DRAW_GEOMETRY::IDrawGeometry* target);
  bool BuildText(GEOTYPE_DEFINITION::IGeoItem* item, DRAW_GEOMETRY::IDrawGeometry* target);
  // Takes a computed point into the object's extent.
  void TrackCorners(const ZcGePoint3d& point);

  // The overall dimensions (parameters 1001-1004) and the centre lines
  // (1100, 1110), handed to the target without point references.
  bool AddDimensions(GEOTYPE_DEFINITION::IGeoBlock* block, DRAW_GEOMETRY::IDrawGeometry* target);
  bool AddCentreLines(GEOTYPE_DEFINITION::IGeoBlock* block, DRAW_GEOMETRY::IDrawGeometry* target);

  // The corners of the computed points' extent.
  const ZcGePoint3d& UpperLeft() const { return m_upperLeft; }
  const ZcGePoint3d& LowerLeft() const { return m_lowerLeft; }
  const ZcGePoint3d& UpperRight() const { return m_upperRight; }
  const ZcGePoint3d& LowerRight() const { return m_lowerRight; }
  // The size factor of dimensions and centre lines: the configured dimension
  // scale when the configuration applies it (then also set as the drawing's
  // DIMSCALE), else the block's scale.
  double DimensionFactor(GEOTYPE_DEFINITION::IGeoBlock* block);

 private:
  // The point that reference `index` of the item names, (0, 0, 0) when none.
  ZcGePoint3d Referenced(GEOTYPE_DEFINITION::IGeoItem* item, DWORD index, DRAW_GEOMETRY::IDrawGeometry* target,
                         bool* found = nullptr);
  bool CanBuild(GEOTYPE_DEFINITION::IGeoItem* item, DWORD type, DRAW_GEOMETRY::IDrawGeometry* target) const;
  // True when references 1 to `count` of the item all name points the
  // target knows.
  bool KnowsPoints(GEOTYPE_DEFINITION::IGeoItem* item, DWORD count, DRAW_GEOMETRY::IDrawGeometry* target);
  // The id of the item's text style, created when the drawing lacks it.
  ZcDbObjectId TextStyleId(const CString& name);
  // Says on the command line what of the catalog's object (and which of its
  // points or items, when `what` names one) cannot be drawn, and why.
  void Refuse(const CString& what, const CString& why) const;
  // The item's number in the catalog (its key in the block when it has none).
  DWORD ItemNumber(GEOTYPE_DEFINITION::IGeoItem* item) const;
  // An arc or circle whose radius runs past the number range.
  void RefuseRadius(GEOTYPE_DEFINITION::IGeoItem* item) const;

  ZcGePoint3d m_upperLeft, m_lowerLeft, m_upperRight, m_lowerRight;
  bool m_hasCorners = false;
  // The object being parsed has had its unusable configured DIMSCALE told.
  bool m_dimscaleNoted = false;
  GEOSPACE::IDrawingSpace* m_space = nullptr;
  GEOTYPE_DEFINITION::IGeoBlock* m_block = nullptr;  // the block being parsed
  DWORD m_itemKey = 0;                                // the key of the item being built
  double m_scale = 1.0;
};
