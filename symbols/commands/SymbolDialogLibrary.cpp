#include "commands/SymbolDialogLibrary.h"

#include <memory>

#include "framework/framework.h"
#include "registry/FxSettings.h"
#include "win/module.h"

namespace {

const char kValueName[] = "SYMEXP.DLL";
const char kAppError[] = "Ошибка приложения";

void Exclaim(const char* text, const char* caption = kAppError) {
  MessageBox(nullptr, text, caption, MB_ICONEXCLAMATION);
}

CString MissingValueText(int number) {
  return kvx::Format(
      "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - конфигурация библиотек. #%d",
      number);
}

}  // namespace

HMODULE SymbolDialogLibrary::Load() {
  m_module = nullptr;
  m_loadedHere = false;
  std::unique_ptr<FxSettings> settings;
  try {
    settings = std::make_unique<FxSettings>();
  } catch (...) {
    Exclaim("Ошибка подготовки параметров библиотеки. Подготовка загрузки модуля", "Системная ошибка приложения");
    return nullptr;
  }
  CString path;
  try {
    if (settings->GetModulePathSize(kValueName) == 0) {
      Exclaim(MissingValueText(1));
      return nullptr;
    }
    if (!settings->GetModulePath(kValueName, path)) {
      Exclaim(MissingValueText(2));
      return nullptr;
    }
  } catch (CException* e) {
    e->Delete();
    Exclaim(MissingValueText(3));
    return nullptr;
  } catch (...) {
    Exclaim(MissingValueText(3));
    return nullptr;
  }
  settings.reset();
  try {
    m_module = GetModuleHandleA(path);
    if (m_module == nullptr) {
      m_module = LoadLibraryA(path);
      m_loadedHere = m_module != nullptr;
    }
    if (m_module == nullptr) {
      AfxMessageBox(kvx::Format("Error on load library <%s> : %u", path.GetString(), GetLastError()).c_str(),
                    MB_ICONERROR);
      return nullptr;
    }
  } catch (...) {
    if (m_loadedHere) FreeLibrary(m_module);
    m_module = nullptr;
    m_loadedHere = false;
    Exclaim("Ошибка загрузки библиотеки");
    return nullptr;
  }
  return m_module;
}

bool SymbolDialogLibrary::RunDialog(const char* exportName, HWND parent, IDrawingSpace* space, IGeoBlock* block) {
  if (Load() == nullptr) return false;
  // Released on every way out, an exception of any kind included.
  struct Release {
    SymbolDialogLibrary* self;
    ~Release() {
      if (self->m_loadedHere) FreeLibrary(self->m_module);
      self->m_module = nullptr;
      self->m_loadedHere = false;
    }
  } release{this};
  auto dialog = reinterpret_cast<SymbolDialogProc>(GetProcAddress(m_module, exportName));
  auto freeBlock = reinterpret_cast<FreeBlockProc>(GetProcAddress(m_module, "FreeBlock"));
  if (dialog == nullptr || freeBlock == nullptr) return false;
  return kvx::GuardedCall([&] {
    IGeoBlock* result = dialog(parent, space, block);
    block->Clear();
    if (result != nullptr && !result->IsEmpty()) block->CopyFrom(result);
    freeBlock(result);
  });
}

#define KVX_DIALOG_OPERATION(NAME)                                                              \
  bool SymbolDialogLibrary::NAME(HWND parent, IDrawingSpace* space, IGeoBlock* block) {          \
    return RunDialog(#NAME, parent, space, block);                                               \
  }
KVX_DIALOG_OPERATION(SectionSymbol)
KVX_DIALOG_OPERATION(DivisionSymbol)
KVX_DIALOG_OPERATION(MrkCmmSymbol)
KVX_DIALOG_OPERATION(LvlMrkSymbol)
KVX_DIALOG_OPERATION(JpntSymbol)
KVX_DIALOG_OPERATION(CoordLineSymbol)
KVX_DIALOG_OPERATION(BoundHatchSymbol)
KVX_DIALOG_OPERATION(WeldSymbol)
