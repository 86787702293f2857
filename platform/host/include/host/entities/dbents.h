// The standard entities: lines, arcs, circles, polylines, texts, attributes,
// block references, multiline texts and tables.
#pragma once

#include <vector>

#include "host/database/dbmain.h"

class KVX_PLATFORM_API ZcDbLine : public ZcDbCurve {
  ZCRX_DECLARE_MEMBERS(ZcDbLine);
  ZcDbLine() = default;
  ZcDbLine(const ZcGePoint3d& start, const ZcGePoint3d& end) : m_start(start), m_end(end) {}
  ZcGePoint3d startPoint() const { assertReadEnabled(); return m_start; }
  Zcad::ErrorStatus setStartPoint(const ZcGePoint3d& p);
  ZcGePoint3d endPoint() const { assertReadEnabled(); return m_end; }
  Zcad::ErrorStatus setEndPoint(const ZcGePoint3d& p);
  double thickness() const { return m_thickness; }
  Zcad::ErrorStatus setThickness(double thickness);
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);

  Zcad::ErrorStatus getStartPoint(ZcGePoint3d& p) const override { p = startPoint(); return Zcad::eOk; }
  Zcad::ErrorStatus getEndPoint(ZcGePoint3d& p) const override { p = endPoint(); return Zcad::eOk; }
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray& modes, ZcDbIntArray& ids) const override;
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;
  using ZcDbEntity::getGripPoints;
  using ZcDbEntity::moveGripPointsAt;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  ZcGePoint3d m_start, m_end;
  double m_thickness = 0.0;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
};

class KVX_PLATFORM_API ZcDbCircle : public ZcDbCurve {
  ZCRX_DECLARE_MEMBERS(ZcDbCircle);
  ZcDbCircle() = default;
  ZcDbCircle(const ZcGePoint3d& center, const ZcGeVector3d& normal, double radius)
      : m_center(center), m_normal(normal), m_radius(radius) {}
  ZcGePoint3d center() const { assertReadEnabled(); return m_center; }
  Zcad::ErrorStatus setCenter(const ZcGePoint3d& center);
  double radius() const { assertReadEnabled(); return m_radius; }
  Zcad::ErrorStatus setRadius(double radius);  // > 0
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  double thickness() const { return m_thickness; }
  Zcad::ErrorStatus setThickness(double thickness);

  bool isClosed() const override { return true; }
  // The point at parameter 0: along the X axis of the circle's plane.
  Zcad::ErrorStatus getStartPoint(ZcGePoint3d& p) const override;
  Zcad::ErrorStatus getEndPoint(ZcGePoint3d& p) const override { return getStartPoint(p); }
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray& modes, ZcDbIntArray& ids) const override;
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;
  using ZcDbEntity::getGripPoints;
  using ZcDbEntity::moveGripPointsAt;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  ZcGePoint3d m_center;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
  double m_radius = 1.0;
  double m_thickness = 0.0;
};

// An arc counter-clockwise about its normal from the start to the end angle,
// both measured in the arc's plane and kept in [0, 2*pi).
class KVX_PLATFORM_API ZcDbArc : public ZcDbCurve {
  ZCRX_DECLARE_MEMBERS(ZcDbArc);
  ZcDbArc() = default;
  ZcDbArc(const ZcGePoint3d& center, double radius, double startAngle, double endAngle);
  ZcGePoint3d center() const { assertReadEnabled(); return m_center; }
  Zcad::ErrorStatus setCenter(const ZcGePoint3d& center);
  double radius() const { assertReadEnabled(); return m_radius; }
  Zcad::ErrorStatus setRadius(double radius);  // > 0
  double startAngle() const { return m_startAngle; }
  Zcad::ErrorStatus setStartAngle(double angle);
  double endAngle() const { return m_endAngle; }
  Zcad::ErrorStatus setEndAngle(double angle);
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  double thickness() const { return m_thickness; }
  Zcad::ErrorStatus setThickness(double thickness);
  // The turn from start to end, in (0, 2*pi].
  double sweep() const;

