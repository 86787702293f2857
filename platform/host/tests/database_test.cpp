/*
 * Tests of the host's drawing database, each run on a fresh drawing `db` supplied by the
 * `HostDrawing` fixture. Most tests open an object by id, act on it and close it again, and check
 * both the error codes and the visible effect. Areas covered: a new drawing's standard records and
 * header, the read/write/notify open rules, access checks on closed objects, how entities and
 * records join the drawing, the name index of symbol tables, entity properties, handles, cloning,
 * extended data, and ownership of sub-objects. `Append` adds an entity to the drawing and yields
 * its id.
 */
#include "host_fixture.h"

namespace {

using Database = HostDrawing;

TEST_F(Database, NewDrawingHoldsTheStandardRecordsAndHeader) {
  ZcDbBlockTable* blocks = nullptr;
  // The block table comes back open for read, so every table or record fetched here is closed
  // before the next is opened.
  ASSERT_EQ(db.getBlockTable(blocks), Zcad::eOk);
  EXPECT_TRUE(blocks->has("*Model_Space"));
  EXPECT_TRUE(blocks->has("*paper_space"));  // names compare without case
  blocks->close();
  ZcDbLinetypeTable* linetypes = nullptr;
  ASSERT_EQ(db.getLinetypeTable(linetypes), Zcad::eOk);
  for (const char* name : {"ByLayer", "ByBlock", "Continuous"}) EXPECT_TRUE(linetypes->has(name)) << name;
  EXPECT_FALSE(linetypes->has("OSEVAYA"));
  linetypes->close();
  ZcDbLayerTableRecord* layer0 = nullptr;
  // In a new drawing the current layer id points at layer "0", which starts with colour index 7.
  ASSERT_EQ(zcdbOpenObject(layer0, db.clayer(), ZcDb::kForRead), Zcad::eOk);
  EXPECT_STREQ(layer0->name(), "0");
  EXPECT_EQ(layer0->color().colorIndex(), 7);
  layer0->close();
  EXPECT_EQ(db.aunits(), 0);
  EXPECT_EQ(db.dimscale(), 1.0);
  EXPECT_EQ(db.ltscale(), 1.0);
  // Out-of-range header values are refused with eInvalidInput: angular units 5, a negative
  // dimension scale and a zero linetype scale. A positive dimension scale such as 2.5 is accepted
  // and read back.
  EXPECT_EQ(db.setAunits(5), Zcad::eInvalidInput);
  EXPECT_EQ(db.setDimscale(-1.0), Zcad::eInvalidInput);
  EXPECT_EQ(db.setLtscale(0.0), Zcad::eInvalidInput);
  EXPECT_EQ(db.setDimscale(2.5), Zcad::eOk);
  EXPECT_EQ(db.dimscale(), 2.5);
  ZcDbDictionary* styles = nullptr;
  ASSERT_EQ(db.getTableStyleDictionary(styles), Zcad::eOk);
  styles->close();
}

TEST_F(Database, OpenAndCloseProtocol) {
  ZcDbObjectId id = Append(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(10, 0, 0)));
  ZcDbObject *a = nullptr, *b = nullptr, *w = nullptr;
  ASSERT_EQ(zcdbOpenObject(a, id, ZcDb::kForRead), Zcad::eOk);
  // Any number of readers may hold the object at once. A writer is refused while a reader holds
  // it, and its output pointer stays null.
  ASSERT_EQ(zcdbOpenObject(b, id, ZcDb::kForRead), Zcad::eOk);  // readers share
  EXPECT_EQ(zcdbOpenObject(w, id, ZcDb::kForWrite), Zcad::eWasOpenForRead);
  EXPECT_EQ(w, nullptr);
  // An upgrade fails while a second reader still holds the object, and succeeds once `b` has
  // closed and `a` is the only reader.
  EXPECT_EQ(a->upgradeOpen(), Zcad::eHadMultipleReaders);
  EXPECT_EQ(b->close(), Zcad::eOk);
  EXPECT_EQ(a->upgradeOpen(), Zcad::eOk);
  EXPECT_TRUE(a->isWriteEnabled());
  // While the object is open for write, both a further read open and a further write open are
  // refused with eWasOpenForWrite.
  EXPECT_EQ(zcdbOpenObject(b, id, ZcDb::kForRead), Zcad::eWasOpenForWrite);
  EXPECT_EQ(zcdbOpenObject(b, id, ZcDb::kForWrite), Zcad::eWasOpenForWrite);
  EXPECT_EQ(a->downgradeOpen(), Zcad::eOk);
  EXPECT_FALSE(a->isWriteEnabled());
  EXPECT_EQ(a->close(), Zcad::eOk);
  // After the first close the object is no longer open, so a second close reports eNotOpenForRead.
  EXPECT_EQ(a->close(), Zcad::eNotOpenForRead);

