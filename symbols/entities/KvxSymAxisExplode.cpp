// The axis grid written into a drawing as ordinary entities: the same layout
// as its drawing, each piece appended to model space in the grid's colour.
#include <vector>

#include "AxisLayout.h"

// Writes every piece it is handed. The first write that fails ends the
// explosion: nothing more is written, and what was written is erased again,
// so that a grid is never left half exploded.
class KvxSymAxis::ExplodeSink : public kvx::sym::AxisSink {
 public:
  ExplodeSink(KvxSymAxis& grid, ZcDbDatabase* database, bool polar)
      : m_grid(grid), m_database(database), m_polar(polar),
        m_linetypeScale(kvx::sym::AxisLinetypeScale(grid.GetScale())) {}

  void Line(const ZcGePoint3d& from, const ZcGePoint3d& to, LineKind) override {
    auto* line = new ZcDbLine(from, to);
    line->setDatabaseDefaults(m_grid.database());
    // Straight grids keep the grid's linetype; a polar grid's rays and ticks
    // take the drawing's.
    if (!m_polar) line->setLinetype(m_grid.linetype().kszPtr());
    line->setLinetypeScale(m_linetypeScale);
    Write(line);
  }
  void Arc(const kvx::sym::AxisArc& shape) override {
    auto* arc = new ZcDbArc();
    arc->setDatabaseDefaults(m_grid.database());
    arc->setCenter(shape.center);
    arc->setNormal(ZcGeVector3d(0.0, 0.0, 1.0));
    arc->setStartAngle(shape.startAngle);
    arc->setEndAngle(shape.endAngle);
    arc->setLinetypeScale(m_linetypeScale);
    WriteSized(arc, arc->setRadius(shape.radius));
  }
  void Bubble(const ZcGePoint3d& center, const ZcString& name) override {
    auto* text = new ZcDbText();
    kvx::sym::CentreBubbleText(*text, center, name.kszPtr(), m_grid.GetScale());
    Write(text);
    auto* circle = new ZcDbCircle();
    circle->setDatabaseDefaults(m_grid.database());
    circle->setCenter(center);
    circle->setNormal(ZcGeVector3d(0.0, 0.0, 1.0));
    WriteSized(circle, circle->setRadius(m_grid.GetScale() * m_grid.m_symDiametr / 2.0));
  }
  void Aligned(const ZcGePoint3d& xLine1, const ZcGePoint3d& xLine2, const ZcGePoint3d& dimLine,
               double rotation) override {
    WriteDimension(new ZcDbAlignedDimension(xLine1, xLine2, dimLine), rotation);
  }
  void Angular(const ZcGePoint3d& arcPoint, const ZcGePoint3d& center, const ZcGePoint3d& xLine1,
               const ZcGePoint3d& xLine2) override {
    auto* dim = new ZcDb3PointAngularDimension();
    dim->setArcPoint(arcPoint);
    dim->setCenterPoint(center);
    dim->setXLine1Point(xLine1);
    dim->setXLine2Point(xLine2);
    WriteDimension(dim, 0.0);
  }
  bool Done() const override { return m_status != Zcad::eOk; }

  // eOk when something was written and every write succeeded; otherwise the
  // failure, with the drawing as it was before.
  Zcad::ErrorStatus Finish() {
    if (m_status == Zcad::eOk) return m_written.empty() ? Zcad::eNotApplicable : Zcad::eOk;
    for (ZcDbObjectId id : m_written) {
      ZcDbObject* object = nullptr;
      if (zcdbOpenObject(object, id, ZcDb::kForWrite) != Zcad::eOk) continue;
      object->erase();
      object->close();
    }
    m_written.clear();
    return m_status;
  }

 private:
  void WriteDimension(ZcDbDimension* dim, double rotation) {
    dim->setDatabaseDefaults();
    dim->setHorizontalRotation(rotation);
    dim->setDimscale(m_grid.GetScale());
    Write(dim);
  }
  // A circle or arc the host refuses its radius (a grid with a zero size or
  // radius) has nothing to show and is left out.
  void WriteSized(ZcDbEntity* entity, Zcad::ErrorStatus sized) {
    if (sized == Zcad::eOk) {
      Write(entity);
    } else {
      delete entity;
    }
  }
  void Write(ZcDbEntity* entity) {
    if (Done()) {
      delete entity;
      return;
    }
    m_status = m_grid._writeExportSubentity(m_database, entity);
    if (m_status == Zcad::eOk)
      m_written.push_back(entity->objectId());
    else
      delete entity;
  }

  KvxSymAxis& m_grid;
  ZcDbDatabase* m_database;
  bool m_polar;
  double m_linetypeScale;
  Zcad::ErrorStatus m_status = Zcad::eOk;
  std::vector<ZcDbObjectId> m_written;
};

Zcad::ErrorStatus KvxSymAxis::explodeWriteTo(ZcDbDatabase* database) {
  switch (m_type) {
    case 801: return _explodeWriteOrthoTo(database);
    case 802: return _explodeWritePolarTo(database);
    default: return Zcad::eNotApplicable;
  }
}

Zcad::ErrorStatus KvxSymAxis::_explodeWriteOrthoTo(ZcDbDatabase* database) {
  ExplodeSink sink(*this, database, false);
  LayOutOrth(sink);
  return sink.Finish();
}

Zcad::ErrorStatus KvxSymAxis::_explodeWritePolarTo(ZcDbDatabase* database) {
  ExplodeSink sink(*this, database, true);
  LayOutPolar(sink);
  return sink.Finish();
}

void KvxSymAxis::explodeWriteMark(ZcDbDatabase* database, ZcGePoint3d center, ZcString name) {
  ExplodeSink sink(*this, database, false);
  sink.Bubble(center, name);
  sink.Finish();
}

Zcad::ErrorStatus KvxSymAxis::_writeExportSubentity(ZcDbDatabase* database, ZcDbEntity* entity) {
  if (database == nullptr) return Zcad::eNoDatabase;
  ZcDbBlockTable* table = nullptr;
  Zcad::ErrorStatus es = database->getSymbolTable(table, ZcDb::kForRead);
  if (es != Zcad::eOk) return es;
  ZcDbBlockTableRecord* space = nullptr;
  es = table->getAt("*Model_Space", space, ZcDb::kForWrite);
  if (es != Zcad::eOk) {
    table->close();
    return es;
  }
  entity->setColorIndex(colorIndex());
  es = space->appendZcDbEntity(entity);
  table->close();
  space->close();
  if (es == Zcad::eOk) entity->close();
  return es;
}
