// The editor's events. Plug-in modules add reactors to the editor
// ("ZcEditor" in the system registry) to hear of commands and clicks, and a
// protocol extension on the block-reference class to edit references that
// the user double-clicks.
#pragma once

#include <vector>

#include "host/database/dbmain.h"
#include "host/geometry/ge.h"
#include "host/runtime/rx.h"

#define ZCED_EDITOR_OBJ "ZcEditor"

class KVX_PLATFORM_API ZcRxEventReactor : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcRxEventReactor);
};

// Every notification does nothing unless a reactor overrides it. The host
// sends commandWillStart before each command and beginDoubleClick for each
// double-click; it inserts no blocks, opens no drawing partially and has no
// right click, so the other three never come.
class KVX_PLATFORM_API ZcEditorReactor : public ZcRxEventReactor {
  ZCRX_DECLARE_MEMBERS(ZcEditorReactor);
  virtual void commandWillStart(const char* cmdStr);
  virtual void beginInsert(ZcDbDatabase* to, const char* blockName, ZcDbDatabase* from);
  virtual void beginInsert(ZcDbDatabase* to, const ZcGeMatrix3d& xform, ZcDbDatabase* from);
  virtual void partialOpenNotice(ZcDbDatabase* database);
  virtual void beginDoubleClick(const ZcGePoint3d& clickPoint);
  virtual void beginRightClick(const ZcGePoint3d& clickPoint);
};

// Notifies its reactors in the order they were added. A reactor may remove
// itself (or another) from within a notification.
class KVX_PLATFORM_API ZcEditor : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcEditor);
  // Adding a reactor twice keeps one entry.
  virtual void addReactor(ZcRxEventReactor* reactor);
  virtual void removeReactor(ZcRxEventReactor* reactor);
  const std::vector<ZcRxEventReactor*>& reactors() const { return m_reactors; }

 private:
  std::vector<ZcRxEventReactor*> m_reactors;
};

#define zcedEditor ZcEditor::cast(zcrxSysRegistry()->at(ZCED_EDITOR_OBJ))

// The double-click protocol: an object of a class derived from this one,
// added to an entity class with ZcRxClass::addX, edits the entities of that
// class (and of derived classes) that the user double-clicks. The host hands
// startEdit the entity open for read; the handler closes it.
class KVX_PLATFORM_API ZcDbDoubleClickEdit : public ZcRxObject {
  ZCRX_DECLARE_MEMBERS(ZcDbDoubleClickEdit);
  virtual void startEdit(ZcDbEntity* entity, ZcGePoint3d pickPoint) = 0;
  virtual bool finishEdit() = 0;
};