  ZcDbObject* n = nullptr;
  // A notify open excludes both a write open and a second notify open.
  ASSERT_EQ(zcdbOpenObject(n, id, ZcDb::kForNotify), Zcad::eOk);
  EXPECT_EQ(zcdbOpenObject(w, id, ZcDb::kForWrite), Zcad::eWasOpenForNotify);
  EXPECT_EQ(zcdbOpenObject(w, id, ZcDb::kForNotify), Zcad::eWasOpenForNotify);
  n->close();

  EXPECT_EQ(zcdbOpenObject(a, ZcDbObjectId(), ZcDb::kForRead), Zcad::eNullObjectId);
  ZcDbText* text = nullptr;
  // The line exists but is not a text, so a typed open fails with eNotThatKindOfClass rather than
  // handing back a pointer of the wrong type.
  EXPECT_EQ(zcdbOpenObject(text, id, ZcDb::kForRead), Zcad::eNotThatKindOfClass);
  ZcDbEntity* entity = nullptr;
  ASSERT_EQ(zcdbOpenZcDbEntity(entity, id, ZcDb::kForWrite), Zcad::eOk);
  EXPECT_EQ(entity->erase(), Zcad::eOk);
  // Erasing an object twice reports eWasErased the second time.
  EXPECT_EQ(entity->erase(), Zcad::eWasErased);
  entity->close();
  EXPECT_TRUE(id.isErased());
  // An erased object opens only when the last argument asks for erased objects to be included.
  EXPECT_EQ(zcdbOpenZcDbEntity(entity, id, ZcDb::kForRead), Zcad::eWasErased);
  ASSERT_EQ(zcdbOpenZcDbEntity(entity, id, ZcDb::kForRead, true), Zcad::eOk);
  entity->close();
}

// An object may be used freely through its pointer until it joins the drawing. After that, any
// access while it is closed throws ZcRxFatalError. A read open allows getters but not setters, and
// erase reports eNotOpenForWrite instead of throwing.
TEST_F(Database, AccessChecksStopTheHostOnAClosedObject) {
  auto* line = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1, 0, 0));
  EXPECT_NO_THROW(line->setStartPoint(ZcGePoint3d(2, 0, 0)));  // outside a database it is the creator's
  ZcDbObjectId id = Append(line);
  EXPECT_THROW(line->startPoint(), ZcRxFatalError);
  EXPECT_THROW(line->setStartPoint(ZcGePoint3d(3, 0, 0)), ZcRxFatalError);
  ZcDbLine* opened = nullptr;
  ASSERT_EQ(zcdbOpenObject(opened, id, ZcDb::kForRead), Zcad::eOk);
  // The open hands back the very object that was appended, not a copy.
  EXPECT_EQ(opened, line);
  EXPECT_NO_THROW(opened->startPoint());
  EXPECT_THROW(opened->setStartPoint(ZcGePoint3d(3, 0, 0)), ZcRxFatalError);
  EXPECT_EQ(opened->erase(), Zcad::eNotOpenForWrite);
  opened->close();
}