  Zcad::ErrorStatus getStartPoint(ZcGePoint3d& p) const override;
  Zcad::ErrorStatus getEndPoint(ZcGePoint3d& p) const override;
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray& modes, ZcDbIntArray& ids) const override;
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;
  using ZcDbEntity::getGripPoints;
  using ZcDbEntity::moveGripPointsAt;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  ZcGePoint3d PointAt(double angle) const;
  ZcGePoint3d m_center;
  double m_radius = 1.0, m_startAngle = 0.0, m_endAngle = 0.0, m_thickness = 0.0;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
};

// The lightweight polyline: plane vertices with bulges and widths.
class KVX_PLATFORM_API ZcDbPolyline : public ZcDbCurve {
  ZCRX_DECLARE_MEMBERS(ZcDbPolyline);
  ZcDbPolyline() = default;
  // With room for `numVerts` vertices.
  explicit ZcDbPolyline(unsigned int numVerts) { m_vertices.reserve(numVerts); }
  unsigned int numVerts() const { return static_cast<unsigned int>(m_vertices.size()); }
  // Inserts before `index` (an index past the end appends).
  Zcad::ErrorStatus addVertexAt(unsigned int index, const ZcGePoint2d& point, double bulge = 0.0,
                                double startWidth = -1.0, double endWidth = -1.0);
  Zcad::ErrorStatus removeVertexAt(unsigned int index);
  Zcad::ErrorStatus getPointAt(unsigned int index, ZcGePoint2d& point) const;
  Zcad::ErrorStatus getPointAt(unsigned int index, ZcGePoint3d& point) const;
  Zcad::ErrorStatus setPointAt(unsigned int index, const ZcGePoint2d& point);
  Zcad::ErrorStatus getBulgeAt(unsigned int index, double& bulge) const;
  Zcad::ErrorStatus setBulgeAt(unsigned int index, double bulge);
  Zcad::ErrorStatus getWidthsAt(unsigned int index, double& startWidth, double& endWidth) const;
  Zcad::ErrorStatus setWidthsAt(unsigned int index, double startWidth, double endWidth);
  bool isClosed() const override { return m_closed; }
  void setClosed(bool closed);
  double elevation() const { return m_elevation; }
  void setElevation(double elevation);
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  double constantWidth() const { return m_constantWidth; }
  Zcad::ErrorStatus setConstantWidth(double width);
  double thickness() const { return m_thickness; }
  Zcad::ErrorStatus setThickness(double thickness);

  Zcad::ErrorStatus getStartPoint(ZcGePoint3d& p) const override;
  Zcad::ErrorStatus getEndPoint(ZcGePoint3d& p) const override;
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray& modes, ZcDbIntArray& ids) const override;
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;
  using ZcDbEntity::getGripPoints;
  using ZcDbEntity::moveGripPointsAt;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

  struct Vertex {
    ZcGePoint2d point;
    double bulge = 0.0, startWidth = -1.0, endWidth = -1.0;
  };

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  std::vector<Vertex> m_vertices;
  bool m_closed = false;
  double m_elevation = 0.0, m_constantWidth = 0.0, m_thickness = 0.0;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
};

class KVX_PLATFORM_API ZcDbVertex : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbVertex);
};

// A vertex of a 2D polyline: its own object, owned by the polyline.
class KVX_PLATFORM_API ZcDb2dVertex : public ZcDbVertex {
  ZCRX_DECLARE_MEMBERS(ZcDb2dVertex);
  ZcDb2dVertex() = default;
  explicit ZcDb2dVertex(const ZcGePoint3d& position, double bulge = 0.0, double startWidth = 0.0,
                        double endWidth = 0.0)
      : m_position(position), m_bulge(bulge), m_startWidth(startWidth), m_endWidth(endWidth) {}
  ZcGePoint3d position() const { assertReadEnabled(); return m_position; }
  Zcad::ErrorStatus setPosition(const ZcGePoint3d& p);
  double bulge() const { return m_bulge; }
  Zcad::ErrorStatus setBulge(double bulge);
  double startWidth() const { return m_startWidth; }
  Zcad::ErrorStatus setStartWidth(double width);
  double endWidth() const { return m_endWidth; }
  Zcad::ErrorStatus setEndWidth(double width);
  ZcDb::Vertex2dType vertexType() const { return m_type; }

  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  friend class ZcDb2dPolyline;  // draws and moves its vertices without opening each
  ZcGePoint3d m_position;
  double m_bulge = 0.0, m_startWidth = 0.0, m_endWidth = 0.0;
  ZcDb::Vertex2dType m_type = ZcDb::k2dVertex;
};

