// The handlers of the catalog command types. Each loads the module its row
// names for one call and releases it again on every path (a module already
// loaded in the process stays loaded).
#include "objects/CommandHandlers.h"

#include <memory>

#include "objects/CatalogCommands.h"
#include "objects/CommandLog.h"
#include "objects/CommandModules.h"
#include "objects/DrawObject.h"
#include "objects/EditedObject.h"
#include "objects/Guard.h"
#include "objects/ObjectReader.h"

namespace kvx {
namespace belvik {

using GEOTYPE_DEFINITION::IGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlock;
using GEOTYPE_DEFINITION::TGeoBlockCollection;

namespace {

// One signature for each ExportForm; a row's function is called through the signature that
// kExports gives its name.
typedef DWORD (*SelectFn)(HWND owner);
typedef int (*SelectIntFn)(HWND owner);
typedef int (*SettingsFn)(HWND owner, int ignored);
typedef double (*BlockValueFn)(HWND owner, GEOSPACE::IDrawingSpace* unused, IGeoBlock* block);
typedef double (*ScaleValueFn)(HWND owner, double current);
typedef TGeoBlockCollection* (*GeometryFn)(HWND owner, GEOSPACE::IDrawingSpace* space, IGeoBlock* block);
typedef void (*FreeCollectionFn)(TGeoBlockCollection* collection);
typedef bool (*StoreFn)(HWND owner, IGeoBlock* block);

struct ExportEntry {
  const char* name;
  ExportForm form;
};

// The exports of the explorer ("RNM.DLL"), the import dialogs ("OBJIN.DLL")
// and the settings module ("WENCFG.DLL") that command rows name, each with
// the signature its library gives it.
const ExportEntry kExports[] = {
    {"ExploreDialog", ExportForm::kSelect},     {"DlgAbout", ExportForm::kSelectInt},
    {"HelpDocument", ExportForm::kSelectInt},   {"SettingsDialog", ExportForm::kSettings},
    {"GlobalScale", ExportForm::kBlockValue},   {"ObjectScale", ExportForm::kBlockValue},
    {"Scale", ExportForm::kScaleValue},         {"ObjectCreate", ExportForm::kGeometry},
    {"ObjectEdit", ExportForm::kGeometry},      {"FormatCreate", ExportForm::kGeometry},
    {"FormatChange", ExportForm::kGeometry},    {"TxtDocument", ExportForm::kGeometry},
    {"FormatRecord", ExportForm::kGeometry},    {"SImport", ExportForm::kStore},
    {"UImport", ExportForm::kStore},
};

void TellMissingFunction(HWND owner) { TellFailure(owner, "Функция в библиотеке не найдена"); }

// A row must name both a library key and a function before any module is loaded.
bool NamesModuleAndFunction(const TCmdDefinition* definition) {
  return !definition->GetLibraryKey().IsEmpty() && !definition->GetFunction().IsEmpty();
}

// The selects running in the current command, one inside the other.
int g_selectDepth = 0;

// Counts one level of select nesting for its lifetime, so the depth drops again on every exit;
// copying is deleted so increments and decrements always pair.
struct SelectLevel {
  SelectLevel() { ++g_selectDepth; }
  ~SelectLevel() { --g_selectDepth; }
  SelectLevel(const SelectLevel&) = delete;
  SelectLevel& operator=(const SelectLevel&) = delete;
};

// The answer of a select export; 0 when the module cannot be had (the
// loader has told the user) or the export is missing (told here: *missing).
DWORD CallSelect(HWND owner, const TCmdDefinition* definition, ExportForm form, bool* missing) {
  // The module stays loaded only while this call runs. The form chooses the signature: the
  // settings export gets 0 as its second argument, and int answers are cast to DWORD.
  CommandModule module(definition->GetLibraryKey());
  if (module.Load() == nullptr) return 0;
  const CString function = definition->GetFunction();
  if (form == ExportForm::kSelect) {
    if (auto select = module.Export<SelectFn>(function)) return select(owner);
  } else if (form == ExportForm::kSettings) {
    if (auto settings = module.Export<SettingsFn>(function)) return static_cast<DWORD>(settings(owner, 0));
  } else if (auto select = module.Export<SelectIntFn>(function)) {
    return static_cast<DWORD>(select(owner));
  }
  // Reached only when the export is not in the module; *missing lets the caller skip its own
  // message.
  TellMissingFunction(owner);
  *missing = true;
  return 0;
}

}  // namespace

// Compares the name case-sensitively with kExports; an unlisted name gives kUnknown, which
// TypeTakesForm rejects for every type.
ExportForm FormOfExport(const CString& name) {
  for (const ExportEntry& entry : kExports)
    if (name == entry.name) return entry.form;
  return ExportForm::kUnknown;
}

// Groups the types as DispatchCommand does, so a row whose function does not fit its type is
// refused before any module loads.
bool TypeTakesForm(DWORD type, ExportForm form) {
  switch (type) {
    case 0:
    case 3:
      return form == ExportForm::kSelect || form == ExportForm::kSelectInt || form == ExportForm::kSettings;
    case 1:
    case 2:
      return form == ExportForm::kBlockValue || form == ExportForm::kScaleValue;
    case 4:
      return form == ExportForm::kGeometry;
    case 5:
      return form == ExportForm::kStore;
    default:
      return false;
  }
}

bool PerformSelectCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO* io) {
  const HWND owner = service->GetMainWindow();
  bool named = true;
  AtFailurePoint(15, [&] { named = NamesModuleAndFunction(definition); });
  if (!named) return false;
  bool result = false;
  AtFailurePoint(16, [&] {
    gCmdParam = 0;
    const ExportForm form = FormOfExport(definition->GetFunction());
    if (!TypeTakesForm(definition->GetType(), form)) {
      TellMissingFunction(owner);
      return;
    }
    // A select's answer can name another select row, dispatched within this level, so the chain
    // can nest. The depth is checked before this level counts itself, so at most kMaxSelectChain
    // selects run one inside the other.
    if (g_selectDepth >= kMaxSelectChain) {
      const std::string text = kvx::Format("Цепочка команд выбора прервана: больше %d выборов подряд", kMaxSelectChain);
      io->Print(("\n" + text).c_str());
      kvx::host::FailCommand(text.c_str());
      return;
    }
    SelectLevel level;
    bool missing = false;
    const DWORD answer = CallSelect(owner, definition, form, &missing);
    if (missing) return;
    CatalogRow row;
    // An answer of 0 means nothing was chosen, or the loader already reported; returning true
    // keeps the caller from adding TellNotDone.
    if (!DecodeSelectedId(answer, row)) {
      result = true;  // nothing chosen, or no module (the loader told why)
      return;
    }
    // Set before loading, so a store command reached through this select finds the group it named.
    gCmdParam = row.parameter;
    // The bare row id goes in because the loader reads the row given by the definition's object
    // id.
    definition->SetObjectId(row.rowId);
    // The object chosen in a list another run changed since: its command
    // row went with it.
    const auto deleted = [&] {
      return DeletedFromCatalog(row)
                 ? kvx::Format("Объект %u удален из каталога другой программой: он не вставлен в чертеж",
                               static_cast<unsigned>(row.rowId))
                 : std::string();
    };
    if (!LoadCommandDefinition(row.databaseKey, "", definition, deleted)) {
      // The loader told the user why and failed the command: a refused
      // step shows one box, never a second "Функция не выполнена".
      result = true;
      return;
    }
    // A user-base row dispatches with its encoded identifier, as in FxCommandEdit.
    if (row.encodedId != 0) definition->SetObjectId(row.encodedId);
    // Dispatched inside this SelectLevel, so a chained select sees the raised depth.
    result = DispatchCommand(definition, service, io);
  });
  return result;
}

// The io and the trailing int are unused. The export's double result is discarded, so a successful
// call always gives true.
bool PerformValueCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO*,
                         int) {
  const HWND owner = service->GetMainWindow();
  bool named = true;
  AtFailurePoint(13, [&] { named = NamesModuleAndFunction(definition); });
  if (!named) return false;
  bool result = false;
  AtFailurePoint(14, [&] {
    const CString function = definition->GetFunction();
    const ExportForm form = FormOfExport(function);
    if (!TypeTakesForm(definition->GetType(), form)) {
      TellMissingFunction(owner);
      return;
    }
    CommandModule module(definition->GetLibraryKey());
    if (module.Load() == nullptr) return;
    auto block = std::make_unique<TGeoBlock>();
    if (form == ExportForm::kBlockValue) {
      auto value = module.Export<BlockValueFn>(function);
      if (value == nullptr) return TellMissingFunction(owner);
      value(owner, nullptr, block.get());
    } else {
      auto value = module.Export<ScaleValueFn>(function);
      if (value == nullptr) return TellMissingFunction(owner);
      // The scale export receives the scale of a freshly made block, not that of any placed
      // object.
      value(owner, block->GetScale());
    }
    block.reset();
    result = true;
  });
  return result;
}

