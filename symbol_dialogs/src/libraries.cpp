/*
 * Reaches two libraries loaded at run time, each by a path found under a registry value.
 * ModuleHold takes a library by path, reusing one already in the process, and frees only a library
 * it loaded itself. Each public TraitsLibrary call goes through Call, which resolves the "SYLDB"
 * path and loads the module. It then runs a lambda that looks up one or two exports by name and
 * calls them, and finally releases the module. SettingsLibrary follows the same load, call and
 * release order for its dialog export. Failures are shown in message boxes, and the call then
 * returns its neutral value.
 */
#include "libraries.h"

#include "registry/FxSettings.h"
#include "traits/sylvor.h"
#include "win/errors.h"
#include "win/module.h"

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;

namespace {

constexpr const char* kAppError = "Ошибка приложения";
constexpr const char* kNotConfigured =
    "Не найдены параметры в реестре <библиотека Ostrana>. См. <Проблемы установки> - конфигурация библиотек. #%d";
constexpr const char* kSettingsCaption = "Ошибка настроек";
constexpr const char* kNotLoaded =
    "Не загружается библиотека <%s> (код %u). См. <Проблемы установки> - конфигурация библиотек.";
constexpr const char* kNoExport =
    "В библиотеке <%s> нет функции \"%s\". См. <Проблемы установки> - конфигурация библиотек.";

// Shows the MFC exception's message and deletes it, since an MFC exception caught by pointer must
// be deleted by its catcher.
void Report(CException* e) {
  e->ReportError();
  e->Delete();
}

}  // namespace

HMODULE ModuleHold::Take(const CString& path) {
  // Any earlier module is released first, so one holder never keeps two.
  Release();
  // A module already in the process is reused without raising its load count, and m_loadedHere
  // stays false so Release leaves it loaded.
  m_module = GetModuleHandleA(path);
  if (m_module == nullptr) {
    m_module = LoadLibraryA(path);
    // Only a successful load made here is marked for FreeLibrary.
    m_loadedHere = m_module != nullptr;
  }
  return m_module;
}

void ModuleHold::Release() {
  if (m_module != nullptr && m_loadedHere) FreeLibrary(m_module);
  m_module = nullptr;
  m_loadedHere = false;
}

