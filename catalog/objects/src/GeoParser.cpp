// The geometry parser: scope points, computed points and items of a catalog
// geometry block become entities of the object's drawing geometry.
#include "objects/GeoParser.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "objects/CatalogXData.h"
#include "objects/Guard.h"
#include "objects/TemplateLinetypes.h"

using namespace GEOTYPE_DEFINITION;
using DRAW_GEOMETRY::IDrawGeometry;

FxGeoParserBlock::FxGeoParserBlock() = default;

// Builds the object in a fixed order, and each step depends on the one before it. Scope points
// come first because points are shifted by the scope offsets already registered. Points come next
// because items look points up by key. Linetypes are loaded before the lines that use them.
// Dimensions and centre lines come last because they use the corners and scope points gathered
// earlier. m_block and m_space stay set only for the length of the call, since Refuse and
// TextStyleId read them.
bool FxGeoParserBlock::Parse(IGeoBlock* block, IDrawGeometry* target, GEOSPACE::IDrawingSpace* space) {
  if (block == nullptr || target == nullptr) return false;
  m_space = space;
  m_block = block;
  // A scale that is zero, negative or NaN fails the "> 0.0" test and becomes 1.0. For example,
  // GetScale() of -2 gives 1.0, while 0.5 stays 0.5.
  m_scale = block->GetScale() > 0.0 ? block->GetScale() : 1.0;
  // Reset so that the DIMSCALE note from DimensionFactor is printed once for this object rather
  // than once per earlier object.
  m_dimscaleNoted = false;
  // A scale this small (a "Scl" of 1e-320) would build the object as one
  // point; its reciprocal is past the range of any number field.
  if (m_scale < kvx::belvik::kMinDimscale) {
    Refuse(kvx::Format("масштаб %g", m_scale).c_str(),
           kvx::Format("он меньше %g; объект не построен.", kvx::belvik::kMinDimscale).c_str());
    // Both pointers are cleared on this early return, so Refuse called later does not name an
    // object that is no longer being built.
    m_block = nullptr;
    m_space = nullptr;
    return false;
  }
  target->SetLocked(false);
  // A missing, empty or unrepresentable set of scope points ends the build here, before any point
  // or entity is added.
  if (!AddScopePoints(block->GetScopePointBlock(), target)) return false;
  // Must follow AddScopePoints, because a point's position adds the offset that GetScopePoint
  // returns for its link.
  if (!AddPoints(block->GetPointsBlock(), block->GetScopePointBlock(), target)) return false;
  // The object's linetypes are in the drawing before its lines take them.
  kvx::belvik::Quietly([&] {
    kvx::belvik::AddLinetypesFromTemplates(space != nullptr ? space->GetDatabase() : nullptr,
                                           kvx::belvik::LinetypesOf(block));
  });
  // Item failures do not fail the parse; AddItems itself returns false only when it does not run
  // at all.
  if (!AddItems(block->GetItemCollection(), target)) return false;
  // The dimensions read the corners that TrackCorners collected while AddPoints ran, so this must
  // come after it.
  AddDimensions(block, target);
  AddCentreLines(block, target);
  m_space = nullptr;
  m_block = nullptr;
  return true;
}