// This handler is not wrapped in a failure point, and every early refusal returns false without a
// message, which makes the caller show TellNotDone. Both the geometry export and
// ModuleFreeGeoBlock must exist before anything is drawn.
bool PerformGeometryCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service,
                            FxCommandLineIO*) {
  const HWND owner = service->GetMainWindow();
  const CString function = definition->GetFunction();
  if (!TypeTakesForm(definition->GetType(), FormOfExport(function))) return false;
  CommandModule module(definition->GetLibraryKey());
  if (module.Load() == nullptr) return false;
  auto create = module.Export<GeometryFn>(function);
  auto freeCollection = module.Export<FreeCollectionFn>("ModuleFreeGeoBlock");
  if (create == nullptr || freeCollection == nullptr) return false;

  GEOSPACE::TDrawingSpace space;
  space.SetDatabase(service->GetWorkingDatabase());
  auto block = std::make_unique<TGeoBlock>();
  // In edit mode the block is filled from the placed object and fixed; otherwise it takes its type
  // from the row's object id and the subtype read from the placed object.
  if (definition->IsEditMode()) {
    block->SetFixed(true);
    ReadEditedObject(block.get());
  } else {
    block->SetType(definition->GetObjectId());
    block->SetSubtype(definition->dwSubtype);
  }
  // The module's collection is copied at once and handed back; only the
  // copy is drawn.
  TGeoBlockCollection blocks;
  TGeoBlockCollection* returned = create(owner, &space, block.get());
  block.reset();
  if (returned != nullptr) {
    // The module's collection is copied before being freed through the module's own
    // ModuleFreeGeoBlock, and only the copy is drawn.
    if (!returned->IsEmpty()) blocks.CopyFrom(returned);
    freeCollection(returned);
  }

  POSITION position = blocks.m_blocks.GetStartPosition();
  while (position != nullptr) {
    DWORD id = 0;
    TGeoBlock* each = nullptr;
    blocks.m_blocks.GetNextAssoc(position, id, each);
    // Only the first block the map yields replaces the edited object; edit mode is then cleared,
    // so with three blocks the other two are drawn as new objects.
    if (definition->IsEditMode()) {
      ApplyToEditedObject(&space, gEditObjectId, each);
      definition->SetEditMode(false);
    } else {
      DrawNewObject(&space, each);
    }
  }
  blocks.RemoveAll();
  return true;
}

