// The entity base: common properties, default geometry operations and the
// common fields in both filers.
#include <cmath>
#include <memory>

#include "host/graphics/girecorder.h"
#include "host/runtime/hostio.h"
#include "internal.h"

using kvx::host::DbInternals;

// Default drawables draw nothing: worldDraw only reports true, and viewportDraw does nothing.
bool ZcGiDrawable::worldDraw(ZcGiWorldDraw*) { return true; }
void ZcGiDrawable::viewportDraw(ZcGiViewportDraw*) {}
ZcGiSubEntityTraits::~ZcGiSubEntityTraits() = default;
ZcGiGeometry::~ZcGiGeometry() = default;
ZcGiCommonDraw::~ZcGiCommonDraw() = default;

// ---------------------------------------------------------------- extents

ZcDbExtents::ZcDbExtents()
    : m_min(HUGE_VAL, HUGE_VAL, HUGE_VAL), m_max(-HUGE_VAL, -HUGE_VAL, -HUGE_VAL) {}

// A box is accepted only when each min coordinate is at most the matching max one. A NaN fails
// every <= test, so it is refused too and the old box stays.
Zcad::ErrorStatus ZcDbExtents::set(const ZcGePoint3d& minPoint, const ZcGePoint3d& maxPoint) {
  if (!(minPoint.x <= maxPoint.x && minPoint.y <= maxPoint.y && minPoint.z <= maxPoint.z))
    return Zcad::eInvalidExtents;
  m_min = minPoint;
  m_max = maxPoint;
  return Zcad::eOk;
}

// std::fmin and std::fmax return the other argument when one is NaN, so a NaN coordinate of p
// leaves that axis as it was. On a fresh box, whose min is +infinity and max -infinity, the first
// point becomes both corners.
void ZcDbExtents::addPoint(const ZcGePoint3d& p) {
  m_min.set(std::fmin(m_min.x, p.x), std::fmin(m_min.y, p.y), std::fmin(m_min.z, p.z));
  m_max.set(std::fmax(m_max.x, p.x), std::fmax(m_max.y, p.y), std::fmax(m_max.z, p.z));
}

// An invalid box adds nothing; a valid one enlarges this box to the union of both by its two
// corners.
void ZcDbExtents::addExt(const ZcDbExtents& e) {
  if (!e.isValid()) return;
  addPoint(e.m_min);
  addPoint(e.m_max);
}

// Grows the box to hold both itself and its copy moved by v; it does not move it. Min (0,0,0), max
// (1,1,1) and v (2,0,0) give min (0,0,0), max (3,1,1).
void ZcDbExtents::expandBy(const ZcGeVector3d& v) {
  addPoint(m_min + v);
  addPoint(m_max + v);
}

void ZcDbExtents::transformBy(const ZcGeMatrix3d& m) {
  if (!isValid()) return;
  ZcDbExtents result;
  // Bits 0, 1 and 2 of i pick max or min for x, y and z, so the eight values visit each corner
  // once; i = 5 is (max.x, min.y, max.z). The result is the axis-aligned box of the moved corners,
  // which under a rotation can be larger than the moved shape's own box.
  for (int i = 0; i < 8; ++i) {
    ZcGePoint3d corner(i & 1 ? m_max.x : m_min.x, i & 2 ? m_max.y : m_min.y, i & 4 ? m_max.z : m_min.z);
    result.addPoint(m * corner);
  }
  *this = result;
}

// ---------------------------------------------------------------- properties

namespace {
// A live record of a table by name.
ZcDbSymbolTableRecord* RecordFor(ZcDbSymbolTable* table, const char* name) {
  // A null table or name gives null without a lookup.
  if (table == nullptr || name == nullptr) return nullptr;
  return DbInternals::FindRecord(table, name, false);
}
}  // namespace

// Takes the six common properties straight from the fields, with no read check; SetCommon writes
// the same six back.
DbInternals::CommonProperties DbInternals::CommonOf(const ZcDbEntity* entity) {
  return {entity->m_color,         entity->m_layer,      entity->m_linetype,
          entity->m_linetypeScale, entity->m_lineWeight, entity->m_visibility};
}

