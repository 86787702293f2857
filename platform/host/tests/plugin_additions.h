// What a plug-in adds to a drawing, through the database interface alone:
// for the tests and the fuzz target, which check that a drawing saved after
// additions opens again and saves again the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace kvx {
namespace host {
namespace testing {

// Adds, under names that hold `tag`: a layer, a block of a line and a
// circle, a reference to it, a line and a text on the new layer in model
// space, and a dictionary holding a dictionary in the named objects
// dictionary. False when the drawing refused one of them (a name it holds,
// a space or table it lacks).
inline bool AddAsAPlugIn(ZcDbDatabase* db, const std::string& tag) {
  bool ok = true;
  const std::string layerName = "KVX_ADDED_" + tag, blockName = "KVX_BLOCK_" + tag;
  ZcDbLayerTable* layers = nullptr;
  ZcDbObjectId layerId;
  if (db->getLayerTable(layers, ZcDb::kForWrite) == Zcad::eOk) {
    auto* layer = new ZcDbLayerTableRecord();
    layer->setName(layerName.c_str());
    ZcCmColor red;
    red.setColorIndex(1);
    layer->setColor(red);
    if (layers->add(layerId, layer) == Zcad::eOk) layer->close();
    else delete layer, ok = false;
    layers->close();
  } else {
    ok = false;
  }
  ZcDbBlockTable* blocks = nullptr;
  ZcDbObjectId blockId;
  if (db->getBlockTable(blocks, ZcDb::kForWrite) == Zcad::eOk) {
    auto* block = new ZcDbBlockTableRecord();
    block->setName(blockName.c_str());
    if (blocks->add(blockId, block) == Zcad::eOk) {
      for (ZcDbEntity* e : {static_cast<ZcDbEntity*>(new ZcDbLine(ZcGePoint3d(0, 0, 0), ZcGePoint3d(2, 1, 0))),
                            static_cast<ZcDbEntity*>(new ZcDbCircle(ZcGePoint3d(1, 1, 0), ZcGeVector3d::kZAxis, 0.5))}) {
        if (block->appendZcDbEntity(e) == Zcad::eOk) e->close();
        else delete e, ok = false;
      }
      block->close();
    } else {
      delete block;
      blockId = ZcDbObjectId();
      ok = false;
    }
    blocks->close();
  } else {
    ok = false;
  }
  ZcDbBlockTableRecord* space = nullptr;
  if (zcdbOpenObject(space, db->modelSpaceId(), ZcDb::kForWrite) == Zcad::eOk) {
    auto* line = new ZcDbLine(ZcGePoint3d(-1, -2, 0), ZcGePoint3d(3, 4.5, 0));
    if (!layerId.isNull()) line->setLayer(layerId);
    auto* text = new ZcDbText(ZcGePoint3d(1, 2, 0), ("added " + tag).c_str(), ZcDbObjectId(), 2.5, 0.0);
    if (!layerId.isNull()) text->setLayer(layerId);
    for (ZcDbEntity* e : {static_cast<ZcDbEntity*>(line), static_cast<ZcDbEntity*>(text)}) {
      if (space->appendZcDbEntity(e) == Zcad::eOk) e->close();
      else delete e, ok = false;
    }
    if (!blockId.isNull()) {
      auto* ref = new ZcDbBlockReference(ZcGePoint3d(5, 5, 0), blockId);
      if (space->appendZcDbEntity(ref) == Zcad::eOk) ref->close();
      else delete ref, ok = false;
    }
    space->close();
  } else {
    ok = false;
  }
  ZcDbDictionary* named = nullptr;
  if (zcdbOpenObject(named, db->namedObjectsDictionaryId(), ZcDb::kForWrite) == Zcad::eOk) {
    auto* dictionary = new ZcDbDictionary();
    ZcDbObjectId id;
    if (named->setAt(("KVX_ADDED_" + tag).c_str(), dictionary, id) == Zcad::eOk) {
      auto* inner = new ZcDbDictionary();
      ZcDbObjectId innerId;
      if (dictionary->setAt("ENTRY", inner, innerId) == Zcad::eOk) inner->close();
      else delete inner, ok = false;
      dictionary->close();
    } else {
      delete dictionary;
      ok = false;
    }
    named->close();
  } else {
    ok = false;
  }
  return ok;
}

// Renames through the database interface, as a plug-in would, about one
// record in two of the layer, linetype, text style, application and block
// tables, picked by a hash of its handle and `seed`: in turn its letters'
// case turned (a rename in letter case alone) or `tag` added to its name.
// What names a renamed record must name it so in the next save. Answers
// how many were renamed (the drawing refuses some: "0", "ByLayer", a name
// taken).
inline size_t RenameAsAPlugIn(ZcDbDatabase* db, const std::string& tag, uint64_t seed) {
  size_t renamed = 0;
  for (ZcDbObjectId tableId : {db->layerTableId(), db->linetypeTableId(), db->textStyleTableId(), db->regAppTableId(),
                               db->blockTableId()}) {
    ZcDbSymbolTable* table = nullptr;
    if (zcdbOpenObject(table, tableId, ZcDb::kForRead) != Zcad::eOk) continue;
    std::vector<ZcDbObjectId> ids;
    ZcDbSymbolTableIterator* it = nullptr;
    if (table->newIterator(it) == Zcad::eOk) {
      for (it->start(); !it->done(); it->step()) {
        ZcDbObjectId id;
        if (it->getRecordId(id) == Zcad::eOk) ids.push_back(id);
      }
      delete it;
    }
    table->close();
    for (ZcDbObjectId id : ids) {
      const uint64_t hash = (id.handle().value() + seed) * 0x9E3779B97F4A7C15ull;
      if ((hash >> 63) != 0) continue;
      ZcDbSymbolTableRecord* record = nullptr;
      if (zcdbOpenObject(record, id, ZcDb::kForWrite) != Zcad::eOk) continue;
      std::string name = record->name();
      if ((hash >> 62) & 1) {
        for (char& c : name)
          if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) c ^= 0x20;
      } else {
        name += tag;
      }
      if (name != record->name() && record->setName(name.c_str()) == Zcad::eOk) ++renamed;
      record->close();
    }
  }
  return renamed;
}

// Moves the entities of every block as a plug-in would (opened for write,
// `transformBy` a displacement that keeps every coordinate finite), about
// one in two by a hash of its handle and `seed`: each is then written anew
// from what it holds (a dimension with a picture drawn from its own values).
// The number moved.
inline size_t MoveAsAPlugIn(ZcDbDatabase* db, uint64_t seed) {
  std::vector<ZcDbObjectId> ids;
  ZcDbBlockTable* blocks = nullptr;
  if (db->getBlockTable(blocks, ZcDb::kForRead) != Zcad::eOk) return 0;
  ZcDbSymbolTableIterator* it = nullptr;
  if (blocks->newIterator(it) == Zcad::eOk) {
    for (it->start(); !it->done(); it->step()) {
      ZcDbSymbolTableRecord* record = nullptr;
      if (it->getRecord(record, ZcDb::kForRead) != Zcad::eOk) continue;
      for (ZcDbEntity* e : static_cast<ZcDbBlockTableRecord*>(record)->entities()) ids.push_back(e->objectId());
      record->close();
    }
    delete it;
  }
  blocks->close();
  size_t moved = 0;
  const ZcGeMatrix3d move = ZcGeMatrix3d::translation(ZcGeVector3d(1.5, -2.0, 0.0));
  for (ZcDbObjectId id : ids) {
    if ((((id.handle().value() + seed) * 0x9E3779B97F4A7C15ull) >> 63) != 0) continue;
    ZcDbEntity* entity = nullptr;
    if (zcdbOpenObject(entity, id, ZcDb::kForWrite) != Zcad::eOk) continue;
    if (entity->transformBy(move) == Zcad::eOk) ++moved;
    entity->close();
  }
  return moved;
}

}  // namespace testing
}  // namespace host
}  // namespace kvx
