// Selection: what lies under a pick box or inside a window, and the
// selection sets handed out by zcedSSGet.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/editorstate.h"
#include "framework/cstring.h"
#include "host/database/dbsymtb.h"
#include "host/application/docman.h"
#include "host/graphics/girecorder.h"
#include "host/geometry/textmetric.h"
#include "host/editor/zced.h"
#include "internal.h"

namespace kvx {
namespace host {

namespace {

// Half the side of the pick box, in drawing units.
constexpr double kPickBox = 1.0;
// Segments of a full circle when arcs and circles are tested as lines.
constexpr int kCircleSegments = 72;

struct Point2 {
  double x, y;
};

Point2 Flat(const ZcGePoint3d& p) { return {p.x, p.y}; }

// An arc or circle as short lines, more of them the more it turns.
std::vector<Point2> Flattened(const GiPrimitive& p) {
  double sweep = p.kind == GiPrimitiveKind::kCircle ? 2.0 * kPi : p.sweep;
  int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / (2.0 * kPi) * kCircleSegments)));
  std::vector<Point2> points;
  for (const ZcGePoint3d& q : ArcPoints(p, steps)) points.push_back(Flat(q));
  return points;
}

// Whether a segment crosses the square around `c` (clipping against its sides).
bool SegmentMeetsBox(const Point2& a, const Point2& b, const Point2& c, double h) {
  double t0 = 0.0, t1 = 1.0, dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - (c.x - h), (c.x + h) - a.x, a.y - (c.y - h), (c.y + h) - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    double r = q[i] / p[i];
    if (p[i] < 0.0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

bool Inside(const std::vector<Point2>& polygon, const Point2& c) {
  bool in = false;
  for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Point2 &a = polygon[i], &b = polygon[j];
    if ((a.y > c.y) != (b.y > c.y) && c.x < (b.x - a.x) * (c.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

// Whether a path of lines through the points (closed: back to the first)
// meets the pick box around `c`; a single point is a line of no length.
bool PathHit(const std::vector<Point2>& points, bool closed, const Point2& c) {
  for (size_t i = 0; i + 1 < points.size(); ++i)
    if (SegmentMeetsBox(points[i], points[i + 1], c, kPickBox)) return true;
  if (points.size() == 1) return SegmentMeetsBox(points[0], points[0], c, kPickBox);
  return closed && points.size() > 2 && SegmentMeetsBox(points.back(), points.front(), c, kPickBox);
}

// Whether a primitive, flattened to lines and filled areas in the XY plane,
// passes through the pick box around `c` or covers it. What lies wholly off
// the box is passed over before it is flattened: a pick through a drawing
// of many primitives (a grid of many axes) tests each at little cost.
bool Hit(const GiPrimitive& p, const Point2& c) {
  switch (p.kind) {
    case GiPrimitiveKind::kPolyline:
    case GiPrimitiveKind::kPolygon: {
      bool off[4] = {true, true, true, true};  // every point left, right, below, above the box
      for (const ZcGePoint3d& q : p.points) {
        off[0] = off[0] && q.x < c.x - kPickBox;
        off[1] = off[1] && q.x > c.x + kPickBox;
        off[2] = off[2] && q.y < c.y - kPickBox;
        off[3] = off[3] && q.y > c.y + kPickBox;
      }
      if (off[0] || off[1] || off[2] || off[3]) return false;
      std::vector<Point2> points;
      for (const ZcGePoint3d& q : p.points) points.push_back(Flat(q));
      const bool closed = p.kind == GiPrimitiveKind::kPolygon;
      return PathHit(points, closed, c) || (closed && p.traits.fillType == kZcGiFillAlways && Inside(points, c));
    }
    case GiPrimitiveKind::kCircle:
    case GiPrimitiveKind::kArc: {
      // In whatever plane it lies, it stays within its radius of its centre.
      const double reach = std::fabs(p.radius) + kPickBox;
      if (std::fabs(p.center.x - c.x) > reach || std::fabs(p.center.y - c.y) > reach) return false;
      return PathHit(Flattened(p), false, c);
    }
    case GiPrimitiveKind::kText: {
      if (p.points.empty()) return false;
      ZcGeVector3d along = p.direction.isZeroLength() ? ZcGeVector3d(1, 0, 0) : p.direction.normal();
      ZcGeVector3d up = p.normal.crossProduct(along).normal() * p.height;
      ZcGeVector3d width = along * TextWidth(p.text.c_str(), p.height, p.widthFactor);
      ZcGePoint3d o = p.points.front();
      std::vector<Point2> box = {Flat(o), Flat(o + width), Flat(o + width + up), Flat(o + up)};
      return PathHit(box, true, c) || Inside(box, c);
    }
  }
  return false;
}

// Whether what the entity draws meets the pick box around `c`. Each
// primitive is tested as it is drawn and not kept: an entity that draws
// millions of lines (a grid of many axes) is neither copied nor held. The
// first primitive that meets the box answers: it ends the pass as a spent
// budget does, and an entity that asks whether to stop (regenAbort) draws
// no more.
bool Hit(const ZcDbEntity* entity, const Point2& c) {
  DrawBudget budget = DrawBudget::ForDrawing(entity->database());
  GiRecorder recorder(&budget);
  bool hit = false;
  recorder.setSink(
      [&](const GiPrimitive& p) {
        if (!Hit(p, c)) return;
        hit = true;
        budget.exceeded = true;
      },
      false);
  recorder.drawEntity(entity);
  return hit;
}

// The entities a user can select: in model space, not erased, visible, on a
// layer that is neither off nor frozen; in drawing order.
std::vector<ZcDbEntity*> Selectable(ZcDbDatabase* database) {
  std::vector<ZcDbEntity*> result;
  auto* space = database ? ObjectAs<ZcDbBlockTableRecord>(database->modelSpaceId()) : nullptr;
  if (space == nullptr) return result;
  ZcDbLayerTable* layers = LayerTableOf(database);
  for (ZcDbEntity* entity : space->entities()) {
    if (entity->isErased() || entity->visibility() != ZcDb::kVisible) continue;
    HostRead access(entity);
    auto* layer = layers ? ObjectAs<ZcDbLayerTableRecord>(RecordId(layers, entity->layer().GetString())) : nullptr;
    if (layer && layer->isHidden()) continue;
    result.push_back(entity);
  }
  return result;
}

std::vector<GiPrimitive> Drawn(const ZcDbEntity* entity) {
  GiRecorder recorder;
  recorder.drawEntity(entity);
  return recorder.primitives();
}

// Hands out a new selection set of the entities.
int NewSelectionSet(const std::vector<ZcDbObjectId>& ids, zds_name result) {
  if (ids.empty()) return RTERROR;
  Editor& editor = Editor::Get();
  std::vector<EntityName> names;
  for (ZcDbObjectId id : ids) names.push_back({CurrentDocumentSerial(), id.handle().value()});
  int64_t number = editor.nextSelectionSet++;
  editor.selectionSets[number] = std::move(names);
  result[0] = number;
  result[1] = 0;
  return RTNORM;
}

void AddUnique(std::vector<ZcDbObjectId>& ids, ZcDbObjectId id) {
  if (!id.isNull() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

// The user's own selection: points pick, "W" asks for a window, Enter ends.
int SelectInteractively(ZcDbDatabase* database, std::vector<ZcDbObjectId>& ids) {
  Editor& editor = Editor::Get();
  for (;;) {
    std::string text;
    if (!editor.ReadAnswer("\nSelect objects: ", Editor::Take::kWord, text) || Cancelled(text)) return RTCAN;
    if (text.empty()) return RTNORM;
    ZcGePoint3d first, second;
    size_t before = ids.size();
    if (ParsePoint(text, first)) {
      AddUnique(ids, EntityAt(database, first));
    } else if (text == "W" || text == "w") {
      std::string a, b;
      if (!editor.ReadAnswer("\nFirst corner: ", Editor::Take::kWord, a) || a == "^C") return RTCAN;
      if (!editor.ReadAnswer("\nOpposite corner: ", Editor::Take::kWord, b) || b == "^C") return RTCAN;
      if (!ParsePoint(a, first) || !ParsePoint(b, second)) {
        editor.Reject("Invalid point.");
        continue;
      }
      for (ZcDbObjectId id : EntitiesInWindow(database, first, second)) AddUnique(ids, id);
    } else {
      editor.Reject("Invalid selection: a point, W for a window, or Enter to end.");
      continue;
    }
    editor.Print(kvx::Format("\n%zu found", ids.size() - before));
  }
}

}  // namespace

ZcDbObjectId EntityAt(ZcDbDatabase* database, const ZcGePoint3d& point,
                      const std::function<bool(const ZcDbEntity*)>& wanted) {
  const std::vector<ZcDbEntity*> entities = Selectable(database);
  auto lowest = entities.begin();
  if (wanted) lowest = std::find_if(entities.begin(), entities.end(), wanted);
  // The top-most wins: the entities below it need no drawing.
  for (auto it = entities.end(); it != lowest;) {
    --it;
    if (Hit(*it, Flat(point))) return (*it)->objectId();
  }
  return ZcDbObjectId();
}

std::vector<ZcDbObjectId> EntitiesInWindow(ZcDbDatabase* database, const ZcGePoint3d& corner1,
                                           const ZcGePoint3d& corner2) {
  double x0 = std::min(corner1.x, corner2.x), x1 = std::max(corner1.x, corner2.x);
  double y0 = std::min(corner1.y, corner2.y), y1 = std::max(corner1.y, corner2.y);
  std::vector<ZcDbObjectId> ids;
  for (ZcDbEntity* entity : Selectable(database)) {
    std::vector<GiPrimitive> drawn = Drawn(entity);
    if (drawn.empty()) continue;
    ZcDbExtents box = ExtentsOf(drawn);
    if (box.minPoint().x >= x0 && box.maxPoint().x <= x1 && box.minPoint().y >= y0 && box.maxPoint().y <= y1)
      ids.push_back(entity->objectId());
  }
  return ids;
}

}  // namespace host
}  // namespace kvx

using kvx::host::Editor;

int zcedSSGet(const char* mode, const void* point1, const void* point2, const resbuf* filter, zds_name selectionSet) {
  if (selectionSet == nullptr || filter != nullptr) return RTERROR;
  ZcApDocument* document = curDoc();
  if (document == nullptr) return RTERROR;
  ZcDbDatabase* database = document->database();
  std::string m = mode ? mode : "";
  if (!m.empty() && m[0] == '_') m.erase(0, 1);
  auto point = [](const void* p) {
    const double* c = static_cast<const double*>(p);
    return ZcGePoint3d(c[0], c[1], c[2]);
  };
  std::vector<ZcDbObjectId> ids;
  if (m.empty() && point1 != nullptr) {
    kvx::host::AddUnique(ids, kvx::host::EntityAt(database, point(point1)));
  } else if ((m == "W" || m == "w") && point1 != nullptr && point2 != nullptr) {
    ids = kvx::host::EntitiesInWindow(database, point(point1), point(point2));
  } else if (m.empty() && point2 == nullptr) {
    int status = kvx::host::SelectInteractively(database, ids);
    if (status != RTNORM) return status;
  } else {
    return RTERROR;
  }
  return kvx::host::NewSelectionSet(ids, selectionSet);
}

int zcedSSLength(const zds_name selectionSet, int32_t* length) {
  auto& sets = Editor::Get().selectionSets;
  if (selectionSet == nullptr || length == nullptr || !sets.count(selectionSet[0])) return RTERROR;
  *length = static_cast<int32_t>(sets[selectionSet[0]].size());
  return RTNORM;
}

int zcedSSName(const zds_name selectionSet, int32_t index, zds_name entityName) {
  auto& sets = Editor::Get().selectionSets;
  if (selectionSet == nullptr || entityName == nullptr || !sets.count(selectionSet[0])) return RTERROR;
  const auto& names = sets[selectionSet[0]];
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return RTERROR;
  entityName[0] = static_cast<int64_t>(names[index].handle);
  entityName[1] = names[index].document;
  return RTNORM;
}

int zcedSSFree(const zds_name selectionSet) {
  if (selectionSet == nullptr) return RTERROR;
  return Editor::Get().selectionSets.erase(selectionSet[0]) ? RTNORM : RTERROR;
}

int zcedDragGen(const zds_name selectionSet, const char* prompt, int /*cursor*/,
                int (*sampler)(zds_point point, zds_matrix matrix), zds_point result) {
  if (selectionSet == nullptr || sampler == nullptr || result == nullptr ||
      !Editor::Get().selectionSets.count(selectionSet[0]))
    return RTERROR;
  int status = zcedGetPoint(nullptr, prompt, result);
  if (status != RTNORM) return status;
  zds_matrix matrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  sampler(result, matrix);
  return RTNORM;
}

Zcad::ErrorStatus zcdbGetObjectId(ZcDbObjectId& id, const zds_name entityName) {
  if (entityName == nullptr) return Zcad::eInvalidInput;
  ZcDbDatabase* database = kvx::host::DocumentDatabase(entityName[1]);
  if (database == nullptr) return Zcad::eInvalidInput;
  return database->getZcDbObjectId(id, false, ZcDbHandle(static_cast<uint64_t>(entityName[0])));
}