// Walks an owner's sub-objects (polyline vertices, block reference
// attributes) in order. objectId() names a sub-object in a database; entity()
// is the object itself, to be used only while its owner is open.
class KVX_PLATFORM_API ZcDbObjectIterator {
 public:
  explicit ZcDbObjectIterator(std::vector<ZcDbEntity*> entities) : m_entities(std::move(entities)) {}
  void start(bool atEnd = false) { m_index = atEnd ? static_cast<int>(m_entities.size()) - 1 : 0; }
  bool done() const { return m_index < 0 || m_index >= static_cast<int>(m_entities.size()); }
  void step(bool backwards = false) { m_index += backwards ? -1 : 1; }
  ZcDbEntity* entity() const { return done() ? nullptr : m_entities[m_index]; }
  ZcDbObjectId objectId() const { return done() ? ZcDbObjectId() : m_entities[m_index]->objectId(); }

 private:
  std::vector<ZcDbEntity*> m_entities;
  int m_index = 0;
};

// A polyline whose vertices are objects of their own (opened by id once the
// polyline is in a database).
class KVX_PLATFORM_API ZcDb2dPolyline : public ZcDbCurve {
  ZCRX_DECLARE_MEMBERS(ZcDb2dPolyline);
  ZcDb2dPolyline() = default;
  ~ZcDb2dPolyline() override;
  ZcDb2dPolyline(const ZcDb2dPolyline&) = delete;
  ZcDb2dPolyline& operator=(const ZcDb2dPolyline&) = delete;

  // Takes over a vertex that belongs to no database (needs write access); in a
  // database the vertex is then open for write.
  Zcad::ErrorStatus appendVertex(ZcDbObjectId& id, ZcDb2dVertex* vertex);
  Zcad::ErrorStatus appendVertex(ZcDb2dVertex* vertex) { ZcDbObjectId id; return appendVertex(id, vertex); }
  // The caller deletes the iterator.
  ZcDbObjectIterator* vertexIterator() const;
  int numVertices() const;
  ZcDb::Poly2dType polyType() const { return m_type; }
  Zcad::ErrorStatus setPolyType(ZcDb::Poly2dType type);
  bool isClosed() const override { return m_closed; }
  Zcad::ErrorStatus makeClosed();
  Zcad::ErrorStatus makeOpen();
  double elevation() const { return m_elevation; }
  Zcad::ErrorStatus setElevation(double elevation);
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  double thickness() const { return m_thickness; }
  Zcad::ErrorStatus setThickness(double thickness);
  double defaultStartWidth() const { return m_startWidth; }
  double defaultEndWidth() const { return m_endWidth; }
  Zcad::ErrorStatus setDefaultStartWidth(double width);
  Zcad::ErrorStatus setDefaultEndWidth(double width);

  Zcad::ErrorStatus getStartPoint(ZcGePoint3d& p) const override;
  Zcad::ErrorStatus getEndPoint(ZcGePoint3d& p) const override;
  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;
  void forEachOwned(const std::function<void(ZcDbObject*)>& visit) const override;

 private:
  std::vector<ZcDb2dVertex*> m_vertices;
  ZcDb::Poly2dType m_type = ZcDb::k2dSimplePoly;
  bool m_closed = false;
  double m_elevation = 0.0, m_thickness = 0.0, m_startWidth = 0.0, m_endWidth = 0.0;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
};

