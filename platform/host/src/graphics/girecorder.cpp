// The recording world draw and the extents of what it recorded.
#include "host/graphics/girecorder.h"

#include <algorithm>
#include <cmath>

#include "host/geometry/textmetric.h"
#include "internal.h"

namespace kvx {
namespace host {

const char* GiPrimitiveKindName(GiPrimitiveKind kind) {
  switch (kind) {
    case GiPrimitiveKind::kPolyline: return "polyline";
    case GiPrimitiveKind::kPolygon: return "polygon";
    case GiPrimitiveKind::kCircle: return "circle";
    case GiPrimitiveKind::kArc: return "arc";
    case GiPrimitiveKind::kText: return "text";
  }
  return "unknown";
}

// Holds the traits that Begin copies into every primitive. Setters write the GiTraits fields;
// layer and linetype are kept both as names and as ids, and the id is read lazily from the entity
// held in m_layerOf or m_linetypeOf.
class RecorderTraits : public ZcGiSubEntityTraits {
 public:
  void setColor(uint16_t colorIndex) override { m_traits.color.setColorIndex(colorIndex); }
  void setTrueColor(const ZcCmColor& color) override { m_traits.color = color; }
  void setLayer(ZcDbObjectId id) override {
    // An id set here replaces the pending entity lookup; the name stays as it was when RecordName
    // gives an empty string.
    m_layerOf = nullptr;
    m_layerId = id;
    std::string name = RecordName(id);
    if (!name.empty()) m_traits.layer = name;
  }
  void setLineType(ZcDbObjectId id) override {
    m_linetypeOf = nullptr;
    m_linetypeId = id;
    std::string name = RecordName(id);
    if (!name.empty()) m_traits.linetype = name;
  }
  void setSelectionMarker(intptr_t) override {}
  void setFillType(ZcGiFillType type) override { m_traits.fillType = type; }
  void setLineWeight(ZcDb::LineWeight weight) override { m_traits.lineWeight = weight; }
  void setLineTypeScale(double scale) override { m_traits.linetypeScale = scale; }
  void setThickness(double thickness) override { m_traits.thickness = thickness; }

  uint16_t color() const override { return m_traits.color.colorIndex(); }
  ZcCmColor trueColor() const override { return m_traits.color; }
  // The records are looked up when asked for: most drawings never ask.
  ZcDbObjectId layerId() const override {
    // The first call reads the entity's id and drops the pointer, so later calls return the cached
    // id; the fields are mutable for this.
    if (m_layerOf != nullptr) m_layerId = m_layerOf->layerId(), m_layerOf = nullptr;
    return m_layerId;
  }
  ZcDbObjectId lineTypeId() const override {
    if (m_linetypeOf != nullptr) m_linetypeId = m_linetypeOf->linetypeId(), m_linetypeOf = nullptr;
    return m_linetypeId;
  }
  ZcGiFillType fillType() const override { return m_traits.fillType; }
  ZcDb::LineWeight lineWeight() const override { return static_cast<ZcDb::LineWeight>(m_traits.lineWeight); }
  double lineTypeScale() const override { return m_traits.linetypeScale; }
  double thickness() const override { return m_traits.thickness; }

  // The traits an entity starts with: its own properties. Inside a block,
  // what is by block (and layer "0") takes the enclosing traits.
  void BeginEntity(const ZcDbEntity* entity, const RecorderTraits* enclosing) {
    // The traits are built from a default-constructed object and moved in whole, so fill type and
    // thickness go back to the GiTraits defaults and pending lookups from the previous entity are
    // dropped.
    RecorderTraits start;
    start.m_traits.color = entity->color();
    start.m_traits.layer = entity->layer().str();
    start.m_layerOf = entity;
    start.m_traits.linetype = entity->linetype().str();
    start.m_linetypeOf = entity;
    start.m_traits.linetypeScale = entity->linetypeScale();
    start.m_traits.lineWeight = entity->lineWeight();
    if (enclosing != nullptr) {
      if (entity->color().isByBlock()) start.m_traits.color = enclosing->m_traits.color;
      // Layer "0" is matched exactly, but a "ByBlock" linetype is matched case-insensitively.
      // Taking the enclosing id calls its getter, which resolves the enclosing traits' pending
      // lookup.
      if (start.m_traits.layer == "0") {
        start.m_traits.layer = enclosing->m_traits.layer;
        start.m_layerId = enclosing->layerId();
        start.m_layerOf = nullptr;
      }
      if (CString(start.m_traits.linetype.c_str()).CompareNoCase("ByBlock") == 0) {
        start.m_traits.linetype = enclosing->m_traits.linetype;
        start.m_linetypeId = enclosing->lineTypeId();
        start.m_linetypeOf = nullptr;
      }
      if (entity->lineWeight() == ZcDb::kLnWtByBlock) start.m_traits.lineWeight = enclosing->m_traits.lineWeight;
    }
    *this = std::move(start);
  }