bool PerformStoreCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO* io) {
  const HWND owner = service->GetMainWindow();
  bool named = true;
  // The name check runs under Guarded here, not under a numbered failure point.
  Guarded([&] { named = NamesModuleAndFunction(definition); });
  if (!named) return false;
  bool result = false;
  AtFailurePoint(17, [&] {
    const CString function = definition->GetFunction();
    if (!TypeTakesForm(definition->GetType(), FormOfExport(function))) {
      TellMissingFunction(owner);
      return;
    }
    CommandModule module(definition->GetLibraryKey());
    if (module.Load() == nullptr) return;
    auto store = module.Export<StoreFn>(function);
    if (store == nullptr) return TellMissingFunction(owner);
    auto block = std::make_unique<TGeoBlock>();
    if (ReadSelectedObjects(block.get())) {
      // The group of the user base that the select answer of this command named.
      block->GetExtData()->SetValueB(gCmdParam);
      if (store(owner, block.get())) io->Print("\nОбъект сохранен в базе данных");
    } else {
      io->Print("\nОбъекты не считаны...");
    }
    // The result is true even when reading or storing failed; those outcomes are printed instead.
    result = true;
  });
  return result;
}

// Reserved: nothing is loaded or called.
bool PerformReservedCommand(TCmdDefinition*, GEOSPACE::IApplicationService*, FxCommandLineIO*) { return false; }

bool PerformHostCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService*, FxCommandLineIO* io) {
  // The row's function text is queued as a command string on the current document; the result is
  // false when there is no document.
  return io->SendCommand(definition->GetFunction());
}

bool DrawNewObject(GEOSPACE::IDrawingSpace* space, IGeoBlock* block) {
  bool drawn = false;
  AtFailurePoint(7, [&] {
    GEOSPACE::FxApplicationService service;
    // Draws through a fresh application service's main window, with no reference frame.
    drawn = DrawObject(service.GetMainWindow(), space, block, nullptr);
  });
  return drawn;
}

bool ReadEditedObject(IGeoBlock* block) {
  bool read = false;
  AtFailurePoint(8, [&] {
    FxObjectReader reader;
    // Reads the object in gEditObjectId, so FxCommandEdit must have set it beforehand.
    read = reader.ReadPlacedObject(gEditObjectId, block);
  });
  return read;
}

bool ReadSelectedObjects(IGeoBlock* block) {
  bool read = false;
  AtFailurePoint(9, [&] {
    FxObjectReader reader;
    read = reader.ReadSelection(block);
  });
  return read;
}

}  // namespace belvik
}  // namespace kvx
