// A custom entity class of the tests and a drawing with every standard
// entity kind, shared by the drawing-file and picture tests.
#pragma once

#include <string>
#include <vector>

#include "host_fixture.h"

// A custom entity that files one field of every item type of the drawing
// filer, and draws a circle with its label.
class TestMarker : public ZcDbEntity {
 public:
  ZCRX_DECLARE_MEMBERS(TestMarker);
  // A function-local static, so Register, Unregister, desc() and isA() all share one class
  // pointer; it stays null until Register runs and after Unregister.
  static ZcRxClass*& Descriptor() {
    static ZcRxClass* descriptor = nullptr;
    return descriptor;
  }
  static void Register() {
    // Creates the runtime class with Create as its factory and "GxDbEntity" as its parent name; it
    // must run before any marker is appended to or read into a drawing.
    Descriptor() = newZcRxClass("TestMarker", "GxDbEntity", 27, 25, 1, &Create, "KVXTESTMARKER", "KVX_TESTS");
  }
  static void Unregister() {
    // Resetting to null after the delete lets a later Register start again, and leaves desc() and
    // isA() returning null meanwhile.
    deleteZcRxClass(Descriptor());
    Descriptor() = nullptr;
  }
  static ZcRxObject* Create() { return new TestMarker(); }

  // Every field down to points is filed by dwgOutFields and read back by dwgInFields in this same
  // order.
  bool flag = false;
  int16_t i16 = 0;
  uint16_t u16 = 0;
  int32_t i32 = 0;
  uint32_t u32 = 0;
  double value = 1.0;
  ZcGePoint2d p2;
  ZcGePoint3d p3;
  ZcGeVector3d v3;
  ZcGeScale3d s3;
  ZcString label;
  // Filed with its length before it, and refused on read when that length is over 1 MiB.
  std::string bytes;
  // Filed as both a hard and a soft pointer, but only the hard one is read back into it.
  ZcDbObjectId target;
  std::vector<ZcGePoint3d> points;
  bool drawsAll = false;  // not filed: the drawing of the proxy graphics tests
  int zigzag = 0;         // not filed: the points of a zigzag drawn besides, for the draw budget tests

