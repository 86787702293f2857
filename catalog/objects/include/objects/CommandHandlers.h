// The handlers of the catalog command types, and the table of the exports
// that command rows may name, with the signature each is called with.
//
// | export | form | called as |
// |---|---|---|
// | "ExploreDialog" | select | DWORD f(HWND owner) |
// | "DlgAbout", "HelpDocument", "SettingsDialog" | select | int f(HWND owner) |
// | "GlobalScale", "ObjectScale" | value | double f(HWND owner, IDrawingSpace* unused (null), IGeoBlock* block) |
// | "Scale" | value | double f(HWND owner (unused), double current) |
// | "ObjectCreate", "ObjectEdit", "FormatCreate", "FormatChange", "TxtDocument", "FormatRecord" | geometry | TGeoBlockCollection* f(HWND owner, IDrawingSpace* space, IGeoBlock* block), freed by the module's "ModuleFreeGeoBlock"(TGeoBlockCollection*) |
// | "SImport", "UImport" | store | bool f(HWND owner, IGeoBlock* block) |
//
// Select rows are types 0 and 3, value rows 1 and 2, geometry rows 4 and
// store rows 5. A row whose export is not in the table, or whose type does
// not fit the export's form, is refused as a missing export: nothing is
// loaded or called.
#pragma once

#include "catalog/CmdPattern.h"
#include "framework/framework.h"
#include "geometry/geometry.h"
#include "geospace/HostServices.h"
#include "host/host.h"
#include "objects/CommandLineIO.h"

namespace kvx {
namespace belvik {

enum class ExportForm {
  kUnknown,     // not an export a command row may name
  kSelect,      // DWORD f(HWND)
  kSelectInt,   // int f(HWND)
  kSettings,    // int f(HWND, int ignored): the settings module's dialog
  kBlockValue,  // double f(HWND, IDrawingSpace*, IGeoBlock*)
  kScaleValue,  // double f(HWND, double)
  kGeometry,    // TGeoBlockCollection* f(HWND, IDrawingSpace*, IGeoBlock*)
  kStore,       // bool f(HWND, IGeoBlock*)
};
ExportForm FormOfExport(const CString& name);
// Whether a row of that type may call an export of that form.
bool TypeTakesForm(DWORD type, ExportForm form);

// Select chains (a select row whose answer leads to another select row)
// stop after this many selects in one command.
constexpr int kMaxSelectChain = 16;

bool PerformSelectCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO* io);
bool PerformValueCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO* io,
                         int mode);
bool PerformGeometryCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service,
                            FxCommandLineIO* io);
bool PerformStoreCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO* io);
bool PerformReservedCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service,
                            FxCommandLineIO* io);
bool PerformHostCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO* io);

// Places the block as a new object (the user places it); failure point 7.
bool DrawNewObject(GEOSPACE::IDrawingSpace* space, GEOTYPE_DEFINITION::IGeoBlock* block);
// Reads the double-clicked object into the block; failure point 8.
bool ReadEditedObject(GEOTYPE_DEFINITION::IGeoBlock* block);
// Reads the entities the user selects into the block; failure point 9.
bool ReadSelectedObjects(GEOTYPE_DEFINITION::IGeoBlock* block);

}  // namespace belvik
}  // namespace kvx