namespace {

// True only when none of x, y or z is NaN or infinite; it catches coordinates that overflowed when
// multiplied by the scale.
bool IsFinite(const ZcGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// A point or item as the messages name it: its kind and number.
CString Numbered(const char* kind, DWORD key) {
  // For example, kind "точка" with key 12 gives "точка 12".
  return kvx::Format("%s %lu", kind, static_cast<unsigned long>(key)).c_str();
}

}  // namespace

// Uses the item's own id, or the collection key that AddItems stored in m_itemKey when the id is
// 0. For example, id 0 under key 7 is named as 7.
DWORD FxGeoParserBlock::ItemNumber(IGeoItem* item) const { return item->GetId() != 0 ? item->GetId() : m_itemKey; }

void FxGeoParserBlock::RefuseRadius(IGeoItem* item) const {
  const bool circle = item->GetType() == GEO_ITEM_CIRCLE;
  Refuse(Numbered(circle ? "окружность" : "дуга", ItemNumber(item)),
         "её радиус в этом масштабе не является конечным числом; она не построена.");
}

// Prints one command-line line of the form "Объект <type> «caption», вид <n>, <what>: <why>".
// Without a current block only "Объект" is printed before what and why. The caption is trimmed
// first and left out when blank.
void FxGeoParserBlock::Refuse(const CString& what, const CString& why) const {
  CString object = "Объект";
  if (m_block != nullptr) {
    CString caption = m_block->GetExtData()->GetCaption();
    caption.Trim();
    object += kvx::Format(" %lu", static_cast<unsigned long>(m_block->GetType())).c_str();
    if (!caption.IsEmpty()) object += " «" + caption + "»";
    object += kvx::Format(", вид %d", m_block->GetIntValue3()).c_str();
  }
  if (!what.IsEmpty()) object += ", " + what;
  zcutPrintf("\n%s: %s", object.GetString(), why.GetString());
}

// Makes two passes. The first finds the insertion point. The second registers every scope point as
// its offset from that point times the scale. For example, base (10,5,0), point (14,5,0) and scale
// 2 give the offset (8,0,0). If no point is an insertion point, base stays at the origin and
// baseKey stays 0.
bool FxGeoParserBlock::AddScopePoints(IScopePointBlock* scopePoints, IDrawGeometry* target) {
  if (scopePoints == nullptr || scopePoints->IsEmpty()) return false;
  DWORD baseKey = 0;
  ZcGePoint3d base;
  POSITION position = scopePoints->GetStartPosition();
  while (position != scopePoints->GetEndPosition()) {
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    scopePoints->GetNextAssoc(position, key, point);
    // Only the first insertion point met is used as the base.
    if (point != nullptr && point->GetInputType() == DRAW_GEOMETRY::kInsertionPoint) {
      baseKey = key;
      base.set(point->GetX(), point->GetY(), point->GetZ());
      break;
    }
  }
  // Restarts from the beginning, so points that come before the insertion point are also
  // registered.
  position = scopePoints->GetStartPosition();
  while (position != scopePoints->GetEndPosition()) {
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    scopePoints->GetNextAssoc(position, key, point);
    if (point == nullptr) continue;
    ZcGePoint3d offset;
    // The insertion point itself always gets a zero offset, whatever its stored coordinates are.
    if (point->GetInputType() != DRAW_GEOMETRY::kInsertionPoint)
      offset.set((point->GetX() - base.x) * m_scale, (point->GetY() - base.y) * m_scale,
                 (point->GetZ() - base.z) * m_scale);
    if (!IsFinite(offset)) {
      Refuse(Numbered("точка привязки", key), "её смещение от точки вставки в этом масштабе не является конечным "
                                               "числом; объект не построен.");
      return false;
    }
    // The key of the insertion point is recorded with every scope point, together with its alt,
    // substitution and input-type values.
    target->AddScopePoint(offset, key, baseKey, static_cast<DWORD>(point->GetAlt()),
                          static_cast<DWORD>(point->GetSubsTo()), static_cast<DWORD>(point->GetInputType()));
  }
  return true;
}

// Each point is scaled, then shifted by the registered offset of the scope point it links to. For
// example, (3,4,0) at scale 2 linked to offset (8,0,0) lands at (14,8,0). A link of 0, or a link
// to an unknown scope point, leaves the point unshifted.
bool FxGeoParserBlock::AddPoints(IGeoPointsBlock* points, IScopePointBlock*, IDrawGeometry* target) {
  if (points == nullptr || points->GetCount() == 0) return false;
  POSITION position = points->GetStartPosition();
  while (position != points->GetEndPosition()) {
    DWORD key = 0;
    IGeoPoint* point = nullptr;
    points->GetNextAssoc(position, key, point);
    if (point == nullptr) continue;
    ZcGePoint3d at(point->GetX() * m_scale, point->GetY() * m_scale, point->GetZ() * m_scale);
    ZcGePoint3d link;
    // The scope point's registered offset already carries the scale.
    if (point->GetLink() != 0 && target->GetScopePoint(point->GetLink(), &link))
      at.set(at.x + link.x, at.y + link.y, at.z + link.z);
    if (!IsFinite(at)) {
      Refuse(Numbered("точка", key), "её положение в этом масштабе не является конечным числом; объект не построен.");
      return false;
    }
    target->AddPoint(at, key, point->GetLink(), point->GetDirection());
    // Called only after the finiteness check, so a point that makes the object refuse never widens
    // the corners.
    TrackCorners(at);
  }
  return true;
}

// The first point sets all four corners. For example, after (0,0,1) and then (4,2,0), lower left
// is (0,0,0) and upper right is (4,2,0).
void FxGeoParserBlock::TrackCorners(const ZcGePoint3d& point) {
  // The corners of the points' extent: the smallest and largest x and y,
  // whatever order the points come in, at the lowest elevation.
  if (!m_hasCorners) {
    m_upperLeft = m_lowerLeft = m_upperRight = m_lowerRight = point;
    m_hasCorners = true;
    return;
  }
  double left = std::min(m_lowerLeft.x, point.x), right = std::max(m_lowerRight.x, point.x);
  double bottom = std::min(m_lowerLeft.y, point.y), top = std::max(m_upperLeft.y, point.y);
  double z = std::min(m_lowerLeft.z, point.z);
  m_upperLeft.set(left, top, z);
  m_lowerLeft.set(left, bottom, z);
  m_upperRight.set(right, top, z);
  m_lowerRight.set(right, bottom, z);
}

// A missing collection counts as nothing to draw, not as a failure. The result of BuildItem is
// ignored, so one unbuildable item does not stop the rest.
bool FxGeoParserBlock::AddItems(IGeoItemCollection* items, IDrawGeometry* target) {
  if (items == nullptr) return true;
  POSITION position = items->GetStartPosition();
  while (position != items->GetEndPosition()) {
    DWORD key = 0;
    IGeoItem* item = nullptr;
    items->GetNextAssoc(position, key, item);
    // Stored before the null check so that ItemNumber can name the item by this key while it is
    // being built.
    m_itemKey = key;
    if (item != nullptr) BuildItem(item, target);
  }
  return true;
}

bool FxGeoParserBlock::BuildItem(IGeoItem* item, IDrawGeometry* target) {
  switch (item->GetType()) {
    case GEO_ITEM_LINE:
    // Both lines and polylines become one ZcDb2dPolyline.
    case GEO_ITEM_POLYLINE: return BuildPolyline(item, target);
    case GEO_ITEM_ARC: return BuildArc(item, target);
    case GEO_ITEM_CIRCLE: return BuildCircle(item, target);
    case GEO_ITEM_TEXT: return BuildText(item, target);
    default: return false;  // points and the preview-only kinds draw nothing here
  }
}

bool FxGeoParserBlock::CanBuild(IGeoItem* item, DWORD type, IDrawGeometry* target) const {
  // A line is accepted where a polyline is asked for, matching the dispatch in BuildItem. Without
  // any scope points or points, no item is built.
  bool typeFits = item->GetType() == type || (type == GEO_ITEM_POLYLINE && item->GetType() == GEO_ITEM_LINE);
  return typeFits && !target->HasNoScopePoints() && !target->HasNoPoints();
}

// The index is 1-based, as KnowsPoints uses it. A key of 0 or an unknown key gives the origin, and
// found reports which case happened.
ZcGePoint3d FxGeoParserBlock::Referenced(IGeoItem* item, DWORD index, IDrawGeometry* target, bool* found) {
  ZcGePoint3d at;
  DWORD key = LookupPointRef(item->GetPointRefs(), index);
  bool known = key != 0 && target->GetPoint(key, &at);
  if (found != nullptr) *found = known;
  return known ? at : ZcGePoint3d();
}

// Lines, circles and arcs whose points the object lacks would stand in the
// drawing as entities that show nothing, and an object made only of them
// would be placed as if it had been built.
bool FxGeoParserBlock::KnowsPoints(IGeoItem* item, DWORD count, IDrawGeometry* target) {
  for (DWORD index = 1; index <= count; ++index) {
    bool found = false;
    Referenced(item, index, target, &found);
    if (!found) return false;
  }
  return true;
}

namespace {

// Applies the traits that every builder sets: colour, lineweight and linetype.
void ApplyLineTraits(ZcDbEntity* entity, IGeoItemTraits* traits) {
  entity->setColorIndex(static_cast<uint16_t>(traits->GetColorIndex()));
  entity->setLineWeight(static_cast<ZcDb::LineWeight>(traits->GetMainLineWeight()));
  entity->setLinetype(traits->GetMainLineTypeName());
}

// Ignores z. For example, (0,0,5) and (3,4,0) are 5 apart.
double PlaneDistance(const ZcGePoint3d& a, const ZcGePoint3d& b) {
  return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

// A new entity on the host's heap; null when the heap has no room.
template <class T>
std::unique_ptr<T> NewEntity() {
  void* memory = ZcHeapOperators::allocRawMem(sizeof(T));
  // Constructed by placement new in host heap memory; a failed allocation yields an empty pointer,
  // and every caller checks for it.
  return std::unique_ptr<T>(memory != nullptr ? new (memory) T() : nullptr);
}

// Hands the entity over to the geometry, which owns it from then on; one it
// refuses is freed here.
void HandOver(IDrawGeometry* target, std::unique_ptr<ZcDbEntity> entity, const GeoPointRefMap* refs) {
  ZcDbEntity* raw = entity.release();
  // The geometry takes ownership only when it accepts the entity; otherwise the entity is deleted
  // here so that it does not leak.
  if (!target->AppendEntity(raw, refs)) delete raw;
}

}  // namespace

bool FxGeoParserBlock::BuildPolyline(IGeoItem* item, IDrawGeometry* target) {
  if (!CanBuild(item, GEO_ITEM_POLYLINE, target)) return false;
  const GeoPointRefMap* refs = item->GetPointRefs();
  // A line needs two points the object has (see KnowsPoints).
  int known = 0;
  for (const auto& ref : *refs) {
    ZcGePoint3d at;
    if (target->GetPoint(ref.second, &at)) ++known;
  }
  // For example, three references of which only one point is known draw nothing, because a single
  // vertex shows no line.
  if (known < 2) return false;
  std::unique_ptr<ZcDb2dPolyline> polyline = NewEntity<ZcDb2dPolyline>();
  if (polyline == nullptr) return false;
  for (const auto& ref : *refs) {
    ZcGePoint3d at;
    // Unknown references are skipped, so the polyline joins only the known points, in map order.
    if (!target->GetPoint(ref.second, &at)) continue;
    auto* vertex = new ZcDb2dVertex(at);
    polyline->appendVertex(vertex);
    // Each vertex is registered under its point key, then closed once the polyline holds it.
    target->AddPolylineVertex(vertex, ref.second);
    vertex->close();
  }
  IGeoItemTraits* traits = item->GetTraits();
  polyline->setThickness(traits->GetThickness());
  ApplyLineTraits(polyline.get(), traits);
  HandOver(target, std::move(polyline), refs);
  return true;
}

bool FxGeoParserBlock::BuildArc(IGeoItem* item, IDrawGeometry* target) {
  // Exactly three references are needed: centre, start and end.
  if (!CanBuild(item, GEO_ITEM_ARC, target) || item->GetPointRefs()->GetCount() != 3 || !KnowsPoints(item, 3, target))
    return false;
  bool built = false;
  kvx::belvik::Guarded([&] {
    ZcGePoint3d centre = Referenced(item, 1, target);
    ZcGePoint3d start = Referenced(item, 2, target);
    ZcGePoint3d end = Referenced(item, 3, target);
    // The radius comes from the centre and the start point. The end point only sets the end angle,
    // so its own distance from the centre is not used.
    const double radius = PlaneDistance(centre, start);
    // Returns from the lambda with built still false, so the arc counts as not built.
    if (!std::isfinite(radius)) return RefuseRadius(item);
    std::unique_ptr<ZcDbArc> arc = NewEntity<ZcDbArc>();
    if (arc == nullptr) return;
    arc->setCenter(centre);
    arc->setRadius(radius);
    arc->setStartAngle(DRAW_GEOMETRY::DirectionAngle(centre.x, centre.y, start.x, start.y));
    arc->setEndAngle(DRAW_GEOMETRY::DirectionAngle(centre.x, centre.y, end.x, end.y));
    // The arc is always laid in the XY plane.
    arc->setNormal(ZcGeVector3d(0.0, 0.0, 1.0));
    arc->setThickness(item->GetTraits()->GetThickness());
    ApplyLineTraits(arc.get(), item->GetTraits());
    HandOver(target, std::move(arc), item->GetPointRefs());
    built = true;
  });
  return built;
}

bool FxGeoParserBlock::BuildCircle(IGeoItem* item, IDrawGeometry* target) {
  // The first reference is the centre and the second is a point on the circle. Any further
  // references are not read.
  if (!CanBuild(item, GEO_ITEM_CIRCLE, target) || !KnowsPoints(item, 2, target)) return false;
  bool built = false;
  kvx::belvik::Guarded([&] {
    ZcGePoint3d centre = Referenced(item, 1, target);
    ZcGePoint3d onCircle = Referenced(item, 2, target);
    const double radius = PlaneDistance(centre, onCircle);
    if (!std::isfinite(radius)) return RefuseRadius(item);
    std::unique_ptr<ZcDbCircle> circle = NewEntity<ZcDbCircle>();
    if (circle == nullptr) return;
    circle->setCenter(centre);
    circle->setRadius(radius);
    ApplyLineTraits(circle.get(), item->GetTraits());
    HandOver(target, std::move(circle), item->GetPointRefs());
    built = true;
  });
  return built;
}

// Returns the id of the named text style, creating it when it is missing. The file name "GOST
// 2.304B" maps to gost2304b.ttf, and every other name maps to gost2304a.ttf. A null id comes back
// when there is no database, the table cannot be opened, or the new record is not added.
ZcDbObjectId FxGeoParserBlock::TextStyleId(const CString& name) {
  ZcDbObjectId id;
  ZcDbDatabase* database = m_space != nullptr ? m_space->GetDatabase() : nullptr;
  ZcDbTextStyleTable* table = nullptr;
  if (database == nullptr || database->getTextStyleTable(table, ZcDb::kForRead) != Zcad::eOk) return id;
  // A new record is created only when the name is missing and the table could be opened for write.
  if (table->getAt(name, id) != Zcad::eOk && table->upgradeOpen() == Zcad::eOk) {
    auto* style = new ZcDbTextStyleTableRecord;
    style->setFileName(name.Compare("GOST 2.304B") == 0 ? "gost2304b.ttf" : "gost2304a.ttf");
    style->setName(name);
    if (table->add(id, style) == Zcad::eOk)
      style->close();
    else
      delete style;
  }
  table->close();
  return id;
}

// Checks the alignment and the height before any entity is made, and prints each refusal with the
// text's number.
bool FxGeoParserBlock::BuildText(IGeoItem* item, IDrawGeometry* target) {
  if (!CanBuild(item, GEO_ITEM_TEXT, target)) return false;
  // The catalog holds the alignment as numbers: only those of the host's
  // alignments are one.
  const int horizontal = item->GetTraits()->GetTextHorizontalMode();
  const int vertical = item->GetTraits()->GetTextVerticalMode();
  const CString name = Numbered("текст", ItemNumber(item));
  // The check relies on the order of the host's alignment values. For example, a horizontal mode
  // of 6 is refused.
  if (horizontal < ZcDb::kTextLeft || horizontal > ZcDb::kTextFit) {
    Refuse(name, kvx::Format("выравнивание по горизонтали %d не из 0-5; текст не построен.", horizontal).c_str());
    return false;
  }
  if (vertical < ZcDb::kTextBase || vertical > ZcDb::kTextTop) {
    Refuse(name, kvx::Format("выравнивание по вертикали %d не из 0-3; текст не построен.", vertical).c_str());
    return false;
  }
  // The catalog height is multiplied by the object's scale. For example, 2.5 at scale 4 gives a
  // height of 10.
  const double height = item->GetTraits()->GetTextHeight() * m_scale;
  if (!std::isfinite(height)) {
    Refuse(name, "его высота в этом масштабе не является конечным числом; текст не построен.");
    return false;
  }
  bool built = false;
  kvx::belvik::Quietly([&] {
    IGeoItemTraits* traits = item->GetTraits();
    ZcDbObjectId style = TextStyleId(traits->GetTextStyleName());
    std::unique_ptr<ZcDbText> text = NewEntity<ZcDbText>();
    if (text == nullptr) return;
    bool aligned = false;
    ZcGePoint3d position = Referenced(item, 1, target);
    ZcGePoint3d alignment = Referenced(item, 2, target, &aligned);
    text->setPosition(position);
    // Without a second known point, the alignment point is the position itself.
    text->setAlignmentPoint(aligned ? alignment : position);
    text->setRotation(traits->GetTextRotation());
    text->setOblique(traits->GetTextOblique());
    text->setHeight(height);
    text->setWidthFactor(traits->GetTextWidthFactor());
    text->setHorizontalMode(static_cast<ZcDb::TextHorzMode>(horizontal));
    text->setVerticalMode(static_cast<ZcDb::TextVertMode>(vertical));
    ApplyLineTraits(text.get(), traits);
    // A null id, from a failed lookup or creation, leaves the entity's default style.
    if (!style.isNull()) text->setTextStyle(style);
    text->setTextString(item->GetText());
    // A field keeps the room it reserves with it, so that an edit finds it
    // however short its text.
    kvx::belvik::MarkReservedLength(text.get(), m_space != nullptr ? m_space->GetDatabase() : nullptr,
                                    item->GetTextLength());
    HandOver(target, std::move(text), item->GetPointRefs());
    built = true;
  });
  return built;
}