void DbInternals::SetCommon(ZcDbEntity* entity, const CommonProperties& common) {
  entity->assertWriteEnabled();
  entity->m_color = common.color;
  entity->m_layer = common.layer;
  entity->m_linetype = common.linetype;
  entity->m_linetypeScale = common.linetypeScale;
  entity->m_lineWeight = common.lineWeight;
  entity->m_visibility = common.visibility;
}

Zcad::ErrorStatus ZcDbEntity::setColor(const ZcCmColor& color, bool) {
  assertWriteEnabled();
  m_color = color;
  return Zcad::eOk;
}

// The index is tried on a local color first, so an index the color refuses returns eInvalidInput
// before the write check and leaves m_color as it was.
Zcad::ErrorStatus ZcDbEntity::setColorIndex(uint16_t index, bool) {
  ZcCmColor color;
  if (color.setColorIndex(index) != Zcad::eOk) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_color = color;
  return Zcad::eOk;
}

// The layer is held as a name; each call looks the id up again by that name in the layer table of
// the entity's database.
ZcDbObjectId ZcDbEntity::layerId() const {
  return kvx::host::RecordId(kvx::host::LayerTableOf(kvx::host::DatabaseOf(this)), m_layer);
}

namespace {
// The checks run in order: no record gives eKeyNotFound, an erased one eWasErased, and a hidden
// one eInvalidLayer unless allowHiddenLayer is set.
Zcad::ErrorStatus CheckLayer(const ZcDbLayerTableRecord* layer, bool allowHiddenLayer) {
  if (layer == nullptr) return Zcad::eKeyNotFound;
  if (layer->isErased()) return Zcad::eWasErased;
  if (!allowHiddenLayer && layer->isHidden()) return Zcad::eInvalidLayer;
  return Zcad::eOk;
}
}  // namespace

