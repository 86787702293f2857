/*
 * Loads the table editor module whose path the registry settings hold, hands it a table document
 * and copies the edited result back into that document. Load reads the path through FxSettings,
 * reuses a module the process already holds or loads it, and sets m_loaded only when it did the
 * loading itself. Release frees only such a module and resets both fields. EditDocument calls
 * Load, looks up two exports and always ends with Release, so the module is held for one edit.
 * Each failure is told to the user in a message box.
 */
#include "tables/TableEditorLibrary.h"

#include <memory>

#include "registry/FxSettings.h"
#include "win/module.h"

namespace {

// Runs `body`; false when anything escaped it (a class-library exception is
// deleted unreported: the caller tells the user in its own words).
template <class F>
bool Succeeds(F&& body) {
  // The class-library exception arrives as a pointer the catcher owns, so it is deleted here; any
  // other exception is swallowed, and both answer false.
  try {
    body();
    return true;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return false;
}

void Warn(const char* text, const char* caption) { MessageBox(nullptr, text, caption, MB_OK | MB_ICONEXCLAMATION); }

constexpr const char* kAppError = "Ошибка приложения";

}  // namespace

HMODULE TableEditorLibrary::Load() {
  std::unique_ptr<FxSettings> settings;
  // Building the settings object can throw; that stops the load before any path is read.
  if (!Succeeds([&] { settings = std::make_unique<FxSettings>(); })) {
    Warn("Ошибка подготовки параметров библиотеки. Подготовка загрузки модуля", "Системная ошибка приложения");
    return nullptr;
  }
  CString path;
  int missing = 0;  // the number the message ends in
  // The number tells the case. It is 1 when the value has zero size, 2 when the value is there but
  // cannot be read, and 3 when reading threw. A value present but unreadable, for example, ends
  // the message in #2.
  if (!Succeeds([&] {
        if (settings->GetModulePathSize(kValueName) == 0)
          missing = 1;
        else if (!settings->GetModulePath(kValueName, path))
          missing = 2;
      }))
    missing = 3;
  // The settings object is dropped before the module is touched, whichever way the lookup went.
  settings.reset();
  if (missing != 0) {
    Warn(kvx::Format("Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - "
                     "конфигурация библиотек. #%d",
                     missing)
             .c_str(),
         kAppError);
    return nullptr;
  }

  DWORD error = 0;
  if (!Succeeds([&] {
        // A module the process already holds is reused and m_loaded is not set for it, so Release
        // leaves it loaded for whoever loaded it.
        m_module = GetModuleHandleA(path);
        if (m_module != nullptr) return;
        m_module = LoadLibraryA(path);
        m_loaded = m_module != nullptr;
        // The code is read at once, before another call can replace the thread's last error.
        if (m_module == nullptr) error = GetLastError();
      })) {
    // If anything threw, Release frees a module loaded before the throw and clears both fields.
    Release();
    Warn("Ошибка загрузки библиотеки", kAppError);
    return nullptr;
  }
  // A failed load that threw nothing is reported with the path and the system error code; the null
  // module is still returned.
  if (m_module == nullptr)
    AfxMessageBox(kvx::Format("Error on load library <%s> : %d", static_cast<const char*>(path), static_cast<int>(error))
                      .c_str(),
                  MB_OK | MB_ICONERROR);
  return m_module;
}

void TableEditorLibrary::EditDocument(HWND parent, DATA_TABLES::IcTable* document) {
  // Load has already told the user why it failed.
  if (Load() == nullptr) return;
  auto edit = reinterpret_cast<TableEditDocumentProc>(GetProcAddress(m_module, "EditDocument"));
  auto free = reinterpret_cast<TableFreeDocMemProc>(GetProcAddress(m_module, "FreeDocMem"));
  // Both exports are required: without FreeDocMem the editor's result could not go back to its
  // module, so the editor is not called.
  if (edit != nullptr && free != nullptr) {
    DATA_TABLES::IcTable* result = edit(parent, document);
    // The result goes back to its module whatever happens to the copy.
    kvx::GuardedCall([&] {
      // A null document, a null result or an empty result leaves the caller's document as it was.
      if (document != nullptr && result != nullptr && !result->IsEmpty()) document->CopyFrom(result);
    });
    free(result);
  }
  // Release comes after FreeDocMem, which lives in the module, and also runs when an export is
  // missing.
  Release();
}

void TableEditorLibrary::Release() {
  if (m_loaded) FreeLibrary(m_module);
  m_module = nullptr;
  m_loaded = false;
}
