// The catalog module's reactors: the double-click handler of block
// references, which runs the edit road of a placed catalog object, and the
// editor reactor, which reports two host events on the command line.
#pragma once

#include "host/host.h"

class FxPersistObjReactor : public ZcDbDoubleClickEdit {
 public:
  ~FxPersistObjReactor() override = default;
  // A block reference (of that class or one derived from it): the document
  // is locked for writing for the whole edit, the reference is closed and
  // edited (CommandEdit), the document unlocked and the display brought up
  // to date. Any other entity is closed again and left alone. The pick
  // point is not used.
  void startEdit(ZcDbEntity* entity, ZcGePoint3d pickPoint) override;
  bool finishEdit() override { return true; }
};

class FxEditorReactor : public ZcEditorReactor {
 public:
  ~FxEditorReactor() override = default;
  // "\n Insert block : <name> \n".
  void beginInsert(ZcDbDatabase* to, const char* blockName, ZcDbDatabase* from) override;
  using ZcEditorReactor::beginInsert;
  // "\n Try Partial Open \n".
  void partialOpenNotice(ZcDbDatabase* database) override;
  void commandWillStart(const char*) override {}
  void beginDoubleClick(const ZcGePoint3d&) override {}
  void beginRightClick(const ZcGePoint3d&) override {}
};
