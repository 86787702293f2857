// What a plug-in adds to a drawing, through the database interface alone:
// for the tests and the fuzz target, which check that a drawing saved after
// additions opens again and saves again the same.
#pragma once

#include <cstdint>
#include <string>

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

}  // namespace testing
}  // namespace host
}  // namespace kvx