  bool worldDraw(ZcGiWorldDraw* mode) override {
    assertReadEnabled();
    // The circle's radius is value, so a default marker draws a circle of radius 1 about p3.
    mode->geometry().circle(p3, value, ZcGeVector3d::kZAxis);
    mode->geometry().text(p3, ZcGeVector3d::kZAxis, ZcGeVector3d::kXAxis, 2.5, 1.0, 0.0, label);
    if (drawsAll) DrawAll(mode);
    if (zigzag > 0) {
      std::vector<ZcGePoint3d> path;
      path.reserve(zigzag);
      // The points alternate on two rows one unit apart: zigzag = 4 gives offsets (0,0), (1,1),
      // (2,0) and (3,1) from p3.
      for (int i = 0; i < zigzag; ++i) path.push_back(p3 + ZcGeVector3d(i, i % 2, 0));
      mode->geometry().polyline(static_cast<uint32_t>(path.size()), path.data());
    }
    return true;
  }
  // Every kind of primitive, with every trait changed between them.
  void DrawAll(ZcGiWorldDraw* mode) const {
    ZcGiWorldGeometry& g = mode->geometry();
    ZcGiSubEntityTraits& t = mode->subEntityTraits();
    ZcGePoint3d path[] = {p3 + ZcGeVector3d(1, 0, 0), p3 + ZcGeVector3d(4, 2, 0), p3 + ZcGeVector3d(6, -1, 0.5)};
    t.setColor(1);
    t.setLineWeight(ZcDb::kLnWt050);
    g.polyline(3, path);
    ZcDbObjectId layer, linetype;
    ZcDbLayerTable* layers = nullptr;
    ZcDbLinetypeTable* linetypes = nullptr;
    // Both lookups go by name; when a table cannot be opened or lacks the name, the id stays null
    // and that trait is left unchanged below.
    if (zcdbOpenObject(layers, database()->layerTableId(), ZcDb::kForRead) == Zcad::eOk) {
      layers->getAt("Стены", layer);
      layers->close();
    }
    if (zcdbOpenObject(linetypes, database()->linetypeTableId(), ZcDb::kForRead) == Zcad::eOk) {
      linetypes->getAt("OSEVAYA", linetype);
      linetypes->close();
    }
    if (!layer.isNull()) t.setLayer(layer);
    if (!linetype.isNull()) t.setLineType(linetype);
    t.setLineTypeScale(0.5);
    ZcCmColor rgb;
    rgb.setRGB(10, 200, 30);
    t.setTrueColor(rgb);
    t.setFillType(kZcGiFillAlways);
    ZcGePoint3d square[] = {p3, p3 + ZcGeVector3d(2, 0, 0), p3 + ZcGeVector3d(2, 2, 0), p3 + ZcGeVector3d(0, 2, 0)};
    // Both polygons share one array: the second takes only its first three corners, drawing a
    // triangle.
    g.polygon(4, square);
    g.polygon(3, square);
    t.setFillType(kZcGiFillNever);
    t.setColor(0);
    t.setThickness(1.5);
    // The normal (0, 0.6, 0.8) already has unit length, since 0.36 + 0.64 = 1; the next arc is
    // given a negative last argument.
    g.circularArc(p3, 3.0, ZcGeVector3d(0, 0.6, 0.8), ZcGeVector3d(1, 0, 0), 2.0);
    g.circularArc(p3, 2.0, ZcGeVector3d::kZAxis, ZcGeVector3d(0, 1, 0), -1.0);
    t.setLineWeight(ZcDb::kLnWtByBlock);
    g.text(p3 + ZcGeVector3d(0, -5, 0), ZcGeVector3d::kZAxis, ZcGeVector3d(1, 1, 0), 3.5, 0.8, 0.25,
           "Узел \xF0\x9F\x98\x80 ½");
  }
  // The write order here and the read order in dwgInFields must match item for item, or every
  // later field is read from the wrong place.
  Zcad::ErrorStatus dwgOutFields(ZcDbDwgFiler* filer) const override {
    ZcDbEntity::dwgOutFields(filer);
    filer->writeBool(flag);
    filer->writeInt16(i16);
    filer->writeUInt16(u16);
    filer->writeInt32(i32);
    filer->writeUInt32(u32);
    filer->writeDouble(value);
    filer->writePoint2d(p2);
    filer->writePoint3d(p3);
    filer->writeVector3d(v3);
    filer->writeScale3d(s3);
    filer->writeString(label);
    // The size goes first so that the reader knows how many bytes follow.
    filer->writeUInt32(static_cast<uint32_t>(bytes.size()));
    filer->writeBytes(bytes.data(), bytes.size());
    filer->writeHardPointerId(target);
    filer->writeSoftPointerId(target);
    // Null ownership ids are filed only so the filer handles those item kinds; the reader throws
    // them away.
    filer->writeHardOwnershipId(ZcDbObjectId());
    filer->writeSoftOwnershipId(ZcDbObjectId());
    filer->writeInt32(static_cast<int32_t>(points.size()));
    for (const ZcGePoint3d& p : points) filer->writePoint3d(p);
    return filer->filerStatus();
  }
  Zcad::ErrorStatus dwgInFields(ZcDbDwgFiler* filer) override {
    ZcDbEntity::dwgInFields(filer);
    filer->readBool(&flag);
    filer->readInt16(&i16);
    filer->readUInt16(&u16);
    filer->readInt32(&i32);
    filer->readUInt32(&u32);
    filer->readDouble(&value);
    filer->readPoint2d(&p2);
    filer->readPoint3d(&p3);
    filer->readVector3d(&v3);
    filer->readScale3d(&s3);
    filer->readString(label);
    uint32_t size = 0;
    filer->readUInt32(&size);
    // The limit of 1048576 bytes is checked before the buffer is allocated, so a bad size never
    // causes a huge allocation.
    if (size > (1u << 20)) return Zcad::eFilerError;  // more than a marker ever holds
    std::string read(size, '\0');
    filer->readBytes(&read[0], size);
    bytes = read;
    ZcDbObjectId ignored;
    filer->readHardPointerId(&target);
    filer->readSoftPointerId(&ignored);
    filer->readHardOwnershipId(&ignored);
    filer->readSoftOwnershipId(&ignored);
    int32_t count = 0;
    filer->readInt32(&count);
    points.clear();
    // The loop also stops once the filer reports an error, and a count of zero or below reads no
    // points.
    for (int32_t i = 0; i < count && filer->filerStatus() == Zcad::eOk; ++i) {
      ZcGePoint3d p;
      filer->readPoint3d(&p);
      points.push_back(p);
    }
    return filer->filerStatus();
  }
  // DXF output carries only the subclass marker: none of the fields above appear in it.
  Zcad::ErrorStatus dxfOutFields(ZcDbDxfFiler* filer) const override {
    ZcDbEntity::dxfOutFields(filer);
    filer->writeItem(100, "TestMarker");
    return filer->filerStatus();
  }
};