  const GiTraits& traits() const { return m_traits; }

 private:
  GiTraits m_traits;
  mutable ZcDbObjectId m_layerId, m_linetypeId;
  mutable const ZcDbEntity* m_layerOf = nullptr;  // whose layer the traits start with, not looked up yet
  mutable const ZcDbEntity* m_linetypeOf = nullptr;
};

// Turns world-draw calls into GiPrimitive records in world coordinates. Begin makes each
// primitive, which is filled with points transformed by the top of m_stack and then handed to
// GiRecorder::Record. Record's result is returned: true when the budget ran out and drawing should
// stop.
class RecorderGeometry : public ZcGiWorldGeometry {
 public:
  explicit RecorderGeometry(GiRecorder* owner) : m_owner(owner) {}

  bool circle(const ZcGePoint3d& center, double radius, const ZcGeVector3d& normal) const override {
    return Arc(center, radius, normal, OcsXAxis(normal), 2.0 * kPi, true);
  }
  bool circle(const ZcGePoint3d& p1, const ZcGePoint3d& p2, const ZcGePoint3d& p3) const override {
    ZcGePoint3d center;
    ZcGeVector3d normal;
    // Collinear or coincident points have no circle and are recorded as a three-point polyline.
    if (!Circumcircle(p1, p2, p3, center, normal)) {
      ZcGePoint3d points[] = {p1, p2, p3};
      return Lines(GiPrimitiveKind::kPolyline, points, 3);
    }
    return circle(center, center.distanceTo(p1), normal);
  }
  bool circularArc(const ZcGePoint3d& center, double radius, const ZcGeVector3d& normal,
                   const ZcGeVector3d& startVector, double sweepAngle, ZcGiArcType) const override {
    // A negative sweep is drawn as the same curve with the normal and sweep negated, running
    // counter-clockwise about the flipped normal.
    if (sweepAngle < 0.0) return Arc(center, radius, -normal, startVector, -sweepAngle, false);
    return Arc(center, radius, normal, startVector, sweepAngle, false);
  }
  bool circularArc(const ZcGePoint3d& start, const ZcGePoint3d& point, const ZcGePoint3d& end,
                   ZcGiArcType) const override {
    ZcGePoint3d center;
    ZcGeVector3d normal;
    if (!Circumcircle(start, point, end, center, normal)) {
      ZcGePoint3d points[] = {start, point, end};
      return Lines(GiPrimitiveKind::kPolyline, points, 3);
    }
    ZcGeVector3d from = start - center, to = end - center;
    // The normal from Circumcircle is (point − start) × (end − start), so start, point and end run
    // counter-clockwise about it, and the sweep runs from start to end in that direction. For
    // (1,0,0), (0,1,0), (−1,0,0), the center is the origin, the normal is Z and the sweep is π. A
    // zero sweep, with start and end equal, becomes a full turn.
    double sweep = from.angleTo(to, normal);
    return Arc(center, from.length(), normal, from, sweep == 0.0 ? 2.0 * kPi : sweep, false);
  }
  bool polyline(uint32_t nbPoints, const ZcGePoint3d* points, const ZcGeVector3d*, intptr_t) const override {
    // Empty input records nothing and returns false, so drawing goes on.
    if (points == nullptr || nbPoints == 0) return false;
    return Lines(GiPrimitiveKind::kPolyline, points, nbPoints);
  }
  bool polygon(uint32_t nbPoints, const ZcGePoint3d* points) const override {
    if (points == nullptr || nbPoints == 0) return false;
    return Lines(GiPrimitiveKind::kPolygon, points, nbPoints);
  }
  bool text(const ZcGePoint3d& position, const ZcGeVector3d& normal, const ZcGeVector3d& direction, double height,
            double widthFactor, double oblique, const char* message) const override {
    const ZcGeMatrix3d& m = Current();
    // Direction and up (normal × direction) are transformed separately, so an uneven transform
    // shows in the height and width factor. Doubling x under text along x gives alongScale 2 and
    // upScale 1, which keeps the height and doubles the width factor. Oblique is kept as given.
    ZcGeVector3d along = direction.normal(), up = normal.normal().crossProduct(along);
    ZcGeVector3d along2 = along, up2 = up, normal2 = normal;
    along2.transformBy(m);
    up2.transformBy(m);
    normal2.transformBy(m);
    GiPrimitive& p = Begin(GiPrimitiveKind::kText);
    p.points.push_back(m * position);
    p.direction = along2.normal();
    p.normal = normal2.normal();
    double upScale = up2.length(), alongScale = along2.length();
    p.height = height * upScale;
    p.widthFactor = upScale > 0.0 ? widthFactor * alongScale / upScale : widthFactor;
    p.oblique = oblique;
    p.text = message ? message : "";
    // A byte a drawing file's encoding read as no character (a character of
    // its own, U+F0080 to U+F00FF: F3 B0 82 or 83 and a last byte) is kept
    // as the byte, and shown as what stands for no character, U+FFFD.
    for (size_t at = 0; (at = p.text.find("\xF3\xB0", at)) != std::string::npos;) {
      // Only a sequence whose four bytes lie inside the string is replaced; the three-byte
      // replacement is then stepped past one byte at a time from its start.
      if (at + 3 < p.text.size() && (p.text[at + 2] == '\x82' || p.text[at + 2] == '\x83'))
        p.text.replace(at, 4, "\xEF\xBF\xBD");
      ++at;
    }
    return m_owner->Record();
  }
  bool pushModelTransform(const ZcGeMatrix3d& xform) override {
    // The new transform is composed with the current one, so it applies first to the model's
    // points; drawing stops when regenAbort is true.
    m_stack.push_back(Current() * xform);
    return m_owner->regenAbort();
  }
  bool popModelTransform() override {
    // A pop with nothing pushed is ignored.
    if (!m_stack.empty()) m_stack.pop_back();
    return false;
  }
  bool draw(ZcGiDrawable* drawable) const override;
  void getModelToWorldTransform(ZcGeMatrix3d& xform) const override { xform = Current(); }