TEST_F(Database, EntitiesJoinTheDatabaseWithTheirRecordAndIteratorsSkipErased) {
  auto* block = new ZcDbBlockTableRecord();
  ASSERT_EQ(block->setName("OBJ1205"), Zcad::eOk);
  auto* first = new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(1, 0, 0));
  auto* second = new ZcDbCircle(ZcGePoint3d(0, 0, 0), ZcGeVector3d::kZAxis, 2.0);
  ZcDbObjectId none;
  // A block record that is outside the drawing accepts entities but can give them no id yet.
  ASSERT_EQ(block->appendZcDbEntity(none, first), Zcad::eOk);
  EXPECT_TRUE(none.isNull());  // not in a database yet
  ASSERT_EQ(block->appendZcDbEntity(second), Zcad::eOk);
  // An entity already held by the record cannot be appended a second time.
  EXPECT_EQ(block->appendZcDbEntity(first), Zcad::eAlreadyInDb);

  ZcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(db.getBlockTable(blocks, ZcDb::kForWrite), Zcad::eOk);
  ZcDbObjectId blockId;
  // Adding the record to the table gives each held entity an id, an owner and the database. The
  // record itself stays open for write, while its entities join closed.
  ASSERT_EQ(blocks->add(blockId, block), Zcad::eOk);
  auto* duplicate = new ZcDbBlockTableRecord();
  duplicate->setName("obj1205");
  // Names compare without case, so "obj1205" duplicates "OBJ1205". A refused record still belongs
  // to the caller, which deletes it.
  EXPECT_EQ(blocks->add(duplicate), Zcad::eDuplicateRecordName);
  delete duplicate;
  auto* layer = new ZcDbLayerTableRecord();
  // The block table accepts only block records; a layer record is refused with eWrongObjectType.
  EXPECT_EQ(blocks->add(layer), Zcad::eWrongObjectType);
  delete layer;
  blocks->close();
  EXPECT_TRUE(block->isWriteEnabled());  // added records are open for write
  EXPECT_FALSE(first->objectId().isNull());
  EXPECT_EQ(first->ownerId(), blockId);
  EXPECT_EQ(first->database(), &db);
  EXPECT_FALSE(first->isWriteEnabled());  // joined closed
  block->close();

  ZcDbEntity* entity = nullptr;
  ASSERT_EQ(zcdbOpenZcDbEntity(entity, first->objectId(), ZcDb::kForWrite), Zcad::eOk);
  entity->erase();
  entity->close();
  ZcDbBlockTableRecord* opened = nullptr;
  ASSERT_EQ(zcdbOpenObject(opened, blockId, ZcDb::kForRead), Zcad::eOk);
  ZcDbBlockTableRecordIterator* it = nullptr;
  opened->newIterator(it);
  std::vector<ZcDbObjectId> seen;
  // The iterator skips the erased line, so only the circle's id is collected.
  for (; !it->done(); it->step()) {
    ZcDbObjectId id;
    it->getEntityId(id);
    seen.push_back(id);
  }
  delete it;
  opened->close();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], second->objectId());
}

TEST_F(Database, SymbolTableNamesAndProtectedRecords) {
  ZcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
  struct Case {
    const char* name;
    Zcad::ErrorStatus expected;
  } const cases[] = {{"Стены", Zcad::eOk}, {"", Zcad::eInvalidSymbolTableName}, {"a<b", Zcad::eInvalidSymbolTableName},
                     {"x*y", Zcad::eInvalidSymbolTableName}, {"СТЕНЫ", Zcad::eDuplicateRecordName}};
  for (const Case& c : cases) {
    auto* record = new ZcDbLayerTableRecord();
    record->setName(c.name);
    Zcad::ErrorStatus es = layers->add(record);
    EXPECT_EQ(es, c.expected) << c.name;
    // A record the table accepted is held open for write and must be closed. A refused record was
    // never taken by the table and is deleted here.
    if (es == Zcad::eOk)
      record->close();
    else
      delete record;
  }
  ZcDbLayerTableRecord* zero = nullptr;
  ASSERT_EQ(layers->getAt("0", zero, ZcDb::kForWrite), Zcad::eOk);
  // Layer "0" and the linetype "Continuous" are protected: erasing them fails with
  // eCannotBeErasedByCaller even when they are open for write.
  EXPECT_EQ(zero->erase(), Zcad::eCannotBeErasedByCaller);
  zero->close();
  layers->close();
  ZcDbLinetypeTableRecord* continuous = nullptr;
  ASSERT_EQ(zcdbOpenObject(continuous, db.continuousLinetype(), ZcDb::kForWrite), Zcad::eOk);
  EXPECT_EQ(continuous->erase(), Zcad::eCannotBeErasedByCaller);
  continuous->close();
}

