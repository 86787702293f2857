// Block references: the insertion of a block definition with its attributes.
#include <cmath>
#include <memory>

#include "host/entities/dbents.h"
#include "host/graphics/girecorder.h"
#include "host/runtime/hostio.h"
#include "internal.h"

using kvx::host::DbInternals;
using kvx::host::HostRead;

namespace {
// Changes an owned sub-object in place: through a write open when it is in a database.
template <class F>
void ChangeOwned(ZcDbObject* object, F&& change) {
  bool resident = object->isDatabaseResident();
  if (resident && DbInternals::Open(object, ZcDb::kForWrite) != Zcad::eOk) return;
  change();
  if (resident) object->close();
}

// The entities of a block (but its attribute definitions) copied and
// transformed by `xform`; one that cannot follow the transform stays out.
Zcad::ErrorStatus ExplodeBlock(ZcDbObjectId blockId, const ZcGeMatrix3d& xform, ZcDbVoidPtrArray& entities) {
  auto* block = kvx::host::ObjectAs<ZcDbBlockTableRecord>(blockId);
  if (block == nullptr) return Zcad::eNullObjectId;
  for (ZcDbEntity* entity : block->entities()) {
    if (entity->isErased() || ZcDbAttributeDefinition::cast(entity)) continue;
    HostRead access(entity);
    ZcDbEntity* copy = ZcDbEntity::cast(entity->clone());
    if (copy == nullptr) continue;
    if (copy->transformBy(xform) != Zcad::eOk) {
      delete copy;
      continue;
    }
    entities.append(copy);
  }
  return Zcad::eOk;
}
}  // namespace

ZcDbBlockReference::~ZcDbBlockReference() {
  if (!isDatabaseResident())
    for (ZcDbAttribute* a : m_attributes) delete a;
}

void ZcDbBlockReference::forEachOwned(const std::function<void(ZcDbObject*)>& visit) const {
  for (ZcDbAttribute* a : m_attributes) visit(a);
}

