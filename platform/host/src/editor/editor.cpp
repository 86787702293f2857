// The editor and its reactors, protocol extensions, and the double-click.
#include "host/editor/editor.h"

#include <algorithm>

#include "editor/editorstate.h"
#include "host/database/dbsymtb.h"
#include "host/application/docman.h"

KVX_DEFINE_BUILTIN(ZcRxEventReactor)
KVX_DEFINE_BUILTIN(ZcEditorReactor)
KVX_DEFINE_BUILTIN(ZcEditor)
KVX_DEFINE_BUILTIN(ZcDbDoubleClickEdit)

void ZcEditorReactor::commandWillStart(const char*) {}
// These handlers do nothing, so a reactor overrides only the notices it needs.
void ZcEditorReactor::beginInsert(ZcDbDatabase*, const char*, ZcDbDatabase*) {}
void ZcEditorReactor::beginInsert(ZcDbDatabase*, const ZcGeMatrix3d&, ZcDbDatabase*) {}
void ZcEditorReactor::partialOpenNotice(ZcDbDatabase*) {}
void ZcEditorReactor::beginDoubleClick(const ZcGePoint3d&) {}
void ZcEditorReactor::beginRightClick(const ZcGePoint3d&) {}

// A null reactor or one already added is ignored; reactors stay in the order they were added.
void ZcEditor::addReactor(ZcRxEventReactor* reactor) {
  if (reactor != nullptr && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
    m_reactors.push_back(reactor);
}

void ZcEditor::removeReactor(ZcRxEventReactor* reactor) {
  // Every entry for the reactor is removed; one that was never added changes nothing.
  m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), reactor), m_reactors.end());
}

ZcRxObject* ZcRxClass::addX(const ZcRxClass* protocolClass, ZcRxObject* extension) {
  if (protocolClass == nullptr) return nullptr;
  // The lookup creates an empty slot when none exists, so previous is null for a new protocol; an
  // extension of null then removes the slot, making addX with null act as delX.
  ZcRxObject*& slot = m_extensions[protocolClass];
  ZcRxObject* previous = slot;
  slot = extension;
  if (extension == nullptr) m_extensions.erase(protocolClass);
  return previous;
}

// Looks only at this class; queryX also searches its parents.
ZcRxObject* ZcRxClass::getX(const ZcRxClass* protocolClass) const {
  auto it = m_extensions.find(protocolClass);
  return it == m_extensions.end() ? nullptr : it->second;
}

ZcRxObject* ZcRxClass::delX(const ZcRxClass* protocolClass) {
  // The extension is removed from the map but not destroyed; the caller receives it.
  ZcRxObject* extension = getX(protocolClass);
  m_extensions.erase(protocolClass);
  return extension;
}

ZcRxObject* ZcRxClass::queryX(const ZcRxClass* protocolClass) const {
  // The search starts at this class and goes up through myParent, so the first class on the way
  // that has an extension wins, and a class's own overrides its parents'.
  int depth = 0;  // as isDerivedFrom: a cycle of parent names must not hang the host
  for (const ZcRxClass* c = this; c != nullptr && depth < 256; c = c->myParent(), ++depth)
    if (ZcRxObject* extension = c->getX(protocolClass)) return extension;
  return nullptr;
}

ZcRxObject* ZcRxObject::queryX(const ZcRxClass* protocolClass) const {
  const ZcRxClass* cls = isA();
  return cls ? cls->queryX(protocolClass) : nullptr;
}

namespace kvx {
namespace host {

// Tells each editor reactor, in order; a reactor removed on the way is not told.
bool NotifyEditorReactors(const std::string& what, const std::function<void(ZcEditorReactor*)>& notify) {
  ZcEditor* editor = zcedEditor;
  if (editor == nullptr) return true;
  bool done = true;
  // The copy lets reactors add or remove reactors while being told; one added meanwhile is not
  // told this time. Every reactor is told even after a failure, and the result is false if any
  // callback failed.
  std::vector<ZcRxEventReactor*> reactors = editor->reactors();
  for (ZcRxEventReactor* r : reactors) {
    const auto& now = editor->reactors();
    if (std::find(now.begin(), now.end(), r) == now.end()) continue;
    if (ZcEditorReactor* reactor = ZcEditorReactor::cast(r))
      done = GuardedCallback(what, [&] { notify(reactor); }) && done;
  }
  return done;
}

bool DoubleClick(const ZcGePoint3d& point) {
  // Reactors are told before any entity is looked for, and their result is combined with the
  // edit's.
  const bool told =
      NotifyEditorReactors("beginDoubleClick", [&](ZcEditorReactor* r) { r->beginDoubleClick(point); });
  ZcApDocument* document = curDoc();
  if (document == nullptr) return told;
  // Only an entity whose class or one of its parents has a double-click extension can be picked.
  ZcDbObjectId id = EntityAt(document->database(), point, [](const ZcDbEntity* entity) {
    return entity->queryX(ZcDbDoubleClickEdit::desc()) != nullptr;
  });
  ZcDbEntity* entity = nullptr;
  // With nothing found or nothing opened, only the reactors' result is reported.
  if (id.isNull() || zcdbOpenZcDbEntity(entity, id, ZcDb::kForRead) != Zcad::eOk) return told;
  auto* handler = ZcDbDoubleClickEdit::cast(entity->queryX(ZcDbDoubleClickEdit::desc()));
  // Without a handler no one else closes the entity, so it is closed here.
  if (handler == nullptr) {
    entity->close();
    return told;
  }
  // The handler closes the entity.
  return GuardedCallback("the double-click edit", [&] {
    handler->startEdit(entity, point);
    handler->finishEdit();
  }) && told;
}

}  // namespace host
}  // namespace kvx