// Names are found through the table's index: after a rename, after erasing,
// and for a name added again once the first record of it was erased.
TEST_F(Database, SymbolTableIndexFollowsRenamesAndErasing) {
  ZcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
  // The table leaves each added record open for write, so the helper closes it and returns only
  // the id.
  auto add = [&](const char* name) {
    auto* record = new ZcDbLayerTableRecord();
    record->setName(name);
    ZcDbObjectId id;
    EXPECT_EQ(layers->add(id, record), Zcad::eOk) << name;
    record->close();
    return id;
  };
  ZcDbObjectId first = add("Оси"), other = add("Стены");
  ZcDbLayerTableRecord* record = nullptr;
  ASSERT_EQ(zcdbOpenObject(record, first, ZcDb::kForWrite), Zcad::eOk);
  // A rename is checked against the index too, so a case variant of another record's name is
  // refused.
  EXPECT_EQ(record->setName("СТЕНЫ"), Zcad::eDuplicateRecordName);
  EXPECT_EQ(record->setName("Разрезы"), Zcad::eOk);
  record->close();
  ZcDbObjectId id;
  // After the rename the old name no longer finds the record, and the new name does in any case.
  EXPECT_EQ(layers->getAt("оси", id), Zcad::eKeyNotFound);
  EXPECT_EQ(layers->getAt("РАЗРЕЗЫ", id), Zcad::eOk);
  EXPECT_EQ(id, first);
  ASSERT_EQ(zcdbOpenObject(record, other, ZcDb::kForWrite), Zcad::eOk);
  EXPECT_EQ(record->erase(), Zcad::eOk);
  record->close();
  // An erased record drops out of the index both by name and by id. Passing true as the third
  // argument to getAt still finds it.
  EXPECT_FALSE(layers->has("Стены"));
  EXPECT_FALSE(layers->has(other));
  EXPECT_EQ(layers->getAt("Стены", id, true), Zcad::eOk);
  EXPECT_EQ(id, other);
  // Once "Стены" is erased its name is free again, and lookups then give the new record, not the
  // erased one.
  ZcDbObjectId again = add("стены");
  EXPECT_EQ(layers->getAt("СТЕНЫ", id), Zcad::eOk);
  EXPECT_EQ(id, again);
  EXPECT_TRUE(layers->has(again));
  // has(id) answers only for records of this table; the model space block record is not a layer.
  EXPECT_FALSE(layers->has(db.modelSpaceId()));  // a record of another table
  layers->close();
}

TEST_F(Database, EntityPropertiesFollowTheDrawingsTables) {
  // A linetype can be added (the axis grid asks for "OSEVAYA").
  ZcDbLinetypeTable* linetypes = nullptr;
  ASSERT_EQ(db.getLinetypeTable(linetypes, ZcDb::kForWrite), Zcad::eOk);
  auto* axis = new ZcDbLinetypeTableRecord();
  axis->setName("OSEVAYA");
  axis->setComments("Осевая");
  axis->setNumDashes(4);
  // The pattern traces as i=0 → 25.0, i=1 → -3.0, i=2 → 2.0, i=3 → -3.0. Odd positions are gaps
  // (negative), even positions are dashes.
  for (int i = 0; i < 4; ++i) axis->setDashLengthAt(i, i % 2 ? -3.0 : (i ? 2.0 : 25.0));
  ZcDbObjectId axisId;
  ASSERT_EQ(linetypes->add(axisId, axis), Zcad::eOk);
  axis->close();
  linetypes->close();
  ZcDbLayerTable* layers = nullptr;
  ASSERT_EQ(db.getLayerTable(layers, ZcDb::kForWrite), Zcad::eOk);
  auto* hidden = new ZcDbLayerTableRecord();
  hidden->setName("Скрытый");
  hidden->setIsOff(true);
  layers->add(hidden);
  hidden->close();
  layers->close();

  // The line is in no drawing. It still starts on layer "0" with ByLayer linetype and colour index
  // 256, and its name lookups below find the records just added to `db`.
  ZcDbLine line;
  EXPECT_EQ(line.layer(), "0");
  EXPECT_EQ(line.linetype(), "ByLayer");
  EXPECT_EQ(line.colorIndex(), 256);
  EXPECT_EQ(line.setLinetype("НЕТ ТАКОГО"), Zcad::eUndefinedLineType);
  // The linetype lookup ignores case and keeps the record's own spelling "OSEVAYA" together with
  // its id.
  EXPECT_EQ(line.setLinetype("osevaya"), Zcad::eOk);
  EXPECT_EQ(line.linetype(), "OSEVAYA");
  EXPECT_EQ(line.linetypeId(), axisId);
  // A layer that is turned off is refused as eInvalidLayer unless both extra arguments are true.
  EXPECT_EQ(line.setLayer("Скрытый"), Zcad::eInvalidLayer);
  EXPECT_EQ(line.setLayer("Скрытый", true, true), Zcad::eOk);
  // An unknown layer reports eKeyNotFound, unlike an unknown linetype, which reports
  // eUndefinedLineType.
  EXPECT_EQ(line.setLayer("Нет"), Zcad::eKeyNotFound);
  // Colour index 300 lies above the highest index, 256, and is refused.
  EXPECT_EQ(line.setColorIndex(300), Zcad::eInvalidInput);
  EXPECT_EQ(line.setColorIndex(1), Zcad::eOk);
  // 17 is not one of the lineweight values, so it is refused; a zero linetype scale is refused as
  // well.
  EXPECT_EQ(line.setLineWeight(static_cast<ZcDb::LineWeight>(17)), Zcad::eInvalidInput);
  EXPECT_EQ(line.setLinetypeScale(0.0), Zcad::eInvalidInput);

  ZcCmColor green;
  green.setColorIndex(3);
  db.setCecolor(green);
  db.setCelweight(ZcDb::kLnWt050);
  ZcDbText text;
  // setDatabaseDefaults copies the header's current colour, lineweight and text style into the
  // entity.
  text.setDatabaseDefaults();
  EXPECT_EQ(text.colorIndex(), 3);
  EXPECT_EQ(text.lineWeight(), ZcDb::kLnWt050);
  EXPECT_EQ(text.textStyle(), db.textstyle());
}

