/*
 * Loads a library whose path is stored under a named settings value and reports each failure to
 * the user in a message box. LoadRegisteredModule reads the path, reuses a module that the process
 * already has, or else loads the library itself, and it records in loadedHere which of these
 * happened. Callers must hand that same module and flag back to ReleaseModule. ReleaseModule frees
 * the library only if this code loaded it.
 */
#include "commands/RegisteredModule.h"

#include <memory>

#include "framework/framework.h"
#include "registry/FxSettings.h"
#include "win/module.h"

namespace kvx {
namespace quorin {

namespace {

const char kAppError[] = "Ошибка приложения";

void Exclaim(const char* text, const char* caption = kAppError) {
  MessageBox(nullptr, text, caption, MB_ICONEXCLAMATION);
}

// The path under the value, or the number of the message that tells why
// there is none: 1 no value (or an empty one), 2 a value that reads as no
// text, 3 an exception while reading.
int ReadPath(FxSettings& settings, const char* valueName, CString& path) {
  try {
    // A size of zero is code 1. It is checked before reading, so an absent value and an empty
    // value are treated the same way.
    if (settings.GetModulePathSize(valueName) == 0) return 1;
    return settings.GetModulePath(valueName, path) ? 0 : 2;
  } catch (CException* e) {
    e->Delete();
  } catch (...) {
  }
  return 3;
}

}  // namespace

// Returns null after any failure. The number in the settings message is ReadPath's code, so an
// absent or empty value shows as #1.
HMODULE LoadRegisteredModule(const char* valueName, bool& loadedHere, CString* pathRead) {
  loadedHere = false;
  std::unique_ptr<FxSettings> settings;
  try {
    settings = std::make_unique<FxSettings>();
  } catch (...) {
    Exclaim("Ошибка подготовки параметров библиотеки. Подготовка загрузки модуля", "Системная ошибка приложения");
    return nullptr;
  }
  CString path;
  const int missing = ReadPath(*settings, valueName, path);
  settings.reset();
  if (missing != 0) {
    Exclaim(kvx::Format("Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - "
                        "конфигурация библиотек. #%d",
                        missing)
                .c_str());
    return nullptr;
  }
  if (pathRead != nullptr) *pathRead = path;
  HMODULE module = nullptr;
  try {
    // A module that is already mapped is returned without loading it again, so loadedHere stays
    // false and ReleaseModule will leave it loaded.
    module = GetModuleHandleA(path);
    if (module == nullptr) {
      module = LoadLibraryA(path);
      loadedHere = module != nullptr;
    }
    if (module == nullptr)
      AfxMessageBox(kvx::Format("Error on load library <%s> : %u", path.GetString(), GetLastError()).c_str(),
                    MB_ICONERROR);
  } catch (...) {
    // Resets the handle and the flag, freeing the library if this call loaded it, so the caught
    // failure returns null.
    ReleaseModule(module, loadedHere);
    Exclaim("Ошибка загрузки библиотеки");
  }
  return module;
}

void ReleaseModule(HMODULE& module, bool& loadedHere) {
  // The library is freed only when this code loaded it. The handle and the flag are always reset,
  // so a second call does nothing.
  if (loadedHere) FreeLibrary(module);
  module = nullptr;
  loadedHere = false;
}

}  // namespace quorin
}  // namespace kvx
