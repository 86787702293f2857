/*
 * Runs the external table editor for one call. EditDocument takes the module through Load, looks
 * up both exports by name, copies a non-empty result into the caller's document and gives the
 * result back to the module's free export. It then releases the module, and the destructor
 * releases it as well when an exception left it held.
 */
#include "commands/TableEditorLibrary.h"

#include "commands/ModuleReports.h"
#include "win/module.h"

HMODULE TableEditorLibrary::Load() {
  m_module = kvx::loader::LoadModuleByRegistryValue(kValueName, m_loadedHere, kvx::quorin::ModuleReports());
  return m_module;
}

void TableEditorLibrary::EditDocument(HWND parent, DATA_TABLES::IcTable* document) {
  if (Load() == nullptr) {
    // Load has already told the user why the module cannot be had; this call lets the host learn
    // that the command failed.
    kvx::quorin::FailForLibrary(kValueName);
    return;
  }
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
  kvx::loader::ReleaseModule(m_module, m_loadedHere);
}

TableEditorLibrary::~TableEditorLibrary() { kvx::loader::ReleaseModule(m_module, m_loadedHere); }