TEST_F(Database, HandlesAreHexAndFindTheirObjects) {
  ZcDbObjectId id = Append(new ZcDbLine());
  ZcDbHandle handle = id.handle();
  // A handle's text form reads back to the same handle.
  EXPECT_EQ(ZcDbHandle(handle.ascii().c_str()), handle);
  // Handles print as uppercase hexadecimal without padding, so 255 becomes "FF".
  EXPECT_EQ(ZcDbHandle(uint64_t{255}).ascii(), "FF");
  // Text that is not hexadecimal yields a null handle.
  EXPECT_TRUE(ZcDbHandle("XYZ").isNull());
  ZcDbObjectId found;
  ASSERT_EQ(db.getZcDbObjectId(found, false, handle), Zcad::eOk);
  EXPECT_EQ(found, id);
  EXPECT_EQ(db.getZcDbObjectId(found, false, ZcDbHandle(uint64_t{0xFFFFFF})), Zcad::eKeyNotFound);
  // The handle seed cannot be set to a handle an object already holds.
  EXPECT_EQ(db.setHandseed(handle), Zcad::eHandleInUse);
  ASSERT_EQ(db.setHandseed(ZcDbHandle(uint64_t{0x500})), Zcad::eOk);
  // With the seed at 0x500, the next appended object takes handle "500".
  EXPECT_EQ(Append(new ZcDbLine()).handle().ascii(), "500");
}

TEST_F(Database, CloneAndCopyFromGoThroughTheFiler) {
  auto* text = new ZcDbText(ZcGePoint3d(1, 2, 0), "Разрез 1-1", ZcDbObjectId(), 5.0, 0.5);
  text->setColorIndex(4);
  ZcDbObjectId id = Append(text);
  ZcDbText* opened = nullptr;
  ASSERT_EQ(zcdbOpenObject(opened, id, ZcDb::kForRead), Zcad::eOk);
  // The clone is a new object outside the drawing, with a null id, that carries the text, height,
  // rotation and colour. The test owns it and deletes it at the end.
  ZcDbText* copy = ZcDbText::cast(opened->clone());
  opened->close();
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->objectId().isNull());
  EXPECT_EQ(copy->textString(), "Разрез 1-1");
  EXPECT_EQ(copy->height(), 5.0);
  EXPECT_EQ(copy->rotation(), 0.5);
  EXPECT_EQ(copy->colorIndex(), 4);
  ZcDbText other;
  EXPECT_EQ(other.copyFrom(copy), Zcad::eOk);
  EXPECT_EQ(other.textString(), "Разрез 1-1");
  ZcDbLine line;
  // copyFrom accepts only an object of the same class.
  EXPECT_EQ(line.copyFrom(copy), Zcad::eNotThatKindOfClass);
  delete copy;
}

