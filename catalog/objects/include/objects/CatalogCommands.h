// Catalog commands: the host command "kxCom" and the edit of a double-clicked
// catalog object read a command row of a catalog database into a
// definition and dispatch it by its type code to the handler that calls the
// export the row names, in the module the row names.
//
// Type codes (column c7) and what their handler does:
//   0, 3  select: the export answers an encoded object identifier, whose
//         command row is read and dispatched in turn (0: nothing chosen)
//   1, 2  value: the export is only called
//   4     geometry: the returned blocks are placed as new objects, or the
//         first one replaces the edited object
//   5     store: the user's selection is handed to the export, which stores it
//   1000  reserved: nothing is called, the dispatch fails
//   1001  host command: the row's text is sent to the host as typed input
// Any other code fails the dispatch. A row is never trusted to choose how an
// export is called: the export's name must be one of the table in
// CommandHandlers.h with a form that fits the row's type.
#pragma once

#include "catalog/CmdPattern.h"
#include "framework/framework.h"
#include "geospace/HostServices.h"
#include "host/host.h"
#include "objects/CommandLineIO.h"

namespace kvx {
namespace belvik {

// Catalog object identifiers: objects of the user base travel as their
// identifier plus kUserDbIdOffset; a number above kParamIdBase stands for
// the user base's command of object kParamIdBase and carries the excess (a
// group of the user base) as the command parameter.
constexpr DWORD kUserDbIdOffset = 0xFFFFFF;
constexpr DWORD kParamIdBase = 0x0FFFFFFF;

// Where an encoded identifier's command row lies.
struct CatalogRow {
  const char* databaseKey = "";  // "GBASES" or "USDB"
  DWORD rowId = 0;               // the row's object identifier (column c4)
  DWORD encodedId = 0;           // put back into the definition after the read; 0: keep the row's
  DWORD parameter = 0;           // the command parameter a select answer carries
};
// The number a select export answered; false for 0 (nothing chosen).
bool DecodeSelectedId(DWORD value, CatalogRow& row);
// The number in a placed object's extended data; false for 0.
bool DecodePlacedId(DWORD value, CatalogRow& row);
// Whether the catalog object of the row is known to be gone from its base
// (another program deleted it); false when it is there or unknown.
bool DeletedFromCatalog(const CatalogRow& row);

// The double-clicked object, kept until the next double-click.
extern ZcDbObjectId gEditObjectId;
// The parameter that the select answer of the running command carried (0
// when it carried none); every command starts with 0.
extern DWORD gCmdParam;

// "kxCom": asks "<Kalvex>:" for a command name and runs it.
void CommandExecute();
// Runs the command row of that name of the base "GBASES"; an empty name does nothing.
void FxCommandExecute(CString name, GEOSPACE::IApplicationService* service, FxCommandLineIO* io);
// The edit road of a double-clicked catalog object.
void CommandEdit(ZcDbObjectId id);
// Reads the catalog identifier from the object's extended data "APP_KALVEX"
// and runs the command row of that object in edit mode; nothing for an
// object that carries none.
void FxCommandEdit(ZcDbObjectId id, GEOSPACE::IApplicationService* service, FxCommandLineIO* io);
// Calls the handler of the definition's type; false for an unknown type,
// for a handler's failure and for an exception (failure point 18).
bool DispatchCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO* io);

}  // namespace belvik
}  // namespace kvx