// Both return the shared descriptor, so they are null before Register and after Unregister.
inline ZcRxClass* TestMarker::desc() { return Descriptor(); }
inline ZcRxClass* TestMarker::isA() const { return Descriptor(); }

// A drawing of every kind the host keeps in drawing files.
class SampleDrawing : public HostDrawing {
 protected:
  void SetUp() override {
    HostDrawing::SetUp();
    // The class is registered only after the base setup, and every test that calls Fill depends on
    // this, since Fill appends a TestMarker.
    TestMarker::Register();
  }
  void TearDown() override {
    HostDrawing::TearDown();
    // The class is unregistered only after the base teardown, so whatever that teardown does to
    // markers still finds their class.
    TestMarker::Unregister();
  }

  // Adds a record to one of the drawing's tables and closes it.
  template <class Table>
  ZcDbObjectId Add(ZcDbObjectId tableId, ZcDbSymbolTableRecord* record) {
    Table* table = nullptr;
    // EXPECT rather than ASSERT, so a failed open or add is reported while the method goes on and
    // still returns an id, which stays null when add fails.
    EXPECT_EQ(zcdbOpenObject(table, tableId, ZcDb::kForWrite), Zcad::eOk);
    ZcDbObjectId id;
    EXPECT_EQ(table->add(id, record), Zcad::eOk);
    // The record is closed before its table, once the table has taken it.
    record->close();
    table->close();
    return id;
  }

  ZcDbObjectId Layer(const char* name, int color, bool off = false) {
    auto* layer = new ZcDbLayerTableRecord();
    layer->setName(name);
    ZcCmColor c;
    // The colour index is narrowed to 16 bits; every layer made here draws with the continuous
    // linetype.
    c.setColorIndex(static_cast<uint16_t>(color));
    layer->setColor(c);
    layer->setIsOff(off);
    layer->setLinetypeObjectId(db.continuousLinetype());
    return Add<ZcDbLayerTable>(db.layerTableId(), layer);
  }

  // Fills the drawing; the custom marker points at the first line.
  void Fill() {
    auto* dashed = new ZcDbLinetypeTableRecord();
    dashed->setName("OSEVAYA");
    dashed->setComments("Осевая ___ . ___");
    dashed->setNumDashes(4);
    // The pattern comes out as 12.5, -3.0, 1.0, -3.0: odd indexes are gaps (negative lengths) and
    // the first dash is the long one.
    for (int i = 0; i < 4; ++i) dashed->setDashLengthAt(i, i % 2 ? -3.0 : (i ? 1.0 : 12.5));
    ZcDbObjectId dashedId = Add<ZcDbLinetypeTable>(db.linetypeTableId(), dashed);
    auto* walls = new ZcDbLayerTableRecord();
    walls->setName("Стены");
    ZcCmColor rgb;
    rgb.setRGB(200, 100, 50);
    walls->setColor(rgb);
    walls->setLinetypeObjectId(dashedId);
    walls->setLineWeight(ZcDb::kLnWt050);
    walls->setIsLocked(true);
    // This locked, dashed layer also becomes the current layer below.
    ZcDbObjectId wallsId = Add<ZcDbLayerTable>(db.layerTableId(), walls);
    Layer("Скрытый", 3, true);
    auto* gost = new ZcDbTextStyleTableRecord();
    gost->setName("GOST A");
    gost->setFileName("gost_a.shx");
    gost->setXScale(0.8);
    // 15 degrees turned into radians, about 0.2618.
    gost->setObliquingAngle(15.0 * kvx::host::kPi / 180.0);
    ZcDbObjectId gostId = Add<ZcDbTextStyleTable>(db.textStyleTableId(), gost);
    EXPECT_EQ(zcdbRegApp("APP_KALVEX"), RTNORM);
    db.setAunits(1);
    db.setDimscale(2.0);
    db.setLtscale(0.5);
    db.setClayer(wallsId);
    db.setTextsize(3.5);

    auto* line = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(100, 0, 0));
    line->setColorIndex(1);
    line->setLineWeight(ZcDb::kLnWt035);
    line->setLinetype("OSEVAYA");
    line->setLinetypeScale(2.0);
    const double at[3] = {1.5, -2.25, 0.0};
    // The groups are a string, a real, a 16-bit 7, a 32-bit 70000 that does not fit in 16 bits,
    // and a point; the final 0 ends the list.
    resbuf* xdata = zcutBuildList(1001, "APP_KALVEX", 1000, "Отметка ±0.000", 1040, 0.1, 1070, 7, 1071, 70000,
                                  1010, at, 0);
    line->setXData(xdata);
    // The entity has been given the list, so the built copy is released here.
    zcutRelRb(xdata);
    // Kept so the marker below can point at this line.
    lineId = Append(line);

