// The recording world draw: draws entities and keeps every primitive they
// send (or hands each to a sink), in world coordinates, with the entity it
// came from and the traits in force. Tests, the picture writers and the extents query use it.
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

// The work that one pass over a drawing may do, shared by the recorders of
// that pass. Every primitive costs 1 plus its points, every nested drawable
// (a block's entity) 1. Past the limit, nothing more is recorded or drawn:
// a small drawing that fans out (blocks nested in blocks, thousands of
// dense hatches) ends with a part of its picture instead of taking all time
// and memory. The limit grows with the drawing (ForDrawing): a large drawing
// draws whole, and the work of a pass stays in proportion to the drawing.
struct KVX_PLATFORM_API DrawBudget {
  static constexpr size_t kBaseLimit = 1000000;
  // Far above what one entity of a construction drawing draws on average
  // (a line 3, a dimension about 25).
  static constexpr size_t kUnitsPerEntity = 100;
  // Drawables nest at most this deep (a block in a block in ...): far above
  // what drawings do, a bound for a block that holds itself. A pass that
  // reaches it is a part only, as one past the limit.
  static constexpr int kMaxNesting = 1000;
  explicit DrawBudget(size_t limit = kBaseLimit) : limit(limit) {}
  // The budget of one pass over `database`: the base limit and
  // kUnitsPerEntity for each entity of its model space, paper space and
  // block definitions (the base alone without a drawing).
  static DrawBudget ForDrawing(const ZcDbDatabase* database);
  // False, and the budget exceeded from then on, when the cost does not fit.
  bool Spend(size_t cost) {
    if (used + cost > limit) exceeded = true;
    if (exceeded) return false;
    used += cost;
    return true;
  }
  size_t limit;
  size_t used = 0;
  bool exceeded = false;
};

class KVX_PLATFORM_API GiRecorder : public ZcGiWorldDraw {
 public:
  // Without a budget the recorder has one of its own: that of the drawing it
  // first draws from after it was made or cleared (DrawBudget::ForDrawing).
  explicit GiRecorder(DrawBudget* budget = nullptr);
  ~GiRecorder() override;
  GiRecorder(const GiRecorder&) = delete;
  GiRecorder& operator=(const GiRecorder&) = delete;

  // Draws one entity (it need not be open: the host reads it itself). The
  // traits start as the entity's own properties. A top-level entity of a
  // drawing keeps what it drew until it changes (docs/host.md): drawing it
  // again copies that.
  void drawEntity(const ZcDbEntity* entity);
  // Draws every visible, non-erased entity of a block record (model space by
  // default) in order.
  void drawBlock(ZcDbDatabase* database, ZcDbObjectId blockRecordId = ZcDbObjectId());
  // Regenerates a block record as the display would: draws the entities
  // whose kept graphics are out of date and keeps them, without recording
  // anything. Answers how many entities drew anew.
  size_t regenerate(ZcDbDatabase* database, ZcDbObjectId blockRecordId = ZcDbObjectId());
  // Whether the budget ran out, so that what was recorded is a part only.
  bool budgetExceeded() const;
  const DrawBudget& budget() const;
  // Stop drawing: the budget ran out.
  bool regenAbort() const override { return budgetExceeded(); }

  const std::vector<GiPrimitive>& primitives() const { return m_primitives; }
  // Forgets what was recorded: a new pass, with the recorder's own budget
  // (not a shared one) full again.
  void clear();
  // Hands every primitive to `sink` as it is drawn instead of keeping it (a
  // picture written while the drawing is walked); an empty sink keeps them
  // again. Without `names` the primitives leave their entity's handle and
  // class empty (a picture that does not show them). While a sink is set,
  // entities neither use nor keep graphics kept for them: the memory of a
  // streamed picture stays that of one primitive.
  void setSink(std::function<void(const GiPrimitive&)> sink, bool names = true);
  // The box around everything recorded (texts by the text metric).
  ZcDbExtents extents() const;

  ZcGiWorldGeometry& geometry() const override;
  ZcGiSubEntityTraits& subEntityTraits() const override;

 private:
  friend class RecorderGeometry;
  friend class RecorderTraits;
  struct State;
  // Takes the primitive just drawn within the budget: hands it to the sink,
  // or keeps it (it is kept already); past the budget it is dropped. True
  // when drawing should stop.
  bool Record();
  // Sizes the recorder's own budget for the drawing of a new pass.
  void BeginPass(const ZcDbDatabase* database);
  // Draws one visible entity of a block record, through its kept graphics
  // when they are up to date; `record` false only refreshes them.
  bool DrawTopLevel(const ZcDbEntity* entity, bool record);
  std::unique_ptr<State> m_state;
  std::vector<GiPrimitive> m_primitives;
};

// What the command line says when a pass over the drawing ran out of its budget.
KVX_PLATFORM_API std::string DrawBudgetMessage(const DrawBudget& budget);

// The box around a list of primitives; invalid when there are none.
KVX_PLATFORM_API ZcDbExtents ExtentsOf(const std::vector<GiPrimitive>& primitives);
// Adds a primitive's box (texts by the text metric) to `box`.
KVX_PLATFORM_API void AddExtents(ZcDbExtents& box, const GiPrimitive& primitive);

}  // namespace host
}  // namespace kvx
