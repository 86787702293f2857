// The binding of the table editor, a module outside the system that the
// symbol module finds through the registry value "SYMTBL.DLL" and loads for
// one call. Its two exports, looked up by name, are plain C functions:
//   "EditDocument" (parent window, document) -> the edited document or null;
//     the document handed in stays the caller's.
//   "FreeDocMem" (what EditDocument answered, null included) frees it.
#pragma once

#include "framework/framework.h"
#include "tables/table.h"

typedef DATA_TABLES::IcTable* (*TableEditDocumentProc)(HWND parent, DATA_TABLES::IcTable* document);
typedef void (*TableFreeDocMemProc)(DATA_TABLES::IcTable* document);

// A loader that lives for one call.
class TableEditorLibrary {
 public:
  static constexpr const char* kValueName = "SYMTBL.DLL";

  TableEditorLibrary() = default;
  TableEditorLibrary(const TableEditorLibrary&) = delete;
  TableEditorLibrary& operator=(const TableEditorLibrary&) = delete;
  // Releases a module that Load loaded, when an exception left it held.
  ~TableEditorLibrary();

  // Finds the module's path in the registry and takes the module: the one
  // already loaded, else a new load. Null when that fails, after the user
  // has been told.
  HMODULE Load();
  // Lets the editor edit `document`: a non-empty result is copied into it
  // (IcTable::CopyFrom) and every result goes back to "FreeDocMem". Nothing
  // is called unless the module has both exports. The module is released
  // again when this call loaded it.
  void EditDocument(HWND parent, DATA_TABLES::IcTable* document);

 private:
  HMODULE m_module = nullptr;
  bool m_loadedHere = false;  // Load loaded the module itself, so it is released after the call
};