  // Called before each top-level entity, so no transform from an earlier entity carries over.
  void Reset() { m_stack.clear(); }
  const ZcGeMatrix3d& Current() const { return m_stack.empty() ? ZcGeMatrix3d::kIdentity : m_stack.back(); }

 private:
  // The primitive to fill: a new one kept by the recorder, or the one a
  // sink is handed (its memory used again by the next).
  GiPrimitive& Begin(GiPrimitiveKind kind) const;
  bool Lines(GiPrimitiveKind kind, const ZcGePoint3d* points, size_t count) const {
    GiPrimitive& p = Begin(kind);
    const ZcGeMatrix3d& m = Current();
    // Only an empty stack skips the multiply; a pushed identity still multiplies each point.
    bool identity = m_stack.empty();
    p.points.reserve(count);
    for (size_t i = 0; i < count; ++i) p.points.push_back(identity ? points[i] : m * points[i]);
    return m_owner->Record();
  }
  bool Arc(const ZcGePoint3d& center, double radius, const ZcGeVector3d& normal, const ZcGeVector3d& startVector,
           double sweep, bool full) const;
  static bool Circumcircle(const ZcGePoint3d& a, const ZcGePoint3d& b, const ZcGePoint3d& c, ZcGePoint3d& center,
                           ZcGeVector3d& normal) {
    ZcGeVector3d ab = b - a, ac = c - a;
    ZcGeVector3d n = ab.crossProduct(ac);
    double n2 = n.lengthSqrd();
    if (n2 == 0.0 || !std::isfinite(n2)) return false;
    // The center is a + ((n × ab)|ac|² + (ac × n)|ab|²) / 2|n|², with n = ab × ac. For a =
    // (1,0,0), b = (0,1,0), c = (−1,0,0): n = (0,0,2) and the sum is (−8,0,0); divided by 8 that
    // gives (−1,0,0), so the center is the origin.
    ZcGeVector3d offset = (n.crossProduct(ab) * ac.lengthSqrd() + ac.crossProduct(n) * ab.lengthSqrd()) / (2.0 * n2);
    center = a + offset;
    normal = n.normal();
    return true;
  }