// A single-line text. Left-aligned base-line text stands at its position;
// every other alignment stands at its alignment point (fit and aligned text
// run from the position to the alignment point). Its width follows the text
// metric (kvx::host::TextWidth).
class KVX_PLATFORM_API ZcDbText : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbText);
  ZcDbText() = default;
  ZcDbText(const ZcGePoint3d& position, const char* text, ZcDbObjectId style = ZcDbObjectId(),
           double height = 0.0, double rotation = 0.0);
  ZcGePoint3d position() const { assertReadEnabled(); return m_position; }
  Zcad::ErrorStatus setPosition(const ZcGePoint3d& p);
  ZcGePoint3d alignmentPoint() const { return m_alignment; }
  Zcad::ErrorStatus setAlignmentPoint(const ZcGePoint3d& p);
  bool isDefaultAlignment() const { return m_horzMode == ZcDb::kTextLeft && m_vertMode == ZcDb::kTextBase; }
  ZcDb::TextHorzMode horizontalMode() const { return m_horzMode; }
  Zcad::ErrorStatus setHorizontalMode(ZcDb::TextHorzMode mode);
  ZcDb::TextVertMode verticalMode() const { return m_vertMode; }
  Zcad::ErrorStatus setVerticalMode(ZcDb::TextVertMode mode);
  double height() const { assertReadEnabled(); return m_height; }
  Zcad::ErrorStatus setHeight(double height);  // > 0
  double widthFactor() const { return m_widthFactor; }
  Zcad::ErrorStatus setWidthFactor(double factor);  // > 0
  double rotation() const { return m_rotation; }
  Zcad::ErrorStatus setRotation(double angle);
  double oblique() const { return m_oblique; }
  Zcad::ErrorStatus setOblique(double angle);
  ZcString textString() const { assertReadEnabled(); return m_text; }
  const char* textStringConst() const { return m_text.GetString(); }
  Zcad::ErrorStatus setTextString(const char* text);
  // The style by id (looked up in the text's database, or the working one).
  ZcDbObjectId textStyle() const;
  Zcad::ErrorStatus setTextStyle(ZcDbObjectId styleId);
  ZcString textStyleName() const { return m_style; }
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  double thickness() const { return m_thickness; }
  Zcad::ErrorStatus setThickness(double thickness);
  // Moves the position to where the alignment puts the text.
  Zcad::ErrorStatus adjustAlignment(ZcDbDatabase* database = nullptr);

  // Where the text is drawn: the left end of its base line, its direction,
  // height and width factor after alignment.
  struct Placement {
    ZcGePoint3d origin;
    ZcGeVector3d direction;
    double height = 0.0;
    double widthFactor = 1.0;
    double width = 0.0;
  };
  Placement placement() const;

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus getGeomExtents(ZcDbExtents& extents) const override;
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray& modes, ZcDbIntArray& ids) const override;
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;
  using ZcDbEntity::getGripPoints;
  using ZcDbEntity::moveGripPointsAt;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;
  void subSetDatabaseDefaults(ZcDbDatabase* database) override;

 private:
  friend struct kvx::host::DbInternals;  // (its style's name follows a rename of the style)
  ZcGePoint3d m_position, m_alignment;
  double m_height = 2.5, m_widthFactor = 1.0, m_rotation = 0.0, m_oblique = 0.0, m_thickness = 0.0;
  ZcString m_text, m_style = "Standard";
  ZcDb::TextHorzMode m_horzMode = ZcDb::kTextLeft;
  ZcDb::TextVertMode m_vertMode = ZcDb::kTextBase;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
};

// A block definition's attribute template; a block reference shows no
// attribute definition of its block, only its own attributes.
class KVX_PLATFORM_API ZcDbAttributeDefinition : public ZcDbText {
  ZCRX_DECLARE_MEMBERS(ZcDbAttributeDefinition);
  ZcDbAttributeDefinition() = default;
  ZcString tag() const { return m_tag; }
  Zcad::ErrorStatus setTag(const char* tag);  // not empty, no spaces
  ZcString prompt() const { return m_prompt; }
  Zcad::ErrorStatus setPrompt(const char* prompt);
  bool isInvisible() const { return m_invisible; }
  Zcad::ErrorStatus setInvisible(bool invisible);
  bool isConstant() const { return m_constant; }
  Zcad::ErrorStatus setConstant(bool constant);
  bool isVerifiable() const { return m_verifiable; }
  Zcad::ErrorStatus setVerifiable(bool verifiable);
  bool isPreset() const { return m_preset; }
  Zcad::ErrorStatus setPreset(bool preset);
  int16_t fieldLength() const { return m_fieldLength; }
  Zcad::ErrorStatus setFieldLength(int16_t length);

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 private:
  ZcString m_tag, m_prompt;
  bool m_invisible = false, m_constant = false, m_verifiable = false, m_preset = false;
  int16_t m_fieldLength = 0;
};