TEST_F(Database, ExtendedDataOfRegisteredApplications) {
  auto* reference = new ZcDbBlockReference();
  ZcDbObjectId id = Append(reference);
  double scale = 2.5;
  // Group 1001 names the application, and 1071, 1040 and 1000 carry a long, a real and a string.
  // The leading -3 does not come back in what xData returns.
  resbuf* data = zcutBuildList(-3, 1001, "APP_KALVEX", 1071, 221001, 1071, 42, 1040, scale, 1000, "Текст", 0);
  ZcDbBlockReference* opened = nullptr;
  ASSERT_EQ(zcdbOpenObject(opened, id, ZcDb::kForWrite), Zcad::eOk);
  // Extended data is refused until its application is registered. Registering the same name twice
  // succeeds both times, while an empty name fails.
  EXPECT_EQ(opened->setXData(data), Zcad::eRegappIdNotFound);
  EXPECT_EQ(zcdbRegApp("APP_KALVEX"), RTNORM);
  EXPECT_EQ(zcdbRegApp("APP_KALVEX"), RTNORM);
  EXPECT_EQ(zcdbRegApp(""), RTERROR);
  EXPECT_EQ(opened->setXData(data), Zcad::eOk);
  // setXData leaves the list with the caller, which frees it here.
  zcutRelRb(data);
  resbuf* stray = zcutBuildList(1071, 1, 0);
  EXPECT_EQ(opened->setXData(stray), Zcad::eBadDxfSequence);  // a value before its application
  zcutRelRb(stray);
  opened->close();

  ASSERT_EQ(zcdbOpenObject(opened, id, ZcDb::kForRead), Zcad::eOk);
  // The application lookup ignores case. The returned list belongs to the caller and is freed with
  // zcutRelRb below; an application that was never set gives null.
  resbuf* read = opened->xData("app_kalvex");
  EXPECT_EQ(opened->xData("OTHER"), nullptr);
  opened->close();
  ASSERT_NE(read, nullptr);
  std::vector<short> types;
  for (resbuf* rb = read; rb; rb = rb->rbnext) types.push_back(rb->restype);
  EXPECT_EQ(types, (std::vector<short>{1001, 1071, 1071, 1040, 1000}));
  EXPECT_STREQ(read->resval.rstring, "APP_KALVEX");
  EXPECT_EQ(read->rbnext->resval.rlong, 221001);
  EXPECT_EQ(read->rbnext->rbnext->rbnext->resval.rreal, 2.5);
  EXPECT_STREQ(read->rbnext->rbnext->rbnext->rbnext->resval.rstring, "Текст");
  zcutRelRb(read);

  // An application named without values loses its data; oversized data is refused.
  ZcDbLine line;
  std::string big(300, 'x');
  resbuf* huge = zcutBuildList(1001, "APP_KALVEX", 0);
  resbuf* tail = huge;
  // Each one-element list is linked onto the tail, building 60 strings of 300 characters after the
  // name, and that much data is refused.
  for (int i = 0; i < 60; ++i) tail = tail->rbnext = zcutBuildList(1000, big.c_str(), 0);
  EXPECT_EQ(line.setXData(huge), Zcad::eXdataSizeExceeded);
  zcutRelRb(huge);
  resbuf* one = zcutBuildList(1001, "A", 1070, 7, 0);
  resbuf* clear = zcutBuildList(1001, "A", 0);
  EXPECT_EQ(line.setXData(one), Zcad::eOk);
  // Naming the application without any values removes its data, so xData() then returns null.
  EXPECT_EQ(line.setXData(clear), Zcad::eOk);
  EXPECT_EQ(line.xData(), nullptr);
  zcutRelRb(one);
  zcutRelRb(clear);
}

