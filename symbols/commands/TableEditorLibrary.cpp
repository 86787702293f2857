#include "commands/TableEditorLibrary.h"

#include "commands/RegisteredModule.h"
#include "win/module.h"

HMODULE TableEditorLibrary::Load() {
  m_module = kvx::quorin::LoadRegisteredModule(kValueName, m_loadedHere);
  return m_module;
}

void TableEditorLibrary::EditDocument(HWND parent, DATA_TABLES::IcTable* document) {
  if (Load() == nullptr) return;
  auto edit = reinterpret_cast<TableEditDocumentProc>(GetProcAddress(m_module, "EditDocument"));
  auto free = reinterpret_cast<TableFreeDocMemProc>(GetProcAddress(m_module, "FreeDocMem"));
  if (edit != nullptr && free != nullptr) {
    DATA_TABLES::IcTable* result = edit(parent, document);
    // The result goes back to its module whatever happens to the copy.
    kvx::GuardedCall([&] {
      if (document != nullptr && result != nullptr && !result->IsEmpty()) document->CopyFrom(result);
    });
    free(result);
  }
  kvx::quorin::ReleaseModule(m_module, m_loadedHere);
}

TableEditorLibrary::~TableEditorLibrary() { kvx::quorin::ReleaseModule(m_module, m_loadedHere); }
