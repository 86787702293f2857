/*
 * Turns catalog command names and placed objects into loaded command definitions and runs them.
 * CommandExecute asks for a keyword and hands it to FxCommandExecute, which loads the row of that
 * name from "GBASES" and passes it to DispatchCommand. CommandEdit and FxCommandEdit read the
 * identifier stored on a placed object, decode it into a base and a row, check that the catalog
 * still holds that row, load it in edit mode and dispatch it. DispatchCommand picks a handler by
 * the definition's type. The handlers read two globals set here: gEditObjectId and gCmdParam.
 */
#include "objects/CatalogCommands.h"

#include <memory>
#include <string>

#include "objects/CatalogXData.h"
#include "objects/CommandHandlers.h"
#include "objects/CommandLog.h"
#include "objects/CommandModules.h"

namespace kvx {
namespace belvik {

// The object under edit, which ReadEditedObject and the geometry handler act on; FxCommandEdit
// sets it before dispatch and nothing here clears it.
ZcDbObjectId gEditObjectId;
// The parameter of the last select answer, which the store handler uses; each command entry resets
// it to 0 so no earlier select leaks into a new command.
DWORD gCmdParam = 0;

namespace {

// The command prompt takes names of at most this many bytes.
constexpr int kMaxCommandName = 127;

// Shown whenever a dispatch returns false.
void TellNotDone(GEOSPACE::IApplicationService* service) { TellFailure(service->GetMainWindow(), "Функция не выполнена"); }

// A name longer than any the catalog holds names no catalog command.
void TellNoSuchName(FxCommandLineIO* io) {
  // The text is printed on the command line and also fails the host command, so the host learns of
  // the refusal.
  const std::string text =
      kvx::Format("Имя команды длиннее %d байт: такой команды в каталоге нет", kMaxCommandName);
  io->Print(("\n" + text).c_str());
  kvx::host::FailCommand(text.c_str());
}

// The catalog identifier (entry 2) and subtype (entry 3) of the object's
// extended data "APP_KALVEX", entry 0 being the application's name. False
// when the object cannot be opened or carries no identifier of its own kind.
bool ReadPlacedIdentity(ZcDbObjectId id, DWORD& objectId, DWORD& subtype) {
  ZcDbEntity* entity = nullptr;
  if (zcdbOpenObject(entity, id, ZcDb::kForRead) != Zcad::eOk) return false;
  bool found = false;
  resbuf* data = entity->xData(kCatalogApp);
  int index = 0;
  // index counts entries of every type, so index 2 is always the third entry; if that entry is not
  // a 1071 integer, found stays false.
  for (const resbuf* rb = data; rb != nullptr; rb = rb->rbnext, ++index) {
    if (rb->restype != 1071) continue;
    if (index == 2) {
      objectId = static_cast<DWORD>(rb->resval.rlong);
      found = true;
    } else if (index == 3) {
      // When entry 3 is missing, the caller's subtype is left as it was.
      subtype = static_cast<DWORD>(rb->resval.rlong);
    }
  }
  zcutRelRb(data);
  entity->close();
  return found;
}

}  // namespace

// Three ranges: a value up to kUserDbIdOffset, or exactly kParamIdBase, is a "GBASES" row; a value
// between the two is a user-base row offset by kUserDbIdOffset, with the raw value kept in
// encodedId; a value above kParamIdBase is user-base row kParamIdBase carrying the excess as
// parameter. With an offset K, the value K+5 gives "USDB" row 5 with encodedId K+5.
bool DecodeSelectedId(DWORD value, CatalogRow& row) {
  // The row is cleared first, so 0 returns false with an empty row and no field of an earlier
  // decode survives.
  row = CatalogRow();
  if (value == 0) return false;
  if (value <= kUserDbIdOffset || value == kParamIdBase) {
    row.databaseKey = "GBASES";
    row.rowId = value;
  } else if (value < kParamIdBase) {
    row.databaseKey = "USDB";
    row.rowId = value - kUserDbIdOffset;
    row.encodedId = value;
  } else {
    row.databaseKey = "USDB";
    row.rowId = kParamIdBase;
    row.parameter = value - kParamIdBase;
  }
  return true;
}

// Placed identifiers have no parameter range: any value above the offset is a user-base row.
bool DecodePlacedId(DWORD value, CatalogRow& row) {
  row = CatalogRow();
  if (value == 0) return false;
  if (value <= kUserDbIdOffset) {
    row.databaseKey = "GBASES";
    row.rowId = value;
  } else {
    row.databaseKey = "USDB";
    row.rowId = value - kUserDbIdOffset;
    row.encodedId = value;
  }
  return true;
}

void CommandExecute() {
  std::unique_ptr<GEOSPACE::FxApplicationService> service;
  std::unique_ptr<FxCommandLineIO> io;
  if (!AtFailurePoint(1, FailureGuard::kMemoryOnly, [&] {
        service = std::make_unique<GEOSPACE::FxApplicationService>();
        io = std::make_unique<FxCommandLineIO>();
      }))
    return;
  // RTNONE (an empty reply) is accepted; the name is then empty and FxCommandExecute returns at
  // once.
  AtFailurePoint(2, [&] {
    CString name;
    const int status = io->GetKeyword("\n<Kalvex>:", name);
    if (status != RTNORM && status != RTNONE)
      io->Print("\nОтменено пользователем");
    else if (name.GetLength() > kMaxCommandName)
      TellNoSuchName(io.get());
    else
      FxCommandExecute(name, service.get(), io.get());
  });
}

void FxCommandExecute(CString name, GEOSPACE::IApplicationService* service, FxCommandLineIO* io) {
  if (name.IsEmpty() || service == nullptr || io == nullptr) return;
  gCmdParam = 0;
  AtFailurePoint(3, [&] {
    auto definition = std::make_unique<TCmdDefinition>();
    // LoadCommandDefinition has already told the user and failed the command, so no second message
    // follows here.
    if (!LoadCommandDefinition("GBASES", name, definition.get())) return;
    if (!DispatchCommand(definition.get(), service, io)) TellNotDone(service);
  });
}

void CommandEdit(ZcDbObjectId id) {
  AtFailurePoint(4, [&] {
    auto service = std::make_unique<GEOSPACE::FxApplicationService>();
    auto io = std::make_unique<FxCommandLineIO>();
    FxCommandEdit(id, service.get(), io.get());
  });
}

// An id names one catalog object for ever: an object whose id the catalog
// no longer holds was deleted from it, and nothing else answers for it. The
// object of a row of "GBASES" lies in the objects base, or in "GBASES"
// itself; one of the user base in the user base. Unknown is no answer.
bool DeletedFromCatalog(const CatalogRow& row) {
  // CatalogHoldsObject returns -1 when it cannot find out, and -1 counts as held. A "GBASES" row
  // counts as deleted only when "ARM" and "GBASES" both answer 0. For example, ARM 0 and GBASES 1
  // means the row is not deleted.
  const bool userBase = std::string(row.databaseKey) == "USDB";
  if (CatalogHoldsObject(userBase ? "USDB" : "ARM", row.rowId) != 0) return false;
  return userBase || CatalogHoldsObject("GBASES", row.rowId) == 0;
}

void FxCommandEdit(ZcDbObjectId id, GEOSPACE::IApplicationService* service, FxCommandLineIO* io) {
  if (id.isNull() || service == nullptr || io == nullptr) return;
  // Set before dispatch, because the geometry handler reads and replaces this object through the
  // global.
  gEditObjectId = id;
  gCmdParam = 0;
  std::unique_ptr<TCmdDefinition> definition;
  if (!AtFailurePoint(5, FailureGuard::kMemoryOnly, [&] { definition = std::make_unique<TCmdDefinition>(); }))
    return;
  CatalogRow row;
  // The identifier and subtype are written straight into the definition, where the geometry
  // handler later reads dwSubtype.
  if (ReadPlacedIdentity(id, definition->dwObjectId, definition->dwSubtype) &&
      DecodePlacedId(definition->dwObjectId, row)) {
    if (DeletedFromCatalog(row)) {
      TellFailure(nullptr, kvx::Format("Объект %u удален из каталога: изменить его нельзя, он остается в чертеже как есть",
                                       static_cast<unsigned>(row.rowId)).c_str(),
                  "Обработка объекта");
    } else {
      // The loader passes the definition's object id to the library as the row to read, so the
      // bare row id goes in first. After loading, a user-base row gets its encoded value back: K+5
      // loads row 5 and then dispatches with K+5.
      definition->SetObjectId(row.rowId);
      if (LoadCommandDefinition(row.databaseKey, "", definition.get())) {
        // Edit mode makes the geometry handler fill its block from gEditObjectId instead of a new
        // object type.
        definition->SetEditMode(true);
        if (row.encodedId != 0) definition->SetObjectId(row.encodedId);
        if (!DispatchCommand(definition.get(), service, io)) TellNotDone(service);
      }
    }
  }
  AtFailurePoint(6, FailureGuard::kMemoryOnly, [&] { definition.reset(); });
}

// Types 0 and 3 select, 1 and 2 ask for a value (passing 0 or 1), 4 builds geometry, 5 stores,
// 1000 is reserved and 1001 sends a host command. Any other type returns false, and the caller
// then shows TellNotDone. The select handler calls back into this function for the row it chose.
bool DispatchCommand(TCmdDefinition* definition, GEOSPACE::IApplicationService* service, FxCommandLineIO* io) {
  if (definition == nullptr || service == nullptr || io == nullptr) return false;
  bool result = false;
  AtFailurePoint(18, [&] {
    switch (definition->GetType()) {
      case 0:
      case 3:
        result = PerformSelectCommand(definition, service, io);
        break;
      case 1:
        result = PerformValueCommand(definition, service, io, 0);
        break;
      case 2:
        result = PerformValueCommand(definition, service, io, 1);
        break;
      case 4:
        result = PerformGeometryCommand(definition, service, io);
        break;
      case 5:
        result = PerformStoreCommand(definition, service, io);
        break;
      case 1000:
        result = PerformReservedCommand(definition, service, io);
        break;
      case 1001:
        result = PerformHostCommand(definition, service, io);
        break;
      default:
        break;
    }
  });
  return result;
}

}  // namespace belvik
}  // namespace kvx
