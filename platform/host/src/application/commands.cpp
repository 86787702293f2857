// The command stack.
#include "editor/editorstate.h"
#include "host/application/edcommand.h"

using kvx::host::SameName;

namespace {

// A name the user can type: not empty and without blanks.
bool TypableName(const char* name) {
  // A null or empty name is refused, and so is any name holding a space, tab, newline or carriage
  // return: "LINE" passes, "MY LINE" fails at its blank.
  if (name == nullptr || *name == '\0') return false;
  for (const char* p = name; *p; ++p)
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') return false;
  return true;
}

}  // namespace

KVX_DEFINE_BUILTIN(ZcEdCommand)
KVX_DEFINE_BUILTIN(ZcEdCommandStack)

ZcEdCommandStack::~ZcEdCommandStack() {
  // The stack owns every command that addCommand made with new; removeCmd and removeGroup delete
  // as they erase, so each command is deleted once.
  for (ZcEdCommand* command : m_commands) delete command;
}

Zcad::ErrorStatus ZcEdCommandStack::addCommand(const char* groupName, const char* globalName, const char* localName,
                                               int commandFlags, ZcRxFunctionPtr function, ZcEdUIContext* uiContext,
                                               int fcode, HINSTANCE resourceHandle, ZcEdCommand** commandRet) {
  // Cleared first, so a call that fails leaves the caller's pointer null rather than stale.
  if (commandRet) *commandRet = nullptr;
  // The group name must only be non-empty; blanks are checked just in the global and local names.
  if (groupName == nullptr || *groupName == '\0' || !TypableName(globalName) || !TypableName(localName) ||
      function == nullptr)
    return Zcad::eInvalidInput;
  // Both names are checked against both names of every registered command before anything is
  // allocated: a global "FOO" fails with eDuplicateKey when another command's local name is "FOO".
  if (lookupCmd(globalName) != nullptr || lookupCmd(localName) != nullptr) return Zcad::eDuplicateKey;
  ZcEdCommand* command = new ZcEdCommand();
  command->m_group = groupName;
  command->m_global = globalName;
  command->m_local = localName;
  command->m_flags = commandFlags;
  command->m_function = function;
  command->m_context = uiContext;
  command->m_fcode = fcode;
  command->m_resource = resourceHandle;
  m_commands.push_back(command);
  if (commandRet) *commandRet = command;
  return Zcad::eOk;
}

ZcEdCommand* ZcEdCommandStack::lookupCmd(const char* name) const {
  if (name == nullptr) return nullptr;
  // Linear search in registration order; the first command whose global or local name matches
  // wins.
  for (ZcEdCommand* command : m_commands)
    if (SameName(command->m_global, name) || SameName(command->m_local, name)) return command;
  return nullptr;
}

Zcad::ErrorStatus ZcEdCommandStack::removeCmd(const char* groupName, const char* globalName) {
  if (groupName == nullptr || globalName == nullptr) return Zcad::eInvalidInput;
  for (auto it = m_commands.begin(); it != m_commands.end(); ++it) {
    // Only the first command matching both the group and the global name goes; erase invalidates
    // the iterator, so the loop returns at once.
    if (SameName((*it)->m_group, groupName) && SameName((*it)->m_global, globalName)) {
      delete *it;
      m_commands.erase(it);
      return Zcad::eOk;
    }
  }
  return Zcad::eKeyNotFound;
}

Zcad::ErrorStatus ZcEdCommandStack::removeGroup(const char* groupName) {
  if (groupName == nullptr) return Zcad::eInvalidInput;
  bool found = false;
  for (auto it = m_commands.begin(); it != m_commands.end();) {
    if (SameName((*it)->m_group, groupName)) {
      delete *it;
      // The iterator erase returns keeps the walk valid; if nothing matched, found stays false and
      // the answer is eKeyNotFound.
      it = m_commands.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found ? Zcad::eOk : Zcad::eKeyNotFound;
}

bool ZcEdCommandStack::hasGroup(const char* groupName) const {
  if (groupName == nullptr) return false;
  for (const ZcEdCommand* command : m_commands)
    if (SameName(command->m_group, groupName)) return true;
  return false;
}

// A null reason is noted as an empty string.
void kvx::host::FailCommand(const char* reason) { Editor::Get().NoteFailure(reason != nullptr ? reason : ""); }