// A block reference's attribute: a tagged text owned by the reference.
class KVX_PLATFORM_API ZcDbAttribute : public ZcDbText {
  ZCRX_DECLARE_MEMBERS(ZcDbAttribute);
  ZcDbAttribute() = default;
  ZcString tag() const { return m_tag; }
  Zcad::ErrorStatus setTag(const char* tag);
  bool isInvisible() const { return m_invisible; }
  Zcad::ErrorStatus setInvisible(bool invisible);
  bool isConstant() const { return m_constant; }
  int16_t fieldLength() const { return m_fieldLength; }
  Zcad::ErrorStatus setFieldLength(int16_t length);
  // Takes the definition's text properties and tag, placed by the block transform.
  Zcad::ErrorStatus setAttributeFromBlock(const ZcDbAttributeDefinition* definition,
                                          const ZcGeMatrix3d& blockTransform);

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 private:
  ZcString m_tag;
  bool m_invisible = false, m_constant = false;
  int16_t m_fieldLength = 0;
};

// An insertion of a block definition: position, scale, rotation, and the
// attributes it owns.
class KVX_PLATFORM_API ZcDbBlockReference : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbBlockReference);
  ZcDbBlockReference() = default;
  ZcDbBlockReference(const ZcGePoint3d& position, ZcDbObjectId blockTableRecord)
      : m_position(position), m_block(blockTableRecord) {}
  ~ZcDbBlockReference() override;
  ZcDbBlockReference(const ZcDbBlockReference&) = delete;
  ZcDbBlockReference& operator=(const ZcDbBlockReference&) = delete;

  ZcDbObjectId blockTableRecord() const { return m_block; }
  Zcad::ErrorStatus setBlockTableRecord(ZcDbObjectId id);
  ZcGePoint3d position() const { assertReadEnabled(); return m_position; }
  Zcad::ErrorStatus setPosition(const ZcGePoint3d& p);
  ZcGeScale3d scaleFactors() const { return m_scale; }
  Zcad::ErrorStatus setScaleFactors(const ZcGeScale3d& scale);  // no zero factor
  double rotation() const { assertReadEnabled(); return m_rotation; }
  Zcad::ErrorStatus setRotation(double angle);
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  // Maps the block definition into the drawing: its origin to the position,
  // then scale and rotation.
  ZcGeMatrix3d blockTransform() const;

  // Takes over an attribute that belongs to no database (needs write access).
  Zcad::ErrorStatus appendAttribute(ZcDbObjectId& id, ZcDbAttribute* attribute);
  Zcad::ErrorStatus appendAttribute(ZcDbAttribute* attribute) { ZcDbObjectId id; return appendAttribute(id, attribute); }
  // The caller deletes the iterator.
  ZcDbObjectIterator* attributeIterator() const;

  bool worldDraw(ZcGiWorldDraw* mode) override;
  // The block's entities transformed into the drawing.
  Zcad::ErrorStatus explode(ZcDbVoidPtrArray& entities) const override;
  Zcad::ErrorStatus getGripPoints(ZcGePoint3dArray& points, ZcDbIntArray& modes, ZcDbIntArray& ids) const override;
  Zcad::ErrorStatus moveGripPointsAt(const ZcDbIntArray& indices, const ZcGeVector3d& offset) override;
  using ZcDbEntity::getGripPoints;
  using ZcDbEntity::moveGripPointsAt;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;
  void forEachOwned(const std::function<void(ZcDbObject*)>& visit) const override;
  // Draws the block's entities through `xform` (blockTransform(), which a
  // caller drawing many copies computes once), then the attributes.
  void drawBlockAndAttributes(ZcGiWorldDraw* mode, const ZcGeMatrix3d& xform);

 private:
  ZcGePoint3d m_position;
  ZcDbObjectId m_block;
  ZcGeScale3d m_scale;
  double m_rotation = 0.0;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
  std::vector<ZcDbAttribute*> m_attributes;
};