  GiRecorder* m_owner;
  std::vector<ZcGeMatrix3d> m_stack;
};

struct GiRecorder::State {
  // A null shared budget means the recorder uses its own budget.
  State(GiRecorder* owner, DrawBudget* shared) : geometry(owner), budget(shared ? shared : &own) {}
  RecorderGeometry geometry;
  DrawBudget own;
  DrawBudget* budget;
  bool ownSized = false;  // the own budget has the limit of the pass's drawing
  RecorderTraits traits;
  std::string handle, className;
  std::function<void(const GiPrimitive&)> sink;
  GiPrimitive scratch;  // the primitive handed to the sink
  bool names = true;    // whether primitives name their entity (handle, class)
  int nesting = 0;      // drawables drawn within drawables (blocks within blocks)
};

bool GiRecorder::Record() {
  State& state = *m_state;
  // Must follow Begin, because it reads the primitive just filled: scratch when streaming,
  // otherwise the last one recorded. Each primitive costs 1 plus its point count. When Spend
  // refuses that cost, a recorded primitive is removed and the sink is not called, and true tells
  // the caller to stop.
  GiPrimitive& p = state.sink ? state.scratch : m_primitives.back();
  if (!state.budget->Spend(1 + p.points.size())) {
    if (!state.sink) m_primitives.pop_back();
    return true;
  }
  if (state.sink) state.sink(p);
  return false;
}

void GiRecorder::setSink(std::function<void(const GiPrimitive&)> sink, bool names) {
  m_state->sink = std::move(sink);
  // Names can be left out only when streaming; without a sink they are always kept. Clearing drops
  // names that would otherwise go to the next primitives.
  m_state->names = names || !m_state->sink;
  if (!m_state->names) m_state->handle.clear(), m_state->className.clear();
}

GiPrimitive& RecorderGeometry::Begin(GiPrimitiveKind kind) const {
  GiRecorder::State& state = *m_owner->m_state;
  GiPrimitive* made;
  if (state.sink) {
    // Every field is reset because the scratch primitive keeps whatever the previous one held;
    // reusing it keeps the memory of its points.
    made = &state.scratch;
    made->points.clear();
    made->center = ZcGePoint3d();
    made->radius = made->startAngle = made->sweep = made->height = made->oblique = 0.0;
    made->normal = ZcGeVector3d(0.0, 0.0, 1.0);
    made->direction = ZcGeVector3d(1.0, 0.0, 0.0);
    made->widthFactor = 1.0;
    made->arcType = kZcGiArcSimple;
    made->text.clear();
  } else {
    made = &m_owner->m_primitives.emplace_back();
  }
  GiPrimitive& p = *made;
  p.kind = kind;
  p.handle = m_owner->m_state->handle;
  p.className = m_owner->m_state->className;
  p.traits = m_owner->m_state->traits.traits();
  return p;
}

bool RecorderGeometry::Arc(const ZcGePoint3d& center, double radius, const ZcGeVector3d& normal,
                           const ZcGeVector3d& startVector, double sweep, bool full) const {
  const ZcGeMatrix3d& m = Current();
  ZcGeVector3d n = UnitNormal(normal);
  // The start vector is projected into the arc's plane; if it is zero or lies along the normal,
  // the plane's OcsXAxis is used instead.
  ZcGeVector3d x = startVector - n * startVector.dotProduct(n);  // the start direction in the arc's plane
  ZcGeVector3d unit = x.normal();
  x = unit.isZeroLength() ? OcsXAxis(n) : unit;
  ZcGeVector3d y = n.crossProduct(x);
  auto at = [&](double t) { return center + (x * std::cos(t) + y * std::sin(t)) * radius; };
  if (!m.isUniScaledOrtho()) {
    // An unevenly scaled block: the arc becomes a chain of short lines.
    std::vector<ZcGePoint3d> points;
    const int steps = 64;
    // The polyline has 65 points, both ends included, in model coordinates; Lines applies the
    // transform to each one.
    for (int i = 0; i <= steps; ++i) points.push_back(at(sweep * i / steps));
    return Lines(GiPrimitiveKind::kPolyline, points.data(), points.size());
  }
  GiPrimitive& p = Begin(full ? GiPrimitiveKind::kCircle : GiPrimitiveKind::kArc);
  ZcGeVector3d n2 = n;
  n2.transformBy(m);
  if (m.det() < 0.0) n2.negate();  // a mirror keeps the arc counter-clockwise about the flipped normal
  p.normal = n2.normal();
  p.center = m * center;
  // Under a uniform scale with rotation or mirror, all columns stretch alike, so m.scale() is that
  // common length and the sweep carries over unchanged.
  p.radius = radius * m.scale();
  p.sweep = sweep;
  if (!full) {
    ZcGePoint3d start = m * at(0.0);
    p.points.push_back(start);
    p.points.push_back(m * at(sweep / 2.0));
    p.points.push_back(m * at(sweep));
    // The start angle is measured in the transformed plane's OcsXAxis frame, which is the frame
    // ArcPoint uses, so ArcPoint(p, p.startAngle) gives back the first point up to rounding.
    // Circles record no points and keep a start angle of 0.
    ZcGeVector3d ox = OcsXAxis(p.normal), oy = p.normal.crossProduct(ox), v = start - p.center;
    p.startAngle = NormalizeAngle(std::atan2(v.dotProduct(oy), v.dotProduct(ox)));
  }
  return m_owner->Record();
}

bool RecorderGeometry::draw(ZcGiDrawable* drawable) const {
  if (drawable == nullptr) return false;
  GiRecorder::State& state = *m_owner->m_state;
  if (state.nesting >= DrawBudget::kMaxNesting) {
    // Far deeper than drawings nest: a block that holds itself, a drawing without end.
    state.budget->exceeded = true;
    return true;
  }
  // Each nested drawable costs one unit before it draws anything.
  if (!state.budget->Spend(1)) return true;
  struct Nested {
    // Restores the depth on every way out of this function.
    explicit Nested(int& depth) : depth(depth) { ++depth; }
    ~Nested() { --depth; }
    int& depth;
  } nested(state.nesting);
  // The traits are saved and restored so the traits a nested entity starts with do not carry over
  // to what the enclosing drawable draws next. Only entities start traits of their own; other
  // drawables draw with the current ones.
  RecorderTraits saved = state.traits;
  if (const ZcDbEntity* entity = ZcDbEntity::cast(drawable)) state.traits.BeginEntity(entity, &saved);
  HostRead access(ZcDbObject::cast(drawable));
  drawable->worldDraw(m_owner);
  state.traits = saved;
  return m_owner->regenAbort();
}

GiRecorder::GiRecorder(DrawBudget* budget) : m_state(new State(this, budget)) {}
GiRecorder::~GiRecorder() = default;

ZcGiWorldGeometry& GiRecorder::geometry() const { return m_state->geometry; }
ZcGiSubEntityTraits& GiRecorder::subEntityTraits() const { return m_state->traits; }
void GiRecorder::clear() {
  m_primitives.clear();
  // A shared budget is left alone; the own budget is reset and marked to be sized again by the
  // next pass.
  if (m_state->budget == &m_state->own) {
    m_state->own = DrawBudget();
    m_state->ownSized = false;
  }
}

DrawBudget DrawBudget::ForDrawing(const ZcDbDatabase* database) {
  size_t entities = database != nullptr ? DbInternals::EntityCount(database) : 0;
  // The limit grows with the entity count: kBaseLimit plus kUnitsPerEntity for each entity, or
  // just kBaseLimit without a database.
  return DrawBudget(kBaseLimit + kUnitsPerEntity * entities);
}

void GiRecorder::BeginPass(const ZcDbDatabase* database) {
  State& state = *m_state;
  // The own budget is sized once until the next clear; a shared budget is used as given.
  if (state.budget != &state.own || state.ownSized) return;
  state.own = DrawBudget::ForDrawing(database);
  state.ownSized = true;
}

bool GiRecorder::budgetExceeded() const { return m_state->budget->exceeded; }
const DrawBudget& GiRecorder::budget() const { return *m_state->budget; }

std::string DrawBudgetMessage(const DrawBudget& budget) {
  return kvx::Format(
      "The drawing needs more than %zu primitives and points to draw, or nests blocks more than %d deep; only a part "
      "of it was drawn.",
      budget.limit, DrawBudget::kMaxNesting);
}

// Returns true only when the entity was drawn afresh, even if the budget ran out partway. It
// returns false when the budget was already exceeded or when kept graphics were current. record
// decides whether the primitives stay in m_primitives or go only into the kept graphics.
bool GiRecorder::DrawTopLevel(const ZcDbEntity* entity, bool record) {
  DrawBudget& budget = *m_state->budget;
  if (budget.exceeded) return false;
  // A streamed picture draws every entity itself and keeps nothing: its
  // memory stays that of the primitive at hand (kept graphics are for
  // regenerations).
  ObjectSlot* slot = m_state->sink ? nullptr : DbInternals::GraphicsSlot(entity);
  uint64_t generation = slot ? DbInternals::GraphicsGeneration(entity->database()) : 0;
  // Kept graphics are current while their generation matches the database's. Their cost goes
  // through the budget again so that totals match a fresh draw, and nothing is appended when Spend
  // refuses it.
  if (slot && slot->graphics && slot->graphics->generation == generation) {
    const CachedGraphics& kept = *slot->graphics;
    if (budget.Spend(kept.cost) && record)
      m_primitives.insert(m_primitives.end(), kept.primitives.begin(), kept.primitives.end());
    return false;
  }
  // Marks where this entity's primitives and its share of the budget begin.
  size_t first = m_primitives.size(), usedBefore = budget.used;
  m_state->geometry.Reset();
  if (m_state->names) {
    ZcDbHandle handle = entity->objectHandle();
    char text[17] = "";
    // A null handle leaves the text empty.
    if (!handle.isNull()) handle.getIntoAsciiBuffer(text, sizeof text);
    m_state->handle.assign(text);  // into the kept string
    m_state->className = entity->isA()->name();
  }
  m_state->traits.BeginEntity(entity, nullptr);
  {
    HostRead access(entity);
    const_cast<ZcDbEntity*>(entity)->worldDraw(this);
  }
  // Only a whole picture is kept: a part depends on what was drawn before it.
  if (slot && !budget.exceeded) {
    auto kept = std::make_unique<CachedGraphics>();
    kept->generation = generation;
    kept->cost = budget.used - usedBefore;
    // When recording, the primitives are copied and stay in m_primitives; otherwise they are moved
    // into the kept graphics and the moved-from tail is cut off below.
    if (record)
      kept->primitives.assign(m_primitives.begin() + static_cast<std::ptrdiff_t>(first), m_primitives.end());
    else
      kept->primitives.assign(std::make_move_iterator(m_primitives.begin() + static_cast<std::ptrdiff_t>(first)),
                              std::make_move_iterator(m_primitives.end()));
    slot->graphics = std::move(kept);
  }
  // With a sink, nothing was appended, so first already equals the size.
  if (!record) m_primitives.resize(first);
  return true;
}

void GiRecorder::drawEntity(const ZcDbEntity* entity) {
  if (entity == nullptr) return;
  BeginPass(entity->database());
  DrawTopLevel(entity, true);
}

namespace {
template <class Visit>
void ForEachVisible(ZcDbDatabase* database, ZcDbObjectId blockRecordId, const DrawBudget& budget, Visit visit) {
  if (database == nullptr) return;
  // A null id draws model space; the loop stops once the budget is exceeded and skips erased and
  // invisible entities.
  if (blockRecordId.isNull()) blockRecordId = database->modelSpaceId();
  auto* block = ObjectAs<ZcDbBlockTableRecord>(blockRecordId);
  if (block == nullptr) return;
  for (ZcDbEntity* entity : block->entities()) {
    if (budget.exceeded) return;
    if (!entity->isErased() && entity->visibility() == ZcDb::kVisible) visit(entity);
  }
}
}  // namespace

void GiRecorder::drawBlock(ZcDbDatabase* database, ZcDbObjectId blockRecordId) {
  BeginPass(database);
  ForEachVisible(database, blockRecordId, *m_state->budget, [&](ZcDbEntity* entity) { DrawTopLevel(entity, true); });
}

// Refreshes kept graphics without recording anything, and counts only the entities drawn afresh,
// not those served from kept graphics.
size_t GiRecorder::regenerate(ZcDbDatabase* database, ZcDbObjectId blockRecordId) {
  BeginPass(database);
  size_t drawn = 0;
  ForEachVisible(database, blockRecordId, *m_state->budget, [&](ZcDbEntity* entity) {
    if (DrawTopLevel(entity, false)) ++drawn;
  });
  return drawn;
}

ZcDbExtents GiRecorder::extents() const { return ExtentsOf(m_primitives); }

namespace {
// The point of an arc or circle at an angle from `x` towards `y`, the axes
// of its plane.
ZcGePoint3d PointOnArc(const GiPrimitive& p, const ZcGeVector3d& x, const ZcGeVector3d& y, double angle) {
  return p.center + (x * std::cos(angle) + y * std::sin(angle)) * p.radius;
}
}  // namespace

ZcGePoint3d ArcPoint(const GiPrimitive& p, double angle) {
  // Uses the same plane frame as the start angle that Arc records.
  ZcGeVector3d x = OcsXAxis(p.normal), y = p.normal.crossProduct(x);
  return PointOnArc(p, x, y, angle);
}

std::vector<ZcGePoint3d> ArcPoints(const GiPrimitive& p, int steps) {
  bool circle = p.kind == GiPrimitiveKind::kCircle;
  // A circle runs the full turn from 0; the result holds steps + 1 points, both ends included.
  double start = circle ? 0.0 : p.startAngle, sweep = circle ? 2.0 * kPi : p.sweep;
  std::vector<ZcGePoint3d> points;
  for (int i = 0; i <= steps; ++i) points.push_back(ArcPoint(p, start + sweep * i / steps));
  return points;
}

void AddExtents(ZcDbExtents& box, const GiPrimitive& p) {
  switch (p.kind) {
    case GiPrimitiveKind::kPolyline:
    case GiPrimitiveKind::kPolygon:
      for (const ZcGePoint3d& q : p.points) box.addPoint(q);
      break;
    case GiPrimitiveKind::kCircle: {
      // Along each world axis a circle reaches r times the sine of the angle
      // between the axis and its normal.
      ZcGeVector3d n = UnitNormal(p.normal);
      // A normal of (0,0,1) gives a reach of (r, r, 0): a flat box in the circle's plane.
      ZcGeVector3d reach(p.radius * std::sqrt(std::max(0.0, 1.0 - n.x * n.x)),
                         p.radius * std::sqrt(std::max(0.0, 1.0 - n.y * n.y)),
                         p.radius * std::sqrt(std::max(0.0, 1.0 - n.z * n.z)));
      box.addPoint(p.center - reach);
      box.addPoint(p.center + reach);
      break;
    }
    case GiPrimitiveKind::kArc: {
      ZcGeVector3d x = OcsXAxis(p.normal), y = p.normal.crossProduct(x);
      auto at = [&](double angle) { return PointOnArc(p, x, y, angle); };
      double start = p.startAngle, sweep = p.sweep;
      box.addPoint(at(start));
      box.addPoint(at(start + sweep));
      // Each world axis is extreme where the arc runs across it.
      for (int axis = 0; axis < 3; ++axis) {
        // Along axis k, the arc's coordinate is x[k]cos t + y[k]sin t, whose derivative vanishes
        // at atan2(y[k], x[k]) and at that angle plus π. A candidate counts only if it lies within
        // the sweep from start. For start 0 and sweep π/2 in the XY plane, axis x gives 0 and π,
        // of which only 0 is kept.
        double across = std::atan2(y[axis], x[axis]);
        for (double t0 : {across, across + kPi})
          if (NormalizeAngle(t0 - start) <= sweep) box.addPoint(at(t0));
      }
      break;
    }
    case GiPrimitiveKind::kText: {
      if (p.points.empty()) break;
      // The box is the base rectangle, with its width from TextWidth and its height along normal ×
      // direction; oblique is ignored.
      ZcGeVector3d up = p.normal.crossProduct(p.direction) * p.height;
      ZcGeVector3d along = p.direction * TextWidth(p.text.c_str(), p.height, p.widthFactor);
      const ZcGePoint3d& o = p.points[0];
      for (const ZcGePoint3d& q : {o, o + along, o + up, o + along + up}) box.addPoint(q);
      break;
    }
  }
}

bool IsFinite(const GiPrimitive& p) {
  // Checks every field, including those the primitive's kind does not use.
  for (const ZcGePoint3d& q : p.points)
    if (!IsFinite(q)) return false;
  return IsFinite(p.center) && IsFinite(p.normal) && IsFinite(p.direction) && std::isfinite(p.radius) &&
         std::isfinite(p.startAngle) && std::isfinite(p.sweep) && std::isfinite(p.height) &&
         std::isfinite(p.widthFactor) && std::isfinite(p.oblique);
}

ZcDbExtents ExtentsOf(const std::vector<GiPrimitive>& primitives) {
  // An empty list leaves the box default-constructed.
  ZcDbExtents box;
  for (const GiPrimitive& p : primitives) AddExtents(box, p);
  return box;
}

}  // namespace host
}  // namespace kvx
