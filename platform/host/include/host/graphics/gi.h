// World drawing: an entity draws itself through a draw context that offers
// geometry primitives and the traits (colour, layer, linetype, ...) in force.
#pragma once

#include <cstdint>

#include "host/entities/cmcolor.h"
#include "host/database/dbid.h"
#include "host/geometry/ge.h"
#include "host/runtime/rx.h"

class ZcGiWorldDraw;
class ZcGiViewportDraw;

enum ZcGiFillType { kZcGiFillAlways = 1, kZcGiFillNever = 2 };
enum ZcGiArcType { kZcGiArcSimple = 0, kZcGiArcSector = 1, kZcGiArcChord = 2 };
enum ZcGiRegenType {
  eZcGiRegenTypeInvalid = 0, kZcGiStandardDisplay = 2, kZcGiHideOrShadeCommand = 3,
  kZcGiShadedDisplay = 4, kZcGiForExplode = 5, kZcGiSaveWorldDrawForProxy = 6,
};

// Something that draws itself: every drawing object is one.
class KVX_PLATFORM_API ZcGiDrawable : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcGiDrawable);
  // Draws what is the same in every view; true when the drawable is complete
  // and needs no per-view drawing.
  virtual bool worldDraw(ZcGiWorldDraw* mode);
  virtual void viewportDraw(ZcGiViewportDraw* mode);
};

class KVX_PLATFORM_API ZcGiSubEntityTraits {
 public:
  virtual ~ZcGiSubEntityTraits();
  virtual void setColor(uint16_t colorIndex) = 0;
  virtual void setTrueColor(const ZcCmColor& color) = 0;
  virtual void setLayer(ZcDbObjectId layerId) = 0;
  virtual void setLineType(ZcDbObjectId linetypeId) = 0;
  virtual void setSelectionMarker(intptr_t marker) = 0;
  virtual void setFillType(ZcGiFillType type) = 0;
  virtual void setLineWeight(ZcDb::LineWeight weight) = 0;
  virtual void setLineTypeScale(double scale = 1.0) = 0;
  virtual void setThickness(double thickness) = 0;

  virtual uint16_t color() const = 0;
  virtual ZcCmColor trueColor() const = 0;
  virtual ZcDbObjectId layerId() const = 0;
  virtual ZcDbObjectId lineTypeId() const = 0;
  virtual ZcGiFillType fillType() const = 0;
  virtual ZcDb::LineWeight lineWeight() const = 0;
  virtual double lineTypeScale() const = 0;
  virtual double thickness() const = 0;
};

// The primitives. Each answers true when the drawing should stop (the host
// never asks that here).
class KVX_PLATFORM_API ZcGiGeometry {
 public:
  virtual ~ZcGiGeometry();
  virtual bool circle(const ZcGePoint3d& center, double radius, const ZcGeVector3d& normal) const = 0;
  virtual bool circle(const ZcGePoint3d& p1, const ZcGePoint3d& p2, const ZcGePoint3d& p3) const = 0;
  // An arc from `startVector` turning by `sweepAngle` counter-clockwise about `normal`.
  virtual bool circularArc(const ZcGePoint3d& center, double radius, const ZcGeVector3d& normal,
                           const ZcGeVector3d& startVector, double sweepAngle,
                           ZcGiArcType arcType = kZcGiArcSimple) const = 0;
  // The arc from `start` through `point` to `end`.
  virtual bool circularArc(const ZcGePoint3d& start, const ZcGePoint3d& point, const ZcGePoint3d& end,
                           ZcGiArcType arcType = kZcGiArcSimple) const = 0;
  virtual bool polyline(uint32_t nbPoints, const ZcGePoint3d* pVertexList,
                        const ZcGeVector3d* pNormal = nullptr, intptr_t lBaseSubEntMarker = -1) const = 0;
  virtual bool polygon(uint32_t nbPoints, const ZcGePoint3d* pVertexList) const = 0;
  // A line of text starting at `position` (left end of its base line), running
  // along `direction`, `height` high, stretched by `widthFactor`, slanted by
  // `oblique` radians.
  virtual bool text(const ZcGePoint3d& position, const ZcGeVector3d& normal, const ZcGeVector3d& direction,
                    double height, double widthFactor, double oblique, const char* pMsg) const = 0;
  // Transforms what follows until the matching pop.
  virtual bool pushModelTransform(const ZcGeMatrix3d& xform) = 0;
  virtual bool popModelTransform() = 0;
  // Draws a nested drawable (a block's entity) with its own traits.
  virtual bool draw(ZcGiDrawable* drawable) const = 0;
};

class KVX_PLATFORM_API ZcGiWorldGeometry : public ZcGiGeometry {
 public:
  virtual void getModelToWorldTransform(ZcGeMatrix3d& xform) const = 0;
};

class KVX_PLATFORM_API ZcGiViewportGeometry : public ZcGiGeometry {};

class KVX_PLATFORM_API ZcGiCommonDraw {
 public:
  virtual ~ZcGiCommonDraw();
  virtual ZcGiSubEntityTraits& subEntityTraits() const = 0;
  virtual ZcGiRegenType regenType() const { return kZcGiStandardDisplay; }
  virtual bool regenAbort() const { return false; }
  virtual bool isDragging() const { return false; }
};

class KVX_PLATFORM_API ZcGiWorldDraw : public ZcGiCommonDraw {
 public:
  virtual ZcGiWorldGeometry& geometry() const = 0;
};

class KVX_PLATFORM_API ZcGiViewportDraw : public ZcGiCommonDraw {
 public:
  virtual ZcGiViewportGeometry& geometry() const = 0;
};