// A block reference repeated in rows and columns (a multiple insert): the
// copy in column c and row r is the reference moved by c times the column
// spacing and r times the row spacing along its rotated X and Y axes (the
// spacings are not scaled). The attributes belong to every copy.
class KVX_PLATFORM_API ZcDbMInsertBlock : public ZcDbBlockReference {
  ZCRX_DECLARE_MEMBERS(ZcDbMInsertBlock);
  ZcDbMInsertBlock() = default;
  int32_t columns() const { return m_columns; }
  Zcad::ErrorStatus setColumns(int32_t columns);  // >= 1
  int32_t rows() const { return m_rows; }
  Zcad::ErrorStatus setRows(int32_t rows);  // >= 1
  double columnSpacing() const { return m_columnSpacing; }
  Zcad::ErrorStatus setColumnSpacing(double spacing);
  double rowSpacing() const { return m_rowSpacing; }
  Zcad::ErrorStatus setRowSpacing(double spacing);

  bool worldDraw(ZcGiWorldDraw* mode) override;
  // The block's entities of every copy, transformed into the drawing.
  Zcad::ErrorStatus explode(ZcDbVoidPtrArray& entities) const override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;

 private:
  // The copies' axes: the reference's X and Y turned by its rotation, in the
  // plane of its normal.
  ZcGeMatrix3d copyAxes() const;
  // Moves the reference to the copy in a row and a column.
  ZcGeMatrix3d copyTransform(const ZcGeMatrix3d& axes, int32_t row, int32_t column) const;

  int32_t m_columns = 1, m_rows = 1;
  double m_columnSpacing = 0.0, m_rowSpacing = 0.0;
};

// A multiline text: lines separated by "\P" (or line breaks), each drawn as a
// text line 5/3 of the height below the one before; no word wrap.
class KVX_PLATFORM_API ZcDbMText : public ZcDbEntity {
  ZCRX_DECLARE_MEMBERS(ZcDbMText);
  enum AttachmentPoint {
    kTopLeft = 1, kTopCenter = 2, kTopRight = 3, kMiddleLeft = 4, kMiddleCenter = 5, kMiddleRight = 6,
    kBottomLeft = 7, kBottomCenter = 8, kBottomRight = 9,
  };
  ZcDbMText() = default;
  ZcGePoint3d location() const { assertReadEnabled(); return m_location; }
  Zcad::ErrorStatus setLocation(const ZcGePoint3d& p);
  double rotation() const { return m_rotation; }
  Zcad::ErrorStatus setRotation(double angle);
  double textHeight() const { return m_height; }
  Zcad::ErrorStatus setTextHeight(double height);  // > 0
  double width() const { return m_width; }
  Zcad::ErrorStatus setWidth(double width);  // >= 0
  AttachmentPoint attachment() const { return m_attachment; }
  Zcad::ErrorStatus setAttachment(AttachmentPoint attachment);
  ZcGeVector3d normal() const { return m_normal; }
  Zcad::ErrorStatus setNormal(const ZcGeVector3d& normal);
  ZcDbObjectId textStyle() const;
  Zcad::ErrorStatus setTextStyle(ZcDbObjectId styleId);
  ZcString textStyleName() const { return m_style; }
  // The text with its formatting codes.
  ZcString contents() const { assertReadEnabled(); return m_contents; }
  Zcad::ErrorStatus setContents(const char* text);
  // The plain text: formatting codes removed, paragraphs as line breaks.
  ZcString text() const;

  bool worldDraw(ZcGiWorldDraw* mode) override;
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override;
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override;

 protected:
  Zcad::ErrorStatus subTransformBy(const ZcGeMatrix3d& xform) override;
  void subSetDatabaseDefaults(ZcDbDatabase* database) override;

 private:
  friend struct kvx::host::DbInternals;  // (its style's name follows a rename of the style)
  ZcGePoint3d m_location;
  double m_rotation = 0.0, m_height = 2.5, m_width = 0.0;
  AttachmentPoint m_attachment = kTopLeft;
  ZcGeVector3d m_normal{0.0, 0.0, 1.0};
  ZcString m_style = "Standard", m_contents;
};

// The host's table entity. The system only tells it apart by its class.
class KVX_PLATFORM_API ZcDbTable : public ZcDbBlockReference {
  ZCRX_DECLARE_MEMBERS(ZcDbTable);
  ZcDbTable() = default;
};

namespace kvx {
namespace host {
// Removes the formatting codes of multiline text: \P becomes a line break,
// \~ a space, \\ \{ \} their character; {, } and codes such as \H2; vanish.
KVX_PLATFORM_API std::string PlainMText(const char* contents);
}  // namespace host
}  // namespace kvx