Zcad::ErrorStatus ZcDbEntity::setLayer(const char* name, bool, bool allowHiddenLayer) {
  ZcDbDatabase* db = kvx::host::DatabaseOf(this);
  if (db == nullptr) return Zcad::eNoDatabase;
  auto* layer = ZcDbLayerTableRecord::cast(RecordFor(kvx::host::LayerTableOf(db), name));
  Zcad::ErrorStatus es = CheckLayer(layer, allowHiddenLayer);
  if (es != Zcad::eOk) return es;
  assertWriteEnabled();
  // The record's own name is kept rather than the argument, so m_layer holds the table's spelling.
  m_layer = layer->name();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbEntity::setLayer(ZcDbObjectId id, bool, bool allowHiddenLayer) {
  if (id.isNull()) return Zcad::eNullObjectId;
  // An entity with no database takes a layer from any database; one with a database takes only ids
  // of that same database.
  if (database() != nullptr && id.database() != database()) return Zcad::eWrongDatabase;
  auto* layer = kvx::host::ObjectAs<ZcDbLayerTableRecord>(id);
  Zcad::ErrorStatus es = CheckLayer(layer, allowHiddenLayer);
  if (es != Zcad::eOk) return es;
  assertWriteEnabled();
  m_layer = layer->name();
  return Zcad::eOk;
}

ZcDbObjectId ZcDbEntity::linetypeId() const {
  return kvx::host::RecordId(kvx::host::LinetypeTableOf(kvx::host::DatabaseOf(this)), m_linetype);
}

Zcad::ErrorStatus ZcDbEntity::setLinetype(const char* name, bool) {
  ZcDbDatabase* db = kvx::host::DatabaseOf(this);
  if (db == nullptr) return Zcad::eNoDatabase;
  // Any record found is accepted; a missing name, a null name or a null table gives
  // eUndefinedLineType.
  ZcDbSymbolTableRecord* linetype = RecordFor(kvx::host::LinetypeTableOf(db), name);
  if (linetype == nullptr) return Zcad::eUndefinedLineType;
  assertWriteEnabled();
  m_linetype = linetype->name();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbEntity::setLinetype(ZcDbObjectId id, bool) {
  if (id.isNull()) return Zcad::eNullObjectId;
  if (database() != nullptr && id.database() != database()) return Zcad::eWrongDatabase;
  auto* linetype = kvx::host::ObjectAs<ZcDbLinetypeTableRecord>(id);
  if (linetype == nullptr || linetype->isErased()) return Zcad::eUndefinedLineType;
  assertWriteEnabled();
  m_linetype = linetype->name();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbEntity::setLinetypeScale(double scale, bool) {
  // !(scale > 0.0) refuses zero, negatives and NaN, and isfinite refuses infinity, so 0.5 passes
  // while 0.0 and -1.0 do not.
  if (!(scale > 0.0) || !std::isfinite(scale)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_linetypeScale = scale;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbEntity::setLineWeight(ZcDb::LineWeight weight, bool) {
  if (!ZcDb::IsValidLineWeight(weight)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_lineWeight = weight;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbEntity::setVisibility(ZcDb::Visibility visibility, bool) {
  // Only the two named values pass; any other integer cast to the type gives eInvalidInput.
  if (visibility != ZcDb::kVisible && visibility != ZcDb::kInvisible) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_visibility = visibility;
  return Zcad::eOk;
}

void ZcDbEntity::setDatabaseDefaults() { setDatabaseDefaults(nullptr); }

void ZcDbEntity::setDatabaseDefaults(ZcDbDatabase* db) {
  // With no database given, the host's working database is used; when that is null too, nothing
  // changes and no write check runs.
  if (db == nullptr) db = zcdbHostApplicationServices()->workingDatabase();
  if (db == nullptr) return;
  assertWriteEnabled();
  m_color = db->cecolor();
  std::string layer = kvx::host::RecordName(db->clayer());
  // A current layer record without a name falls back to layer "0", and a nameless linetype falls
  // back to "ByLayer" below. Visibility is left as it was.
  m_layer = layer.empty() ? "0" : layer.c_str();
  std::string linetype = kvx::host::RecordName(db->celtype());
  m_linetype = linetype.empty() ? "ByLayer" : linetype.c_str();
  m_linetypeScale = db->celtscale();
  m_lineWeight = db->celweight();
  // The kind's own defaults run last, after the common ones are in place.
  subSetDatabaseDefaults(db);
}

Zcad::ErrorStatus ZcDbEntity::setPropertiesFrom(const ZcDbEntity* other, bool) {
  if (other == nullptr) return Zcad::eNullEntityPointer;
  assertWriteEnabled();
  m_color = other->m_color;
  m_layer = other->m_layer;
  m_linetype = other->m_linetype;
  m_linetypeScale = other->m_linetypeScale;
  m_lineWeight = other->m_lineWeight;
  m_visibility = other->m_visibility;
  return Zcad::eOk;
}

// ---------------------------------------------------------------- geometry

bool ZcDbEntity::worldDraw(ZcGiWorldDraw*) {
  assertReadEnabled();
  return true;
}

void ZcDbEntity::viewportDraw(ZcGiViewportDraw*) { assertReadEnabled(); }

Zcad::ErrorStatus ZcDbEntity::getGeomExtents(ZcDbExtents& extents) const {
  assertReadEnabled();
  // Extents are measured by drawing the entity into a recorder and taking the box of what it drew.
  // A kind that draws nothing yields an invalid box, which returns eInvalidExtents and leaves
  // extents untouched.
  kvx::host::GiRecorder recorder;
  recorder.drawEntity(this);
  ZcDbExtents drawn = recorder.extents();
  if (!drawn.isValid()) return Zcad::eInvalidExtents;
  extents = drawn;
  return Zcad::eOk;
}

namespace {
// The largest size among the numbers an entity files (its extended data and
// the sub-objects that follow it included); infinity when one is not finite.
double LargestNumber(const ZcDbEntity& entity) {
  // The numbers are gathered by filing the entity out into an item filer and scanning the real
  // values of each item. The maximum starts at 0, so an entity that files no reals gives 0.
  kvx::host::ItemFiler filer;
  entity.dwgOutFields(&filer);
  double largest = 0.0;
  for (const kvx::host::FilerItem& item : filer.items())
    for (double v : item.real) {
      // One infinity or NaN ends the scan at once with infinity, which the gate then treats as out
      // of range.
      if (!std::isfinite(v)) return HUGE_VAL;
      largest = std::fmax(largest, std::fabs(v));
    }
  return largest;
}

// Whether a transform keeps every number of an entity in range: out, when
// the matrix is not finite. Most need no trial: an affine matrix whose
// entries bound the image of the entity's largest number far below the
// range's end (an angle turned, a length scaled, a point moved all stay
// under it) keeps them in. Else a copy has to try it.
enum class Range { kIn, kOut, kTry };
Range RangeOf(const ZcDbEntity& entity, const ZcGeMatrix3d& xform) {
  double linear = 0.0, shift = 0.0;
  // A non-finite entry anywhere among the 16 rules the transform out before the entity is looked
  // at.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(xform.entry[r][c])) return Range::kOut;
  // Only a bottom row of exactly 0, 0, 0, 1 counts as affine; any other matrix goes to a trial.
  const bool affine = xform.entry[3][0] == 0.0 && xform.entry[3][1] == 0.0 && xform.entry[3][2] == 0.0 &&
                      xform.entry[3][3] == 1.0;
  for (int r = 0; r < 3; ++r) {
    shift = std::fmax(shift, std::fabs(xform.entry[r][3]));
    for (int c = 0; c < 3; ++c) linear = std::fmax(linear, std::fabs(xform.entry[r][c]));
  }
  constexpr double kFarBelowTheEnd = 1e300;
  // Each image coordinate is three products, each at most linear times the largest number, plus a
  // shift, so 3 * linear * largest + shift bounds it; 8 is a margin. The identity on an entity
  // whose largest number is 1e6 gives 3e6 + 8, far under 1e300, so kIn.
  return affine && 3.0 * linear * LargestNumber(entity) + shift + 8.0 < kFarBelowTheEnd ? Range::kIn : Range::kTry;
}
}  // namespace

// The one gate of every kind's transform: a result past the number range
// would make the drawing unsaveable, so it is refused before anything of
// the entity (or of what follows it) changed.
Zcad::ErrorStatus ZcDbEntity::transformBy(const ZcGeMatrix3d& xform) {
  switch (RangeOf(*this, xform)) {
    case Range::kOut: return Zcad::eInvalidInput;
    case Range::kIn: break;
    case Range::kTry: {
      // The trial runs on a clone, so a failing or overflowing result is found while this entity
      // is still untouched.
      std::unique_ptr<ZcDbEntity> copy(ZcDbEntity::cast(clone()));
      if (copy == nullptr) break;  // (a kind that files nothing has nothing to overflow)
      // An error from the copy's transform is returned as it is, and the real transform is not
      // attempted.
      Zcad::ErrorStatus es = copy->subTransformBy(xform);
      if (es != Zcad::eOk) return es;
      // The copy is filed out again, and a single non-finite number in its result refuses the
      // transform.
      if (!(LargestNumber(*copy) < HUGE_VAL)) return Zcad::eInvalidInput;
      break;
    }
  }
  return subTransformBy(xform);
}

// A kind that does not override this cannot be transformed; eNotApplicable reaches the caller
// through the gate.
Zcad::ErrorStatus ZcDbEntity::subTransformBy(const ZcGeMatrix3d&) { return Zcad::eNotApplicable; }

Zcad::ErrorStatus ZcDbEntity::getTransformedCopy(const ZcGeMatrix3d& xform, ZcDbEntity*& copy) const {
  // The copy passes the same gate as transformBy. On any failure it is deleted and the out pointer
  // set to null, so the caller owns copy only on eOk.
  copy = ZcDbEntity::cast(clone());
  if (copy == nullptr) return Zcad::eNotApplicable;
  Zcad::ErrorStatus es = copy->transformBy(xform);
  if (es != Zcad::eOk) {
    delete copy;
    copy = nullptr;
  }
  return es;
}

Zcad::ErrorStatus ZcDbEntity::explode(ZcDbVoidPtrArray&) const { return Zcad::eNotApplicable; }

void ZcDbEntity::list() const {
  assertReadEnabled();
  // Prints the class name, the quoted layer name and the handle as text.
  zcutPrintf("%s  Layer: \"%s\"\n  Handle = %s\n", isA()->name(), m_layer.GetString(),
             objectHandle().ascii().c_str());
}

// Each getOsnapPoints overload reports success without adding any snap point.
Zcad::ErrorStatus ZcDbEntity::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeFastTransform&, ZcGePoint3dArray&, ZcDbIntArray&,
                                             const ZcGeMatrix3d&) const {
  assertReadEnabled();
  return Zcad::eOk;
}
Zcad::ErrorStatus ZcDbEntity::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeMatrix3d&, ZcGePoint3dArray&, ZcDbIntArray&,
                                             const ZcGeMatrix3d&) const {
  assertReadEnabled();
  return Zcad::eOk;
}
Zcad::ErrorStatus ZcDbEntity::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeFastTransform&, ZcGePoint3dArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}
Zcad::ErrorStatus ZcDbEntity::getOsnapPoints(ZcDb::OsnapMode, intptr_t, const ZcGePoint3d&, const ZcGePoint3d&,
                                             const ZcGeMatrix3d&, ZcGePoint3dArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}

// The grip-data forms report not implemented, while the array forms report success with nothing
// added or moved.
Zcad::ErrorStatus ZcDbEntity::getGripPoints(ZcDbGripDataPtrArray&, double, int, const ZcGeVector3d&, int) const {
  return Zcad::eNotImplementedYet;
}
Zcad::ErrorStatus ZcDbEntity::getGripPoints(ZcGePoint3dArray&, ZcDbIntArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  return Zcad::eOk;
}
Zcad::ErrorStatus ZcDbEntity::moveGripPointsAt(const ZcDbVoidPtrArray&, const ZcGeVector3d&, int) {
  return Zcad::eNotImplementedYet;
}
// Nothing moves, yet the write check still runs, so the entity must be open for write.
Zcad::ErrorStatus ZcDbEntity::moveGripPointsAt(const ZcDbIntArray&, const ZcGeVector3d&) {
  assertWriteEnabled();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbCurve::getStartPoint(ZcGePoint3d&) const { return Zcad::eNotApplicable; }
Zcad::ErrorStatus ZcDbCurve::getEndPoint(ZcGePoint3d&) const { return Zcad::eNotApplicable; }

// ---------------------------------------------------------------- filing

Zcad::ErrorStatus ZcDbEntity::dwgOutFields(ZcDbDwgFiler* filer) const {
  // dwgInFields reads in the order written here (base fields, color, layer, linetype, scale,
  // weight, visibility), so a change to one must be made in both.
  ZcDbObject::dwgOutFields(filer);
  kvx::host::WriteColor(filer, m_color);
  filer->writeString(m_layer);
  filer->writeString(m_linetype);
  filer->writeDouble(m_linetypeScale);
  filer->writeInt16(static_cast<int16_t>(m_lineWeight));
  filer->writeInt16(static_cast<int16_t>(m_visibility));
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbEntity::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbObject::dwgInFields(filer);
  // Layer, linetype, scale, weight and visibility are read into locals and reach the fields only
  // when every read succeeded. ReadColor writes the color in place.
  ZcString layer, linetype;
  double scale = 1.0;
  int16_t weight = 0, visibility = 0;
  kvx::host::ReadColor(filer, m_color);
  filer->readString(layer);
  filer->readString(linetype);
  filer->readDouble(&scale);
  filer->readInt16(&weight);
  filer->readInt16(&visibility);
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  // Names are kept as filed; values the host does not accept fall back to defaults.
  m_layer = layer.IsEmpty() ? ZcString("0") : layer;
  m_linetype = linetype.IsEmpty() ? ZcString("ByLayer") : linetype;
  // The same rules as the setters apply. A scale that is not positive and finite becomes 1.0, and
  // an invalid weight becomes ByLayer. Any visibility but kInvisible means visible.
  m_linetypeScale = (scale > 0.0 && std::isfinite(scale)) ? scale : 1.0;
  m_lineWeight = ZcDb::IsValidLineWeight(weight) ? static_cast<ZcDb::LineWeight>(weight) : ZcDb::kLnWtByLayer;
  m_visibility = visibility == ZcDb::kInvisible ? ZcDb::kInvisible : ZcDb::kVisible;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbEntity::dxfOutFields(ZcDbDxfFiler* filer) const {
  ZcDbObject::dxfOutFields(filer);
  // Only the layer is always written. Each other group appears only when it differs from its
  // default, so an entity on defaults files just the marker and group 8.
  filer->writeItem(100, "AcDbEntity");
  filer->writeItem(8, m_layer);
  // The ByLayer test ignores case, so "BYLAYER" is not written either.
  if (m_linetype.CompareNoCase("ByLayer") != 0) filer->writeItem(6, m_linetype);
  if (!m_color.isByLayer()) {
    filer->writeItem(62, static_cast<int16_t>(m_color.colorIndex()));
    // Group 62 carries the color index of any color that is not ByLayer; a color by RGB adds it as
    // group 420.
    if (m_color.isByColor()) filer->writeItem(420, static_cast<int32_t>(m_color.rgb()));
  }
  if (m_lineWeight != ZcDb::kLnWtByLayer) filer->writeItem(370, static_cast<int16_t>(m_lineWeight));
  if (m_linetypeScale != 1.0) filer->writeItem(48, m_linetypeScale);
  if (m_visibility == ZcDb::kInvisible) filer->writeItem(60, static_cast<int16_t>(1));
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbEntity::dxfInFields(ZcDbDxfFiler* filer) {
  Zcad::ErrorStatus es = ZcDbObject::dxfInFields(filer);
  if (es != Zcad::eOk) return es;
  kvx::host::DxfGroup g;
  bool first = true;
  while (filer->readGroup(g) == Zcad::eOk) {
    if (g.code == 100) {
      // The AcDbEntity marker is skipped only as the very first group. A later one, or any other
      // marker, ends this class's part.
      if (first && g.text == "AcDbEntity") {
        first = false;
        continue;
      }
      // The marker is pushed back so that the kind's own dxfInFields reads it next.
      filer->pushBackItem();  // the next class's data
      break;
    }
    first = false;
    switch (g.code) {
      // Empty names are ignored and the current name stays; properties whose groups never come
      // keep their values too.
      case 8: if (!g.text.empty()) m_layer = g.text; break;
      case 6: if (!g.text.empty()) m_linetype = g.text; break;
      case 62: {
        // The sign is dropped and indices above 256 are ignored: -5 sets index 5, and 300 changes
        // nothing.
        int64_t index = g.integer < 0 ? -g.integer : g.integer;
        if (index <= 256) m_color.setColorIndex(static_cast<uint16_t>(index));
        break;
      }
      case 420:
        // Bits 16 to 23 give red, 8 to 15 green and 0 to 7 blue, so 0xFF8000 gives 255, 128, 0. A
        // 420 read after a 62 replaces the indexed color.
        m_color.setRGB(static_cast<uint8_t>(g.integer >> 16), static_cast<uint8_t>(g.integer >> 8),
                       static_cast<uint8_t>(g.integer));
        break;
      case 370:
        if (ZcDb::IsValidLineWeight(static_cast<int>(g.integer))) m_lineWeight = static_cast<ZcDb::LineWeight>(g.integer);
        break;
      case 48:
        if (g.real[0] > 0.0 && std::isfinite(g.real[0])) m_linetypeScale = g.real[0];
        break;
      // Only the value 1 hides the entity; any other value makes it visible.
      case 60: m_visibility = g.integer == 1 ? ZcDb::kInvisible : ZcDb::kVisible; break;
      default: break;
    }
  }
  // The loop ending on a failed read is not an error in itself; the filer's status decides the
  // result.
  return filer->filerStatus();
}