    // The normal is normalised from a vector of length sqrt(0.89).
    auto* circle = new ZcDbCircle(ZcGePoint3d(10, 20, 5), ZcGeVector3d(0.3, 0.4, 0.8).normal(), 4.0);
    circle->setLayer("Стены");
    Append(circle);
    auto* arc = new ZcDbArc(ZcGePoint3d(30, 0, 0), 5.0, 0.25, 2.5);
    arc->setColorIndex(0);
    Append(arc);

    auto* lw = new ZcDbPolyline();
    // The first vertex widens from 0.5 to 1.0; the next one's bulge of 0.4142 is about tan(22.5°),
    // a quarter-circle segment.
    lw->addVertexAt(0, ZcGePoint2d(0, 0), 0.0, 0.5, 1.0);
    lw->addVertexAt(1, ZcGePoint2d(10, 0), 0.4142);
    lw->addVertexAt(2, ZcGePoint2d(10, 10));
    lw->setClosed(true);
    lw->setElevation(2.0);
    Append(lw);

    auto* pline = new ZcDb2dPolyline();
    for (const ZcGePoint3d& p : {ZcGePoint3d(0, 30, 0), ZcGePoint3d(20, 30, 0), ZcGePoint3d(20, 40, 0)})
      pline->appendVertex(new ZcDb2dVertex(p, p.x == 20 && p.y == 30 ? 0.5 : 0.0, 0.2, 0.3));
    pline->makeClosed();
    pline->setPolyType(ZcDb::k2dCubicSplinePoly);
    Append(pline);

    Append(new ZcDbText(ZcGePoint3d(0, 50, 0), "План этажа", gostId, 5.0, 0.0));
    auto* aligned = new ZcDbText(ZcGePoint3d(0, 60, 0), "Ось 1", ZcDbObjectId(), 2.5, 0.3);
    aligned->setHorizontalMode(ZcDb::kTextMid);
    aligned->setVerticalMode(ZcDb::kTextVertMid);
    aligned->setAlignmentPoint(ZcGePoint3d(5, 62, 0));
    aligned->setOblique(0.1);
    Append(aligned);

    auto* mtext = new ZcDbMText();
    mtext->setLocation(ZcGePoint3d(40, 50, 0));
    // Paragraph breaks, an inline height change, 300 filler characters and a \U+ escape all go
    // into one string.
    mtext->setContents(("Примечание:\\P1. {\\H2;Бетон} B25\\P" + std::string(300, 'x') + "\\U+0041").c_str());
    mtext->setAttachment(ZcDbMText::kMiddleCenter);
    mtext->setRotation(0.5);
    mtext->setWidth(60.0);
    Append(mtext);