Zcad::ErrorStatus ZcDbBlockReference::setBlockTableRecord(ZcDbObjectId id) {
  if (!id.isNull() && kvx::host::ObjectAs<ZcDbBlockTableRecord>(id) == nullptr) return Zcad::eWrongObjectType;
  if (!id.isNull() && database() != nullptr && id.database() != database()) return Zcad::eWrongDatabase;
  assertWriteEnabled();
  m_block = id;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbBlockReference::setPosition(const ZcGePoint3d& p) {
  return kvx::host::Assign(this, m_position, p, kvx::host::IsFinite(p));
}

Zcad::ErrorStatus ZcDbBlockReference::setScaleFactors(const ZcGeScale3d& scale) {
  for (double s : {scale.sx, scale.sy, scale.sz})
    if (s == 0.0 || !std::isfinite(s)) return Zcad::eInvalidInput;
  assertWriteEnabled();
  m_scale = scale;
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbBlockReference::setRotation(double angle) {
  return kvx::host::Assign(this, m_rotation, angle, std::isfinite(angle));
}

Zcad::ErrorStatus ZcDbBlockReference::setNormal(const ZcGeVector3d& normal) {
  return kvx::host::Assign(this, m_normal, normal.normal(), kvx::host::IsDirection(normal));
}

ZcGeMatrix3d ZcDbBlockReference::blockTransform() const {
  auto* block = kvx::host::ObjectAs<ZcDbBlockTableRecord>(m_block);
  ZcGePoint3d origin = block ? block->origin() : ZcGePoint3d::kOrigin;
  return ZcGeMatrix3d::translation(m_position.asVector()) * kvx::host::OcsToWorld(m_normal) *
         ZcGeMatrix3d::rotation(m_rotation, ZcGeVector3d::kZAxis) * ZcGeMatrix3d().setToScaling(m_scale) *
         ZcGeMatrix3d::translation(-origin.asVector());
}

Zcad::ErrorStatus ZcDbBlockReference::appendAttribute(ZcDbObjectId& id, ZcDbAttribute* attribute) {
  return kvx::host::AppendOwned(this, m_attributes, attribute, id);
}

ZcDbObjectIterator* ZcDbBlockReference::attributeIterator() const {
  return new ZcDbObjectIterator(kvx::host::LiveOwned(m_attributes));
}

bool ZcDbBlockReference::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  drawBlockAndAttributes(mode, blockTransform());
  return true;
}

void ZcDbBlockReference::drawBlockAndAttributes(ZcGiWorldDraw* mode, const ZcGeMatrix3d& xform) {
  auto* block = kvx::host::ObjectAs<ZcDbBlockTableRecord>(m_block);
  // A block that holds itself ends where the recorder's nesting bound does.
  if (block != nullptr && !block->isErased()) {
    kvx::host::DbInternals::BlockDrawn(block);
    mode->geometry().pushModelTransform(xform);
    for (ZcDbEntity* entity : block->entities()) {
      if (mode->regenAbort()) break;  // the drawing's budget ran out (or it nests too deep): nested blocks end here
      if (entity->isErased() || entity->visibility() == ZcDb::kInvisible || ZcDbAttributeDefinition::cast(entity))
        continue;
      HostRead access(entity);
      mode->geometry().draw(entity);
    }
    mode->geometry().popModelTransform();
  }
  for (ZcDbAttribute* attribute : m_attributes) {
    if (attribute->isErased() || attribute->visibility() == ZcDb::kInvisible) continue;
    HostRead access(attribute);
    mode->geometry().draw(attribute);
  }
}

Zcad::ErrorStatus ZcDbBlockReference::subTransformBy(const ZcGeMatrix3d& xform) {
  if (!xform.isUniScaledOrtho()) return Zcad::eCannotScaleNonUniformly;
  assertWriteEnabled();
  if (!kvx::host::MovesOnly(xform)) {  // (a move turns and scales nothing)
    ZcGeVector3d x = kvx::host::OcsToWorld(m_normal) * ZcGePoint3d(std::cos(m_rotation), std::sin(m_rotation), 0.0) -
                     ZcGePoint3d::kOrigin;
    x.transformBy(xform);
    m_normal.transformBy(xform).normalize();
    if (m_normal.isZeroLength()) m_normal = ZcGeVector3d::kZAxis;
    x.transformBy(kvx::host::OcsToWorld(m_normal).inverse());
    // A mirror turns the block's axes into a left-handed set, which the
    // reference holds as a negative x scale: its x axis then points against
    // the image of the old one, so the rotation is that image's, turned
    // half a turn.
    const bool mirrored = xform.det() < 0.0;
    if (mirrored) x.negate();
    m_rotation = kvx::host::NormalizeAngle(std::atan2(x.y, x.x));
    double s = xform.scale();
    m_scale = ZcGeScale3d(m_scale.sx * s * (mirrored ? -1.0 : 1.0), m_scale.sy * s, m_scale.sz * s);
  }
  m_position.transformBy(xform);
  DbInternals::TransformXData(this, xform);
  for (ZcDbAttribute* a : m_attributes) ChangeOwned(a, [&] { a->transformBy(xform); });
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbBlockReference::explode(ZcDbVoidPtrArray& entities) const {
  assertReadEnabled();
  return ExplodeBlock(m_block, blockTransform(), entities);
}

Zcad::ErrorStatus ZcDbBlockReference::getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray&, ZcDbIntArray&) const {
  assertReadEnabled();
  points.append(m_position);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbBlockReference::moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) {
  assertWriteEnabled();
  for (int i : indices)
    if (i == 0) transformBy(ZcGeMatrix3d::translation(offset));
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbBlockReference::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbEntity::dwgOutFields(filer);
  filer->writeHardPointerId(m_block);
  filer->writePoint3d(m_position);
  filer->writeScale3d(m_scale);
  filer->writeDouble(m_rotation);
  filer->writeVector3d(m_normal);
  kvx::host::WriteOwned(filer, m_attributes);  // the attributes travel with their reference
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbBlockReference::dwgInFields(ZcDbDwgFiler* filer) {
  ZcDbEntity::dwgInFields(filer);
  filer->readHardPointerId(&m_block);
  filer->readPoint3d(&m_position);
  filer->readScale3d(&m_scale);
  filer->readDouble(&m_rotation);
  filer->readVector3d(&m_normal);
  return kvx::host::ReadOwned(filer, this, m_attributes);
}

// ---------------------------------------------------------------- multiple inserts

Zcad::ErrorStatus ZcDbMInsertBlock::setColumns(int32_t columns) {
  return kvx::host::Assign(this, m_columns, columns, columns >= 1);
}

Zcad::ErrorStatus ZcDbMInsertBlock::setRows(int32_t rows) { return kvx::host::Assign(this, m_rows, rows, rows >= 1); }

Zcad::ErrorStatus ZcDbMInsertBlock::setColumnSpacing(double spacing) {
  return kvx::host::Assign(this, m_columnSpacing, spacing, std::isfinite(spacing));
}

Zcad::ErrorStatus ZcDbMInsertBlock::setRowSpacing(double spacing) {
  return kvx::host::Assign(this, m_rowSpacing, spacing, std::isfinite(spacing));
}

ZcGeMatrix3d ZcDbMInsertBlock::copyAxes() const {
  return kvx::host::OcsToWorld(normal()) * ZcGeMatrix3d::rotation(rotation(), ZcGeVector3d::kZAxis);
}

ZcGeMatrix3d ZcDbMInsertBlock::copyTransform(const ZcGeMatrix3d& axes, int32_t row, int32_t column) const {
  return ZcGeMatrix3d::translation(ZcGeVector3d(column * m_columnSpacing, row * m_rowSpacing, 0.0).transformBy(axes));
}

namespace {
// Draws nothing: each copy of a multiple insert draws one first, so that
// every copy costs the pass's draw budget whatever its block draws (it may
// be empty, or hold only invisible entities or attribute definitions), and
// a grid of millions of copies ends with the budget.
class NoDrawing : public ZcGiDrawable {
 public:
  bool worldDraw(ZcGiWorldDraw*) override { return true; }
};

// Whether a reference draws nothing: its block has no entity it draws and
// it shows no attribute.
bool DrawsNothing(const ZcDbBlockReference& reference) {
  auto* block = kvx::host::ObjectAs<ZcDbBlockTableRecord>(reference.blockTableRecord());
  if (block != nullptr && !block->isErased())
    for (ZcDbEntity* entity : block->entities())
      if (!entity->isErased() && entity->visibility() != ZcDb::kInvisible && !ZcDbAttributeDefinition::cast(entity))
        return false;
  std::unique_ptr<ZcDbObjectIterator> it(reference.attributeIterator());
  for (it->start(); !it->done(); it->step())
    if (!it->entity()->isErased() && it->entity()->visibility() != ZcDb::kInvisible) return false;
  return true;
}
}  // namespace

bool ZcDbMInsertBlock::worldDraw(ZcGiWorldDraw* mode) {
  assertReadEnabled();
  const ZcGeMatrix3d axes = copyAxes(), block = blockTransform();
  // Copies that draw nothing cost their unit only; the first is drawn, for
  // the block it shows.
  const bool nothing = DrawsNothing(*this);
  NoDrawing copy;
  for (int32_t row = 0; row < m_rows; ++row) {
    for (int32_t column = 0; column < m_columns; ++column) {
      if (mode->regenAbort() || mode->geometry().draw(&copy)) return true;
      if (nothing && (row != 0 || column != 0)) continue;
      mode->geometry().pushModelTransform(copyTransform(axes, row, column));
      drawBlockAndAttributes(mode, block);
      mode->geometry().popModelTransform();
    }
  }
  return true;
}

Zcad::ErrorStatus ZcDbMInsertBlock::explode(ZcDbVoidPtrArray& entities) const {
  assertReadEnabled();
  auto* block = kvx::host::ObjectAs<ZcDbBlockTableRecord>(blockTableRecord());
  if (block == nullptr) return Zcad::eNullObjectId;
  // The pieces cost as a picture of them would, each copy 1 and each piece
  // 1: a grid past the drawing's budget gives none, with the budget's note,
  // before a piece is made.
  size_t pieces = 0;
  for (ZcDbEntity* entity : block->entities())
    if (!entity->isErased() && !ZcDbAttributeDefinition::cast(entity)) ++pieces;
  const kvx::host::DrawBudget budget = kvx::host::DrawBudget::ForDrawing(database());
  if (static_cast<uint64_t>(m_rows) * static_cast<uint64_t>(m_columns) > budget.limit / (1 + pieces)) {
    zcutPrintf("\n%s", kvx::host::DrawBudgetMessage(budget).c_str());
    return Zcad::eOutOfMemory;
  }
  const ZcGeMatrix3d axes = copyAxes(), reference = blockTransform();
  for (int32_t row = 0; row < m_rows; ++row)
    for (int32_t column = 0; column < m_columns; ++column)
      ExplodeBlock(blockTableRecord(), copyTransform(axes, row, column) * reference, entities);
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbMInsertBlock::subTransformBy(const ZcGeMatrix3d& xform) {
  Zcad::ErrorStatus es = ZcDbBlockReference::subTransformBy(xform);
  if (es != Zcad::eOk) return es;
  if (kvx::host::MovesOnly(xform)) return Zcad::eOk;
  // (Columns run along the reference's x axis, which a mirror turned
  // against the image of the old one: they keep to their image.)
  m_columnSpacing *= xform.scale() * (xform.det() < 0.0 ? -1.0 : 1.0);
  m_rowSpacing *= xform.scale();
  return Zcad::eOk;
}

Zcad::ErrorStatus ZcDbMInsertBlock::dwgOutFields(ZcDbDwgFiler* filer) const {
  ZcDbBlockReference::dwgOutFields(filer);
  filer->writeInt32(m_columns);
  filer->writeInt32(m_rows);
  filer->writeDouble(m_columnSpacing);
  filer->writeDouble(m_rowSpacing);
  return filer->filerStatus();
}

Zcad::ErrorStatus ZcDbMInsertBlock::dwgInFields(ZcDbDwgFiler* filer) {
  Zcad::ErrorStatus es = ZcDbBlockReference::dwgInFields(filer);
  if (es != Zcad::eOk) return es;
  int32_t columns = 1, rows = 1;
  double columnSpacing = 0.0, rowSpacing = 0.0;
  filer->readInt32(&columns);
  filer->readInt32(&rows);
  filer->readDouble(&columnSpacing);
  filer->readDouble(&rowSpacing);
  if (filer->filerStatus() != Zcad::eOk) return filer->filerStatus();
  if (columns < 1 || rows < 1 || !std::isfinite(columnSpacing) || !std::isfinite(rowSpacing)) return Zcad::eInvalidInput;
  m_columns = columns;
  m_rows = rows;
  m_columnSpacing = columnSpacing;
  m_rowSpacing = rowSpacing;
  return Zcad::eOk;
}
