// The recording world draw: draws entities and keeps every primitive they
// send, in world coordinates, with the entity it came from and the traits in
// force. Tests, the picture writers and the extents query use it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/database/dbmain.h"
#include "host/graphics/gi.h"

namespace kvx {
namespace host {

enum class GiPrimitiveKind { kPolyline, kPolygon, kCircle, kArc, kText };
KVX_PLATFORM_API const char* GiPrimitiveKindName(GiPrimitiveKind kind);

// The traits in force when a primitive was drawn, with names resolved.
struct KVX_PLATFORM_API GiTraits {
  ZcCmColor color;                 // index 256 by layer, 0 by block, or a palette index / true colour
  std::string layer = "0";
  std::string linetype = "ByLayer";
  double linetypeScale = 1.0;
  int lineWeight = ZcDb::kLnWtByLayer;
  ZcGiFillType fillType = kZcGiFillNever;
  double thickness = 0.0;
};

struct KVX_PLATFORM_API GiPrimitive {
  GiPrimitiveKind kind = GiPrimitiveKind::kPolyline;
  std::string handle;        // the top-level entity's handle ("" outside a database)
  std::string className;     // the top-level entity's class name
  // Polylines and polygons: their points. Arcs: start, middle and end point.
  // Circles: none. Texts: the start of the base line.
  std::vector<ZcGePoint3d> points;
  ZcGePoint3d center;        // circles and arcs
  double radius = 0.0;       // circles and arcs
  double startAngle = 0.0;   // arcs, about the normal from the plane's X axis
  double sweep = 0.0;        // arcs, counter-clockwise about the normal
  ZcGeVector3d normal{0.0, 0.0, 1.0};
  ZcGiArcType arcType = kZcGiArcSimple;
  std::string text;          // texts
  double height = 0.0;       // texts
  double widthFactor = 1.0;  // texts
  double oblique = 0.0;      // texts
  ZcGeVector3d direction{1.0, 0.0, 0.0};  // texts
  GiTraits traits;
};

class KVX_PLATFORM_API GiRecorder : public ZcGiWorldDraw {
 public:
  GiRecorder();
  ~GiRecorder() override;
  GiRecorder(const GiRecorder&) = delete;
  GiRecorder& operator=(const GiRecorder&) = delete;

  // Draws one entity (it need not be open: the host reads it itself). The
  // traits start as the entity's own properties.
  void drawEntity(const ZcDbEntity* entity);
  // Draws every visible, non-erased entity of a block record (model space by
  // default) in order.
  void drawBlock(ZcDbDatabase* database, ZcDbObjectId blockRecordId = ZcDbObjectId());

  const std::vector<GiPrimitive>& primitives() const { return m_primitives; }
  void clear() { m_primitives.clear(); }
  // Hands every primitive to `sink` as it is drawn instead of keeping it (a
  // picture written while the drawing is walked); an empty sink keeps them
  // again. Without `names` the primitives leave their entity's handle and
  // class empty (a picture that does not show them).
  void setSink(std::function<void(const GiPrimitive&)> sink, bool names = true);
  // The box around everything recorded (texts by the text metric).
  ZcDbExtents extents() const;

  ZcGiWorldGeometry& geometry() const override;
  ZcGiSubEntityTraits& subEntityTraits() const override;

 private:
  friend class RecorderGeometry;
  friend class RecorderTraits;
  struct State;
  // Hands the primitive just drawn to the sink (a kept one is kept already).
  void Keep();
  std::unique_ptr<State> m_state;
  std::vector<GiPrimitive> m_primitives;
};

// The box around a list of primitives; invalid when there are none.
KVX_PLATFORM_API ZcDbExtents ExtentsOf(const std::vector<GiPrimitive>& primitives);
// Adds a primitive's box (texts by the text metric) to `box`.
KVX_PLATFORM_API void AddExtents(ZcDbExtents& box, const GiPrimitive& primitive);

}  // namespace host
}  // namespace kvx