    // A block with an attribute definition, and a reference to it with its attribute.
    auto* mark = new ZcDbBlockTableRecord();
    mark->setName("Марка");
    // The origin matches the circle's centre, so the block's base point lies at its middle.
    mark->setOrigin(ZcGePoint3d(1, 1, 0));
    mark->appendZcDbEntity(new ZcDbCircle(ZcGePoint3d(1, 1, 0), ZcGeVector3d::kZAxis, 2.0));
    auto* def = new ZcDbAttributeDefinition();
    def->setTag("NUM");
    def->setPrompt("Номер");
    def->setTextString("1");
    def->setPosition(ZcGePoint3d(0, 0, 0));
    def->setVerifiable(true);
    mark->appendZcDbEntity(def);
    markId = Add<ZcDbBlockTable>(db.blockTableId(), mark);
    auto* ref = new ZcDbBlockReference(ZcGePoint3d(60, 0, 0), markId);
    ref->setScaleFactors(ZcGeScale3d(2, 2, 2));
    ref->setRotation(0.75);
    auto* attribute = new ZcDbAttribute();
    // The attribute takes its tag and place from the definition through the reference's transform,
    // then its value is changed to "12".
    attribute->setAttributeFromBlock(def, ref->blockTransform());
    attribute->setTextString("12");
    ref->appendAttribute(attribute);
    Append(ref);
    auto* table = new ZcDbTable();
    // The table is built on the same block as the reference above.
    table->setBlockTableRecord(markId);
    table->setPosition(ZcGePoint3d(80, 0, 0));
    Append(table);

    auto* hatch = new ZcDbHatch();
    hatch->setPattern(ZcDbHatch::kPreDefined, "ANSI31");
    hatch->setPatternScale(2.0);
    hatch->setPatternAngle(0.2);
    ZcGePoint2dArray square;
    for (const ZcGePoint2d& p : {ZcGePoint2d(0, -30), ZcGePoint2d(20, -30), ZcGePoint2d(20, -10), ZcGePoint2d(0, -10)})
      square.append(p);
    ZcGeDoubleArray bulges;
    for (double b : {0.0, 0.5, 0.0, 0.0}) bulges.append(b);
    // Only the second edge of the outer loop is curved (bulge 0.5); the solid hatch below reuses
    // the corners with no bulges.
    hatch->appendLoop(ZcDbHatch::kExternal, square, bulges);
    Append(hatch);
    auto* solid = new ZcDbHatch();
    solid->setPattern(ZcDbHatch::kPreDefined, "SOLID");
    solid->appendLoop(ZcDbHatch::kDefault, square, ZcGeDoubleArray());
    solid->setColorIndex(5);
    Append(solid);

    auto* rotated = new ZcDbRotatedDimension(0.0, ZcGePoint3d(0, -50, 0), ZcGePoint3d(30, -50, 0), ZcGePoint3d(0, -60, 0));
    rotated->setDimscale(3.0);
    rotated->setDimlfac(2.5);
    Append(rotated);
    auto* alignedDim = new ZcDbAlignedDimension(ZcGePoint3d(0, -70, 0), ZcGePoint3d(30, -80, 0), ZcGePoint3d(0, -90, 0));
    // In "<> мм" the brackets stand for the measured length.
    alignedDim->setDimensionText("<> мм");
    alignedDim->setDimscale(2.0);
    Append(alignedDim);
    auto* angular = new ZcDb3PointAngularDimension();
    angular->setCenterPoint(ZcGePoint3d(50, -50, 0));
    angular->setXLine1Point(ZcGePoint3d(60, -50, 0));
    angular->setXLine2Point(ZcGePoint3d(50, -40, 0));
    angular->setArcPoint(ZcGePoint3d(57, -43, 0));
    angular->setDimscale(2.0);
    Append(angular);

    auto* marker = new TestMarker();
    marker->p3 = ZcGePoint3d(70, 70, 0);
    marker->value = 3.0;
    marker->label = "Узел 1";
    // Written as a hard pointer, this links the marker to the first line across a save and a read.
    marker->target = lineId;
    Append(marker);

    ZcDbBlockTableRecord* paper = nullptr;
    // A frame line in paper space, so the drawing holds entities in both spaces.
    zcdbOpenObject(paper, db.paperSpaceId(), ZcDb::kForWrite);
    auto* frame = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(420, 0, 0));
    paper->appendZcDbEntity(frame);
    frame->close();
    paper->close();
  }

  // Both are set by Fill and stay null in tests that do not call it.
  ZcDbObjectId lineId, markId;
};