HMODULE TraitsLibrary::LoadModuleByRegistryValue() {
  // The hold is emptied first, so a failed lookup returns null rather than a module from an
  // earlier call.
  m_module.Release();
  CString path;
  bool found = false;
  try {
    found = FxSettings().GetModulePath("SYLDB", path);
  } catch (CException* e) {
    Report(e);
    // The #3 in the message marks a registry read that threw, and #2 one that found no value.
    MessageBox(nullptr, kvx::Format(kNotConfigured, 3).c_str(), kAppError, MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (!found) {
    MessageBox(nullptr, kvx::Format(kNotConfigured, 2).c_str(), kAppError, MB_ICONEXCLAMATION);
    return nullptr;
  }
  // The path is kept for the missing-export message.
  m_path = path;
  try {
    // A registered library that is missing or no library is told, never
    // passed over in silence.
    if (m_module.Take(path) == nullptr)
      MessageBox(nullptr, kvx::Format(kNotLoaded, path.GetString(), GetLastError()).c_str(), kAppError,
                 MB_ICONEXCLAMATION);
  } catch (CException* e) {
    Report(e);
    m_module.Release();
    MessageBox(nullptr, "Ошибка загрузки библиотеки", kAppError, MB_ICONEXCLAMATION);
  }
  // Null whenever the load failed or threw.
  return m_module.Get();
}

template <class Fn>
Fn TraitsLibrary::Export(const char* name) const {
  // A missing export is told to the user and returned as null; each caller checks it before
  // calling.
  auto found = reinterpret_cast<Fn>(GetProcAddress(m_module.Get(), name));
  if (found == nullptr)
    MessageBox(nullptr, kvx::Format(kNoExport, m_path.GetString(), name).c_str(), kAppError, MB_ICONEXCLAMATION);
  return found;
}

template <class R, class F>
R TraitsLibrary::Call(R neutral, F body) {
  // The result keeps the neutral value unless the module loads and body runs to its return.
  R result = neutral;
  kvx::GuardedCall([&] {
    if (LoadModuleByRegistryValue() != nullptr) result = body();
  });
  // The module is released after every call, loaded or not, so it stays loaded only when something
  // else had loaded it.
  m_module.Release();
  return result;
}

bool TraitsLibrary::LoadDefaults(IGeoBlock* block) {
  // A null block or type code 0 returns false without loading the library.
  if (block == nullptr || block->GetType() == 0) return false;
  return Call(false, [&] {
    auto getAttribs = Export<decltype(&::GetAttribs)>("GetAttribs");
    auto freeBlock = Export<decltype(&::FreeBlock)>("FreeBlock");
    // Without GetAttribs there are no defaults; FreeBlock is only used when present.
    if (getAttribs == nullptr) return false;
    TGeoBlock* defaults = getAttribs(static_cast<int>(block->GetType()));
    if (defaults == nullptr) return false;
    // Parameters and traits are copied out before the defaults block is handed back to FreeBlock.
    block->CopyParamMap(defaults->GetParamMap());
    block->GetTraits()->CopyFrom(defaults->GetTraits());
    if (freeBlock != nullptr) freeBlock(defaults);
    return true;
  });
}

int TraitsLibrary::GetColorFromDB(int colorId) {
  return Call(0, [&] {
    auto get = Export<decltype(&::GetColorFromDB)>("GetColorFromDB");
    return get != nullptr ? get(colorId) : 0;
  });
}

bool TraitsLibrary::UpdateAttributes(IGeoBlock* block) {
  return Call(false, [&] {
    auto update = Export<decltype(&::UpdateAttributes)>("UpdateAttributes");
    return update != nullptr && update(block);
  });
}

bool TraitsLibrary::DescribeAttributes(IGeoBlock* block) {
  return Call(false, [&] {
    auto describe = Export<decltype(&::DescribeAttributes)>("DescribeAttributes");
    return describe != nullptr && describe(block);
  });
}

void TraitsLibrary::FillParamRecs(int objectId, CListCtrl* list) {
  // The true value is discarded; it only gives Call a return type.
  Call(true, [&] {
    auto fill = Export<decltype(&::FillParamRecs)>("FillParamRecs");
    if (fill != nullptr) fill(objectId, list);
    return true;
  });
}

void TraitsLibrary::FillComboBox(int kind, int selectedId, CColorPickerCB* combo) {
  Call(true, [&] {
    auto fill = Export<decltype(&::FillComboBox)>("FillComboBox");
    if (fill != nullptr) fill(kind, selectedId, combo);
    return true;
  });
}

int TraitsLibrary::AppendColorDb(short colorIndex, CString name, short red, short green, short blue) {
  return Call(0, [&] {
    auto append = Export<decltype(&::AppendColorDb)>("AppendColorDb");
    // 0 is returned when the export is missing or the library cannot be loaded.
    return append != nullptr ? append(colorIndex, name, red, green, blue) : 0;
  });
}

int TraitsLibrary::AppendLineTypeDb(CString name) {
  return Call(0, [&] {
    auto append = Export<decltype(&::AppendLineTypeDb)>("AppendLineTypeDb");
    return append != nullptr ? append(name) : 0;
  });
}

void TraitsLibrary::ReloadTraits(IGeoBlock* block) {
  // The same guard as LoadDefaults: no block or type code 0 means no call.
  if (block == nullptr || block->GetType() == 0) return;
  Call(true, [&] {
    auto read = Export<decltype(&::ReadTraits)>("ReadTraits");
    auto freeBlock = Export<decltype(&::FreeBlock)>("FreeBlock");
    // A missing ReadTraits export or no stored entry leaves the block's traits unchanged.
    TGeoBlock* stored = read != nullptr ? read(static_cast<int>(block->GetType())) : nullptr;
    if (stored != nullptr) {
      block->GetTraits()->CopyFrom(stored->GetTraits());
      if (freeBlock != nullptr) freeBlock(stored);
    }
    return true;
  });
}

bool TraitsLibrary::LoadDefaultAxes(int objectId, IGeoBlock* block) {
  if (block == nullptr) return false;
  return Call(false, [&] {
    auto get = Export<decltype(&::GetDefaultAxis)>("GetDefaultAxis");
    auto freeBlock = Export<decltype(&::FreeBlock)>("FreeBlock");
    TGeoBlock* axes = get != nullptr ? get(objectId) : nullptr;
    if (axes == nullptr) return false;
    // The points and items both come from the stored axes; a null result has already returned with
    // the block untouched.
    block->GetPointsBlock()->CopyFrom(axes->GetPointsBlock());
    block->SetItems(axes->GetItemCollection());
    if (freeBlock != nullptr) freeBlock(axes);
    return true;
  });
}

bool TraitsLibrary::SaveDefaultAxes(IGeoBlock* block) {
  return Call(false, [&] {
    auto save = Export<decltype(&::SaveDefaultAxis)>("SaveDefaultAxis");
    return save != nullptr && save(block);
  });
}

HMODULE SettingsLibrary::Load(CString valueName) {
  m_module.Release();
  // An empty name falls back to the registry value name "WENCFG.DLL".
  if (valueName.IsEmpty()) valueName = "WENCFG.DLL";
  CString path;
  bool found = false;
  try {
    found = FxSettings().GetModulePath(valueName, path);
  } catch (CException* e) {
    // Unlike the traits library, the exception is deleted without being shown; only the settings
    // message box appears.
    e->Delete();
    MessageBox(nullptr, "Ошибка доступа к настройкам в реестре", kSettingsCaption, MB_ICONEXCLAMATION);
    return nullptr;
  }
  if (!found) {
    MessageBox(nullptr, "Не найдена запись пути к библиотеке настроек", kSettingsCaption, MB_ICONEXCLAMATION);
    return nullptr;
  }
  try {
    if (m_module.Take(path) == nullptr)
      AfxMessageBox(kvx::Format("Ошибка загрузки библиотеки настроек: код %u", GetLastError()).c_str(), MB_ICONSTOP);
  } catch (CException* e) {
    Report(e);
    m_module.Release();
  }
  return m_module.Get();
}

void SettingsLibrary::ShowSettingsDialog(HWND parent, int ignored) {
  kvx::GuardedCall([&] {
    if (Load("") == nullptr) return;
    typedef int (*SettingsDialogProc)(HWND parent, int ignored);
    // A missing SettingsDialog export is passed over without a message.
    auto show = reinterpret_cast<SettingsDialogProc>(GetProcAddress(m_module.Get(), "SettingsDialog"));
    if (show != nullptr) show(parent, ignored);
  });
  // The settings module is released whether or not the dialog ran.
  m_module.Release();
}