// Extended data may name one application in several blocks, as a drawing
// file may: xData hands out every block in its order, each with its name as
// given; the blocks given for an application replace its blocks one for one
// in their places (the rest go, more follow its last), so what xData hands
// out, given back, changes nothing; an application given only without
// values loses its data, an empty block beside others of its application
// stays.
TEST_F(Database, ExtendedDataOfAnApplicationInSeveralBlocks) {
  // Renders each buffer as "code value|", printing group 1070 as an integer and the other groups
  // as strings, then frees the list.
  auto text = [](resbuf* list) {
    std::string out;
    for (resbuf* rb = list; rb != nullptr; rb = rb->rbnext)
      out += std::to_string(rb->restype) + " " + (rb->restype == 1070 ? std::to_string(rb->resval.rint) : rb->resval.rstring) + "|";
    zcutRelRb(list);
    return out;
  };
  auto set = [](ZcDbObject& object, resbuf* list) {
    Zcad::ErrorStatus es = object.setXData(list);
    zcutRelRb(list);
    return es;
  };
  // "A" and "a" are kept as separate blocks, each under its name as given, in the order they were
  // set.
  const std::string read = "1001 A|1000 x|1070 1|1001 B|1000 y|1001 A|1000 z|1001 a|1000 w|";
  auto fresh = [&](ZcDbLine& line) {
    EXPECT_EQ(set(line, zcutBuildList(1001, "A", 1000, "x", 1070, 1, 1001, "B", 1000, "y", 1001, "A", 1000, "z", 1001, "a",
                                      1000, "w", 0)),
              Zcad::eOk);
    EXPECT_EQ(text(line.xData()), read);
  };
  ZcDbLine line;
  fresh(line);
  // The lookup ignores case, so "a" returns all three A blocks in order, leaves out B, and keeps
  // the lower-case name of the last block.
  EXPECT_EQ(text(line.xData("a")), "1001 A|1000 x|1070 1|1001 A|1000 z|1001 a|1000 w|");
  EXPECT_EQ(text(line.xData("B")), "1001 B|1000 y|");
  // Giving back what xData handed out, for one application or for all of them, leaves the data
  // unchanged.
  EXPECT_EQ(set(line, line.xData("A")), Zcad::eOk);
  EXPECT_EQ(text(line.xData()), read);
  EXPECT_EQ(set(line, line.xData()), Zcad::eOk);
  EXPECT_EQ(text(line.xData()), read);
  const struct {
    resbuf* given;
    const char* now;
  } cases[] = {
      {zcutBuildList(1001, "a", 1000, "one", 0), "1001 a|1000 one|1001 B|1000 y|"},
      {zcutBuildList(1001, "A", 1000, "p", 1001, "A", 1000, "q", 0), "1001 A|1000 p|1001 B|1000 y|1001 A|1000 q|"},
      {zcutBuildList(1001, "A", 1000, "p", 1001, "A", 1000, "q", 1001, "A", 1000, "r", 1001, "A", 1000, "s", 0),
       "1001 A|1000 p|1001 B|1000 y|1001 A|1000 q|1001 A|1000 r|1001 A|1000 s|"},
      {zcutBuildList(1001, "B", 1000, "v", 1001, "C", 1000, "c", 1001, "B", 1000, "u", 0),
       "1001 A|1000 x|1070 1|1001 B|1000 v|1001 B|1000 u|1001 A|1000 z|1001 a|1000 w|1001 C|1000 c|"},
      {zcutBuildList(1001, "A", 0), "1001 B|1000 y|"},
      {zcutBuildList(1001, "A", 1001, "A", 1000, "v", 0), "1001 A|1001 B|1000 y|1001 A|1000 v|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.now);
    ZcDbLine edited;
    // Every case starts again from the same freshly set data.
    fresh(edited);
    EXPECT_EQ(set(edited, c.given), Zcad::eOk);
    EXPECT_EQ(text(edited.xData()), c.now);
  }
}

// An owner outside a drawing holds a sub-object once: a second append, to it
// or to another owner, is refused before and after the owner joins a drawing,
// and each owner keeps what it had (each frees its own).
TEST_F(Database, ASubObjectIsHeldByOneOwnerOnly) {
  auto* polyline = new ZcDb2dPolyline();
  std::vector<ZcDb2dVertex*> vertices;
  for (double x : {0.0, 10.0, 20.0}) {
    vertices.push_back(new ZcDb2dVertex(ZcGePoint3d(x, 0, 0)));
    ASSERT_EQ(polyline->appendVertex(vertices.back()), Zcad::eOk);
  }
  auto* other = new ZcDb2dPolyline();
  // Each vertex already has an owner, so appending it again, to the same polyline or to another,
  // is refused.
  for (ZcDb2dVertex* held : {vertices[0], vertices[1], vertices[2]}) {
    EXPECT_EQ(polyline->appendVertex(held), Zcad::eAlreadyInDb);
    EXPECT_EQ(other->appendVertex(held), Zcad::eAlreadyInDb);
  }
  auto* block = new ZcDbBlockTableRecord();
  // A vertex held by the polyline cannot be appended to the block either, and neither can an
  // attribute held by the reference.
  EXPECT_EQ(block->appendZcDbEntity(vertices[1]), Zcad::eAlreadyInDb);
  ASSERT_EQ(block->appendZcDbEntity(polyline), Zcad::eOk);
  EXPECT_EQ(block->appendZcDbEntity(polyline), Zcad::eAlreadyInDb);
  auto* reference = new ZcDbBlockReference();
  auto* attribute = new ZcDbAttribute();
  ASSERT_EQ(reference->appendAttribute(attribute), Zcad::eOk);
  EXPECT_EQ(reference->appendAttribute(attribute), Zcad::eAlreadyInDb);
  EXPECT_EQ(block->appendZcDbEntity(attribute), Zcad::eAlreadyInDb);
  ASSERT_EQ(block->appendZcDbEntity(reference), Zcad::eOk);
  // The refused appends changed nothing: the first polyline keeps 3 vertices and the other has
  // none.
  EXPECT_EQ(polyline->numVertices(), 3);
  EXPECT_EQ(other->numVertices(), 0);
  // `other` never joined the drawing and is deleted here by the test.
  delete other;

  ZcDbBlockTable* blocks = nullptr;
  ASSERT_EQ(db.getBlockTable(blocks, ZcDb::kForWrite), Zcad::eOk);
  ASSERT_EQ(block->setName("HELD"), Zcad::eOk);
  ASSERT_EQ(blocks->add(block), Zcad::eOk);
  blocks->close();
  // Joining the drawing does not lift the rule; the vertex is still refused.
  EXPECT_EQ(block->appendZcDbEntity(vertices[2]), Zcad::eAlreadyInDb);
  block->close();
  ZcDb2dPolyline* opened = nullptr;
  ASSERT_EQ(zcdbOpenObject(opened, polyline->objectId(), ZcDb::kForWrite), Zcad::eOk);
  EXPECT_EQ(opened->appendVertex(vertices[0]), Zcad::eAlreadyInDb);
  EXPECT_EQ(opened->numVertices(), 3);
  opened->close();
  // Every vertex's owner is the polyline's new id.
  for (ZcDb2dVertex* vertex : vertices) EXPECT_EQ(vertex->ownerId(), polyline->objectId());
}

TEST_F(Database, SubObjectsOpenByIdOnceTheirOwnerIsInTheDrawing) {
  auto* polyline = new ZcDb2dPolyline();
  for (double x : {0.0, 10.0, 20.0}) polyline->appendVertex(new ZcDb2dVertex(ZcGePoint3d(x, 0, 0)));
  ZcDbObjectId id = Append(polyline);
  ZcDb2dPolyline* opened = nullptr;
  ASSERT_EQ(zcdbOpenObject(opened, id, ZcDb::kForRead), Zcad::eOk);
  // The iterator yields the vertices' ids, which open directly now that the polyline is in the
  // drawing. The test deletes the iterator itself.
  ZcDbObjectIterator* it = opened->vertexIterator();
  std::vector<ZcDbObjectId> vertices;
  for (; !it->done(); it->step()) vertices.push_back(it->objectId());
  delete it;
  opened->close();
  ASSERT_EQ(vertices.size(), 3u);
  ZcDb2dVertex* vertex = nullptr;
  ASSERT_EQ(zcdbOpenObject(vertex, vertices[1], ZcDb::kForWrite), Zcad::eOk);
  EXPECT_EQ(vertex->ownerId(), id);
  // The change made through the vertex opened by id shows in the polyline's drawing, whose second
  // point becomes (10, 5).
  vertex->setPosition(ZcGePoint3d(10, 5, 0));
  vertex->close();
  auto drawn = Draw(polyline);
  ASSERT_EQ(drawn.size(), 1u);
  ExpectPoint(drawn[0].points[1], 10, 5);
}

}  // namespace
